/*
 * Checks the GPS prediction classes piece by piece against values that can be worked out
 * beforehand. Routes come either from a leg list or from EquatorRoute, whose simple geometry lets
 * leg times and step counts be followed by hand. Other tests put outage times into a result and
 * evaluate it, move a start time across week rollovers, and convert calendar times to GPS seconds.
 * No prediction is run here, and the tests share nothing but the radius and the route helper.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "DATABASE/COMMON/RouteElList.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "platform/core/Exceptions.h"
#include "settings/SatBlackball.h"
#include "support/TestEnv.h"

namespace {

constexpr double kA = 6378137.0;  // WGS-84: along the equator a geodesic is a * dlon

// Waypoints along the equator, each the given metres after the one before.
CGpsRoute EquatorRoute(const std::vector<double>& legs, int speed)
{
    CGpsRoute route;
    double lon = 0.0;
    route.AddWaypoint("W0", CLat(0.0), CLon(lon), 1);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        // Metres divided by the radius are radians, the unit CLon takes here: 190000 m is about
        // 0.0298.
        lon += legs[i] / kA;
        route.AddWaypoint("W" + std::to_string(i + 1), CLat(0.0), CLon(lon), 1);
    }
    for (int i = 0; i < route.GetWaypointCount(); ++i)
        route.GetWaypoint(i).m_nGroundSpeed = speed;
    return route;
}

}  // namespace

TEST(GpsRoute, FromLegListTakesPositionedRowsUpToTheEnd)
{
    CRouteElList legs;
    const struct {
        const char* ident;
        bool position;
        bool end;
    } rows[] = {{"KJFK", true, false},
                {"J80", false, false},
                {"CYN V16", true, false},
                {"ALPHA", true, true},
                {"AFTER", true, false}};
    // Row by row: KJFK is kept, J80 is skipped for want of a position, CYN V16 is kept without its
    // first three characters, ALPHA is kept although it carries the end marker, and AFTER is
    // dropped because it follows the marker. That leaves 3 waypoints.
    for (const auto& r : rows) {
        CRouteElListRec* row = legs.AddRow(0);
        row->SetIdent(r.ident);
        if (r.position) {
            row->SetLat(CLat(0.1));
            row->SetLon(CLon(-0.2));
        }
        row->SetEndMarker(r.end ? 1 : 0);
    }
    const CGpsRoute route(legs);
    ASSERT_EQ(route.GetWaypointCount(), 3);
    EXPECT_EQ(route.GetWaypoint(0).m_strIdent, "KJFK");
    EXPECT_EQ(route.GetWaypoint(1).m_strIdent, " V16");
    // GetIdent trims the blank that the stored ident keeps.
    EXPECT_EQ(route.GetWaypoint(1).GetIdent(), "V16");
    EXPECT_EQ(route.GetWaypoint(2).m_strIdent, "ALPHA");
    EXPECT_EQ(route.GetWaypoint(2).m_bOceanic, 1);
    EXPECT_EQ(route.GetName(), "");

    CRouteElList none;
    // A list without positions gives an empty route, not an error.
    none.AddRow(0)->SetIdent("NOPOS");
    EXPECT_EQ(CGpsRoute(none).GetWaypointCount(), 0);
}

TEST(GpsRoute, IdentAndIndexChecks)
{
    CGpsRoute route;
    route.AddWaypoint("   ", CLat(0.0), CLon(0.0), 0);
    EXPECT_EQ(route.GetWaypoint(0).GetIdent(), "blank");
    // With one waypoint, index 1 equals the count and is already out of range.
    EXPECT_THROW(route.GetWaypoint(1), CInvalidArgException);
    EXPECT_THROW(route.GetWaypoint(-1), CInvalidArgException);
    const CGpsRoute copy(route);
    EXPECT_EQ(copy.GetWaypoint(0).m_bOceanic, 0);
}

TEST(GpsRoute, CountStepsOverOceanicLegsAtEveryOffset)
{
    // 190000 m at 100 kt + offsets -20..100: 76 + 61 + 51 + 43 + 38 + 34 + 30.
    CGpsRoute route = EquatorRoute({190000.0}, 100);
    EXPECT_EQ(route.CountSteps(-20, 100, 20, 1), 333);
    // The step length divides the total, 333 / 3. Truncating at each offset would give 25 + 20 +
    // 17 + 14 + 12 + 11 + 10 = 109 instead.
    EXPECT_EQ(route.CountSteps(-20, 100, 20, 3), 111);
    // A leg starting at a non-oceanic waypoint and a zero-length leg count nothing.
    CGpsRoute three = EquatorRoute({190000.0, 0.0, 190000.0}, 100);
    three.GetWaypoint(0).m_bOceanic = 0;
    EXPECT_EQ(three.CountSteps(-20, 100, 20, 1), 333);
    // 190000 m at 100 kt (51.44 m/s): 3693 s.
    EXPECT_EQ(route.GetLegSeconds(0), 3693);
    // Two waypoints make one leg, so nothing follows waypoint 1; the answer is 0 rather than an
    // exception.
    EXPECT_EQ(route.GetLegSeconds(1), 0);
    // An offset step of 0 could not get from 0 to 100, so it counts nothing.
    EXPECT_EQ(route.CountSteps(0, 100, 0, 1), 0);
}

TEST(GpsPredictionResults, ClearingRule)
{
    // The rows come in pairs on both sides of a limit. The exclusion limit grows with the spacing,
    // from 17 minutes at 20 to 51 at 60; navigation allows 1 minute, and 500 minutes of detection
    // outage do not prevent clearing.
    const struct {
        double spacing;
        int exclusionMinutes, navigationMinutes, detectionMinutes, cleared;
    } cases[] = {{20, 17, 0, 0, 1},  {20, 18, 0, 0, 0}, {20, 0, 1, 0, 1}, {20, 0, 2, 0, 0},
                 {20, 0, 0, 500, 1}, {60, 51, 0, 0, 1}, {60, 52, 0, 0, 0}};
    for (const auto& c : cases) {
        CGpsPredictionResults r;
        r.m_nExclusionOutage = c.exclusionMinutes * 60;
        r.m_nNavigationOutage = c.navigationMinutes * 60;
        r.m_nDetectionOutage = c.detectionMinutes * 60;
        r.Evaluate(c.spacing);
        EXPECT_EQ(r.m_bCleared, c.cleared)
            << c.spacing << " " << c.exclusionMinutes << " " << c.navigationMinutes;
    }
}

TEST(GpsPredictionInput, StartTimeRolloverAndYearLimit)
{
    // CTime reads calendar parts as local time, so the zone must be fixed before the first one is
    // built.
    CScopedTimeZone utc("UTC");
    CAlmanac none;
    CSatBlackball sats;
    sats.SetFlag(2, 1);
    sats.SetFlag(16, 1);
    CGpsRoute route = EquatorRoute({1000.0}, 300);
    route.SetName("R1");
    CGpsPredictionInput input(&route, &none, &sats, CTime(0), 20.0, 8);
    EXPECT_EQ(input.GetRolloverWeeks(), 0);
    // Satellite n is bit n, not n - 1: flags 2 and 16 give 4 + 65536.
    EXPECT_EQ(input.GetExcludedMask(), (1u << 2) | (1u << 16));
    EXPECT_EQ(input.GetRouteName(), "R1");
    EXPECT_EQ(input.GetWaypointCount(), 2);
    // Not loaded: week -1, below 1000, so the month rows count too.
    EXPECT_TRUE(input.SetStartTime(CTime(2019, 3, 1, 0, 0, 0)));
    EXPECT_EQ(input.GetRolloverWeeks(), 2048);
    EXPECT_TRUE(input.SetStartTime(CTime(2019, 2, 28, 0, 0, 0)));
    EXPECT_EQ(input.GetRolloverWeeks(), 1024);
    const CTime kept = input.GetStartTime();
    EXPECT_FALSE(input.SetStartTime(CTime(2091, 1, 1, 0, 0, 0)));
    EXPECT_EQ(input.GetStartTime(), kept);
    // The refused date leaves the start time alone but has already moved the rollover weeks, here
    // to 5120.
    EXPECT_EQ(input.GetRolloverWeeks(), 5 * 1024);
}

TEST(GpsSecondsFromCalendar, AroundWeekRollovers)
{
    // Reference values: seconds since 1980-01-06 by Python's datetime.
    const struct {
        // The offset is added to the clock time: 23:59:47 plus 13 s is midnight, and 1024 weeks *
        // 604800 s = 619315200.
        int y, mo, d, h, mi, s, offset;
        std::int64_t expected;
    } cases[] = {
        {1980, 1, 6, 0, 0, 0, 0, 0},
        {1980, 3, 1, 0, 0, 0, 0, 4752000},           // leap February
        {1999, 8, 21, 23, 59, 47, 13, 619315200},    // week 1024 starts
        {1999, 8, 21, 23, 59, 46, 13, 619315199},    // last second of week 1023
        {2019, 4, 7, 0, 0, 0, 0, 1238630400},        // week 2048
        {2038, 11, 20, 23, 59, 47, 13, 1857945600},  // week 3072
        {2050, 3, 1, 12, 0, 0, 0, 2213784000},       // beyond 32 bits
        {2026, 12, 14, 0, 0, 0, 0, 1481241600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GpsSecondsFromCalendar(c.y, c.mo, c.d, c.h, c.mi, c.s, c.offset), c.expected)
            << c.y << "-" << c.mo << "-" << c.d;
}

TEST(GpsReceiverTypes, NamesAndLibraryArguments)
{
    EXPECT_EQ(GetReceiverTypeName(5), "KRVC NR-7");
    EXPECT_EQ(GetReceiverTypeName(8), "KRVC GNSS QDL 30.X");
    EXPECT_EQ(GetReceiverTypeName(11), "KRVC WAAS QDL 10.X");
    EXPECT_EQ(GetReceiverTypeName(10), "No Gps Type");
    EXPECT_EQ(GetReceiverTypeName(3), "No Gps Type");
    EXPECT_TRUE(IsReceiverTypeName("KRVC NR-7A"));
    EXPECT_FALSE(IsReceiverTypeName("No Gps Type"));
    // For types 6 to 9 the error model is 1 only in the rows where saOff is exactly 1; 2 gives 0,
    // as 0 does. Type 11 has its own mode, model and mask.
    const struct {
        int type, saOff, mode, errorModel, mask;
    } cases[] = {{6, 1, 1, 1, 2}, {7, 0, 1, 0, 2}, {9, 1, 1, 1, 2}, {8, 2, 1, 0, 2}, {11, 1, 0, 2, 5}};
    for (const auto& c : cases) {
        const GpsReceiverArgs a = GetReceiverArgs(c.type, c.saOff);
        EXPECT_EQ(a.mode, c.mode) << c.type;
        EXPECT_EQ(a.errorModel, c.errorModel) << c.type;
        EXPECT_EQ(a.maskAngle, c.mask) << c.type;
    }
}
