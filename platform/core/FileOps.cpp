#include "platform/core/FileOps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <linux/magic.h>
#include <linux/posix_acl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/FolderListing.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
FileOpFaultHook& FileOpFault()
{
    static FileOpFaultHook hook;
    return hook;
}

// The errno the test hook fails an operation with (set in errno); 0 when it
// goes ahead.
int InjectedFault(EFileOp op, const std::string& from, const std::string& to = {})
{
    const int error = FileOpFault() ? FileOpFault()(op, from, to) : 0;
    if (error)
        errno = error;
    return error;
}

std::atomic<unsigned> s_counter{0};

// This process's temporaries in use, and the stages whose flushes wait for
// their commit.
std::mutex s_mutex;
std::set<std::string>& Held()
{
    static std::set<std::string> held;
    return held;
}
std::set<std::string>& Stages()
{
    static std::set<std::string> stages;
    return stages;
}

std::string Normal(const std::string& path)
{
    return StripSlash(fs::path(path).lexically_normal().string());
}

void Mark(std::set<std::string>& paths, const std::string& path, bool on)
{
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (on)
        paths.insert(normal);
    else
        paths.erase(normal);
}

bool Marked(const std::set<std::string>& paths, const std::string& path)
{
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    return paths.count(normal) != 0;
}

bool IsStale(const std::string& path, long pid)
{
    if (pid <= 0)
        return false;
    if (pid == static_cast<long>(::getpid()))
        return !Marked(Held(), path);
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
}  // namespace

FileOpFaultHook SetFileOpFault(FileOpFaultHook hook)
{
    return std::exchange(FileOpFault(), std::move(hook));
}

namespace {
// The held folders of the process by their held names and anchored paths.
std::map<std::string, CHeldFolder*>& HeldFolders()
{
    static std::map<std::string, CHeldFolder*> held;
    return held;
}
std::atomic<unsigned> s_heldChanges{0};

std::string AnchoredPathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether what stands at (dir, name), a link not followed, is the folder fd.
bool FolderAt(int fd, int dir, const std::string& name)
{
    struct stat held, at;
    return ::fstat(fd, &held) == 0 && ::fstatat(dir, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(at.st_mode) && SameFile(held, at);
}

// A path as a folder descriptor and a name: through the held folder where
// its folder is one, else the path itself.
struct CAt {
    int dir = AT_FDCWD;
    std::string name;
    bool held = false;
};
CAt At(const std::string& path)
{
    const int fd = HeldFolderFd(FolderOfPath(path));
    if (fd >= 0)
        return {fd, path.substr(path.find_last_of('/') + 1), true};
    return {AT_FDCWD, path, false};
}

// After a rename or an exchange by names that moved a held folder from
// one name to another: moves its name along, true where the folder now
// stands there; else false (the caller undoes the step).
bool MovedAlong(const std::string& from, const std::string& to)
{
    const CAt at = At(to);
    const std::lock_guard<std::mutex> lock(s_mutex);
    auto& held = HeldFolders();
    const auto it = held.find(Normal(from));
    if (it == held.end())
        return true;
    CHeldFolder* folder = it->second;
    if (!FolderAt(folder->Fd(), at.dir, at.name))
        return false;
    held.erase(it);
    held[Normal(to)] = folder;
    return true;
}
}  // namespace

bool CHeldFolder::Hold(const std::string& path)
{
    Release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    m_fd = fd;
    const std::lock_guard<std::mutex> lock(s_mutex);
    HeldFolders()[Normal(path)] = this;
    HeldFolders()[AnchoredPathOf(m_fd)] = this;
    return true;
}

void CHeldFolder::Release() noexcept
{
    if (m_fd < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        auto& held = HeldFolders();
        for (auto it = held.begin(); it != held.end();)
            it = it->second == this ? held.erase(it) : std::next(it);
    }
    ::close(m_fd);
    m_fd = -1;
}

std::string CHeldFolder::Anchored() const
{
    if (m_fd < 0)
        return {};
    const std::string path = AnchoredPathOf(m_fd);
    struct stat held, at;
    if (::fstat(m_fd, &held) != 0 || ::stat(path.c_str(), &at) != 0 || !SameFile(held, at))
        return {};
    return path;
}

bool CHeldFolder::IsAt(const std::string& path) const
{
    const CAt at = At(path);
    return m_fd >= 0 && FolderAt(m_fd, at.dir, at.name);
}

namespace {
std::map<std::string, std::string>& ShownAs()
{
    static std::map<std::string, std::string> shown;
    return shown;
}
}  // namespace

void ShowAnchoredAs(const std::string& anchored, const std::string& shown)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (shown.empty())
        ShownAs().erase(anchored);
    else
        ShownAs()[anchored] = shown;
}

