#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchChild.h"
#include "BenchSupport.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "NavDbBuilder.h"
#include "NavDbOurAirports.h"
#include "foundation/Geodesy.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/File.h"
#include "support/CountingHeap.h"
#include "support/TempDir.h"

// Loading a navigation database with every check, and destroying it, set
// against a warm read() of the same files whole into a buffer already
// touched (best of three): the reference of every ratio here. Folders: the
// builder's large folder in groups 0, 2 and 3 (200,000 waypoints, 20,000
// navaids and NDBs, 30,000 airports with two runways each, over ten
// regions), and a world-scale folder made from the public world lists of
// airports, runways and navaids when they are at hand ($MDN_WORLD_LISTS,
// else ../shared/data/ourairports beside the source tree) with 200,000
// synthetic waypoints, else the large folder of group 2.
//
// BM_LoadDirectory loads again and again in one process (a warm heap).
// Counters (per load): read_ms, load_ms, ratio = load / read, destroy_ms
// in processor time of the thread (the machine may be shared), wall_ratio
// the same ratio in elapsed time; file_MB; live_MB the memory the loaded
// set keeps (heap and large blocks), also per file byte (live_x); faults
// the minor page faults of one load.
//
// BM_FreshLoad runs each load in a new process, as a user meets it: the
// program starts itself again with --fresh-load, twice an iteration. The
// first child loads and destroys the set; the second loads, makes the first
// nearest list of 99 points, the first identifier search, the first runway
// list and the first plain-name search, then destroys the set. Each child
// first takes its own warm read. Argument 2 switches transparent huge pages
// off in the children (prctl PR_SET_THP_DISABLE), so that the figures show
// what the load touches. Counters (processor time of the thread):
//   read_ms             the warm read, best of three
//   load_ms, destroy_ms the first child's load and destruction
//   load_ratio          (load + destroy) / read
//   copy_ms, copy_ratio a private copy of the files into fresh pages (the
//                       fewest faults a load that keeps the bytes takes),
//                       and (load + destroy) / that copy
//   use_ms              the second child's first uses together; nearest_ms,
//                       ident_ms, runway_ms, name_ms each of them
//   use_destroy_ms      the second child's destruction after use
//   use_ratio           (load + first uses + destroy) / read, second child
//   load_x, kept_x      heap and large blocks kept after the load and after
//                       the first uses, per file byte
//   faults_load         minor page faults of the first child's load and
//                       destruction; faults_use those of the second child's
//                       load, uses and destruction (pages touched)
//   fresh_nearest_ms    mean of nearest lists of 99 at 50 places not
//                       searched before (after the first uses); its max
//                       fresh_nearest_max_ms

