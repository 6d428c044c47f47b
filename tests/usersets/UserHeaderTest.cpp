#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "UserSetFixture.h"
#include "platform/core/Archive.h"

// The user header file HDRUSRDB.000: layout, checksums, classification and
// the statuses of bad files.
namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, std::size_t at, const std::string& text)
{
    std::memcpy(b.data() + at, text.data(), text.size());
}

// The 104-byte company header as the tables lay it out: cycle, title, mask;
// navigation regions "N AMERICA"/"EUROPE", expiring 2026-04-16 (day 105),
// changed 2026-03-05 (day 63) at 13:45:30; checksum left 0.
Bytes CompanyHeader(std::uint16_t cycle, std::uint8_t format, const std::string& title)
{
    Bytes b(104, ' ');
    PutBE32(0, b.data());
    PutBE16(cycle, b.data() + 4);
    PutBE32(104, b.data() + 6);
    b[10] = 0;
    b[11] = format;
    Put(b, 12, "CREATED BY MDN");
    Put(b, 26, " VER 25.8     ");
    Put(b, 40, "N AMERICA");
    Put(b, 52, "EUROPE");
    Put(b, 64, title);
    PutBE32(0, b.data() + 88);
    PutBE16(105, b.data() + 92);
    PutBE16(0x1A00, b.data() + 94);
    PutBE16(63, b.data() + 96);
    PutBE16(0x1A00, b.data() + 98);
    PutBE32(49530, b.data() + 100);
    return b;
}

// Stores the checksum of a header's mode over bytes 4 to the end.
void Reseal(Bytes& b, int mode)
{
    const std::uint32_t value =
        mode == 3 ? Crc32Q(b.data() + 4, b.size() - 4) : 0u - ByteSum(b.data() + 4, b.size() - 4);
    PutBE32(value, b.data());
}

class UserHeader : public UserSetTest {
protected:
    // A company set of the system type in force, created empty.
    std::unique_ptr<CCompanyDBSet> NewSet(int systemType)
    {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(systemType >= 3 ? 3 : systemType);
        EXPECT_EQ(set->eCreateNew(m_dir.File("new")), 0);
        return set;
    }
    // Writes a header into its own folder; its path.
    std::string WriteHeader(const Bytes& bytes, const std::string& folder = "hdr")
    {
        std::filesystem::create_directories(m_dir.File(folder));
        const std::string path = m_dir.File(folder + "/HDRUSRDB.000");
        WriteAllBytes(path, bytes);
        return path;
    }
    // eLoadHeaderFile of a fresh set over a folder's listing.
    int LoadHeader(const std::string& folder, CCompanyDBSet& set)
    {
        CStringArray names;
        EXPECT_EQ(CDatabaseSet::FindFiles(names, m_dir.File(folder), "*.*"), 0);
        set.SetPath(m_dir.File(folder));
        return set.eLoadHeaderFile(names);
    }
};

}  // namespace

TEST_F(UserHeader, CompanyHeaderBytesInEveryChecksumRule)
{
    const struct {
        int systemType;
        std::uint16_t cycle;
        std::uint8_t format;
        std::uint32_t checksum;  // negated byte sum (modes 0-2) or CRC-32Q (mode 3), worked out apart
    } cases[] = {
        {0, 412, 7, 0xFFFFEDAB},  {1, 412, 9, 0xFFFFEDA9},  {2, 650, 9, 0xFFFFEDBA},
        {3, 1203, 9, 0x83D003F8}, {4, 1203, 9, 0x83D003F8},
    };
    for (const auto& c : cases) {
        UseSystemType(c.systemType, c.cycle);
        auto set = NewSet(c.systemType);
        set->SetTitle("ACME");
        const std::string folder = m_dir.File("t" + std::to_string(c.systemType));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(set->eSaveHeaderFile(folder), 0) << c.systemType;
        Bytes expected = CompanyHeader(c.cycle, c.format, "ACME");
        PutBE32(c.checksum, expected.data());
        EXPECT_EQ(ReadAllBytes(folder + "/HDRUSRDB.000"), expected) << c.systemType;
        EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(folder + "/HDRUSRDB.000"), std::min(c.systemType, 3));

        // Read back into a fresh set and written again: the same bytes.
        CCompanyDBSet reread;
        reread.SetSystemType(std::min(c.systemType, 3));
        ASSERT_EQ(LoadHeader("t" + std::to_string(c.systemType), reread), 0) << c.systemType;
        EXPECT_EQ(reread.GetCycle(), c.cycle);
        EXPECT_EQ(reread.GetTitle(), "ACME                    ");
        EXPECT_EQ(reread.GetRegionName1(), "N AMERICA   ");
        EXPECT_EQ(reread.GetCreatorText(), "CREATED BY MDN");
        EXPECT_EQ(reread.GetVersionText(), " VER 25.8     ");
        EXPECT_EQ(reread.GetModificationTime().GetTime(), kNow);
        EXPECT_EQ(reread.GetExpirationDate().Format("%Y-%m-%d"), "2026-04-16");
        const std::string again = m_dir.File("again" + std::to_string(c.systemType));
        std::filesystem::create_directories(again);
        ASSERT_EQ(reread.eSaveHeaderFile(again), 0);
        EXPECT_EQ(ReadAllBytes(again + "/HDRUSRDB.000"), expected) << c.systemType;
    }
}

