#include <filesystem>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "foundation/FolderUtils.h"
#include "support/TempDir.h"

namespace {
std::vector<CExportMember> Members(const std::vector<std::uint64_t>& sizes)
{
    std::vector<CExportMember> out;
    for (size_t i = 0; i < sizes.size(); ++i)
        out.push_back({static_cast<int>(i), sizes[i]});
    return out;
}

// A member of a given record count and file size.
class CSizedDatabase : public CBaseDatabase {
public:
    CSizedDatabase(int records, std::uint32_t bytes) : m_records(records), m_bytes(bytes) {}
    int GetRecordCount() const override { return m_records; }
    int GetHeaderSize() const override { return 0; }
    std::uint32_t GetFileLength() const override { return m_bytes; }

private:
    int m_records;
    std::uint32_t m_bytes;
};
}  // namespace

// The company export drops members without records before it splits, so
// each member with data reaches exactly one disk by its own index; the pilot
// export keeps every member.
TEST(ExportDisks, EmptyMembersAreDroppedBeforeTheSplit)
{
    CDatabaseSet set;
    const struct {
        int records;
        std::uint32_t bytes;
    } members[] = {{3, 900'000}, {0, 100}, {2, 500'000}, {0, 100}, {1, 600'000}};
    for (const auto& m : members)
        set.AddDatabase(std::make_unique<CSizedDatabase>(m.records, m.bytes));

    const std::vector<CExportDisk> company = SplitIntoDisks(ExportMembersOf(set, true));
    ASSERT_EQ(company.size(), 2u);
    EXPECT_EQ(company[0].members, (std::vector<int>{0, 2}));
    EXPECT_EQ(company[0].bytes, 1'400'000u);
    EXPECT_EQ(company[1].members, (std::vector<int>{4}));

    const std::vector<CExportMember> pilot = ExportMembersOf(set, false);
    ASSERT_EQ(pilot.size(), 5u);
    EXPECT_EQ(pilot[1].size, 100u);
    const std::vector<CExportDisk> pilotDisks = SplitIntoDisks(pilot);
    ASSERT_EQ(pilotDisks.size(), 2u);
    EXPECT_EQ(pilotDisks[0].members, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pilotDisks[1].members, (std::vector<int>{4}));
}

TEST(ExportDisks, SplitTable)
{
    const struct {
        const char* name;
        std::vector<CExportMember> members;
        std::vector<std::vector<int>> disks;
        std::vector<std::uint64_t> bytes;
    } cases[] = {
        {"900k, 500k, 600k", Members({900'000, 500'000, 600'000}), {{0, 1}, {2}}, {1'400'000, 600'000}},
        {"1 byte then a full disk", Members({1, 1'440'000}), {{0}, {1}}, {1, 1'440'000}},
        {"a total of exactly one disk fits", Members({1'000'000, 440'000}), {{0, 1}}, {1'440'000}},
        {"no members: the header alone", {}, {{}}, {0}},
        {"an oversized member is placed alone", Members({2'000'000, 10}), {{0}, {1}}, {2'000'000, 10}},
        // Dropped (empty) members leave gaps: the disks keep the set's indexes.
        {"members by identity",
         {{0, 700'000}, {3, 700'000}, {5, 700'000}},
         {{0, 3}, {5}},
         {1'400'000, 700'000}},
        // The element file goes with its routes, to the next disk if need be.
        {"a route with its elements",
         {{0, 700'000}, {1, 700'000}, {2, 100'000, true}, {3, 10}},
         {{0}, {1, 2, 3}},
         {700'000, 800'010}},
    };
    for (const auto& c : cases) {
        const std::vector<CExportDisk> disks = SplitIntoDisks(c.members);
        ASSERT_EQ(disks.size(), c.disks.size()) << c.name;
        for (size_t d = 0; d < disks.size(); ++d) {
            EXPECT_EQ(disks[d].members, c.disks[d]) << c.name << " disk " << d + 1;
            EXPECT_EQ(disks[d].bytes, c.bytes[d]) << c.name << " disk " << d + 1;
        }
        // Every member reaches exactly one disk, in order.
        std::vector<int> all;
        for (const CExportDisk& d : disks)
            all.insert(all.end(), d.members.begin(), d.members.end());
        std::vector<int> expected;
        for (const CExportMember& m : c.members)
            expected.push_back(m.index);
        EXPECT_EQ(all, expected) << c.name;
    }
    const std::vector<CExportDisk> two = SplitIntoDisks(Members({900'000, 500'000, 600'000}));
    EXPECT_EQ(two[0].First(), 0);
    EXPECT_EQ(two[0].Last(), 1);
    EXPECT_EQ(SplitIntoDisks({})[0].First(), -1);
}

TEST(ExportDisks, SizesBeyond32BitsDoNotWrap)
{
    const std::uint64_t big = 5'000'000'000ull;
    const std::vector<CExportDisk> disks = SplitIntoDisks(Members({big, big}), 8'000'000'000ull);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].bytes, big);
}

TEST(ExportDisks, DiskByte)
{
    const struct {
        int n, count, byte;
    } cases[] = {{1, 1, 0},  {1, 2, 0x12}, {2, 2, 0x22}, {2, 3, 0x23}, {15, 15, 0xFF},
                 {0, 2, -1}, {3, 2, -1},   {1, 16, -1},  {1, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportDiskByte(c.n, c.count), c.byte) << c.n << " of " << c.count;
}

TEST(ExportDisks, DiskSpaceInSixtyFourBits)
{
    CTempDir dir;
    std::uint64_t capacity = 0;
    std::uint64_t free = 0;
    ASSERT_TRUE(GetDiskSpace(dir.Path(), &capacity, &free));
    EXPECT_GT(capacity, 0u);
    EXPECT_LE(free, capacity);
    EXPECT_FALSE(GetDiskSpace(dir.File("missing"), &capacity, &free));
    EXPECT_FALSE(GetDiskSpace("relative", &capacity, &free));
}

// An imported series is held on one medium: its header's disk byte becomes
// 0 with the checksum of its kind recomputed. Checksums worked out
// independently: byte sums by hand, CRC-32Q by a plain bitwise reference.
TEST(ExportDisks, SingleMediumDiskByte)
{
    CTempDir dir;
    // An 80-byte header: cycle 1200, length 80, disk 1 of 3, format 2.
    std::vector<unsigned char> header(80, 0);
    header[4] = 0x04;
    header[5] = 0xB0;
    header[9] = 0x50;
    header[10] = 0x13;
    header[11] = 0x02;
    const struct {
        bool crc;
        std::uint32_t before, after;
    } cases[] = {
        {false, 0u - 0x119u, 0u - 0x106u},  // 04 + B0 + 50 + 13 + 02, then without the 13
        {true, 0x92FE6A12u, 0x9D8D27EBu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crc ? "CRC-32Q" : "byte sum");
        const std::string path = dir.File(c.crc ? "crc.000" : "sum.000");
        std::vector<unsigned char> file = header;
        PutBE32(c.before, file.data());
        WriteAllBytes(path, file);
        ASSERT_TRUE(SetSingleMediumDiskByte(path, c.crc));
        std::vector<unsigned char> expected = header;
        expected[10] = 0;
        PutBE32(c.after, expected.data());
        EXPECT_EQ(ReadAllBytes(path), expected);
        // Already single: nothing to do.
        EXPECT_TRUE(SetSingleMediumDiskByte(path, c.crc));
        EXPECT_EQ(ReadAllBytes(path), expected);
        // A checksum of the other kind is no header of this kind: left alone.
        WriteAllBytes(path, file);
        EXPECT_FALSE(SetSingleMediumDiskByte(path, !c.crc));
        EXPECT_EQ(ReadAllBytes(path), file);
    }
    EXPECT_FALSE(SetSingleMediumDiskByte(dir.File("missing.000"), false));
}

// Only removable media take an export; tests may answer for the system.
TEST(ExportDisks, RemovableMedia)
{
    CTempDir dir;
    // The test's folders lie on the system's own disk or in memory.
    EXPECT_FALSE(IsRemovableMedia(dir.Path()));
    EXPECT_FALSE(IsRemovableMedia("/proc"));
    std::vector<std::string> asked;
    SetRemovableMediaProbe([&](const std::string& folder) {
        asked.push_back(folder);
        return true;
    });
    EXPECT_TRUE(IsRemovableMedia(dir.Path()));
    SetRemovableMediaProbe(nullptr);
    EXPECT_FALSE(IsRemovableMedia(dir.Path()));
    EXPECT_EQ(asked, std::vector<std::string>{dir.Path()});
}

// A folder where a stick or card is mounted when one is in, with none in.
TEST(ExportDisks, EmptyMediaMountFolder)
{
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n";
    const std::string fstab =
        "# /srv/old is no mount point\n"
        "/dev/sdc1 /srv/card auto noauto,user 0 0\n";
    const struct {
        const char* folder;
        bool empty;
    } cases[] = {
        {"/media/ann/STICK", true},
        {"/media/ann/MY STICK", false},  // mounted (the blank as the table writes it)
        {"/media/ann/MY STICK/data", false},
        {"/run/media/ann/CARD/", true},
        {"/media/CARD", true},
        {"/mnt/usb", true},
        {"/srv/card", true},
        {"/srv/old", false},
        {"/home/ann/export", false},
        {"/media", false},
        {"/", false},
        {"media/ann/STICK", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEmptyMediaMountFolder(c.folder, mounts, fstab), c.empty) << c.folder;
}

// The drive of an export: removable media ready, a fixed disk's folder
// refused, a folder missing on removable media not ready.
TEST(ExportDisks, ExportDriveState)
{
    CTempDir dir;
    const std::string stick = dir.File("stick");
    const std::string fixed = dir.File("fixed");
    std::filesystem::create_directories(stick);
    std::filesystem::create_directories(fixed);
    SetRemovableMediaProbe([&](const std::string& folder) { return folder.rfind(stick, 0) == 0; });
    const struct {
        std::string folder;
        EExportDrive state;
    } cases[] = {
        {stick, EExportDrive::ready},
        {stick + "/", EExportDrive::ready},
        {fixed, EExportDrive::notRemovable},
        {stick + "/gone/deeper", EExportDrive::notReady},
        {fixed + "/gone", EExportDrive::notRemovable},
        {"", EExportDrive::notRemovable},
        {"relative", EExportDrive::notRemovable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportDriveState(c.folder), c.state) << c.folder;
    SetRemovableMediaProbe(nullptr);
}
