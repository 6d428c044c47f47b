#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/UPDATE/AutoRepair.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "DATABASE/UPDATE/RepairedList.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "UpdateFixture.h"
#include "foundation/DbLatLon.h"
#include "support/TestEnv.h"

// The update report's walk on a pilot set made against one navigation
// database and opened against the next cycle, in which points moved
// (0.5 nm, 30 nm), vanished, changed area or changed type.
namespace {

constexpr double kDeg = 0.017453292519943295;

constexpr const char* kOld = R"(
region USA
vor MOVED 40.0 -73.0 freq=113.3
vor FAR 41.0 -73.0 freq=113.0
vor GONE 42.0 -73.0 freq=112.0
vor AREA 43.0 -73.0 freq=114.0
vor TYPE 44.0 -73.0 freq=115.0
vor KEEP 45.0 -73.0 freq=116.0
airport KAAA 39.0 -74.0
airport KBBB 46.0 -70.0
enroute OTHER 30.0 -81.0
ndb NDBX 38.0 -75.0 freq=300
)";

// 0.5 / 60 degrees north is 0.5 nm on a sphere of 1 nm a minute; 0.5 degrees
// is 30 nm. NEWID is a new identifier that a pilot waypoint already uses.
constexpr const char* kNew = R"(
region USA
vor MOVED 40.0083333 -73.0 freq=113.3
vor FAR 41.5 -73.0 freq=113.0
ndb TYPE 44.0 -73.0 freq=315
vor KEEP 45.0 -73.0 freq=116.0
airport KAAA 39.0 -74.0
airport KBBB 46.0 -70.0
enroute NEWID 30.0 -80.0
region CAN
vor AREA 43.0 -73.0 freq=114.0
)";

class UpdateWalk : public UpdateTest {
protected:
    CSizedNavSet m_old;

    void SetUp() override
    {
        LoadNav(m_old, kOld, "navold");
        LoadNav(m_nav, kNew, "navnew");
    }

    // A pilot waypoint at a position with a reference to a point of the old
    // navigation database.
    static void AddWaypoint(CPilotDBSet& set, CDatabaseSet& nav, const std::string& id,
                            const std::string& ref)
    {
        CStringArray texts;
        CKeyList keys;
        nav.ListMatchingKeys(ref, 0x81F, texts, keys);
        ASSERT_GT(keys.GetSize(), 0) << ref;
        CRefPoint point;
        ASSERT_TRUE(RefPointFromKey(nav, *keys.GetAt(0), point));
        std::unique_ptr<CBaseDBRec> made = set.NewWaypointRecord();
        auto* rec = dynamic_cast<CWaypointRec*>(made.get());
        ASSERT_NE(rec, nullptr);
        rec->SetIdent(id);
        rec->SetPosition(CDbLatLon(35.0 * kDeg), CDbLatLon(-75.0 * kDeg));
        rec->SetReference(point);
        ASSERT_GE(set.AddRecord(241, *rec), 0) << id;
    }

    // The pilot set made against the old database, saved, and opened against
    // the new one.
    std::unique_ptr<CPilotDBSet> MakeAndReopen()
    {
        m_state.m_pNav = &m_old;
        auto made = std::make_unique<CPilotDBSet>();
        made->SetNavSet(&m_old);
        made->SetSystemType(3);
        made->SetSetKind(3);
        EXPECT_EQ(made->CreateEmptySet(m_dir.File("unused"), 3), 0);
        const struct {
            const char* id;
            const char* ref;
        } points[] = {{"WMOVE", "MOVED"}, {"WFAR", "FAR"},   {"WGONE", "GONE"}, {"WAREA", "AREA"},
                      {"WTYPE", "TYPE"},  {"WKEEP", "KEEP"}, {"NEWID", "MOVED"}};
        for (const auto& p : points)
            AddWaypoint(*made, m_old, p.id, p.ref);
        std::istringstream routes(std::string(80, '-') +
                                  "\nN R1 P Q KAAA MOVED FAR GONE AREA TYPE KEEP KBBB\n");
        EXPECT_EQ(ImportRoutes(routes, *made).added, 1);
        const std::string folder = m_dir.File("pilot");
        EXPECT_EQ(made->SaveSetToFolder(folder), 0);

        m_state.m_pNav = &m_nav;
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(folder), 0);
        m_boxes.Clear();
        return set;
    }

    static std::vector<std::pair<std::string, int>> Items(const CJepUpdateList& list)
    {
        std::vector<std::pair<std::string, int>> items;
        for (int i = 0; i < list.GetCount(); ++i)
            items.emplace_back(SplitReportColumns(list.GetText(i)).at(2), list.GetAt(i)->status);
        std::sort(items.begin(), items.end());
        return items;
    }
    static const CWaypointRec* Waypoint(const CPilotDBSet& set, const std::string& id)
    {
        CStringArray ids;
        set.GetIDList(241, ids);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id)
                return dynamic_cast<const CWaypointRec*>(set.GetRecordPtr(241, static_cast<int>(i)));
        return nullptr;
    }
};