namespace {
constexpr int kWorld = -1;

std::string WorldLists()
{
    if (const char* env = std::getenv("MDN_WORLD_LISTS"))
        return env;
    return std::string(MDN_SOURCE_DIR) + "/../shared/data/ourairports";
}

// What the child searches for: identifiers the folder holds, chosen by the
// parent from the description (picking them from the loaded set would make
// the records before the searches do).
struct FreshQuery {
    std::string ident = "-";
    std::string airport = "-";
    std::string name = "-";
};

struct Folder {
    CTempDir dir;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    std::string what;
    FreshQuery query;
    explicit Folder(int group)
    {
        CNavDbDescription desc;
        std::string error;
        const std::string lists = WorldLists();
        std::error_code ec;
        if (group == kWorld && std::filesystem::exists(lists + "/runways.csv", ec)) {
            std::string text;
            COurAirportsCounts n;
            if (!OurAirportsDescription(lists, 2, 200000, text, error, &n) ||
                !ParseNavDbDescription(text, desc, error))
                throw std::runtime_error(error);
            what = "world lists: " + std::to_string(n.airports) + " airports, " + std::to_string(n.runways) +
                   " runway ends, " + std::to_string(n.navaids + n.ndbs) + " navaids, " +
                   std::to_string(n.waypoints) + " waypoints";
        } else {
            CLargeNavDbSpec spec;
            spec.group = group == kWorld ? 2 : group;
            MakeLargeNavDb(spec, desc);
            what = group == kWorld ? "large folder (no world lists)" : "large folder";
        }
        std::vector<std::string> names;
        if (!WriteNavDbFolder(desc, dir.Path(), error, &names))
            throw std::runtime_error(error);
        // A waypoint and an airport with runways from the middle of their files.
        for (const auto& file : desc.files) {
            const auto count = file->records.size();
            if (file->raw || count == 0)
                continue;
            if (file->kind == CJeppesenDBSet::kindEnroute && query.ident == "-")
                query.ident = file->records[count / 2]->GetID();
            if (file->kind == CJeppesenDBSet::kindRunway && query.airport == "-")
                query.airport = file->airports[count / 2];
        }
        query.name = "INTL";
        for (const auto& n : names) {
            paths.push_back(dir.File(n));
            CFile file(paths.back(), CFile::modeRead);
            bytes += static_cast<std::int64_t>(file.GetLength());
        }
    }
};

Folder& FolderOf(int group)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[group];
    if (!f)
        f = std::make_unique<Folder>(group);
    return *f;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Each iteration: warm read, load, destroy.
void BM_LoadDirectory(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    CWarmRead warm(f.paths);
    warm.ReadAll();
    double readMs = 0, loadMs = 0, destroyMs = 0, wallRead = 0, wallLoad = 0;
    std::int64_t live = 0;
    long faults = 0;
    int members = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = ChildCpuMs();
        warm.ReadAll();
        const double c1 = ChildCpuMs();
        const auto t1 = Clock::now();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const std::int64_t base = LiveBytes();
        auto set = std::make_unique<CJeppesenDBSet>();
        int cancel = 0;
        const auto t2 = Clock::now();
        const double c2 = ChildCpuMs();
        if (set->LoadDirectory(f.dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0)
            state.SkipWithError("load failed");
        const double c3 = ChildCpuMs();
        const auto t3 = Clock::now();
        getrusage(RUSAGE_SELF, &after);
        live = LiveBytes() - base;
        members = set->GetDatabaseCount();
        const double c4 = ChildCpuMs();
        set.reset();
        const double c5 = ChildCpuMs();
        readMs += c1 - c0;
        loadMs += c3 - c2;
        destroyMs += c5 - c4;
        wallRead += Ms(t1 - t0);
        wallLoad += Ms(t3 - t2);
        faults += after.ru_minflt - before.ru_minflt;
    }
    const auto n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(f.bytes) / 1e6;
    state.SetLabel(f.what);
    state.counters["read_ms"] = readMs / n;
    state.counters["load_ms"] = loadMs / n;
    state.counters["ratio"] = readMs > 0 ? loadMs / readMs : 0;
    state.counters["destroy_ms"] = destroyMs / n;
    state.counters["wall_ratio"] = wallRead > 0 ? wallLoad / wallRead : 0;
    state.counters["file_MB"] = mb;
    state.counters["live_MB"] = static_cast<double>(live) / 1e6;
    state.counters["live_x"] = static_cast<double>(live) / static_cast<double>(f.bytes);
    state.counters["faults"] = static_cast<double>(faults) / n;
    state.counters["files"] = static_cast<double>(f.paths.size());
    state.counters["members"] = members;
}
BENCHMARK(BM_LoadDirectory)->Arg(0)->Arg(2)->Arg(3)->Arg(kWorld)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kPointMask = 0x81F;
constexpr std::uint32_t kRunwayMask = 0x4000;
constexpr std::uint32_t kPlainNameMask = 0xE0;

void ListNearest99(const CJeppesenDBSet& set, const CBenchPlace& at)
{
    CDoubleArray distances;
    CKeyList keys;
    EmptyNearestList(99, distances, keys);
    set.ListNearby(at.lat, at.lon, kPointMask, distances, keys);
    benchmark::DoNotOptimize(distances.GetAt(0));
}

// A private copy of the files into pages no one touched before (one fresh
// mapping, a read() of each file into it): the fewest page faults a load
// that keeps the bytes can take. Processor time of the thread, ms.
double FreshCopyMs(const std::vector<std::string>& paths, std::int64_t bytes)
{
    const double t0 = ChildCpuMs();
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return 0;
    auto* to = static_cast<unsigned char*>(map);
    std::size_t at = 0;
    for (const std::string& p : paths) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (ssize_t n = 0; at < size && (n = ::read(fd, to + at, size - at)) > 0;)
            at += static_cast<std::size_t>(n);
        ::close(fd);
    }
    benchmark::DoNotOptimize(to[0]);
    munmap(map, size);
    return ChildCpuMs() - t0;
}

