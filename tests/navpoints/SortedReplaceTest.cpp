#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/POINTS/AlignmentDB.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/CompanyAirportDB.h"
#include "DATABASE/POINTS/CompanyWaypointDB.h"
#include "DATABASE/POINTS/PilotAirportDB.h"
#include "DATABASE/POINTS/PilotAlignmentDB.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/WaypointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "NavDbBuilder.h"
#include "support/CountingHeap.h"
#include "support/TempDir.h"

// Replacing a record of any sorted point member puts the new record where
// its identifier sorts, whether the member's add sorts or appends, so that
// the identifier searches still find every record.
namespace {
constexpr double kDeg = 0.017453292519943295;

std::vector<std::string> Ids(const CBaseDatabase& db)
{
    CStringArray ids;
    db.GetIDList(ids);
    return ids;
}

// A record of the member's family at a place.
using MakeRec = std::function<std::unique_ptr<CUserPointRec>(const std::string&, double, double)>;

template <class Rec>
MakeRec Maker(int length)
{
    return [length](const std::string& id, double lat, double lon) {
        auto rec = std::make_unique<Rec>(length, nullptr);
        rec->SetIdent(id);
        rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        return std::unique_ptr<CUserPointRec>(std::move(rec));
    };
}

// Each record is found by its identifier, at its index.
void ExpectFound(const CSortedPointDB& db)
{
    const std::vector<std::string> ids = Ids(db);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int last = db.GetRecordCount() - 1;
        EXPECT_EQ(db.BinarySearchByIdent(ids[i], 0, last), static_cast<int>(i)) << ids[i];
        const CUserPointRec* rec = db.GetPointPtr(static_cast<int>(i));
        CDbLatLon lat, lon;
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        const CVkrDatabaseKey key = db.FindKey(ids[i], lat, lon, CVkrDatabaseKey(0, -1, -1, -1, -1, 3));
        EXPECT_EQ(key.m_nPart[1], static_cast<int>(i)) << ids[i];
    }
}

// Loads a described navigation database into set (in folder): its
// airport member, or null after a failure.
CJeppAirportDB* LoadAirports(const std::string& text, const std::string& folder, CJeppesenDBSet& set)
{
    std::string error;
    if (!LoadDescribedNavDb(text, folder, set, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    CJeppAirportDB* airports = nullptr;
    for (int m = 0; m < set.GetDatabaseCount(); ++m)
        if (auto* db = dynamic_cast<CJeppAirportDB*>(set.GetDatabaseAt(m));
            db && (db->GetDBType() & 0xF0) == 0x20)
            airports = db;
    return airports;
}

// Replaces CYOW by a copy of itself, then by identifiers that sort last
// and first, on a member holding [CYOW, CYYZ].
void CheckReplaces(CSortedPointDB& db, const MakeRec& make)
{
    const std::vector<std::string> start = {"CYOW", "CYYZ"};
    ASSERT_EQ(Ids(db), start);
    std::unique_ptr<CBaseDBRec> same;
    ASSERT_TRUE(db.GetRecordCopy(0, same));
    ASSERT_TRUE(db.ReplaceRecord(0, *same));
    EXPECT_EQ(Ids(db), start);
    ExpectFound(db);

    ASSERT_TRUE(db.ReplaceRecord(0, *make("CZZZ", 46, -74)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"CYYZ", "CZZZ"}));
    ExpectFound(db);
    ASSERT_TRUE(db.ReplaceRecord(1, *make("AAAA", 1, 2)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"AAAA", "CYYZ"}));
    ExpectFound(db);
    ASSERT_TRUE(db.ReplaceRecord(0, *make("CYZZ", 3, 4)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"CYYZ", "CYZZ"}));
    ExpectFound(db);
}
}  // namespace

