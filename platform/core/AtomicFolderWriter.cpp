#include "platform/core/AtomicFolderWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/FolderListing.h"

namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> s_counter{0};

void SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Flushes every file of a folder and the folder itself; false when the
// folder cannot be listed.
bool SyncFolderContents(const std::string& folder)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    const bool listed = ListFolderEntries(folder, entries, ec);
    for (const auto& entry : entries)
        if (entry.is_regular_file(ec))
            SyncPath(entry.path().string(), false);
    SyncPath(folder, true);
    return listed;
}

std::string UniqueSuffix()
{
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%ld-%u.tmp", static_cast<long>(::getpid()),
                  s_counter.fetch_add(1) + 1);
    return suffix;
}

// A fresh folder "<folder>/.~<stem>-<pid>-<n>.tmp"; empty when none can be made.
std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "/.~" + stem + UniqueSuffix();
        if (::mkdir(candidate.c_str(), 0700) == 0)
            return candidate;
        error = errno;
        if (error != EEXIST)
            return {};
    }
    return {};
}

// Removes ".~<stem>-<pid>-<n>.tmp" entries of a folder whose process is gone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& stem)
{
    const std::string prefix = ".~" + stem + "-";
    std::error_code ec;
    std::vector<fs::path> stale;
    std::vector<fs::directory_entry> entries;
    ListFolderEntries(folder, entries, ec);  // what could be read; the rest waits for the next save
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !CAtomicFolderWriter::IsTemporaryName(name))
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(entry.path());
    }
    for (const auto& path : stale)
        fs::remove_all(path, ec);
}

bool ExchangeFolders(const std::string& a, const std::string& b)
{
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Moves a file into a folder under the same name; across file systems by a
// copy to a temporary beside the target, flushed and renamed.
bool MoveFileInto(const fs::path& file, const std::string& folder)
{
    const std::string target = folder + "/" + file.filename().string();
    if (::rename(file.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const std::string temp = folder + "/.~" + file.filename().string() + UniqueSuffix();
    std::error_code ec;
    if (!fs::copy_file(file, temp, ec)) {
        fs::remove(temp, ec);
        return false;
    }
    SyncPath(temp, false);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
}  // namespace

CAtomicFolderWriter::CAtomicFolderWriter(std::string targetFolder,
                                         std::function<bool(const std::string& name)> replaces)
    : m_strTarget(std::move(targetFolder)), m_replaces(std::move(replaces))
{
    while (m_strTarget.size() > 1 && m_strTarget.back() == '/')
        m_strTarget.pop_back();
}

CAtomicFolderWriter::~CAtomicFolderWriter()
{
    Abandon();
}

bool CAtomicFolderWriter::IsTemporaryName(const std::string& name)
{
    return ::IsTemporaryName(name);
}

bool CAtomicFolderWriter::Begin()
{
    Abandon();
    if (m_strTarget.empty() || m_strTarget.front() != '/' || m_strTarget == "/")
        return false;
    std::error_code ec;
    const fs::path target(m_strTarget);
    if (!fs::exists(target, ec) && !fs::create_directory(target, ec))
        return false;
    if (!fs::is_directory(target, ec))
        return false;
    const std::string parent = target.parent_path().string();
    const std::string stem = target.filename().string();
    RemoveStaleTemporaries(parent, stem);
    RemoveStaleTemporaries(m_strTarget, "save");
    int error = 0;
    m_strStage = MakeTemporaryFolder(parent, stem, error);
    m_bInside = m_strStage.empty();
    if (m_bInside)
        m_strStage = MakeTemporaryFolder(m_strTarget, "save", error);
    return !m_strStage.empty();
}

bool CAtomicFolderWriter::Commit()
{
    if (m_strStage.empty())
        return false;
    if (!SyncFolderContents(m_strStage)) {
        Abandon();
        return false;
    }
    // One file at a time only where folders cannot be swapped at all (the
    // target is a mount point or lies on another file system).
    bool swapUnsupported = m_bInside;
    const bool done =
        (!m_bInside && CommitBySwap(swapUnsupported)) || (swapUnsupported && CommitFileByFile());
    if (!done)
        Abandon();
    return done;
}

bool CAtomicFolderWriter::CommitBySwap(bool& unsupported)
{
    std::error_code ec;
    const fs::path target(m_strTarget);
    const fs::path stage(m_strStage);
    struct stat st;
    if (::stat(m_strTarget.c_str(), &st) == 0)
        ::chmod(m_strStage.c_str(), st.st_mode & 07777);

    // What the target keeps goes along: files as second links (or copies),
    // folders and anything else moved over just before the swap.
    std::vector<std::string> moved;
    const auto moveBack = [&] {
        for (const auto& name : moved)
            ::rename((stage / name).c_str(), (target / name).c_str());
    };
    std::vector<std::string> toMove;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(target.string(), entries, ec))
        return false;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (IsTemporaryName(name) || m_replaces(name) || fs::exists(stage / name, ec))
            continue;
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) {
            if (::link(entry.path().c_str(), (stage / name).c_str()) != 0 &&
                !fs::copy_file(entry.path(), stage / name, ec))
                return false;
        } else {
            toMove.push_back(name);
        }
    }
    if (ec)
        return false;
    for (const auto& name : toMove) {
        if (::rename((target / name).c_str(), (stage / name).c_str()) != 0) {
            moveBack();
            return false;
        }
        moved.push_back(name);
    }

    std::string old;
    if (ExchangeFolders(m_strStage, m_strTarget)) {
        old = m_strStage;
    } else if (errno == EINVAL || errno == ENOSYS) {
        // No exchange on this file system: two renames, undone on failure.
        old = target.parent_path().string() + "/.~" + target.filename().string() + UniqueSuffix();
        if (::rename(m_strTarget.c_str(), old.c_str()) != 0) {
            moveBack();
            return false;
        }
        if (::rename(m_strStage.c_str(), m_strTarget.c_str()) != 0) {
            ::rename(old.c_str(), m_strTarget.c_str());
            moveBack();
            return false;
        }
    } else {
        unsupported = errno == EBUSY || errno == EXDEV;
        moveBack();
        return false;
    }
    m_strStage.clear();
    SyncPath(target.parent_path().string(), true);
    fs::remove_all(old, ec);
    return true;
}

bool CAtomicFolderWriter::CommitFileByFile()
{
    std::error_code ec;
    std::set<std::string> written;
    std::vector<fs::path> files;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(m_strStage, entries, ec))
        return false;
    for (const auto& entry : entries)
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    if (ec)
        return false;
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!MoveFileInto(file, m_strTarget))
            return false;
        written.insert(file.filename().string());
    }
    std::vector<fs::path> dropped;
    ListFolderEntries(m_strTarget, entries, ec);  // committed: what cannot be listed is left
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsTemporaryName(name) && m_replaces(name) && !written.count(name) && entry.is_regular_file(ec))
            dropped.push_back(entry.path());
    }
    for (const auto& path : dropped)
        fs::remove(path, ec);
    fs::remove_all(m_strStage, ec);
    m_strStage.clear();
    SyncPath(m_strTarget, true);
    return true;
}

void CAtomicFolderWriter::Abandon() noexcept
{
    if (m_strStage.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_strStage, ec);
    m_strStage.clear();
}
