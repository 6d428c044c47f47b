#include "platform/core/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/core/FileOps.h"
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

// Whether fd is still what path names.
bool StillAt(int fd, const std::string& path)
{
    struct stat held, now;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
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

// The lock file's mode in a folder of mode folder: read and write for its
// owner, and for group and others as the folder lets them write (read
// where it lets them read).
mode_t LockFileMode(mode_t folder)
{
    mode_t mode = S_IRUSR | S_IWUSR;
    mode |= (folder & S_IWGRP) ? S_IRGRP | S_IWGRP : folder & S_IRGRP;
    mode |= (folder & S_IWOTH) ? S_IROTH | S_IWOTH : folder & S_IROTH;
    return mode;
}

// Gives a lock file this process made the group and mode it should have
// (the umask narrowed the mode it was made with); where it cannot, it
// stays as made.
void FitLockFile(int fd, gid_t group, mode_t mode)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    if (st.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        // Not of the folder's group: the mode still gives it to others.
    }
    if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
        // A file system without modes.
    }
}

// Makes the missing lock file of a folder: whole (group and mode) under a
// temporary name, then linked into place, so that nobody opens it before
// it has its mode; made in place where the file system has no links. -1
// with errno when it cannot be made (EEXIST: another made it meanwhile).
int MakeLockFile(const std::string& folder, const struct stat& folderStat)
{
    const std::string path = LockFilePath(folder);
    const mode_t mode = LockFileMode(folderStat.st_mode);
    const std::string temporary = TemporaryIn(folder, "lock");
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        FitLockFile(fd, folderStat.st_gid, mode);
        const int error =
            LockCall(ELockCall::linkFile, path, [&] { return ::link(temporary.c_str(), path.c_str()); });
        ::unlink(temporary.c_str());
        if (error == 0)
            return fd;
        CloseFd(fd);
        errno = error;
        if (error == EEXIST)
            return -1;
    }
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0)
        FitLockFile(fd, folderStat.st_gid, mode);
    return fd;
}

enum class EFileLock { held, busy, none, mayNot, failed };

// Tries one lock of fd: the OFD lock, the file's flock where the kernel
// has none. 0 or the errno.
int LockFd(int fd, const std::string& path, ELockKind kind)
{
    struct flock range = {};
    range.l_type = kind == ELockKind::exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    const int error = LockCall(ELockCall::fcntlFile, path, [&] { return ::fcntl(fd, F_OFD_SETLK, &range); });
    if (error == 0 || IsBusy(error))
        return error;
    return LockCall(ELockCall::flockFile, path, [&] { return ::flock(fd, FlockOf(kind)); });
}

// Locks the lock file of folder, making it where it is missing; fd out.
// byOpens: a writer found it shared by opens only.
EFileLock LockFile(const std::string& folder, const struct stat& folderStat, ELockKind kind, int& fd,
                   bool& byOpens)
{
    const std::string path = LockFilePath(folder);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = MakeLockFile(folder, folderStat);
        if (fd < 0) {
            const int error = errno;
            // An open that may not make it reads a folder it may not write.
            if (error == EEXIST)
                return EFileLock::busy;
            if (kind == ELockKind::shared || error == EROFS || error == EINVAL || error == ENAMETOOLONG)
                return EFileLock::none;
            return MayNot(error) ? EFileLock::mayNot : EFileLock::failed;
        }
    }
    // An open shares the file where it may only read it.
    if (fd < 0 && kind == ELockKind::shared && (MayNot(errno) || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return EFileLock::busy;  // removed meanwhile: tried again
        if (error == EROFS)
            return EFileLock::none;
        return MayNot(error) ? EFileLock::mayNot : EFileLock::failed;
    }
    const int error = LockFd(fd, path, kind);
    if (error == 0 && !StillAt(fd, path)) {
        // A lock file replaced meanwhile is tried again.
        CloseFd(fd);
        return EFileLock::busy;
    }
    if (error == 0) {
        // A writer widens a narrower lock file of its own.
        struct stat st;
        const mode_t mode = LockFileMode(folderStat.st_mode);
        if (kind == ELockKind::exclusive && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
            (st.st_mode & mode) != mode && ::fchmod(fd, (st.st_mode & 07777) | mode) != 0) {
            // A file system without modes.
        }
        return EFileLock::held;
    }
    if (IsBusy(error))
        byOpens = kind == ELockKind::exclusive && LockFd(fd, path, ELockKind::shared) == 0;
    CloseFd(fd);
    if (IsBusy(error))
        return EFileLock::busy;
    return HasNoLocks(error) ? EFileLock::none : EFileLock::failed;
}

// The refusals, each naming the folder.
std::string BusyRefusal(const std::string& folder, bool byOpens)
{
    return "The folder " + folder +
           (byOpens ? " is being opened or read elsewhere."
                    : " is being written by another save or install.") +
           " Try again when it has finished.";
}

