#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "support/TempDir.h"

// Every command of the README runs as written: the builder commands with
// the README's placeholders filled in, from a working folder of their own
// (the ./build.sh commands are the CI run itself and are not repeated here).
namespace {
const std::string kSource = MDN_SOURCE_DIR;
const std::string kNavDbBuild = MDN_NAVDBBUILD;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a text runs ./build.sh or the builder with arguments (a code span
// naming a folder or a file is no command).
bool IsCommand(const std::string& text)
{
    const std::vector<std::string> words = Words(text);
    return words.size() >= 2 && (words[0] == "./build.sh" || BaseName(words[0]) == "navdbbuild");
}

// The commands of a text: indented code lines, and code spans that are commands.
std::vector<std::string> Commands(const std::string& text)
{
    std::vector<std::string> commands;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
            commands.push_back(line.substr(line.find_first_not_of(' ')));
            continue;
        }
        for (std::size_t open = line.find('`'); open != std::string::npos;) {
            const std::size_t close = line.find('`', open + 1);
            if (close == std::string::npos)
                break;
            const std::string span = line.substr(open + 1, close - open - 1);
            if (IsCommand(span))
                commands.push_back(span);
            open = line.find('`', close + 1);
        }
    }
    return commands;
}

struct CRunResult {
    int exitCode;
    std::string output;
};

// Runs a shell command line in a folder.
CRunResult RunIn(const std::string& folder, const std::string& command)
{
    const std::string line = "cd '" + folder + "' && " + command + " 2>&1";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The builder command as the README writes it, with the placeholders for
// the description and the folder filled in and each group choice spelt
// out: [--group N] and [--group 0|2|3] give the command without it and
// with each group.
std::vector<std::pair<std::string, int>> Expand(const std::string& command, const std::string& description)
{
    std::string line = "'" + kNavDbBuild + "'";
    bool groupChoice = false;
    const std::vector<std::string> words = Words(command);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "[--group") {
            groupChoice = true;
            ++i;  // the choice ending in "]"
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
        if (command.rfind("./build.sh", 0) == 0)
            continue;  // the CI run itself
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
