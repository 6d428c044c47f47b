// One GPS availability prediction along a 12-hour oceanic route: every
// speed pass of the engine (offsets -100 to +100 knots in steps of 20 for
// a 450-knot route), one-minute steps, through the prediction library
// opened from the program's folder, and through the built-in computation.

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "../gps/AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "settings/SatBlackball.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr int kGroundSpeed = 450;

// Along the equator from 170 W to 80 W: 90 degrees, 5,400 nm, 12 hours at
// 450 knots; every waypoint oceanic.
void BuildRoute(CGpsRoute& route)
{
    for (int lon = -170; lon <= -80; lon += 10) {
        char id[8];
        std::snprintf(id, sizeof id, "00%03dW", -lon);
        route.AddWaypoint(id, CLat(0.0), CLon(lon * kDeg), 1);
    }
    for (int i = 0; i < route.GetWaypointCount(); ++i)
        route.GetWaypoint(i).m_nGroundSpeed = kGroundSpeed;
    route.SetName("EQ PACIFIC");
}

// receiver type: 8 the library, 3 the built-in computation.
void BM_PredictTwelveHourOceanicRoute(benchmark::State& state)
{
    CScopedTimeZone utc{"UTC"};
    CScriptedMessageBox boxes;
    CTempDir dir;
    std::ofstream(dir.File("gps.alm")) << YumaText(GpsConstellation(31));
    CAlmanac almanac;
    if ((almanac.ReadFile(dir.File("gps.alm")) & 0xFFFF) != 0) {
        state.SkipWithError("almanac not read");
        return;
    }
    CSatBlackball sats;
    sats.SetFlag(2, 1);  // satellite 3 excluded
    CGpsRoute route;
    BuildRoute(route);
    const auto type = static_cast<std::int32_t>(state.range(0));
    std::int64_t steps = 0;
    CGpsPredictionResults results;
    for (auto _ : state) {
        CGpsPredictionInput input(&route, &almanac, &sats, CTime(0), 8.0, type);
        input.SetStartTime(CTime(2020, 1, 3, 16, 0, 0));
        CGpsPredictionEngine engine;
        engine.SetLibraryFolder(NAVORIX_DIR);
        if (engine.Run(&input, &results) != 1) {
            state.SkipWithError("prediction failed");
            return;
        }
        steps = engine.GetStepCount();
        benchmark::DoNotOptimize(results.m_fWorstProtectionLevel);
    }
    state.counters["steps"] = static_cast<double>(steps);
    std::int64_t seconds = 0;
    for (int i = 0; i < route.GetWaypointCount(); ++i)
        seconds += route.GetLegSeconds(i);
    state.counters["hours"] = static_cast<double>(seconds) / 3600.0;
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_PredictTwelveHourOceanicRoute)->Arg(8)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