TEST_F(UserHeader, WorkedExamples)
{
    UseSystemType(2, 650);
    auto set = NewSet(2);
    set->SetTitle("THIRTY CHARACTERS OF TITLE TXT");
    ASSERT_EQ(set->eSaveHeaderFile(m_dir.Path()), 0);
    const Bytes header = ReadAllBytes(m_dir.File("HDRUSRDB.000"));
    ASSERT_EQ(header.size(), 104u);
    // Cycle 650, format 9, no disk; 13:45:30 as 49530 seconds.
    EXPECT_EQ(header[10], 0x00);
    EXPECT_EQ(header[11], 0x09);
    EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(m_dir.File("HDRUSRDB.000")), 2);
    EXPECT_EQ(Bytes(header.begin() + 100, header.end()), (Bytes{0x00, 0x00, 0xC1, 0x7A}));
    // A title of 30 characters is cut to 24.
    EXPECT_EQ(std::string(header.begin() + 64, header.begin() + 88), "THIRTY CHARACTERS OF TIT");

    // A five-character title gets 19 blanks and reads back with them.
    set->SetTitle("SHORT");
    ASSERT_EQ(set->eSaveHeaderFile(m_dir.Path()), 0);
    const Bytes shortTitle = ReadAllBytes(m_dir.File("HDRUSRDB.000"));
    EXPECT_EQ(std::string(shortTitle.begin() + 64, shortTitle.begin() + 88), "SHORT                   ");
    std::filesystem::create_directories(m_dir.File("short"));
    std::filesystem::copy_file(m_dir.File("HDRUSRDB.000"), m_dir.File("short/HDRUSRDB.000"));
    CCompanyDBSet reread;
    ASSERT_EQ(LoadHeader("short", reread), 0);
    EXPECT_EQ(reread.GetTitle(), "SHORT" + std::string(19, ' '));

    // The disk byte of an export's second disk of three: classified by the
    // format byte all the same.
    Bytes disk = CompanyHeader(650, 9, "ACME");
    disk[10] = 0x23;
    Reseal(disk, 2);
    EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(WriteHeader(disk, "disk")), 2);
}

TEST_F(UserHeader, ClassifiersByCycleFormatAndLength)
{
    const struct {
        std::uint16_t cycle;
        std::uint8_t disk, format;
        int extraBytes;
        int company, pilot;
    } cases[] = {
        {101, 0, 7, 0, 0, 4},    {500, 0, 9, 0, 1, 4},     {501, 0, 7, 0, 2, 4},  {1000, 0, 9, 0, 2, 4},
        {1001, 0, 9, 0, 3, 4},   {2000, 0, 7, 0, 3, 4},    {2001, 0, 9, 0, 4, 4}, {100, 0, 9, 0, 4, 4},
        {650, 0x12, 9, 0, 2, 4}, {650, 0, 8, 0, 4, 4},     {650, 0, 9, 1, 4, 4},  {650, 0, 9, -1, 4, 4},
        {1200, 0, 2, 0, 4, 3},   {1200, 0x11, 2, 0, 4, 3}, {1200, 0, 2, 1, 4, 4}, {412, 0, 2, 0, 4, 0},
        {650, 0, 2, 0, 4, 2},    {2500, 0, 2, 0, 4, 4},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A company header is 104 bytes, a pilot header 80; each states its length.
        const std::size_t length = c.format == 2 ? 80 : 104;
        Bytes b(length, ' ');
        PutBE16(c.cycle, b.data() + 4);
        PutBE32(static_cast<std::uint32_t>(length), b.data() + 6);
        b[10] = c.disk;
        b[11] = c.format;
        if (c.extraBytes > 0)
            b.push_back(0);
        if (c.extraBytes < 0)
            b.pop_back();
        const std::string path = WriteHeader(b, "c" + std::to_string(n++));
        EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(path), c.company) << c.cycle << " " << int(c.format);
        EXPECT_EQ(GetPilotHeaderFileMode(path), c.pilot) << c.cycle << " " << int(c.format);
    }
    EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(m_dir.File("missing")), 4);
    EXPECT_EQ(GetPilotHeaderFileMode(m_dir.File("missing")), 4);
    EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(WriteHeader(Bytes(8, 0), "tiny")), 4);
}

