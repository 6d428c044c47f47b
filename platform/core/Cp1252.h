#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The program's texts are UTF-8; code page 1252 is the text of the FMS
// files' fields, converted where they are read and written. Every byte of
// the page has one character (the five the page leaves undefined are
// U+0081, U+008D, U+008F, U+0090 and U+009D), so bytes read and written
// back stay the same bytes.

// The code point of a byte of code page 1252.
char16_t Cp1252ToUnicode(unsigned char c);
// The byte of a Unicode code point; false when the page has none.
bool CodePointToCp1252(char32_t u, char& byte);
// The UTF-8 character of more than one byte at text[pos]: its length (2 to
// 4) and code point; 0 when none stands there (a single byte, a stray or
// cut-off sequence, an overlong form, a surrogate).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);
// The character at text[pos] and its length in bytes (at least 1): a UTF-8
// character, or a byte that starts none read as code page 1252.
std::size_t NextChar(std::string_view text, std::size_t pos, char32_t& codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);

// Whether the text is plain ASCII, alike in both encodings.
bool IsAscii(std::string_view text);
// File text (code page 1252) as UTF-8, byte by byte.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 as file text: '?' for a character the page has not. A byte that
// starts no UTF-8 character is taken as the page's byte (see NextChar).
std::string Utf8ToCp1252(std::string_view text);
// Whether every character of the text has a byte in code page 1252.
bool FitsCp1252(std::string_view text);
// The text as valid UTF-8: bytes that start no UTF-8 character read as code
// page 1252 (texts of old settings, of files of unknown encoding).
std::string ValidUtf8(std::string_view text);
// The number of characters (NextChar) of the text.
std::size_t CharCount(std::string_view text);
// The text's first count characters.
std::string LeftChars(std::string_view text, std::size_t count);
// A UTF-16 text as UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf16ToUtf8(const std::u16string& text);
// UTF-8 (read as NextChar does) as UTF-16.
std::u16string Utf8ToUtf16(std::string_view text);
