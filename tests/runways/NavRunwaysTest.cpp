#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Airports and runways of a navigation-database folder made by the builder,
// loaded by the navigation set in each group.
namespace {
constexpr double kDeg = 0.017453292519943295;

const char* const kDescription =
    "region USA\n"
    "airport KBFI 47.53 -122.30 elev=21\n"
    "airport KSEA 47.45 -122.31 elev=433 var=15.5\n"
    "runway KSEA 16L 47.46 -122.31 elev=430 heading=163 length=11900\n"
    "runway KSEA 34R 47.43 -122.31 elev=360 heading=343 length=11900\n"
    "runway KBFI 14R 47.54 -122.31 length=10000\n"
    "region CAN\n"
    "airport CYVR 49.19 -123.18 elev=14\n"
    "airport CYXX 49.03 -122.36 elev=300\n"
    "runway CYXX 07 49.02 -122.37\n";

template <class DB>
DB* Member(const CJeppesenDBSet& set, int region)
{
    for (int i = 0; i < set.GetDatabaseCount(); ++i) {
        auto* db = dynamic_cast<DB*>(set.GetDatabaseAt(i));
        if (db && (db->GetDBType() & 0xF0) == region)
            return db;
    }
    return nullptr;
}
}  // namespace

TEST(NavRunways, LoadedInEveryGroup)
{
    CScopedTimeZone tz{"UTC"};
    for (int group : {0, 2, 3}) {
        CTempDir dir;
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(
            ParseNavDbDescription("header group=" + std::to_string(group) + "\n" + kDescription, desc, error))
            << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;

        CJeppesenDBSet set;
        int cancel = 0;
        ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0) << group;
        const CJeppAirportDB* airports = Member<CJeppAirportDB>(set, 0xA0);
        CJeppRunwayDB* runways = Member<CJeppRunwayDB>(set, 0xA0);
        ASSERT_NE(airports, nullptr);
        ASSERT_NE(runways, nullptr);
        EXPECT_EQ(runways->GetSystemType(), group);
        ASSERT_EQ(runways->GetRecordCount(), 2);

        // From the airport to its runway list and one runway by designator.
        const CVkrDatabaseKey airportKey = set.FindKey("KSEA", CDbLatLon(47.45 * kDeg),
                                                       CDbLatLon(-122.31 * kDeg), 0x2, airports->GetDBType());
        ASSERT_FALSE(airportKey.IsNull(0));
        EXPECT_EQ(set.GetRecord(airportKey)->GetInfo(airportKey).rfind("Airport: KSEA  --  \nLat: ", 0), 0u);
        CVkrDatabaseKey key(set.IndexOfType(runways->GetDBType()), -1, -1, -1, -1, 3);
        const int list = runways->FindAirportRecordKey(airportKey, key);
        ASSERT_GE(list, 0);
        EXPECT_EQ(runways->GetRunwayList(list)->GetAirportKey(), airportKey);
        runways->GetProceduralKey(std::string(1, static_cast<char>(RunwayTextToCode("34R"))), key);
        const CBaseDBRec* runway = set.GetRecord(key);
        ASSERT_NE(runway, nullptr);
        EXPECT_EQ(runway->GetID(), "RW34R");
        std::int32_t elevation = 0;
        runway->GetElevation(elevation);
        EXPECT_EQ(elevation, 360);

        // By airport identifier, and by running number over both lists.
        EXPECT_EQ(runways->FindAirportIndexByIdent("KSEA"), list);
        CStringArray texts;
        CKeyList keys;
        runways->ListMatchingKeys("KBFI", key, texts, keys);
        ASSERT_EQ(texts, CStringArray{"Runway DB KBFI      "});
        CVkrDatabaseKey flat(key.m_nPart[0], 2, -1, -1, -1, 3);
        flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
        const CBaseDBRec* third = runways->GetRecord(flat);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third,
                  runways->GetRunwayList(1)->GetRunway(2 - runways->GetRunwayList(0)->GetRunwayCount()));

        // The other region's list names its own airport.
        const CJeppRunwayDB* canada = Member<CJeppRunwayDB>(set, 0x20);
        ASSERT_NE(canada, nullptr);
        ASSERT_EQ(canada->GetRecordCount(), 1);
        EXPECT_EQ(canada->GetRunwayList(0)->GetAirportIdent(&set), "CYXX");
        EXPECT_EQ(canada->FindAirportIndexByIdent("CYVR"), -1);
    }
}