std::string MayNotRefusal(const std::string& folder, ELockKind kind)
{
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

FolderLockFaultHook SetFolderLockFault(FolderLockFaultHook hook)
{
    return std::exchange(LockFault(), std::move(hook));
}

ILockWaitNotice* SetLockWaitNotice(ILockWaitNotice* notice)
{
    return std::exchange(WaitNotice(), notice);
}

CFolderLock::CFolderLock(CFolderLock&& other) noexcept
    : m_folderFd(std::exchange(other.m_folderFd, -1)),
      m_fileFd(std::exchange(other.m_fileFd, -1)),
      m_where(std::exchange(other.m_where, EWhere::none)),
      m_strFolder(std::move(other.m_strFolder)),
      m_strRefusal(std::move(other.m_strRefusal)),
      m_bHeldByOpens(other.m_bHeldByOpens)
{
}

CFolderLock& CFolderLock::operator=(CFolderLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_fileFd = std::exchange(other.m_fileFd, -1);
        m_where = std::exchange(other.m_where, EWhere::none);
        m_strFolder = std::move(other.m_strFolder);
        m_strRefusal = std::move(other.m_strRefusal);
        m_bHeldByOpens = other.m_bHeldByOpens;
    }
    return *this;
}

void CFolderLock::Release() noexcept
{
    CloseFd(m_fileFd);
    CloseFd(m_folderFd);
    m_where = EWhere::none;
}

void CFolderLock::ReleaseRemovingFile() noexcept
{
    // Whoever waits for this file finds it gone once it has the lock, and
    // tries again.
    if (m_fileFd >= 0 && StillAt(m_fileFd, LockFilePath(m_strFolder)))
        ::unlink(LockFilePath(m_strFolder).c_str());
    Release();
}

CFolderLock::ETry CFolderLock::TryOnce(const std::string& folder, ELockKind kind)
{
    m_bHeldByOpens = false;
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folderStat;
    if (folderFd < 0 || ::fstat(folderFd, &folderStat) != 0) {
        // No folder to lock: whoever goes on finds none.
        CloseFd(folderFd);
        return ETry::held;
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
    if (error == 0 && !StillAt(folderFd, folder)) {
        CloseFd(folderFd);
        return ETry::busy;
    }
    // A folder that cannot be flocked is locked by its lock file alone.
    if (error != 0)
        CloseFd(folderFd);
    int fileFd = -1;
    switch (LockFile(folder, folderStat, kind, fileFd, m_bHeldByOpens)) {
        case EFileLock::held:
        case EFileLock::none:
            m_folderFd = folderFd;
            m_fileFd = fileFd;
            m_where = fileFd >= 0 ? (folderFd >= 0 ? EWhere::folderAndFile : EWhere::file)
                                  : (folderFd >= 0 ? EWhere::folder : EWhere::none);
            return ETry::held;
        case EFileLock::busy:
            CloseFd(folderFd);
            return ETry::busy;
        case EFileLock::mayNot:
            m_strRefusal = MayNotRefusal(folder, kind);
            break;
        case EFileLock::failed:
            m_strRefusal = FailedRefusal(folder);
            break;
    }
    CloseFd(folderFd);
    return ETry::refused;
}

bool CFolderLock::Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait,
                          EFolderUse use)
{
    Release();
    m_strRefusal.clear();
    const auto until = std::chrono::steady_clock::now() + wait;
    bool waited = false;
    for (;;) {
        const ETry result = TryOnce(folder, kind);
        if (result != ETry::busy || std::chrono::steady_clock::now() >= until) {
            if (waited)
                Notice().WaitOver();
            if (result == ETry::held)
                m_strFolder = folder;
            if (result == ETry::busy)
                m_strRefusal = BusyRefusal(folder, m_bHeldByOpens);
            return result == ETry::held;
        }
        Notice().Waiting(WaitText(folder, use, m_bHeldByOpens));
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CFolderLock CFolderLock::LockAlike(const std::string& folder) const
{
    CFolderLock lock;
    lock.m_strFolder = m_strFolder;
    if (m_folderFd >= 0) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && LockCall(ELockCall::flockFolder, folder,
                                [&] { return ::flock(fd, FlockOf(ELockKind::exclusive)); }) != 0)
            CloseFd(fd);
        lock.m_folderFd = fd;
    }
    if (m_fileFd >= 0) {
        // This lock file, a second link in the folder: whoever waits for it
        // finds it there after the exchange, mode and all.
        const std::string path = LockFilePath(folder);
        const std::string held = LockFilePath(m_strFolder);
        if (LockCall(ELockCall::linkFile, path, [&] { return ::link(held.c_str(), path.c_str()); }) == 0 &&
            StillAt(m_fileFd, path)) {
            lock.m_fileFd = ::fcntl(m_fileFd, F_DUPFD_CLOEXEC, 0);
        } else {
            // A file system without links: a new lock file alike, locked.
            struct stat st;
            int fd = ::fstat(m_fileFd, &st) == 0
                         ? ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666)
                         : -1;
            if (fd >= 0)
                FitLockFile(fd, st.st_gid, st.st_mode & 07777);
            if (fd >= 0 && LockFd(fd, path, ELockKind::exclusive) != 0)
                CloseFd(fd);
            lock.m_fileFd = fd;
        }
    }
    lock.m_where = lock.m_fileFd >= 0 ? (lock.m_folderFd >= 0 ? EWhere::folderAndFile : EWhere::file)
                                      : (lock.m_folderFd >= 0 ? EWhere::folder : EWhere::none);
    return lock;
}

CFolderReadLock::CFolderReadLock(const std::string& folder)
{
    m_lock.Acquire(folder, ELockKind::shared, CFolderLock::kOpenWait);
}
