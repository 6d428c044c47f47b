/*
 * Formats printf-style text into a caller's buffer, all or nothing: text that does not fit leaves
 * an empty string and a log entry.
 */
#include "app/GenStr.h"

#include <cstdio>

#include "app/ErrLog.h"

namespace {
constexpr const char* kSrc = "GENSTR";
}

void FormatBytesV(char* buffer, std::size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0)
        return;
    const int n = std::vsnprintf(buffer, size, format, args);
    // The returned length leaves out the terminator, so n equal to size is already one too long.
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
