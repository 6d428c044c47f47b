/*
 * Exercises the prediction engine from its exported calls down to single steps such as look
 * angles, weights and the geometry matrix. Most tests load a built almanac with Init, run time
 * steps with Step, and compare the result block and the state behind Engine() with limits,
 * reference tables or a second computation. That state is shared and outlives a test, so a test
 * loads or fills what it relies on before reading it. Where slots are filled by hand,
 * BuildGeometryMatrix has to run before ComputeProtectionLevels, which solves the matrix it made.
 */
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
// Exclusion masks, one bit per slot: 0 leaves out no satellite, and -1 has all 32 bits set and
// leaves out the whole constellation.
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
    // A non-zero pattern shows a byte the library cleared as well as one it wrote. It is set once
    // per test, not per step, so a stray write in an early step stays visible.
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
    // Runs one step for the fixed receiver, with GLONASS out unless asked for and SBAS out.
    // Returns 0 when a solution was made and 2 when there was none, and leaves the working values
    // in Engine() for the tests to read.
    std::int32_t Step(double t, std::int32_t gpsMask = kNone, std::int32_t gloMask = kAll)
    {
        return fnComputePos(t, 2, 38, kLat, kLon, kAlt, gpsMask, gloMask, kAll, &out.block);
    }
    // GPS slots above the mask in the last step, highest first.
    static std::vector<int> VisibleGps()
    {
        // Holds slot numbers, not satellite ids, so that an entry can be used directly as a bit
        // position in an exclusion mask. The elevations are those of the last step, so one must
        // have run.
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
    // The vector holds only 31 records, so a count of 33 has to be refused before the records are
    // read. This refusal gives no message, unlike the bad id below.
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
    // The slot is the id minus 120: 137 lands in slot 17, and 138 would need slot 18, which is
    // refused below.
    EXPECT_EQ(Engine().sbas[17].record.id, 137);
    // Only SBAS now: every GPS and GLONASS slot is empty.
    EXPECT_EQ(Engine().gps[0].record.id, 0);
    sbas[1].id = 138;
    EXPECT_EQ(fnIniWAAS_10(nullptr, 0, 2, nullptr, 0, sbas.data(), 2, 0, 2, 5), 0);
    EXPECT_EQ(g_debug, "Error in prn GEO# in WAAS_10.cpp");

    std::vector<AlmanacRecord> two = {glo[0], glo[1]};
    // The satellite on channel 11 is dropped without failing the call, while channel -7 is
    // accepted. Slots follow the id, with 33 in slot 0, so the second one still sits in slot 1.
    two[0].frequencyChannel = 11;
    two[1].frequencyChannel = -7;
    ASSERT_EQ(fnIniWAAS_10(nullptr, 0, 2, two.data(), 2, nullptr, 0, 1, 1, 5), 1);
    EXPECT_EQ(Engine().glo[0].record.id, 0);
    EXPECT_EQ(Engine().glo[1].record.id, 34);
}

TEST_F(EngineTest, TablesOfTheErrorModels)
{
    // Up to index 6 each value is about 1.414 times the one before, from 2 to 16; then they double
    // up to 4096 at index 14, which index 15 repeats.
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
    // At 90 degrees the sine is 1, so the weight is one over the root sum square of both errors: 1
    // / sqrt(32.002 + 1.094) = 0.1738.
    EXPECT_NEAR(ElevationModelWeight(90, 1, 1), 1.0 / std::sqrt(5.657 * 5.657 + m90 * m90), 1e-6);
    // 2 degrees weighs the same as 5: the lower bound keeps 1 / sin E from growing without limit
    // near the horizon.
    EXPECT_FLOAT_EQ(ElevationModelWeight(2, 1, 1), ElevationModelWeight(5, 1, 1));
}

TEST_F(EngineTest, ReceiverOnTheEquatorAtGreenwich)
{
    ReceiverRecord rx{};
    SetReceiverPosition(rx, 0, 0, 0, 0, 0);
    // The receiver lies on the x axis at the WGS 84 equatorial radius, and the satellite is on the
    // same axis further out, hence straight overhead. The state's elevation is in radians; the one
    // in the slot is in degrees.
    EXPECT_DOUBLE_EQ(rx.pos[0], 6378137.0);
    SatelliteState s{};
    s.pos[0] = 26559800.0;
    LookAngles(rx, s);
    EXPECT_NEAR(s.elevation, M_PI / 2, 1e-12);
}

