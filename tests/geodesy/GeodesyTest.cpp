#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>

#include "foundation/DbLatLon.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "foundation/Pi.h"
#include "support/TestEnv.h"

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kMm = 0.001;

// Smallest difference of two angles, whatever their turn.
double AngleGap(double a, double b)
{
    return std::fabs(std::remainder(a - b, 2.0 * std::numbers::pi));
}

double Distance(double lat1, double lon1, double lat2, double lon2)
{
    double course = 0, distance = 0;
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    return distance;
}

// Lines on every continent, short and long. Initial azimuth (degrees) and
// distance (metres) from GeographicLib's GeodSolve 2.x (Karney's algorithm,
// accurate to a few nanometres), run on the same degree values.
struct Line {
    const char* name;
    double lat1, lon1, lat2, lon2;
    double course;  // degrees
    double distance;
};
constexpr Line kLines[] = {
    {"Paris - Frankfurt", 49.0097, 2.5479, 50.0379, 8.5622, 73.0099429717, 450068.718007},
    {"London - Moscow", 51.47, -0.4543, 55.9726, 37.4146, 63.6022377192, 2516100.985720},
    {"New York - Los Angeles", 40.6413, -73.7781, 33.9416, -118.4085, 273.8872992958, 3983079.748470},
    {"Denver - Boulder", 39.8561, -104.6737, 40.015, -105.2705, 289.2704081770, 53975.765917},
    {"Sao Paulo - Lima", -23.4356, -46.4731, -12.0219, -77.1143, 285.9496756635, 3476844.614805},
    {"Rio de Janeiro airports", -22.9105, -43.1631, -22.8099, -43.2506, 321.1124078164, 14309.202705},
    {"Johannesburg - Cairo", -26.1392, 28.246, 30.1219, 31.4056, 3.3024857603, 6234990.294817},
    {"Nairobi runway", -1.3192, 36.9278, -1.3301, 36.942, 127.3319713324, 1987.477952},
    {"Tokyo - Singapore", 35.772, 140.3929, 1.3644, 103.9915, 232.9232763260, 5349712.291424},
    {"Hong Kong taxiway", 22.308, 113.9185, 22.3089, 113.9185, 0.0, 99.661013},
    {"Sydney - Perth", -33.9399, 151.1753, -31.9385, 115.9672, 263.9429400820, 3283980.014997},
    {"McMurdo - near the pole", -77.85, 166.67, -89.9, 0.0, 180.1087027529, 1367748.960420},
    {"Sydney - Los Angeles", -33.9399, 151.1753, 33.9416, -118.4085, 61.1678026471, 12050430.196369},
    {"New York - Singapore", 40.6413, -73.7781, 1.3644, 103.9915, 3.3059999614, 15346880.806500},
    {"Auckland - Santiago", -37.0082, 174.785, -33.393, -70.7858, 130.4582996612, 9674120.395666},
    {"Anchorage - Tokyo", 61.1743, -149.9982, 35.772, 140.3929, 272.6399937741, 5524602.332228},
    {"Reykjavik - Longyearbyen", 63.985, -22.6056, 78.2461, 15.4656, 23.7813864607, 2027004.273443},
    {"Fiji across the antimeridian", -17.7553, 177.4431, -16.4667, -179.3397, 67.8664879362, 370884.566636},
    {"Meridian over the north pole", 80.0, 10.0, 80.0, -170.0, 0.0, 2233651.714752},
};
}  // namespace

TEST(Geodesy, InverseMatchesReferenceLines)
{
    for (const Line& l : kLines) {
        double course = -1, distance = -1;
        GetCourseDistance(l.lat1 * kDeg, l.lon1 * kDeg, l.lat2 * kDeg, l.lon2 * kDeg, course, distance);
        EXPECT_NEAR(distance, l.distance, 2 * kMm) << l.name;
        EXPECT_LT(AngleGap(course, l.course * kDeg), 1e-9) << l.name;
        EXPECT_GE(course, 0.0) << l.name;
        EXPECT_LT(course, 2 * std::numbers::pi) << l.name;
    }
}

