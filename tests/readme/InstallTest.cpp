#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "ReadmeCommands.h"
#include "app/MainFrame.h"
#include "gps/PredictionLibrary.h"
#include "platform/core/SettingsStore.h"
#include "support/TempDir.h"
#include "ui/setup/SetupLoadJepPage.h"

// The README's install command into a temporary prefix: the installed
// program finds its prediction library and its manual from its own folder,
// and the desktop entry names the installed program and icon.
namespace {
namespace fs = std::filesystem;

// The command with the build folder and the prefix of this run.
std::string ForThisBuild(const std::string& command, const std::string& prefix)
{
    const std::vector<std::string> words = Words(command);
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        if (i > 0 && words[i - 1] == "--install")
            w = "'" + std::string(MDN_BINARY_DIR) + "'";
        else if (i > 0 && words[i - 1] == "--prefix")
            w = "'" + prefix + "'";
        line += (line.empty() ? "" : " ") + w;
    }
    return line;
}

// The rest of the line after the first occurrence of key; empty when missing.
std::string LineAfter(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t end = text.find('\n', at);
    return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

struct CStartedProgram {
    bool started = false;
    bool upBeforeEnd = false;
    bool normalExit = false;
    int exitCode = -1;
    std::string errors;
};

// Starts the program offscreen for a user whose settings say the setup is
// done (nothing to load), waits until it says its main window is up, then
// asks it to end as a session's logout does.
CStartedProgram StartAndEnd(const std::string& program, const std::string& home)
{
    const std::string config = home + "/config";
    fs::create_directories(config + "/KRVC");
    {
        CSettingsStore s;
        EXPECT_TRUE(s.Open(config + "/KRVC/Meridane 25.ini"));
        s.WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        s.WriteProfileInt("FMS1\\Preferences", "Program Mode", 3);
        s.WriteProfileInt("FMS1\\Preferences", "Load Nav", 0);
        s.WriteProfileInt("FMS1\\Preferences", "Load Pilot", 0);
        EXPECT_TRUE(s.Flush());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "mdn.startup.info=true");
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), {});
    CStartedProgram out;
    out.started = process.waitForStarted(30000);
    if (!out.started)
        return out;
    // A generous bound: a box waiting for an answer would otherwise hang the test.
    for (int i = 0; i < 120 && out.errors.find("mdn.startup: started") == std::string::npos; ++i) {
        if (process.state() != QProcess::Running)
            break;
        process.waitForReadyRead(500);
        out.errors += process.readAll().toStdString();
    }
    out.upBeforeEnd = out.errors.find("mdn.startup: started") != std::string::npos;
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return out;
    }
    out.errors += process.readAll().toStdString();
    out.normalExit = process.exitStatus() == QProcess::NormalExit;
    out.exitCode = process.exitCode();
    return out;
}

// The value of a key of the desktop entry; empty when missing.
std::string EntryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}
}  // namespace

