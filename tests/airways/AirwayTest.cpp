/*
 * Tests airway records in memory, in files and in lookups. The record tests pack and unpack single
 * airways and compare bytes, which pins the layout for groups 0 and 3. The file tests save a
 * database to a temporary folder, or write a raw file by hand, then load it and check status,
 * surviving records and progress calls. The lookup test searches by identifier and by identifier
 * plus fix. Progress reports collect in a global that a test clears before a load.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "NavFileUtil.h"
#include "foundation/DbLatLon.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnv.h"

namespace {
CJeppAirwayRec MakeAirway(const std::string& id, std::uint8_t cls, std::uint8_t continuation,
                          std::initializer_list<CJeppAirwayFix> fixes, std::uint8_t lead = 0)
{
    CJeppAirwayRec rec;
    rec.SetID(id);
    rec.SetAltitudeClass(cls);
    rec.SetContinuation(continuation);
    rec.SetLeadByte(lead);
    for (const CJeppAirwayFix& fix : fixes)
        rec.AddFix(fix);
    return rec;
}

// The two words default to 0, which is also what a fix read back in groups 0 and 2 has, since
// those files store just the type and the index.
CJeppAirwayFix Fix(std::uint8_t type, std::uint16_t index, std::uint16_t w1 = 0, std::uint16_t w2 = 0)
{
    return {CJeppAirwayFix::MakeRef(type, index), w1, w2};
}

void ExpectSameAirway(const CJeppAirwayRec& a, const CJeppAirwayRec& b)
{
    EXPECT_EQ(a.GetID(), b.GetID());
    EXPECT_EQ(a.GetAltitudeClass(), b.GetAltitudeClass());
    EXPECT_EQ(a.GetContinuation(), b.GetContinuation());
    EXPECT_EQ(a.GetLeadByte(), b.GetLeadByte());
    // Leaves this helper when the counts differ: the loop below goes by the first record's count
    // and would run past the end of a shorter second list.
    ASSERT_EQ(a.GetFixCount(), b.GetFixCount());
    for (int i = 0; i < a.GetFixCount(); ++i)
        EXPECT_EQ(a.Fixes()[static_cast<std::size_t>(i)], b.Fixes()[static_cast<std::size_t>(i)]) << i;
}

// The callback receives nothing but the percentage, so the values go to a global. Clear it before
// a load or the old ones stay in front.
std::vector<int> g_progress;
void RecordProgress(int percent)
{
    g_progress.push_back(percent);
}

// Records of a group laid end to end.
Bytes PackAll(const std::vector<CJeppAirwayRec>& recs, int group)
{
    Bytes out;
    for (const CJeppAirwayRec& rec : recs) {
        Bytes b(rec.GetPackedLength(group));
        EXPECT_TRUE(rec.Pack(b.data(), group));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
}  // namespace

TEST(AirwayRecord, LengthsAndLayout)
{
    const CJeppAirwayRec rec = MakeAirway("V23", CJeppAirwayRec::altLow, 0x0A,
                                          {Fix(0x21, 1), Fix(0x24, 0x1234), Fix(0x23, 7, 9, 10)}, 0x5A);
    // Groups 0 and 2 take 6 bytes plus 3 per fix, 6 + 3 * 3 = 15. Group 3 adds a lead byte and two
    // 16-bit words per fix, 7 + 3 * 7 = 28.
    EXPECT_EQ(rec.GetPackedLength(0), 15u);
    EXPECT_EQ(rec.GetPackedLength(2), 15u);
    EXPECT_EQ(rec.GetPackedLength(3), 28u);

    // A character is stored as its code minus 32 in 6 bits: V is 0x36, 2 is 0x12, 3 is 0x13. Five
    // of them use 30 bits of four bytes, which leaves the top two free, so low class 0x40 and V
    // make 0x76.
    Bytes b(15);
    ASSERT_TRUE(rec.Pack(b.data(), 0));
    // Count, continuation, "V23  " packed 5 in 4 with the low class in the spare bits, fixes.
    EXPECT_EQ(b, (Bytes{3, 0x0A, 0x76, 0x49, 0x30, 0x00, 0x21, 0, 1, 0x24, 0x12, 0x34, 0x23, 0, 7}));

    Bytes g3(28);
    ASSERT_TRUE(rec.Pack(g3.data(), 3));
    EXPECT_EQ(Bytes(g3.begin(), g3.begin() + 7), (Bytes{0x5A, 3, 0x0A, 0x76, 0x49, 0x30, 0x00}));
    EXPECT_EQ(Bytes(g3.begin() + 21, g3.end()), (Bytes{0x23, 0, 7, 0, 9, 0, 10}));
}

// The class stays in place as the top two bits, so GetAltitudeClass returns 0x40, 0x80 or 0xC0 and
// not 1 to 3. The identifier has to read V23 in all four cases, which fails if the class bits are
// not masked off before decoding.
TEST(AirwayRecord, AltitudeClassBits)
{
    struct Case {
        unsigned char topBits;
        const char* info;
        const char* word;
    };
    const Case cases[] = {
        {0x00, "Airway: V23", ""},
        {0x40, "Low Altitude Airway: V23", "Low"},
        {0x80, "High Altitude Airway: V23", "High"},
        {0xC0, "Mixed Altitude Airway: V23", "Mixed"},
    };
    for (const Case& c : cases) {
        const unsigned char bytes[] = {
            1, 0, static_cast<unsigned char>(0x36 | c.topBits), 0x49, 0x30, 0x00, 0x24, 0, 5};
        CJeppAirwayFix fixes[1];
        CJeppAirwayRec rec;
        rec.UnpackShared(bytes, 0, fixes);
        EXPECT_EQ(rec.GetID(), "V23");
        EXPECT_EQ(rec.GetAltitudeClass(), c.topBits);
        EXPECT_EQ(rec.GetInfo(), c.info);
        EXPECT_EQ(rec.GetAltitudeWord(), c.word);
        EXPECT_TRUE(rec.ContainsFix(0x24, 5));
        EXPECT_FALSE(rec.ContainsFix(0x24, 6));
        EXPECT_FALSE(rec.ContainsFix(0x25, 5));
    }
}

TEST(AirwayRecord, FixRefsAndCopies)
{
    CJeppAirwayRec rec = MakeAirway("J1", CJeppAirwayRec::altHigh, 0, {Fix(0x21, 4), Fix(0x23, 9)});
    std::uint8_t type = 0;
    std::uint16_t index = 0;
    ASSERT_TRUE(rec.GetFixRef(1, type, index));
    EXPECT_EQ(type, 0x23);
    EXPECT_EQ(index, 9);
    // Two fixes make 0 and 1 the valid positions. Both 2 and -1 return false and log one assertion
    // each, so the capture must be in place first.
    CCapturedErrLog log(1);
    EXPECT_FALSE(rec.GetFixRef(2, type, index));
    EXPECT_FALSE(rec.GetFixRef(-1, type, index));
    EXPECT_EQ(log.Assertions(), 2);

    // A copy owns its fixes: changing it leaves the source alone.
    CJeppAirwayRec copy(rec);
    copy.AddFix(Fix(0x24, 1));
    EXPECT_EQ(rec.GetFixCount(), 2);
    EXPECT_EQ(copy.GetFixCount(), 3);
    EXPECT_EQ(copy.GetInfo(), "High Altitude Airway: J1");
}

// Google Test builds a new fixture for each test, so tests can reuse names such as AWY.001 without
// meeting files of another test.
class AirwayFile : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
};

TEST_F(AirwayFile, RoundTripEveryGroup)
{
    const std::vector<CJeppAirwayRec> recs = {
        MakeAirway("A1", CJeppAirwayRec::altNone, 0x00, {}),
        MakeAirway("J1", CJeppAirwayRec::altHigh, 0x40,
                   {Fix(0x21, 4), Fix(0x23, 9, 0xBEEF, 0x0102), Fix(0x24, 65535)}, 7),
        MakeAirway("V23", CJeppAirwayRec::altMixed, 0x24, {Fix(0x24, 1), Fix(0x24, 2)}, 0xFF),
    };
    for (const int group : {0, 2, 3}) {
        CJeppAirwayDB db;
        db.SetSystemType(group);
        db.SetHeaderSize(group == 3 ? 16 : 8);
        db.SetDBType(0x29);
        db.SetMaxRecords(100);
        db.SetFileName("AWY.DAT");
        for (const CJeppAirwayRec& rec : recs)
            ASSERT_GE(db.AddRecord(rec), 0);
        ASSERT_EQ(db.SaveFile(dir.Path(), 9), 0);
        const std::string path = dir.File("AWY.009");
        const Bytes b = ReadAllBytes(path);
        const std::size_t h = group == 3 ? 16 : 8;
        // Sizes for 0, 3 and 2 fixes. The length stated at offset 4 of the database header counts
        // that 16-byte header and the records, but not the file header: group 0 states 16 + 33 =
        // 49 in a file of 57 bytes.
        const std::size_t records = group == 3 ? 7 + 28 + 21 : 6 + 15 + 12;
        ASSERT_EQ(b.size(), h + 16 + records) << group;
        EXPECT_EQ(GetBE32(&b[h + 4]), 16 + records);

        // The set's length check accepts what the writer wrote.
        CDatabaseSet set;
        set.SetSystemType(group);
        EXPECT_EQ(set.CheckFileLength(path), 0) << group;
        EXPECT_EQ(set.VerifyFile(path), 0) << group;

        CJeppAirwayDB back;
        back.SetSystemType(group);
        ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0) << group;
        ASSERT_EQ(back.GetRecordCount(), 3);
        EXPECT_EQ(back.GetDBType(), 0x29);
        EXPECT_EQ(back.GetTypeName(), "Airway");
        for (int i = 0; i < 3; ++i) {
            CJeppAirwayRec expected = recs[static_cast<std::size_t>(i)];
            if (group != 3) {  // the leading byte and the fix words are group-3 fields
                expected =
                    MakeAirway(expected.GetID(), expected.GetAltitudeClass(), expected.GetContinuation(), {});
                for (const CJeppAirwayFix& f : recs[static_cast<std::size_t>(i)].Fixes())
                    expected.AddFix(Fix(f.GetTypeCode(), f.GetRecordIndex()));
            }
            ExpectSameAirway(*back.GetAirway(i), expected);
            EXPECT_EQ(back.GetAirway(i)->GetOwner(), &back);
        }
        // Written again, the file is the same byte for byte.
        back.SetFileName("AWY.DAT");
        ASSERT_EQ(back.SaveFile(dir.Path(), 10), 0);
        EXPECT_EQ(ReadAllBytes(dir.File("AWY.010")), b) << group;
    }
}

// In the first three cases the stated length is right and the record count promises too much. The
// reader stops after the last complete record without an error. The first tail announces 5 fixes,
// needing 6 + 15 = 21 bytes, and has 9.
TEST_F(AirwayFile, ReaderKeepsEveryCompleteRecord)
{
    const std::vector<CJeppAirwayRec> recs = {
        MakeAirway("A1", 0, 0, {Fix(0x21, 1)}),
        MakeAirway("B2", 0, 0, {Fix(0x21, 2), Fix(0x21, 3)}),
    };
    const Bytes complete = PackAll(recs, 0);
    struct Case {
        const char* what;
        Bytes tail;  // bytes after the two complete records
        std::uint16_t count;
        int loaded;
    };
    const Case cases[] = {
        {"fixes cut short", {5, 0, 0x04, 0x40, 0, 0, 0x21, 0, 1}, 3, 2},
        {"header cut short", {5, 0, 0x04}, 3, 2},
        {"no bytes for the third", {}, 3, 2},
        {"exact", {}, 2, 2},
    };
    for (const Case& c : cases) {
        Bytes records = complete;
        records.insert(records.end(), c.tail.begin(), c.tail.end());
        const std::string path = dir.File("AWY.001");
        WriteAllBytes(
            path, RawMemberFile(0, 0x29, c.count, static_cast<std::uint32_t>(records.size() + 16), records));
        CJeppAirwayDB db;
        db.SetSystemType(0);
        SerializeFromFile(db, path);
        ASSERT_EQ(db.GetRecordCount(), c.loaded) << c.what;
        EXPECT_EQ(db.GetAirway(1)->GetID(), "B2") << c.what;
        EXPECT_EQ(db.GetAirway(1)->GetFixCount(), 2) << c.what;
    }
    // Not even the first record fits.
    const Bytes part = {4, 0, 0x04, 0x40, 0, 0};
    // The six header bytes are whole, but the count byte of 4 asks for 12 fix bytes and none
    // follow. The result is an empty database, not an exception.
    WriteAllBytes(dir.File("AWY.002"), RawMemberFile(0, 0x29, 1, 16 + 6, part));
    CJeppAirwayDB db;
    db.SetSystemType(0);
    SerializeFromFile(db, dir.File("AWY.002"));
    EXPECT_EQ(db.GetRecordCount(), 0);
}

TEST_F(AirwayFile, RecordAreaLargerThanTheFileFails)
{
    const Bytes records = PackAll({MakeAirway("A1", 0, 0, {Fix(0x21, 1)})}, 0);
    // The record has 9 bytes, so the correct length is 25. Tried are one more than that, a value
    // near the 32-bit limit, and 15, which is less than the 16-byte header and would wrap to a
    // huge size if the header were subtracted unchecked.
    for (const std::uint32_t fileLength : {std::uint32_t(16 + records.size() + 1), 0xFFFFFFF0u, 15u}) {
        WriteAllBytes(dir.File("AWY.001"), RawMemberFile(0, 0x29, 1, fileLength, records));
        CJeppAirwayDB db;
        db.SetSystemType(0);
        EXPECT_THROW(SerializeFromFile(db, dir.File("AWY.001")), CArchiveException) << fileLength;
        EXPECT_EQ(db.GetRecordCount(), 0);
        // Through the file load: status 3 and an empty database.
        EXPECT_EQ(db.LoadFile(dir.File("AWY.001"), nullptr, nullptr, nullptr, nullptr), 3);
        EXPECT_EQ(db.GetRecordCount(), 0);
    }
}

TEST_F(AirwayFile, ProgressAndCancel)
{
    CJeppAirwayDB db;
    db.SetSystemType(0);
    db.SetHeaderSize(8);
    db.SetMaxRecords(1000);
    db.SetFileName("AWY.DAT");
    for (int i = 0; i < 200; ++i)
        db.AddRecord(
            MakeAirway("A" + std::to_string(100 + i), 0, 0, {Fix(0x21, static_cast<std::uint16_t>(i))}));
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);

    CJeppAirwayDB back;
    back.SetSystemType(0);
    g_progress.clear();
    int cancel = 0;
    ASSERT_EQ(back.LoadFile(dir.File("AWY.001"), RecordProgress, nullptr, nullptr, &cancel), 0);
    EXPECT_EQ(back.GetRecordCount(), 200);
    EXPECT_EQ(g_progress, (std::vector<int>{0, 40, 80, 100}));

    // The database still holds 200 records from the first load. A cancelled load drops them,
    // returns 0 like a complete one and still ends its progress at 100, so status alone does not
    // reveal the cancel.
    cancel = 1;
    g_progress.clear();
    EXPECT_EQ(back.LoadFile(dir.File("AWY.001"), RecordProgress, nullptr, nullptr, &cancel), 0);
    EXPECT_EQ(back.GetRecordCount(), 0);
    EXPECT_EQ(back.GetAirway(0), nullptr);
    EXPECT_EQ(g_progress, (std::vector<int>{0, 100}));
}

TEST_F(AirwayFile, TooManyFixesAreNotWritten)
{
    CJeppAirwayDB db;
    db.SetSystemType(0);
    db.SetMaxRecords(10);
    db.SetFileName("AWY.DAT");
    // The fix count is one byte in the file, so 255 is the limit. With 256 fixes SaveFile returns
    // 1 and leaves no file behind.
    CJeppAirwayRec rec = MakeAirway("LONG", 0, 0, {});
    for (int i = 0; i < 256; ++i)
        rec.AddFix(Fix(0x21, static_cast<std::uint16_t>(i)));
    db.AddRecord(rec);
    CCapturedErrLog log(1);
    EXPECT_EQ(db.SaveFile(dir.Path(), 1), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("AWY.001")));
}

TEST(AirwayLookup, IdentifierListingAndFindKey)
{
    CJeppAirwayDB db;
    db.SetMaxRecords(10);
    // The count is read before the add, so a record's fix index equals its own position: V23 gets
    // fixes 1 to 3 and V4 gets 4. The searches below rely on this.
    for (const char* id : {"A1", "V23", "V23", "V23", "V4"})
        db.AddRecord(MakeAirway(id, 0, 0, {Fix(0x24, static_cast<std::uint16_t>(db.GetRecordCount()))}));

    CStringArray names;
    CKeyList keys;
    // The template supplies the parts a match does not set: 6 and 3 come back in the results,
    // while the second part becomes the record's position.
    const CVkrDatabaseKey tmpl(6, -1, -1, -1, -1, 3);
    db.ListMatchingKeys("V23", tmpl, names, keys);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Airway V23          ");
    ASSERT_EQ(keys.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*keys[i], CVkrDatabaseKey(6, i + 1, -1, -1, -1, 3));

    // The whole identifier must match: V2 is a prefix of V23 and still finds nothing.
    for (const char* missing : {"V2", "V9", "", "V23456", "0"}) {
        CStringArray n;
        CKeyList k;
        db.ListMatchingKeys(missing, tmpl, n, k);
        EXPECT_TRUE(n.empty()) << missing;
        EXPECT_TRUE(k.IsEmpty()) << missing;
    }

    // FindKey: the fix rides in the position words.
    CDbLatLon lat, lon;
    // Latitude carries the fix type and longitude the index, which picks one of the three V23
    // records. Index 4 belongs to V4, so V23 with it gives a null key.
    lat.SetWord(0x24);
    lon.SetWord(3);
    EXPECT_EQ(db.FindKey("V23", lat, lon, tmpl), CVkrDatabaseKey(6, 3, -1, -1, -1, 3));
    lon.SetWord(4);
    EXPECT_TRUE(db.FindKey("V23", lat, lon, tmpl).IsNull(0));
    EXPECT_EQ(db.FindKey("V4", lat, lon, tmpl), CVkrDatabaseKey(6, 4, -1, -1, -1, 3));
    // The low byte is still 0x24, so a lookup that cut the word to 8 bits would wrongly find V4.
    lat.SetWord(0x124);
    EXPECT_TRUE(db.FindKey("V4", lat, lon, tmpl).IsNull(0));
}
