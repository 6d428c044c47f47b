#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchSupport.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "NavDbBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "platform/core/AppState.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The update report of a company set opened against the next cycle, in
// which two points every route names moved (0.5 nm and 30 nm): 3 + N routes
// of 98 elements (580: 56,934 elements, inside the route budget), each
// naming the two points 16 times. BM_FreshUpdateReportGenerated does the
// same on 3 + 580 routes drawn from a seeded generator: each element one
// of the two points (1 in 10 each) or another, in no pattern (10,451
// items: 5,208 repaired, 5,243 left). Each runs each figure in
// a fresh process, as a user meets it: the program starts itself again with
// --fresh-report NAV COMPANY, which loads the new navigation folder (not
// timed), opens the set (open_ms), then opens its update report
// (report_ms: the list, the automatic repairs and the sorts, as the
// report's dialog does before it shows). Counters: the medians over the
// processes, report_x = report / open (wall) and its CPU twin, the items
// repaired, the items left, the routes and load1, the load average.
//
// --write-folders OLDNAV NEWNAV COMPANY N [generated] writes the folders
// for a profiler's run of --fresh-report NEWNAV COMPANY.

namespace {
constexpr int kSystemType = 3;
constexpr int kPoints = 200;

// The navigation points P000..P199, MOVA and MOVB, two airports; with
// moved, MOVA 0.5 nm north and MOVB 30 nm north.
std::string NavText(bool moved)
{
    std::string text =
        std::string("header group=3 cycle=") + (moved ? "1204" : "1203") +
        " region1=\"N AMERICA\" region2=\"EUROPE\" expires=" + (moved ? "2026-05-14" : "2026-04-16") +
        "\nregion USA\nndb NDBX 38.0 -75.0 freq=300\nterminal TRMX 38.5 -75.0\nairport KAAA 39.0 "
        "-74.0\nairport KBBB 46.0 -70.0\n";
    text += moved ? "vor MOVA 40.0083333 -73.0 freq=113.3\nvor MOVB 41.5 -73.5 freq=113.0\n"
                  : "vor MOVA 40.0 -73.0 freq=113.3\nvor MOVB 41.0 -73.5 freq=113.0\n";
    for (int i = 0; i < kPoints; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "enroute P%03d %.3f %.3f\n", i, 39.0 + (i % 20) * 0.3,
                      -75.0 + (i / 20) * 0.4);
        text += line;
    }
    return text;
}

// Route r: KAAA, 96 points, KBBB; every third point MOVA or MOVB in turn.
std::string RouteLine(int r)
{
    std::string line = "route R" + std::to_string(r) + ": KAAA";
    for (int e = 0; e < 96; ++e) {
        char id[8];
        if (e % 3 == 1)
            std::snprintf(id, sizeof id, "%s", (e / 3) % 2 == 0 ? "MOVA" : "MOVB");
        else
            std::snprintf(id, sizeof id, "P%03d", (r * 7 + e * 13) % kPoints);
        line += std::string(" ") + id;
    }
    return line + " KBBB\n";
}

// A route of the generated set: KAAA, 96 elements, KBBB; each element MOVA
// or MOVB (1 in 10 each) or one of the points, never the one before.
std::string GeneratedRouteLine(std::mt19937& random, int r)
{
    std::string line = "route R" + std::to_string(r) + ": KAAA", before;
    for (int e = 0; e < 96; ++e) {
        std::string id;
        do {
            const auto draw = random() % 20;
            if (draw < 2)
                id = "MOVA";
            else if (draw < 4)
                id = "MOVB";
            else {
                char point[8];
                std::snprintf(point, sizeof point, "P%03d", static_cast<int>(random() % kPoints));
                id = point;
            }
        } while (id == before);
        line += " " + id;
        before = id;
    }
    return line + " KBBB\n";
}

bool WriteFolders(const std::string& oldNav, const std::string& newNav, const std::string& folder, int routes,
                  bool generated, std::string& why)
{
    CJeppesenDBSet old, next;
    CBenchAppState app(&old, kSystemType);
    SetAppState(&app);
    const std::unique_ptr<CBenchAppState, void (*)(CBenchAppState*)> unset(
        &app, [](CBenchAppState*) { SetAppState(nullptr); });
    if (!LoadDescribedNavDb(NavText(false), oldNav, old, why) ||
        !LoadDescribedNavDb(NavText(true), newNav, next, why))
        return false;
    CCompanyDBSet set;
    set.SetSystemType(kSystemType);
    set.SetNavSet(&old);
    bool ok = set.eCreateNew(folder + ".unused") == 0;
    CRouteFileSet built(&old, false, kSystemType);
    std::string text;
    std::mt19937 random(94);
    for (int r = 0; r < 3 + routes; ++r)
        text += generated ? GeneratedRouteLine(random, r) : RouteLine(r);
    ok = ok && BuildRoutes(text, built, why);
    for (int i = 0; ok && i < built.Routes().GetRecordCount(); ++i)
        ok = set.AddRecord(CCompanyDBSet::typeRoute, *built.Routes().GetRoute(i)) >= 0;
    std::filesystem::create_directories(folder);
    CCapturedErrLog log(1);
    ok = ok && set.SaveSetToFolder(folder).Saved();
    if (!ok && why.empty())
        why = "company set not made: " + log.Text();
    return ok;
}

