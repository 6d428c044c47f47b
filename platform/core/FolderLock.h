#pragma once

#include <chrono>
#include <functional>
#include <string>

// The lock of a set folder: writers hold it alone, opens share it.
//
// Where it lives. Always in the lock file of the folder (kLockFileName:
// hidden, skipped by listings of data files, never a set file): an OFD
// record lock of it (fcntl), a flock of it where the kernel has no OFD
// locks. Record locks of a file are what NFS and SMB carry to the server,
// so the lock holds between machines and accounts. A flock of the folder
// itself is taken beside it; it excludes on this machine only (NFS and SMB
// clients keep a folder's flock to themselves) and never stands in for
// the lock file where that can be had.
//
// The lock file. Whoever locks makes it where it is missing (an open too,
// where it may write the folder). Its mode comes from the folder's, never
// from the umask: read and write for its owner, and for the folder's group
// and others as far as they may write the folder (read only where they may
// only read it); its group is the folder's. A writer that owns a narrower
// one widens it. It stays in place, never removed while others may wait
// for it (a disk written for elsewhere: ReleaseRemovingFile); a save by
// exchange takes it along (LockAlike), so no exchange narrows it.
//
// Which case is which:
//   - Another holds the lock (the lock call answers EWOULDBLOCK, EAGAIN or
//     EACCES): wait, then refuse; the refusal says whether a writer holds
//     the folder or opens read it.
//   - A lock that cannot be had: the lock file is there but cannot be
//     opened for writing (for an open: for reading), a writer cannot make
//     it, or a lock call fails otherwise (EIO, ESTALE, EBADF, EINTR that
//     lasts). Refused at once, the message naming the folder and what to
//     do; nobody goes on unlocked.
//   - A file system that has no locks and says so: both lock calls of the
//     file answer ENOLCK, EOPNOTSUPP, ENOSYS or EINVAL, or the lock file's
//     name cannot be made there (EINVAL, ENAMETOOLONG), or the medium is
//     read-only (EROFS: nothing is written there). The holder goes on with
//     the folder's flock where it has it, else unlocked (GetWhere none).
//   - An open that may not make the missing lock file (a folder it may
//     only read) goes on with the folder's flock.
//
// EINTR is tried again; it never counts as another holder.

// The lock file's name in a locked folder.
extern const char* const kLockFileName;

enum class ELockKind { exclusive, shared };
// What a lock is taken for: a wait for it says so.
enum class EFolderUse { save, install, import, exportDisk, open };

// The lock calls, each asked of the fault hook first: a flock of the folder,
// an fcntl (OFD) lock of the lock file, a flock of the lock file, the second
// link of the lock file that LockAlike makes.
enum class ELockCall { flockFolder, fcntlFile, flockFile, linkFile };
// A non-zero errno fails the call with it (EWOULDBLOCK: another holds the
// lock); kLockExcludesNobody lets it succeed without locking anything, as
// a folder's flock on a share. Returns the previous hook; an empty one
// removes it.
using FolderLockFaultHook = std::function<int(ELockCall call, const std::string& path)>;
FolderLockFaultHook SetFolderLockFault(FolderLockFaultHook hook);
inline constexpr int kLockExcludesNobody = -1;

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

    // Locks folder for use, waiting up to wait while another holds it (the
    // wait told as use's: "Waiting to install into ..."). False when
    // another held it all that time, or when the lock cannot be had
    // (GetRefusal says which); true also where the file system has no locks
    // (GetWhere none). Without a use: a save's when exclusive, else an
    // open's.
    bool Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait, EFolderUse use);
    bool Acquire(const std::string& folder, ELockKind kind, std::chrono::milliseconds wait)
    {
        return Acquire(folder, kind, wait,
                       kind == ELockKind::exclusive ? EFolderUse::save : EFolderUse::open);
    }
    // A writer's lock of the folder an exchange is about to put at this
    // lock's path (a folder nobody else knows yet): its flock, and this
    // lock file as its own (a second link; where none can be made, a new
    // one with this one's mode and group, locked).
    CFolderLock LockAlike(const std::string& folder) const;
    void Release() noexcept;
    // A writer's last step on a disk written for elsewhere: removes the
    // lock file it holds, then releases.
    void ReleaseRemovingFile() noexcept;

    EWhere GetWhere() const { return m_where; }
    // After an Acquire that failed: the message naming the folder (else
    // empty).
    const std::string& GetRefusal() const { return m_strRefusal; }

private:
    enum class ETry { held, busy, refused };
    ETry TryOnce(const std::string& folder, ELockKind kind);

    int m_folderFd = -1;
    int m_fileFd = -1;
    EWhere m_where = EWhere::none;
    std::string m_strFolder;  // the folder held, at its path
    std::string m_strRefusal;
    bool m_bHeldByOpens = false;  // the last try found only opens holding it
};

// An open's hold of a set folder: shared with other opens, waiting for a
// writer (CFolderLock::kOpenWait). When the writer held on all that time,
// or the lock cannot be had, GetRefusal says why and the open should not
// go on.
class CFolderReadLock {
public:
    explicit CFolderReadLock(const std::string& folder);
    bool Refused() const { return !m_lock.GetRefusal().empty(); }
    const std::string& GetRefusal() const { return m_lock.GetRefusal(); }

private:
    CFolderLock m_lock;
};
