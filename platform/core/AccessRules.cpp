#include "platform/core/AccessRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <linux/posix_acl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

#include "platform/core/FileOps.h"

namespace {
constexpr std::uint32_t kNoId = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

// Whether an errno says the file system or the account cannot give that
// part of a file's access at all (it then stays as it is).
bool CannotBeGiven(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}
}  // namespace

// One attribute's value of a path (a link not followed) or of an open
// file (fd >= 0); false with errno ENODATA where it has none.
bool ReadAttribute(const std::string& path, int fd, const std::string& name, std::string& value)
{
    // A descriptor opened only to name a file (O_PATH) is read through
    // its entry in /proc.
    const std::string byFd = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
    const auto get = [&](void* into, std::size_t size) {
        if (fd < 0)
            return ::lgetxattr(path.c_str(), name.c_str(), into, size);
        const ssize_t got = ::fgetxattr(fd, name.c_str(), into, size);
        return got < 0 && errno == EBADF ? ::getxattr(byFd.c_str(), name.c_str(), into, size) : got;
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

namespace {

// An access list's entries from its bytes as the kernel gives them (a
// version, then entries of tag, permissions and id); none where the bytes
// are no list the kernel gives.
AclEntries ParseAccessList(const std::string& bytes)
{
    constexpr std::size_t kHead = sizeof(posix_acl_xattr_header), kEntry = sizeof(posix_acl_xattr_entry);
    AclEntries entries;
    posix_acl_xattr_header head = {};
    if (bytes.size() < kHead || (bytes.size() - kHead) % kEntry != 0)
        return entries;
    std::memcpy(&head, bytes.data(), kHead);
    if (head.a_version != POSIX_ACL_XATTR_VERSION)
        return entries;
    entries.resize((bytes.size() - kHead) / kEntry);
    std::memcpy(entries.data(), bytes.data() + kHead, entries.size() * kEntry);
    return entries;
}

// An access list's bytes as the kernel takes them.
std::string AccessListBytes(const AclEntries& entries)
{
    const posix_acl_xattr_header head = {POSIX_ACL_XATTR_VERSION};
    std::string bytes(sizeof head + entries.size() * sizeof(posix_acl_xattr_entry), '\0');
    std::memcpy(bytes.data(), &head, sizeof head);
    // An empty list's data() may be null, which memcpy may not be given.
    if (!entries.empty())
        std::memcpy(bytes.data() + sizeof head, entries.data(),
                    entries.size() * sizeof(posix_acl_xattr_entry));
    return bytes;
}

// The access list a file made with mode 0666 gets from a folder's default
// list: the owner's, the others' and the group class's (the mask, else
// the owning group's) permissions narrowed to the mode's. Empty when the
// list is none the kernel gives.
std::string ListMadeFrom(const std::string& defaults)
{
    AclEntries entries = ParseAccessList(defaults);
    const bool hasMask = std::any_of(entries.begin(), entries.end(),
                                     [](const auto& entry) { return entry.e_tag == ACL_MASK; });
    for (auto& entry : entries)
        if (entry.e_tag == ACL_USER_OBJ || entry.e_tag == ACL_OTHER ||
            entry.e_tag == (hasMask ? ACL_MASK : ACL_GROUP_OBJ))
            entry.e_perm = static_cast<std::uint16_t>(entry.e_perm & 06);
    return entries.empty() ? std::string() : AccessListBytes(entries);
}

// The permissions (rwx = 4 2 1) of a list's entry of tag (and id, for a
// named one); -1 where it has none.
int PermsOf(const AclEntries& entries, std::uint16_t tag, std::uint32_t id = kNoId)
{
    for (const auto& entry : entries)
        if (entry.e_tag == tag && ((tag != ACL_USER && tag != ACL_GROUP) || entry.e_id == id))
            return entry.e_perm;
    return -1;
}

// The list a mode stands for where a file has none.
AclEntries ListOfMode(mode_t mode)
{
    const auto entry = [](std::uint16_t tag, mode_t perms) {
        return posix_acl_xattr_entry{tag, static_cast<std::uint16_t>(perms & 07), kNoId};
    };
    return {entry(ACL_USER_OBJ, mode >> 6), entry(ACL_GROUP_OBJ, mode >> 3), entry(ACL_OTHER, mode)};
}

bool IsNamed(const posix_acl_xattr_entry& entry)
{
    return entry.e_tag == ACL_USER || entry.e_tag == ACL_GROUP;
}

// Names an account or group (tag ACL_USER, ACL_GROUP) in the list, or
// widens the entry there.
void Name(AclEntries& entries, std::uint16_t tag, std::uint32_t id, unsigned perms)
{
    for (auto& entry : entries)
        if (entry.e_tag == tag && entry.e_id == id) {
            entry.e_perm = static_cast<std::uint16_t>(entry.e_perm | perms);
            return;
        }
    entries.push_back({tag, static_cast<std::uint16_t>(perms), id});
}

// A list in the kernel's order, its mask letting every entry of the group
// class through (none where nothing is named).
void Settle(AclEntries& entries)
{
    std::erase_if(entries, [](const auto& entry) { return entry.e_tag == ACL_MASK; });
    unsigned mask = 0;
    bool named = false;
    for (auto& entry : entries) {
        named = named || IsNamed(entry);
        if (IsNamed(entry) || entry.e_tag == ACL_GROUP_OBJ)
            mask |= entry.e_perm;
        if (!IsNamed(entry))
            entry.e_id = kNoId;
    }
    // The kernel reads no list whose mask is empty, and gives the accounts
    // it names the others' permissions: a mask that lets nothing more
    // through (every entry of the group class has none) keeps them denied.
    if (named && mask == 0 && PermsOf(entries, ACL_OTHER) > 0)
        mask = 01;
    if (named)
        entries.push_back({ACL_MASK, static_cast<std::uint16_t>(mask), kNoId});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.e_tag != b.e_tag ? a.e_tag < b.e_tag : a.e_id < b.e_id;
    });
}

// Gives the open plain file the list (in the kernel's order): as a list
// where it names anyone, else as its mode alone. Where the file system has
// no lists, the mode without the named entries (its group bits what the
// owning group had, never the mask's) is all it gets.
bool GiveList(int fd, const AclEntries& entries)
{
    const bool named = std::any_of(entries.begin(), entries.end(), IsNamed);
    const auto perms = [&](std::uint16_t tag) {
        return static_cast<mode_t>(std::max(PermsOf(entries, tag), 0));
    };
    if (named) {
        const std::string bytes = AccessListBytes(entries);
        if (::fsetxattr(fd, kAccessList, bytes.data(), bytes.size(), 0) == 0)
            return true;
        if (!CannotBeGiven(errno))
            return false;
    } else if (::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && !CannotBeGiven(errno)) {
        return false;
    }
    const mode_t group = perms(ACL_GROUP_OBJ) & (PermsOf(entries, ACL_MASK) >= 0 ? perms(ACL_MASK) : 07);
    return ::fchmod(fd, perms(ACL_USER_OBJ) << 6 | group << 3 | perms(ACL_OTHER)) == 0 ||
           CannotBeGiven(errno);
}

// A list as it stands for the access it gives (its mask applied to the
// group class), named entries included.
AclEntries Effective(AclEntries entries)
{
    const int mask = PermsOf(entries, ACL_MASK);
    for (auto& entry : entries)
        if (mask >= 0 && (IsNamed(entry) || entry.e_tag == ACL_GROUP_OBJ))
            entry.e_perm = static_cast<std::uint16_t>(entry.e_perm & mask);
    return entries;
}

// What a folder lets its owner, its owning group and others do (rwx), its
// access list's mask applied; its named entries in named.
struct CFolderClasses {
    unsigned owner = 0, group = 0, others = 0;
    AclEntries named;
};
// A folder's entry as what it lets do there: write only with enter (one
// entry must give both, as the kernel asks of one entry), read and enter
// as they are.
unsigned Usable(unsigned perms)
{
    return (perms & 03) == 03 ? perms : perms & 05;
}

CFolderClasses ClassesOf(int folderFd, const struct stat& folder)
{
    CFolderClasses classes;
    classes.owner = Usable((folder.st_mode >> 6) & 07);
    classes.group = Usable((folder.st_mode >> 3) & 07);
    classes.others = Usable(folder.st_mode & 07);
    // The kernel reads no list whose mask (the mode's group bits) is empty.
    const AclEntries list = (folder.st_mode & S_IRWXG) ? Effective(ReadAccessList(folderFd)) : AclEntries();
    for (auto entry : list) {
        entry.e_perm = static_cast<std::uint16_t>(Usable(entry.e_perm));
        if (entry.e_tag == ACL_GROUP_OBJ)
            classes.group = entry.e_perm;
        if (IsNamed(entry))
            classes.named.push_back(entry);
    }
    return classes;
}

// The groups the system lists for an account (its own among them); none
// for an account it does not know.
std::vector<gid_t> GroupsOf(uid_t uid)
{
    struct passwd entry, *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return {found->pw_gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

// The folder's entry for a group (its owning group's or a named one's);
// -1 where it has none for it.
int GroupEntryOf(const CFolderClasses& classes, const struct stat& folder, gid_t group)
{
    return group == folder.st_gid ? static_cast<int>(classes.group)
                                  : PermsOf(classes.named, ACL_GROUP, group);
}

// What the folder lets an account (or, with tag ACL_GROUP, the members of
// a group) do there (rwx), as the kernel decides it: the owner's, the
// account's named entry, the entries of its groups, else the others'.
unsigned FolderLets(const CFolderClasses& classes, const struct stat& folder, std::uint16_t tag,
                    std::uint32_t id)
{
    if (tag == ACL_GROUP) {
        const int entry = GroupEntryOf(classes, folder, id);
        return entry >= 0 ? static_cast<unsigned>(entry) : classes.others;
    }
    if (id == folder.st_uid)
        return classes.owner;
    if (const int named = PermsOf(classes.named, ACL_USER, id); named >= 0)
        return static_cast<unsigned>(named);
    bool matched = false;
    unsigned perms = 0;
    for (const gid_t group : GroupsOf(id))
        if (const int entry = GroupEntryOf(classes, folder, group); entry >= 0) {
            matched = true;
            perms |= static_cast<unsigned>(entry);
        }
    return matched ? perms : classes.others;
}

// What a file's list (its mask applied: Effective) lets an account (tag
// ACL_USER) or the members of a group (ACL_GROUP) do, as the kernel
// decides it; with ownEntry false, as it would without their own named
// entry. st: the file's owner and group.
unsigned ListLets(const AclEntries& list, const struct stat& st, std::uint16_t tag, std::uint32_t id,
                  bool ownEntry = true)
{
    const auto perms = [&](std::uint16_t of, std::uint32_t named = kNoId) {
        return PermsOf(list, of, named);
    };
    const unsigned others = static_cast<unsigned>(std::max(perms(ACL_OTHER), 0));
    if (tag == ACL_GROUP) {
        const int own = ownEntry ? perms(ACL_GROUP, id) : -1;
        const int owning = id == st.st_gid ? perms(ACL_GROUP_OBJ) : -1;
        if (own < 0 && owning < 0)
            return others;
        return static_cast<unsigned>(std::max(own, 0) | std::max(owning, 0));
    }
    if (id == st.st_uid)
        return static_cast<unsigned>(std::max(perms(ACL_USER_OBJ), 0));
    if (const int named = ownEntry ? perms(ACL_USER, id) : -1; named >= 0)
        return static_cast<unsigned>(named);
    bool matched = false;
    unsigned granted = 0;
    for (const gid_t group : GroupsOf(id))
        if (const int entry = group == st.st_gid ? perms(ACL_GROUP_OBJ) : perms(ACL_GROUP, group);
            entry >= 0) {
            matched = true;
            granted |= static_cast<unsigned>(entry);
        }
    return matched ? granted : others;
}

// What the folder lets some account do there (rwx): its owner (but
// root), those it names, its groups, others. A group's members may be any
// of them: who they are is the kernel's to know (a session's groups), not
// the system's lists.
unsigned AnyoneLets(const CFolderClasses& classes, const struct stat& folder)
{
    unsigned perms = classes.group | classes.others | (folder.st_uid != 0 ? classes.owner : 0u);
    for (const auto& entry : classes.named)
        perms |= entry.e_perm;
    return perms;
}

// A list's named entries narrowed to what the folder lets each use the
// set for: read where the folder lets it in, write where it may write
// there; a group, whose members may reach the folder through any of its
// entries, to what it lets anyone do. The list is taken through its mask
// first, so that the mask made anew lets nobody more in. An account or
// group the folder lets do nothing is named no more where that gives it
// nothing (an entry that holds it below the others' or its groups' stays,
// narrowed). st: the file's owner and group.
void FitToFolder(AclEntries& list, const CFolderClasses& classes, const struct stat& folder,
                 const struct stat& st)
{
    list = Effective(std::move(list));
    AclEntries fitted;
    for (auto entry : list) {
        if (IsNamed(entry)) {
            const unsigned lets = entry.e_tag == ACL_GROUP
                                      ? AnyoneLets(classes, folder)
                                      : FolderLets(classes, folder, entry.e_tag, entry.e_id);
            entry.e_perm =
                static_cast<std::uint16_t>(entry.e_perm & (((lets & 05) ? 05u : 0u) | (lets & 02)));
            if (lets == 0 && ListLets(list, st, entry.e_tag, entry.e_id, false) == 0)
                continue;
        }
        fitted.push_back(entry);
    }
    list = std::move(fitted);
    Settle(list);
}

// The list of a file of a folder that gives whoever the folder lets in
// perms(what the folder gives them): its owner read and write; the
// folder's owner, its group, others and those its list names as perms
// says; the folder's group named where the file has another, which then
// gets the others'. Root needs no entry.
AclEntries ListForFolder(const CFolderClasses& classes, const struct stat& folder, const struct stat& st,
                         unsigned (*perms)(unsigned))
{
    const bool folderGroup = st.st_gid == folder.st_gid;
    const unsigned group = perms(classes.group), others = perms(classes.others);
    AclEntries list = ListOfMode(S_IRUSR | S_IWUSR | (folderGroup ? group : others) << 3 | others);
    // The file's owner and the folder's own take their owner entries' (a
    // named entry of either decides nothing for it).
    for (const auto& entry : classes.named)
        if (entry.e_tag != ACL_USER || (entry.e_id != st.st_uid && entry.e_id != folder.st_uid))
            Name(list, entry.e_tag, entry.e_id, perms(entry.e_perm));
    if (st.st_uid != folder.st_uid && folder.st_uid != 0)
        Name(list, ACL_USER, folder.st_uid, perms(classes.owner));
    if (!folderGroup)
        Name(list, ACL_GROUP, folder.st_gid, group);
    Settle(list);
    return list;
}

// An open file's owner and group where they differ from uid and gid (-1
// leaves one); where the owner cannot be given, the group alone. A part the
// account may not give stays.
bool GiveOwner(int fd, struct stat& st, uid_t uid, gid_t gid)
{
    const bool otherUser = uid != static_cast<uid_t>(-1) && uid != st.st_uid;
    const bool otherGroup = gid != static_cast<gid_t>(-1) && gid != st.st_gid;
    if (!otherUser && !otherGroup)
        return true;
    const bool given = (otherUser && ::fchown(fd, uid, gid) == 0) || !otherGroup ||
                       ::fchown(fd, static_cast<uid_t>(-1), gid) == 0 || CannotBeGiven(errno);
    return given && ::fstat(fd, &st) == 0;
}

}  // namespace

AclEntries ReadAccessList(int fd)
{
    std::string bytes;
    return ReadAttribute({}, fd, kAccessList, bytes) ? ParseAccessList(bytes) : AclEntries();
}

bool WriteAccessList(int fd, const AclEntries& entries)
{
    const std::string bytes = AccessListBytes(entries);
    return ::fsetxattr(fd, kAccessList, bytes.data(), bytes.size(), 0) == 0;
}

namespace {
// Whether fd may take like's access: both plain files or both folders.
bool AreAlike(const struct stat& st, const struct stat& likeSt)
{
    if ((st.st_mode & S_IFMT) == (likeSt.st_mode & S_IFMT) && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return true;
    errno = EINVAL;
    return false;
}

// A folder's mode (its lists go with its other attributes: CopyFolderAccess).
bool GiveFolderMode(int fd, const struct stat& st, const struct stat& likeSt)
{
    const mode_t mode = likeSt.st_mode & 07777;
    return (st.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0 || CannotBeGiven(errno);
}

// What a list gives a file's owning group group where it is not like's:
// its named entry's, else the others' within what every named group has.
unsigned OwnGroupPerms(const AclEntries& list, gid_t group, unsigned others)
{
    if (const int asNamed = PermsOf(list, ACL_GROUP, group); asNamed >= 0)
        return static_cast<unsigned>(asNamed);
    unsigned everyGroup = 07;
    for (const auto& entry : list)
        if (entry.e_tag == ACL_GROUP)
            everyGroup &= entry.e_perm;
    return others & everyGroup;
}

// like's list (its mode's where it has none) for a file of another owner
// or group than like's: the accounts like let in by its owner and group,
// named with what they had under its mask, the new mask letting them
// through and nobody more; the group the file has instead gets what it had
// as named, else the others' within what every named group gets (a member
// of it and of a group like kept out gains nothing).
AclEntries LetIn(AclEntries list, const struct stat& st, const struct stat& likeSt)
{
    list = Effective(list);
    const unsigned ownerPerms = static_cast<unsigned>(std::max(PermsOf(list, ACL_USER_OBJ), 0));
    const unsigned groupPerms = static_cast<unsigned>(std::max(PermsOf(list, ACL_GROUP_OBJ), 0));
    const unsigned othersPerms = static_cast<unsigned>(std::max(PermsOf(list, ACL_OTHER), 0));
    if (st.st_uid != likeSt.st_uid && likeSt.st_uid != 0)
        Name(list, ACL_USER, likeSt.st_uid, ownerPerms);
    if (st.st_gid != likeSt.st_gid) {
        Name(list, ACL_GROUP, likeSt.st_gid, groupPerms);
        const unsigned own = OwnGroupPerms(list, st.st_gid, othersPerms);
        for (auto& entry : list)
            if (entry.e_tag == ACL_GROUP_OBJ)
                entry.e_perm = static_cast<std::uint16_t>(own);
    }
    Settle(list);
    return list;
}

// A group a list names, and what its entry lets it do (rw), that the
// file could not keep.
struct CLostGroup {
    gid_t group = static_cast<gid_t>(-1);
    unsigned perms = 0;
};

// The first group the list gives more (read, write) than the open file
// gives it where it took its mode alone: a named group's members fall to
// the others' (no list says who else is of the file's own group). False
// where none is, or the file took the list.
bool LostGroupOf(int fd, const AclEntries& list, CLostGroup& lost)
{
    const auto named = [](const auto& entry) { return entry.e_tag == ACL_GROUP; };
    struct stat st;
    if (std::none_of(list.begin(), list.end(), named) || !ReadAccessList(fd).empty() || ::fstat(fd, &st) != 0)
        return false;
    for (const auto& entry : Effective(list)) {
        const unsigned kept = (st.st_mode | (entry.e_id == st.st_gid ? st.st_mode >> 3 : 0u)) & 07;
        if (named(entry) && (entry.e_perm & 06 & ~kept)) {
            lost = {entry.e_id, entry.e_perm & 06u};
            return true;
        }
    }
    return false;
}

// A plain file's list from like's; with folderFd, its named entries fitted
// to that folder, and a group it names whose access the file could not
// keep (no list taken) told in lost (false, EPERM).
bool GiveFileList(int fd, int like, EAccessFit fit, const struct stat& st, const struct stat& likeSt,
                  int folderFd = -1, CLostGroup* lost = nullptr)
{
    AclEntries list = ReadAccessList(like);
    if (list.empty())
        list = ListOfMode(likeSt.st_mode);
    if (fit == EAccessFit::letIn && (st.st_uid != likeSt.st_uid || st.st_gid != likeSt.st_gid))
        list = LetIn(std::move(list), st, likeSt);
    struct stat folder;
    if (folderFd >= 0) {
        if (::fstat(folderFd, &folder) != 0)
            return false;
        FitToFolder(list, ClassesOf(folderFd, folder), folder, st);
    }
    if (!GiveList(fd, list))
        return false;
    if (lost && LostGroupOf(fd, list, *lost)) {
        errno = EPERM;
        return false;
    }
    return true;
}

// Whether the open file has like's owner, group and mode (EPERM where not).
bool HasExactly(int fd, const struct stat& likeSt)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const mode_t mode = likeSt.st_mode & (S_ISDIR(st.st_mode) ? 07777 : 0777);
    if (st.st_uid == likeSt.st_uid && st.st_gid == likeSt.st_gid && (st.st_mode & 07777) == mode)
        return true;
    errno = EPERM;
    return false;
}
}  // namespace

bool GiveAccessOf(int fd, int like, EAccessFit fit, const std::string& path)
{
    if (!path.empty() && FileOpFaultOf(EFileOp::access, path))
        return false;
    struct stat st, likeSt;
    if (::fstat(fd, &st) != 0 || ::fstat(like, &likeSt) != 0 || !AreAlike(st, likeSt) ||
        !GiveOwner(fd, st, likeSt.st_uid, likeSt.st_gid))
        return false;
    const bool given =
        S_ISDIR(st.st_mode) ? GiveFolderMode(fd, st, likeSt) : GiveFileList(fd, like, fit, st, likeSt);
    return given && (fit == EAccessFit::letIn || HasExactly(fd, likeSt));
}

namespace {
// What a file made where no list decides gives each class of the folder
// (rwx = 4 2 1): read where it may enter or list the folder (as a file made
// there under umask 022 at least), write where it may write there, never
// in a sticky folder.
unsigned ReadMadeIn(unsigned perms)
{
    return (perms & 05) ? 04 : 0;
}
unsigned ReadWriteMadeIn(unsigned perms)
{
    return ReadMadeIn(perms) | (perms & 02);
}

// Widens a list (its mask applied) so that its own entry lets an account
// (ACL_USER) or a group's members (ACL_GROUP) do at least perms: never the
// others' or another group's, which an account of more groups may not
// reach. False where it needed nothing.
bool LetAtLeast(AclEntries& list, const struct stat& st, std::uint16_t tag, std::uint32_t id, unsigned perms)
{
    const std::uint16_t ownTag = tag == ACL_USER ? (id == st.st_uid ? ACL_USER_OBJ : ACL_USER)
                                                 : (id == st.st_gid ? ACL_GROUP_OBJ : ACL_GROUP);
    const int own = PermsOf(list, ownTag, id);
    if (own >= 0 && (static_cast<unsigned>(own) & perms) == perms)
        return false;
    if (ownTag == ACL_USER || ownTag == ACL_GROUP) {
        Name(list, tag, id, perms);
        return true;
    }
    for (auto& entry : list)
        if (entry.e_tag == ownTag)
            entry.e_perm = static_cast<std::uint16_t>(entry.e_perm | perms);
    return true;
}

// The list the folder's default list gives a file made there (mode 0666),
// widened where it would shut out the folder's owner (who gets what
// ListForFolder gives it) or an account or group the folder lets write,
// others among them (read, so that each can open and save the set).
// Empty where the folder has none (or the file system takes none); false
// with errno where it cannot be read.
bool DefaultListFor(int folderFd, const CFolderClasses& classes, const struct stat& folder,
                    const struct stat& st, AclEntries& list)
{
    std::string defaults;
    if (!ReadAttribute({}, folderFd, kDefaultList, defaults))
        return errno == ENODATA || CannotBeGiven(errno);
    list = ParseAccessList(ListMadeFrom(defaults));
    if (list.empty())
        return true;
    // The kernel's list where nobody needs more.
    AclEntries widened = Effective(list);
    const bool sticky = (folder.st_mode & S_ISVTX) != 0;
    bool wider = false;
    if (folder.st_uid != st.st_uid && folder.st_uid != 0)
        wider = LetAtLeast(widened, st, ACL_USER, folder.st_uid,
                           (sticky ? ReadMadeIn : ReadWriteMadeIn)(classes.owner));
    // Whoever the folder lets write, named by either list or of either
    // group, and others: read.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> writers = {{ACL_GROUP, folder.st_gid},
                                                                    {ACL_GROUP, st.st_gid}};
    for (const AclEntries* named : std::initializer_list<const AclEntries*>{&classes.named, &list})
        for (const auto& entry : *named)
            if (IsNamed(entry) && (entry.e_tag != ACL_USER || entry.e_id != folder.st_uid))
                writers.emplace_back(entry.e_tag, entry.e_id);
    for (const auto& [tag, id] : writers)
        if (FolderLets(classes, folder, tag, id) & 02)
            wider = LetAtLeast(widened, st, tag, id, 04) || wider;
    for (auto& entry : widened)
        if (entry.e_tag == ACL_OTHER && (classes.others & 02) && !(entry.e_perm & 04)) {
            entry.e_perm = static_cast<std::uint16_t>(entry.e_perm | 04);
            wider = true;
        }
    if (wider) {
        Settle(widened);
        list = std::move(widened);
    }
    return true;
}

// Gives the open plain file a list made from its folder (ListForFolder's).
// Where the file system takes no list, the mode alone, and what its named
// entries stood for goes where their accounts then fall: their read to
// the group and others classes, as a file made there under umask 022 lets
// read; with carried, the permissions of that group's entry to the group
// class (the lock file's writers).
bool GiveFolderList(int fd, const AclEntries& list, gid_t carried = static_cast<gid_t>(-1))
{
    if (!GiveList(fd, list))
        return false;
    struct stat st;
    if (std::none_of(list.begin(), list.end(), IsNamed) || !ReadAccessList(fd).empty())
        return true;
    if (::fstat(fd, &st) != 0)
        return false;
    mode_t mode = st.st_mode & 0777;
    for (const auto& entry : list)
        if (IsNamed(entry) && (entry.e_perm & 04))
            mode |= S_IRGRP | S_IROTH;
    if (const int perms = PermsOf(list, ACL_GROUP, carried); carried != static_cast<gid_t>(-1) && perms >= 0)
        mode |= static_cast<mode_t>(perms) << 3;
    return mode == (st.st_mode & 0777) || ::fchmod(fd, mode) == 0 || CannotBeGiven(errno);
}
}  // namespace

namespace {
// A group's name for a message, else its number.
std::string GroupName(gid_t gid)
{
    struct group entry, *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}
}  // namespace

bool GiveSetFileAccess(int fd, int like, int folderFd, const std::string& likePath, std::string* refusal)
{
    struct stat st, likeSt;
    if (::fstat(fd, &st) != 0 || ::fstat(like, &likeSt) != 0 || !AreAlike(st, likeSt) ||
        !GiveOwner(fd, st, likeSt.st_uid, likeSt.st_gid))
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    CLostGroup lost;
    if (GiveFileList(fd, like, EAccessFit::letIn, st, likeSt, folderFd, &lost))
        return true;
    if (refusal && lost.perms != 0) {
        const std::string group = "group " + GroupName(lost.group);
        const char* what = lost.perms == 06 ? "read and write" : lost.perms == 04 ? "read" : "write";
        *refusal = "The set file " + likePath + " lets " + group + " " + what +
                   " it, but this account cannot give the set's new files that group, and the file system "
                   "there keeps no access lists to name it in, so the set was not changed. Ask the folder's "
                   "administrator to add this account to " +
                   group + ", or to give the set's files the folder's group, then try again.";
        errno = EPERM;
    }
    return false;
}

bool GiveMadeAccess(int fd, int folderFd, const std::string& path)
{
    if (!path.empty() && FileOpFaultOf(EFileOp::access, path))
        return false;
    struct stat st, folder;
    if (::fstat(fd, &st) != 0 || ::fstat(folderFd, &folder) != 0)
        return false;
    // The folder's group where this account may give it, as a setgid
    // folder gives it.
    if (!GiveOwner(fd, st, static_cast<uid_t>(-1), folder.st_gid))
        return false;
    const CFolderClasses classes = ClassesOf(folderFd, folder);
    AclEntries defaults;
    if (!DefaultListFor(folderFd, classes, folder, st, defaults))
        return false;
    if (!defaults.empty() && WriteAccessList(fd, defaults))
        return true;
    if (!defaults.empty() && !CannotBeGiven(errno))
        return false;
    return GiveFolderList(
        fd, ListForFolder(classes, folder, st, (folder.st_mode & S_ISVTX) ? ReadMadeIn : ReadWriteMadeIn));
}

bool GiveLockFileAccess(int fd, int folderFd)
{
    struct stat st, folder;
    if (::fstat(fd, &st) != 0 || ::fstat(folderFd, &folder) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // Read and write for whoever may write the folder, read for whoever
    // may only read it (rwx = 4 2 1).
    const auto lockPerms = +[](unsigned perms) -> unsigned { return (perms & 02) ? 06 : perms & 04; };
    if (!GiveOwner(fd, st, static_cast<uid_t>(-1), folder.st_gid))
        return false;
    const CFolderClasses classes = ClassesOf(folderFd, folder);
    const AclEntries list = ListForFolder(classes, folder, st, lockPerms);
    AclEntries now = ReadAccessList(fd);
    if (now.empty())
        now = ListOfMode(st.st_mode);
    const auto same = [](const auto& a, const auto& b) {
        return a.e_tag == b.e_tag && a.e_perm == b.e_perm && a.e_id == b.e_id;
    };
    if (std::equal(list.begin(), list.end(), now.begin(), now.end(), same))
        return true;
    // Where the file system takes no list, the file's group gets what the
    // folder's group may do with it.
    return GiveFolderList(fd, list, folder.st_gid);
}

int DefaultOwnerPerms(int folderFd)
{
    std::string defaults;
    if (!ReadAttribute({}, folderFd, kDefaultList, defaults))
        return -1;
    return PermsOf(ParseAccessList(defaults), ACL_USER_OBJ);
}

int OpenForAccess(const std::string& path)
{
    // Only named: no open of the file itself, which a share would see.
    return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}
