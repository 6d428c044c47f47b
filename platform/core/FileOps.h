#pragma once

#include <fcntl.h>
#include <functional>
#include <set>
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
// (from, to), exchange of two folders (a, b; an exchange back: b, a), remove of a temporary or a
// kept folder with what it holds (path), link (a second link or a copy:
// from, to), unlink of a data file (path), make of a folder (path), sync
// (a flush of a file or a folder: path), access (giving a file or a
// folder its group, mode, access lists or extended attributes: path) and
// check (a look at whether a held folder stands at a name: that name). A
// non-zero errno fails the operation with it. Returns the previous hook; an empty one removes it.
// This is the seam of the writers' file operations; writes (File.h), reads
// (FileReadFault.h), listings (FolderListing.h) and the folder lock
// (FolderLock.h) have their own.
enum class EFileOp { rename, exchange, remove, link, unlink, make, sync, access, check };
using FileOpFaultHook = std::function<int(EFileOp op, const std::string& from, const std::string& to)>;
FileOpFaultHook SetFileOpFault(FileOpFaultHook hook);
// Asks the hook about an operation: the errno it fails it with (also set
// in errno), 0 where it goes ahead or no hook is installed.
int FileOpFaultOf(EFileOp op, const std::string& from, const std::string& to = {});

// A name as a step reaches it: in a held folder through its descriptor
// (CHeldFolder::In), else by its path (PlaceOf). path names it for the
// seam and for messages.
struct CPlace {
    int dir = AT_FDCWD;
    std::string name;
    std::string path;
    bool held = false;  // dir is a held folder's descriptor
};

// Held folders. A folder a writer made (its stage, a kept copy, a folder
// on its way out) is opened as it is made, without following a link in
// its place (O_DIRECTORY|O_NOFOLLOW), and held by its descriptor for its
// life; so is the set folder a folder writer writes, from its Begin on.
// The steps on a name in a held folder take it from In, through the
// descriptor (openat, linkat, renameat, unlinkat, fstatat without
// following), never through the folder's name, which someone who may write
// beside it can change at any instant. No folder is looked up by how its
// path is spelled: each call names the held folder it works in (In, or
// the held folder itself); callers that write a stage's files by path
// take its anchored path, which the kernel resolves through the
// descriptor. A rename (RenameHeldFolder) or an exchange of a held folder
// itself goes by its names, and is checked: where the folder held does not
// stand at its new name afterwards, the step is undone and fails with
// errno ESTALE (and HeldFolderChanges counts it). A look that fails (EIO,
// ...) is tried again; one that keeps failing is no proof of a change:
// the step fails with its errno.
class CHeldFolder {
public:
    CHeldFolder() = default;
    ~CHeldFolder() { Release(); }
    CHeldFolder(const CHeldFolder&) = delete;
    CHeldFolder& operator=(const CHeldFolder&) = delete;
    // Opens the folder at path (or place; no link followed) and holds it;
    // false with errno where it cannot. The three are one.
    bool Hold(const std::string& path);
    bool Hold(const CPlace& place);
    bool HoldUnlisted(const CPlace& place);
    void Release() noexcept;
    bool IsHeld() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // The name it was held at, or moved to by a checked rename or exchange.
    const std::string& Path() const { return m_path; }
    // A name in the folder, reached through the descriptor.
    CPlace In(const std::string& name) const;
    // A path that reaches the folder through the descriptor, whatever its
    // name meanwhile ("/proc/self/fd/N"); empty where /proc cannot reach it.
    std::string Anchored() const;
    // 0 where what stands at its path (a link not followed) is this folder,
    // ESTALE where something else or nothing does, else the errno of a
    // look that kept failing.
    int CheckAtPath() const;
    // The same of what stands at place.
    int CheckAt(const CPlace& place) const;
    // Each takes the other's folder and path.
    void SwapWith(CHeldFolder& other) noexcept;

private:
    friend struct CHeldFolderAccess;
    int m_fd = -1;
    std::string m_path;
};
// The entries of a folder with their types (S_IFREG, S_IFDIR, S_IFLNK,
// ...: a link's own), a held folder's from a fresh open of it through its
// descriptor (a share that caches a handle's listing, as sshfs does, lists
// for a rewound one what it listed first); false where it cannot be read
// to the end (the listing seam of FolderListing.h applies to folder).
struct CFolderEntry {
    std::string name;
    mode_t type = 0;
};
bool ListEntries(const std::string& folder, std::vector<CFolderEntry>& entries);
bool ListEntries(const CHeldFolder& folder, std::vector<CFolderEntry>& entries);
// Messages name a held folder's anchored path as the folder it stands for
// (a stage as its set's folder): ShownPaths puts shown in place of each
// anchored path held so. An empty shown ends it.
void ShowAnchoredAs(const std::string& anchored, const std::string& shown);
std::string ShownPaths(std::string text);
// How many checks of a held folder found something else under its name.
unsigned HeldFolderChanges();
// How many checks of a held folder could not look (the errno of the last
// in error).
unsigned HeldFolderCheckFailures(int* error = nullptr);
// A path as a step reaches it: by the path itself (a name in a held
// folder's anchored path through that folder's descriptor).
CPlace PlaceOf(const std::string& path);
// The state of a name without following a link; -1 with errno.
int StatNoFollow(const CPlace& place, struct stat* st);
inline int StatNoFollow(const std::string& path, struct stat* st)
{
    return StatNoFollow(PlaceOf(path), st);
}