TEST(Geodesy, DirectReturnsTheSecondPointWithinAMillimetre)
{
    for (const Line& l : kLines) {
        const double lat1 = l.lat1 * kDeg, lon1 = l.lon1 * kDeg, lat2 = l.lat2 * kDeg, lon2 = l.lon2 * kDeg;
        double course = 0, distance = 0;
        GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
        double lat = 99, lon = 99;
        ComputeDestination(lat1, lon1, lat, lon, course, distance);
        EXPECT_LT(Distance(lat, lon, lat2, lon2), kMm) << l.name;
        EXPECT_TRUE(IsValidLonRadians(lon)) << l.name;
        // And from the independent course and distance.
        ComputeDestination(lat1, lon1, lat, lon, l.course * kDeg, l.distance);
        EXPECT_LT(Distance(lat, lon, lat2, lon2), 2 * kMm) << l.name;
    }
}

TEST(Geodesy, CardinalCoursesAndIdenticalPoints)
{
    struct Case {
        double lat1, lon1, lat2, lon2;
        double course;    // degrees
        double distance;  // < 0: not checked
    };
    const Case cases[] = {
        {0, 0, 0, 1, 90, 111319.49},  // due east along the equator
        {0, 0, 0, -1, 270, 111319.49},
        {10, 20, 10, 20, 0, 0},
        {-45, 170, -44, 170, 0, -1},
        {45, -30, 44, -30, 180, -1},
        {-10, 5, -10, 4, 269.91317375958018, 109639.322105},  // GeodSolve: a geodesic bends poleward
    };
    for (const Case& c : cases) {
        double course = -1, distance = -1;
        GetCourseDistance(c.lat1 * kDeg, c.lon1 * kDeg, c.lat2 * kDeg, c.lon2 * kDeg, course, distance);
        EXPECT_NEAR(course, c.course * kDeg, 1e-9) << c.lat1 << " " << c.lon1;
        if (c.distance >= 0) {
            EXPECT_NEAR(distance, c.distance, 0.005) << c.lat1 << " " << c.lon1;
        }
    }
    double course = -1, distance = -1;
    GetCourseDistance(0, 0, 0, 1 * kDeg, course, distance);
    EXPECT_NEAR(course, std::numbers::pi / 2, 1e-14);
    GetCourseDistance(0, 0, 0, -1 * kDeg, course, distance);
    EXPECT_NEAR(course, 3 * std::numbers::pi / 2, 1e-14);
    GetCourseDistance(1 * kDeg, 0, 0, 0, course, distance);
    EXPECT_NEAR(course, std::numbers::pi, 1e-14);

    CLat lat1(0.0), lat2(0.0);
    CLon lon1(0.0), lon2(1 * kDeg);
    GetCourseDistanceLatLon(lat1, lon1, lat2, lon2, course, distance);
    EXPECT_NEAR(distance, 111319.49, 0.01);
}

TEST(Geodesy, DirectAcrossTheAntimeridianFoldsTheLongitude)
{
    // Reference points from GeodSolve (direct problem).
    struct Case {
        double lat1, lon1, course, distance, lat2, lon2;
    };
    const Case cases[] = {
        {0, 179.95, 90, 10000, 0, -179.96016847158805},
        {0, -179.95, 270, 10000, 0, 179.96016847158805},
        {-17.7553, 177.4431, 67.8664879362, 370884.566636, -16.4667, -179.3397},
    };
    for (const Case& c : cases) {
        double lat = 99, lon = 99;
        ComputeDestination(c.lat1 * kDeg, c.lon1 * kDeg, lat, lon, c.course * kDeg, c.distance);
        EXPECT_GE(lon, -std::numbers::pi);
        EXPECT_LT(lon, std::numbers::pi);
        EXPECT_LT(Distance(lat, lon, c.lat2 * kDeg, c.lon2 * kDeg), kMm) << c.lon1;
    }
}