std::string ShownPaths(std::string text)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    for (const auto& [anchored, shown] : ShownAs())
        for (std::size_t at = text.find(anchored); at != std::string::npos; at = text.find(anchored, at)) {
            // "/proc/self/fd/1" is no part of "/proc/self/fd/12".
            const std::size_t end = at + anchored.size();
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                at = end;
                continue;
            }
            text.replace(at, anchored.size(), shown);
            at += shown.size();
        }
    return text;
}

unsigned HeldFolderChanges()
{
    return s_heldChanges.load();
}

int HeldFolderFd(const std::string& path)
{
    if (path.empty())
        return -1;
    const std::string normal = Normal(path);
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto& held = HeldFolders();
    const auto it = held.find(normal);
    return it == held.end() ? -1 : it->second->Fd();
}

int StatNoFollow(const std::string& path, struct stat* st)
{
    const CAt at = At(path);
    return ::fstatat(at.dir, at.name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

namespace {
// The entries of the folder open as folderFd (folder names it for the
// seam, which a writer's removal of its own folders passes by).
bool ListFolderFd(int folderFd, const std::string& folder, std::vector<CFolderEntry>& entries,
                  bool seam = true)
{
    entries.clear();
    const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // A duplicate shares the held descriptor's place in the listing.
    ::rewinddir(dir);
    const bool faulty = seam && IsFolderListingFaulted(folder);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        mode_t type = DTTOIF(entry->d_type);
        if (entry->d_type == DT_UNKNOWN)
            type = ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode & S_IFMT
                                                                                        : 0;
        entries.push_back({name, type});
        if (faulty) {
            errno = EIO;
            ok = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return ok;
}
}  // namespace

bool ListEntries(const std::string& folder, std::vector<CFolderEntry>& entries)
{
    entries.clear();
    const int held = HeldFolderFd(folder);
    if (held >= 0)
        return ListFolderFd(held, folder, entries);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool listed = ListFolderFd(fd, folder, entries);
    const int error = errno;
    ::close(fd);
    errno = error;
    return listed;
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFileOp::rename, from, to))
        return false;
    const CAt a = At(from), b = At(to);
    if (::renameat(a.dir, a.name.c_str(), b.dir, b.name.c_str()) != 0)
        return false;
    if (MovedAlong(from, to))
        return true;
    // Something else stood under the held folder's name: it goes back.
    ::renameat(b.dir, b.name.c_str(), a.dir, a.name.c_str());
    s_heldChanges.fetch_add(1);
    errno = ESTALE;
    return false;
}

bool ExchangeFolders(const std::string& a, const std::string& b)
{
    if (InjectedFault(EFileOp::exchange, a, b))
        return false;
    const CAt x = At(a), y = At(b);
    if (::renameat2(x.dir, x.name.c_str(), y.dir, y.name.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    // Each held folder now stands at the other's name, else it goes back.
    const int heldA = HeldFolderFd(a), heldB = HeldFolderFd(b);
    const bool aMoved = heldA < 0 || FolderAt(heldA, y.dir, y.name);
    const bool bMoved = heldB < 0 || FolderAt(heldB, x.dir, x.name);
    if (aMoved && bMoved) {
        const std::lock_guard<std::mutex> lock(s_mutex);
        auto& held = HeldFolders();
        CHeldFolder* folderA = heldA >= 0 ? held[Normal(a)] : nullptr;
        CHeldFolder* folderB = heldB >= 0 ? held[Normal(b)] : nullptr;
        held.erase(Normal(a));
        held.erase(Normal(b));
        if (folderA)
            held[Normal(b)] = folderA;
        if (folderB)
            held[Normal(a)] = folderB;
        return true;
    }
    ::renameat2(x.dir, x.name.c_str(), y.dir, y.name.c_str(), RENAME_EXCHANGE);
    s_heldChanges.fetch_add(1);
    errno = ESTALE;
    return false;
}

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

// Whether an extended attribute is part of a file's access that a copy
// takes along.
bool IsAccessAttribute(const std::string& name)
{
    return name == kAccessList || name == kDefaultList || name.starts_with("user.") ||
           name.starts_with("trusted.") || name.starts_with("security.");
}

// The names of the attributes of a path (a link not followed) or of an
// open file (fd >= 0); a file system without them has none.
bool ListAttributes(const std::string& path, int fd, std::vector<std::string>& names)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == EOPNOTSUPP || errno == ENOTSUP;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), list.size())
                                    : ::llistxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end == std::string::npos ? list.size() : end + 1;
        }
        return true;
    }
    errno = ERANGE;
    return false;
}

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

