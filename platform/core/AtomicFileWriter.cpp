#include "platform/core/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::atomic<unsigned> s_counter{0};
}  // namespace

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
    // A hidden name that no listing of data files takes for one of them.
    const std::size_t slash = m_strTarget.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_strTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_strTarget : m_strTarget.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "-%ld-%u.tmp", static_cast<long>(::getpid()),
                      s_counter.fetch_add(1) + 1);
        const std::string candidate = folder + ".~" + name + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_strTemp = candidate;
            struct stat st;
            if (::stat(m_strTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(m_fd, st.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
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
            m_bFailed = true;
            return false;
        }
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
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed || ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
        return false;
    }
    m_strTemp.clear();
    SyncFolder(FolderOf(m_strTarget));
    return true;
}

void CAtomicFileWriter::Abandon() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t count)
{
    CAtomicFileWriter writer(path);
    return writer.Open() && writer.Write(data, count) && writer.Commit();
}
