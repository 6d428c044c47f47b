/*
 * Times the program's geodesic routines, GetCourseDistance and ComputeDestination, with
 * GeographicLib's inverse as the yardstick. Two small benchmarks call one routine per iteration on
 * fixed inputs; the two world-pair benchmarks run through one shared table per iteration, so their
 * times compare directly. Each hands its results to DoNotOptimize, since otherwise the compiler
 * could drop the calls being measured.
 */
#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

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
        // The index cycles 0, 1, 2, 0, so the reported time is a mean over the three lines,
        // including the degree conversions below.
        const double* l = lines[i++ % 3];
        double course = 0, distance = 0;
        GetCourseDistance(l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg, course, distance);
        benchmark::DoNotOptimize(course);
        benchmark::DoNotOptimize(distance);
    }
}
BENCHMARK(BM_VincentyInverse);

// 2 million pairs spread over the whole earth (uniform by area), the same
// for both methods, in the units each takes.
struct Pairs {
    std::vector<double> radians, degrees;  // lat1, lon1, lat2, lon2 per pair
};
const Pairs& WorldPairs()
{
    // Built once, on the first call. Both callers take their reference before the timing loop, so
    // generating the points is not timed.
    static const Pairs pairs = [] {
        constexpr std::size_t kCount = 2'000'000;
        Pairs p;
        p.radians.reserve(4 * kCount);
        p.degrees.reserve(4 * kCount);
        std::mt19937_64 rng(20261214);
        std::uniform_real_distribution<double> z(-1.0, 1.0), lon(-180.0, 180.0);
        // Counts points, not pairs: 4,000,000 points of two values fill the 4 * kCount reserved,
        // and points 2k and 2k + 1 form pair k.
        for (std::size_t i = 0; i < 2 * kCount; ++i) {
            // The sine of the latitude is drawn evenly, which gives equal areas equal chances: z =
            // 0.5 becomes 30 degrees, so half the points lie within 30 degrees of the equator.
            const double latDeg = std::asin(z(rng)) / kDeg, lonDeg = lon(rng);
            p.degrees.push_back(latDeg);
            p.degrees.push_back(lonDeg);
            p.radians.push_back(latDeg * kDeg);
            p.radians.push_back(lonDeg * kDeg);
        }
        return p;
    }();
    return pairs;
}

// The program's inverse (Vincenty) and GeographicLib's (Karney) over the
// same pairs; time per pair.
void BM_InverseWorldPairs_Vincenty(benchmark::State& state)
{
    const std::vector<double>& r = WorldPairs().radians;
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < r.size(); i += 4) {
            double course = 0, distance = 0;
            GetCourseDistance(r[i], r[i + 1], r[i + 2], r[i + 3], course, distance);
            sum += distance + course;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.size() / 4));
}
BENCHMARK(BM_InverseWorldPairs_Vincenty)->Unit(benchmark::kMillisecond);

void BM_InverseWorldPairs_GeographicLib(benchmark::State& state)
{
    const std::vector<double>& d = WorldPairs().degrees;
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < d.size(); i += 4) {
            double distance = 0, azi1 = 0, azi2 = 0;
            wgs84.Inverse(d[i], d[i + 1], d[i + 2], d[i + 3], distance, azi1, azi2);
            // A sum of unlike quantities, used only to make every result count.
            sum += distance + azi1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.size() / 4));
}
BENCHMARK(BM_InverseWorldPairs_GeographicLib)->Unit(benchmark::kMillisecond);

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
