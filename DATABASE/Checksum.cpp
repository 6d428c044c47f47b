/*
 * Computes two kinds of check value over memory or an open file: a table-driven CRC-32Q and a
 * plain sum of bytes. The file functions read into a buffer and pass only the bytes actually read
 * to the memory functions, so a short read shortens the checked range without an error.
 */
#include "DATABASE/Checksum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/File.h"

namespace {
constexpr std::uint32_t kCrc32QPoly = 0x814141AB;

// t[0] is the byte table; t[k][b] is the CRC of byte b followed by k zero
// bytes, so that eight bytes go through in one step.
struct CCrcTable {
    std::uint32_t t[8][256];
    CCrcTable()
    {
        BuildCrc32QTable(t[0]);
        // Each table follows from the one before by pushing one more zero byte through the CRC, so
        // t[0] must be complete first.
        for (int k = 1; k < 8; ++k)
            for (int b = 0; b < 256; ++b)
                t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    }
};
// Built during static initialisation, before any file is read.
const CCrcTable s_crcTable;

constexpr long kWholeFileBlock = 51200;
constexpr long kMaxExplicitLength = 5120;
}  // namespace

// Bits are taken highest first: a set top bit is shifted out and the polynomial folded in.
void BuildCrc32QTable(std::uint32_t table[256])
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ kCrc32QPoly : (r << 1);
        table[i] = r;
    }
}

// Takes the running CRC, so data fed in several pieces gives the same result as in one call.
std::uint32_t Crc32QUpdate(std::uint32_t crc, const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const auto& t = s_crcTable.t;
    for (; length >= 8; length -= 8, p += 8) {
        // The first four bytes are assembled high byte first on any host, to line up with the CRC.
        const std::uint32_t a = crc ^ ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                       (std::uint32_t{p[2]} << 8) | p[3]);
        // Each byte uses the table for the number of bytes after it: p[0] has seven, p[7] none.
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; length > 0; --length, ++p)
        crc = (crc << 8) ^ t[0][((crc >> 24) ^ *p) & 0xFF];
    return crc;
}

std::uint32_t ByteSum(const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t sum = 0;
    // Eight bytes at a time in four 16-bit lanes; a lane takes 128 steps of
    // at most 510 before it is folded.
    constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
    while (length >= 8) {
        // 128 steps reach at most 65280, which fits 16 bits; 129 could reach 65790 and spill into
        // the next lane.
        const std::size_t steps = std::min<std::size_t>(length / 8, 128);
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < steps; ++i, p += 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            lanes += (x & kEven) + ((x >> 8) & kEven);
        }
        // Adds neighbouring lanes, four of 16 bits into two of 32, before the halves are joined.
        lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
        sum += (lanes & 0xFFFFFFFFull) + (lanes >> 32);
        length -= steps * 8;
    }
    for (; length > 0; --length, ++p)
        sum += *p;
    return static_cast<std::uint32_t>(sum);
}

std::uint32_t FileCrc32Q(CFile& file, std::size_t length)
{
    std::vector<unsigned char> buf(length);
    const std::size_t n = file.Read(buf.data(), length);
    return Crc32Q(buf.data(), n);
}

// Reads from the current file position; length 0 means up to the end.
std::uint32_t FileByteChecksum(CFile& file, long length)
{
    if (length == 0) {
        std::vector<unsigned char> buf(kWholeFileBlock);
        std::uint32_t sum = 0;
        for (;;) {
            // Only a short read ends the loop, so a file of exactly 51200 bytes takes a second,
            // empty read.
            const std::size_t n = file.Read(buf.data(), buf.size());
            sum += ByteSum(buf.data(), n);
            if (n < buf.size())
                return sum;
        }
    }
    // Negative or larger lengths become 5120, so 6000 sums the first 5120 bytes.
    if (length < 0 || length > kMaxExplicitLength)
        length = kMaxExplicitLength;
    std::array<unsigned char, kMaxExplicitLength> buf;
    const std::size_t n = file.Read(buf.data(), static_cast<std::size_t>(length));
    return ByteSum(buf.data(), n);
}
