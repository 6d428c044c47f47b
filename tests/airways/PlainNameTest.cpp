/*
 * Tests the name database, which stores its names as one packed stream of 6-bit symbols and not as
 * separate records. Encoding is checked against exact bytes; names are then saved and loaded in
 * groups 0, 2 and 3, followed by overlong names, cancelled loads and damaged streams. The last
 * test puts the names into a set with point databases, because a name search returns keys into the
 * point member that belongs to the names.
 */
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppPlainNameDB.h"
#include "NavFileUtil.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

namespace {
std::vector<int> g_progress;
void RecordProgress(int percent)
{
    g_progress.push_back(percent);
}

class PlainNameFile : public ::testing::Test {
protected:
    // Writes the names as member 1 of a folder and loads them back.
    std::string Save(const std::vector<std::string>& names, int group)
    {
        CJeppPlainNameDB db;
        db.SetSystemType(group);
        db.SetHeaderSize(group == 3 ? 16 : 8);
        db.SetDBType(0x27);
        db.SetFileName("APTNM.DAT");
        db.SetNames(names);
        EXPECT_EQ(db.SaveFile(dir.Path(), 1), 0);
        return dir.File("APTNM.001");
    }
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
};
}  // namespace

TEST(PlainNames, SymbolStream)
{
    // A name is its length followed by its characters minus 32, in 6 bits each: AB and C become 2,
    // 33, 34, 1, 35. Four symbols fill three bytes, so these five are padded with zeros to eight,
    // giving six bytes. A zero also means an empty name, so the number of names can't be told from
    // the stream and has to come from the database header.
    EXPECT_EQ(CJeppPlainNameDB::EncodeNames({"AB", "C"}), (Bytes{0x0A, 0x18, 0x81, 0x8C, 0x00, 0x00}));
    EXPECT_EQ(CJeppPlainNameDB::EncodeNames({}), Bytes{});
    EXPECT_EQ(CJeppPlainNameDB::EncodeNames({"", "", "", ""}), (Bytes{0, 0, 0}));
    EXPECT_EQ(CJeppPlainNameDB::EncodeNames({" _"}).size(), 3u);
}

TEST_F(PlainNameFile, RoundTripEveryGroup)
{
    std::string every;  // every character a name may hold
    // Codes 32 to 95 are 64 characters, one more than a name can hold, so the list below splits
    // them into 63 and 1.
    for (int c = 32; c < 96; ++c)
        every.push_back(static_cast<char>(c));
    const std::vector<std::string> names = {
        "AB", "C", "", "KANSAS CITY INTL", std::string(63, 'Z'), every.substr(0, 63), every.substr(63), "",
    };
    for (const int group : {0, 2, 3}) {
        const std::string path = Save(names, group);
        const Bytes b = ReadAllBytes(path);
        const std::size_t h = group == 3 ? 16 : 8;
        EXPECT_EQ(Bytes(b.begin() + static_cast<long>(h) + 16, b.end()),
                  CJeppPlainNameDB::EncodeNames(names));
        CDatabaseSet set;
        set.SetSystemType(group);
        EXPECT_EQ(set.CheckFileLength(path), 0) << group;

        CJeppPlainNameDB back;
        back.SetSystemType(group);
        ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0) << group;
        EXPECT_EQ(back.GetRecordCount(), static_cast<int>(names.size()));
        ASSERT_EQ(back.GetNameCount(), static_cast<int>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(back.GetName(static_cast<int>(i)), names[i]) << i;
        // A position outside the list gives an empty string, just like a stored empty name;
        // GetNameCount is what tells them apart.
        EXPECT_EQ(back.GetName(static_cast<int>(names.size())), "");
        EXPECT_EQ(back.GetName(-1), "");
        // The record count equals the number of names, yet there is no record object behind a
        // position.
        EXPECT_EQ(back.GetRecordPtr(0), nullptr);
        EXPECT_EQ(back.GetTypeName(), "Plain Name");
    }
}

TEST_F(PlainNameFile, LongestNameIs63Characters)
{
    // A 6-bit length ends at 63. The 64th character is dropped with one assertion, and B still
    // reads correctly because the stored length is cut along with the text.
    CCapturedErrLog log(1);
    const std::string path = Save({std::string(64, 'X'), "B"}, 0);
    EXPECT_EQ(log.Assertions(), 1);
    CJeppPlainNameDB back;
    back.SetSystemType(0);
    ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(back.GetName(0), std::string(63, 'X'));
    EXPECT_EQ(back.GetName(1), "B");
}

