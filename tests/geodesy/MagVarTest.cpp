#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "foundation/MagVarTables.h"
#include "platform/core/Clock.h"

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::int64_t kJan2010 = 1262304000;  // 1 January 2010 00:00 UTC
constexpr std::int64_t kJan2015 = 1420070400;

double Variation(double latDeg, double lonDeg)
{
    double v = 999;
    EXPECT_TRUE(GetMagneticVariation(latDeg * kDeg, lonDeg * kDeg, v)) << latDeg << " " << lonDeg;
    return v / kDeg;
}
}  // namespace

TEST(MagVarTables, RowsOfTheGeneratedTables)
{
    struct Row {
        int index;
        double g, h, gPerCentury, hPerCentury;
    };
    // (1,0), (1,1), (2,0), (2,1), (2,2) and (8,8).
    const Row rows[] = {
        {0, 29497, 0, -1160, 0},     {1, 1586, -4944, -1650, 2590}, {2, 3595, 0, 1815, 0},
        {3, -5241, 4690, 762, 3897}, {4, -1445, 499, -165, 1022},   {43, 2, -1, -13, -19},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(kMagG[r.index], r.g) << r.index;
        EXPECT_EQ(kMagH[r.index], r.h) << r.index;
        EXPECT_EQ(kMagGPerCentury[r.index], r.gPerCentury) << r.index;
        EXPECT_EQ(kMagHPerCentury[r.index], r.hPerCentury) << r.index;
    }
    // Order 0 has no h terms.
    for (int n = 1, k = 0; n <= kMagMaxDegree; k += n + 1, ++n) {
        EXPECT_EQ(kMagH[k], 0) << n;
        EXPECT_EQ(kMagHPerCentury[k], 0) << n;
    }
}

TEST(MagneticVariation, KnownPlacesAtEpoch2010)
{
    const CFixedClock clock(kJan2010 + 200 * 86400);  // any day of 2010
    const CScopedClock scoped(clock);
    EXPECT_NEAR(Variation(40, -105), 9.2, 0.05);
    EXPECT_NEAR(Variation(51.5, 0), -2.0, 0.05);

    double v = 0;
    EXPECT_TRUE(GetMagneticVariationLatLon(CLat(40 * kDeg), CLon(-105 * kDeg), v));
    EXPECT_NEAR(v / kDeg, 9.2, 0.05);
}

// The built-in model stops at degree 8 and simplifies the shape of the earth;
// it stays within a degree of the full model. Reference declinations: the
// complete WMM2010 (degree 12, geocentric latitude, height 0) evaluated by an
// independent script, which reproduces the model's published test values
// (-6.13 at 80 N 0 E, 0.97 at 0 N 120 E, 70.21 at 80 S 120 W for 2010.0).
TEST(MagneticVariation, FollowsTheFullModelAndTheClockYear)
{
    struct Case {
        double lat, lon;
        double at2010, at2015;
    };
    const Case cases[] = {
        {40, -105, 9.1392, 8.4863},         {51.5, 0, -1.6579, -0.9458},
        {-33.94, 151.18, 12.5651, 12.5180}, {35.77, 140.39, -6.9793, -7.0620},
        {-34.82, -58.54, -7.4460, -8.2445}, {-33.97, 18.6, -24.5108, -24.9445},
        {61.17, -150.0, 19.0117, 17.4700},  {63.99, -22.61, -16.3471, -14.9357},
        {1.36, 103.99, 0.2617, 0.2212},     {73, -80, -43.4258, -39.1267},
        {-60, 140, 21.6031, 23.0824},
    };
    CFixedClock clock(kJan2010);
    const CScopedClock scoped(clock);
    for (const Case& c : cases)
        EXPECT_NEAR(Variation(c.lat, c.lon), c.at2010, 1.0) << c.lat << " " << c.lon;
    clock.Set(kJan2015);
    for (const Case& c : cases)
        EXPECT_NEAR(Variation(c.lat, c.lon), c.at2015, 1.0) << c.lat << " " << c.lon;
    // The year, not the day, counts: the last second of 2015 gives the same.
    const double jan = Variation(73, -80);
    clock.Set(kJan2015 + 365 * 86400 - 1);
    EXPECT_EQ(Variation(73, -80), jan);
}

TEST(MagneticVariation, LatitudeLimits)
{
    const CFixedClock clock(kJan2010);
    const CScopedClock scoped(clock);
    struct Case {
        double lat;
        bool computed;
    };
    const Case cases[] = {
        {1.2740903540244024, true},                               // 73 N
        {73.01 * kDeg, false},      {-1.0471975512529335, true},  // 60 S
        {-60.01 * kDeg, false},     {std::nan(""), false},
    };
    for (const Case& c : cases) {
        double v = 12345;
        EXPECT_EQ(GetMagneticVariation(c.lat, 0.3, v), c.computed) << c.lat;
        if (c.computed) {
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < std::numbers::pi) << c.lat;
        } else {
            EXPECT_EQ(v, 12345) << c.lat;
        }
    }
}
