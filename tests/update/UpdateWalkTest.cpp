/*
 * Checks how a pilot set is brought up to date after a cycle change and after an edit. The first
 * two tests follow the report: Open repairs what it can, then repair and delete requests shrink
 * the list that is left. The others store an edited waypoint, look for the nearest point of a
 * name, and check that routes and procedures follow a renamed waypoint. Database numbers choose
 * the records: 241 for pilot waypoints, 244 for routes, 234 for SIDs and 246 for the points the
 * SIDs use.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/UPDATE/AutoRepair.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "DATABASE/UPDATE/RepairedList.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "PilotProcBuilder.h"
#include "UpdateFixture.h"
#include "UpdateWalkFixture.h"
#include "foundation/DbLatLon.h"
#include "support/TestEnv.h"

namespace {

TEST_F(UpdateWalk, ChecksThenRepairsExactlyStatusesOneSixAndSeven)
{
    auto set = MakeAndReopen();
    CJepUpdateList before;
    // Fifteen items are due: five from the route (MOVED, FAR, GONE, AREA, TYPE), four from the SID
    // (the same without FAR) and six from the waypoints. KEEP and WKEEP give none, since their
    // point did not change.
    set->GetJepUpdateList(before);
    // Route elements, pilot waypoints and the SID's leg fixes.
    EXPECT_EQ(Items(before), (ItemList{{"AREA", 6},
                                       {"AREA", 6},
                                       {"FAR", 2},
                                       {"GONE", 3},
                                       {"GONE", 3},
                                       {"MOVED", 1},
                                       {"MOVED", 1},
                                       {"NEWID", 1},
                                       {"TYPE", 7},
                                       {"TYPE", 7},
                                       {"WAREA", 6},
                                       {"WFAR", 2},
                                       {"WGONE", 5},
                                       {"WMOVE", 1},
                                       {"WTYPE", 7}}));
    const CWaypointRec* newid = Waypoint(*set, "NEWID");
    ASSERT_NE(newid, nullptr);
    // The bytes are copied because the record itself may be replaced during the repair; they are
    // compared again below.
    const std::vector<unsigned char> newidImage(newid->GetRefImage1(), newid->GetRefImage1() + 16);

    int changes = 0;
    CJepUpdateReport report(*set);
    report.SetChangedHandler([&changes] { ++changes; });
    std::vector<std::string> repaired;
    // Open returns the number of items left, not of those repaired: 15 found less 9 repaired gives
    // 6.
    EXPECT_EQ(report.Open(repaired), 6);
    // Left: what the automatic repair does not touch, and NEWID whose
    // repaired copy the database refused (its identifier is now a
    // navigation point's).
    EXPECT_EQ(Items(report.GetList()),
              (ItemList{{"FAR", 2}, {"GONE", 3}, {"GONE", 3}, {"NEWID", 1}, {"WFAR", 2}, {"WGONE", 5}}));
    EXPECT_EQ(report.GetCountText(), "6 Items found");
    // Listed: every item of status 1, 6 or 7 each walk meets, before its
    // repair: the nine repaired in the first walk, and NEWID in both.
    std::vector<std::string> ids;
    // Eleven texts for nine repairs: NEWID appears twice, because it is listed before its repair
    // is tried and is met again in the second walk.
    for (const auto& text : repaired)
        ids.push_back(SplitReportColumns(text).at(2));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"AREA", "AREA", "MOVED", "MOVED", "NEWID", "NEWID", "TYPE",
                                             "TYPE", "WAREA", "WMOVE", "WTYPE"}));
    // The handler runs once for a repair that was stored; the two refused attempts for NEWID do
    // not count.
    EXPECT_EQ(changes, 9);

    // The references now name the new points.
    char id[5];
    CDbLatLon lat, lon;
    double magVar = 0;
    std::uint16_t type = 0;
    // Waypoint is asked again here, as a pointer from before the repair might no longer be valid.
    ASSERT_TRUE(Waypoint(*set, "WMOVE")->GetReference(id, lat, lon, magVar, type));
    EXPECT_NEAR(lat.GetRadians() / kDeg, 40.0083333, 1e-4);
    ASSERT_TRUE(Waypoint(*set, "WAREA")->GetReference(id, lat, lon, magVar, type));
    // The lookup uses the position that GetReference has just filled in, so the two lines belong
    // in this order. The area bits are compared with those of the loaded database instead of a
    // fixed number.
    EXPECT_EQ(type & 0xF0, m_nav.GetKeyType(m_nav.FindKey("AREA", lat, lon, 0x81F, 0)) & 0xF0);
    ASSERT_TRUE(Waypoint(*set, "WTYPE")->GetReference(id, lat, lon, magVar, type));
    EXPECT_EQ(type & 0x0F, 3);  // an NDB now
    // NEWID is as it was.
    newid = Waypoint(*set, "NEWID");
    ASSERT_NE(newid, nullptr);
    // A refused repair must leave no half-written reference: the image is unchanged and the status
    // is still 1, so the item will be reported again.
    EXPECT_EQ(std::vector<unsigned char>(newid->GetRefImage1(), newid->GetRefImage1() + 16), newidImage);
    EXPECT_EQ(newid->GetUpdateStatus(), 1);

    // The route element took the moved point's position.
    std::unique_ptr<CBaseDBRec> copy;
    // The route pointer below points into this copy, which therefore has to stay alive until the
    // checks are done.
    ASSERT_TRUE(set->GetRecordCopy(244, 0, copy));
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetElementAt(1)->GetID(), "MOVED");
    EXPECT_NEAR(route->GetElementAt(1)->GetLat().GetRadians() / kDeg, 40.0083333, 1e-4);

    // The SID's leg fix took the moved point's position.
    CBaseDatabase* sidRefs = nullptr;
    ASSERT_TRUE(set->FindDatabase(246, sidRefs));
    const auto* slots = dynamic_cast<const CPilotRefDB*>(sidRefs);
    ASSERT_NE(slots, nullptr);
    int seen = 0;
    // Slots are looked at from 1, and a slot may be null or free, so both are tested before its ID
    // is read.
    for (int i = 1; i < slots->GetSlotCount(); ++i) {
        const CPilotRefDBRec* slot = slots->GetSlot(i);
        if (slot && !slot->IsFree() && slot->GetID() == "MOVED") {
            ++seen;
            CDbLatLon slotLat;
            slot->GetDbLat(slotLat);
            EXPECT_NEAR(slotLat.GetRadians() / kDeg, 40.0083333, 1e-4);
            EXPECT_EQ(slot->GetUpdateStatus(), 0);
        }
    }
    // Without this count the loop would also pass if no slot were named MOVED; it shows too that
    // the repair did not add a second one.
    EXPECT_EQ(seen, 1);

    // The repaired list and its report file (seven IDs, seven entries).
    CRepairedList list(&repaired);
    list.Open();
    EXPECT_EQ(list.GetCountText(), "11 Items repaired");
    // The first row is AREA, the first identifier in alphabetical order.
    EXPECT_EQ(list.GetRow(0)[2], "AREA");
    const std::string path = list.Print(m_dir.Path());
    ASSERT_FALSE(path.empty());
    const auto bytes = ReadAllBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("The following user data items have been repaired:\n"), std::string::npos);
    EXPECT_NE(text.find("Current Nav Database Expires: April 16, 2026\n"), std::string::npos);
    // The file numbers identifiers, not items: the 11 texts hold AREA, MOVED, NEWID, TYPE, WAREA,
    // WMOVE and WTYPE, so 7 is there and 8 is not.
    EXPECT_NE(text.find("     7. "), std::string::npos);
    EXPECT_EQ(text.find("     8. "), std::string::npos);

    // The update report of what is left: five IDs, five entries.
    const std::string left = report.Print(m_dir.Path());
    const auto leftBytes = ReadAllBytes(left);
    const std::string leftText(leftBytes.begin(), leftBytes.end());
    // The six items left share five identifiers, because GONE stands for both the route and the
    // SID.
    EXPECT_NE(leftText.find("     5. "), std::string::npos);
    EXPECT_NE(leftText.find("The following user data items have been affected:\n"), std::string::npos);
    // The automatic repair is silent, even where the database refused NEWID.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The steps build on each other, and the list shrinks from 6 items to 4, 2 and finally 1.
TEST_F(UpdateWalk, RepairButtonAndButtonStates)
{
    auto set = MakeAndReopen();
    CJepUpdateReport report(*set);
    std::vector<std::string> repaired;
    ASSERT_EQ(report.Open(repaired), 6);
    // The item of an ID (of a database type when given).
    const auto indexOf = [&report](const std::string& id, int dbType = -1) {
        for (int i = 0; i < report.GetCount(); ++i)
            if (report.GetRow(i).at(2) == id && (dbType < 0 || report.GetList().GetAt(i)->dbType == dbType))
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
    EXPECT_EQ(Items(report.GetList()), (ItemList{{"FAR", 2}, {"GONE", 3}, {"GONE", 3}, {"NEWID", 1}}));
    char id[5];
    CDbLatLon lat, lon;
    double magVar = 0;
    std::uint16_t type = 0;
    EXPECT_FALSE(Waypoint(*set, "WFAR")->GetReference(id, lat, lon, magVar, type));
    // NEWID cannot be stored again: it stays, the repair reports failure.
    EXPECT_EQ(report.RepairItems({indexOf("NEWID")}), 0);
    EXPECT_NE(Waypoint(*set, "NEWID"), nullptr);
    // Deleting the route's two items deletes the route once.
    EXPECT_EQ(report.DeleteItems({indexOf("FAR"), indexOf("GONE", 244)}), 1);
    EXPECT_EQ(Items(report.GetList()), (ItemList{{"GONE", 3}, {"NEWID", 1}}));
    CBaseDatabase* routes = nullptr;
    ASSERT_TRUE(set->FindDatabase(244, routes));
    EXPECT_EQ(routes->GetRecordCount(), 0);
    // The SID leg's fix is gone: Delete takes the SID (and its airport record).
    const auto sid = report.GetButtonState({indexOf("GONE", 246)});
    EXPECT_EQ(sid.editCaption, "&Edit SID");
    EXPECT_EQ(sid.hint, "Delete will delete the SID");
    EXPECT_EQ(report.DeleteItems({indexOf("GONE", 246)}), 1);
    EXPECT_EQ(Items(report.GetList()), (ItemList{{"NEWID", 1}}));
    CBaseDatabase* sids = nullptr;
    ASSERT_TRUE(set->FindDatabase(234, sids));
    EXPECT_EQ(sids->GetRecordCount(), 0);
}

// A refused store must leave the set as it was, and a successful one must replace the record
// instead of adding another.
TEST_F(UpdateWalk, EditedPointReplacesTheOriginalOnlyWhenStored)
{
    auto set = MakeAndReopen();
    CStringArray ids;
    set->GetIDList(241, ids);
    // The position in the ID list is the record index that StoreEditedPoint needs to find the
    // original.
    const int wkeep = static_cast<int>(std::find(ids.begin(), ids.end(), "WKEEP") - ids.begin());
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(241, wkeep, copy));
    auto* edited = dynamic_cast<CWaypointRec*>(copy.get());
    ASSERT_NE(edited, nullptr);

    // Renamed to a navigation point's identifier: refused, the original stays.
    edited->SetIdent("KEEP");
    // KEEP is a VOR of the loaded cycle, so the pilot database refuses it; -1 reports this, along
    // with one message box.
    EXPECT_EQ(StoreEditedPoint(*set, 241, wkeep, *edited), -1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "MDN was unable to store to the Pilot Waypoint Database");
    CStringArray after;
    set->GetIDList(241, after);
    // Comparing the whole list shows that no identifier was lost, added or moved, so wkeep is
    // still the right index for the second try.
    EXPECT_EQ(after, ids);

    // Renamed to a free identifier: stored, its new index returned.
    edited->SetIdent("AAAAA");
    // AAAAA comes first in the ID list, so the returned index is 0, whatever wkeep was.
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
    // The DUPs lie at 40 and 50 degrees on the same meridian. From 41 they are 1 and 9 degrees
    // away, so 40 wins; from 46 it is 6 against 4, so 50 wins; from 89 the nearer one is still 39
    // degrees off and is found all the same.
    const struct {
        double lat;
        bool found;
        double foundLat;
    } cases[] = {{41.0, true, 40.0}, {46.0, true, 50.0}, {89.0, true, 50.0}};
    for (const auto& c : cases) {
        // The position goes in as the place to search from and comes back as that of the point
        // found, so it is set afresh for each case.
        CDbLatLon lat(c.lat * kDeg), lon(-73.0 * kDeg);
        std::uint16_t type = 0;
        EXPECT_EQ(FindNearestNavPoint(&nav, "DUP", lat, lon, type, kPointRefMask), c.found);
        EXPECT_NEAR(lat.GetRadians() / kDeg, c.foundLat, 1e-4);
        EXPECT_EQ(type & 0x0F, 1);
    }
    CDbLatLon lat(40.0 * kDeg), lon(-73.0 * kDeg);
    // A starting value of 7 makes it visible that a failed search, by an unknown name or a null
    // set, leaves the type alone.
    std::uint16_t type = 7;
    EXPECT_FALSE(FindNearestNavPoint(&nav, "NONE", lat, lon, type, kPointRefMask));
    EXPECT_FALSE(FindNearestNavPoint(nullptr, "DUP", lat, lon, type, kPointRefMask));
    EXPECT_EQ(type, 7);
}

}  // namespace

namespace {

// Edits a waypoint that a route and a SID already use; both must then carry its new name and
// position.
TEST_F(UpdateWalk, EditedPointIsRepointedInRoutesAndProcedures)
{
    // This set is made directly against the new cycle; no change of cycle is involved.
    auto set = NewPilotSet();
    std::unique_ptr<CBaseDBRec> made = set->NewWaypointRecord();
    auto* point = dynamic_cast<CWaypointRec*>(made.get());
    ASSERT_NE(point, nullptr);
    point->SetIdent("PW1");
    point->SetPosition(CDbLatLon(41.0 * kDeg), CDbLatLon(-73.5 * kDeg));
    ASSERT_EQ(set->AddRecord(241, *point), 0);
    std::istringstream routes(std::string(80, '-') + "\nN R1 P Q KAAA PW1 KBBB\n");
    ASSERT_EQ(ImportRoutes(routes, *set).added, 1);
    const auto resolve = [&set](const std::string& name, CVkrDatabaseKey& key) {
        CStringArray texts;
        CKeyList keys;
        // The mask has the bits 0xC00000 on top of the one in MakeAndReopen; here the name to be
        // found may be the pilot waypoint PW1.
        set->ListMatchingKeys(name, 0x81F | 0xC00000, texts, keys);
        if (keys.GetSize() == 0)
            return false;
        key = *keys[0];
        return true;
    };
    std::string error;
    ASSERT_TRUE(BuildPilotProcedures("sid KAAA DEP2\n  rwy 09\n    leg IF PW1\n    leg TF KEEP\n", *set,
                                     resolve, error))
        << error;

    // Renamed and moved.
    m_boxes.Clear();
    point->SetIdent("PW9");
    point->SetPosition(CDbLatLon(41.5 * kDeg), CDbLatLon(-73.5 * kDeg));
    // It is the set's one waypoint, so its index is 0 both before and after the new name.
    EXPECT_EQ(StoreEditedPoint(*set, 241, 0, *point), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());

    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(244, 0, copy));
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
    ASSERT_NE(route, nullptr);
    // Element 1 is the waypoint between KAAA and KBBB. Its position is checked as well, since a
    // new name with the old latitude of 41.0 would be half an update.
    EXPECT_EQ(route->GetElementAt(1)->GetID(), "PW9");
    EXPECT_NEAR(route->GetElementAt(1)->GetLat().GetRadians() / kDeg, 41.5, 1e-4);

    CBaseDatabase* sidRefs = nullptr;
    ASSERT_TRUE(set->FindDatabase(246, sidRefs));
    const auto* slots = dynamic_cast<const CPilotRefDB*>(sidRefs);
    ASSERT_NE(slots, nullptr);
    std::vector<std::string> ids;
    for (int i = 1; i < slots->GetSlotCount(); ++i)
        if (const CPilotRefDBRec* slot = slots->GetSlot(i); slot && !slot->IsFree())
            ids.push_back(slot->GetID());
    std::sort(ids.begin(), ids.end());
    // The exact list shows that PW9 took the place of PW1 in the SID's points, with no slot left
    // over under the old name and the two navigation points kept.
    EXPECT_EQ(ids, (std::vector<std::string>{"KAAA", "KEEP", "PW9"}));
}

}  // namespace
