#pragma once

#include <cstdint>

namespace navorix {

// GPS time scales. Whole-second counts are kept in 64 bits so that
// instants after the third week-number rollover (2038) do not overflow.

inline constexpr std::int64_t kSecondsPerWeek = 604800;
inline constexpr std::int64_t kSecondsPerRollover = 619315200;  // 1024 weeks
inline constexpr std::int64_t kGlonassInterval = 126230400;     // four years of days
inline constexpr std::int64_t kSecondsPerDay = 86400;

// An instant: whole seconds and a fraction in [0, 1).
struct GpsInstant {
    std::int64_t seconds = 0;
    double fraction = 0.0;
};

// rollovers x 1024 weeks + week x 604800 + seconds.
std::int64_t GpsSeconds(std::int32_t rollovers, std::int32_t week, std::int64_t seconds);

// a - b: whole seconds (corrected by one when the fractions borrow or carry)
// and the exact difference.
struct GpsDifference {
    std::int64_t seconds;
    double exact;
};
GpsDifference GpsTimeDifference(const GpsInstant& a, const GpsInstant& b);

// GLONASS time of a GPS instant: day number (1-based) and time of day within
// the four-year interval, and the seconds within that interval.
struct GlonassTime {
    std::int64_t interval;  // four-year interval since 1980
    std::int32_t dayNumber;
    double timeOfDay;
    double seconds;  // seconds within the interval, with the fraction
};
GlonassTime GpsToGlonassTime(const GpsInstant& gps);

struct CalendarTime {
    int year, month, day, hour, minute;
    double second;
};
// Calendar date of a GPS instant (no leap seconds), years 1980 to 2099.
CalendarTime GpsToCalendar(const GpsInstant& gps);

// Splits seconds into whole (truncated toward zero) and a fraction in [0, 1).
GpsInstant SplitSeconds(std::int64_t base, double seconds);

}  // namespace navorix
