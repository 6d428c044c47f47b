/*
 * Checks a database set from four sides: which record types a bit mask selects, how keys lead to
 * databases and their records, how files on disk are verified and found, and how records are
 * looked up by identifier and position. The routing and lookup tests fill a set with small point
 * databases in memory. The file tests write files into a temporary directory and compare the
 * numeric result codes, 0 being success. The set's system type decides the file layout, so it is
 * set before a file is checked.
 */
#include <cfloat>
#include <filesystem>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/DoubleArray.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

namespace {
// Radians in one degree; the positions handed to the set and its records are in radians.
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;

CDbLatLon Db(double deg)
{
    return CDbLatLon(deg * kDeg);
}
}  // namespace

TEST(TypeMask, SelectsByCodeAndKind)
{
    CDatabaseSet set;
    struct Case {
        std::uint16_t type;
        std::uint32_t mask;
        bool in;
    };
    // A kind is not simply its bit number. Kind 12 answers to 0x800, which is bit 11, and kind 15
    // to bit 14, each one below the kind, but kind 14 answers to bit 12. A mask with all bits set
    // therefore still refuses types that have no bit.
    const Case cases[] = {
        {178, 0x6000000, true},      {241, 0x1C00000, true},
        {178, 0x81F, false},         {0x00A1, 0x81F, true},     // navaids, region 0xA0
        {0x0101, 0xFFFFFFFF, false},                            // bit 8 set
        {0x00AC, 0x800, true},                                  // ILS, kind 12
        {0x00AD, 0xFFFFFFFF, false},                            // ENC, kind 13, never
        {0x00AF, 1u << 14, true},                               // RWY is bit 14
        {0x00AF, 1u << 13, false},   {0x00AE, 1u << 12, true},  // APPR
        {0xB5, 0xFFFFFFFF, false},                              // company range outside the table
        {0xE3, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.IsTypeInMask(c.type, c.mask), c.in) << std::hex << c.type << " " << c.mask;
}

TEST(DatabaseSetRouting, KeysAndMissingTypes)
{
    CTestSet set;
    set.Add(0x0104)->AddRecord(CTestPointRec("A", 0, 0));
    const CVkrDatabaseKey none = set.MakeKey(0x0105, 1, 2);
    EXPECT_TRUE(none.IsNull(0));
    // The record index 0 is kept, while 0xFFFF comes back as -1, the value of an unused key field.
    const CVkrDatabaseKey k = set.MakeKey(0x0104, 0, 0xFFFF);
    EXPECT_EQ(k, CVkrDatabaseKey(0, 0, -1, -1, -1, 3));
    // The kind follows from the type code alone: neither 0xE1 nor 0xD7 was added to this set.
    EXPECT_EQ(set.MakeKey(0xE1, 1, 1).m_nKind, 1);
    EXPECT_EQ(set.MakeKey(0xD7, 1, 1).m_nKind, 2);
    EXPECT_EQ(set.GetKeyType(k), 0x0104);
    EXPECT_EQ(set.GetRecord(k)->GetID(), "A");
    EXPECT_EQ(set.AddRecord(0x0999, CTestPointRec("B", 0, 0)), -1);

    std::unique_ptr<CBaseDBRec> out;
    EXPECT_FALSE(set.GetRecordCopyByKey(CVkrDatabaseKey(), out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(set.GetRecordCopyByKey(k, out));
    EXPECT_EQ(out->GetID(), "A");

    // Capturing starts here, so the count below covers just the key whose database index, 4, is
    // beyond the single database held.
    CCapturedErrLog log;
    EXPECT_EQ(set.GetRecord(CVkrDatabaseKey(4, 0, -1, -1, -1, 3)), nullptr);
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_EQ(set.GetLoadStatusText(11), "Database Load Cancelled");
    EXPECT_EQ(set.GetLoadStatusText(13), "Database is newer version than Nav Db");
}

TEST(DatabaseSetRouting, BaseListingsOnlyLog)
{
    CDatabaseSet set;
    CCapturedErrLog log(1);
    CStringArray names;
    CKeyList keys;
    set.ListSIDs(CVkrDatabaseKey(), CVkrDatabaseKey(), names, keys);
    EXPECT_EQ(log.Count("DBSET       , Can't ListSIDs \n"), 1);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(keys.IsEmpty());
}

class SetFiles : public ::testing::Test {
protected:
    // Writes a three-record database and returns its path. The caller gives the set the same
    // system type, as the file is read back by that type's layout.
    std::string Save(int systemType)
    {
        CTestPointDB db;
        db.SetSystemType(systemType);
        for (int i = 0; i < 3; ++i)
            db.AddRecord(CTestPointRec("P" + std::to_string(i), 0, 0));
        EXPECT_EQ(db.SaveFile(dir.Path(), 1), 0);
        return dir.File("POINTS.001");
    }
    CTempDir dir;
    CDatabaseSet set;
};

TEST_F(SetFiles, VerifyFileAndVersion)
{
    for (int type : {0, 3}) {
        set.SetSystemType(type);
        const std::string path = Save(type);
        EXPECT_EQ(set.VerifyFile(path), 0);
        std::uint8_t version = 0;
        EXPECT_EQ(set.ReadFileVersion(path, version), 0);
        EXPECT_EQ(version, 0x14);  // type 0x0104
        Bytes b = ReadAllBytes(path);
        // Inverting the bits changes the byte whatever its value was.
        b.back() ^= 0xFF;
        WriteAllBytes(path, b);
        EXPECT_EQ(set.VerifyFile(path), 7) << type;
    }
    EXPECT_EQ(set.VerifyFile(dir.File("missing.001")), 10);
    CCapturedErrLog log;
    std::uint8_t version = 0;
    EXPECT_EQ(set.ReadFileVersion(dir.File("POINTS.DAT"), version), 10);
    EXPECT_EQ(log.Assertions(), 1);
}

TEST_F(SetFiles, HeaderFileChecksums)
{
    Bytes hdr(100);
    for (std::size_t i = 4; i < hdr.size(); ++i)
        hdr[i] = static_cast<unsigned char>(i);
    std::uint32_t sum = 0;
    // Bytes 4 to 99 add up to 4944 (0x1350), so the stored word is 0xECB0 and the two make 0
    // modulo 65536. Changing byte 50 from 50 to 51 later leaves 1 instead.
    for (std::size_t i = 4; i < hdr.size(); ++i)
        sum += hdr[i];
    PutBE16(static_cast<std::uint16_t>(0u - sum), &hdr[2]);
    WriteAllBytes(dir.File("HDR1508.000"), hdr);
    set.SetSystemType(0);
    EXPECT_EQ(set.VerifyFile(dir.File("HDR1508.000")), 0);
    hdr[50] ^= 1;
    WriteAllBytes(dir.File("HDR1508.000"), hdr);
    EXPECT_EQ(set.VerifyFile(dir.File("HDR1508.000")), 7);
}

TEST_F(SetFiles, CheckFileLength)
{
    Bytes b(1000);
    // For system type 3 the length stands at offset 20 and leaves out 16 bytes: 984 + 16 = 1000,
    // the file's size. One less, 983, is already refused.
    PutBE32(984, &b[20]);
    WriteAllBytes(dir.File("NAV.003"), b);
    set.SetSystemType(3);
    EXPECT_EQ(set.CheckFileLength(dir.File("NAV.003")), 0);
    PutBE32(983, &b[20]);
    WriteAllBytes(dir.File("NAV.003"), b);
    EXPECT_EQ(set.CheckFileLength(dir.File("NAV.003")), 10);
    EXPECT_EQ(set.CheckFileLength(dir.File("HDR.000")), 0);  // header files always pass
    set.SetSystemType(0);
    // Offset 20 still holds the refused 983, so success here shows that type 0 reads offset 12:
    // 992 + 8 = 1000.
    PutBE32(992, &b[12]);  // groups 0-2: an 8-byte file header
    WriteAllBytes(dir.File("NAV.003"), b);
    EXPECT_EQ(set.CheckFileLength(dir.File("NAV.003")), 0);
}

TEST_F(SetFiles, FindFiles)
{
    WriteAllBytes(dir.File("hdrusrdb.000"), {1});
    WriteAllBytes(dir.File("nav.001"), {1});
    // This name also matches the pattern, but a directory must not be listed.
    std::filesystem::create_directory(dir.File("sub.dir"));
    // The search must leave the working directory alone, or relative paths used elsewhere in the
    // process would change meaning.
    const std::string cwd = std::filesystem::current_path();
    CStringArray names;
    EXPECT_EQ(CDatabaseSet::FindFiles(names, dir.Path() + "/", "*.*"), 0);
    EXPECT_EQ(names, (CStringArray{"HDRUSRDB.000", "NAV.001"}));
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    names.clear();
    EXPECT_EQ(CDatabaseSet::FindFiles(names, dir.Path(), "*.xyz"), 4);
    EXPECT_EQ(CDatabaseSet::FindFiles(names, "", "*.*"), 1);
    EXPECT_EQ(CDatabaseSet::FindFiles(names, dir.File("none"), "*.*"), 3);
}

class Lookups : public ::testing::Test {
protected:
    // The order of adding fixes the expected keys: navaids become database 0 and ndbs database 1,
    // with records numbered from 0 in each. ABC stands at the same place in both databases, and a
    // second time in ndbs at (0, 0).
    void SetUp() override
    {
        navaids = set.Add(0x00A1);
        ndbs = set.Add(0x00A3);
        navaids->AddRecord(CTestPointRec("ABC", 40 * kDeg, -105 * kDeg));
        navaids->AddRecord(CTestPointRec("XYZ", 0, 1 * kDeg));
        ndbs->AddRecord(CTestPointRec("ABC", 40 * kDeg, -105 * kDeg));
        ndbs->AddRecord(CTestPointRec("ABC", 0, 0));
        ndbs->AddRecord(CTestPointRec("NEAR", 0, 0.5 * kDeg));
    }
    CTestSet set;
    CTestPointDB* navaids = nullptr;
    CTestPointDB* ndbs = nullptr;
};

TEST_F(Lookups, FindKey)
{
    // With neither a mask nor a type, nothing is searched. A type that is given takes precedence
    // over the mask, so the absent 0x0999 finds nothing even with all bits set.
    EXPECT_TRUE(set.FindKey("ABC", Db(40), Db(-105), 0, 0).IsNull(0));
    EXPECT_TRUE(set.FindKey("ABC", Db(40), Db(-105), 0xFFFFFFFF, 0x0999).IsNull(0));
    // Mask 0x5 covers both databases, and the first one holding the match wins; 0x4 leaves just
    // ndbs.
    EXPECT_EQ(set.FindKey("ABC", Db(40), Db(-105), 0x5, 0), CVkrDatabaseKey(0, 0, -1, -1, -1, 3));
    EXPECT_EQ(set.FindKey("ABC", Db(40), Db(-105), 0x4, 0), CVkrDatabaseKey(1, 0, -1, -1, -1, 3));
    EXPECT_EQ(set.FindKey("ABC", Db(0), Db(0), 0, 0x00A3), CVkrDatabaseKey(1, 1, -1, -1, -1, 3));
    // The identifier alone is not enough: a tenth of a degree away is no match.
    EXPECT_TRUE(set.FindKey("ABC", Db(0), Db(0.1), 0x5, 0).IsNull(0));
}

TEST_F(Lookups, MatchingKeysByDistance)
{
    CStringArray texts;
    CKeyList keys;
    const CLat lat(0.0);
    const CLon lon(1852.0 / 6378137.0);  // about 1 nm east of (0, 0) on the equator
    set.ListMatchingKeysByDistance("ABC", 0x5, lat, lon, texts, keys);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(*keys.GetAt(0), CVkrDatabaseKey(1, 1, -1, -1, -1, 3));
    EXPECT_EQ(texts[0], "ABC\t    1.0nm");
    // The two remaining records share one position, so their order is left open. They lie roughly
    // 6,100 nm away, six characters in a field of seven, which leaves one space after the tab.
    EXPECT_EQ(texts[1].substr(0, 5), "ABC\t ");

    texts.clear();
    keys.RemoveAll();
    set.ListMatchingKeysByDistance("NONE", 0x5, lat, lon, texts, keys);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(keys.IsEmpty());
}

TEST_F(Lookups, NearbyKeepsFixedLength)
{
    CDoubleArray dist;
    CKeyList keys;
    // The caller sets the number of results by filling both lists beforehand. DBL_MAX marks an
    // empty place that any real distance beats. Of the five records the nearest three remain, and
    // the two at 40 degrees north drop out.
    for (int i = 0; i < 3; ++i) {
        dist.SetAtGrow(i, DBL_MAX);
        keys.Add(CVkrDatabaseKey());
    }
    set.ListNearby(CLat(0.0), CLon(0.0), 0x5, dist, keys);
    ASSERT_EQ(dist.GetSize(), 3);
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(*keys.GetAt(0), CVkrDatabaseKey(1, 1, -1, -1, -1, 3));  // at the point
    EXPECT_EQ(*keys.GetAt(1), CVkrDatabaseKey(1, 2, -1, -1, -1, 3));  // half a degree
    EXPECT_EQ(*keys.GetAt(2), CVkrDatabaseKey(0, 1, -1, -1, -1, 3));  // one degree
    EXPECT_LT(dist.GetAt(0), dist.GetAt(1));
}
