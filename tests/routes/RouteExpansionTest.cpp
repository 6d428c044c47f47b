#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/ROUTES/RouteWaypointBody.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "RouteTestUtil.h"
#include "foundation/Geodesy.h"
#include "runways/ArchiveBytes.h"
#include "support/CountingHeap.h"
#include "support/TestEnv.h"

// Routes expanded into leg lists and checked against navigation data, on
// builder-made navigation databases.
namespace {
constexpr double kDeg = 0.017453292519943295;

// KAAA departs west over AAA; J1 runs BRAVO-CHARL-DELTA-ECHO-FOXTR; J2
// FOXTR-GOLF; KBBB is reached by the STAR ARR1 from GOLF and the approach.
const char* const kNav = R"(
header group=%d expires=2030-01-28
region USA
airport KAAA 40.0 -100.0
runway KAAA 27 40.0 -99.99 heading=270
airport KBBB 40.0 -90.0
runway KBBB 27 40.0 -89.99 heading=270
vor AAA 40.2 -99.5 freq=113.3
vor BBB 40.1 -90.5 freq=114.0
enroute BRAVO 40.3 -98.0
enroute CHARL 40.3 -97.0
enroute DELTA 40.3 -96.0
enroute ECHO 40.3 -95.0
enroute FOXTR 40.3 -94.0
enroute GOLF 40.2 -91.0
enroute LONE 41.0 -95.0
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
seg 0x80 name=GOLF
leg IF fix=ENR:GOLF
leg TF fix=NAV:BBB
seg 0x90
leg CA crs=270 alt2=2000
airway J1 class=high fixes=BRAVO,CHARL,DELTA,ECHO,FOXTR
airway J2 class=high fixes=FOXTR,GOLF
)";

// The next cycle of kNav: LONE moved 0.5 nm north, DELTA 0.5 degrees (30
// nm), ECHO gone, the SID without its BRAVO transition, J1 gone; empty
// when kNav lacks one of the lines.
std::string NextCycle()
{
    std::string text = kNav;
    const std::pair<const char*, const char*> changes[] = {
        {"enroute LONE 41.0 -95.0", "enroute LONE 41.00833 -95.0"},
        {"enroute DELTA 40.3 -96.0", "enroute DELTA 40.8 -96.0"},
        {"enroute ECHO 40.3 -95.0\n", ""},
        {"seg 0x60 name=BRAVO\nleg TF fix=ENR:BRAVO\n", ""},
        {"airway J1 class=high fixes=BRAVO,CHARL,DELTA,ECHO,FOXTR\n", ""},
    };
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return {};
        text.replace(at, std::strlen(from), to);
    }
    return text;
}

struct Row {
    int level;
    std::string ident;
    int unavailable;
};

std::vector<Row> Rows(const CRouteElList& list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list.GetSize(); ++i)
        rows.push_back(
            {list.GetAt(i)->GetLevel(), list.GetAt(i)->GetIdent(), list.GetAt(i)->IsUnavailable()});
    return rows;
}

std::string Dump(const CRouteElList& list)
{
    std::string text;
    for (const Row& r : Rows(list))
        text += std::string(static_cast<std::size_t>(r.level) * 2, ' ') + r.ident +
                (r.unavailable ? " !" : "") + "\n";
    return text;
}

class RouteExpansion : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    CJeppesenDBSet nav;
    std::unique_ptr<CTestAppState> app;
    std::unique_ptr<CRouteFileSet> routes;
    std::string approach;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(MakeNavSet(kNav, 2, dir.File("nav"), nav, error)) << error;
        app = std::make_unique<CTestAppState>(&nav);
        routes = std::make_unique<CRouteFileSet>(&nav, false, 2);
        CStringArray names;
        CKeyList keys;
        const CVkrDatabaseKey kbbb =
            nav.FindKey("KBBB", CDbLatLon(40.0 * kDeg), CDbLatLon(-90.0 * kDeg), 0, 0xA2);
        nav.ListApproaches(nav.MakeKey(0xAE, 0xFFFF, 0xFFFF), kbbb, 0, names, keys);
        ASSERT_EQ(keys.GetSize(), 1);
        approach = nav.GetRecord(*keys[0])->GetID();
        for (char& c : approach)
            if (c == ' ')
                c = '_';
    }

    // The routes of tokens saved to path and read back into twin, checked
    // on nav; checked: the states that check left, sorted.
    template <std::size_t N>
    void SaveCheckedTwin(const std::string (&tokens)[N], const std::string& path, CRouteFileSet& twin,
                         std::vector<std::uint64_t>& checked)
    {
        std::string error;
        CRouteFileSet made(&nav, false, 2);
        for (const std::string& route : tokens)
            ASSERT_GE(made.Routes().AddRecord(*Route(route)), 0) << route;
        ASSERT_TRUE(made.Save(path, error)) << error;
        ASSERT_EQ(twin.Load(path), 0);
        twin.Routes().CheckAgainstNavDB();
        checked = twin.Routes().TakeCheckedStates();
        std::sort(checked.begin(), checked.end());
    }

    std::unique_ptr<CCompRouteDBRec> Route(const std::string& tokens)
    {
        std::string error;
        auto route = BuildRoute("TEST", tokens, *routes, error);
        EXPECT_NE(route, nullptr) << error;
        return route;
    }
};
}  // namespace