// Gives the open file to the attributes of from that take says are to go
// along, and removes its own ones of those from has not.
bool CopyAttributes(const std::string& from, int to, const std::function<bool(const std::string&)>& take)
{
    std::vector<std::string> names, own;
    if (!ListAttributes(from, -1, names) || !ListAttributes({}, to, own))
        return false;
    for (const auto& name : own)
        if (take(name) && std::find(names.begin(), names.end(), name) == names.end() &&
            ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    for (const auto& name : names) {
        if (!take(name))
            continue;
        std::string value;
        if (!ReadAttribute(from, -1, name, value)) {
            if (errno == ENODATA)
                continue;  // gone meanwhile
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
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
CFolderClasses ClassesOf(int folderFd, const struct stat& folder)
{
    CFolderClasses classes;
    classes.owner = (folder.st_mode >> 6) & 07;
    classes.group = (folder.st_mode >> 3) & 07;
    classes.others = folder.st_mode & 07;
    const AclEntries list = Effective(ReadAccessList(folderFd));
    for (const auto& entry : list) {
        if (entry.e_tag == ACL_GROUP_OBJ)
            classes.group = entry.e_perm;
        if (IsNamed(entry))
            classes.named.push_back(entry);
    }
    return classes;
}

// The mode a file of group gets in a folder (read and write for its owner)
// where no list decides it: write only for whoever may replace it there
// (the folder's group where the file has it and others, as far as the
// folder lets them write, never in a sticky folder), read where the folder
// lets them read. A group the folder does not know counts as others.
mode_t ModeMadeIn(const CFolderClasses& classes, const struct stat& folder, gid_t group)
{
    const bool sticky = (folder.st_mode & S_ISVTX) != 0;
    const auto bits = [sticky](unsigned perms) -> mode_t {
        return (perms & 02) && !sticky ? 06 : perms & 04;
    };
    return S_IRUSR | S_IWUSR | bits(group == folder.st_gid ? classes.group : classes.others) << 3 |
           bits(classes.others);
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
// Whether this process may list and read every attribute of a file
// (trusted. ones need CAP_SYS_ADMIN).
bool SeesEveryAttribute()
{
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &head, data) != 0)
        return ::geteuid() == 0;
    return (data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32))) != 0;
}

// Whether a file is marked immutable or append-only: asked of its entry,
// never opened (a close of any file of a share may end this process's
// record locks there).
bool IsUnchangeable(const std::string& path)
{
    struct statx st = {};
    constexpr std::uint64_t kMarks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0 &&
           (st.stx_attributes & st.stx_attributes_mask & kMarks) != 0;
}
}  // namespace

bool ExchangeKeepsAllOf(const std::string& folder)
{
    // A file system without attributes has none to lose.
    if (!SeesEveryAttribute() &&
        (::llistxattr(folder.c_str(), nullptr, 0) >= 0 || (errno != EOPNOTSUPP && errno != ENOTSUP)))
        return false;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    if (!ListFolderEntries(folder, entries, ec))
        return false;
    // Temporaries are no user's files.
    return std::none_of(entries.begin(), entries.end(), [](const fs::directory_entry& entry) {
        std::error_code typeError;
        return !IsTemporaryName(entry.path().filename().string()) && entry.is_regular_file(typeError) &&
               !entry.is_symlink(typeError) && IsUnchangeable(entry.path().string());
    });
}

std::string WhyNotReplaceable(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES) {
        std::string owner = std::to_string(st.st_uid);
        struct passwd entry, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
            owner = found->pw_name;
        return "belongs to " + owner + " and cannot be read by this account";
    }
    if (IsUnchangeable(path))
        return "is marked immutable or append-only, which even its owner cannot replace";
    return {};
}

bool CopyFolderAccess(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFileOp::access, to))
        return false;
    const int held = HeldFolderFd(to);
    const int fd = held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0)
                             : ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool copied = CopyAttributes(from, fd, IsAccessAttribute);
    const int error = errno;
    ::close(fd);
    errno = error;
    return copied;
}