using ItemList = std::vector<std::pair<std::string, int>>;

TEST_F(UpdateWalk, ChecksThenRepairsExactlyStatusesOneSixAndSeven)
{
    auto set = MakeAndReopen();
    CJepUpdateList before;
    set->GetJepUpdateList(before);
    EXPECT_EQ(Items(before), (ItemList{{"AREA", 6},
                                       {"FAR", 2},
                                       {"GONE", 3},
                                       {"MOVED", 1},
                                       {"NEWID", 1},
                                       {"TYPE", 7},
                                       {"WAREA", 6},
                                       {"WFAR", 2},
                                       {"WGONE", 5},
                                       {"WMOVE", 1},
                                       {"WTYPE", 7}}));
    const CWaypointRec* newid = Waypoint(*set, "NEWID");
    ASSERT_NE(newid, nullptr);
    const std::vector<unsigned char> newidImage(newid->GetRefImage1(), newid->GetRefImage1() + 16);

    int changes = 0;
    CJepUpdateReport report(*set);
    report.SetChangedHandler([&changes] { ++changes; });
    std::vector<std::string> repaired;
    EXPECT_EQ(report.Open(repaired), 5);
    // Left: what the automatic repair does not touch, and NEWID whose
    // repaired copy the database refused (its identifier is now a
    // navigation point's).
    EXPECT_EQ(Items(report.GetList()),
              (ItemList{{"FAR", 2}, {"GONE", 3}, {"NEWID", 1}, {"WFAR", 2}, {"WGONE", 5}}));
    EXPECT_EQ(report.GetCountText(), "5 Items found");
    // Repaired: six items, once each, successful ones only.
    std::vector<std::string> ids;
    for (const auto& text : repaired)
        ids.push_back(SplitReportColumns(text).at(2));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"AREA", "MOVED", "TYPE", "WAREA", "WMOVE", "WTYPE"}));
    EXPECT_EQ(changes, 6);

    // The references now name the new points.
    char id[5];
    CDbLatLon lat, lon;
    double magVar = 0;
    std::uint16_t type = 0;
    ASSERT_TRUE(Waypoint(*set, "WMOVE")->GetReference(id, lat, lon, magVar, type));
    EXPECT_NEAR(lat.GetRadians() / kDeg, 40.0083333, 1e-4);
    ASSERT_TRUE(Waypoint(*set, "WAREA")->GetReference(id, lat, lon, magVar, type));
    EXPECT_EQ(type & 0xF0, m_nav.GetKeyType(m_nav.FindKey("AREA", lat, lon, 0x81F, 0)) & 0xF0);
    ASSERT_TRUE(Waypoint(*set, "WTYPE")->GetReference(id, lat, lon, magVar, type));
    EXPECT_EQ(type & 0x0F, 3);  // an NDB now
    // NEWID is as it was.
    newid = Waypoint(*set, "NEWID");
    ASSERT_NE(newid, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(newid->GetRefImage1(), newid->GetRefImage1() + 16), newidImage);
    EXPECT_EQ(newid->GetUpdateStatus(), 1);

    // The route element took the moved point's position.
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(244, 0, copy));
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetElementAt(1)->GetID(), "MOVED");
    EXPECT_NEAR(route->GetElementAt(1)->GetLat().GetRadians() / kDeg, 40.0083333, 1e-4);

    // The repaired list and its report file.
    CRepairedList list(&repaired);
    list.Open();
    EXPECT_EQ(list.GetCountText(), "6 Items repaired");
    EXPECT_EQ(list.GetRow(0)[2], "AREA");
    const std::string path = list.Print(m_dir.Path());
    ASSERT_FALSE(path.empty());
    const auto bytes = ReadAllBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("The following user data items have been repaired:\n"), std::string::npos);
    EXPECT_NE(text.find("Current Nav Database Expires: April 16, 2026\n"), std::string::npos);
    EXPECT_NE(text.find("     6. "), std::string::npos);
    EXPECT_EQ(text.find("     7. "), std::string::npos);

    // The update report of what is left: five IDs, five entries.
    const std::string left = report.Print(m_dir.Path());
    const auto leftBytes = ReadAllBytes(left);
    const std::string leftText(leftBytes.begin(), leftBytes.end());
    EXPECT_NE(leftText.find("     5. "), std::string::npos);
    EXPECT_NE(leftText.find("The following user data items have been affected:\n"), std::string::npos);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(UpdateWalk, RepairButtonAndButtonStates)
{
    auto set = MakeAndReopen();
    CJepUpdateReport report(*set);
    std::vector<std::string> repaired;
    ASSERT_EQ(report.Open(repaired), 5);
    const auto indexOf = [&report](const std::string& id) {
        for (int i = 0; i < report.GetCount(); ++i)
            if (report.GetRow(i).at(2) == id)
                return i;
        return -1;
    };
    // A pilot waypoint: Edit, Repair (removes the references) and Delete.
    const auto wfar = report.GetButtonState({indexOf("WFAR")});
    EXPECT_EQ(wfar.editCaption, "&Edit Waypoint");
    EXPECT_TRUE(wfar.edit && wfar.repair && wfar.remove);
    EXPECT_EQ(wfar.hint, "Repair will remove reference data");
    // A route waypoint element moved too far: Edit and Delete of the route.
    const auto far = report.GetButtonState({indexOf("FAR")});
    EXPECT_TRUE(far.edit && !far.repair && far.remove);
    EXPECT_EQ(far.hint, "Delete will delete the Route");
    // Two rows: nothing.
    const auto two = report.GetButtonState({0, 1});
    EXPECT_FALSE(two.edit || two.repair || two.remove);

    // Repair of WFAR and WGONE removes their references; they leave the list.
    EXPECT_EQ(report.RepairItems({indexOf("WFAR"), indexOf("WGONE")}), 2);
    EXPECT_EQ(Items(report.GetList()), (ItemList{{"FAR", 2}, {"GONE", 3}, {"NEWID", 1}}));
    char id[5];
    CDbLatLon lat, lon;
    double magVar = 0;
    std::uint16_t type = 0;
    EXPECT_FALSE(Waypoint(*set, "WFAR")->GetReference(id, lat, lon, magVar, type));
    // NEWID cannot be stored again: it stays, the repair reports failure.
    EXPECT_EQ(report.RepairItems({indexOf("NEWID")}), 0);
    EXPECT_NE(Waypoint(*set, "NEWID"), nullptr);
    // Deleting the route's two items deletes the route once.
    EXPECT_EQ(report.DeleteItems({indexOf("FAR"), indexOf("GONE")}), 1);
    EXPECT_EQ(Items(report.GetList()), (ItemList{{"NEWID", 1}}));
}

