#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "FuzzTargets.h"
#include "NavDbBuilder.h"
#include "NavDbSamples.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {
// The sample folder of a group written into a folder: the path of its
// airport member.
void WriteSampleFolder(int group, const CTempDir& dir, std::string& airportPath)
{
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription(SampleNavDbDescription(group), desc, error)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error, &names)) << error;
    for (std::size_t i = 0; i < desc.files.size(); ++i)
        if (desc.files[i]->kind == CJeppesenDBSet::kindAirport)
            airportPath = dir.File(names[i + 1]);
    ASSERT_FALSE(airportPath.empty());
}
}  // namespace

// Each fuzz target over its seeds, the inputs that once crashed among them:
// a case a target, so that ctest runs them side by side. The member target
// loads, queries and rewrites a whole folder a seed: its seeds are shared
// out over a few cases.
struct CSeedShare {
    std::string target;
    std::size_t part = 0;
    std::size_t parts = 1;
};

class FuzzTargetSeeds : public ::testing::TestWithParam<CSeedShare> {};

TEST_P(FuzzTargetSeeds, RunCleanly)
{
    const CSeedShare& share = GetParam();
    const CFuzzTarget* target = FindFuzzTarget(share.target);
    ASSERT_NE(target, nullptr);
    const auto seeds = FuzzSeeds(target->name);
    EXPECT_GT(seeds.size(), share.part);
    for (std::size_t i = share.part; i < seeds.size(); i += share.parts)
        EXPECT_EQ(target->run(seeds[i].data(), seeds[i].size()), 0) << i;
    // Short and empty inputs.
    if (share.part == 0) {
        for (std::size_t n = 0; n < 3; ++n) {
            const std::uint8_t bytes[3] = {1, 0x80, 0xFF};
            EXPECT_EQ(target->run(bytes, n), 0);
        }
    }
}

namespace {
std::vector<CSeedShare> SeedShares()
{
    std::vector<CSeedShare> shares;
    for (const CFuzzTarget& target : FuzzTargets()) {
        const std::size_t parts = std::string(target.name) == "navmember" ? 4 : 1;
        for (std::size_t part = 0; part < parts; ++part)
            shares.push_back({target.name, part, parts});
    }
    return shares;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Every, FuzzTargetSeeds, ::testing::ValuesIn(SeedShares()),
                         [](const ::testing::TestParamInfo<CSeedShare>& share) {
                             const CSeedShare& s = share.param;
                             return s.parts == 1 ? s.target
                                                 : s.target + "_part" + std::to_string(s.part + 1) + "of" +
                                                       std::to_string(s.parts);
                         });

// The header an import rewrites for one medium has its own target.
TEST(FuzzRegression, ExportHeaderHasATarget)
{
    const CFuzzTarget* target = FindFuzzTarget("exportheader");
    ASSERT_NE(target, nullptr);
    EXPECT_GE(FuzzSeeds("exportheader").size(), 4u);
}

// An airway through SID, STAR, approach and runway records that do not
// exist, and procedure legs naming such records: the folder loads, and
// every lookup of them answers "not found" instead of ending the program.
TEST(FuzzRegression, ReferencesOutOfRangeAreNotFound)
{
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(SampleNavDbDescription(2) + R"(
region CAN
airway BAD class=low fixes=ALPHA,0x2A:9,0x2B:700,0x2E:9,0x2F:40
airway LOOP class=low fixes=ALPHA,0x29:0,0x29:1,0x29:2
approach CYOW
appr type=0x66
seg 0x70 rwy=07
leg IF fix=0x2E:9 role=FACF
leg TF fix=0x2A:300 role=EOA
)",
                                   dir.Path(), set, error))
        << error;

    const CVkrDatabaseKey airways(set.IndexOfType(0x29), -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    ASSERT_GE(airways.m_nPart[0], 0);
    // The fix that exists is found; the references out of range are passed over.
    EXPECT_FALSE(set.GetAirwayExitKey(airways, "BAD", "", "ALPHA").IsNull(0));
    for (const char* exit : {"---", ""})
        EXPECT_TRUE(set.GetAirwayExitKey(airways, "BAD", "", exit).IsNull(0)) << exit;

    for (const std::uint16_t type :
         {std::uint16_t{0x2A}, std::uint16_t{0x2B}, std::uint16_t{0x2E}, std::uint16_t{0x2F}})
        EXPECT_EQ(set.GetRecord(set.MakeKey(type, 700, 0xFFFF)), nullptr) << type;

    // An airway whose fixes name airways (itself among them) shows its
    // point fixes only.
    for (int i = 0; i < set.GetDatabase(airways.m_nPart[0])->GetRecordCount(); ++i) {
        const CVkrDatabaseKey key(airways.m_nPart[0], i, -1, -1, -1, 3);
        CBaseDBRec* airway = set.GetRecord(key);
        ASSERT_NE(airway, nullptr);
        CRouteElList rows;
        airway->GetRouteDisplayRec(&set, *rows.AddRow(0), key);
        if (airway->GetID() == "LOOP") {
            ASSERT_EQ(rows.GetSize(), 2);
            EXPECT_EQ(rows.GetAt(1)->GetIdent(), "ALPHA");
        }
    }

    // The legs of the approach show "---" and no position.
    const int member = set.IndexOfType(0x2E);
    CVkrDatabaseKey key(member, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    CVkrDatabaseKey airport = set.MakeKey(0x22, 0xFFFF, 0xFFFF);
    CStringArray names;
    CKeyList keys;
    set.ListMatchingKeysInDatabase("CYOW", CVkrDatabaseKey(set.IndexOfType(0x22), -1, -1, -1, -1, 3), names,
                                   keys);
    ASSERT_EQ(keys.GetSize(), 1);
    airport = *keys[0];
    set.GetProceduralKey(airport, key);
    ASSERT_FALSE(key.IsNull(1));
    for (int leg = 0; leg < 2; ++leg) {
        const CVkrDatabaseKey legKey(member, key.m_nPart[1], 0, 0, leg, 3);
        CBaseDBRec* rec = set.GetRecord(legKey);
        ASSERT_NE(rec, nullptr);
        CRouteElList rows;
        CRouteElListRec& row = *rows.AddRow(0);
        rec->GetRouteDisplayRec(&set, row, legKey);
        EXPECT_EQ(row.GetIdent(), "---") << leg;
        EXPECT_EQ(row.HasPosition(), 0) << leg;
    }
    ExerciseNavSet(set);
}

// An airport file whose record-length field disagrees with its 13-byte
// records fails the load as corrupt (status 10), in every group; with the
// field right it loads.
TEST(FuzzRegression, AirportRecordLengthIsChecked)
{
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        CTempDir dir;
        std::string path;
        ASSERT_NO_FATAL_FAILURE(WriteSampleFolder(group, dir, path));
        const std::vector<unsigned char> good = ReadAllBytes(path);
        const std::size_t h = group == 3 ? 16 : 8;
        for (const std::uint16_t length : {std::uint16_t{14}, std::uint16_t{12}, std::uint16_t{13}}) {
            std::vector<unsigned char> file = good;
            file[h + 2] = static_cast<unsigned char>(length >> 8);
            file[h + 3] = static_cast<unsigned char>(length);
            FixMemberChecksums(file, group);
            WriteAllBytes(path, file);
            CJeppesenDBSet set;
            int cancel = 0;
            EXPECT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false),
                      length == 13 ? 0 : 10)
                << length;
        }
    }
}

