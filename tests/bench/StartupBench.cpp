#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <memory>
#include <stdexcept>
#include <string>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "app/MdnApp.h"
#include "platform/qt/MessagePump.h"
#include "ui/GradProgressCtrl.h"
#include "ui/SplashDlg.h"
#include "platform/core/SettingsStore.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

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
