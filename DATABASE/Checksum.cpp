#include "DATABASE/Checksum.h"

#include <array>
#include <vector>

#include "platform/core/File.h"

namespace {
constexpr std::uint32_t kCrc32QPoly = 0x814141AB;

struct CCrcTable {
    std::uint32_t t[256];
    CCrcTable() { BuildCrc32QTable(t); }
};
// Built during static initialisation, before any file is read.
const CCrcTable s_crcTable;

constexpr long kWholeFileBlock = 51200;
constexpr long kMaxExplicitLength = 5120;
}  // namespace

void BuildCrc32QTable(std::uint32_t table[256])
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ kCrc32QPoly : (r << 1);
        table[i] = r;
    }
}

std::uint32_t Crc32QUpdate(std::uint32_t crc, const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ s_crcTable.t[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

std::uint32_t ByteSum(const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += p[i];
    return sum;
}

std::uint32_t FileCrc32Q(CFile& file, std::size_t length)
{
    std::vector<unsigned char> buf(length);
    const std::size_t n = file.Read(buf.data(), length);
    return Crc32Q(buf.data(), n);
}

std::uint32_t FileByteChecksum(CFile& file, long length)
{
    if (length == 0) {
        std::vector<unsigned char> buf(kWholeFileBlock);
        std::uint32_t sum = 0;
        for (;;) {
            const std::size_t n = file.Read(buf.data(), buf.size());
            sum += ByteSum(buf.data(), n);
            if (n < buf.size())
                return sum;
        }
    }
    if (length < 0 || length > kMaxExplicitLength)
        length = kMaxExplicitLength;
    std::array<unsigned char, kMaxExplicitLength> buf;
    const std::size_t n = file.Read(buf.data(), static_cast<std::size_t>(length));
    return ByteSum(buf.data(), n);
}
