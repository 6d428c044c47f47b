/*
 * Prepares a pilot set whose references have gone out of date, for tests of the update report.
 * SetUp loads the old cycle into m_old and the new one into m_nav. MakeAndReopen then fills a set
 * with waypoints, a route and a SID against m_old, saves it and opens the folder against m_nav,
 * switching m_state along with it. Items and Waypoint turn lists and records into values a test
 * can compare.
 */
#pragma once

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
#include "foundation/DbLatLon.h"
#include "support/TestEnv.h"

// The update report's walk on a pilot set made against one navigation
// database and opened against the next cycle, in which points moved
// (0.5 nm, 30 nm), vanished, changed area or changed type.

constexpr double kDeg = 0.017453292519943295;

// The VORs are named for what becomes of them in kNew; KEEP and the two airports stay as they are.
// The set built below does not refer to OTHER or NDBX.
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

    // The new cycle is loaded last, so m_state points to m_nav when a test starts.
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
        // The reference is taken from the first match; the identifiers used here occur once in
        // kOld.
        nav.ListMatchingKeys(ref, 0x81F, texts, keys);
        ASSERT_GT(keys.GetSize(), 0) << ref;
        CRefPoint point;
        ASSERT_TRUE(RefPointFromKey(nav, *keys.GetAt(0), point));
        std::unique_ptr<CBaseDBRec> made = set.NewWaypointRecord();
        auto* rec = dynamic_cast<CWaypointRec*>(made.get());
        ASSERT_NE(rec, nullptr);
        rec->SetIdent(id);
        // The waypoint's own position is the same for all of them and far from the points referred
        // to, so the update statuses must come from the reference.
        rec->SetPosition(CDbLatLon(35.0 * kDeg), CDbLatLon(-75.0 * kDeg));
        rec->SetReference(point);
        ASSERT_GE(set.AddRecord(241, *rec), 0) << id;
    }

    // The pilot set made against the old database, saved, and opened against
    // the new one.
    std::unique_ptr<CPilotDBSet> MakeAndReopen()
    {
        // The old database has to be the one in force while references are made; otherwise they
        // would already describe the new cycle.
        m_state.m_pNav = &m_old;
        auto made = std::make_unique<CPilotDBSet>();
        made->SetNavSet(&m_old);
        made->SetSystemType(3);
        made->SetSetKind(3);
        EXPECT_EQ(made->CreateEmptySet(m_dir.File("unused"), 3), 0);
        // NEWID refers to MOVED like WMOVE, so its reference can be updated, but its own
        // identifier is a navigation point in kNew. This gives the tests a repair that fails at
        // storing.
        const struct {
            const char* id;
            const char* ref;
        } points[] = {{"WMOVE", "MOVED"}, {"WFAR", "FAR"},   {"WGONE", "GONE"}, {"WAREA", "AREA"},
                      {"WTYPE", "TYPE"},  {"WKEEP", "KEEP"}, {"NEWID", "MOVED"}};
        for (const auto& p : points)
            AddWaypoint(*made, m_old, p.id, p.ref);
        // The route's elements are counted from 0: KAAA is 0 and MOVED is 1, the index the tests
        // read later.
        std::istringstream routes(std::string(80, '-') +
                                  "\nN R1 P Q KAAA MOVED FAR GONE AREA TYPE KEEP KBBB\n");
        EXPECT_EQ(ImportRoutes(routes, *made).added, 1);
        // A SID whose leg fixes moved, changed area and changed type.
        const auto resolve = [&made](const std::string& name, CVkrDatabaseKey& key) {
            // Names are looked up through the pilot set and the first key found is used; false
            // tells the builder that the name is unknown.
            CStringArray texts;
            CKeyList keys;
            made->ListMatchingKeys(name, 0x81F, texts, keys);
            if (keys.GetSize() == 0)
                return false;
            key = *keys[0];
            return true;
        };
        std::string error;
        EXPECT_TRUE(
            BuildPilotProcedures("sid KAAA DEP1\n  rwy 09\n    leg IF MOVED\n    leg TF AREA\n"
                                 "  common\n    leg TF TYPE\n    leg TF GONE\n    leg TF KEEP\n",
                                 *made, resolve, error))
            << error;
        const std::string folder = m_dir.File("pilot");
        EXPECT_TRUE(made->SaveSetToFolder(folder).Saved());

        // The switch comes before loading, so that the saved references meet the new cycle as the
        // set is opened.
        m_state.m_pNav = &m_nav;
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(folder), 0);
        // Boxes shown while building and loading are dropped, so a test sees just those of its own
        // actions.
        m_boxes.Clear();
        return set;
    }

    // Pairs column 2 of the report line, the identifier, with the item's status. Sorting makes the
    // result independent of the report's order and keeps duplicates, as when a route and a SID
    // both use MOVED.
    static std::vector<std::pair<std::string, int>> Items(const CJepUpdateList& list)
    {
        std::vector<std::pair<std::string, int>> items;
        for (int i = 0; i < list.GetCount(); ++i)
            items.emplace_back(SplitReportColumns(list.GetText(i)).at(2), list.GetAt(i)->status);
        std::sort(items.begin(), items.end());
        return items;
    }
    // The place in the ID list serves as the record index. The result points into the set, so
    // fetch it again after a repair or a store; it is null when the identifier is missing.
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
