#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/Exceptions.h"

// A binary file opened by absolute path. Open reports failure; Read, Write
// and Seek throw CFileException. CMemFile serves the same calls from a
// copy of the file held in memory.
// clang takes Qt's hidden friends begin() and end() for globals that
// SeekPosition's names would shadow.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
#endif
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        modeCreate = 0x1000,     // create, truncating an existing file
        modeNoTruncate = 0x2000  // with modeCreate: keep an existing file
    };
    enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

    CFile() = default;
    CFile(const std::string& path, unsigned flags);  // throws CFileException
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const std::string& path, unsigned flags, CFileException::Cause* cause = nullptr);
    virtual void Close();
    virtual void Abort() noexcept;  // close, ignoring errors
    virtual bool IsOpen() const { return m_fp != nullptr; }

    // Reads up to count bytes; returns how many were read (fewer at the end).
    virtual std::size_t Read(void* buffer, std::size_t count);
    virtual void Write(const void* buffer, std::size_t count);
    virtual std::uint64_t Seek(std::int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    virtual std::uint64_t GetPosition() const;
    virtual std::uint64_t GetLength() const;
    virtual void Flush();
    // Starts writing what was flushed to the disk, without waiting for it.
    void StartWriteback();
    const std::string& GetFilePath() const { return m_strPath; }

protected:
    static CFileException::Cause CauseFromErrno(int err);
    [[noreturn]] void Fail(CFileException::Cause cause) const;
    std::string m_strPath;

private:
    std::FILE* m_fp = nullptr;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The last failure of a CFile made, written, flushed or closed on this
// thread: the file and the errno (ENOSPC where the write seam failed it),
// for a message saying why a save was not written. Cleared by
// ClearFileFailure; error 0 where none came since.
struct CFileFailure {
    std::string path;
    int error = 0;
};
CFileFailure LastFileFailure();
void ClearFileFailure();
// Notes a failure of a file written otherwise (an open, a flush).
void NoteFileFailure(const std::string& path, int error);

// Test seam for failing writes: when a hook is installed, every CFile::Write
// asks it first, and true fails that write as on a full disk. Returns the
// previous hook; an empty one removes it.
using FileWriteFaultHook = std::function<bool(const std::string& path)>;
FileWriteFaultHook SetFileWriteFault(FileWriteFaultHook hook);
