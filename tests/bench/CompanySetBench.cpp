#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// A company set of 5,000 waypoints and 2,000 routes of 57,999 elements
// together over the builder's large navigation database (250,000 points):
// opened as the open command does (a fresh set, destroyed after), saved as
// the document saves (written, read back and checked, taken as the set),
// and a plain read of the same files for comparison.
namespace {
constexpr int kSystemType = 3;

struct CFixture {
    CTempDir dir;
    CJeppesenDBSet nav;
    std::unique_ptr<CBenchAppState> app;
    std::string folder;
    std::int64_t bytes = 0;
    bool ok = false;
    std::string why = "no company set";

    CFixture()
    {
        CLargeNavDbSpec spec;
        spec.group = 3;
        std::string error;
        if (!LoadLargeNavSet(spec, dir.File("nav"), nav, error)) {
            why = "navigation database: " + error;
            return;
        }
        app = std::make_unique<CBenchAppState>(&nav, kSystemType);
        SetAppState(app.get());

        CCompanyDBSet set;
        set.SetSystemType(kSystemType);
        set.SetNavSet(&nav);
        if (set.eCreateNew(dir.File("unused")) != 0) {
            why = "company set not made";
            return;
        }
        int added = 0;
        for (int i = 0; added < 5000 && i < 20000; ++i) {
            std::unique_ptr<CBaseDBRec> made;
            set.CreateWaypointRecord(made);
            auto* wpt = dynamic_cast<CWaypointRec*>(made.get());
            if (!wpt) {
                why = "no waypoint record";
                return;
            }
            char id[8];
            std::snprintf(id, sizeof id, "C%04d", i);
            wpt->SetIdent(id);
            wpt->SetPosition(CDbLatLon((30 + (i % 300) * 0.1) * kBenchDeg),
                             CDbLatLon((-120 + (i / 300) * 0.5) * kBenchDeg));
            added += set.AddRecord(CCompanyDBSet::typeWaypoint, *wpt) >= 0 ? 1 : 0;
        }
        CRouteFileSet routes(&nav, false, kSystemType);
        if (!BuildManyRoutes(routes, 2000, 57999, 1, error)) {
            why = "routes: " + error;
            return;
        }
        for (int i = 0; i < routes.Routes().GetRecordCount(); ++i)
            if (const int r = set.AddRecord(CCompanyDBSet::typeRoute, *routes.Routes().GetRoute(i)); r < 0) {
                why = "route refused: " + std::to_string(r);
                return;
            }
        folder = dir.File("company");
        std::filesystem::create_directories(folder);
        CCapturedErrLog log(1);
        if (set.SaveSetToFolder(folder) != 0) {
            why = "company set not saved: " + log.Text();
            return;
        }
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
        if (set.SaveSetToFolder(f.folder) != 0)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_SaveCompanySet)->Unit(benchmark::kMillisecond);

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
}  // namespace
