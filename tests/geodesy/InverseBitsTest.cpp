#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/Geodesy.h"

// Any change to the inverse must keep its results bit for bit: a table of
// results kept from this implementation, and a frozen copy of it run beside
// the live one over many pairs.
namespace {
std::uint64_t Bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::string Pair(const double p[4])
{
    char text[160];
    std::snprintf(text, sizeof text, "%a %a %a %a", p[0], p[1], p[2], p[3]);
    return text;
}

namespace today {
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr double kHalfPi = 1.570796326794895;
constexpr double kA = 3443.918466522678 * 1852.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kR = 0.9966471893352525;
constexpr double kB = kA * kR;
constexpr double kEp2 = 0.006739496742276474;
constexpr double kE2 = 0.006694379991013;
constexpr double kEps = 5e-12;
constexpr int kMaxRounds = 99;
constexpr double kTinySigma = 1e-14;
constexpr double kDegPerRad = 57.295779513082320877;
constexpr double kSmallStep = 1e-2;

struct SeriesTerms {
    double c;
    double d;
};
SeriesTerms Series(double c2a)
{
    double x = std::sqrt(kEp2 * c2a + 1.0) + 1.0;
    x = (x - 2.0) / x;
    return {(x * x / 4.0 + 1.0) / (1.0 - x), (0.375 * x * x - 1.0) * x};
}

double ClampLat(double lat)
{
    if (lat > kHalfPi)
        return kHalfPi;
    if (lat < -kHalfPi)
        return -kHalfPi;
    return lat;
}

// sin and cos of an angle, moved on by a step d to the angle `to`.
void RotateSinCos(double& s, double& c, double d, double to)
{
    if (!(std::fabs(d) < kSmallStep)) {
        s = std::sin(to);
        c = std::cos(to);
        return;
    }
    const double d2 = d * d;
    // sin d and cos d - 1, to the terms of degree 7 and 8 (3 and 4 when
    // d is below 1e-4).
    double sd, cd1;
    if (std::fabs(d) < 1e-4) {
        sd = d * (1.0 - d2 * (1.0 / 6.0));
        cd1 = d2 * (-0.5 + d2 * (1.0 / 24.0));
    } else {
        sd = d * (1.0 + d2 * (-1.0 / 6.0 + d2 * (1.0 / 120.0 + d2 * (-1.0 / 5040.0))));
        cd1 = d2 * (-0.5 + d2 * (1.0 / 24.0 + d2 * (-1.0 / 720.0 + d2 * (1.0 / 40320.0))));
    }
    const double sn = s + (s * cd1 + c * sd);
    c = c + (c * cd1 - s * sd);
    s = sn;
}

// The angle of (cosine c, sine s) from that of (cp, sp), which is a: a plus
// the small angle between the two, whatever the vectors' lengths.
double AdvanceAngle(double a, double sp, double cp, double s, double c)
{
    const double cross = s * cp - c * sp, dot = c * cp + s * sp;
    if (!(dot > 0.0) || !(std::fabs(cross) < kSmallStep * dot))
        return std::atan2(s, c);
    const double t = cross / dot, t2 = t * t;
    // atan t to the term of degree 9 (5 when t is below 1e-4).
    if (std::fabs(t) < 1e-4)
        return a + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * 0.2));
    return a + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * (0.2 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0)))));
}

// Into [0, 2 pi).
double ReduceCourse(double course)
{
    if (!(course > -kTwoPi && course < kTwoPi))  // fmod would return anything else unchanged
        course = std::fmod(course, kTwoPi);
    if (course < 0)
        course += kTwoPi;
    if (course >= kTwoPi)
        course -= kTwoPi;
    return course;
}

