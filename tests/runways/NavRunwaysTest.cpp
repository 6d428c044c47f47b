/*
 * Loads navigation sets from folders written out of a text description and checks how airports,
 * runway lists and single runways are reached from one another. One region's database is picked
 * out of the set, and keys then lead from an airport to its runway list and on to a runway. The
 * later tests load one folder twice, or ask the same questions twice, to show that lists and
 * records made late give the same answers as those made early. There the order of calls is part of
 * the test, since a lookup can itself create what it returns.
 */
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "foundation/DoubleArray.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Airports and runways of a navigation-database folder made by the builder,
// loaded by the navigation set in each group.
namespace {
constexpr double kDeg = 0.017453292519943295;

// In the USA region KSEA has two runways and KBFI one; in CAN only CYXX has a runway. The list
// counts and the failed search for CYVR depend on this.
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

// Finds the first database of class DB whose type has the region in the upper four bits of its low
// byte, so 0xA0 accepts 0xA0 to 0xAF. Gives null if the set holds none.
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
        std::string error;
        CJeppesenDBSet set;
        ASSERT_TRUE(LoadDescribedNavDb("header group=" + std::to_string(group) + "\n" + kDescription,
                                       dir.Path(), set, error))
            << group << ": " << error;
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
        // Starting at 0, rfind can match only at the beginning of the text, so this is a prefix
        // test.
        EXPECT_EQ(set.GetRecord(airportKey)->GetInfo(airportKey).rfind("Airport: KSEA  --  \nLat: ", 0), 0u);
        // Only the database part is known at first. The search for the airport's list comes next
        // and the runway is chosen last, with the same key passed through both calls.
        CVkrDatabaseKey key(set.IndexOfType(runways->GetDBType()), -1, -1, -1, -1, 3);
        const int list = runways->FindAirportRecordKey(airportKey, key);
        ASSERT_GE(list, 0);
        EXPECT_EQ(runways->GetRunwayList(list)->GetAirportKey(), airportKey);
        // The designator goes in as a one-character string that holds its code, not as the text
        // 34R.
        runways->GetProceduralKey(std::string(1, static_cast<char>(RunwayTextToCode("34R"))), key);
        const CBaseDBRec* runway = set.GetRecord(key);
        ASSERT_NE(runway, nullptr);
        EXPECT_EQ(runway->GetID(), "RW34R");
        std::int32_t elevation = 0;
        runway->GetElevation(elevation);
        // 360 belongs to 34R; the other KSEA runway, 16L, has 430.
        EXPECT_EQ(elevation, 360);

        // By airport identifier, and by running number over both lists.
        EXPECT_EQ(runways->FindAirportIndexByIdent("KSEA"), list);
        CStringArray texts;
        CKeyList keys;
        runways->ListMatchingKeys("KBFI", key, texts, keys);
        ASSERT_EQ(texts, CStringArray{"Runway DB KBFI      "});
        // Running number 2 is the region's third runway, counted from 0. List 0 has one or two
        // runways, so the third falls in list 1, at index 1 or 0; the subtraction below works for
        // either order of the lists.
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
        // CYVR is an airport of this region without runways, so it has no list.
        EXPECT_EQ(canada->FindAirportIndexByIdent("CYVR"), -1);
    }
}

namespace {
// What a runway list holds, to compare lists made at different times.
std::string ListText(const CRunwayPDR& list)
{
    // to_string keeps six decimals, so positions are compared to about a millionth of a radian.
    std::string text = std::to_string(list.GetAirportType()) + "/" + std::to_string(list.GetAirportIndex());
    for (int i = 0; i < list.GetRunwayCount(); ++i) {
        const CRunwayDescriptor* r = list.GetRunway(i);
        text += " " + r->GetID() + "@" + std::to_string(r->GetLat().GetRadians()) + "," +
                std::to_string(r->GetLon().GetRadians()) + "," + r->GetElevationText();
    }
    return text;
}
}  // namespace