namespace {
// Great-circle distance on a sphere of the mean earth radius (a check
// independent of the ellipsoidal solution; within half a percent of it).
double Haversine(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kRadius = 6371008.8;
    const double a =
        std::pow(std::sin((lat2 - lat1) * kDeg / 2), 2) +
        std::cos(lat1 * kDeg) * std::cos(lat2 * kDeg) * std::pow(std::sin((lon2 - lon1) * kDeg / 2), 2);
    return 2 * kRadius * std::asin(std::sqrt(a));
}

std::vector<std::string> TopRows(const CRouteElList& list)
{
    std::vector<std::string> ids;
    for (const Row& r : Rows(list))
        if (r.level == 0)
            ids.push_back(r.ident);
    return ids;
}

// The identifiers of the child rows of the level-0 row with that identifier.
std::vector<std::string> Children(const CRouteElList& list, const std::string& top)
{
    std::vector<std::string> ids;
    const std::vector<Row> rows = Rows(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].level != 0 || rows[i].ident != top)
            continue;
        for (std::size_t j = i + 1; j < rows.size() && rows[j].level > 0; ++j)
            if (rows[j].level == 1)
                ids.push_back(rows[j].ident);
    }
    return ids;
}
}  // namespace

TEST_F(RouteExpansion, FullRouteGivesTheHandMadeRows)
{
    auto route = Route("KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR J2.GOLF STAR:ARR1//GOLF APPR:" + approach +
                       "/GOLF KBBB");
    ASSERT_NE(route, nullptr);
    CRouteElList list;
    route->BuildElList(routes.get(), list, 0);
    SCOPED_TRACE(Dump(list));
    std::string approachId = approach;
    for (char& c : approachId)
        if (c == '_')
            c = ' ';
    EXPECT_EQ(TopRows(list), (std::vector<std::string>{"KAAA", "27.DEP1.BRAVO", "BRAVO", "J1 . FOXTR",
                                                       "J2 . GOLF", "GOLF.ARR1.", approachId, "KBBB"}));
    // Airways from their entry to their exit.
    EXPECT_EQ(Children(list, "J1 . FOXTR"),
              (std::vector<std::string>{"BRAVO", "CHARL", "DELTA", "ECHO", "FOXTR"}));
    EXPECT_EQ(Children(list, "J2 . GOLF"), (std::vector<std::string>{"FOXTR", "GOLF"}));
    // The SID's runway transition carries its runway, its enroute transition its name.
    const std::vector<std::string> sid = Children(list, "27.DEP1.BRAVO");
    ASSERT_GE(sid.size(), 2u);
    EXPECT_EQ(sid.front().substr(sid.front().size() - 3), " 27");
    EXPECT_EQ(sid.back().substr(sid.back().size() - 6), " BRAVO");
    // The approach enters at GOLF where the STAR ends at BBB, and ends at the
    // runway, not at the airport: no link at either end.
    const std::vector<std::string> appr = Children(list, approachId);
    ASSERT_GE(appr.size(), 2u);
    EXPECT_EQ(appr.front(), "*NO LINK*");
    EXPECT_EQ(appr.back(), "*NO LINK*");
    EXPECT_EQ(route->GetElementAt(1)->GetBody()->GetLinkState(), 0);
    EXPECT_EQ(route->GetElementAt(5)->GetBody()->GetLinkState(), 0);
    EXPECT_EQ(route->GetElementAt(6)->GetBody()->GetLinkState(), 3);
    for (const Row& r : Rows(list))
        EXPECT_EQ(r.unavailable, 0) << r.ident;

    // The measured route: KAAA, AAA, BRAVO, the airway fixes, GOLF, BBB, then
    // the approach transition GOLF, BBB and the runway threshold, where it ends.
    const double points[][2] = {{40.0, -100.0}, {40.2, -99.5}, {40.3, -98.0}, {40.3, -97.0},
                                {40.3, -96.0},  {40.3, -95.0}, {40.3, -94.0}, {40.2, -91.0},
                                {40.1, -90.5},  {40.2, -91.0}, {40.1, -90.5}, {40.0, -89.99}};
    double expected = 0;
    for (std::size_t i = 1; i < std::size(points); ++i)
        expected += Haversine(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1]);
    EXPECT_NEAR(list.GetTotalDistance(), expected, expected * 0.005);
    EXPECT_EQ(route->GetRouteString(), "KAAA-DEP1-BRAVO-J1.FOXTR-J2.GOLF-ARR1-" + approachId + "-KBBB");
}

