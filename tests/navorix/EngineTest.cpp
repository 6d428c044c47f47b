#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "navorix/Exports.h"
#include "navorix/IntegrityEngine.h"

using namespace navorix;

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kLat = 45.0 * kDeg, kLon = 7.0 * kDeg, kAlt = 6096.0;
constexpr std::int32_t kNone = 0, kAll = -1;

std::string g_debug;
void Capture(const char* text)
{
    g_debug += text;
}

// Block with guard bytes: 352 bytes of result and 12 more the library must
// leave alone, like the program's 364-byte block.
struct GuardedBlock {
    PredictionResultBlock block;
    unsigned char tail[12];
    GuardedBlock() { std::memset(static_cast<void*>(this), 0xAB, sizeof *this); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_debug.clear();
        SetDebugSink(&Capture);
        gps = ToRecords(GpsConstellation(31));
        glo = ToRecords(GlonassConstellation());
    }
    void TearDown() override { SetDebugSink(nullptr); }

    std::int32_t Init(std::int32_t mode, std::int32_t errorModel = 1, std::int32_t mask = 5,
                      bool withGlo = false)
    {
        return fnIniWAAS_10(gps.data(), 31, 2, withGlo ? glo.data() : nullptr, withGlo ? 24 : 0, nullptr, 0,
                            mode, errorModel, mask);
    }
    std::int32_t Step(double t, std::int32_t gpsMask = kNone, std::int32_t gloMask = kAll)
    {
        return fnComputePos(t, 2, 38, kLat, kLon, kAlt, gpsMask, gloMask, kAll, &out.block);
    }
    // GPS slots above the mask in the last step, highest first.
    static std::vector<int> VisibleGps()
    {
        std::vector<int> v;
        for (int k = 0; k < kGpsSlots; ++k) {
            const SatelliteSlot& s = Engine().gps[k];
            if (s.record.id != 0 && s.state.valid && s.elevation >= static_cast<float>(Engine().maskAngle))
                v.push_back(k);
        }
        std::sort(v.begin(), v.end(),
                  [](int a, int b) { return Engine().gps[a].elevation > Engine().gps[b].elevation; });
        return v;
    }

    std::vector<AlmanacRecord> gps, glo;
    GuardedBlock out;
};

}  // namespace

TEST_F(EngineTest, InitialisationLimitsAndMessages)
{
    EXPECT_EQ(fnIniWAAS_10(gps.data(), 33, 2, nullptr, 0, nullptr, 0, 3, 1, 5), 0);
    EXPECT_TRUE(g_debug.empty());
    std::vector<AlmanacRecord> full = ToRecords(GpsConstellation(32));
    EXPECT_EQ(fnIniWAAS_10(full.data(), 32, 2, nullptr, 0, nullptr, 0, 3, 1, 5), 1);

    full[3].id = 33;
    EXPECT_EQ(fnIniWAAS_10(full.data(), 32, 2, nullptr, 0, nullptr, 0, 3, 1, 5), 0);
    EXPECT_EQ(g_debug, "Error in prn GPS# in WAAS_10.cpp");
    // The previous engine state stays in force.
    EXPECT_NE(Engine().gps[5].record.id, 0);

    for (AlmanacRecord& r : gps)
        r.health = 1;
    EXPECT_EQ(Init(3), 0);
}

TEST_F(EngineTest, SbasSlotsAndGlonassChannels)
{
    YumaSatellite geo;
    geo.sqrtA = 6493.5;
    std::vector<AlmanacRecord> sbas(2, geo.ToRecord());
    sbas[0].id = 120;
    sbas[1].id = 137;
    ASSERT_EQ(fnIniWAAS_10(nullptr, 0, 2, nullptr, 0, sbas.data(), 2, 0, 2, 5), 1);
    EXPECT_EQ(Engine().sbas[0].record.id, 120);
    EXPECT_EQ(Engine().sbas[17].record.id, 137);
    // Only SBAS now: every GPS and GLONASS slot is empty.
    EXPECT_EQ(Engine().gps[0].record.id, 0);
    sbas[1].id = 138;
    EXPECT_EQ(fnIniWAAS_10(nullptr, 0, 2, nullptr, 0, sbas.data(), 2, 0, 2, 5), 0);
    EXPECT_EQ(g_debug, "Error in prn GEO# in WAAS_10.cpp");

    std::vector<AlmanacRecord> two = {glo[0], glo[1]};
    two[0].frequencyChannel = 11;
    two[1].frequencyChannel = -7;
    ASSERT_EQ(fnIniWAAS_10(nullptr, 0, 2, two.data(), 2, nullptr, 0, 1, 1, 5), 1);
    EXPECT_EQ(Engine().glo[0].record.id, 0);
    EXPECT_EQ(Engine().glo[1].record.id, 34);
}

