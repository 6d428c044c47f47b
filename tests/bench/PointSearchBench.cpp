/*
 * Times several ways of finding waypoints by identifier or position, the loading of saved
 * databases, and two searches over one identifier index. The test data sits in three
 * function-local statics, Data(), Files() and Keys(), each built on its first call, which the
 * benchmarks make before their timed loops. Files() saves the databases held by Data(), so it
 * builds those first and also sets their file name and system type. The random generators have
 * fixed seeds, so the data does not change between runs of one build.
 */
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/IdentIndex.h"
#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "foundation/DoubleArray.h"
#include "foundation/Geodesy.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Point searches over 200,000 enroute waypoints in four regional databases
// of 50,000: lookups by identifier (binary search), exact-position keys,
// nearest lists of 99 and a 50 nm radius, the nearest list against a plain
// scan that solves every distance; and the load of the four member files
// against a plain read of them.
namespace {
constexpr int kRegions = 4;
constexpr int kPerRegion = 50000;

// ids, lats and lons run in parallel: index i names one record in all three. Entries follow the
// order of insertion, so the first kPerRegion belong to the first database added, the next
// kPerRegion to the second, and so on.
struct Waypoints {
    CDatabaseSet set;
    std::vector<std::string> ids;  // every identifier, for lookups
    std::vector<CDbLatLon> lats, lons;
    Waypoints()
    {
        std::mt19937 rng(2024);
        std::uniform_int_distribution<int> letter(0, 25);
        std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-180.0, 180.0);
        for (int r = 0; r < kRegions; ++r) {
            std::vector<std::string> names;
            for (int i = 0; i < kPerRegion; ++i) {
                std::string id(5, 'A');
                for (char& c : id)
                    c = static_cast<char>('A' + letter(rng));
                names.push_back(id);
            }
            // Binary search needs the records in identifier order, so names are sorted before any
            // record is added. Duplicates stay in: 26^5 is 11,881,376 identifiers, so 50,000 draws
            // give about 105 equal pairs per region.
            std::sort(names.begin(), names.end());
            auto db = std::make_unique<CJeppEnrouteDB>();
            // Gives each region its own type: 0x14, 0x24, 0x34 and 0x44.
            db->SetDBType(static_cast<std::uint16_t>(0x10 * (r + 1) + 4));
            for (const std::string& id : names) {
                CJeppEnrouteRec rec;
                rec.m_point.SetID(id);
                rec.m_point.m_lat = CDbLatLon(lat(rng) * kBenchDeg);
                rec.m_point.m_lon = CDbLatLon(lon(rng) * kBenchDeg);
                db->AddRecord(rec);
                ids.push_back(id);
                lats.push_back(rec.m_point.m_lat);
                lons.push_back(rec.m_point.m_lon);
            }
            set.AddDatabase(std::move(db));
        }
    }
};

Waypoints& Data()
{
    static Waypoints w;
    return w;
}

constexpr std::uint32_t kEnrouteMask = 8;

