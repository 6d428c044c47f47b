/*
 * Formats and parses numbers with '.' as the decimal mark by putting the calling thread in one
 * shared "C" locale, and upper-cases UTF-8 text. The formatting functions hold a CClassicNumbers
 * while they print, so its destructor gives the thread its former locale on every return.
 */
#include "foundation/GenStr.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "GENSTR";

// One "C" locale object for the process, never freed.
locale_t ClassicLocale()
{
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}
}  // namespace

// Should newlocale have failed, uselocale gets a null locale, which changes nothing and just
// returns the current one.
CClassicNumbers::CClassicNumbers() : m_pPrevious(uselocale(ClassicLocale())) {}

CClassicNumbers::~CClassicNumbers()
{
    uselocale(static_cast<locale_t>(m_pPrevious));
}

double StrToDouble(const char* text, char** end)
{
    const locale_t classic = ClassicLocale();
    return classic ? strtod_l(text, end, classic) : std::strtod(text, end);
}

void FormatBytesV(char* buffer, std::size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0)
        return;
    const CClassicNumbers classic;
    const int n = std::vsnprintf(buffer, size, format, args);
    // vsnprintf returns the length without the terminating zero: with size 4, "123" (3) fits and
    // "1234" (4) does not.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        MDN_LOG(kSrc, "Writing in Bytes failed!!", 1);
        buffer[0] = '\0';
    }
}

void FormatBytes(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatBytesV(buffer, size, format, args);
    va_end(args);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const CClassicNumbers classic;
    char small[128];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n < 0) {
        va_end(again);
        return text;
    }
    // Up to 127 characters fit beside the zero; from 128 on, the text is formatted again at its
    // exact length.
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string UpperText(std::string text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            text[i] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // U+00E0-U+00FE but U+00F7 (the division sign): 0x20 below.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // For example C3 A9 becomes C3 89. BF stays, as its capital lies outside the C3 range.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                text[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return text;
}