TEST_F(RouteExpansion, ElementPointCountsAndInsertionRules)
{
    auto route = Route("KAAA BRAVO J1.FOXTR KBBB");
    ASSERT_NE(route, nullptr);
    // The airway from BRAVO to FOXTR has four legs.
    EXPECT_EQ(route->GetElementPointCount(2), 4);
    EXPECT_EQ(route->GetTotalWaypointCount(), 7);
    auto* airway = static_cast<CRouteAirwayBody*>(route->GetElementAt(2)->GetBody());
    const int lookups = airway->GetLookupCount();
    EXPECT_EQ(route->GetElementPointCount(2), 4);
    EXPECT_EQ(airway->GetLookupCount(), lookups);  // cached
    airway->SetExitFix("LONE");                    // not on the airway: no legs
    EXPECT_EQ(route->GetElementPointCount(2), 0);
    airway->SetExitFix("BRAVO");
    EXPECT_EQ(route->GetElementPointCount(2), 0);
    airway->SetExitFix("FOXTR");

    auto empty = routes->Routes().CreateRecord();
    EXPECT_EQ(empty->GetAllowedTypes(0), 0x81Fu | 0x2000000 | 0x4000000);
    EXPECT_EQ(route->GetAllowedTypes(1), 0xA1Fu | 0x2000000 | 0x4000000);
    EXPECT_EQ(route->GetName(1), "TEST");
    empty->SetName("");
    EXPECT_EQ(empty->InsertElement(NullRouteKey(), 0), -1);
    EXPECT_EQ(empty->GetElementCount(), 0);

    // Deleting the waypoint that enters the airway takes the airway too.
    route->DeleteElement(1);
    EXPECT_EQ(route->GetElementCount(), 2);
    EXPECT_EQ(route->GetName(1), "TEST");
}

TEST_F(RouteExpansion, CheckAgainstChangedNavigationData)
{
    ASSERT_NE(Route("KAAA LONE DELTA ECHO BRAVO J1.FOXTR KBBB"), nullptr);
    std::string error;
    auto route = BuildRoute("CHK", "KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR KBBB", *routes, error);
    ASSERT_NE(route, nullptr) << error;
    auto points = BuildRoute("PTS", "KAAA LONE DELTA ECHO KBBB", *routes, error);
    ASSERT_NE(points, nullptr) << error;

    const std::string text = NextCycle();
    ASSERT_FALSE(text.empty());
    CJeppesenDBSet next;
    ASSERT_TRUE(MakeNavSet(text.c_str(), 2, dir.File("next"), next, error)) << error;
    CTestAppState nextApp(&next);
    CRouteFileSet nextSet(&next, false, 2);

    CCompRouteDBRec pointsCopy(*points);
    pointsCopy.CheckAgainstNavDB(&nextSet);
    const int statuses[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pointsCopy.GetElementAt(i)->GetUpdateStatus(), statuses[i]) << i;
    EXPECT_NEAR(pointsCopy.GetElementAt(1)->GetMovedDistance(), 926.0, 20.0);
    CJepUpdateList items;
    pointsCopy.AddUpdateReportLines(496, 4, items);
    ASSERT_EQ(items.GetCount(), 3);
    EXPECT_EQ(items.GetText(1),
              "KAAA-KBBB (PTS)\tWaypoint     \tDELTA      \thas been moved more than  25 nm");
    EXPECT_EQ(items.GetAt(2)->text,
              "KAAA-KBBB (PTS)\tWaypoint     \tECHO        \tis no longer available    ");
    EXPECT_EQ(items.GetAt(0)->recIndex, 4);
    EXPECT_EQ(items.GetAt(0)->subIndex, 1);

    CCompRouteDBRec check(*route);
    check.CheckAgainstNavDB(&nextSet);
    EXPECT_EQ(check.GetElementAt(1)->GetUpdateStatus(), 0);  // the SID loses its transition
    EXPECT_EQ(static_cast<CRouteSidStarBody*>(check.GetElementAt(1)->GetBody())->GetTransition(), "");
    EXPECT_EQ(check.GetElementAt(3)->GetUpdateStatus(), 3);  // J1 gone

    // The routes of a database checked together (the waypoints of all of
    // them grouped by identifier first) end as each checked alone.
    CCompRouteDB& together = nextSet.Routes();
    for (const CCompRouteDBRec* original : {route.get(), points.get(), route.get()})
        ASSERT_GE(together.AddRecord(*original), 0);
    ASSERT_EQ(together.GetRecordCount(), 3);
    together.CheckAgainstNavDB();
    int compared = 0;
    for (int r = 0; r < 3; ++r) {
        const CCompRouteDBRec& alone = r == 1 ? pointsCopy : check;
        const CCompRouteDBRec* got = together.GetRoute(r);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->GetElementCount(), alone.GetElementCount());
        for (int i = 0; i < alone.GetElementCount(); ++i, ++compared) {
            EXPECT_EQ(got->GetElementAt(i)->GetUpdateStatus(), alone.GetElementAt(i)->GetUpdateStatus())
                << r << i;
            EXPECT_EQ(got->GetElementAt(i)->GetMovedDistance(), alone.GetElementAt(i)->GetMovedDistance());
            EXPECT_EQ(got->GetElementAt(i)->GetBody()->GetIdent(),
                      alone.GetElementAt(i)->GetBody()->GetIdent());
        }
    }
    EXPECT_EQ(compared, 5 + 5 + 5);
    // Automatic repair moves the 0.5 nm point and leaves what it cannot repair.
    pointsCopy.GetElementAt(1)->ApplyUpdate(0, &next);
    pointsCopy.GetElementAt(3)->ApplyUpdate(0, &next);
    EXPECT_EQ(pointsCopy.GetElementAt(1)->GetUpdateStatus(), 0);
    EXPECT_EQ(pointsCopy.GetElementAt(3)->GetUpdateStatus(), 3);
    pointsCopy.CheckAgainstNavDB(&nextSet);
    EXPECT_EQ(pointsCopy.GetElementAt(1)->GetUpdateStatus(), 0);
}