TEST(SortedMemberReplace, EveryMemberKeepsIdentifierOrder)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSortedPointDB>()> make;
        MakeRec rec;
    };
    const Case cases[] = {
        {"CAirportDB", [] { return std::make_unique<CAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CJeppAirportDB", [] { return std::make_unique<CJeppAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CPilotAirportDB", [] { return std::make_unique<CPilotAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kLongLength)},
        {"CCompanyAirportDB", [] { return std::make_unique<CCompanyAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CWaypointDB", [] { return std::make_unique<CWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kLongLength)},
        {"CPilotWaypointDB", [] { return std::make_unique<CPilotWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kLongLength)},
        {"CCompanyWaypointDB", [] { return std::make_unique<CCompanyWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kShortLength)},
        {"CAlignmentDB", [] { return std::make_unique<CAlignmentDB>(); },
         Maker<CAlignmentRec>(CAlignmentRec::kLongLength)},
        {"CPilotAlignmentDB", [] { return std::make_unique<CPilotAlignmentDB>(); },
         Maker<CAlignmentRec>(CAlignmentRec::kLongLength)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSortedPointDB> db = c.make();
        db->SetSystemType(2);
        ASSERT_EQ(db->AddRecord(*c.rec("CYOW", 45.3225, -75.6692)), 0);
        ASSERT_EQ(db->AddRecord(*c.rec("CYYZ", 43.6772, -79.6306)), 1);
        CheckReplaces(*db, c.rec);
    }
}

TEST(SortedMemberReplace, LoadedNavigationAirports)
{
    CTempDir dir;
    CJeppesenDBSet set;
    CJeppAirportDB* airports = LoadAirports(
        "header group=2\nregion USA\nairport KSEA 47.45 -122.31\n"
        "enroute ALPHA 47 -122\nvor SEA 47.43 -122.30\nregion CAN\n"
        "enroute BRAVO 45 -75\n"
        "airport CYOW 45.3225 -75.6692\n"
        "airport CYYZ 43.6772 -79.6306\n",
        dir.Path(), set);
    ASSERT_NE(airports, nullptr);
    CheckReplaces(*airports, Maker<CAirportRec>(CAirportRec::kShortLength));

    // The set's own search finds the replaced airports by identifier.
    CStringArray texts;
    CKeyList keys;
    set.ListMatchingKeys("CYZZ", 0xFFFFFFFFu, texts, keys);
    EXPECT_EQ(keys.GetSize(), 1);
}

namespace {
// Identifiers in runs of kRun records, blank-padded ones among them.
const char* const kRunIds[] = {"0",  "A",  "A0", "AB", "ABC", "ABCD", "B",  "BA", "BB1", "C",
                               "CC", "D2", "DD", "E",  "EEE", "F",    "FF", "G",  "GG",  "H"};
constexpr int kRun = 5;

// Every identifier's run, position look-up and listing as a scan of the
// records finds them.
void ExpectSearchesAsScan(const CBaseDatabase& db)
{
    const int count = db.GetRecordCount();
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(db.GetRecordPtr(i)->GetID());
    for (int i = 0; i < count; ++i) {
        const std::string& id = ids[static_cast<std::size_t>(i)];
        std::vector<int> run;
        for (int j = 0; j < count; ++j)
            if (ids[static_cast<std::size_t>(j)] == id)
                run.push_back(j);
        EXPECT_EQ(db.BinarySearchByIdent(id, 0, count - 1), run.front()) << id;
        CStringArray texts;
        CKeyList keys;
        db.ListMatchingKeys(id, CVkrDatabaseKey(0, -1, -1, -1, -1, 3), texts, keys);
        std::vector<int> listed;
        for (int k = 0; k < keys.GetSize(); ++k)
            listed.push_back(keys.GetAt(k)->m_nPart[1]);
        EXPECT_EQ(listed, run) << id;
        CDbLatLon lat, lon;
        db.GetRecordPtr(i)->GetDbLat(lat);
        db.GetRecordPtr(i)->GetDbLon(lon);
        int first = -1;
        for (const int j : run) {
            CDbLatLon jLat, jLon;
            db.GetRecordPtr(j)->GetDbLat(jLat);
            db.GetRecordPtr(j)->GetDbLon(jLon);
            if (first < 0 && jLat == lat && jLon == lon)
                first = j;
        }
        EXPECT_EQ(db.FindKey(id, lat, lon, CVkrDatabaseKey(0, -1, -1, -1, -1, 3)).m_nPart[1], first) << id;
    }
}

// Every running number, and every airport's first list, as a scan of the lists.
void ExpectRunwaysAsScan(const CJeppRunwayDB& db, const CJeppesenDBSet& set)
{
    int n = 0;
    for (int l = 0; l < db.GetRecordCount(); ++l)
        for (int r = 0; r < db.GetRunwayList(l)->GetRunwayCount(); ++r, ++n) {
            CVkrDatabaseKey flat(0, n, -1, -1, -1, 3);
            flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
            EXPECT_EQ(db.GetRunwayByFlatIndex(flat), db.GetRunwayList(l)->GetRunway(r)) << n;
        }
    for (const int past : {n, n + 1}) {
        CVkrDatabaseKey flat(0, past, -1, -1, -1, 3);
        flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
        EXPECT_EQ(db.GetRunwayByFlatIndex(flat), nullptr) << past;
    }
    for (const char* id : kRunIds) {
        int first = -1;
        for (int l = 0; l < db.GetRecordCount() && first < 0; ++l)
            if (db.GetRunwayList(l)->GetAirportIdent(&set) == id)
                first = l;
        EXPECT_EQ(db.FindAirportIndexByIdent(id), first) << id;
    }
}
}  // namespace

// A loaded member of each sorted kind, a record replaced by one of another
// identifier (moving up, then down): every identifier is found as a scan
// finds it; a runway list replaced by one of another runway count: every
// running number names the runway a scan counts to.
TEST(SortedMemberReplace, EveryNavigationMemberAsScan)
{
    std::string text = "header group=2\nregion USA\n";
    const int ids = static_cast<int>(std::size(kRunIds));
    for (const char* kind : {"vor", "ndb", "ils", "enroute", "terminal", "airport"})
        for (int r = 0; r < ids * kRun; ++r) {
            char line[96];
            const char* id = kRunIds[r / kRun];
            std::snprintf(line, sizeof line, "%s %s %.2f %.2f\n", kind, id, 10 + r * 0.01, 20 + r * 0.02);
            text += line;
        }
    for (int a = 0; a < ids; ++a)
        for (int r = 0; r <= a % 3; ++r) {
            char line[96];
            std::snprintf(line, sizeof line, "runway %s %02d %.2f %.2f\n", kRunIds[a], r + 1, 10 + a * 0.05,
                          20 + r * 0.01);
            text += line;
        }
    text += "region CAN\nenroute BRAVO 45 -75\nairport CYOW 45.3225 -75.6692\n";
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(text, dir.Path(), set, error)) << error;

    int points = 0;
    CJeppRunwayDB* runways = nullptr;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        CBaseDatabase* db = set.GetDatabaseAt(m);
        if (auto* lists = dynamic_cast<CJeppRunwayDB*>(db); lists && lists->GetRecordCount() == ids)
            runways = lists;
        if (db->GetRecordCount() != ids * kRun || dynamic_cast<CJeppRunwayDB*>(db))
            continue;
        SCOPED_TRACE(db->GetTypeName());
        ++points;
        // Record 7 (of "A") becomes a "GG", record 90 (of "GG") an "A0".
        for (const auto& [at, from] : {std::pair{7, 93}, std::pair{90, 12}}) {
            std::unique_ptr<CBaseDBRec> other;
            ASSERT_TRUE(db->GetRecordCopy(from, other));
            ASSERT_NE(other->GetID(), db->GetRecordPtr(at)->GetID());
            ASSERT_TRUE(db->ReplaceRecord(at, *other));
            ExpectSearchesAsScan(*db);
        }
    }
    EXPECT_EQ(points, 6);

    ASSERT_NE(runways, nullptr);
    ExpectRunwaysAsScan(*runways, set);
    // List 0 (one runway, "0") becomes the three of "A0", list 5 (three) the one of "B".
    for (const auto& [at, from] : {std::pair{0, 2}, std::pair{5, 6}}) {
        std::unique_ptr<CBaseDBRec> other;
        ASSERT_TRUE(runways->GetRecordCopy(from, other));
        ASSERT_NE(static_cast<CRunwayPDR&>(*other).GetRunwayCount(),
                  runways->GetRunwayList(at)->GetRunwayCount());
        ASSERT_TRUE(runways->ReplaceRecord(at, *other));
        ExpectRunwaysAsScan(*runways, set);
    }
}

namespace {
// A record as the failure test compares it: identifier and position.
struct PointValues {
    std::string id;
    CDbLatLon lat, lon;
    bool operator==(const PointValues& o) const { return id == o.id && lat == o.lat && lon == o.lon; }
};

std::ostream& operator<<(std::ostream& out, const PointValues& v)
{
    return out << v.id << " " << v.lat.GetRadians() / kDeg << " " << v.lon.GetRadians() / kDeg;
}

std::vector<PointValues> ValuesOf(const CSortedPointDB& db)
{
    std::vector<PointValues> values;
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        PointValues v{db.GetPointPtr(i)->GetID(), {}, {}};
        db.GetPointPtr(i)->GetDbLat(v.lat);
        db.GetPointPtr(i)->GetDbLon(v.lon);
        values.push_back(v);
    }
    return values;
}

// Replaces record 0 (CYOW) by CZZZ with the n-th allocation of the replace
// failing, n = 1, 2, ... until none fails: after each failure the member
// holds the same records, in order, with their values, and finds each
// (or, where the failure was absorbed on the way, holds the replaced
// records and is put back); then the replace goes through.
void CheckReplaceUnderFailures(CSortedPointDB& db, const MakeRec& make)
{
    const std::vector<PointValues> before = ValuesOf(db);
    ASSERT_EQ(before.front().id, "CYOW");
    std::vector<PointValues> after(before.begin() + 1, before.end());
    after.push_back({"CZZZ", CDbLatLon(46 * kDeg), CDbLatLon(-74 * kDeg)});
    std::unique_ptr<CBaseDBRec> old;
    ASSERT_TRUE(db.GetRecordCopy(0, old));
    const std::unique_ptr<CUserPointRec> rec = make("CZZZ", 46, -74);
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 1000);
        bool failed = false, threw = false, replaced = false;
        {
            CFailingAllocation failing(n);
            try {
                replaced = db.ReplaceRecord(0, *rec);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = failing.Failed();
        }
        if (!failed) {
            ASSERT_TRUE(replaced) << "no allocation failed at " << n;
            break;
        }
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        if (replaced) {
            ASSERT_EQ(ValuesOf(db), after);
            ExpectFound(db);
            ASSERT_TRUE(db.ReplaceRecord(db.GetRecordCount() - 1, *old));
            ASSERT_EQ(ValuesOf(db), before);
            continue;
        }
        ASSERT_EQ(ValuesOf(db), before) << (threw ? "threw" : "refused");
        ExpectFound(db);
    }
    EXPECT_EQ(ValuesOf(db), after);
    ExpectFound(db);
}
}  // namespace

