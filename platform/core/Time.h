#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Calendar time: 64-bit seconds since 1 January 1970 UTC, with conversion
// to and from local time (the process's time zone).
class CTime {
public:
    CTime() = default;
    explicit CTime(std::int64_t t) : m_time(t) {}
    // Local time; month 1-12. Daylight saving is resolved by the C library.
    CTime(int year, int month, int day, int hour, int minute, int second);

    static CTime GetCurrentTime();
    // The instant of a UTC calendar time; month 1-12.
    static CTime FromUtc(int year, int month, int day, int hour, int minute, int second);

    std::int64_t GetTime() const { return m_time; }
    std::tm GetLocalTm() const;
    std::tm GetGmtTm() const;

    int GetYear() const { return GetLocalTm().tm_year + 1900; }
    int GetMonth() const { return GetLocalTm().tm_mon + 1; }
    int GetDay() const { return GetLocalTm().tm_mday; }
    int GetHour() const { return GetLocalTm().tm_hour; }
    int GetMinute() const { return GetLocalTm().tm_min; }
    int GetSecond() const { return GetLocalTm().tm_sec; }
    int GetDayOfWeek() const { return GetLocalTm().tm_wday + 1; }  // 1 = Sunday

    // strftime of the local time.
    std::string Format(const char* format) const;
    std::string FormatGmt(const char* format) const;
    // strftime of the local time with English names (%A, %B, %b, %p ...),
    // whatever the user's LC_TIME.
    std::string FormatEnglish(const char* format) const;

    auto operator<=>(const CTime&) const = default;
    CTime operator+(std::int64_t seconds) const { return CTime(m_time + seconds); }
    CTime operator-(std::int64_t seconds) const { return CTime(m_time - seconds); }
    std::int64_t operator-(const CTime& other) const { return m_time - other.m_time; }

private:
    std::int64_t m_time = 0;
};
