#pragma once

#include <functional>
#include <linux/posix_acl_xattr.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The file operations of the writers (CAtomicFileWriter, CAtomicFolderWriter)
// and the one protocol of their temporaries.
//
// Temporaries. Whatever a writer puts beside or into a target before it
// goes into place is named ".~STEM-PID-N.tmp": hidden and recognisable.
// STEM says what it stands for: a file's name (a file on its way in), a
// folder's name (the stage of a whole set beside it), "save" (a stage
// inside the set folder) or "previous files" (a kept folder being made or
// removed); PID is the process that made it and N a counter of that
// process. A temporary is stale when its process has ended, or when it is
// this process's and no longer held (HoldTemporary); a writer removes the
// stale ones of its target before it writes. Listings of data files leave
// temporaries out.

// Every operation below asks the hook first when one is installed: rename
// (from, to), exchange of two folders (a, b), remove of a temporary or a
// kept folder with what it holds (path), link (a second link or a copy:
// from, to), unlink of a data file (path), make of a folder (path), sync
// (a flush of a file or a folder: path) and access (giving a file or a
// folder its group, mode, access lists or extended attributes: path). A non-zero errno fails the
// operation with it. Returns the previous hook; an empty one removes it.
// This is the seam of the writers' file operations; writes (File.h), reads
// (FileReadFault.h), listings (FolderListing.h) and the folder lock
// (FolderLock.h) have their own.
enum class EFileOp { rename, exchange, remove, link, unlink, make, sync, access };
using FileOpFaultHook = std::function<int(EFileOp op, const std::string& from, const std::string& to)>;
FileOpFaultHook SetFileOpFault(FileOpFaultHook hook);

// Held folders. A folder a writer made (its stage, a kept copy, a folder
// on its way out) is opened as it is made, without following a link in
// its place (O_DIRECTORY|O_NOFOLLOW), and held by its descriptor for its
// life. Every operation below on a path whose folder is a held folder
// (the exact held path) goes through that descriptor (openat, linkat,
// renameat, unlinkat, fstatat without following), never through the name,
// which someone who may write beside it can change at any instant; a held
// folder itself is flushed, listed, given access and removed through it.
// A rename or an exchange of a held folder itself goes by its names, and
// is checked: where the folder held does not stand at its new name
// afterwards, the step is undone and fails with errno ESTALE (and
// HeldFolderChanges counts it).
class CHeldFolder {
public:
    CHeldFolder() = default;
    ~CHeldFolder() { Release(); }
    CHeldFolder(const CHeldFolder&) = delete;
    CHeldFolder& operator=(const CHeldFolder&) = delete;
    // Opens the folder at path (no link followed) and holds it; false with
    // errno where it cannot.
    bool Hold(const std::string& path);
    void Release() noexcept;
    bool IsHeld() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // A path that reaches the folder through the descriptor, whatever its
    // name meanwhile ("/proc/self/fd/N"); empty where /proc cannot reach it.
    std::string Anchored() const;
    // Whether what stands at path (a link not followed) is this folder.
    bool IsAt(const std::string& path) const;

private:
    int m_fd = -1;
};
// The entries of a folder with their types (S_IFREG, S_IFDIR, S_IFLNK,
// ...: a link's own), read through its descriptor where it is held; false
// where it cannot be read to the end (the listing seam of FolderListing.h
// applies to folder).
struct CFolderEntry {
    std::string name;
    mode_t type = 0;
};
bool ListEntries(const std::string& folder, std::vector<CFolderEntry>& entries);
// Messages name a held folder's anchored path as the folder it stands for
// (a stage as its set's folder): ShownPaths puts shown in place of each
// anchored path held so. An empty shown ends it.
void ShowAnchoredAs(const std::string& anchored, const std::string& shown);
std::string ShownPaths(std::string text);
// How many checks of a held folder found something else under its name.
unsigned HeldFolderChanges();
// The descriptor of the held folder at path (its held name or anchored
// path), or -1.
int HeldFolderFd(const std::string& path);
// The state of a path without following a link, through a held folder
// where its folder is one; -1 with errno.
int StatNoFollow(const std::string& path, struct stat* st);

