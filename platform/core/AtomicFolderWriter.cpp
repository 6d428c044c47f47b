#include "platform/core/AtomicFolderWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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

FolderFaultHook& FolderFault()
{
    static FolderFaultHook hook;
    return hook;
}

// The errno the test hook fails an operation with (set in errno); 0 when it
// goes ahead.
int InjectedFault(EFolderOp op, const std::string& from, const std::string& to = {})
{
    const int error = FolderFault() ? FolderFault()(op, from, to) : 0;
    if (error)
        errno = error;
    return error;
}

bool SyncPath(const std::string& path, bool folder)
{
    if (InjectedFault(EFolderOp::sync, path))
        return false;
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
            ok = ok && SyncPath(entry.path().string(), false);
    return ok && SyncPath(folder, true);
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
        if (InjectedFault(EFolderOp::make, candidate) == 0 && ::mkdir(candidate.c_str(), 0700) == 0)
            return candidate;
        error = errno;
        if (error != EEXIST)
            return {};
    }
    return {};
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

// The process that made a temporary ".~<stem>-<pid>-<n>.tmp" (stem out);
// 0 when the name is none.
long TemporaryOwner(const std::string& name, std::string& stem)
{
    if (!CAtomicFolderWriter::IsTemporaryName(name))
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

// Removes the temporaries of a folder whose process is gone and that
// stale(stem, folder) takes for a writer's: folders with what they hold,
// files.
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& stem, bool isFolder)>& stale)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    ListFolderEntries(folder, entries, ec);  // what could be read; the rest waits for the next save
    for (const auto& entry : entries) {
        std::string stem;
        const long pid = TemporaryOwner(entry.path().filename().string(), stem);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if (!isFolder && !(entry.is_regular_file(typeError) && !entry.is_symlink(typeError)))
            continue;
        if (!stale(stem, isFolder))
            continue;
        if (isFolder)
            RemoveTemporaryContents(entry.path());
        else
            fs::remove(entry.path(), typeError);
    }
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFolderOp::rename, from, to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangeFolders(const std::string& a, const std::string& b)
{
    if (InjectedFault(EFolderOp::exchange, a, b))
        return false;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// A second link to a file (a copy where links are not to be had).
bool LinkOrCopy(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFolderOp::link, from, to))
        return false;
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    std::error_code ec;
    if (fs::copy_file(from, to, ec))
        return true;
    fs::remove(to, ec);
    return false;
}

// Removes a data file of the target; one already gone counts as removed.
bool RemoveFile(const std::string& path)
{
    if (InjectedFault(EFolderOp::unlink, path))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Removes a temporary or a folder of previous files, with everything in it.
bool RemoveTemporary(const std::string& path)
{
    if (InjectedFault(EFolderOp::remove, path))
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

constexpr const char* kKeptName = "previous files";

// The folders of previous files kept for target, with their numbers: in
// the target ("previous files", "previous files, 2", ...) or, by older
// versions, beside it ("<target> previous files, 2").
std::vector<std::pair<long, std::string>> ListKeptFolders(const std::string& target)
{
    const fs::path path(target);
    std::vector<std::pair<long, std::string>> kept;
    const auto look = [&kept](const std::string& folder, const std::string& prefix) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        ListFolderEntries(folder, entries, ec);
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().string();
            std::error_code typeError;
            if (name.compare(0, prefix.size(), prefix) != 0 || !entry.is_directory(typeError) ||
                entry.is_symlink(typeError))
                continue;
            long number = 1;
            if (name.size() != prefix.size()) {
                if (name.compare(prefix.size(), 2, ", ") != 0)
                    continue;
                number = std::strtol(name.c_str() + prefix.size() + 2, nullptr, 10);
            }
            kept.emplace_back(number, entry.path().string());
        }
    };
    look(target, kKeptName);
    if (path.has_parent_path() && path.has_filename())
        look(path.parent_path().string(), path.filename().string() + " " + kKeptName);
    return kept;
}

