/*
 * Checks that navigation databases written from a text description load back with the same
 * airways, SBAS fields and plain names. The loading tests put a header group number into a
 * description, have LoadDescribedNavDb fill a folder and a set, and fetch members by type code. In
 * the regional codes the high hex digit is the region (2 Canada, 4 Europe) and the low digit the
 * kind of file, so 0x29 and 0x49 are the airway members. The error checks separate texts the
 * parser rejects from texts that parse but fail in WriteNavDbFolder.
 */
#include <gtest/gtest.h>

#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "DATABASE/NAVDB/JeppPlainNameDB.h"
#include "DATABASE/NAVDB/JeppSbasDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Folders written by the builder with airways across regions and SBAS
// records, loaded back through the set.
namespace {
// Waypoint files stand in as opaque records: the airways refer to them by
// type code and index.
const char* const kFolder = R"(
header group=%d
region CAN
raw kind=4 reclen=10 count=3
region EUR
raw kind=4 reclen=10 count=3
airway UL9 class=mixed lead=7 fixes=0x24:0,0x24:1,0x44:0,0x44:1,0x44:2
airway A1 class=low fixes=0x44:2,0x44:0
airway B2 fixes=0x24:2
sbas a=1 word=0x0102 long=3 b=4 c=5 sub=1:0102,3
sbas block=01020304050607 closing=0xC1C2
)";

// kFolder is used as the printf format, so a literal percent sign in it would have to be doubled.
// The result must fit 1024 bytes with its terminator, because snprintf cuts longer text and the
// return value is not looked at.
std::string Describe(int group)
{
    char text[1024];
    std::snprintf(text, sizeof text, kFolder, group);
    return text;
}

// Builds an expected fix: type code and record index go into one reference, and the two values
// after it are 0. The index is narrowed to 16 bits.
CJeppAirwayFix Fix(std::uint8_t type, int index)
{
    return {CJeppAirwayFix::MakeRef(type, static_cast<std::uint16_t>(index)), 0, 0};
}

// Copies the fixes into a vector so that EXPECT_EQ can compare them with an expected list, order
// and duplicates included.
std::vector<CJeppAirwayFix> Fixes(const CJeppAirwayRec& rec)
{
    return {rec.Fixes().begin(), rec.Fixes().end()};
}

// Reads a folder with the cancel flag at 0 and returns the set's result, which callers expect to
// be 0. A type mask must be put on the set before this call to have an effect on what is read.
int Load(CJeppesenDBSet& set, const std::string& folder)
{
    int cancel = 0;
    return set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
}
}  // namespace

