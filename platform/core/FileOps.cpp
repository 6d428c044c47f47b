#include "platform/core/FileOps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <linux/magic.h>
#include <linux/posix_acl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/AccessRules.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
FileOpFaultHook& FileOpFault()
{
    static FileOpFaultHook hook;
    return hook;
}

int InjectedFault(EFileOp op, const std::string& from, const std::string& to = {})
{
    return FileOpFaultOf(op, from, to);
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
// The files put into each stage, by the stage's path.
std::map<std::string, std::set<std::string>>& StagedNames()
{
    static std::map<std::string, std::set<std::string>> names;
    return names;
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

bool IsStale(const std::string& path, long pid)
{
    if (pid <= 0)
        return false;
    if (pid == static_cast<long>(::getpid()))
        return !Marked(Held(), path) && !Marked(Held(), ShownPaths(path));
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
}  // namespace

int FileOpFaultOf(EFileOp op, const std::string& from, const std::string& to)
{
    const int error = FileOpFault() ? FileOpFault()(op, from, to) : 0;
    if (error)
        errno = error;
    return error;
}

FileOpFaultHook SetFileOpFault(FileOpFaultHook hook)
{
    return std::exchange(FileOpFault(), std::move(hook));
}

namespace {
std::atomic<unsigned> s_heldChanges{0};
std::atomic<unsigned> s_checkFailures{0};
std::atomic<int> s_lastCheckError{0};

std::string AnchoredPathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether what stands at place, a link not followed, is the folder fd: 0,
// ESTALE where something else or nothing stands there, else the errno of
// a look that failed each time it was tried (no proof of a change).
// Without seam, plain looks that no fault hook sees.
int CheckHeld(int fd, const CPlace& place, bool seam = true)
{
    constexpr int kLooks = 3;
    int error = EIO;
    for (int look = 0; look < kLooks; ++look) {
        struct stat held, at;
        error = seam ? InjectedFault(EFileOp::check, place.path) : 0;
        if (!error && ::fstat(fd, &held) != 0)
            error = errno;
        if (!error && ::fstatat(place.dir, place.name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0)
            error = errno == ENOENT || errno == ENOTDIR ? ESTALE : errno;
        if (!error)
            return S_ISDIR(at.st_mode) && SameFile(held, at) ? 0 : ESTALE;
        if (error == ESTALE)
            return error;
    }
    s_lastCheckError.store(error);
    s_checkFailures.fetch_add(1);
    return error;
}

}  // namespace

CPlace PlaceOf(const std::string& path)
{
    // A name in a held folder's anchored path is reached through its
    // descriptor.
    constexpr std::size_t kAnchor = sizeof "/proc/self/fd/" - 1;
    const bool held = path.starts_with("/proc/self/fd/") && path.find('/', kAnchor) != std::string::npos;
    return {AT_FDCWD, path, path, held};
}

// What of a held folder the file layer changes as it moves it.
struct CHeldFolderAccess {
    static void SetPath(CHeldFolder& folder, const std::string& path) { folder.m_path = path; }
};

bool CHeldFolder::Hold(const std::string& path)
{
    return HoldUnlisted(CPlace{AT_FDCWD, path, path, false});
}

bool CHeldFolder::Hold(const CPlace& place)
{
    return HoldUnlisted(place);
}

void CHeldFolder::SwapWith(CHeldFolder& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    std::swap(m_path, other.m_path);
}

bool CHeldFolder::HoldUnlisted(const CPlace& place)
{
    Release();
    const int fd = ::openat(place.dir, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = place.path;
    return true;
}

CPlace CHeldFolder::In(const std::string& name) const
{
    return {m_fd, name, m_path + "/" + name, true};
}

void CHeldFolder::Release() noexcept
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

std::string CHeldFolder::Anchored() const
{
    if (m_fd < 0)
        return {};
    const std::string path = AnchoredPathOf(m_fd);
    struct stat held, at;
    if (::fstat(m_fd, &held) != 0 || ::stat(path.c_str(), &at) != 0 || !SameFile(held, at))
        return {};
    return path;
}

int CHeldFolder::CheckAtPath() const
{
    return CheckAt(PlaceOf(m_path));
}

int CHeldFolder::CheckAt(const CPlace& place) const
{
    return m_fd < 0 ? ESTALE : CheckHeld(m_fd, place);
}

namespace {
std::map<std::string, std::string>& ShownAs()
{
    static std::map<std::string, std::string> shown;
    return shown;
}
}  // namespace

void ShowAnchoredAs(const std::string& anchored, const std::string& shown)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (shown.empty())
        ShownAs().erase(anchored);
    else
        ShownAs()[anchored] = shown;
}

std::string ShownPaths(std::string text)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    for (const auto& [anchored, shown] : ShownAs())
        for (std::size_t at = text.find(anchored); at != std::string::npos; at = text.find(anchored, at)) {
            // "/proc/self/fd/1" is no part of "/proc/self/fd/12".
            const std::size_t end = at + anchored.size();
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                at = end;
                continue;
            }
            text.replace(at, anchored.size(), shown);
            at += shown.size();
        }
    return text;
}

unsigned HeldFolderChanges()
{
    return s_heldChanges.load();
}

unsigned HeldFolderCheckFailures(int* error)
{
    if (error)
        *error = s_lastCheckError.load();
    return s_checkFailures.load();
}

int StatNoFollow(const CPlace& place, struct stat* st)
{
    return ::fstatat(place.dir, place.name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

namespace {
// The entries of the folder open as folderFd (folder names it for the
// seam, which a writer's removal of its own folders passes by).
bool ListFolderFd(int folderFd, const std::string& folder, std::vector<CFolderEntry>& entries,
                  bool seam = true)
{
    entries.clear();
    // A fresh open of the folder itself, never a rewound duplicate: a share
    // that caches a handle's listing (sshfs) lists for it what it listed
    // first.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    const bool faulty = seam && IsFolderListingFaulted(folder);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        mode_t type = DTTOIF(entry->d_type);
        if (entry->d_type == DT_UNKNOWN)
            type = ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode & S_IFMT
                                                                                        : 0;
        entries.push_back({name, type});
        if (faulty) {
            errno = EIO;
            ok = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return ok;
}
}  // namespace

bool ListEntries(const std::string& folder, std::vector<CFolderEntry>& entries)
{
    entries.clear();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool listed = ListFolderFd(fd, folder, entries);
    const int error = errno;
    ::close(fd);
    errno = error;
    return listed;
}

bool ListEntries(const CHeldFolder& folder, std::vector<CFolderEntry>& entries)
{
    entries.clear();
    if (!folder.IsHeld()) {
        errno = EBADF;
        return false;
    }
    return ListFolderFd(folder.Fd(), folder.Path(), entries);
}

bool RenamePath(const CPlace& from, const CPlace& to)
{
    if (InjectedFault(EFileOp::rename, from.path, to.path))
        return false;
    return ::renameat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) == 0;
}

bool RenameHeldFolder(CHeldFolder& folder, const CPlace& from, const CPlace& to)
{
    if (InjectedFault(EFileOp::rename, from.path, to.path))
        return false;
    if (!folder.IsHeld()) {
        errno = EBADF;
        return false;
    }
    if (::renameat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) != 0)
        return false;
    // Something else stood under the held folder's name, or it could not be
    // looked at: it goes back.
    const int error = CheckHeld(folder.Fd(), to);
    if (error == 0) {
        CHeldFolderAccess::SetPath(folder, to.path);
        return true;
    }
    ::renameat(to.dir, to.name.c_str(), from.dir, from.name.c_str());
    if (error == ESTALE)
        s_heldChanges.fetch_add(1);
    errno = error;
    return false;
}

EExchange ExchangeFolders(CHeldFolder& a, CHeldFolder& b)
{
    return ExchangeFolders(a, PlaceOf(a.Path()), b, PlaceOf(b.Path()));
}

EExchange ExchangeFolders(CHeldFolder& a, const CPlace& x, CHeldFolder& b, const CPlace& y)
{
    if (InjectedFault(EFileOp::exchange, x.path, y.path))
        return EExchange::notDone;
    // Each at its own name first: a folder put there is never exchanged.
    int error = CheckHeld(a.Fd(), x);
    if (error == 0)
        error = CheckHeld(b.Fd(), y);
    if (error != 0) {
        if (error == ESTALE)
            s_heldChanges.fetch_add(1);
        errno = error;
        return EExchange::notDone;
    }
    if (::renameat2(x.dir, x.name.c_str(), y.dir, y.name.c_str(), RENAME_EXCHANGE) != 0)
        return EExchange::notDone;
    const int aMoved = CheckHeld(a.Fd(), y);
    const auto follow = [&] {
        CHeldFolderAccess::SetPath(a, y.path);
        CHeldFolderAccess::SetPath(b, x.path);
    };
    // a at b's name is what the exchange is for. Another folder than b at
    // a's name (one exchanged with b's name meanwhile) is never left there:
    // the two are exchanged back where a still stands at b's name.
    if (aMoved == 0) {
        struct stat st;
        if (CheckHeld(b.Fd(), x) != ESTALE ||
            ::fstatat(x.dir, x.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            follow();
            return EExchange::done;
        }
        s_heldChanges.fetch_add(1);
        // b moved on beside x (someone's exchange of y's name with a folder
        // there): what stands at x goes back to b's name, and b to x.
        std::error_code ec;
        const std::string bNow = fs::read_symlink(AnchoredPathOf(b.Fd()), ec).filename().string();
        const CPlace bAt{x.dir, bNow, FolderOfPath(x.path) + "/" + bNow, x.held};
        if (!ec && !bNow.empty() && bNow != x.name && CheckHeld(b.Fd(), bAt) == 0 &&
            ::renameat2(x.dir, x.name.c_str(), bAt.dir, bAt.name.c_str(), RENAME_EXCHANGE) == 0) {
            if (CheckHeld(b.Fd(), x) == 0) {
                follow();
                return EExchange::done;
            }
            ::renameat2(x.dir, x.name.c_str(), bAt.dir, bAt.name.c_str(), RENAME_EXCHANGE);
        }
        // b elsewhere: where what stands at x came from is not known, and
        // an exchange back could put it at b's name. a stays at b's name; b
        // is looked at again as it is removed.
        follow();
        return EExchange::done;
    }
    if (aMoved != ESTALE) {
        // Exchanged, but not to be seen: no proof of a change, and an
        // exchange back would be as unsure.
        follow();
        errno = aMoved;
        return EExchange::doneUnchecked;
    }
    s_heldChanges.fetch_add(1);
    // Undone only by moving b, held, back from a's name where it stands
    // there, to its own name where nothing took it: whatever someone put
    // at b's name stays where it is, and b is checked there afterwards.
    if (InjectedFault(EFileOp::exchange, y.path, x.path) || CheckHeld(b.Fd(), x) != 0 ||
        ::renameat2(x.dir, x.name.c_str(), y.dir, y.name.c_str(), RENAME_NOREPLACE) != 0 ||
        CheckHeld(b.Fd(), y) != 0)
        return EExchange::notUndone;
    errno = ESTALE;
    return EExchange::undone;
}

namespace {

// Whether an extended attribute is part of a file's access that a copy
// takes along.
bool IsAccessAttribute(const std::string& name)
{
    return name == "system.posix_acl_access" || name == "system.posix_acl_default" ||
           name.starts_with("user.") || name.starts_with("trusted.") || name.starts_with("security.");
}

// The names of the attributes of a path (a link not followed) or of an
// open file (fd >= 0); a file system without them has none.
bool ListAttributes(const std::string& path, int fd, std::vector<std::string>& names)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == EOPNOTSUPP || errno == ENOTSUP;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), list.size())
                                    : ::llistxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end == std::string::npos ? list.size() : end + 1;
        }
        return true;
    }
    errno = ERANGE;
    return false;
}

