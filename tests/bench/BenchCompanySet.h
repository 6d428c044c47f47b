/*
 * Builds a company set in memory and leaves only its saved files behind. Waypoints go in first,
 * then routes generated over the navigation set are copied across from a separate route set. The
 * optional renaming step runs last, since it needs both the stored waypoint C0000 and the stored
 * routes. Any step that fails returns at once with its reason in why, before anything is saved to
 * folder.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "foundation/DbLatLon.h"
#include "support/TestEnv.h"

// Writes the benchmarks' company set over a navigation set into folder:
// 5,000 waypoints and 2,000 routes of 57,999 elements together. With
// namedByAll, the middle element of every route is the first company
// waypoint, C0000, in place of a navigation point. False with the reason.
inline bool WriteBenchCompanySet(CJeppesenDBSet& nav, int systemType, const std::string& folder,
                                 std::string& why, bool namedByAll = false)
{
    CCompanyDBSet set;
    set.SetSystemType(systemType);
    set.SetNavSet(&nav);
    if (set.eCreateNew(folder + ".unused") != 0) {
        why = "company set not made";
        return false;
    }
    int added = 0;
    // Only accepted waypoints count towards 5000. A refused one uses up its number, and the limit
    // of 20000 ends the loop if too many are refused.
    for (int i = 0; added < 5000 && i < 20000; ++i) {
        std::unique_ptr<CBaseDBRec> made;
        set.CreateWaypointRecord(made);
        auto* wpt = dynamic_cast<CWaypointRec*>(made.get());
        if (!wpt) {
            why = "no waypoint record";
            return false;
        }
        char id[8];
        std::snprintf(id, sizeof id, "C%04d", i);
        wpt->SetIdent(id);
        // A grid filled northwards in columns of 300, converted to radians: 0 lies at 30 N 120 W,
        // 299 at 59.9 N, and 300 starts the next column at 30 N 119.5 W.
        wpt->SetPosition(CDbLatLon((30 + (i % 300) * 0.1) * kBenchDeg),
                         CDbLatLon((-120 + (i / 300) * 0.5) * kBenchDeg));
        added += set.AddRecord(CCompanyDBSet::typeWaypoint, *wpt) >= 0 ? 1 : 0;
    }
    std::string error;
    CRouteFileSet routes(&nav, false, systemType);
    if (!BuildManyRoutes(routes, 2000, 57999, 1, error)) {
        why = "routes: " + error;
        return false;
    }
    // A negative result is a refusal, and one refused route fails the whole build.
    for (int i = 0; i < routes.Routes().GetRecordCount(); ++i)
        if (const int r = set.AddRecord(CCompanyDBSet::typeRoute, *routes.Routes().GetRoute(i)); r < 0) {
            why = "route refused: " + std::to_string(r);
            return false;
        }
    if (namedByAll) {
        CStringArray texts;
        CKeyList keys;
        CBaseDatabase* db = nullptr;
        set.ListMatchingKeys("C0000", 0x6000000, texts, keys);
        auto* companyRoutes =
            set.FindDatabase(CCompanyDBSet::typeRoute, db) ? dynamic_cast<CCompRouteDB*>(db) : nullptr;
        if (keys.GetSize() == 0 || !companyRoutes) {
            why = "no waypoint C0000 or no routes";
            return false;
        }
        for (int i = 0; i < companyRoutes->GetRecordCount(); ++i) {
            CCompRouteDBRec* route = companyRoutes->GetRoute(i);
            // The index is taken before the deletion, so the new element fills the gap and the
            // count is unchanged: of 29 elements, number 14 is replaced. Any other index returned
            // counts as failure.
            const int middle = route->GetElementCount() / 2;
            route->DeleteElement(middle);
            if (route->InsertElement(*keys[0], middle) != middle) {
                why = "C0000 not put into route " + std::to_string(i);
                return false;
            }
        }
    }
    std::filesystem::create_directories(folder);
    // Set up before the save so that its messages can go into why.
    CCapturedErrLog log(1);
    if (!set.SaveSetToFolder(folder).Saved()) {
        why = "company set not saved: " + log.Text();
        return false;
    }
    return true;
}
