#include "platform/core/FolderIdentity.h"

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

#include "platform/core/FolderLock.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
// Whether the file system of fd numbers its files as it reads them in
// (statfs f_type: FAT, exFAT, FUSE), not as they are stored.
bool MakesUpInodes(int fd)
{
    constexpr std::uint32_t kMadeUp[] = {0x4D44, 0x2011BAB0, 0x65735546};
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    for (const std::uint32_t type : kMadeUp)
        if (static_cast<std::uint32_t>(fs.f_type) == type)
            return true;
    return false;
}
// The path a descriptor's folder stands at now, as the kernel keeps it;
// empty where it is gone.
std::string PathOfFd(int fd)
{
    std::error_code ec;
    const std::string at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    return ec || at.empty() || at.front() != '/' || at.ends_with(" (deleted)") ? std::string() : at;
}

// Where a path leads, the folder there opened, and the folder its last
// part is an entry of (O_PATH).
struct CResolved {
    std::string path;
    int fd = -1;
    int above = -1;
};

// The folders above path's last part are opened once, by the kernel (a
// link among them followed), and where that folder stands read back from
// its descriptor; the last part is then one entry of it: a link there is
// followed to where it points (as often as a lookup of the kernel would),
// a folder opened without following one.
CResolved Resolve(const std::string& path, int links)
{
    constexpr int kMostLinks = 40;
    CResolved found{path};
    const std::size_t slash = path.rfind('/');
    const std::string above = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const bool plainName = !name.empty() && name != "." && name != "..";
    const int dir = ::open((plainName ? above : path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string at = dir >= 0 ? PathOfFd(dir) : std::string();
    if (at.empty() || !plainName) {
        // The root, or a path ending in "." or "..": the folder opened is it.
        if (!at.empty())
            found = {at, ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (dir >= 0)
            ::close(dir);
        return found;
    }
    found.path = at == "/" ? "/" + name : at + "/" + name;
    struct stat st;
    if (links < kMostLinks && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t size = ::readlinkat(dir, name.c_str(), target.data(), target.size());
        ::close(dir);
        if (size <= 0 || static_cast<std::size_t>(size) >= target.size())
            return found;
        target.resize(static_cast<std::size_t>(size));
        return Resolve(StripSlash(target.front() == '/'
                                      ? target
                                      : found.path.substr(0, found.path.size() - name.size()) + target),
                       links + 1);
    }
    found.fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    found.above = dir;
    return found;
}
}  // namespace

CFolderIdentity CFolderIdentity::Take(const std::string& path)
{
    CFolderIdentity id;
    id.m_strPath = StripSlash(path);
    id.m_strResolved = id.m_strPath;
    if (id.m_strPath.empty() || id.m_strPath.front() != '/')
        return id;
    // A folder this process holds (a stage read back) is taken through its
    // descriptor, never resolved by the names it stands under.
    if (id.m_strPath.rfind("/proc/self/fd/", 0) == 0) {
        const int fd = ::open(id.m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            id.TakeFolder(fd);
            ::close(fd);
        }
        return id;
    }
    // A link (or a path below one) leads where it points.
    const CResolved resolved = Resolve(id.m_strPath, 0);
    id.m_strResolved = resolved.path;
    id.m_bThroughLink = id.m_strResolved != StripSlash(fs::path(id.m_strPath).lexically_normal().string());
    if (resolved.above >= 0)
        id.m_above = std::make_shared<const CHeldAbove>(resolved.above);
    if (resolved.fd >= 0) {
        id.TakeFolder(resolved.fd);
        ::close(resolved.fd);
    }
    return id;
}

CFolderIdentity CFolderIdentity::Now(int fd) const
{
    CFolderIdentity id;
    id.m_strPath = m_strPath;
    id.m_strResolved = m_strResolved;
    id.m_bThroughLink = m_bThroughLink;
    id.m_above = m_above;
    id.TakeFolder(fd);
    return id;
}

CFolderIdentity::CHeldAbove::~CHeldAbove()
{
    ::close(fd);
}

bool CFolderIdentity::AboveStandsAsTaken() const
{
    const std::size_t slash = m_strResolved.rfind('/');
    return m_above && slash != std::string::npos &&
           PathOfFd(m_above->fd) == (slash == 0 ? "/" : m_strResolved.substr(0, slash));
}

void CFolderIdentity::TakeFolder(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    m_bKnown = true;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_owner = st.st_uid;
    m_bMadeUpInodes = MakesUpInodes(fd);
    struct stat lock;
    if (::fstatat(fd, kLockFileName, &lock, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lock.st_mode)) {
        m_bLockFile = true;
        m_lockDevice = lock.st_dev;
        m_lockInode = lock.st_ino;
    }
}

bool CFolderIdentity::LeadsAsBefore(const CFolderIdentity& now) const
{
    return now.m_strResolved == m_strResolved && now.m_bThroughLink == m_bThroughLink;
}

bool CFolderIdentity::IsFolder(int fd) const
{
    struct stat st;
    if (!m_bKnown || ::fstat(fd, &st) != 0)
        return false;
    if (st.st_dev == m_device && st.st_ino == m_inode)
        return true;
    if (st.st_uid == m_owner && m_bMadeUpInodes && MakesUpInodes(fd))
        return true;
    struct stat lock;
    return m_bLockFile && st.st_uid == m_owner &&
           ::fstatat(fd, kLockFileName, &lock, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lock.st_mode) &&
           lock.st_dev == m_lockDevice && lock.st_ino == m_lockInode;
}

bool CFolderIdentity::IsOwnedAlike(int fd) const
{
    struct stat st;
    return !m_bKnown || (::fstat(fd, &st) == 0 && st.st_uid == m_owner);
}
