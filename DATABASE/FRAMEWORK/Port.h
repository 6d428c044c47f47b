/*
 * Turns 16-bit and 32-bit words into bytes and back by shifting, so neither the host's byte order
 * nor the buffer's alignment matters. The inline forms use the pointer as it is, so the caller
 * must rule out null; the functions declared after them test it first.
 */
#pragma once

#include <cstdint>

// Byte-order accessors of the FMS formats (big-endian), and the few
// little-endian fields. The checked forms log a null buffer.

inline std::uint16_t GetBE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline void PutBE16(std::uint16_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline std::uint32_t GetBE32(const unsigned char* p)
{
    // Widened before the shift, as an int shifted by 24 could reach its sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline void PutBE32(std::uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint16_t GetBigEndian16(const unsigned char* p);
void PutBigEndian16(std::uint16_t v, unsigned char* p);
std::uint32_t GetBigEndian32(const unsigned char* p);
void PutBigEndian32(std::uint32_t v, unsigned char* p);
void GetLE16(const unsigned char* p, std::uint16_t& value);
void PutLE16(std::uint16_t v, unsigned char* p);
