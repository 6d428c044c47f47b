/*
 * Bundles what a prediction run needs: route, almanac, excluded satellites, departure, spacing and
 * receiver type. The getters stand between the engine and parts that may be absent, turning a
 * missing route or satellite list into a neutral value; GetWaypoint throws instead. SetStartTime
 * also works out the rollover weeks that tie the almanac's 10-bit week to the departure.
 */
#include "gps/GpsPredictionInput.h"

#include "foundation/ErrLog.h"
#include "gps/Almanac.h"
#include "gps/GpsRoute.h"
#include "platform/core/Exceptions.h"
#include "settings/SatBlackball.h"

namespace {
constexpr const char* kSrc = "GPSINPUT";
}

// Keeps the pointers as given, so the objects must outlive this one. The rollover weeks are not
// worked out here.
CGpsPredictionInput::CGpsPredictionInput(CGpsRoute* route, CAlmanac* almanac, CSatBlackball* satellites,
                                         const CTime& departure, double routeSpacing,
                                         std::int32_t receiverType)
    : m_pRoute(route),
      m_pAlmanac(almanac),
      m_pSatellites(satellites),
      m_timeStart(departure),
      m_dRouteSpacing(routeSpacing),
      m_nReceiverType(receiverType)
{
    MDN_ASSERT(kSrc, almanac != nullptr);
    MDN_ASSERT(kSrc, receiverType < 12);
}

// The almanac's own rollover weeks stay unchanged. A year after 2090 returns false and keeps the
// previous start time.
bool CGpsPredictionInput::SetStartTime(const CTime& time)
{
    bool yearOk = true;
    if (m_pAlmanac) {
        m_nRolloverWeeks = m_pAlmanac->ComputeRolloverWeeks(time, yearOk);
    } else {
        const CAlmanac none;
        m_nRolloverWeeks = none.ComputeRolloverWeeks(time, yearOk);
    }
    if (yearOk)
        m_timeStart = time;
    return yearOk;
}

// Null is ignored, so an almanac once set cannot be removed.
void CGpsPredictionInput::SetAlmanac(CAlmanac* almanac)
{
    if (almanac)
        m_pAlmanac = almanac;
}

std::uint32_t CGpsPredictionInput::GetExcludedMask() const
{
    return m_pSatellites ? m_pSatellites->GetMask() : 0u;
}

int CGpsPredictionInput::GetWaypointCount() const
{
    return m_pRoute ? m_pRoute->GetWaypointCount() : 0;
}

// Without a route there is no waypoint to refer to, hence the exception.
const CGpsRouteWpt& CGpsPredictionInput::GetWaypoint(int index) const
{
    MDN_ASSERT(kSrc, index < GetWaypointCount());
    if (!m_pRoute)
        throw CInvalidArgException();
    return m_pRoute->GetWaypoint(index);
}

std::string CGpsPredictionInput::GetRouteName() const
{
    return m_pRoute ? m_pRoute->GetName() : std::string();
}

std::string CGpsPredictionInput::GetAlmanacFileName() const
{
    return m_pAlmanac ? m_pAlmanac->GetFileName() : std::string("None");
}
