#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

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
// The lock file. A plain file of the folder, never a door out of it: it
// is opened without following links, and a link (dangling or not), a
// folder, a pipe or a device under its name is a lock that cannot be had.
// Whoever locks makes it where it is missing (an open too, where it may
// write the folder). It holds nothing, so every account that may write the
// folder may read and write it (GiveLockFileAccess, AccessRules.h: the
// folder's group where the account may give it; read and write for its
// owner, group, others and named entries as far as they may write the
// folder, read where they may only read it; never the umask's). It is made
// whole under a temporary name and linked into place only once it has
// that access (where it cannot be given, the lock cannot be had and no
// file stays). A writer that holds a lock file of its own (root's too), a
// plain empty file of a single link, gives it that access through its
// descriptor; any other (another account's, one that holds bytes, a
// second link), or an open's, stays as it is. A
// writer's lock file stays in place; an open's that made it removes it as
// it ends, where it can then lock it alone (nobody else holds the folder),
// and so does the writer of a disk written for elsewhere
// (ReleaseRemovingFile). Whoever locks a lock file checks that it is still
// at its name, and tries again where it is not. That check sees the truth
// only on a file system of this machine's own kernel (a disk, a stick, a
// memory file system): a share's client (NFS, SMB, FUSE, 9p, AFS, Ceph, a
// cluster file system) keeps a name's identity cached for a while, so a
// writer there that opened a removed lock file would find it still at its
// name once locked, beside one holding the file made anew. So a lock file
// is removed only on a file system known to be local (statfs's type; for
// FUSE, whose file systems statfs cannot tell apart, the mount table's
// kind: only "fuseblk", a FUSE driver of a block device of this machine,
// is local); on any other it stays, as on a share. A save by exchange takes it along
// (LockAlike), so no exchange narrows it.
//
// A lock lasts until Release: no descriptor of the lock file is closed
// before, on any path (a stage's lock holds through the same descriptor),
// for where a share keeps record locks per process, any close ends them.
//
// Which case is which:
//   - Another holds the lock (the lock call answers EWOULDBLOCK, EAGAIN or
//     EACCES): wait, then refuse; the refusal says whether a writer holds
//     the folder or opens read it.
//   - A lock that cannot be had: the lock file is there but cannot be
//     opened for writing (for an open: for reading), something other than
//     a plain file is under its name, a writer cannot make it, or the lock
//     call fails otherwise (EIO, ESTALE, EBADF, EINTR that lasts). Refused
//     at once, the message naming the folder, what is in the way and what
//     to do; nobody goes on unlocked.
//   - A file system that has no locks and says so: the OFD lock call
//     answers ENOLCK, EOPNOTSUPP or ENOSYS; or the kernel has no OFD locks
//     (EINVAL) and the stand-in, a flock of the lock file, answers ENOLCK,
//     EOPNOTSUPP, ENOSYS or EINVAL; or the lock file's name cannot be made
//     there (EINVAL, ENAMETOOLONG); or the medium is read-only (EROFS:
//     nothing is written there). The holder goes on with the folder's
//     flock where it has it, else unlocked (GetWhere none).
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
// an fcntl (OFD) lock of the lock file, a flock of the lock file (asked only
// where the OFD call answers EINVAL), the link of the lock file into place
// (its making and LockAlike's second link), the giving of its access (one
// this process made, or its own it holds: GiveLockFileAccess, AccessRules.h),
// and the look at the lock file's file system before it is removed (any
// non-zero answer: a share's, where the file stays; kLockOnLocalFuse: a
// FUSE file system of a local block device, where it goes).
enum class ELockCall { flockFolder, fcntlFile, flockFile, linkFile, fitFile, fileSystem };
// A non-zero errno fails the call with it (EWOULDBLOCK: another holds the
// lock); kLockExcludesNobody lets it succeed without locking anything, as
// a folder's flock on a share. Returns the previous hook; an empty one
// removes it.
using FolderLockFaultHook = std::function<int(ELockCall call, const std::string& path)>;
FolderLockFaultHook SetFolderLockFault(FolderLockFaultHook hook);
inline constexpr int kLockExcludesNobody = -1;
inline constexpr int kLockOnLocalFuse = -2;

