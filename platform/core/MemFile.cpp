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

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

CMemFile::Stamp CMemFile::StampOf(const struct stat& st)
{
    Stamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = Nanoseconds(st.st_mtim);
    stamp.changed = Nanoseconds(st.st_ctim);
    return stamp;
}

CMemFile::~CMemFile()
{
    CMemFile::Abort();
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
    // The stamp is taken before the bytes are read, so that a change made
    // while reading shows as a later stamp.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return fail(errno);
    const Stamp stamp = StampOf(st);

    // Read up to the size found, then on until the end in case it grew.
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::unique_ptr<unsigned char[]> data;
    if (capacity > 0)
        data = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            unsigned char probe[4096];
            const ssize_t n = ::read(file.fd, probe, sizeof probe);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            if (n == 0)
                break;
            const std::size_t grown = std::max(capacity * 2, capacity + sizeof probe);
            auto bigger = std::make_unique_for_overwrite<unsigned char[]>(grown);
            if (size > 0)
                std::memcpy(bigger.get(), data.get(), size);
            std::memcpy(bigger.get() + size, probe, static_cast<std::size_t>(n));
            data = std::move(bigger);
            capacity = grown;
            size += static_cast<std::size_t>(n);
            continue;
        }
        const ssize_t n = ::read(file.fd, data.get() + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    m_data = std::move(data);
    m_size = size;
    m_pos = 0;
    m_stamp = stamp;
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
    m_data.reset();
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
    const unsigned char* from = count > 0 ? m_data.get() + m_pos : nullptr;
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

bool CMemFile::IsUnchanged() const
{
    if (!m_bOpen)
        return false;
    struct stat st {};
    if (::stat(m_strPath.c_str(), &st) != 0)
        return false;
    return StampOf(st) == m_stamp && m_stamp.size == m_size;
}
