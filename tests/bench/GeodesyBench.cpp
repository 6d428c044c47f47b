#include <benchmark/benchmark.h>
#include <numbers>

#include "foundation/Geodesy.h"

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;

// Alternates a short line, a continental one and an ocean crossing.
void BM_VincentyInverse(benchmark::State& state)
{
    const double lines[][4] = {
        {49.0097, 2.5479, 50.0379, 8.5622},
        {40.6413, -73.7781, 33.9416, -118.4085},
        {-33.9399, 151.1753, 33.9416, -118.4085},
    };
    std::size_t i = 0;
    for (auto _ : state) {
        const double* l = lines[i++ % 3];
        double course = 0, distance = 0;
        GetCourseDistance(l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg, course, distance);
        benchmark::DoNotOptimize(course);
        benchmark::DoNotOptimize(distance);
    }
}
BENCHMARK(BM_VincentyInverse);

void BM_VincentyDirect(benchmark::State& state)
{
    double lat = 0, lon = 0;
    for (auto _ : state) {
        ComputeDestination(40 * kDeg, -74 * kDeg, lat, lon, 1.2, 3.5e6);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
    }
}
BENCHMARK(BM_VincentyDirect);
}  // namespace
