#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "DATABASE/SETS/FPlanString.h"

class CCompRouteDBRec;
class CBaseDBRec;
class CKeyList;
class CPilotDBSet;
class CRouteRefDBRec;

// A flight-plan string built into a pilot set: items are looked up in the
// navigation database (airports, procedures, airways, points) and the
// set's own waypoints; a point found nowhere becomes a new pilot waypoint.
// The finished route is added to the set's route database. A route that is
// discarded takes the waypoints made for it with it, so an error leaves the
// set as it was. Holds the set only for its own lifetime.
class CPilotFPlanTarget : public IFPlanTarget {
public:
    // Placements are accepted within this distance of the given position.
    static constexpr double kMaxPointDistance = 2000.0;
    // Routes when the route database gives no capacity (or is missing).
    static constexpr int kDefaultMaxRoutes = 100;

    // changed: called once a route has been added (the set is modified).
    explicit CPilotFPlanTarget(CPilotDBSet& set, std::function<void()> changed = {});
    ~CPilotFPlanTarget() override;
    CPilotFPlanTarget(const CPilotFPlanTarget&) = delete;
    CPilotFPlanTarget& operator=(const CPilotFPlanTarget&) = delete;

    int GetRouteCount() const override;
    int GetMaxRoutes() const override;
    bool BeginRoute() override;
    void SetRouteName(const std::string& name) override;
    bool AddOrigin(const std::string& id) override;
    bool AddDestination(const std::string& id) override;
    bool AddSid(const std::string& name, const std::string& transition, const std::string& runway) override;
    int AddPoint(const std::string& id, const CLat& lat, const CLon& lon) override;
    bool AddAirway(const std::string& airway, const std::string& exitFix) override;
    bool AddStar(const std::string& name, const std::string& transition, const std::string& runway) override;
    bool AddApproach(const std::string& name, const std::string& transition) override;
    int GetElementCount() const override;
    bool CommitRoute() override;
    void DiscardRoute() override;

    // Index of the route the last commit added, -1 when none.
    int GetAddedRouteIndex() const { return m_nAddedRoute; }

private:
    bool AddAirport(const std::string& id, bool origin);
    // Inserts an element for the key at the counter; false when refused.
    bool InsertAt(const CVkrDatabaseKey& key, int index);
    CRouteRefDBRec* ElementAt(int index) const;
    // The navigation key of the airport element at index; null when none.
    CVkrDatabaseKey AirportKeyOf(int index) const;
    // The procedure among keys whose record's identifier is name; null when none.
    CVkrDatabaseKey FindByIdent(const CKeyList& keys, const std::string& name) const;
    // Fills a SID or STAR element's runway and transition from those the
    // procedure has; the transition's key (null when not found).
    CVkrDatabaseKey SetSidStarDetails(int index, const CVkrDatabaseKey& procKey, const std::string& runway,
                                      const std::string& transition);
    int NewWaypoint(const std::string& id, const CLat& lat, const CLon& lon);

    CPilotDBSet& m_set;
    std::function<void()> m_changed;
    std::unique_ptr<CBaseDBRec> m_pRecord;
    CCompRouteDBRec* m_pRoute = nullptr;
    // Identifiers and positions of the waypoints made for the route.
    struct MadePoint {
        std::string id;
        CLat lat;
        CLon lon;
    };
    std::vector<MadePoint> m_made;
    int m_nAddedRoute = -1;
};
