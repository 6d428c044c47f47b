#include "platform/core/AtomicFolderWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kKeptName = "previous files";
// How long Begin waits for another writer of the same target.
constexpr std::chrono::milliseconds kLockWait{3000};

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

// O's name for a kept folder's name, and back.
std::string OutgoingName(const std::string& keptName)
{
    return "." + keptName + ".old";
}
bool IsOutgoingName(const std::string& name)
{
    return name.size() > 5 && name.front() == '.' && name.ends_with(".old");
}
std::string PathIn(const std::string& path, const std::string& name)
{
    return fs::path(path).parent_path().string() + "/" + name;
}

// The folders of previous files among a folder's entries, with their
// numbers: the names prefix, "prefix, 2", ... (and the same on their way
// out).
void AddKeptFolders(const std::vector<fs::directory_entry>& entries, const std::string& prefix,
                    std::vector<std::pair<long, std::string>>& kept)
{
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (!entry.is_directory(typeError) || entry.is_symlink(typeError))
            continue;
        if (IsOutgoingName(name))
            name = name.substr(1, name.size() - 5);
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        long number = 1;
        if (name.size() != prefix.size()) {
            if (name.compare(prefix.size(), 2, ", ") != 0)
                continue;
            number = std::strtol(name.c_str() + prefix.size() + 2, nullptr, 10);
        }
        kept.emplace_back(number, entry.path().string());
    }
}

// The folders of previous files kept for target, with their numbers: in
// the target ("previous files", "previous files, 2", ..., and the same on
// their way out) or, by older versions, beside it ("<target> previous
// files, 2").
std::vector<std::pair<long, std::string>> ListKeptFolders(const std::string& target)
{
    const fs::path path(target);
    std::vector<std::pair<long, std::string>> kept;
    const auto look = [&kept](const std::string& folder, const std::string& prefix) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        ListFolderEntries(folder, entries, ec);
        AddKeptFolders(entries, prefix, kept);
    };
    look(target, kKeptName);
    if (path.has_parent_path() && path.has_filename())
        look(path.parent_path().string(), path.filename().string() + " " + kKeptName);
    return kept;
}

// Gives a whole folder of previous files of target its lasting name, the
// number above every kept folder's: "previous files", "previous files, 2",
// ...; empty when it cannot be renamed.
std::string NameKeptFolder(const std::string& folder, const std::string& target)
{
    long highest = 0;
    for (const auto& [number, path] : ListKeptFolders(target))
        if (path != folder)
            highest = std::max(highest, std::min(number, 1000000000L));
    const std::string base = target + "/" + kKeptName;
    for (long n = highest + 1; n <= highest + 100; ++n) {
        const std::string name = n == 1 ? base : base + ", " + std::to_string(n);
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0)
            continue;
        if (RenamePath(folder, name))
            return name;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return {};
    }
    return {};
}

// Removes a folder of previous files of target: it loses its name first (a
// temporary, which a later Begin removes when the removal stops part way),
// flushed, so that it is never seen partial (I2). Empty when it is gone,
// else where it, or what is left of it, stays.
std::string RemoveKeptFolder(const std::string& kept, const std::string& target)
{
    const std::string temporary = TemporaryIn(target, kKeptName);
    if (!RenamePath(kept, temporary))
        return kept;
    // The removal waits for the name's flush (I7).
    if (!SyncToDisk(target))
        return temporary;
    return RemoveTree(temporary) ? std::string() : temporary;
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
    const std::string temp = TemporaryIn(folder, file.filename().string());
    std::error_code ec;
    if (!fs::copy_file(file, temp, ec)) {
        fs::remove(temp, ec);
        return false;
    }
    if (!SyncToDisk(temp) || !RenamePath(temp, target)) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Puts a file of the kept folder back into the target, the kept copy
// staying where it is (a second link, or a copy, renamed into place).
bool RestoreFile(const std::string& kept, const std::string& target, const std::string& name)
{
    const std::string temp = TemporaryIn(target, name);
    if (!LinkOrCopy(kept + "/" + name, temp))
        return false;
    if (RenamePath(temp, target + "/" + name))
        return true;
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
}

bool SameSize(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_size == sb.st_size;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    char ba[65536], bb[65536];
    for (;;) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba, bb, static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
        if (!fa || !fb)
            return !fa && !fb && !fa.bad() && !fb.bad();
    }
}