// The child's side: the warm read, one load, the first uses when asked,
// one destruction; the figures on one line of standard output.
int FreshLoadChild(const std::string& folder, bool use, bool thpOff, const FreshQuery& q)
{
    if (thpOff && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0)
        return 2;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) {
            paths.push_back(e.path().string());
            bytes += static_cast<std::int64_t>(e.file_size());
        }
    double readMs = 0;
    {
        CWarmRead read(paths);
        readMs = read.BestOfThreeMs();
    }
    const double copyMs = use ? 0 : FreshCopyMs(paths, bytes);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::int64_t base = LiveBytes();
    const double c0 = ChildCpuMs();
    auto set = std::make_unique<CJeppesenDBSet>();
    int cancel = 0;
    const int status = set->LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
    const double c1 = ChildCpuMs();
    const std::int64_t loadLive = LiveBytes() - base;
    double uses[4] = {0, 0, 0, 0};
    double freshMean = 0, freshMax = 0;
    std::int64_t keptLive = loadLive;
    if (use && status == 0) {
        CRandomPlaces places(3, 179.0);
        double t = ChildCpuMs();
        ListNearest99(*set, places.Next());
        uses[0] = ChildCpuMs() - t;
        t = ChildCpuMs();
        {
            CStringArray texts;
            CKeyList keys;
            set->ListMatchingKeys(q.ident, kPointMask, texts, keys);
            benchmark::DoNotOptimize(keys.GetSize());
        }
        uses[1] = ChildCpuMs() - t;
        t = ChildCpuMs();
        {
            CStringArray texts;
            CKeyList keys;
            set->ListMatchingKeys(q.airport, kRunwayMask, texts, keys);
            int runways = 0;
            if (keys.GetSize() > 0)
                if (const auto* list = dynamic_cast<const CRunwayPDR*>(set->GetRecord(*keys.GetAt(0))))
                    runways = list->GetRunwayCount();
            benchmark::DoNotOptimize(runways);
        }
        uses[2] = ChildCpuMs() - t;
        t = ChildCpuMs();
        {
            CStringArray texts;
            CKeyList keys;
            set->ListMatchingKeys(q.name, kPlainNameMask, texts, keys);
            benchmark::DoNotOptimize(keys.GetSize());
        }
        uses[3] = ChildCpuMs() - t;
        keptLive = LiveBytes() - base;
        CRandomPlaces fresh(77, 179.0);
        const int kFresh = std::getenv("MDN_NO_FRESH") ? 0 : 50;
        for (int i = 0; i < kFresh; ++i) {
            t = ChildCpuMs();
            ListNearest99(*set, fresh.Next());
            const double ms = ChildCpuMs() - t;
            freshMean += ms / std::max(kFresh, 1);
            freshMax = std::max(freshMax, ms);
        }
    }
    const double c2 = ChildCpuMs();
    set.reset();
    const double c3 = ChildCpuMs();
    getrusage(RUSAGE_SELF, &after);
    std::printf("%d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %lld %lld %lld %ld %.4f\n", status, readMs,
                c1 - c0, c3 - c2, uses[0], uses[1], uses[2], uses[3], freshMean, freshMax,
                static_cast<long long>(bytes), static_cast<long long>(loadLive),
                static_cast<long long>(keptLive), after.ru_minflt - before.ru_minflt, copyMs);
    return status == 0 ? 0 : 1;
}

