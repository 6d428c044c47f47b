/*
 * Times reading saved company routes back from disk and expanding them into element lists.
 * Fixture() prepares one navigation set, the application state over it and a folder of route
 * files, once and before any timing. Each benchmark then loads that folder into a CRouteFileSet of
 * its own, tied to the same navigation set, and skips with an error if the preparation failed.
 */
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "BenchNavSet.h"
#include "BenchSupport.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "NavDbBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "platform/core/AppState.h"
#include "support/TempDir.h"

// 2000 company routes of 57,999 elements together (the element limit),
// walks over the points of a builder-made navigation database: load and
// link the route files, and expand every route into its leg list.
namespace {
struct CFixture {
    CTempDir dir;
    // Declared before app, which holds its address, so it is destroyed after app.
    CJeppesenDBSet nav;
    std::unique_ptr<CBenchAppState> app;
    bool ok = false;

    CFixture()
    {
        CLargeNavDbSpec spec;
        spec.waypoints = 20000;
        spec.navaids = 2000;
        spec.airports = 1000;
        std::string error;
        if (!LoadLargeNavSet(spec, dir.File("nav"), nav, error))
            return;
        app = std::make_unique<CBenchAppState>(&nav, 0);
        SetAppState(app.get());
        CRouteFileSet set(&nav, false, 2);
        // ok turns true only when the routes were both built and saved; an earlier return leaves
        // it false.
        ok = BuildManyRoutes(set, 2000, 57999, 1, error) && set.Save(dir.File("routes"), error);
    }
    // The body runs before the members are destroyed, so the global state is cleared while app
    // still exists.
    ~CFixture() { SetAppState(nullptr); }
};

CFixture& Fixture()
{
    static CFixture fixture;
    return fixture;
}
}  // namespace

static void BM_LoadAndLinkRoutes(benchmark::State& state)
{
    CFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("no route files");
        return;
    }
    for (auto _ : state) {
        // Made anew each time, so its construction and destruction are timed too.
        CRouteFileSet set(&f.nav, false, 2);
        benchmark::DoNotOptimize(set.Load(f.dir.File("routes")));
    }
}
BENCHMARK(BM_LoadAndLinkRoutes)->Unit(benchmark::kMillisecond);

static void BM_ExpandAllRoutes(benchmark::State& state)
{
    CFixture& f = Fixture();
    CRouteFileSet set(&f.nav, false, 2);
    // Load returns 0 on success. It runs once here, ahead of the loop, so only the expansion is
    // timed.
    if (!f.ok || set.Load(f.dir.File("routes")) != 0) {
        state.SkipWithError("no route files");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the rows of one pass, not their sum.
        rows = 0;
        for (int i = 0; i < set.Routes().GetRecordCount(); ++i) {
            CRouteElList list;
            set.Routes().GetRoute(i)->BuildElList(&set, list, 0);
            rows += static_cast<std::size_t>(list.GetSize());
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ExpandAllRoutes)->Unit(benchmark::kMillisecond);
