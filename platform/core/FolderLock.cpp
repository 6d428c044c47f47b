#include "platform/core/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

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
        if (error == 0 && call() != 0)
            error = errno;
    }
    return error;
}

bool IsBusy(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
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

enum class EFileLock { held, busy, none };

// Locks the lock file of folder (made when create), fd out.
EFileLock LockFile(const std::string& folder, ELockKind kind, bool create, int& fd)
{
    const std::string path = folder + "/" + kLockFileName;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    // An open may share the file where it cannot write it.
    if (fd < 0 && kind == ELockKind::shared && errno != ENOENT)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return EFileLock::none;
    struct flock range = {};
    range.l_type = kind == ELockKind::exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    int error = LockCall(ELockCall::fcntlFile, path, [&] { return ::fcntl(fd, F_OFD_SETLK, &range); });
    // Without OFD locks (EINVAL on older kernels): a flock of the file.
    if (error != 0 && !IsBusy(error))
        error = LockCall(ELockCall::flockFile, path, [&] {
            return ::flock(fd, (kind == ELockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        });
    if (error == 0 && StillAt(fd, path))
        return EFileLock::held;
    CloseFd(fd);
    // A lock file replaced meanwhile is tried again.
    return error == 0 || IsBusy(error) ? EFileLock::busy : EFileLock::none;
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
      m_strRefusal(std::move(other.m_strRefusal))
{
}

CFolderLock& CFolderLock::operator=(CFolderLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_fileFd = std::exchange(other.m_fileFd, -1);
        m_where = std::exchange(other.m_where, EWhere::none);
        m_strRefusal = std::move(other.m_strRefusal);
    }
    return *this;
}

void CFolderLock::Release() noexcept
{
    CloseFd(m_fileFd);
    CloseFd(m_folderFd);
    m_where = EWhere::none;
}

CFolderLock::ETry CFolderLock::TryOnce(const std::string& folder, ELockKind kind, bool useFolder,
                                       bool createFile)
{
    if (useFolder) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = fd < 0 ? errno : LockCall(ELockCall::flockFolder, folder, [&] {
            return ::flock(fd, (kind == ELockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        });
        if (error == 0) {
            // The lock of a folder that an exchange moved away does not count.
            if (!StillAt(fd, folder)) {
                CloseFd(fd);
                return ETry::busy;
            }
            int fileFd = -1;
            const EFileLock file = LockFile(folder, kind, false, fileFd);
            if (file == EFileLock::busy) {
                CloseFd(fd);
                return ETry::busy;
            }
            m_folderFd = fd;
            m_fileFd = fileFd;
            m_where = file == EFileLock::held ? EWhere::folderAndFile : EWhere::folder;
            return ETry::held;
        }
        const bool opened = fd >= 0;
        CloseFd(fd);
        if (opened && IsBusy(error))
            return ETry::busy;
    }
    switch (LockFile(folder, kind, createFile, m_fileFd)) {
        case EFileLock::held:
            m_where = EWhere::file;
            return ETry::held;
        case EFileLock::busy:
            return ETry::busy;
        case EFileLock::none:
            break;
    }
    return ETry::none;
}

bool CFolderLock::Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait)
{
    Release();
    m_strRefusal.clear();
    const auto until = std::chrono::steady_clock::now() + wait;
    bool waited = false;
    for (;;) {
        // Opens never make the lock file: a writer that locks by it makes it.
        const ETry result = TryOnce(folder, kind, true, kind == ELockKind::exclusive);
        if (result != ETry::busy || std::chrono::steady_clock::now() >= until) {
            if (waited)
                Notice().WaitOver();
            if (result != ETry::busy)
                return true;
            m_strRefusal = "The folder " + folder +
                           " is being written by another save or install. Try again when it has finished.";
            return false;
        }
        // The folder on a line of its own: a path wraps badly.
        Notice().Waiting(std::string(kind == ELockKind::exclusive ? "Waiting for another save of\n"
                                                                  : "Waiting for a save of\n") +
                         folder + "\nto finish...");
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CFolderLock CFolderLock::LockAlike(const std::string& folder) const
{
    CFolderLock lock;
    if (m_where == EWhere::none)
        return lock;
    const bool useFolder = m_where != EWhere::file;
    if (lock.TryOnce(folder, ELockKind::exclusive, useFolder, !useFolder) == ETry::held &&
        m_where == EWhere::folderAndFile && lock.m_where == EWhere::folder) {
        // Writers that lock by the file find it there too.
        LockFile(folder, ELockKind::exclusive, true, lock.m_fileFd);
        if (lock.m_fileFd >= 0)
            lock.m_where = EWhere::folderAndFile;
    }
    return lock;
}

CFolderReadLock::CFolderReadLock(const std::string& folder)
{
    m_lock.Acquire(folder, ELockKind::shared, CFolderLock::kOpenWait);
}