int RouteCount(CCompanyDBSet& set)
{
    CBaseDatabase* routes = nullptr;
    return set.FindDatabase(CCompanyDBSet::typeRoute, routes) && routes ? routes->GetRecordCount() : 0;
}

// The child: the navigation load, the set's open and its report's open;
// the figures on one line of standard output.
int FreshReportChild(const std::string& navFolder, const std::string& folder)
{
    CJeppesenDBSet nav;
    int cancel = 0;
    if (nav.LoadDirectory(navFolder, nullptr, nullptr, nullptr, &cancel, false) != 0)
        return 2;
    CBenchAppState app(&nav, kSystemType);
    SetAppState(&app);
    const double w0 = ChildWallMs(), c0 = ChildCpuMs();
    CCompanyDBSet set;
    set.SetNavSet(&nav);
    const bool opened = OpenCompanyFolder(set, folder, kSystemType).opened;
    const double w1 = ChildWallMs(), c1 = ChildCpuMs();
    CJepUpdateReport report(set);
    std::vector<std::string> repaired;
    const double w2 = ChildWallMs(), c2 = ChildCpuMs();
    const int left = report.Open(repaired);
    const double w3 = ChildWallMs(), c3 = ChildCpuMs();
    SetAppState(nullptr);
    std::printf("%d %.4f %.4f %.4f %.4f %d %zu %d\n", opened ? 0 : 1, w1 - w0, c1 - c0, w3 - w2, c3 - c2,
                left, repaired.size(), RouteCount(set));
    return opened ? 0 : 1;
}

struct CFixture {
    CTempDir dir;
    std::string newNav, folder, why;
    bool ok = false;
    CFixture(int routes, bool generated)
    {
        newNav = dir.File("navnew");
        folder = dir.File("company");
        ok = WriteFolders(dir.File("navold"), newNav, folder, routes, generated, why);
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void FreshUpdateReport(benchmark::State& state, bool generated)
{
    const CFixture f(static_cast<int>(state.range(0)), generated);
    if (!f.ok) {
        state.SkipWithError(f.why.c_str());
        return;
    }
    std::vector<double> open, openCpu, rep, repCpu;
    int repairedItems = 0, left = 0, routes = 0;
    for (auto _ : state) {
        std::string text;
        int status = -1;
        double o = 0, oc = 0, r = 0, rc = 0;
        if (!RunThisProgram({"--fresh-report", f.newNav, f.folder}, text) ||
            std::sscanf(text.c_str(), "%d %lf %lf %lf %lf %d %d %d", &status, &o, &oc, &r, &rc, &left,
                        &repairedItems, &routes) != 8 ||
            status != 0) {
            state.SkipWithError("fresh report failed");
            return;
        }
        open.push_back(o);
        openCpu.push_back(oc);
        rep.push_back(r);
        repCpu.push_back(rc);
    }
    state.counters["open_ms"] = Median(open);
    state.counters["report_ms"] = Median(rep);
    state.counters["report_cpu_ms"] = Median(repCpu);
    state.counters["report_x"] = Median(open) > 0 ? Median(rep) / Median(open) : 0;
    state.counters["report_cpu_x"] = Median(openCpu) > 0 ? Median(repCpu) / Median(openCpu) : 0;
    state.counters["repaired"] = repairedItems;
    state.counters["left"] = left;
    state.counters["routes"] = routes;
    // The machine's load over the last minute, as the figures were taken.
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        state.counters["load1"] = load;
}
void BM_FreshUpdateReport(benchmark::State& state)
{
    FreshUpdateReport(state, false);
}
BENCHMARK(BM_FreshUpdateReport)->Arg(200)->Arg(400)->Arg(580)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FreshUpdateReportGenerated(benchmark::State& state)
{
    FreshUpdateReport(state, true);
}
BENCHMARK(BM_FreshUpdateReportGenerated)->Arg(580)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 6 || (argc == 7 && std::string(argv[6]) == "generated")) &&
        std::string(argv[1]) == "--write-folders") {
        std::string why;
        if (!WriteFolders(argv[2], argv[3], argv[4], std::stoi(argv[5]), argc == 7, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--fresh-report")
        return FreshReportChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