// Lists made one by one at their first use answer as lists made all at
// once: contents, runways by running number, the list of an airport, and
// the airport searches by identifier, where one identifier names an
// airport in both regions.
TEST(NavRunways, ListsMadeAtFirstUseAsAllAtOnce)
{
    std::string text;
    for (const char* region : {"USA", "CAN"}) {
        text += std::string("region ") + region + "\n";
        for (int a = 0; a < 40; ++a) {
            // Airport 0 becomes UAAA or CAAA and airport 27 UABB or CABB; number 7 is the one both
            // regions share.
            const std::string id =
                a == 7 ? "XSAM"
                       : std::string(region).substr(0, 1) + "A" + char('A' + a % 26) + char('A' + a / 26);
            // Ten degrees of latitude separate the regions, so the two XSAM airports lie at 40.7
            // and 50.7.
            const double lat = 40 + a * 0.1 + (region[0] == 'C' ? 10 : 0);
            text += "airport " + id + " " + std::to_string(lat) + " -100.0\n";
            // 0 to 3 runways: lists of different lengths, some empty airports.
            for (int r = 0; r < a % 4; ++r)
                text += "runway " + id + " " + std::to_string(r * 9 + 1) + " " +
                        std::to_string(lat + r * 0.001) + " -100.0 elev=" + std::to_string(100 * a + r) +
                        "\n";
        }
    }
    for (int group : {0, 2}) {
        SCOPED_TRACE(group);
        CTempDir dir;
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription("header group=" + std::to_string(group) + "\n" + text, desc, error))
            << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;
        // Both sets read the same folder. The second must not be asked for a running number until
        // its lists have been tried one by one, because that request makes all of them.
        CJeppesenDBSet all, lazy;
        int cancel = 0;
        ASSERT_EQ(all.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
        ASSERT_EQ(lazy.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
        for (const int region : {0xA0, 0x20}) {
            CJeppRunwayDB* made = Member<CJeppRunwayDB>(all, region);
            CJeppRunwayDB* once = Member<CJeppRunwayDB>(lazy, region);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(once, nullptr);
            // Every list of one set made at once (running numbers need them all).
            CVkrDatabaseKey flat(all.IndexOfType(made->GetDBType()), 0, -1, -1, -1, 3);
            flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
            ASSERT_NE(made->GetRecord(flat), nullptr);
            const int lists = made->GetRecordCount();
            ASSERT_EQ(once->GetRecordCount(), lists);
            // An airport without runways has no list: a % 4 is 0 for ten of the 40 airports, which
            // leaves 30.
            ASSERT_EQ(lists, 30);
            // Searches before any list of the other set is made.
            for (int a = 0; a < 40; ++a) {
                const std::string id = a == 7 ? "XSAM"
                                              : std::string(region == 0xA0 ? "U" : "C") + "A" +
                                                    char('A' + a % 26) + char('A' + a / 26);
                EXPECT_EQ(once->FindAirportIndexByIdent(id), made->FindAirportIndexByIdent(id)) << id;
            }
            // A trailing blank counts as part of the identifier, so nothing matches.
            EXPECT_EQ(once->FindAirportIndexByIdent("XSAM "), -1);
            // Then the lists from the last to the first, every other one.
            for (int i = lists - 1; i >= 0; i -= 2)
                EXPECT_EQ(ListText(*once->GetRunwayList(i)), ListText(*made->GetRunwayList(i))) << i;
            // The lists 29, 27 and so on down to 1 have been asked for by now, so the searches
            // that follow start with only every other list requested.
            const CBaseDatabase* airports = Member<CJeppAirportDB>(lazy, region);
            ASSERT_NE(airports, nullptr);
            for (int a = 0; a < airports->GetRecordCount(); ++a) {
                const CVkrDatabaseKey airport(lazy.IndexOfType(airports->GetDBType()), a, -1, -1, -1, 3);
                // Both keys start out equal, so comparing them afterwards tests what each call
                // filled in, also for the ten airports without runways.
                CVkrDatabaseKey k1(0, -1, -1, -1, -1, 3), k2 = k1;
                EXPECT_EQ(once->FindAirportRecordKey(airport, k1), made->FindAirportRecordKey(airport, k2))
                    << a;
                EXPECT_EQ(k1, k2) << a;
            }
            // A region has 10 * (0 + 1 + 2 + 3) = 60 runways, so the numbers 0 to 50 all exist and
            // -1 lies before the first.
            for (int n = -1; n <= 50; ++n) {
                // The database index in this key was taken from the first set; it fits the second
                // as well because both were loaded from the same folder.
                CVkrDatabaseKey key = flat;
                key.m_nPart[1] = n;
                const CBaseDBRec* a = made->GetRecord(key);
                const CBaseDBRec* b = once->GetRecord(key);
                // Ends the test if only one of the two is null, before b is used below.
                ASSERT_EQ(a == nullptr, b == nullptr) << n;
                if (a) {
                    EXPECT_EQ(b->GetInfo(), a->GetInfo()) << n;
                }
            }
            // Goes over every list once more, whichever call above caused it to be made.
            for (int i = 0; i < lists; ++i)
                EXPECT_EQ(ListText(*once->GetRunwayList(i)), ListText(*made->GetRunwayList(i))) << i;
        }
        // The identifier both regions hold: one list from each runway member.
        CStringArray texts;
        CKeyList keys;
        lazy.ListMatchingKeys("XSAM", 0x4000, texts, keys);
        ASSERT_EQ(texts, (CStringArray{"Runway DB XSAM      ", "Runway DB XSAM      "}));
        ASSERT_EQ(keys.GetSize(), 2);
        for (int k = 0; k < 2; ++k) {
            // A key that stops at the list yields the list itself as the record.
            const auto* list = dynamic_cast<const CRunwayPDR*>(lazy.GetRecord(*keys.GetAt(k)));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetAirportIdent(&lazy), "XSAM");
            // Airport 7 was given 7 % 4 = 3 runways in each region.
            EXPECT_EQ(list->GetRunwayCount(), 3);
            // Part 0 is the index of the database, so the two lists must come from different
            // members.
            EXPECT_NE(keys.GetAt(k)->m_nPart[0], keys.GetAt(1 - k)->m_nPart[0]);
        }
    }
}