TEST_F(UserHeader, ExpirationDayWordAllOnesLoadsAsToday)
{
    UseSystemType(2, 650);
    Bytes b = CompanyHeader(650, 9, "ACME");
    PutBE16(0xFFFF, b.data() + 92);
    Reseal(b, 2);
    WriteHeader(b);
    CCompanyDBSet set;
    ASSERT_EQ(LoadHeader("hdr", set), 0);
    EXPECT_EQ(set.GetExpirationDate().GetTime(), kNow);
}

TEST_F(UserHeader, BadHeadersGiveTheirStatuses)
{
    UseSystemType(2, 650);
    const auto sealed = [](Bytes b, int mode = 2) {
        Reseal(b, mode);
        return b;
    };
    const Bytes good = sealed(CompanyHeader(650, 9, "ACME"));
    Bytes truncated(good.begin(), good.begin() + 60);
    Bytes longer = good;
    longer.push_back(0);
    Bytes lengthField = CompanyHeader(650, 9, "ACME");
    PutBE32(105, lengthField.data() + 6);
    Bytes seconds = CompanyHeader(650, 9, "ACME");
    PutBE32(86400, seconds.data() + 100);
    Bytes day = CompanyHeader(650, 9, "ACME");
    PutBE16(400, day.data() + 96);
    Bytes expiration = CompanyHeader(650, 9, "ACME");
    PutBE16(365, expiration.data() + 92);  // 2026 has days 0 to 364
    Bytes checksumOnly = good;
    checksumOnly[3] ^= 1;
    const struct {
        const char* what;
        Bytes bytes;
        int status;
    } cases[] = {
        {"good", good, 0},
        {"truncated", truncated, 9},
        {"one byte more", longer, 9},
        {"length field", sealed(lengthField), 9},
        {"seconds past the day", sealed(seconds), 9},
        {"day past the year", sealed(day), 9},
        {"expiration past the year", sealed(expiration), 9},
        {"checksum bytes changed", checksumOnly, 7},
        {"mode-3 rule on a mode-2 file", sealed(CompanyHeader(650, 9, "ACME"), 3), 7},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "bad" + std::to_string(n++);
        WriteHeader(c.bytes, folder);
        CCompanyDBSet set;
        EXPECT_EQ(LoadHeader(folder, set), c.status) << c.what;
    }

    // Any byte changed from offset 4 on fails the load: the checksum (7),
    // or first the header's own fields (9).
    for (std::size_t at = 4; at < good.size(); ++at) {
        Bytes flipped = good;
        flipped[at] ^= 0x40;
        WriteHeader(flipped, "flip");
        CCompanyDBSet set;
        const int status = LoadHeader("flip", set);
        if (at >= 12 && at < 92)
            EXPECT_EQ(status, 7) << at;
        else
            EXPECT_TRUE(status == 7 || status == 9) << at << " " << status;
    }

    // A folder without a header; one with a navigation header only.
    std::filesystem::create_directories(m_dir.File("none"));
    WriteAllBytes(m_dir.File("none/CROUTE.001"), Bytes(40, 0));
    CCompanyDBSet none;
    EXPECT_EQ(LoadHeader("none", none), 5);
    std::filesystem::create_directories(m_dir.File("navhdr"));
    WriteAllBytes(m_dir.File("navhdr/HDR_XX.000"), Bytes(60, 0x20));
    CCompanyDBSet nav;
    EXPECT_EQ(LoadHeader("navhdr", nav), 9);
}

