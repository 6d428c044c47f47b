#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// The system's texts are code page 1252.
constexpr char kDegreeSign = '\xB0';

// Formats into a fixed buffer. When the text and its terminating zero do not
// fit, logs the failure and leaves the buffer holding the empty string.
void FormatBytesV(char* buffer, std::size_t size, const char* format, va_list args);
void FormatBytes(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Formats into a growable string (never cut).
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
