#include "platform/core/AtomicFolderWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/AccessRules.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kKeptName = "previous files";
// In a kept folder that a commit of a travelling folder made: the next
// such commit removes it (SetKeepsNoPrevious), and only it.
constexpr const char* kKeptByTravellingMark = ".~travelling.tmp";

// A kept folder a message names loses the writer's mark through the
// descriptor it was made with: whatever stands at its name now keeps its
// own.
void UnmarkKept(const CHeldFolder& kept)
{
    ::unlinkat(kept.Fd(), kOwnFolderMark, 0);
}

// The names of a folder's regular files (a listing error gives false);
// with onlyFiles also false when the folder holds anything else (a folder,
// a link). A held folder is listed through its descriptor.
bool ListRegularFiles(const CHeldFolder& folder, std::vector<std::string>& names, bool onlyFiles = false)
{
    std::vector<CFolderEntry> entries;
    if (!ListEntries(folder, entries))
        return false;
    for (const auto& entry : entries) {
        if (entry.type == S_IFREG)
            names.push_back(entry.name);
        else if (onlyFiles)
            return false;
    }
    return true;
}

// O's name for a kept folder's name, and back ("" when name is none).
std::string OutgoingName(const std::string& keptName)
{
    return "." + keptName + ".old";
}
std::string KeptNameOf(const std::string& outgoing)
{
    if (outgoing.size() <= 5 || outgoing.front() != '.' || !outgoing.ends_with(".old"))
        return {};
    return outgoing.substr(1, outgoing.size() - 5);
}
bool IsOutgoingName(const std::string& name)
{
    return !KeptNameOf(name).empty();
}
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
std::string PathIn(const std::string& path, const std::string& name)
{
    return fs::path(path).parent_path().string() + "/" + name;
}
std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The number of a kept folder's name: 1 for prefix itself, N for
// "prefix, N" (N a plain decimal from 2 on, no sign, no leading zero);
// 0 for any other name.
long KeptNumber(const std::string& name, const std::string& prefix)
{
    if (name == prefix)
        return 1;
    if (name.size() <= prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size(), 2, ", ") != 0)
        return 0;
    const std::string digits = name.substr(prefix.size() + 2);
    if (digits.size() > 9 || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const long number = std::strtol(digits.c_str(), nullptr, 10);
    return number >= 2 ? number : 0;
}

// The folders of previous files kept for target, held as folder, with
// their numbers and paths: in it ("previous files", "previous files, 2",
// ..., and the same on their way out) or, by older versions, beside it in
// parent, where held ("<target> previous files, 2"). Each listed from a
// fresh open of the folder held; a link is none of them.
std::vector<std::pair<long, std::string>> ListKeptFolders(const std::string& target,
                                                          const CHeldFolder& folder,
                                                          const CHeldFolder& parent)
{
    std::vector<std::pair<long, std::string>> kept;
    const auto look = [&kept](const CHeldFolder& listed, const std::string& path, const std::string& prefix) {
        std::vector<CFolderEntry> entries;
        ListEntries(listed, entries);
        for (const auto& entry : entries) {
            const long number =
                KeptNumber(IsOutgoingName(entry.name) ? KeptNameOf(entry.name) : entry.name, prefix);
            if (entry.type == S_IFDIR && number > 0)
                kept.emplace_back(number, path + "/" + entry.name);
        }
    };
    look(folder, target, kKeptName);
    if (parent.IsHeld())
        look(parent, FolderOfPath(target), NameOf(target) + " " + kKeptName);
    return kept;
}

// Gives a whole folder of previous files of target its lasting name, the
// number above every kept folder's: "previous files", "previous files, 2",
// ...; empty when it cannot be renamed. The target is held as held: the
// kept folders in it are found, and renamed, through its descriptor, and
// those beside it through parent's (where held). With moving, the folder
// is the one held so, and its rename is checked.
std::string NameKeptFolder(const std::string& folder, const std::string& target, const CHeldFolder& held,
                           CHeldFolder* moving, const CHeldFolder& parent)
{
    const auto in = [&](const std::string& name) { return held.In(name); };
    long highest = 0;
    const std::vector<std::pair<long, std::string>> kept = ListKeptFolders(target, held, parent);
    for (const auto& [number, path] : kept)
        if (path != folder)
            highest = std::max(highest, number);
    for (long n = highest + 1; n <= highest + 100; ++n) {
        const std::string name = n == 1 ? std::string(kKeptName) : kKeptName + (", " + std::to_string(n));
        struct stat st;
        if (StatNoFollow(in(name), &st) == 0)
            continue;
        if (moving ? RenameHeldFolder(*moving, in(NameOf(folder)), in(name))
                   : RenamePath(in(NameOf(folder)), in(name)))
            return target + "/" + name;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return {};
    }
    return {};
}

// Gives a kept folder on its way out (O), held as checked, its visible
// name back: the one it had where that is free, else (in the target) a new
// number; each rename checked to move the folder held, an entry of in (the
// target, held as folder, or the parent beside it). Empty when it cannot.
std::string NameOutgoingFolder(CHeldFolder& held, const std::string& outgoing, const std::string& target,
                               const CHeldFolder& in, const CHeldFolder& folder, const CHeldFolder& parent)
{
    const std::string visibleName = KeptNameOf(NameOf(outgoing));
    struct stat st;
    if (StatNoFollow(in.In(visibleName), &st) != 0 && errno == ENOENT &&
        RenameHeldFolder(held, in.In(NameOf(outgoing)), in.In(visibleName)))
        return PathIn(outgoing, visibleName);
    return &in == &folder ? NameKeptFolder(outgoing, target, folder, &held, parent) : std::string();
}

// Whether a folder holds nothing but plain files (no folders, no links);
// their names out.
bool HoldsOnlyFiles(const CHeldFolder& folder, std::vector<std::string>& names)
{
    return ListRegularFiles(folder, names, true);
}

// Removes a folder of previous files of target, which holds nothing but
// files ours takes (by name) and temporaries: it loses its name first (a
// temporary, which a later Begin removes when the removal stops part way),
// flushed, so that it is never seen partial (I2). kept is the folder held
// that was checked, standing at name in target; the rename and the
// removal go through it. With mark, it is marked as the writer's first
// (one a message named lost its mark). Empty when it is gone, else where
// it, or what is left of it, stays.
std::string RemoveKeptFolder(CHeldFolder& kept, const std::string& name, const CHeldFolder& target,
                             const std::function<bool(const std::string&)>& ours, bool mark = false)
{
    // What a stop part way leaves under the temporary name is removed as a
    // leftover only where it carries the mark.
    if (mark)
        PutOwnMark(kept.Fd());
    const std::string temporary = TemporaryIn(target.Path(), kKeptName);
    if (!RenameHeldFolder(kept, target.In(name), target.In(NameOf(temporary))))
        return target.Path() + "/" + name;
    // The removal waits for the name's flush (I7).
    if (!SyncHeld(target))
        return temporary;
    return RemoveOwnFolder(kept, target.In(NameOf(temporary)), ours) ? std::string() : temporary;
}

// Moves a file into a folder under the same name; across file systems by a
// copy to a temporary beside the target, flushed and renamed. placed, where
// given, gets the file now in the folder.
bool MoveFileInto(const CHeldFolder& from, const std::string& name, const CHeldFolder& folder,
                  struct stat* placed = nullptr)
{
    struct stat st;
    if (placed && StatNoFollow(from.In(name), &st) != 0)
        return false;
    if (RenamePath(from.In(name), folder.In(name))) {
        if (placed)
            *placed = st;
        return true;
    }
    if (errno != EXDEV)
        return false;
    // The temporary's name is one others may write beside: only the copy
    // made goes from it.
    const CPlace temp = folder.In(NameOf(TemporaryIn(folder.Path(), name)));
    struct stat made;
    if (!CopyFileData(from.In(name), temp, nullptr, &made))
        return false;
    if (!SyncToDisk(temp) || !RenameMadeFile(temp, folder.In(name), made)) {
        const int error = errno;
        RemoveMadeFile(temp, made);
        errno = error;
        return false;
    }
    if (placed)
        *placed = made;
    return true;
}

// Puts a file of the kept folder back into the target, the kept copy
// staying where it is (a second link, or a copy, renamed into place). The
// kept file must be the one kept (keptAs), and only the link or copy made
// of it goes from the temporary's name.
bool RestoreFile(const CHeldFolder& kept, const CHeldFolder& target, const std::string& name,
                 const struct stat& keptAs)
{
    const CPlace temp = target.In(NameOf(TemporaryIn(target.Path(), name)));
    struct stat made;
    if (!LinkOrCopy(kept.In(name), temp, &keptAs, &made))
        return false;
    if (RenameMadeFile(temp, target.In(name), made))
        return true;
    const int error = errno;
    RemoveMadeFile(temp, made);
    errno = error;
    return false;
}

