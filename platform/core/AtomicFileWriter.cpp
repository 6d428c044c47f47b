/*
 * Replaces a file by writing a temporary and renaming it over the target. Open creates the
 * temporary, Write appends to it, and Commit flushes and closes it, then hands it to
 * PlaceTemporary, which CommitTemporary shares for files finished elsewhere. The descriptor and
 * temporary name are the state between calls; Abandon resets both, and runs from Open, a refused
 * Commit and the destructor.
 */
#include "platform/core/AtomicFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// A temporary file beside the target, created exclusively; empty when none
// could be made.
std::string CreateTemporary(const std::string& target, int& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryPathFor(target);
        // O_EXCL makes a name already taken fail with EEXIST, the one error that is retried; any
        // other ends the search at once.
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// CommitTemporary, for a temporary that is flushed already when synced.
bool PlaceTemporary(const std::string& temp, const std::string& target, bool synced)
{
    const std::string folder = FolderOfPath(target);
    const bool deferred = IsStage(folder);
    const bool ok =
        (deferred || ((synced || SyncToDisk(temp)) && SyncToDisk(folder))) && RenamePath(temp, target);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename has happened by now, so a failed folder sync is not reported: false would tell
    // the caller that the target is unchanged.
    if (deferred)
        NoteStagedFile(target);
    else
        SyncToDisk(folder);
    return true;
}
}  // namespace

bool CommitTemporary(const std::string& temp, const std::string& target)
{
    return PlaceTemporary(temp, target, false);
}

CAtomicFileWriter::CAtomicFileWriter(std::string targetPath) : m_strTarget(std::move(targetPath)) {}

CAtomicFileWriter::~CAtomicFileWriter()
{
    Abandon();
}

bool CAtomicFileWriter::Open()
{
    Abandon();
    m_bFailed = false;
    if (m_strTarget.empty() || m_strTarget.back() == '/')
        return false;
    RemoveStaleTemporaries(m_strTarget);
    int fd = -1;
    const std::string temp = CreateTemporary(m_strTarget, fd);
    if (temp.empty())
        return false;
    m_fd = fd;
    m_strTemp = temp;
    HoldTemporary(m_strTemp);
    struct stat st;
    // The mask drops the file type bits: 0100640 gives 0640. Unlike the mode passed to open,
    // fchmod is not narrowed by the umask.
    if (::stat(m_strTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool CAtomicFileWriter::Write(const void* data, std::size_t count)
{
    if (m_fd < 0 || m_bFailed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The failure sticks: later writes are refused and Commit abandons, so a file with a
            // gap never reaches the target.
            m_bFailed = true;
            return false;
        }
        // A write may be short: with 10 bytes asked and 4 taken, the loop goes on with the
        // remaining 6.
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFileWriter::Commit()
{
    if (m_fd < 0 || m_bFailed) {
        Abandon();
        return false;
    }
    // A file of a stage whose flushes are deferred is flushed at the stage's
    // commit; its writing to the disk starts now, beside the files after it.
    const bool stage = IsStage(FolderOfPath(m_strTarget));
#ifdef SYNC_FILE_RANGE_WRITE
    if (stage)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    const bool synced = stage || SyncOpenFile(m_fd, m_strTemp);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    // With the descriptor and name cleared, the destructor's Abandon finds nothing left to close
    // or unlink.
    const std::string temp = std::move(m_strTemp);
    m_strTemp.clear();
    const bool ok =
        synced && closed ? PlaceTemporary(temp, m_strTarget, true) : (::unlink(temp.c_str()), false);
    ReleaseTemporary(temp);
    return ok;
}

void CAtomicFileWriter::Abandon() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        ReleaseTemporary(m_strTemp);
        m_strTemp.clear();
    }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t count)
{
    CAtomicFileWriter writer(path);
    return writer.Open() && writer.Write(data, count) && writer.Commit();
}