bool RenamePath(const CPlace& from, const CPlace& to);
inline bool RenamePath(const std::string& from, const std::string& to)
{
    return RenamePath(PlaceOf(from), PlaceOf(to));
}
// Renames the held folder standing at from (each place in a folder held,
// or a path), checked: where the folder held does not stand at to
// afterwards, the rename is undone and fails with ESTALE (counted by
// HeldFolderChanges); a look that keeps failing fails with its errno. Its
// Path follows.
bool RenameHeldFolder(CHeldFolder& folder, const CPlace& from, const CPlace& to);
// Exchanges two held folders by their names (Path) in one step
// (renameat2), each checked to stand at its name before, and each at the
// other's after (no folder but b is left at a's name); their paths follow.
enum class EExchange {
    done,          // a at b's name; where another folder than b came to a's name and b
                   // stood beside it, that folder went to b's name and b to a's
    notDone,       // errno: EINVAL, ENOSYS, EBUSY or EXDEV where that cannot be done there;
                   // ESTALE where one did not stand at its name before
    undone,        // a did not stand at b's name after: b moved back to its name (ESTALE)
    notUndone,     // so, and b could not be: b may stand at a's name, a anywhere
    doneUnchecked  // done, but the look after kept failing (errno)
};
EExchange ExchangeFolders(CHeldFolder& a, CHeldFolder& b);
// The same where a stands at x and b at y (each a name in a held folder).
EExchange ExchangeFolders(CHeldFolder& a, const CPlace& x, CHeldFolder& b, const CPlace& y);
// A second link to a file (a copy where links are not to be had), neither
// name followed where it is a link. With expected, the file linked or
// copied must be that one (device and inode), else nothing stays at to
// and errno is ESTALE. made, where given, gets the file made at to.
bool LinkOrCopy(const CPlace& from, const CPlace& to, const struct stat* expected = nullptr,
                struct stat* made = nullptr);
inline bool LinkOrCopy(const std::string& from, const std::string& to)
{
    return LinkOrCopy(PlaceOf(from), PlaceOf(to));
}
// Copies a regular file's bytes into a new file to (none there before),
// unflushed, with its original's owner, group, mode and access list where
// the file system and the account let it have them (no times). from is
// opened without following a link (ELOOP), and with expected must be that
// file (ESTALE). A failed copy leaves no file at to. made, where given,
// gets the copy.
bool CopyFileData(const CPlace& from, const CPlace& to, const struct stat* expected = nullptr,
                  struct stat* made = nullptr);
// Renames the file made at from (made: as it was made) to to, and only
// that file: whatever else stands at from is not moved (ESTALE), and
// anything else that came to to all the same goes back to from.
bool RenameMadeFile(const CPlace& from, const CPlace& to, const struct stat& made);
// Removes the file made at at (made: as it was made), where it still stands
// there.
void RemoveMadeFile(const CPlace& at, const struct stat& made);
inline bool CopyFileData(const std::string& from, const std::string& to)
{
    return CopyFileData(PlaceOf(from), PlaceOf(to));
}
// Removes a file (a link itself, never a folder); a read-only file with no
// other link is made writable and removed once more (a file with another
// link, someone else's too, is never re-moded). True when it is gone, also when it was
// not there; false with errno set otherwise.
bool RemoveDataFile(const CPlace& place);
inline bool RemoveDataFile(const std::string& path)
{
    return RemoveDataFile(PlaceOf(path));
}
// Removes a folder with everything in it (one the writer itself filled),
// held as it goes: a link under its name or any of its folders' names is
// never followed, and the folder's name is removed only while it still
// stands for the folder emptied.
bool RemoveTree(const std::string& path);
// RemoveTree without the seam: a writer's clean-up of its own folder.
bool RemoveHeldTree(const std::string& path) noexcept;
// The same of a held folder, through its descriptor; its name (at) goes
// only while it still stands for it.
bool RemoveTree(const CHeldFolder& folder, const CPlace& at);
bool RemoveHeldTree(const CHeldFolder& folder, const CPlace& at) noexcept;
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
// The same of a folder held (its name: Path).
bool RemoveOwnFolder(const CHeldFolder& folder, const std::function<bool(const std::string& name)>& ours,
                     bool freeLater = false);
// The same of a folder held, its name at (a place in a folder held).
bool RemoveOwnFolder(const CHeldFolder& folder, const CPlace& at,
                     const std::function<bool(const std::string& name)>& ours, bool freeLater = false);