// A route file set that notes the identifiers its look-ups are asked,
// as a company point search would match them (trailing blanks removed,
// upper case).
class CNotingSet : public CRouteFileSet {
public:
    using CRouteFileSet::CRouteFileSet;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override
    {
        Note(id);
        return CRouteFileSet::FindKey(id, lat, lon, mask, type);
    }
    void ListMatchingKeysByDistance(const std::string& id, std::uint32_t mask, const CLatOrLon& lat,
                                    const CLatOrLon& lon, CStringArray& texts, CKeyList& keys) const override
    {
        Note(id);
        CRouteFileSet::ListMatchingKeysByDistance(id, mask, lat, lon, texts, keys);
    }
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override
    {
        Note(id);
        CRouteFileSet::ListMatchingKeys(id, mask, texts, keys);
    }
    void ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key, CStringArray& texts,
                                    CKeyList& keys) const override
    {
        Note(id);
        CRouteFileSet::ListMatchingKeysInDatabase(id, key, texts, keys);
    }
    static std::string MatchForm(std::string_view id)
    {
        std::string form(id.substr(0, id.find_last_not_of(' ') + 1));
        for (char& c : form)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return form;
    }
    mutable std::set<std::string> asked;

private:
    void Note(const std::string& id) const { asked.insert(MatchForm(id)); }
};

