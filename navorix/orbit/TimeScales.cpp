/*
 * Turns week counts and second counts into 64-bit instants, subtracts them, and re-expresses them
 * as GLONASS or calendar time. Whole seconds go through integer arithmetic and the fraction is
 * added back at the end, so large counts cost it no precision. The conversions assume a fraction
 * already in [0, 1).
 */
#include "navorix/orbit/TimeScales.h"

#include <cmath>

namespace navorix {

// No part is range-checked: week 1024 of rollover 0 gives the same count as week 0 of rollover 1.
std::int64_t GpsSeconds(std::int32_t rollovers, std::int32_t week, std::int64_t seconds)
{
    return static_cast<std::int64_t>(rollovers) * kSecondsPerRollover +
           static_cast<std::int64_t>(week) * kSecondsPerWeek + seconds;
}

GpsDifference GpsTimeDifference(const GpsInstant& a, const GpsInstant& b)
{
    std::int64_t whole = a.seconds - b.seconds;
    const double frac = a.fraction - b.fraction;
    // Makes whole the floor of the difference: 10.25 - 7.75 has fraction -0.5, so whole drops from
    // 3 to 2 while exact is 2.5.
    if (frac < 0.0)
        whole -= 1;
    else if (frac >= 1.0)
        whole += 1;
    return {whole, static_cast<double>(a.seconds - b.seconds) + frac};
}

GpsInstant SplitSeconds(std::int64_t base, double seconds)
{
    GpsInstant t;
    double whole = std::trunc(seconds);
    if (!std::isfinite(whole) || std::fabs(whole) > 9.0e15)
        whole = 0.0;
    t.seconds = base + static_cast<std::int64_t>(whole);
    t.fraction = seconds - whole;
    // For -2.25, truncation leaves -2 and -0.25; borrowing a second gives base - 3 and 0.75.
    if (!(t.fraction >= 0.0)) {  // negative times carry a negative fraction
        t.seconds -= 1;
        t.fraction += 1.0;
    }
    if (t.fraction >= 1.0)
        t.fraction = 0.0;
    return t;
}

namespace {
// Division in C++ truncates toward zero; rounding down instead keeps the remainder non-negative
// before 1980, so day numbers still start at 1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
}  // namespace

GlonassTime GpsToGlonassTime(const GpsInstant& gps)
{
    // 1980-01-06 back to 1980-01-01 (5 days) and Moscow time (3 hours).
    const std::int64_t s = gps.seconds + 442800;
    GlonassTime g;
    g.interval = FloorDiv(s, kGlonassInterval);
    const std::int64_t within = s - g.interval * kGlonassInterval;
    g.dayNumber = static_cast<std::int32_t>(within / kSecondsPerDay + 1);
    g.timeOfDay = static_cast<double>(within % kSecondsPerDay) + gps.fraction;
    g.seconds = static_cast<double>(within) + gps.fraction;
    return g;
}

CalendarTime GpsToCalendar(const GpsInstant& gps)
{
    static const int kCommon[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static const int kLeap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    // Cumulative days before each year 1980-2099 (leap year when divisible by 4).
    static const auto kYearStart = [] {
        struct Table {
            std::int64_t days[121];
        } t{};
        std::int64_t d = 0;
        for (int i = 0; i <= 120; ++i) {
            t.days[i] = d;
            d += ((1980 + i) % 4 == 0) ? 366 : 365;
        }
        return t;
    }();

    const std::int64_t s = gps.seconds + 432000;  // seconds since 1980-01-01
    CalendarTime c{};
    int yi = static_cast<int>(FloorDiv(s, 31536000));
    // 2099 is the last year for which the divisible-by-4 rule holds.
    if (yi > 119)
        yi = 119;
    if (yi < 0)
        yi = 0;
    // Dividing by 365-day years can only guess too late, so stepping back suffices.
    while (yi > 0 && s - kYearStart.days[yi] * kSecondsPerDay < 0)
        --yi;
    const std::int64_t rem = s - kYearStart.days[yi] * kSecondsPerDay;
    c.year = 1980 + yi;
    const int* months = (c.year % 4 == 0) ? kLeap : kCommon;
    const int dayOfYear = static_cast<int>(rem / kSecondsPerDay);
    // Months are guessed at 29 days, again never too early: day 58 of a common year guesses March,
    // steps back since 58 < 59, and becomes 28 February.
    int m = static_cast<int>(rem / 2505600) + 1;
    if (m > 12)
        m = 12;
    while (m > 1 && dayOfYear < months[m - 1])
        --m;
    c.month = m;
    c.day = dayOfYear - months[m - 1] + 1;
    const std::int64_t sod = rem % kSecondsPerDay;
    c.hour = static_cast<int>(sod / 3600);
    c.minute = static_cast<int>((sod / 60) % 60);
    c.second = static_cast<double>(sod % 60) + gps.fraction;
    return c;
}

}  // namespace navorix
