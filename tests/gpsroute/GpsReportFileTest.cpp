/*
 * Checks the texts a prediction report shows and the binary file it is stored in. The expected
 * bytes are put together by hand, field by field, so reading and writing are held against a fixed
 * layout and not just against each other. Some tests patch that byte list at known offsets to
 * switch a text to UTF-16 or to damage the file. The refusal tests preset a route name and want it
 * unchanged, because a failed read must leave the report as it was.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gps/Almanac.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "gps/GpsRptData.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveString.h"
#include "platform/core/Clock.h"
#include "platform/core/MemFile.h"
#include "settings/SatBlackball.h"
#include "support/PipeRescuer.h"
#include "support/TestEnv.h"

namespace {

// Little-endian bytes of a value.
template <typename T>
void Put(std::vector<unsigned char>& out, T v)
{
    // Copies the value as it lies in memory, so the bytes are little-endian only on a
    // little-endian machine.
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.insert(out.end(), b, b + sizeof v);
}
void PutText(std::vector<unsigned char>& out, const std::string& s)
{
    // One length byte is enough only for texts of up to 254 bytes; from 255 on the format uses a
    // longer prefix, which this helper does not write.
    out.push_back(static_cast<unsigned char>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A small report file written field by field.
std::vector<unsigned char> HandMadeFile(std::int32_t count, const std::vector<std::string>& lines)
{
    // The three outages and two times take 3 * 4 + 2 * 8 = 28 bytes, so the route name begins at
    // offset 28, where other tests patch the file. The entry count is written as given and not
    // taken from the lines, so callers have to keep the two equal.
    std::vector<unsigned char> f;
    Put<std::int32_t>(f, 3);           // detection
    Put<std::int32_t>(f, 17);          // exclusion
    Put<std::int32_t>(f, 1);           // navigation
    Put<std::int64_t>(f, 1578074400);  // departure
    Put<std::int64_t>(f, 1578000000);  // created
    PutText(f, "RTE1");
    PutText(f, "current.alm");
    PutText(f, "");
    Put<std::int32_t>(f, (1 << 2) | (1 << 16));  // satellites 3 and 17
    Put<std::int32_t>(f, 0);
    Put<double>(f, 20.0);
    f.push_back(1);            // cleared
    Put<std::uint16_t>(f, 8);  // receiver
    Put<float>(f, 1.5f);
    Put<std::int32_t>(f, count);
    for (const std::string& line : lines) {
        // An entry takes 2 + 1 + 1 bytes plus its text; the damage test counts back from the end
        // with these sizes.
        Put<std::uint16_t>(f, 420);
        f.push_back(1);
        PutText(f, line);
    }
    return f;
}

}  // namespace

TEST(GpsReport, OutageTexts)
{
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{0, "0 hours 0 minutes"},   {59, "0 hours 59 minutes"}, {60, "1 hour 0 minutes"},
                 {119, "1 hour 59 minutes"}, {120, "2 hours 0 minutes"}, {125, "2 hours 5 minutes"}};
    for (const auto& c : cases)
        EXPECT_EQ(CGpsRptData::OutageText(c.minutes), c.text) << c.minutes;
}

TEST(GpsReport, ValueTexts)
{
    CGpsRptData r;
    EXPECT_EQ(r.GetExcludedText(), "None");
    r.m_nExcludedMask = (1 << 2) | (1 << 16);
    // Bit n stands for satellite n + 1, and numbers are padded to two places, hence the blank
    // before 3.
    EXPECT_EQ(r.GetExcludedText(), " 3, 17");
    // The mask is signed, so satellite 32 sits in the sign bit; this case shows that a negative
    // mask is still read bit by bit.
    r.m_nExcludedMask = static_cast<std::int32_t>(0x80000001u);
    EXPECT_EQ(r.GetExcludedText(), " 1, 32");
    r.m_dRouteSpacing = 20.0;
    EXPECT_EQ(r.GetSpacingText(), "20.00 nm");
    r.m_fWorstProtectionLevel = 0.126f;
    EXPECT_EQ(r.GetHilText(), "0.13 nm");
    EXPECT_EQ(CGpsRptData::GetSaText(0), "Yes");
    EXPECT_EQ(CGpsRptData::GetSaText(1), "No");
    EXPECT_EQ(r.GetClearedText(), "No");
    r.m_nReceiverType = 11;
    EXPECT_EQ(r.GetReceiverText(), "KRVC WAAS QDL 10.X");
    // The zone is pinned so that the calendar fields and the expected texts agree on any machine.
    CScopedTimeZone utc("UTC");
    r.m_timeCreated = CTime(2020, 1, 3, 18, 5, 9);
    EXPECT_EQ(r.GetCreatedText(), "01/03/20 18:05:09 GMT");
    r.m_timeDeparture = CTime(2020, 1, 3, 18, 0, 0);
    EXPECT_EQ(r.GetDepartureText(), "01/03/20 18:00:00  UTC");
}

// Name, speed and flag are padded to 15, 20 and 3 places, which lines the columns up between the
// tabs. The last waypoint starts no leg, so its speed and flag stay blank at the same width. A
// name longer than 15 is kept whole and pushes the tab on.
TEST(GpsReport, WaypointLines)
{
    EXPECT_EQ(CGpsRptData::WaypointLine("ABCD", 420, true, false),
              "ABCD           \t420 knots           \tyes");
    EXPECT_EQ(CGpsRptData::WaypointLine("ABCD", 95, false, false),
              "ABCD           \t 95 knots           \t no");
    EXPECT_EQ(CGpsRptData::WaypointLine("ABCD", 420, true, true),
              "ABCD           \t                    \t   ");
    const std::string twenty(20, 'X');
    EXPECT_EQ(CGpsRptData::WaypointLine(twenty, 100, true, false).substr(0, 21), twenty + "\t");
}

TEST(GpsReport, SetPredictionFillsFromInputAndResults)
{
    CScopedTimeZone utc("UTC");
    // The creation time is read from the clock, so a fixed one makes it predictable. It lies 300 s
    // after the departure, which tells the two apart.
    CFixedClock clock(1578074700);
    CScopedClock scoped(clock);
    CAlmanac almanac;  // not loaded: its file name is empty
    CSatBlackball sats;
    sats.SetFlag(16, 1);
    CGpsRoute route;
    route.SetName("NAT A");
    route.AddWaypoint(" V16", CLat(0.0), CLon(0.0), 1);
    route.AddWaypoint("EGLL", CLat(0.0), CLon(0.1), 1);
    route.GetWaypoint(0).m_nGroundSpeed = 450;
    route.GetWaypoint(1).m_nGroundSpeed = 450;
    CGpsPredictionInput input(&route, &almanac, &sats, CTime(1578074400), 8.0, 7);
    CGpsPredictionResults results;
    results.m_nExclusionOutage = 7 * 60 + 59;
    results.m_nDetectionOutage = 125 * 60;
    results.m_fWorstProtectionLevel = 0.75f;
    CGpsRptData r;
    r.SetPrediction(input, results);
    // 479 s is cut to 7 whole minutes and not rounded to 8.
    EXPECT_EQ(r.m_nExclusionOutage, 7);
    EXPECT_EQ(r.m_nDetectionOutage, 125);
    EXPECT_EQ(r.m_nNavigationOutage, 0);
    EXPECT_EQ(r.m_timeCreated.GetTime(), 1578074700);
    EXPECT_EQ(r.m_strRouteName, "NAT A");
    EXPECT_EQ(r.m_nExcludedMask, 1 << 16);
    EXPECT_EQ(r.m_bCleared, 0);  // 7 > 8 * 6 / 7
    ASSERT_EQ(r.m_lines.size(), 3u);
    EXPECT_EQ(r.m_lines[0], "Waypoint\tSpeed\tOceanic/Remote");
    EXPECT_EQ(r.m_lines[1], " V16           \t450 knots           \tyes");
    EXPECT_EQ(r.m_lines[2], "EGLL           \t                    \t   ");
    // The speed of the last waypoint is kept here though its line leaves it blank.
    EXPECT_EQ((std::vector<std::uint16_t>{450, 450}), r.m_speeds);
}

TEST(GpsReport, AlmanacFileKeepsOnlyTheFileName)
{
    // The loaded almanac's name comes from the read; a path with
    // backslashes (as older files have) keeps only its last part, after
    // either separator.
    CTempDir dir;
    // A backslash is an ordinary character in a POSIX file name, so this makes one file with that
    // long name in the temporary folder.
    const std::string path = dir.File("C:\\GPS\\week38.alm");
    std::ofstream(path) << "not an almanac\n";
    CAlmanac almanac;
    // The result is ignored: the content is no almanac, and only the name that the read leaves
    // behind matters.
    almanac.ReadFile(path);
    CGpsRoute route;
    route.AddWaypoint("A", CLat(0.0), CLon(0.0), 1);
    CSatBlackball sats;
    CGpsPredictionInput input(&route, &almanac, &sats, CTime(0), 8.0, 7);
    CGpsPredictionResults results;
    CGpsRptData r;
    r.SetPrediction(input, results);
    EXPECT_EQ(r.m_strAlmanacFile, "week38.alm");
}

TEST(GpsReport, FileMatchesTheHandMadeBytesBothWays)
{
    CTempDir dir;
    const std::vector<unsigned char> bytes = HandMadeFile(2, {"AAAA line", "BBBB last"});
    WriteAllBytes(dir.File("a.gps"), bytes);
    CGpsRptData r;
    std::string error;
    ASSERT_TRUE(r.ReadFile(dir.File("a.gps"), error)) << error;
    EXPECT_EQ(r.m_nDetectionOutage, 3);
    EXPECT_EQ(r.m_nExclusionOutage, 17);
    EXPECT_EQ(r.m_strRouteName, "RTE1");
    EXPECT_EQ(r.m_strAlmanacFile, "current.alm");
    EXPECT_EQ(r.GetExcludedText(), " 3, 17");
    EXPECT_EQ(r.m_nReceiverType, 8);
    EXPECT_EQ(r.m_bCleared, 1);
    EXPECT_FLOAT_EQ(r.m_fWorstProtectionLevel, 1.5f);
    // The file holds two entries. The heading is added on reading and left out on writing, or the
    // byte comparison below would fail.
    ASSERT_EQ(r.m_lines.size(), 3u);
    EXPECT_EQ(r.m_lines[0], "Waypoint\tSpeed\tOceanic/Remote");
    EXPECT_EQ(r.m_lines[2], "BBBB last");
    EXPECT_EQ(r.ToBytes(), bytes);
    ASSERT_TRUE(r.WriteFile(dir.File("b.gps"), error)) << error;
    EXPECT_EQ(ReadAllBytes(dir.File("b.gps")), bytes);
}

TEST(GpsReport, TextLengthPrefixes)
{
    // The prefix is one byte up to 254, then FF and two bytes, then FF FF FF and four bytes. 300
    // is 0x012C, so it gives FF 2C 01. 65534 takes the long form although it fits two bytes,
    // because FF FE FF is the UTF-16 marker.
    const struct {
        std::size_t length;
        std::vector<unsigned char> prefix;
    } cases[] = {{0, {0x00}},
                 {254, {0xFE}},
                 {255, {0xFF, 0xFF, 0x00}},
                 {300, {0xFF, 0x2C, 0x01}},
                 {65533, {0xFF, 0xFD, 0xFF}},
                 {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}};
    for (const auto& c : cases) {
        CGpsRptData r;
        r.m_strRouteName = std::string(c.length, 'N');
        const std::vector<unsigned char> bytes = r.ToBytes();
        ASSERT_GT(bytes.size(), 28 + c.prefix.size());
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.begin() + 28 + long(c.prefix.size())),
                  c.prefix)
            << c.length;
        CTempDir dir;
        WriteAllBytes(dir.File("t.gps"), bytes);
        CGpsRptData back;
        std::string error;
        ASSERT_TRUE(back.ReadFile(dir.File("t.gps"), error)) << error;
        EXPECT_EQ(back.m_strRouteName.size(), c.length);
    }
}

TEST(GpsReport, Utf16TextIsReadAsUtf8)
{
    std::vector<unsigned char> f = HandMadeFile(0, {});
    // Replace the route name "RTE1" (at 28) by FF FE FF, length 3, "Zü€".
    const std::vector<unsigned char> wide = {0xFF, 0xFE, 0xFF, 0x03, 'Z', 0x00, 0xFC, 0x00, 0xAC, 0x20};
    f.erase(f.begin() + 28, f.begin() + 33);
    f.insert(f.begin() + 28, wide.begin(), wide.end());
    CTempDir dir;
    WriteAllBytes(dir.File("w.gps"), f);
    CGpsRptData r;
    std::string error;
    ASSERT_TRUE(r.ReadFile(dir.File("w.gps"), error)) << error;
    EXPECT_EQ(r.m_strRouteName, "Z\xC3\xBC\xE2\x82\xAC");
    // The next field comes out right only if the reader took six bytes for the three UTF-16
    // characters.
    EXPECT_EQ(r.m_strAlmanacFile, "current.alm");
}

TEST(GpsReport, DamagedFilesAreRefusedWithAMessage)
{
    const std::vector<unsigned char> good = HandMadeFile(1, {"ONE"});
    // Counts back over the entry: 4 for the text with its length byte, 1 for the flag, 2 for the
    // speed, and then 4 for the count itself.
    const std::size_t countAt = good.size() - 4 - 2 - 1 - 4;  // before the one entry
    auto withCount = [&](std::int32_t n) {
        std::vector<unsigned char> f = good;
        std::memcpy(&f[countAt], &n, 4);
        return f;
    };
    std::vector<unsigned char> hugeText = good;
    // Route name length FF FF FF + 0x7FFFFFFF.
    const std::vector<unsigned char> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    hugeText.erase(hugeText.begin() + 28, hugeText.begin() + 33);
    hugeText.insert(hugeText.begin() + 28, huge.begin(), huge.end());
    std::vector<unsigned char> twoMarkers = good;
    const std::vector<unsigned char> markers = {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'A', 0};
    twoMarkers.erase(twoMarkers.begin() + 28, twoMarkers.begin() + 33);
    twoMarkers.insert(twoMarkers.begin() + 28, markers.begin(), markers.end());
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"negative count", withCount(-1)},
        {"count beyond the file", withCount(0x10000000)},
        {"one entry more than written", withCount(2)},
        {"huge text length", hugeText},
        {"two UTF-16 markers", twoMarkers},
        {"cut in the header", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
        {"empty", {}},
    };
    CTempDir dir;
    for (const auto& c : cases) {
        WriteAllBytes(dir.File("bad.gps"), c.bytes);
        CGpsRptData r;
        r.m_strRouteName = "KEPT";
        std::string error;
        EXPECT_FALSE(r.ReadFile(dir.File("bad.gps"), error)) << c.what;
        EXPECT_NE(error.find("is not a valid GPS prediction file"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_EQ(r.m_strRouteName, "KEPT") << c.what;
    }
    CGpsRptData r;
    std::string error;
    // A file that cannot be opened gets another message than one with bad content.
    EXPECT_FALSE(r.ReadFile(dir.File("missing.gps"), error));
    EXPECT_NE(error.find("Unable to open"), std::string::npos);
    EXPECT_FALSE(r.WriteFile(dir.File("no/such/folder/x.gps"), error));
}

// A pipe, a device or a file beyond any report's size in a report's place
// is refused without reading it (a pipe blocked the open, a device or a
// huge file read until memory ran out).
TEST(GpsReport, NoRegularFileOrTooLargeIsRefused)
{
    CTempDir dir;
    const std::string path = dir.File("x.gps");
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
        {"too large",
         [&] {
             WriteAllBytes(path, HandMadeFile(1, {"ONE"}));
             std::filesystem::resize_file(path, CGpsRptData::kMaxFileBytes + 1);
         }},
    };
    for (const auto& c : cases) {
        // mkfifo and the symlink need the name to be free. remove takes away the link and not its
        // target, so the last case writes a plain file and not to the device.
        std::filesystem::remove(path);
        c.make();
        CGpsRptData r;
        r.m_strRouteName = "KEPT";
        std::string error;
        {
            CPipeRescuer rescuer(path);
            EXPECT_FALSE(r.ReadFile(path, error)) << c.what;
            EXPECT_FALSE(rescuer.ReaderSeen()) << c.what;
        }
        EXPECT_NE(error.find("Unable to open the GPS prediction file"), std::string::npos) << c.what;
        EXPECT_EQ(r.m_strRouteName, "KEPT") << c.what;
    }
    // At the limit it is read.
    std::string error;
    CGpsRptData r;
    // The last case left the file one byte over the limit, so this shrinks it to exactly the
    // limit.
    std::filesystem::resize_file(path, CGpsRptData::kMaxFileBytes);
    // The result is not checked: with its padding of zeros the file may still be refused for its
    // content, only not as one that cannot be opened.
    r.ReadFile(path, error);
    EXPECT_EQ(error.find("Unable to open"), std::string::npos) << error;
}