struct FreshFigures {
    int status = -1;
    double readMs = 0, loadMs = 0, destroyMs = 0;
    double uses[4] = {0, 0, 0, 0};
    double freshMean = 0, freshMax = 0;
    long long bytes = 0, loadLive = 0, keptLive = 0;
    long faults = 0;
    double copyMs = 0;
    double UseMs() const { return uses[0] + uses[1] + uses[2] + uses[3]; }
};

// Runs this program again on the folder and reads the child's line.
bool RunFreshChild(const std::string& folder, bool use, bool thpOff, const FreshQuery& q, FreshFigures& out)
{
    std::string text;
    if (!RunThisProgram({"--fresh-load", folder, use ? "use" : "load", thpOff ? "nothp" : "thp", q.ident,
                         q.airport, q.name},
                        text))
        return false;
    return std::sscanf(text.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lld %lld %lld %ld %lf",
                       &out.status, &out.readMs, &out.loadMs, &out.destroyMs, &out.uses[0], &out.uses[1],
                       &out.uses[2], &out.uses[3], &out.freshMean, &out.freshMax, &out.bytes, &out.loadLive,
                       &out.keptLive, &out.faults, &out.copyMs) == 15;
}

void BM_FreshLoad(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    const bool thpOff = state.range(1) != 0;
    double read = 0, load = 0, destroy = 0, useRead = 0, useLoad = 0, use = 0, useDestroy = 0, fresh = 0,
           freshMax = 0, loadRatio = 0, useRatio = 0;
    double uses[4] = {0, 0, 0, 0};
    double loadLive = 0, kept = 0, faultsLoad = 0, faultsUse = 0, copy = 0, copyRatio = 0;
    for (auto _ : state) {
        FreshFigures a, b;
        if (!RunFreshChild(f.dir.Path(), false, thpOff, f.query, a) ||
            !RunFreshChild(f.dir.Path(), true, thpOff, f.query, b)) {
            state.SkipWithError("fresh load failed");
            return;
        }
        read += a.readMs;
        copy += a.copyMs;
        copyRatio += a.copyMs > 0 ? (a.loadMs + a.destroyMs) / a.copyMs : 0;
        load += a.loadMs;
        destroy += a.destroyMs;
        loadRatio += a.readMs > 0 ? (a.loadMs + a.destroyMs) / a.readMs : 0;
        useRead += b.readMs;
        useLoad += b.loadMs;
        use += b.UseMs();
        for (int k = 0; k < 4; ++k)
            uses[k] += b.uses[k];
        useDestroy += b.destroyMs;
        useRatio += b.readMs > 0 ? (b.loadMs + b.UseMs() + b.destroyMs) / b.readMs : 0;
        fresh += b.freshMean;
        freshMax = std::max(freshMax, b.freshMax);
        loadLive += static_cast<double>(a.loadLive);
        kept += static_cast<double>(b.keptLive);
        faultsLoad += static_cast<double>(a.faults);
        faultsUse += static_cast<double>(b.faults);
    }
    const auto n = static_cast<double>(state.iterations());
    const auto bytes = static_cast<double>(f.bytes);
    state.SetLabel(f.what + (thpOff ? ", huge pages off" : ", huge pages as the system has them"));
    state.counters["read_ms"] = read / n;
    state.counters["load_ms"] = load / n;
    state.counters["destroy_ms"] = destroy / n;
    state.counters["load_ratio"] = loadRatio / n;
    state.counters["copy_ms"] = copy / n;
    state.counters["copy_ratio"] = copyRatio / n;
    state.counters["use_read_ms"] = useRead / n;
    state.counters["use_load_ms"] = useLoad / n;
    state.counters["use_ms"] = use / n;
    state.counters["nearest_ms"] = uses[0] / n;
    state.counters["ident_ms"] = uses[1] / n;
    state.counters["runway_ms"] = uses[2] / n;
    state.counters["name_ms"] = uses[3] / n;
    state.counters["use_destroy_ms"] = useDestroy / n;
    state.counters["use_ratio"] = useRatio / n;
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["load_x"] = loadLive / n / bytes;
    state.counters["kept_x"] = kept / n / bytes;
    state.counters["faults_load"] = faultsLoad / n;
    state.counters["faults_use"] = faultsUse / n;
    state.counters["fresh_nearest_ms"] = fresh / n;
    state.counters["fresh_nearest_max_ms"] = freshMax;
}
BENCHMARK(BM_FreshLoad)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({kWorld, 0})
    ->Args({kWorld, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Nearest lists of 99 points at 200 random places (latitudes 55 S to 65 N),
// each timed on its own in processor time of the thread, after a first list
// that builds the grids. Figures: share_over_1ms the places whose list took
// over 1 ms, p99_ms the 99th percentile, median_ms, max_ms the slowest and
// where it was (max_lat, max_lon).
struct PlaceTimes {
    double overShare = 0, p99 = 0, median = 0, max = 0, maxLat = 0, maxLon = 0;
};

PlaceTimes TimeNearestPlaces(const CJeppesenDBSet& set, unsigned seed, int places)
{
    CRandomPlaces at(seed, 180.0);
    std::vector<double> times;
    PlaceTimes out;
    for (int i = 0; i < places; ++i) {
        const CBenchPlace p = at.Next();
        const double t = ChildCpuMs();
        ListNearest99(set, p);
        const double ms = ChildCpuMs() - t;
        times.push_back(ms);
        if (ms > out.max) {
            out.max = ms;
            out.maxLat = p.lat.GetRadians() / kBenchDeg;
            out.maxLon = p.lon.GetRadians() / kBenchDeg;
        }
    }
    std::sort(times.begin(), times.end());
    const auto n = static_cast<double>(times.size());
    out.overShare = static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 1.0)) / n;
    out.p99 = times[static_cast<std::size_t>(0.99 * (n - 1))];
    out.median = times[times.size() / 2];
    return out;
}

