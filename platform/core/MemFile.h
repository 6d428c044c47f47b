#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/BulkMemory.h"
#include "platform/core/File.h"

struct stat;

// A file read whole into memory by one open, one size query and one read;
// Read, Seek, GetPosition and GetLength are then served from memory with
// the results a CFile gives on the same bytes. Read-only: Write throws
// CFileException(accessDenied). The buffer outlives Close, so that one
// CMemFile reads file after file into the same memory.
//
// The bytes of the last file read are kept after Close: Reopen serves them
// again without reading while the file on disk is still the one read (same
// device, inode, size, modification and change times), and reads it again
// otherwise.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    ~CMemFile() override = default;

    // Files larger than this are refused unless SetSizeLimit says otherwise.
    static constexpr std::size_t kDefaultSizeLimit = std::size_t{1} << 30;

    // Reads the regular file at an absolute path; false (and the cause) when
    // it cannot be opened or read, is no regular file (a pipe, a device, a
    // folder: invalidFile) or holds more bytes than the size limit
    // (invalidFile). Hides CFile::Open: a memory file is read-only.
    bool Open(const std::string& path, CFileException::Cause* cause = nullptr);
    // The same for a path that a folder listing has just found a regular
    // file: the look before opening is the listing's. The file opened is
    // still checked (a pipe put there since is opened without waiting, and
    // refused).
    bool OpenListed(const std::string& path, CFileException::Cause* cause = nullptr);
    // Opens the last file read again: from the kept bytes when the file is
    // unchanged, else by reading it anew (Open). False when nothing was read
    // yet or reading fails.
    bool Reopen(CFileException::Cause* cause = nullptr);
    void Close() override;
    void Abort() noexcept override;
    bool IsOpen() const override { return m_bOpen; }

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void Flush() override {}

    // The bytes read and their number (while open).
    const unsigned char* GetData() const { return m_data.get(); }
    // The bytes read, shared: they stay as they are for as long as anyone
    // holds them (a later Open reads into new room).
    std::shared_ptr<const unsigned char> ShareData() const { return m_data; }
    std::size_t GetSize() const { return m_size; }
    // Advances the position by up to count bytes and returns where they
    // start in memory; count receives how many there are (fewer at the end).
    const unsigned char* ReadInPlace(std::size_t& count);

    // One result computed from the bytes (a check), kept with a key that
    // names what was computed until other bytes are read.
    void KeepResult(const void* key, std::size_t keyLength, int result);
    bool FindResult(const void* key, std::size_t keyLength, int& result) const;

    // Frees the bytes (a reused object keeps its memory otherwise).
    void Release();

    // The most bytes Open accepts (what the format read can hold).
    void SetSizeLimit(std::size_t limit) { m_nSizeLimit = limit; }
    std::size_t GetSizeLimit() const { return m_nSizeLimit; }

private:
    // What identifies the version of a file that was read.
    struct CIdentity {
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const CIdentity&) const = default;
    };
    static CIdentity IdentityOf(const struct stat& st);
    bool OpenFile(const std::string& path, CFileException::Cause* cause, bool lookFirst);
    // Room for at least size bytes, keeping the first keep of them (new
    // room while the bytes are shared).
    void Reserve(std::size_t size, std::size_t keep);

    std::shared_ptr<unsigned char> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    std::size_t m_nSizeLimit = kDefaultSizeLimit;
    bool m_bOpen = false;
    // The bytes kept after Close and the file they came from.
    std::size_t m_nKept = 0;
    bool m_bKept = false;
    CIdentity m_identity;
    std::string m_strKeptPath;
    std::string m_resultKey;
    int m_nResult = 0;
};

// A file's bytes as read whole, and the files of a folder so read, by name.
struct CBytesRead {
    std::shared_ptr<const unsigned char> data;
    std::size_t size = 0;
};
using CFilesRead = std::map<std::string, CBytesRead>;

// While one lives, CMemFile's Open and OpenListed on this thread of a file
// of folder that files names take those bytes, shared, instead of reading
// the file again: a set read back is parsed from the very bytes that the
// save compares with what it put in place. One at a time on a thread.
class CServeFilesRead {
public:
    CServeFilesRead(std::string folder, const CFilesRead& files);
    ~CServeFilesRead();
    CServeFilesRead(const CServeFilesRead&) = delete;
    CServeFilesRead& operator=(const CServeFilesRead&) = delete;

    // The bytes served for path, if any.
    static const CBytesRead* Find(const std::string& path);

private:
    std::string m_strFolder;
    const CFilesRead& m_files;
};

// Whether the regular file at an absolute path holds exactly size bytes,
// those at data; read a piece at a time, opened as CMemFile opens (a pipe
// put there is refused without waiting). False when it cannot be read.
bool FileHoldsBytes(const std::string& path, const unsigned char* data, std::size_t size);
