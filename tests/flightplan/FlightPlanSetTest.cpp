/*
 * Checks the bytes of the two files that CFlightPlanDBSet writes: HDRFPLAN.000, a 64-byte header
 * with date, time and the first and last identifier, and FPLWPTS.001, which holds a file header, a
 * 16-byte data header and the waypoint lines. A set takes its start time when it is built, then
 * gets its lines through SetLineList, and after that can export or save. The tests therefore move
 * a fixed clock between these steps to see which moment reaches which field. The system type
 * selects the layout of the leading bytes. Refused lines and failed writes must not leave a header
 * behind.
 */
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/SETS/FlightPlanDBSet.h"
#include "FlightPlanTestUtil.h"
#include "platform/core/Archive.h"
#include "platform/core/Clock.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/Time.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The flight-plan files byte for byte.
namespace {
const std::string kAbcLine = "ABC  ,N401530,W0753015,,,,,,,\r\n";

std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> b;
    for (int v : values)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

// Takes the bytes from "from" up to but not including "to". Nothing checks the range, so callers
// assert the file size first.
std::vector<unsigned char> Slice(const std::vector<unsigned char>& b, std::size_t from, std::size_t to)
{
    return {b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Adds single bytes in 32 bits with wraparound. A stored checksum is the negative of such a sum,
// so adding both gives 0.
std::uint32_t Sum(const std::vector<unsigned char>& b, std::size_t from, std::size_t to)
{
    std::uint32_t s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += b[i];
    return s;
}

// Reads four bytes with the highest first; the lengths, the time of day and the checksums tested
// here are stored that way.
std::uint32_t BE32(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}

// Member order matters: the time zone is set before CTime turns the local time into a clock value,
// and the clock exists before scopedClock refers to it.
class FlightPlanSet : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2026, 12, 13, 11, 15, 0).GetTime()};
    CScopedClock scopedClock{clock};
    CTempDir dir;
};
}  // namespace

TEST_F(FlightPlanSet, WaypointFileOfTheWorkedExample)
{
    struct Case {
        int appType;
        std::size_t length;
        std::vector<unsigned char> fileHeader;
    };
    // The length is file header, data header and one line of 31: 8 + 16 + 31 = 55 for types 0 to
    // 2, and 16 + 16 + 31 = 63 for types 3 and 4.
    const Case cases[] = {
        {0, 55, Bytes({0xff, 0xf8, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00})},
        {1, 55, Bytes({0xff, 0xf8, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00})},
        {2, 55, Bytes({0xff, 0xf8, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00})},
        {3, 63,
         Bytes({0xfd, 0x63, 0x46, 0xc4, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x33, 0x04, 0xda, 0x0b, 0x00,
                0x00})},
        {4, 63,
         Bytes({0xfd, 0x63, 0x46, 0xc4, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x33, 0x04, 0xda, 0x0b, 0x00,
                0x00})},
    };
    // The data header is the same for the five types. It holds the line count 1, the length 0x2f =
    // 47 = 16 + 31, the type code and the checksum. The header's first twelve bytes add up to 298
    // and the line to 1504; the negative of 1802 is 0xfffff8f6.
    const std::vector<unsigned char> dataHeader = Bytes(
        {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2f, 0xfa, 0x00, 0x00, 0x00, 0xff, 0xff, 0xf8, 0xf6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        CSystemTypeState app(c.appType);
        CFlightPlanDBSet set;
        const CStringArray lines{kAbcLine};
        set.SetLineList(&lines);
        // A folder for each type keeps a file from an earlier case from standing in for one that
        // was not written.
        const std::string folder = dir.File("t" + std::to_string(c.appType));
        ASSERT_EQ(MakeFolder(folder), true);
        ASSERT_EQ(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
        const std::vector<unsigned char> file = ReadAllBytes(folder + "/FPLWPTS.001");
        ASSERT_EQ(file.size(), c.length);
        const std::size_t h = c.fileHeader.size();
        EXPECT_EQ(Slice(file, 0, h), c.fileHeader);
        EXPECT_EQ(Slice(file, h, h + 16), dataHeader);
        EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(h + 16), file.end()), kAbcLine);
    }
}