int OpenStagedFile(const std::string& path, int flags)
{
    // A held stage (or a file of one) through its descriptor.
    const int held = HeldFolderFd(path);
    if (held >= 0)
        return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    const CAt at = At(path);
    if (at.held)
        return ::openat(at.dir, at.name.c_str(), flags | O_NOFOLLOW);
    const int stage = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (stage < 0)
        return -1;
    const std::string name = path.substr(path.rfind('/') + 1);
    const int fd = ::openat(stage, name.c_str(), flags | O_NOFOLLOW);
    const int error = errno;
    ::close(stage);
    errno = error;
    return fd;
}

bool GiveAccessOf(int fd, int like, EAccessFit fit, const std::string& path)
{
    if (!path.empty() && InjectedFault(EFileOp::access, path))
        return false;
    struct stat st, likeSt;
    if (::fstat(fd, &st) != 0 || ::fstat(like, &likeSt) != 0)
        return false;
    const bool folder = S_ISDIR(st.st_mode);
    if ((st.st_mode & S_IFMT) != (likeSt.st_mode & S_IFMT) || !(folder || S_ISREG(st.st_mode))) {
        errno = EINVAL;
        return false;
    }
    if (!GiveOwner(fd, st, likeSt.st_uid, likeSt.st_gid))
        return false;
    bool given = true;
    if (folder) {
        // Its lists go with its other attributes (CopyFolderAccess).
        const mode_t mode = likeSt.st_mode & 07777;
        given = (st.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0 || CannotBeGiven(errno);
    } else {
        AclEntries list = ReadAccessList(like);
        if (list.empty())
            list = ListOfMode(likeSt.st_mode);
        if (fit == EAccessFit::letIn && (st.st_uid != likeSt.st_uid || st.st_gid != likeSt.st_gid)) {
            // The accounts like let in by its owner and group, named: the
            // entries as they stood under its mask, the new mask letting
            // them through and nobody more; the group this file has instead
            // gets what it had as others (or as named).
            list = Effective(list);
            const unsigned ownerPerms = static_cast<unsigned>(std::max(PermsOf(list, ACL_USER_OBJ), 0));
            const unsigned groupPerms = static_cast<unsigned>(std::max(PermsOf(list, ACL_GROUP_OBJ), 0));
            const int othersPerms = std::max(PermsOf(list, ACL_OTHER), 0);
            if (st.st_uid != likeSt.st_uid && likeSt.st_uid != 0)
                Name(list, ACL_USER, likeSt.st_uid, ownerPerms);
            if (st.st_gid != likeSt.st_gid) {
                Name(list, ACL_GROUP, likeSt.st_gid, groupPerms);
                const int asNamed = PermsOf(list, ACL_GROUP, st.st_gid);
                for (auto& entry : list)
                    if (entry.e_tag == ACL_GROUP_OBJ)
                        entry.e_perm = static_cast<std::uint16_t>(asNamed >= 0 ? asNamed : othersPerms);
            }
            Settle(list);
        }
        given = GiveList(fd, list);
    }
    if (!given || fit == EAccessFit::letIn)
        return given;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_uid == likeSt.st_uid && st.st_gid == likeSt.st_gid &&
        (st.st_mode & 07777) == (likeSt.st_mode & (folder ? 07777 : 0777)))
        return true;
    errno = EPERM;
    return false;
}