// The first nearest list, identifier search and runway list of a fresh set
// read the airports' stored bytes: no airport record is made for them, and
// the answers are those given once the records are made.
TEST(NavRunways, FirstSearchesMakeNoAirportRecord)
{
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(std::string("header group=2\n") + kDescription, dir.Path(), set, error))
        << error;
    const CJeppAirportDB* airports = Member<CJeppAirportDB>(set, 0xA0);
    ASSERT_NE(airports, nullptr);

    // Holds copies of the results, so that two rounds of the same questions can be compared after
    // both are done.
    struct Answers {
        std::vector<double> distances;
        std::vector<CVkrDatabaseKey> nearest;
        CStringArray identTexts, runwayTexts;
        std::vector<CVkrDatabaseKey> identKeys, runwayKeys;
    };
    const auto ask = [&set]() {
        Answers a;
        CDoubleArray distances;
        CKeyList keys;
        // Three filler slots ask for the three nearest points; 1e300 loses to any real distance.
        for (int i = 0; i < 3; ++i) {
            distances.Add(1e300);
            keys.Add(CVkrDatabaseKey());
        }
        set.ListNearby(CLat(47.5 * kDeg), CLon(-122.3 * kDeg), 0x81F, distances, keys);
        for (int i = 0; i < distances.GetSize(); ++i) {
            a.distances.push_back(distances.GetAt(i));
            a.nearest.push_back(*keys.GetAt(i));
        }
        CKeyList idents, runways;
        set.ListMatchingKeys("KSEA", 0x81F, a.identTexts, idents);
        set.ListMatchingKeys("KBFI", 0x4000, a.runwayTexts, runways);
        for (int i = 0; i < idents.GetSize(); ++i)
            a.identKeys.push_back(*idents.GetAt(i));
        for (int i = 0; i < runways.GetSize(); ++i)
            a.runwayKeys.push_back(*runways.GetAt(i));
        return a;
    };
    const Answers first = ask();
    // Has to be checked before the GetRecord calls below, since asking for a record can end the
    // packed state.
    EXPECT_EQ(airports->GetRecordState(), CRecordStore::State::kPacked);
    ASSERT_EQ(first.runwayTexts, CStringArray{"Runway DB KBFI      "});
    ASSERT_EQ(first.identKeys.size(), 1u);
    EXPECT_EQ(set.GetRecord(first.identKeys[0])->GetID(), "KSEA");
    // KBFI (47.53 N), then KSEA (47.45 N), both airports of the region.
    ASSERT_EQ(first.nearest.size(), 3u);
    // Measured from 47.5 N, KBFI is 0.03 degrees of latitude away and KSEA 0.05.
    EXPECT_EQ(set.GetRecord(first.nearest[0])->GetID(), "KBFI");
    EXPECT_EQ(set.GetRecord(first.nearest[1])->GetID(), "KSEA");

    const Answers made = ask();
    EXPECT_NE(airports->GetRecordState(), CRecordStore::State::kPacked);
    // Compared exactly and without a tolerance, so distances worked out from stored bytes and from
    // finished records must be the same numbers.
    EXPECT_EQ(made.distances, first.distances);
    EXPECT_EQ(made.nearest, first.nearest);
    EXPECT_EQ(made.identTexts, first.identTexts);
    EXPECT_EQ(made.identKeys, first.identKeys);
    EXPECT_EQ(made.runwayTexts, first.runwayTexts);
    EXPECT_EQ(made.runwayKeys, first.runwayKeys);
}