// Every course from a pole is a meridian. The inverse measures a course at
// the north pole as pi minus the longitude difference and at the south pole
// as the difference itself; the direct problem must agree with it.
TEST(Geodesy, DirectFromAPoleFollowsTheMeridianOfTheCourse)
{
    const double lon1 = 10 * kDeg;
    const double packedNorth = CDbLatLon(std::numbers::pi / 2).GetRadians();  // a hair above half pi
    struct Case {
        double startLat;
        double course;  // degrees
        double distance;
        double lat2;  // degrees, from GeodSolve along the meridian
        double lon2;  // degrees
    };
    const Case cases[] = {
        {90, 0, 1e6, 81.04623281595062, -170},   {90, 30, 1e6, 81.04623281595062, 160},
        {90, 90, 1e6, 81.04623281595062, 100},   {90, 180, 1e6, 81.04623281595062, 10},
        {90, 270, 1e6, 81.04623281595062, -80},  {90, 359, 1e6, 81.04623281595062, -169},
        {90, 90, 15e6, -45.11778590654463, 100}, {-90, 0, 1e6, -81.04623281595062, 10},
        {-90, 90, 1e6, -81.04623281595062, 100}, {-90, 200, 1e6, -81.04623281595062, -150},
    };
    CCapturedErrLog log;
    for (const Case& c : cases) {
        for (const double start : {c.startLat * kDeg, c.startLat > 0 ? packedNorth : -packedNorth}) {
            double lat = 0, lon = 0;
            ComputeDestination(start, lon1, lat, lon, c.course * kDeg, c.distance);
            EXPECT_NEAR(lat, c.lat2 * kDeg, 1.5e-10) << c.startLat << " " << c.course;  // 1 mm
            EXPECT_LT(AngleGap(lon, c.lon2 * kDeg), 1e-12) << c.startLat << " " << c.course;
            double course = 0, distance = 0;
            GetCourseDistance(start, lon1, lat, lon, course, distance);
            EXPECT_NEAR(distance, c.distance, kMm) << c.startLat << " " << c.course;
            EXPECT_LT(AngleGap(course, c.course * kDeg), 1e-9) << c.startLat << " " << c.course;
        }
    }
    EXPECT_EQ(log.Assertions(), 0);
}

TEST(Geodesy, InverseAtPolesAndAntipodes)
{
    const double packedNorth = CDbLatLon(std::numbers::pi / 2).GetRadians();
    double course = -1, distance = -1;
    // A latitude packed at 90 N is the north pole, not the south one (GeodSolve: 5017021.351335 m).
    GetCourseDistance(packedNorth, 0, 45 * kDeg, 30 * kDeg, course, distance);
    EXPECT_NEAR(distance, 5017021.351335, kMm);
    EXPECT_NEAR(course, 150 * kDeg, 1e-9);
    // One pole given with two longitudes is one point.
    GetCourseDistance(std::numbers::pi / 2, 0, std::numbers::pi / 2, 1.0, course, distance);
    EXPECT_EQ(course, 0.0);
    EXPECT_LT(distance, kMm);
    // Exactly antipodal: the way over the poles, half a meridian (GeodSolve: 20003931.458625 m).
    const double antipodes[][4] = {{10, 20, -10, -160}, {0, 0, 0, 180}, {90, 0, -90, 0}, {-35, -58, 35, 122}};
    for (const auto& a : antipodes) {
        GetCourseDistance(a[0] * kDeg, a[1] * kDeg, a[2] * kDeg, a[3] * kDeg, course, distance);
        EXPECT_NEAR(distance, 20003931.458625, kMm) << a[0] << " " << a[1];
        EXPECT_EQ(course, 0.0);
    }
}

// Pairs within a degree of antipodal. Where Vincenty's iteration does not
// settle (the first six, up to 130 km and 50 degrees off when its last round
// was taken), GeographicLib solves the problem; the others stay with
// Vincenty. References: GeographicLib's Python package (an implementation
// of Karney's method separate from the C++ one the program links).
TEST(Geodesy, NearlyAntipodalPairs)
{
    const Line lines[] = {
        {"5 N - 5 S", 5.0, 10.0, -5.0, -169.5, 303.7102530722, 19980861.908891},
        {"12 S - 12 N", -12.0, 10.0, 12.0, -170.4, 137.3263247114, 19989165.416036},
        {"20 N - 20 S", 20.0, 10.0, -20.0, -169.5, 298.1701102155, 19980861.908891},
        {"equator - 0.1 N", 0.0, 10.0, 0.1, -170.4, 33.6199000517, 19980359.851062},
        {"35 S - 34.9 N", -35.0, 150.0, 34.9, -30.3, 151.6813829742, 19986251.459123},
        {"equator - 0.5 N", 0.0, 0.0, 0.5, 179.7, 15.5568827935, 19944127.420750},
        {"45 N - 44.75 S", 45.0, -75.0, -44.75, 105.6, 318.0713648026, 19959133.255235},
        {"60 N - 59.5 S", 60.0, 30.0, -59.5, -149.2, 327.0463754969, 19935257.127798},
        {"70 N - 69.5 S", 70.0, 0.0, -69.5, 179.5, 17.1257258651, 19945286.227762},
        {"30 N - 30 S", 30.0, 100.0, -30.0, -79.0, 269.8807441972, 19932667.456888},
    };
    for (const Line& l : lines) {
        const double lat1 = l.lat1 * kDeg, lon1 = l.lon1 * kDeg, lat2 = l.lat2 * kDeg, lon2 = l.lon2 * kDeg;
        double course = -1, distance = -1;
        GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
        EXPECT_NEAR(distance, l.distance, kMm) << l.name;
        EXPECT_LT(AngleGap(course, l.course * kDeg), 1e-8) << l.name;
        EXPECT_GE(course, 0.0) << l.name;
        EXPECT_LT(course, 2 * std::numbers::pi) << l.name;
        // The direct problem along the reference course reaches point 2.
        double lat = 99, lon = 99;
        ComputeDestination(lat1, lon1, lat, lon, l.course * kDeg, l.distance);
        EXPECT_LT(Distance(lat, lon, lat2, lon2), kMm) << l.name;
    }
}