bool RenamePath(const std::string& from, const std::string& to);
// Exchanges two folders in one step (renameat2); errno EINVAL, ENOSYS,
// EBUSY or EXDEV where that cannot be done there.
bool ExchangeFolders(const std::string& a, const std::string& b);
// A second link to a file (a copy where links are not to be had).
bool LinkOrCopy(const std::string& from, const std::string& to);
// Copies a regular file's bytes into a new file to (none there before),
// unflushed, with its original's owner, group, mode and access list where
// the file system and the account let it have them (no times). A failed
// copy leaves no file at to.
bool CopyFileData(const std::string& from, const std::string& to);
// Removes a file (a link itself, never a folder); a read-only file with no
// other link is made writable and removed once more (a file with another
// link, someone else's too, is never re-moded). True when it is gone, also when it was
// not there; false with errno set otherwise.
bool RemoveDataFile(const std::string& path);
// Removes a folder with everything in it (one the writer itself filled),
// held as it goes: a link under its name or any of its folders' names is
// never followed, and the folder's name is removed only while it still
// stands for the folder emptied.
bool RemoveTree(const std::string& path);
// RemoveTree without the seam: a writer's clean-up of its own folder.
bool RemoveHeldTree(const std::string& path) noexcept;
// Whether a file of a folder a writer made is the writer's own: a
// temporary, a name ours takes, or a Mac's companion of either ("._NAME",
// which a Mac leaves beside every file of a folder it touched).
bool IsOwnFileName(const std::string& name, const std::function<bool(const std::string& name)>& ours);
// Removes a folder a writer made, known file by known file: only when it
// holds nothing but plain files that are its own (IsOwnFileName; no
// folders, no links). False, with what it holds left, otherwise (errno
// ENOTEMPTY when it held anything else). The folder is held as it is
// opened (a link at path is never followed), its files are removed
// through it, and its name only while it still stands for it. With freeLater, the files' room
// is given back on a thread of its own once their names are gone (where a
// file system frees blocks slowly, as with online discard, the caller does
// not wait on it; a process that ends first gives it back as it ends).
bool RemoveOwnFolder(const std::string& path, const std::function<bool(const std::string& name)>& ours,
                     bool freeLater = false);
// A file's access list (system.posix_acl_access) as the kernel stores its
// entries: tag (ACL_USER_OBJ ...), permissions (rwx = 4 2 1) and id.
using AclEntries = std::vector<posix_acl_xattr_entry>;
// The access list of the open file fd; empty where it has none (or the
// file system has no lists, or it cannot be read).
AclEntries ReadAccessList(int fd);
// Gives the open file fd the access list (an empty one removes its list);
// false with errno where it cannot.
bool WriteAccessList(int fd, const AclEntries& entries);
// Gives the folder to what the folder from has of its access beyond owner,
// group and mode: its access lists (system.posix_acl_access,
// system.posix_acl_default) and its other extended attributes (user.,
// trusted., security.: those this process may read); those of to that
// from has not go. A file system without them has none. False with errno
// where one cannot be given or taken. A held to goes through its
// descriptor, else to is opened without following a link.
bool CopyFolderAccess(const std::string& from, const std::string& to);
// Whether an exchange of folder for a stage can keep everything folder
// has: false where this process cannot see all its attributes (trusted.
// ones need CAP_SYS_ADMIN, which a save by an ordinary account lacks, and
// a file system with attributes may hold them) or a file of it is marked
// immutable or append-only (an exchange would take the mark off the set
// folder and leave the file behind). Such a folder is saved file by file.
bool ExchangeKeepsAllOf(const std::string& folder);
// Why a plain file at path cannot be replaced by a save, for a message
// after its name ("belongs to B and cannot be read by this account", "is
// marked immutable..."); empty where nothing stops it.
std::string WhyNotReplaceable(const std::string& path);
// Opens a file of a stage this process made (flags, O_NOFOLLOW added):
// neither the file nor the stage is followed where a link took its place;
// a held stage (or a file of one) through its descriptor.
// -1 with errno where it cannot be opened.
int OpenStagedFile(const std::string& path, int flags);
// Access. One rule gives every file the writers put in a set folder its
// access, taken from the set it belongs to, as a database's journal takes
// its database's: a file that replaces one takes that one's, a new file of
// a set its header's, a stage the folder's (GiveAccessOf); a new file where
// no set is, what the kernel gives a file made there (GiveMadeAccess); the
// folder's lock file, which holds nothing, read and write for every
// account that may write the folder (GiveLockFileAccess). Nobody may write
// a file that they could not write or replace before.
//
// exact: the owner, group and mode must be had (else false, EPERM), as an
// exchange needs them. letIn: where this process cannot give the owner or
// the group, the accounts that like let in by them are named in the file's
// access list, each with what like gave it under its mask, and the group
// the file has instead gets what it had there (as others, or as named).
enum class EAccessFit { exact, letIn };
// Gives the open plain file or folder fd the access of like (open; O_PATH
// will do): its owner and group where this process may give them, its mode
// (a folder's setgid and sticky bits too) and, for a plain
// file, its access list (a folder's lists go with CopyFolderAccess). A part
// the file system or the account cannot give stays as it was; false with
// errno where another error stops it. path, where given, names fd for the
// fault hook (EFileOp::access).
bool GiveAccessOf(int fd, int like, EAccessFit fit, const std::string& path = {});
// Gives the open plain file fd what a file made in the folder folderFd
// gets: the folder's group where the folder is setgid, the list its
// default list gives; without one, read and write for its owner, write for
// whoever may replace it there (the folder's group where the file has it,
// others as the folder lets them write; nobody in a sticky folder), read
// where the folder lets them read (a group the folder does not know counts
// as others), never the umask's. Else as GiveAccessOf.
bool GiveMadeAccess(int fd, int folderFd, const std::string& path = {});
// Gives a lock file (open, plain) of the folder folderFd the access of one:
// the folder's group where the account may give it; read and write for
// every account and group that may write the folder (its owner, its group,
// others, those its access list names), read for those that may only read
// it; nothing given where it has that already. Where the file system has
// no lists, the mode alone. False with errno where it cannot be given.
bool GiveLockFileAccess(int fd, int folderFd);
// Opens a file (or folder) to take its access from, only to name it
// (O_PATH), never through a link: nothing is read, so no read permission is
// needed, and no open of it reaches a share's server.
int OpenForAccess(const std::string& path);
// Gives a file of a stage (path) the access of like (a plain file: the one
// it replaces, or the set's header; empty for none) or, without one, GiveMadeAccess's of the
// folder, with GiveAccessOf's letIn. A link at path, or in place of its
// folder (the stage), is left alone (false, ELOOP).
bool GiveFolderAccess(const std::string& path, const std::string& folder, const std::string& like);
// Flushes a file or a folder to disk; false when it cannot be opened or synced.
bool SyncToDisk(const std::string& path);
// Flushes an open file (path names it for the hook).
bool SyncOpenFile(int fd, const std::string& path);
// Flushes every file of a folder and the folder itself; false when the
// folder cannot be listed or a flush fails.
bool SyncFolderFiles(const std::string& folder);

