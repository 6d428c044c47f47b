#include <QImage>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "ReadmeCommands.h"
#include "app/MainFrame.h"
#include "gps/PredictionLibrary.h"
#include "support/TempDir.h"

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

    // The program's run path names the library folder too.
    const CRunResult dynamic = RunIn(bin, "readelf -d mdn");
    if (dynamic.exitCode == 0) {
        EXPECT_NE(dynamic.output.find("$ORIGIN/../lib/mdn"), std::string::npos) << dynamic.output;
    }
}