TEST_F(FlightPlanSet, HeaderFileOfTheWorkedExample)
{
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n", "XYZ  ,N360000,W1050000,,,,,,,\r\n"};
    struct Case {
        int appType;
        std::vector<unsigned char> start;
    };
    const Case cases[] = {{0, Bytes({0xff, 0xff, 0xf5, 0x18, 0x00, 0x01})},
                          {2, Bytes({0xff, 0xff, 0xf5, 0x18, 0x00, 0x01})},
                          {3, Bytes({0xad, 0xa4, 0xc4, 0x1b, 0x00, 0xc9})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        CSystemTypeState app(c.appType);
        // Constructed at 11:15:00, written later the same day.
        CFlightPlanDBSet set;
        // The time moves on between building and saving, so a header that took its time at saving
        // would hold 60000 seconds instead of 40500.
        clock.Set(CTime(2026, 12, 13, 16, 40, 0).GetTime());
        set.SetLineList(&lines);
        ASSERT_EQ(set.eSaveHeaderFile(dir.Path()), 0);
        // Put back for the next case, whose set must again be built at 11:15.
        clock.Set(CTime(2026, 12, 13, 11, 15, 0).GetTime());
        const std::vector<unsigned char> file = ReadAllBytes(dir.File("HDRFPLAN.000"));
        ASSERT_EQ(file.size(), 64u);
        EXPECT_EQ(Slice(file, 0, 6), c.start);
        // First and last identifier, five characters each, then blanks up to byte 56.
        EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 56), "ABC  XYZ        ");
        // 0x015a = 346 is 13 December counted from 0 at 1 January (334 days up to the end of
        // November, plus 12). 0x1a = 26 stands for 2026, and 0x9e34 = 40500 seconds are 11:15:00.
        EXPECT_EQ(Slice(file, 56, 64), Bytes({0x01, 0x5a, 0x1a, 0x00, 0x00, 0x00, 0x9e, 0x34}));
        EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 40), "CREATED BY MDN VER 25.8     ");
        EXPECT_EQ(file[11], 3);
        EXPECT_EQ(BE32(file, 6), 64u);
        if (c.appType < 3) {
            // For types below 3 the first four bytes are the checksum over the other sixty:
            // 0xfffff518 is -2792, and those bytes add up to 2792. Type 3 starts with different
            // bytes, so the rule is not applied there.
            EXPECT_EQ(BE32(file, 0) + Sum(file, 4, 64), 0u);
        }
        EXPECT_EQ(set.GetContentMask(), 1u);
    }
}

TEST_F(FlightPlanSet, TwoLinesGiveTheFileLengthsAndChecksumsOfEachLayout)
{
    const std::string line31 = "KJFK ,N403823,W0734644,,,,,,,\r\n";
    ASSERT_EQ(line31.size(), 31u);
    const CStringArray lines{line31, "KBOS ,N422147,W0710019,,,,,,,\r\n"};
    // Two lines give 62 bytes of text: 8 + 16 + 62 = 86 and 16 + 16 + 62 = 94. Here h is the
    // length of the file header and so the place where the data header starts.
    for (const auto& [appType, length, h] :
         {std::tuple{0, std::size_t{86}, std::size_t{8}}, std::tuple{3, std::size_t{94}, std::size_t{16}}}) {
        SCOPED_TRACE(appType);
        CSystemTypeState app(appType);
        CFlightPlanDBSet set;
        set.SetLineList(&lines);
        ASSERT_EQ(set.eExportToDisk(dir.Path(), 0, 1, 1, 1), 0);
        const std::vector<unsigned char> file = ReadAllBytes(dir.File("FPLWPTS.001"));
        ASSERT_EQ(file.size(), length);
        EXPECT_EQ(file[h + 1], 2);          // line count
        // The data length counts its own header but not the file header: 16 + 62 = 78.
        EXPECT_EQ(BE32(file, h + 4), 78u);  // data length
        EXPECT_EQ(file[h + 8], 0xFA);       // type code, little-endian
        EXPECT_EQ(file[h + 9], 0x00);
        // The sum leaves out the four checksum bytes at h + 12, which are added as one 32-bit
        // number; the total wraps to 0.
        EXPECT_EQ(Sum(file, h, h + 12) + Sum(file, h + 16, file.size()) + BE32(file, h + 12), 0u);
        if (appType == 0) {
            // The short file header has a checksum of 16 bits in its first two bytes: 0xfff8 plus
            // the remaining byte sum 8 is 0x10000, which is 0 after the mask.
            EXPECT_EQ(((file[0] << 8 | file[1]) + Sum(file, 2, 8)) & 0xFFFF, 0u);
        }
        const std::vector<unsigned char> header = ReadAllBytes(dir.File("HDRFPLAN.000"));
        ASSERT_EQ(header.size(), 64u);
        EXPECT_EQ(std::string(header.begin() + 40, header.begin() + 56), "KJFK KBOS       ");
    }
}