TEST_F(UpdateWalk, EditedPointReplacesTheOriginalOnlyWhenStored)
{
    auto set = MakeAndReopen();
    CStringArray ids;
    set->GetIDList(241, ids);
    const int wkeep = static_cast<int>(std::find(ids.begin(), ids.end(), "WKEEP") - ids.begin());
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(241, wkeep, copy));
    auto* edited = dynamic_cast<CWaypointRec*>(copy.get());
    ASSERT_NE(edited, nullptr);

    // Renamed to a navigation point's identifier: refused, the original stays.
    edited->SetIdent("KEEP");
    EXPECT_EQ(StoreEditedPoint(*set, 241, wkeep, *edited), -1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "MDN was unable to store to the Pilot Waypoint Database");
    CStringArray after;
    set->GetIDList(241, after);
    EXPECT_EQ(after, ids);

    // Renamed to a free identifier: stored, its new index returned.
    edited->SetIdent("AAAAA");
    EXPECT_EQ(StoreEditedPoint(*set, 241, wkeep, *edited), 0);
    after.clear();
    set->GetIDList(241, after);
    EXPECT_EQ(after.front(), "AAAAA");
    EXPECT_EQ(std::count(after.begin(), after.end(), "WKEEP"), 0);
}

TEST_F(UpdateWalk, NearestNavigationPoint)
{
    // Two DUPs: the nearer one wins at any distance; exact identifiers only.
    CSizedNavSet nav;
    LoadNav(nav,
            "region USA\nenroute OTHER 30 -81\nndb NDBX 38 -75 freq=300\nairport KAAA 39 -74\nvor DUP 40 -73 "
            "freq=112\nvor DUPX 40 -73 freq=113\nregion CAN\nvor DUP 50 -73 "
            "freq=114\n",
            "dups");
    const struct {
        double lat;
        bool found;
        double foundLat;
    } cases[] = {{41.0, true, 40.0}, {46.0, true, 50.0}, {89.0, true, 50.0}};
    for (const auto& c : cases) {
        CDbLatLon lat(c.lat * kDeg), lon(-73.0 * kDeg);
        std::uint16_t type = 0;
        EXPECT_EQ(FindNearestNavPoint(&nav, "DUP", lat, lon, type, kPointRefMask), c.found);
        EXPECT_NEAR(lat.GetRadians() / kDeg, c.foundLat, 1e-4);
        EXPECT_EQ(type & 0x0F, 1);
    }
    CDbLatLon lat(40.0 * kDeg), lon(-73.0 * kDeg);
    std::uint16_t type = 7;
    EXPECT_FALSE(FindNearestNavPoint(&nav, "NONE", lat, lon, type, kPointRefMask));
    EXPECT_FALSE(FindNearestNavPoint(nullptr, "DUP", lat, lon, type, kPointRefMask));
    EXPECT_EQ(type, 7);
}

}  // namespace
