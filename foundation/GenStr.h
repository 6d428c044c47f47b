#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// The program's texts are UTF-8 (platform/core/Cp1252.h converts the FMS
// files' code page 1252 fields).
inline constexpr char kDegreeSign[] = "\xC2\xB0";

// Numbers in the system's files, settings and texts always use '.' as the
// decimal mark, whatever the user's locale: the formatting below and
// StrToDouble work in the "C" locale for the calling thread only.

// Formats into a fixed buffer. When the text and its terminating zero do not
// fit, logs the failure and leaves the buffer holding the empty string.
void FormatBytesV(char* buffer, std::size_t size, const char* format, va_list args);
void FormatBytes(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The text with the letters a to z upper-cased, every other byte as it was.
std::string UpperAscii(std::string text);

// The text with its ASCII letters upper-cased by std::toupper (the C
// library's locale) and the Latin-1 small letters a-grave to thorn as
// capitals; other characters as they were (the text is UTF-8).
std::string UpperText(std::string text);

// Formats into a growable string (never cut).
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the "C" locale.
double StrToDouble(const char* text, char** end = nullptr);

// Switches the calling thread to the "C" locale for its lifetime (the
// process's global locale is left alone).
class CClassicNumbers {
public:
    CClassicNumbers();
    ~CClassicNumbers();
    CClassicNumbers(const CClassicNumbers&) = delete;
    CClassicNumbers& operator=(const CClassicNumbers&) = delete;

private:
    void* m_pPrevious;
};