// The degenerate cases Geodesy.h lists, at the accuracy it gives: 0.1 mm,
// 1e-9 rad. References from GeographicLib 2.x (Geodesic::WGS84().Inverse on
// the same degree values); where every direction is shortest (coincident,
// antipodal) the course is the one the header names, marked by a -1.
TEST(Geodesy, InverseDegenerateCasesAsDocumented)
{
    struct Case {
        const char* name;
        double lat1, lon1, lat2, lon2;
        double course;  // degrees; -1: every direction, the inverse gives 0
        double distance;
    };
    const Case cases[] = {
        {"coincident", 45, 10, 45, 10, -1, 0.0},
        {"the north pole with two longitudes", 90, 0, 90, 120, -1, 0.0},
        {"antipodal", 30, 40, -30, -140, -1, 20003931.458625},
        {"antipodal on the equator", 0, 0, 0, 180, -1, 20003931.458625},
        {"pole to pole", 90, 0, -90, 0, -1, 20003931.458625},
        {"from the north pole", 90, 10, 45, 30, 160.0, 5017021.351335},
        {"to the south pole", -45, 30, -90, 0, 180.0, 5017021.351335},
        {"from the south pole", -90, -20, 10, 60, 80.0, 11107820.562547},
        {"along the equator", 0, 10, 0, 100, 90.0, 10018754.171395},
        {"along the equator, 179 degrees", 0, -170, 0, 9, 90.0, 19926188.851996},
        {"off the equator, 179.5 degrees", 0, 0, 0, 179.5, 55.9664951402, 19980861.908891},
        {"off the equator, 179.9 degrees", 0, 0, 0, 179.9, 9.5456726947, 20003008.421509},
        {"along a meridian", -60, 20, 70, 20, 0.0, 14423053.547261},
        {"down a meridian", 80, -100, -80, -100, 180.0, 17770279.743874},
        {"near antipodal, left to GeographicLib", 0, 0, 0.5, 179.7, 15.5568827935, 19944127.420750},
    };
    for (const Case& c : cases) {
        double course = -1, distance = -1;
        GetCourseDistance(c.lat1 * kDeg, c.lon1 * kDeg, c.lat2 * kDeg, c.lon2 * kDeg, course, distance);
        EXPECT_NEAR(distance, c.distance, 0.1 * kMm) << c.name;
        if (c.course < 0)
            EXPECT_EQ(course, 0.0) << c.name;
        else
            EXPECT_LT(AngleGap(course, c.course * kDeg), 1e-9) << c.name;
    }
    // Within 1e-14 rad of each other: one point.
    double course = -1, distance = -1;
    GetCourseDistance(0.5, 1.0, 0.5 + 1e-15, 1.0, course, distance);
    EXPECT_EQ(course, 0.0);
    EXPECT_EQ(distance, 0.0);
    // A latitude beyond the pole is the pole; a NaN or an infinite longitude gives NaN.
    GetCourseDistance(std::numbers::pi / 2 + 1e-6, 0.3, 0.2, 0.1, course, distance);
    EXPECT_NEAR(distance, 8734709.535086, 0.1 * kMm);  // GeographicLib from (90, 0.3 rad)
    GetCourseDistance(0.1, std::numeric_limits<double>::infinity(), 0.2, 0.3, course, distance);
    EXPECT_TRUE(std::isnan(course) && std::isnan(distance));
    GetCourseDistance(std::nan(""), 0.0, 0.2, 0.3, course, distance);
    EXPECT_TRUE(std::isnan(course) && std::isnan(distance));
}

