/*
 * These tests save small point databases as member files, then check the bytes on disk and what a
 * load makes of them. Most file tests share one fixture, which supplies a temporary folder and a
 * fixed expiry date; they fill a database, save it and then read the raw bytes, load the file
 * again or damage it first. The file is a 32-byte header followed by 10 bytes for each test
 * record, and the header's checks depend on the system type. The remaining tests cover record
 * operations, file names and paths, leftover temporaries, and the ordering of identifiers by key.
 */
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileReadFault.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

namespace {
constexpr double kDeg = 0.017453292519943295;

using Bytes = std::vector<unsigned char>;

// Adds up the bytes of the half-open range [from, to), so Sum(b, 2, 16) takes 14 bytes. The
// checksum tests add the stored word to this sum and expect zero after wrap-around.
std::uint32_t Sum(const Bytes& b, std::size_t from, std::size_t to)
{
    return ByteSum(b.data() + from, to - from);
}

// Gives the navigation data one constant expiry date, so the date words in a saved header can be
// compared with fixed numbers.
class FixedExpiry : public IAppState {
public:
    bool GetNavExpirationDate(CTime& date) const override
    {
        date = CTime(2016, 7, 20, 0, 0, 0);
        return true;
    }
};

// The fixture puts its own application state in place for the length of a test. Its destructor
// body runs before the members are destroyed, so the previous state is back before expiry goes
// away.
class MemberFile : public ::testing::Test {
protected:
    // Adds n records that differ in name and position, WPT0 at 40 and -105 degrees, WPT1 at 41 and
    // -104, and so on. With the default of 3 the saved file has 32 + 3 * 10 = 62 bytes.
    void Fill(CTestPointDB& db, int n = 3)
    {
        for (int i = 0; i < n; ++i)
            db.AddRecord(CTestPointRec("WPT" + std::to_string(i), (40 + i) * kDeg, (-105 + i) * kDeg));
    }
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    FixedExpiry expiry;
    // Initialised after expiry because members are built in the order they are declared; keep
    // expiry above it.
    const IAppState* prevState = SetAppState(&expiry);
    ~MemberFile() override { SetAppState(prevState); }
};
}  // namespace

TEST(BaseDatabase, CapacityAndRecordOperations)
{
    // With a capacity of 0 even the first record is refused with -1.
    CTestPointDB empty(0x104, 0);
    EXPECT_EQ(empty.AddRecord(CTestPointRec("A", 0, 0)), -1);
    EXPECT_EQ(empty.GetRecordCount(), 0);

    CTestPointDB db(0x104, 3);
    for (const char* id : {"A", "B", "C"})
        EXPECT_GE(db.AddRecord(CTestPointRec(id, 0, 0)), 0);
    EXPECT_EQ(db.AddRecord(CTestPointRec("D", 0, 0)), -1);

    // Three records have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(db.DeleteRecord(3));
    EXPECT_FALSE(db.DeleteRecord(-1));
    EXPECT_TRUE(db.DeleteRecord(0));
    ASSERT_EQ(db.GetRecordCount(), 2);
    // Deleting the first record moves the others down by one, and they still name the database as
    // their owner.
    EXPECT_EQ(db.GetRecordPtr(0)->GetID(), "B");
    EXPECT_EQ(db.GetRecordPtr(1)->GetID(), "C");
    EXPECT_EQ(db.GetRecordPtr(0)->GetOwner(), &db);

    EXPECT_TRUE(db.ReplaceRecord(1, CTestPointRec("Z", 0, 0)));
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(db.GetRecordCopy(1, copy));
    EXPECT_EQ(copy->GetID(), "Z");
    // Only indexes 0 and 1 are left. A copy that fails must leave the caller's record as it was,
    // so Z is still there.
    EXPECT_FALSE(db.GetRecordCopy(2, copy));
    EXPECT_EQ(copy->GetID(), "Z");
}

