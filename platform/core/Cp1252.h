#pragma once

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
