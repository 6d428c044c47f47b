#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchChild.h"
#include "BenchCompanySet.h"
#include "BenchNavSet.h"
#include "BenchSupport.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "NavDbBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "foundation/DbLatLon.h"
#include "platform/core/AppState.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/DestroyAside.h"
#include "platform/core/File.h"
#include "support/CountingHeap.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// A company set of 5,000 waypoints and 2,000 routes of 57,999 elements
// together over the builder's large navigation database (250,000 points):
// opened as the open command does (a fresh set, destroyed after), saved as
// the document saves (written, read back and checked, taken as the set),
// the route element check alone, and a plain read of the same files for
// comparison.
//
// BM_FreshOpenCompanySet opens the set as a user meets it: the program starts
// itself again with --fresh-open NAV COMPANY WARM, which loads the
// navigation folder (not timed), then opens the company set for the first
// time in the process, saves it to its folder as the document does, and
// destroys it. With WARM 1 a company set was opened and closed once before
// (the navigation database's first-use work done), which leaves the
// company set's own part. Counters: open_ms (wall, first open),
// open_cpu_ms, destroy_ms, save_ms (wall), save_x = save / open, heap_x the
// heap (and large blocks) the open added per file byte, faults of the open.
//
// BM_SaveAfterMovedWaypoint is the same child with EDIT 1: between the open
// and the save one company waypoint, C0000, moves as the document moves it
// (the record replaced, the edit told, the routes relinked to it); no
// route names it. Counters: save_x_median, save_x_min and save_x_max of
// the processes' save / open (wall), save_cpu_x_* the same of the thread's
// CPU time, save_all_cpu_x_median that of every thread's CPU time from the
// save's start until what it freed aside is freed (its route checks run
// beside the commit), routes_checked by the save's read-back.
// BM_SaveAfterMovedNamedWaypoint is the same on a second company folder
// whose routes all name C0000 (their middle element).
//
// --write-folders NAV COMPANY [NAMED] writes the folders, so that a profiler
// may run the child alone: --fresh-open NAV COMPANY WARM EDIT.

namespace {
constexpr int kSystemType = 3;

struct CFixture {
    CTempDir dir;
    CJeppesenDBSet nav;
    std::unique_ptr<CBenchAppState> app;
    std::string navFolder;
    std::string folder;
    // The set whose routes all name the waypoint the edit moves.
    std::string namedFolder;
    std::int64_t bytes = 0;
    bool ok = false;
    std::string why = "no company set";

    CFixture()
    {
        CLargeNavDbSpec spec;
        spec.group = 3;
        std::string error;
        navFolder = dir.File("nav");
        if (!LoadLargeNavSet(spec, navFolder, nav, error)) {
            why = "navigation database: " + error;
            return;
        }
        app = std::make_unique<CBenchAppState>(&nav, kSystemType);
        SetAppState(app.get());

        folder = dir.File("company");
        namedFolder = dir.File("named");
        if (!WriteBenchCompanySet(nav, kSystemType, folder, why) ||
            !WriteBenchCompanySet(nav, kSystemType, namedFolder, why, true))
            return;
        CStringArray names;
        CDatabaseSet::FindFiles(names, folder, "*.*");
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(folder + "/" + name);
        bytes = FileBytes(paths);
        ok = true;
    }
    ~CFixture() { SetAppState(nullptr); }
};

CFixture& Fixture()
{
    static CFixture fixture;
    return fixture;
}

void BM_OpenCompanySet(benchmark::State& state)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    for (auto _ : state) {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetNavSet(&f.nav);
        if (!OpenCompanyFolder(*set, f.folder, kSystemType).opened)
            state.SkipWithError("open failed");
        set.reset();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_OpenCompanySet)->Unit(benchmark::kMillisecond);

void BM_SaveCompanySet(benchmark::State& state)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    CCompanyDBSet set;
    set.SetNavSet(&f.nav);
    if (!OpenCompanyFolder(set, f.folder, kSystemType).opened) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        if (!set.SaveSetToFolder(f.folder).Saved())
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_SaveCompanySet)->Unit(benchmark::kMillisecond);

// The route element check alone, on the routes as a load leaves them (no
// key resolved yet; the open before each run is not timed): all routes
// together, as an open checks them, and route by route, as a check of a
// single route goes.
void CheckRoutes(benchmark::State& state, bool together)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetNavSet(&f.nav);
        CBaseDatabase* db = nullptr;
        CCompRouteDB* routes = OpenCompanyFolder(*set, f.folder, kSystemType).opened &&
                                       set->FindDatabase(CCompanyDBSet::typeRoute, db)
                                   ? dynamic_cast<CCompRouteDB*>(db)
                                   : nullptr;
        if (!routes) {
            state.SkipWithError("open failed");
            break;
        }
        // Each route replaced by a copy: elements not yet resolved.
        for (int i = 0; i < routes->GetRecordCount(); ++i)
            if (!routes->ReplaceRecord(i, CCompRouteDBRec(*routes->GetRoute(i))))
                state.SkipWithError("route not replaced");
        state.ResumeTiming();
        if (together) {
            routes->CheckAgainstNavDB();
        } else {
            for (int i = 0; i < routes->GetRecordCount(); ++i)
                routes->GetRoute(i)->CheckAgainstNavDB(set.get());
        }
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}

