/*
 * Stores a string as a length prefix and its characters: CP1252 bytes where the whole text fits,
 * otherwise UTF-16 units behind a marker. Reading turns either form back into UTF-8. ReadLength
 * and WriteLength must agree on the prefix, which grows from one to three to seven bytes.
 */
#include "platform/core/ArchiveString.h"

#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"

namespace {

// The length after the first prefix byte; 0xFFFE (the UTF-16 marker) is
// returned as is for the caller to see.
std::uint64_t ReadLength(CArchive& ar, bool& utf16)
{
    std::uint8_t b = 0;
    ar >> b;
    if (b < 0xFF)
        return b;
    std::uint16_t w = 0;
    ar >> w;
    if (w == 0xFFFE) {
        // One marker only: a second one is no length.
        if (utf16)
            throw CArchiveException(CArchiveException::badIndex);
        utf16 = true;
        // After the marker the length starts over from its one-byte form.
        return ReadLength(ar, utf16);
    }
    if (w < 0xFFFF)
        return w;
    std::uint32_t d = 0;
    ar >> d;
    return d;
}

void WriteLength(CArchive& ar, std::uint64_t n)
{
    if (n < 0xFF) {
        ar << static_cast<std::uint8_t>(n);
    } else if (n < 0xFFFE) {
        // 300 is stored as FF 2C 01. The limit is 0xFFFE, not 0xFFFF, because a 16-bit 0xFFFE
        // would read back as the marker.
        ar << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(n);
    } else {
        ar << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
           << static_cast<std::uint32_t>(n);
    }
}

}  // namespace

void WriteArchiveString(CArchive& ar, const std::string& text)
{
    if (FitsCp1252(text)) {
        const std::string bytes = Utf8ToCp1252(text);
        WriteLength(ar, bytes.size());
        ar.Write(bytes.data(), bytes.size());
        return;
    }
    const std::u16string wide = Utf8ToUtf16(text);
    ar << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFE);
    // Counts 16-bit units, not bytes; the reader doubles it.
    WriteLength(ar, wide.size());
    for (const char16_t u : wide)
        ar << static_cast<std::uint16_t>(u);
}

std::string ReadArchiveString(CArchive& ar, std::uint64_t maxBytes)
{
    bool utf16 = false;
    const std::uint64_t length = ReadLength(ar, utf16);
    // A length has at most 32 bits, so doubling cannot overflow. The limit is checked before
    // ReadBlock, which may allocate that many bytes.
    const std::uint64_t bytes = utf16 ? length * 2 : length;
    if (bytes > maxBytes)
        throw CArchiveException(CArchiveException::badIndex);
    std::vector<unsigned char> scratch;
    const unsigned char* p = ar.ReadBlock(static_cast<std::size_t>(bytes), scratch);
    if (!utf16)
        return Cp1252ToUtf8(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(bytes)));
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    // Low byte first, as the writer's scalars are stored: A9 03 gives 0x03A9.
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return Utf16ToUtf8(wide);
}
