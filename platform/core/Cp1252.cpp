/*
 * Converts text between code page 1252, UTF-8 and UTF-16, and counts or cuts text by characters.
 * The functions that read UTF-8 step through it with NextChar, which tries DecodeUtf8 first and
 * otherwise takes one byte as code page 1252, so malformed input still yields characters and the
 * position moves on. In the other direction AppendUtf8 encodes one code point at a time. The only
 * shared data is a constant table, and it serves both directions of the page's mapping.
 */
#include "platform/core/Cp1252.h"

namespace {
// Code points of 0x80-0x9F in code page 1252; 0 where the page has none.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

char16_t Cp1252ToUnicode(unsigned char c)
{
    // A zero in the table falls through to the plain cast: 0x80 gives U+20AC, but 0x81 stays
    // U+0081.
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0)
        return kHigh[c - 0x80];
    return static_cast<char16_t>(c);
}

bool CodePointToCp1252(char32_t u, char& byte)
{
    // These code points equal their byte. In 0x80-0x9F that holds only where the table has a zero:
    // U+0081 is accepted, while U+0080 is refused because byte 0x80 already stands for U+20AC.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] == 0)) {
        byte = static_cast<char>(u);
        return true;
    }
    // The rest are found by searching the table backwards: U+0192 sits at index 3 and gives byte
    // 0x83. Zero entries are skipped, as they mark gaps.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == u) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint)
{
    // Reading past the end gives 0, which is no valid continuation byte, so a sequence cut off by
    // the end of the text fails the range check below.
    const auto byte = [&text](std::size_t at) {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
    };
    const unsigned lead = byte(pos);
    // The second byte's range excludes overlong forms, surrogates and
    // values above U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    std::size_t length = 0;
    char32_t value = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned b = byte(pos + i);
        if (b < (i == 1 ? low : 0x80u) || b > (i == 1 ? high : 0xBFu))
            return 0;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    codePoint = value;
    return length;
}

std::size_t NextChar(std::string_view text, std::size_t pos, char32_t& codePoint)
{
    // A length of 0 also covers plain ASCII, which the fallback maps to itself. The caller must
    // keep pos inside the text, since text[pos] is read unchecked.
    const std::size_t length = DecodeUtf8(text, pos, codePoint);
    if (length > 0)
        return length;
    codePoint = Cp1252ToUnicode(static_cast<unsigned char>(text[pos]));
    return 1;
}

namespace {
// Calls f with each character (NextChar) of the text.
template <typename F>
void ForEachChar(std::string_view text, F f)
{
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t u = 0;
        pos += NextChar(text, pos, u);
        f(u);
    }
}
}  // namespace

void AppendUtf8(std::string& out, char32_t u)
{
    // The lead byte carries the length and the top bits, the others six bits each: U+20AC becomes
    // E2 82 AC. Surrogates are not checked here, so callers must keep them out.
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    // ASCII is the same in both encodings, so it is copied without conversion.
    if (IsAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachChar(text, [&out](char32_t u) {
        char byte = '?';
        // The result has one byte per character, so it is never longer than the input.
        out.push_back(CodePointToCp1252(u, byte) ? byte : '?');
    });
    return out;
}

bool FitsCp1252(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t u = 0;
        pos += NextChar(text, pos, u);
        char byte = 0;
        if (!CodePointToCp1252(u, byte))
            return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t u = 0;
        const std::size_t length = NextChar(text, pos, u);
        // A valid sequence or an ASCII byte is copied as it stands. A single byte from 0x80 up was
        // read as code page 1252 and has to be encoded anew: a lone 0x80 becomes E2 82 AC.
        if (length > 1 || static_cast<unsigned char>(text[pos]) < 0x80)
            out.append(text.substr(pos, length));
        else
            AppendUtf8(out, u);
        pos += length;
    }
    return out;
}

std::size_t CharCount(std::string_view text)
{
    std::size_t count = 0;
    ForEachChar(text, [&count](char32_t) { ++count; });
    return count;
}

std::string LeftChars(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    // Whole characters are stepped over, so the cut never splits a sequence. With C3 A9 41 and a
    // count of 1, pos stops at 2. A count beyond the text returns it whole.
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        char32_t u = 0;
        pos += NextChar(text, pos, u);
    }
    return std::string(text.substr(0, pos));
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half holds ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra increment skips the low half just used.
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachChar(text, [&out](char32_t u) {
        if (u >= 0x10000) {
            // The offset above 0x10000 is split into ten high and ten low bits: U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(u));
        }
    });
    return out;
}
