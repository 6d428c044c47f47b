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
// 5,000 waypoints and 2,000 routes of 57,999 elements together. False with
// the reason.
inline bool WriteBenchCompanySet(CJeppesenDBSet& nav, int systemType, const std::string& folder,
                                 std::string& why)
{
    CCompanyDBSet set;
    set.SetSystemType(systemType);
    set.SetNavSet(&nav);
    if (set.eCreateNew(folder + ".unused") != 0) {
        why = "company set not made";
        return false;
    }
    int added = 0;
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
    for (int i = 0; i < routes.Routes().GetRecordCount(); ++i)
        if (const int r = set.AddRecord(CCompanyDBSet::typeRoute, *routes.Routes().GetRoute(i)); r < 0) {
            why = "route refused: " + std::to_string(r);
            return false;
        }
    std::filesystem::create_directories(folder);
    CCapturedErrLog log(1);
    if (!set.SaveSetToFolder(folder).Saved()) {
        why = "company set not saved: " + log.Text();
        return false;
    }
    return true;
}