TEST(Install, ReadmeCommandInstallsAProgramThatPredictsAndFindsItsManual)
{
    std::vector<std::string> installs;
    for (const std::string& command : Commands(ReadText(std::string(MDN_SOURCE_DIR) + "/README.md")))
        if (IsInstallCommand(command))
            installs.push_back(command);
    ASSERT_EQ(installs.size(), 1u);

    CTempDir dir;
    const std::string prefix = dir.File("inst prefix");
    const CRunResult run = RunIn(MDN_SOURCE_DIR, ForThisBuild(installs[0], prefix));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string bin = prefix + "/bin";
    EXPECT_EQ(fs::status(bin + "/mdn").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // A prediction through the library the installed program opens.
    CPredictionLibrary lib;
    ASSERT_TRUE(lib.Load(bin)) << lib.GetErrorText();
    EXPECT_EQ(fs::canonical(lib.GetPath()), fs::canonical(prefix + "/lib/mdn/libnavorix.so"));
    const FnIniWAAS10 ini = lib.GetIniFunction();
    const FnComputePos compute = lib.GetComputeFunction();
    ASSERT_NE(ini, nullptr);
    ASSERT_NE(compute, nullptr);
    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    ASSERT_EQ(ini(gps.data(), 31, 2, nullptr, 0, nullptr, 0, 1, 1, 2), 1);
    unsigned char block[364] = {};
    EXPECT_EQ(compute(503808.0, 2, 38, 0.8, -1.2, 6096.0, 0, -1, -1, block), 0);
    const auto* result = reinterpret_cast<const PredictionResultBlock*>(block);
    EXPECT_EQ(result->navigationAvailable, 1);
    EXPECT_TRUE(std::isfinite(result->protectionLevel));

    // Help: with no copy in the root folder, the installed manual.
    const std::string root = dir.File("root");
    fs::create_directories(root);
    EXPECT_EQ(CMainFrame::FindManual(root, bin), prefix + "/share/doc/mdn/" + CMainFrame::kManualName);

    // A first start of the installed program offers the example navigation
    // data installed with it, one distribution for each system type.
    for (int type = 0; type <= 4; ++type) {
        const std::string example =
            prefix + "/share/mdn/example-nav/" + CSetupLoadJepPage::kExampleTypeFolders[type] + "/";
        EXPECT_EQ(CSetupLoadJepPage::InstalledExampleFolder(bin, type), example) << type;
        EXPECT_TRUE(fs::is_directory(example) && !fs::is_empty(example)) << example;
    }

    // The desktop entry starts the installed program with the installed icon.
    const std::string entry = ReadText(prefix + "/share/applications/mdn.desktop");
    EXPECT_EQ(EntryValue(entry, "Type"), "Application");
    EXPECT_EQ(EntryValue(entry, "Name"), "Meridane 25");
    EXPECT_EQ(EntryValue(entry, "Exec"), "\"" + bin + "/mdn\"");
    const std::string icon = EntryValue(entry, "Icon");
    EXPECT_EQ(icon, prefix + "/share/icons/hicolor/48x48/apps/mdn.png");
    EXPECT_EQ(QImage(QString::fromStdString(icon)).size(), QSize(48, 48));

    // The installed program's own libraries resolve where it stands.
    const CRunResult libs = RunIn(bin, "LD_TRACE_LOADED_OBJECTS=1 ./mdn");
    EXPECT_EQ(libs.exitCode, 0) << libs.output;
    EXPECT_EQ(libs.output.find("not found"), std::string::npos) << libs.output;

    // The installed program itself finds both, shows its window and ends
    // cleanly when asked to, keeping its settings.
    {
        int argc = 1;
        char name[] = "install_tests";
        char* argv[] = {name, nullptr};
        std::unique_ptr<QCoreApplication> qapp;
        if (!QCoreApplication::instance())
            qapp = std::make_unique<QCoreApplication>(argc, argv);
        const std::string home = dir.File("home");
        const CStartedProgram program = StartAndEnd(bin + "/mdn", home);
        ASSERT_TRUE(program.started);
        EXPECT_TRUE(program.upBeforeEnd) << program.errors;
        EXPECT_TRUE(program.normalExit) << program.errors;
        EXPECT_EQ(program.exitCode, 0) << program.errors;
        const std::string library = LineAfter(program.errors, "mdn.startup: prediction library: ");
        ASSERT_FALSE(library.empty()) << program.errors;
        EXPECT_EQ(fs::canonical(library), fs::canonical(prefix + "/lib/mdn/libnavorix.so"));
        const std::string manual = LineAfter(program.errors, "mdn.startup: manual: ");
        ASSERT_FALSE(manual.empty()) << program.errors;
        EXPECT_EQ(fs::canonical(manual), fs::canonical(prefix + "/share/doc/mdn/" + CMainFrame::kManualName));
        // Ended as E&xit ends: the settings were written back.
        CSettingsStore after;
        ASSERT_TRUE(after.Open(home + "/config/KRVC/Meridane 25.ini"));
        EXPECT_NE(after.GetProfileInt("FMS1\\Window", "Norm Right", -1), -1);
    }

    // The program's run path names the library folder too.
    const CRunResult dynamic = RunIn(bin, "readelf -d mdn");
    if (dynamic.exitCode == 0) {
        EXPECT_NE(dynamic.output.find("$ORIGIN/../lib/mdn"), std::string::npos) << dynamic.output;
    }
}
