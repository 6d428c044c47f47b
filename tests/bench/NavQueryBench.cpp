#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchNavSet.h"
#include "BenchSupport.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "foundation/DoubleArray.h"
#include "foundation/LatOrLon.h"
#include "support/TempDir.h"

// The navigation set's lookups on the large builder-made database (200,000
// waypoints, 20,000 navaids and NDBs, 30,000 airports over ten regions),
// loaded through the set: FindKey by identifier and position (every point
// member, or one member by type code), identifier listings, nearest lists
// and lists within a radius. The identifier lookups are set against a scan
// of every point record, the cost they must stay well below.
namespace {
constexpr std::uint32_t kPointMask = 0x81F;

struct Sample {
    std::string id;
    CDbLatLon lat, lon;
    std::uint16_t type;
};

struct Loaded {
    CTempDir dir;
    CJeppesenDBSet set;
    std::vector<Sample> samples;  // spread over every point member
    int records = 0;
    Loaded()
    {
        std::string error;
        if (!LoadLargeNavSet(CLargeNavDbSpec(), dir.Path(), set, error))
            throw std::runtime_error(error);
        std::mt19937 rng(11);
        for (int m = 0; m < set.GetDatabaseCount(); ++m) {
            const CBaseDatabase* db = set.GetDatabaseAt(m);
            if (!set.IsTypeInMask(db->GetDBType(), kPointMask) || db->GetRecordCount() == 0)
                continue;
            records += db->GetRecordCount();
            std::uniform_int_distribution<int> pick(0, db->GetRecordCount() - 1);
            for (int k = 0; k < 200; ++k) {
                const CBaseDBRec* rec = db->GetRecordPtr(pick(rng));
                Sample sample{rec->GetID(), {}, {}, db->GetDBType()};
                rec->GetDbLat(sample.lat);
                rec->GetDbLon(sample.lon);
                samples.push_back(sample);
            }
        }
        std::shuffle(samples.begin(), samples.end(), rng);
    }
};

Loaded& Data()
{
    static Loaded data;
    return data;
}

// Over every point member in member order, stopping at the first hit.
void BM_FindKeyByMask(benchmark::State& state)
{
    Loaded& d = Data();
    std::size_t next = 0;
    benchmark::IterationCount found = 0;
    for (auto _ : state) {
        const Sample& s = d.samples[next++ % d.samples.size()];
        const CVkrDatabaseKey key = d.set.FindKey(s.id, s.lat, s.lon, kPointMask, 0);
        found += key.IsNull(0) ? 0 : 1;
        benchmark::DoNotOptimize(key.m_nPart[1]);
    }
    if (found != state.iterations())
        state.SkipWithError("a lookup missed its record");
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = d.records;
}
BENCHMARK(BM_FindKeyByMask);

// In the one member of a type code.
void BM_FindKeyByType(benchmark::State& state)
{
    Loaded& d = Data();
    std::size_t next = 0;
    for (auto _ : state) {
        const Sample& s = d.samples[next++ % d.samples.size()];
        const CVkrDatabaseKey key = d.set.FindKey(s.id, s.lat, s.lon, 0, s.type);
        benchmark::DoNotOptimize(key.m_nPart[1]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKeyByType);

// Every record with the identifier in every point member.
void BM_ListMatchingKeys(benchmark::State& state)
{
    Loaded& d = Data();
    std::size_t next = 0;
    for (auto _ : state) {
        CStringArray names;
        CKeyList keys;
        d.set.ListMatchingKeys(d.samples[next++ % d.samples.size()].id, kPointMask, names, keys);
        benchmark::DoNotOptimize(keys.GetSize());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListMatchingKeys);

// What a lookup without the sorted order would cost: every point record's
// identifier compared.
void BM_ScanAllPointsById(benchmark::State& state)
{
    Loaded& d = Data();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& id = d.samples[next++ % d.samples.size()].id;
        int hits = 0;
        for (int m = 0; m < d.set.GetDatabaseCount(); ++m) {
            const CBaseDatabase* db = d.set.GetDatabaseAt(m);
            if (!d.set.IsTypeInMask(db->GetDBType(), kPointMask))
                continue;
            for (int i = 0; i < db->GetRecordCount(); ++i)
                hits += db->GetRecordPtr(i)->GetID() == id ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanAllPointsById)->Unit(benchmark::kMillisecond);

// The nearest n points of every point member.
void BM_ListNearby(benchmark::State& state)
{
    Loaded& d = Data();
    const int n = static_cast<int>(state.range(0));
    CRandomPlaces places(5, 179.0);
    for (auto _ : state) {
        CDoubleArray distances;
        CKeyList keys;
        EmptyNearestList(n, distances, keys);
        const CBenchPlace at = places.Next();
        d.set.ListNearby(at.lat, at.lon, kPointMask, distances, keys);
        benchmark::DoNotOptimize(distances.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListNearby)->Arg(10)->Arg(99)->Unit(benchmark::kMillisecond);

// The same lists from a scan of every record of every point member, the
// cost the members' grids save.
void BM_ListNearbyByScan(benchmark::State& state)
{
    Loaded& d = Data();
    const int n = static_cast<int>(state.range(0));
    CRandomPlaces places(5, 179.0);
    for (auto _ : state) {
        CDoubleArray distances;
        CKeyList keys;
        EmptyNearestList(n, distances, keys);
        const CBenchPlace at = places.Next();
        for (int m = 0; m < d.set.GetDatabaseCount(); ++m) {
            const CBaseDatabase* db = d.set.GetDatabaseAt(m);
            if (d.set.IsTypeInMask(db->GetDBType(), kPointMask))
                ListNearestPoints(*db, at.lat, at.lon, CVkrDatabaseKey(m, -1, -1, -1, -1, 3), distances, keys,
                                  nullptr);
        }
        benchmark::DoNotOptimize(distances.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListNearbyByScan)->Arg(99)->Unit(benchmark::kMillisecond);

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The first nearest list of 99 after a load, which builds the members'
// grids, against the load itself (load_ms; build_share = first list / load).
void BM_FirstListNearbyAfterLoad(benchmark::State& state)
{
    Loaded& d = Data();
    CRandomPlaces places(3, 179.0);
    double load = 0, first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            CJeppesenDBSet set;
            int cancel = 0;
            const double t0 = ThreadSeconds();
            if (set.LoadDirectory(d.dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0)
                state.SkipWithError("load failed");
            const double t1 = ThreadSeconds();
            state.ResumeTiming();
            CDoubleArray distances;
            CKeyList keys;
            EmptyNearestList(99, distances, keys);
            const CBenchPlace at = places.Next();
            set.ListNearby(at.lat, at.lon, kPointMask, distances, keys);
            benchmark::DoNotOptimize(distances.GetAt(0));
            const double t2 = ThreadSeconds();
            state.PauseTiming();
            load += t1 - t0;
            first += t2 - t1;
        }
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / runs * 1e3;
    state.counters["first_ms"] = first / runs * 1e3;
    state.counters["build_share"] = load > 0 ? first / load : 0;
}
BENCHMARK(BM_FirstListNearbyAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every point within 50 nm.
void BM_ListKeysInRange(benchmark::State& state)
{
    Loaded& d = Data();
    CRandomPlaces places(7, 179.0);
    std::int64_t listed = 0;
    for (auto _ : state) {
        CStringArray names;
        CKeyList keys;
        const CBenchPlace at = places.Next();
        d.set.ListKeysInRange(at.lat, at.lon, kPointMask, 50 * 1852.0, names, keys);
        listed += keys.GetSize();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["listed"] =
        benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListKeysInRange)->Unit(benchmark::kMillisecond);
}  // namespace
