#include "platform/core/FolderIdentity.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
std::mutex s_faultMutex;
FolderIdentityFaultHook s_fault;

// The open of the folder above a path, asked of the seam first.
int OpenAbove(const std::string& above)
{
    {
        const std::lock_guard<std::mutex> lock(s_faultMutex);
        if (const int error = s_fault ? s_fault(above) : 0) {
            errno = error;
            return -1;
        }
    }
    return ::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    int error = 0;  // a look that failed: what stands there is not known
};

// Whether an open's or a look's errno says only that no folder stands there.
int LookError(int error)
{
    return error == ENOENT || error == ENOTDIR ? 0 : error;
}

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
    const int dir = OpenAbove(plainName ? above : path);
    std::error_code ec;
    found.error = dir < 0 ? LookError(errno) : 0;
    const std::string at = dir >= 0 ? PathOfFd(dir) : std::string();
    // A folder above removed since it was opened is no place.
    if (dir >= 0 && at.empty() &&
        fs::read_symlink("/proc/self/fd/" + std::to_string(dir), ec).string().ends_with(" (deleted)"))
        found.error = ENOENT;
    if (at.empty() || !plainName) {
        // The root, or a path ending in "." or "..": the folder opened is it.
        if (!at.empty())
            found = {at, ::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (dir >= 0)
            ::close(dir);
        return found;
    }
    found.path = at == "/" ? "/" + name : at + "/" + name;
    struct stat st;
    const bool looked = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked && LookError(errno)) {
        found.error = errno;
        ::close(dir);
        return found;
    }
    if (links < kMostLinks && looked && S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t size = ::readlinkat(dir, name.c_str(), target.data(), target.size());
        found.error = size < 0 ? errno : 0;
        ::close(dir);
        if (size <= 0 || static_cast<std::size_t>(size) >= target.size())
            return found;
        target.resize(static_cast<std::size_t>(size));
        return Resolve(StripSlash(target.front() == '/'
                                      ? target
                                      : found.path.substr(0, found.path.size() - name.size()) + target),
                       links + 1);
    }
    found.fd = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    found.error = found.fd < 0 ? LookError(errno) : 0;
    found.above = dir;
    return found;
}
}  // namespace

FolderIdentityFaultHook SetFolderIdentityFault(FolderIdentityFaultHook hook)
{
    const std::lock_guard<std::mutex> lock(s_faultMutex);
    return std::exchange(s_fault, std::move(hook));
}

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
        const int fd = ::open(id.m_strPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        id.m_nError = fd < 0 ? LookError(errno) : 0;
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
    id.m_nError = resolved.error;
    if (resolved.above >= 0)
        id.m_above = std::make_shared<const CHeld>(resolved.above);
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

CFolderIdentity::CHeld::~CHeld()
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
    // Held anew: the copies and this identity keep the folder, and so its
    // inode and number, for their life.
    struct stat st;
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0 || ::fstat(held, &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_nError = held < 0 ? errno : S_ISDIR(st.st_mode) ? errno : ENOTDIR;
        if (held >= 0)
            ::close(held);
        return;
    }
    m_nError = 0;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_folder = std::make_shared<const CHeld>(held);
}

bool CFolderIdentity::LeadsAsBefore(const CFolderIdentity& now) const
{
    return now.m_strResolved == m_strResolved && now.m_bThroughLink == m_bThroughLink;
}

bool CFolderIdentity::IsFolder(int fd) const
{
    struct stat st;
    return m_folder && ::fstat(fd, &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

bool CFolderIdentity::MakeFolder()
{
    const std::size_t slash = m_strResolved.rfind('/');
    if (m_folder || m_nError != 0 || !m_above || slash == std::string::npos) {
        errno = m_folder ? EEXIST : m_nError != 0 ? m_nError : EINVAL;
        return false;
    }
    // Made and held as one entry of the folder above, and found to be the
    // one made by what it is: empty (a folder renamed over it at that
    // instant holds at least what its owner put there, or is refused).
    const std::string name = m_strResolved.substr(slash + 1);
    if (::mkdirat(m_above->fd, name.c_str(), 0777) != 0)
        return false;
    CHeldFolder made;
    std::vector<CFolderEntry> entries;
    if (!made.HoldUnlisted({m_above->fd, name, m_strResolved, true}) || !ListEntries(made, entries))
        return false;
    if (!entries.empty()) {
        errno = EEXIST;
        return false;
    }
    TakeFolder(made.Fd());
    return IsKnown();
}
