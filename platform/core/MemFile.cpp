#include "platform/core/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes a descriptor on every way out, keeping errno.
struct CDescriptor {
    int fd;
    ~CDescriptor()
    {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
    }
};
}  // namespace

void CMemFile::Reserve(std::size_t size, std::size_t keep)
{
    if (size <= m_capacity)
        return;
    auto bigger = std::make_unique_for_overwrite<unsigned char[]>(size);
    if (keep > 0)
        std::memcpy(bigger.get(), m_data.get(), keep);
    m_data = std::move(bigger);
    m_capacity = size;
}

bool CMemFile::Open(const std::string& path, CFileException::Cause* cause)
{
    Abort();
    const auto fail = [cause](int err) {
        if (cause)
            *cause = CauseFromErrno(err);
        return false;
    };
    CDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return fail(errno);
    // Up to the size found, then on until the end in case the file grew:
    // the bytes are what reading the file to its end gives.
    Reserve(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == m_capacity)
            Reserve(std::max<std::size_t>(m_capacity * 2, 4096), size);
        const ssize_t n = ::read(file.fd, m_data.get() + size, m_capacity - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    m_size = size;
    m_pos = 0;
    m_strPath = path;
    m_bOpen = true;
    return true;
}

void CMemFile::Close()
{
    Abort();
}

void CMemFile::Abort() noexcept
{
    m_size = 0;
    m_pos = 0;
    m_bOpen = false;
}

std::size_t CMemFile::Read(void* buffer, std::size_t count)
{
    const unsigned char* from = ReadInPlace(count);
    if (count > 0)
        std::memcpy(buffer, from, count);
    return count;
}

const unsigned char* CMemFile::ReadInPlace(std::size_t& count)
{
    if (!m_bOpen)
        Fail(CFileException::generic);
    const std::size_t available = m_pos < m_size ? m_size - m_pos : 0;
    count = std::min(count, available);
    const unsigned char* from = count > 0 ? m_data.get() + m_pos : m_data.get();
    m_pos += count;
    return from;
}

void CMemFile::Write(const void*, std::size_t)
{
    Fail(m_bOpen ? CFileException::accessDenied : CFileException::generic);
}

std::uint64_t CMemFile::Seek(std::int64_t offset, SeekPosition from)
{
    if (!m_bOpen)
        Fail(CFileException::badPath);
    std::int64_t base = 0;
    if (from == current)
        base = static_cast<std::int64_t>(m_pos);
    else if (from == end)
        base = static_cast<std::int64_t>(m_size);
    // As on a disk file: before the start fails, past the end is allowed.
    if (offset < 0 && base + offset < 0)
        Fail(CFileException::badPath);
    m_pos = static_cast<std::size_t>(base + offset);
    return m_pos;
}

std::uint64_t CMemFile::GetPosition() const
{
    if (!m_bOpen)
        Fail(CFileException::generic);
    return m_pos;
}

std::uint64_t CMemFile::GetLength() const
{
    if (!m_bOpen)
        Fail(CFileException::generic);
    return m_size;
}