TEST_F(EngineTest, TablesOfTheErrorModels)
{
    const float ura[] = {2.0f,  2.828f, 4.0f,   5.657f, 8.0f,    11.314f, 16.0f,   32.0f,
                         64.0f, 128.0f, 256.0f, 512.0f, 1024.0f, 2048.0f, 4096.0f, 4096.0f};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(UraMetres(i), ura[i]) << i;
    EXPECT_FLOAT_EQ(DetectionFactor(0), 3.9879f);
    EXPECT_FLOAT_EQ(DetectionFactor(19), 1.6368f);
    EXPECT_FLOAT_EQ(ThresholdFactor(0), 8.1937f);
    EXPECT_FLOAT_EQ(ThresholdLarge(1), 272.95f);
    EXPECT_FLOAT_EQ(ThresholdSmall(12), 137.73f);
    EXPECT_FLOAT_EQ(ThresholdSmall(13), 137.7f);
    EXPECT_FLOAT_EQ(ThresholdLarge(13), 318.0f);
    // Elevation model: URA 5.657 m (small error model) and 1.0459 / sin E, E >= 5 degrees.
    const double m90 = 1.0458689159999999;
    EXPECT_NEAR(ElevationModelWeight(90, 1, 1), 1.0 / std::sqrt(5.657 * 5.657 + m90 * m90), 1e-6);
    EXPECT_FLOAT_EQ(ElevationModelWeight(2, 1, 1), ElevationModelWeight(5, 1, 1));
}