// The target, opened and locked (flock: it also excludes a second open in
// this process), still the folder at its path: the lock of one that an
// exchange moved away does not count. Waits up to kLockWait for another
// writer; -1 (errno EWOULDBLOCK) when it holds it all that time. Where the
// file system has no locks the folder is only opened.
int LockFolder(const std::string& path)
{
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat held, now;
            if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
                held.st_ino == now.st_ino)
                return fd;
            ::close(fd);
            continue;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return fd;
        ::close(fd);
        if (std::chrono::steady_clock::now() >= until) {
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}  // namespace

// The files a failed file-by-file commit has to undo.
struct CAtomicFolderWriter::CPlacing {
    std::string kept;      // K, O, or empty when the target held no set
    std::string keptName;  // K's path (kept's lasting name)
    std::set<std::string> replaced;
    std::vector<std::string> headers;  // the new headers, in order
    std::vector<std::string> removed, placed;
    bool membersPlaced = false;  // every new member in
};

CAtomicFolderWriter::CAtomicFolderWriter(std::string targetFolder,
                                         std::function<bool(const std::string& name)> replaces)
    : m_strTarget(StripSlash(std::move(targetFolder))), m_replaces(std::move(replaces))
{
}

CAtomicFolderWriter::~CAtomicFolderWriter()
{
    Abandon();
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
    m_strRefusal.clear();
    if (m_strTarget.empty() || m_strTarget.front() != '/' || m_strTarget == "/")
        return false;
    std::error_code ec;
    const fs::path target(m_strTarget);
    if (!fs::exists(target, ec) && !fs::create_directory(target, ec))
        return false;
    if (!fs::is_directory(target, ec))
        return false;
    m_lock = LockFolder(m_strTarget);
    if (m_lock < 0) {
        if (errno == EWOULDBLOCK)
            m_strRefusal = "The folder " + m_strTarget +
                           " is being written by another save or install. Try again when it has finished.";
        return false;
    }
    const std::string parent = target.parent_path().string();
    const std::string stem = target.filename().string();
    RemoveStaleTemporaries(parent, [&stem](const std::string& owner, bool) { return owner == stem; });
    // Stages and kept folders (whole or part removed), and the copies of
    // set files on their way into the target.
    RemoveStaleTemporaries(m_strTarget, [this](const std::string& owner, bool isFolder) {
        return owner == "save" || owner == kKeptName || (!isFolder && (m_replaces(owner) || IsKey(owner)));
    });
    SettleKeptFolders();
    int error = 0;
    m_strStage = MakeTemporaryFolder(parent, stem, error);
    m_bInside = m_strStage.empty();
    if (m_bInside)
        m_strStage = MakeTemporaryFolder(m_strTarget, "save", error);
    if (m_strStage.empty()) {
        EndHold();
        return false;
    }
    MarkStage(m_strStage, true);
    return true;
}

void CAtomicFolderWriter::SettleKeptFolders()
{
    // One listing of the target gives both its set files and its kept
    // folders (those beside it are left alone here).
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(m_strTarget, entries, ec))
        return;
    std::set<std::string> setFiles;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError) && !IsTemporaryName(name) &&
            (m_replaces(name) || IsKey(name)))
            setFiles.insert(name);
    }
    std::vector<std::pair<long, std::string>> keptFolders;
    AddKeptFolders(entries, kKeptName, keptFolders);
    const bool holdsSet = m_isKey ? std::any_of(setFiles.begin(), setFiles.end(),
                                                [this](const std::string& name) { return IsKey(name); })
                                  : !setFiles.empty();
    // Whether a kept folder holds exactly the set in the target.
    const auto repeatsSet = [&](const std::string& folder) {
        std::vector<std::string> names;
        if (!ListRegularFiles(folder, names) || std::set<std::string>(names.begin(), names.end()) != setFiles)
            return false;
        // The sizes of all first: a kept folder of another set seldom
        // needs a byte read.
        const auto each = [&](bool (*same)(const std::string&, const std::string&)) {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return same(folder + "/" + name, m_strTarget + "/" + name);
            });
        };
        return each(SameSize) && each(SameBytes);
    };
    for (const auto& [number, folder] : keptFolders) {
        if (IsOutgoingName(fs::path(folder).filename().string())) {
            // On its way out: done with once the commit put its headers in;
            // else it holds the previous set of a target without one.
            if (holdsSet)
                RemoveKeptFolder(folder, m_strTarget);
            else
                NameKeptFolder(folder, m_strTarget);
        } else if (holdsSet && repeatsSet(folder)) {
            RemoveKeptFolder(folder, m_strTarget);
        }
    }
}

