#include "platform/core/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/FileReadFault.h"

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

// File times come from a clock that advances in ticks of up to 10 ms: a
// file changed again within the tick of its last change keeps its times.
// Bytes read within that distance of the file's last change are not
// trusted to be its last version.
constexpr std::int64_t kTimeTickNs = 20'000'000;

bool IsRecent(const timespec& t, const timespec& now)
{
    const std::int64_t ns = (static_cast<std::int64_t>(now.tv_sec) - t.tv_sec) * 1'000'000'000 +
                            (static_cast<std::int64_t>(now.tv_nsec) - t.tv_nsec);
    return ns < kTimeTickNs;
}
}  // namespace

CMemFile::CIdentity CMemFile::IdentityOf(const struct stat& st)
{
    CIdentity id;
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    id.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    return id;
}

void CMemFile::Reserve(std::size_t size, std::size_t keep)
{
    if (size <= m_capacity && m_data.use_count() <= 1)
        return;
    size = std::max(size, keep);
    std::shared_ptr<unsigned char> bigger(MakeBulkBytes(size).release(), CBulkDelete{size});
    if (keep > 0)
        std::memcpy(bigger.get(), m_data.get(), keep);
    m_data = std::move(bigger);
    m_capacity = size;
}

bool CMemFile::Open(const std::string& path, CFileException::Cause* cause)
{
    return OpenFile(path, cause, true);
}

bool CMemFile::OpenListed(const std::string& path, CFileException::Cause* cause)
{
    return OpenFile(path, cause, false);
}

bool CMemFile::OpenFile(const std::string& path, CFileException::Cause* cause, bool lookFirst)
{
    Abort();
    m_bKept = false;
    m_resultKey.clear();
    const auto fail = [cause](int err) {
        if (cause)
            *cause = CauseFromErrno(err);
        return false;
    };
    const auto refuse = [cause] {
        if (cause)
            *cause = CFileException::invalidFile;
        return false;
    };
    if (const CBytesRead* served = CServeFilesRead::Find(path)) {
        if (served->size > m_nSizeLimit)
            return refuse();
        // Never written into: the room is shared while anyone else holds it.
        m_data = std::const_pointer_cast<unsigned char>(served->data);
        m_capacity = m_size = served->size;
        m_pos = 0;
        m_strPath = path;
        m_bOpen = true;
        m_strKeptPath.clear();
        m_nKept = 0;
        return true;
    }
    // Only a regular file is opened; should one turn into a pipe meanwhile,
    // the open does not wait for a writer.
    struct stat st {};
    if (lookFirst) {
        if (::stat(path.c_str(), &st) != 0)
            return fail(errno);
        if (!S_ISREG(st.st_mode))
            return refuse();
    }
    CDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return fail(errno);
    if (IsFileReadFaulted(path))
        return fail(EIO);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::fstat(file.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > m_nSizeLimit)
        return refuse();
    // Up to the size found, then on until the end in case the file grew:
    // the bytes are what reading the file to its end gives, up to the limit.
    // One byte more than found, so that the read that meets the end needs
    // no larger buffer.
    Reserve(static_cast<std::size_t>(st.st_size) + 1, 0);
    BulkMemory::Prefault(m_data.get(), static_cast<std::size_t>(st.st_size));
    std::size_t size = 0;
    for (;;) {
        if (size == m_capacity) {
            if (size > m_nSizeLimit)
                return refuse();
            Reserve(std::min(std::max<std::size_t>(m_capacity * 2, 4096), m_nSizeLimit + 1), size);
        }
        const ssize_t n = ::read(file.fd, m_data.get() + size, m_capacity - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
        // Short of the room, where the size found ends: the end, which a
        // read more would only confirm.
        if (size < m_capacity && size == static_cast<std::size_t>(st.st_size))
            break;
    }
    if (size > m_nSizeLimit)
        return refuse();
    m_size = size;
    m_pos = 0;
    m_strPath = path;
    m_bOpen = true;
    // Kept for Reopen only when the bytes are the whole file as found.
    m_identity = IdentityOf(st);
    m_strKeptPath = path;
    m_nKept = size;
    m_bKept = m_identity.size == size && !IsRecent(st.st_mtim, now) && !IsRecent(st.st_ctim, now);
    return true;
}

bool CMemFile::Reopen(CFileException::Cause* cause)
{
    if (m_strKeptPath.empty()) {
        if (cause)
            *cause = CFileException::fileNotFound;
        return false;
    }
    struct stat st {};
    if (m_bKept && ::stat(m_strKeptPath.c_str(), &st) == 0 && IdentityOf(st) == m_identity) {
        m_size = m_nKept;
        m_pos = 0;
        m_strPath = m_strKeptPath;
        m_bOpen = true;
        return true;
    }
    const std::string path = m_strKeptPath;
    return Open(path, cause);
}

void CMemFile::KeepResult(const void* key, std::size_t keyLength, int result)
{
    m_resultKey.assign(static_cast<const char*>(key), keyLength);
    m_nResult = result;
}

bool CMemFile::FindResult(const void* key, std::size_t keyLength, int& result) const
{
    if (m_resultKey.empty() || m_resultKey.size() != keyLength ||
        std::memcmp(m_resultKey.data(), key, keyLength) != 0)
        return false;
    result = m_nResult;
    return true;
}

void CMemFile::Release()
{
    Abort();
    m_data.reset();
    m_capacity = 0;
    m_nKept = 0;
    m_bKept = false;
    m_resultKey.clear();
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

namespace {
thread_local const CServeFilesRead* t_served = nullptr;
}  // namespace

CServeFilesRead::CServeFilesRead(std::string folder, const CFilesRead& files)
    : m_strFolder(std::move(folder)), m_files(files)
{
    while (m_strFolder.size() > 1 && m_strFolder.back() == '/')
        m_strFolder.pop_back();
    t_served = this;
}

CServeFilesRead::~CServeFilesRead()
{
    t_served = nullptr;
}

const CBytesRead* CServeFilesRead::Find(const std::string& path)
{
    const CServeFilesRead* served = t_served;
    const std::size_t slash = path.find_last_of('/');
    if (!served || slash == std::string::npos || path.compare(0, slash, served->m_strFolder) != 0 ||
        slash != served->m_strFolder.size())
        return nullptr;
    const auto it = served->m_files.find(path.substr(slash + 1));
    return it == served->m_files.end() ? nullptr : &it->second;
}

bool FileHoldsBytes(const std::string& path, const unsigned char* data, std::size_t size)
{
    CDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    if (file.fd < 0 || IsFileReadFaulted(path) || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != size)
        return false;
    // One byte more than the rest: a file grown since shows at once.
    constexpr std::size_t kPiece = 64 * 1024;
    std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece + 1]);
    std::size_t at = 0;
    for (;;) {
        const std::size_t want = std::min(kPiece, size - at) + 1;
        const ssize_t n = ::read(file.fd, piece.get(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 && at == size;
        const auto got = static_cast<std::size_t>(n);
        if (got > size - at || std::memcmp(piece.get(), data + at, got) != 0)
            return false;
        at += got;
    }
}
