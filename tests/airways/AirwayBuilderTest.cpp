#include <gtest/gtest.h>

#include "DATABASE/JeppAirwayDB.h"
#include "DATABASE/JeppPlainNameDB.h"
#include "DATABASE/JeppSbasDB.h"
#include "DATABASE/JeppesenDBSet.h"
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

std::string Describe(int group)
{
    char text[1024];
    std::snprintf(text, sizeof text, kFolder, group);
    return text;
}

CJeppAirwayFix Fix(std::uint8_t type, int index)
{
    return {CJeppAirwayFix::MakeRef(type, static_cast<std::uint16_t>(index)), 0, 0};
}

std::vector<CJeppAirwayFix> Fixes(const CJeppAirwayRec& rec)
{
    return {rec.Fixes().begin(), rec.Fixes().end()};
}

int Load(CJeppesenDBSet& set, const std::string& folder)
{
    int cancel = 0;
    return set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
}
}  // namespace

TEST(AirwayBuilder, AirwaysAcrossRegionsAndSbasLoad)
{
    CScopedTimeZone tz("UTC");
    for (const int group : {0, 2, 3}) {
        CTempDir dir;
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription(Describe(group), desc, error)) << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;

        CJeppesenDBSet set;
        ASSERT_EQ(Load(set, dir.Path()), 0) << group;
        CBaseDatabase* canadaDb = nullptr;
        CBaseDatabase* europeDb = nullptr;
        ASSERT_TRUE(set.FindDatabase(0x29, canadaDb));
        ASSERT_TRUE(set.FindDatabase(0x49, europeDb));
        auto* canada = dynamic_cast<CJeppAirwayDB*>(canadaDb);
        auto* europe = dynamic_cast<CJeppAirwayDB*>(europeDb);
        ASSERT_TRUE(canada && europe);

        // UL9 is split at EU0: Canada ends with it, Europe starts with it.
        ASSERT_EQ(canada->GetRecordCount(), 2);
        const CJeppAirwayRec* ul9 = canada->GetAirway(1);
        EXPECT_EQ(ul9->GetID(), "UL9");
        EXPECT_EQ(ul9->GetContinuation(), 0x04);
        EXPECT_EQ(ul9->GetInfo(), "Mixed Altitude Airway: UL9");
        EXPECT_EQ(ul9->GetLeadByte(), group == 3 ? 7 : 0);
        EXPECT_EQ(Fixes(*ul9), (std::vector{Fix(0x24, 0), Fix(0x24, 1), Fix(0x44, 0)}));
        EXPECT_EQ(canada->GetAirway(0)->GetID(), "B2");
        ASSERT_EQ(europe->GetRecordCount(), 2);
        EXPECT_EQ(europe->GetAirway(0)->GetID(), "A1");
        EXPECT_EQ(europe->GetAirway(1)->GetContinuation(), 0x20);

        const std::vector whole = {Fix(0x24, 0), Fix(0x24, 1), Fix(0x44, 0), Fix(0x44, 0), Fix(0x44, 1), Fix(0x44, 2)};
        for (CJeppAirwayDB* db : {canada, europe}) {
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
        EXPECT_EQ(second->m_nBlockLong1, 0x02030405u);
        EXPECT_EQ(second->m_nClosingWord, 0xC1C2);

        // With skip bit 2 the SBAS file is left out; the airways stay.
        CJeppesenDBSet skipping;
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
        CNavDbDescription desc;
        std::string error;
        EXPECT_FALSE(ParseNavDbDescription(c.text, desc, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
    // Fixes and names are resolved when the folder is written.
    for (const char* text : {"airway V23 fixes=ABC", "region CAN\nplainname ABC \"NAME\""}) {
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription(text, desc, error)) << error;
        CTempDir dir;
        EXPECT_FALSE(WriteNavDbFolder(desc, dir.Path(), error)) << text;
        EXPECT_NE(error.find("ABC not found"), std::string::npos) << error;
    }
}