// Gives the folder to what the folder from has of its access beyond owner,
// group and mode: its access lists (system.posix_acl_access,
// system.posix_acl_default) and its other extended attributes (user.,
// trusted., security.: those this process may read); those of to that
// from has not go. A file system without them has none. False with errno
// where one cannot be given or taken. A held to goes through its
// descriptor, else to is opened without following a link.
bool CopyFolderAccess(const std::string& from, const CHeldFolder& to);
// Whether an exchange of folder for a stage can keep everything folder
// has: false where this process cannot see all its attributes (trusted.
// ones need CAP_SYS_ADMIN, which a save by an ordinary account lacks, and
// a file system with attributes may hold them) or a file of it is marked
// immutable or append-only (an exchange would take the mark off the set
// folder and leave the file behind). Such a folder is saved file by file.
bool ExchangeKeepsAllOf(const std::string& folder);
// Whether a file or folder (its own entry, a link not followed) is marked
// immutable or append-only: it cannot be replaced or removed, nor a folder
// so marked emptied, not even by its owner or root.
bool IsMarkedUnchangeable(const std::string& path);
// The same of the file or folder open as fd.
bool IsMarkedUnchangeable(int fd);
// Why a step on path failed with error, in words a user knows, what came
// of it (consequence: "nothing was changed") and what to do: "The disk
// holding PATH is full" (ENOSPC, EDQUOT), "The folder PATH is on a
// read-only file system" (EROFS), "PATH is a file, not a folder" (ENOTDIR:
// the part of it that is), "The folder PATH is marked immutable" (EPERM or
// EACCES where path, or the folder it is in, carries the mark). Empty for
// any other error: the caller says it in its own words.
std::string FailureText(const std::string& path, int error, const std::string& consequence);
// Why a plain file at path cannot be replaced by a save, for a message
// after its name ("belongs to B and cannot be read by this account", "is
// marked immutable..."); empty where nothing stops it.
std::string WhyNotReplaceable(const std::string& path);
// Gives a file of a stage (in a held folder) the access of like (open, a
// plain file: the one it replaces, or the set's header; -1 for none) or,
// without one, GiveMadeAccess's of the folder folderFd, with
// GiveSetFileAccess's fit (AccessRules.h): the file a caller checked is the
// one whose access is taken. A link at file is left alone (false, ELOOP).
// A group's access like's cannot pass on is told in refusal (likePath
// naming like there).
bool GiveFolderAccess(const CPlace& file, int folderFd, int likeFd, const std::string& likePath = {},
                      std::string* refusal = nullptr);
// Flushes a file or a folder to disk; false when it cannot be opened or synced.
bool SyncToDisk(const CPlace& place);
inline bool SyncToDisk(const std::string& path)
{
    return SyncToDisk(PlaceOf(path));
}
// Flushes a held folder through its descriptor.
bool SyncHeld(const CHeldFolder& folder);
// Flushes an open file (path names it for the hook).
bool SyncOpenFile(int fd, const std::string& path);
// Flushes every file of a folder and the folder itself; false when the
// folder cannot be listed or a flush fails.
bool SyncFolderFiles(const std::string& folder);
bool SyncFolderFiles(const CHeldFolder& folder);

// Makes an empty file (none there before; made as a folder is, for the
// hook).
bool MakeEmptyFile(const CPlace& place);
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
// rename but not empty a folder could give someone's private folder a temporary's name), the mark and
// its folder both this account's (root's: the folder's owner's; root's mark is given to that owner), for
// a colleague who may add files to a folder may add one of that name. Stale temporaries and leftover
// kept folders are removed only where they carry it; a removal takes the mark last, and keeps it where
// a file of the folder could not be removed.
extern const char* const kOwnFolderMark;
// Whether the folder fd carries the writer's mark.
bool CarriesOwnMark(int folderFd);
// After root gave its folder fd another owner: the mark follows.
void FitOwnMark(int folderFd);
// Puts the mark in the folder fd (one there already will do); false with
// errno.
bool PutOwnMark(int folderFd);
// Puts the mark in the folder at place (on) or takes it out, the folder
// opened there without following a link. Only a mark as the writer leaves
// it goes: a file of the folder's owner, in a folder of this account's
// (root's: any account's); another folder put at the name keeps its own.
bool SetOwnMark(const CPlace& folder, bool on);
// Whether the folder fd holds the mark name as the writer leaves it: a
// regular file of the folder's owner, in a folder of this account's
// (root's: any account's). A mark put there by anyone else proves nothing.
bool HoldsOwnersMark(int folderFd, const char* name);
std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error,
                                CHeldFolder* held = nullptr);
// The same in a held folder, made through its descriptor.
std::string MakeTemporaryFolder(const CHeldFolder& folder, const std::string& stem, int& error,
                                CHeldFolder& held);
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
// The same in a held folder: listed, and each removed, through its
// descriptor.
void RemoveStaleTemporaries(const CHeldFolder& folder,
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
// A file put in place in a stage (path: in a folder MarkStage marked)
// is noted, so that the stage's commit can tell a listing that leaves it
// out (a share showing an old listing) from a file that is not there.
void NoteStagedFile(const std::string& path);
// The names noted in a stage since it was marked.
std::set<std::string> StagedFileNames(const std::string& folder);