TEST(Geodesy, IntersectionLiesOnBothCourses)
{
    struct Case {
        double lat1, lon1, course1, lat2, lon2, course2;
    };
    const Case cases[] = {
        {0, 0, 45, 0, 2, 315},
        {10, 0, 90, 0, 5, 0},
        {50, 8, 120, 48, 12, 10},
        {-34, 151, 280, -31, 116, 90},  // two airports' courses toward each other
    };
    for (const Case& c : cases) {
        double lat = 99, lon = 99;
        ComputeIntersection(c.lat1 * kDeg, c.lon1 * kDeg, c.course1 * kDeg, c.lat2 * kDeg, c.lon2 * kDeg,
                            c.course2 * kDeg, lat, lon);
        double course = 0, distance = 0;
        GetCourseDistance(c.lat2 * kDeg, c.lon2 * kDeg, lat, lon, course, distance);
        EXPECT_LT(AngleGap(course, c.course2 * kDeg), 1e-9) << c.lat1;
        // The meeting point comes from a sphere: on the ellipsoid it is a few
        // hundredths of a degree off the first course.
        GetCourseDistance(c.lat1 * kDeg, c.lon1 * kDeg, lat, lon, course, distance);
        EXPECT_LT(AngleGap(course, c.course1 * kDeg), 0.1 * kDeg) << c.lat1;
    }
    double lat = 0, lon = 0;
    ComputeIntersection(10 * kDeg, 0, 90 * kDeg, 0, 5 * kDeg, 0, lat, lon);
    EXPECT_NEAR(lon, 5 * kDeg, 1e-12);
    EXPECT_NEAR(lat, 10 * kDeg, 0.05 * kDeg);
    ComputeIntersection(0, 0, 45 * kDeg, 0, 2 * kDeg, 315 * kDeg, lat, lon);
    EXPECT_NEAR(lon, 1 * kDeg, 1e-3 * kDeg);
}

TEST(Geodesy, DirectChecksItsArguments)
{
    CCapturedErrLog log;
    double lat = 0, lon = 0;
    ComputeDestination(0.5, 0.5, lat, lon, 1.0, 1000.0);
    EXPECT_EQ(log.Assertions(), 0);
    ComputeDestination(1.6, 0.5, lat, lon, 1.0, 1000.0);  // latitude beyond the pole
    EXPECT_EQ(log.Assertions(), 1);
    ComputeDestination(0.5, 3.2, lat, lon, 1.0, 1000.0);  // longitude beyond pi
    EXPECT_EQ(log.Assertions(), 2);
    ComputeDestination(0.5, 0.5, lat, lon, 1.0, -1.0);  // negative distance: still computed
    EXPECT_EQ(log.Assertions(), 3);
    EXPECT_LT(Distance(lat, lon, 0.5, 0.5), 1.0 + kMm);
    EXPECT_NE(log.Text().find("EARTH"), std::string::npos);
}

TEST(Geodesy, NormalizeAngle)
{
    const double pi = kPi, twoPi = 2 * kPi;
    const double cases[][2] = {
        {0, 0},
        {1, 1},
        {-1, -1},
        {4, 4 - twoPi},
        {-4, -4 + twoPi},
        {7, 7 - twoPi},
        {-7, -7 + twoPi},
        {12, 12 - 2 * twoPi},
        {-12, -12 + 2 * twoPi},
        {pi, pi},
        {-pi, -pi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NormalizeAngle(c[0]), c[1], 1e-14) << c[0];
}

TEST(Geodesy, VectorHelpers)
{
    double a[3] = {1, 2, 3}, b[3] = {4, -5, 6}, out[3];
    Vec3Subtract(out, a, b);
    EXPECT_EQ(out[0], -3);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], -3);
    EXPECT_EQ(Vec3Dot(a, b), 12);
    double v[3] = {3, 0, 4};
    EXPECT_EQ(Vec3Normalize(v), 5);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    EXPECT_DOUBLE_EQ(v[2], 0.8);
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(Vec3Normalize(zero), 0);
    EXPECT_EQ(zero[0], 0);
    double r[3] = {1, 0, 7};
    Vec3RotateZ(r, std::numbers::pi / 2);
    EXPECT_NEAR(r[0], 0, 1e-15);
    EXPECT_NEAR(r[1], 1, 1e-15);
    EXPECT_EQ(r[2], 7);
}

