/*
 * Converts between seconds since 1970 and calendar fields, and formats them as text. Both Format
 * and FormatGmt break the time down first and share FormatTm; FormatEnglish uses a locale of its
 * own.
 */
#include "platform/core/Time.h"

#include <locale.h>

#include "platform/core/Clock.h"

namespace {
// struct tm counts years from 1900 and months from 0: March 2024 becomes tm_year 124, tm_mon 2.
std::tm CivilTm(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}
}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm = CivilTm(year, month, day, hour, minute, second);
    // -1 lets mktime work out daylight saving; the zero left by CivilTm would declare standard
    // time.
    tm.tm_isdst = -1;
    m_time = static_cast<std::int64_t>(std::mktime(&tm));
}

CTime CTime::FromUtc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm = CivilTm(year, month, day, hour, minute, second);
    return CTime(static_cast<std::int64_t>(timegm(&tm)));
}

CTime CTime::GetCurrentTime()
{
    return CTime(GetClock().Now());
}

std::tm CTime::GetLocalTm() const
{
    const std::time_t t = static_cast<std::time_t>(m_time);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::tm CTime::GetGmtTm() const
{
    const std::time_t t = static_cast<std::time_t>(m_time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

namespace {
std::string FormatTm(const std::tm& tm, const char* format)
{
    char buf[256];
    // strftime returns 0 when the text does not fit in the buffer, so the result is then empty.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}
}  // namespace

std::string CTime::FormatEnglish(const char* format) const
{
    // Made once and kept for the life of the process; if it fails, the text comes out in the
    // current locale.
    static const locale_t s_classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!s_classic)
        return Format(format);
    const std::tm tm = GetLocalTm();
    char buf[256];
    const std::size_t n = strftime_l(buf, sizeof buf, format, &tm, s_classic);
    return std::string(buf, n);
}

std::string CTime::Format(const char* format) const
{
    return FormatTm(GetLocalTm(), format);
}
std::string CTime::FormatGmt(const char* format) const
{
    return FormatTm(GetGmtTm(), format);
}