TEST_F(FlightPlanSet, HeaderDateCountsDaysFromTheFirstOfJanuary)
{
    const CStringArray lines{kAbcLine};
    struct Case {
        CTime built, written;
        int day, seconds;
    };
    // Day 0 is 1 January, and the last day of the leap year 2028 is 365, which needs both day
    // bytes. 5 March 2026 is 31 + 28 + 4 = 63, and 23:59:30 is second 86370.
    const Case cases[] = {
        {CTime(2026, 1, 1, 8, 0, 0), CTime(2026, 1, 1, 8, 0, 5), 0, 8 * 3600},
        {CTime(2028, 12, 31, 0, 0, 1), CTime(2028, 12, 31, 0, 0, 2), 365, 1},
        // Started before midnight, written after: the new date, the old time.
        {CTime(2026, 3, 4, 23, 59, 30), CTime(2026, 3, 5, 0, 0, 10), 63, 86370},
    };
    for (const Case& c : cases) {
        // The clock must be set before the set is built, since the seconds come from that moment;
        // the day comes from the moment of saving.
        clock.Set(c.built.GetTime());
        CFlightPlanDBSet set;
        set.SetLineList(&lines);
        clock.Set(c.written.GetTime());
        ASSERT_EQ(set.eSaveHeaderFile(dir.Path()), 0);
        const std::vector<unsigned char> file = ReadAllBytes(dir.File("HDRFPLAN.000"));
        ASSERT_EQ(file.size(), 64u);
        EXPECT_EQ(file[56] << 8 | file[57], c.day);
        EXPECT_EQ(static_cast<int>(BE32(file, 60)), c.seconds);
    }
}

TEST_F(FlightPlanSet, NoLinesWriteNoFile)
{
    CCapturedErrLog log;
    CFlightPlanDBSet set;
    const CStringArray none;
    set.SetLineList(&none);
    EXPECT_NE(set.eExportToDisk(dir.Path(), 0, 1, 1, 1), 0);
    EXPECT_FALSE(FileExists(dir.File("HDRFPLAN.000")));
    EXPECT_FALSE(FileExists(dir.File("FPLWPTS.001")));
    // A set that was given no list at all must fail just like one with an empty list.
    CFlightPlanDBSet unset;
    EXPECT_NE(unset.eSaveHeaderFile(dir.Path()), 0);
}

TEST_F(FlightPlanSet, FailedWaypointFileIsReportedAndLeavesNoHeader)
{
    const CStringArray lines{kAbcLine};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    // The waypoint file cannot be put in place.
    const FileOpFaultHook previous =
        SetFileOpFault([](EFileOp op, const std::string&, const std::string& to) {
            return op == EFileOp::rename && to.ends_with("/FPLWPTS.001") ? EIO : 0;
        });
    EXPECT_EQ(set.eExportToDisk(dir.Path(), 0, 1, 1, 1), 1);
    // The hook outlives the lambda's use here, so it is put back before the next export, which has
    // to fail for its own reason.
    SetFileOpFault(previous);
    EXPECT_FALSE(FileExists(dir.File("HDRFPLAN.000")));
    EXPECT_FALSE(FileExists(dir.File("FPLWPTS.001")));
    // A missing folder fails at the header.
    EXPECT_EQ(set.eExportToDisk(dir.File("missing"), 0, 1, 1, 1), 1);
}

TEST_F(FlightPlanSet, OverlongLineIsRefused)
{
    // 302 characters with the line end, far above the usual 31. The refusal must come without a
    // header file being left.
    const CStringArray lines{std::string(300, 'A') + "\r\n"};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    CCapturedErrLog log;
    EXPECT_EQ(set.eExportToDisk(dir.Path(), 0, 1, 1, 1), 1);
    EXPECT_FALSE(FileExists(dir.File("HDRFPLAN.000")));
}

TEST_F(FlightPlanSet, SerializeStoresTheHeaderAndLoadsNothing)
{
    const CStringArray lines{kAbcLine};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    // The fixed clock keeps the header's date and time the same, so images built at different
    // points of the test can be compared byte for byte.
    const std::vector<unsigned char> image = set.BuildHeaderFile();
    const std::string path = dir.File("stored");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        set.Serialize(ar);
        // The archive buffers its output, so it is closed before the file beneath it; the block
        // ends before the file is read back.
        ar.Close();
        file.Close();
    }
    // The stored file is the bare header image, with nothing added by the archive.
    EXPECT_EQ(ReadAllBytes(path), image);
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        set.Serialize(ar);
    }
    // Loading from the archive leaves the set's lines and start time as they were, so it still
    // builds the same image.
    EXPECT_EQ(set.BuildHeaderFile(), image);
}
