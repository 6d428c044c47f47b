#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "DATABASE/POINTS/WaypointPlacement.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "support/TestEnv.h"

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;

CWaypointPlacement::Reference Ref(double latDeg, double lonDeg, double varDeg = 0.0)
{
    CWaypointPlacement::Reference r;
    r.lat = latDeg * kDeg;
    r.lon = lonDeg * kDeg;
    r.magVar = varDeg * kDeg;
    r.set = true;
    return r;
}

double Nm(double lat1, double lon1, double lat2, double lon2)
{
    double c = 0, d = 0;
    GetCourseDistance(lat1, lon1, lat2, lon2, c, d);
    return d / 1852.0;
}
}  // namespace

TEST(WaypointPlacement, RadialAndDistanceFromOneReference)
{
    CWaypointPlacement p;
    p.ref1 = Ref(0, 0);
    p.radial1 = 90;
    p.distance = 10;
    p.PlaceByRadialDistance();
    EXPECT_TRUE(p.computed);
    // 10 nm along the equator of the WGS-84 ellipsoid: 18520 m / a.
    EXPECT_NEAR(p.lat, 0.0, 1e-12);
    EXPECT_NEAR(p.lon, 0.002903669206227461, 1e-12);
    p.distance = 0;
    p.PlaceByRadialDistance();
    EXPECT_NEAR(p.lat, 0.0, 1e-15);
    EXPECT_NEAR(p.lon, 0.0, 1e-15);
}

TEST(WaypointPlacement, DisplayedAndTrueRadials)
{
    // 10 degrees east: displayed 080 magnetic is 090 true.
    EXPECT_NEAR(CWaypointPlacement::ToTrue(80, 10 * kDeg, true), 90, 1e-9);
    EXPECT_NEAR(CWaypointPlacement::ToDisplayed(90, 10 * kDeg, true), 80, 1e-9);
    EXPECT_NEAR(CWaypointPlacement::ToTrue(80, 10 * kDeg, false), 80, 1e-12);
    EXPECT_NEAR(CWaypointPlacement::ToTrue(355, 10 * kDeg, true), 5, 1e-9);
    EXPECT_NEAR(CWaypointPlacement::ToDisplayed(5, 10 * kDeg, true), 355, 1e-9);
    // Degrees by the factor 57.29577951 the radials have always used.
    EXPECT_NEAR(CWaypointPlacement::TrueRadial(0, 0, 0, 0.01), 90, 1e-8);
}

TEST(WaypointPlacement, ReferenceSeparation)
{
    struct Case {
        double lat2, lon2;
        unsigned id;
    };
    // One degree of longitude on the equator is 60.1 nm; 250 nm is 4.16 degrees.
    const Case cases[] = {
        {0, 0, 3421}, {0, 4.2, 3422}, {0, 0.00005, 3423},  // 5.6 m
        {0, 1, 0},    {0, 3.3, 0},
    };
    for (const Case& c : cases) {
        CWaypointPlacement p;
        p.ref1 = Ref(0, 0);
        p.ref2 = Ref(c.lat2, c.lon2);
        EXPECT_EQ(p.CheckReferenceSeparation(), c.id) << c.lon2;
    }
    CWaypointPlacement one;
    one.ref1 = Ref(0, 0);
    EXPECT_EQ(one.CheckReferenceSeparation(), 0u);
    EXPECT_EQ(CWaypointPlacement::Text(3422), "Reference points are greater than 200nm apart");
}

TEST(WaypointPlacement, IntersectionOfTwoRadials)
{
    CWaypointPlacement p;
    p.ref1 = Ref(0, 0);
    p.ref2 = Ref(0, 1);
    p.radial1 = 45;
    p.radial2 = 315;
    ASSERT_TRUE(p.PlaceByIntersection());
    // The symmetric meeting point lies on the meridian half way between.
    EXPECT_NEAR(p.lon / kDeg, 0.5, 1e-6);
    EXPECT_NEAR(p.lat / kDeg, 0.5, 0.01);
    EXPECT_NEAR(p.distance, Nm(0, 0, p.lat, p.lon), 1e-9);
    EXPECT_NEAR(CWaypointPlacement::TrueRadial(p.ref2.lat, p.ref2.lon, p.lat, p.lon), 315, 1e-6);

    struct Case {
        double r1, r2;
        unsigned id;
        bool box;
    };
    const Case failures[] = {
        {45, 45, 3424, false}, {45, 225, 3425, true},
        {225, 45, 3425, true}, {45, 200, 3426, false},  // behind reference 1
        {45, 50, 3426, false},                          // beyond the parallel
    };
    for (const Case& c : failures) {
        p.radial1 = c.r1;
        p.radial2 = c.r2;
        const auto check = p.CheckRadialIntersection();
        EXPECT_FALSE(check.ok) << c.r2;
        EXPECT_EQ(check.stringId, c.id) << c.r2;
        EXPECT_EQ(check.warningBox, c.box) << c.r2;
        EXPECT_FALSE(p.PlaceByIntersection());
        EXPECT_FALSE(p.computed);
    }
}

TEST(WaypointPlacement, SectorEndsAreNarrowedToTheReachOfBothReferences)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    CWaypointPlacement p;
    p.ref1 = Ref(0, 0);
    p.ref2 = Ref(0, 1);
    p.radial1 = 45;
    p.radial2 = 200;
    const auto check = p.CheckRadialIntersection();
    ASSERT_EQ(check.stringId, 3426u);
    // From the course to reference 1 (270) clockwise toward radial 1 (45).
    EXPECT_NEAR(check.sectorLow, 270.0, 1e-9);
    EXPECT_GT(check.sectorHigh, 0.0);
    EXPECT_LT(check.sectorHigh, 45.0);
    const std::string expected = FormatString("Radial #2 must be between %05.1f\xC2\xB0 and %05.1f\xC2\xB0",
                                              check.sectorLow, check.sectorHigh);
    EXPECT_EQ(check.status, expected);
    // The upper end is the last tenth whose intersection is within 200 nm of both.
    auto reach = [&](double r2) {
        CWaypointPlacement q = p;
        q.radial2 = r2;
        return q.PlaceByIntersection() && Nm(q.ref2.lat, q.ref2.lon, q.lat, q.lon) < 200 && q.distance < 200;
    };
    EXPECT_TRUE(reach(check.sectorHigh - 0.05));
    EXPECT_FALSE(reach(check.sectorHigh + 0.15));

    // Shown magnetic, the sector is given in displayed degrees.
    p.magnetic = true;
    p.ref2.magVar = 10 * kDeg;
    const auto magnetic = p.CheckRadialIntersection();
    EXPECT_NEAR(magnetic.sectorLow, 260.0, 1e-9);
    EXPECT_NEAR(magnetic.sectorHigh, check.sectorHigh - 10.0, 0.11);
}