// Gives a whole folder of previous files of target its lasting name, the
// number above every kept folder's: "previous files", "previous files, 2",
// ...; empty when it cannot be renamed.
std::string NameKeptFolder(const std::string& temporary, const std::string& target)
{
    long highest = 0;
    for (const auto& [number, path] : ListKeptFolders(target))
        highest = std::max(highest, std::min(number, 1000000000L));
    const std::string base = target + "/" + kKeptName;
    for (long n = highest + 1; n <= highest + 100; ++n) {
        const std::string name = n == 1 ? base : base + ", " + std::to_string(n);
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0)
            continue;
        if (RenamePath(temporary, name))
            return name;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return {};
    }
    return {};
}

// Removes a folder of previous files of target: it loses its lasting name
// first (a temporary that a later Begin removes when the removal stops part
// way), so that it is never seen partial. Empty when it is gone, else where
// what is left of it stays.
std::string RemoveKeptFolder(const std::string& kept, const std::string& target)
{
    const std::string temporary = target + "/.~" + kKeptName + UniqueSuffix();
    if (!RenamePath(kept, temporary))
        return kept;
    SyncPath(target, true);
    return RemoveTemporary(temporary) ? std::string() : temporary;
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
    if (!SyncPath(temp, false) || !RenamePath(temp, target)) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Puts a file of the kept folder back into the target, the kept copy
// staying where it is (a second link, or a copy, renamed into place).
bool RestoreFile(const std::string& kept, const std::string& target, const std::string& name)
{
    const std::string temp = target + "/.~" + name + UniqueSuffix();
    if (!LinkOrCopy(kept + "/" + name, temp))
        return false;
    if (RenamePath(temp, target + "/" + name))
        return true;
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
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

std::string KeptFilesNotice(const std::string& kept)
{
    return kept.empty() ? std::string()
                        : "\n\nThe previous files could not be put back in place. They are kept in:\n" + kept;
}

std::string KeptAfterCommitNote(const std::string& target, const std::string& kept)
{
    return kept.empty()
               ? std::string()
               : "The new files are in place in " + target + ".\n\nThe previous files are kept in:\n" + kept;
}

std::string KeptPreviousNotice(const std::string& folder, EKeptBy by)
{
    const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(folder);
    if (kept.empty())
        return {};
    std::string notice = std::string("\n\nThe previous files of ") +
                         (by == EKeptBy::install ? "an install" : "a save") + " that failed are kept in:";
    for (const auto& path : kept)
        notice += "\n" + path;
    return notice;
}

bool CAtomicFolderWriter::IsTemporaryName(const std::string& name)
{
    return ::IsTemporaryName(name);
}

std::vector<std::string> CAtomicFolderWriter::FindKeptPrevious(const std::string& target)
{
    // The latest first: the highest number, then the path.
    std::vector<std::pair<long, std::string>> kept = ListKeptFolders(StripSlash(target));
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (auto& [number, keptPath] : kept)
        paths.push_back(std::move(keptPath));
    return paths;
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
    RemoveStaleTemporaries(parent, [&stem](const std::string& owner, bool) { return owner == stem; });
    // Stages and kept folders (whole or part removed), and the copies of
    // set files on their way into the target.
    RemoveStaleTemporaries(m_strTarget, [this](const std::string& owner, bool isFolder) {
        return owner == "save" || owner == kKeptName ||
               (!isFolder && (m_replaces(owner) || (m_isKey && m_isKey(owner))));
    });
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
    // One file at a time where the folders cannot be swapped (the target
    // is a mount point, lies on another file system or on one without an
    // exchange of folders) or where the target holds entries that are no
    // plain files of its own (they never leave it).
    bool swapUnsupported = m_bInside;
    const bool done =
        (!m_bInside && CommitBySwap(swapUnsupported)) || (swapUnsupported && CommitFileByFile());
    if (!done)
        Abandon();
    return done;
}

bool CAtomicFolderWriter::CommitBySwap(bool& unsupported)
{
    const fs::path target(m_strTarget);
    const fs::path stage(m_strStage);
    std::vector<std::string> toLink;
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    if (!ListFolderEntries(target.string(), entries, ec))
        return false;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (IsTemporaryName(name) || m_replaces(name) ||
            fs::exists(fs::symlink_status(stage / name, typeError)))
            continue;
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) {
            // A folder (a user's, or previous files kept by a failed save)
            // or a link: it stays where it is.
            unsupported = true;
            return false;
        }
        toLink.push_back(name);
    }
    // What the target keeps goes along as second links (or copies); the
    // originals stay in the target until the swap.
    const auto unlinkCopies = [&] {
        std::set<std::string> left;
        for (const auto& name : m_linked)
            if (!RemoveFile((stage / name).string()))
                left.insert(name);
        m_linked.swap(left);
    };
    for (const auto& name : toLink) {
        if (!LinkOrCopy((target / name).string(), (stage / name).string())) {
            unlinkCopies();
            return false;
        }
        m_linked.insert(name);
    }
    struct stat st;
    if (::stat(m_strTarget.c_str(), &st) == 0)
        ::chmod(m_strStage.c_str(), st.st_mode & 07777);

    if (!ExchangeFolders(m_strStage, m_strTarget)) {
        const int error = errno;
        unlinkCopies();
        // No exchange on this file system, or none across these folders.
        unsupported = error == EINVAL || error == ENOSYS || error == EBUSY || error == EXDEV;
        return false;
    }
    const std::string old = m_strStage;
    m_strStage.clear();
    m_linked.clear();
    SyncPath(target.parent_path().string(), true);
    if (!RemoveTemporary(old))
        m_strLeftover = old;
    return true;
}