// Gives to the owner, group and mode (a file its access list) of from,
// exactly (GiveAccessOf); false (errno EPERM) where they cannot be had.
// Each a name in a held folder, opened once without following a link.
bool TakeExactAccess(const CPlace& from, const CPlace& to)
{
    const int fd = ::openat(to.dir, to.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int like = fd < 0 ? -1 : ::openat(from.dir, from.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool given = like >= 0 && GiveAccessOf(fd, like, EAccessFit::exact);
    const int error = errno;
    for (const int open : {fd, like})
        if (open >= 0)
            ::close(open);
    errno = error;
    return given;
}

// An account's name for a message, else its number.
std::string AccountName(uid_t uid)
{
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

// Why the new set could not go into target: in the failure's words where
// they say it, else what failed (a sentence without its end) and the error.
std::string NotPlacedRefusal(const std::string& target, const std::string& what, int error)
{
    const std::string words = FailureText(target, error, "the set there was not changed");
    if (!words.empty())
        return words;
    return what + " (" + std::strerror(error) +
           "), so the set there was not changed. Check the disk, then try again.";
}

bool SameSize(const CPlace& a, const CPlace& b)
{
    struct stat sa, sb;
    return StatNoFollow(a, &sa) == 0 && StatNoFollow(b, &sb) == 0 && S_ISREG(sa.st_mode) &&
           S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
}

// Reads up to size bytes; the count read, -1 on an error.
ssize_t ReadFull(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Whether two plain files hold the same bytes, each opened once without
// following a link.
bool SameBytes(const CPlace& a, const CPlace& b)
{
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fa = ::openat(a.dir, a.name.c_str(), kFlags), fb = ::openat(b.dir, b.name.c_str(), kFlags);
    struct stat sa, sb;
    bool same = fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
                S_ISREG(sb.st_mode);
    char ba[65536], bb[65536];
    while (same) {
        const ssize_t ga = ReadFull(fa, ba, sizeof ba), gb = ReadFull(fb, bb, sizeof bb);
        same = ga >= 0 && ga == gb && std::memcmp(ba, bb, static_cast<std::size_t>(ga)) == 0;
        if (ga == 0)
            break;
    }
    for (const int fd : {fa, fb})
        if (fd >= 0)
            ::close(fd);
    return same;
}

}  // namespace

// The files a failed file-by-file commit has to undo.
struct CAtomicFolderWriter::CPlacing {
    CHeldFolder held;      // the kept folder, from its making on
    std::string kept;      // K, O, or empty when the target held no set
    std::string keptName;  // K's path (kept's lasting name)
    std::set<std::string> replaced;
    std::map<std::string, struct stat> listed;    // each replaced file as listed
    std::map<std::string, struct stat> keptAs;    // each kept file as made
    std::map<std::string, struct stat> placedAs;  // each new file put in, as it went in
    std::set<std::string> incoming;               // the stage's files
    std::vector<std::string> members;             // the new members, in order
    std::vector<std::string> headers;             // the new headers, in order
    std::vector<std::string> removed, placed;
    bool membersPlaced = false;  // every new member in
    int unnamed = 0;             // why O could not get K's name back
    std::string failed;          // the new file that could not be put in, and why
    int failedError = 0;         // (no name: the kept folder could not be made)
};

CAtomicFolderWriter::CAtomicFolderWriter(std::string targetFolder,
                                         std::function<bool(const std::string& name)> replaces,
                                         const CFolderIdentity* taken)
    : m_strTarget(StripSlash(std::move(targetFolder))), m_replaces(std::move(replaces))
{
    // A target that is a symbolic link (or lies below one) is written where
    // the link points as the writer is made; the link stays. A path taken
    // without a link on the way is not looked up again: the folder above
    // it is held.
    if (!m_strTarget.empty() && m_strTarget.front() == '/') {
        const bool held =
            taken && taken->GetPath() == m_strTarget && taken->AboveFd() >= 0 && !taken->ThroughLink();
        m_chosen = held ? *taken : CFolderIdentity::Take(m_strTarget);
        m_strTarget = m_chosen.GetResolved();
    }
}

void CAtomicFolderWriter::SetOpenedAs(const CFolderIdentity& opened)
{
    // Another path is a folder chosen now. One where no folder stood is
    // taken only as the folder Begin makes.
    if (opened.GetPath() != m_chosen.GetPath())
        return;
    m_opened = opened;
    m_bOpened = true;
}

CAtomicFolderWriter::~CAtomicFolderWriter()
{
    Abandon();
}

bool CAtomicFolderWriter::IsTemporaryName(const std::string& name)
{
    return ::IsTemporaryName(name);
}

namespace {
// Gives each folder on its way out among kept its visible name, with its
// number; one that holds more than files is left out, one that cannot be
// renamed goes to unnamed (when given). One that went away meanwhile
// (another open named it first) is left out too, and the result is false:
// the caller lists again.
bool NameOutgoingFolders(std::vector<std::pair<long, std::string>>& kept, const std::string& target,
                         const CHeldFolder& folder, const CHeldFolder& parent,
                         std::vector<CUnnamedKept>* unnamed)
{
    bool whole = true;
    for (auto it = kept.begin(); it != kept.end();) {
        if (!IsOutgoingName(fs::path(it->second).filename().string())) {
            ++it;
            continue;
        }
        // Only a folder the writer made (its mark, this account's) that
        // holds nothing but files, opened once (no link followed): what
        // is checked is what is renamed.
        std::vector<std::string> names;
        CHeldFolder held;
        const CHeldFolder& in = FolderOfPath(it->second) == target ? folder : parent;
        const bool onlyFiles = held.HoldUnlisted(in.In(NameOf(it->second))) && CarriesOwnMark(held.Fd()) &&
                               HoldsOnlyFiles(held, names);
        const std::string visible =
            onlyFiles ? NameOutgoingFolder(held, it->second, target, in, folder, parent) : std::string();
        const int error = errno;
        if (visible.empty()) {
            struct stat st;
            if (StatNoFollow(in.In(NameOf(it->second)), &st) != 0 && errno == ENOENT)
                whole = false;
            else if (onlyFiles && unnamed)
                unnamed->push_back({it->second, error});
            it = kept.erase(it);
            continue;
        }
        const std::string name = fs::path(visible).filename().string();
        it->first = KeptNumber(name, kKeptName);
        if (it->first == 0)
            it->first = KeptNumber(name, fs::path(target).filename().string() + " " + kKeptName);
        it->second = visible;
        ++it;
    }
    return whole;
}
}  // namespace

std::vector<std::string> CAtomicFolderWriter::FindKeptPrevious(const std::string& target,
                                                               std::vector<CUnnamedKept>* unnamed)
{
    // The folder it stands in is opened once by its path, and the target as
    // an entry of it (a link there followed, as the user gave it); every
    // kept folder is found, checked and renamed through those two. A
    // folder this process holds (its anchored path) is its own.
    const std::string path = StripSlash(target);
    CHeldFolder parent, folder;
    const bool anchored = path.starts_with("/proc/self/fd/");
    const std::string above = FolderOfPath(path);
    if (!anchored && path != "/")
        parent.HoldUnlisted({AT_FDCWD, above + "/.", above, false});
    folder.HoldUnlisted(parent.IsHeld() ? CPlace{parent.Fd(), NameOf(path) + "/.", path, true}
                                        : CPlace{AT_FDCWD, path + "/.", path, anchored});
    // Opens share the folder's lock: two may name one folder at once, and
    // the one that loses lists again, finding the name the other gave.
    constexpr int kRounds = 8;
    std::vector<std::pair<long, std::string>> kept;
    for (int round = 0; round < kRounds; ++round) {
        if (unnamed)
            unnamed->clear();
        kept = ListKeptFolders(path, folder, parent);
        if (NameOutgoingFolders(kept, path, folder, parent, unnamed))
            break;
    }
    // The latest first: the highest number, then the path.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (auto& [number, keptPath] : kept)
        paths.push_back(std::move(keptPath));
    return paths;
}

bool CAtomicFolderWriter::IsSetFile(const std::string& name) const
{
    // A Mac's companion ("._NAME") is no file of any set.
    return !IsTemporaryName(name) && !name.starts_with("._") && (m_replaces(name) || IsKey(name));
}

std::string CAtomicFolderWriter::RemoveKept(CHeldFolder& folder, const std::string& name,
                                            const std::set<std::string>& kept, bool mark) const
{
    return RemoveKeptFolder(
        folder, name, m_target, [&](const std::string& file) { return kept.count(file) || IsSetFile(file); },
        mark);
}

bool CAtomicFolderWriter::Begin()
{
    Abandon();
    m_strLeftover.clear();
    m_strRefusal.clear();
    m_strNoSetKept.clear();
    m_setFolder = {};
    if (!TargetMayBeSaved() || !HoldLockedTarget()) {
        EndHold();
        return false;
    }
    // One moved since it was held takes its stage inside, and the commit
    // ends in it.
    if (m_parent.IsHeld() && m_target.CheckAt(TargetPlace()) != 0)
        m_parent.Release();
    SweepLeftovers();
    return MakeStage();
}

bool CAtomicFolderWriter::TargetMayBeSaved()
{
    if (m_strTarget.empty() || m_strTarget.front() != '/' || m_strTarget == "/")
        return false;
    const CFolderIdentity& id = Identified();
    // What stood there when it was opened or chosen could not be seen:
    // there is nothing to hold the folder to, and the path is never
    // followed instead. A look now that fails alike refuses too, but one
    // kept out (EACCES) or a name too long is told as the steps below
    // tell it.
    if (m_bOpened && m_opened.GetError() != 0) {
        m_strRefusal = NotLookedAtRefusal(m_opened.GetError(), true);
        return false;
    }
    if (m_chosen.GetError() != 0 && m_chosen.GetError() != EACCES && m_chosen.GetError() != ENAMETOOLONG) {
        m_strRefusal = NotLookedAtRefusal(m_chosen.GetError(), false);
        return false;
    }
    // A link at the set's name is followed only where it stood there,
    // leading to the same folder, when the set was opened.
    if (m_bOpened && !m_opened.LeadsAsBefore(m_chosen)) {
        m_strRefusal = MovedSinceOpenedRefusal();
        return false;
    }
    // The folder it stands in is held (the one the path was resolved in);
    // the set folder is looked at, made and held as one entry of it.
    if (!HoldParent()) {
        m_strRefusal = MovedSinceOpenedRefusal();
        return false;
    }
    const CPlace at = TargetPlace();
    struct stat named;
    if (::fstatat(at.dir, at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
        // Nothing stood there when it was chosen: only the folder made here
        // is taken. (Without /proc nothing above could be held.)
        if (!S_ISDIR(named.st_mode) && !S_ISLNK(named.st_mode))
            m_strRefusal = FailureText(m_strTarget, ENOTDIR, "nothing was changed");
        else if (!id.IsKnown() && m_chosen.AboveFd() < 0 && !m_chosen.ThroughLink())
            m_strRefusal = NoProcRefusal();
        else if (!id.IsKnown())
            m_strRefusal = PutSinceChosenRefusal();
        else if (S_ISLNK(named.st_mode))
            m_strRefusal = MovedSinceOpenedRefusal();
        return m_strRefusal.empty();
    }
    const bool missing = errno == ENOENT;
    int error = errno;
    // The folder identified is not made anew.
    if (missing && id.IsKnown()) {
        m_strRefusal = MovedSinceOpenedRefusal();
        return false;
    }
    m_bMade = missing && ::mkdirat(at.dir, at.name.c_str(), 0777) == 0;
    if (m_bMade)
        return true;
    if (missing)
        error = errno;
    m_strRefusal =
        error == EEXIST ? PutSinceChosenRefusal() : FailureText(m_strTarget, error, "nothing was changed");
    if (m_strRefusal.empty() && error == EACCES)
        m_strRefusal = FolderNotReachedText(m_strTarget, EFolderReach::save);
    else if (m_strRefusal.empty() && error)
        m_strRefusal = "The folder " + m_strTarget + " could not be made (" + std::strerror(error) +
                       "), so nothing was changed. Check its name and its disk, then try again.";
    return false;
}

bool CAtomicFolderWriter::HoldLockedTarget()
{
    if (!HoldAndLockTarget())
        return false;
    m_strTargetAt = m_target.Anchored();
    if (m_strTargetAt.empty()) {
        m_strRefusal = NoProcRefusal();
        return false;
    }
    ShowAnchoredAs(m_strTargetAt, m_strTarget);
    // A mark a stopped exchange left in the set folder itself goes.
    ::unlinkat(m_target.Fd(), kOwnFolderMark, 0);
    return true;
}

void CAtomicFolderWriter::SweepLeftovers()
{
    const std::string stem = NameOf(m_strTarget);
    // Stages beside the target: the set's files, and second links of the
    // target's other files (after an exchange, their originals).
    RemoveStaleTemporaries(
        m_parent, [&stem](const std::string& owner, bool) { return owner == stem; },
        [this](const std::string& name) {
            struct stat st;
            return IsSetFile(name) || (StatNoFollow(m_target.In(name), &st) == 0 && S_ISREG(st.st_mode));
        });
    // Stages and kept folders (whole or part removed), and the copies of
    // set files on their way into the target: in the folder held.
    RemoveStaleTemporaries(
        m_strTargetAt,
        [this](const std::string& owner, bool isFolder) {
            // Files: copies of set files, and a lock file a killed writer
            // made but never linked into place.
            return isFolder ? owner == "save" || owner == kKeptName : IsSetFile(owner) || owner == "lock";
        },
        [this](const std::string& name) { return IsSetFile(name); });
    SettleKeptFolders();
}

bool CAtomicFolderWriter::MakeStage()
{
    // What a commit finds changed is counted from here.
    m_nChangesAtBegin = HeldFolderChanges();
    m_nCheckFailuresAtBegin = HeldFolderCheckFailures();
    m_bStageChanged = m_bTargetMoved = m_bNotUndone = false;
    m_nExchangeError = 0;
    m_strReplacedFile.clear();
    m_strListRefusal.clear();
    // The stage is held from its making on: every step in it goes through
    // its descriptor, whatever stands under its name.
    // A parent marked immutable or append-only takes no stage beside (one
    // made in an append-only folder could never go again).
    int error = 0;
    if (m_parent.IsHeld() && !IsMarkedUnchangeable(m_parent.Fd()))
        m_strStage = MakeTemporaryFolder(m_parent, NameOf(m_strTarget), error, m_stage);
    m_bInside = m_strStage.empty() && error != ESTALE;
    if (m_bInside)
        m_strStage = MakeTemporaryFolder(m_target, "save", error, m_stage);
    if (m_strStage.empty()) {
        const std::string where = m_bInside ? m_strTarget : fs::path(m_strTarget).parent_path().string();
        if (error == ESTALE)
            m_strRefusal = ChangedRefusal("made in " + where);
        else if (error != 0)
            m_strRefusal = FailureText(where, error, "nothing was changed");
        if (m_strRefusal.empty() && error != 0 && error != ESTALE)
            m_strRefusal = TemporaryFolderWords() + " could not be made in " + where + " (" +
                           std::strerror(error) +
                           "), so nothing was changed. Check the disk, then try again.";
        EndHold();
        return false;
    }
    m_strStageAt = m_stage.Anchored();
    if (m_strStageAt.empty()) {
        // Never through the name instead: where /proc is missing, no save.
        // Named by the set's folder: no message names a hidden folder.
        m_strRefusal = TemporaryFolderWords() + " in " + m_strTarget +
                       " cannot be held by this process (/proc is not mounted), so nothing was changed. "
                       "Mount /proc, then try again.";
        Abandon();
        return false;
    }
    MarkStage(m_strStage, true);
    MarkStage(m_strStageAt, true);
    // Messages about its files name the set's folder.
    ShowAnchoredAs(m_strStageAt, m_strTarget);
    return true;
}

CPlace CAtomicFolderWriter::StagePlace() const
{
    if (m_bInside)
        return m_target.IsHeld() ? m_target.In(NameOf(m_strStage)) : PlaceOf(m_strStage);
    return m_parent.IsHeld() ? m_parent.In(NameOf(m_strStage)) : PlaceOf(m_strStage);
}

CPlace CAtomicFolderWriter::TargetPlace() const
{
    return m_parent.IsHeld() ? m_parent.In(NameOf(m_strTarget)) : PlaceOf(m_strTarget);
}

bool CAtomicFolderWriter::HoldParent()
{
    // The folder the user's path was resolved in, never looked up by its
    // path again: held anew through the descriptor the identity holds,
    // where it still stands there (renamed away, the set folder the user
    // gave went with it).
    const std::string parent = fs::path(m_strTarget).parent_path().string();
    if (m_chosen.AboveFd() < 0) {
        m_parent.HoldUnlisted({AT_FDCWD, parent, parent, false});
        return true;
    }
    if (!m_chosen.AboveStandsAsTaken())
        return false;
    m_parent.HoldUnlisted({m_chosen.AboveFd(), ".", parent, false});
    return true;
}

int CAtomicFolderWriter::CheckStage() const
{
    // An error of the check itself (EIO, ...), lasting, is told as it is.
    // A stage inside the target is looked for in the folder held.
    return m_stage.CheckAt(StagePlace());
}

bool CAtomicFolderWriter::HoldTarget()
{
    // Held from here on, never followed again: what a colleague renames or
    // links at its name meanwhile is not written.
    const std::string moved = MovedSinceOpenedRefusal();
    const CPlace at = TargetPlace();
    const bool made = std::exchange(m_bMade, false);
    if (!m_target.HoldUnlisted(at)) {
        if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) {
            m_strRefusal = made ? PutSinceChosenRefusal() : moved;
            return false;
        }
        // A folder this account may not list is told so, looked at through
        // one open that only names it.
        const int named = ::openat(at.dir, at.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        m_strRefusal = named >= 0 ? WhyFolderRefuses(named) : std::string();
        if (named >= 0)
            ::close(named);
        return false;
    }
    CFolderIdentity& id = m_bOpened ? m_opened : m_chosen;
    if (!made) {
        // The very folder opened or chosen.
        if (!id.IsFolder(m_target.Fd())) {
            m_strRefusal = moved;
            return false;
        }
        return true;
    }
    // The folder just made, known by what it is: empty (one renamed over it
    // at that instant is another's). From now on it is the one identified.
    std::vector<CFolderEntry> entries;
    if ((!ListEntries(m_target, entries) && !NoteListFailure(m_target)) || !entries.empty()) {
        m_strRefusal = entries.empty() ? m_strListRefusal : PutSinceChosenRefusal();
        return false;
    }
    id = id.Now(m_target.Fd());
    return true;
}

bool CAtomicFolderWriter::HoldAndLockTarget()
{
    if (!HoldTarget())
        return false;
    // What would stop every step is told before anything is made.
    m_strRefusal = WhyFolderRefuses(m_target.Fd());
    if (!m_strRefusal.empty())
        return false;
    // The lock is the held folder's, taken through its descriptor. A lock
    // file found replaced at its name once locked is locked again; the
    // folder held is never given up for another.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (m_lock.Acquire(m_target.Fd(), m_parent.IsHeld() ? m_parent.Fd() : -1, m_strTarget,
                           ELockKind::exclusive, CFolderLock::kWriterWait, m_use)) {
            if (m_lock.IsOf(m_target.Fd()))
                return true;
            m_lock.Release();
            continue;
        }
        if (!m_lock.Moved()) {
            m_strRefusal = m_lock.GetRefusal();
            return false;
        }
        // Moved from its name while this save waited for another holder:
        // that holder's save put its set folder there.
        m_strRefusal = m_lock.SawHolder() ? SavedWhileWaitingRefusal() : MovedSinceOpenedRefusal();
        return false;
    }
    m_strRefusal = m_lock.GetRefusal();
    return false;
}

std::string CAtomicFolderWriter::WhyFolderRefuses(int fd) const
{
    // Every look goes through the one descriptor: what is told is of the
    // folder held.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    const int denied = ::faccessat(fd, "", R_OK | W_OK | X_OK, AT_EACCESS | AT_EMPTY_PATH) == 0 ? 0 : errno;
    if (denied == EROFS)
        return FailureText(m_strTarget, EROFS, "nothing was changed");
    if (denied == EACCES)
        return "The folder " + m_strTarget + " belongs to " + AccountName(st.st_uid) +
               " and does not let this account list, enter and write it, so nothing was changed. Ask its "
               "owner or administrator to let this account write the folder, then try again.";
    // The stage made there would shut its maker out (root aside).
    if (const int perms = DefaultOwnerPerms(fd); ::geteuid() != 0 && perms >= 0 && (perms & 07) != 07)
        return "The folder " + m_strTarget +
               " gives the owner of each file and folder made in it only u::" + ((perms & 04) ? "r" : "-") +
               ((perms & 02) ? "w" : "-") + ((perms & 01) ? "x" : "-") +
               " (its default access list), so this account could not write the set's files there, and "
               "nothing was changed. Ask the folder's owner or administrator to give the owner u::rwx in "
               "that list, then try again.";
    if (IsMarkedUnchangeable(fd))
        return "The folder " + m_strTarget +
               " is marked immutable or append-only, so nothing in it can be replaced, not even by its "
               "owner; "
               "nothing was changed. Ask its administrator to remove the mark, then try again.";
    return {};
}

std::string CAtomicFolderWriter::TemporaryFolderWords() const
{
    switch (m_use) {
        case EFolderUse::install:
            return "The installation's temporary folder";
        case EFolderUse::import:
            return "The import's temporary folder";
        case EFolderUse::exportDisk:
            return "The export's temporary folder";
        case EFolderUse::save:
        case EFolderUse::open:
            break;
    }
    return "The save's temporary folder";
}

std::string CAtomicFolderWriter::NoProcRefusal() const
{
    return "The folder " + m_strTarget +
           " cannot be held by this process (/proc is not mounted), so nothing was changed. Mount /proc, "
           "then "
           "try again.";
}

std::string CAtomicFolderWriter::UseConsequence() const
{
    switch (m_use) {
        case EFolderUse::import:
            return "nothing was imported";
        case EFolderUse::install:
            return "nothing was installed";
        case EFolderUse::exportDisk:
            return "nothing was exported";
        case EFolderUse::save:
        case EFolderUse::open:
            break;
    }
    return "the set was not saved";
}

std::string CAtomicFolderWriter::MovedRefusal() const
{
    return "The folder " + m_strTarget +
           " is no longer the folder this save held: it was moved, removed or replaced while the save was in "
           "progress (by another program's save, a rename, or a link or another folder put under its "
           "name), so nothing was written through its name and the set there was not changed. Check which "
           "folder stands at " +
           m_strTarget + " now, then try again.";
}

std::string CAtomicFolderWriter::MovedSinceOpenedRefusal() const
{
    if (!m_bOpened)
        return MovedRefusal();
    const std::string& path = m_opened.GetPath();
    const std::string how =
        " (by another program's save, a rename, a link or another folder put under its "
        "name, or its disk taken out and put back), so nothing was written or locked "
        "there and " +
        UseConsequence();
    if (m_use != EFolderUse::save && m_use != EFolderUse::open)
        return "The folder " + path +
               " is no longer the one chosen: it was moved, removed or replaced since it "
               "was chosen" +
               how + ". Check the folder, then choose it again.";
    return "The folder " + path +
           " is no longer the one the set was opened from or last saved to: it was moved, removed or "
           "replaced "
           "since" +
           how + ". Open the set again to see what is there now, or save this one elsewhere with Save As.";
}

std::string CAtomicFolderWriter::PutSinceChosenRefusal() const
{
    const std::string& path = Identified().GetPath();
    return "Something now stands at " + path +
           ", where no folder stood when it was chosen, so nothing was written or locked there and " +
           UseConsequence() +
           (m_use == EFolderUse::save || m_use == EFolderUse::open
                ? ". Check what is there, then save the set with Save As again."
                : ". Check what is there, then choose the folder again.");
}

std::string CAtomicFolderWriter::NotLookedAtRefusal(int error, bool atChoice) const
{
    const std::string& path = Identified().GetPath();
    const std::string why = " (" + std::string(std::strerror(error)) + ")";
    if (!atChoice)
        return "The folder " + path + " could not be looked at" + why +
               ", so nothing was written or locked there. Check the disk, then try again.";
    const bool save = m_use == EFolderUse::save || m_use == EFolderUse::open;
    return "The folder " + path + " could not be looked at when " +
           (save ? "the set was opened or last saved" : "it was chosen") + why +
           ", so this cannot tell whether the folder there now is that one: nothing was written or locked "
           "there and " +
           UseConsequence() +
           (save ? ". Open the set again, or save it elsewhere with Save As."
                 : ". Check the disk, then choose the folder again.");
}

std::string CAtomicFolderWriter::SavedWhileWaitingRefusal() const
{
    if (m_use == EFolderUse::save || m_use == EFolderUse::open)
        return "Another program saved the set in " + m_strTarget +
               " while this save waited for it, so nothing was written and this set was not saved there. "
               "Open the set again to see that save, or save this one elsewhere with Save As.";
    return "Another program wrote a set into " + m_strTarget +
           " while this waited for it, so nothing was "
           "written there and " +
           UseConsequence() + ". Check the folder, then try again.";
}

std::string CAtomicFolderWriter::ReplacedFileRefusal(const std::string& name) const
{
    return "The file " + m_strTarget + "/" + name +
           " is no longer the file this save listed: it was removed or replaced (by a link or another file) "
           "while the save was in progress, so nothing was changed. Check the file, then try again.";
}

std::string CAtomicFolderWriter::ChangedRefusal(const std::string& folder) const
{
    return TemporaryFolderWords() + " " + folder +
           " is no longer the folder the save made (it was renamed, or a link or another folder was put "
           "under its name, while it was in use), so nothing was taken through it and the set was not "
           "changed. Try again.";
}

std::string CAtomicFolderWriter::ListRefusal(const CHeldFolder& folder, int error) const
{
    const std::string what = &folder == &m_stage    ? TemporaryFolderWords() + " in " + m_strTarget
                             : &folder == &m_target ? "The folder " + m_strTarget
                                                    : "A folder of the save in " + m_strTarget;
    return what + " could not be listed (" + std::strerror(error) + "), so the set in " + m_strTarget +
           " was not changed. Check the disk, then try again.";
}

bool CAtomicFolderWriter::NoteListFailure(const CHeldFolder& folder) const
{
    const int error = errno;
    if (m_strListRefusal.empty())
        m_strListRefusal = ListRefusal(folder, error);
    errno = error;
    return false;
}

CCommitOutcome CAtomicFolderWriter::RefuseReplacedStage(CCommitOutcome& outcome, int error)
{
    // Nothing is read, moved or removed through the name: what stands there
    // is not ours. What the stage holds goes through its descriptor.
    // Named by the folder it stood in: no message names a hidden folder.
    const std::string where = "in " + FolderOfPath(m_strStage);
    outcome.refusal = m_strRefusal = error == ESTALE ? ChangedRefusal(where)
                                                     : TemporaryFolderWords() + " " + where +
                                                           " could not be checked (" + std::strerror(error) +
                                                           "), so the set was not changed. Try again.";
    Abandon();
    return NameNoSetKept(outcome);
}

void CAtomicFolderWriter::SettleKeptFolders()
{
    // One listing of the target gives both its set files and its kept
    // folders (those beside it are left alone here).
    std::vector<CFolderEntry> entries;
    if (!ListEntries(m_target, entries))
        return;
    std::set<std::string> setFiles;
    std::vector<std::pair<long, std::string>> keptFolders;
    for (const auto& entry : entries) {
        if (entry.type == S_IFREG && IsSetFile(entry.name))
            setFiles.insert(entry.name);
        const long number =
            KeptNumber(IsOutgoingName(entry.name) ? KeptNameOf(entry.name) : entry.name, kKeptName);
        if (entry.type == S_IFDIR && number > 0)
            keptFolders.emplace_back(number, entry.name);
    }
    const bool holdsSet = m_isKey ? std::any_of(setFiles.begin(), setFiles.end(),
                                                [this](const std::string& name) { return IsKey(name); })
                                  : !setFiles.empty();
    if (!holdsSet) {
        // Beside no set a kept folder holds the previous files of a killed
        // commit: it keeps (or gets back) its visible name, and this
        // commit's outcome names the latest, as an open would.
        // Looked for through the descriptor, named by the set folder's name.
        const std::vector<std::string> kept = FindKeptPrevious(m_strTargetAt);
        if (!kept.empty())
            m_strNoSetKept = ShownPaths(kept.front());
        return;
    }
    for (const auto& kept : keptFolders) {
        // Only what a commit made and no message named: the writer's mark,
        // the set's files, temporaries and their companions, nothing else.
        // Opened once in the folder held (no link followed): what is
        // checked is what is removed.
        CHeldFolder held;
        std::vector<std::string> names;
        if (!held.HoldUnlisted(m_target.In(kept.second)) || !CarriesOwnMark(held.Fd()) ||
            !HoldsOnlyOwnFiles(held, names))
            continue;
        // On its way out beside a set: done with once the commit put its
        // headers in, a copy of the set in place before. Else removed only
        // when it repeats the set in place byte for byte (the sizes of all
        // first: a kept folder of another set seldom needs a byte read).
        const auto each = [&](bool (*same)(const CPlace&, const CPlace&)) {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return same(held.In(name), m_target.In(name));
            });
        };
        if (IsOutgoingName(kept.second) || (std::set<std::string>(names.begin(), names.end()) == setFiles &&
                                            each(SameSize) && each(SameBytes)))
            RemoveKept(held, kept.second);
    }
}