// Makes an empty file at path (none there before; made as a folder is,
// for the hook).
bool MakeEmptyFile(const std::string& path);
// A new temporary name "<folder>/.~<stem>-<pid>-<n>.tmp" (not created).
std::string TemporaryIn(const std::string& folder, const std::string& stem);
// The folder of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOfPath(const std::string& path);
// A new temporary name beside the target, after its name.
std::string TemporaryPathFor(const std::string& target);
// Whether a file name (no folder; any letter case) has the temporary pattern.
bool IsTemporaryName(const std::string& name);
// The process that made a temporary (stem out); 0 when the name is none.
long TemporaryOwner(const std::string& name, std::string& stem);
// A fresh temporary folder in folder, held; empty (error out) when none
// can be made. With held, it is opened as it is made (CHeldFolder) and
// found to be the one made by what it is, not by the owner a file system
// shows: empty, and the folder at its name; else error is ESTALE and
// nothing is written in it. The folder made and held gets the writer's
// mark (kOwnFolderMark).
//
// The writer's mark. A found folder is the writer's own only where it
// carries the mark the writer put in it through its descriptor as it made
// it: a plain file named kOwnFolderMark, of one link (a name alone is anyone's to give: a colleague who may
// rename but not empty a folder could give someone's private folder a temporary's name). Stale temporaries
// and leftover kept folders are removed only where they carry it; a removal takes the mark last.
extern const char* const kOwnFolderMark;
// Whether the folder fd carries the writer's mark.
bool CarriesOwnMark(int folderFd);
// Puts the mark in the folder fd (one there already will do); false with
// errno.
bool PutOwnMark(int folderFd);
// Puts the mark in the folder at path (on) or takes it out, through its
// descriptor where it is held, else opened without following a link.
bool SetOwnMark(const std::string& folder, bool on);
std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error,
                                CHeldFolder* held = nullptr);
// A temporary of this process in use (held) is never stale; released, it is.
void HoldTemporary(const std::string& path);
void ReleaseTemporary(const std::string& path);
// Removes the stale temporaries of folder that ours(stem, isFolder) takes
// for a writer's: plain files, and folders that carry the writer's mark
// and hold nothing but plain files that holds takes by name or that are
// temporaries (RemoveOwnFolder; a folder holding anything else, or
// without the mark, stays).
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& stem, bool isFolder)>& ours,
                            const std::function<bool(const std::string& name)>& holds);
// The stale temporaries of one target file; none in a stage (IsStage),
// which its writer made empty and holds.
void RemoveStaleTemporaries(const std::string& target);

// A stage: a folder whose files are put in place without flushing them or
// the folder, because its writer flushes it whole (every file and the
// folder) before anything of it replaces anything. CAtomicFolderWriter
// marks its stage so from Begin to the end of Commit or Abandon.
void MarkStage(const std::string& folder, bool stage);
bool IsStage(const std::string& folder);
