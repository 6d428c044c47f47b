#include "DATABASE/FRAMEWORK/Checksum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/File.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MDN_CRC_CLMUL 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr std::uint32_t kCrc32QPoly = 0x814141AB;

// x^n mod P (P = x^32 + kCrc32QPoly), a polynomial of degree below 32.
constexpr std::uint64_t PowerOfXModP(int n)
{
    std::uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x100000000ull)
            r ^= 0x100000000ull | kCrc32QPoly;
    }
    return r;
}

// t[0] is the byte table; t[k][b] is the CRC of byte b followed by k zero
// bytes, so that eight bytes go through in one step.
struct CCrcTable {
    std::uint32_t t[8][256];
    bool clmul = false;  // carry-less multiply available
    CCrcTable()
    {
        BuildCrc32QTable(t[0]);
        for (int k = 1; k < 8; ++k)
            for (int b = 0; b < 256; ++b)
                t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
#ifdef MDN_CRC_CLMUL
        __builtin_cpu_init();
        clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
#endif
    }
};
// Built during static initialisation, before any file is read.
const CCrcTable s_crcTable;

std::uint32_t Crc32QTable(std::uint32_t crc, const unsigned char* p, std::size_t length)
{
    const auto& t = s_crcTable.t;
    for (; length >= 8; length -= 8, p += 8) {
        const std::uint32_t a = crc ^ ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                       (std::uint32_t{p[2]} << 8) | p[3]);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; length > 0; --length, ++p)
        crc = (crc << 8) ^ t[0][((crc >> 24) ^ *p) & 0xFF];
    return crc;
}

#ifdef MDN_CRC_CLMUL
// Folding with carry-less multiplication. A 128-bit value A (the bytes in
// big-endian order, so bit 127 is the first bit) standing for the message
// so far is carried over 128 more bits as A.hi * (x^192 mod P) xor
// A.lo * (x^128 mod P), which is congruent to A * x^128 modulo P; four
// such values run side by side over 64-byte steps with x^576 and x^512.
// The CRC of what is left (16 bytes and the tail) comes from the table.
constexpr std::uint64_t kFold1Hi = PowerOfXModP(192), kFold1Lo = PowerOfXModP(128);
constexpr std::uint64_t kFold4Hi = PowerOfXModP(576), kFold4Lo = PowerOfXModP(512);

#define MDN_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

// Sixteen bytes as one big-endian 128-bit value.
MDN_CLMUL_TARGET inline __m128i LoadBig(const unsigned char* q, __m128i swap)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), swap);
}

MDN_CLMUL_TARGET inline __m128i Fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

MDN_CLMUL_TARGET std::uint32_t Crc32QClmul(std::uint32_t crc, const unsigned char* p, std::size_t length)
{
    const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i k1 = _mm_set_epi64x(static_cast<long long>(kFold1Hi), static_cast<long long>(kFold1Lo));
    const __m128i k4 = _mm_set_epi64x(static_cast<long long>(kFold4Hi), static_cast<long long>(kFold4Lo));

    // The running CRC goes into the first four bytes: c * x^(8n) of the definition.
    __m128i a0 = _mm_xor_si128(LoadBig(p, swap), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i a1 = LoadBig(p + 16, swap), a2 = LoadBig(p + 32, swap), a3 = LoadBig(p + 48, swap);
    p += 64;
    length -= 64;
    for (; length >= 64; length -= 64, p += 64) {
        a0 = _mm_xor_si128(Fold(a0, k4), LoadBig(p, swap));
        a1 = _mm_xor_si128(Fold(a1, k4), LoadBig(p + 16, swap));
        a2 = _mm_xor_si128(Fold(a2, k4), LoadBig(p + 32, swap));
        a3 = _mm_xor_si128(Fold(a3, k4), LoadBig(p + 48, swap));
    }
    __m128i a = _mm_xor_si128(Fold(a0, k1), a1);
    a = _mm_xor_si128(Fold(a, k1), a2);
    a = _mm_xor_si128(Fold(a, k1), a3);
    for (; length >= 16; length -= 16, p += 16)
        a = _mm_xor_si128(Fold(a, k1), LoadBig(p, swap));
    alignas(16) unsigned char rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(a, swap));
    return Crc32QTable(Crc32QTable(0, rest, sizeof rest), p, length);
}
#endif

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
#ifdef MDN_CRC_CLMUL
    if (length >= 128 && s_crcTable.clmul)
        return Crc32QClmul(crc, p, length);
#endif
    return Crc32QTable(crc, p, length);
}

std::uint32_t ByteSum(const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t sum = 0;
#ifdef __SSE2__
    // Sums of absolute differences against zero: each instruction adds
    // sixteen bytes into two 64-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    __m128i s0 = zero, s1 = zero;
    for (; length >= 32; length -= 32, p += 32) {
        s0 = _mm_add_epi64(s0, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
        s1 = _mm_add_epi64(s1, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero));
    }
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(s0, s1));
    sum = lanes[0] + lanes[1];
#else
    // Eight bytes at a time in four 16-bit lanes; a lane takes 128 steps of
    // at most 510 before it is folded.
    constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
    while (length >= 8) {
        const std::size_t steps = std::min<std::size_t>(length / 8, 128);
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < steps; ++i, p += 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            lanes += (x & kEven) + ((x >> 8) & kEven);
        }
        lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
        sum += (lanes & 0xFFFFFFFFull) + (lanes >> 32);
        length -= steps * 8;
    }
#endif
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