bool CAtomicFolderWriter::HoldsOnlyOwnFiles(const CHeldFolder& folder,
                                            std::vector<std::string>& setFiles) const
{
    const auto setFile = [this](const std::string& name) { return IsSetFile(name); };
    if (!HoldsOnlyFiles(folder, setFiles) ||
        !std::all_of(setFiles.begin(), setFiles.end(),
                     [&](const std::string& name) { return IsOwnFileName(name, setFile); }))
        return false;
    std::erase_if(setFiles, [&](const std::string& name) { return !setFile(name); });
    return true;
}

void CAtomicFolderWriter::ClearKeptFolders(CCommitOutcome& outcome)
{
    std::vector<CFolderEntry> entries;
    if (!ListEntries(m_target, entries))
        return;
    for (const auto& entry : entries) {
        if (entry.type != S_IFDIR ||
            KeptNumber(IsOutgoingName(entry.name) ? KeptNameOf(entry.name) : entry.name, kKeptName) == 0)
            continue;
        // Only one a commit of a travelling folder kept: another commit's
        // (a save of a set that lives there) stays, as its message said.
        // Its mark counts as the writer's own does: it and the folder this
        // account's (root's: the folder's owner's).
        const std::string folder = m_strTarget + "/" + entry.name;
        CHeldFolder held;
        std::vector<std::string> names;
        if (!held.HoldUnlisted(m_target.In(entry.name)) || !HoldsOwnersMark(held.Fd(), kKeptByTravellingMark))
            continue;
        if (HoldsOnlyOwnFiles(held, names) && RemoveKept(held, entry.name, {}, true).empty() &&
            folder == outcome.kept) {
            outcome.kept.clear();
            outcome.noSetBefore = false;
            outcome.result = ECommit::committed;
            m_strKeptPrevious.clear();
        }
    }
}

