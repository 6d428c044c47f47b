#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gps/GpsRouteWpt.h"

class CRouteElList;

// The waypoints of a GPS prediction, in flying order, with the route's name.
// Owns its waypoints.
class CGpsRoute : public CObject {
public:
    CGpsRoute() = default;
    // From a route's expanded leg list: one oceanic waypoint per row that
    // has a position, up to and including the row marked as the route's
    // end. A two-word identifier keeps its last word with the blank in
    // front. The name stays empty.
    explicit CGpsRoute(const CRouteElList& legs);
    CGpsRoute(const CGpsRoute& other);
    CGpsRoute& operator=(const CGpsRoute& other);
    ~CGpsRoute() override;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }

    void AddWaypoint(const std::string& ident, const CLat& lat, const CLon& lon, std::int32_t oceanic);
    int GetWaypointCount() const { return static_cast<int>(m_waypoints.size()); }
    // An index outside the route is logged and throws CInvalidArgException.
    CGpsRouteWpt& GetWaypoint(int index);
    const CGpsRouteWpt& GetWaypoint(int index) const;

    // Whole seconds from waypoint index to the next at its own ground
    // speed; 0 for the last waypoint (and for a speed of 0).
    std::int64_t GetLegSeconds(int index) const;
    // Progress size of a prediction: over the oceanic legs, the whole
    // minutes of flight at every speed offset firstOffset, firstOffset +
    // step, ... up to lastOffset, divided by divisor. A step or divisor
    // that is not positive is logged and counts nothing.
    std::int64_t CountSteps(int firstOffset, int lastOffset, int step, int divisor) const;

private:
    std::string m_strName;
    std::vector<std::unique_ptr<CGpsRouteWpt>> m_waypoints;
};

// Metres per second of a ground speed in knots.
inline double KnotsToMetresPerSecond(double knots)
{
    return knots * 1852.0 / 3600.0;
}
