/*
 * Builds pilot sets in memory over a small navigation database, saves them to temporary folders,
 * opens them again and compares members, records and file bytes. The set's mode (0 to 3) decides
 * which members and reference files it has and how they are numbered, while UseSystemType sets the
 * mode of the running system, which can refuse or convert what is opened. The helpers are used in
 * a fixed order: make a set, add points, then procedures that name those points, then routes.
 * Other tests make chosen reads or writes fail, and check that the folder and the edited set in
 * memory both keep their contents.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "PilotProcBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "platform/core/File.h"
#include "platform/core/FileReadFault.h"
#include "support/ScriptedMessageBox.h"

// The pilot set: members and their orders, creation, load, save, FMS order.
namespace {

using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;
// Radians in one degree, pi / 180. CDbLatLon takes radians, while the tests write positions in
// degrees.
constexpr double kDeg = 0.017453292519943295;

// Makes, fills, opens and lists sets for the tests below. The helpers that return a set use
// EXPECT, because gtest's ASSERT macros can only be used in functions returning void.
class PilotSet : public UserSetTest {
protected:
    // A set with the empty members of a mode. Type and kind are set before CreateEmptySet, which
    // is given the same mode; the path "unused" serves only as an argument, as the tests save
    // elsewhere.
    std::unique_ptr<CPilotDBSet> MakeSet(int mode)
    {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetSystemType(mode);
        set->SetSetKind(mode);
        EXPECT_EQ(set->CreateEmptySet(m_dir.File("unused"), mode), 0);
        return set;
    }
    // Opens a folder in the mode its header shows.
    std::unique_ptr<CPilotDBSet> Open(const std::string& folder, int* status = nullptr, int mode = -1)
    {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&m_nav);
        // The mode has to be known before the load. Left at -1 it is read from the folder's own
        // header; tests that open a set under another system type, or whose header may be missing,
        // pass it themselves.
        set->SetSystemType(mode >= 0 ? mode : GetPilotHeaderFileMode(folder + "/HDRUSRDB.000"));
        const int result = set->eLoadFromPath(folder);
        // A caller that passes status wants to judge the result itself, so a refusal is then no
        // test failure. Without it, anything but 0 fails the test.
        if (status)
            *status = result;
        else
            EXPECT_EQ(result, 0) << folder;
        return set;
    }
    // Adds a point of a kind ('W' waypoint, 'A' airport, 'L' alignment).
    static void AddPoint(CPilotDBSet& set, char kind, const std::string& id, double lat, double lon)
    {
        std::unique_ptr<CUserPointRec> rec;
        std::uint16_t type = 0;
        // The letter picks both the record class and the member type, which must agree. Any letter
        // other than 'W' and 'A' gives an alignment point.
        switch (kind) {
            case 'W':
                rec = std::make_unique<CWaypointRec>();
                type = CPilotDBSet::typeWaypoint;
                break;
            case 'A':
                rec = std::make_unique<CAirportRec>();
                type = CPilotDBSet::typeAirport;
                break;
            default:
                rec = std::make_unique<CAlignmentRec>();
                type = CPilotDBSet::typeAlignment;
                break;
        }
        // The result is ignored on purpose: 0 only means the member was there already, so the
        // helper works on a bare set as well as on one from MakeSet.
        set.CreateDatabase(type);
        rec->SetIdent(id);
        rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_GE(set.AddRecord(type, *rec), 0) << id;
    }
    // The standard content: two waypoints, one airport and one alignment point, without
    // references. Many expected counts below start from these numbers, so another point here
    // changes them.
    static void AddPoints(CPilotDBSet& set)
    {
        AddPoint(set, 'W', "PWPT1", 40.5, -73.25);
        AddPoint(set, 'W', "PWPT2", 40.75, -73.5);
        AddPoint(set, 'A', "KPLT", 41.25, -72.5);
        AddPoint(set, 'L', "ALN01", 39.75, -74.0);
    }
    // Procedures and runways from a description; points by identifier,
    // pilot points first.
    static void AddProcedures(CPilotDBSet& set, const std::string& text)
    {
        // The point kinds a procedure text may name: those of the navigation mask and the three
        // pilot kinds.
        constexpr std::uint32_t kAnyPoint = 0x81F | CDatabaseSet::maskPilotWaypoints |
                                            CDatabaseSet::maskPilotAirports |
                                            CDatabaseSet::maskPilotAlignment;
        // Gives the procedure builder a key for a name. The first match wins, which is the pilot
        // point when both databases have the identifier; no match returns false, so the builder
        // can report the name.
        const auto resolve = [&set](const std::string& name, CVkrDatabaseKey& key) {
            CStringArray texts;
            CKeyList keys;
            set.ListMatchingKeys(name, kAnyPoint, texts, keys);
            if (keys.GetSize() == 0)
                return false;
            key = *keys[0];
            return true;
        };
        std::string error;
        ASSERT_TRUE(BuildPilotProcedures(text, set, resolve, error)) << error;
    }
    // A route of navigation points (the route builder's tokens).
    void AddRoute(CPilotDBSet& set, const std::string& name, const std::string& tokens)
    {
        // The resolver is made from the navigation set, not from the pilot set, so the tokens
        // cannot name points added with AddPoint. The mode is taken from the set so that the route
        // suits it.
        CRouteFileSet resolver(&m_nav, true, set.GetSystemType());
        std::string error;
        std::unique_ptr<CCompRouteDBRec> route = BuildRoute(name, tokens, resolver, error);
        ASSERT_NE(route, nullptr) << error;
        // The record returned here is only checked for null; the route that is stored is the one
        // built above.
        ASSERT_NE(set.NewRouteRecord(), nullptr);
        ASSERT_GE(set.AddRecord(CPilotDBSet::typeRoute, *route), 0) << name;
    }
    // The member as its own class, or null when the set has no such member or it is of another
    // class.
    template <class DB>
    static DB* Get(const CPilotDBSet& set, std::uint16_t type)
    {
        CBaseDatabase* db = nullptr;
        set.FindDatabase(type, db);
        return dynamic_cast<DB*>(db);
    }
    // File names by member index, so a comparison checks the order of the members as well. A
    // member without a file shows as an empty name.
    static Names MemberNames(const CPilotDBSet& set)
    {
        Names names;
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            names.push_back(set.GetDatabaseAt(i)->GetFileName());
        return names;
    }
    // The names FolderFiles gives for a folder. The expected lists are written in name order, not
    // in order of the file numbers.
    static Names FileNames(const std::string& folder)
    {
        Names names;
        for (const auto& f : FolderFiles(folder))
            names.push_back(f.first);
        return names;
    }
};

}  // namespace

TEST_F(PilotSet, NewSetsHoldTheMembersOfTheirMode)
{
    UseSystemType(3);
    // Modes 2 and 3: a reference file follows each data file. In a new set the routes come before
    // the approaches and runways; a loaded set puts the runways first.
    const Names sixteen = {"WPT.001",     "WPTREF.002",  "ALNMNT.003", "ALNREF.004",
                           "AIRPORT.005", "APTREF.006",  "ROUTE.007",  "RTEREF.008",
                           "APPR.009",    "APPRREF.010", "RWY.011",    "RWYREF.012",
                           "SID.013",     "SIDREF.014",  "STAR.015",   "STARREF.016"};
    // Modes 0 and 1: the points have no reference files, and a new set holds no procedure or
    // runway members at all. Only the routes keep a reference file.
    const Names five = {"WPT.001", "ALNMNT.002", "AIRPORT.003", "ROUTE.004", "RTEREF.005"};
    const struct {
        int mode;
        const Names& names;
    } cases[] = {{3, sixteen}, {2, sixteen}, {1, five}, {0, five}};
    for (const auto& c : cases) {
        auto set = MakeSet(c.mode);
        EXPECT_EQ(MemberNames(*set), c.names) << c.mode;
        for (int i = 0; i < set->GetDatabaseCount(); ++i) {
            EXPECT_EQ(set->GetDatabaseAt(i)->GetSystemType(), c.mode) << c.mode << " " << i;
            // A member points back to the set that holds it.
            EXPECT_EQ(set->GetDatabaseAt(i)->GetDatabaseSet(), set.get());
        }
        // Cycle and region come from the navigation data in use, here system type 3, whatever the
        // mode of the new set.
        EXPECT_EQ(set->GetCycle(), CycleOfSystemType(3));
        EXPECT_EQ(set->GetRegionName1(), m_nav.GetRegionName1());
        EXPECT_EQ(set->GetHeaderSize(), 80);
    }
    // Index 4 is AIRPORT.005 and index 10 is RWY.011 in the list above.
    EXPECT_EQ(MakeSet(3)->GetDatabaseAt(4)->GetDBType(), 226);
    EXPECT_EQ(MakeSet(3)->GetDatabaseAt(10)->GetDBType(), 239);
}

TEST_F(PilotSet, CreateDatabaseInsertsByFileNumber)
{
    UseSystemType(3);
    // A mode-2 set with points and routes: the approaches go after RTEREF.
    CPilotDBSet set;
    set.SetSystemType(2);
    // The members end up in table order and not in the order they are asked for: 226 is created
    // after 242 and before 244, and lands between their pairs. The number in the name belongs to
    // the type here, so WPT is 108 although it comes first.
    for (std::uint16_t type :
         {std::uint16_t{241}, std::uint16_t{242}, std::uint16_t{226}, std::uint16_t{244}})
        EXPECT_EQ(set.CreateDatabase(type), 1);
    EXPECT_EQ(MemberNames(set), (Names{"WPT.108", "WPTREF.109", "ALNMNT.106", "ALNREF.107", "AIRPORT.112",
                                       "APTREF.113", "ROUTE.110", "RTEREF.111"}));
    EXPECT_EQ(set.CreateDatabase(238), 1);
    const Names withApproaches = {"WPT.108",    "WPTREF.109", "ALNMNT.106", "ALNREF.107", "AIRPORT.112",
                                  "APTREF.113", "ROUTE.110",  "RTEREF.111", "APPR.114",   "APPRREF.115"};
    EXPECT_EQ(MemberNames(set), withApproaches);
    // Asking again for a member that is there gives 0 and adds nothing, neither the data member
    // nor a second reference.
    EXPECT_EQ(set.CreateDatabase(238), 0);
    EXPECT_EQ(MemberNames(set), withApproaches);
    // Runways (7) go before the routes (9).
    EXPECT_EQ(set.CreateDatabase(239), 1);
    // The runway pair goes in at 6 and 7 and pushes ROUTE from index 6 to 8, so indexes kept from
    // before an insertion no longer fit.
    EXPECT_EQ(set.GetDatabaseAt(6)->GetFileName(), "RWY.116");
    EXPECT_EQ(set.GetDatabaseAt(7)->GetFileName(), "RWYREF.117");

    // The mode decides whether a reference member comes along: waypoints get one in mode 3 but not
    // in mode 0, approaches get none in mode 1, and routes get one in both modes tried.
    const struct {
        int mode;
        std::uint16_t type;
        Names names;
    } cases[] = {
        {0, 241, {"WPT.108"}},
        {3, 241, {"WPT.108", "WPTREF.109"}},
        {1, 238, {"APPR.114"}},
        {0, 244, {"ROUTE.110", "RTEREF.111"}},
        {3, 244, {"ROUTE.110", "RTEREF.111"}},
        {3, 178, {}},
    };
    for (const auto& c : cases) {
        CPilotDBSet one;
        one.SetSystemType(c.mode);
        // The unknown type 178 gives 1 too, so the result only says that no such member was found;
        // the name list shows whether one was added.
        EXPECT_EQ(one.CreateDatabase(c.type), 1);
        EXPECT_EQ(MemberNames(one), c.names) << c.mode << " " << c.type;
        for (int i = 0; i < one.GetDatabaseCount(); ++i)
            EXPECT_EQ(one.GetDatabaseAt(i)->GetSystemType(), c.mode);
    }
}

TEST_F(PilotSet, FileNumbersNamesAndKeys)
{
    UseSystemType(3);
    CPilotDBSet tables;
    // Numbers count from 1 in file-table order, waypoints first and STAR references sixteenth. A
    // type that is not in the table gives -1.
    const std::pair<std::uint16_t, int> numbers[] = {{253, 10}, {503, 6}, {178, -1}, {241, 1}, {247, 16}};
    for (const auto& [type, number] : numbers)
        EXPECT_EQ(tables.FileNumberOfType(type), number) << type;

    auto two = MakeSet(2);
    // The first argument is the member index from 0, the second the number for the name, written
    // with three digits.
    two->SetMemberFileName(7, 8);  // RTEREF in the empty-set order
    EXPECT_EQ(two->GetDatabaseAt(7)->GetFileName(), "RTEREF.008");
    auto zero = MakeSet(3);
    // The members were made for mode 3, so index 1 is still WPTREF after the change to mode 0. A
    // mode change alone neither removes members nor renames them.
    zero->SetSystemType(0);
    zero->SetMemberFileName(1, 3);  // WPTREF has no name in mode 0
    EXPECT_EQ(zero->GetDatabaseAt(1)->GetFileName(), ".003");

    auto set = MakeSet(3);
    for (std::uint16_t type : {std::uint16_t{245}, std::uint16_t{502}}) {
        // A key to a pilot record holds the member's index in part 0 and the record's index in
        // part 1. Since part 0 is a position, it depends on the members the set has at that
        // moment.
        const CVkrDatabaseKey key = set->MakeKey(type, 2, 0xFFFF);
        EXPECT_EQ(key.m_nKind, CVkrDatabaseKey::kindPilot) << type;
        EXPECT_EQ(key.m_nPart[0], set->IndexOfType(type));
        EXPECT_EQ(key.m_nPart[1], 2);
    }
    // Other codes are the navigation set's keys.
    const CVkrDatabaseKey nav = set->MakeKey(215, 0, 0xFFFF), expected = m_nav.MakeKey(215, 0, 0xFFFF);
    EXPECT_EQ(nav.m_nKind, expected.m_nKind);
    EXPECT_EQ(nav.m_nPart[0], expected.m_nPart[0]);

    // Member indexes of file names by mode.
    const struct {
        int mode;
        const char* name;
        int index;
    } files[] = {
        {3, "STAR.015", 15},
        {3, "STARREF.016", 16},
        {3, "STARS.001", 17},
        {3, "WP", 17},
        {3, "WP.1", 17},
        {3, "WPTREF.002", 2},
        {2, "ROUTE.009", 9},
        {0, "WPTREF.002", 14},
        {0, "RTEREF.010", 7},
        {1, "WP", 14},
        {4, "WPT.001", 14},
        // Only the set's files are members: no other file under a member's
        // base name, nor a Mac's companion of a member.
        {2, "ROUTE", 17},
        {0, "RTEREF.9", 14},
        {3, "WPT.TXT", 17},
        {3, "WPT.BAK", 17},
        {3, "RWY.1", 17},
        {3, "WPT.OLD.001", 17},
        {3, "._WPT.001", 17},
        {3, "HDRUSRDB.000", 17},
    };
    for (const auto& f : files) {
        CPilotDBSet s;
        s.SetSystemType(f.mode);
        EXPECT_EQ(s.MemberIndexOfFileName(f.name), f.index) << f.mode << " " << f.name;
    }
    CPilotDBSet two2;
    two2.SetSystemType(2);
    CStringArray names = {"ROUTE.009", "README.TXT", "HDRUSRDB.000", "XWPT.9"};
    // The filter also leaves the header, which is not a member, and XWPT.9. A name that is still
    // in the list is therefore not proof of a member; MemberIndexOfFileName decides that.
    two2.RemoveNonUserFilenames(names);
    EXPECT_EQ(names, (CStringArray{"ROUTE.009", "HDRUSRDB.000", "XWPT.9"}));
}

TEST_F(PilotSet, PilotPointsComeBeforeNavigationPoints)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoint(*set, 'W', "PWPT1", 40.5, -73.25);
    CStringArray texts;
    CKeyList keys;
    // Both kinds of point are asked for, and the single match is the pilot one.
    set->ListMatchingKeys("PWPT1", CDatabaseSet::maskPilotWaypoints | 0xF, texts, keys);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(keys[0]->m_nKind, CVkrDatabaseKey::kindPilot);
    // An identifier is taken when either database has it: PWPT1 is in the pilot set, NAVPT in the
    // navigation set.
    EXPECT_FALSE(set->IsIdentifierFree("PWPT1"));
    EXPECT_FALSE(set->IsIdentifierFree("NAVPT"));
    EXPECT_TRUE(set->IsIdentifierFree("FREE1"));
    // The same call on the pilot set reaches either database, depending on the mask; the kind in
    // the key then tells which one answered.
    const CVkrDatabaseKey nav =
        set->FindKey("NAVPT", CDbLatLon(40.0 * kDeg), CDbLatLon(-73.0 * kDeg), 0xF, 0);
    EXPECT_EQ(nav.m_nKind, CVkrDatabaseKey::kindNavigation);
    EXPECT_FALSE(nav.IsNull(0));
    const CVkrDatabaseKey own = set->FindKey("PWPT1", CDbLatLon(40.5 * kDeg), CDbLatLon(-73.25 * kDeg),
                                             CDatabaseSet::maskPilotWaypoints, 0);
    EXPECT_EQ(own.m_nKind, CVkrDatabaseKey::kindPilot);
    ASSERT_NE(set->GetRecord(own), nullptr);
    EXPECT_EQ(set->GetRecord(own)->GetID(), "PWPT1");
    std::unique_ptr<CBaseDBRec> copy;
    CVkrDatabaseKey null;
    null.SetNull();
    // A null key finds nothing and leaves the caller's pointer empty.
    EXPECT_FALSE(set->GetRecordCopyByKey(null, copy));
    EXPECT_EQ(copy, nullptr);
}

TEST_F(PilotSet, SetDbTypesDropsEmptyMembersWithTheirReferences)
{
    UseSystemType(3);
    CPilotDBSet set;
    set.SetNavSet(&m_nav);
    set.SetSystemType(3);
    set.CreateDatabase(241);
    AddPoint(set, 'L', "ALN01", 39.75, -74.0);
    set.CreateDatabase(235);
    // Three pairs: waypoints (empty), alignment points (one record) and STARs (empty).
    ASSERT_EQ(set.GetDatabaseCount(), 6);
    // This call drops the empty waypoint pair and leaves the STAR pair, although it is empty too.
    // The second call, with -1 for both arguments, drops the STARs as well. The alignment pair
    // stays through both because it holds a record; its reference member stays with it, empty or
    // not.
    set.SetDbTypes(0, 4);
    EXPECT_EQ(MemberNames(set), (Names{"ALNMNT.106", "ALNREF.107", "STAR.120", "STARREF.121"}));
    // One bit per kind of content; 0x02 is the alignment points. The empty STAR pair that is still
    // there sets no bit.
    EXPECT_EQ(set.GetContentMask(), 0x02u);
    set.SetDbTypes(-1, -1);
    EXPECT_EQ(MemberNames(set), (Names{"ALNMNT.106", "ALNREF.107"}));
}

TEST_F(PilotSet, SavesReloadAndSaveAgainByteIdenticalInEveryMode)
{
    // Saving, opening and saving again must change nothing, in any of the four modes.
    for (int mode = 0; mode <= 3; ++mode) {
        UseSystemType(mode);
        auto set = MakeSet(mode);
        AddPoints(*set);
        const std::string first = m_dir.File("first" + std::to_string(mode));
        ASSERT_TRUE(set->SaveSetToFolder(first).Saved()) << mode;
        // Only members of kinds with records get a file, but the numbers keep the gaps of the full
        // table: no ROUTE.004 is written in modes 0 and 1, and nothing moves up. The reference
        // files in modes 2 and 3 are written even though these points have no references.
        const Names expected = mode >= 2 ? Names{"AIRPORT.005",  "ALNMNT.003", "ALNREF.004", "APTREF.006",
                                                 "HDRUSRDB.000", "WPT.001",    "WPTREF.002"}
                                         : Names{"AIRPORT.003", "ALNMNT.002", "HDRUSRDB.000", "WPT.001"};
        EXPECT_EQ(FileNames(first), expected) << mode;
        const Bytes header = ReadAllBytes(first + "/HDRUSRDB.000");
        ASSERT_EQ(header.size(), 80u);
        // The content bits stand big-endian at byte 64 of the header: 0x01, 0x02 and 0x04 for
        // waypoints, alignment points and airports make 0x07.
        EXPECT_EQ(GetBE32(header.data() + 64), 0x07u);
        // Reloaded after the save: the empty members are back.
        EXPECT_EQ(set->GetDatabaseCount(), mode >= 2 ? 16 : 13) << mode;

        auto reread = Open(first, nullptr, mode);
        CBaseDatabase* waypoints = nullptr;
        ASSERT_TRUE(reread->FindDatabase(CPilotDBSet::typeWaypoint, waypoints));
        EXPECT_EQ(waypoints->GetRecordCount(), 2);
        const std::string second = m_dir.File("second" + std::to_string(mode));
        ASSERT_TRUE(reread->SaveSetToFolder(second).Saved());
        // Compares names and bytes of both folders, so a field lost or reordered on the way
        // through memory shows up here.
        EXPECT_EQ(FolderFiles(second), FolderFiles(first)) << mode;
    }
}

// A set whose member writes fail from a given write on.
template <class Set>
class CFailingWrites : public Set {
public:
    int m_nFailAt = 0;  // counted from 1; 0: never
    int m_nWrites = 0;

protected:
    // Counts the calls and answers 1 for the call whose number is m_nFailAt, without writing that
    // member; other calls go to the real class. The count starts at 1, so 0 never matches.
    int SaveMemberFile(CBaseDatabase& db, const std::string& folder, int number) override
    {
        if (++m_nWrites == m_nFailAt)
            return 1;
        return Set::SaveMemberFile(db, folder, number);
    }
};

// A disk of an export whose members cannot all be written keeps no header:
// a partial disk never opens as a set.
TEST_F(PilotSet, AFailedDiskKeepsNoHeader)
{
    UseSystemType(3);
    const std::string folder = m_dir.File("disk");
    std::filesystem::create_directories(folder);
    const std::string header = folder + "/HDRUSRDB.000";
    // The first write fails, then the second, then none. The last round shows that the header does
    // appear when the members are written, so the first two rounds cannot pass merely because it
    // is never made.
    for (const int failAt : {1, 2, 0}) {
        SCOPED_TRACE(failAt);
        // The rounds share one folder, so a header from an earlier export has to go before the
        // next one is tried.
        std::filesystem::remove(header);
        CFailingWrites<CPilotDBSet> pilot;
        pilot.SetSystemType(3);
        pilot.SetSetKind(3);
        ASSERT_EQ(pilot.CreateEmptySet(m_dir.File("new-pilot"), 3), 0);
        AddPoints(pilot);
        // Set only once the set is filled, so that nothing done while making it can be the write
        // that fails.
        pilot.m_nFailAt = failAt;
        // Success is expected exactly when no failure was asked for; the same comparison then
        // decides whether a header may exist.
        EXPECT_EQ(pilot.eExportToDisk(folder, 0, pilot.GetDatabaseCount() - 1, 1, 2) == 0, failAt == 0);
        EXPECT_EQ(std::filesystem::exists(header), failAt == 0);

        // The company set goes through its own save to disk into the same folder, so the pilot
        // set's header is cleared first.
        std::filesystem::remove(header);
        CFailingWrites<CCompanyDBSet> company;
        company.SetSystemType(3);
        ASSERT_EQ(company.eCreateNew(m_dir.File("new-company")), 0);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("airport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n", company, error))
            << error;
        company.m_nFailAt = failAt;
        EXPECT_EQ(company.eSaveToDisk(folder, 0, company.GetDatabaseCount() - 1, 1, 1) == 0, failAt == 0);
        EXPECT_EQ(std::filesystem::exists(header), failAt == 0);
    }
}

TEST_F(PilotSet, ExportWritesTheFmsOrder)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoint(*set, 'A', "KPLT", 41.25, -72.5);
    AddPoint(*set, 'W', "PWPT1", 40.5, -73.25);
    const std::string folder = m_dir.File("export");
    std::filesystem::create_directories(folder);
    // Every member, in FMS order.
    ASSERT_EQ(set->eExportToDisk(folder, 0, set->GetDatabaseCount() - 1, 1, 1), 0);
    // An export numbers only the members it writes, without gaps: waypoints 1 and 2, airports 3
    // and 4. A normal save of the same set would call the airports AIRPORT.005 and APTREF.006.
    EXPECT_EQ(FileNames(folder),
              (Names{"AIRPORT.003", "APTREF.004", "HDRUSRDB.000", "WPT.001", "WPTREF.002"}));
    // Waypoints (0x01) and airports (0x04).
    EXPECT_EQ(GetBE32(ReadAllBytes(folder + "/HDRUSRDB.000").data() + 64), 0x05u);

    // Two disks: each writes its own members under the names of the whole
    // export, and together they hold every member once.
    const std::string disk1 = m_dir.File("disk1");
    const std::string disk2 = m_dir.File("disk2");
    std::filesystem::create_directories(disk1);
    std::filesystem::create_directories(disk2);
    // The arguments after the folder are the first and last member index, the disk number and the
    // number of disks. Members 0 and 1 go to the first disk, 2 and 3 to the second.
    ASSERT_EQ(set->eExportToDisk(disk1, 0, 1, 1, 2), 0);
    ASSERT_EQ(set->eExportToDisk(disk2, 2, 3, 2, 2), 0);
    Names both = FileNames(disk1);
    // Two members and the header. Both disks have a header, so the loop below leaves out the
    // second one to keep the joined list free of duplicates.
    EXPECT_EQ(both.size(), 3u);
    for (const std::string& name : FileNames(disk2))
        if (name != "HDRUSRDB.000")
            both.push_back(name);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, FileNames(folder));
    for (const std::string& name : both)
        if (name != "HDRUSRDB.000") {
            // Looks up which disk holds the member, then compares it with the file of the
            // single-disk export. Headers are left out, as they are written for different disk
            // numbers.
            const std::string at = std::filesystem::exists(disk1 + "/" + name) ? disk1 : disk2;
            EXPECT_EQ(ReadAllBytes(at + "/" + name), ReadAllBytes(folder + "/" + name)) << name;
        }
    EXPECT_EQ(ReadAllBytes(disk2 + "/HDRUSRDB.000")[10], 0x22);
}

TEST_F(PilotSet, LoadCasesAndStatuses)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoint(*set, 'W', "PWPT1", 40.5, -73.25);
    const std::string good = m_dir.File("good");
    ASSERT_TRUE(set->SaveSetToFolder(good).Saved());
    ASSERT_EQ(FileNames(good), (Names{"HDRUSRDB.000", "WPT.001", "WPTREF.002"}));

    auto loaded = Open(good);
    EXPECT_EQ(loaded->GetSystemType(), 3);
    // Loading lays out the full table of 16. Members without a file are there but have an empty
    // name, so indexes do not depend on which files were found.
    const Names table = {"WPT.001", "WPTREF.002", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(MemberNames(*loaded), table);
    // The type codes in the order of a loaded set: the runway pair (239, 248) comes before the
    // route pair (244, 253), unlike in a newly created set.
    const std::uint16_t order[] = {241, 501, 242, 502, 226, 503, 239, 248,
                                   244, 253, 238, 245, 234, 246, 235, 247};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded->GetDatabaseAt(i)->GetDBType(), order[i]);

    UseSystemType(2);
    int status = -1;
    // A mode-3 set opened while the system is type 2 is refused with 10. The system type is put
    // back afterwards, because the cases below rely on it.
    auto refused = Open(good, &status, 3);
    EXPECT_EQ(status, 10);
    UseSystemType(3);

    const Bytes wpt = ReadAllBytes(good + "/WPT.001");
    Bytes flipped = wpt;
    // One bit of the last byte changes while the length stays, so only the checksum can show the
    // damage.
    flipped.back() ^= 1;
    // Each case is a fresh copy of the good folder with files added, removed or replaced by
    // folders. Status 0 means the extra names were ignored, 5 that the pilot header is missing, 8
    // that a member has two files, and 10 that a member cannot be read.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> extra;
        std::vector<std::string> remove;
        int status;
        const char* failed = "";  // the member file named as failing
        std::vector<std::string> folders = {};
    } cases[] = {
        {"foreign names", {{"STARS.001", Bytes(3, 1)}, {"WP", Bytes(3, 1)}, {"WP.1", Bytes(2, 0)}}, {}, 0},
        // Files kept beside the set under members' base names are no members.
        {"stray files named like members",
         {{"WPT.TXT", Bytes(3, 1)},
          {"ROUTE.TXT", Bytes(3, 1)},
          {"wpt.bak", wpt},
          {"ALNMNT.OLD", Bytes(2, 0)},
          {"RWY.1", Bytes(2, 0)},
          {"._WPT.001", Bytes(4096, 0)}},
         {},
         0},
        // Two files of one member: which holds the set is a guess; both are named.
        {"two waypoint files", {{"WPT.009", wpt}}, {}, 8, "WPT.001 and WPT.009"},
        // Named as on disk, also two whose names differ only in case.
        {"a waypoint file in lower case", {{"wpt.009", wpt}}, {}, 8, "WPT.001 and wpt.009"},
        {"waypoint files differing in case", {{"wpt.001", wpt}}, {}, 8, "WPT.001 and wpt.001"},
        {"checksum", {{"WPT.001", flipped}}, {}, 10, "WPT.001"},
        {"truncated", {{"WPT.001", Bytes(wpt.begin(), wpt.begin() + 20)}}, {}, 10, "WPT.001"},
        {"navigation header only", {{"HDR_EU.000", Bytes(60, 0)}}, {"HDRUSRDB.000"}, 5},
        // A member in a folder's place is a member that cannot be read.
        {"waypoint file a folder", {}, {"WPT.001"}, 10, "WPT.001", {"WPT.001"}},
        {"reference file a folder", {}, {"WPTREF.002"}, 10, "WPTREF.002", {"WPTREF.002"}},
        {"a folder of a missing member", {}, {}, 10, "RTEREF.010", {"RTEREF.010"}},
        {"a folder of another name", {}, {}, 0, "", {"NOTES"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = m_dir.File("case" + std::to_string(n++));
        // The good folder holds only files, so this plain copy takes all of it, and no case sees
        // the changes of another.
        std::filesystem::copy(good, folder);
        for (const auto& [name, bytes] : c.extra)
            WriteAllBytes(folder + "/" + name, bytes);
        // Removal comes before the folders are made: create_directories cannot make WPT.001 a
        // folder while a file of that name is there.
        for (const auto& name : c.remove)
            std::filesystem::remove(folder + "/" + name);
        // The inner folder makes sure that the folder in the member's place is not empty.
        for (const auto& name : c.folders)
            std::filesystem::create_directories(folder + "/" + name + "/inside");
        int result = -1;
        const auto opened = Open(folder, &result, 3);
        EXPECT_EQ(result, c.status) << c.what;
        // The failing file is named even when the set does not open. It stays empty for status 0
        // and for the missing header.
        EXPECT_EQ(opened->GetFailedFile(), c.failed) << c.what;
    }
}

TEST_F(PilotSet, OlderModeOpenedAndSavedGainsReferenceFiles)
{
    UseSystemType(1);
    auto one = MakeSet(1);
    AddPoints(*one);
    const std::string folder = m_dir.File("mode1");
    ASSERT_TRUE(one->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(FileNames(folder), (Names{"AIRPORT.003", "ALNMNT.002", "HDRUSRDB.000", "WPT.001"}));

    UseSystemType(3);
    auto opened = Open(folder, nullptr, 1);
    // Only this change makes the next save a mode-3 one; opening a mode-1 folder under system type
    // 3 keeps the set in mode 1.
    opened->SetSystemType(3);
    ASSERT_TRUE(opened->SaveSetToFolder(folder).Saved());
    // The save goes into the same folder, so this also shows that the files under their mode-1
    // numbers, AIRPORT.003 and ALNMNT.002, are gone. Left there, they would be second files of the
    // same members, and the set would no longer open.
    EXPECT_EQ(FileNames(folder), (Names{"AIRPORT.005", "ALNMNT.003", "ALNREF.004", "APTREF.006",
                                        "HDRUSRDB.000", "WPT.001", "WPTREF.002"}));
    auto three = Open(folder, nullptr, 3);
    CBaseDatabase* airports = nullptr;
    ASSERT_TRUE(three->FindDatabase(CPilotDBSet::typeAirport, airports));
    EXPECT_EQ(airports->GetRecordCount(), 1);
}

TEST_F(PilotSet, FailedSaveLeavesThePreviousSetIntact)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    const std::string folder = m_dir.File("pilot");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    // A file that is not part of the set; it has to come through the failed saves unchanged as
    // well.
    WriteAllBytes(folder + "/NOTES.TXT", Bytes{'h', 'i'});
    const auto before = FolderFiles(folder);
    // The entries beside the set folder are kept too, so temporary files or folders left there by
    // a failed save are noticed.
    const auto parentBefore = FolderEntries(m_dir.Path());

    AddPoint(*set, 'W', "PWPT3", 41.5, -73.75);
    int failures = 0;
    // Makes the first write fail, then the second, and so on, until a save needs fewer writes than
    // failAt. That covers each write of a save without the test knowing how many there are.
    for (int failAt = 1;; ++failAt) {
        int writes = 0;
        // Counts the file writes and fails the one numbered failAt. The earlier hook is put back
        // right after the save, so the checks and the next round run without it.
        const FileWriteFaultHook previous =
            SetFileWriteFault([&](const std::string&) { return ++writes == failAt; });
        const CSaveResult result = set->SaveSetToFolder(folder);
        SetFileWriteFault(previous);
        // The chosen write was never reached, so this save ran undisturbed and must have
        // succeeded. It also leaves the three waypoints on the disk for the checks after the loop.
        if (writes < failAt) {
            EXPECT_TRUE(result.Saved());
            break;
        }
        ++failures;
        EXPECT_EQ(result.commit.result, ECommit::unchanged) << failAt;
        EXPECT_EQ(result.refusal,
                  "The disk holding " + folder +
                      " is full, so the set there was not changed. Make room on that disk, then "
                      "try again.")
            << failAt;
        EXPECT_EQ(FolderFiles(folder), before) << failAt;
        EXPECT_EQ(FolderEntries(m_dir.Path()), parentBefore) << failAt;
        CBaseDatabase* waypoints = nullptr;
        ASSERT_TRUE(set->FindDatabase(CPilotDBSet::typeWaypoint, waypoints));
        // The set in memory keeps the added waypoint, so the user can try again without repeating
        // the edit.
        EXPECT_EQ(waypoints->GetRecordCount(), 3) << failAt;
    }
    // Keeps the test from passing when the hook is never called, in which case the loop would end
    // in its first round.
    EXPECT_GE(failures, 4);
    auto reread = Open(folder);
    CBaseDatabase* waypoints = nullptr;
    ASSERT_TRUE(reread->FindDatabase(CPilotDBSet::typeWaypoint, waypoints));
    EXPECT_EQ(waypoints->GetRecordCount(), 3);
    EXPECT_EQ(FileNames(folder).back(), "WPTREF.002");
}

// A save onto a disk that is full (a small tmpfs, filled) says so, naming
// the set's folder; the previous set stays and opens.
TEST_F(PilotSet, ASaveOntoAFullDiskSaysSo)
{
    // Mounting needs root and a system that permits it. Without them the test is skipped, not
    // failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    const std::string disk = m_dir.File("disk");
    std::filesystem::create_directories(disk);
    if (::mount("none", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    const std::string folder = disk + "/pilot";
    // The result is only noted here. A fatal check would leave the function with the disk still
    // mounted, so the checks wait until after the unmount.
    const bool first = set->SaveSetToFolder(folder).Saved();
    // The rest of the disk taken by a file of its own.
    {
        std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
        const std::vector<char> block(4096, 'x');
        // Writes blocks of 4096 bytes until a write or a flush fails. Flushing after each block
        // brings the error out at once, where buffered data would hide it.
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        if (filler)
            std::fclose(filler);
    }
    const auto before = FolderFiles(folder);
    AddPoint(*set, 'W', "PWPT3", 41.5, -73.75);
    const CSaveResult result = set->SaveSetToFolder(folder);
    const auto after = FolderFiles(folder);
    // Opened while the disk is still there, and only when the first save worked; otherwise there
    // is nothing to open.
    auto reread = first ? Open(folder) : nullptr;
    // If the disk is still busy, it is detached lazily, so the temporary folder can be removed
    // later.
    if (::umount(disk.c_str()) != 0)
        ::umount2(disk.c_str(), MNT_DETACH);
    ASSERT_TRUE(first);
    EXPECT_FALSE(result.Saved());
    EXPECT_EQ(result.refusal,
              "The disk holding " + folder +
                  " is full, so the set there was not changed. Make room on that disk, then try "
                  "again.");
    EXPECT_EQ(after, before);
    ASSERT_NE(reread, nullptr);
    CBaseDatabase* waypoints = nullptr;
    ASSERT_TRUE(reread->FindDatabase(CPilotDBSet::typeWaypoint, waypoints));
    // The two waypoints of the first save; PWPT3 never reached the disk.
    EXPECT_EQ(waypoints->GetRecordCount(), 2);
}

TEST_F(PilotSet, SaveWhoseReadBackFailsKeepsTheEditedSet)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    AddRoute(*set, "R1", "KNAV NAVPT KBTH");
    const std::string folder = m_dir.File("pilot");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    AddPoint(*set, 'W', "PWPT3", 41.5, -73.75);
    // Record counts of waypoints, airports and routes, with -1 for a missing member, so losing a
    // member differs from emptying it.
    const auto counts = [](const CPilotDBSet& s) {
        std::vector<int> n;
        for (const std::uint16_t type :
             {CPilotDBSet::typeWaypoint, CPilotDBSet::typeAirport, CPilotDBSet::typeRoute}) {
            CBaseDatabase* db = nullptr;
            n.push_back(s.FindDatabase(type, db) ? db->GetRecordCount() : -1);
        }
        return n;
    };
    const std::vector<int> edited{3, 1, 1};
    ASSERT_EQ(counts(*set), edited);

    // Fails reads of files in the set's own folder only. The new files are checked before they are
    // put in place through another path, so that check passes, and the failure comes when the
    // finished set is read again.
    const FileReadFaultHook previous =
        SetFileReadFault([&](const std::string& path) { return IsFileIn(folder, path); });
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileReadFault(previous);
    // The two answers are separate: the new files are in place, but the set could not be loaded
    // from them. The set in memory then has to stay as edited and not be left half loaded.
    EXPECT_TRUE(result.commit.InPlace());
    EXPECT_FALSE(result.readBack);
    EXPECT_EQ(counts(*set), edited);
    // Without the hook the folder opens with the edited counts, so the files themselves were good.
    EXPECT_EQ(counts(*Open(folder)), edited);
    // A failed read-back does not block the set: the next save succeeds in full.
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(counts(*Open(folder)), edited);
}

// New files that do not read back before they are put in place: the save
// says so, naming the set's folder, and the set there stays.
TEST_F(PilotSet, AStageThatDoesNotReadBackIsSaid)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    const std::string folder = m_dir.File("pilot");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    const auto before = FolderFiles(folder);
    AddPoint(*set, 'W', "PWPT3", 41.5, -73.75);
    // The stage is read through the writer's descriptor.
    const FileReadFaultHook previous =
        SetFileReadFault([](const std::string& path) { return path.starts_with("/proc/self/fd/"); });
    // The read that fails here comes before the exchange, so nothing is put in place. In the test
    // above it comes after, when the new files are already there.
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileReadFault(previous);
    EXPECT_EQ(result.commit.result, ECommit::unchanged);
    EXPECT_EQ(result.refusal,
              "The new set written for " + folder +
                  " could not be read back before it was put in place, so the set there was not "
                  "changed. Check the disk, then try again.");
    EXPECT_EQ(FolderFiles(folder), before);
}

TEST_F(PilotSet, PointsWhoseReferenceFileIsMissingAreReported)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoint(*set, 'W', "PWPT2", 40.75, -73.5);  // no reference
    // Two waypoints referenced to a navigation point.
    CStringArray texts;
    CKeyList keys;
    m_nav.ListMatchingKeys("NAVPT", 0x81F, texts, keys);
    ASSERT_GT(keys.GetSize(), 0);
    CRefPoint point;
    // Turns the navigation key into the reference data that a waypoint record stores.
    ASSERT_TRUE(RefPointFromKey(m_nav, *keys.GetAt(0), point));
    // Both get the same position; only their identifiers matter for the report.
    for (const char* id : {"PWPT1", "PWPT3"}) {
        CWaypointRec rec;
        rec.SetIdent(id);
        rec.SetPosition(CDbLatLon(40.5 * kDeg), CDbLatLon(-73.25 * kDeg));
        rec.SetReference(point);
        ASSERT_GE(set->AddRecord(CPilotDBSet::typeWaypoint, rec), 0);
    }
    const std::string folder = m_dir.File("pilot");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    CJepUpdateList clean;
    // With the reference file there, nothing is reported. This makes the missing file the only
    // possible cause of the lines below.
    Open(folder)->GetJepUpdateList(clean);
    EXPECT_EQ(clean.GetCount(), 0);

    std::filesystem::remove(folder + "/WPTREF.002");
    // The set still opens with status 0: a missing reference file costs the references, not the
    // points.
    auto opened = Open(folder);
    CJepUpdateList list;
    opened->GetJepUpdateList(list);
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetText(i));
    // One line for each waypoint that had a reference. PWPT2 never had one, so it is not listed
    // although its file is gone too.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  " \tUser Waypoint \tPWPT1\tReference data lost: reference file missing or damaged",
                  " \tUser Waypoint \tPWPT3\tReference data lost: reference file missing or damaged"}));
}

namespace {
// One SID, STAR, approach and runway for the procedure tests. It names KPLT, PWPT1 and PWPT2, so
// AddPoints has to come first. The final segment has five legs, two of them stepdown fixes
// (role=SD) given only by position; the tests on older approaches need exactly these two. PWPT1 is
// used by the SID and the approach but not by the STAR, which the in-use and relink tests count
// on.
const char* kProcedures = R"(
sid KPLT DEP1
  rwy 09
    leg IF PWPT1
    leg TF NAVPT alt=3:3000 speed=250:below
  common
    leg TF ENRTE
star KNAV ARR1
  enroute PWPT2
    leg IF PWPT2
    leg TF NDBX
approach KNAV type=1 runway=27 facility=NAVPT
  final
    leg IF ENRTE
    leg TF PWPT1 role=FAF alt=1:3000
    leg CD role=SD at=40.55,-73.6 name=3.0 alt=1:2500
    leg CD role=SD at=40.58,-73.7 name=5.5 alt=1:2000
    leg CF role=EOA eoa=coords at=40.6,-73.8 name=RW27 alt=1:1000 crs=270
  missed MISS
    leg DF NAVPT
runway KNAV 27 40.6 -73.75 elev=20 length=8000
)";
}  // namespace

TEST_F(PilotSet, ProceduresSaveReloadAndSaveAgainByteIdentical)
{
    // Files by base name: a new set numbers its members in creation order,
    // a loaded one in file-table order (runways before routes).
    const auto byBase = [](const std::string& folder) {
        // The part before the dot becomes the key, so RWY.011 and RWY.007 are compared as the same
        // file.
        std::map<std::string, Bytes> files;
        for (auto& [name, bytes] : FolderFiles(folder))
            files[name.substr(0, name.find('.'))] = bytes;
        return files;
    };
    for (int mode = 2; mode <= 3; ++mode) {
        UseSystemType(mode);
        auto set = MakeSet(mode);
        AddPoints(*set);
        AddProcedures(*set, kProcedures);
        AddRoute(*set, "R1", "KNAV NAVPT ENRTE KBTH");
        AddRoute(*set, "R2", "KBTH NDBX KNAV");
        const std::string first = m_dir.File("procs" + std::to_string(mode));
        ASSERT_TRUE(set->SaveSetToFolder(first).Saved()) << mode;
        EXPECT_EQ(FileNames(first),
                  (Names{"AIRPORT.005", "ALNMNT.003", "ALNREF.004", "APPR.009", "APPRREF.010", "APTREF.006",
                         "HDRUSRDB.000", "ROUTE.007", "RTEREF.008", "RWY.011", "RWYREF.012", "SID.013",
                         "SIDREF.014", "STAR.015", "STARREF.016", "WPT.001", "WPTREF.002"}))
            << mode;
        // Points, runways, routes and the three kinds of procedure set all eight content bits.
        EXPECT_EQ(GetBE32(ReadAllBytes(first + "/HDRUSRDB.000").data() + 64), 0xFFu) << mode;

        auto reread = Open(first, nullptr, mode);
        CPilotSidStarData sid;
        Get<CPilotSidDB>(*reread, CPilotDBSet::typeSid)->GetProcedureData(sid, 0, 0);
        // Identifiers come back padded with blanks to six characters.
        EXPECT_EQ(sid.ident, "DEP1  ");
        ASSERT_EQ(sid.runwayTransitions.size(), 1u);
        // Leg 1 of the runway transition is the one to NAVPT, with speed=250 in the text.
        EXPECT_EQ(sid.runwayTransitions[0]->legs[1]->speed, 250);
        // The key names the pilot waypoint again.
        const CBaseDBRec* fix = reread->GetRecord(sid.runwayTransitions[0]->legs[0]->fixKey);
        ASSERT_NE(fix, nullptr);
        EXPECT_EQ(fix->GetID(), "PWPT1");
        CPilotApproachData appr;
        Get<CPilotApproachDB>(*reread, CPilotDBSet::typeApproach)->GetApproachData(appr, 0, 0);
        EXPECT_EQ(appr.runwayIdent, "27");
        EXPECT_EQ(appr.legs.size(), 5u);
        EXPECT_EQ(Get<CBaseDatabase>(*reread, CPilotDBSet::typeRunway)->GetRecordCount(), 1);
        auto* routes = Get<CPilotRouteDB>(*reread, CPilotDBSet::typeRoute);
        ASSERT_EQ(routes->GetRecordCount(), 2);
        // R1 has four elements and R2 three, so seven are used of the limit over all routes.
        EXPECT_EQ(reread->GetFreeRouteElements(), CPilotRouteDB::kElementLimit - 7);
        CStringArray users;
        // NDBX is a navigation point that only R2 passes through.
        EXPECT_TRUE(reread->IsPointInRoutes(241, "NDBX", users));
        EXPECT_EQ(users, Names{"R2"});

        const std::string second = m_dir.File("again" + std::to_string(mode));
        ASSERT_TRUE(reread->SaveSetToFolder(second).Saved());
        // Entry 9 in name order is the runway file. The first save called it RWY.011; the loaded
        // set has the runways before the routes, so it is now 7.
        EXPECT_EQ(FileNames(second)[9], "RWY.007");
        const auto firstFiles = byBase(first), secondFiles = byBase(second);
        ASSERT_EQ(firstFiles.size(), secondFiles.size());
        // Only the numbers may differ between the first and second save; the bytes of each file,
        // the header included, must not.
        for (const auto& [base, bytes] : firstFiles)
            EXPECT_EQ(bytes, secondFiles.at(base)) << base;
        const std::string third = m_dir.File("third" + std::to_string(mode));
        ASSERT_TRUE(Open(second, nullptr, mode)->SaveSetToFolder(third).Saved());
        // From the second save on the order is settled, so names and bytes both have to match.
        EXPECT_EQ(FolderFiles(third), FolderFiles(second)) << mode;
    }
}

TEST_F(PilotSet, OlderApproachesConvertedOnLoadWithStepdownWaypoints)
{
    UseSystemType(2);
    auto set = MakeSet(2);
    AddPoints(*set);
    // The first name is taken: the stepdown fixes become SD001 and SD002.
    AddPoint(*set, 'W', "SD000", 39.5, -74.5);
    AddProcedures(*set, kProcedures);
    const std::string folder = m_dir.File("mode2");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    {
        // Opened where it was written: nothing converted.
        auto same = Open(folder, nullptr, 2);
        // PWPT1, PWPT2 and SD000: under its own system type the set gains no waypoints.
        EXPECT_EQ(Get<CBaseDatabase>(*same, CPilotDBSet::typeWaypoint)->GetRecordCount(), 3);
    }

    UseSystemType(3);
    auto opened = Open(folder, nullptr, 2);
    auto* waypoints = Get<CBaseDatabase>(*opened, CPilotDBSet::typeWaypoint);
    // The three waypoints above and one for each of the two stepdown legs. The conversion happens
    // on loading, without a save.
    ASSERT_EQ(waypoints->GetRecordCount(), 5);
    // Positions from the at= fields of the two stepdown legs, in the order of the legs.
    const struct {
        const char* id;
        double lat, lon;
    } made[] = {{"SD001", 40.55, -73.6}, {"SD002", 40.58, -73.7}};
    for (const auto& m : made) {
        const CVkrDatabaseKey key = opened->FindKey(m.id, CDbLatLon(m.lat * kDeg), CDbLatLon(m.lon * kDeg),
                                                    CDatabaseSet::maskPilotWaypoints, 0);
        ASSERT_EQ(key.m_nKind, CVkrDatabaseKey::kindPilot) << m.id;
        const auto* point = dynamic_cast<const CUserPointRec*>(opened->GetRecord(key));
        ASSERT_NE(point, nullptr) << m.id;
        CDbLatLon lat, lon;
        point->GetDbLat(lat);
        point->GetDbLon(lon);
        EXPECT_NEAR(lat.GetRadians() / kDeg, m.lat, 1e-4) << m.id;
        EXPECT_NEAR(lon.GetRadians() / kDeg, m.lon, 1e-4) << m.id;
        // Referenced to the fix before it.
        char ref[5];
        CDbLatLon refLat, refLon;
        // Starts at 1.0 so that the 0.0 expected below can only come from the call.
        double magVar = 1.0;
        std::uint16_t refType = 0;
        ASSERT_TRUE(point->GetReference(ref, refLat, refLon, magVar, refType)) << m.id;
        EXPECT_EQ(magVar, 0.0);
    }

    auto* approaches = Get<CPilotApproachDB>(*opened, CPilotDBSet::typeApproach);
    // The text has one approach, so it is procedure 0 of record 0, and its final segment is the
    // first in the list.
    const CPDRProcedure* proc = approaches->GetProcRecord(0)->GetProcedure(0);
    // The VOR's facility continuation went into the header.
    EXPECT_EQ(proc->GetExtFlags() & 0xF0, 0x10);
    const auto& legs = proc->GetSegmentList().GetAt(0)->GetLegList();
    // The conversion changes legs in place: five before, five after.
    ASSERT_EQ(legs.GetSize(), 5);
    const struct {
        int type;
        const char* fix;
    } expected[] = {{14, "ENRTE"}, {16, "PWPT1"}, {16, "SD001"}, {16, "SD002"}, {16, ""}};
    // The two CD legs and the CF leg have become type 16, the type the TF leg to PWPT1 has. The
    // made waypoints are now the fixes of the stepdown legs. An empty fix in the table means that
    // the identifier is not compared.
    for (int l = 0; l < 5; ++l) {
        const auto* leg = dynamic_cast<const CSSALeg*>(legs.GetAt(l));
        ASSERT_NE(leg, nullptr);
        EXPECT_EQ(leg->GetLegType(), expected[l].type) << l;
        if (*expected[l].fix) {
            EXPECT_EQ(leg->GetFixIdent().substr(0, 5), expected[l].fix) << l;
        }
    }
    // The EOA leg carries the path angle from 3000 ft at PWPT1 down to 1000 ft.
    EXPECT_TRUE(legs.GetAt(4)->GetLegFlags() & 0x08);
    EXPECT_EQ(legs.GetAt(4)->GetConstraintByte() & 0xC0, 0x40);
}

namespace {
// A set whose member creation finds the member there after all.
class CDuplicateMemberSet : public CPilotDBSet {
public:
    // Answers "already there" while the set has no members at all. The edits, which looked for the
    // member first and did not find it, then meet the contradiction tested below.
    int CreateDatabase(std::uint16_t) override { return 0; }
};
}  // namespace

TEST_F(PilotSet, EditsFindOrCreateTheirMember)
{
    UseSystemType(1);
    auto one = MakeSet(1);
    // A mode-1 set has no procedure or runway members, so the edits that follow have nothing to
    // work on.
    AddPoints(*one);
    // Without the member: -1 and nothing created.
    const int members = one->GetDatabaseCount();
    // -1 says that the member itself is missing. A member that is there but has nothing at the
    // index gives 0 instead, as the edit test below shows.
    EXPECT_EQ(one->DeleteApproachAt(0, 0), -1);
    EXPECT_EQ(one->DeleteAirportSids(0), -1);
    EXPECT_EQ(one->DeleteStarAt(0, 0), -1);
    EXPECT_EQ(one->DeleteRunwayAt(0, 0), -1);
    CPilotApproachData none;
    EXPECT_EQ(one->ReplaceApproach(none), -1);
    EXPECT_EQ(one->RelinkRunwayRefsToAirport("KPLT", 0), -1);
    EXPECT_EQ(one->RelinkApproachRefsToWaypoint("PWPT1", 0), -1);
    EXPECT_EQ(one->GetDatabaseCount(), members);
    // An addition creates it: APPR.114 alone in mode 1, where no
    // reference database holds its airport, so the approach is refused.
    CPilotApproachData appr;
    // The airport is a navigation point; the pilot set passes the search on and gets a usable key.
    appr.airportKey = one->FindKey("KNAV", CDbLatLon(40.6 * kDeg), CDbLatLon(-73.8 * kDeg), 0x2, 0);
    appr.runwayIdent = "27";
    EXPECT_LT(one->AddApproach(appr), 0);
    // The member made for the addition stays, empty, after the approach is refused. It is put at
    // the end, so the indexes of the other members do not change.
    EXPECT_EQ(one->GetDatabaseCount(), members + 1);
    EXPECT_EQ(MemberNames(*one).back(), "APPR.114");
    EXPECT_EQ(one->GetDatabaseAt(members)->GetRecordCount(), 0);

    // Creation finding the member after all: the message, nothing changes.
    CScriptedMessageBox boxes;
    CDuplicateMemberSet dup;
    dup.SetSystemType(3);
    CPilotSidStarData sid;
    // Three kinds of edit take the same path: each shows one box and answers with its own failure
    // value, -1 or null.
    EXPECT_EQ(dup.AddSid(sid), -1);
    EXPECT_EQ(dup.NewWaypointRecord(), nullptr);
    EXPECT_EQ(dup.AddRunway(CVkrDatabaseKey(), CRunwayDescriptor()), -1);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text, "Error, Duplicate Database Error Attempted");
    EXPECT_EQ(dup.GetDatabaseCount(), 0);
}

TEST_F(PilotSet, ProcedureAndRunwayEditsThroughTheSet)
{
    UseSystemType(3);
    // A set made without CreateEmptySet: its members come from AddPoints and the loop below.
    CPilotDBSet set;
    set.SetNavSet(&m_nav);
    set.SetSystemType(3);
    AddPoints(set);
    for (const std::uint16_t type :
         {std::uint16_t{239}, std::uint16_t{238}, std::uint16_t{234}, std::uint16_t{235}})
        set.CreateDatabase(type);
    AddProcedures(set, kProcedures);
    // The stored SID serves as a pattern. With recordIndex at -1 and a new identifier it goes in
    // as a second procedure beside DEP1.
    CPilotSidStarData sid;
    Get<CPilotSidDB>(set, CPilotDBSet::typeSid)->GetProcedureData(sid, 0, 0);
    sid.recordIndex = -1;
    sid.ident = "DEP2";
    EXPECT_EQ(set.AddSid(sid), 0);
    // Both SIDs belong to KPLT and share one record; it is the procedure count that grows.
    EXPECT_EQ(Get<CPilotSidDB>(set, CPilotDBSet::typeSid)->GetProcRecord(0)->GetProcedureCount(), 2);
    CPilotSidStarData star;
    Get<CPilotStarDB>(set, CPilotDBSet::typeStar)->GetProcedureData(star, 0, 0);
    star.recordIndex = -1;
    star.ident = "ARR2";
    EXPECT_EQ(set.AddStar(star), 0);

    CRunwayDescriptor rwy;
    rwy.SetDesignator("09");
    rwy.SetLatitude(CDbLatLon(40.6 * kDeg));
    rwy.SetLongitude(CDbLatLon(-73.85 * kDeg));
    rwy.SetLength(CRunwayDescriptor::kNoLength);
    const CVkrDatabaseKey knav = set.FindKey("KNAV", CDbLatLon(40.6 * kDeg), CDbLatLon(-73.8 * kDeg), 0x2, 0);
    // The result is the index of the airport's entry, not of the runway, so 0 is a success here.
    EXPECT_EQ(set.AddRunway(knav, rwy), 0);  // entry 0: KNAV has its 27 already
    auto* runways = Get<CPilotRunwayDB>(set, CPilotDBSet::typeRunway);
    EXPECT_EQ(runways->GetEntry(0)->GetRunwayCount(), 2);
    rwy.SetDesignator("09R");
    // Entry 0, runway 1: the 09 just added. It keeps its place under the new designator.
    EXPECT_EQ(set.ReplaceRunway(0, 1, knav, rwy), 0);
    EXPECT_EQ(runways->GetEntry(0)->GetProcID(1), "09R");
    EXPECT_EQ(set.DeleteRunwayAt(0, 1), 0);
    EXPECT_EQ(runways->GetEntry(0)->GetRunwayCount(), 1);

    // Replacing an approach moves it to the end of its record.
    CPilotApproachData appr;
    Get<CPilotApproachDB>(set, CPilotDBSet::typeApproach)->GetApproachData(appr, 0, 0);
    appr.runwayIdent = "27";
    EXPECT_GE(set.ReplaceApproach(appr), 0);

    // Free places among the approach references. Deleting the approach must give its references
    // back, or the table would fill up over repeated edits.
    auto* approachRefs = Get<CPilotRefDB>(set, CPilotDBSet::typeApproachRef);
    const int freeBefore = approachRefs->GetFreeCount();
    // 1 procedure deleted. It was the only one of its airport, so the record goes with it.
    EXPECT_EQ(set.DeleteApproachAt(0, 0), 1);
    EXPECT_EQ(Get<CBaseDatabase>(set, CPilotDBSet::typeApproach)->GetRecordCount(), 0);
    EXPECT_GT(approachRefs->GetFreeCount(), freeBefore);
    EXPECT_EQ(set.DeleteApproachAt(0, 0), 0);  // nothing left there
    // Index 1 is DEP2; DEP1 stays, and so does the record.
    EXPECT_EQ(set.DeleteSidAt(0, 1), 1);
    EXPECT_EQ(Get<CPilotSidDB>(set, CPilotDBSet::typeSid)->GetProcRecord(0)->GetProcedureCount(), 1);
    // Takes out ARR1 and ARR2 together with the KNAV record. With no STAR left the reference table
    // is free again, 799 places.
    EXPECT_EQ(set.DeleteAirportStars(0), 1);
    EXPECT_EQ(Get<CBaseDatabase>(set, CPilotDBSet::typeStar)->GetRecordCount(), 0);
    EXPECT_EQ(Get<CPilotRefDB>(set, CPilotDBSet::typeStarRef)->GetFreeCount(), 799);
    // Success is 0 here, where the procedure deletions above answer 1.
    EXPECT_EQ(set.DeleteAirportRunways(0), 0);
    EXPECT_EQ(runways->GetRecordCount(), 0);
    EXPECT_EQ(Get<CPilotRefDB>(set, CPilotDBSet::typeRunwayRef)->GetFreeCount(), 99);
}

TEST_F(PilotSet, FreeAndInUseTests)
{
    // A navigation runway that the pilot set does not have, for the KNAV 09L case below.
    m_extraNav = "runway KNAV 09L 40.6 -73.8 heading=90\n";
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    AddProcedures(*set, kProcedures);
    AddRoute(*set, "R1", "KNAV NAVPT ENRTE KBTH");
    AddRoute(*set, "R2", "KNAV ENRTE KBTH");

    // The type must match along with the identifier: KPLT is in use as an airport (226) but not as
    // a waypoint (241). ENRTE is also used by the procedures, yet only the routes are named,
    // because the search stops at them.
    const struct {
        std::uint16_t type;
        const char* id;
        bool inUse;
        Names names;
    } uses[] = {
        // Routes first: their names only.
        {241, "ENRTE", true, {"R1", "R2"}},
        // The SID and the approach name PWPT1: the approaches answer.
        {241, "PWPT1", true, {"Pilot Appr/Sid/Star"}},
        {226, "KPLT", true, {"Pilot Appr/Sid/Star"}},
        {241, "KPLT", false, {}},
        {242, "ALN01", false, {}},
    };
    for (const auto& u : uses) {
        CStringArray names;
        EXPECT_EQ(set->IsPointInUse(u.type, u.id, names), u.inUse) << u.id;
        EXPECT_EQ(names, u.names) << u.id;
    }
    CStringArray routeNames;
    // PWPT1 is used by procedures alone, so the test limited to routes finds nothing and leaves
    // the list empty.
    EXPECT_FALSE(set->IsPointInRoutes(241, "PWPT1", routeNames));
    EXPECT_TRUE(routeNames.empty());

    // Free and in use are separate questions. KPLT 09 is both: no runway list has it, so the name
    // may be given out, yet a SID already refers to it. KNAV 09L is neither: it exists in the
    // navigation data, but no pilot procedure uses it.
    const struct {
        const char* airport;
        const char* runway;
        bool free;
        bool inUse;
    } runways[] = {
        {"KNAV", "09L", false, false},                              // the navigation list
        {"KNAV", "27", false, true},                                // the pilot list; the approach's runway
        {"KNAV", "09R", true, false},  {"KPLT", "09", true, true},  // a SID's runway transition
        {"KBTH", "27", true, false},
    };
    for (const auto& r : runways) {
        EXPECT_EQ(set->IsRunwayIdFree(r.airport, r.runway), r.free) << r.airport << " " << r.runway;
        EXPECT_EQ(set->IsRunwayInUse(239, r.airport, r.runway), r.inUse) << r.airport << " " << r.runway;
    }
    EXPECT_FALSE(set->IsIdentifierFree("ALN01"));
    EXPECT_TRUE(set->IsIdentifierFree("SD000"));
    // Four elements in R1 and three in R2.
    EXPECT_EQ(set->GetFreeRouteElements(), CPilotRouteDB::kElementLimit - 7);
    CPilotDBSet empty;
    // A set without a route member has no room for elements at all: 0, not the full limit.
    EXPECT_EQ(empty.GetFreeRouteElements(), 0);
    EXPECT_EQ(empty.RouteOperation(0, 0, 1), 0);
    EXPECT_EQ(empty.RelinkRoutesToWaypoint("PWPT1", 0), -1);
}

TEST_F(PilotSet, InUseCoversRunwaysOfAnAirportAndProcedureReferencesOfAnAlignment)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    // Two airports that no procedure uses. KRWY gets a runway below and KFRE stays bare, so any
    // difference between them comes from the runway.
    AddPoint(*set, 'A', "KRWY", 42.0, -71.0);
    AddPoint(*set, 'A', "KFRE", 42.5, -71.5);
    AddProcedures(*set, R"(
runway KRWY 09 42.0 -71.01 elev=100 length=5000
star KPLT ARR9
  enroute ALN01
    leg IF ALN01
    leg TF PWPT2
)");
    // The answer names the kind of user, not the procedure: the STAR that holds ALN01 shows as
    // "Pilot Appr/Sid/Star".
    const struct {
        std::uint16_t type;
        const char* id;
        bool inUse;
        Names names;
    } uses[] = {
        {226, "KRWY", true, {"Pilot Runway"}},  // only its runway holds it
        {226, "KFRE", false, {}},
        {242, "ALN01", true, {"Pilot Appr/Sid/Star"}},
        {241, "ALN01", false, {}},  // the type byte must match
    };
    for (const auto& u : uses) {
        CStringArray names;
        EXPECT_EQ(set->IsPointInUse(u.type, u.id, names), u.inUse) << u.id;
        EXPECT_EQ(names, u.names) << u.id;
        CStringArray routes;
        // The set has no routes, so none of these uses may be laid to one.
        EXPECT_FALSE(set->IsPointInRoutes(u.type, u.id, routes)) << u.id;
    }
    // Once the runways are gone the airport is free again.
    ASSERT_EQ(set->DeleteAirportRunways(0), 0);
    // A new list, as the one in the loop is filled by each search.
    CStringArray names;
    EXPECT_FALSE(set->IsPointInUse(226, "KRWY", names));
}

TEST_F(PilotSet, RelinksRefillReferencesOfAMovedPoint)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    AddProcedures(*set, kProcedures);
    // PWPT1 moves.
    auto* waypoints = Get<CBaseDatabase>(*set, CPilotDBSet::typeWaypoint);
    // The key is looked up at the old position, before the move. Its part 1 is the record index
    // used for the replacement and for the relinks below.
    const CVkrDatabaseKey key = set->FindKey("PWPT1", CDbLatLon(40.5 * kDeg), CDbLatLon(-73.25 * kDeg),
                                             CDatabaseSet::maskPilotWaypoints, 0);
    std::unique_ptr<CBaseDBRec> copy;
    // The move is made on a copy and put back with ReplaceRecord; the record in the set is not
    // changed directly.
    ASSERT_TRUE(set->GetRecordCopyByKey(key, copy));
    auto& point = dynamic_cast<CUserPointRec&>(*copy);
    point.SetPosition(CDbLatLon(40.52 * kDeg), CDbLatLon(-73.27 * kDeg));
    ASSERT_TRUE(waypoints->ReplaceRecord(key.m_nPart[1], point));

    // Reads the latitude of PWPT1 as the SID's first leg sees it, through the procedure's own
    // reference and not through the waypoint record.
    const auto firstFixLat = [&] {
        const auto& legs = Get<CPilotSidDB>(*set, CPilotDBSet::typeSid)
                               ->GetProcRecord(0)
                               ->GetProcedure(0)
                               ->GetSegmentList()
                               .GetAt(0)
                               ->GetLegList();
        CDbLatLon lat, lon;
        dynamic_cast<const CSSALeg&>(*legs.GetAt(0)).GetFixPosition(lat, lon);
        return lat.GetRadians() / kDeg;
    };
    // Replacing the waypoint does not reach the procedures: their references keep the old position
    // until they are relinked.
    EXPECT_NEAR(firstFixLat(), 40.5, 1e-4);
    // The result is the number of references refilled. PWPT1 is in the SID and the approach once
    // each and in no STAR or route. KPLT is the SID's airport, while the only pilot runway belongs
    // to KNAV.
    const struct {
        int (CPilotDBSet::*relink)(const std::string&, int);
        const char* id;
        int count;
    } cases[] = {
        {&CPilotDBSet::RelinkSidRefsToWaypoint, "PWPT1", 1},
        {&CPilotDBSet::RelinkApproachRefsToWaypoint, "PWPT1", 1},
        {&CPilotDBSet::RelinkStarRefsToWaypoint, "PWPT1", 0},
        {&CPilotDBSet::RelinkSidRefsToAirport, "KPLT", 1},
        {&CPilotDBSet::RelinkRunwayRefsToAirport, "KPLT", 0},
        {&CPilotDBSet::RelinkStarRefsToAlignment, "ALN01", 0},
        {&CPilotDBSet::RelinkRoutesToWaypoint, "PWPT1", 0},
    };
    for (const auto& c : cases) {
        // An identifier starting with K is the airport KPLT, record 0 of its member; the other
        // cases pass the record index of PWPT1.
        const int index = c.id[0] == 'K' ? 0 : key.m_nPart[1];
        EXPECT_EQ((set.get()->*c.relink)(c.id, index), c.count) << c.id;
    }
    EXPECT_NEAR(firstFixLat(), 40.52, 1e-4);
}

TEST_F(PilotSet, ExportWritesRoutesAndApproachesInFmsOrder)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoint(*set, 'W', "PWPT1", 40.5, -73.25);
    AddRoute(*set, "R1", "KNAV NAVPT KBTH");
    AddProcedures(*set, R"(
approach KNAV type=1 runway=27
  final
    leg IF ENRTE
    leg TF PWPT1 role=FAF alt=1:3000
)");
    const std::string folder = m_dir.File("export");
    std::filesystem::create_directories(folder);
    // Members 0 to 15 are the whole set; those without records get no file and no number.
    ASSERT_EQ(set->eExportToDisk(folder, 0, 15, 1, 1), 0);
    // Numbered without gaps in export order: waypoints, routes, approaches. A normal save of this
    // set would write APPR.009 and ROUTE.007.
    EXPECT_EQ(FileNames(folder), (Names{"APPR.005", "APPRREF.006", "HDRUSRDB.000", "ROUTE.003", "RTEREF.004",
                                        "WPT.001", "WPTREF.002"}));
    // 0x01 for the waypoints; the route and the approach add 0x30.
    EXPECT_EQ(GetBE32(ReadAllBytes(folder + "/HDRUSRDB.000").data() + 64), 0x31u);
    // The exported set opens with its route and approach.
    auto opened = Open(folder);
    EXPECT_EQ(Get<CBaseDatabase>(*opened, CPilotDBSet::typeRoute)->GetRecordCount(), 1);
    CPilotApproachData appr;
    Get<CPilotApproachDB>(*opened, CPilotDBSet::typeApproach)->GetApproachData(appr, 0, 0);
    EXPECT_EQ(appr.legs.size(), 2u);
}

TEST_F(PilotSet, ModeOneWithProceduresConvertsToModeThreeAndBack)
{
    // Records of every member by type code.
    using Counts = std::map<std::uint16_t, int>;
    // Includes members with no records, so two sets compare equal only when they have the same
    // members as well as the same counts.
    const auto counts = [](const CPilotDBSet& set) {
        Counts n;
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            n[set.GetDatabaseAt(i)->GetDBType()] = set.GetDatabaseAt(i)->GetRecordCount();
        return n;
    };
    const auto legs = [](const CPilotDBSet& set) {
        CPilotApproachData appr;
        Get<CPilotApproachDB>(set, CPilotDBSet::typeApproach)->GetApproachData(appr, 0, 0);
        return appr.legs.size();
    };
    UseSystemType(1);
    auto one = MakeSet(1);
    AddPoints(*one);
    // Mode 1 edits no procedures: the members and their references as a
    // mode-1 folder holds them are made as for mode 3.
    one->SetSystemType(3);
    // Created while the set is briefly in mode 3, so the reference members come along. In mode 1
    // CreateDatabase(238) would make APPR alone, and an approach could not be stored.
    for (const std::uint16_t type :
         {CPilotDBSet::typeRunway, CPilotDBSet::typeApproach, CPilotDBSet::typeSid, CPilotDBSet::typeStar})
        one->CreateDatabase(type);
    one->SetSystemType(1);
    AddProcedures(*one, kProcedures);
    AddRoute(*one, "R1", "KNAV NAVPT ENRTE KBTH");
    const std::string first = m_dir.File("one");
    ASSERT_TRUE(one->SaveSetToFolder(first).Saved());
    // The mode-1 table has 13 files: no point references, and the runways before the routes.
    EXPECT_EQ(FileNames(first), (Names{"AIRPORT.003", "ALNMNT.002", "APPR.008", "APPRREF.009", "HDRUSRDB.000",
                                       "ROUTE.006", "RTEREF.007", "RWY.004", "RWYREF.005", "SID.010",
                                       "SIDREF.011", "STAR.012", "STARREF.013", "WPT.001"}));
    // Records by type: points, runway, route with its four elements,
    // procedures with the point references they use.
    const Counts modeOne = {{241, 2}, {242, 1}, {226, 1}, {239, 1}, {248, 1}, {244, 1}, {253, 1},
                            {238, 1}, {245, 8}, {234, 1}, {246, 4}, {235, 1}, {247, 3}};
    // Reference counts can be followed in the text: the SID uses KPLT, PWPT1, NAVPT and ENRTE,
    // which makes 4, and the STAR uses KNAV, PWPT2 and NDBX, which makes 3.
    EXPECT_EQ(counts(*one), modeOne);
    EXPECT_EQ(legs(*one), 5u);

    // Opened under system type 3: the approach's two stepdown fixes become
    // pilot waypoints; the first save as mode 3 adds the point references.
    UseSystemType(3);
    auto opened = Open(first, nullptr, 1);
    Counts converted = modeOne;
    // PWPT1, PWPT2 and the two made for the stepdown fixes. No other member changes its count.
    converted[241] = 4;
    EXPECT_EQ(counts(*opened), converted);
    EXPECT_EQ(legs(*opened), 5u);
    // The conversion on loading left the set in mode 1; the save follows the mode given here.
    opened->SetSystemType(3);
    const std::string third = m_dir.File("three");
    ASSERT_TRUE(opened->SaveSetToFolder(third).Saved());
    EXPECT_EQ(FileNames(third),
              (Names{"AIRPORT.005", "ALNMNT.003", "ALNREF.004", "APPR.011", "APPRREF.012", "APTREF.006",
                     "HDRUSRDB.000", "ROUTE.009", "RTEREF.010", "RWY.007", "RWYREF.008", "SID.013",
                     "SIDREF.014", "STAR.015", "STARREF.016", "WPT.001", "WPTREF.002"}));
    auto three = Open(third, nullptr, 3);
    // The point reference files' records move into the points on loading.
    Counts modeThree = converted;
    // These three members now exist but hold no records. They need entries of 0, since a missing
    // entry would make the maps differ.
    modeThree[501] = modeThree[502] = modeThree[503] = 0;
    EXPECT_EQ(counts(*three), modeThree);
    EXPECT_EQ(legs(*three), 5u);
    const Bytes header = ReadAllBytes(third + "/HDRUSRDB.000");
    ASSERT_EQ(header.size(), 80u);
    EXPECT_EQ(GetBE32(header.data() + 64), 0xFFu);

    // Back under system type 1 the newer set is refused.
    UseSystemType(1);
    int status = -1;
    // The older system does not open the newer files. The set in memory, loaded before the change,
    // can still be saved for it below.
    Open(third, &status, 3);
    EXPECT_EQ(status, 10);
    // Given mode 1 in memory, it is written in the mode-1 files alone: the
    // point references have no file there, everything else stays.
    three->SetSystemType(1);
    // The set opened from the mode-3 folder is still in use here; only its mode was changed.
    const std::string back = m_dir.File("back");
    ASSERT_TRUE(three->SaveSetToFolder(back).Saved());
    EXPECT_EQ(FileNames(back), FileNames(first));
    auto again = Open(back, nullptr, 1);
    // The two waypoints made from the stepdown fixes stay: going back to mode 1 does not undo the
    // conversion. The members 501 to 503 are gone, so the counts match without them.
    EXPECT_EQ(counts(*again), converted);
    EXPECT_EQ(legs(*again), 5u);
}

// A link to another folder put at the set folder's name after the set was
// opened: the save refuses, saying the folder was moved or replaced since,
// and nothing is written or made in the folder the link points to.
TEST_F(PilotSet, ALinkPutAtTheSetsNameSinceTheOpenIsRefused)
{
    UseSystemType(3);
    auto set = MakeSet(3);
    AddPoints(*set);
    const std::string folder = m_dir.File("pilot"), elsewhere = m_dir.File("private");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    std::filesystem::create_directories(elsewhere);
    auto opened = Open(folder);
    // The real folder is moved aside and not deleted, so its name is free for the link while the
    // set itself still exists under another name.
    ASSERT_EQ(::rename(folder.c_str(), (folder + ".aside").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    // The path is the one the set was opened from, but it now leads to another folder. Comparing
    // names alone would not notice that.
    const CSaveResult result = opened->SaveSetToFolder(folder);
    EXPECT_FALSE(result.Saved());
    EXPECT_EQ(
        result.refusal,
        "The folder " + folder +
            " is no longer the one the set was opened from or last saved to: it was moved, removed or "
            "replaced "
            "since (by another program's save, a rename, a link or another folder put under its name, or its "
            "disk taken out and put back), so nothing was written or locked there and the set was not saved. "
            "Open the set again to see what is there now, or save this one elsewhere with Save As.");
    // Nothing may be left behind the link, not even a lock or a temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // The refused save leaves the set tied to its own path.
    EXPECT_EQ(opened->GetPath(), folder);
}