TEST_F(UserHeader, ModeOneHeaderInAModeZeroSetIsNewerThanTheNavigationData)
{
    UseSystemType(1, 412);
    auto set = NewSet(1);
    std::filesystem::create_directories(m_dir.File("new"));
    ASSERT_EQ(set->eSaveHeaderFile(m_dir.File("new")), 0);
    CCompanyDBSet older;
    older.SetSystemType(0);
    EXPECT_EQ(LoadHeader("new", older), 13);
    EXPECT_EQ(older.GetLoadStatusText(13), "Database is newer version than Nav Db");
}

TEST_F(UserHeader, ExportDiskByteIsWrittenAndRestored)
{
    UseSystemType(2, 650);
    auto set = NewSet(2);
    set->SetDiskByte(0x05);
    const struct {
        int disk, count;
        std::uint8_t written;
    } cases[] = {{1, 1, 0x00}, {2, 3, 0x23}, {1, 2, 0x12}};
    for (const auto& c : cases) {
        ASSERT_EQ(set->eSaveToDisk(m_dir.Path(), 0, -1, c.disk, c.count), 0);
        EXPECT_EQ(ReadAllBytes(m_dir.File("HDRUSRDB.000"))[10], c.written);
        EXPECT_EQ(set->GetDiskByte(), 0x05);
        EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(m_dir.File("HDRUSRDB.000")), 2);
    }
    // A header that cannot be written: the disk byte comes back all the same.
    EXPECT_EQ(set->eSaveToDisk(m_dir.File("no/such/folder"), 0, -1, 2, 3), 1);
    EXPECT_EQ(set->GetDiskByte(), 0x05);
}

// An edit stamps the clock's time; one second more only within the second
// of the stamp written or read (so that versions written in one second
// differ), never on a stamp ahead of the clock for another reason.
TEST_F(UserHeader, EditStampsTheClocksTime)
{
    const struct {
        const char* name;
        std::int64_t stamp;  // of the header read, from kNow
        std::int64_t clock;  // at the edit, from kNow
        std::int64_t edited;
    } cases[] = {
        {"a day ahead", 86400, 0, 0}, {"a day ahead, edited later", 86400, 5, 5},
        {"a second ahead", 1, 0, 0},  {"in the same second", 0, 0, 1},
        {"behind", -100, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseSystemType(2, 650);
        m_clock.Set(kNow);
        auto made = NewSet(2);
        made->SetModificationTime(CTime(kNow + c.stamp));
        const std::string folder = "stamp" + std::to_string(++n);
        std::filesystem::create_directories(m_dir.File(folder));
        ASSERT_EQ(made->eSaveHeaderFile(m_dir.File(folder)), 0);

        CCompanyDBSet set;
        set.SetSystemType(2);
        ASSERT_EQ(LoadHeader(folder, set), 0);
        ASSERT_EQ(set.GetModificationTime().GetTime(), kNow + c.stamp);
        m_clock.Set(kNow + c.clock);
        set.TouchModificationTime();
        EXPECT_EQ(set.GetModificationTime().GetTime() - kNow, c.edited);
        // Written and read back, then edited again in the same second (and
        // the next, while the seconds added are ahead): one second later;
        // once the clock has passed them, the clock's time.
        const std::string again = folder + "again";
        std::filesystem::create_directories(m_dir.File(again));
        ASSERT_EQ(set.eSaveHeaderFile(m_dir.File(again)), 0);
        ASSERT_EQ(LoadHeader(again, set), 0);
        EXPECT_EQ(set.GetModificationTime().GetTime() - kNow, c.edited);
        set.TouchModificationTime();
        EXPECT_EQ(set.GetModificationTime().GetTime() - kNow, c.edited + 1);
        ASSERT_EQ(set.eSaveHeaderFile(m_dir.File(again)), 0);
        ASSERT_EQ(LoadHeader(again, set), 0);
        m_clock.Set(kNow + c.clock + 1);
        set.TouchModificationTime();
        EXPECT_EQ(set.GetModificationTime().GetTime() - kNow, c.edited + 2);
        ASSERT_EQ(set.eSaveHeaderFile(m_dir.File(again)), 0);
        ASSERT_EQ(LoadHeader(again, set), 0);
        m_clock.Set(kNow + c.clock + 10);
        set.TouchModificationTime();
        EXPECT_EQ(set.GetModificationTime().GetTime() - kNow, c.clock + 10);
    }
}