// Each body kind declares beside its check what the check reads, looks up
// and leaves (CheckUse), and the deferred check of the company routes trusts
// it: a twin's results stand for a route whose declared reads are the
// same and that looks up none of the changed identifiers. So a stored
// byte (or the entry fix) changed outside the declared reads must leave
// every result of the route's check as it was, on both cycles, and every
// identifier the check asks a set for must be one its bodies declare; a
// read or look-up added to a check without its declaration fails here.
TEST_F(RouteExpansion, ChecksReadOnlyWhatTheirBodiesDeclare)
{
    std::string error;
    CJeppesenDBSet next;
    ASSERT_TRUE(MakeNavSet(NextCycle().c_str(), 2, dir.File("next"), next, error)) << error;
    CNotingSet thisSet(&nav, false, 2);
    CNotingSet nextSet(&next, false, 2);
    const std::unique_ptr<CCompRouteDBRec> checkedRoutes[] = {
        Route("KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR J2.GOLF STAR:ARR1/27/GOLF APPR:" + approach +
              "/GOLF KBBB"),
        Route("KAAA LONE GAP DELTA *ECHO KBBB"),
    };
    // Status, moved distance, what the body reads and leaves, per element,
    // of the route checked in place (a copy drops the airways' entry fixes).
    const auto results = [](CCompRouteDBRec& route, CDatabaseSet* set) {
        route.CheckAgainstNavDB(set);
        std::vector<std::string> lines;
        for (int e = 0; e < route.GetElementCount(); ++e) {
            const CRouteRefDBRec& element = *route.GetElementAt(e);
            const CRouteElementBody::CCheckUse use = element.GetBody()->CheckUse();
            lines.push_back(std::to_string(element.GetUpdateStatus()) + " " +
                            std::to_string(element.GetMovedDistance()) + " [" + std::string(use.reads[0]) +
                            "|" + std::string(use.reads[1]) + "|" + std::string(use.reads[2]) + "] [" +
                            std::string(use.leaves) + "]");
        }
        return lines;
    };
    // A body of the same kind read from bytes.
    const auto read = [this](const CRouteElementBody& kind, const Bytes& bytes) {
        std::unique_ptr<CRouteElementBody> body(
            static_cast<CRouteElementBody*>(kind.GetRuntimeClass()->CreateObject()));
        LoadBytes(dir, bytes, [&](CArchive& ar) { body->Serialize(ar); });
        return body;
    };
    // The route with element e's body read from bytes, every airway's entry
    // fix as in the route (a copy drops them) but where entryFix gives e's.
    const auto withBody = [&read](const CCompRouteDBRec& route, int e, const Bytes& bytes,
                                  const char* entryFix = nullptr) {
        auto copy = std::make_unique<CCompRouteDBRec>(route);
        const CRouteElementBody& kind = *route.GetElementAt(e)->GetBody();
        copy->GetElementAt(e)->SetBody(read(kind, bytes));
        for (int i = 0; i < route.GetElementCount(); ++i)
            copy->GetElementAt(i)->GetBody()->SetEntryFix(
                i == e && entryFix ? entryFix : route.GetElementAt(i)->GetBody()->GetEntryFix());
        return copy;
    };
    // Each cycle: the set the routes are checked in and its navigation set.
    const std::pair<CNotingSet*, CDatabaseSet*> cycles[] = {{&thisSet, &nav}, {&nextSet, &next}};
    std::map<std::string, int> compared;
    for (const auto& route : checkedRoutes) {
        ASSERT_NE(route, nullptr);
        std::set<std::string> declared;
        for (int e = 0; e < route->GetElementCount(); ++e) {
            const CRouteElementBody::CCheckUse use = route->GetElementAt(e)->GetBody()->CheckUse();
            for (int i = 0; i < use.lookUps; ++i)
                declared.insert(CNotingSet::MatchForm(use.looksUp[static_cast<std::size_t>(i)]));
        }
        for (const auto& [set, navSet] : cycles) {
            CTestAppState cycleApp(navSet);
            set->asked.clear();
            CCompRouteDBRec copy(*route);
            copy.CheckAgainstNavDB(set);
            for (const std::string& id : set->asked)
                EXPECT_EQ(declared.count(id), 1u) << id << " looked up, not declared";
        }
        for (int e = 0; e < route->GetElementCount(); ++e) {
            const CRouteElementBody& body = *route->GetElementAt(e)->GetBody();
            const std::string kind = body.GetRuntimeClass()->m_lpszClassName;
            const Bytes stored =
                StoreBytes(dir, [&](CArchive& ar) { const_cast<CRouteElementBody&>(body).Serialize(ar); });
            ASSERT_EQ(stored.size(), 16u) << kind;
            const auto asRead = withBody(*route, e, stored);
            // The mutations: each byte changed in four ways, the entry fix.
            std::vector<std::pair<Bytes, const char*>> changed;
            for (std::size_t i = 0; i < stored.size(); ++i)
                for (const int value : {stored[i] ^ 0x01, stored[i] ^ 0x40, 0x20, 0x00}) {
                    Bytes bytes = stored;
                    bytes[i] = static_cast<unsigned char>(value);
                    if (bytes != stored)
                        changed.emplace_back(bytes, nullptr);
                }
            changed.emplace_back(stored, "XYZ");
            for (const auto& [bytes, entryFix] : changed) {
                const auto other = withBody(*route, e, bytes, entryFix);
                if (other->GetElementAt(e)->GetBody()->CheckUse().reads !=
                    asRead->GetElementAt(e)->GetBody()->CheckUse().reads)
                    continue;
                ++compared[kind];
                // Each check of a route of its own, as the last check left none.
                for (const auto& [set, navSet] : cycles) {
                    CTestAppState cycleApp(navSet);
                    EXPECT_EQ(results(*withBody(*route, e, bytes, entryFix), set),
                              results(*withBody(*route, e, stored), set))
                        << kind << " element " << e << (entryFix ? ", entry fix changed" : "");
                }
            }
            // What a check left, taken over by a body read again, is what it declares.
            for (const auto& [set, navSet] : cycles) {
                CTestAppState cycleApp(navSet);
                const auto checked = withBody(*route, e, stored);
                checked->CheckAgainstNavDB(set);
                const auto taker = read(body, stored);
                taker->TakeCheckResults(*checked->GetElementAt(e)->GetBody());
                EXPECT_EQ(taker->CheckUse().leaves, checked->GetElementAt(e)->GetBody()->CheckUse().leaves)
                    << kind;
            }
        }
    }
    // Every kind had bytes outside its reads (reserved bytes, a runway, a gap's).
    for (const char* kind : {"CRouteWaypointBody", "CRouteAirwayBody", "CRouteSidStarBody",
                             "CRouteApproachBody", "CRouteGapBody"})
        EXPECT_GT(compared[kind], 0) << kind;
}

