#pragma once

#include <cstddef>
#include <cstdint>

class CFile;

// Byte sums and CRC-32Q (CRC-32/AIXM: polynomial 0x814141AB, MSB first,
// initial value 0, no reflection, no final XOR) of the FMS file formats.

void BuildCrc32QTable(std::uint32_t table[256]);
// Continues a CRC over a byte range; start from 0.
std::uint32_t Crc32QUpdate(std::uint32_t crc, const void* data, std::size_t length);
inline std::uint32_t Crc32Q(const void* data, std::size_t length)
{
    return Crc32QUpdate(0, data, length);
}

// Sum of the unsigned byte values, modulo 2^32.
std::uint32_t ByteSum(const void* data, std::size_t length);

// CRC-32Q of length bytes read from the file's current position in one read.
std::uint32_t FileCrc32Q(CFile& file, std::size_t length);
// Byte sum from the current position: length 0 sums to the end of the file in
// blocks of 51,200 bytes; otherwise one read of at most 5,120 bytes (a
// negative or larger length is taken as 5,120).
std::uint32_t FileByteChecksum(CFile& file, long length);