CCommitOutcome CAtomicFolderWriter::Commit()
{
    m_strKeptPrevious.clear();
    CCommitOutcome outcome;
    if (m_strStage.empty()) {
        EndHold();
        return outcome;
    }
    if (!SyncFolderFiles(m_strStage)) {
        Abandon();
        return outcome;
    }
    // One file at a time where the folders cannot be swapped (the target
    // is a mount point, lies on another file system or on one without an
    // exchange of folders) or where the target holds entries that are no
    // plain files of its own (they never leave it).
    bool swapUnsupported = m_bInside;
    if (!m_bInside && CommitBySwap(swapUnsupported))
        outcome.result = ECommit::committed;
    else if (swapUnsupported)
        outcome.result = CommitFileByFile();
    outcome.kept = m_strKeptPrevious;
    if (outcome.InPlace() && !m_strStage.empty()) {
        MarkStage(m_strStage, false);
        if (RemoveTree(m_strStage))
            ReleaseTemporary(m_strStage);
        m_strStage.clear();
    }
    Abandon();
    return outcome;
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
            if (!RemoveDataFile((stage / name).string()))
                left.insert(name);
        m_linked.swap(left);
    };
    bool linked = true;
    for (const auto& name : toLink) {
        linked = LinkOrCopy((target / name).string(), (stage / name).string());
        if (!linked)
            break;
        m_linked.insert(name);
    }
    // The links are flushed into the stage before the exchange, and so are
    // the files of copies (I9).
    if (linked && !toLink.empty()) {
        for (const auto& name : toLink) {
            struct stat original, second;
            const bool copy = ::stat((target / name).c_str(), &original) != 0 ||
                              ::stat((stage / name).c_str(), &second) != 0 ||
                              original.st_ino != second.st_ino || original.st_dev != second.st_dev;
            linked = linked && (!copy || SyncToDisk((stage / name).string()));
        }
        linked = linked && SyncToDisk(m_strStage);
    }
    if (!linked) {
        unlinkCopies();
        return false;
    }
    struct stat st;
    if (::stat(m_strTarget.c_str(), &st) == 0)
        ::chmod(m_strStage.c_str(), st.st_mode & 07777);

    // The stage, the target after the exchange, is locked before it (I8).
    const int stageLock = ::open(m_strStage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (stageLock >= 0)
        ::flock(stageLock, LOCK_EX | LOCK_NB);
    if (!ExchangeFolders(m_strStage, m_strTarget)) {
        const int error = errno;
        if (stageLock >= 0)
            ::close(stageLock);
        unlinkCopies();
        // No exchange on this file system, or none across these folders.
        unsupported = error == EINVAL || error == ENOSYS || error == EBUSY || error == EXDEV;
        return false;
    }
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = stageLock;
    const std::string old = m_strStage;
    MarkStage(old, false);
    ReleaseTemporary(old);
    m_strStage.clear();
    m_linked.clear();
    // The old set is removed only once the exchange is flushed (I7); what
    // stays is a temporary that a later Begin removes.
    if (!SyncToDisk(target.parent_path().string()) || !RemoveTree(old))
        m_strLeftover = old;
    return true;
}

