#include "platform/core/FileOps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/FolderListing.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
FileOpFaultHook& FileOpFault()
{
    static FileOpFaultHook hook;
    return hook;
}

// The errno the test hook fails an operation with (set in errno); 0 when it
// goes ahead.
int InjectedFault(EFileOp op, const std::string& from, const std::string& to = {})
{
    const int error = FileOpFault() ? FileOpFault()(op, from, to) : 0;
    if (error)
        errno = error;
    return error;
}

std::atomic<unsigned> s_counter{0};

// This process's temporaries in use, and the stages whose flushes wait for
// their commit.
std::mutex s_mutex;
std::set<std::string>& Held()
{
    static std::set<std::string> held;
    return held;
}
std::set<std::string>& Stages()
{
    static std::set<std::string> stages;
    return stages;
}

std::string Normal(const std::string& path)
{
    return StripSlash(fs::path(path).lexically_normal().string());
}

void Mark(std::set<std::string>& paths, const std::string& path, bool on)
{
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (on)
        paths.insert(normal);
    else
        paths.erase(normal);
}

bool Marked(const std::set<std::string>& paths, const std::string& path)
{
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    return paths.count(normal) != 0;
}

// Removes what a writer puts in a temporary folder: files, and temporary
// folders with what they hold; the folder itself when it is then empty.
// Any other folder in it (one of the target's, moved there by a swap of an
// older version) stays, and so does the temporary holding it.
bool RemoveTemporaryContents(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    bool whole = ListFolderEntries(folder.string(), entries, ec);
    for (const auto& entry : entries) {
        std::error_code typeError;
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            if (!IsTemporaryName(entry.path().filename().string()) || !RemoveTemporaryContents(entry.path()))
                whole = false;
        } else if (!fs::remove(entry.path(), typeError)) {
            whole = false;
        }
    }
    return whole && fs::remove(folder, ec);
}

bool IsStale(const std::string& path, long pid)
{
    if (pid <= 0)
        return false;
    if (pid == static_cast<long>(::getpid()))
        return !Marked(Held(), path);
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
}  // namespace

FileOpFaultHook SetFileOpFault(FileOpFaultHook hook)
{
    return std::exchange(FileOpFault(), std::move(hook));
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFileOp::rename, from, to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangeFolders(const std::string& a, const std::string& b)
{
    if (InjectedFault(EFileOp::exchange, a, b))
        return false;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool LinkOrCopy(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFileOp::link, from, to))
        return false;
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    std::error_code ec;
    if (fs::copy_file(from, to, ec))
        return true;
    fs::remove(to, ec);
    return false;
}

bool RemoveDataFile(const std::string& path)
{
    if (InjectedFault(EFileOp::unlink, path))
        return false;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RemoveTree(const std::string& path)
{
    if (InjectedFault(EFileOp::remove, path))
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool SyncToDisk(const std::string& path)
{
    if (InjectedFault(EFileOp::sync, path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncOpenFile(int fd, const std::string& path)
{
    if (InjectedFault(EFileOp::sync, path))
        return false;
    return ::fsync(fd) == 0;
}

bool SyncFolderFiles(const std::string& folder)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    bool ok = ListFolderEntries(folder, entries, ec);
    for (const auto& entry : entries)
        if (entry.is_regular_file(ec))
            ok = ok && SyncToDisk(entry.path().string());
    return ok && SyncToDisk(folder);
}

std::string TemporaryIn(const std::string& folder, const std::string& stem)
{
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%ld-%u.tmp", static_cast<long>(::getpid()),
                  s_counter.fetch_add(1) + 1);
    return JoinPath(folder, ".~" + stem + suffix);
}

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryPathFor(const std::string& target)
{
    const std::string path = StripSlash(target);
    return TemporaryIn(FolderOfPath(path), path.substr(path.find_last_of('/') + 1));
}

bool IsTemporaryName(const std::string& name)
{
    return name.size() >= 6 && name.compare(0, 2, ".~") == 0 &&
           ::strncasecmp(name.c_str() + name.size() - 4, ".tmp", 4) == 0;
}

long TemporaryOwner(const std::string& name, std::string& stem)
{
    if (!IsTemporaryName(name))
        return 0;
    const std::string rest = name.substr(2, name.size() - 6);
    const auto digitsAfter = [&rest](std::size_t dash, std::size_t end) {
        return dash != std::string::npos && dash + 1 < end &&
               std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(dash) + 1,
                           rest.begin() + static_cast<std::ptrdiff_t>(end),
                           [](unsigned char c) { return std::isdigit(c); });
    };
    const std::size_t counter = rest.rfind('-');
    if (!digitsAfter(counter, rest.size()) || counter == 0)
        return 0;
    const std::size_t pid = rest.rfind('-', counter - 1);
    if (!digitsAfter(pid, counter))
        return 0;
    stem = rest.substr(0, pid);
    return std::strtol(rest.c_str() + pid + 1, nullptr, 10);
}

std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryIn(folder, stem);
        if (InjectedFault(EFileOp::make, candidate) == 0 && ::mkdir(candidate.c_str(), 0700) == 0) {
            HoldTemporary(candidate);
            return candidate;
        }
        error = errno;
        if (error != EEXIST)
            return {};
    }
    return {};
}

void HoldTemporary(const std::string& path)
{
    Mark(Held(), path, true);
}

void ReleaseTemporary(const std::string& path)
{
    Mark(Held(), path, false);
}

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& stem, bool isFolder)>& ours)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    ListFolderEntries(folder, entries, ec);  // what could be read; the rest waits for the next save
    for (const auto& entry : entries) {
        std::string stem;
        const long pid = TemporaryOwner(entry.path().filename().string(), stem);
        if (!IsStale(entry.path().string(), pid))
            continue;
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if (!isFolder && !(entry.is_regular_file(typeError) && !entry.is_symlink(typeError)))
            continue;
        if (!ours(stem, isFolder))
            continue;
        if (isFolder)
            RemoveTemporaryContents(entry.path());
        else
            fs::remove(entry.path(), typeError);
    }
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string path = StripSlash(target);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    RemoveStaleTemporaries(FolderOfPath(path),
                           [&name](const std::string& stem, bool) { return stem == name; });
}

void MarkStage(const std::string& folder, bool stage)
{
    Mark(Stages(), folder, stage);
}

bool IsStage(const std::string& folder)
{
    return Marked(Stages(), folder);
}