TEST(BaseDatabase, KeysAndLogging)
{
    CTestPointDB db;
    db.AddRecord(CTestPointRec("A", 0, 0));
    CCapturedErrLog log(1);
    // An index of -1 in the key means no record and gives null without a log entry, while index 5,
    // past the single record, gives null and one assertion.
    EXPECT_EQ(db.GetRecord(CVkrDatabaseKey(0, -1, -1, -1, -1, 3)), nullptr);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(db.GetRecord(CVkrDatabaseKey(0, 0, -1, -1, -1, 3))->GetID(), "A");
    EXPECT_EQ(db.GetRecord(CVkrDatabaseKey(0, 5, -1, -1, -1, 3)), nullptr);
    EXPECT_EQ(log.Assertions(), 1);

    CBaseDBRec plain;
    EXPECT_EQ(plain.GetID(), "");
    EXPECT_NE(log.Text().find("DATABASE    , Can't Get ID? \n"), std::string::npos);
}

TEST(BaseDatabase, ComputeFileLength)
{
    CTestPointDB db;
    db.SetRecordLength(24);
    for (int i = 0; i < 10; ++i)
        db.AddRecord(CTestPointRec("A", 0, 0));
    // 10 records of 24 bytes are 240, and 16 more make 256. The length leaves out the first 16
    // bytes of the header, as the length word of a saved file does.
    EXPECT_EQ(db.ComputeFileLength(), 256u);
    EXPECT_EQ(db.GetFileLength(), 256u);
}

TEST(BaseDatabase, MemberFileNames)
{
    // The number replaces the extension as three digits, or is appended where the name has none;
    // number 0 leaves the name alone.
    EXPECT_EQ(CBaseDatabase::MemberFileName("name.dat", 5), "name.005");
    EXPECT_EQ(CBaseDatabase::MemberFileName("NAV", 12), "NAV.012");
    EXPECT_EQ(CBaseDatabase::MemberFileName("name.dat", 0), "name.dat");
}

TEST_F(MemberFile, SystemType2Layout)
{
    CTestPointDB db;
    db.SetSystemType(2);
    db.SetFileName("name.dat");
    Fill(db);
    const std::string folder = dir.Path() + "/MY.DATA";  // a dot in the folder stays
    std::filesystem::create_directory(folder);
    ASSERT_EQ(db.SaveFile(folder, 5), 0);
    const Bytes b = ReadAllBytes(folder + "/name.005");
    ASSERT_EQ(b.size(), 62u);
    // The length counts from byte 16: 62 - 16 = 46.
    EXPECT_EQ(GetBE32(&b[20]), 46u);
    EXPECT_EQ(GetBE16(&b[2]), 16);
    // The first word brings the byte sum of the rest of the 16-byte header to zero modulo 65536.
    // The cast drops the carry, because the addition itself runs in 32 bits.
    EXPECT_EQ(static_cast<std::uint16_t>(GetBE16(&b[0]) + Sum(b, 2, 16)), 0);
    // The data checksum at bytes 28 to 31 is added as one number, so the byte sums on both sides
    // step over it.
    EXPECT_EQ(GetBE32(&b[28]) + Sum(b, 16, 28) + Sum(b, 32, 62), 0u);
    EXPECT_EQ(GetBE16(&b[6]), 16 << 8);  // expiry date of the navigation data
    // Days are counted from 0 on 1 January: the six months before July have 182 days in the leap
    // year 2016, and 19 more give 201 for 20 July.
    EXPECT_EQ(GetBE16(&b[4]), 31 + 29 + 31 + 30 + 31 + 30 + 19);
    EXPECT_EQ(b[24], 0x04);  // type code little-endian
    EXPECT_EQ(b[25], 0x01);
    EXPECT_FALSE(std::filesystem::exists(folder + "/name.005.tmp"));

    CTestPointDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFileSerialize(folder + "/name.005"), 0);
    ASSERT_EQ(back.GetRecordCount(), 3);
    EXPECT_EQ(back.GetRecordPtr(2)->GetID(), "WPT2");
    EXPECT_EQ(back.GetFileName(), "name.005");
    EXPECT_EQ(back.GetFileDate().GetTime(), CTime(2016, 7, 20, 0, 0, 0).GetTime());
}

TEST_F(MemberFile, SystemType3CrcCoverage)
{
    CTestPointDB db;
    db.SetSystemType(3);
    Fill(db);
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    const Bytes b = ReadAllBytes(dir.File("POINTS.001"));
    ASSERT_EQ(b.size(), 62u);
    // The checks nest, so their order matters when saving: the CRC at byte 10 covers bytes 16 to
    // 31 with the data checksum in them, and the CRC at byte 0 covers everything from byte 4 on,
    // the other two included. A change to an inner one makes the outer ones stale.
    EXPECT_EQ(GetBE32(&b[0]), Crc32Q(&b[4], 58));
    EXPECT_EQ(GetBE32(&b[10]), Crc32Q(&b[16], 16));
    EXPECT_EQ(GetBE16(&b[4]), 16);
}

