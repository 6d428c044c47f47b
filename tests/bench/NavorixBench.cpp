// Cost of one prediction step: the library's fnComputePos and the built-in
// RAIM computation, each over a day of one-minute epochs at one site.

#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/RaimComputation.h"
#include "navorix/Exports.h"
#include "support/TempDir.h"

namespace {

constexpr int kEpochs = 1440;
constexpr double kStart = 503808.0;
constexpr double kLat = 0.8, kLon = -1.2;

void BM_fnComputePos(benchmark::State& state)
{
    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    fnIniWAAS_10(gps.data(), 31, 2, nullptr, 0, nullptr, 0, static_cast<std::int32_t>(state.range(0)), 1, 2);
    unsigned char block[364];
    for (auto _ : state) {
        for (int i = 0; i < kEpochs; ++i)
            benchmark::DoNotOptimize(
                fnComputePos(kStart + 60.0 * i, 2, 38, kLat, kLon, 6096.0, 0, -1, -1, block));
    }
    state.SetItemsProcessed(state.iterations() * kEpochs);
}
BENCHMARK(BM_fnComputePos)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ComputeRaimAvailability(benchmark::State& state)
{
    CTempDir dir;
    std::ofstream(dir.File("gps.txt")) << YumaText(GpsConstellation(31));
    CAlmanac almanac;
    almanac.ReadFile(dir.File("gps.txt"));
    CRaimSatelliteTable table;
    BuildRaimSatelliteTable(almanac, table);
    CRaimStep step{};
    step.latitude = kLat;
    step.longitude = kLon;
    step.height = 6096.0;
    CRaimResult result{};
    for (auto _ : state) {
        for (int i = 0; i < kEpochs; ++i) {
            step.time = kStart + 60.0 * i;
            benchmark::DoNotOptimize(ComputeRaimAvailability(&step, &table, 0, &result));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEpochs);
}
BENCHMARK(BM_ComputeRaimAvailability)->Unit(benchmark::kMillisecond);

}  // namespace
