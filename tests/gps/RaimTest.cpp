#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/RaimComputation.h"
#include "support/TestEnv.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

class Raim : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(dir.File("gps.txt")) << YumaText(GpsConstellation(31));
        ASSERT_EQ(almanac.ReadFile(dir.File("gps.txt")) & 0xFFFF, 0u);
        BuildRaimSatelliteTable(almanac, table);
    }

    CRaimResult Run(double t, std::uint32_t mask = 0, double lat = 45 * kDeg, double lon = 7 * kDeg)
    {
        CRaimStep step{};
        step.time = t;
        step.latitude = lat;
        step.longitude = lon;
        step.height = 6096.0;
        CRaimResult r{0x7, 0.0f};
        EXPECT_EQ(ComputeRaimAvailability(&step, &table, mask, &r), 1);
        return r;
    }

    // Elevations (degrees) of the satellites at t, by 1-based id, from the
    // orbit alone (no light time): good to a small fraction of a degree.
    std::vector<double> Elevations(double t, double lat = 45 * kDeg, double lon = 7 * kDeg)
    {
        std::vector<double> el(33, -90.0);
        const double N = 6378137.0 / std::sqrt(1 - 0.00669437999 * std::sin(lat) * std::sin(lat));
        const double rx[3] = {(N + 6096) * std::cos(lat) * std::cos(lon),
                              (N + 6096) * std::cos(lat) * std::sin(lon),
                              (N * (1 - 0.00669437999) + 6096) * std::sin(lat)};
        const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        for (int p = 1; p <= 32; ++p) {
            if (!almanac.HasPrn(p))
                continue;
            navorix::ConvertedRecord r = table.entries[p - 1];
            r.recompute = 1;
            navorix::SatelliteState st{};
            navorix::AlignGpsAlmanacWeek(st, r, navorix::SplitSeconds(0, t), 0, table.referenceWeek);
            navorix::GpsAlmanacPosition(st, r, t);
            double d[3], len = 0;
            for (int k = 0; k < 3; ++k) {
                d[k] = st.pos[k] - rx[k];
                len += d[k] * d[k];
            }
            len = std::sqrt(len);
            el[p] = std::asin((d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / len) / kDeg;
        }
        return el;
    }

    CTempDir dir;
    CScopedTimeZone tz{"UTC"};
    CAlmanac almanac;
    CRaimSatelliteTable table{};
};

}  // namespace