namespace {
// Each element's status, moved distance and what its body reads and
// leaves, route by route.
std::vector<std::string> CheckResults(const CCompRouteDB& db)
{
    std::vector<std::string> lines;
    for (int r = 0; r < db.GetRecordCount(); ++r)
        for (int e = 0; e < db.GetRoute(r)->GetElementCount(); ++e) {
            const CRouteRefDBRec& element = *db.GetRoute(r)->GetElementAt(e);
            const CRouteElementBody::CCheckUse use = element.GetBody()->CheckUse();
            std::string leaves;
            for (const char c : use.leaves)
                leaves += std::to_string(static_cast<unsigned char>(c)) + ",";
            lines.push_back(std::to_string(r) + "." + std::to_string(e) + " " + element.GetID() + " status " +
                            std::to_string(element.GetUpdateStatus()) + " moved " +
                            std::to_string(element.GetMovedDistance()) + " [" + std::string(use.reads[0]) +
                            "|" + std::string(use.reads[1]) + "|" + std::string(use.reads[2]) + "] [" +
                            leaves + "]");
        }
    return lines;
}
}  // namespace

// The deferred check after a save: routes checked on one navigation set,
// saved, read back and checked on a set where one identifier's look-ups
// find otherwise, told that identifier. The elements that look it up, and
// those whose checks read one of them (a procedure at its airport, an
// airway entered from a point or where an airway before it ends), are
// checked again, and so are the elements edited since the check; the
// others take their twin's results: every element ends as a fresh full
// check of the files leaves it.
TEST_F(RouteExpansion, ChecksAfterASaveEndAsAFullCheck)
{
    const std::string full =
        "KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR J2.GOLF STAR:ARR1/27/GOLF APPR:" + approach + "/GOLF KBBB";
    const std::string tokens[] = {full, "KAAA LONE GAP DELTA *ECHO KBBB", "KAAA CHARL DELTA KBBB"};
    const struct {
        const char* ident;
        // The lines of kNav changed for the second set (none: the same set).
        std::vector<std::pair<const char*, const char*>> changes;
        // Routes checked in whole or in part, counted by hand.
        int routesChecked;
        // The point whose elements move after the check, before the save
        // (as a point's edit relinks them).
        const char* edited = nullptr;
    } cases[] = {
        {"ZULU", {}, 0},
        {"ZULU", {}, 1, "LONE"},
        {"BRAVO", {{"enroute BRAVO 40.3 -98.0", "enroute BRAVO 40.8 -98.0"}}, 1, "BRAVO"},
        {"KBBB", {{"airport KBBB 40.0 -90.0", "airport KBBB 40.6 -90.0"}}, 3, "DELTA"},
        // An airport: the origin, then the SID at it; the destination, then
        // the STAR and the approach before it.
        {"KAAA", {{"airport KAAA 40.0 -100.0", "airport KAAA 40.5 -100.0"}}, 3},
        {"KBBB", {{"airport KBBB 40.0 -90.0", "airport KBBB 40.6 -90.0"}}, 3},
        // The point J1 is entered from.
        {"BRAVO", {{"enroute BRAVO 40.3 -98.0", "enroute BRAVO 40.8 -98.0"}}, 1},
        // J1's exit fix, where J2 is entered, renamed on both airways: J1
        // loses its exit, J2 its entry.
        {"FOXTR",
         {{"enroute FOXTR", "enroute FOXTQ"}, {"ECHO,FOXTR", "ECHO,FOXTQ"}, {"fixes=FOXTR", "fixes=FOXTQ"}},
         1},
        {"lone", {{"enroute LONE 41.0 -95.0", "enroute LONE 41.00833 -95.0"}}, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ident) + (c.edited ? std::string(", ") + c.edited + " edited" : ""));
        std::string text = kNav;
        for (const auto& [from, to] : c.changes) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, std::strlen(from), to);
        }
        std::string error;
        CJeppesenDBSet next;
        ASSERT_TRUE(MakeNavSet(text.c_str(), 2, dir.File("moved" + std::to_string(n)), next, error)) << error;
        const std::string folder = dir.File("saved" + std::to_string(n++));
        // Read from files (as an open reads them), checked on the first
        // set, then saved.
        CRouteFileSet twin(&nav, false, 2);
        std::vector<std::uint64_t> checked;
        ASSERT_NO_FATAL_FAILURE(SaveCheckedTwin(tokens, folder + "made", twin, checked));
        const std::vector<std::string> before = CheckResults(twin.Routes());
        for (int r = 0; c.edited && r < twin.Routes().GetRecordCount(); ++r)
            for (int e = 0; e < twin.Routes().GetRoute(r)->GetElementCount(); ++e) {
                const CRouteRefDBRec& element = *twin.Routes().GetRoute(r)->GetElementAt(e);
                auto* point = dynamic_cast<CRouteWaypointBody*>(element.GetBody());
                if (element.GetID() != c.edited || !point)
                    continue;
                CDbLatLon lat;
                point->GetLat(lat);
                point->SetLat(CDbLatLon(lat.GetRadians() + 0.1 * kDeg));
            }
        ASSERT_TRUE(twin.Save(folder, error)) << error;

        CTestAppState nextApp(&next);
        CRouteFileSet fresh(&next, false, 2);
        CRouteFileSet readBack(&next, false, 2);
        ASSERT_EQ(fresh.Load(folder), 0);
        ASSERT_EQ(readBack.Load(folder), 0);
        fresh.Routes().CheckAgainstNavDB();
        EXPECT_EQ(readBack.Routes().CheckAgainstNavDB(twin.Routes(), checked, {c.ident}), c.routesChecked);
        const std::vector<std::string> after = CheckResults(fresh.Routes());
        EXPECT_EQ(CheckResults(readBack.Routes()), after);
        // The second set changes results (the twin's would not do).
        if (!c.changes.empty() || c.edited) {
            EXPECT_NE(after, before);
        }
    }
}

