#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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
constexpr double kDeg = 0.017453292519943295;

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
        CLargeNavDbSpec spec;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        if (!WriteNavDbFolder(desc, dir.Path(), error))
            throw std::runtime_error(error);
        int cancel = 0;
        if (set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0)
            throw std::runtime_error("load failed");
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
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lat(-55.0, 65.0), lon(-179.0, 179.0);
    for (auto _ : state) {
        CDoubleArray distances;
        CKeyList keys;
        for (int i = 0; i < n; ++i) {
            distances.Add(DBL_MAX);
            keys.Add(CVkrDatabaseKey());
        }
        d.set.ListNearby(CLat(lat(rng) * kDeg), CLon(lon(rng) * kDeg), kPointMask, distances, keys);
        benchmark::DoNotOptimize(distances.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListNearby)->Arg(10)->Arg(99)->Unit(benchmark::kMillisecond);

// Every point within 50 nm.
void BM_ListKeysInRange(benchmark::State& state)
{
    Loaded& d = Data();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-55.0, 65.0), lon(-179.0, 179.0);
    std::int64_t listed = 0;
    for (auto _ : state) {
        CStringArray names;
        CKeyList keys;
        d.set.ListKeysInRange(CLat(lat(rng) * kDeg), CLon(lon(rng) * kDeg), kPointMask, 50 * 1852.0, names,
                              keys);
        listed += keys.GetSize();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["listed"] =
        benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListKeysInRange)->Unit(benchmark::kMillisecond);
}  // namespace
