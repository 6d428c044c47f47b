#pragma once

#include <linux/posix_acl_xattr.h>
#include <string>
#include <vector>

// The access the writers give each file they put in a folder, and the
// access-list arithmetic it is made of.

// A file's access list (system.posix_acl_access) as the kernel stores its
// entries: tag (ACL_USER_OBJ ...), permissions (rwx = 4 2 1) and id.
using AclEntries = std::vector<posix_acl_xattr_entry>;
// The access list of the open file fd; empty where it has none (or the
// file system has no lists, or it cannot be read).
AclEntries ReadAccessList(int fd);
// Gives the open file fd the access list (an empty one removes its list);
// false with errno where it cannot.
bool WriteAccessList(int fd, const AclEntries& entries);
// One attribute's value of a path (a link not followed) or of an open file
// (fd >= 0; one opened with O_PATH too); false with errno (ENODATA where it
// has none).
bool ReadAttribute(const std::string& path, int fd, const std::string& name, std::string& value);

// Access. One rule gives every file the writers put in a set folder its
// access, taken from the set it belongs to, as a database's journal takes
// its database's: a file that replaces one of the set takes that one's, a
// new file of a set its header's, a stage the folder's (GiveAccessOf,
// GiveSetFileAccess); a new file where no set is, what the folder lets
// every account do there (GiveMadeAccess); the folder's lock file, which
// holds nothing, read and write for every account that may write the
// folder (GiveLockFileAccess). Nobody may write a file that they could
// not write or replace before, nor read one they could not read; whoever
// the folder lets in keeps what the file replaced let them do, and where
// this account cannot give that (a group, on a file system without
// lists) the save says so rather than drop it. As the kernel decides: a
// folder lets an account write only where one of its entries gives both
// write and enter, and a list whose mask is empty is not read at all (the
// writers make none that names anyone while others have some access: its
// accounts would get the others').
//
// exact: the owner, group and mode must be had (else false, EPERM), as an
// exchange needs them. letIn: where this process cannot give the owner or
// the group, the accounts that like let in by them are named in the file's
// access list, each with what like gave it under its mask, and the group
// the file has instead gets what it had there (as named; else as others,
// within what every named group has, so that a member of it and of a group
// like kept out gains nothing).
enum class EAccessFit { exact, letIn };
// Gives the open plain file or folder fd the access of like (open; O_PATH
// will do): its owner and group where this process may give them, its mode
// (a folder's setgid and sticky bits too) and, for a plain
// file, its access list (a folder's lists go with CopyFolderAccess). A part
// the file system or the account cannot give stays as it was; false with
// errno where another error stops it. path, where given, names fd for the
// fault hook (EFileOp::access).
bool GiveAccessOf(int fd, int like, EAccessFit fit, const std::string& path = {});
// GiveAccessOf's letIn for the open plain file fd of the folder folderFd,
// its list taken through its mask, then every account it names narrowed
// to what the folder lets it do (read where it may enter or list the
// folder, write where it may write there), every group to what the folder
// lets anyone do (its members may reach it through any entry), and named
// no more where the folder lets it do nothing and it would fall to
// nothing without its entry: a name lasts only while its account could
// use the set through the folder, and an entry that denies stays. Nobody
// gains. Where the file system keeps no list and a group named (like's
// group, which this account may not give) would lose what it had: false
// (EPERM), its refusal in refusal, like named as likePath.
bool GiveSetFileAccess(int fd, int like, int folderFd, const std::string& likePath = {},
                       std::string* refusal = nullptr);
// Gives the open plain file fd what the folder folderFd lets in: the
// folder's group where this account may give it (a member, or root; a
// setgid folder gives it anyway), the list its default list gives (the
// folder's owner given what it gets without one, and read through its own
// entry to each account and group the folder lets write, others too, where
// that list leaves them out);
// without one, read and write for its owner and, for the folder's owner,
// its group, others and those its list names (within its mask), read where
// the folder lets them enter or list it (never less than a file made there
// under umask 022 lets read) and write where they may write there (in no
// sticky folder); the umask's never. Where the file system takes no list,
// the read its named entries had goes to the group and others classes.
bool GiveMadeAccess(int fd, int folderFd, const std::string& path = {});
// Gives a lock file (open, plain) of the folder folderFd the access of one:
// the folder's group where the account may give it; read and write for
// every account and group that may write the folder (its owner, its group,
// others, those its access list names), read for those that may only read
// it; nothing given where it has that already. Where the file system has
// no lists, the mode alone, the file's group given what the folder's group
// may do and the named entries' read going to the group and others
// classes. False with errno where it cannot be given.
bool GiveLockFileAccess(int fd, int folderFd);
// What the default list of the folder open as folderFd (O_PATH will do)
// gives the owner of a file or folder made there (rwx = 4 2 1); -1 where
// it has none.
int DefaultOwnerPerms(int folderFd);
// Opens a file (or folder) to take its access from, only to name it
// (O_PATH), never through a link: nothing is read, so no read permission is
// needed, and no open of it reaches a share's server.
int OpenForAccess(const std::string& path);