void BM_CheckCompanyRoutesTogether(benchmark::State& state)
{
    CheckRoutes(state, true);
}
BENCHMARK(BM_CheckCompanyRoutesTogether)->Unit(benchmark::kMillisecond);

void BM_CheckCompanyRoutesOneByOne(benchmark::State& state)
{
    CheckRoutes(state, false);
}
BENCHMARK(BM_CheckCompanyRoutesOneByOne)->Unit(benchmark::kMillisecond);

void BM_PlainReadCompanySet(benchmark::State& state)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    std::vector<unsigned char> buf(1 << 16);
    for (auto _ : state) {
        CStringArray names;
        CDatabaseSet::FindFiles(names, f.folder, "*.*");
        for (const std::string& name : names) {
            CFile file(f.folder + "/" + name, CFile::modeRead);
            while (file.Read(buf.data(), buf.size()) == buf.size()) {
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_PlainReadCompanySet)->Unit(benchmark::kMillisecond);

// Moves the first company waypoint by a hundredth of a degree north as the
// document does; false when it cannot.
bool MoveFirstWaypoint(CCompanyDBSet& set)
{
    CBaseDatabase* waypoints = nullptr;
    CBaseDatabase* routes = nullptr;
    std::unique_ptr<CBaseDBRec> copy;
    if (!set.FindDatabase(CCompanyDBSet::typeWaypoint, waypoints) ||
        !set.FindDatabase(CCompanyDBSet::typeRoute, routes) || !waypoints->GetRecordCopy(0, copy))
        return false;
    auto* point = dynamic_cast<CWaypointRec*>(copy.get());
    if (!point)
        return false;
    CDbLatLon lat, lon;
    point->GetDbLat(lat);
    point->GetDbLon(lon);
    point->SetPosition(CDbLatLon(lat.GetRadians() + 0.01 * kBenchDeg), lon);
    if (!set.ReplaceRecord(CCompanyDBSet::typeWaypoint, 0, *point))
        return false;
    set.TouchModificationTime();
    auto* db = dynamic_cast<CCompRouteDB*>(routes);
    return db && db->RefreshWaypointElements(point->GetID(), 0) >= 0;
}

// The child's side: the navigation load, then the open, a save and the
// destruction; the figures on one line of standard output. With edit a
// waypoint moves between the open and the save.
int FreshOpenChild(const std::string& navFolder, const std::string& folder, bool warm, bool edit)
{
    CJeppesenDBSet nav;
    int cancel = 0;
    if (nav.LoadDirectory(navFolder, nullptr, nullptr, nullptr, &cancel, false) != 0)
        return 2;
    CBenchAppState app(&nav, kSystemType);
    SetAppState(&app);
    std::int64_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            bytes += static_cast<std::int64_t>(e.file_size());
    if (warm) {
        CCompanyDBSet before;
        before.SetNavSet(&nav);
        OpenCompanyFolder(before, folder, kSystemType);
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::int64_t base = LiveBytes();
    const double w0 = ChildWallMs(), c0 = ChildCpuMs();
    auto set = std::make_unique<CCompanyDBSet>();
    set->SetNavSet(&nav);
    const bool opened = OpenCompanyFolder(*set, folder, kSystemType).opened;
    const double w1 = ChildWallMs(), c1 = ChildCpuMs();
    getrusage(RUSAGE_SELF, &after);
    const std::int64_t kept = LiveBytes() - base;
    const bool moved = !edit || (opened && MoveFirstWaypoint(*set));
    const double w2 = ChildWallMs(), c2 = ChildCpuMs(), p2 = ChildProcessCpuMs();
    const bool saved = opened && moved && set->SaveSetToFolder(folder).Saved();
    const double w3 = ChildWallMs(), c3 = ChildCpuMs();
    // The save's other threads: its checks beside the commit, and the
    // members it replaced, freed after it returned.
    DestroyAside::Drain();
    const double p3 = ChildProcessCpuMs();
    const int checked = set->GetRoutesChecked();
    set.reset();
    const double w4 = ChildWallMs();
    SetAppState(nullptr);
    std::printf("%d %.4f %.4f %.4f %.4f %lld %lld %ld %d %.4f %.4f\n", saved ? 0 : 1, w1 - w0, c1 - c0,
                w3 - w2, w4 - w3, static_cast<long long>(bytes), static_cast<long long>(kept),
                after.ru_minflt - before.ru_minflt, checked, c3 - c2, p3 - p2);
    return saved ? 0 : 1;
}

struct FreshFigures {
    int status = -1;
    double openMs = 0, openCpuMs = 0, saveMs = 0, destroyMs = 0;
    long long bytes = 0, kept = 0;
    long faults = 0;
    int routesChecked = 0;
    double saveCpuMs = 0;
    double saveAllCpuMs = 0;
};

bool RunFreshChild(const std::string& navFolder, const std::string& folder, bool warm, bool edit,
                   FreshFigures& out)
{
    std::string text;
    if (!RunThisProgram({"--fresh-open", navFolder, folder, warm ? "1" : "0", edit ? "1" : "0"}, text))
        return false;
    return std::sscanf(text.c_str(), "%d %lf %lf %lf %lf %lld %lld %ld %d %lf %lf", &out.status, &out.openMs,
                       &out.openCpuMs, &out.saveMs, &out.destroyMs, &out.bytes, &out.kept, &out.faults,
                       &out.routesChecked, &out.saveCpuMs, &out.saveAllCpuMs) == 11;
}

void BM_FreshOpenCompanySet(benchmark::State& state)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    const bool warm = state.range(0) != 0;
    FreshFigures sum, one;
    for (auto _ : state) {
        if (!RunFreshChild(f.navFolder, f.folder, warm, false, one)) {
            state.SkipWithError("fresh open failed");
            return;
        }
        sum.openMs += one.openMs;
        sum.openCpuMs += one.openCpuMs;
        sum.saveMs += one.saveMs;
        sum.destroyMs += one.destroyMs;
        sum.kept += one.kept;
        sum.faults += one.faults;
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetLabel(warm ? "after a first open" : "first open in the process");
    state.counters["open_ms"] = sum.openMs / n;
    state.counters["open_cpu_ms"] = sum.openCpuMs / n;
    state.counters["destroy_ms"] = sum.destroyMs / n;
    state.counters["save_ms"] = sum.saveMs / n;
    state.counters["save_x"] = sum.openMs > 0 ? sum.saveMs / sum.openMs : 0;
    state.counters["file_MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["heap_x"] = static_cast<double>(sum.kept) / n / static_cast<double>(f.bytes);
    state.counters["faults"] = static_cast<double>(sum.faults) / n;
}
BENCHMARK(BM_FreshOpenCompanySet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

// The fresh child with its edit on the folder given, the figures as counters.
void SaveAfterMoved(benchmark::State& state, const std::string& folder)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    const bool warm = state.range(0) != 0;
    std::vector<double> ratios, cpuRatios, allCpuRatios;
    FreshFigures one;
    double checked = 0;
    for (auto _ : state) {
        if (!RunFreshChild(f.navFolder, folder, warm, true, one) || one.openMs <= 0) {
            state.SkipWithError("save after an edit failed");
            return;
        }
        ratios.push_back(one.saveMs / one.openMs);
        cpuRatios.push_back(one.openCpuMs > 0 ? one.saveCpuMs / one.openCpuMs : 0);
        allCpuRatios.push_back(one.openCpuMs > 0 ? one.saveAllCpuMs / one.openCpuMs : 0);
        checked += one.routesChecked;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::sort(allCpuRatios.begin(), allCpuRatios.end());
    state.SetLabel(warm ? "after a first open" : "first open in the process");
    state.counters["save_x_median"] = ratios[ratios.size() / 2];
    state.counters["save_x_min"] = ratios.front();
    state.counters["save_x_max"] = ratios.back();
    state.counters["save_cpu_x_median"] = cpuRatios[cpuRatios.size() / 2];
    state.counters["save_cpu_x_min"] = cpuRatios.front();
    state.counters["save_cpu_x_max"] = cpuRatios.back();
    state.counters["save_all_cpu_x_median"] = allCpuRatios[allCpuRatios.size() / 2];
    state.counters["routes_checked"] = checked / static_cast<double>(ratios.size());
}

void BM_SaveAfterMovedWaypoint(benchmark::State& state)
{
    SaveAfterMoved(state, Fixture().folder);
}
BENCHMARK(BM_SaveAfterMovedWaypoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_SaveAfterMovedNamedWaypoint(benchmark::State& state)
{
    SaveAfterMoved(state, Fixture().namedFolder);
}
BENCHMARK(BM_SaveAfterMovedNamedWaypoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(21);
}  // namespace

// The fixture's navigation and company folders written where given (the
// set whose routes name C0000 when named is not empty), for a profiler's
// run of --fresh-open.
int WriteFolders(const std::string& navFolder, const std::string& folder, const std::string& named)
{
    CLargeNavDbSpec spec;
    spec.group = 3;
    CJeppesenDBSet nav;
    std::string error;
    if (!LoadLargeNavSet(spec, navFolder, nav, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CBenchAppState app(&nav, kSystemType);
    SetAppState(&app);
    const bool written = WriteBenchCompanySet(nav, kSystemType, folder, error) &&
                         (named.empty() || WriteBenchCompanySet(nav, kSystemType, named, error, true));
    SetAppState(nullptr);
    if (!written)
        std::fprintf(stderr, "%s\n", error.c_str());
    return written ? 0 : 1;
}

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--write-folders")
        return WriteFolders(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (argc == 6 && std::string(argv[1]) == "--fresh-open")
        return FreshOpenChild(argv[2], argv[3], std::string(argv[4]) == "1", std::string(argv[5]) == "1");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