bool GiveMadeAccess(int fd, int folderFd, const std::string& path)
{
    if (!path.empty() && InjectedFault(EFileOp::access, path))
        return false;
    struct stat st, folder;
    if (::fstat(fd, &st) != 0 || ::fstat(folderFd, &folder) != 0)
        return false;
    if (!GiveOwner(fd, st, static_cast<uid_t>(-1),
                   (folder.st_mode & S_ISGID) ? folder.st_gid : static_cast<gid_t>(-1)))
        return false;
    std::string defaults;
    if (ReadAttribute({}, folderFd, kDefaultList, defaults)) {
        const std::string list = ListMadeFrom(defaults);
        if (!list.empty() && ::fsetxattr(fd, kAccessList, list.data(), list.size(), 0) == 0)
            return true;
        if (!list.empty() && !CannotBeGiven(errno))
            return false;
    } else if (errno != ENODATA && !CannotBeGiven(errno)) {
        return false;
    }
    // No list, as a file made in the folder has none (a stage's parent may
    // have given one).
    if (::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && !CannotBeGiven(errno))
        return false;
    return ::fchmod(fd, ModeMadeIn(ClassesOf(folderFd, folder), folder, st.st_gid)) == 0 ||
           CannotBeGiven(errno);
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
    const CFolderClasses classes = ClassesOf(folderFd, folder);
    // Read and write for whoever may write the folder, read for whoever
    // may only read it (rwx = 4 2 1).
    const auto lockPerms = [](unsigned perms) -> unsigned { return (perms & 02) ? 06 : perms & 04; };
    if (!GiveOwner(fd, st, static_cast<uid_t>(-1), folder.st_gid))
        return false;
    const bool folderGroup = st.st_gid == folder.st_gid;
    const unsigned group = lockPerms(classes.group), others = lockPerms(classes.others);
    AclEntries list = ListOfMode(S_IRUSR | S_IWUSR | (folderGroup ? group : others) << 3 | others);
    for (const auto& entry : classes.named)
        if (entry.e_tag != ACL_USER || entry.e_id != st.st_uid)
            Name(list, entry.e_tag, entry.e_id, lockPerms(entry.e_perm));
    // Root needs no entry.
    if (st.st_uid != folder.st_uid && folder.st_uid != 0)
        Name(list, ACL_USER, folder.st_uid, lockPerms(classes.owner));
    if (!folderGroup)
        Name(list, ACL_GROUP, folder.st_gid, group);
    Settle(list);
    AclEntries now = ReadAccessList(fd);
    if (now.empty())
        now = ListOfMode(st.st_mode);
    const auto same = [](const auto& a, const auto& b) {
        return a.e_tag == b.e_tag && a.e_perm == b.e_perm && a.e_id == b.e_id;
    };
    if (std::equal(list.begin(), list.end(), now.begin(), now.end(), same))
        return true;
    if (!GiveList(fd, list))
        return false;
    // Where the file system took no list, the mode lets the folder's group
    // in as far as the file's group may.
    if (folderGroup || !ReadAccessList(fd).empty())
        return true;
    return ::fchmod(fd, S_IRUSR | S_IWUSR | (group | others) << 3 | others) == 0 || CannotBeGiven(errno);
}

int OpenForAccess(const std::string& path)
{
    // Only named: no open of the file itself, which a share would see.
    return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

bool GiveFolderAccess(const std::string& path, const std::string& folder, const std::string& like)
{
    if (InjectedFault(EFileOp::access, path))
        return false;
    const int fd = OpenStagedFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int likeFd = like.empty() ? -1 : OpenForAccess(like);
    int error = fd < 0 || folderFd < 0 || (!like.empty() && likeFd < 0) ? errno : 0;
    struct stat st;
    if (!error && ::fstat(fd, &st) != 0)
        error = errno;
    else if (!error && !S_ISREG(st.st_mode))
        error = EINVAL;
    if (!error && !(likeFd >= 0 ? GiveAccessOf(fd, likeFd, EAccessFit::letIn) : GiveMadeAccess(fd, folderFd)))
        error = errno;
    for (const int open : {fd, folderFd, likeFd})
        if (open >= 0)
            ::close(open);
    errno = error;
    return error == 0;
}

bool CopyFileData(const std::string& from, const std::string& to)
{
    // The bytes, then the access where it can be had: a file system
    // refusing it (FAT through FUSE: fchmod fails) copies all the same.
    const CAt source = At(from), copy = At(to);
    const int in = ::openat(source.dir, source.name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | (source.held ? O_NOFOLLOW : 0));
    if (in < 0)
        return false;
    struct stat st;
    const int statError = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (statError) {
        ::close(in);
        errno = statError;
        return false;
    }
    const int out = ::openat(copy.dir, copy.name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += ok ? put : 0;
        }
    }
    int error = ok ? 0 : errno;
    if (ok && !GiveAccessOf(out, in, EAccessFit::letIn)) {
        // Kept as made: the bytes are what the copy is for.
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlinkat(copy.dir, copy.name.c_str(), 0);
        errno = error ? error : EIO;
    }
    return ok;
}

bool LinkOrCopy(const std::string& from, const std::string& to)
{
    if (InjectedFault(EFileOp::link, from, to))
        return false;
    const CAt a = At(from), b = At(to);
    return ::linkat(a.dir, a.name.c_str(), b.dir, b.name.c_str(), 0) == 0 || CopyFileData(from, to);
}

