/*
 * Reads, writes and positions files through a C stdio stream and turns errno values into exception
 * causes. Open reports failure by its return value, while later operations throw. Failed writes,
 * flushes, closes and creating opens also leave the path and errno in a per-thread record.
 * Process-wide hooks can make reads or writes fail for chosen paths.
 */
#include "platform/core/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/FileOps.h"
#include "platform/core/FileReadFault.h"

CFileException::Cause CFile::CauseFromErrno(int err)
{
    switch (err) {
        case ENOENT:
            return CFileException::fileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return CFileException::accessDenied;
        case ENAMETOOLONG:
        case ENOTDIR:
        case EISDIR:
            return CFileException::badPath;
        case ENOSPC:
            return CFileException::diskFull;
        default:
            return CFileException::generic;
    }
}

CFile::CFile(const std::string& path, unsigned flags)
{
    CFileException::Cause cause = CFileException::none;
    if (!Open(path, flags, &cause))
        throw CFileException(cause, path);
}

CFile::~CFile()
{
    // A destructor must not throw, so an error while the last buffered bytes are written goes
    // unreported here. A writer that needs to know calls Close first.
    Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException::Cause* cause)
{
    Abort();
    const char* mode = "rb";
    const bool create = (flags & modeCreate) != 0;
    const bool keep = (flags & modeNoTruncate) != 0;
    // "r+b" needs an existing file and keeps its contents; the "w" modes create or truncate.
    // Truncation therefore happens only with modeCreate and without modeNoTruncate.
    if (flags & modeReadWrite)
        mode = create && !keep ? "w+b" : "r+b";
    else if (flags & modeWrite)
        mode = create && !keep ? "wb" : "r+b";
    std::FILE* fp = nullptr;
    if (!(flags & (modeWrite | modeReadWrite))) {
        // Reading: regular files only, so a pipe or a device in a data
        // file's place neither blocks the open nor reads without end.
        struct stat st {};
        // Checked before opening, since merely opening a device can have effects.
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (cause)
                *cause = CFileException::invalidFile;
            return false;
        }
        // O_NONBLOCK keeps the open from waiting for a writer if a pipe has taken the name since
        // the check.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (cause)
                *cause = CauseFromErrno(errno);
            return false;
        }
        // Checks again on the descriptor itself, because the name may have come to mean another
        // file since stat. Until fdopen succeeds the descriptor belongs to this function and must
        // be closed here.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(fp = ::fdopen(fd, "rb"))) {
            ::close(fd);
            if (cause)
                *cause = CFileException::invalidFile;
            return false;
        }
    } else if (create && !keep && IsTemporaryName(path.substr(path.find_last_of('/') + 1))) {
        // A writer's temporary is a new file: nothing under its name (a link
        // someone put there) is followed or truncated.
        const int fd = ::open(
            path.c_str(),
            O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | ((flags & modeReadWrite) ? O_RDWR : O_WRONLY), 0666);
        // With O_EXCL an existing name makes the open fail, so a leftover temporary has to be
        // removed before its name is used again.
        fp = fd < 0 ? nullptr : ::fdopen(fd, mode);
        if (fd >= 0 && !fp)
            ::close(fd);
    } else {
        fp = std::fopen(path.c_str(), mode);
    }
    // For create without truncation, "r+b" was tried first; only when the file is missing is it
    // made with a "w" mode, which would otherwise empty it.
    if (!fp && create && keep && errno == ENOENT)
        fp = std::fopen(path.c_str(), (flags & modeReadWrite) ? "w+b" : "wb");
    if (!fp) {
        // Saved at once, as the calls below may change errno.
        const int error = errno;
        if (create)
            NoteFileFailure(path, error);
        if (cause)
            *cause = CauseFromErrno(error);
        return false;
    }
    // Set only on success; after a failed Open the object is closed, because Abort has already
    // dropped any earlier stream.
    m_fp = fp;
    m_strPath = path;
    return true;
}

namespace {
thread_local CFileFailure t_lastFailure;
}  // namespace

void NoteFileFailure(const std::string& path, int error)
{
    t_lastFailure = {path, error};
}

CFileFailure LastFileFailure()
{
    return t_lastFailure;
}

void ClearFileFailure()
{
    t_lastFailure = {};
}

