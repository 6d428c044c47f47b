/*
 * Feeds flight-plan strings through CFPlanString into a CPilotFPlanTarget and checks what reaches
 * the pilot set behind it: the result code, the route elements, the pilot waypoints and the change
 * callback. The fixture makes one empty mode-3 set per test, and calls to Build within a test add
 * to that same set. Route, waypoint and callback counts therefore run on from one string to the
 * next, and the order of the strings matters. Codes such as 4, 8, 16, 32 and 64 come with a route
 * that was still added, while 256, 1024, 2048 and 4096 leave the set without a new one.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/FPlanString.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DATABASE/SETS/PilotFPlanTarget.h"
#include "UserSetFixture.h"
#include "support/UserSetNav.h"

// Flight-plan strings built into a pilot set over a builder-made navigation
// database with a SID, a STAR, an approach and an airway.
namespace {

struct Element {
    int type;
    std::string id;
    bool operator==(const Element& o) const { return type == o.type && id == o.id; }
};

// Lets gtest print the type and identifier of mismatched elements when two element lists differ,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Element& e)
{
    return os << "{" << e.type << ", " << e.id << "}";
}

class PilotFPlanTarget : public UserSetTest {
protected:
    void SetUp() override
    {
        m_extraNav = kUserSetNavProcedures;
        UseSystemType(3);
        m_set.SetNavSet(&m_nav);
        m_set.SetSystemType(3);
        m_set.SetSetKind(3);
        ASSERT_EQ(m_set.CreateEmptySet(m_dir.File("unused"), 3), 0);
    }
    // Makes a new target and a new parser for each string, so only m_set and m_changes carry over
    // between calls. The callback only counts, which lets a test tell one notification from none
    // or several.
    int Build(const std::string& text)
    {
        CPilotFPlanTarget target(m_set, [this] { ++m_changes; });
        CFPlanString plan;
        return plan.Build(text, target);
    }
    // Gives -1 when the set has no database of the type, so a missing member is not mistaken for
    // an empty one, which gives 0.
    int Count(std::uint16_t type) const
    {
        CBaseDatabase* db = nullptr;
        return m_set.FindDatabase(type, db) && db ? db->GetRecordCount() : -1;
    }
    // Null when the set has no route database or the member is of another class. The record
    // returned belongs to the database and is only to be read.
    const CCompRouteDBRec* Route(int index) const
    {
        CBaseDatabase* db = nullptr;
        m_set.FindDatabase(CPilotDBSet::typeRoute, db);
        auto* routes = dynamic_cast<CPilotRouteDB*>(db);
        return routes ? routes->GetRoute(index) : nullptr;
    }
    // Flattens a route to pairs that compare with ==. Identifiers are trimmed on the right so that
    // padding does not count, and a missing route gives an empty list.
    std::vector<Element> Elements(int index) const
    {
        std::vector<Element> out;
        const CCompRouteDBRec* route = Route(index);
        for (int i = 0; route && i < route->GetElementCount(); ++i) {
            const CRouteRefDBRec* e = route->GetElementAt(i);
            out.push_back({e->GetElementType(), TrimRightCopy(e->GetID())});
        }
        return out;
    }

    CPilotDBSet m_set;
    int m_changes = 0;
};

}  // namespace

TEST_F(PilotFPlanTarget, ResultCodesAndTheRoutesBuilt)
{
    // What is left of a route when its middle items could not be placed: the two airports alone.
    const std::vector<Element> plain = {{kElemOrigin, "KNAV"}, {kElemDest, "KBTH"}};
    // The cases run in order on one set. NEWPT, made by the ENRTE..NEWPT case, is the 1 in the
    // waypoint column from there on, and the next case finds it again instead of making a second.
    // Codes combine as bits: a missing approach transition (64) together with an unplaced :V:1
    // item (2) gives 66.
    const struct {
        std::string text;
        int result;
        std::vector<Element> elements;  // of the route added; empty: none added
        int waypoints;                  // pilot waypoints afterwards
    } cases[] = {
        {":CR:TEST1:DA:KNAV:AA:KBTH", 0, plain, 0},
        {":CR:TEST1:DA:KNAV:AA:KBTH:H:123", 2, plain, 0},
        {":DA:KNAV:DA:KNAV:AA:KBTH", 2048, {}, 0},
        {":DA:KNAV:F:.J55:F:X:AA:KBTH", 2048, {}, 0},
        {":CR:NOEND:DA:KNAV", 256, {}, 0},
        {":DA:KZZZ:AA:KBTH", 256, {}, 0},
        {":DA:KNAV:AA:NAVPT", 256, {}, 0},
        // A waypoint made for a route that then fails goes again.
        {":DA:KNAV:F:NEWPT,N40300W073300:AA:KZZZ", 256, {}, 0},
        {":CR:" + std::string(2997, 'x'), 4096, {}, 0},
        // Every item placed.
        {":CR:FULLROUTE:DA:KNAV:R:27:D:DEP1.ALPHA:F:NAVPT,N40000W073000.J55..BRAVO,X:A:ARR1.BRAVO(05)"
         ":AP:ILS 05.BRAVO:AA:KBTH",
         0,
         {{kElemOrigin, "KNAV"},
          {kElemSid, "DEP1"},
          {kElemWaypoint, "ALPHA"},
          {kElemWaypoint, "NAVPT"},
          {kElemAirway, "J55"},
          {kElemStar, "ARR1"},
          {kElemApproach, "ILS 05"},
          {kElemDest, "KBTH"}},
         0},
        // A navigation point within 2,000 m; a new pilot waypoint, then found again.
        {":DA:KNAV:F:ENRTE,N40180W073180..NEWPT,N40300W073300:AA:KBTH",
         0,
         {{kElemOrigin, "KNAV"}, {kElemWaypoint, "ENRTE"}, {kElemWaypoint, "NEWPT"}, {kElemDest, "KBTH"}},
         1},
        {":DA:KNAV:F:NEWPT,N40301W073300:AA:KBTH",
         0,
         {{kElemOrigin, "KNAV"}, {kElemWaypoint, "NEWPT"}, {kElemDest, "KBTH"}},
         1},
        // Too far from the navigation point, from the pilot waypoint; bad coordinates.
        {":DA:KNAV:F:ENRTE,N41000W073180:AA:KBTH", 4, plain, 1},
        {":DA:KNAV:F:NEWPT,N40320W073300:AA:KBTH", 4, plain, 1},
        {":DA:KNAV:F:PNTA,N95000W073000..PNTB,N40000W073600..PNTC,E40000W073000:AA:KBTH", 4, plain, 1},
        // Items that are not there.
        {":DA:KNAV:F:NAVPT,N40000W073000.J99..BRAVO,X:AA:KBTH",
         8,
         {{kElemOrigin, "KNAV"}, {kElemWaypoint, "NAVPT"}, {kElemDest, "KBTH"}},
         1},
        {":DA:KNAV:F:NAVPT,N40000W073000.J55..KBTH,X:AA:KBTH",
         8,
         {{kElemOrigin, "KNAV"}, {kElemWaypoint, "NAVPT"}, {kElemDest, "KBTH"}},
         1},
        {":DA:KNAV:D:DEP9:AA:KBTH", 16, plain, 1},
        {":DA:KNAV:A:ARR9:AA:KBTH", 32, plain, 1},
        {":DA:KNAV:AP:VOR 05:AA:KBTH", 64, plain, 1},
        // The approach is placed, its transition is not.
        {":DA:KNAV:AP:ILS 05.ZULU:AA:KBTH:V:1",
         66,
         {{kElemOrigin, "KNAV"}, {kElemApproach, "ILS 05"}, {kElemDest, "KBTH"}},
         1},
        // An approach without a transition follows a discontinuity.
        {":DA:KNAV:AP:ILS 05:AA:KBTH",
         0,
         {{kElemOrigin, "KNAV"}, {kElemGap, "*GAP*"}, {kElemApproach, "ILS 05"}, {kElemDest, "KBTH"}},
         1},
    };
    int routes = 0;
    for (const auto& c : cases) {
        const int changes = m_changes;
        // Only the first 60 characters go into the failure message, because the case for code 4096
        // is 3001 characters long.
        EXPECT_EQ(Build(c.text), c.result) << c.text.substr(0, 60);
        if (!c.elements.empty()) {
            // The expected count goes up before the comparison. A fatal check is used because the
            // next line reads the route at routes - 1.
            ASSERT_EQ(Count(CPilotDBSet::typeRoute), ++routes) << c.text;
            EXPECT_EQ(Elements(routes - 1), c.elements) << c.text;
            // A route that is added notifies once, however many items were placed or left out.
            EXPECT_EQ(m_changes, changes + 1);
        } else {
            EXPECT_EQ(Count(CPilotDBSet::typeRoute), routes) << c.text.substr(0, 60);
            // A failed string notifies nobody, even where a waypoint was made and taken out again
            // on the way.
            EXPECT_EQ(m_changes, changes);
        }
        EXPECT_EQ(Count(CPilotDBSet::typeWaypoint), c.waypoints) << c.text.substr(0, 60);
    }
}

TEST_F(PilotFPlanTarget, NamesRunwaysAndTransitionsOfTheElements)
{
    // Element positions used below: 0 origin, 1 SID, 2 ALPHA, 3 NAVPT, 4 airway, 5 STAR, 6
    // approach, 7 destination.
    ASSERT_EQ(Build(":CR:LONGROUTENAME:DA:KNAV:R:27:D:DEP1.ALPHA:F:NAVPT,N40000W073000.J55..BRAVO,X"
                    ":A:ARR1.BRAVO(05):AP:ILS 05.BRAVO:AA:KBTH"),
              0);
    const CCompRouteDBRec* route = Route(0);
    ASSERT_NE(route, nullptr);
    // The 13 letters of LONGROUTENAME are cut to the first eight.
    EXPECT_EQ(route->GetName(0), "LONGROUT");
    const auto* sid = dynamic_cast<const CRouteSidStarBody*>(route->GetElementAt(1)->GetBody());
    ASSERT_NE(sid, nullptr);
    EXPECT_EQ(sid->GetRunway(), "27");
    EXPECT_EQ(sid->GetTransition(), "ALPHA");
    const auto* airway = dynamic_cast<const CRouteAirwayBody*>(route->GetElementAt(4)->GetBody());
    ASSERT_NE(airway, nullptr);
    EXPECT_EQ(airway->GetExitFix(), "BRAVO");
    const auto* star = dynamic_cast<const CRouteSidStarBody*>(route->GetElementAt(5)->GetBody());
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetRunway(), "05");
    EXPECT_EQ(star->GetTransition(), "BRAVO");
    const auto* approach = dynamic_cast<const CRouteApproachBody*>(route->GetElementAt(6)->GetBody());
    ASSERT_NE(approach, nullptr);
    EXPECT_EQ(approach->GetTransition(), "BRAVO");

    // A runway or transition the procedure does not have is left empty.
    ASSERT_EQ(Build(":DA:KNAV:R:09:D:DEP1.ZULU:AA:KBTH"), 0);
    // The result was 0 although neither 09 nor ZULU was found. Unlike an unknown SID, which gives
    // 16, these leave no bit, so the empty fields are the only sign.
    const auto* bare = dynamic_cast<const CRouteSidStarBody*>(Route(1)->GetElementAt(1)->GetBody());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetRunway(), "");
    EXPECT_EQ(bare->GetTransition(), "");
}

TEST_F(PilotFPlanTarget, FullRouteDatabaseAndTooManyElements)
{
    // 96 points make 98 elements with the airports: more than 97.
    std::string points = "ENRTE,N40180W073180";
    // Adds 95 points to the first one, 96 in all. A point has 19 characters and the two dots make
    // 21, so the later substr(21) takes off exactly one point and leaves 95.
    for (int i = 1; i < 96; ++i)
        points += "..ENRTE,N40180W073180";
    EXPECT_EQ(Build(":DA:KNAV:F:" + points + ":AA:KBTH"), 1024);
    EXPECT_EQ(Count(CPilotDBSet::typeRoute), 0);
    // 95 points fit.
    EXPECT_EQ(Build(":DA:KNAV:F:" + points.substr(21) + ":AA:KBTH"), 0);
    ASSERT_EQ(Count(CPilotDBSet::typeRoute), 1);
    // 95 points and the two airports: exactly the limit.
    EXPECT_EQ(Route(0)->GetElementCount(), 97);

    const int capacity = CPilotRouteDB::kCapacity;
    // Starts at 1 because the 97-element route is already in the database.
    for (int i = 1; i < capacity; ++i)
        ASSERT_EQ(Build(":DA:KNAV:AA:KBTH"), 0) << i;
    EXPECT_EQ(Count(CPilotDBSet::typeRoute), capacity);
    // With the route database full, the string also leaves no NEWPT behind: the waypoint count
    // below stays 0. The ENRTE points before it added none either, since they matched the
    // navigation point.
    EXPECT_EQ(Build(":DA:KNAV:F:NEWPT,N40300W073300:AA:KBTH"), 1024);
    EXPECT_EQ(Count(CPilotDBSet::typeRoute), capacity);
    EXPECT_EQ(Count(CPilotDBSet::typeWaypoint), 0);
}