bool CAtomicFolderWriter::CommitFileByFile()
{
    std::vector<std::string> staged;
    std::vector<std::string> listed;
    if (!ListRegularFiles(m_strStage, staged) || !ListRegularFiles(m_strTarget, listed))
        return false;
    const auto isKey = [this](const std::string& name) { return m_isKey && m_isKey(name); };
    // The new members in name order, then the new headers.
    std::vector<std::string> members, headers;
    for (const auto& name : staged)
        if (!m_linked.count(name))
            (isKey(name) ? headers : members).push_back(name);
    std::sort(members.begin(), members.end());
    std::sort(headers.begin(), headers.end());
    const std::set<std::string> incoming(staged.begin(), staged.end());
    std::set<std::string> replaced;
    for (const auto& name : listed)
        if (!IsTemporaryName(name) && m_replaces(name))
            replaced.insert(name);

    // The previous files, whole and flushed under a temporary name, get
    // their kept name before any of them changes: a kept folder is never
    // partial, and one with a temporary name is only a copy. A target
    // without a header holds no set to keep (a commit stopped part way
    // kept the whole previous set before it took the header out).
    const bool holdsSet = !m_isKey || std::any_of(replaced.begin(), replaced.end(), isKey);
    std::string kept;
    if (!replaced.empty() && holdsSet) {
        int error = 0;
        const std::string temporary = MakeTemporaryFolder(m_strTarget, kKeptName, error);
        if (temporary.empty())
            return false;
        bool whole = true;
        for (const auto& name : replaced)
            whole = whole && LinkOrCopy(m_strTarget + "/" + name, temporary + "/" + name);
        if (whole)
            whole = SyncFolderContents(temporary);
        if (whole)
            kept = NameKeptFolder(temporary, m_strTarget);
        if (kept.empty()) {
            RemoveTemporary(temporary);
            return false;
        }
    }

    // The old headers go first, flushed before any member changes; the
    // members follow and the new headers come last, flushed. Killed at any
    // point, the folder holds the previous set, the new one, or no header.
    std::vector<std::string> removed, placed;
    bool ok = SyncPath(m_strTarget, true);
    const auto removeReplaced = [&](const auto& which) {
        for (const auto& name : replaced)
            if (ok && which(name)) {
                ok = RemoveFile(m_strTarget + "/" + name);
                if (ok)
                    removed.push_back(name);
            }
    };
    // Moves the staged files in and flushes the folder.
    const auto place = [&](const std::vector<std::string>& names) {
        for (const auto& name : names)
            if (ok) {
                ok = MoveFileInto(fs::path(m_strStage) / name, m_strTarget);
                if (ok)
                    placed.push_back(name);
            }
        ok = ok && SyncPath(m_strTarget, true);
    };
    removeReplaced(isKey);
    ok = ok && SyncPath(m_strTarget, true);
    removeReplaced([&](const std::string& name) { return !isKey(name) && !incoming.count(name); });
    place(members);
    place(headers);
    if (!ok) {
        // The new set stays when it is whole in place and cannot be taken
        // out again; the previous files then stay kept.
        if (!PutPreviousBack(kept, replaced, removed, placed,
                             placed.size() == members.size() + headers.size()))
            return false;
    } else if (!kept.empty()) {
        // Still under its lasting name, it stays kept.
        m_strLeftover = RemoveKeptFolder(kept, m_strTarget);
        if (m_strLeftover == kept)
            m_strKeptPrevious = kept;
    }
    RemoveTemporary(m_strStage);
    m_strStage.clear();
    m_linked.clear();
    return true;
}