void CFile::Close()
{
    if (!m_fp)
        return;
    std::FILE* fp = m_fp;
    // Cleared before fclose, which ends the stream even when it fails; otherwise the destructor
    // would close it a second time.
    m_fp = nullptr;
    if (std::fclose(fp) != 0) {
        const int error = errno;
        NoteFileFailure(m_strPath, error);
        throw CFileException(CauseFromErrno(error), m_strPath);
    }
}

void CFile::Abort() noexcept
{
    if (m_fp) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
}

void CFile::Fail(CFileException::Cause cause) const
{
    throw CFileException(cause, m_strPath);
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    if (!m_fp)
        Fail(CFileException::generic);
    if (count == 0)
        return 0;
    if (IsFileReadFaulted(m_strPath))
        Fail(CFileException::generic);
    // A short count at the end of the file is no error: the caller compares the result with what
    // it asked for.
    const std::size_t n = std::fread(buffer, 1, count, m_fp);
    if (n < count && std::ferror(m_fp))
        Fail(CauseFromErrno(errno));
    return n;
}

namespace {
FileWriteFaultHook& WriteFault()
{
    static FileWriteFaultHook hook;
    return hook;
}
}  // namespace

FileWriteFaultHook SetFileWriteFault(FileWriteFaultHook hook)
{
    // Returns the previous hook so that the caller can put it back.
    return std::exchange(WriteFault(), std::move(hook));
}

namespace {
FileReadFaultHook& ReadFault()
{
    static FileReadFaultHook hook;
    return hook;
}
}  // namespace

FileReadFaultHook SetFileReadFault(FileReadFaultHook hook)
{
    return std::exchange(ReadFault(), std::move(hook));
}

bool IsFileReadFaulted(const std::string& path)
{
    return ReadFault() && ReadFault()(path);
}

void CFile::Write(const void* buffer, std::size_t count)
{
    if (!m_fp)
        Fail(CFileException::generic);
    if (count == 0)
        return;
    // An injected fault looks like a full disk: nothing is written, and the record and the
    // exception both say so.
    if (WriteFault() && WriteFault()(m_strPath)) {
        NoteFileFailure(m_strPath, ENOSPC);
        Fail(CFileException::diskFull);
    }
    // stdio buffers the bytes, so a full disk may show up only at a later Write, Flush or Close.
    if (std::fwrite(buffer, 1, count, m_fp) != count) {
        const int error = errno;
        NoteFileFailure(m_strPath, error);
        Fail(CauseFromErrno(error));
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    // Any failure to seek, a closed file included, is reported as badPath.
    if (!m_fp || fseeko(m_fp, static_cast<off_t>(offset), from) != 0)
        Fail(CFileException::badPath);
    return GetPosition();
}

std::uint64_t CFile::GetPosition() const
{
    if (!m_fp)
        Fail(CFileException::generic);
    const off_t pos = ftello(m_fp);
    if (pos < 0)
        Fail(CFileException::generic);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetLength() const
{
    if (!m_fp)
        Fail(CFileException::generic);
    const off_t pos = ftello(m_fp);
    if (pos < 0 || fseeko(m_fp, 0, SEEK_END) != 0)
        Fail(CFileException::generic);
    // The length is the position at the end. The old position is restored before len is checked,
    // so a failed ftello does not leave the stream at the end.
    const off_t len = ftello(m_fp);
    if (fseeko(m_fp, pos, SEEK_SET) != 0 || len < 0)
        Fail(CFileException::generic);
    return static_cast<std::uint64_t>(len);
}

void CFile::StartWriteback()
{
#ifdef SYNC_FILE_RANGE_WRITE
    // A length of 0 means up to the end of the file. This starts writing without waiting and
    // promises no durability; bytes still in the stdio buffer are not covered, so Flush comes
    // first.
    if (m_fp)
        ::sync_file_range(::fileno(m_fp), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void CFile::Flush()
{
    // Hands the buffered bytes to the system, without forcing them to disk. A closed file is
    // silently accepted.
    if (m_fp && std::fflush(m_fp) != 0) {
        const int error = errno;
        NoteFileFailure(m_strPath, error);
        Fail(CauseFromErrno(error));
    }
}