CCommitOutcome CAtomicFolderWriter::Commit(EHold hold)
{
    m_strKeptPrevious.clear();
    m_nKeptUnnamed = 0;
    CCommitOutcome outcome;
    if (m_strStage.empty()) {
        EndHold();
        return outcome;
    }
    // The stage is checked before anything is done by its name; what is
    // done in it goes through its descriptor.
    if (const int error = CheckStage())
        return RefuseReplacedStage(outcome, error);
    // Without locks another writer may have put its set folder at the name:
    // a held folder no longer there is refused, never followed.
    if (m_lock.GetWhere() == CFolderLock::EWhere::none && m_target.CheckAt(TargetPlace()) == ESTALE)
        return RefuseCommit(outcome, MovedRefusal());
    m_strRefusal = WhyStageMayNotGo();
    if (!m_strRefusal.empty())
        return RefuseCommit(outcome, m_strRefusal);
    // One file at a time where the folders cannot be swapped (the target
    // is a mount point, lies on another file system or on one without an
    // exchange of folders) or where the target holds entries that are no
    // plain files of its own (they never leave it).
    bool swapUnsupported = m_bInside;
    if (!m_bInside && CommitBySwap(swapUnsupported))
        outcome.result = ECommit::committed;
    else if (const auto refused = RefuseUnswapped(outcome))
        return *refused;
    else if (swapUnsupported)
        outcome.result = CommitFileByFile();
    NameWhyNotInPlace(outcome);
    outcome.kept = m_strKeptPrevious;
    outcome.keptUnnamed = m_nKeptUnnamed;
    NameNoSetKept(outcome);
    if (m_bKeepsNoPrevious && outcome.InPlace())
        ClearKeptFolders(outcome);
    LetStageGo(outcome.InPlace());
    // What the next save of this set checks its folder against.
    // An exchange made a new set folder: the next Begin holds to it.
    if (outcome.InPlace() && m_target.IsHeld()) {
        m_setFolder = Identified().Now(m_target.Fd());
        (m_bOpened ? m_opened : m_chosen) = m_setFolder;
    }
    if (hold == EHold::end)
        EndHold();
    return outcome;
}