// Runs one description through header groups 0, 2 and 3. Folder and set are new in each pass, so
// data loaded for one group cannot satisfy the checks of the next.
TEST(AirwayBuilder, AirwaysAcrossRegionsAndSbasLoad)
{
    CScopedTimeZone tz("UTC");
    for (const int group : {0, 2, 3}) {
        CTempDir dir;
        std::string error;
        CJeppesenDBSet set;
        ASSERT_TRUE(LoadDescribedNavDb(Describe(group), dir.Path(), set, error)) << group << ": " << error;
        CBaseDatabase* canadaDb = nullptr;
        CBaseDatabase* europeDb = nullptr;
        ASSERT_TRUE(set.FindDatabase(0x29, canadaDb));
        ASSERT_TRUE(set.FindDatabase(0x49, europeDb));
        auto* canada = dynamic_cast<CJeppAirwayDB*>(canadaDb);
        auto* europe = dynamic_cast<CJeppAirwayDB*>(europeDb);
        ASSERT_TRUE(canada && europe);

        // UL9 is split at EU0: Canada ends with it, Europe starts with it.
        ASSERT_EQ(canada->GetRecordCount(), 2);
        // Records stand sorted by identifier, not in the order described: UL9 comes first in the
        // text but has index 1, after B2. In Europe it has index 1 too, after A1.
        const CJeppAirwayRec* ul9 = canada->GetAirway(1);
        EXPECT_EQ(ul9->GetID(), "UL9");
        // The high hex digit is the region the airway comes from, the low digit the region it
        // continues in, and 0 means none. Canada's part therefore has 0x04 and Europe's part 0x20.
        EXPECT_EQ(ul9->GetContinuation(), 0x04);
        EXPECT_EQ(ul9->GetInfo(), "Mixed Altitude Airway: UL9");
        // The description gives lead=7 for all three groups, but the value is expected back in
        // group 3 alone; groups 0 and 2 read 0.
        EXPECT_EQ(ul9->GetLeadByte(), group == 3 ? 7 : 0);
        EXPECT_EQ(Fixes(*ul9), (std::vector{Fix(0x24, 0), Fix(0x24, 1), Fix(0x44, 0)}));
        EXPECT_EQ(canada->GetAirway(0)->GetID(), "B2");
        ASSERT_EQ(europe->GetRecordCount(), 2);
        EXPECT_EQ(europe->GetAirway(0)->GetID(), "A1");
        EXPECT_EQ(europe->GetAirway(1)->GetContinuation(), 0x20);

        // The junction EU0 is the last fix of one part and the first of the other, and joining
        // keeps both, so five described fixes become six.
        const std::vector whole = {Fix(0x24, 0), Fix(0x24, 1), Fix(0x44, 0),
                                   Fix(0x44, 0), Fix(0x44, 1), Fix(0x44, 2)};
        for (CJeppAirwayDB* db : {canada, europe}) {
            // The joined airway must be the same whichever region's part it is asked from; index 1
            // is UL9 in both members.
            const auto copy = db->GetJoinedCopy(1);
            EXPECT_EQ(Fixes(*copy), whole);
        }

        CBaseDatabase* sbas = nullptr;
        ASSERT_TRUE(set.FindDatabase(0x0147, sbas));
        ASSERT_EQ(sbas->GetRecordCount(), 2);
        const auto* first = static_cast<const CJeppSbasRec*>(sbas->GetRecordPtr(0));
        EXPECT_EQ(first->m_nFlags, 0x02);
        EXPECT_EQ(first->m_nWordA, 0x0102);
        EXPECT_EQ(first->m_slots[1].m_aData[1], 0x02);
        const auto* second = static_cast<const CJeppSbasRec*>(sbas->GetRecordPtr(1));
        EXPECT_EQ(second->m_nFlags, 0xA0);
        // The block is written as the bytes 01 to 07. This field takes the four bytes after the
        // first, high byte first, which gives 0x02030405.
        EXPECT_EQ(second->m_nBlockLong1, 0x02030405u);
        EXPECT_EQ(second->m_nClosingWord, 0xC1C2);

        // With skip bit 2 the SBAS file is left out; the airways stay.
        CJeppesenDBSet skipping;
        // The mask is a bit set: 4 is 1 << 2. The same folder is loaded again, so the missing
        // member is due to the mask and not to the files.
        skipping.SetTypeMask(4);
        ASSERT_EQ(Load(skipping, dir.Path()), 0);
        EXPECT_EQ(skipping.IndexOfType(0x0147), -1);
        EXPECT_GE(skipping.IndexOfType(0x49), 0);
    }
}