void Inverse(double lat1, double lon1, double lat2, double lon2, double& course, double& distance)
{
    if (lat1 == lat2 && lon1 == lon2) {
        course = 0;
        distance = 0;
        return;
    }
    lat1 = ClampLat(lat1);
    lat2 = ClampLat(lat2);

    // Reduced latitudes.
    double tu1 = kR * std::tan(lat1);
    double tu2 = kR * std::tan(lat2);
    const double cu1 = 1.0 / std::sqrt(tu1 * tu1 + 1.0);
    const double su1 = cu1 * tu1;
    const double cu2 = 1.0 / std::sqrt(tu2 * tu2 + 1.0);
    const double s = cu1 * cu2;
    const double baz = s * tu2;
    const double faz = baz * tu1;
    const double dlon = lon2 - lon1;

    // x: longitude difference on the auxiliary sphere; y: the arc. After
    // the first round both move by little: their sines and cosines follow
    // by the angle-sum rules from short series instead of new calls.
    // Start from the longitude difference stretched by the ellipsoid's
    // east-west scale at the mean reduced latitude (exact along the
    // equator); near antipodal, from the difference itself.
    double x = dlon;
    const double dlonShort = dlon > kPi ? dlon - kTwoPi : (dlon < -kPi ? dlon + kTwoPi : dlon);
    if (std::fabs(dlonShort) < 0.9 * kPi) {
        const double cuMean = 0.5 * (cu1 + cu2);
        x += dlonShort * (1.0 / std::sqrt(1.0 - kE2 * cuMean * cuMean) - 1.0);
    }
    double sx = std::sin(x), cx = std::cos(x);
    double sy = 0, cy = 0, y = 0, c2a = 0, cz = 0, e = 0;
    bool settled = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        const double syPrev = sy, cyPrev = cy;
        tu1 = cu2 * sx;
        tu2 = baz - su1 * cu2 * cx;
        const double sy2 = tu1 * tu1 + tu2 * tu2;
        sy = std::sqrt(sy2);
        cy = s * cx + faz;
        if (sy < kTinySigma) {
            // The same point (for instance a pole given with two longitudes),
            // or exactly antipodal: every direction is then a geodesic, and
            // the shortest is the meridian through the poles, half its length.
            course = 0;
            distance = cy > 0 ? 0.0 : std::acos(-1.0) * Series(1.0).c * kB;
            return;
        }
        y = round == 0 ? std::atan2(sy, cy) : AdvanceAngle(y, syPrev, cyPrev, sy, cy);
        const double ssx = s * sx;
        const double sa = ssx / sy;
        // c2a = 1 - sa^2 from the squares, without waiting for the root.
        const double c2aNum = sy2 - ssx * ssx;
        c2a = c2aNum / sy2;
        cz = 2.0 * faz;
        if (c2a > 0)
            cz = cy - cz * sy2 / c2aNum;
        e = 2.0 * cz * cz - 1.0;
        const double c = ((4.0 - 3.0 * c2a) * kF + 4.0) * c2a * kF / 16.0;
        const double prev = x;
        x = (1.0 - c) * kF * ((e * cy * c + cz) * sy * c + y) * sa + dlon;
        if (!(std::fabs(prev - x) > kEps)) {
            settled = true;
            break;
        }
        RotateSinCos(sx, cx, x - prev, x);
    }
    if (!settled) {
        double azimuth = 0, azimuthAtEnd = 0;
        GeographicLib::Geodesic::WGS84().Inverse(lat1 * kDegPerRad, lon1 * kDegPerRad, lat2 * kDegPerRad,
                                                 lon2 * kDegPerRad, distance, azimuth, azimuthAtEnd);
        course = ReduceCourse(azimuth / kDegPerRad);
        return;
    }

    course = ReduceCourse(std::atan2(tu1, tu2));
    const auto [c, d] = Series(c2a);
    distance =
        ((((sy * sy * 4.0 - 3.0) * (1.0 - 2.0 * e) * cz * d / 6.0 - e * cy) * d / 4.0 + cz) * sy * d + y) *
        c * kB;
}
}  // namespace today

constexpr double kPi = std::numbers::pi, kHalf = kPi / 2, kPacked90 = 1.5707963268794003;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(),
                 kInf = std::numeric_limits<double>::infinity();