// Status 5 stands for records that do not match the data checksum, and 4 for a header check or CRC
// that fails. In type 3 a changed record byte gives 4, not 5.
TEST_F(MemberFile, VerifyAfterLoadDetectsChanges)
{
    struct Case {
        int systemType;
        std::size_t offset;  // byte changed
        int status;
    };
    const Case cases[] = {
        {0, 40, 5},              // a record byte
        {0, 5, 4},               // the day word
        {2, 61, 5}, {3, 40, 4},  // the file CRC covers the records
        {3, 29, 4},              // the data checksum alone
        {3, 0, 4},
    };
    for (const Case& c : cases) {
        CTestPointDB db;
        db.SetSystemType(c.systemType);
        Fill(db);
        ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
        Bytes b = ReadAllBytes(dir.File("POINTS.001"));
        // Flipping the lowest bit changes the byte by exactly one, so neither a byte sum nor a CRC
        // can come out the same.
        b[c.offset] ^= 0x01;
        WriteAllBytes(dir.File("POINTS.001"), b);
        CTestPointDB back;
        back.SetSystemType(c.systemType);
        EXPECT_EQ(back.LoadFileSerialize(dir.File("POINTS.001")), c.status)
            << c.systemType << "@" << c.offset;
        EXPECT_EQ(back.GetRecordCount(), 0);
    }
}

