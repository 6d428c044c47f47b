#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

// What identifies a set folder the user opened or chose, kept from then on
// to each save of it (CAtomicFolderWriter::SetOpenedAs), and taken again
// from the folder each save put in place.
//
// A save may go on in a folder other than the one identified only where it
// is the same set folder after another writer's exchange: an exchange makes
// a new folder (a new inode) with the old one's owner, and carries the old
// folder's lock file along as a second link (FolderLock.h). So a folder is
// taken for the one identified where it is that folder (device and inode),
// or where it has the same owner and its lock file is the very file the
// identified folder held. What this cannot tell: an account that may write
// the lock file and owns a folder of the same owner (the set folder's owner
// itself) can link the lock file into a folder of its own and rename that
// into the set's name; and where the lock file was not known (none stood
// there when it was taken, or the file system gives no second links) a new
// folder is never taken, another writer's exchange included. Where the
// file system makes its inode numbers up as it reads a file in (FAT,
// exFAT, FUSE: a number can change once the kernel let the folder go),
// the same owner is all that is asked.
class CFolderIdentity {
public:
    // The folder at path as it stands now: where the path leads (every link
    // followed), whether it went through a link, and the folder found there
    // (none where nothing, or no folder, stands there). Resolved in one
    // lookup of the kernel: the folder above the last part is opened once
    // and its place read from its descriptor; the last part is an entry of
    // it (a link there followed where it points).
    static CFolderIdentity Take(const std::string& path);
    // The folder open as fd, reached through path as this identity was.
    CFolderIdentity Now(int fd) const;

    // The path as the user gave it (no trailing slash), and where it led.
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetResolved() const { return m_strResolved; }
    bool ThroughLink() const { return m_bThroughLink; }
    // A folder stood there.
    bool IsKnown() const { return m_bKnown; }
    uid_t GetOwner() const { return m_owner; }
    // Whether the path, resolved now, still leads where it led: a link
    // followed only where it stood there, leading to the same place.
    bool LeadsAsBefore(const CFolderIdentity& now) const;
    // Whether the folder open as fd is this one: the same folder, or one
    // of the same owner holding the same lock file (another writer's
    // exchange).
    bool IsFolder(int fd) const;
    // Whether it is at least of the same owner (a folder chosen just now).
    bool IsOwnedAlike(int fd) const;
    // The folder the resolved path's last part is an entry of, held (O_PATH)
    // from Take on by this identity and every copy of it: a later step
    // reaches the folder through it, never by the path again. -1 where none
    // was found (the root, a path whose folders above are not there).
    int AboveFd() const { return m_above ? m_above->fd : -1; }
    // Whether that folder still stands where it stood (the kernel's name of
    // its descriptor is the resolved path's folder).
    bool AboveStandsAsTaken() const;

private:
    struct CHeldAbove {
        explicit CHeldAbove(int held) : fd(held) {}
        ~CHeldAbove();
        CHeldAbove(const CHeldAbove&) = delete;
        CHeldAbove& operator=(const CHeldAbove&) = delete;
        int fd;
    };
    void TakeFolder(int fd);

    std::string m_strPath;
    std::string m_strResolved;
    bool m_bThroughLink = false;
    bool m_bKnown = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    uid_t m_owner = 0;
    bool m_bLockFile = false;
    bool m_bMadeUpInodes = false;
    dev_t m_lockDevice = 0;
    ino_t m_lockInode = 0;
    std::shared_ptr<const CHeldAbove> m_above;
};