TEST_F(EngineTest, ReceiverOnTheEquatorAtGreenwich)
{
    ReceiverRecord rx{};
    SetReceiverPosition(rx, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(rx.pos[0], 6378137.0);
    SatelliteState s{};
    s.pos[0] = 26559800.0;
    LookAngles(rx, s);
    EXPECT_NEAR(s.elevation, M_PI / 2, 1e-12);
}

TEST_F(EngineTest, NothingBeforeInitialisationOrWithEverySatelliteExcluded)
{
    InitIntegrityEngine(nullptr, nullptr, nullptr, 0, 2, 5);
    EXPECT_EQ(Step(503808), 2);
    EXPECT_EQ(out.block.navigationAvailable, 0);
    ASSERT_EQ(Init(3), 1);
    EXPECT_EQ(Step(503808, kAll), 2);
    EXPECT_EQ(out.block.navigationAvailable, 0);
    EXPECT_EQ(out.block.satellites, 0);
}

TEST_F(EngineTest, RealisticDayAtMidLatitude)
{
    ASSERT_EQ(Init(3), 1);
    int navigable = 0, steps = 0;
    // Through the end of the almanac's week into the next one.
    for (double t = 503808; t < 503808 + 1.5 * 86400; t += 600, ++steps) {
        const std::int32_t rc = Step(t);
        const std::vector<int> visible = VisibleGps();
        SCOPED_TRACE(t);
        EXPECT_GE(visible.size(), 6u);
        EXPECT_LE(visible.size(), 14u);
        const SolutionRecord& s = Engine().solution;
        EXPECT_TRUE(std::isfinite(s.hdop) && std::isfinite(s.pdop));
        if (visible.size() >= 6) {
            EXPECT_LE(s.pdop, 13.0);
        }
        EXPECT_EQ(out.block.gpsSatellites, std::min<int>(12, static_cast<int>(visible.size())));
        EXPECT_EQ(rc, 0);
        navigable += out.block.navigationAvailable;
        if (out.block.protectionComputed) {
            EXPECT_GT(out.block.protectionLevel, 0.0f);
            EXPECT_EQ(out.block.detectionAvailable, out.block.protectionLevel <= 2.0f ? 1 : 0);
        }
        // The result block's unused words and the caller's tail are untouched.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&out);
        for (int i = 40; i < 52; ++i)
            EXPECT_EQ(bytes[i], 0xAB);
        for (int i = 352; i < 364; ++i)
            EXPECT_EQ(bytes[i], 0xAB);
    }
    EXPECT_EQ(navigable, steps);
}

TEST_F(EngineTest, FewSatellites)
{
    ASSERT_EQ(Init(3), 1);
    const double t = 520000;
    Step(t);
    const std::vector<int> visible = VisibleGps();
    ASSERT_GE(visible.size(), 6u);
    struct Case {
        int keep;
        std::int32_t rc, satellites;
    } cases[] = {{3, 2, 0}, {4, 0, 4}, {5, 0, 5}, {6, 0, 6}};
    for (const Case& c : cases) {
        std::uint32_t mask = 0xFFFFFFFFu;
        for (int i = 0; i < c.keep; ++i)
            mask &= ~(1u << visible[i]);
        SCOPED_TRACE(c.keep);
        EXPECT_EQ(Step(t, static_cast<std::int32_t>(mask)), c.rc);
        EXPECT_EQ(out.block.satellites, c.satellites);
        const SolutionRecord& s = Engine().solution;
        if (c.keep == 3) {
            EXPECT_EQ(out.block.navigationAvailable, 0);
        }
        if (c.keep == 4) {
            EXPECT_EQ(out.block.navigationAvailable, s.pdop <= 13.0 ? 1 : 0);
            EXPECT_EQ(out.block.protectionComputed, 0);
        }
        if (c.keep == 5) {
            EXPECT_EQ(out.block.protectionComputed, 1);
            EXPECT_EQ(out.block.exclusionAvailable, 0);
            EXPECT_EQ(Engine().exclusion.done, 0);
        }
        if (c.keep == 6) {
            EXPECT_EQ(Engine().exclusion.done, 1);
            EXPECT_EQ(Engine().exclusion.count, 6);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(out.block.entries[i].present, 1);
            EXPECT_EQ(out.block.entries[6].present, 0);
        }
        // An excluded satellite is neither visible nor in the solution.
        EXPECT_EQ(Engine().gps[visible[c.keep]].id, 0);
    }
}

TEST_F(EngineTest, GpsAndGlonassReceivers)
{
    // Model 1: at most 12 channels, GPS first; two clocks need 6 for detection.
    ASSERT_EQ(Init(1, 1, 2, true), 1);
    ASSERT_EQ(Step(530000, kNone, kNone), 0);
    const SolutionRecord& s = Engine().solution;
    EXPECT_EQ(s.satellites, 12);
    EXPECT_EQ(s.columns, 5);
    EXPECT_EQ(s.minForDetection, 6);
    EXPECT_EQ(out.block.gpsSatellites + out.block.glonassSatellites, 12);
    EXPECT_GT(out.block.glonassSatellites, 0);

    // Model 2: up to 12 of each; the exclusion analysis covers them all
    // and the block shows the first 12.
    ASSERT_EQ(Init(2, 1, 2, true), 1);
    ASSERT_EQ(Step(530000, kNone, kNone), 0);
    EXPECT_GT(Engine().solution.satellites, 12);
    EXPECT_EQ(Engine().exclusion.count, Engine().solution.satellites);
    EXPECT_NE(Engine().exclusion.entries[Engine().solution.satellites - 1].id, 0);
    EXPECT_EQ(out.block.navigationAvailable, 1);
    for (const ExclusionResultEntry& e : out.block.entries)
        EXPECT_EQ(e.present, 1);
}

TEST_F(EngineTest, WorstCaseIsTheFirstOfEqualMaxima)
{
    EngineState& e = Engine();
    e.receiverModel = 3;
    e.solution = SolutionRecord{};
    e.solution.satellites = 7;
    e.solution.minForDetection = 5;
    e.solution.dopValid = 1;
    e.solution.pdop = 2.0;
    e.solution.reportedValid = 1;
    e.solution.reportedLevel = 0.5;
    e.solution.criticalId = 3;
    e.exclusion = ExclusionTable{};
    e.exclusion.done = 1;
    e.exclusion.available = 1;
    const float levels[3] = {1.2f, 3.4f, 3.4f};
    for (int i = 0; i < 3; ++i)
        e.exclusion.entries[i] = {i + 1, levels[i], 1, 0.1f, 1};
    PredictionResultBlock r{};
    FillResultBlock(r, 2.0);
    EXPECT_EQ(r.navigationAvailable, 1);
    EXPECT_EQ(r.detectionAvailable, 1);
    EXPECT_EQ(r.exclusionAvailable, 1);
    EXPECT_EQ(r.worstFound, 1);
    EXPECT_EQ(r.worstId, 2);
    EXPECT_FLOAT_EQ(r.worstLevel, 3.4f);
    EXPECT_EQ(r.entries[3].present, 0);
}
