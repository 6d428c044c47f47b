#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "NavDbOurAirports.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Loading a navigation database with every check, side by side in one run
// with a plain read of the same files (CFile, 64 KiB blocks), and destroying
// it. Folders: the builder's large folder in groups 0, 2 and 3 (200,000
// waypoints, 20,000 navaids and NDBs, 30,000 airports with two runways
// each, over ten regions), and a world-scale folder made from the public
// world lists of airports, runways and navaids when they are at hand
// ($MDN_WORLD_LISTS, else ../shared/data/ourairports beside the source
// tree) with 200,000 synthetic waypoints, else the large folder of group 2.
//
// BM_LoadDirectory loads again and again in one process (a warm heap).
// Counters (per load): read_ms, load_ms, ratio = load / read, destroy_ms
// in processor time of the thread (the machine may be shared), wall_ratio
// the same ratio in elapsed time;
// file_MB; live_MB the memory the loaded set keeps (heap and large
// blocks), also per file byte (live_x); faults the minor page faults of one
// load.
//
// BM_FreshLoad runs each load in a new process, as a user meets it: the
// program starts itself again with --fresh-load FOLDER, which reads the
// files plainly once, then loads and destroys the set once, and reports.
// Counters: read_ms, load_ms, destroy_ms, fresh_ratio = (load + destroy) /
// read, live_x the heap kept per file byte, rss_x the resident memory the
// load added per file byte, faults.

namespace {
std::atomic<std::int64_t> g_live{0};

void Count(void* p)
{
    g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* Allocate(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t align)
{
    const auto a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}

namespace {
constexpr int kWorld = -1;

// The heap and the large blocks in use.
std::int64_t LiveBytes()
{
    return g_live.load() + static_cast<std::int64_t>(BulkMemory::BytesInUse());
}

std::string WorldLists()
{
    if (const char* env = std::getenv("MDN_WORLD_LISTS"))
        return env;
    return std::string(MDN_SOURCE_DIR) + "/../shared/data/ourairports";
}

struct Folder {
    CTempDir dir;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    std::string what;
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

void PlainRead(const Folder& f, std::vector<unsigned char>& buf)
{
    for (const auto& p : f.paths) {
        CFile file(p, CFile::modeRead);
        while (file.Read(buf.data(), buf.size()) == buf.size()) {
        }
        benchmark::DoNotOptimize(buf.data());
    }
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of this thread, milliseconds.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Each iteration: plain read, load, destroy.
void BM_LoadDirectory(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    std::vector<unsigned char> buf(64 * 1024);
    double readMs = 0, loadMs = 0, destroyMs = 0, wallRead = 0, wallLoad = 0;
    std::int64_t live = 0;
    long faults = 0;
    int members = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        PlainRead(f, buf);
        const double c1 = CpuMs();
        const auto t1 = Clock::now();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const std::int64_t base = LiveBytes();
        auto set = std::make_unique<CJeppesenDBSet>();
        int cancel = 0;
        const auto t2 = Clock::now();
        const double c2 = CpuMs();
        if (set->LoadDirectory(f.dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0)
            state.SkipWithError("load failed");
        const double c3 = CpuMs();
        const auto t3 = Clock::now();
        getrusage(RUSAGE_SELF, &after);
        live = LiveBytes() - base;
        members = set->GetDatabaseCount();
        const double c4 = CpuMs();
        set.reset();
        const double c5 = CpuMs();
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

// Resident pages of the process, in bytes.
std::int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The child's side: one plain read, one load, one destruction; the figures
// on one line of standard output.
int FreshLoadChild(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            paths.push_back(e.path().string());
    std::int64_t bytes = 0;
    std::vector<unsigned char> buf(64 * 1024);
    const double c0 = CpuMs();
    for (const auto& p : paths) {
        CFile file(p, CFile::modeRead);
        bytes += static_cast<std::int64_t>(file.GetLength());
        while (file.Read(buf.data(), buf.size()) == buf.size()) {
        }
        benchmark::DoNotOptimize(buf.data());
    }
    const double c1 = CpuMs();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::int64_t base = LiveBytes();
    const std::int64_t rss0 = ResidentBytes();
    const double c2 = CpuMs();
    auto set = std::make_unique<CJeppesenDBSet>();
    int cancel = 0;
    const int status = set->LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
    const double c3 = CpuMs();
    const std::int64_t live = LiveBytes() - base;
    const std::int64_t rss = ResidentBytes() - rss0;
    set.reset();
    const double c4 = CpuMs();
    getrusage(RUSAGE_SELF, &after);
    std::printf("%d %.4f %.4f %.4f %lld %lld %lld %ld\n", status, c1 - c0, c3 - c2, c4 - c3,
                static_cast<long long>(bytes), static_cast<long long>(live), static_cast<long long>(rss),
                after.ru_minflt - before.ru_minflt);
    return status == 0 ? 0 : 1;
}

struct FreshFigures {
    int status = -1;
    double readMs = 0, loadMs = 0, destroyMs = 0;
    long long bytes = 0, live = 0, rss = 0;
    long faults = 0;
};

// Runs this program again on the folder and reads the child's line.
bool RunFreshChild(const std::string& folder, FreshFigures& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string self = "/proc/self/exe", flag = "--fresh-load", dir = folder;
    char* argv[] = {self.data(), flag.data(), dir.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char chunk[256];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int wstatus = 0;
    if (spawned != 0 || waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        return false;
    return std::sscanf(text.c_str(), "%d %lf %lf %lf %lld %lld %lld %ld", &out.status, &out.readMs,
                       &out.loadMs, &out.destroyMs, &out.bytes, &out.live, &out.rss, &out.faults) == 8;
}

void BM_FreshLoad(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    FreshFigures sum, one;
    for (auto _ : state) {
        if (!RunFreshChild(f.dir.Path(), one)) {
            state.SkipWithError("fresh load failed");
            return;
        }
        sum.readMs += one.readMs;
        sum.loadMs += one.loadMs;
        sum.destroyMs += one.destroyMs;
        sum.live += one.live;
        sum.rss += one.rss;
        sum.faults += one.faults;
    }
    const auto n = static_cast<double>(state.iterations());
    const auto bytes = static_cast<double>(f.bytes);
    state.SetLabel(f.what);
    state.counters["read_ms"] = sum.readMs / n;
    state.counters["load_ms"] = sum.loadMs / n;
    state.counters["destroy_ms"] = sum.destroyMs / n;
    state.counters["fresh_ratio"] = sum.readMs > 0 ? (sum.loadMs + sum.destroyMs) / sum.readMs : 0;
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["live_x"] = static_cast<double>(sum.live) / n / bytes;
    state.counters["rss_x"] = static_cast<double>(sum.rss) / n / bytes;
    state.counters["faults"] = static_cast<double>(sum.faults) / n;
}
BENCHMARK(BM_FreshLoad)->Arg(2)->Arg(kWorld)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--fresh-load")
        return FreshLoadChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
