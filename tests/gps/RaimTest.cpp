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
            navorix::AlignGpsAlmanacWeek(st, r, t, 0, table.referenceWeek);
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

// HIL references: the light-time positions, geometry, slopes and the HIL
// factors evaluated by an independent script from the description of the
// computation (nautical miles).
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
    EXPECT_EQ(std::vector<int>(usable.begin(), usable.begin() + 7),
              (std::vector<int>{1, 4, 5, 20, 21, 24, 25}));
    struct Case {
        int keep;
        std::int32_t flags;
        float hil;
    };
    const Case cases[] = {
        {3, 0, 16.0f},
        {4, kRaimNavigation, 16.0f},
        // Five and six: navigation and detection; exclusion needs seven.
        {5, kRaimNavigation | kRaimDetection, 0.59885f},
        {6, kRaimNavigation | kRaimDetection, 0.21930f},
        // Seven: every subset of six has its HIL within 4 nm (largest
        // 0.3308, without satellite 20), so a fault can be excluded.
        {7, kRaimNavigation | kRaimDetection | kRaimExclusion, 0.13263f},
    };
    for (const Case& c : cases) {
        std::uint32_t mask = 0xFFFFFFFFu;
        for (int i = 0; i < c.keep; ++i)
            mask &= ~(1u << (usable[static_cast<std::size_t>(i)] - 1));
        const CRaimResult r = Run(t, mask);
        SCOPED_TRACE(c.keep);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_NEAR(r.hil, c.hil, 2e-4f);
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

// Steps at the almanac's reference time plus half a week and one second
// either side, times counted from the almanac's week. References: the
// IS-GPS-200 almanac orbit evaluated by an independent script, with the
// light time iterated to convergence and the Earth's rotation during the
// flight (metres, Earth-fixed at reception; receiver 45 N 7 E, 6096 m).
TEST(RaimHalfWeek, SatellitePositionsEitherSideOfTheBoundary)
{
    std::vector<YumaSatellite> sats(3);
    const double elements[3][7] = {{0.0052, 0.958, -8.0e-9, 5153.62, 1.2, 0.7, -2.1},
                                   {0.0107, 0.9425, -7.9e-9, 5153.71, -0.85, -1.3, 0.4},
                                   {0.0021, 0.9701, -8.2e-9, 5153.55, 2.9, 2.2, 2.75}};
    for (int i = 0; i < 3; ++i) {
        YumaSatellite& s = sats[static_cast<std::size_t>(i)];
        s.id = i + 1;
        s.e = elements[i][0];
        s.incl = elements[i][1];
        s.rate = elements[i][2];
        s.sqrtA = elements[i][3];
        s.ra = elements[i][4];
        s.argP = elements[i][5];
        s.mean = elements[i][6];
    }
    CTempDir dir;
    std::ofstream(dir.File("three.txt")) << YumaText(sats);
    CAlmanac almanac;
    ASSERT_EQ(almanac.ReadFile(dir.File("three.txt")) & 0xFFFF, 0u);

    struct Case {
        int offset, id;
        double pos[3];
    };
    const Case cases[] = {
        {-1, 1, {-8903172.8236, -13888472.5484, -20885071.8516}},
        {-1, 2, {-19454848.2536, 9798255.6777, -14764693.5068}},
        {-1, 3, {16112503.6711, -5317294.2487, -20502707.3608}},
        {0, 1, {-8901770.0939, -13890701.7602, -20884163.7176}},
        {0, 2, {-19456777.4733, 9797897.7192, -14762426.2848}},
        {0, 3, {16114499.9150, -5315646.8471, -20501568.3708}},
        {1, 1, {-8900367.5485, -13892930.9567, -20883255.1420}},
        {1, 2, {-19458706.4231, 9797539.8799, -14760158.7399}},
        {1, 3, {16116496.1440, -5313999.6524, -20500428.9472}},
    };
    for (const Case& c : cases) {
        CRaimSatelliteTable table{};
        BuildRaimSatelliteTable(almanac, table);
        CRaimStep step{};
        step.time = 503808.0 + 302400.0 + c.offset;
        step.latitude = 45 * kDeg;
        step.longitude = 7 * kDeg;
        step.height = 6096.0;
        CRaimResult r{0, 0.0f};
        ASSERT_EQ(ComputeRaimAvailability(&step, &table, 0, &r), 1);
        double pos[3];
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " id " << c.id);
        ASSERT_TRUE(GetRaimSatellitePosition(c.id, pos));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pos[k], c.pos[k], 1e-3);
    }
    double pos[3];
    EXPECT_FALSE(GetRaimSatellitePosition(4, pos));
    EXPECT_FALSE(GetRaimSatellitePosition(33, pos));
}