bool CAtomicFolderWriter::PutPreviousBack(const std::string& kept, const std::set<std::string>& replaced,
                                          const std::vector<std::string>& removed,
                                          const std::vector<std::string>& placed, bool allPlaced)
{
    const auto isKey = [this](const std::string& name) { return m_isKey && m_isKey(name); };
    // The new headers go first, the previous headers return last; the kept
    // folder stays whole throughout (its files return as second links).
    bool headerTakenOut = false;
    for (const auto& name : placed)
        if (isKey(name)) {
            if (!RemoveFile(m_strTarget + "/" + name)) {
                // Headers come last: with every one in, the new set is
                // whole in place and stays.
                m_strKeptPrevious = kept;
                return allPlaced && !headerTakenOut;
            }
            headerTakenOut = true;
        }
    SyncPath(m_strTarget, true);
    // Without a kept folder the target held no set: nothing goes back.
    if (kept.empty() && !replaced.empty())
        return false;
    bool restored = true;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if (!isKey(*it))
            restored = (replaced.count(*it) ? RestoreFile(kept, m_strTarget, *it)
                                            : RemoveFile(m_strTarget + "/" + *it)) &&
                       restored;
    for (const auto& name : removed)
        if (!isKey(name))
            restored = RestoreFile(kept, m_strTarget, name) && restored;
    if (restored) {
        SyncPath(m_strTarget, true);
        for (const auto& name : removed)
            if (isKey(name))
                restored = RestoreFile(kept, m_strTarget, name) && restored;
        SyncPath(m_strTarget, true);
    }
    if (restored) {
        if (!kept.empty())
            m_strLeftover = RemoveKeptFolder(kept, m_strTarget);
        return false;
    }
    if (!kept.empty()) {
        ClearMixedSet(replaced, placed);
        m_strKeptPrevious = kept;
    }
    return false;
}

void CAtomicFolderWriter::ClearMixedSet(const std::set<std::string>& replaced,
                                        const std::vector<std::string>& placed)
{
    // What the target holds of the set may mix new and previous files (the
    // kept folder holds the previous ones whole, and no new header is in
    // place): it goes, the headers first.
    std::set<std::string> mixed(replaced);
    mixed.insert(placed.begin(), placed.end());
    std::vector<std::string> order(mixed.begin(), mixed.end());
    if (m_isKey)
        std::stable_partition(order.begin(), order.end(),
                              [this](const std::string& name) { return m_isKey(name); });
    for (const auto& name : order)
        RemoveFile(m_strTarget + "/" + name);
    SyncPath(m_strTarget, true);
}

void CAtomicFolderWriter::Abandon() noexcept
{
    if (m_strStage.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_strStage, ec);
    m_strStage.clear();
    m_linked.clear();
}