// The kind of file system a line of /proc/self/mountinfo gives the mount
// of device ("fuseblk", "fuse.sshfs", "ext4"); empty where the line is of
// another device, or no such line.
std::string MountKindIn(const std::string& line, dev_t device);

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
    // The same of the folder a writer holds open as folderFd (folder its
    // name, a link not followed): opened anew through that descriptor, its
    // lock file locked (and made) in it, never by a lookup of the name.
    // False with Moved() where the folder no longer stands at its name
    // (another writer's exchange moved it): its holder looks again. The
    // name is looked at as one entry of parentFd, the folder it stands in,
    // where the writer holds that (else -1: by its path).
    bool Acquire(int folderFd, int parentFd, const std::string& folder, ELockKind kind,
                 std::chrono::milliseconds wait, EFolderUse use);
    bool Acquire(int folderFd, const std::string& folder, ELockKind kind, std::chrono::milliseconds wait,
                 EFolderUse use)
    {
        return Acquire(folderFd, -1, folder, kind, wait, use);
    }
    bool Moved() const { return m_bMoved; }
    // After an Acquire: whether it found another holder and waited.
    bool SawHolder() const { return m_bSawHolder; }
    // A writer's lock of the folder an exchange is about to put at this
    // lock's path (a folder nobody else knows yet): its flock, and this
    // lock file as its own (a second link, held through this lock's own
    // descriptor, which stays open while either holds, in place of any
    // lock file already there; where none can be made, a new one with this
    // one's mode, group and access, locked).
    CFolderLock LockAlike(const std::string& folder) const;
    void Release() noexcept;
    // A writer's last step on a disk written for elsewhere: removes the
    // lock file it holds where the file system is local, then releases.
    void ReleaseRemovingFile() noexcept;

    EWhere GetWhere() const { return m_where; }
    // Whether the lock holds the folder open as folderFd: the folder it
    // flocked is that one, and its lock file the one at its name there.
    bool IsOf(int folderFd) const;
    // After an Acquire that failed: the message naming the folder (else
    // empty).
    const std::string& GetRefusal() const { return m_strRefusal; }

private:
    enum class ETry { held, busy, refused, moved };
    // heldFd: the folder held, or -1 to open it by its name (a link followed).
    bool AcquireOf(int heldFd, int parentFd, const std::string& folder, ELockKind kind,
                   std::chrono::milliseconds wait, EFolderUse use);
    ETry TryOnce(int heldFd, int parentFd, const std::string& folder, ELockKind kind);
    static EWhere WhereHeld(int folderFd, int fileFd);
    int FileFd() const;

    // A descriptor of the lock file, shared with the lock LockAlike gives a
    // stage: closed once no lock holds through it, for a share that keeps
    // record locks per process ends them at any close of the file.
    struct CFileFd;
    // LockAlike's lock file in folder: this one, or one made alike.
    std::shared_ptr<CFileFd> FileAlike(const std::string& folder, int dirFd) const;
    std::shared_ptr<CFileFd> m_file;
    int m_folderFd = -1;  // the folder flocked (m_dirFd), or -1
    int m_dirFd = -1;     // the folder its lock file is in, opened once
    bool m_bMoved = false;
    bool m_bSawHolder = false;
    EWhere m_where = EWhere::none;
    ELockKind m_kind = ELockKind::exclusive;
    bool m_bMadeFile = false;  // this lock made the lock file
    std::string m_strFolder;   // the folder held, at its path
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
    // Tests shorten the wait; returns the previous one.
    static std::chrono::milliseconds SetWait(std::chrono::milliseconds wait);
    bool Refused() const { return !m_lock.GetRefusal().empty(); }
    const std::string& GetRefusal() const { return m_lock.GetRefusal(); }

private:
    CFolderLock m_lock;
};
