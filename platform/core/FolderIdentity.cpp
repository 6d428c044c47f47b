#include "platform/core/FolderIdentity.h"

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
    const bool held = id.m_strPath.rfind("/proc/self/fd/", 0) == 0;
    // A link (or a path below one) leads where it points.
    std::error_code ec;
    const fs::path resolved = held ? fs::path() : fs::weakly_canonical(id.m_strPath, ec);
    if (!ec && !resolved.empty())
        id.m_strResolved = StripSlash(resolved.string());
    id.m_bThroughLink = id.m_strResolved != StripSlash(fs::path(id.m_strPath).lexically_normal().string());
    const int fd =
        ::open(id.m_strResolved.c_str(), O_RDONLY | O_DIRECTORY | (held ? 0 : O_NOFOLLOW) | O_CLOEXEC);
    if (fd >= 0) {
        id.TakeFolder(fd);
        ::close(fd);
    }
    return id;
}

CFolderIdentity CFolderIdentity::Now(int fd) const
{
    CFolderIdentity id;
    id.m_strPath = m_strPath;
    id.m_strResolved = m_strResolved;
    id.m_bThroughLink = m_bThroughLink;
    id.TakeFolder(fd);
    return id;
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
