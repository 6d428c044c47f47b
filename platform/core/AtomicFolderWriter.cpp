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
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> s_counter{0};

bool SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Flushes every file of a folder and the folder itself; false when the
// folder cannot be listed or a flush fails (the files of a stage may not
// have been flushed when they were written: CDeferredStageSync).
bool SyncFolderContents(const std::string& folder)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    bool ok = ListFolderEntries(folder, entries, ec);
    for (const auto& entry : entries)
        if (entry.is_regular_file(ec))
            ok = SyncPath(entry.path().string(), false) && ok;
    return SyncPath(folder, true) && ok;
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

// Removes what a writer puts in a temporary folder: files, and temporary
// folders with what they hold; the folder itself when it is then empty.
// Any other folder in it (one of the target's, moved there for a swap that
// could not be undone) stays, and so does the temporary holding it.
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
    for (const auto& path : stale) {
        std::error_code typeError;
        if (fs::is_directory(fs::symlink_status(path, typeError)))
            RemoveTemporaryContents(path);
        else
            fs::remove(path, typeError);
    }
}

FolderFaultHook& FolderFault()
{
    static FolderFaultHook hook;
    return hook;
}

// The errno the test hook fails an operation with; 0 when it goes ahead.
int InjectedFault(EFolderOp op, const std::string& from, const std::string& to)
{
    return FolderFault() ? FolderFault()(op, from, to) : 0;
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (const int error = InjectedFault(EFolderOp::rename, from, to)) {
        errno = error;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangeFolders(const std::string& a, const std::string& b)
{
    if (const int error = InjectedFault(EFolderOp::exchange, a, b)) {
        errno = error;
        return false;
    }
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Removes a folder of previous files after a commit, with everything in it.
bool RemoveTemporary(const std::string& path)
{
    if (InjectedFault(EFolderOp::remove, path, {}) != 0)
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

// The names of a folder's regular files (a listing error gives false).
bool ListRegularFiles(const std::string& folder, std::vector<std::string>& names)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(folder, entries, ec))
        return false;
    for (const auto& entry : entries) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError))
            names.push_back(entry.path().filename().string());
    }
    return true;
}

// A new empty folder "base", "base, 2", ... for the previous files of a
// commit: made under that name before any previous file goes there, so that
// whatever happens later no clean-up of temporaries takes it. Empty when
// none can be made.
std::string MakeKeptFolder(const std::string& base)
{
    for (int n = 1; n <= 100000; ++n) {
        const std::string name = n == 1 ? base : base + ", " + std::to_string(n);
        if (::mkdir(name.c_str(), 0700) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Moves a file into a folder under the same name; across file systems by a
// copy to a temporary beside the target, flushed and renamed.
bool MoveFileInto(const fs::path& file, const std::string& folder)
{
    const std::string target = folder + "/" + file.filename().string();
    if (RenamePath(file.string(), target))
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
    if (!RenamePath(temp, target)) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
}  // namespace

CAtomicFolderWriter::CAtomicFolderWriter(std::string targetFolder,
                                         std::function<bool(const std::string& name)> replaces)
    : m_strTarget(StripSlash(std::move(targetFolder))), m_replaces(std::move(replaces))
{
}

CAtomicFolderWriter::~CAtomicFolderWriter()
{
    Abandon();
}

FolderFaultHook SetFolderFault(FolderFaultHook hook)
{
    return std::exchange(FolderFault(), std::move(hook));
}

bool CAtomicFolderWriter::IsTemporaryName(const std::string& name)
{
    return ::IsTemporaryName(name);
}

std::vector<std::string> CAtomicFolderWriter::FindKeptPrevious(const std::string& target)
{
    const std::string bare = StripSlash(target);
    const fs::path path(bare);
    std::vector<std::string> kept;
    const auto look = [&kept](const std::string& folder, const std::string& prefix) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        ListFolderEntries(folder, entries, ec);
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().string();
            std::error_code typeError;
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                (name.size() == prefix.size() || name.compare(prefix.size(), 2, ", ") == 0) &&
                entry.is_directory(typeError) && !entry.is_symlink(typeError))
                kept.push_back(entry.path().string());
        }
    };
    look(bare, "previous files");
    if (path.has_parent_path() && path.has_filename())
        look(path.parent_path().string(), path.filename().string() + " previous files");
    std::sort(kept.begin(), kept.end());
    return kept;
}