TEST_F(MemberFile, ShortMissingOrBadFilesLoadEmpty)
{
    CTestPointDB db;
    db.SetSystemType(0);
    Fill(db);
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    Bytes b = ReadAllBytes(dir.File("POINTS.001"));

    CTestPointDB back;
    back.SetSystemType(0);
    // 20 bytes end inside the 32-byte header.
    WriteAllBytes(dir.File("short.001"), Bytes(b.begin(), b.begin() + 20));
    EXPECT_EQ(back.LoadFileSerialize(dir.File("short.001")), 3);
    EXPECT_EQ(back.GetRecordCount(), 0);

    // A record count that claims more records than the file holds.
    Bytes lying = b;
    // The count is the word at byte 16. Changing it also breaks the data checksum, yet 3 is
    // expected and not 5: the size is judged before the sums.
    PutBE16(60000, &lying[16]);
    WriteAllBytes(dir.File("lying.001"), lying);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("lying.001")), 3);
    EXPECT_EQ(back.GetRecordCount(), 0);

    // A day word the year does not have.
    Bytes badDate = b;
    // Days count from 0, so 2015 ends with day 364 and 365 is one too many. The header sum is
    // wrong as well, but the date is refused first, with 3 and not 4.
    PutBE16(365, &badDate[4]);
    PutBE16(15 << 8, &badDate[6]);
    WriteAllBytes(dir.File("date.001"), badDate);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("date.001")), 3);

    EXPECT_EQ(back.LoadFileSerialize(dir.File("missing.001")), 2);
    // For the same missing file LoadFile answers 3 where LoadFileSerialize answers 2. The database
    // takes the file's name even though nothing was loaded.
    EXPECT_EQ(back.LoadFile(dir.File("missing.001"), nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(back.GetFileName(), "missing.001");

    // A load that fails leaves the database empty, whatever it held before.
    for (const char* name : {"missing.001", "short.001", "lying.001"}) {
        // Each round starts with a good load of three records, so the count of 0 afterwards comes
        // from the failed load and not from a database that was empty anyway.
        ASSERT_EQ(back.LoadFileSerialize(dir.File("POINTS.001")), 0);
        ASSERT_EQ(back.GetRecordCount(), 3);
        EXPECT_NE(back.LoadFileSerialize(dir.File(name)), 0) << name;
        EXPECT_EQ(back.GetRecordCount(), 0) << name;
    }
    ASSERT_EQ(back.LoadFileSerialize(dir.File("POINTS.001")), 0);
    EXPECT_EQ(back.LoadFile(dir.File("missing.001"), nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(back.GetRecordCount(), 0);
}

TEST_F(MemberFile, FailedSaveKeepsThePreviousFile)
{
    CTestPointDB db;
    db.SetSystemType(2);
    Fill(db);
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    const Bytes before = ReadAllBytes(dir.File("POINTS.001"));
    // The extra record makes the new contents differ from the saved file, so a save that replaced
    // the file despite failing would show in the comparison.
    db.AddRecord(CTestPointRec("NEW", 0, 0));
    db.m_bFailWrite = true;
    EXPECT_EQ(db.SaveFile(dir.Path(), 1), 1);
    EXPECT_EQ(ReadAllBytes(dir.File("POINTS.001")), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
    EXPECT_EQ(db.SaveFile(dir.File("no/such/folder"), 1), 1);
}

// Member paths are absolute: the root folder is a folder like any other, and
// a folder that is not absolute is refused (nothing written in the current
// directory).
TEST_F(MemberFile, PathsAreAbsolute)
{
    EXPECT_EQ(CBaseDatabase::MemberFilePath("/", "POINTS.DAT", 1), "/POINTS.001");
    EXPECT_EQ(CBaseDatabase::MemberFilePath("/data/", "POINTS.DAT", 0), "/data/POINTS.DAT");
    EXPECT_EQ(CBaseDatabase::MemberFilePath("/my.data", "POINTS.DAT", 12), "/my.data/POINTS.012");
    // Only a leading slash makes a folder absolute; a lone backslash does not count as the root.
    for (const char* folder : {"", "data", "./data", "\\"})
        EXPECT_EQ(CBaseDatabase::MemberFilePath(folder, "POINTS.DAT", 1), "") << folder;
    CTestPointDB db;
    db.SetSystemType(2);
    Fill(db);
    CCapturedErrLog log(1);
    EXPECT_EQ(db.SaveFile("relative-folder", 1), 1);
    EXPECT_EQ(db.SaveFile("", 1), 1);
    EXPECT_FALSE(std::filesystem::exists("relative-folder"));
    EXPECT_FALSE(std::filesystem::exists("POINTS.001"));
}

// A save writes its file once, with its checksums, and reads nothing back;
// a load reads the file once. The bytes are those of the database written
// through an archive into the file and checksummed there.
TEST_F(MemberFile, SaveWritesOnceAndLoadReadsOnce)
{
    for (int systemType = 0; systemType <= 3; ++systemType) {
        CTestPointDB db;
        db.SetSystemType(systemType);
        Fill(db, 40);
        int writes = 0, reads = 0;
        // The hook only counts: returning false lets the write go ahead. Paths outside the test's
        // folder are not counted.
        const FileWriteFaultHook previousWrite = SetFileWriteFault([&](const std::string& path) {
            writes += path.starts_with(dir.Path() + "/");
            return false;
        });
        const FileReadFaultHook previousRead = SetFileReadFault([&](const std::string& path) {
            reads += path.starts_with(dir.Path() + "/");
            return false;
        });
        const int saved = db.SaveFile(dir.Path(), 1);
        // Taken before the load, which raises the same read counter.
        const int writesOfSave = writes, readsOfSave = reads;
        CTestPointDB back;
        back.SetSystemType(systemType);
        reads = 0;
        const int loaded = back.LoadFileSerialize(dir.File("POINTS.001"));
        const int readsOfLoad = reads;
        // Both hooks hold references to locals of this loop, and a failing ASSERT leaves the
        // function at once. They are therefore put back before the first check, and before the
        // plain file is written and read below.
        SetFileReadFault(previousRead);
        SetFileWriteFault(previousWrite);
        ASSERT_EQ(saved, 0) << systemType;
        EXPECT_EQ(writesOfSave, 1) << systemType;
        EXPECT_EQ(readsOfSave, 0) << systemType;
        EXPECT_EQ(loaded, 0) << systemType;
        EXPECT_EQ(readsOfLoad, 1) << systemType;
        EXPECT_EQ(back.GetRecordCount(), 40) << systemType;

        const std::string plain = dir.File("plain.001");
        {
            CFile file(plain, CFile::modeCreate | CFile::modeReadWrite);
            {
                CArchive ar(&file, CArchive::store);
                db.Serialize(ar);
                // Closing the archive passes its buffered bytes to the file; the checksums are
                // worked out from the file, so they have to come after this and the flush.
                ar.Close();
            }
            file.Flush();
            db.WriteChecksums(file);
            file.Close();
        }
        const Bytes b = ReadAllBytes(dir.File("POINTS.001"));
        EXPECT_EQ(b, ReadAllBytes(plain)) << systemType;
        // 32 header bytes and 40 records of 10 make 432.
        ASSERT_EQ(b.size(), 32u + 40u * 10u) << systemType;
        EXPECT_EQ(GetBE32(&b[28]) + Sum(b, 16, 28) + Sum(b, 32, b.size()), 0u) << systemType;
        // The data checksum is the same in types 0 to 3; only type 3 replaces the 16-bit header
        // sum with the two CRCs.
        if (systemType == 3) {
            EXPECT_EQ(GetBE32(&b[0]), Crc32Q(&b[4], b.size() - 4));
            EXPECT_EQ(GetBE32(&b[10]), Crc32Q(&b[16], 16));
        } else {
            EXPECT_EQ(static_cast<std::uint16_t>(GetBE16(&b[0]) + Sum(b, 2, 16)), 0) << systemType;
        }
    }
}

// A killed save leaves its temporary beside the target: the next save of
// the same target removes it unless its process still runs; temporaries of
// other targets stay.
TEST_F(MemberFile, NextSaveRemovesStaleTemporaries)
{
    // A process id no process has (ids are below 2^22).
    long dead = 4194303;
    // Signal 0 only asks whether the process exists. An error other than ESRCH, such as EPERM for
    // another user's process, still means that it does, so the search goes on downwards.
    while (::kill(static_cast<pid_t>(dead), 0) == 0 || errno != ESRCH)
        --dead;
    // A temporary's name holds its target and then the id of the process that wrote it, which is
    // how a later save can tell these three apart.
    const std::string stale = dir.File(".~POINTS.001-" + std::to_string(dead) + "-7.tmp");
    const std::string running = dir.File(".~POINTS.001-1-7.tmp");  // init runs
    const std::string other = dir.File(".~POINTS.002-" + std::to_string(dead) + "-7.tmp");
    for (const std::string& path : {stale, running, other})
        WriteAllBytes(path, Bytes(100, 0xEE));
    CTestPointDB db;
    db.SetSystemType(2);
    Fill(db);
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
    // The listing of data files leaves every temporary out.
    CStringArray names;
    ASSERT_EQ(CDatabaseSet::FindFiles(names, dir.Path(), "*.*"), 0);
    EXPECT_EQ(names, (CStringArray{"POINTS.001"}));
}

TEST(IdentAsks, KeyedIdentifiersInKeyOrderWithTheirIndexes)
{
    // Identifiers in order (as a sorted set holds them) and out of order,
    // some without a key: the keyed ones come by ascending key, each with
    // its own index, and none is left out or taken twice.
    const struct {
        std::vector<std::string> ids;
        // Indexes into ids. The two AA in the second case have equal keys and are expected in
        // their original order, 2 before 4.
        std::vector<std::size_t> keyedInOrder;
    } cases[] = {
        {{"AAA", "ABC", "abc", "B", "TOOLONG", "Z"}, {0, 1, 3, 5}},
        {{"ZZ", "abc", "AA", "MM", "AA"}, {2, 4, 3, 0}},
        {{"abc", "TOOLONG"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const CIdentAsks asks(c.ids.size(), [&c](std::size_t k) { return c.ids[k]; });
        std::vector<std::size_t> keyed;
        std::uint32_t previous = 0;
        for (std::size_t j = 0; j < asks.Size(); ++j) {
            // An entry without a key carries the kNoKey flag. With the flag masked off its value
            // must still fit the ascending order, so previous is updated before such entries are
            // skipped; equal keys are allowed.
            EXPECT_GE(asks.Key(j) & ~CIdentAsks::kNoKey, previous) << j;
            previous = asks.Key(j) & ~CIdentAsks::kNoKey;
            if (asks.Key(j) & CIdentAsks::kNoKey)
                continue;
            std::uint32_t key = 0;
            ASSERT_TRUE(CBaseDatabase::IdentKey(c.ids[asks.Index(j)], key));
            EXPECT_EQ(asks.Key(j), key);
            keyed.push_back(asks.Index(j));
        }
        EXPECT_EQ(keyed, c.keyedInOrder) << c.ids.size();
    }
}