TEST(Geodesy, EarthCentredCoordinatesAndLocalAxes)
{
    // Reference coordinates from GeographicLib's CartConvert (WGS-84).
    struct Case {
        double lat, lon, height;
        double x, y, z;
    };
    const Case cases[] = {
        {51.47, -0.4543, 25, 3981150.541808, -31567.326777, 4966303.547033},
        {-33.9399, 151.1753, 6, -4640685.638461, 2553844.355783, -3540921.261224},
        {90, 0, 0, 0, 0, 6356752.314245},
        {0, 0, 0, 6378137, 0, 0},
    };
    for (const Case& c : cases) {
        GeodeticPoint p;
        p.lat = c.lat * kDeg;
        p.lon = c.lon * kDeg;
        p.height = c.height;
        GeoComputeSinCos(p);
        GeoToEcef(p);
        EXPECT_NEAR(p.ecef[0], c.x, kMm) << c.lat;
        EXPECT_NEAR(p.ecef[1], c.y, kMm) << c.lat;
        EXPECT_NEAR(p.ecef[2], c.z, kMm) << c.lat;

        GeoComputeLocalAxes(p);
        EXPECT_NEAR(Vec3Dot(p.north, p.east), 0, 1e-15);
        EXPECT_NEAR(Vec3Dot(p.north, p.up), 0, 1e-15);
        EXPECT_NEAR(Vec3Dot(p.up, p.up), 1, 1e-15);
        // East x north = up (a right-handed local frame).
        EXPECT_NEAR(p.east[1] * p.north[2] - p.east[2] * p.north[1], p.up[0], 1e-15);
        EXPECT_NEAR(p.east[2] * p.north[0] - p.east[0] * p.north[2], p.up[1], 1e-15);
        EXPECT_NEAR(p.east[0] * p.north[1] - p.east[1] * p.north[0], p.up[2], 1e-15);
        // Up is the ellipsoid normal: a metre up moves the point by it.
        GeodeticPoint q = p;
        q.height += 1;
        GeoToEcef(q);
        double d[3];
        Vec3Subtract(d, q.ecef, p.ecef);
        EXPECT_NEAR(Vec3Dot(d, p.up), 1, 1e-6);
    }
}

// Pairs spread over the whole earth, by area, up to 178 degrees apart on the
// sphere (nearer antipodal see above): distances within 0.1 mm and courses
// within 1e-9 radians (6 mm at 6,000 km) of GeographicLib's solution.
TEST(Geodesy, InverseAgreesWithGeographicLibOverTheWorld)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    std::mt19937_64 rng(1108);
    std::uniform_real_distribution<double> z(-1.0, 1.0), lon(-180.0, 180.0), shortLon(-0.01, 0.01);
    double worstDistance = 0, worstCourse = 0;
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        const double lat1 = std::asin(z(rng)) / kDeg, lon1 = lon(rng);
        // Every fourth pair a short line, down to a few metres.
        const bool near = i % 4 == 0;
        const double lat2 = near ? std::clamp(lat1 + shortLon(rng), -90.0, 90.0) : std::asin(z(rng)) / kDeg;
        const double lon2 = near ? lon1 + shortLon(rng) : lon(rng);
        double refDistance = 0, refCourse = 0, azi2 = 0;
        const double arc = wgs84.Inverse(lat1, lon1, lat2, lon2, refDistance, refCourse, azi2);
        if (arc > 178.0)
            continue;
        double course = -1, distance = -1;
        GetCourseDistance(lat1 * kDeg, lon1 * kDeg, lat2 * kDeg, lon2 * kDeg, course, distance);
        ++compared;
        worstDistance = std::max(worstDistance, std::fabs(distance - refDistance));
        if (refDistance > 1.0)
            worstCourse = std::max(worstCourse, AngleGap(course, refCourse * kDeg));
    }
    EXPECT_GT(compared, 190000);
    EXPECT_LT(worstDistance, 0.1 * kMm);
    EXPECT_LT(worstCourse, 1e-9);
}
