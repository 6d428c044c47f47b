#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/File.h"

class CMemFile;

// A buffered reader or writer over an open CFile. Short reads where a value
// is required throw CArchiveException(endOfFile); file errors surface as
// CFileException. Scalars go little-endian, as the host stores them.
// Loading from a CMemFile reads straight from its memory, without a buffer.
class CArchive {
public:
    enum Mode { load, store };

    CArchive(CFile* file, Mode mode, std::size_t bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CFile* GetFile() const { return m_pFile; }

    // Returns how many bytes were read; fewer than asked only at end of file.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads exactly count bytes or throws CArchiveException(endOfFile).
    void ReadExact(void* buffer, std::size_t count);
    // Reads exactly count bytes like ReadExact and returns where they are:
    // in the memory file itself when loading from one, else in scratch
    // (resized to count).
    const unsigned char* ReadBlock(std::size_t count, std::vector<unsigned char>& scratch);
    void Write(const void* buffer, std::size_t count);
    void Flush();
    // Flushes a storing archive; the file stays open.
    void Close();

    template <typename T>
    requires std::is_arithmetic_v<T> CArchive& operator<<(T value)
    {
        Write(&value, sizeof value);
        return *this;
    }
    template <typename T>
    requires std::is_arithmetic_v<T> CArchive& operator>>(T& value)
    {
        ReadExact(&value, sizeof value);
        return *this;
    }

private:
    CFile* m_pFile;
    CMemFile* m_pMemFile = nullptr;  // loading from memory
    Mode m_mode;
    std::unique_ptr<unsigned char[]> m_buf;
    std::size_t m_bufSize = 0;
    std::size_t m_pos = 0;  // next byte in the buffer
    std::size_t m_len = 0;  // valid bytes (load) or bytes pending (store)
    bool m_closed = false;
};
