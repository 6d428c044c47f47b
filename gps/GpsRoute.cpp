/*
 * Builds the ordered list of waypoints a prediction flies, owns it and estimates flying times
 * along it. Both time calculations go through the checked waypoint access and take the distance
 * from each waypoint to its successor. The speed and the oceanic flag belong to the waypoint where
 * a leg starts, so those of the last waypoint are not used here.
 */
#include "gps/GpsRoute.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "foundation/ErrLog.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "GPSROUTE";
}

CGpsRoute::CGpsRoute(const CRouteElList& legs)
{
    for (int i = 0; i < legs.GetSize(); ++i) {
        const CRouteElListRec* row = legs.GetAt(i);
        if (!row || !row->HasPosition())
            continue;
        std::string ident = row->GetIdent();
        const std::size_t blank = ident.find(' ');
        if (blank != std::string::npos && blank > 0)
            ident = ident.substr(ident.rfind(' '));
        // The ground speed keeps its default of 0, so GetLegSeconds returns 0 for these legs until
        // the caller sets speeds.
        AddWaypoint(ident, row->GetLat(), row->GetLon(), 1);
        if (row->IsEndMarker())
            break;
    }
}

CGpsRoute::CGpsRoute(const CGpsRoute& other) : CObject(), m_strName(other.m_strName)
{
    // Each waypoint is cloned because unique_ptr cannot be shared; changes to one route never
    // reach its copy.
    m_waypoints.reserve(other.m_waypoints.size());
    for (const auto& w : other.m_waypoints)
        m_waypoints.push_back(std::make_unique<CGpsRouteWpt>(*w));
}

CGpsRoute& CGpsRoute::operator=(const CGpsRoute& other)
{
    if (this != &other) {
        // Everything that can throw happens in the local copy, so a failed assignment leaves this
        // route unchanged.
        CGpsRoute copy(other);
        m_strName = std::move(copy.m_strName);
        m_waypoints = std::move(copy.m_waypoints);
    }
    return *this;
}

CGpsRoute::~CGpsRoute() = default;

void CGpsRoute::AddWaypoint(const std::string& ident, const CLat& lat, const CLon& lon, std::int32_t oceanic)
{
    auto w = std::make_unique<CGpsRouteWpt>();
    w->m_strIdent = ident;
    w->m_lat = lat;
    w->m_lon = lon;
    w->m_bOceanic = oceanic;
    m_waypoints.push_back(std::move(w));
}

CGpsRouteWpt& CGpsRoute::GetWaypoint(int index)
{
    return const_cast<CGpsRouteWpt&>(static_cast<const CGpsRoute*>(this)->GetWaypoint(index));
}

const CGpsRouteWpt& CGpsRoute::GetWaypoint(int index) const
{
    const bool ok = index >= 0 && index < GetWaypointCount();
    MDN_ASSERT(kSrc, ok);
    if (!ok)
        throw CInvalidArgException();
    return *m_waypoints[static_cast<std::size_t>(index)];
}

std::int64_t CGpsRoute::GetLegSeconds(int index) const
{
    if (index < 0 || index + 1 >= GetWaypointCount())
        return 0;
    const CGpsRouteWpt& from = GetWaypoint(index);
    const double speed = KnotsToMetresPerSecond(static_cast<std::uint32_t>(from.m_nGroundSpeed));
    if (speed <= 0.0)
        return 0;
    double course = 0.0, distance = 0.0;
    from.CourseDistanceTo(GetWaypoint(index + 1), course, distance);
    // The fraction is dropped: 18520 m at 110 knots (56.59 m/s) is 327.27 s and gives 327.
    return static_cast<std::int64_t>(distance / speed);
}

std::int64_t CGpsRoute::CountSteps(int firstOffset, int lastOffset, int step, int divisor) const
{
    MDN_ASSERT(kSrc, step > 0 && divisor > 0);
    if (step <= 0 || divisor <= 0)
        return 0;
    std::int64_t total = 0;
    for (int i = 0; i + 1 < GetWaypointCount(); ++i) {
        const CGpsRouteWpt& w = GetWaypoint(i);
        if (!w.m_bOceanic)
            continue;
        double course = 0.0, distance = 0.0;
        w.CourseDistanceTo(GetWaypoint(i + 1), course, distance);
        // Written as a negated comparison so that a NaN distance is skipped as well as a zero one.
        if (!(distance > 0.0))
            continue;
        // The 64-bit counter cannot wrap when lastOffset lies near the int limit.
        for (std::int64_t f = firstOffset; f <= lastOffset; f += step) {
            // The speed is read unsigned, as the engine flies it.
            const std::uint32_t speed =
                static_cast<std::uint32_t>(w.m_nGroundSpeed) + static_cast<std::uint32_t>(f);
            // An offset that cancels the speed, such as 100 with -100, would otherwise divide by
            // zero.
            if (speed == 0)
                continue;
            // Each flight is cut to whole minutes before summing. For 185200 m at 450 knots with
            // offsets -30, 0 and 30 the minutes are 14, 13 and 12; the total 39 with divisor 10
            // returns 3.
            total += static_cast<std::int64_t>(distance / (speed * 1852.0 / 60.0));
        }
    }
    return total / divisor;
}