TEST(AirwayBuilder, DescriptionErrors)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule, and the second column is a fragment its message must contain.
    // TOOLONG has seven characters, 0x124 does not fit a one-byte type code, and 0102030 has an
    // odd number of hex digits.
    const Case cases[] = {
        {"airway V23", "fixes="},
        {"airway TOOLONG fixes=0x24:1", "1 to 5"},
        {"airway V23 class=middle fixes=0x24:1", "class"},
        {"airway V23 fixes=0x124:1", "out of range"},
        {"airway V23 fixes=ABC/XYZ", "point kind"},
        {"airway V23 fixes=ABC@MARS", "area"},
        {"plainname ABC \"lower case\"", "capitals"},
        {"plainname ABC \"NAME\" kind=ENR", "NAV, AIR and NDB"},
        {"sbas sub=9:0102", "data only"},
        {"sbas block=0102030", "hex"},
    };
    for (const Case& c : cases) {
        // Description and error text are new for each case, so a message left by an earlier one
        // cannot pass for this one's.
        CNavDbDescription desc;
        std::string error;
        EXPECT_FALSE(ParseNavDbDescription(c.text, desc, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
    // Fixes and names are resolved when the folder is written.
    for (const char* text : {"airway V23 fixes=ABC", "region CAN\nplainname ABC \"NAME\""}) {
        CNavDbDescription desc;
        std::string error;
        // Parsing must succeed here, otherwise the failure below would not show that the name is
        // looked up at writing time.
        ASSERT_TRUE(ParseNavDbDescription(text, desc, error)) << error;
        CTempDir dir;
        EXPECT_FALSE(WriteNavDbFolder(desc, dir.Path(), error)) << text;
        EXPECT_NE(error.find("ABC not found"), std::string::npos) << error;
    }
}

namespace {
// A fix is written as an identifier, optionally narrowed by @area or /kind. YYZ is a VOR in both
// regions and needs @CAN. YOW has no plain name, which the test later reads back as an empty
// string.
const char* const kPointFolder = R"(
header group=%d
region CAN
vor YYZ 43.6 -79.6 freq=113.3
vor YOW 45.3 -75.6
ndb ZZ 44.0 -78.0
enroute ALPHA 44.5 -78.5
airport CYYZ 43.68 -79.63
airport CYOW 45.32 -75.67
plainname YYZ "TORONTO"
plainname CYYZ "TORONTO PEARSON INTL"
plainname CYOW "OTTAWA MACDONALD-CARTIER INTL"
plainname ZZ "ZULU"
region EUR
enroute BRAVO 50 -10
enroute CHARL 51 -5
vor YYZ 52 0
airway J500 class=high fixes=YYZ@CAN,ALPHA,YOW/NAV,BRAVO,CHARL
)";

// Gives null both when the set has no member of this type and when the member is of another class,
// so one null check covers both.
template <class DB>
DB* Member(const CJeppesenDBSet& set, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    return set.FindDatabase(type, db) ? dynamic_cast<DB*>(db) : nullptr;
}
}  // namespace

TEST(AirwayBuilder, AirwaysAndPlainNamesOfNamedPoints)
{
    CScopedTimeZone tz("UTC");
    for (const int group : {0, 2, 3}) {
        char text[2048];
        std::snprintf(text, sizeof text, kPointFolder, group);
        CTempDir dir;
        std::string error;
        CJeppesenDBSet set;
        ASSERT_TRUE(LoadDescribedNavDb(text, dir.Path(), set, error)) << group << ": " << error;

        // The airway's fixes name the points the description named.
        auto* canada = Member<CJeppAirwayDB>(set, 0x29);
        auto* europe = Member<CJeppAirwayDB>(set, 0x49);
        ASSERT_TRUE(canada && europe);
        ASSERT_EQ(canada->GetRecordCount(), 1);
        const auto copy = canada->GetJoinedCopy(0);
        std::vector<std::string> ids;
        for (const CJeppAirwayFix& fix : copy->Fixes()) {
            const CBaseDBRec* rec =
                set.GetRecord(set.MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF));
            // A fix whose key finds no record adds "?" and keeps its place, so a mismatch shows
            // which position failed.
            ids.push_back(rec ? rec->GetID() : "?");
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"YYZ", "ALPHA", "YOW", "BRAVO", "BRAVO", "CHARL"}));
        EXPECT_EQ(copy->GetInfo(), "High Altitude Airway: J500");

        // Europe's own part holds neither ALPHA nor YYZ, so the search has to cover the joined
        // airway. The type check proves that the Canadian YYZ was found and not the European VOR
        // of the same name.
        const CVkrDatabaseKey exit = europe->FindExitKey("J500", "ALPHA", "YYZ");
        ASSERT_FALSE(exit.IsNull(0));
        EXPECT_EQ(set.GetRecord(exit)->GetID(), "YYZ");
        EXPECT_EQ(set.GetKeyType(exit), 0x21);

        CStringArray names;
        CKeyList keys;
        // BRAVO sorts before CHARL, hence index 0. Both parts of J500 contain it and both calls
        // append to the same lists, so the name appears twice.
        const CVkrDatabaseKey bravo = set.MakeKey(0x44, 0, 0xFFFF);
        for (CJeppAirwayDB* db : {canada, europe})
            db->ListAirwaysAtFix(bravo, set.MakeKey(db->GetDBType(), 0xFFFF, 0xFFFF), names, keys);
        EXPECT_EQ(names, (CStringArray{"High Altitude J500", "High Altitude J500"}));

        // Plain names stand at the index of their point in its (sorted) file.
        const auto* aptnm = Member<CJeppPlainNameDB>(set, 0x27);
        const auto* navnm = Member<CJeppPlainNameDB>(set, 0x26);
        const auto* ndbnm = Member<CJeppPlainNameDB>(set, 0x28);
        ASSERT_TRUE(aptnm && navnm && ndbnm);
        // Finds out at which of the two indices CYYZ stands; 1 - cyyz is then CYOW.
        const int cyyz = set.GetRecordPtr(0x22, 1)->GetID() == "CYYZ" ? 1 : 0;
        EXPECT_EQ(aptnm->GetNameCount(), 2);
        EXPECT_EQ(aptnm->GetName(cyyz), "TORONTO PEARSON INTL");
        EXPECT_EQ(aptnm->GetName(1 - cyyz), "OTTAWA MACDONALD-CARTIER INTL");
        // The count follows the two VORs in the file, not the one name given.
        ASSERT_EQ(navnm->GetNameCount(), 2);
        EXPECT_EQ(navnm->GetName(set.GetRecordPtr(0x21, 0)->GetID() == "YYZ" ? 0 : 1), "TORONTO");
        EXPECT_EQ(navnm->GetName(set.GetRecordPtr(0x21, 0)->GetID() == "YYZ" ? 1 : 0), "");
        EXPECT_EQ(ndbnm->GetName(0), "ZULU");
        // No names given in Europe: an empty member, as the header counts one.
        const auto* eurnm = Member<CJeppPlainNameDB>(set, 0x46);
        ASSERT_NE(eurnm, nullptr);
        EXPECT_EQ(eurnm->GetNameCount(), 0);

        names.clear();
        keys.RemoveAll();
        // Both airport names contain INTL. The keys lead to the airport records themselves, as the
        // identifiers below show, not to entries of the name file.
        aptnm->ListMatchingKeys("INTL", CVkrDatabaseKey(), names, keys);
        ASSERT_EQ(keys.GetSize(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(set.GetRecord(*keys[i])->GetID(), i == cyyz ? "CYYZ" : "CYOW");

        // Skip bit 3 leaves the plain names out.
        CJeppesenDBSet noNames;
        noNames.SetTypeMask(8);
        ASSERT_EQ(Load(noNames, dir.Path()), 0);
        EXPECT_EQ(noNames.IndexOfType(0x27), -1);
    }

    // An identifier used in two regions needs its area.
    CNavDbDescription desc;
    std::string error;
    std::string text = kPointFolder;
    // Removes the area from the first fix; 7 is the length of "YYZ@CAN". If that text left the
    // fixture, find would return npos and replace would throw.
    text.replace(text.find("YYZ@CAN"), 7, "YYZ");
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, text.c_str(), 2);
    ASSERT_TRUE(ParseNavDbDescription(buffer, desc, error)) << error;
    CTempDir dir;
    EXPECT_FALSE(WriteNavDbFolder(desc, dir.Path(), error));
    EXPECT_NE(error.find("ambiguous"), std::string::npos) << error;
}
