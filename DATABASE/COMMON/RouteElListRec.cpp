/*
 * Lets a row find its relatives in the owning list and turns it into a line of course, distance,
 * time and fuel. A row holds no links to other rows: navigation asks the list for its current
 * position and reads the levels of the rows around it. The text methods keep no state in the row;
 * previous position, start mark and distance flown belong to the caller and are updated by each
 * row in turn. Units, speed, fuel and the choice of magnetic courses come from the shared settings
 * at the time of the call.
 */
#include "DATABASE/COMMON/RouteElListRec.h"

#include <cmath>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"

namespace {
constexpr double kMetresPerNm = 1852.0;
constexpr std::size_t kIdentWidth = 20;

// Truncates toward zero, but a value a rounding error below a whole number
// counts as that number (a 200 nm leg at 400 kt is 30 minutes, not 29).
long TruncateWhole(double value)
{
    constexpr double kSlack = 1e-6;
    return static_cast<long>(value >= 0 ? value + kSlack : value - kSlack);
}
}  // namespace

IMPLEMENT_DYNAMIC(CRouteElListRec, CObject)

CRouteElListRec::CRouteElListRec(CRouteElList* owner, int level, int index)
    : m_pOwner(owner), m_nLevel(level), m_nIndex(index), m_bExpanded(LegListSettings().m_bAutoExpand ? 1 : 0)
{
}

// The stored index goes stale when rows are inserted or deleted ahead of this one, so the list
// confirms it or searches. A row taken out of the list gets -1.
int CRouteElListRec::Position() const
{
    return m_pOwner ? m_pOwner->IndexOf(this, m_nIndex) : -1;
}

CRouteElListRec* CRouteElListRec::AddChildRow()
{
    ++m_nChildCount;
    m_bHasChildren = 1;
    const int pos = Position();
    // Rows with a deeper level are this row's subtree, and the new row goes behind the last of
    // them. With levels 0,1,2,0, a child of row 0 lands at index 3.
    int at = pos + 1;
    while (at < m_pOwner->GetSize() && m_pOwner->GetAt(at)->GetLevel() > m_nLevel)
        ++at;
    if (at >= m_pOwner->GetSize())
        return m_pOwner->AddRow(m_nLevel + 1);
    return m_pOwner->InsertRowAt(at, m_nLevel + 1);
}

CRouteElListRec* CRouteElListRec::AddNoLinkRow()
{
    CRouteElListRec* row = AddChildRow();
    row->SetIdent("*NO LINK*");
    row->SetInfoText(
        "The previous leg does not link to the next.\n"
        "This can be corrected in the flight plan prior to departure.");
    // Without a position the row adds no distance, and the next leg is measured from the last row
    // that had one.
    row->SetPositionValid(0);
    return row;
}

CRouteElListRec* CRouteElListRec::GetFirstChild() const
{
    CRouteElListRec* next = m_pOwner->GetAtOrNull(Position() + 1);
    return next && next->GetLevel() == m_nLevel + 1 ? next : nullptr;
}

CRouteElListRec* CRouteElListRec::GetNextSibling() const
{
    CRouteElListRec* next = m_pOwner->GetAtOrNull(Position() + 1);
    return next && next->GetLevel() == m_nLevel ? next : nullptr;
}

CRouteElListRec* CRouteElListRec::GetPrevSibling() const
{
    const int pos = Position();
    CRouteElListRec* prev = pos > 0 ? m_pOwner->GetAtOrNull(pos - 1) : nullptr;
    return prev && prev->GetLevel() == m_nLevel ? prev : nullptr;
}

CRouteElListRec* CRouteElListRec::GetLastChild() const
{
    const int pos = Position();
    const CRouteElListRec* next = m_pOwner->GetAtOrNull(pos + 1);
    if (!next || next->GetLevel() <= m_nLevel)
        return nullptr;
    // From an element row this keeps the last level-1 row before the next element and passes over
    // deeper ones: levels 0,1,2,1,2,0 give row 3.
    CRouteElListRec* last = nullptr;
    for (int i = pos + 1; i < m_pOwner->GetSize(); ++i) {
        CRouteElListRec* row = m_pOwner->GetAt(i);
        if (row->GetLevel() == 0)
            break;
        if (row->GetLevel() == 1)
            last = row;
    }
    return last;
}

CRouteElListRec* CRouteElListRec::GetLastDescendant() const
{
    const int pos = Position();
    const CRouteElListRec* next = m_pOwner->GetAtOrNull(pos + 1);
    if (!next || next->GetLevel() <= m_nLevel)
        return nullptr;
    // The row at pos + 1 is already known to be deeper, so the search for the end of the subtree
    // starts one further on. With levels 0,1,2,0, row 0 gets row 2.
    for (int i = pos + 2; i < m_pOwner->GetSize(); ++i) {
        const int level = m_pOwner->GetAt(i)->GetLevel();
        if (level == m_nLevel)
            return m_pOwner->GetAt(i - 1);
        if (level < m_nLevel)
            return nullptr;
    }
    // The subtree runs to the end of the list (a single descendant included).
    return m_pOwner->GetAt(m_pOwner->GetSize() - 1);
}

// BuildTextLine relies on the result being longer than the column width only when the identifier
// itself is.
std::string CRouteElListRec::GetPaddedIdent() const
{
    std::string text = m_strIdent;
    if (text.size() < kIdentWidth)
        text.resize(kIdentWidth, ' ');
    return text;
}

