/*
 * Checks how user points are compared with a navigation database and how the outcome is reported.
 * Text descriptions are turned into files and loaded, the point databases are handed to a user set
 * that knows the navigation data, and a check then leaves a status in each record. The report
 * reads those statuses and adds one line for each point whose status is not 0. Pilot points have
 * their references and identifiers checked, company points their identifiers alone. The last test
 * compares the identifier check with the general search, case by case.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "TestUserSet.h"
#include "UserPointBuilder.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The check of user points against a new navigation database: a pilot and
// a company set made by the builder, written and read back, checked against
// a builder-made navigation database in which referenced points moved,
// vanished or changed database, and identifiers are now in use.
namespace {
// One quantum of a stored angle is 180 / 2^23 degrees; 390 of them north of
// the equator are 925.33 m along the WGS-84 meridian (a (1 - e^2) =
// 6335439.327 m a radian there), 0.49964 nm, shown as 0.500.
constexpr const char* kNav = R"(
header group=2 expires=2030-01-28
region CAN
vor YYZ 43.6 -79.6 freq=113.3
region USA
vor MOVED 0.0083684921264648 0 freq=112.0
vor FAR 0.5 0.1 freq=113.0
vor SEA 47.4354 -122.3097 freq=116.8
ndb BF 47.55 -122.31 freq=362
ndb ABCDE 40 -100 freq=300
enroute NEWWP 30 -90
)";

// References as they were when the points were defined.
constexpr const char* kPilot = R"(
system 2
waypoint WMOVE 1 0 ref1=MOVED:0:0:0xA1
waypoint WFAR 1 1 ref1=FAR:0:0.1:0xA1
waypoint WLOST 2 2 ref1=GONE:5:5:0xA1
waypoint BF 3 3
waypoint WAREA 47 -122 ref1=SEA:47.4354:-122.3097:0x21
waypoint WTYPE 47 -121 ref1=SEA:47.4354:-122.3097:0xA3
waypoint WOK 46 -122 ref1=SEA:47.4354:-122.3097:0xA1
waypoint WTWO 45 -122 ref1=GONE:5:5:0xA1 ref2=SEA:47.4354:-122.3097:0xA3
waypoint WNOTY 44 -122 ref1=SEA:47.4354:-122.3097:0
airport PAPT 46 -121 ref1=GONE:5:5:0xA1
airport POK 46 -120 ref1=SEA:47.4354:-122.3097:0xA1
alignment AMOVE 45 -120 ref1=MOVED:0:0:0xA1
cwaypoint ABCDE 40 -101
cwaypoint CWPT 41 -101
cairport NEWWP 30 -91
)";

std::vector<std::string> Lines(const CJepUpdateList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetText(i));
    return lines;
}

// Walks the records one by one, so it works whatever their order. An unknown identifier records a
// failure without stopping the test and gives -1, which matches no expected status.
int StatusOf(const CSortedPointDB& db, const std::string& id)
{
    for (int i = 0; i < db.GetRecordCount(); ++i)
        if (db.GetPointPtr(i)->GetID() == id)
            return db.GetPointPtr(i)->GetUpdateStatus();
    ADD_FAILURE() << id;
    return -1;
}

// Prepares both sides of the check afresh for each test. The point databases under test are the
// ones loaded from disk, so statuses also depend on references surviving the trip through the
// files. A failed assertion in SetUp keeps the test body from running.
class PointCheck : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir navDir;
    CTempDir userDir;
    CJeppesenDBSet nav;
    CUserPointFiles written;
    CUserPointFiles files;  // read back from the written files

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(LoadDescribedNavDb(kNav, navDir.Path(), nav, error)) << error;

        ASSERT_TRUE(ParseUserPoints(kPilot, written, error)) << error;
        // The number passed here becomes the file extension: pilot files end in .001 and company
        // files in .002. The record form comes from the "system 2" line of the description, not
        // from this number.
        ASSERT_TRUE(WritePilotPointFiles(written, userDir.Path(), 1, error)) << error;
        ASSERT_TRUE(WriteCompanyPointFiles(written, userDir.Path(), 2, error)) << error;
        // Must come before the loads, because the record length follows from the system type and
        // the files hold type 2 records.
        files.SetSystemType(2);
        const struct {
            CBaseDatabase* db;
            const char* file;
        } members[] = {
            {files.pilotWaypoints, "WPT.001"},   {files.pilotAirports, "AIRPORT.001"},
            {files.alignments, "ALNMNT.001"},    {files.waypointRefs, "WPTREF.001"},
            {files.airportRefs, "APTREF.001"},   {files.alignmentRefs, "ALNREF.001"},
            {files.companyWaypoints, "WPT.002"}, {files.companyAirports, "AIRPORT.002"},
        };
        for (const auto& m : members)
            ASSERT_EQ(m.db->LoadFileSerialize(userDir.File(m.file)), 0) << m.file;
        // Links can be resolved only once the points and their reference database are both loaded,
        // hence after the loop. The company points were defined without references and need no
        // such step.
        ASSERT_TRUE(files.pilotWaypoints->ResolveRefLinks(*files.waypointRefs));
        ASSERT_TRUE(files.pilotAirports->ResolveRefLinks(*files.airportRefs));
        ASSERT_TRUE(files.alignments->ResolveRefLinks(*files.alignmentRefs));
    }
};
}  // namespace

TEST_F(PointCheck, PilotPointsGetTheirStatusesAndReportLines)
{
    CTestUserSet pilot(&nav, CVkrDatabaseKey::kindPilot);
    // The check takes no argument; the navigation database reaches the points through the set they
    // are given to.
    files.GiveTo(pilot, files.PilotMembers());
    files.pilotWaypoints->CheckAgainstNavDB();
    files.pilotAirports->CheckAgainstNavDB();
    files.alignments->CheckAgainstNavDB();

    // SEA shows the effect of the stored type: 0xA1 matches and gives 0, 0x21 gives 6, 0xA3 and 0
    // give 7. FAR went from latitude 0 to 0.5 degrees, about 30 nm and so over the limit of 25,
    // which gives 2. A point has one status: WTWO keeps the 5 from its lost first reference,
    // although its second alone would give 7.
    const struct {
        const char* id;
        int status;
    } expected[] = {
        {"WMOVE", 1}, {"WFAR", 2}, {"WLOST", 5}, {"BF", 4},    {"WAREA", 6},
        {"WTYPE", 7}, {"WOK", 0},  {"WTWO", 5},  {"WNOTY", 7},
    };
    for (const auto& e : expected)
        EXPECT_EQ(StatusOf(*files.pilotWaypoints, e.id), e.status) << e.id;
    EXPECT_EQ(StatusOf(*files.pilotAirports, "PAPT"), 5);
    EXPECT_EQ(StatusOf(*files.pilotAirports, "POK"), 0);
    EXPECT_EQ(StatusOf(*files.alignments, "AMOVE"), 5);  // no nearest-point step for alignment points

    CJepUpdateList list;
    // The return value counts the lines added by this call: nine waypoints less WOK, whose status
    // is 0. The three calls append to one list, so PAPT lands at index 8 and AMOVE at 9.
    EXPECT_EQ(files.pilotWaypoints->ListUpdateReport(list), 8);
    EXPECT_EQ(files.pilotAirports->ListUpdateReport(list), 1);
    EXPECT_EQ(files.alignments->ListUpdateReport(list), 1);
    // Array order: identifiers sorted.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{
                               " \tUser Waypoint \tBF\tIdentifier used in Nav Database",
                               " \tUser Waypoint \tWAREA\tReference point found in another area db",
                               " \tUser Waypoint \tWFAR\tReference point has moved more than  25 nm",
                               " \tUser Waypoint \tWLOST\tReference point not found or moved",
                               " \tUser Waypoint \tWMOVE\tReference point has been moved 0.500 nm",
                               " \tUser Waypoint \tWNOTY\tReference point found in another data type db",
                               " \tUser Waypoint \tWTWO\tReference point not found or moved",
                               " \tUser Waypoint \tWTYPE\tReference point found in another data type db",
                               " \tUser Airport \tPAPT\tReference point not found or moved",
                               " \tAlignment \tAMOVE\tReference point not found or moved",
                           }));
    const CJepUpdateListRec* first = list.GetAt(0);
    EXPECT_EQ(first->dbType, 241);
    EXPECT_EQ(first->recIndex, 0);
    EXPECT_EQ(first->subIndex, 0);
    EXPECT_EQ(first->status, 4);
    EXPECT_EQ(first->procRecIndex, -1);
    EXPECT_EQ(list.GetAt(8)->dbType, 226);
    EXPECT_EQ(list.GetAt(9)->dbType, 242);
    // Index 4 is WMOVE in sorted order, after BF, WAREA, WFAR and WLOST. The distance is kept in
    // nautical miles, and the tolerance of one centimetre tests it far more closely than the three
    // decimals of the report line.
    EXPECT_NEAR(files.pilotWaypoints->GetPointPtr(4)->GetMovedDistance(), 925.33 / 1852.0, 0.01 / 1852.0);
}

TEST_F(PointCheck, CompanyPointsTakeTheIdentifierTestOnly)
{
    CTestUserSet company(&nav, CVkrDatabaseKey::kindCompany);
    files.GiveTo(company, files.CompanyMembers());
    files.companyWaypoints->CheckIdentsAgainstNavDB();
    files.companyAirports->CheckIdentsAgainstNavDB();
    CJepUpdateList list;
    files.companyWaypoints->ListUpdateReport(list);
    files.companyAirports->ListUpdateReport(list);
    // The kind of point does not matter for a clash: the waypoint ABCDE meets an NDB, and the
    // airport NEWWP meets an enroute waypoint.
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{" \tUser Waypoint \tABCDE\tIdentifier used in Nav Database",
                                        " \tUser Airport \tNEWWP\tIdentifier used in Nav Database"}));
    EXPECT_EQ(list.GetAt(0)->dbType, 215);
    EXPECT_EQ(list.GetAt(1)->dbType, 178);
    EXPECT_EQ(StatusOf(*files.companyWaypoints, "CWPT"), 0);

    // A status stays until the record is repaired, edited or reloaded.
    files.companyWaypoints->GetPointPtr(1)->SetUpdateStatus(4);
    // CWPT, at index 1 after ABCDE, is not in use in the navigation data, yet the check does not
    // set its status back to 0.
    files.companyWaypoints->CheckIdentsAgainstNavDB();
    EXPECT_EQ(StatusOf(*files.companyWaypoints, "CWPT"), 4);
}

TEST(PointReportLines, EveryStatusText)
{
    // Statuses are set by hand here, so no navigation database is needed. The distance is rounded
    // to three decimals, 12.34567 becoming 12.346, and status 9 gets the same general text as 3.
    struct Case {
        int status;
        double moved;
        const char* text;
    } const cases[] = {
        {1, 0.5, "\tReference point has been moved 0.500 nm"},
        {1, 12.34567, "\tReference point has been moved 12.346 nm"},
        {2, 0, "\tReference point has moved more than  25 nm"},
        {3, 0, "\tElement needs attention"},
        {4, 0, "\tIdentifier used in Nav Database"},
        {5, 0, "\tReference point not found or moved"},
        {6, 0, "\tReference point found in another area db"},
        {7, 0, "\tReference point found in another data type db"},
        {8, 0, "\tReference data lost: reference file missing or damaged"},
        {9, 0, "\tElement needs attention"},
    };
    CUserPointFiles files;
    std::string error;
    ASSERT_TRUE(ParseUserPoints("system 2\nalignment A1 0 0\n", files, error)) << error;
    for (const Case& c : cases) {
        CUserPointRec* rec = files.alignments->GetPointPtr(0);
        rec->SetUpdateStatus(c.status);
        rec->SetMovedDistance(c.moved);
        // A fresh list each time, since reports append: index 0 is then the line of the current
        // case.
        CJepUpdateList list;
        ASSERT_EQ(files.alignments->ListUpdateReport(list), 1);
        EXPECT_EQ(list.GetText(0), std::string(" \tAlignment \tA1") + c.text) << c.status;
        EXPECT_EQ(list.GetAt(0)->status, c.status);
    }
}

TEST_F(PointCheck, AReferenceChosenByKeyPassesTheNextCheck)
{
    // Whatever search found the point, the reference keeps the type of the
    // member that holds it, so the check finds it unchanged (status 0), not
    // in "another data type" as a reference without a type would be.
    CTestUserSet pilot(&nav, CVkrDatabaseKey::kindPilot);
    files.GiveTo(pilot, files.PilotMembers());
    CStringArray texts;
    CKeyList keys;
    pilot.ListMatchingKeys("SEA", 0x1C0081F, texts, keys);
    ASSERT_EQ(keys.GetSize(), 1);
    CRefPoint navaid;
    ASSERT_TRUE(RefPointFromKey(pilot, *keys[0], navaid));
    // The same type that the description gives SEA for WOK, whose status is 0.
    EXPECT_EQ(navaid.type, 0xA1);
    keys.RemoveAll();
    pilot.ListMatchingKeys("WOK", 0x1C0081F, texts, keys);
    ASSERT_EQ(keys.GetSize(), 1);
    CRefPoint waypoint;
    ASSERT_TRUE(RefPointFromKey(pilot, *keys[0], waypoint));
    // A user waypoint can serve as a reference too, with a type of its own, so the check below
    // must also find points held in the pilot set itself.
    EXPECT_EQ(waypoint.type, 0xF1);

    CWaypointRec rec(CWaypointRec::kLongLength, nullptr);
    rec.SetIdent("WNEW");
    // Radians: about 45.8 degrees north and 120.3 degrees west.
    rec.SetPosition(CDbLatLon(0.8), CDbLatLon(-2.1));
    rec.SetReferences(navaid, waypoint);
    ASSERT_GE(files.pilotWaypoints->AddRecord(rec), 0);
    files.pilotWaypoints->CheckAgainstNavDB();
    EXPECT_EQ(StatusOf(*files.pilotWaypoints, "WNEW"), 0);
}

TEST(PointIdentCheck, AnswersAsTheSearchByIdentifierInEveryMember)
{
    // The identifiers of a set are looked for in all members together; each
    // verdict must be the one the search by identifier gives, also where a
    // member's records are out of order (written raw, unsorted): there the
    // binary search finds MMM only, not ZZZ and AAA although it holds them.
    CScopedTimeZone tz{"UTC"};
    CTempDir navDir;
    std::string error;
    CNavDbDescription desc;
    ASSERT_TRUE(ParseNavDbDescription(R"(
header group=2 expires=2030-01-28
region CAN
enroute EA 40 -100
enroute EB 40 -101
region USA
enroute ZZZ 41 -101
enroute MMM 41 -100
enroute AAA 41 -102
vor VVV 42 -100 freq=113.0
ndb NN 42 -101 freq=300
airport KAPT 43 -100 elev=10 var=1
ils ILX 43 -100.01 freq=110.3 course=10 gs=3 decl=1
)",
                                      desc, error))
        << error;
    // Starts at the last entry so the pointer is valid even if the loop finds nothing; the
    // assertion on three records then decides. The loop picks the USA enroute group, as CAN has
    // only two. The description keeps ownership.
    CNavDbFileDesc* unsorted = desc.files.back().get();
    for (const auto& f : desc.files)
        if (f->kind == CJeppesenDBSet::kindEnroute && f->records.size() == 3)
            unsorted = f.get();
    ASSERT_EQ(unsorted->records.size(), 3u);
    unsorted->recordLength = CJeppEnrouteRec::kPackedLength;
    unsorted->rawRecords.resize(3 * CJeppEnrouteRec::kPackedLength);
    // Packs the records back to back in the order described, ZZZ, MMM, AAA, which is what leaves
    // them unsorted in the file.
    for (std::size_t i = 0; i < 3; ++i)
        unsorted->records[i]->PackRecord(unsorted->rawRecords.data() + i * CJeppEnrouteRec::kPackedLength);
    // Only after packing, since the records are the source of the raw bytes.
    unsorted->records.clear();
    unsorted->raw = true;
    ASSERT_TRUE(WriteNavDbFolder(desc, navDir.Path(), error)) << error;
    CJeppesenDBSet nav;
    int cancel = 0;
    ASSERT_EQ(nav.LoadDirectory(navDir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);

    // In ZZZ, MMM, AAA a binary search meets MMM first and finds it. AAA sorts before MMM, so the
    // search goes left and meets ZZZ; ZZZ sorts after it, goes right and meets AAA; both are
    // missed and keep 0. EAA shows that sharing its start with EA is not enough to count as used.
    const struct {
        const char* id;
        int status;
    } cases[] = {
        {"EA", 4}, {"MMM", 4},  {"ZZZ", 0}, {"AAA", 0},  {"VVV", 4},
        {"NN", 4}, {"KAPT", 4}, {"ILX", 4}, {"NONE", 0}, {"EAA", 0},
    };
    std::string points = "system 2\n";
    for (const auto& c : cases)
        points += std::string("cwaypoint ") + c.id + " 10 10\n";
    CUserPointFiles files;
    ASSERT_TRUE(ParseUserPoints(points, files, error)) << error;
    CTestUserSet company(&nav, CVkrDatabaseKey::kindCompany);
    files.GiveTo(company, files.CompanyMembers());
    files.companyWaypoints->CheckIdentsAgainstNavDB();
    for (const auto& c : cases) {
        CStringArray texts;
        CKeyList keys;
        nav.ListMatchingKeys(c.id, CSortedPointDB::kNavPointMask, texts, keys);
        // Search and check are each held to the table, not just to one another, so a mistake
        // common to both would still show up.
        EXPECT_EQ(keys.GetSize() > 0, c.status == 4) << c.id;
        EXPECT_EQ(StatusOf(*files.companyWaypoints, c.id), c.status) << c.id;
    }
}