// An allocation failure at any step of a replace leaves every sorted point
// member as it was, alone, in a pilot set (its identifiers checked against
// the set) or loaded (records read in place, identifier keys kept).
TEST(SortedMemberReplace, AllocationFailureChangesNothing)
{
    const MakeRec shortAirport = Maker<CAirportRec>(CAirportRec::kShortLength);
    const MakeRec longAirport = Maker<CAirportRec>(CAirportRec::kLongLength);
    const MakeRec longWaypoint = Maker<CWaypointRec>(CWaypointRec::kLongLength);
    const MakeRec shortWaypoint = Maker<CWaypointRec>(CWaypointRec::kShortLength);
    const MakeRec alignment = Maker<CAlignmentRec>(CAlignmentRec::kLongLength);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSortedPointDB>()> make;
        MakeRec rec;
    };
    const Case alone[] = {
        {"CAirportDB", [] { return std::make_unique<CAirportDB>(); }, shortAirport},
        {"CJeppAirportDB", [] { return std::make_unique<CJeppAirportDB>(); }, shortAirport},
        {"CPilotAirportDB", [] { return std::make_unique<CPilotAirportDB>(); }, longAirport},
        {"CCompanyAirportDB", [] { return std::make_unique<CCompanyAirportDB>(); }, shortAirport},
        {"CWaypointDB", [] { return std::make_unique<CWaypointDB>(); }, longWaypoint},
        {"CPilotWaypointDB", [] { return std::make_unique<CPilotWaypointDB>(); }, longWaypoint},
        {"CCompanyWaypointDB", [] { return std::make_unique<CCompanyWaypointDB>(); }, shortWaypoint},
        {"CAlignmentDB", [] { return std::make_unique<CAlignmentDB>(); }, alignment},
        {"CPilotAlignmentDB", [] { return std::make_unique<CPilotAlignmentDB>(); }, alignment},
    };
    const auto addThree = [](CSortedPointDB& db, const MakeRec& make) {
        ASSERT_GE(db.AddRecord(*make("CYOW", 45.3225, -75.6692)), 0);
        ASSERT_GE(db.AddRecord(*make("CYUL", 45.4706, -73.7408)), 0);
        ASSERT_GE(db.AddRecord(*make("CYYZ", 43.6772, -79.6306)), 0);
        ASSERT_EQ(Ids(db), (std::vector<std::string>{"CYOW", "CYUL", "CYYZ"}));
    };
    for (const Case& c : alone) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSortedPointDB> db = c.make();
        db->SetSystemType(2);
        addThree(*db, c.rec);
        CheckReplaceUnderFailures(*db, c.rec);
    }

    const struct {
        std::uint16_t type;
        MakeRec rec;
    } pilot[] = {{CPilotDBSet::typeAirport, longAirport},
                 {CPilotDBSet::typeWaypoint, longWaypoint},
                 {CPilotDBSet::typeAlignment, alignment}};
    for (const auto& p : pilot) {
        SCOPED_TRACE(p.type);
        CPilotDBSet set;
        set.SetSystemType(3);
        set.CreateDatabase(p.type);
        CBaseDatabase* member = nullptr;
        ASSERT_TRUE(set.FindDatabase(p.type, member));
        auto* db = dynamic_cast<CSortedPointDB*>(member);
        ASSERT_NE(db, nullptr);
        addThree(*db, p.rec);
        CheckReplaceUnderFailures(*db, p.rec);
    }

    SCOPED_TRACE("loaded CJeppAirportDB");
    CTempDir dir;
    CJeppesenDBSet set;
    CJeppAirportDB* airports = LoadAirports(
        "header group=2\nregion USA\nairport KSEA 47.45 -122.31\n"
        "enroute ALPHA 47 -122\nregion CAN\nenroute BRAVO 45 -75\n"
        "airport CYOW 45.3225 -75.6692\n"
        "airport CYUL 45.4706 -73.7408\n"
        "airport CYYZ 43.6772 -79.6306\n",
        dir.Path(), set);
    ASSERT_NE(airports, nullptr);
    ExpectFound(*airports);
    CheckReplaceUnderFailures(*airports, shortAirport);
}