TEST(RaimMatrix, InverseAndSingular)
{
    CRaimMatrix a{}, inv{}, prod{};
    CRaimInverseWork w{};
    MatrixInit(a, 3, 3);
    const float v[9] = {0, 2, 1, 2, 0, 1, 1, 1, 3};  // needs pivoting
    for (int i = 0; i < 9; ++i)
        a.a[i] = v[i];
    ASSERT_EQ(MatrixInverse(inv, a, w), 1);
    MatrixMultiply(prod, a, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(prod.a[i * 3 + j], i == j ? 1.0f : 0.0f, 1e-5f);
    a.a[0] = a.a[3] = a.a[6] = 0.0f;  // a zero column
    EXPECT_EQ(MatrixInverse(inv, a, w), 0);
    EXPECT_FLOAT_EQ(RaimFactor(5), 131.6f);
    EXPECT_FLOAT_EQ(RaimFactor(12), 66.8f);
}

TEST_F(Raim, NullArgumentsDoNothing)
{
    CRaimStep step{};
    CRaimResult r{5, 1.0f};
    EXPECT_EQ(ComputeRaimAvailability(nullptr, &table, 0, &r), 0);
    EXPECT_EQ(ComputeRaimAvailability(&step, nullptr, 0, &r), 0);
    EXPECT_EQ(ComputeRaimAvailability(&step, &table, 0, nullptr), 0);
    EXPECT_EQ(r.flags, 5);
    EXPECT_FLOAT_EQ(r.hil, 1.0f);
}

TEST_F(Raim, RealisticDay)
{
    int navigation = 0, detection = 0, steps = 0;
    for (double t = 503808; t < 503808 + 86400; t += 900, ++steps) {
        const CRaimResult r = Run(t);
        EXPECT_TRUE(std::isfinite(r.hil)) << t;
        navigation += (r.flags & kRaimNavigation) != 0;
        detection += (r.flags & kRaimDetection) != 0;
        if (r.flags & kRaimDetection) {
            EXPECT_LE(r.hil, 4.0f);
        }
    }
    EXPECT_EQ(navigation, steps);
    EXPECT_GT(detection, steps / 2);
}

TEST_F(Raim, ExclusionMaskAndFewSatellites)
{
    const double t = 520000;
    const CRaimResult none = Run(t, 0xFFFFFFFFu);
    EXPECT_EQ(none.flags, 0);
    EXPECT_FLOAT_EQ(none.hil, 16.0f);

    // Clearly usable satellites (above 4 degrees), in id order.
    const std::vector<double> el = Elevations(t);
    std::vector<int> usable;
    for (int p = 1; p <= 32; ++p)
        if (el[p] > 4.0)
            usable.push_back(p);
    ASSERT_GE(usable.size(), 8u);
    for (int keep : {3, 4, 5, 6, 7}) {
        std::uint32_t mask = 0xFFFFFFFFu;
        for (int i = 0; i < keep; ++i)
            mask &= ~(1u << (usable[i] - 1));
        const CRaimResult r = Run(t, mask);
        SCOPED_TRACE(keep);
        if (keep == 3) {
            EXPECT_EQ(r.flags, 0);
            EXPECT_FLOAT_EQ(r.hil, 16.0f);
        } else if (keep == 4) {
            EXPECT_EQ(r.flags & ~kRaimNavigation, 0);
            EXPECT_FLOAT_EQ(r.hil, 16.0f);
        } else if (keep <= 6) {
            EXPECT_EQ(r.flags & kRaimExclusion, 0);
            if (r.flags & kRaimNavigation) {
                EXPECT_LT(r.hil, 16.0f);
            }
        }
    }
}

TEST_F(Raim, AtMostTwelveInIdOrder)
{
    // Find a moment with more than 12 satellites clearly above the mask.
    for (double t = 503808; t < 503808 + 86400; t += 600) {
        const std::vector<double> el = Elevations(t, 0.0, 0.0);
        std::vector<int> usable;
        for (int p = 1; p <= 32; ++p)
            if (el[p] > 2.5)
                usable.push_back(p);
        if (usable.size() <= 12 || el[usable[11]] < 3.0)
            continue;
        std::uint32_t beyond = 0;
        for (std::size_t i = 12; i < usable.size(); ++i)
            beyond |= 1u << (usable[i] - 1);
        const CRaimResult all = Run(t, 0, 0.0, 0.0);
        const CRaimResult first12 = Run(t, beyond, 0.0, 0.0);
        EXPECT_EQ(all.flags, first12.flags);
        EXPECT_FLOAT_EQ(all.hil, first12.hil);
        return;
    }
    FAIL() << "no moment with more than 12 satellites";
}

TEST_F(Raim, StepsWeeksAfterTheAlmanacFollowTheOrbit)
{
    // A GPS orbit repeats its ground track every sidereal day; two sidereal
    // days later the geometry, and so the result, is nearly the same.
    const double sidereal = 86164.0905;
    for (double t0 : {510000.0, 600000.0}) {
        const CRaimResult a = Run(t0);
        BuildRaimSatelliteTable(almanac, table);
        const CRaimResult b = Run(t0 + 14 * sidereal);
        EXPECT_EQ(a.flags & kRaimNavigation, b.flags & kRaimNavigation) << t0;
        EXPECT_NEAR(a.hil, b.hil, 0.25f * a.hil) << t0;
    }
}