// The label, the means of sum over the iterations and the worst place.
void SetPlaceCounters(benchmark::State& state, const std::string& label, const PlaceTimes& sum,
                      const PlaceTimes& worst)
{
    const auto n = static_cast<double>(state.iterations());
    state.SetLabel(label);
    state.counters["share_over_1ms"] = sum.overShare / n;
    state.counters["p99_ms"] = sum.p99 / n;
    state.counters["median_ms"] = sum.median / n;
    state.counters["max_ms"] = worst.max;
    state.counters["max_lat"] = worst.maxLat;
    state.counters["max_lon"] = worst.maxLon;
}

void BM_NearestPlaces(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    CJeppesenDBSet set;
    int cancel = 0;
    if (set.LoadDirectory(f.dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0) {
        state.SkipWithError("load failed");
        return;
    }
    ListNearest99(set, CRandomPlaces(3, 179.0).Next());
    PlaceTimes sum, worst;
    unsigned seed = 101;
    for (auto _ : state) {
        const PlaceTimes t = TimeNearestPlaces(set, seed++, 200);
        sum.overShare += t.overShare;
        sum.p99 += t.p99;
        sum.median += t.median;
        if (t.max > worst.max)
            worst = t;
    }
    SetPlaceCounters(state, f.what, sum, worst);
}
BENCHMARK(BM_NearestPlaces)->Arg(kWorld)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same in a process of its own on a folder (--make-folder), for whole
// processes and instruction counts:
//   navload_bench --nearest-places /tmp/world 101
int NearestPlacesChild(const std::string& folder, int seed)
{
    CJeppesenDBSet set;
    int cancel = 0;
    if (set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false) != 0)
        return 1;
    ListNearest99(set, CRandomPlaces(3, 179.0).Next());
    const PlaceTimes t = TimeNearestPlaces(set, static_cast<unsigned>(seed), 200);
    std::printf("share_over_1ms %.3f p99_ms %.3f median_ms %.3f max_ms %.3f at %.2f %.2f\n", t.overShare,
                t.p99, t.median, t.max, t.maxLat, t.maxLon);
    return 0;
}

