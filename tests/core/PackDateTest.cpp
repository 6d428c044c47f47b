/*
 * Checks the conversion between CTime and a packed date, a pair of 16-bit words holding a
 * zero-based day of the year and, in the high byte, a two-digit year. It also checks the guard
 * that tests whether the current time lies in the supported years. Calendar fields depend on the
 * time zone in force and "now" on the installed clock, so the tests pin whichever of the two they
 * rely on with scoped objects before converting.
 */
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {
struct Ymd {
    int y, m, d;
};

Ymd Date(const CTime& t)
{
    return {t.GetYear(), t.GetMonth(), t.GetDay()};
}

// The tests of this fixture run in Denver time, so local midnight is the same instant on every
// machine.
class PackedDate : public ::testing::Test {
protected:
    CScopedTimeZone tz{"America/Denver"};
};
}  // namespace

TEST_F(PackedDate, YearRule)
{
    struct Case {
        int highByte;
        int year;
    };
    // The values sit on the edges of the rule: 0 and 37 count from 2000, 77 counts from 1900, and
    // 38 and 76, the ends of the gap between them, both give 2035.
    for (const Case c : {Case{76, 2035}, Case{77, 1977}, Case{0, 2000}, Case{37, 2037}, Case{38, 2035}}) {
        const auto word = static_cast<std::uint16_t>(c.highByte << 8 | 0x5A);  // low byte ignored
        EXPECT_EQ(PackedDateToTime(0, word).GetYear(), c.year) << c.highByte;
    }
}

TEST_F(PackedDate, DayWords)
{
    struct Case {
        std::uint16_t day;
        int year;
        Ymd date;
    };
    // Day 59 follows the 31 days of January and 28 of February, so it is February 29 in a leap
    // year and March 1 otherwise. The year 2000 counts as a leap year.
    const Case cases[] = {
        {0, 2016, {2016, 1, 1}},     {59, 2016, {2016, 2, 29}},   {59, 2015, {2015, 3, 1}},
        {365, 2016, {2016, 12, 31}}, {364, 2015, {2015, 12, 31}}, {59, 2000, {2000, 2, 29}},
    };
    for (const Case& c : cases) {
        const CTime t = PackedDateToTime(c.day, static_cast<std::uint16_t>((c.year % 100) << 8));
        const Ymd got = Date(t);
        EXPECT_EQ(got.y, c.date.y);
        EXPECT_EQ(got.m, c.date.m) << c.day << "/" << c.year;
        EXPECT_EQ(got.d, c.date.d) << c.day << "/" << c.year;
        EXPECT_EQ(t.GetHour(), 0);
        EXPECT_EQ(t.GetMinute(), 0);
    }
}

TEST_F(PackedDate, DayTheYearDoesNotHaveFails)
{
    // The log accumulates over both calls. Day 365 of 2015 throws without an assertion line, while
    // 400, too large for any year, throws and adds one.
    CCapturedErrLog log;
    EXPECT_THROW(PackedDateToTime(365, 15 << 8), CNotSupportedException);
    EXPECT_EQ(log.Assertions(), 0);
    EXPECT_THROW(PackedDateToTime(400, 16 << 8), CNotSupportedException);
    EXPECT_EQ(log.Assertions(), 1);
}

TEST_F(PackedDate, NoDateReadsAsNow)
{
    const CTime now(2016, 7, 4, 10, 30, 0);
    CFixedClock clock(now.GetTime());
    CScopedClock guard(clock);
    EXPECT_EQ(PackedDateToTime(0xFFFF, 0).GetTime(), now.GetTime());
}

TEST_F(PackedDate, TimeToPackedDate)
{
    std::uint16_t day = 0, year = 0;
    TimeToPackedDate(CTime(2015, 12, 31, 23, 59, 0), day, year);
    EXPECT_EQ(year, 15 << 8);
    EXPECT_EQ(day, 364);
    TimeToPackedDate(CTime(1999, 3, 1, 0, 0, 0), day, year);
    EXPECT_EQ(year, 99 << 8);
    EXPECT_EQ(day, 59);
    // Round trip through the word pair.
    const CTime t(2024, 10, 3, 0, 0, 0);
    // Packing drops the time of day, so the trip gives back the same instant only because t is a
    // midnight.
    TimeToPackedDate(t, day, year);
    EXPECT_EQ(PackedDateToTime(day, year).GetTime(), t.GetTime());
}

TEST(PackedDateZone, SameDateFollowsTheZoneInForce)
{
    // Local midnight of 2016-07-04 in each zone (the same date twice in a row).
    const std::uint16_t day = 185, year = 16 << 8;
    std::int64_t denver = 0;
    {
        CScopedTimeZone tz{"America/Denver"};
        denver = PackedDateToTime(day, year).GetTime();
        EXPECT_EQ(denver, 1467612000);  // 2016-07-04 06:00 UTC
    }
    {
        CScopedTimeZone tz{"Asia/Tokyo"};
        EXPECT_EQ(PackedDateToTime(day, year).GetTime(), 1467558000);  // 2016-07-03 15:00 UTC
    }
    {
        // Going back to Denver after Tokyo would expose a result kept from an earlier call and
        // reused without regard to the zone.
        CScopedTimeZone tz{"America/Denver"};
        EXPECT_EQ(PackedDateToTime(day, year).GetTime(), denver);
    }
}

TEST(ClockCheck, InRangeAnswersNow)
{
    CFixedClock clock(CTime(2020, 5, 5, 5, 5, 5).GetTime());
    CScopedClock guard(clock);
    CScriptedMessageBox boxes;
    CTime t;
    EXPECT_TRUE(GetCurrentTimeChecked(t));
    EXPECT_EQ(t.GetTime(), clock.Now());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(ClockCheck, OutOfRangeWarnsAndSubstitutes2030)
{
    CScopedTimeZone tz("Europe/Paris");
    CFixedClock clock(CTime(2040, 1, 2, 0, 0, 0).GetTime());
    CScopedClock guard(clock);
    CScriptedMessageBox boxes;
    CTime t;
    EXPECT_FALSE(GetCurrentTimeChecked(t));
    // Stops the test here if no box came up, since the next lines index the first one.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        boxes.Boxes()[0].text,
        "Check your PC time. \n MDN runs only in the range year 1970 to 2037.\n  It is possible to crash the "
        "program. \n The default time, Jan 01, 2030 will be used.");
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(t.GetYear(), 2030);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetHour(), 12);
    // Every later call asks again.
    GetCurrentTimeChecked(t);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}
