#include "platform/core/FolderLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/posix_acl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/AccessRules.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Progress.h"

const char* const kLockFileName = ".~lock.tmp";

namespace {
// How often a call interrupted by a signal is tried at once before the lock
// counts as not to be had.
constexpr int kInterruptedTries = 100;

FolderLockFaultHook& LockFault()
{
    static FolderLockFaultHook hook;
    return hook;
}

ILockWaitNotice*& WaitNotice()
{
    static ILockWaitNotice* notice = nullptr;
    return notice;
}

// The progress handler's status line: the notice where none is installed.
class CStatusLineNotice : public ILockWaitNotice {
public:
    void Waiting(const std::string& text) override { SetStatusStr(text.c_str(), 0); }
    void WaitOver() override { SetStatusStr("", 0); }
};

ILockWaitNotice& Notice()
{
    static CStatusLineNotice statusLine;
    return WaitNotice() ? *WaitNotice() : statusLine;
}

// One lock call through the hook, tried again while interrupted: 0, or the
// errno it failed with (EINTR only when that lasted).
template <class Call>
int LockCall(ELockCall which, const std::string& path, Call call)
{
    int error = EINTR;
    for (int attempt = 0; attempt < kInterruptedTries && error == EINTR; ++attempt) {
        error = LockFault() ? LockFault()(which, path) : 0;
        if (error == kLockExcludesNobody)
            return 0;
        if (error == 0 && call() != 0)
            error = errno;
    }
    return error;
}

bool IsBusy(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
}

// The file system says it has no locks.
bool HasNoLocks(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

bool MayNot(int error)
{
    return error == EACCES || error == EPERM;
}

// Whether fd is still what path names: through a link where followed (a
// folder may be named through one), else itself (a lock file).
bool StillAt(int fd, const std::string& path, bool followed = true)
{
    struct stat held, now;
    const int looked = followed ? ::stat(path.c_str(), &now) : ::lstat(path.c_str(), &now);
    return ::fstat(fd, &held) == 0 && looked == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// Whether the folder fd still stands at path (a link not followed), looked
// at as one entry of the folder parentFd where one is held.
bool StillIn(int fd, int parentFd, const std::string& path)
{
    if (parentFd < 0)
        return StillAt(fd, path, false);
    struct stat held, now;
    const std::string name = path.substr(path.rfind('/') + 1);
    return ::fstat(fd, &held) == 0 && ::fstatat(parentFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// Whether fd is still the lock file of the folder open as dirFd.
bool FileStillAt(int fd, int dirFd)
{
    struct stat held, now;
    return ::fstat(fd, &held) == 0 && ::fstatat(dirFd, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// File systems of this machine's kernel alone, where a name looked at
// shows a removal at once (statfs f_type).
constexpr std::uint32_t kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
    0x5346544E,  // ntfs
    0x7366746E,  // ntfs3
    0xF2F52010,  // f2fs
    0x4244,      // hfs
    0x482B,      // hfsplus
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x3434,      // nilfs
    0x15013346,  // udf
    0xCA451A4E,  // bcachefs
    0x2FC12FC1,  // zfs
    0x794C7630,  // overlayfs
};

constexpr std::uint32_t kFuse = 0x65735546;

// The kind of the mount of fd's file system as the mount table tells it
// ("fuseblk", "fuse.sshfs"): statfs gives every FUSE file system one type.
std::string MountKindOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        const std::string kind = MountKindIn(line, st.st_dev);
        if (!kind.empty())
            return kind;
    }
    return {};
}

// Whether removing the lock file fd (at path) is seen at once by whoever
// looks at its name: only where its file system is known to be local. A
// FUSE file system is local only on a block device of this machine
// (fuseblk: a stick through ntfs-3g, exfat-fuse); one over a network
// (sshfs and the like) or of an unknown kind keeps its lock file.
bool RemovalSeenAtOnce(int fd, const std::string& path)
{
    const int told = LockFault() ? LockFault()(ELockCall::fileSystem, path) : 0;
    if (told == kLockOnLocalFuse)
        return true;
    if (told != 0)
        return false;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    if (type == kFuse)
        return MountKindOf(fd) == "fuseblk";
    return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), type) !=
           std::end(kLocalFileSystems);
}

void CloseFd(int& fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int FlockOf(ELockKind kind)
{
    return (kind == ELockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

std::string LockFilePath(const std::string& folder)
{
    return folder + "/" + kLockFileName;
}

// Gives the lock file of the folder open as dirFd (fd, this process's;
// folder names it) the access every account that may write the folder
// needs (GiveLockFileAccess), through the fault hook; false with errno
// where it cannot be given.
bool FitLockFile(int fd, int dirFd, const std::string& folder)
{
    const int error = LockCall(ELockCall::fitFile, LockFilePath(folder),
                               [&] { return GiveLockFileAccess(fd, dirFd) ? 0 : -1; });
    errno = error;
    return error == 0;
}

// A lock file found and held by a writer is given that access only where
// it can be nothing but a lock file of this account's: a plain file of a
// single link, empty, and this account's own (root's too: root changes no
// owner, group or mode of a file it did not make). Any other file under
// its name stays as it is.
void WidenHeldLockFile(int fd, int dirFd, const std::string& folder)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != 0 ||
        st.st_uid != ::geteuid())
        return;
    if (!FitLockFile(fd, dirFd, folder)) {
        // Held all the same: those it shuts out are refused, as before.
    }
}

// The flags every open of a lock file takes: never through a link, never
// waiting on a pipe, never a terminal of the process.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Makes the missing lock file of a folder: whole (group, mode and access)
// under a temporary name, then linked into place, so that nobody opens it
// before it has them; made in place where the file system has no links.
// -1 with errno when it cannot be made (EEXIST: something took the name
// meanwhile).
int MakeLockFile(int dirFd, const std::string& folder)
{
    // Nothing made in a folder that could never remove it again.
    if (IsMarkedUnchangeable(dirFd)) {
        errno = EPERM;
        return -1;
    }
    const std::string path = LockFilePath(folder);
    const std::string temporaryPath = TemporaryIn(folder, "lock");
    const std::string temporary = temporaryPath.substr(temporaryPath.find_last_of('/') + 1);
    int fd = ::openat(dirFd, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd >= 0) {
        const bool fitted = FitLockFile(fd, dirFd, folder);
        const int error = !fitted ? errno : LockCall(ELockCall::linkFile, path, [&] {
            return ::linkat(dirFd, temporary.c_str(), dirFd, kLockFileName, 0);
        });
        ::unlinkat(dirFd, temporary.c_str(), 0);
        if (error == 0)
            return fd;
        CloseFd(fd);
        errno = error;
        if (!fitted || error == EEXIST)
            return -1;
    }
    // In place, never left there without its access.
    fd = ::openat(dirFd, kLockFileName, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd >= 0 && !FitLockFile(fd, dirFd, folder)) {
        const int error = errno;
        ::unlinkat(dirFd, kLockFileName, 0);
        CloseFd(fd);
        errno = error;
    }
    return fd;
}

// What one try of a folder's lock file came to.
enum class EFileLock { held, busy, none, mayNot, failed, inTheWay };
struct CFileTry {
    EFileLock result = EFileLock::failed;
    int fd = -1;
    bool made = false;               // this try made the lock file
    bool byOpens = false;            // a writer found it shared by opens only
    bool missing = false;            // nothing under its name
    const char* inTheWay = nullptr;  // what is under its name, when no plain file
};

// What a name that is no plain file is, for a message.
const char* ShapeOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no plain file";
}

// Tries one lock of fd: the OFD lock, the file's flock only where the
// kernel has no OFD locks (EINVAL: no such command). 0 or the errno.
int LockFd(int fd, const std::string& path, ELockKind kind)
{
    struct flock range = {};
    range.l_type = kind == ELockKind::exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    const int error = LockCall(ELockCall::fcntlFile, path, [&] { return ::fcntl(fd, F_OFD_SETLK, &range); });
    if (error != EINVAL)
        return error;
    return LockCall(ELockCall::flockFile, path, [&] { return ::flock(fd, FlockOf(kind)); });
}

// Why the lock file could not be opened, or made (made: EEXIST, something
// took its name meanwhile, is tried again).
EFileLock JudgeOpenError(int error, ELockKind kind, bool made)
{
    if (error == ENOENT || (made && error == EEXIST))
        return EFileLock::busy;  // removed or made meanwhile: tried again
    // An open that may not make it reads a folder it may not write.
    if (error == EROFS || (made && (kind == ELockKind::shared || error == EINVAL || error == ENAMETOOLONG)))
        return EFileLock::none;
    return MayNot(error) ? EFileLock::mayNot : EFileLock::failed;
}

// Why the lock of the lock file failed.
EFileLock JudgeLockError(int error)
{
    if (IsBusy(error))
        return EFileLock::busy;
    return HasNoLocks(error) ? EFileLock::none : EFileLock::failed;
}

// Opens the lock file found at path as a plain file of the folder (for an
// open, for reading where it may not write it). A link (dangling too), a
// folder, a pipe or a device under its name is in the way: never opened
// through, never waited for.
CFileTry OpenFoundLockFile(int dirFd, ELockKind kind)
{
    CFileTry found;
    struct stat named;
    if (::fstatat(dirFd, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        found.missing = errno == ENOENT;
        found.result = JudgeOpenError(errno, kind, false);
        return found;
    }
    if (!S_ISREG(named.st_mode)) {
        found.result = EFileLock::inTheWay;
        found.inTheWay = ShapeOf(named.st_mode);
        return found;
    }
    found.fd = ::openat(dirFd, kLockFileName, O_RDWR | kOpenFlags);
    // An open shares the file where it may only read it.
    if (found.fd < 0 && kind == ELockKind::shared && (MayNot(errno) || errno == EROFS))
        found.fd = ::openat(dirFd, kLockFileName, O_RDONLY | kOpenFlags);
    const int error = errno;
    struct stat opened;
    if (found.fd >= 0 && ::fstat(found.fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        found.result = EFileLock::held;
        return found;
    }
    if (found.fd >= 0 || error == ELOOP || error == EISDIR) {
        // Replaced since it was looked at: looked at again.
        CloseFd(found.fd);
        found.result = EFileLock::busy;
        return found;
    }
    found.result = JudgeOpenError(error, kind, false);
    return found;
}

// The lock file of the folder open as dirFd (folder names it), opened
// where it is a plain file, made where it is missing.
CFileTry OpenLockFile(int dirFd, const std::string& folder, ELockKind kind)
{
    CFileTry opened = OpenFoundLockFile(dirFd, kind);
    if (!opened.missing)
        return opened;
    opened.fd = MakeLockFile(dirFd, folder);
    opened.made = opened.fd >= 0;
    opened.result = opened.made ? EFileLock::held : JudgeOpenError(errno, kind, true);
    return opened;
}

// Locks the lock file of the folder open as dirFd, making it where it is
// missing.
CFileTry LockFile(int dirFd, const std::string& folder, ELockKind kind)
{
    CFileTry file = OpenLockFile(dirFd, folder, kind);
    if (file.result != EFileLock::held)
        return file;
    const std::string path = LockFilePath(folder);
    const int error = LockFd(file.fd, path, kind);
    if (error == 0 && FileStillAt(file.fd, dirFd)) {
        if (kind == ELockKind::exclusive && !file.made)
            WidenHeldLockFile(file.fd, dirFd, folder);
        return file;
    }
    // A lock file replaced meanwhile is tried again.
    file.result = error == 0 ? EFileLock::busy : JudgeLockError(error);
    if (file.result == EFileLock::busy && error != 0)
        file.byOpens = kind == ELockKind::exclusive && LockFd(file.fd, path, ELockKind::shared) == 0;
    CloseFd(file.fd);
    return file;
}

// The refusals, each naming the folder.
std::string BusyRefusal(const std::string& folder, bool byOpens)
{
    return "The folder " + folder +
           (byOpens ? " is being opened or read elsewhere."
                    : " is being written by another save or install.") +
           " Try again when it has finished.";
}

std::string MayNotRefusal(int dirFd, const std::string& folder, ELockKind kind)
{
    if (IsMarkedUnchangeable(dirFd))
        return "The folder " + folder + " is marked immutable or append-only, so its lock file " +
               kLockFileName +
               " cannot be made there. Ask its administrator to remove the mark, then try again.";
    if (kind == ELockKind::exclusive)
        return "The folder " + folder +
               " cannot be locked for this save: this account may not write its lock file " + kLockFileName +
               ". Let every account that saves there write the folder and that file (or remove the file "
               "while nobody uses the folder), then try again.";
    return "The folder " + folder +
           " cannot be locked for reading: this account may not read its lock file " + kLockFileName +
           ". Let every account that opens or saves there read and write that file (or remove the file "
           "while nobody uses the folder), then try again.";
}

std::string FailedRefusal(const std::string& folder)
{
    return "The folder " + folder + " cannot be locked against other saves: its lock file " + kLockFileName +
           " cannot be made or locked. Check the folder's disk or network connection, then try again.";
}

std::string InTheWayRefusal(const std::string& folder, ELockKind kind, const char* what)
{
    return "The folder " + folder +
           (kind == ELockKind::exclusive ? " cannot be locked for this save"
                                         : " cannot be locked for reading") +
           ": its lock file " + kLockFileName + " is " + what +
           ", not a plain file. Move it out of the folder or remove it, then try again.";
}

std::string WaitText(const std::string& folder, EFolderUse use, bool byOpens)
{
    // Worded for what waits, whoever holds the folder; the folder on a line
    // of its own: a path wraps badly.
    const char* waiting = "Waiting to save";
    switch (use) {
        case EFolderUse::save:
            break;
        case EFolderUse::install:
            waiting = "Waiting to install into";
            break;
        case EFolderUse::import:
            waiting = "Waiting to import into";
            break;
        case EFolderUse::exportDisk:
            waiting = "Waiting to export to";
            break;
        case EFolderUse::open:
            waiting = "Waiting to open";
            break;
    }
    return std::string(waiting) + "\n" + folder +
           (byOpens ? "\nwhile it is being opened or read elsewhere..."
                    : "\nwhile it is being written elsewhere...");
}
}  // namespace

std::string MountKindIn(const std::string& line, dev_t device)
{
    // "36 35 98:0 /root /mnt rw,noatime master:1 - fuseblk /dev/sdb1 rw": the
    // third field the device, the first after " - " the kind.
    std::istringstream fields(line);
    std::string id, parent, numbers;
    if (!(fields >> id >> parent >> numbers))
        return {};
    const std::size_t colon = numbers.find(':');
    if (colon == std::string::npos)
        return {};
    char* end = nullptr;
    const unsigned long major = std::strtoul(numbers.c_str(), &end, 10);
    if (end != numbers.c_str() + colon)
        return {};
    const char* minorText = numbers.c_str() + colon + 1;
    const unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText || *end != '\0' || major != major(device) || minor != minor(device))
        return {};
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos)
        return {};
    std::istringstream rest(line.substr(dash + 3));
    std::string kind;
    rest >> kind;
    return kind;
}

FolderLockFaultHook SetFolderLockFault(FolderLockFaultHook hook)
{
    return std::exchange(LockFault(), std::move(hook));
}

ILockWaitNotice* SetLockWaitNotice(ILockWaitNotice* notice)
{
    return std::exchange(WaitNotice(), notice);
}

// A descriptor of a lock file, closed once no lock holds through it.
struct CFolderLock::CFileFd {
    int fd;
    explicit CFileFd(int held) : fd(held) {}
    ~CFileFd() { CloseFd(fd); }
    CFileFd(const CFileFd&) = delete;
    CFileFd& operator=(const CFileFd&) = delete;
};

CFolderLock::CFolderLock(CFolderLock&& other) noexcept
{
    *this = std::move(other);
}

CFolderLock& CFolderLock::operator=(CFolderLock&& other) noexcept
{
    if (this != &other) {
        // The other's hold first: where it holds through this one's lock
        // file (a stage's lock after the exchange), it stays open.
        std::shared_ptr<CFileFd> file = std::move(other.m_file);
        Release();
        m_file = std::move(file);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_dirFd = std::exchange(other.m_dirFd, -1);
        m_bMoved = other.m_bMoved;
        m_bSawHolder = other.m_bSawHolder;
        m_where = std::exchange(other.m_where, EWhere::none);
        m_kind = other.m_kind;
        m_bMadeFile = std::exchange(other.m_bMadeFile, false);
        m_strFolder = std::move(other.m_strFolder);
        m_strRefusal = std::move(other.m_strRefusal);
        m_bHeldByOpens = other.m_bHeldByOpens;
    }
    return *this;
}

int CFolderLock::FileFd() const
{
    return m_file ? m_file->fd : -1;
}

void CFolderLock::Release() noexcept
{
    // An open's lock file that it made goes again where nobody else holds
    // it and the file system is local: whoever opened it meanwhile finds it
    // gone once locked, and tries again.
    if (m_bMadeFile && m_kind == ELockKind::shared && m_file.use_count() == 1)
        try {
            const std::string path = LockFilePath(m_strFolder);
            if (m_dirFd >= 0 && LockFd(FileFd(), path, ELockKind::exclusive) == 0 &&
                FileStillAt(FileFd(), m_dirFd) && RemovalSeenAtOnce(FileFd(), path))
                ::unlinkat(m_dirFd, kLockFileName, 0);
        } catch (...) {
            // No room for the path: the file stays.
        }
    m_file.reset();
    m_bMadeFile = false;
    // The folder flocked is the one its lock file is in.
    m_folderFd = -1;
    CloseFd(m_dirFd);
    m_where = EWhere::none;
}

void CFolderLock::ReleaseRemovingFile() noexcept
{
    // Whoever waits for this file finds it gone once it has the lock, and
    // tries again; on a share it stays.
    try {
        const std::string path = LockFilePath(m_strFolder);
        if (FileFd() >= 0 && m_dirFd >= 0 && FileStillAt(FileFd(), m_dirFd) &&
            RemovalSeenAtOnce(FileFd(), path))
            ::unlinkat(m_dirFd, kLockFileName, 0);
    } catch (...) {
        // No room for the path: the file stays.
    }
    Release();
}

CFolderLock::ETry CFolderLock::TryOnce(int heldFd, int parentFd, const std::string& folder, ELockKind kind)
{
    m_bHeldByOpens = false;
    // The folder is opened once (a held one anew through its descriptor,
    // for a lock of its own), and everything of the lock goes through that.
    int folderFd = heldFd >= 0 ? ::openat(heldFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folderStat;
    if (folderFd < 0 || ::fstat(folderFd, &folderStat) != 0) {
        // No folder to lock: whoever goes on finds none; a held one is
        // gone from its name.
        CloseFd(folderFd);
        return heldFd >= 0 ? ETry::moved : ETry::held;
    }
    // A held folder that no longer stands at its name (another writer's
    // exchange moved it): its holder looks at the name again.
    if (heldFd >= 0 && !StillIn(folderFd, parentFd, folder)) {
        CloseFd(folderFd);
        return ETry::moved;
    }
    const int error =
        LockCall(ELockCall::flockFolder, folder, [&] { return ::flock(folderFd, FlockOf(kind)); });
    if (IsBusy(error)) {
        m_bHeldByOpens = kind == ELockKind::exclusive &&
                         LockCall(ELockCall::flockFolder, folder,
                                  [&] { return ::flock(folderFd, FlockOf(ELockKind::shared)); }) == 0;
        CloseFd(folderFd);
        return ETry::busy;
    }
    // The lock of a folder that an exchange moved away does not count.
    if (error == 0 && (heldFd >= 0 ? !StillIn(folderFd, parentFd, folder) : !StillAt(folderFd, folder))) {
        CloseFd(folderFd);
        return heldFd >= 0 ? ETry::moved : ETry::busy;
    }
    // A folder that cannot be flocked is locked by its lock file alone.
    const CFileTry file = LockFile(folderFd, folder, kind);
    m_bHeldByOpens = m_bHeldByOpens || file.byOpens;
    switch (file.result) {
        case EFileLock::held:
        case EFileLock::none:
            m_dirFd = folderFd;
            m_folderFd = error == 0 ? folderFd : -1;
            m_file = file.fd >= 0 ? std::make_shared<CFileFd>(file.fd) : nullptr;
            m_kind = kind;
            m_bMadeFile = file.made && file.fd >= 0;
            m_where = WhereHeld(m_folderFd, file.fd);
            return ETry::held;
        case EFileLock::busy:
            CloseFd(folderFd);
            return ETry::busy;
        case EFileLock::mayNot:
            // A reader kept out of the folder itself is told so, not about the lock file.
            m_strRefusal = kind == ELockKind::shared ? FolderNotReadableText(folder) : std::string();
            if (m_strRefusal.empty())
                m_strRefusal = MayNotRefusal(folderFd, folder, kind);
            break;
        case EFileLock::failed:
            m_strRefusal = FailedRefusal(folder);
            break;
        case EFileLock::inTheWay:
            m_strRefusal = InTheWayRefusal(folder, kind, file.inTheWay);
            break;
    }
    CloseFd(folderFd);
    return ETry::refused;
}

CFolderLock::EWhere CFolderLock::WhereHeld(int folderFd, int fileFd)
{
    if (fileFd >= 0)
        return folderFd >= 0 ? EWhere::folderAndFile : EWhere::file;
    return folderFd >= 0 ? EWhere::folder : EWhere::none;
}

bool CFolderLock::Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait,
                          EFolderUse use)
{
    return AcquireOf(-1, -1, folder, kind, wait, use);
}

bool CFolderLock::Acquire(int folderFd, int parentFd, const std::string& folder, ELockKind kind,
                          std::chrono::milliseconds wait, EFolderUse use)
{
    return AcquireOf(folderFd, parentFd, folder, kind, wait, use);
}

bool CFolderLock::AcquireOf(int heldFd, int parentFd, const std::string& folder, ELockKind kind,
                            std::chrono::milliseconds wait, EFolderUse use)
{
    Release();
    m_strRefusal.clear();
    m_strFolder = folder;
    m_bMoved = false;
    m_bSawHolder = false;
    const auto until = std::chrono::steady_clock::now() + wait;
    bool waited = false;
    for (;;) {
        const ETry result = TryOnce(heldFd, parentFd, folder, kind);
        m_bMoved = result == ETry::moved;
        if (result != ETry::busy || std::chrono::steady_clock::now() >= until) {
            if (waited)
                Notice().WaitOver();
            if (result == ETry::busy)
                m_strRefusal = BusyRefusal(folder, m_bHeldByOpens);
            return result == ETry::held;
        }
        Notice().Waiting(WaitText(folder, use, m_bHeldByOpens));
        waited = m_bSawHolder = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CFolderLock CFolderLock::LockAlike(const std::string& folder) const
{
    CFolderLock lock;
    lock.m_strFolder = m_strFolder;
    lock.m_kind = ELockKind::exclusive;
    // folder: a path through the stage's descriptor.
    lock.m_dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd >= 0 && lock.m_dirFd >= 0 &&
        LockCall(ELockCall::flockFolder, folder,
                 [&] { return ::flock(lock.m_dirFd, FlockOf(ELockKind::exclusive)); }) == 0)
        lock.m_folderFd = lock.m_dirFd;
    if (m_file)
        lock.m_file = FileAlike(folder, lock.m_dirFd);
    lock.m_where = WhereHeld(lock.m_folderFd, lock.FileFd());
    return lock;
}

bool CFolderLock::IsOf(int folderFd) const
{
    struct stat folder, flocked, file, named;
    if (::fstat(folderFd, &folder) != 0)
        return false;
    if (m_folderFd >= 0 && (::fstat(m_folderFd, &flocked) != 0 || flocked.st_dev != folder.st_dev ||
                            flocked.st_ino != folder.st_ino))
        return false;
    return FileFd() < 0 || (::fstat(FileFd(), &file) == 0 &&
                            ::fstatat(folderFd, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                            file.st_dev == named.st_dev && file.st_ino == named.st_ino);
}

std::shared_ptr<CFolderLock::CFileFd> CFolderLock::FileAlike(const std::string& folder, int dirFd) const
{
    // This lock file, a second link in the folder: whoever waits for it
    // finds it there after the exchange, mode and all. Both locks hold
    // through the one descriptor, closed once neither holds: a share that
    // keeps record locks per process ends them at any close.
    // Linked from the file held, never by its name in the folder.
    const std::string path = LockFilePath(folder);
    const std::string held = "/proc/self/fd/" + std::to_string(FileFd());
    const auto link = [&] {
        return ::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    };
    int error = LockCall(ELockCall::linkFile, path, link);
    // One that a check of the staged files left there (nobody else knows
    // the folder) makes way.
    if (error == EEXIST && ::unlink(path.c_str()) == 0)
        error = LockCall(ELockCall::linkFile, path, link);
    if (error == 0 && dirFd >= 0 && FileStillAt(FileFd(), dirFd))
        return m_file;
    // A file system without links: a new lock file alike, locked.
    struct stat st;
    if (::fstat(FileFd(), &st) != 0)
        return nullptr;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, st.st_mode & 0666);
    if (fd < 0)
        return nullptr;
    if (!GiveAccessOf(fd, FileFd(), EAccessFit::letIn) || LockFd(fd, path, ELockKind::exclusive) != 0) {
        ::unlink(path.c_str());
        CloseFd(fd);
        return nullptr;
    }
    return std::make_shared<CFileFd>(fd);
}

namespace {
std::atomic<std::chrono::milliseconds::rep> g_readWait{CFolderLock::kOpenWait.count()};
}  // namespace

CFolderReadLock::CFolderReadLock(const std::string& folder)
{
    m_lock.Acquire(folder, ELockKind::shared, std::chrono::milliseconds(g_readWait.load()));
}

std::chrono::milliseconds CFolderReadLock::SetWait(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(g_readWait.exchange(wait.count()));
}
