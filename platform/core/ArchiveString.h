#pragma once

#include <cstdint>
#include <string>

class CArchive;

// Length-prefixed texts in archives: a byte when the length is below 255;
// else 0xFF and a 16-bit length when it is below 0xFFFE; else 0xFF, 0xFFFF
// and a 32-bit length; then the code page 1252 characters. 0xFF 0xFFFE
// marks a UTF-16 text (its own prefix follows, counted in code units).
// The texts in memory are UTF-8.

// Writes the code page's bytes, or UTF-16 when the text has a character the
// page has not.
void WriteArchiveString(CArchive& ar, const std::string& text);
// A length above maxBytes (characters x 2 for UTF-16) throws
// CArchiveException(badIndex) before anything is read or allocated; a
// short file throws CArchiveException(endOfFile).
std::string ReadArchiveString(CArchive& ar, std::uint64_t maxBytes);