// A pilot waypoint member holding one waypoint added in the session keeps
// it as its own after a replace its add refuses: the waypoint stays, owned,
// and goes with the member (the heap as it was before the member).
TEST(SortedMemberReplace, RefusedReplaceOfTheOnlyRecordKeepsItOwned)
{
    const std::unique_ptr<CUserPointRec> waypoint =
        Maker<CWaypointRec>(CWaypointRec::kLongLength)("CYOW", 45.3225, -75.6692);
    // Another family's record: the waypoint member refuses it.
    const std::unique_ptr<CUserPointRec> airport =
        Maker<CAirportRec>(CAirportRec::kLongLength)("CYUL", 45.4706, -73.7408);
    const auto session = [&] {
        CPilotDBSet set;
        set.SetSystemType(3);
        set.CreateDatabase(CPilotDBSet::typeWaypoint);
        CBaseDatabase* member = nullptr;
        ASSERT_TRUE(set.FindDatabase(CPilotDBSet::typeWaypoint, member));
        ASSERT_EQ(member->AddRecord(*waypoint), 0);
        EXPECT_FALSE(member->ReplaceRecord(0, *airport));
        EXPECT_EQ(Ids(*member), std::vector<std::string>{"CYOW"});
    };
    // Once to settle what a first use makes for good.
    session();
    const std::int64_t before = LiveBytes();
    session();
    EXPECT_EQ(LiveBytes(), before);
}