// The first nearest list of 99 points at a place, each place in a process
// of its own as a user meets it: load, the first list, destruction. The
// places are the world's (CRandomPlaces, seed 101, latitudes 55 S to 65 N,
// every longitude), place k in child k. Counters: share_over_1ms of the
// places whose first list took over 1 ms (processor time of the thread),
// p99_ms, median_ms, max_ms and where (max_lat, max_lon), inverses the
// mean calls of GetCourseDistance a first list makes.
//   navload_bench --first-nearest /tmp/world 17  (place 17 alone)
int FirstNearestChild(const std::string& folder, int place)
{
    CRandomPlaces places(101, 180.0);
    CBenchPlace at = places.Next();
    for (int k = 0; k < place; ++k)
        at = places.Next();
    auto set = std::make_unique<CJeppesenDBSet>();
    int cancel = 0;
    if (set->LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false) != 0)
        return 1;
    const unsigned long long inverses = InverseCount();
    const double t = ChildCpuMs();
    ListNearest99(*set, at);
    const double ms = ChildCpuMs() - t;
    std::printf("%.4f %llu %.4f %.4f\n", ms, InverseCount() - inverses, at.lat.GetRadians() / kBenchDeg,
                at.lon.GetRadians() / kBenchDeg);
    set.reset();
    return 0;
}

void BM_FirstNearestFresh(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    const int places = static_cast<int>(state.range(1));
    PlaceTimes sum, worst;
    double inverses = 0;
    for (auto _ : state) {
        std::vector<double> times;
        PlaceTimes t;
        for (int k = 0; k < places; ++k) {
            std::string text;
            double ms = 0, lat = 0, lon = 0;
            unsigned long long count = 0;
            if (!RunThisProgram({"--first-nearest", f.dir.Path(), std::to_string(k)}, text) ||
                std::sscanf(text.c_str(), "%lf %llu %lf %lf", &ms, &count, &lat, &lon) != 4) {
                state.SkipWithError("child failed");
                return;
            }
            times.push_back(ms);
            inverses += static_cast<double>(count);
            if (ms > t.max) {
                t.max = ms;
                t.maxLat = lat;
                t.maxLon = lon;
            }
        }
        std::sort(times.begin(), times.end());
        const auto n = static_cast<double>(times.size());
        sum.overShare +=
            static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 1.0)) / n;
        sum.p99 += times[static_cast<std::size_t>(0.99 * (n - 1))];
        sum.median += times[times.size() / 2];
        if (t.max > worst.max)
            worst = t;
    }
    SetPlaceCounters(state, f.what, sum, worst);
    const auto n = static_cast<double>(state.iterations());
    state.counters["inverses"] = inverses / n / places;
}
BENCHMARK(BM_FirstNearestFresh)->Args({kWorld, 200})->Unit(benchmark::kMillisecond)->Iterations(1);

// Copies the folder of a group (0, 2, 3; -1 the world folder) to dest and
// prints what a fresh-load child searches for, so that one child can be
// timed or profiled on its own:
//   navload_bench --make-folder -1 /tmp/world
//   navload_bench --fresh-load /tmp/world use thp IDENT AIRPORT NAME
// (MDN_NO_FRESH=1 leaves out the 50 fresh nearest lists, so that a profile
// shows the first uses alone.)
int MakeFolder(int group, const std::string& dest)
{
    Folder& f = FolderOf(group);
    std::error_code ec;
    std::filesystem::create_directories(dest, ec);
    for (const auto& p : f.paths)
        if (!std::filesystem::copy_file(p, dest + "/" + std::filesystem::path(p).filename().string(),
                                        std::filesystem::copy_options::overwrite_existing, ec))
            return 1;
    std::printf("%s %s %s\n", f.query.ident.c_str(), f.query.airport.c_str(), f.query.name.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--nearest-places")
        return NearestPlacesChild(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--first-nearest")
        return FirstNearestChild(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--make-folder")
        return MakeFolder(std::atoi(argv[2]), argv[3]);
    if (argc == 8 && std::string(argv[1]) == "--fresh-load")
        return FreshLoadChild(argv[2], std::string(argv[3]) == "use", std::string(argv[4]) == "nothp",
                              FreshQuery{argv[5], argv[6], argv[7]});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
