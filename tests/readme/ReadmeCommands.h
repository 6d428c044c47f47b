#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// The commands the README gives, and a runner for them.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

inline std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a text runs ./build.sh, the builder or cmake with arguments (a
// code span naming a folder or a file is no command).
inline bool IsCommand(const std::string& text)
{
    const std::vector<std::string> words = Words(text);
    return words.size() >= 2 &&
           (words[0] == "./build.sh" || words[0] == "cmake" || BaseName(words[0]) == "navdbbuild");
}

// Whether a command installs the built program.
inline bool IsInstallCommand(const std::string& command)
{
    return command.rfind("cmake --install ", 0) == 0;
}

// The commands of a text: indented code lines, and code spans that are commands.
inline std::vector<std::string> Commands(const std::string& text)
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
inline CRunResult RunIn(const std::string& folder, const std::string& command)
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
