/*
 * Tests how navigation-database headers are recognised, read, checked and saved. Where a test
 * needs a folder, it writes one from a short description, may alter or rename its files, and then
 * loads it or asks for its group, comparing the status and the values found. A changed header
 * fails its checksum first, so a test aimed at a later check has to reseal it. The tests of
 * titles, type codes and names call the set directly, with no folder.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbSamples.h"
#include "NavFolder.h"
#include "support/TestEnv.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Describes a folder that holds just a header. The extra settings go on the same line, and further
// lines may be appended after the closing newline, as the file-kind test does.
std::string HeaderOnly(int group, int cycle, const std::string& extra = "")
{
    return "header group=" + std::to_string(group) + " cycle=" + std::to_string(cycle) + " " + extra + "\n";
}

// Rewrites the checksum of a header file after a test changed its bytes.
void ResealHeader(const std::string& path, bool crc)
{
    Bytes b = ReadAllBytes(path);
    // The sum covers everything after the first four bytes, which hold the sum itself. The plain
    // form is the negated byte sum, so that stored value and byte sum add up to zero in 32 bits.
    // Group 3 headers need the CRC form, groups 0 and 2 the plain one.
    const std::uint32_t v =
        crc ? Crc32Q(b.data() + 4, b.size() - 4) : 0u - ByteSum(b.data() + 4, b.size() - 4);
    PutBE32(v, b.data());
    WriteAllBytes(path, b);
}
}  // namespace

TEST(NavHeader, IdentifiesGroupsFromLengthFormatAndCycle)
{
    struct Case {
        int group, cycle, format;
        int extraBytes;  // appended after writing (a 49-byte file)
        int expected;
        bool assertion;
    };
    // The rows probe the edges of the cycle ranges: 101 and 500 are still group 0, 501 and 1000
    // group 2, 1001 and 2000 group 3. Row {2, 1700} is written as group 2 yet found as 3, because
    // the cycle decides between the two longer headers. The result 4 means no group; a 48-byte
    // file with a cycle outside its range gets it silently, while a wrong length, a wrong format
    // or a bad cycle in a longer header also raises an assertion.
    const Case cases[] = {
        {0, 300, 1, 0, 0, false},  {0, 300, 0, 0, 0, false},  {0, 300, 8, 0, 0, false},
        {0, 101, 1, 0, 0, false},  {0, 500, 1, 0, 0, false},  {0, 100, 1, 0, 4, false},
        {0, 600, 1, 0, 4, false},  {0, 300, 2, 0, 4, true},   {0, 300, 1, 1, 4, true},
        {2, 800, 8, 0, 2, false},  {2, 501, 8, 0, 2, false},  {2, 1000, 8, 0, 2, false},
        {2, 1700, 8, 0, 3, false}, {3, 1001, 8, 0, 3, false}, {3, 2000, 8, 0, 3, false},
        {3, 2001, 8, 0, 4, true},  {3, 300, 8, 0, 4, true},   {3, 1700, 1, 0, 4, true},
    };
    for (const Case& c : cases) {
        CNavFolder folder(HeaderOnly(c.group, c.cycle, "format=" + std::to_string(c.format)));
        const std::string path = folder.FilePath(0);
        if (c.extraBytes) {
            Bytes b = ReadAllBytes(path);
            b.resize(b.size() + static_cast<std::size_t>(c.extraBytes), ' ');
            WriteAllBytes(path, b);
        }
        CCapturedErrLog log(1);
        EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbGroup(path), c.expected) << c.group << " " << c.cycle;
        EXPECT_EQ(log.Assertions(), c.assertion ? 1 : 0) << c.group << " " << c.cycle;
    }
    // A file that cannot be read gives the same answer as one of no known group.
    EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbGroup("/nonexistent/HDR.000"), 4);
}

TEST(NavHeader, ReadsEveryGroupBack)
{
    struct Case {
        int group, cycle;
        std::size_t length;
        std::string revision, special;
    };
    const Case cases[] = {
        {0, 300, 48, " ", std::string(11, ' ')},  // no revision byte in 48 bytes
        {2, 800, 60, "B", std::string(11, ' ')},  // special text not read in group 2
        {3, 1700, 60, "B", "SPECIAL TXT"},
    };
    // One description serves all three groups, so the differences expected below come from the
    // header layouts and not from the input.
    for (const Case& c : cases) {
        CNavFolder folder(HeaderOnly(c.group, c.cycle,
                                     "region1=\"NORTH AMERICA\" region2=EUROPE expires=2030-01-28 "
                                     "revision=B special=\"SPECIAL TXT\" areas=CAN,USA filekinds=0x8037 "
                                     "reserved=0x01020304 disk=0x23"));
        const Bytes bytes = ReadAllBytes(folder.FilePath(0));
        ASSERT_EQ(bytes.size(), c.length);
        if (c.group == 3)
            EXPECT_EQ(GetBE32(bytes.data()), Crc32Q(bytes.data() + 4, bytes.size() - 4));
        else
            EXPECT_EQ(GetBE32(bytes.data()), 0u - ByteSum(bytes.data() + 4, bytes.size() - 4));

        CJeppesenDBSet set;
        CLoadLog log;
        ASSERT_EQ(log.Load(set, folder.Path(), true), 0) << c.group;
        EXPECT_EQ(set.GetSystemType(), c.group);
        EXPECT_EQ(set.GetCycle(), c.cycle);
        // Region names fill fields of 12 characters: the 13 of "NORTH AMERICA" lose the last one,
        // and "EUROPE" is padded with six spaces.
        EXPECT_EQ(set.GetRegionName1(), "NORTH AMERIC");
        EXPECT_EQ(set.GetRegionName2(), "EUROPE      ");
        // Each area sets the bit of its own number, CAN bit 2 and USA bit 10, which makes 0x404.
        EXPECT_EQ(set.GetAreasMask(), (1u << 2) | (1u << 10));
        EXPECT_EQ(set.m_nFileKinds, 0x8037u);
        EXPECT_EQ(set.m_nReserved, 0x01020304u);
        // The disk value 0x23 comes back as the upper byte of this field.
        EXPECT_EQ(set.m_nDiskFormat, 0x2308);
        EXPECT_EQ(set.GetExpirationDate(), CTime(2030, 1, 28, 0, 0, 0));
        EXPECT_EQ(set.GetRevision(), c.revision);
        EXPECT_EQ(set.GetSpecialText(), c.special);
        EXPECT_EQ(set.GetDatabaseCount(), 0);
        EXPECT_TRUE(log.status1.empty());  // no expiry text for the header only
    }
}

TEST(NavHeader, ChecksumFailures)
{
    // The stored sum differs from the negated byte sum in its upper 16 bits
    // only: the 16-bit file check passes, the header read does not.
    CNavFolder folder(HeaderOnly(2, 800));
    const std::string path = folder.FilePath(0);
    FlipByte(path, 0);
    CJeppesenDBSet set;
    // The temporary log lives until the end of the full expression, so the callbacks still find it
    // during the load; it is gone before the next statement.
    EXPECT_EQ(CLoadLog().Load(set, folder.Path(), true), 7);
    EXPECT_EQ(set.GetSystemType(), 2);  // the group found stays
    EXPECT_EQ(set.VerifyFile(path), 0);

    for (int group : {0, 2, 3}) {
        CNavFolder f(HeaderOnly(group, group == 0 ? 300 : group == 2 ? 800 : 1700));
        // Flipping all bits turns a byte b into 255 - b. The difference 255 - 2b is odd and so
        // never zero, which means the byte sum changes whatever the byte held.
        FlipByte(f.FilePath(0), 20);  // inside region name 1
        CJeppesenDBSet s;
        EXPECT_EQ(CLoadLog().Load(s, f.Path(), true), 7) << group;
    }
}

TEST(NavHeader, ReadHeaderFileStatuses)
{
    {
        CNavFolder folder(HeaderOnly(0, 600));  // 48 bytes, cycle of no group
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 12);
        // The load fails with 12, and the type is left at 4, the value for no group.
        EXPECT_EQ(set.GetSystemType(), 4);
    }
    {
        // A group given beforehand is not identified again: a group-3 read of
        // a 48-byte file runs out of bytes.
        CNavFolder folder(HeaderOnly(0, 300));
        CJeppesenDBSet set;
        set.SetSystemType(3);
        CCapturedErrLog log(1);
        EXPECT_EQ(set.ReadHeaderFile({folder.FilePath(0)}), 9);
        EXPECT_EQ(log.Count("archive exception happened"), 1);
    }
    {
        // An expiration day the year does not have.
        CNavFolder folder(HeaderOnly(2, 800));
        Bytes b = ReadAllBytes(folder.FilePath(0));
        // Bytes 44 and 45 hold the day of the year, high byte first; 400 is beyond even a leap
        // year.
        PutBE16(400, b.data() + 44);
        WriteAllBytes(folder.FilePath(0), b);
        // Without a new checksum the load would stop with 7 and never get to the date.
        ResealHeader(folder.FilePath(0), false);
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 9);
    }
    {
        CJeppesenDBSet set;
        // Status 5 means that no name in the list is a header's, 6 that a header was named but
        // could not be opened.
        EXPECT_EQ(set.ReadHeaderFile({"NAVDB.001", "NAVDB.002"}), 5);
        EXPECT_EQ(set.ReadHeaderFile({"/nonexistent/HDR0801.000"}), 6);
    }
    {
        // A header name that cannot be opened (a dangling link).
        CTempDir dir;
        // The link is listed in the folder under a header's name though its target does not exist,
        // so the load picks it and fails only on opening it.
        std::filesystem::create_symlink(dir.File("nowhere"), dir.File("HDR0801.000"));
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, dir.Path()), 6);
    }
}

// The file the load takes for the header is checked as the header, and
// every other numbered file as a member, whatever their numbers and case.
TEST(NavHeader, HeaderTakenIsCheckedAsTheHeader)
{
    // A null name leaves that file as the builder named it.
    const struct {
        const char* name;
        const char* header;  // the header renamed to
        const char* member;  // the first member renamed to
    } cases[] = {
        {"as written", nullptr, nullptr},
        {"header numbered .001", "HDR0801.001", nullptr},
        {"member numbered .000", nullptr, "MEMBER.000"},
        {"lower case", "hdr0801.000", "navdb.001"},
    };
    int members = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNavFolder folder(SampleNavDbDescription(2));
        // Files() keeps the names as first written, so FilePath must be asked before the file is
        // renamed and no longer leads to it afterwards.
        if (c.header)
            std::filesystem::rename(folder.FilePath(0), folder.File(c.header));
        if (c.member)
            std::filesystem::rename(folder.FilePath(1), folder.File(c.member));
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 0);
        // The first case sets the count the others must match: a member left out or a header
        // counted as a member would change it. The check against zero keeps empty loads from
        // agreeing with each other.
        if (members < 0)
            members = set.GetDatabaseCount();
        EXPECT_EQ(set.GetDatabaseCount(), members);
        EXPECT_GT(members, 0);
    }
}

TEST(NavHeader, HeaderFileIsTheFirstListedHdrName)
{
    // HDR may stand anywhere in the name, and the first match wins: ABCHDR.000 at index 1 comes
    // before HDR2.000, though the latter starts with HDR.
    EXPECT_EQ(CJeppesenDBSet::FindHeaderFile({"NAVDB.001", "ABCHDR.000", "HDR2.000"}), 1);
    // Whatever the case (a listing upper-cases names; the saves and the
    // install see them as on disk).
    EXPECT_EQ(CJeppesenDBSet::FindHeaderFile({"NAVDB.001", "hdr.000"}), 1);
    // Only a numbered file is a header: the saves replace numbered files.
    EXPECT_EQ(CJeppesenDBSet::FindHeaderFile({"HDRNOTES.TXT", "NAVDB.001"}), -1);

    // The start-up check and the load pick the same file: the listing's first.
    CNavFolder folder(HeaderOnly(2, 800, "name=HDR2.000"));
    CNavFolder other(HeaderOnly(0, 300, "name=ABCHDR.000"));
    // The folder now holds two headers of different groups, so the group found tells which was
    // taken: 0 for ABCHDR.000, 2 for HDR2.000.
    std::filesystem::copy_file(other.FilePath(0), folder.File("ABCHDR.000"));
    std::string path;
    EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbFolder(folder.Path(), &path), 0);
    EXPECT_EQ(path, folder.File("ABCHDR.000"));
    CJeppesenDBSet set;
    EXPECT_EQ(CLoadLog().Load(set, folder.Path(), true), 0);
    EXPECT_EQ(set.GetSystemType(), 0);
    EXPECT_EQ(set.GetHeaderPath(), folder.File("ABCHDR.000"));
    EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbFolder("/nonexistent"), 4);
}

TEST(NavHeader, TitleFromTheHeaderFileName)
{
    // HDR1508.000 gives the four characters before the dot. A name with no dot, or with fewer than
    // four characters before it, gives its first four instead, or all of it when shorter. The dot
    // in my.nav belongs to the folder and does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/nav/HDR1508.000", "1508"},
        {"/data/nav/hdr1508.000", "1508"},
        {"/data/my.nav/HDRFILE", "HDRF"},
        {"/data/AB.000", "AB.0"},
        {"HDR", "HDR"},
    };
    for (const auto& [path, title] : cases) {
        CJeppesenDBSet set;
        set.SetHeaderPath(path);
        EXPECT_EQ(set.GetHeaderFileTitle(), title) << path;
    }
}

TEST(NavHeader, TypeCodesKindsAndNames)
{
    CJeppesenDBSet set;
    // A type packs the kind and the region: the low four bits and bit 8, worth 16, make the kind,
    // and bits 4 to 7 the region. So 0x0107 is kind 7 + 16 = 23 with region 0, and 0x0029 is kind
    // 9 with region 0x20.
    EXPECT_EQ(CJeppesenDBSet::KindOfType(0x0107), 23);
    EXPECT_EQ(set.GetRegionString(0x0107), "None");
    EXPECT_EQ(CJeppesenDBSet::KindOfType(0x0029), 9);
    EXPECT_EQ(set.GetRegionString(0x0029), "Canada");
    EXPECT_EQ(CJeppesenDBSet::TypeOfKind(9, 0x20), 0x0029);
    EXPECT_EQ(CJeppesenDBSet::TypeOfKind(23, 0x00), 0x0107);
    EXPECT_EQ(CJeppesenDBSet::TypeOfKind(15, 0xA0), 0x00AF);
    EXPECT_EQ(set.GetRegionString(0x00A1), "United States");
    EXPECT_EQ(set.GetRegionString(0x00B1), "None");
    // No region: nibbles 0x00 and 0xB0-0xF0, whatever the kind.
    for (const int type : {0x0107, 0x0001, 0x01B7, 0x00F5})
        EXPECT_TRUE(CJeppesenDBSet::IsRegionNone(static_cast<std::uint16_t>(type))) << type;
    for (const int type : {0x0117, 0x0029, 0x00A1})
        EXPECT_FALSE(CJeppesenDBSet::IsRegionNone(static_cast<std::uint16_t>(type))) << type;
    EXPECT_STREQ(CJeppesenDBSet::GetKindLabel(14), "APPR");
    EXPECT_STREQ(CJeppesenDBSet::GetKindLabel(23), "SBAS");
    // A kind without a class gives a null pointer, not an empty string, so the result must be
    // tested before it is used as text.
    EXPECT_EQ(CJeppesenDBSet::GetKindClassName(13), nullptr);
    EXPECT_STREQ(CJeppesenDBSet::GetKindClassName(7), "CJeppPlainNameDB");

    EXPECT_EQ(CJeppesenDBSet::GetAreaName(0), "XXX");
    EXPECT_EQ(CJeppesenDBSet::GetAreaName(10), "USA");
    {
        CCapturedErrLog log(1);
        // One past the last area, 10, gives an empty name and raises an assertion.
        EXPECT_EQ(CJeppesenDBSet::GetAreaName(11), "");
        EXPECT_EQ(log.Assertions(), 1);
    }
    // The argument is a single bit and not a kind number; a bit without a text, such as 8192,
    // gives an empty string.
    EXPECT_EQ(set.GetDBTypeString(16), "Terminal Wpts");
    EXPECT_EQ(set.GetDBTypeString(16384), "Runways");
    EXPECT_EQ(set.GetDBTypeString(8192), "");
}

TEST(NavHeader, FileKindsFromTheFiles)
{
    CNavFolder folder(HeaderOnly(2, 800) +
                      "region CAN\n"
                      "raw kind=9 count=2\n"
                      "raw kind=23 region=0 count=1\n"
                      "raw kind=13 count=1 name=EXTRA.DAT\n"  // no digits: no kind
                      "raw kind=13 count=1 type=0x010F\n");   // kind 31
    CJeppesenDBSet set;
    // Loading the header alone is enough here, since the kinds are asked for by file name
    // afterwards.
    ASSERT_EQ(CLoadLog().Load(set, folder.Path(), true), 0);
    EXPECT_EQ(set.GetFileKind(folder.Files()[0]), 0);  // the header file
    EXPECT_EQ(set.GetFileKind(folder.Files()[1]), 9);
    EXPECT_EQ(set.GetFileKind(folder.Files()[2]), 23);
    {
        CCapturedErrLog log(1);
        // 24 is the answer for no usable kind. A name without digits also raises an assertion.
        EXPECT_EQ(set.GetFileKind(folder.Files()[3]), 24);
        EXPECT_EQ(log.Assertions(), 1);
    }
    // Type 0x010F works out as 15 + 16 = 31, which is beyond the known kinds.
    EXPECT_EQ(set.GetFileKind(folder.Files()[4]), 24);
    EXPECT_EQ(set.GetFileKind("NAVDB.999"), 24);  // missing
}

TEST(NavHeader, RewrittenHeaderIsIdentifiedAgain)
{
    // The special text fills its 11 bytes, two of them unprintable, to show that they survive. The
    // literal is split after \x7F because the B of BYTES is a hex digit and would be read as part
    // of the escape.
    for (int group : {0, 2, 3}) {
        // Group 2 keeps bytes 49-59 without reading them as the special text.
        CNavFolder folder(HeaderOnly(group,
                                     group == 0   ? 300
                                     : group == 2 ? 800
                                                  : 1700,
                                     "revision=C special=\"TAIL\x01\x7F"
                                     "BYTES\""));
        CJeppesenDBSet set;
        ASSERT_EQ(CLoadLog().Load(set, folder.Path(), true), 0);
        CTempDir out;
        ASSERT_EQ(set.SaveToPath(out.Path()), 0);
        const std::string path = out.File(folder.Files()[0]);
        // Comparing whole files covers the checksum and also the bytes that a group 2 read does
        // not report.
        EXPECT_EQ(ReadAllBytes(path), ReadAllBytes(folder.FilePath(0))) << group;
        EXPECT_EQ(CJeppesenDBSet::IdentifyNavDbGroup(path), group);
        EXPECT_EQ(set.GetSpecialText(), group == 3 ? "TAIL\x01\x7F"
                                                     "BYTES"
                                                   : std::string(11, ' '));
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    CJeppesenDBSet empty;
    // With nothing loaded there is no header to write, and the save returns 4.
    EXPECT_EQ(empty.SaveToPath("/tmp"), 4);
}

TEST(NavHeader, ExpirationDateForTheApplication)
{
    CJeppesenDBSet set;
    CTime date;
    // Before a header has been read there is no date to give, and the return value is what tells
    // the caller so.
    EXPECT_FALSE(set.GetNavExpirationDate(date));
    CNavFolder folder(HeaderOnly(2, 800, "expires=2031-07-04"));
    ASSERT_EQ(CLoadLog().Load(set, folder.Path(), true), 0);
    ASSERT_TRUE(set.GetNavExpirationDate(date));
    EXPECT_EQ(date, CTime(2031, 7, 4, 0, 0, 0));
}