// Gives the open file to the attributes of from that take says are to go
// along, and removes its own ones of those from has not.
bool CopyAttributes(const std::string& from, int to, const std::function<bool(const std::string&)>& take)
{
    std::vector<std::string> names, own;
    if (!ListAttributes(from, -1, names) || !ListAttributes({}, to, own))
        return false;
    for (const auto& name : own)
        if (take(name) && std::find(names.begin(), names.end(), name) == names.end() &&
            ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    for (const auto& name : names) {
        if (!take(name))
            continue;
        std::string value;
        if (!ReadAttribute(from, -1, name, value)) {
            if (errno == ENODATA)
                continue;  // gone meanwhile
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}
}  // namespace

namespace {
// Whether this process may list and read every attribute of a file
// (trusted. ones need CAP_SYS_ADMIN).
bool SeesEveryAttribute()
{
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &head, data) != 0)
        return ::geteuid() == 0;
    return (data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32))) != 0;
}

}  // namespace

namespace {
// The immutable and append-only marks of a file or folder (its own entry).
// Asked of its entry, never opened: a close of any file of a share may end
// this process's record locks there.
std::uint64_t UnchangeableMarks(int dirFd, const std::string& name)
{
    struct statx st = {};
    constexpr std::uint64_t kMarks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    const int flags = name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (::statx(dirFd, name.c_str(), flags, STATX_TYPE, &st) != 0)
        return 0;
    return st.stx_attributes & st.stx_attributes_mask & kMarks;
}
std::uint64_t UnchangeableMarks(const std::string& path)
{
    return UnchangeableMarks(AT_FDCWD, path);
}
}  // namespace

