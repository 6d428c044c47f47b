/*
 * Checked byte-order accessors: the big-endian ones hand on to the inline forms of the header, the
 * little-endian ones shift the bytes themselves. A null pointer is logged and the call goes on, a
 * read giving 0 and a write doing nothing.
 */
#include "DATABASE/FRAMEWORK/Port.h"

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PORT";
}

std::uint16_t GetBigEndian16(const unsigned char* p)
{
    MDN_ASSERT(kSrc, p != nullptr);
    return p ? GetBE16(p) : 0;
}

void PutBigEndian16(std::uint16_t v, unsigned char* p)
{
    MDN_ASSERT(kSrc, p != nullptr);
    if (p)
        PutBE16(v, p);
}

std::uint32_t GetBigEndian32(const unsigned char* p)
{
    MDN_ASSERT(kSrc, p != nullptr);
    return p ? GetBE32(p) : 0;
}

void PutBigEndian32(std::uint32_t v, unsigned char* p)
{
    MDN_ASSERT(kSrc, p != nullptr);
    if (p)
        PutBE32(v, p);
}

void GetLE16(const unsigned char* p, std::uint16_t& value)
{
    MDN_ASSERT(kSrc, p != nullptr);
    // The second byte is the high one: 0x34 0x12 reads as 0x1234.
    value = p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
}

void PutLE16(std::uint16_t v, unsigned char* p)
{
    MDN_ASSERT(kSrc, p != nullptr);
    if (p) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
}
