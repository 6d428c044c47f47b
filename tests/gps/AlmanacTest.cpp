/*
 * Tests CAlmanac by writing generated or hand-made YUMA text to a temporary file, reading it and
 * checking the result code, the stored records and the failure texts. ReadFile packs two values
 * into its result: the low 16 bits hold the status, 0 for no error, and the high 16 bits the last
 * satellite ID accepted, which is not a count. The AlmanacRead tests share a fixture with a fixed
 * date; the later ones cover week rollover, reference times and the exclusion mask.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "navorix/orbit/SatelliteOrbit.h"
#include "platform/core/Clock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {

using F = YumaSatellite::Field;

// The clock is fixed because the rollover offset depends on the date. clockGuard is built from
// clock, so it must be declared after it and is destroyed before it. Repeated reads within a test
// go into the same alm.
class AlmanacRead : public ::testing::Test {
protected:
    CTempDir dir;
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2020, 1, 2, 12, 0, 0).GetTime()};
    CScopedClock clockGuard{clock};
    CScriptedMessageBox boxes;
    CAlmanac alm;

    std::uint32_t Read(const std::string& text)
    {
        const std::string path = dir.File("alm.txt");
        // Binary mode keeps the line ends of a case as written. The unnamed stream closes at the
        // end of this statement, so the file is complete before ReadFile opens it.
        std::ofstream(path, std::ios::binary) << text;
        return alm.ReadFile(path);
    }
    std::uint32_t Read(const std::vector<YumaSatellite>& sats) { return Read(YumaText(sats)); }
};

}  // namespace

TEST_F(AlmanacRead, ConstellationIsReadInFileOrder)
{
    const auto sats = GpsConstellation(31);
    EXPECT_EQ(Read(sats), (31u << 16) + 0);
    EXPECT_TRUE(alm.IsLoaded());
    EXPECT_EQ(alm.GetSatelliteCount(), 31);
    EXPECT_EQ(alm.GetWeek(), 38);
    // Week 38 plus two rollovers of 1024 weeks is week 2086, the one that holds the fixed date of
    // 2 January 2020.
    EXPECT_EQ(alm.GetRolloverWeeks(), 2048);
    EXPECT_EQ(alm.GetFileName(), dir.File("alm.txt"));
    AlmanacRecord r;
    alm.GetSatelliteRecord(4, r);
    EXPECT_EQ(r.id, 5);
    EXPECT_DOUBLE_EQ(r.toa, 503808.0);
    // The text carries six decimals of sqrtA, so rounding costs at most about 5e-7, inside the
    // tolerance.
    EXPECT_NEAR(r.sqrtA, sats[4].sqrtA, 1e-6);
    EXPECT_NEAR(r.rightAscension, sats[4].ra, 1e-9);
    EXPECT_EQ(r.frequencyChannel, 0);
    EXPECT_EQ(alm.HasPrn(31), 1);
    EXPECT_EQ(alm.HasPrn(32), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AlmanacRead, GlonassConstellationThroughTheReader)
{
    const auto sats = GlonassConstellation();
    ASSERT_EQ(Read(sats), (24u << 16) + 0);
    ASSERT_EQ(alm.GetSatelliteCount(), 24);
    for (int i = 0; i < 24; ++i) {
        AlmanacRecord r;
        alm.GetSatelliteRecord(i, r);
        EXPECT_EQ(r.frequencyChannel, std::abs(*sats[i].glonassChannel));  // the sign is skipped
        navorix::ConvertedRecord c = navorix::ConvertGlonassRecord(r, alm.GetRolloverWeeks() / 1024);
        navorix::SatelliteState st{};  // keeps the derived constants of c
        for (double t : {0.0, 30000.0, 80000.0}) {
            const navorix::GlonassTime g =
                navorix::GpsToGlonassTime(navorix::SplitSeconds(navorix::GpsSeconds(2, 38, 0), 503808.0 + t));
            ASSERT_EQ(navorix::GlonassAlmanacPosition(st, c, g.seconds), 0);
            const double radius =
                std::sqrt(st.pos[0] * st.pos[0] + st.pos[1] * st.pos[1] + st.pos[2] * st.pos[2]);
            // The semi-major axis is 5050.56 squared, about 25,508 km, and the largest
            // eccentricity, 0.0017, moves the radius by about 43 km, so the bounds leave some room
            // on both sides.
            EXPECT_GT(radius, 25.4e6);
            EXPECT_LT(radius, 25.6e6);
        }
    }
}

TEST_F(AlmanacRead, FieldChecksAndNumberRules)
{
    // Each row replaces one field of the second satellite. Pairs of rows pin a limit: eccentricity
    // 0.03125 passes and 0.0313 gives 6; toa 602112 passes and 602113 gives 7. The sqrtA rows also
    // fix the number syntax: an exponent and trailing blanks or a carriage return pass, but a
    // leading plus, a point without digits on both sides or a trailing unit is refused.
    struct Case {
        F field;
        const char* text;
        std::uint32_t status;
    } cases[] = {
        {F::kHealth, "x", 5},
        {F::kEcc, "0.03125", 0},
        {F::kEcc, "0.0313", 6},
        {F::kEcc, "-0.001", 6},
        {F::kEcc, "-", 6},
        {F::kToa, "602112", 0},
        {F::kToa, "602113", 7},
        {F::kToa, "-1", 7},
        {F::kIncl, "1.1388", 0},
        {F::kIncl, "-1.1389", 8},
        {F::kRate, "1.2e-7", 9},
        {F::kSqrtA, "0", 10},
        {F::kSqrtA, "8192", 0},
        {F::kSqrtA, "8192.001", 10},
        {F::kSqrtA, "5.1536E+003", 0},
        {F::kSqrtA, "+5153.6", 10},
        {F::kSqrtA, ".5", 10},
        {F::kSqrtA, "5.", 10},
        {F::kSqrtA, "5153.6 m", 10},
        {F::kSqrtA, "5153.6  \r", 0},
        {F::kRa, "6.3", 11},
        {F::kArgP, "-6.3", 12},
        {F::kMean, "7", 13},
        {F::kAf0, "0.001", 14},
        {F::kAf1, "4e-9", 15},
        {F::kWeek, "w", 16},
        {F::kWeek, "1100", 0},
    };
    for (const Case& c : cases) {
        std::vector<YumaSatellite> sats = GpsConstellation(2);
        sats[1].Set(c.field, c.text);
        SCOPED_TRACE(std::string(c.text));
        // The high half is 2 even on failure, since the second satellite's ID was accepted before
        // the bad field was reached.
        EXPECT_EQ(Read(sats), (2u << 16) + c.status);
        EXPECT_EQ(alm.GetStatus(), static_cast<std::int32_t>(c.status));
        // Satellite 1 stays stored when satellite 2 fails, so a count above 0 doesn't mean the
        // almanac is loaded.
        EXPECT_EQ(alm.GetSatelliteCount(), c.status == 0 ? 2 : 1);
        EXPECT_EQ(alm.IsLoaded(), c.status == 0);
    }
    std::vector<YumaSatellite> sats = GpsConstellation(1);
    sats[0].Set(F::kWeek, "1100");
    Read(sats);
    // The week is reduced modulo 1024: 1100 - 1024 = 76.
    EXPECT_EQ(alm.GetWeek(), 76);
    sats[0].Set(F::kSqrtA, "5.1536E+003");
    Read(sats);
    AlmanacRecord r;
    EXPECT_DOUBLE_EQ(alm.GetSatelliteRecord(0, r).sqrtA, 5153.6);
}

TEST_F(AlmanacRead, IdChecks)
{
    std::vector<YumaSatellite> sats = GpsConstellation(3);
    sats[2].Set(F::kId, "33");
    // IDs run from 1 to 32. A refused ID doesn't reach the high half, which still holds 2 from the
    // satellite before.
    EXPECT_EQ(Read(sats), (2u << 16) + 4);
    sats[2].Set(F::kId, "0");
    EXPECT_EQ(Read(sats), (2u << 16) + 4);
    sats[0].Set(F::kId, "-1");
    // Reading stops at the first bad ID. Nothing was accepted yet, so the high half is 0 and the
    // result is the bare status.
    EXPECT_EQ(Read(sats), 4u);
}

TEST_F(AlmanacRead, FilesWithoutAlmanac)
{
    EXPECT_EQ(alm.ReadFile(dir.File("missing.txt")), 1u);
    EXPECT_EQ(GetAlmanacStatusText(1),
              "The file could not be opened.  It doesn't exist, or you don't have permission to read it.");
    EXPECT_EQ(Read(""), 2u);
    EXPECT_EQ(GetAlmanacStatusText(2),
              "The file could not be opened.  An operating system read failure occurred.");
    // A readable file without an almanac header gives the same status as a missing one, so the
    // status alone can't tell them apart.
    EXPECT_EQ(Read("no header here\nID: 1\n"), 1u);
    EXPECT_FALSE(alm.IsLoaded());
    EXPECT_EQ(GetAlmanacStatusText(0), "The almanac file was successfully read.");
    EXPECT_EQ(GetAlmanacStatusText(3),
              "The file could not be opened.  It contains an invalid Glonass frequency.");
    EXPECT_EQ(GetAlmanacStatusText(17), "The file could not be opened.  It contains an out of range value");
}

TEST_F(AlmanacRead, HeaderFormats)
{
    // A header without '*' or 'Q': status 3, told by the caller as a format
    // error, never as a Glonass frequency; the reader shows nothing.
    std::string text = YumaText(GpsConstellation(1));
    // Replaces just the header line; the field lines below it stay valid, so the result depends on
    // the header alone.
    text.replace(0, text.find('\n'), "Week 38 almanac for PRN-01");
    EXPECT_EQ(Read(text), 3u);
    EXPECT_TRUE(alm.FormatFailed());
    EXPECT_EQ(GetAlmanacReadFailureText(alm, 3u), "Error in format of Gps or Glonass Almanac");
    EXPECT_TRUE(boxes.Boxes().empty());

    text = YumaText(GpsConstellation(1));
    text.replace(0, text.find('\n'), "**** Week 38 almanac for slot 01 Q-7 ****");
    EXPECT_EQ(Read(text), (1u << 16) + 0);
    AlmanacRecord r;
    EXPECT_EQ(alm.GetSatelliteRecord(0, r).frequencyChannel, 7);
    // A 'Q' without a number is no Glonass header, starred or not: the
    // format error, never a Glonass frequency of a file that has none.
    for (const char* header : {"**** almanac Q x ****", "******** Week 150 almanac for PRN-01 QZSS ********",
                               "Week 150 almanac for PRN-01 QZSS"}) {
        SCOPED_TRACE(header);
        text.replace(0, text.find('\n'), header);
        EXPECT_EQ(Read(text), 3u);
        EXPECT_TRUE(alm.FormatFailed());
        EXPECT_EQ(GetAlmanacReadFailureText(alm, 3u), "Error in format of Gps or Glonass Almanac");
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Files that open but are no almanac (a web page saved in its place, text
// with "almanac" in it) give the one format message; true almanac faults
// keep their own texts.
TEST_F(AlmanacRead, FilesInNoAlmanacFormat)
{
    const std::string format = "Error in format of Gps or Glonass Almanac";
    std::vector<YumaSatellite> unhealthy = GpsConstellation(2);
    unhealthy[0].health = unhealthy[1].health = 63;
    // A status of 0 is no proof of success: starred lines without an ID return 0 and a file of
    // unhealthy satellites returns 2 << 16, yet neither is loaded. In the footer row both
    // satellites are accepted first, then the last line is taken for a header and fails, hence 2
    // in the high half with status 3.
    const struct {
        const char* what;
        std::string text;
        std::uint32_t result;
        std::string message;
    } cases[] = {
        {"a web page",
         "<!DOCTYPE html>\n<html><head><title>GPS almanac downloads</title></head>\n"
         "<body><p>Current almanac: week 38</p></body></html>\n",
         3u, format},
        {"a page whose almanac line has a Q without a number", "Navigation Center\nGPS almanac FAQ\nID: 1\n",
         3u, format},
        {"starred almanac lines without any ID", "*** almanac archive ***\nweek 38\n\n*** almanac ***\n", 0u,
         format},
        {"no line with almanac", "Shopping list\nbread, milk\n", 1u, format},
        {"satellites and a footer that is no header", YumaText(GpsConstellation(2)) + "end of almanac\n",
         (2u << 16) + 3, format},
        {"a starred header with a Q and no number", "**** almanac Q x ****\nID: 1\n", 3u, format},
        {"only unhealthy satellites", YumaText(unhealthy), 2u << 16,
         "The almanac file holds no healthy satellite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.text), c.result);
        EXPECT_FALSE(alm.IsLoaded());
        EXPECT_EQ(GetAlmanacReadFailureText(alm, c.result), c.message);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AlmanacRead, UnhealthySatelliteIsDropped)
{
    std::vector<YumaSatellite> sats = GpsConstellation(3);
    sats[1].Set(F::kHealth, "063");
    EXPECT_EQ(Read(sats), (3u << 16) + 0);
    EXPECT_EQ(alm.GetSatelliteCount(), 2);
    AlmanacRecord r;
    // Kept records close up: with ID 2 dropped, index 1 holds ID 3, so an index plus one is not
    // always the ID.
    EXPECT_EQ(alm.GetSatelliteRecord(1, r).id, 3);
    EXPECT_EQ(alm.GetSatelliteRecord(1, r).health, 0);
    EXPECT_EQ(alm.HasPrn(2), 0);
}

TEST_F(AlmanacRead, MoreThan32HealthySatellitesAreRefused)
{
    std::vector<YumaSatellite> sats = GpsConstellation(32);
    YumaSatellite extra = sats[0];
    extra.id = 7;
    sats.push_back(extra);
    // The 33rd entry repeats ID 7, and that is the ID reported. The 32 records stored before it
    // are kept, though the almanac doesn't count as loaded.
    EXPECT_EQ(Read(sats), (7u << 16) + CAlmanac::kOutOfRange);
    EXPECT_EQ(alm.GetSatelliteCount(), 32);
    EXPECT_FALSE(alm.IsLoaded());
    AlmanacRecord r;
    EXPECT_EQ(alm.GetSatelliteRecord(31, r).id, 32);

    // 32 healthy and one unhealthy entry still read.
    sats.back().health = 63;
    EXPECT_EQ(Read(sats), (7u << 16) + 0);
    EXPECT_EQ(alm.GetSatelliteCount(), 32);
}

TEST_F(AlmanacRead, BadIndexIsLoggedAndEmpty)
{
    Read(GpsConstellation(2));
    CCapturedErrLog log(1);
    AlmanacRecord r;
    // Preset to a value no satellite has, so the 0 expected below can't be left over from before
    // the call.
    r.id = 99;
    EXPECT_EQ(alm.GetSatelliteRecord(32, r).id, 0);
    EXPECT_EQ(alm.GetSatelliteRecord(-1, r).id, 0);
    EXPECT_EQ(log.Assertions(), 2);
}

TEST(AlmanacTime, RolloverWeeks)
{
    CScopedTimeZone tz("UTC");
    CTempDir dir;
    // The offset depends on both month and almanac week: in March 2019 week 999 gets 2048 but week
    // 1000 still gets 1024, and a month earlier week 999 gets 1024 too. From January 2091 the call
    // returns false and the offset reads 5120, the same as in the last month that succeeds.
    const struct {
        int almanacWeek, year, month;
        std::int32_t weeks;
        bool ok;
    } cases[] = {
        {999, 2019, 3, 2048, true}, {1000, 2019, 3, 1024, true}, {999, 2019, 2, 1024, true},
        {500, 1999, 6, 0, true},    {500, 1999, 7, 1024, true},  {38, 2020, 1, 2048, true},
        {38, 2038, 10, 3072, true}, {38, 2090, 12, 5120, true},  {38, 2091, 1, 5120, false},
    };
    for (const auto& c : cases) {
        std::vector<YumaSatellite> sats = GpsConstellation(1, c.almanacWeek);
        std::ofstream(dir.File("a.txt")) << YumaText(sats);
        CAlmanac alm;
        alm.ReadFile(dir.File("a.txt"));
        ASSERT_TRUE(alm.IsLoaded());
        SCOPED_TRACE(c.year * 100 + c.month);
        EXPECT_EQ(alm.SetRolloverWeeks(CTime(c.year, c.month, 15, 0, 0, 0)), c.ok);
        EXPECT_EQ(alm.GetRolloverWeeks(), c.weeks);
    }
}

TEST(AlmanacTime, ReferenceTime)
{
    CScopedTimeZone tz("UTC");
    CTempDir dir;
    CAlmanac alm;
    // Before a file is read the two times have different defaults: the GPS epoch here and 0 for
    // the raw one.
    EXPECT_EQ(alm.GetReferenceTime(CTime(2020, 1, 2, 0, 0, 0)), CAlmanac::GpsEpoch());
    EXPECT_EQ(alm.GetRawReferenceTime().GetTime(), 0);
    std::ofstream(dir.File("a.txt")) << YumaText(GpsConstellation(3, 38, 503808.0));
    alm.ReadFile(dir.File("a.txt"));
    // Week 2086 began on 2019-12-29; toa 503808 s is Friday 19:56:48.
    EXPECT_EQ(alm.GetReferenceTime(CTime(2020, 1, 2, 0, 0, 0)), CTime(2020, 1, 3, 19, 56, 48));
    // The raw time leaves out the rollover weeks: 38 * 604800 + 503808 = 23,486,208 seconds after
    // the epoch.
    EXPECT_EQ(alm.GetRawReferenceTime(), CAlmanac::GpsEpoch() + 38 * 604800 + 503808);
    EXPECT_EQ(CAlmanac::GpsEpoch(), CTime(1980, 1, 6, 0, 0, 0));
}

TEST(AlmanacExclude, MaskText)
{
    // Satellite n uses bit n - 1. The text is the mask taken as a signed 32-bit number: 2147483649
    // - 4294967296 = -2147483647.
    const std::uint32_t mask = (1u << 0) | (1u << 31);  // satellites 1 and 32
    EXPECT_EQ(CAlmanac::ExcludeMaskToText(mask), "-2147483647");
    EXPECT_EQ(CAlmanac::ExcludeMaskFromText("-2147483647"), mask);
    EXPECT_EQ(CAlmanac::ExcludeMaskToText(0), "0");
    EXPECT_EQ(CAlmanac::ExcludeMaskFromText("not a number"), 0u);
    // 6 is binary 110, so it stands for satellites 2 and 3.
    EXPECT_EQ(CAlmanac::ExcludeMaskFromText("6"), 6u);
}
