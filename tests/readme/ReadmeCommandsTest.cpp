#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "ReadmeCommands.h"
#include "support/TempDir.h"

// Every command of the README runs as written: the builder commands with
// the README's placeholders filled in, from a working folder of their own
// (the ./build.sh commands are the CI run itself and are not repeated here;
// the install command is run by the install test of a build with the program).
namespace {
const std::string kSource = MDN_SOURCE_DIR;
const std::string kNavDbBuild = MDN_NAVDBBUILD;

// The builder command as the README writes it, with the placeholders for
// the description and the folder filled in and each group choice spelt
// out: [--group N] and [--group 0|2|3] give the command without it and
// with each group; [--cycle N] one with a cycle of its own.
std::vector<std::pair<std::string, int>> Expand(const std::string& command, const std::string& description)
{
    std::string line = "'" + kNavDbBuild + "'";
    bool groupChoice = false, cycleChoice = false;
    const std::vector<std::string> words = Words(command);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "[--group") {
            groupChoice = true;
            ++i;  // the choice ending in "]"
        } else if (w == "[--cycle") {
            cycleChoice = true;
            ++i;
        } else if (w == "DESCRIPTION" || w == "example.nav") {
            line += " '" + description + "'";
        } else if (w == "FOLDER" || w == "OUTDIR" || w == "OUT") {
            line += " out";
        } else {
            line += " " + w;
        }
    }
    std::vector<std::pair<std::string, int>> runs{{line, -1}};
    if (groupChoice)
        for (int group : {0, 2, 3})
            runs.emplace_back(line + " --group " + std::to_string(group), group);
    if (cycleChoice)  // a cycle of the group's range
        runs.emplace_back(line + " --group 3 --cycle 1201", 3);
    return runs;
}
}  // namespace

TEST(Readme, EveryCommandRuns)
{
    std::vector<std::string> commands = Commands(ReadText(kSource + "/README.md"));
    // The example description names its own command line in its first line.
    const std::string example = kSource + "/tools/navdbbuild/example.nav";
    const std::string first = ReadText(example).substr(0, ReadText(example).find('\n'));
    const std::size_t at = first.find("navdbbuild ");
    ASSERT_NE(at, std::string::npos);
    commands.push_back(first.substr(at));

    int builderRuns = 0;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        if (command.rfind("./build.sh", 0) == 0 || IsInstallCommand(command))
            continue;
        ASSERT_NE(command.find("navdbbuild"), std::string::npos) << "a README command without a test";
        for (const auto& [line, group] : Expand(command, example)) {
            SCOPED_TRACE(line);
            CTempDir work;
            const CRunResult run = RunIn(work.Path(), line);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const std::string out = work.File("out");
            // The folder loads in the group asked for (the description's is 2).
            EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbFolder(out), group == -1 ? 2 : group);
            CJeppesenDBSet set;
            int cancel = 0;
            EXPECT_EQ(set.LoadDirectory(out, nullptr, nullptr, nullptr, &cancel, false), 0);
            EXPECT_EQ(set.GetSystemType(), group == -1 ? 2 : group);
            EXPECT_GT(set.GetDatabaseCount(), 0);
            ++builderRuns;
        }
    }
    EXPECT_GE(builderRuns, 8);
}

// A cycle outside the group's range is refused with a message; a group
// outside 0, 2 and 3 is refused with the usage.
TEST(Readme, BuilderRefusesACycleOutsideItsGroup)
{
    CTempDir work;
    std::ofstream(work.File("bad.nav")) << "header group=0 cycle=801\nregion CAN\nvor YVR 49 -123\n";
    CRunResult run = RunIn(work.Path(), "'" + kNavDbBuild + "' bad.nav out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cycle 801 is outside the range of group 0 (101-500)"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(work.File("out")));
    // With --group the cycle follows the group.
    run = RunIn(work.Path(), "'" + kNavDbBuild + "' bad.nav out --group 3");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbFolder(work.File("out")), 3);
    run = RunIn(work.Path(), "'" + kNavDbBuild + "' bad.nav out2 --group 1");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage"), std::string::npos);
}
