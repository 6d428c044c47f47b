/*
 * Applies the route editor's rules for insertion, deletion, departures and arrivals to route
 * records, without opening a window. The fixture builds a small navigation set from kNav, picks
 * one SID, one STAR and one approach from it, and turns token strings into routes. A typical test
 * applies one rule and compares the element types that remain. Types() gives the reported type,
 * under which an airport stored as a plain waypoint still shows as kElemOrigin, so promotion and
 * demotion are checked through the stored type. The closing test covers the sort order of the
 * lists.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "RouteTestUtil.h"
#include "foundation/DbLatLon.h"
#include "support/TestEnv.h"

// The route editor's window-free rules on builder-made routes: the
// preceding fix, deletion cascades, departure and arrival edits.
namespace {
// Radians per degree. The tests state positions in degrees, while CDbLatLon and GetRadians work in
// radians.
constexpr double kDeg = 0.017453292519943295;

// The points are spread in longitude so that a test can tell which one it was given: the SID
// passes AAA at -99.5 and ends at BRAVO at -98, and airway J1 leaves at FOXTR at -94. Changing a
// position here means changing the expected values in the fix tests.
const char* const kNav = R"(
header group=%d expires=2030-01-28
region USA
airport KAAA 40.0 -100.0
runway KAAA 27 40.0 -99.99 heading=270
airport KBBB 40.0 -90.0
runway KBBB 27 40.0 -89.99 heading=270
airport KCCC 41.0 -93.0
vor AAA 40.2 -99.5 freq=113.3
vor BBB 40.1 -90.5 freq=114.0
enroute BRAVO 40.3 -98.0
enroute CHARL 40.3 -97.0
enroute FOXTR 40.3 -94.0
enroute GOLF 40.2 -91.0
sid KAAA
proc DEP1
seg 0x10 rwy=27
leg VA crs=270 alt2=2000
seg 0x20
leg DF fix=NAV:AAA
seg 0x60 name=BRAVO
leg TF fix=ENR:BRAVO
star KBBB
proc ARR1
seg 0x60 name=GOLF
leg IF fix=ENR:GOLF
seg 0x20
leg TF fix=NAV:BBB
approach KBBB
appr type=0x66 facility=NAV:BBB
seg 0x70 rwy=27
leg IF fix=NAV:BBB role=FACF
leg TF fix=RWY:KBBB/27 role=EOA
airway J1 class=high fixes=BRAVO,CHARL,FOXTR
)";

class RouteEditRules : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    // The application state and both route sets hold a pointer to this set. Members are destroyed
    // in reverse order, so it must stay declared before them, and after the folder that holds its
    // files.
    CJeppesenDBSet nav;
    std::unique_ptr<CTestAppState> app;
    std::unique_ptr<CRouteFileSet> routes;
    std::unique_ptr<CRouteFileSet> pilotRoutes;
    CVkrDatabaseKey sid, star, approach;

    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // keys and sets made here.
        ASSERT_TRUE(MakeNavSet(kNav, 2, dir.File("nav"), nav, error)) << error;
        app = std::make_unique<CTestAppState>(&nav);
        routes = std::make_unique<CRouteFileSet>(&nav, false, 2);
        pilotRoutes = std::make_unique<CRouteFileSet>(&nav, true, 2);
        sid = First(0xAA, Airport("KAAA", 40, -100), true);
        star = First(0xAB, Airport("KBBB", 40, -90), false);
        CStringArray names;
        CKeyList keys;
        nav.ListApproaches(nav.MakeKey(0xAE, 0xFFFF, 0xFFFF), Airport("KBBB", 40, -90), 0, names, keys);
        ASSERT_EQ(keys.GetSize(), 1);
        // The key is copied out because the list it came from ends with this function. The size
        // check above makes index 0 valid.
        approach = *keys[0];
        ASSERT_FALSE(sid.IsNull(0));
        ASSERT_FALSE(star.IsNull(0));
    }

    CVkrDatabaseKey Airport(const char* id, double lat, double lon)
    {
        return nav.FindKey(id, CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg), 0, 0xA2);
    }

    CVkrDatabaseKey First(std::uint16_t db, const CVkrDatabaseKey& airport, bool sids)
    {
        CStringArray names;
        CKeyList keys;
        if (sids)
            nav.ListSIDs(nav.MakeKey(db, 0xFFFF, 0xFFFF), airport, names, keys);
        else
            nav.ListSTARs(nav.MakeKey(db, 0xFFFF, 0xFFFF), airport, names, keys);
        // An empty list gives a null key, which the IsNull checks in SetUp turn into a failure.
        return keys.GetSize() > 0 ? *keys[0] : NullRouteKey();
    }

    std::unique_ptr<CCompRouteDBRec> Route(const std::string& tokens, bool pilot = false)
    {
        std::string error;
        auto route = BuildRoute("TEST", tokens, pilot ? *pilotRoutes : *routes, error);
        // The ASSERT macros need a function returning void, so a failed build is only recorded
        // here and a null route goes back to the caller, which uses it at once.
        EXPECT_NE(route, nullptr) << error;
        return route;
    }

    // The approach as a route token ('_' for a blank).
    std::string ApprToken()
    {
        // Tokens are separated by blanks, so an identifier with a blank inside would be read as
        // two tokens.
        std::string id = nav.GetRecord(approach)->GetID();
        for (char& c : id)
            if (c == ' ')
                c = '_';
        return id;
    }

    static std::vector<int> Types(const CCompRouteDBRec& route)
    {
        std::vector<int> types;
        for (int i = 0; i < route.GetElementCount(); ++i)
            types.push_back(route.GetElementAt(i)->GetElementType());
        return types;
    }
};
}  // namespace

TEST_F(RouteEditRules, RoomAndMasks)
{
    struct Case {
        int limit, count, legRows, listRows;
        unsigned insert, list;
    };
    // A limit of 0 means no limit, as 50 elements pass under it. Ten of ten is full, and 98 leg
    // rows are too many even with an element to spare. In the last row an insertion is allowed,
    // but a list is not, because there is no leg row to refer to.
    const Case cases[] = {
        {0, 50, 10, 5, 0, 0},
        {10, 10, 10, 5, IDS_RTE_DB_FULL, IDS_RTE_DB_FULL},
        {10, 9, 98, 5, IDS_RTE_MAX_LEGS, IDS_RTE_MAX_LEGS},
        {0, 0, 0, 1, 0, IDS_RTE_NEED_REFERENCE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckInsertionRoom(c.limit, c.count, c.legRows), c.insert);
        EXPECT_EQ(CheckListRoom(c.limit, c.count, c.legRows, c.listRows), c.list);
    }
    auto route = Route("KAAA BRAVO STAR:ARR1//GOLF KBBB");
    // Between a STAR and its airport only approaches (and no airways).
    EXPECT_EQ(GetInsertIdMask(*route, 3, 0x6000000),
              static_cast<std::uint32_t>(CCompRouteDBRec::kMaskApproaches));
    // Index 3 lies between the STAR and KBBB, index 2 between BRAVO and the STAR.
    EXPECT_FALSE(CanInsertNavaids(*route, 3));
    EXPECT_TRUE(CanInsertNavaids(*route, 2));
    const std::uint32_t mid = GetInsertIdMask(*route, 2, 0x6000000);
    // Before the STAR the bits passed in by the caller come through, yet airways stay barred.
    EXPECT_EQ(mid & 0x6000001u, 0x6000001u);
    EXPECT_EQ(mid & CCompRouteDBRec::kMaskAirways, 0u);
}

TEST_F(RouteEditRules, PrecedingFixOfPointsSidsAndAirways)
{
    auto route = Route("KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR KBBB");
    CRouteElList list;
    // The list is built from the finished route and passed along with it, so it would have to be
    // rebuilt after any change to the route.
    route->BuildElList(routes.get(), list, 0);
    std::string id;
    CLat lat;
    CLon lon;
    // Nothing stands before index 0, so there is no fix to give.
    EXPECT_FALSE(GetPrecedingFix(*route, list, 0, id, lat, lon));
    ASSERT_TRUE(GetPrecedingFix(*route, list, 1, id, lat, lon));
    EXPECT_EQ(id, "KAAA");
    // After the SID: its last positioned leg.
    ASSERT_TRUE(GetPrecedingFix(*route, list, 2, id, lat, lon));
    // Compares the first five characters only, so that padding after the identifier does not
    // matter.
    EXPECT_EQ(id.substr(0, 5), "BRAVO");
    EXPECT_NEAR(lat.GetRadians() / kDeg, 40.3, 1e-4);
    // After the airway: its exit fix.
    ASSERT_TRUE(GetPrecedingFix(*route, list, 4, id, lat, lon));
    // Index 4 is KBBB, directly behind the airway J1.FOXTR at index 3.
    EXPECT_EQ(id, "FOXTR");
    EXPECT_NEAR(lon.GetRadians() / kDeg, -94.0, 1e-4);
}

// After a SID the point before an insertion is the SID's last fix, whether
// a runway was chosen or not: the pick lists centre on it and the
// identifier search sorts from it.
TEST_F(RouteEditRules, PointBeforeAnInsertionAfterASidIsItsLastFix)
{
    // The empty part between the slashes is the runway, so the second route has a transition but
    // no runway.
    for (const char* tokens : {"KAAA SID:DEP1/27/BRAVO KBBB", "KAAA SID:DEP1//BRAVO KBBB"}) {
        auto route = Route(tokens);
        ASSERT_EQ(route->GetElementAt(1)->GetElementType(), kElemSid) << tokens;
        CRouteElList list;
        route->BuildElList(routes.get(), list, 0);
        std::string id;
        CLat lat;
        CLon lon;
        ASSERT_TRUE(GetPrecedingFix(*route, list, 2, id, lat, lon)) << tokens;
        EXPECT_EQ(TrimRightCopy(id), "BRAVO") << tokens;
        // Longitude -98 is BRAVO. The SID's earlier fix AAA lies at -99.5, so stopping one leg too
        // soon would show.
        EXPECT_NEAR(lon.GetRadians() / kDeg, -98.0, 1e-4) << tokens;
        // Each of these kinds has to lead to the same fix that GetPrecedingFix gave.
        for (const std::uint32_t kind : {0x1u, 0x8u, 0x100u}) {
            std::uint16_t navType = 0;
            const CBaseDBRec* fix = route->GetReferenceFix(kind, 2, navType);
            ASSERT_NE(fix, nullptr) << tokens << " " << kind;
            EXPECT_EQ(TrimRightCopy(fix->GetID()), "BRAVO") << tokens << " " << kind;
            EXPECT_NEAR(fix->GetLon().GetRadians() / kDeg, -98.0, 1e-4) << tokens << " " << kind;
        }
    }
}

TEST_F(RouteEditRules, DeletingTheDestinationTakesApproachGapAndStar)
{
    auto route = Route("KAAA BRAVO STAR:ARR1//GOLF GAP APPR:" + ApprToken() + " KBBB");
    ASSERT_EQ(Types(*route),
              (std::vector<int>{kElemOrigin, kElemWaypoint, kElemStar, kElemGap, kElemApproach, kElemDest}));
    EXPECT_EQ(GetDeleteQuestion(route->GetDeleteCascade(5)), IDS_RTE_DEL_DEST);
    // The cascade runs back from KBBB over the approach at 4 and the GAP at 3 to the STAR at 2,
    // leaving two of six elements.
    DeleteRouteElement(*route, 5);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint}));

    // Only a real GAP goes with the STAR.
    auto other = Route("KAAA STAR:ARR1//GOLF BRAVO APPR:" + ApprToken() + " KBBB");
    // Takes KBBB and the approach before it. BRAVO at index 2 is a waypoint, so the cascade stops
    // there and the STAR at 1 stays.
    DeleteRouteElement(*other, 4);
    EXPECT_EQ(Types(*other), (std::vector<int>{kElemOrigin, kElemStar, kElemWaypoint}));
}

TEST_F(RouteEditRules, DeletingTheLastStarOrALoneApproachDemotesTheDestination)
{
    auto route = Route("KAAA BRAVO STAR:ARR1//GOLF KBBB");
    DeleteRouteElement(*route, 2);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint, kElemOrigin}));
    // KBBB has moved from index 3 to 2. It reports kElemOrigin like any airport that is not the
    // destination; only the stored type shows that it became a waypoint.
    EXPECT_EQ(route->GetElementAt(2)->GetStoredElementType(), kElemWaypoint);

    auto appr = Route("KAAA BRAVO APPR:" + ApprToken() + " KBBB");
    DeleteRouteElement(*appr, 2);
    EXPECT_EQ(appr->GetElementAt(2)->GetStoredElementType(), kElemWaypoint);
    // The origin with its SID goes as one.
    auto dep = Route("KAAA SID:DEP1/27/BRAVO BRAVO KBBB");
    EXPECT_EQ(GetDeleteQuestion(dep->GetDeleteCascade(0)), IDS_RTE_DEL_ORIGIN);
    DeleteRouteElement(*dep, 0);
    // KAAA and its SID are gone, which leaves BRAVO and KBBB.
    EXPECT_EQ(dep->GetElementCount(), 2);
}

TEST_F(RouteEditRules, DepartureInsertsTheSidAndMakesTheOrigin)
{
    auto route = Route("BRAVO KAAA CHARL KBBB");
    CDepartureEdit edit;
    // KAAA stands in the middle of the route at index 1, so the SID must go in behind it at index
    // 2 and not at the start.
    edit.m_nDepartIndex = 1;
    edit.m_strDepart = "KAAA";
    edit.m_sidKey = sid;
    edit.m_strRunway = "27";
    edit.m_strTransition = "BRAVO";
    EXPECT_EQ(ApplyDeparture(*route, edit), kEditDone);
    ASSERT_EQ(Types(*route),
              (std::vector<int>{kElemWaypoint, kElemOrigin, kElemSid, kElemWaypoint, kElemDest}));
    // The reported type would be kElemOrigin without the edit too, so the stored type is what
    // proves the promotion.
    EXPECT_EQ(route->GetElementAt(1)->GetStoredElementType(), kElemOrigin);
    auto* body = dynamic_cast<CRouteSidStarBody*>(route->GetElementAt(2)->GetBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetRunway(), "27");
    EXPECT_EQ(body->GetTransition(), "BRAVO");

    // "None" removes it again and demotes the airport.
    CDepartureEdit none;
    // The old and new departure are the same airport and no SID key is set. That combination asks
    // for the existing SID to be removed.
    none.m_nDepartIndex = 1;
    none.m_strDepart = "KAAA";
    none.m_nOldDepartIndex = 1;
    none.m_strOldDepart = "KAAA";
    EXPECT_EQ(ApplyDeparture(*route, none), kEditDone);
    EXPECT_EQ(route->GetElementCount(), 4);
    EXPECT_EQ(route->GetElementAt(1)->GetStoredElementType(), kElemWaypoint);
}

TEST_F(RouteEditRules, DestinationChosenAsDepartureTakesItsStarAndApproach)
{
    const struct {
        std::string tokens;
        std::vector<int> types;
    } cases[] = {
        {"KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR STAR:ARR1//GOLF APPR:" + ApprToken() + " KBBB",
         {kElemOrigin, kElemWaypoint, kElemAirway, kElemOrigin, kElemSid}},
        {"KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR STAR:ARR1//GOLF KBBB",
         {kElemOrigin, kElemWaypoint, kElemAirway, kElemOrigin, kElemSid}},
    };
    for (const auto& c : cases) {
        auto route = Route(c.tokens);
        // The destination is the last element, index 6 with the approach and 5 without it.
        const int dest = route->GetElementCount() - 1;
        CDepartureEdit edit;
        // The index counts in the route as it is before the edit. In the first case the old SID,
        // the STAR and the approach all go from in front of KBBB, so it ends at 6 - 3 = 3 with the
        // new SID at 4.
        edit.m_nDepartIndex = dest;
        edit.m_strDepart = "KBBB";
        edit.m_nOldDepartIndex = 0;
        edit.m_strOldDepart = "KAAA";
        edit.m_sidKey = sid;
        EXPECT_EQ(ApplyDeparture(*route, edit), kEditDone) << c.tokens;
        EXPECT_EQ(Types(*route), c.types) << c.tokens;
        // The old departure keeps its place but loses its role; KBBB takes the role over.
        EXPECT_EQ(route->GetElementAt(0)->GetStoredElementType(), kElemWaypoint);
        EXPECT_EQ(route->GetElementAt(3)->GetStoredElementType(), kElemOrigin);
    }
}

TEST_F(RouteEditRules, RefusedSidChangesNothing)
{
    // A pilot route holds at most 98 elements: the SID is refused.
    std::string tokens = "KAAA BRAVO";
    // KAAA, BRAVO, 95 GAPs and KBBB make exactly 98 elements, which leaves no room for one more.
    for (int i = 0; i < 95; ++i)
        tokens += " GAP";
    tokens += " KBBB";
    auto route = Route(tokens, true);
    ASSERT_EQ(route->GetElementCount(), 98);
    // Stored as a waypoint beforehand, so that an edit which promoted the airport before finding
    // that the SID does not fit would be caught by the stored type below.
    route->GetElementAt(0)->SetOrigAirport(false);
    CDepartureEdit edit;
    edit.m_nDepartIndex = 0;
    edit.m_strDepart = "KAAA";
    edit.m_sidKey = sid;
    EXPECT_EQ(ApplyDeparture(*route, edit), kEditRefused);
    EXPECT_EQ(route->GetElementCount(), 98);
    EXPECT_EQ(route->GetElementAt(0)->GetStoredElementType(), kElemWaypoint);
    // BRAVO is still directly behind KAAA, so no SID was put between them.
    EXPECT_EQ(route->GetElementAt(1)->GetElementType(), kElemWaypoint);
}

TEST_F(RouteEditRules, ArrivalWithoutEarlierProceduresInsertsEachOnce)
{
    auto route = Route("KAAA BRAVO CHARL KBBB");
    // Takes the destination mark off first, so the kElemDest expected below must come from
    // ApplyArrival.
    route->GetElementAt(3)->SetDestAirport(false);
    CArrivalEdit edit;
    edit.m_nArriveIndex = 3;
    edit.m_strArrive = "KBBB";
    edit.m_starKey = star;
    edit.m_approachKey = approach;
    edit.m_strStarTransition = "GOLF";
    EXPECT_EQ(ApplyArrival(*route, edit), kEditDone);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint, kElemWaypoint, kElemStar,
                                               kElemApproach, kElemDest}));

    // Replacing only the approach keeps the STAR; "None" for both removes both.
    CArrivalEdit again = edit;
    // The STAR and the approach pushed KBBB from index 3 to 5. Both keys are applied again, and
    // the route must still have six elements, with no second copy of either procedure.
    again.m_nArriveIndex = 5;
    again.m_nOldArriveIndex = 5;
    again.m_strOldArrive = "KBBB";
    EXPECT_EQ(ApplyArrival(*route, again), kEditDone);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint, kElemWaypoint, kElemStar,
                                               kElemApproach, kElemDest}));
    // With both keys left unset the two procedures go, 6 - 2 = 4 elements remain, and KBBB is back
    // at index 3.
    CArrivalEdit none;
    none.m_nArriveIndex = 5;
    none.m_strArrive = "KBBB";
    none.m_nOldArriveIndex = 5;
    none.m_strOldArrive = "KBBB";
    EXPECT_EQ(ApplyArrival(*route, none), kEditDone);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint, kElemWaypoint, kElemOrigin}));
    EXPECT_EQ(route->GetElementAt(3)->GetStoredElementType(), kElemWaypoint);
}

TEST_F(RouteEditRules, MovingTheArrivalDemotesTheOldDestination)
{
    auto route = Route("KAAA BRAVO KCCC STAR:ARR1//GOLF KBBB");
    CArrivalEdit edit;
    // Both indexes count in the route before the edit: KCCC is at 2 and KBBB at 4, with the STAR
    // between them.
    edit.m_nArriveIndex = 2;
    edit.m_strArrive = "KCCC";
    edit.m_nOldArriveIndex = 4;
    edit.m_strOldArrive = "KBBB";
    // Without a STAR or an approach the new arrival is not marked as destination, which is why
    // KCCC reports kElemOrigin below.
    edit.m_approachKey = NullRouteKey();
    edit.m_starKey = NullRouteKey();
    EXPECT_EQ(ApplyArrival(*route, edit), kEditDone);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemWaypoint, kElemOrigin, kElemOrigin}));
    // KBBB moved from 4 to 3 when its STAR was removed.
    EXPECT_EQ(route->GetElementAt(3)->GetStoredElementType(), kElemWaypoint);
}

// The result lists row numbers in sorted order. In {B, B, A} one swap brings row 2 to the front
// and sends row 0 to the end, giving 2, 1, 0. The sort is therefore not stable, and a stable one
// would give 2, 0, 1 and change what the lists show.
TEST(RouteListOrder, SelectionSortOrderAsTheListsKeepIt)
{
    // Equal keys (B, B) behind a smaller one: A, then the second B first.
    EXPECT_EQ(SortOrderByColumn({"B", "B", "A"}, 3), (std::vector<int>{2, 1, 0}));
    // An empty text comes first.
    EXPECT_EQ(SortOrderByColumn({"", "A", "a"}, 3), (std::vector<int>{0, 1, 2}));
    // A shorter column sorts its own entries only; sorting twice is the same.
    EXPECT_EQ(SortOrderByColumn({"Z", "Y"}, 4), (std::vector<int>{1, 0, 2, 3}));
    // Swapping ILS and GPS gives 1, 0, 2, 3. Row 0 then meets its equal in row 2 and keeps its
    // place, so equal keys change order only when a swap carries one past the other.
    EXPECT_EQ(SortOrderByColumn({"ILS", "GPS", "ILS", "RNV"}, 4), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_TRUE(SortOrderByColumn({}, 0).empty());
}