struct Kept {
    double lat1, lon1, lat2, lon2;
    std::uint64_t course, distance;
};
// Coincident, the poles, antipodal, on the equator, wrapped longitudes, NaN
// and infinities, and a near-antipodal pair left to GeographicLib.
constexpr Kept kKept[] = {
    {0.5, 1.0, 0.5, 1.0, 0x0000000000000000, 0x0000000000000000},
    {kHalf, 0.0, kHalf, 1.0, 0x0000000000000000, 0x0000000000000000},
    {-kHalf, 2.0, -kHalf, -1.0, 0x0000000000000000, 0x0000000000000000},
    {kPacked90, 0.3, 0.2, 0.1, 0x400abb94edddc6a3, 0x4160a8feb11f68b2},
    {0.2, 0.1, -kPacked90, 0.3, 0x400921fb54442d18, 0x41657e8cbd8da154},
    {kHalf, 0.0, -kHalf, 0.0, 0x0000000000000000, 0x417313c5b7568508},
    {0.0, 0.0, 0.0, kPi, 0x0000000000000000, 0x417313c5b7568508},
    {0.0, 0.0, 0.0, kPi - 1e-3, 0x3fb85c74d8494fef, 0x417313b2c70ea035},
    {0.0, 0.0, 0.0, 0.1, 0x3ff921fb54442d18, 0x412376eb66666fcb},
    {0.0, -3.0, 0.0, 3.0, 0x4012d97c7f3321cb, 0x413b8f72af821fa6},
    {0.1, 0.2, 0.7, 0.2, 0x0000000000000000, 0x414d0d34e8c70d3a},
    {0.3, 0.5, -0.3, 0.5 + kPi, 0x0000000000000000, 0x417313c5b7568508},
    {0.3, 0.5, -0.3 + 1e-9, 0.5 - kPi + 2e-9, 0x401921fb46ebbfff, 0x417313c5b73c8e9d},
    {0.1, 0.0, -0.1005, kPi - 0.002, 0x4007aad94009e59b, 0x417312b76f490e16},
    {0.3, 3.1, 0.2, -3.1, 0x4003983c44d57855, 0x4128e79eb4cb93ed},
    {0.3, 0.1 + 2 * kPi, 0.2, 0.2, 0x4002d8b4689f246d, 0x412b0375c7b25683},
    {0.3, -7.0, 0.2, 7.0, 0x3ff6aa6637431a6e, 0x4160d3af7300434d},
    {0.5, 1.0, 0.5, 1.0 + 1e-15, 0x0000000000000000, 0x0000000000000000},
    {0.5, 1.0, 0.5 + 1e-12, 1.0, 0x0000000000000000, 0x3edaa27bac0ad300},
    {0.0, -0.0, -0.0, 0.0, 0x0000000000000000, 0x0000000000000000},
    {-0.0, 0.0, 1e-300, 0.0, 0x0000000000000000, 0x0000000000000000},
    {2.0, 0.0, -2.0, 1.0, 0x0000000000000000, 0x417313c5b7568508},
    {kNaN, 0.0, 0.2, 0.3, 0x7ff8000000000000, 0x7ff8000000000000},
    {0.1, kNaN, 0.2, 0.3, 0x7ff8000000000000, 0x7ff8000000000000},
    {0.1, 0.2, kNaN, kNaN, 0x7ff8000000000000, 0x7ff8000000000000},
    {kInf, 0.0, 0.2, 0.3, 0x4006bb94edddc6b2, 0x4160a8feb11f68b2},
    {0.1, -kInf, 0.2, 0.3, 0xfff8000000000000, 0xfff8000000000000},
    {0.1, 0.2, 0.3, kInf, 0xfff8000000000000, 0xfff8000000000000},
    {0x1.402c9c0547146p-4, -0x1.5908dd6d6f90bp-1, -0x1.3e5e68c0f4c74p-4, 0x1.3b91bf2f53d15p+1,
     0x3fcb3ee2e93c5df3, 0x417312b615fa03f0},
};

