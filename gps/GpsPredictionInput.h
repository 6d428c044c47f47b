#pragma once

#include <cstdint>
#include <string>

#include "platform/core/RuntimeClass.h"
#include "platform/core/Time.h"

class CAlmanac;
class CGpsRoute;
class CGpsRouteWpt;
class CSatBlackball;

// Everything one GPS prediction needs. Route, almanacs and satellite set
// are not owned.
class CGpsPredictionInput : public CObject {
public:
    // Logs an assertion when the almanac is null or the type is 12 or more.
    CGpsPredictionInput(CGpsRoute* route, CAlmanac* almanac, CSatBlackball* satellites,
                        const CTime& departure, double routeSpacing, std::int32_t receiverType);

    // Sets the rollover weeks for the time (the almanac's rule) and keeps
    // the time unless its year is after 2090. False when the time was refused.
    bool SetStartTime(const CTime& time);
    void SetRouteSpacing(double spacing) { m_dRouteSpacing = spacing; }
    // Null is ignored.
    void SetAlmanac(CAlmanac* almanac);

    CGpsRoute* GetRoute() const { return m_pRoute; }
    CAlmanac* GetAlmanac() const { return m_pAlmanac; }
    CSatBlackball* GetSatelliteSet() const { return m_pSatellites; }
    CTime GetStartTime() const { return m_timeStart; }
    double GetRouteSpacing() const { return m_dRouteSpacing; }
    std::int32_t GetReceiverType() const { return m_nReceiverType; }
    std::int32_t GetRolloverWeeks() const { return m_nRolloverWeeks; }
    // Bit p-1 set: satellite p excluded; 0 without a satellite set.
    std::uint32_t GetExcludedMask() const;
    int GetWaypointCount() const;
    // Logs an assertion when the index is not below the count.
    const CGpsRouteWpt& GetWaypoint(int index) const;
    std::string GetRouteName() const;
    // The almanac's file name, "None" without an almanac.
    std::string GetAlmanacFileName() const;

private:
    CGpsRoute* m_pRoute;
    CAlmanac* m_pAlmanac;
    std::int32_t m_nRolloverWeeks = 0;
    CSatBlackball* m_pSatellites;
    CTime m_timeStart;
    double m_dRouteSpacing;
    std::int32_t m_nReceiverType;
};