bool IsMarkedUnchangeable(const std::string& path)
{
    return UnchangeableMarks(path) != 0;
}

bool IsMarkedUnchangeable(int fd)
{
    return UnchangeableMarks(fd, "") != 0;
}

std::string FailureText(const std::string& path, int error, const std::string& consequence)
{
    std::string why, todo;
    const auto kind = [](const std::string& at) {
        struct stat st;
        return ::lstat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "The folder " : "The file ";
    };
    if (error == ENOSPC || error == EDQUOT) {
        why = "The disk holding " + path + " is full";
        todo = "Make room on that disk, then try again.";
    } else if (error == EROFS) {
        why = kind(path) + path + " is on a read-only file system";
        todo = "Choose a folder on another disk, or have that one mounted for writing, then try again.";
    } else if (error == ENOTDIR) {
        // The first part of the path that stands but is no folder.
        std::string file = path;
        for (std::string at = path; at.size() > 1; at = FolderOfPath(at)) {
            struct stat st;
            if (::lstat(at.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                file = at;
        }
        why = file + " is a file, not a folder";
        todo = "Move or rename that file, or choose another folder, then try again.";
    } else if (error == EPERM || error == EACCES) {
        // The entry itself, else the folder it is (or would be) made in.
        for (const std::string& at : {path, FolderOfPath(path)})
            if (const std::uint64_t marks = UnchangeableMarks(at); marks != 0 && why.empty())
                why = kind(at) + at + " is marked " +
                      ((marks & STATX_ATTR_IMMUTABLE) ? "immutable" : "append-only");
        todo = "Ask its administrator to remove the mark, then try again.";
    }
    if (why.empty())
        return {};
    return why + ", so " + consequence + ". " + todo;
}

bool ExchangeKeepsAllOf(const std::string& folder)
{
    // A file system without attributes has none to lose.
    if (!SeesEveryAttribute() &&
        (::llistxattr(folder.c_str(), nullptr, 0) >= 0 || (errno != EOPNOTSUPP && errno != ENOTSUP)))
        return false;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(folder, entries, ec))
        return false;
    // Temporaries are no user's files.
    return std::none_of(entries.begin(), entries.end(), [](const fs::directory_entry& entry) {
        std::error_code typeError;
        return !IsTemporaryName(entry.path().filename().string()) && entry.is_regular_file(typeError) &&
               !entry.is_symlink(typeError) && IsMarkedUnchangeable(entry.path().string());
    });
}

std::string WhyNotReplaceable(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES) {
        std::string owner = std::to_string(st.st_uid);
        struct passwd entry, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
            owner = found->pw_name;
        return "belongs to " + owner + " and cannot be read by this account";
    }
    if (IsMarkedUnchangeable(path))
        return "is marked immutable or append-only, which even its owner cannot replace";
    return {};
}

