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
    // "About" +9.2 and -2.0: the model gives 9.14 and -1.94.
    EXPECT_NEAR(Variation(40, -105), 9.2, 0.07);
    EXPECT_NEAR(Variation(51.5, 0), -2.0, 0.07);

    double v = 0;
    EXPECT_TRUE(GetMagneticVariationLatLon(CLat(40 * kDeg), CLon(-105 * kDeg), v));
    EXPECT_NEAR(v / kDeg, 9.2, 0.07);
}

// The points, heights and dates of the published WMM2010 test values.
// Reference declinations: WMM2010 truncated to degree 8 with the file's
// full-precision coefficients, evaluated by an independent script (Schmidt
// semi-normalised functions, geodetic to geocentric on WGS-84, field turned
// back to geodetic north); at degree 12 the same script gives the published
// -6.13, 0.97, 70.21, -6.57, 0.94, 69.62 (2010.0) and -5.21, 0.88, 70.04,
// -5.63, 0.86, 69.45 (2012.5). The tables' whole-number coefficients keep
// the model within 0.02 degrees of these.
TEST(MagneticVariation, PublishedTestPointsAtDegreeEight)
{
    struct Case {
        double year, heightKm, lat, lon, declination;
    };
    const Case cases[] = {
        {2010.0, 0, 80, 0, -6.0315},   {2010.0, 0, 0, 120, 1.1138},   {2010.0, 0, -80, 240, 70.2229},
        {2010.0, 100, 80, 0, -6.4828}, {2010.0, 100, 0, 120, 1.0650}, {2010.0, 100, -80, 240, 69.6371},
        {2012.5, 0, 80, 0, -5.1146},   {2012.5, 0, 0, 120, 1.0377},   {2012.5, 0, -80, 240, 70.0483},
        {2012.5, 100, 80, 0, -5.5553}, {2012.5, 100, 0, 120, 0.9907}, {2012.5, 100, -80, 240, 69.4660},
    };
    for (const Case& c : cases) {
        const double d = MagneticDeclination(c.lat * kDeg, c.lon * kDeg, c.heightKm * 1000.0, c.year) / kDeg;
        EXPECT_NEAR(d, c.declination, 0.02) << c.year << " " << c.heightKm << " " << c.lat << " " << c.lon;
    }
    EXPECT_EQ(MagneticDeclination(90 * kDeg, 0.5, 0, 2010), 0.0);
}

// Within the variation's latitudes, by the clock's year; the same degree-8
// references. The edges (73 N, 60 S) are where a geodetic-latitude
// evaluation goes wrong by a fifth of a degree and more.
TEST(MagneticVariation, DegreeEightModelByTheClockYear)
{
    struct Case {
        double lat, lon, at2010, at2015;
    };
    const Case cases[] = {
        {40, -105, 9.1419, 8.4742},        {51.5, 0, -1.9381, -1.2273},    {-33.94, 151.18, 12.5373, 12.4882},
        {61.17, -150.0, 18.6751, 17.1745}, {73, -80, -43.9083, -39.7584},  {-60, 140, 21.4918, 23.1081},
        {73, 100, 10.0199, 9.8273},        {1.36, 103.99, 0.0861, 0.0203},
    };
    CFixedClock clock(kJan2010);
    const CScopedClock scoped(clock);
    for (const Case& c : cases)
        EXPECT_NEAR(Variation(c.lat, c.lon), c.at2010, 0.02) << c.lat << " " << c.lon;
    clock.Set(kJan2015);
    for (const Case& c : cases)
        EXPECT_NEAR(Variation(c.lat, c.lon), c.at2015, 0.02) << c.lat << " " << c.lon;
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