TEST_F(EngineTest, NothingBeforeInitialisationOrWithEverySatelliteExcluded)
{
    // Empties the engine, which may still hold the almanac of an earlier test. The block starts as
    // 0xAB bytes, so a 0 in it below was written by the step.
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
    // The loop makes 216 steps, from 503808 to 632808. From the step at 605208 the time is past
    // 604800 while the week argument stays 38, so the engine must accept seconds beyond the end of
    // the week.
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
        // Bytes 40 to 51 are inside the result itself, so the library has to write around them and
        // may not clear the block as a whole.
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
        // Starts with every slot excluded and clears the bits to keep: keeping slots 0, 4 and 6
        // gives 0xFFFFFFAE.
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
        // Four satellites solve the four unknowns with nothing left over, so no protection level
        // exists, and navigation depends on PDOP staying within 13.
        if (c.keep == 4) {
            EXPECT_EQ(out.block.navigationAvailable, s.pdop <= 13.0 ? 1 : 0);
            EXPECT_EQ(out.block.protectionComputed, 0);
        }
        // One spare measurement allows detection, but leaving out a satellite would leave four
        // with no check, so the exclusion analysis needs six.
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
    // Three coordinates and one clock for each constellation. Detection needs one satellite more
    // than the unknowns, 5 + 1 = 6.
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
    // Satellites 2 and 3 tie at 3.4. The comparison has to be strict for the earlier one to be
    // kept, and the block then names id 2.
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

namespace {

// Three satellites whose elements the YUMA text carries exactly.
std::vector<YumaSatellite> HalfWeekSatellites()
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
        s.toa = 503808;
        s.week = 38;
    }
    return sats;
}

}  // namespace

// Steps at the almanac's reference time plus half a week and one second
// either side. References: the IS-GPS-200 almanac orbit evaluated by an
// independent script at (step - 0.06731857143651025 s) - toa, elapsed time
// taken directly (metres, Earth-fixed at emission).
TEST_F(EngineTest, HalfAWeekAfterTheAlmanac)
{
    struct Case {
        int offset, id;
        double pos[3];
    };
    // Signal travel time puts offsets -1 and 0 under 302400 seconds of elapsed time and +1 over
    // it, so folding the time at half a week would throw off the last three rows.
    const Case cases[] = {
        {-1, 1, {-8903008.4369, -13888630.8958, -20885035.6908}},
        {-1, 2, {-19455001.3465, 9798089.6170, -14764603.4754}},
        {-1, 3, {16112593.4009, -5317139.8226, -20502676.9671}},
        {0, 1, {-8901605.6995, -13890860.0931, -20884127.5401}},
        {0, 2, {-19456930.5525, 9797731.6483, -14762336.2407}},
        {0, 3, {16114589.6288, -5315492.4177, -20501537.9675}},
        {1, 1, {-8900203.1465, -13893089.2753, -20883218.9479}},
        {1, 2, {-19458859.4886, 9797373.7988, -14760068.6832}},
        {1, 3, {16116585.8420, -5313845.2199, -20500398.5344}},
    };
    const std::vector<AlmanacRecord> three = ToRecords(HalfWeekSatellites());
    // The same instant counted from the almanac's week and from the next.
    for (const std::int32_t week : {38, 39}) {
        for (const Case& c : cases) {
            ASSERT_EQ(fnIniWAAS_10(three.data(), 3, 2, nullptr, 0, nullptr, 0, 3, 1, 5), 1);
            // Both weeks name the same instant: at offset 0, 806208 seconds in week 38 is 201408
            // in week 39.
            const double t = 503808.0 + 302400.0 + c.offset - (week - 38) * 604800.0;
            // Three satellites give no position, so the return code is not tested; the orbit
            // states are still computed and left in the slots.
            fnComputePos(t, 2, week, kLat, kLon, kAlt, kNone, kAll, kAll, &out.block);
            const SatelliteState& s = Engine().gps[c.id - 1].state;
            SCOPED_TRACE(testing::Message() << "week " << week << " offset " << c.offset << " id " << c.id);
            ASSERT_TRUE(s.valid);
            // Satellite 1 moves about 2786 m in the second between two rows, so a tolerance of 1
            // mm catches a timing error of less than a microsecond.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(s.pos[k], c.pos[k], 1e-3);
        }
    }
}