std::string CAtomicFolderWriter::WhyStageMayNotGo() const
{
    // A set's files are files of the target: whatever else stands under
    // their names stops the commit before anything changes, given or not.
    std::string refusal = FindInTheWay();
    // What is listed is what goes: a stage that lists fewer files than were
    // written into it goes nowhere.
    if (refusal.empty())
        refusal = FindUnlistedStaged();
    // Each new file has the access a file made in the target has (or the
    // one it replaces has) before it is flushed.
    if (refusal.empty())
        refusal = GiveStagedFilesAccess();
    if (refusal.empty() && !SyncFolderFiles(m_stage))
        refusal = NotPlacedRefusal(m_strTarget,
                                   "The new files could not be written to the disk of " + m_strTarget, errno);
    return refusal;
}

CCommitOutcome CAtomicFolderWriter::RefuseCommit(CCommitOutcome& outcome, std::string refusal)
{
    outcome.refusal = m_strRefusal = std::move(refusal);
    Abandon();
    return NameNoSetKept(outcome);
}

std::optional<CCommitOutcome> CAtomicFolderWriter::RefuseUnswapped(CCommitOutcome& outcome)
{
    if (m_bNotUndone)
        return RefuseNotUndone(outcome);
    if (m_bTargetMoved)
        return RefuseCommit(outcome, MovedRefusal());
    if (m_bStageChanged)
        return RefuseReplacedStage(outcome);
    if (const int stageError = CheckStage())
        return RefuseReplacedStage(outcome, stageError);
    if (m_nExchangeError != 0)
        return RefuseCommit(outcome, "The new set could not be put in place of " + m_strTarget + " (" +
                                         std::strerror(m_nExchangeError) +
                                         "), so the set was not changed. Check the disk, then try again.");
    return std::nullopt;
}

void CAtomicFolderWriter::NameWhyNotInPlace(CCommitOutcome& outcome)
{
    if (outcome.InPlace())
        return;
    // A set file replaced after it was checked: named.
    if (outcome.refusal.empty() && !m_strReplacedFile.empty())
        outcome.refusal = m_strRefusal = ReplacedFileRefusal(m_strReplacedFile);
    // A folder of the commit's own (a kept copy, one on its way out)
    // found replaced at its name: the refusal says so.
    if (outcome.refusal.empty() && HeldFolderChanges() != m_nChangesAtBegin)
        outcome.refusal = m_strRefusal = ChangedRefusal("in " + m_strTarget);
    // One that could not be looked at: no proof of a change, the error said.
    int checkError = 0;
    if (outcome.refusal.empty() && HeldFolderCheckFailures(&checkError) != m_nCheckFailuresAtBegin)
        outcome.refusal = m_strRefusal =
            "A folder of the save in " + m_strTarget + " could not be checked (" + std::strerror(checkError) +
            "), so the save stopped" +
            (outcome.result == ECommit::unchanged ? " and the set was not changed" : "") +
            ". Check the disk, then try again.";
    // A held folder that could not be listed: named, with the error.
    if (outcome.refusal.empty() && m_strRefusal.empty() && !m_strListRefusal.empty())
        outcome.refusal = m_strRefusal = m_strListRefusal;
    // Else a step that failed, as it failed.
    if (outcome.refusal.empty())
        outcome.refusal = m_strRefusal;
}

void CAtomicFolderWriter::LetStageGo(bool inPlace)
{
    if (inPlace && !m_strStage.empty()) {
        const bool removed = RemoveTree(m_stage, StagePlace());
        const std::string stage = m_strStage;
        ForgetStage();
        if (!removed)
            HoldTemporary(stage);
    }
    DropStage();
}

std::string CAtomicFolderWriter::FindUnlistedStaged() const
{
    std::set<std::string> written = StagedFileNames(m_strStage);
    written.merge(StagedFileNames(m_strStageAt));
    std::vector<std::string> listed;
    if (written.empty())
        return {};
    if (!ListRegularFiles(m_stage, listed) && !NoteListFailure(m_stage))
        return m_strListRefusal;
    const std::set<std::string> shown(listed.begin(), listed.end());
    std::size_t found = 0, missing = 0;
    for (const auto& name : written) {
        // One removed again by its writer is no file of the set.
        struct stat st;
        if (shown.count(name))
            ++found;
        else if (StatNoFollow(m_stage.In(name), &st) == 0)
            ++missing;
    }
    if (missing == 0)
        return {};
    return TemporaryFolderWords() + " in " + m_strTarget + " lists " + std::to_string(found) + " of the " +
           std::to_string(found + missing) +
           " files written into it (the file system shows an old listing of the folder, as a share that "
           "caches its listings can), so the set was not changed. Turn off the share's caching of folder "
           "listings, or choose a folder on another disk, then try again.";
}