// The caller must supply a valid previous position for the first call. A row without a position
// leaves it untouched, so the leg spans that row.
double CRouteElListRec::GetLegDistance(CLatOrLon& prevLat, CLatOrLon& prevLon) const
{
    if (!m_bPositionValid)
        return 0;
    double course = 0, distance = 0;
    GetCourseDistanceLatLon(prevLat, prevLon, m_lat, m_lon, course, distance);
    prevLat = m_lat;
    prevLon = m_lon;
    if (m_bEndMarker)
        LegListStopFlag() = 1;
    return distance;
}

std::string CRouteElListRec::GetCourseDistanceText(const CLatOrLon& prevLat, const CLatOrLon& prevLon,
                                                   double course, double distance) const
{
    const CLegListSettings& settings = LegListSettings();
    const char* letter = "T";
    double variation = 0;
    // The variation is taken where the leg starts. When the lookup fails, the course stays true
    // and keeps its "T".
    if (settings.m_bMagnetic && GetMagneticVariationLatLon(prevLat, prevLon, variation)) {
        course -= variation;
        letter = kDegreeSign;
    }
    // Taking off the variation can push the course out of the circle: 0.05 rad less 0.10 rad is
    // -2.86 degrees, shown as 357.14.
    double degrees = course * kDegPerRad;
    if (degrees < 0)
        degrees += 360.0;
    else if (degrees >= 360.0)
        degrees -= 360.0;
    const bool nm = settings.m_bNauticalMiles != 0;
    const double shown = nm ? distance / kMetresPerNm : distance / 1000.0;

    std::string text;
    if (m_bShowCourse)
        text = FormatString("%05.2f%s", degrees, letter);
    // The tab is written even when the distance is hidden, so the columns after it keep their
    // place.
    if (m_bShowDistance)
        text += FormatString("\t%7.2f", shown) + (nm ? " nm" : " km");
    else
        text += '\t';
    return text;
}

std::string CRouteElListRec::GetRemainingText(double legDistance, double totalDistance,
                                              double& cumulative) const
{
    const CLegListSettings& settings = LegListSettings();
    // A running distance outside the measured route starts again from 0 before this leg is added.
    if (cumulative < 0 || cumulative > totalDistance)
        cumulative = 0;
    cumulative += legDistance;
    const double remaining = std::fabs(totalDistance - cumulative);

    // Ground speed in metres per second.
    const double speed = settings.m_nGroundSpeed * kMetresPerNm / 3600.0;
    // Time comes from the distance flown, fuel from the distance left. At 400 knots, 100 nm into a
    // 200 nm route, that is 00:15; with a fuel rate of 100 and a reserve of 1 the fuel is 25 + 1 =
    // 26. A zero ground speed skips both divisions, leaving 00:00 and the reserve alone.
    long minutes = 0;
    if (settings.m_nGroundSpeed != 0 && speed > 0.01)
        minutes = TruncateWhole(cumulative / speed / 60.0);
    const long hours = minutes / 60;
    minutes %= 60;

    // Fuel from this row to the end of the route, plus the reserve.
    long fuel = settings.m_nFuelReserve;
    if (settings.m_nFuelRate != 0 && settings.m_nGroundSpeed != 0)
        fuel += TruncateWhole((settings.m_nFuelRate / 60.0) * (remaining / (60.0 * speed)));

    const bool nm = settings.m_bNauticalMiles != 0;
    std::string text =
        FormatString("\t%7.1f", nm ? remaining / kMetresPerNm : remaining / 1000.0) + (nm ? " nm" : " km");
    if (text.size() < 9)
        text.resize(9, ' ');
    text +=
        FormatString("\t%02.0f:%02.0f\t%5ld", static_cast<double>(hours), static_cast<double>(minutes), fuel);
    return text;
}

std::string CRouteElListRec::BuildTextLine(CLatOrLon& prevLat, CLatOrLon& prevLon, int& started,
                                           double totalDistance, double& cumulative) const
{
    std::string line = GetPaddedIdent();
    // An expanded row shows its identifier only and leaves the running values alone, so the next
    // leg does not start from its position.
    if (m_bExpanded)
        return line;
    if (m_bPositionValid && started) {
        double course = 0, distance = 0;
        GetCourseDistanceLatLon(prevLat, prevLon, m_lat, m_lon, course, distance);
        // A leg under 0.1 metre gets no figures, which also avoids a course between two equal
        // points; the position still moves on.
        if (distance >= 0.1) {
            if (line.size() <= kIdentWidth)
                line += '\t';
            line += GetCourseDistanceText(prevLat, prevLon, course, distance);
            line += GetRemainingText(distance, totalDistance, cumulative);
        }
        prevLat = m_lat;
        prevLon = m_lon;
        return line;
    }
    // These tabs stand for the missing course and distance. GetRemainingText begins with its own
    // tab, so its figures fall in the same column as on leg rows. A longer identifier takes one
    // tab fewer in both cases.
    line += line.size() > kIdentWidth ? "\t" : "\t\t";
    if (m_bPositionValid) {
        // The first row with a position adds a leg of 0 and so shows the full distance, unless
        // measuring stopped at an end marker.
        if (!LegListStopFlag())
            line += GetRemainingText(0, totalDistance, cumulative);
        prevLat = m_lat;
        prevLon = m_lon;
        started = 1;
    }
    return line;
}