ECommit CAtomicFolderWriter::CommitFileByFile()
{
    std::vector<std::string> staged;
    std::vector<std::string> listed;
    if (!ListRegularFiles(m_strStage, staged) || !ListRegularFiles(m_strTarget, listed))
        return ECommit::unchanged;
    // The new members in name order, then the new headers.
    CPlacing p;
    std::vector<std::string> members;
    for (const auto& name : staged)
        if (!m_linked.count(name))
            (IsKey(name) ? p.headers : members).push_back(name);
    std::sort(members.begin(), members.end());
    std::sort(p.headers.begin(), p.headers.end());
    const std::set<std::string> incoming(staged.begin(), staged.end());
    for (const auto& name : listed)
        if (!IsTemporaryName(name) && m_replaces(name))
            p.replaced.insert(name);

    // The previous files, whole and flushed under a temporary name, get
    // their kept name before any of them changes (I2). A target without a
    // header holds no set to keep (a commit stopped part way kept the whole
    // previous set before it took the header out).
    const bool holdsSet = !m_isKey || std::any_of(p.replaced.begin(), p.replaced.end(),
                                                  [this](const auto& n) { return IsKey(n); });
    if (!p.replaced.empty() && holdsSet) {
        int error = 0;
        const std::string temporary = MakeTemporaryFolder(m_strTarget, kKeptName, error);
        if (temporary.empty())
            return ECommit::unchanged;
        bool whole = true;
        for (const auto& name : p.replaced)
            whole = whole && LinkOrCopy(m_strTarget + "/" + name, temporary + "/" + name);
        if (whole)
            whole = SyncFolderFiles(temporary);
        if (whole)
            p.kept = NameKeptFolder(temporary, m_strTarget);
        ReleaseTemporary(temporary);
        if (p.kept.empty()) {
            RemoveTree(temporary);
            return ECommit::unchanged;
        }
        p.keptName = p.kept;
    }

    // The old headers go first, flushed before any member changes; the
    // members follow and the new headers come last, flushed. Killed at any
    // point, the folder holds the previous set, the new one, or no header
    // (I1). Each flush orders the step after it (I7).
    bool ok = SyncToDisk(m_strTarget);
    const auto removeReplaced = [&](const auto& which) {
        for (const auto& name : p.replaced)
            if (ok && which(name)) {
                ok = RemoveDataFile(m_strTarget + "/" + name);
                if (ok)
                    p.removed.push_back(name);
            }
    };
    removeReplaced([this](const std::string& name) { return IsKey(name); });
    ok = ok && SyncToDisk(m_strTarget);
    removeReplaced([&](const std::string& name) { return !IsKey(name) && !incoming.count(name); });
    for (const auto& name : members)
        if (ok) {
            ok = MoveFileInto(fs::path(m_strStage) / name, m_strTarget);
            if (ok)
                p.placed.push_back(name);
        }
    ok = ok && SyncToDisk(m_strTarget);
    p.membersPlaced = ok;
    // The kept folder goes out of the way (O) before the commit point; kept
    // under its lasting name where it cannot, it is named as kept.
    if (ok && !p.kept.empty()) {
        const std::string outgoing = PathIn(p.kept, OutgoingName(fs::path(p.kept).filename().string()));
        if (RenamePath(p.kept, outgoing)) {
            p.kept = outgoing;
            ok = SyncToDisk(m_strTarget);
        }
    }
    // Past the commit point (a new header in) a header that fails to go in
    // is tried once more before the new headers are taken out again.
    bool headerIn = false;
    for (const auto& name : p.headers)
        if (ok) {
            const fs::path from = fs::path(m_strStage) / name;
            ok = MoveFileInto(from, m_strTarget) || (headerIn && MoveFileInto(from, m_strTarget));
            if (ok)
                p.placed.push_back(name);
            headerIn = headerIn || ok;
        }
    ok = ok && SyncToDisk(m_strTarget);
    if (!ok)
        return PutPreviousBack(p);
    if (p.kept.empty())
        return ECommit::committed;
    if (p.kept == p.keptName) {
        m_strKeptPrevious = p.kept;
        return ECommit::committedPreviousKept;
    }
    // On its way out; what a fault leaves of it a later Begin removes (I5).
    m_strLeftover = RemoveKeptFolder(p.kept, m_strTarget);
    return ECommit::committed;
}