bool CopyFolderAccess(const std::string& from, const CHeldFolder& to)
{
    if (InjectedFault(EFileOp::access, to.Path()))
        return false;
    if (!to.IsHeld()) {
        errno = EBADF;
        return false;
    }
    return CopyAttributes(from, to.Fd(), IsAccessAttribute);
}

bool GiveFolderAccess(const CPlace& file, int folderFd, int likeFd, const std::string& likePath,
                      std::string* refusal)
{
    if (InjectedFault(EFileOp::access, file.path))
        return false;
    const int fd = ::openat(file.dir, file.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat st;
    if (!error && ::fstat(fd, &st) != 0)
        error = errno;
    else if (!error && !S_ISREG(st.st_mode))
        error = EINVAL;
    if (!error && !(likeFd >= 0 ? GiveSetFileAccess(fd, likeFd, folderFd, likePath, refusal)
                                : GiveMadeAccess(fd, folderFd)))
        error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
    return error == 0;
}

bool CopyFileData(const CPlace& source, const CPlace& copy, const struct stat* expected, struct stat* made)
{
    // The bytes, then the access where it can be had: a file system
    // refusing it (FAT through FUSE: fchmod fails) copies all the same.
    // The source is never a link followed, and is the file expected.
    const int in = ::openat(source.dir, source.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat st;
    int statError = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (!statError && expected && !SameFile(st, *expected))
        statError = ESTALE;
    if (statError) {
        ::close(in);
        errno = statError;
        return false;
    }
    const int out = ::openat(copy.dir, copy.name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += ok ? put : 0;
        }
    }
    int error = ok ? 0 : errno;
    if (ok && !GiveAccessOf(out, in, EAccessFit::letIn)) {
        // Kept as made: the bytes are what the copy is for.
    }
    if (ok && made && ::fstat(out, made) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlinkat(copy.dir, copy.name.c_str(), 0);
        errno = error ? error : EIO;
    }
    return ok;
}

bool LinkOrCopy(const CPlace& from, const CPlace& to, const struct stat* expected, struct stat* made)
{
    if (InjectedFault(EFileOp::link, from.path, to.path))
        return false;
    if (::linkat(from.dir, from.name.c_str(), to.dir, to.name.c_str(), 0) != 0)
        return CopyFileData(from, to, expected, made);
    // linkat links a link itself: what it linked is looked at.
    struct stat st = {};
    const int looked = ::fstatat(to.dir, to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (looked == 0 && S_ISREG(st.st_mode) && (!expected || SameFile(st, *expected))) {
        if (made)
            *made = st;
        return true;
    }
    ::unlinkat(to.dir, to.name.c_str(), 0);
    // A file system that numbers each name on its own (sshfs): where the
    // name still shows the file expected, it is copied, from a descriptor
    // found to be that file.
    struct stat now;
    if (looked == 0 && S_ISREG(st.st_mode) && expected &&
        ::fstatat(from.dir, from.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, *expected))
        return CopyFileData(from, to, expected, made);
    errno = looked ? looked : ESTALE;
    return false;
}

void RemoveMadeFile(const CPlace& at, const struct stat& made)
{
    struct stat st;
    if (::fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, made))
        ::unlinkat(at.dir, at.name.c_str(), 0);
}

bool RenameMadeFile(const CPlace& from, const CPlace& to, const struct stat& made)
{
    struct stat st;
    if (::fstatat(from.dir, from.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, made)) {
        errno = ESTALE;
        return false;
    }
    if (!RenamePath(from, to))
        return false;
    if (::fstatat(to.dir, to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, made))
        return true;
    // Put at from between the look and the rename: it goes back where
    // nothing took from's name since.
    ::renameat2(to.dir, to.name.c_str(), from.dir, from.name.c_str(), RENAME_NOREPLACE);
    errno = ESTALE;
    return false;
}

bool RemoveDataFile(const CPlace& at)
{
    if (InjectedFault(EFileOp::unlink, at.path))
        return false;
    if (::unlinkat(at.dir, at.name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    struct stat st;
    if (::fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return false;
    // Made writable through a descriptor of the file itself: a link put in
    // its place meanwhile is never followed, and a file with another link
    // (someone else's too) is never re-moded.
    const int fd = S_ISLNK(st.st_mode)
                       ? -1
                       : ::openat(at.dir, at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
            // Removed all the same where the directory lets it.
        }
        ::close(fd);
    }
    return ::unlinkat(at.dir, at.name.c_str(), 0) == 0 || errno == ENOENT;
}

bool IsOwnFileName(const std::string& name, const std::function<bool(const std::string& name)>& ours)
{
    // A Mac's companion ("._NAME") of a file of the writer's goes with it.
    const std::string file = name.starts_with("._") ? name.substr(2) : name;
    return IsTemporaryName(file) || ours(file);
}

namespace {
// One thread of the process that closes the descriptors sent to it through
// a pipe, one after another: the last close of an unlinked file frees its
// room. Started by the first file handed to it; once started it does
// nothing but read and close, so that it holds no lock a forked child could
// need. A child of a fork closes its copies of the pipe's ends as it starts
// (else the thread's read, and so the parent's exit, would wait for the
// child's end) and, like a process where the thread could not start, closes
// its files itself. It ends with the process: at exit the pipe's end is
// closed, the thread closes what is left in it and is joined, so nothing
// of it stays for a memory checker to find. The object itself is never
// destroyed; a removal after the exit's stop closes its files itself.
class CCloser {
public:
    static CCloser& Get()
    {
        static CCloser closer;
        return closer;
    }
    void Close(const std::vector<int>& fds)
    {
        for (const int fd : fds)
            if (m_owner.load() != ::getpid() ||
                ::write(m_pipe[1], &fd, sizeof fd) != static_cast<ssize_t>(sizeof fd))
                ::close(fd);
    }

private:
    CCloser()
    {
        // Before the pipe is made: no child of a fork holds it.
        s_self = this;
        ::pthread_atfork(nullptr, nullptr, &CCloser::ClosePipe);
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            return;
        if (::pthread_create(&m_thread, nullptr, &CCloser::Run, this) != 0) {
            ClosePipe();
            return;
        }
        // Its start is over (what it makes for itself is made) before any fork.
        while (!m_started.load())
            std::this_thread::yield();
        m_owner.store(::getpid());
        std::atexit(&CCloser::Stop);
    }
    // In a forked child (the pipe is its parent's thread's), and where the
    // thread could not start: closes the pipe's ends.
    static void ClosePipe()
    {
        for (int& fd : s_self->m_pipe)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
    }
    static void* Run(void* self)
    {
        auto& closer = *static_cast<CCloser*>(self);
        closer.m_started.store(true);
        for (;;) {
            int fd = -1;
            const ssize_t n = ::read(closer.m_pipe[0], &fd, sizeof fd);
            if (n == static_cast<ssize_t>(sizeof fd))
                ::close(fd);
            else if (n >= 0 || errno != EINTR)
                return nullptr;
        }
    }
    static void Stop()
    {
        CCloser& closer = Get();
        // A forked child has no such thread: it is its parent's.
        if (closer.m_owner.exchange(-1) != ::getpid())
            return;
        ::close(closer.m_pipe[1]);
        ::pthread_join(closer.m_thread, nullptr);
        ::close(closer.m_pipe[0]);
    }

    static inline CCloser* s_self = nullptr;  // once made
    int m_pipe[2] = {-1, -1};
    pthread_t m_thread = {};
    std::atomic<bool> m_started{false};
    std::atomic<pid_t> m_owner{-1};
};
}  // namespace

const char* const kOwnFolderMark = ".~made by this program.tmp";

namespace {
// The mark last: a removal stopped part way leaves a folder that is still
// known as the writer's.
void MarkLast(std::vector<CFolderEntry>& entries)
{
    std::stable_partition(entries.begin(), entries.end(),
                          [](const CFolderEntry& entry) { return entry.name != kOwnFolderMark; });
}
}  // namespace

namespace {
// The folder at path, held as own: opened without following a link. -1
// with errno where it cannot be.
int HeldOrOpened(const std::string& path, CHeldFolder& own)
{
    return own.Hold(path) ? own.Fd() : -1;
}

// Removes the held folder's name where it still stands for it; an empty
// folder of someone else's put there meanwhile would be removed too, which
// harms nothing. A look that keeps failing leaves the name (its errno).
bool RemoveHeldName(int fd, const CPlace& at)
{
    if (const int error = CheckHeld(fd, at)) {
        if (error == ESTALE)
            s_heldChanges.fetch_add(1);
        errno = error;
        return false;
    }
    return ::unlinkat(at.dir, at.name.c_str(), AT_REMOVEDIR) == 0;
}

// Empties a held folder (path names it for the seams): its files, and its
// folders, each held as it is opened.
bool RemoveHeldContents(int fd, const std::string& path)
{
    std::vector<CFolderEntry> entries;
    if (!ListFolderFd(fd, path, entries, false))
        return false;
    MarkLast(entries);
    bool removed = true;
    for (const auto& entry : entries) {
        // A removal that failed part way keeps the mark: the folder stays
        // known as the writer's, and a later save finishes it.
        if (entry.name == kOwnFolderMark && !removed)
            break;
        if (entry.type != S_IFDIR) {
            removed = (::unlinkat(fd, entry.name.c_str(), 0) == 0 || errno == ENOENT) && removed;
            continue;
        }
        const int inner = ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        removed = inner >= 0 && RemoveHeldContents(inner, path + "/" + entry.name) &&
                  ::unlinkat(fd, entry.name.c_str(), AT_REMOVEDIR) == 0 && removed;
        if (inner >= 0)
            ::close(inner);
    }
    return removed;
}
}  // namespace

bool PutOwnMark(int folderFd)
{
    const int fd =
        ::openat(folderFd, kOwnFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && CarriesOwnMark(folderFd);
    // Root's mark is the folder's owner's (the old set of an exchange keeps
    // its owner): a mark counts only where it and its folder are one's.
    struct stat folder;
    if (::geteuid() == 0 && ::fstat(folderFd, &folder) == 0 && folder.st_uid != 0 &&
        ::fchown(fd, folder.st_uid, static_cast<gid_t>(-1)) != 0) {
        // A file system that keeps no owners shows one for both.
    }
    return ::close(fd) == 0;
}

namespace {
bool IsEmptyFolder(int folderFd)
{
    std::vector<CFolderEntry> entries;
    return ListFolderFd(folderFd, {}, entries, false) && entries.empty();
}
}  // namespace

void FitOwnMark(int folderFd)
{
    struct stat folder, mark;
    if (::geteuid() == 0 && ::fstat(folderFd, &folder) == 0 &&
        ::fstatat(folderFd, kOwnFolderMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
        mark.st_uid != folder.st_uid &&
        ::fchownat(folderFd, kOwnFolderMark, folder.st_uid, static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW) !=
            0) {
        // Left as it is: the folder stays a leftover nobody removes.
    }
}

bool CarriesOwnMark(int folderFd)
{
    // Anyone who may add a file to a folder may add one of this name: it
    // counts only where it and its folder both are this account's (root's
    // save: the folder's owner's).
    struct stat mark, folder;
    return ::fstatat(folderFd, kOwnFolderMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
           mark.st_nlink == 1 && ::fstat(folderFd, &folder) == 0 && mark.st_uid == folder.st_uid &&
           (::geteuid() == 0 || folder.st_uid == ::geteuid());
}

bool SetOwnMark(const CPlace& folder, bool on)
{
    CHeldFolder own;
    if (!own.Hold(folder))
        return false;
    const int fd = own.Fd();
    if (on)
        return PutOwnMark(fd);
    struct stat mark;
    if (::fstatat(fd, kOwnFolderMark, &mark, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!HoldsOwnersMark(fd, kOwnFolderMark)) {
        errno = EPERM;
        return false;
    }
    return ::unlinkat(fd, kOwnFolderMark, 0) == 0 || errno == ENOENT;
}

bool HoldsOwnersMark(int folderFd, const char* name)
{
    struct stat folder, mark;
    return ::fstat(folderFd, &folder) == 0 && ::fstatat(folderFd, name, &mark, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(mark.st_mode) && mark.st_uid == folder.st_uid &&
           (::geteuid() == 0 || folder.st_uid == ::geteuid());
}

namespace {
bool RemoveOwnFolderFd(int fd, const std::string& path, const CPlace& at,
                       const std::function<bool(const std::string& name)>& ours, bool freeLater)
{
    std::vector<CFolderEntry> entries;
    if (!ListFolderFd(fd, path, entries))
        return false;
    for (const auto& entry : entries)
        if (entry.type != S_IFREG || !IsOwnFileName(entry.name, ours)) {
            errno = ENOTEMPTY;
            return false;
        }
    MarkLast(entries);
    // With freeLater, each file is held open while its name goes.
    std::vector<int> held;
    bool removed = true;
    for (const auto& entry : entries) {
        int file = freeLater ? ::openat(fd, entry.name.c_str(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)
                             : -1;
        struct stat st;
        if (file >= 0 && (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(file);
            file = -1;
        }
        if (::unlinkat(fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) {
            const int error = errno;
            if (file >= 0)
                ::close(file);
            errno = error;
            removed = false;
            break;
        }
        if (file >= 0)
            held.push_back(file);
    }
    removed = removed && RemoveHeldName(fd, at);
    const int error = errno;
    if (!held.empty())
        CCloser::Get().Close(held);
    errno = error;
    return removed;
}
}  // namespace

bool RemoveOwnFolder(const std::string& path, const std::function<bool(const std::string& name)>& ours,
                     bool freeLater)
{
    if (InjectedFault(EFileOp::remove, path))
        return false;
    CHeldFolder own;
    const int fd = HeldOrOpened(path, own);
    return fd >= 0 && RemoveOwnFolderFd(fd, path, PlaceOf(path), ours, freeLater);
}

bool RemoveOwnFolder(const CHeldFolder& folder, const std::function<bool(const std::string& name)>& ours,
                     bool freeLater)
{
    return RemoveOwnFolder(folder, PlaceOf(folder.Path()), ours, freeLater);
}

bool RemoveOwnFolder(const CHeldFolder& folder, const CPlace& at,
                     const std::function<bool(const std::string& name)>& ours, bool freeLater)
{
    if (InjectedFault(EFileOp::remove, at.path))
        return false;
    if (!folder.IsHeld()) {
        errno = EBADF;
        return false;
    }
    return RemoveOwnFolderFd(folder.Fd(), at.path, at, ours, freeLater);
}

bool RemoveTree(const std::string& path)
{
    if (InjectedFault(EFileOp::remove, path))
        return false;
    return RemoveHeldTree(path);
}

bool RemoveHeldTree(const std::string& path) noexcept
{
    CHeldFolder own;
    const int fd = HeldOrOpened(path, own);
    if (fd < 0)
        return errno == ENOENT;
    return RemoveHeldContents(fd, path) && RemoveHeldName(fd, PlaceOf(path));
}

bool RemoveTree(const CHeldFolder& folder, const CPlace& at)
{
    if (InjectedFault(EFileOp::remove, folder.Path()))
        return false;
    return RemoveHeldTree(folder, at);
}

bool RemoveHeldTree(const CHeldFolder& folder, const CPlace& at) noexcept
{
    if (!folder.IsHeld()) {
        errno = EBADF;
        return false;
    }
    return RemoveHeldContents(folder.Fd(), folder.Path()) && RemoveHeldName(folder.Fd(), at);
}

bool SyncToDisk(const CPlace& at)
{
    const std::string& path = at.path;
    if (InjectedFault(EFileOp::sync, path))
        return false;
    const int fd =
        ::openat(at.dir, at.name.c_str(), O_RDONLY | O_CLOEXEC | (at.held ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncHeld(const CHeldFolder& folder)
{
    if (InjectedFault(EFileOp::sync, folder.Path()))
        return false;
    if (!folder.IsHeld()) {
        errno = EBADF;
        return false;
    }
    return ::fsync(folder.Fd()) == 0;
}

bool SyncOpenFile(int fd, const std::string& path)
{
    if (InjectedFault(EFileOp::sync, path))
        return false;
    return ::fsync(fd) == 0;
}

bool SyncFolderFiles(const std::string& folder)
{
    std::vector<CFolderEntry> entries;
    bool ok = ListEntries(folder, entries);
    // The writer's mark holds nothing: the folder's flush keeps its name.
    for (const auto& entry : entries)
        if (entry.type == S_IFREG && entry.name != kOwnFolderMark)
            ok = ok && SyncToDisk(folder + "/" + entry.name);
    return ok && SyncToDisk(folder);
}

bool SyncFolderFiles(const CHeldFolder& folder)
{
    std::vector<CFolderEntry> entries;
    bool ok = ListEntries(folder, entries);
    // The writer's mark holds nothing: the folder's flush keeps its name.
    for (const auto& entry : entries)
        if (entry.type == S_IFREG && entry.name != kOwnFolderMark)
            ok = ok && SyncToDisk(folder.In(entry.name));
    return ok && SyncHeld(folder);
}

bool MakeEmptyFile(const CPlace& at)
{
    if (InjectedFault(EFileOp::make, at.path))
        return false;
    const int fd =
        ::openat(at.dir, at.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 && ::close(fd) == 0;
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

namespace {
// Holds the folder just made at place and finds it the one made: this
// account's (where the file system keeps owners) and empty. 0; ESTALE
// where another folder (or a link) took its name at that instant, left
// alone; else the errno of a look that failed, the folder made removed
// where it is still there empty.
int HoldMade(const CPlace& place, CHeldFolder& held)
{
    int error = held.HoldUnlisted(place) ? 0 : errno;
    if (error == ELOOP || error == ENOTDIR || error == ENOENT)
        error = ESTALE;
    // Found to be the folder made by what it is: empty, and still the
    // folder at its name. Not by its owner: a file system may show any
    // owner it likes (FAT through FUSE, a share without id mapping).
    std::vector<CFolderEntry> entries;
    if (!error && !ListFolderFd(held.Fd(), place.path, entries, false))
        error = errno;
    if (!error && !entries.empty())
        error = ESTALE;
    // Still the folder at its name (another folder put there at that
    // instant is left alone): a plain look, no step of its own, tried
    // again where it fails as CheckHeld's are; one that keeps failing is
    // told as its error, never as someone else's change.
    if (!error)
        error = CheckHeld(held.Fd(), place, false);
    // The writer's mark, through its descriptor, before any other step: a
    // stop from here on leaves a folder known as the writer's.
    if (!error && !PutOwnMark(held.Fd()))
        error = errno;
    if (error == ESTALE)
        s_heldChanges.fetch_add(1);
    else if (error != 0 && (!held.IsHeld() || CheckHeld(held.Fd(), place) == 0))
        ::unlinkat(place.dir, place.name.c_str(), AT_REMOVEDIR);
    if (error != 0)
        held.Release();
    return error;
}

std::string MakeTemporaryFolderAt(int dir, const std::string& folder, const std::string& stem, int& error,
                                  CHeldFolder* held)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryIn(folder, stem);
        const std::string name = candidate.substr(candidate.find_last_of('/') + 1);
        const CPlace place = {dir, dir == AT_FDCWD ? candidate : name, candidate, dir != AT_FDCWD};
        if (InjectedFault(EFileOp::make, candidate) == 0 &&
            ::mkdirat(place.dir, place.name.c_str(), 0700) == 0) {
            if (held && (error = HoldMade(place, *held)) != 0)
                return {};
            HoldTemporary(candidate);
            return candidate;
        }
        error = errno;
        if (error != EEXIST)
            return {};
    }
    return {};
}
}  // namespace

std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error,
                                CHeldFolder* held)
{
    return MakeTemporaryFolderAt(AT_FDCWD, folder, stem, error, held);
}

std::string MakeTemporaryFolder(const CHeldFolder& folder, const std::string& stem, int& error,
                                CHeldFolder& held)
{
    return MakeTemporaryFolderAt(folder.Fd(), folder.Path(), stem, error, &held);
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
                            const std::function<bool(const std::string& stem, bool isFolder)>& ours,
                            const std::function<bool(const std::string& name)>& holds)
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
        // A folder only where it carries the writer's mark (a name alone
        // is anyone's to give), or where it is empty: a removal stopped
        // after its mark went, and an empty folder harms nobody by going.
        CHeldFolder held;
        if (isFolder && held.Hold(entry.path().string()) &&
            (CarriesOwnMark(held.Fd()) || IsEmptyFolder(held.Fd())))
            RemoveOwnFolder(held, PlaceOf(entry.path().string()), holds);
        else if (!isFolder)
            fs::remove(entry.path(), typeError);
    }
}

void RemoveStaleTemporaries(const CHeldFolder& folder,
                            const std::function<bool(const std::string& stem, bool isFolder)>& ours,
                            const std::function<bool(const std::string& name)>& holds)
{
    std::vector<CFolderEntry> entries;
    ListEntries(folder, entries);  // what could be read; the rest waits for the next save
    for (const auto& entry : entries) {
        std::string stem;
        const long pid = TemporaryOwner(entry.name, stem);
        const CPlace at = folder.In(entry.name);
        const bool isFolder = entry.type == S_IFDIR;
        if (!IsStale(at.path, pid) || (!isFolder && entry.type != S_IFREG) || !ours(stem, isFolder))
            continue;
        // As above: a folder only where it carries the mark or is empty.
        CHeldFolder held;
        if (isFolder && held.HoldUnlisted(at) && (CarriesOwnMark(held.Fd()) || IsEmptyFolder(held.Fd())))
            RemoveOwnFolder(held, at, holds);
        else if (!isFolder)
            ::unlinkat(folder.Fd(), entry.name.c_str(), 0);
    }
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string path = StripSlash(target);
    // A stage is a folder this process made empty and writes alone, under
    // the target's lock: nothing of another writer's lies in it, and one
    // scan for each of its files would list it again and again.
    if (IsStage(FolderOfPath(path)))
        return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    RemoveStaleTemporaries(
        FolderOfPath(path),
        [&name](const std::string& stem, bool isFolder) { return !isFolder && stem == name; },
        [](const std::string&) { return false; });
}

void MarkStage(const std::string& folder, bool stage)
{
    Mark(Stages(), folder, stage);
    const std::string normal = Normal(folder);
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (stage)
        StagedNames()[normal].clear();
    else
        StagedNames().erase(normal);
}

void NoteStagedFile(const std::string& path)
{
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto it = StagedNames().find(FolderOfPath(normal));
    if (it != StagedNames().end())
        it->second.insert(normal.substr(normal.find_last_of('/') + 1));
}

std::set<std::string> StagedFileNames(const std::string& folder)
{
    const std::string normal = Normal(folder);
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto it = StagedNames().find(normal);
    return it == StagedNames().end() ? std::set<std::string>() : it->second;
}

bool IsStage(const std::string& folder)
{
    return Marked(Stages(), folder);
}