void BM_ListMatchingKeys(benchmark::State& state)
{
    Waypoints& w = Data();
    std::size_t next = 0;
    for (auto _ : state) {
        CStringArray texts;
        CKeyList keys;
        const std::string& id = w.ids[next];
        // 7919 shares no factor with 200,000, so the walk reaches every identifier before it
        // repeats, in jumps that avoid neighbouring records. Step 26 would be 205,894 and wraps to
        // 5,894.
        next = (next + 7919) % w.ids.size();
        // texts and keys are passed to all four databases in turn, so one counted item is a lookup
        // across the whole set, not in one member.
        for (int m = 0; m < w.set.GetDatabaseCount(); ++m)
            w.set.GetDatabase(m)->ListMatchingKeys(id, CVkrDatabaseKey(m, -1, -1, -1, -1, 3), texts, keys);
        benchmark::DoNotOptimize(keys.GetSize());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListMatchingKeys);

// The binary search alone, in one database of 50,000.
void BM_BinarySearchByIdent(benchmark::State& state)
{
    Waypoints& w = Data();
    const CBaseDatabase* db = w.set.GetDatabase(0);
    std::size_t next = 0;
    for (auto _ : state) {
        // Both bounds are inclusive, hence the count minus 1.
        const int i = db->BinarySearchByIdent(w.ids[next], 0, db->GetRecordCount() - 1);
        // Wrapping at kPerRegion, not at ids.size(), keeps next within the identifiers of the
        // first database, so each search is for one that was added there.
        next = (next + 7919) % kPerRegion;
        benchmark::DoNotOptimize(i);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BinarySearchByIdent);

void BM_FindKey(benchmark::State& state)
{
    Waypoints& w = Data();
    std::size_t next = 0;
    for (auto _ : state) {
        // Identifier and position come from the same index, so each query describes a record that
        // was added.
        const CVkrDatabaseKey key = w.set.FindKey(w.ids[next], w.lats[next], w.lons[next], kEnrouteMask, 0);
        next = (next + 7919) % w.ids.size();
        benchmark::DoNotOptimize(key.m_nPart[1]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKey);

void BM_ListNearby99(benchmark::State& state)
{
    Waypoints& w = Data();
    // Built with the same arguments as in BM_Nearest99FullScan, to keep the two figures
    // comparable.
    CRandomPlaces places(5, 180.0);
    for (auto _ : state) {
        CDoubleArray distances;
        CKeyList keys;
        // A new list for each place, so that no distance from one place carries into the next.
        // This setup is part of the timed work; index 98, read below, is the last of the 99 slots.
        EmptyNearestList(99, distances, keys);
        const CBenchPlace at = places.Next();
        w.set.ListNearby(at.lat, at.lon, kEnrouteMask, distances, keys);
        benchmark::DoNotOptimize(distances.GetAt(98));
    }
    // Counts all 200,000 records per iteration, however many the search really looks at, so the
    // rate can be set beside that of the full scan.
    state.counters["records"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRegions * kPerRegion, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListNearby99)->Unit(benchmark::kMillisecond);

// The same list from every ellipsoidal distance, for comparison.
void BM_Nearest99FullScan(benchmark::State& state)
{
    Waypoints& w = Data();
    CRandomPlaces places(5, 180.0);
    // Allocated once, outside the timing. The selection below leaves it reordered, which does no
    // harm because the next pass overwrites every entry.
    std::vector<double> all(w.ids.size());
    for (auto _ : state) {
        const CBenchPlace at = places.Next();
        const double lat0 = at.lat.GetRadians(), lon0 = at.lon.GetRadians();
        for (std::size_t i = 0; i < all.size(); ++i) {
            double course = 0;
            GetCourseDistance(lat0, lon0, w.lats[i].GetRadians(), w.lons[i].GetRadians(), course, all[i]);
        }
        // Puts the 99th smallest distance at index 98 with the smaller ones before it in no order,
        // which costs less than a full sort. Unlike ListNearby, this pass keeps no keys.
        std::nth_element(all.begin(), all.begin() + 98, all.end());
        benchmark::DoNotOptimize(all[98]);
    }
    state.counters["records"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRegions * kPerRegion, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Nearest99FullScan)->Unit(benchmark::kMillisecond);

void BM_WithinDistance50nm(benchmark::State& state)
{
    Waypoints& w = Data();
    CRandomPlaces places(9, 180.0);
    for (auto _ : state) {
        CStringArray texts;
        CKeyList keys;
        const CBenchPlace at = places.Next();
        // The radius is in metres: 50 * 1852 = 92,600. The results of the four databases gather in
        // the same two lists.
        for (int m = 0; m < w.set.GetDatabaseCount(); ++m)
            w.set.GetDatabase(m)->ListWithinDistance(at.lat, at.lon, CVkrDatabaseKey(m, -1, -1, -1, -1, 3),
                                                     50 * 1852.0, texts, keys);
        benchmark::DoNotOptimize(keys.GetSize());
    }
}
BENCHMARK(BM_WithinDistance50nm)->Unit(benchmark::kMillisecond);

struct MemberFiles {
    // Owns the folder that paths points into, so the files are there as long as this object lives.
    CTempDir dir;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    MemberFiles()
    {
        Waypoints& w = Data();
        for (int m = 0; m < w.set.GetDatabaseCount(); ++m) {
            CBaseDatabase* db = w.set.GetDatabase(m);
            db->SetFileName("ENR.DAT");
            db->SetSystemType(3);
            // Members are numbered from 1. The same m + 1 goes into the save and into
            // MemberFileName, so that each path names the file just written.
            db->SaveFile(dir.Path(), m + 1);
            paths.push_back(dir.File(CBaseDatabase::MemberFileName("ENR.DAT", m + 1)));
        }
        bytes = FileBytes(paths);
    }
};

MemberFiles& Files()
{
    static MemberFiles f;
    return f;
}

// Headers, checksums (CRC-32Q) and all records of the four files.
void BM_LoadEnrouteFiles(benchmark::State& state)
{
    MemberFiles& f = Files();
    // One object takes every file in every iteration, so the cost of replacing earlier contents is
    // in the figure. Its system type is the one the files were saved with.
    CJeppEnrouteDB db;
    db.SetSystemType(3);
    LoadFilesEachIteration(state, f.paths, f.bytes, [&](const std::string& p) {
        return db.LoadFile(p, nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_LoadEnrouteFiles)->Unit(benchmark::kMillisecond);

void BM_PlainReadEnrouteFiles(benchmark::State& state)
{
    // Takes the same paths and byte count as BM_LoadEnrouteFiles, so the gap between the two is
    // the cost of turning bytes into records.
    MemberFiles& f = Files();
    PlainReadEachIteration(state, f.paths, f.bytes);
}
BENCHMARK(BM_PlainReadEnrouteFiles)->Unit(benchmark::kMillisecond);
// The identifier index of a loaded database of 65,535 sorted keys: its
// search (branch-free lower bound inside the key's bucket) against
// std::lower_bound inside the same bucket, to show whether the hand-written
// search earns its place.
struct IdentKeys {
    CIdentIndex index;
    // The indexed keys themselves in shuffled order: every probe is a hit, and successive probes
    // land in unrelated buckets.
    std::vector<std::uint32_t> probes;
    IdentKeys()
    {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> letter(0, 25);
        std::vector<std::uint32_t> keys;
        for (int i = 0; i < 65535; ++i) {
            std::string id(5, 'A');
            for (char& c : id)
                c = static_cast<char>('A' + letter(rng));
            std::uint32_t key = 0;
            CBaseDatabase::IdentKey(id, key);
            keys.push_back(key);
        }
        // Make reads the keys by position through the callback, so they must be in order by then.
        // The shuffle has to stay after it.
        std::sort(keys.begin(), keys.end());
        index.Defer(1);
        index.Make(1, keys.size(), [&keys](std::size_t i, std::uint32_t& k) {
            k = keys[i];
            return true;
        });
        std::shuffle(keys.begin(), keys.end(), rng);
        probes = std::move(keys);
    }
};

IdentKeys& Keys()
{
    static IdentKeys k;
    return k;
}

void BM_IdentIndexFind(benchmark::State& state)
{
    const IdentKeys& k = Keys();
    const int last = static_cast<int>(k.index.Keys().size()) - 1;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.index.Find(k.probes[next], 0, last));
        // A compare instead of a remainder keeps a division out of a very short timed loop. Steps
        // of one are enough, as the probes are already shuffled.
        next = next + 1 == k.probes.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentIndexFind);

void BM_IdentIndexLowerBound(benchmark::State& state)
{
    const IdentKeys& k = Keys();
    const std::vector<std::uint32_t>& keys = k.index.Keys();
    const std::vector<std::uint32_t>& buckets = k.index.Buckets();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::uint32_t key = k.probes[next];
        // The high bits of the key choose the bucket, and two neighbouring entries of buckets give
        // its half-open range: with 10 and 14, positions 10 to 13 are searched. An empty bucket
        // has equal entries and yields -1.
        const std::size_t b = key >> CIdentIndex::kBucketShift;
        const auto begin = keys.begin() + buckets[b], end = keys.begin() + buckets[b + 1];
        auto it = std::lower_bound(begin, end, key);
        // lower_bound stops at the first key not less than the probe, which may be end or a larger
        // key. end is tested first because it must not be dereferenced. Among equal keys the first
        // position is reported.
        int found = it != end && *it == key ? static_cast<int>(it - keys.begin()) : -1;
        benchmark::DoNotOptimize(found);
        next = next + 1 == k.probes.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentIndexLowerBound);
}  // namespace