// A member whose header length field (4) is below its fixed header fields
// (8 bytes), its checksums made to agree with that length, fails to load:
// read as it was, it was written back in a form that does not load.
TEST(FuzzRegression, MemberHeaderShorterThanItsFieldsIsRefused)
{
    CTempDir dir;
    std::string path;
    ASSERT_NO_FATAL_FAILURE(WriteSampleFolder(2, dir, path));
    std::vector<unsigned char> file = ReadAllBytes(path);
    ASSERT_GT(file.size(), 24u);
    // Header length 4: the header sum covers bytes 2 and 3; the data sum
    // runs from byte 4, bytes 16 to 19 left out. The set's check takes the
    // checksum from bytes 16 to 19 (low half: 18, 19), the member's from
    // bytes 20 to 23 (low half: 22, 23, themselves summed).
    file[2] = 0;
    file[3] = 4;
    file[0] = 0xFF;
    file[1] = 0xFC;
    file[20] = file[21] = 0;
    std::uint32_t rest = 0;
    for (std::size_t i = 4; i < file.size(); ++i)
        if ((i < 16 || i >= 20) && i != 22 && i != 23)
            rest += file[i];
    bool found = false;
    for (std::uint32_t low = 0; low < 0x10000 && !found; ++low) {
        if (((low + (low >> 8) + (low & 0xFF) + rest) & 0xFFFF) == 0) {
            file[18] = file[22] = static_cast<unsigned char>(low >> 8);
            file[19] = file[23] = static_cast<unsigned char>(low);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    WriteAllBytes(path, file);
    CJeppesenDBSet set;
    set.SetSystemType(2);
    std::unique_ptr<CBaseDatabase> db =
        CreateObjectAs<CBaseDatabase>(CJeppesenDBSet::GetKindClassName(CJeppesenDBSet::kindAirport));
    ASSERT_NE(db, nullptr);
    db->SetDatabaseSet(&set);
    db->SetSystemType(2);
    CCapturedErrLog quiet(0);
    EXPECT_NE(db->LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(db->GetRecordCount(), 0);
}