// The deferred check after elements were replaced in place since the
// check (as a point's edit relinks them): a replaced element that differs
// is checked again, and so are those reading it; the route's others keep
// their twin's results. A route also changed otherwise since its check
// (no replacement tells that) is checked whole. Either way every element
// ends as a fresh full check leaves it.
TEST_F(RouteExpansion, ChecksAfterReplacementsEndAsAFullCheck)
{
    const std::string tokens[] = {
        "KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR J2.GOLF STAR:ARR1/27/GOLF APPR:" + approach + "/GOLF KBBB",
        "KAAA LONE GAP DELTA *ECHO KBBB"};
    const struct {
        const char* edit;
        // The route, its element replaced and the enroute point replacing it.
        int route, element;
        const char* by;
        // An element of the route moved in place, not replaced (-1: none).
        int moved;
        // Identifiers the deferred check looks up, and some it must not.
        std::set<std::string> asked, notAsked;
    } cases[] = {
        {"DELTA replaced by CHARL", 1, 3, "CHARL", -1, {"CHARL"}, {"KAAA", "LONE", "ECHO", "KBBB"}},
        // The destination replaced by an airport element that is none: the
        // STAR before it loses its airport, the approach reads the new one.
        {"KBBB replaced by KAAA", 0, 7, "KAAA", -1, {"KAAA"}, {"DEP1", "BRAVO", "J1", "J2"}},
        {"KBBB replaced by KBBB", 0, 7, "KBBB", -1, {"KBBB"}, {"DEP1", "BRAVO", "J1", "J2"}},
        {"DELTA replaced by CHARL, LONE moved in place",
         1,
         3,
         "CHARL",
         1,
         {"KAAA", "LONE", "CHARL", "ECHO"},
         {}},
        {"LONE moved in place, then DELTA replaced by CHARL", 1, 3, "CHARL", 1, {"KAAA", "LONE", "ECHO"}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        std::string error;
        const std::string folder = dir.File("replaced" + std::to_string(n++));
        CRouteFileSet twin(&nav, false, 2);
        std::vector<std::uint64_t> checked;
        ASSERT_NO_FATAL_FAILURE(SaveCheckedTwin(tokens, folder + "made", twin, checked));
        CCompRouteDBRec& route = *twin.Routes().GetRoute(c.route);
        const auto moveInPlace = [&route, &c] {
            auto* point = dynamic_cast<CRouteWaypointBody*>(route.GetElementAt(c.moved)->GetBody());
            ASSERT_NE(point, nullptr);
            CDbLatLon lat;
            point->GetLat(lat);
            point->SetLat(CDbLatLon(lat.GetRadians() + 0.1 * kDeg));
        };
        const bool movedFirst = std::string(c.edit).rfind("LONE", 0) == 0;
        if (c.moved >= 0 && movedFirst)
            moveInPlace();
        const std::uint16_t type = route.GetElementAt(c.element)->GetNavType();
        CStringArray texts;
        CKeyList keys;
        nav.ListMatchingKeys(c.by, 0xFFFFFFFFu, texts, keys);
        const CVkrDatabaseKey* key = nullptr;
        for (int k = 0; k < keys.GetSize(); ++k)
            if (nav.GetKeyType(*keys[k]) == type)
                key = keys[k];
        ASSERT_NE(key, nullptr) << c.by;
        ASSERT_EQ(route.ReplaceElement(c.element, *key), c.element);
        ASSERT_EQ(route.GetElementAt(c.element)->GetID(), c.by);
        ASSERT_EQ(route.GetElementAt(c.element)->GetNavType(), type);
        if (c.moved >= 0 && !movedFirst)
            moveInPlace();
        ASSERT_TRUE(twin.Save(folder, error)) << error;

        CRouteFileSet fresh(&nav, false, 2);
        CNotingSet readBack(&nav, false, 2);
        ASSERT_EQ(fresh.Load(folder), 0);
        ASSERT_EQ(readBack.Load(folder), 0);
        fresh.Routes().CheckAgainstNavDB();
        EXPECT_EQ(readBack.Routes().CheckAgainstNavDB(twin.Routes(), checked, {}), 1);
        EXPECT_EQ(CheckResults(readBack.Routes()), CheckResults(fresh.Routes()));
        for (const std::string& id : c.asked)
            EXPECT_EQ(readBack.asked.count(id), 1u) << id << " not looked up";
        for (const std::string& id : c.notAsked)
            EXPECT_EQ(readBack.asked.count(id), 0u) << id << " looked up";
    }
}

// The heap a route set at the route budget keeps after its load and check
// stays within four times its files' bytes (3.78 times as measured): the
// check keeps nothing per route or element for later saves (a word an
// element kept in each route took it to 4.14).
TEST_F(RouteExpansion, CheckedRoutesKeepWithinFourTimesTheirFiles)
{
    std::string error;
    CRouteFileSet built(&nav, false, 2);
    ASSERT_TRUE(BuildManyRoutes(built, CCompRouteDB::kCapacity, CCompRouteDB::kElementLimit, 5, error))
        << error;
    const std::string folder = dir.File("budget");
    ASSERT_TRUE(built.Save(folder, error)) << error;
    std::uintmax_t bytes = 0;
    for (const std::string& name : built.FileNames())
        bytes += std::filesystem::file_size(folder + "/" + name);
    const std::int64_t before = LiveBytes();
    auto loaded = std::make_unique<CRouteFileSet>(&nav, false, 2);
    ASSERT_EQ(loaded->Load(folder), 0);
    ASSERT_EQ(loaded->Routes().GetElementsInUse(), CCompRouteDB::kElementLimit);
    loaded->Routes().CheckAgainstNavDB();
    const std::int64_t kept = LiveBytes() - before;
    EXPECT_LT(static_cast<double>(kept), 4.0 * static_cast<double>(bytes));
}

TEST_F(RouteExpansion, RoutesSaveReloadAndExpandTheSame)
{
    std::string error;
    ASSERT_TRUE(
        BuildRoutes("route A: KAAA SID:DEP1/27/BRAVO BRAVO J1.FOXTR J2.GOLF STAR:ARR1//GOLF KBBB\n"
                    "route B: KAAA *LONE GAP DELTA KBBB\n",
                    *routes, error))
        << error;
    ASSERT_TRUE(BuildManyRoutes(*routes, 50, 1000, 3, error)) << error;
    for (int type = 0; type <= 3; ++type) {
        CTempDir first, second;
        CRouteFileSet built(&nav, false, type);
        for (int i = 0; i < routes->Routes().GetRecordCount(); ++i)
            ASSERT_GE(built.Routes().AddRecord(*routes->Routes().GetRoute(i)), 0);
        ASSERT_TRUE(built.Save(first.Path(), error)) << error;
        CRouteFileSet loaded(&nav, false, type), again(&nav, false, type);
        ASSERT_EQ(loaded.Load(first.Path()), 0);
        ASSERT_TRUE(loaded.Save(second.Path(), error)) << error;
        for (const std::string& name : loaded.FileNames())
            EXPECT_EQ(ReadAllBytes(first.File(name)), ReadAllBytes(second.File(name))) << name << " " << type;
        ASSERT_EQ(again.Load(second.Path()), 0);
        for (int i = 0; i < loaded.Routes().GetRecordCount(); ++i) {
            CRouteElList a, b;
            loaded.Routes().GetRoute(i)->BuildElList(&loaded, a, 0);
            again.Routes().GetRoute(i)->BuildElList(&again, b, 0);
            EXPECT_EQ(Dump(a), Dump(b)) << i;
            EXPECT_GT(a.GetSize(), 0);
        }
    }
}
