/*
 * Moves bytes between callers and a CFile through one buffer. Loading consumes from m_pos up to
 * m_len and refills when they meet; storing appends at m_len until Flush empties it. Loading from
 * a CMemFile allocates no buffer and goes straight to the memory file. Call Close on a storing
 * archive to learn of a failed last write, which the destructor swallows.
 */
#include "platform/core/Archive.h"

#include <algorithm>

#include "platform/core/MemFile.h"

CArchive::CArchive(CFile* file, Mode mode, std::size_t bufferSize) : m_pFile(file), m_mode(mode)
{
    if (mode == load)
        m_pMemFile = dynamic_cast<CMemFile*>(file);
    if (!m_pMemFile) {
        m_bufSize = std::max<std::size_t>(bufferSize, 128);
        m_buf = std::make_unique_for_overwrite<unsigned char[]>(m_bufSize);
    }
}

CArchive::~CArchive()
{
    if (m_mode == store && !m_closed) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; callers who care call Close().
        }
    }
}

std::size_t CArchive::Read(void* buffer, std::size_t count)
{
    if (m_pMemFile)
        return m_pMemFile->Read(buffer, count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_pos == m_len) {
            const std::size_t want = count - done;
            // Reached only once the buffer is drained, so byte order holds: with 100 bytes
            // buffered of 4096, a request for 5000 copies those 100, then reads 4900 directly.
            if (want >= m_bufSize) {
                // Large reads bypass the buffer.
                const std::size_t n = m_pFile->Read(out + done, want);
                done += n;
                break;
            }
            m_pos = 0;
            m_len = m_pFile->Read(m_buf.get(), m_bufSize);
            if (m_len == 0)
                break;
        }
        const std::size_t n = std::min(count - done, m_len - m_pos);
        std::memcpy(out + done, m_buf.get() + m_pos, n);
        m_pos += n;
        done += n;
    }
    return done;
}

void CArchive::ReadExact(void* buffer, std::size_t count)
{
    if (Read(buffer, count) != count)
        throw CArchiveException(CArchiveException::endOfFile);
}

const unsigned char* CArchive::ReadBlock(std::size_t count, std::vector<unsigned char>& scratch)
{
    if (m_pMemFile) {
        // ReadInPlace takes n by reference and leaves in it the bytes it could supply.
        std::size_t n = count;
        const unsigned char* p = m_pMemFile->ReadInPlace(n);
        if (n != count)
            throw CArchiveException(CArchiveException::endOfFile);
        return p;
    }
    scratch.resize(count);
    ReadExact(scratch.data(), count);
    return scratch.data();
}

void CArchive::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;  // an empty block may come with a null pointer
    const auto* in = static_cast<const unsigned char*>(buffer);
    // Pending bytes go out before a block that does not fit, which keeps the file in call order.
    if (m_len + count > m_bufSize) {
        Flush();
        if (count >= m_bufSize) {
            m_pFile->Write(in, count);
            return;
        }
    }
    std::memcpy(m_buf.get() + m_len, in, count);
    m_len += count;
}

void CArchive::Flush()
{
    if (m_mode == store && m_len > 0) {
        // m_len is cleared first so that, if Write throws, the destructor's Flush does not send
        // the same bytes again.
        const std::size_t n = m_len;
        m_len = 0;
        m_pFile->Write(m_buf.get(), n);
    }
}

void CArchive::Close()
{
    Flush();
    m_closed = true;
}