// Receiver models 0 (SBAS user error model, slope and bias levels),
// 4 (equal weights, slope-based level) and 3 (elevation model), with both
// error-model flags, one step at 45 N 7 E. References: the orbits, look
// angles, channel choice, weights, least squares, slopes, protection levels
// and exclusion subsets evaluated by an independent script from the
// description of the algorithm (nautical miles).
TEST_F(EngineTest, ProtectionLevelsAgainstAnIndependentComputation)
{
    struct Subset {
        std::int32_t id;
        float level;
    };
    struct Case {
        std::int32_t model, errorModel, satellites, criticalId;
        float level;
        std::vector<Subset> exclusion;
    };
    // In each case the worst subset is not the one without the critical satellite: in the first,
    // satellite 26 is critical, but leaving out 28 gives the largest level, 0.054147. Leaving one
    // out can also lower the level, as 25 does in the first model 4 case, 0.031000 against
    // 0.031397.
    const Case cases[] = {
        {0,
         1,
         10,
         26,
         0.036271f,
         {{4, 0.035806f},
          {5, 0.038403f},
          {20, 0.039037f},
          {24, 0.037842f},
          {25, 0.040464f},
          {26, 0.044158f},
          {28, 0.054147f},
          {29, 0.040340f},
          {30, 0.050741f},
          {31, 0.036918f}}},
        {0,
         0,
         10,
         26,
         0.102322f,
         {{4, 0.110852f},
          {5, 0.107056f},
          {20, 0.116879f},
          {24, 0.105744f},
          {25, 0.119722f},
          {26, 0.204971f},
          {28, 0.212788f},
          {29, 0.108057f},
          {30, 0.139398f},
          {31, 0.105385f}}},
        {4,
         1,
         12,
         28,
         0.031397f,
         {{1, 0.034820f},
          {4, 0.035975f},
          {5, 0.038663f},
          {20, 0.043252f},
          {21, 0.031406f},
          {24, 0.040597f},
          {25, 0.031000f},
          {26, 0.032328f},
          {28, 0.036634f},
          {29, 0.031283f},
          {30, 0.033086f},
          {31, 0.030281f}}},
        {4,
         0,
         12,
         28,
         0.074007f,
         {{1, 0.082076f},
          {4, 0.084799f},
          {5, 0.091134f},
          {20, 0.101951f},
          {21, 0.074028f},
          {24, 0.095693f},
          {25, 0.073070f},
          {26, 0.076203f},
          {28, 0.086351f},
          {29, 0.073739f},
          {30, 0.077988f},
          {31, 0.071377f}}},
        {3,
         0,
         12,
         28,
         0.068521f,
         {{1, 0.077563f},
          {4, 0.080429f},
          {5, 0.088668f},
          {20, 0.098525f},
          {21, 0.070681f},
          {24, 0.090510f},
          {25, 0.069731f},
          {26, 0.072456f},
          {28, 0.081853f},
          {29, 0.069359f},
          {30, 0.073400f},
          {31, 0.067216f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " error model " << c.errorModel);
        ASSERT_EQ(Init(c.model, c.errorModel), 1);
        ASSERT_EQ(Step(520000, kNone, kAll), 0);
        const PredictionResultBlock& b = out.block;
        EXPECT_EQ(b.satellites, c.satellites);
        EXPECT_EQ(b.gpsSatellites, c.satellites);
        EXPECT_EQ(b.navigationAvailable, 1);
        EXPECT_EQ(b.protectionComputed, 1);
        EXPECT_EQ(b.criticalId, c.criticalId);
        EXPECT_NEAR(b.protectionLevel, c.level, 2e-6f);
        EXPECT_EQ(b.detectionAvailable, 1);
        // Every subset is within the 2 nm alert limit; the worst is the largest.
        EXPECT_EQ(b.exclusionAvailable, 1);
        const Subset* worst = &c.exclusion.front();
        for (std::size_t i = 0; i < c.exclusion.size(); ++i) {
            const Subset& s = c.exclusion[i];
            EXPECT_EQ(b.entries[i].present, 1) << i;
            EXPECT_EQ(b.entries[i].id, s.id) << i;
            EXPECT_NEAR(b.entries[i].protectionLevel, s.level, 2e-6f) << i;
            if (s.level > worst->level)
                worst = &s;
        }
        EXPECT_EQ(b.worstFound, 1);
        EXPECT_EQ(b.worstId, worst->id);
        EXPECT_NEAR(b.worstLevel, worst->level, 2e-6f);
    }
}

namespace {

// Look angles of six satellites (unit line of sight east, north, up, and
// the elevation in degrees the weights use).
struct Look {
    double east, north, up;
    float elevation;
};
// Six satellites for four unknowns leave two spare measurements. Each elevation agrees with its up
// component: asin(0.9747) is 77.1 degrees.
const Look kLooks[] = {
    {0.1, 0.2, 0.9747, 77.1f},   {0.8, 0.3, 0.5196, 31.3f},   {-0.6, 0.7, 0.3873, 22.8f},
    {-0.5, -0.8, 0.3317, 19.4f}, {0.4, -0.85, 0.3428, 20.0f}, {-0.95, 0.1, 0.2958, 17.2f},
};

// Fills six slots with what the orbit and look-angle steps would provide, so that the geometry can
// be built without an almanac. Both ids are set, since a zero in record.id marks an empty slot and
// a zero in id an excluded satellite.
void PlaceSatellites(SatelliteSlot* slots, std::int32_t firstId)
{
    for (int k = 0; k < 6; ++k) {
        SatelliteSlot& s = slots[k];
        s.id = firstId + k;
        s.record.id = firstId + k;
        s.record.health = 0;
        s.elevation = kLooks[k].elevation;
        s.state.valid = 1;
        s.state.east = kLooks[k].east;
        s.state.north = kLooks[k].north;
        s.state.up = kLooks[k].up;
    }
}

// Leaves the model and the matrices of the engine as they are; only satellites are removed, so
// that none from an earlier test adds a row.
void ClearSlots()
{
    EngineState& e = Engine();
    for (SatelliteSlot& s : e.gps)
        s = SatelliteSlot{};
    for (SatelliteSlot& s : e.glo)
        s = SatelliteSlot{};
    for (SatelliteSlot& s : e.sbas)
        s = SatelliteSlot{};
}

}  // namespace

// With all rows GLONASS the one clock column carries each row's weight, as
// in a GPS-only solution: the same geometry solves to the same result
// whichever constellation it comes from. (An unweighted 1 there would give
// every satellite a clock of its own scale.)
TEST_F(EngineTest, AllGlonassSolvesLikeGpsWithTheSameGeometry)
{
    EngineState& e = Engine();
    e.receiverModel = 3;
    e.errorModel = 1;
    ClearSlots();
    PlaceSatellites(e.gps, 1);
    SolutionRecord gpsSol{};
    gpsSol.minForDetection = 5;
    BuildGeometryMatrix(gpsSol, e.geometry);
    // Copied because the second BuildGeometryMatrix call writes to the same e.geometry.
    const Matrix gpsGeometry = e.geometry;
    ASSERT_EQ(ComputeProtectionLevels(gpsSol, gpsGeometry, e.work), 0);

    ClearSlots();
    PlaceSatellites(e.glo, 33);
    SolutionRecord gloSol{};
    gloSol.minForDetection = 5;
    BuildGeometryMatrix(gloSol, e.geometry);
    ASSERT_EQ(gloSol.columns, 4);
    ASSERT_EQ(gloSol.glonass, 6);
    for (std::uint32_t i = 0; i < 6; ++i)
        for (std::uint32_t j = 0; j < 4; ++j)
            EXPECT_EQ(MatGet(e.geometry, i, j), MatGet(gpsGeometry, i, j)) << i << " " << j;
    // The weights differ by elevation: the clock column is not all one value.
    EXPECT_NE(MatGet(e.geometry, 0, 3), MatGet(e.geometry, 5, 3));
    ASSERT_EQ(ComputeProtectionLevels(gloSol, e.geometry, e.work), 0);
    // Equal matrices go through the same operations in the same order, so the results must match
    // exactly and no tolerance is needed.
    EXPECT_EQ(gloSol.hdop, gpsSol.hdop);
    EXPECT_EQ(gloSol.horizontalIndex, gpsSol.horizontalIndex);
    EXPECT_EQ(gloSol.biasLevel, gpsSol.biasLevel);
    EXPECT_EQ(gloSol.slopeLevel, gpsSol.slopeLevel);
    ClearSlots();
}

// The integrity computation forms only the diagonal and the one column of
// the residual projection S = I - G K that it reads; slopes and levels are
// those of the full n x n product, to the last bit.
TEST_F(EngineTest, PartialResidualProjectionMatchesTheFullProduct)
{
    // Repeats the solution from the matrix with the full product and compares exactly, so the
    // operations and their order must stay those of the engine: rounding differs otherwise. A
    // failed ASSERT leaves only this lambda, and the loop outside goes on.
    auto check = [](const SolutionRecord& sol, const Matrix& g) {
        static Matrix gt, normal, cov, work, k, s;
        static Vector column, unit;
        MatInit(gt, 24, 24, kDouble, 0, 0);
        MatInit(normal, 24, 24, kDouble, 0, 0);
        MatInit(cov, 24, 24, kDouble, 0, 0);
        MatInit(work, 24, 24, kDouble, 0, 0);
        MatInit(k, 24, 24, kDouble, 0, 0);
        MatInit(s, 24, 24, kDouble, 0, 0);
        VecInit(column, 24, kDouble, 0);
        VecInit(unit, 24, kDouble, 0);
        ASSERT_EQ(MatTranspose(gt, g), 0);
        ASSERT_EQ(MatMultiply(normal, gt, g), 0);
        ASSERT_EQ(MatInverse(cov, normal, work, column, unit), 0);
        // K, the inverse of the normal matrix times the transpose of G, maps measurements to the
        // solution. Next, s first holds G K and is then turned into I - G K in place.
        ASSERT_EQ(MatMultiply(k, cov, gt), 0);
        ASSERT_EQ(MatMultiply(s, g, k), 0);
        ASSERT_EQ(MatIdentityMinus(s), 0);
        const std::uint32_t n = g.rows;
        const double dof = static_cast<double>(static_cast<std::int32_t>(n) - sol.minForDetection + 1);
        double det = 0, hor = 0;
        std::int32_t iH = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Rows 0 and 1 of K are the horizontal components, so this is the squared horizontal
            // shift caused by a unit error in satellite i.
            const double h2 = MatGet(k, 0, i) * MatGet(k, 0, i) + MatGet(k, 1, i) * MatGet(k, 1, i);
            const double sii = MatGet(s, i, i);
            // The cap applies to the detection slope alone; the horizontal slope below divides by
            // sii as it is.
            const double d = h2 * dof / (sii > 0.9999999 ? 0.9999999 : sii);
            if (i == 0 || d > det)
                det = d;
            // Taking the first row unconditionally and then only greater ones gives the lowest
            // index among equal slopes.
            if (i == 0 || h2 / sii > hor) {
                hor = h2 / sii;
                iH = static_cast<std::int32_t>(i);
            }
        }
        EXPECT_EQ(sol.detectionSlope, std::sqrt(det));
        EXPECT_EQ(sol.horizontalSlope, std::sqrt(hor));
        EXPECT_EQ(sol.horizontalIndex, iH);
        double sum = 0;
        // Squared length of column iH of S. In exact arithmetic S is symmetric and S times S is S,
        // so the sum would equal the diagonal element; the rounding differs, so the squares are
        // added up.
        for (std::uint32_t j = 0; j < n; ++j)
            sum +=
                MatGet(s, j, static_cast<std::uint32_t>(iH)) * MatGet(s, j, static_cast<std::uint32_t>(iH));
        EXPECT_EQ(sol.horizontalScale, std::sqrt(sum));
    };
    // Model 2 brings in GLONASS and thus a second clock column; the others have four columns.
    // Twelve steps over a day vary the geometry.
    for (const std::int32_t model : {0, 2, 3}) {
        ASSERT_EQ(Init(model, 1, 5, model == 2), 1);
        for (double t = 503808; t < 503808 + 86400; t += 7200) {
            SCOPED_TRACE(testing::Message() << "model " << model << " t " << t);
            ASSERT_EQ(Step(t, kNone, model == 2 ? kNone : kAll), 0);
            check(Engine().solution, Engine().geometry);
            // The last exclusion subset.
            check(Engine().solution2, Engine().geometry2);
        }
    }
}