TEST_F(PlainNameFile, ProgressAndCancel)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("NAME " + std::to_string(i));
    const std::string path = Save(names, 0);
    CJeppPlainNameDB back;
    back.SetSystemType(0);
    int cancel = 0;
    g_progress.clear();
    ASSERT_EQ(back.LoadFile(path, RecordProgress, nullptr, nullptr, &cancel), 0);
    EXPECT_EQ(back.GetName(199), "NAME 199");
    EXPECT_EQ(g_progress, (std::vector<int>{40, 80, 100}));

    // The cancel takes effect after the first report, so 40 still appears. Names read by then are
    // discarded, as are those of the earlier load.
    cancel = 1;
    g_progress.clear();
    ASSERT_EQ(back.LoadFile(path, RecordProgress, nullptr, nullptr, &cancel), 0);
    EXPECT_EQ(back.GetRecordCount(), 0);
    EXPECT_EQ(back.GetNameCount(), 0);
    EXPECT_EQ(g_progress, (std::vector<int>{40, 100}));
}

TEST_F(PlainNameFile, StreamShorterThanItsNamesFails)
{
    struct Case {
        const char* what;
        std::uint16_t count;
        Bytes stream;
        std::uint32_t extraLength;  // added to the stated file length
    };
    // In the first stream the second name claims 40 characters, the low six bits of 0xA8, while
    // four symbols remain. The second has four symbols for 60000 names. In the third the name is
    // whole, but the stated length is 22 and 19 bytes are present.
    const Case cases[] = {
        {"name runs past the stream", 2, {0x0A, 0x18, 0xA8, 0x8C, 0x00, 0x00}, 0},
        {"more names than symbols", 60000, {0x0A, 0x18, 0x81}, 0},
        {"stated length beyond the file", 1, {0x0A, 0x18, 0x81}, 3},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("APTNM.002");
        WriteAllBytes(
            path, RawMemberFile(0, 0x27, c.count,
                                static_cast<std::uint32_t>(16 + c.stream.size() + c.extraLength), c.stream));
        CJeppPlainNameDB db;
        db.SetSystemType(0);
        EXPECT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 3) << c.what;
        EXPECT_EQ(db.GetNameCount(), 0) << c.what;
    }
}

TEST(PlainNames, SearchKeysIntoThePointMemberOfTheRegion)
{
    CDatabaseSet set;
    const auto add = [&set](std::unique_ptr<CBaseDatabase> db) {
        db->SetDatabaseSet(&set);
        return set.AddDatabase(std::move(db));
    };
    add(std::make_unique<CTestPointDB>(0x42));  // Europe airports: not the names' region
    const int airports = add(std::make_unique<CTestPointDB>(0x22));
    auto names = std::make_unique<CJeppPlainNameDB>();
    names->SetDBType(0x27);
    names->SetNames({"HALIFAX INTL", "AIRDRIE", "ST JOHNS", "CHAIR LAKE AIRSTRIP", "Air"});
    // Taken before the move empties the pointer; the set then keeps the database alive for the
    // searches.
    const CJeppPlainNameDB* aptnm = names.get();
    add(std::move(names));

    CStringArray found;
    CKeyList keys;
    aptnm->ListMatchingKeys("AIR", CVkrDatabaseKey(), found, keys);
    // Matching is case-sensitive, so Air is left out, and a name containing AIR twice is listed
    // once. The second part of a key is the position in the name list, here 1 and 3, used as the
    // record position in the airport member.
    EXPECT_EQ(found, (CStringArray{"AIRDRIE", "CHAIR LAKE AIRSTRIP"}));
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(*keys[0], CVkrDatabaseKey(airports, 1, -1, -1, -1, 3));
    EXPECT_EQ(*keys[1], CVkrDatabaseKey(airports, 3, -1, -1, -1, 3));

    found.clear();
    keys.RemoveAll();
    aptnm->ListMatchingKeys("air", CVkrDatabaseKey(), found, keys);
    EXPECT_TRUE(found.empty());

    // Navaid names without a navaid member, and a kind that is not a name kind.
    for (const int type : {0x26, 0x29}) {
        CJeppPlainNameDB other;
        other.SetDBType(static_cast<std::uint16_t>(type));
        other.SetDatabaseSet(&set);
        other.SetNames({"AIR"});
        other.ListMatchingKeys("AIR", CVkrDatabaseKey(), found, keys);
        EXPECT_TRUE(found.empty()) << type;
    }
}