// Pairs of every kind the iteration meets, from a fixed seed.
std::vector<double> ManyPairs()
{
    std::vector<double> p;
    std::mt19937_64 rng(51);
    std::uniform_real_distribution<double> unit(0.0, 1.0), z(-1.0, 1.0), lon(-kPi, kPi);
    const auto lat = [&] { return std::asin(z(rng)); };
    const auto tiny = [&](double lo, double hi) {
        const double v = std::pow(10.0, lo + (hi - lo) * unit(rng));
        return unit(rng) < 0.5 ? -v : v;
    };
    const auto add = [&](double a, double b, double c, double d) { p.insert(p.end(), {a, b, c, d}); };
    for (int i = 0; i < 200000; ++i)
        add(lat(), lon(rng), lat(), lon(rng));
    for (int i = 0; i < 40000; ++i) {  // near antipodal
        const double a = lat(), b = lon(rng);
        add(a, b, -a + tiny(-12, -1), b + kPi + tiny(-12, -1));
    }
    for (int i = 0; i < 40000; ++i) {  // short lines, down to coincident
        const double a = lat(), b = lon(rng);
        add(a, b, a + tiny(-16, -2), b + (i % 3 == 0 ? 0.0 : tiny(-16, -2)));
    }
    for (int i = 0; i < 20000; ++i) {  // on the equator, across it, along a meridian, at a pole
        const double a = lat(), b = lon(rng);
        switch (i % 4) {
            case 0:
                add(0.0, b, 0.0, lon(rng));
                break;
            case 1:
                add(a, b, -a, lon(rng));
                break;
            case 2:
                add(a, b, lat(), b);
                break;
            default:
                add(i % 8 == 3 ? kHalf : -kHalf, b, a, lon(rng));
                break;
        }
    }
    for (int i = 0; i < 20000; ++i)  // longitudes a turn or two off
        add(lat(), lon(rng) + 2 * kPi * (i % 5 - 2), lat(), lon(rng) - 2 * kPi * (i % 3 - 1));
    const double lats[] = {-kPacked90, -kHalf,       -kHalf + 1e-9, -0.7,      -1e-300, -0.0, 0.0,  1e-12,
                           0.4,        kHalf - 1e-7, kHalf,         kPacked90, 2.0,     kNaN, -kInf};
    const double lons[] = {-3 * kPi,    -kPi, -kPi + 1e-12, -0.0,    0.0, 1e-13, 1.0,
                           kPi - 1e-12, kPi,  kPi + 1e-9,   2 * kPi, 7.0, kNaN,  kInf};
    for (double a : lats)
        for (double b : lons)
            for (double c : lats)
                for (double d : lons)
                    add(a, b, c, d);
    return p;
}
}  // namespace

TEST(GeodesyBits, InverseKeepsItsResults)
{
    for (const Kept& k : kKept) {
        double course = -1, distance = -1;
        GetCourseDistance(k.lat1, k.lon1, k.lat2, k.lon2, course, distance);
        const double p[4] = {k.lat1, k.lon1, k.lat2, k.lon2};
        EXPECT_EQ(Bits(course), k.course) << Pair(p);
        EXPECT_EQ(Bits(distance), k.distance) << Pair(p);
    }
}

TEST(GeodesyBits, InverseGivesTheSameBitsAsBefore)
{
    for (const Kept& k : kKept) {  // the copy is the one the table was made with
        double course = -1, distance = -1;
        today::Inverse(k.lat1, k.lon1, k.lat2, k.lon2, course, distance);
        ASSERT_EQ(Bits(course), k.course);
        ASSERT_EQ(Bits(distance), k.distance);
    }
    const std::vector<double> p = ManyPairs();
    int differ = 0;
    for (std::size_t i = 0; i < p.size(); i += 4) {
        double got[2] = {-1, -1}, want[2] = {-1, -1};
        GetCourseDistance(p[i], p[i + 1], p[i + 2], p[i + 3], got[0], got[1]);
        today::Inverse(p[i], p[i + 1], p[i + 2], p[i + 3], want[0], want[1]);
        if (std::memcmp(got, want, sizeof got) != 0 && ++differ <= 5)
            ADD_FAILURE() << Pair(&p[i]) << ": " << got[0] << " " << got[1] << " instead of " << want[0]
                          << " " << want[1];
    }
    EXPECT_EQ(differ, 0) << "of " << p.size() / 4 << " pairs";
}
