#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

// What identifies a set folder the user opened or chose, kept from then on
// to each save of it (CAtomicFolderWriter::SetOpenedAs), and taken again
// from the folder each save put in place.
//
// The rule: a save writes only into the very folder identified. The
// identity holds that folder open (O_PATH) for its life, so the kernel
// keeps its inode and its number stays the same even where a file system
// makes numbers up as it reads a folder in (FAT, exFAT, FUSE); a folder is
// that one where its device and inode are the held folder's. Nobody can
// give another folder those numbers while it is held, whatever account
// they have, so the check needs no owner, lock file or mark (all of which
// a colleague who may write the set folder could copy or link). What it
// refuses: anything else at the name, another program's exchange of the
// set folder included (the saver opens the set again), and a folder whose
// identity could not be taken (GetError): never the path followed instead.
// A folder that was not there when it was chosen (IsKnown false) is taken
// only as the folder the save (or MakeFolder) makes itself, in the folder
// above held here; whatever else stands at that name is refused.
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
    // A folder stood there, and is held.
    bool IsKnown() const { return m_folder != nullptr; }
    // The errno of a look that failed while it was taken (EIO, EACCES, ...):
    // what stood there is not known. 0 where it was seen (a folder, or
    // nothing).
    int GetError() const { return m_nError; }
    // Whether the path, resolved now, still leads where it led: a link
    // followed only where it stood there, leading to the same place.
    bool LeadsAsBefore(const CFolderIdentity& now) const;
    // Whether the folder open as fd is the folder held (device and inode).
    bool IsFolder(int fd) const;
    // For an identity of no folder (nothing stood there, its error 0): makes
    // the folder as an entry of the folder above held, and holds it from
    // then on. False with errno (EEXIST where anything stands there now).
    bool MakeFolder();
    // The folder the resolved path's last part is an entry of, held (O_PATH)
    // from Take on by this identity and every copy of it: a later step
    // reaches the folder through it, never by the path again. -1 where none
    // was found (the root, a path whose folders above are not there).
    int AboveFd() const { return m_above ? m_above->fd : -1; }
    // Whether that folder still stands where it stood (the kernel's name of
    // its descriptor is the resolved path's folder).
    bool AboveStandsAsTaken() const;

private:
    // A descriptor shared by the copies of an identity, closed with the last.
    struct CHeld {
        explicit CHeld(int held) : fd(held) {}
        ~CHeld();
        CHeld(const CHeld&) = delete;
        CHeld& operator=(const CHeld&) = delete;
        int fd;
    };
    // Takes the folder open as fd (held anew, O_PATH).
    void TakeFolder(int fd);

    std::string m_strPath;
    std::string m_strResolved;
    bool m_bThroughLink = false;
    int m_nError = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::shared_ptr<const CHeld> m_folder;
    std::shared_ptr<const CHeld> m_above;
};

// Test seam: while set, Take asks it before it opens the folder above a
// path (that folder's path); a non-zero errno fails that open with it. An
// empty function removes it; returns the previous one.
using FolderIdentityFaultHook = std::function<int(const std::string& above)>;
FolderIdentityFaultHook SetFolderIdentityFault(FolderIdentityFaultHook hook);
