#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Code page 1252, the core's text encoding, and Unicode.

// The code point of a byte of code page 1252 (bytes the page leaves
// undefined map to the same number).
char16_t Cp1252ToUnicode(unsigned char c);
// The byte of a UTF-16 code unit; '?' when the page has no such character.
char UnicodeToCp1252(char16_t u);
// A UTF-16 text in code page 1252, character by character.
std::string Utf16ToCp1252(const std::u16string& text);
// The byte of a Unicode code point; false when the page has none (the
// control characters 0x80-0x9F among them).
bool CodePointToCp1252(char32_t u, char& byte);
// The UTF-8 character of more than one byte at text[pos]: its length (2 to
// 4) and code point; 0 when none stands there (a single byte, a stray or
// cut-off sequence, an overlong form, a surrogate).
std::size_t DecodeUtf8(const std::string& text, std::size_t pos, char32_t& codePoint);
