/*
 * Builds paths by plain string work on slashes, and derives the data, configuration and program
 * folders from the environment and /proc. Only MakeDirectories creates anything; the other
 * functions just return names.
 */
#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string XdgFolder(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // An unset, empty or relative value falls back to the folder under home.
    if (v && *v == '/')
        return v;
    return JoinPath(HomeFolder(), fallback);
}
}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string StripSlash(std::string path)
{
    // Stopping at one character keeps the root: "/a//" becomes "/a", but "//" becomes "/", not
    // empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string DefaultRootFolder()
{
    return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "meridane");
}

std::string UserConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string ProgramFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return DefaultRootFolder();
    return exe.parent_path().string();
}

bool MakeDirectories(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The final look decides, so a folder that already existed counts as success.
    return std::filesystem::is_directory(path, ec);
}