bool CAtomicFolderWriter::Begin()
{
    Abandon();
    m_strLeftover.clear();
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
    m_strKeptPrevious.clear();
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
            if (!RenamePath((stage / name).string(), (target / name).string()))
                m_bStageHoldsOthers = true;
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
        if (!RenamePath((target / name).string(), (stage / name).string())) {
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
        // The target goes aside under its kept name (over an empty folder
        // made for it), so that it is safe wherever the renames stop.
        old = MakeKeptFolder(m_strTarget + " previous files");
        if (old.empty() || !RenamePath(m_strTarget, old)) {
            if (!old.empty())
                ::rmdir(old.c_str());
            moveBack();
            return false;
        }
        if (!RenamePath(m_strStage, m_strTarget)) {
            if (!RenamePath(old, m_strTarget)) {
                // The previous set stays whole where it was moved, with
                // what the target kept beside it.
                for (const auto& name : moved)
                    if (!RenamePath((stage / name).string(), old + "/" + name))
                        m_bStageHoldsOthers = true;
                m_strKeptPrevious = old;
                return false;
            }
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
    if (!RemoveTemporary(old))
        m_strLeftover = old;
    return true;
}

bool CAtomicFolderWriter::CommitFileByFile()
{
    std::vector<std::string> files;
    std::vector<std::string> listed;
    if (!ListRegularFiles(m_strStage, files) || !ListRegularFiles(m_strTarget, listed))
        return false;
    std::sort(files.begin(), files.end());
    const std::set<std::string> incoming(files.begin(), files.end());
    std::set<std::string> replaced;
    for (const auto& name : listed)
        if (!IsTemporaryName(name) && m_replaces(name))
            replaced.insert(name);

    // Second links to the files being replaced, kept until every new file
    // is in place.
    const std::string kept = MakeKeptFolder(m_strTarget + "/previous files");
    if (kept.empty())
        return false;
    std::error_code ec;
    for (const auto& name : replaced) {
        const std::string from = m_strTarget + "/" + name;
        const std::string to = kept + "/" + name;
        if (::link(from.c_str(), to.c_str()) != 0 && !fs::copy_file(from, to, ec)) {
            RemoveTemporary(kept);
            return false;
        }
    }
    std::vector<std::string> placed;
    for (const auto& name : files) {
        if (MoveFileInto(fs::path(m_strStage) / name, m_strTarget)) {
            placed.push_back(name);
            continue;
        }
        // Back to the previous set: its files return, the new ones go.
        bool restored = true;
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            const std::string path = m_strTarget + "/" + *it;
            if (!replaced.count(*it))
                fs::remove(path, ec);
            else if (!RenamePath(kept + "/" + *it, path))
                restored = false;
        }
        SyncPath(m_strTarget, true);
        if (restored) {
            RemoveTemporary(kept);
            return false;
        }
        // Some previous files could not return: the kept folder is made
        // whole again (second links to those that did) and stays.
        for (const auto& previous : replaced) {
            const std::string copy = kept + "/" + previous;
            const std::string from = m_strTarget + "/" + previous;
            if (!fs::exists(copy, ec) && ::link(from.c_str(), copy.c_str()) != 0)
                fs::copy_file(from, copy, ec);
        }
        SyncFolderContents(kept);
        ClearMixedSet(kept, replaced, placed);
        m_strKeptPrevious = kept;
        return false;
    }
    for (const auto& name : replaced)
        if (!incoming.count(name))
            fs::remove(m_strTarget + "/" + name, ec);
    SyncPath(m_strTarget, true);
    if (!RemoveTemporary(kept))
        m_strLeftover = kept;
    RemoveTemporary(m_strStage);
    m_strStage.clear();
    return true;
}

void CAtomicFolderWriter::ClearMixedSet(const std::string& kept, const std::set<std::string>& replaced,
                                        const std::vector<std::string>& placed)
{
    // What the target holds of the set now mixes new and previous files:
    // it goes, the header files first. A previous file goes only when the
    // kept folder holds it; otherwise it is moved there.
    std::set<std::string> mixed(replaced);
    mixed.insert(placed.begin(), placed.end());
    std::vector<std::string> order(mixed.begin(), mixed.end());
    if (m_isKey)
        std::stable_partition(order.begin(), order.end(),
                              [this](const std::string& name) { return m_isKey(name); });
    std::error_code ec;
    for (const auto& name : order) {
        const std::string path = m_strTarget + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (replaced.count(name) && !fs::exists(kept + "/" + name, ec)) {
            MoveFileInto(fs::path(path), kept);
            continue;
        }
        if (!fs::remove(path, ec) && (!m_isKey || m_isKey(name))) {
            // A header that cannot be removed is emptied: it no longer reads.
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    SyncPath(m_strTarget, true);
}

void CAtomicFolderWriter::Abandon() noexcept
{
    if (m_strStage.empty())
        return;
    if (m_bStageHoldsOthers) {
        RemoveTemporaryContents(m_strStage);
    } else {
        std::error_code ec;
        fs::remove_all(m_strStage, ec);
    }
    m_strStage.clear();
    m_bStageHoldsOthers = false;
}