bool RemoveDataFile(const std::string& path)
{
    if (InjectedFault(EFileOp::unlink, path))
        return false;
    const CAt at = At(path);
    if (::unlinkat(at.dir, at.name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    struct stat st;
    if (::fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return false;
    // Made writable through a descriptor of the file itself: a link put in
    // its place meanwhile is never followed, and a file with another link
    // (someone else's too) is never re-moded.
    const int fd = S_ISLNK(st.st_mode)
                       ? -1
                       : ::openat(at.dir, at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
            // Removed all the same where the directory lets it.
        }
        ::close(fd);
    }
    return ::unlinkat(at.dir, at.name.c_str(), 0) == 0 || errno == ENOENT;
}

bool IsOwnFileName(const std::string& name, const std::function<bool(const std::string& name)>& ours)
{
    // A Mac's companion ("._NAME") of a file of the writer's goes with it.
    const std::string file = name.starts_with("._") ? name.substr(2) : name;
    return IsTemporaryName(file) || ours(file);
}

namespace {
// One thread of the process that closes the descriptors sent to it through
// a pipe, one after another: the last close of an unlinked file frees its
// room. Started by the first file handed to it; once started it does
// nothing but read and close, so that it holds no lock a forked child could
// need. A child of a fork closes its copies of the pipe's ends as it starts
// (else the thread's read, and so the parent's exit, would wait for the
// child's end) and, like a process where the thread could not start, closes
// its files itself. It ends with the process: at exit the pipe's end is
// closed, the thread closes what is left in it and is joined, so nothing
// of it stays for a memory checker to find. The object itself is never
// destroyed; a removal after the exit's stop closes its files itself.
class CCloser {
public:
    static CCloser& Get()
    {
        static CCloser closer;
        return closer;
    }
    void Close(const std::vector<int>& fds)
    {
        for (const int fd : fds)
            if (m_owner.load() != ::getpid() ||
                ::write(m_pipe[1], &fd, sizeof fd) != static_cast<ssize_t>(sizeof fd))
                ::close(fd);
    }

private:
    CCloser()
    {
        // Before the pipe is made: no child of a fork holds it.
        s_self = this;
        ::pthread_atfork(nullptr, nullptr, &CCloser::ClosePipe);
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            return;
        if (::pthread_create(&m_thread, nullptr, &CCloser::Run, this) != 0) {
            ClosePipe();
            return;
        }
        // Its start is over (what it makes for itself is made) before any fork.
        while (!m_started.load())
            std::this_thread::yield();
        m_owner.store(::getpid());
        std::atexit(&CCloser::Stop);
    }
    // In a forked child (the pipe is its parent's thread's), and where the
    // thread could not start: closes the pipe's ends.
    static void ClosePipe()
    {
        for (int& fd : s_self->m_pipe)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
    }
    static void* Run(void* self)
    {
        auto& closer = *static_cast<CCloser*>(self);
        closer.m_started.store(true);
        for (;;) {
            int fd = -1;
            const ssize_t n = ::read(closer.m_pipe[0], &fd, sizeof fd);
            if (n == static_cast<ssize_t>(sizeof fd))
                ::close(fd);
            else if (n >= 0 || errno != EINTR)
                return nullptr;
        }
    }
    static void Stop()
    {
        CCloser& closer = Get();
        // A forked child has no such thread: it is its parent's.
        if (closer.m_owner.exchange(-1) != ::getpid())
            return;
        ::close(closer.m_pipe[1]);
        ::pthread_join(closer.m_thread, nullptr);
        ::close(closer.m_pipe[0]);
    }

    static inline CCloser* s_self = nullptr;  // once made
    int m_pipe[2] = {-1, -1};
    pthread_t m_thread = {};
    std::atomic<bool> m_started{false};
    std::atomic<pid_t> m_owner{-1};
};
}  // namespace

const char* const kOwnFolderMark = ".~made by this program.tmp";

namespace {
// The mark last: a removal stopped part way leaves a folder that is still
// known as the writer's.
void MarkLast(std::vector<CFolderEntry>& entries)
{
    std::stable_partition(entries.begin(), entries.end(),
                          [](const CFolderEntry& entry) { return entry.name != kOwnFolderMark; });
}
}  // namespace

namespace {
// The folder at path, held: the held one where it is, else opened without
// following a link (own). -1 with errno where it cannot be.
int HeldOrOpened(const std::string& path, CHeldFolder& own)
{
    const int held = HeldFolderFd(path);
    if (held >= 0)
        return held;
    return own.Hold(path) ? own.Fd() : -1;
}

// Removes the held folder's name where it still stands for it; an empty
// folder of someone else's put there meanwhile would be removed too, which
// harms nothing.
bool RemoveHeldName(int fd, const std::string& path)
{
    const CAt at = At(path);
    if (!FolderAt(fd, at.dir, at.name)) {
        s_heldChanges.fetch_add(1);
        errno = ESTALE;
        return false;
    }
    return ::unlinkat(at.dir, at.name.c_str(), AT_REMOVEDIR) == 0;
}

// Empties a held folder (path names it for the seams): its files, and its
// folders, each held as it is opened.
bool RemoveHeldContents(int fd, const std::string& path)
{
    std::vector<CFolderEntry> entries;
    if (!ListFolderFd(fd, path, entries, false))
        return false;
    MarkLast(entries);
    bool removed = true;
    for (const auto& entry : entries) {
        if (entry.type != S_IFDIR) {
            removed = (::unlinkat(fd, entry.name.c_str(), 0) == 0 || errno == ENOENT) && removed;
            continue;
        }
        const int inner = ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        removed = inner >= 0 && RemoveHeldContents(inner, path + "/" + entry.name) &&
                  ::unlinkat(fd, entry.name.c_str(), AT_REMOVEDIR) == 0 && removed;
        if (inner >= 0)
            ::close(inner);
    }
    return removed;
}
}  // namespace

bool PutOwnMark(int folderFd)
{
    const int fd =
        ::openat(folderFd, kOwnFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    return errno == EEXIST && CarriesOwnMark(folderFd);
}

bool CarriesOwnMark(int folderFd)
{
    struct stat mark;
    return ::fstatat(folderFd, kOwnFolderMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
           mark.st_nlink == 1;
}

bool SetOwnMark(const std::string& folder, bool on)
{
    CHeldFolder own;
    const int fd = HeldOrOpened(folder, own);
    if (fd < 0)
        return false;
    if (on)
        return PutOwnMark(fd);
    return ::unlinkat(fd, kOwnFolderMark, 0) == 0 || errno == ENOENT;
}

bool RemoveOwnFolder(const std::string& path, const std::function<bool(const std::string& name)>& ours,
                     bool freeLater)
{
    if (InjectedFault(EFileOp::remove, path))
        return false;
    CHeldFolder own;
    const int fd = HeldOrOpened(path, own);
    if (fd < 0)
        return false;
    std::vector<CFolderEntry> entries;
    if (!ListFolderFd(fd, path, entries))
        return false;
    for (const auto& entry : entries)
        if (entry.type != S_IFREG || !IsOwnFileName(entry.name, ours)) {
            errno = ENOTEMPTY;
            return false;
        }
    MarkLast(entries);
    // With freeLater, each file is held open while its name goes.
    std::vector<int> held;
    bool removed = true;
    for (const auto& entry : entries) {
        int file = freeLater ? ::openat(fd, entry.name.c_str(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)
                             : -1;
        struct stat st;
        if (file >= 0 && (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(file);
            file = -1;
        }
        if (::unlinkat(fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) {
            const int error = errno;
            if (file >= 0)
                ::close(file);
            errno = error;
            removed = false;
            break;
        }
        if (file >= 0)
            held.push_back(file);
    }
    removed = removed && RemoveHeldName(fd, path);
    const int error = errno;
    if (!held.empty())
        CCloser::Get().Close(held);
    errno = error;
    return removed;
}

bool RemoveTree(const std::string& path)
{
    if (InjectedFault(EFileOp::remove, path))
        return false;
    return RemoveHeldTree(path);
}

bool RemoveHeldTree(const std::string& path) noexcept
{
    CHeldFolder own;
    const int fd = HeldOrOpened(path, own);
    if (fd < 0)
        return errno == ENOENT;
    return RemoveHeldContents(fd, path) && RemoveHeldName(fd, path);
}

bool SyncToDisk(const std::string& path)
{
    if (InjectedFault(EFileOp::sync, path))
        return false;
    const int held = HeldFolderFd(path);
    const CAt at = At(path);
    const int fd = held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0)
                             : ::openat(at.dir, at.name.c_str(),
                                        O_RDONLY | O_CLOEXEC | (at.held ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncOpenFile(int fd, const std::string& path)
{
    if (InjectedFault(EFileOp::sync, path))
        return false;
    return ::fsync(fd) == 0;
}

bool SyncFolderFiles(const std::string& folder)
{
    std::vector<CFolderEntry> entries;
    bool ok = ListEntries(folder, entries);
    // The writer's mark holds nothing: the folder's flush keeps its name.
    for (const auto& entry : entries)
        if (entry.type == S_IFREG && entry.name != kOwnFolderMark)
            ok = ok && SyncToDisk(folder + "/" + entry.name);
    return ok && SyncToDisk(folder);
}

bool MakeEmptyFile(const std::string& path)
{
    if (InjectedFault(EFileOp::make, path))
        return false;
    const CAt at = At(path);
    const int fd =
        ::openat(at.dir, at.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 && ::close(fd) == 0;
}

std::string TemporaryIn(const std::string& folder, const std::string& stem)
{
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%ld-%u.tmp", static_cast<long>(::getpid()),
                  s_counter.fetch_add(1) + 1);
    return JoinPath(folder, ".~" + stem + suffix);
}

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryPathFor(const std::string& target)
{
    const std::string path = StripSlash(target);
    return TemporaryIn(FolderOfPath(path), path.substr(path.find_last_of('/') + 1));
}

bool IsTemporaryName(const std::string& name)
{
    return name.size() >= 6 && name.compare(0, 2, ".~") == 0 &&
           ::strncasecmp(name.c_str() + name.size() - 4, ".tmp", 4) == 0;
}

long TemporaryOwner(const std::string& name, std::string& stem)
{
    if (!IsTemporaryName(name))
        return 0;
    const std::string rest = name.substr(2, name.size() - 6);
    const auto digitsAfter = [&rest](std::size_t dash, std::size_t end) {
        return dash != std::string::npos && dash + 1 < end &&
               std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(dash) + 1,
                           rest.begin() + static_cast<std::ptrdiff_t>(end),
                           [](unsigned char c) { return std::isdigit(c); });
    };
    const std::size_t counter = rest.rfind('-');
    if (!digitsAfter(counter, rest.size()) || counter == 0)
        return 0;
    const std::size_t pid = rest.rfind('-', counter - 1);
    if (!digitsAfter(pid, counter))
        return 0;
    stem = rest.substr(0, pid);
    return std::strtol(rest.c_str() + pid + 1, nullptr, 10);
}

std::string MakeTemporaryFolder(const std::string& folder, const std::string& stem, int& error,
                                CHeldFolder* held)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryIn(folder, stem);
        if (InjectedFault(EFileOp::make, candidate) == 0 && ::mkdir(candidate.c_str(), 0700) == 0) {
            // Held at once, and found to be the folder made by what it is:
            // empty, and still the folder at its name (another folder put
            // there at that instant is left alone). Not by its owner: a
            // file system may show any owner it likes (FAT through FUSE, a
            // share without id mapping). It gets the writer's mark
            // through its descriptor.
            if (held) {
                std::vector<CFolderEntry> entries;
                if (!held->Hold(candidate) || !ListEntries(candidate, entries) || !entries.empty() ||
                    !held->IsAt(candidate)) {
                    held->Release();
                    s_heldChanges.fetch_add(1);
                    error = ESTALE;
                    return {};
                }
                if (!PutOwnMark(held->Fd())) {
                    error = errno;
                    RemoveHeldName(held->Fd(), candidate);
                    held->Release();
                    return {};
                }
            }
            HoldTemporary(candidate);
            return candidate;
        }
        error = errno;
        if (error != EEXIST)
            return {};
    }
    return {};
}

void HoldTemporary(const std::string& path)
{
    Mark(Held(), path, true);
}

void ReleaseTemporary(const std::string& path)
{
    Mark(Held(), path, false);
}

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& stem, bool isFolder)>& ours,
                            const std::function<bool(const std::string& name)>& holds)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    ListFolderEntries(folder, entries, ec);  // what could be read; the rest waits for the next save
    for (const auto& entry : entries) {
        std::string stem;
        const long pid = TemporaryOwner(entry.path().filename().string(), stem);
        if (!IsStale(entry.path().string(), pid))
            continue;
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if (!isFolder && !(entry.is_regular_file(typeError) && !entry.is_symlink(typeError)))
            continue;
        if (!ours(stem, isFolder))
            continue;
        // A folder only where it carries the writer's mark: a name alone
        // is anyone's to give.
        CHeldFolder held;
        if (isFolder && held.Hold(entry.path().string()) && CarriesOwnMark(held.Fd()))
            RemoveOwnFolder(entry.path().string(), holds);
        else if (!isFolder)
            fs::remove(entry.path(), typeError);
    }
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string path = StripSlash(target);
    // A stage is a folder this process made empty and writes alone, under
    // the target's lock: nothing of another writer's lies in it, and one
    // scan for each of its files would list it again and again.
    if (IsStage(FolderOfPath(path)))
        return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    RemoveStaleTemporaries(
        FolderOfPath(path),
        [&name](const std::string& stem, bool isFolder) { return !isFolder && stem == name; },
        [](const std::string&) { return false; });
}

void MarkStage(const std::string& folder, bool stage)
{
    Mark(Stages(), folder, stage);
}

bool IsStage(const std::string& folder)
{
    return Marked(Stages(), folder);
}
