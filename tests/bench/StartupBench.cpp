#include <QAbstractEventDispatcher>
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchChild.h"
#include "BenchCompanySet.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "app/MdnApp.h"
#include "platform/core/SettingsStore.h"
#include "platform/qt/MessagePump.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/GradProgressCtrl.h"
#include "ui/SplashDlg.h"

// Start-up of the program with the builder's large navigation database
// (200,000 waypoints, 20,000 navaids and NDBs, 30,000 airports) in its first
// FMS slot: the application object from InitInstance (settings, splash,
// main window, the navigation load with its progress) through ExitInstance
// and its destruction, in fresh temporary settings and data folders. Beside
// it, the load of the same folder alone (no splash, no window, destruction
// included), which start-up cannot beat: the difference is what the
// windows cost. And the splash's file bar alone: 10,000 progress updates
// as a load sends them, against the same updates each repainted at once.
namespace {
struct Environment {
    CTempDir dir;
    CScopedEnv config{"XDG_CONFIG_HOME", dir.Path() + "/config"};
    CScopedEnv data{"XDG_DATA_HOME", dir.Path() + "/data"};
    CScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    std::string folder = dir.Path() + "/nav/";
    std::string company = dir.Path() + "/company";
    std::unique_ptr<QApplication> app;
    CScriptedMessageBox boxes;

    Environment()
    {
        CLargeNavDbSpec spec;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        if (!WriteNavDbFolder(desc, folder, error))
            throw std::runtime_error(error);
        // Started before: the setup wizard is done, the folder is in slot 1.
        CSettingsStore store;
        if (!store.Open(CSettingsStore::FilePathFor("KRVC", "Meridane 25")))
            throw std::runtime_error("no settings file");
        store.WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        store.WriteProfileInt("FMS1\\Preferences", "Program Mode", 2);
        store.WriteProfileInt("FMS1\\Preferences", "Load Nav", 1);
        store.WriteProfileString("FMS1", "PATH", folder);
        store.WriteProfileInt("FMS1", "MRU Order", 0);
        store.WriteProfileString("FMS1\\Database", "Company Database", company);
        {
            CJeppesenDBSet nav;
            int cancel = 0;
            if (nav.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false) != 0)
                throw std::runtime_error("the navigation database does not load");
            CBenchAppState state(&nav, 2);
            SetAppState(&state);
            std::string why;
            const bool written = WriteBenchCompanySet(nav, 2, company, why);
            SetAppState(nullptr);
            if (!written)
                throw std::runtime_error(why);
        }
        static int argc = 1;
        static char name[] = "startup_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
};

Environment& Env()
{
    static Environment env;
    return env;
}

void BM_StartupWithLargeNavDb(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state) {
        auto app = std::make_unique<CMdnApp>();
        if (!app->InitInstance({}) || !app->m_bNavDbLoaded) {
            state.SkipWithError("the navigation database did not load at start-up");
            break;
        }
        app->OnExit();
        QCoreApplication::processEvents();
        app->ExitInstance();
        app.reset();
    }
    state.counters["boxes"] = static_cast<double>(env.boxes.Boxes().size());
}
BENCHMARK(BM_StartupWithLargeNavDb)->Unit(benchmark::kMillisecond);

// The longest wait between two wake-ups of the GUI thread's event dispatcher
// from Start to Stop.
class CStallWatch {
public:
    void Start()
    {
        m_last = Now();
        m_worst = 0;
        m_connection = QObject::connect(QAbstractEventDispatcher::instance(),
                                        &QAbstractEventDispatcher::awake, [this] { Note(); });
    }
    double Stop()
    {
        Note();
        QObject::disconnect(m_connection);
        return m_worst;
    }

private:
    static double Now()
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Note()
    {
        const double t = Now();
        m_worst = std::max(m_worst, t - m_last);
        m_last = t;
    }
    QMetaObject::Connection m_connection;
    double m_last = 0, m_worst = 0;
};

void WriteLoadCompany(int load)
{
    CSettingsStore store;
    if (store.Open(CSettingsStore::FilePathFor("KRVC", "Meridane 25")))
        store.WriteProfileInt("FMS1\\Preferences", "Load Company", load);
}

struct StallFigures {
    double stallMs = 0, startMs = 0;
    int records = 0;
};

// One start in this process: the figures of the watch, false when the
// navigation database or the company set did not load.
bool StartOnce(StallFigures& out)
{
    CStallWatch watch;
    const auto t0 = std::chrono::steady_clock::now();
    watch.Start();
    auto app = std::make_unique<CMdnApp>();
    const bool started = app->InitInstance({});
    // The first turn of the loop after start-up.
    QCoreApplication::processEvents();
    out.stallMs = watch.Stop();
    out.startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    out.records = 0;
    if (CDatabaseSet* set = app->GetCurrentCompanySet())
        for (int i = 0; i < set->GetDatabaseCount(); ++i)
            out.records += set->GetDatabase(i)->GetRecordCount();
    const bool ok = started && app->m_bNavDbLoaded && out.records > 0;
    app->OnExit();
    QCoreApplication::processEvents();
    app->ExitInstance();
    return ok;
}

// The child's side of BM_StartupStall: one start in a fresh process.
int StallChild(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    CScriptedMessageBox boxes;
    StallFigures f;
    const bool ok = StartOnce(f);
    std::printf("%d %.3f %.3f %d\n", ok ? 0 : 1, f.stallMs, f.startMs, f.records);
    return ok ? 0 : 1;
}

bool RunStallChild(StallFigures& out)
{
    std::string text;
    if (!RunThisProgram({"--stall-child"}, text))
        return false;
    int status = 1;
    return std::sscanf(text.c_str(), "%d %lf %lf %d", &status, &out.stallMs, &out.startMs, &out.records) ==
               4 &&
           status == 0;
}

void BM_StartupStall(benchmark::State& state)
{
    Env();
    WriteLoadCompany(1);
    double worst = 0, sumStall = 0, sumStart = 0;
    StallFigures one;
    for (auto _ : state) {
        if (!RunStallChild(one)) {
            state.SkipWithError("the navigation database or the company set did not load at start-up");
            break;
        }
        worst = std::max(worst, one.stallMs);
        sumStall += one.stallMs;
        sumStart += one.startMs;
    }
    WriteLoadCompany(0);
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["stall_ms"] = sumStall / n;
    state.counters["worst_stall_ms"] = worst;
    state.counters["start_ms"] = sumStart / n;
    state.counters["company_records"] = one.records;
}
BENCHMARK(BM_StartupStall)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_LargeNavDbLoadAlone(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state) {
        auto set = std::make_unique<CJeppesenDBSet>();
        int cancel = 0;
        if (set->LoadDirectory(env.folder, nullptr, nullptr, nullptr, &cancel, false) != 0) {
            state.SkipWithError("the navigation database did not load");
            break;
        }
        set.reset();
    }
}
BENCHMARK(BM_LargeNavDbLoadAlone)->Unit(benchmark::kMillisecond);

void BM_SplashFileProgress(benchmark::State& state)
{
    Env();
    int cancel = 0;
    CSplashDlg splash(&cancel);
    const bool throttled = state.range(0) != 0;
    for (auto _ : state) {
        splash.ShowFileProgress(10000);
        for (int done = 1; done <= 10000; ++done) {
            if (throttled) {
                splash.SetFileProgress(done);
            } else {
                splash.FileBar()->setValue(done / 10);
                PumpMessages();
            }
        }
    }
    state.SetLabel(throttled ? "at most every 50 ms" : "every update");
}
BENCHMARK(BM_SplashFileProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--stall-child")
        return StallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
