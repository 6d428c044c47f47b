#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/File.h"

// A file read whole into memory by one open, one size query and one read;
// Read, Seek, GetPosition and GetLength are then served from memory with
// the results a CFile gives on the same bytes. Read-only: Write throws
// CFileException(accessDenied). The buffer outlives Close, so that one
// CMemFile reads file after file into the same memory.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    ~CMemFile() override = default;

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

    // The bytes read and their number (while open).
    const unsigned char* GetData() const { return m_data.get(); }
    std::size_t GetSize() const { return m_size; }
    // Advances the position by up to count bytes and returns where they
    // start in memory; count receives how many there are (fewer at the end).
    const unsigned char* ReadInPlace(std::size_t& count);

private:
    // Room for at least size bytes, keeping the first keep of them.
    void Reserve(std::size_t size, std::size_t keep);

    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_bOpen = false;
};
