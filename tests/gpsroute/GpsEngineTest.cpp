/*
 * Drives the prediction engine with two fake library functions that log their arguments in globals
 * and answer from a script, so a run can be checked call by call. The fixture clears those
 * globals, loads an almanac and sets a departure; most tests then lay out a route and call a
 * helper that builds a fresh input, engine and result. The log outlives a run, so a test that runs
 * twice and counts calls has to clear it in between. Expected times, positions and call counts are
 * worked out from speed and leg length.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "gps/PredictionLibrary.h"
#include "platform/core/Clock.h"
#include "settings/SatBlackball.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {

// On the equator an arc in metres divided by this radius is the longitude change in radians, so
// legs and expected positions need no geodesic code.
constexpr double kA = 6378137.0;
constexpr std::int64_t kUnixGpsEpoch = 315964800;  // 1980-01-06 00:00:00 UTC
constexpr std::int64_t kWeek = 604800;
// 100 kt for one minute, metres.
constexpr double kMinuteAt100 = 100 * 1852.0 / 60.0;

struct IniCall {
    std::int32_t gpsCount, rollovers, gloCount, sbasCount, mode, errorModel, maskAngle;
};
struct StepCall {
    double time;
    std::int32_t rollovers, week;
    double lat, lon, alt;
    std::int32_t gps, glo, sbas;
};

std::vector<IniCall> g_ini;
std::vector<StepCall> g_steps;
std::int32_t g_iniResult = 1;
// Fills the block of call n (0-based); returns fnComputePos's result.
std::function<std::int32_t(std::size_t, PredictionResultBlock&)> g_answer;

std::int32_t FakeIni(const AlmanacRecord*, std::int32_t gpsCount, std::int32_t rollovers,
                     const AlmanacRecord*, std::int32_t gloCount, const AlmanacRecord*,
                     std::int32_t sbasCount, std::int32_t mode, std::int32_t errorModel,
                     std::int32_t maskAngle)
{
    g_ini.push_back({gpsCount, rollovers, gloCount, sbasCount, mode, errorModel, maskAngle});
    return g_iniResult;
}

std::int32_t FakeCompute(double time, std::int32_t rollovers, std::int32_t week, double lat, double lon,
                         double alt, std::int32_t gps, std::int32_t glo, std::int32_t sbas, void* result)
{
    auto* block = static_cast<PredictionResultBlock*>(result);
    *block = PredictionResultBlock{};
    // The block is marked fully available first, so a script changes only the fields it cares
    // about and a run without a script has no outage.
    block->navigationAvailable = block->detectionAvailable = block->exclusionAvailable = 1;
    // The index is taken before the push and the script runs after it, so a failing call is still
    // logged: failing n == 9 leaves ten entries.
    const std::size_t n = g_steps.size();
    g_steps.push_back({time, rollovers, week, lat, lon, alt, gps, glo, sbas});
    return g_answer ? g_answer(n, *block) : 0;
}

// A progress window that records and can press Cancel at a position.
class CFakeProgress : public IGpsPredictionProgress {
public:
    void Open(unsigned size, int* stopFlag) override
    {
        ++opened;
        range = size;
        flag = stopFlag;
    }
    void SetPos(unsigned position) override
    {
        // Cancelling means writing 1 through the pointer that Open received. A cancelAt of 0
        // disables it, and >= still fires if the exact position is skipped.
        last = position;
        if (cancelAt && position >= cancelAt && flag)
            *flag = 1;
    }
    void Close() override { ++closed; }
    int opened = 0, closed = 0;
    unsigned range = 0, last = 0, cancelAt = 0;
    int* flag = nullptr;
};

// Members are built before SetUp runs, so the UTC zone is already in force when the departure is
// made from calendar fields.
class GpsEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ini.clear();
        g_steps.clear();
        g_iniResult = 1;
        g_answer = nullptr;
        std::ofstream(dir.File("gps.alm")) << YumaText(GpsConstellation(31));
        ASSERT_EQ(almanac.ReadFile(dir.File("gps.alm")) & 0xFFFF, 0u);
        departure = CTime(2020, 1, 3, 18, 0, 0);
    }

    // Waypoints along the equator, each the given metres after the one before.
    void MakeRoute(const std::vector<double>& legs, int speed)
    {
        route = CGpsRoute();
        double lon = 0.0;
        route.AddWaypoint("W0", CLat(0.0), CLon(lon), 1);
        for (std::size_t i = 0; i < legs.size(); ++i) {
            lon += legs[i] / kA;
            route.AddWaypoint("W" + std::to_string(i + 1), CLat(0.0), CLon(lon), 1);
        }
        for (int i = 0; i < route.GetWaypointCount(); ++i)
            route.GetWaypoint(i).m_nGroundSpeed = speed;
        // The flag of a waypoint describes the leg that starts there, and the last one starts
        // none.
        route.GetWaypoint(route.GetWaypointCount() - 1).m_bOceanic = 0;
    }

    // Returns 1 for a finished run and 0 for a refused, failed or cancelled one. The fakes are
    // installed whatever the type, so an empty g_steps afterwards shows that the type made no
    // library step. The outage test relies on the spacing of 20.
    std::int32_t Run(int type, CFakeProgress* progress = nullptr, int saOff = 0)
    {
        input = std::make_unique<CGpsPredictionInput>(&route, &almanac, &sats, departure, 20.0, type);
        input->SetStartTime(departure);
        CGpsPredictionEngine engine;
        engine.SetLibraryFunctions(&FakeIni, &FakeCompute);
        engine.SetSelectiveAvailabilityOff(saOff);
        if (progress)
            engine.SetProgress(progress);
        results = CGpsPredictionResults();
        return engine.Run(input.get(), &results);
    }

    // The step time of a UTC instant, counted from the start of the
    // almanac's week (38 + 2 rollovers), the GPS-UTC offset 13 s included.
    static double StepTime(const CTime& t)
    {
        // The fixture's departure, a Friday at 18:00 UTC, gives 496813: 432000 for five days,
        // 64800 for 18 hours and 13 for the offset.
        return double(t.GetTime() - kUnixGpsEpoch + 13 - (38 + 2048) * kWeek);
    }

    CTempDir dir;
    CAlmanac almanac;
    CSatBlackball sats;
    CGpsRoute route;
    CTime departure;
    std::unique_ptr<CGpsPredictionInput> input;
    CGpsPredictionResults results;
    CScriptedMessageBox boxes;
    CScopedTimeZone utc{"UTC"};
};

}  // namespace

TEST_F(GpsEngine, PassesStepEveryMinuteAlongTheLegAtEverySpeed)
{
    MakeRoute({190000.0}, 100);
    sats.SetFlag(2, 1);
    ASSERT_EQ(Run(8, nullptr, 1), 1);
    ASSERT_EQ(g_ini.size(), 1u);
    EXPECT_EQ(g_ini[0].gpsCount, 31);
    EXPECT_EQ(g_ini[0].rollovers, 2);
    EXPECT_EQ(g_ini[0].mode, 1);
    EXPECT_EQ(g_ini[0].errorModel, 1);
    EXPECT_EQ(g_ini[0].maskAngle, 2);
    EXPECT_EQ(g_ini[0].gloCount, 0);
    EXPECT_EQ(g_ini[0].sbasCount, 0);
    // Offsets 0..100 (100 kt + -20 is not above 80): per pass the waypoint
    // and floor(190000 m / one minute) steps: 61 51 43 38 34 30.
    ASSERT_EQ(g_steps.size(), 6u + 61 + 51 + 43 + 38 + 34 + 30);
    const double t0 = StepTime(departure);
    // Entry 0 is the waypoint itself, 1 to 61 are the minute steps. 190000 / 3086.67 is 61.55, and
    // the rest of the leg gets no step.
    for (std::size_t k = 0; k <= 61; ++k) {
        const StepCall& c = g_steps[k];
        EXPECT_DOUBLE_EQ(c.time, t0 + 60.0 * double(k)) << k;
        EXPECT_NEAR(c.lon, double(k) * kMinuteAt100 / kA, 1e-10) << k;
        EXPECT_NEAR(c.lat, 0.0, 1e-12);
        EXPECT_EQ(c.alt, 6096.0);
        EXPECT_EQ(c.week, 38);
        EXPECT_EQ(c.rollovers, 2);
        EXPECT_EQ(c.gps, 1 << 2);
        EXPECT_EQ(c.glo, -1);
        EXPECT_EQ(c.sbas, -1);
    }
    // The second pass starts at the departure again, at 120 kt.
    EXPECT_DOUBLE_EQ(g_steps[62].time, t0);
    EXPECT_NEAR(g_steps[63].lon, 1.2 * kMinuteAt100 / kA, 1e-10);
    EXPECT_EQ(results.m_nNavigationOutage, 0);
    EXPECT_EQ(results.m_bCleared, 1);
}

// Steps follow UTC, whatever the machine's zone: a minute apart across both
// daylight-saving changes, each at its own GPS time.
TEST_F(GpsEngine, StepsAreUtcMinutesAcrossDaylightSavingChanges)
{
    // Shadows the fixture's UTC zone for this test. The calls run from 00:30 to 01:31 UTC, so the
    // change falls at step 30 and a slip into local time would show as a jump of an hour.
    const CScopedTimeZone berlin("Europe/Berlin");
    // 00:30 UTC; the clocks change at 01:00 UTC on both days.
    const struct {
        int month, day;
        std::int64_t unix;
    } cases[] = {{3, 29, 1585441800}, {10, 25, 1603585800}};
    for (const auto& c : cases) {
        MakeRoute({190000.0}, 100);
        departure = CTime::FromUtc(2020, c.month, c.day, 0, 30, 0);
        ASSERT_EQ(departure.GetTime(), c.unix);
        g_steps.clear();
        ASSERT_EQ(Run(8), 1);
        ASSERT_GE(g_steps.size(), 62u);
        // GPS time 13 s ahead of UTC, counted from the almanac's week 2086.
        const double t0 = double(c.unix - 315964800 + 13 - 2086 * 604800);
        // The time does not restart with a new week: in the March case t0 is 7864213, thirteen
        // weeks and 1813 s.
        for (std::size_t k = 0; k <= 61; ++k)
            EXPECT_DOUBLE_EQ(g_steps[k].time, t0 + 60.0 * double(k)) << c.month << " step " << k;
    }
}

// The start offset is the lowest multiple of 20, not under -100, that keeps the smallest waypoint
// speed above 80 kt. For 180, -100 would give exactly 80, so it is -80; for 50, 20 gives only 70,
// so it is 40. Passes then go up to 100 in steps of 20: 40, 60, 80 and 100 make four.
TEST_F(GpsEngine, StartOffsetByTheSmallestSpeed)
{
    const struct {
        int speed, offset;
        std::size_t passes;
    } cases[] = {{180, -80, 10}, {181, -100, 11}, {50, 40, 4}, {100, 0, 6}, {500, -100, 11}};
    for (const auto& c : cases) {
        MakeRoute({400000.0}, 400);
        route.GetWaypoint(1).m_nGroundSpeed = c.speed;  // the last waypoint counts too
        g_steps.clear();
        ASSERT_EQ(Run(6), 1);
        EXPECT_EQ(CGpsPredictionEngine::ComputeStartOffset(*input), c.offset) << c.speed;
        std::size_t passes = 0;
        // Longitude is exactly 0.0 only at W0, where a pass starts, so counting those calls counts
        // the passes.
        for (const StepCall& s : g_steps)
            passes += s.lon == 0.0 ? 1 : 0;
        EXPECT_EQ(passes, c.passes) << c.speed;
    }
}

TEST_F(GpsEngine, OutagesRunsAndWorstLevel)
{
    MakeRoute({190000.0}, 100);
    // First pass only: exclusion lost for calls 10..27 (18 minutes),
    // detection for 5 and 6; the worst level at call 40.
    g_answer = [](std::size_t n, PredictionResultBlock& b) {
        b.exclusionAvailable = (n >= 10 && n <= 27) ? 0 : 1;
        b.detectionAvailable = (n == 5 || n == 6) ? 0 : 1;
        b.protectionLevel = n == 40 ? 3.25f : 0.5f;
        return 0;
    };
    ASSERT_EQ(Run(7), 1);
    // Each lost call counts as 60 s, so calls 10 to 27 give 1080 and calls 5 and 6 give 120. They
    // all lie in the first pass, which has indexes 0 to 61.
    EXPECT_EQ(results.m_nExclusionOutage, 18 * 60);
    EXPECT_EQ(results.m_nDetectionOutage, 2 * 60);
    EXPECT_EQ(results.m_nNavigationOutage, 0);
    EXPECT_FLOAT_EQ(results.m_fWorstProtectionLevel, 3.25f);
    EXPECT_EQ(results.m_bCleared, 0);  // 18 > 20 * 6 / 7
}

TEST_F(GpsEngine, NonOceanicStretchRestartsRunsAndAddsItsFlyingTime)
{
    // W0-W1 oceanic, W1-W2 not (flown at its own speed without steps), W2-W3 oceanic.
    MakeRoute({190000.0, 190000.0, 190000.0}, 100);
    route.GetWaypoint(1).m_bOceanic = 0;
    g_answer = [](std::size_t, PredictionResultBlock& b) {
        b.exclusionAvailable = 0;
        return 0;
    };
    ASSERT_EQ(Run(9), 1);
    // One stretch: the waypoint and 61 steps; an outage never spans the gap.
    EXPECT_EQ(results.m_nExclusionOutage, 62 * 60);
    const double t0 = StepTime(departure);
    ASSERT_GT(g_steps.size(), 63u);
    // After 61 minutes the part-minute is dropped; W1-W2 takes 3693 s at 100 kt.
    EXPECT_DOUBLE_EQ(g_steps[62].time, t0 + 61 * 60 + 3693);
    // Call 62 is at W2, 7353 s after departure: 3660 for the minute steps and 3693 for 190000 m at
    // 51.44 m/s in whole seconds. The 1713 m between the last step and W1 add no time.
    EXPECT_NEAR(g_steps[62].lon, 380000.0 / kA, 1e-10);
}

TEST_F(GpsEngine, ShortLegCarriesItsSecondsIntoTheNextLeg)
{
    // 1000 m at 100 kt: 19 s, no step; the next leg's first step comes after
    // the rest of that minute (41 s, 2109.2 m past W1).
    MakeRoute({1000.0, 190000.0}, 100);
    ASSERT_EQ(Run(6), 1);
    const double t0 = StepTime(departure);
    ASSERT_GT(g_steps.size(), 2u);
    EXPECT_DOUBLE_EQ(g_steps[0].time, t0);
    EXPECT_DOUBLE_EQ(g_steps[1].time, t0 + 60);
    // 1000 / 51.44 is 19.4, cut to 19 whole seconds; the other 41 give 2109.2 m, so step 1 lies
    // 3109.2 m from W0. No call is made at W1 itself.
    EXPECT_NEAR(g_steps[1].lon, (1000.0 + 41 * 100 * 1852.0 / 3600.0) / kA, 1e-10);
}

// The error model is 0 for types 6 to 9 because the helper passes saOff as 0; with 1 the first
// test gets 1 for type 8. A mask of -1 has all bits set, which goes with a satellite count of 0.
TEST_F(GpsEngine, LibraryGetsEmptyGlonassAndSbasAlmanacsAndAllSetMasks)
{
    MakeRoute({190000.0}, 100);
    const struct {
        int type, mode, errorModel, maskAngle;
    } cases[] = {{6, 1, 0, 2}, {7, 1, 0, 2}, {8, 1, 0, 2}, {9, 1, 0, 2}, {11, 0, 2, 5}};
    for (const auto& c : cases) {
        g_ini.clear();
        g_steps.clear();
        ASSERT_EQ(Run(c.type), 1) << c.type;
        ASSERT_EQ(g_ini.size(), 1u);
        EXPECT_EQ(g_ini[0].mode, c.mode) << c.type;
        EXPECT_EQ(g_ini[0].errorModel, c.errorModel) << c.type;
        EXPECT_EQ(g_ini[0].maskAngle, c.maskAngle) << c.type;
        EXPECT_EQ(g_ini[0].gpsCount, 31);
        EXPECT_EQ(g_ini[0].gloCount, 0) << c.type;
        EXPECT_EQ(g_ini[0].sbasCount, 0) << c.type;
        ASSERT_FALSE(g_steps.empty());
        for (const StepCall& step : g_steps) {
            EXPECT_EQ(step.glo, -1);
            EXPECT_EQ(step.sbas, -1);
        }
    }
}

TEST_F(GpsEngine, FailedStepStopsTheRunAfterOneMessage)
{
    MakeRoute({190000.0}, 100);
    CFakeProgress progress;
    // The tenth call fails. The engine must not make an eleventh, and must still close the
    // progress window it opened.
    g_answer = [](std::size_t n, PredictionResultBlock&) { return n == 9 ? 2 : 0; };
    EXPECT_EQ(Run(8, &progress), 0);
    EXPECT_EQ(g_steps.size(), 10u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Unable to run prediction, insufficient number of sats - check excluded satellites.");
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(GpsEngine, CancelInTheThirdPassMakesNoReport)
{
    MakeRoute({190000.0}, 100);
    CFakeProgress progress;
    // Call 119 is the fifth of the third pass: the first has 62 calls and the second 52, each with
    // the one at W0.
    progress.cancelAt = 62 + 52 + 5;  // inside the third pass
    EXPECT_EQ(Run(8, &progress), 0);
    // The range is 257, the minute steps alone, without the call at W0 that begins each of the six
    // passes.
    EXPECT_EQ(progress.range, 61u + 51 + 43 + 38 + 34 + 30);
    EXPECT_EQ(g_steps.size(), std::size_t(progress.cancelAt));
    EXPECT_EQ(progress.closed, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GpsEngine, RefusalsAndTypesWithoutComputation)
{
    MakeRoute({190000.0}, 100);
    g_iniResult = 0;
    EXPECT_EQ(Run(8), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Unable to run prediction, insufficient number of sats - check excluded satellites.");
    g_iniResult = 1;
    EXPECT_EQ(Run(10), 0);
    EXPECT_EQ(Run(12), 0);
    EXPECT_EQ(Run(0), 0);
    // g_steps is not cleared between these runs, so its being empty covers the refused
    // initialisation and the three types alike.
    EXPECT_TRUE(g_steps.empty());
    // No oceanic leg long enough for a step: 1 with zero results.
    MakeRoute({1000.0}, 100);
    route.GetWaypoint(0).m_bOceanic = 0;
    EXPECT_EQ(Run(8), 1);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(results.m_nExclusionOutage, 0);
}

TEST_F(GpsEngine, MissingLibraryAndMissingExport)
{
    MakeRoute({190000.0}, 100);
    // The input is built by hand because the run helper would install the fakes, and here the
    // engine has to look for a library itself.
    input = std::make_unique<CGpsPredictionInput>(&route, &almanac, &sats, departure, 20.0, 8);
    CGpsPredictionEngine missing;
    missing.SetLibraryFolder("/nonexistent/folder");
    // The system's search could still find one: only a failure is checked.
    if (missing.Run(input.get(), &results) == 0) {
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text.rfind(CPredictionLibrary::kMissingText, 0), 0u);
    }
    boxes.Clear();
    CFakeProgress progress;
    CGpsPredictionEngine stub;
    stub.SetLibraryFolder(NAVORIX_STUB_DIR);
    stub.SetProgress(&progress);
    EXPECT_EQ(stub.Run(input.get(), &results), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_NE(boxes.Boxes()[0].text.find("fnComputePos"), std::string::npos);
    // Holds whether or not the window was opened before the failure; it just must not stay open.
    EXPECT_EQ(progress.closed, progress.opened);
}

// A route without a leg gets one call in total and not one for each speed, though 400 kt would
// allow eleven passes.
TEST_F(GpsEngine, SingleWaypointComputesOnce)
{
    route = CGpsRoute();
    route.AddWaypoint("ONLY", CLat(0.1), CLon(0.2), 1);
    route.GetWaypoint(0).m_nGroundSpeed = 400;
    ASSERT_EQ(Run(8), 1);
    ASSERT_EQ(g_steps.size(), 1u);
    EXPECT_DOUBLE_EQ(g_steps[0].lat, 0.1);
    // Not oceanic: nothing to compute, and no fault.
    route.GetWaypoint(0).m_bOceanic = 0;
    g_steps.clear();
    EXPECT_EQ(Run(8), 1);
    EXPECT_TRUE(g_steps.empty());
}

// Checks two limits on both sides of the almanac's time: one week for the return value, five weeks
// for the out parameter. At 2.5 weeks the first is 0 and the second still 1. five starts at -1,
// which no case expects, so a value that was never written shows up.
TEST_F(GpsEngine, AlmanacAge)
{
    // The almanac's time of applicability: week 38 + 2048, toa 503808.
    const CTime toa(kUnixGpsEpoch + (38 + 2048) * kWeek + 503808);
    const struct {
        double weeks;
        int within1, within5;
    } cases[] = {{0.0, 1, 1}, {0.9, 1, 1}, {-0.9, 1, 1}, {2.5, 0, 1}, {-2.5, 0, 1}, {6.0, 0, 0}};
    for (const auto& c : cases) {
        departure = toa + static_cast<std::int64_t>(c.weeks * double(kWeek));
        CGpsPredictionInput in(&route, &almanac, &sats, departure, 20.0, 8);
        in.SetStartTime(departure);
        CGpsPredictionEngine engine;
        std::int32_t five = -1;
        EXPECT_EQ(engine.CheckAlmanacAge(&almanac, &in, five), c.within1) << c.weeks;
        EXPECT_EQ(five, c.within5) << c.weeks;
    }
}

TEST_F(GpsEngine, BuiltInPathLeavesOutSatellitesTheAlmanacLacks)
{
    // An almanac without satellite 7: the built-in computation runs and its
    // mask has bit 6 set whatever the exclusion setting says.
    std::vector<YumaSatellite> sats31 = GpsConstellation(31);
    sats31.erase(sats31.begin() + 6);
    std::ofstream(dir.File("no7.alm")) << YumaText(sats31);
    ASSERT_EQ(almanac.ReadFile(dir.File("no7.alm")) & 0xFFFF, 0u);
    MakeRoute({190000.0}, 400);
    ASSERT_EQ(Run(5), 1);
    EXPECT_TRUE(g_steps.empty());  // no library step
    EXPECT_EQ(results.m_nNavigationOutage, 0);
    double position[3];
    // The function takes only a satellite number, so it reads state kept outside its arguments.
    // Finding satellite 8 shows that the later satellites kept their numbers when record 7 went.
    EXPECT_FALSE(GetRaimSatellitePosition(7, position));
    EXPECT_TRUE(GetRaimSatellitePosition(8, position));
}