std::string CAtomicFolderWriter::FindInTheWay() const
{
    std::vector<CFolderEntry> entries;
    std::vector<std::string> staged;
    if ((!ListEntries(m_target, entries) && !NoteListFailure(m_target)) ||
        (!ListRegularFiles(m_stage, staged) && !NoteListFailure(m_stage)))
        return m_strListRefusal;
    // The same file named whatever order the file system lists in.
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry& a, const CFolderEntry& b) { return a.name < b.name; });
    std::set<std::string> incoming;
    for (const auto& name : staged)
        incoming.insert(LowerAscii(name));
    struct stat folder;
    const bool sticky = ::fstat(m_target.Fd(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0;
    for (const auto& entry : entries) {
        const std::string& name = entry.name;
        if (IsTemporaryName(name))
            continue;
        const std::string path = m_strTarget + "/" + name;
        // A link would be replaced, or kept beside the new set, without
        // what it points to: neither a copy of the set nor put back.
        if (entry.type == S_IFLNK && IsSetFile(name)) {
            char to[4096];
            const ssize_t size = ::readlinkat(m_target.Fd(), name.c_str(), to, sizeof to - 1);
            return "The set file " + path + " is a link to " +
                   std::string(to, static_cast<std::size_t>(std::max<ssize_t>(size, 0))) +
                   ". Put the file itself in its place, then try again.";
        }
        if (entry.type == S_IFDIR && incoming.count(LowerAscii(name)))
            return "The folder " + path + " is in the way of the set's file " + name +
                   ". Move or rename that folder, then try again.";
        // Every set file there is kept whole, then replaced or removed.
        if (const std::string why =
                IsSetFile(name) ? WhyNotReplaceable(m_strTargetAt + "/" + name) : std::string();
            !why.empty())
            return "The set file " + path + " " + why +
                   ". Ask its owner or the folder's administrator to let this account read and replace "
                   "it, then try again.";
        // In a sticky folder each account's files are replaced by their
        // owner alone: another account's stops the save, root's too.
        struct stat st;
        if (sticky && IsSetFile(name) && StatNoFollow(m_target.In(name), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid != ::geteuid()) {
            const std::string owner = AccountName(st.st_uid);
            return "The set file " + path + " belongs to " + owner + ", and in the folder " + m_strTarget +
                   " (sticky: each account replaces only its own files) no other account replaces it. Ask " +
                   owner +
                   " to save the set, or the folder's administrator to give the file to this account, "
                   "then try again.";
        }
    }
    return {};
}

std::string CAtomicFolderWriter::GiveStagedFilesAccess() const
{
    const auto refusal = [this](const std::string& what, int error) {
        return what + " (" + std::strerror(error) + "), so the set in " + m_strTarget +
               " was not changed. Check that this account may set the owner, group and access of files "
               "there (the folder's administrator can say), then try again.";
    };
    std::vector<std::string> staged;
    if (!ListRegularFiles(m_stage, staged))
        return refusal("The new files could not be listed to give them their access", errno);
    // A new file of a set takes its header's access. Each file whose
    // access is given is opened once in the folder held (no link
    // followed): the file checked is the one whose access is taken.
    constexpr int kNamed = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    std::vector<std::string> listed;
    std::string header;
    if (m_isKey && ListRegularFiles(m_target, listed))
        for (const auto& name : listed)
            if (header.empty() && IsSetFile(name) && IsKey(name))
                header = name;
    struct stat headerSt;
    int headerFd = header.empty() ? -1 : ::openat(m_target.Fd(), header.c_str(), kNamed);
    if (headerFd >= 0 && (::fstat(headerFd, &headerSt) != 0 || !S_ISREG(headerSt.st_mode))) {
        ::close(headerFd);
        headerFd = -1;
    }
    std::string refused;
    for (const auto& name : staged) {
        if (IsTemporaryName(name))
            continue;
        // A file under a set file's name gives its access only where it is
        // the set's: someone else's planted there decides nothing.
        const std::string replaced = m_strTarget + "/" + name;
        const int replacedFd = ::openat(m_target.Fd(), name.c_str(), kNamed);
        struct stat st;
        const bool replaces = replacedFd >= 0 && ::fstat(replacedFd, &st) == 0 && S_ISREG(st.st_mode) &&
                              (st.st_uid == ::geteuid() || (headerFd >= 0 && st.st_uid == headerSt.st_uid));
        const int like = replaces ? replacedFd : headerFd;
        std::string lost;  // a group's access like's cannot pass on
        const bool given = GiveFolderAccess(m_stage.In(name), m_target.Fd(), like,
                                            replaces ? replaced : m_strTarget + "/" + header, &lost);
        const int error = errno;
        if (replacedFd >= 0)
            ::close(replacedFd);
        if (!given && !lost.empty()) {
            refused = lost;
            break;
        }
        if (!given) {
            refused =
                refusal("The new " + replaced + " could not be given " +
                            (replaces   ? std::string("the access of the file it replaces")
                             : like < 0 ? std::string("the access the folder gives a new file")
                                        : "the access of the set's header " + m_strTarget + "/" + header),
                        error);
            break;
        }
    }
    if (headerFd >= 0)
        ::close(headerFd);
    return refused;
}

CCommitOutcome CAtomicFolderWriter::NameNoSetKept(CCommitOutcome& outcome)
{
    // The target held no set: the previous files a killed commit kept
    // stay, named here as an open would name them.
    if (!m_strNoSetKept.empty() && outcome.kept.empty()) {
        m_strKeptPrevious = outcome.kept = m_strNoSetKept;
        outcome.noSetBefore = true;
        outcome.result = outcome.InPlace() ? ECommit::committedPreviousKept : ECommit::previousKeptNoSet;
    }
    m_strNoSetKept.clear();
    // A kept folder a message names is the user's from now on: no longer
    // a leftover of the writer's. One still on its way out (it could not
    // get its visible name back) keeps the mark: the next open or save
    // gives it that name, and names it, only where it carries the mark.
    // One this commit kept lost it through the descriptor it was made
    // with (UnmarkKept); one found at Begin loses it here, in the set
    // folder held, through its descriptor.
    if (outcome.noSetBefore && !outcome.kept.empty() && outcome.keptUnnamed == 0)
        SetOwnMark(m_target.IsHeld() && FolderOfPath(outcome.kept) == m_strTarget
                       ? m_target.In(NameOf(outcome.kept))
                       : PlaceOf(outcome.kept),
                   false);
    return outcome;
}

bool CAtomicFolderWriter::CommitBySwap(bool& unsupported)
{
    // What an exchange would drop or leave behind (attributes this process
    // cannot see, unchangeable files) stays where file by file leaves it.
    // The target is looked at through its descriptor ("/.": the folder
    // itself, never a link).
    const std::string held = m_strTargetAt + "/.";
    if (!ExchangeKeepsAllOf(held)) {
        unsupported = true;
        return false;
    }
    CListed toLink;
    if (!ListLinkedAlong(toLink, unsupported))
        return false;
    // What the target keeps goes along as second links (or copies); the
    // originals stay in the target until the swap. Where the stage cannot
    // have the target's owner, group and mode, its access lists and other
    // extended attributes, nor a copy its original's, the exchange would
    // hand them to this writer or drop them: file by file instead.
    const bool along = LinkAlong(toLink, unsupported);
    const bool given = along && GiveAccessOf(m_stage.Fd(), m_target.Fd(), EAccessFit::exact);
    // The stage's mark is its owner's still: what a stop leaves goes.
    if (along)
        FitOwnMark(m_stage.Fd());
    if (!given || !CopyFolderAccess(held, m_stage)) {
        unsupported = unsupported || (along && m_strReplacedFile.empty());
        UnlinkCopies();
        return false;
    }
    // A stage replaced meanwhile is left as it stands: Commit refuses.
    if (CheckStage() != 0) {
        unsupported = true;
        return false;
    }
    // The stage, the target after the exchange, is locked before it (I8),
    // through its descriptor.
    CFolderLock stageLock = m_lock.LockAlike(m_strStageAt);
    // Where the stage cannot be held as the target is: file by file.
    if (stageLock.GetWhere() != m_lock.GetWhere() || CheckStage() != 0) {
        unsupported = true;
        stageLock.Release();
        UnlinkCopies();
        return false;
    }
    // The old set, the stage after the exchange, carries the writer's mark
    // (a later Begin removes what a stop leaves of it); the stage's goes
    // once it is the set folder.
    if (!PutOwnMark(m_target.Fd())) {
        // Unmarked, the old set could outlive a stop: file by file instead.
        unsupported = true;
        stageLock.Release();
        UnlinkCopies();
        return false;
    }
    // The exchange goes by the two names, each checked to stand for the
    // folder held before and after: where one does not, nothing is done,
    // or the exchange is undone.
    const EExchange exchanged = ExchangeFolders(m_stage, StagePlace(), m_target, TargetPlace());
    const int error = errno;
    if (exchanged == EExchange::done || exchanged == EExchange::doneUnchecked) {
        m_lock = std::move(stageLock);
        TakeExchanged(exchanged == EExchange::done);
        return true;
    }
    stageLock.Release();
    if (exchanged == EExchange::notUndone) {
        // Neither folder is where it should be for sure: the stage, which
        // may stand at the set's name, is never emptied.
        m_bNotUndone = true;
        return false;
    }
    ::unlinkat(m_target.Fd(), kOwnFolderMark, 0);
    UnlinkCopies();
    if (error == ESTALE) {
        // Which of the two did not stand at its name.
        m_bTargetMoved = m_target.CheckAt(TargetPlace()) != 0;
        m_bStageChanged = !m_bTargetMoved;
        return false;
    }
    // No exchange on this file system, or none across these folders (a
    // FUSE file system that renames instead refuses with ENOTEMPTY).
    unsupported =
        error == EINVAL || error == ENOSYS || error == EBUSY || error == EXDEV || error == ENOTEMPTY;
    if (!unsupported)
        m_nExchangeError = error;
    return false;
}

void CAtomicFolderWriter::TakeExchanged(bool checked)
{
    // The stage is the set folder now, held and locked; the folder held as
    // the target holds the superseded set, under the stage's name.
    m_target.SwapWith(m_stage);
    ::unlinkat(m_target.Fd(), kOwnFolderMark, 0);
    const std::string previousAt = m_strTargetAt;
    ShowAnchoredAs(previousAt, {});
    m_strTargetAt = m_strStageAt;
    if (checked)
        RemoveSuperseded();
    else
        m_strLeftover = m_stage.Path();  // a later Begin removes it
    ForgetStage();
    ShowAnchoredAs(m_strTargetAt, m_strTarget);
}

CCommitOutcome CAtomicFolderWriter::RefuseNotUndone(CCommitOutcome& outcome)
{
    // The exchange back failed: the stage, which may stand at the set's
    // name holding the new set, is never emptied, and the outcome says
    // where it stands.
    struct stat at, stage;
    const CPlace targetAt = TargetPlace();
    const bool newSetAtName = ::fstatat(targetAt.dir, targetAt.name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
                              ::fstat(m_stage.Fd(), &stage) == 0 && at.st_dev == stage.st_dev &&
                              at.st_ino == stage.st_ino;
    // The previous set where the exchange put it, under the stage's name:
    // it stays, no longer marked as the writer's leftover.
    const std::string stageName = m_strStage;
    const bool previousAtStage = !newSetAtName && m_target.CheckAt(StagePlace()) == 0;
    if (previousAtStage)
        ::unlinkat(m_target.Fd(), kOwnFolderMark, 0);
    // The new set's folder at the set's name is the one this save made: the
    // next save holds to it.
    if (newSetAtName)
        m_setFolder = Identified().Now(m_stage.Fd());
    ForgetStage();
    if (previousAtStage) {
        outcome.refusal = m_strRefusal =
            "The folder " + m_strTarget +
            " was moved or replaced while the save was in progress (another folder or a link was put at its "
            "name), and undoing the save failed: the previous set now stands in " +
            stageName + ", and the new set wherever that change put it. Check both.";
    } else if (newSetAtName) {
        outcome.result = ECommit::committed;
        outcome.refusal = m_strRefusal =
            "The folder " + m_strTarget +
            " was moved or replaced while the save was in progress (another folder or a link was put at its "
            "name), and undoing the save failed: the new set now stands at " +
            m_strTarget +
            ", and the folder that held the previous set is wherever that change put it. Check both.";
    } else {
        outcome.refusal = m_strRefusal = MovedRefusal();
    }
    EndHold();
    return NameNoSetKept(outcome);
}

bool CAtomicFolderWriter::ListLinkedAlong(CListed& toLink, bool& unsupported) const
{
    std::vector<CFolderEntry> entries;
    if (!ListEntries(m_target, entries))
        return NoteListFailure(m_target);
    for (const auto& entry : entries) {
        const std::string& name = entry.name;
        if (entry.type != S_IFREG) {
            // A folder (a user's, even one named like a set file or a
            // temporary, previous files kept by a failed save) or a link:
            // it stays where it is, and so would not with the old set.
            unsupported = true;
            return false;
        }
        // A temporary file is a writer's, the lock file among them: it goes
        // with the old set.
        struct stat st;
        if (IsTemporaryName(name) || m_replaces(name) || StatNoFollow(m_stage.In(name), &st) == 0)
            continue;
        if (StatNoFollow(m_target.In(name), &st) != 0 || !S_ISREG(st.st_mode)) {
            unsupported = true;
            return false;
        }
        toLink.emplace_back(name, st);
    }
    return true;
}

bool CAtomicFolderWriter::LinkAlong(const CListed& toLink, bool& unsupported)
{
    for (const auto& [name, listed] : toLink) {
        if (!LinkOrCopy(m_target.In(name), m_stage.In(name), &listed)) {
            if (errno == ESTALE || errno == ELOOP)
                m_strReplacedFile = name;
            return false;
        }
        m_linked.insert(name);
    }
    // The links are flushed into the stage before the exchange, and so are
    // the files of copies (I9), each with its original's owner and mode.
    for (const auto& [name, listed] : toLink) {
        struct stat b;
        if (StatNoFollow(m_stage.In(name), &b) != 0)
            return false;
        if (listed.st_ino == b.st_ino && listed.st_dev == b.st_dev)
            continue;
        if (!TakeExactAccess(m_target.In(name), m_stage.In(name))) {
            unsupported = true;
            return false;
        }
        if (!SyncToDisk(m_stage.In(name)))
            return false;
    }
    return toLink.empty() || SyncHeld(m_stage);
}

void CAtomicFolderWriter::UnlinkCopies()
{
    std::set<std::string> left;
    for (const auto& name : m_linked)
        if (!RemoveDataFile(m_stage.In(name)))
            left.insert(name);
    m_linked.swap(left);
}

void CAtomicFolderWriter::RemoveSuperseded()
{
    // The old set is removed only once the exchange is flushed (I7); what
    // stays is a temporary that a later Begin removes. It holds plain files
    // only (ListLinkedAlong): anything else stays with it.
    // It is held: removed through its descriptor, its name only while it
    // still stands for it. An export disk's files are closed at once: the
    // disk must be free to go once the export ends.
    if (!SyncHeld(m_parent) ||
        !RemoveOwnFolder(
            m_stage, StagePlace(), [](const std::string&) { return true; }, m_use != EFolderUse::exportDisk))
        m_strLeftover = m_stage.Path();
}

ECommit CAtomicFolderWriter::CommitFileByFile()
{
    CPlacing p;
    if (!ListPlacing(p) || !KeepPrevious(p)) {
        if (p.failedError != 0 && p.failedError != ESTALE)
            m_strRefusal = NotPlacedRefusal(
                m_strTarget, "The previous files in " + m_strTarget + " could not be kept", p.failedError);
        return ECommit::unchanged;
    }
    if (!TakeOutPrevious(p) || !PlaceMembers(p) || !SendKeptOut(p) || !PlaceHeaders(p)) {
        const ECommit result = PutPreviousBack(p);
        // The set as it was: the refusal says which file did not go in, and why.
        if (result == ECommit::unchanged && p.failedError != 0) {
            struct stat st;
            const std::string path = m_strTarget + "/" + p.failed;
            const bool dir = StatNoFollow(m_target.In(p.failed), &st) == 0 && S_ISDIR(st.st_mode);
            // "Not changed" only where the previous set is whole at its name.
            if (!PreviousSetWhole(p))
                m_strRefusal =
                    "The new file " + path + " could not be put in place (" + std::strerror(p.failedError) +
                    "), and the folder " + m_strTarget +
                    " does not hold every previous file of the set as it was (something else "
                    "changed it while the save was in progress). Check the folder, then try again.";
            else
                m_strRefusal =
                    dir ? "The folder " + path + " was put under the name of the set's file " + p.failed +
                              " while the save was in progress, so the set was not changed. Move or "
                              "rename that folder, then try again."
                        : NotPlacedRefusal(m_strTarget, "The new file " + path + " could not be put in place",
                                           p.failedError);
        }
        return result;
    }
    return FinishFileByFile(p);
}

bool CAtomicFolderWriter::PreviousSetWhole(const CPlacing& p) const
{
    // Without a header there was no set to keep whole.
    if (m_isKey &&
        std::none_of(p.replaced.begin(), p.replaced.end(), [this](const auto& n) { return IsKey(n); }))
        return true;
    // Each previous file at its name: the one listed, or a copy put back
    // (its size, and its bytes where the kept copy is still there); no new
    // file of the set beside them.
    for (const auto& name : p.replaced) {
        struct stat st, kept;
        const struct stat& listed = p.listed.at(name);
        if (StatNoFollow(m_target.In(name), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (st.st_dev == listed.st_dev && st.st_ino == listed.st_ino)
            continue;
        if (st.st_size != listed.st_size || (p.held.IsHeld() && StatNoFollow(p.held.In(name), &kept) == 0 &&
                                             !SameBytes(p.held.In(name), m_target.In(name))))
            return false;
    }
    for (const auto& name : p.placed) {
        struct stat st;
        if (!p.replaced.count(name) && StatNoFollow(m_target.In(name), &st) == 0)
            return false;
    }
    return true;
}

bool CAtomicFolderWriter::ListPlacing(CPlacing& p) const
{
    std::vector<std::string> staged;
    std::vector<CFolderEntry> listed;
    if (!ListRegularFiles(m_stage, staged))
        return NoteListFailure(m_stage);
    if (!ListEntries(m_target, listed))
        return NoteListFailure(m_target);
    // The new members in name order, then the new headers. The stage's
    // lock file (a swap tried first) stays in the stage.
    for (const auto& name : staged)
        if (!m_linked.count(name) && !IsTemporaryName(name))
            (IsKey(name) ? p.headers : p.members).push_back(name);
    std::sort(p.members.begin(), p.members.end());
    std::sort(p.headers.begin(), p.headers.end());
    p.incoming.insert(staged.begin(), staged.end());
    // Each as it is now: what is kept must be this file. Anything else
    // under the name of a file the new set brings (a header put aside for
    // a moment must not pass for a folder without a set) stops the commit
    // here too; other folders stay.
    for (const auto& [name, type] : listed) {
        struct stat st;
        if (IsTemporaryName(name) || !m_replaces(name) || (type != S_IFREG && !p.incoming.count(name)))
            continue;
        if (type != S_IFREG || StatNoFollow(m_target.In(name), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_strReplacedFile = name;
            return false;
        }
        p.replaced.insert(name);
        p.listed[name] = st;
    }
    return true;
}

bool CAtomicFolderWriter::KeepPrevious(CPlacing& p) const
{
    // The previous files, whole and flushed under a temporary name (3), get
    // their kept name (4) before any of them changes (I2). A target without
    // a header holds no set to keep (a commit stopped part way kept the
    // whole previous set before it took the header out).
    const bool holdsSet = !m_isKey || std::any_of(p.replaced.begin(), p.replaced.end(),
                                                  [this](const auto& n) { return IsKey(n); });
    if (p.replaced.empty() || !holdsSet)
        return true;
    // Held from its making on: the copies go in through its descriptor, and
    // its renames are checked.
    int error = 0;
    const std::string temporary = MakeTemporaryFolder(m_target, kKeptName, error, p.held);
    if (temporary.empty()) {
        p.failedError = error;
        return false;
    }
    // Each file kept is the one listed, never a link put in its place.
    bool whole = true;
    for (const auto& name : p.replaced) {
        whole = whole && LinkOrCopy(m_target.In(name), p.held.In(name), &p.listed.at(name), &p.keptAs[name]);
        if (!whole && (errno == ESTALE || errno == ELOOP) && m_strReplacedFile.empty())
            m_strReplacedFile = name;
    }
    if (whole && m_bKeepsNoPrevious)
        whole = MakeEmptyFile(p.held.In(kKeptByTravellingMark));
    if (whole)
        whole = SyncFolderFiles(p.held);
    if (whole)
        p.kept = NameKeptFolder(temporary, m_strTarget, m_target, &p.held, m_parent);
    ReleaseTemporary(temporary);
    if (p.kept.empty()) {
        RemoveTree(p.held, m_target.In(NameOf(temporary)));
        return false;
    }
    p.keptName = p.kept;
    return true;
}

bool CAtomicFolderWriter::TakeOutPrevious(CPlacing& p) const
{
    // The old headers go first (5), flushed before any member changes; then
    // the members the new set does not bring. Killed at any point, the
    // folder holds the previous set, the new one, or no header (I1). Each
    // flush orders the step after it (I7).
    bool ok = SyncHeld(m_target);
    const auto removeReplaced = [&](const auto& which) {
        for (const auto& name : p.replaced)
            if (ok && which(name)) {
                ok = RemoveDataFile(m_target.In(name));
                if (ok)
                    p.removed.push_back(name);
            }
    };
    removeReplaced([this](const std::string& name) { return IsKey(name); });
    ok = ok && SyncHeld(m_target);
    removeReplaced([&](const std::string& name) { return !IsKey(name) && !p.incoming.count(name); });
    return ok;
}

bool CAtomicFolderWriter::PlaceMembers(CPlacing& p) const
{
    // Across file systems each goes through a copy beside it (6).
    bool ok = true;
    for (const auto& name : p.members) {
        ok = MoveFileInto(m_stage, name, m_target, &p.placedAs[name]);
        if (!ok) {
            p.failed = name;
            p.failedError = errno;
            return false;
        }
        p.placed.push_back(name);
    }
    p.membersPlaced = SyncHeld(m_target);
    return p.membersPlaced;
}

bool CAtomicFolderWriter::SendKeptOut(CPlacing& p) const
{
    // The kept folder goes out of the way (O) before the commit point; kept
    // under its lasting name where it cannot, it is named as kept.
    if (p.kept.empty())
        return true;
    const std::string outgoing = PathIn(p.kept, OutgoingName(NameOf(p.kept)));
    if (!RenameHeldFolder(p.held, m_target.In(NameOf(p.kept)), m_target.In(NameOf(outgoing))))
        return true;
    p.kept = outgoing;
    return SyncHeld(m_target);
}

bool CAtomicFolderWriter::PlaceHeaders(CPlacing& p) const
{
    // The first header in is the commit point (7); past it a header that
    // fails to go in is tried once more before the new headers are taken
    // out again.
    bool headerIn = false;
    for (const auto& name : p.headers) {
        struct stat& placed = p.placedAs[name];
        if (!MoveFileInto(m_stage, name, m_target, &placed) &&
            !(headerIn && MoveFileInto(m_stage, name, m_target, &placed))) {
            p.failed = name;
            p.failedError = errno;
            return false;
        }
        p.placed.push_back(name);
        headerIn = true;
    }
    return SyncHeld(m_target);
}

ECommit CAtomicFolderWriter::FinishFileByFile(CPlacing& p)
{
    if (p.kept.empty())
        return ECommit::committed;
    if (p.kept == p.keptName) {
        UnmarkKept(p.held);
        m_strKeptPrevious = p.kept;
        return ECommit::committedPreviousKept;
    }
    // On its way out (8); what a fault leaves of it a later Begin removes (I5).
    m_strLeftover = RemoveKept(p.held, NameOf(p.kept), p.replaced);
    return ECommit::committed;
}

ECommit CAtomicFolderWriter::PutPreviousBack(CPlacing& p)
{
    // The kept folder gets its lasting name back (Begin would give it).
    if (!p.kept.empty() && p.kept != p.keptName) {
        if (RenameHeldFolder(p.held, m_target.In(NameOf(p.kept)), m_target.In(NameOf(p.keptName))))
            p.kept = p.keptName;
        else
            p.unnamed = errno;
    }
    ECommit forward = ECommit::unchanged;
    if (!TakeNewHeadersOut(p, forward))
        return forward;
    // Nothing of the target changed: it holds the previous set as it was.
    if (p.removed.empty() && p.placed.empty()) {
        if (!p.kept.empty())
            m_strLeftover = RemoveKept(p.held, NameOf(p.kept), p.replaced);
        return ECommit::unchanged;
    }
    // The headers' removal is flushed before anything goes back (I7).
    const bool flushed = SyncHeld(m_target);
    // Without a kept folder the target held no set: nothing goes back (the
    // new members go where it held no set files).
    if (p.kept.empty() && !p.replaced.empty())
        return ECommit::unchanged;
    if (flushed && RestorePrevious(p)) {
        // The kept folder goes once the previous headers are flushed; else
        // it repeats the set in place, and a later Begin removes it (I5).
        if (!p.kept.empty() && SyncHeld(m_target))
            m_strLeftover = RemoveKept(p.held, NameOf(p.kept), p.replaced);
        return ECommit::unchanged;
    }
    if (p.kept.empty())
        return ECommit::unchanged;
    ClearMixedSet(p);
    NameKeptAfterFailure(p);
    return ECommit::previousKeptNoSet;
}

bool CAtomicFolderWriter::TakeNewHeadersOut(CPlacing& p, ECommit& forward)
{
    // The new headers go back into the stage (7 to 5); the kept folder
    // stays whole throughout.
    std::vector<std::string> takenOut;
    for (const auto& name : p.placed) {
        if (!IsKey(name))
            continue;
        struct stat st;
        // Only the header put in goes back, never what stands at its name
        // now.
        if (StatNoFollow(m_stage.In(name), &st) == 0
                ? RemoveDataFile(m_target.In(name))
                : RenameMadeFile(m_target.In(name), m_stage.In(name), p.placedAs.at(name))) {
            takenOut.push_back(name);
            continue;
        }
        forward = KeepNewSet(p, takenOut);
        return false;
    }
    return true;
}

ECommit CAtomicFolderWriter::KeepNewSet(const CPlacing& p, const std::vector<std::string>& takenOut)
{
    // A new header stays: the new set goes forward when every new file can
    // be put in (I6).
    bool whole = p.membersPlaced;
    const std::set<std::string> in(p.placed.begin(), p.placed.end());
    for (const auto& header : p.headers)
        if (whole && (!in.count(header) || std::count(takenOut.begin(), takenOut.end(), header)))
            whole = MoveFileInto(m_stage, header, m_target);
    if (!whole) {
        NameKeptAfterFailure(p);
        return p.kept.empty() ? ECommit::unchanged : ECommit::previousKeptNoSet;
    }
    // Flushed where it can be: with the header in to stay, the new set is
    // in place either way, the previous files kept. Kept on its way out (it
    // could not get its name back), they are named by no message: a later
    // Begin removes them beside the new set (I5).
    SyncHeld(m_target);
    if (p.kept.empty())
        return ECommit::committed;
    if (p.kept != p.keptName) {
        m_strLeftover = p.kept;
        return ECommit::committed;
    }
    UnmarkKept(p.held);
    m_strKeptPrevious = p.kept;
    return ECommit::committedPreviousKept;
}

void CAtomicFolderWriter::NameKeptAfterFailure(const CPlacing& p)
{
    // What is there as the message is given: K, or O where its visible
    // name could not be given back (a later Begin or open gives it, and
    // names K then).
    m_strKeptPrevious = p.kept;
    m_nKeptUnnamed = p.kept != p.keptName ? (p.unnamed ? p.unnamed : EIO) : 0;
    if (!p.kept.empty() && m_nKeptUnnamed == 0)
        UnmarkKept(p.held);
}

bool CAtomicFolderWriter::RestorePrevious(const CPlacing& p) const
{
    // The new members go and the previous ones come back (5 to 4, each
    // across file systems through a copy beside it: 6); the previous
    // headers return last, once that is flushed. The kept folder stays
    // whole: its files return as second links.
    bool restored = true;
    for (auto it = p.placed.rbegin(); it != p.placed.rend(); ++it)
        if (!IsKey(*it))
            restored = (p.replaced.count(*it) ? RestoreFile(p.held, m_target, *it, p.keptAs.at(*it))
                                              : RemoveDataFile(m_target.In(*it))) &&
                       restored;
    for (const auto& name : p.removed)
        if (!IsKey(name))
            restored = RestoreFile(p.held, m_target, name, p.keptAs.at(name)) && restored;
    if (!restored || !SyncHeld(m_target))
        return false;
    for (const auto& name : p.removed)
        if (IsKey(name))
            restored = RestoreFile(p.held, m_target, name, p.keptAs.at(name)) && restored;
    return restored;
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
            RemoveDataFile(m_target.In(name));
    if (!SyncHeld(m_target))
        return;
    for (const auto& name : mixed)
        if (!IsKey(name))
            RemoveDataFile(m_target.In(name));
    SyncHeld(m_target);
}

void CAtomicFolderWriter::EndHold() noexcept
{
    if (m_bNoLockFileLeft)
        m_lock.ReleaseRemovingFile();
    else
        m_lock.Release();
    if (!m_strTargetAt.empty())
        ShowAnchoredAs(m_strTargetAt, {});
    m_strTargetAt.clear();
    m_target.Release();
    // A stage beside is still reached through it until it goes.
    if (m_strStage.empty())
        m_parent.Release();
}

void CAtomicFolderWriter::DropStage() noexcept
{
    // Emptied through its descriptor; its name goes only where it still
    // stands for it.
    if (!m_strStage.empty())
        RemoveHeldTree(m_stage, StagePlace());
    ForgetStage();
}

void CAtomicFolderWriter::ForgetStage() noexcept
{
    if (!m_strStage.empty()) {
        MarkStage(m_strStage, false);
        ReleaseTemporary(m_strStage);
    }
    if (!m_strStageAt.empty()) {
        MarkStage(m_strStageAt, false);
        ShowAnchoredAs(m_strStageAt, {});
    }
    m_stage.Release();
    m_strStage.clear();
    m_strStageAt.clear();
    m_linked.clear();
    if (!m_target.IsHeld())
        m_parent.Release();
}

void CAtomicFolderWriter::Abandon() noexcept
{
    DropStage();
    EndHold();
}
