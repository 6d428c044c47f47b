#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/File.h"

struct stat;

// A file read whole into memory by one open, one size query and one read;
// Read, Seek, GetPosition and GetLength are then served from memory with
// the results a CFile gives on the same bytes. Read-only: Write throws
// CFileException(accessDenied). Close releases the bytes.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    ~CMemFile() override;

    // Reads the file at an absolute path; false (and the cause) when it
    // cannot be opened or read. Hides CFile::Open: a memory file is read-only.
    bool Open(const std::string& path, CFileException::Cause* cause = nullptr);
    void Close() override;
    void Abort() noexcept override;
    bool IsOpen() const override { return m_bOpen; }

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void Flush() override {}

    // The bytes read (null for an empty file) and their number.
    const unsigned char* GetData() const { return m_data.get(); }
    std::size_t GetSize() const { return m_size; }
    // Advances the position by up to count bytes and returns where they
    // start in memory; count receives how many there are (fewer at the end).
    const unsigned char* ReadInPlace(std::size_t& count);

    // Whether the file at the path is still the one that was read: the same
    // file (device and inode), size, modification and status-change times.
    // False when it is gone or cannot be looked at.
    bool IsUnchanged() const;

private:
    // What identifies one version of a file on disk.
    struct Stamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const struct stat& st);

    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_bOpen = false;
    Stamp m_stamp;
};
