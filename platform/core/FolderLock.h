#pragma once

#include <chrono>
#include <functional>
#include <string>

// The lock of a set folder: writers hold it alone, opens share it.
//
// Where it lives. On a local disk it is a flock of the folder itself, held
// while the folder is still the one at its path. Where the folder cannot be
// locked so (EBADF, ENOLCK, EOPNOTSUPP, ENOSYS..., as over NFS, where an
// exclusive flock needs a file open for writing), it is an fcntl lock of
// the lock file in the folder (kLockFileName: hidden, skipped by listings
// of data files, never a set file; it stays in place, never removed while
// held), which works on shares that lock (NFS v4, SMB); a flock of that
// file where the kernel has no OFD locks. A folder lock also takes the lock
// file when one is there, so that writers of both kinds exclude each other.
// Opens never make the lock file. Where no lock can be had at all the
// holder goes on unlocked.
//
// EINTR is tried again; it never counts as another holder.

// The lock file's name in a locked folder.
extern const char* const kLockFileName;

enum class ELockKind { exclusive, shared };

// The lock calls, each asked of the fault hook first: a flock of the folder,
// an fcntl (OFD) lock of the lock file, a flock of the lock file.
enum class ELockCall { flockFolder, fcntlFile, flockFile };
// A non-zero errno fails the call with it (EWOULDBLOCK: another holds the
// lock). Returns the previous hook; an empty one removes it.
using FolderLockFaultHook = std::function<int(ELockCall call, const std::string& path)>;
FolderLockFaultHook SetFolderLockFault(FolderLockFaultHook hook);

// Told while a lock waits for another holder. The GUI shows the text; tests
// record it. Without a notice installed the text goes to the progress
// handler's status line (Progress.h).
class ILockWaitNotice {
public:
    virtual ~ILockWaitNotice() = default;
    // Called as the wait begins and again as it goes on.
    virtual void Waiting(const std::string& text) = 0;
    // The wait is over: the lock is had, or refused.
    virtual void WaitOver() = 0;
};
// Installs a notice; null removes it. Returns the previous one.
ILockWaitNotice* SetLockWaitNotice(ILockWaitNotice* notice);

class CFolderLock {
public:
    // How long a writer waits for another, and an open for a writer.
    static constexpr std::chrono::milliseconds kWriterWait{3000};
    static constexpr std::chrono::milliseconds kOpenWait{10000};
    enum class EWhere { none, folder, file, folderAndFile };

    CFolderLock() = default;
    ~CFolderLock() { Release(); }
    CFolderLock(CFolderLock&& other) noexcept;
    CFolderLock& operator=(CFolderLock&& other) noexcept;
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // Locks folder, waiting up to wait while another holds it. False when
    // another held it all that time (GetRefusal says so); true also where
    // no lock can be had (GetWhere none).
    bool Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait);
    // A writer's lock of the folder an exchange is about to put at this
    // lock's path (a folder nobody else knows yet), held the same way.
    CFolderLock LockAlike(const std::string& folder) const;
    void Release() noexcept;

    EWhere GetWhere() const { return m_where; }
    // After an Acquire that another holder refused: the message naming the
    // folder (else empty).
    const std::string& GetRefusal() const { return m_strRefusal; }

private:
    enum class ETry { held, busy, none };
    ETry TryOnce(const std::string& folder, ELockKind kind, bool useFolder, bool createFile);

    int m_folderFd = -1;
    int m_fileFd = -1;
    EWhere m_where = EWhere::none;
    std::string m_strRefusal;
};

// An open's hold of a set folder: shared with other opens, waiting for a
// writer (CFolderLock::kOpenWait). When the writer held on all that time,
// GetRefusal says a save is running and the open should not go on.
class CFolderReadLock {
public:
    explicit CFolderReadLock(const std::string& folder);
    bool Refused() const { return !m_lock.GetRefusal().empty(); }
    const std::string& GetRefusal() const { return m_lock.GetRefusal(); }

private:
    CFolderLock m_lock;
};