ECommit CAtomicFolderWriter::PutPreviousBack(CPlacing& p)
{
    // The kept folder gets its lasting name back (Begin would give it).
    if (!p.kept.empty() && p.kept != p.keptName && RenamePath(p.kept, p.keptName))
        p.kept = p.keptName;
    const auto inStage = [this](const std::string& name) {
        std::error_code ec;
        return fs::exists(fs::path(m_strStage) / name, ec);
    };
    // The new headers go first (back into the stage); the previous headers
    // return last; the kept folder stays whole throughout (its files
    // return as second links).
    std::vector<std::string> takenOut;
    for (const auto& name : p.placed) {
        if (!IsKey(name))
            continue;
        const std::string path = m_strTarget + "/" + name;
        const fs::path back = fs::path(m_strStage) / name;
        if (inStage(name) ? RemoveDataFile(path) : RenamePath(path, back.string())) {
            takenOut.push_back(name);
            continue;
        }
        // A new header stays: the new set goes forward when every new file
        // can be put in (I6).
        bool whole = p.membersPlaced;
        const std::set<std::string> in(p.placed.begin(), p.placed.end());
        for (const auto& header : p.headers)
            if (whole && (!in.count(header) || std::count(takenOut.begin(), takenOut.end(), header)))
                whole = MoveFileInto(fs::path(m_strStage) / header, m_strTarget);
        // Flushed where it can be: with the header in to stay, the new set
        // is in place either way, the previous files kept.
        if (whole)
            SyncToDisk(m_strTarget);
        m_strKeptPrevious = p.kept;
        if (whole)
            return p.kept.empty() ? ECommit::committed : ECommit::committedPreviousKept;
        return p.kept.empty() ? ECommit::unchanged : ECommit::previousKeptNoSet;
    }
    // Nothing of the target changed: it holds the previous set as it was.
    if (p.removed.empty() && p.placed.empty()) {
        if (!p.kept.empty())
            m_strLeftover = RemoveKeptFolder(p.kept, m_strTarget);
        return ECommit::unchanged;
    }
    // The headers' removal is flushed before anything goes back (I7).
    bool restored = SyncToDisk(m_strTarget);
    // Without a kept folder the target held no set: nothing goes back.
    if (p.kept.empty() && !p.replaced.empty())
        return ECommit::unchanged;
    if (restored) {
        for (auto it = p.placed.rbegin(); it != p.placed.rend(); ++it)
            if (!IsKey(*it))
                restored = (p.replaced.count(*it) ? RestoreFile(p.kept, m_strTarget, *it)
                                                  : RemoveDataFile(m_strTarget + "/" + *it)) &&
                           restored;
        for (const auto& name : p.removed)
            if (!IsKey(name))
                restored = RestoreFile(p.kept, m_strTarget, name) && restored;
    }
    restored = restored && SyncToDisk(m_strTarget);
    if (restored) {
        for (const auto& name : p.removed)
            if (IsKey(name))
                restored = RestoreFile(p.kept, m_strTarget, name) && restored;
        if (restored) {
            // The kept folder goes once the previous headers are flushed;
            // else it repeats the set in place, and a later Begin removes
            // it (I5).
            if (!p.kept.empty() && SyncToDisk(m_strTarget))
                m_strLeftover = RemoveKeptFolder(p.kept, m_strTarget);
            return ECommit::unchanged;
        }
    }
    if (p.kept.empty())
        return ECommit::unchanged;
    ClearMixedSet(p);
    m_strKeptPrevious = p.kept;
    return ECommit::previousKeptNoSet;
}

void CAtomicFolderWriter::ClearMixedSet(const CPlacing& p)
{
    // What the target holds of the set may mix new and previous files (the
    // kept folder holds the previous ones whole, and no new header is in
    // place): it goes, the headers first, flushed before the rest (I7).
    std::set<std::string> mixed(p.replaced);
    mixed.insert(p.placed.begin(), p.placed.end());
    for (const auto& name : mixed)
        if (IsKey(name))
            RemoveDataFile(m_strTarget + "/" + name);
    if (!SyncToDisk(m_strTarget))
        return;
    for (const auto& name : mixed)
        if (!IsKey(name))
            RemoveDataFile(m_strTarget + "/" + name);
    SyncToDisk(m_strTarget);
}

void CAtomicFolderWriter::EndHold() noexcept
{
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

void CAtomicFolderWriter::Abandon() noexcept
{
    if (!m_strStage.empty()) {
        MarkStage(m_strStage, false);
        std::error_code ec;
        fs::remove_all(m_strStage, ec);
        ReleaseTemporary(m_strStage);
        m_strStage.clear();
        m_linked.clear();
    }
    EndHold();
}
