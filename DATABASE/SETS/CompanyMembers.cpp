/*
 * Lets a caller that holds only a CBaseDatabase reference use operations of the concrete route,
 * waypoint and airport classes. The calls that take a database cast it to the concrete class and
 * forward when the cast succeeds; a member of another class gets a neutral answer, not an error.
 * The route and waypoint parts are compiled in only when their headers are found. Otherwise stubs
 * with the same signatures answer as a failed cast would, so callers need no conditional code.
 */
#include "DATABASE/SETS/CompanyMembers.h"

#include <algorithm>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"

#if __has_include("DATABASE/ROUTES/CompRouteDB.h")
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
// Hangs on CompRouteDB.h alone: a tree with that header but without CompRouteDBRec.h does not
// compile.
#define MDN_HAVE_ROUTES 1
#endif
#if __has_include("DATABASE/POINTS/WaypointDB.h")
#include "DATABASE/POINTS/WaypointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#define MDN_HAVE_WAYPOINTS 1
#endif

namespace CompanyMembers {

#ifdef MDN_HAVE_ROUTES
namespace {
// The pointer form of dynamic_cast gives null for another class, where the reference form would
// throw. The functions below rely on that null. Ownership stays with the caller.
CCompRouteDB* Routes(CBaseDatabase& db)
{
    return dynamic_cast<CCompRouteDB*>(&db);
}
const CCompRouteDB* Routes(const CBaseDatabase& db)
{
    return dynamic_cast<const CCompRouteDB*>(&db);
}
}  // namespace

void SetRouteBudget(CBaseDatabase& routes, int bytes, int systemType)
{
    if (CCompRouteDB* db = Routes(routes))
        db->SetMemorySize(bytes, systemType);
}

int GetRouteBudget(const CBaseDatabase& routes)
{
    const CCompRouteDB* db = Routes(routes);
    return db ? db->GetMemorySize() : 0;
}

int GetFreeRouteElements(const CBaseDatabase& routes)
{
    const CCompRouteDB* db = Routes(routes);
    return db ? db->GetFreeElementCount() : 0;
}

void SetRouteElementSystemType(int systemType)
{
    // Goes to a static function of the class, so no database is passed and the setting is not tied
    // to one.
    CCompRouteDB::SetRouteSystemType(systemType);
}

bool LinkRoutes(CBaseDatabase& routes, CDatabaseSet& set)
{
    CCompRouteDB* db = Routes(routes);
    // Another class has no chains to link, which counts as success; false can come only from
    // LinkElements itself.
    return !db || db->LinkElements(&set);
}

int RoutesLeftOut(const CBaseDatabase& routes)
{
    const CCompRouteDB* db = Routes(routes);
    return db ? db->GetRoutesLeftOut() : 0;
}

bool DistributeRoutes(CBaseDatabase& routes, CDatabaseSet& set)
{
    CCompRouteDB* db = Routes(routes);
    return !db || db->DistributeElements(&set);
}

void CheckRoutes(CBaseDatabase& routes)
{
    if (CCompRouteDB* db = Routes(routes))
        db->CheckAgainstNavDB();
}

int CheckRoutesAgainst(CBaseDatabase& routes, const CBaseDatabase& saved,
                       const std::vector<std::uint64_t>& checked, std::vector<std::string> changed)
{
    CCompRouteDB* db = Routes(routes);
    if (!db)
        return 0;
    // Only with a second route database are the checked states and changed names used. Without one
    // they are ignored, the full check runs and the answer is the whole record count.
    if (const CCompRouteDB* twin = Routes(saved))
        return db->CheckAgainstNavDB(*twin, checked, std::move(changed));
    db->CheckAgainstNavDB();
    return db->GetRecordCount();
}

std::vector<std::uint64_t> TakeCheckedRouteStates(CBaseDatabase& routes)
{
    CCompRouteDB* db = Routes(routes);
    if (!db)
        return {};
    std::vector<std::uint64_t> states = db->TakeCheckedStates();
    // Puts the states in ascending order, whatever order they were taken in. Equal states stay in
    // the list as often as they came.
    std::sort(states.begin(), states.end());
    return states;
}

void AddRouteReportLines(CBaseDatabase& routes, CJepUpdateList& list)
{
    if (CCompRouteDB* db = Routes(routes))
        db->AddUpdateReportLines(list);
}

std::unique_ptr<CBaseDBRec> NewRouteRecord(CBaseDatabase& routes)
{
    CCompRouteDB* db = Routes(routes);
    // Hands sole ownership over to a pointer of the base type, so the caller needs no route record
    // class. The record is then deleted through CBaseDBRec.
    return db ? std::unique_ptr<CBaseDBRec>(db->CreateRecord().release()) : nullptr;
}

int RefreshAirportElements(CBaseDatabase& routes, const std::string& id, int recordIndex)
{
    CCompRouteDB* db = Routes(routes);
    // Another class answers -1 here, not the 0 that the counts above give.
    return db ? db->RefreshAirportElements(id, recordIndex) : -1;
}

bool FindRoutesUsingIdent(const CBaseDatabase& routes, const std::string& id, CStringArray& names)
{
    const CCompRouteDB* db = Routes(routes);
    // For another class the search is not reached, so names stays as the caller passed it.
    return db && db->FindRoutesUsingIdent(id, names);
}
#else
// A function added to the route part needs its stub here too, or builds without the route headers
// fail to link.
void SetRouteBudget(CBaseDatabase&, int, int) {}
int GetRouteBudget(const CBaseDatabase&)
{
    return 0;
}
int GetFreeRouteElements(const CBaseDatabase&)
{
    return 0;
}
void SetRouteElementSystemType(int) {}
bool LinkRoutes(CBaseDatabase&, CDatabaseSet&)
{
    return true;
}
int RoutesLeftOut(const CBaseDatabase&)
{
    return 0;
}
bool DistributeRoutes(CBaseDatabase&, CDatabaseSet&)
{
    return true;
}
void CheckRoutes(CBaseDatabase&) {}
int CheckRoutesAgainst(CBaseDatabase&, const CBaseDatabase&, const std::vector<std::uint64_t>&,
                       std::vector<std::string>)
{
    return 0;
}
std::vector<std::uint64_t> TakeCheckedRouteStates(CBaseDatabase&)
{
    return {};
}
void AddRouteReportLines(CBaseDatabase&, CJepUpdateList&) {}
std::unique_ptr<CBaseDBRec> NewRouteRecord(CBaseDatabase&)
{
    return nullptr;
}
int RefreshAirportElements(CBaseDatabase&, const std::string&, int)
{
    return -1;
}
bool FindRoutesUsingIdent(const CBaseDatabase&, const std::string&, CStringArray&)
{
    return false;
}
#endif

#ifdef MDN_HAVE_WAYPOINTS
void CheckPointIdents(CBaseDatabase& points, std::vector<char>* inNav)
{
    if (auto* waypoints = dynamic_cast<CWaypointDB*>(&points)) {
        if (inNav)
            waypoints->CheckIdentsKnowing(*inNav);
        else
            waypoints->CheckIdentsAgainstNavDB();
    } else if (auto* airports = dynamic_cast<CAirportDB*>(&points)) {
        if (inNav)
            airports->CheckIdentsKnowing(*inNav);
        else
            airports->CheckIdentsAgainstNavDB();
    } else if (inNav) {
        // A class with no identifier test must not leave the caller's old entries standing, since
        // they would read as an answer.
        inNav->clear();
    }
}

void AddPointReportLines(CBaseDatabase& points, CJepUpdateList& list)
{
    if (auto* waypoints = dynamic_cast<CWaypointDB*>(&points))
        waypoints->ListUpdateReport(list);
    else if (auto* airports = dynamic_cast<CAirportDB*>(&points))
        airports->ListUpdateReport(list);
}

std::unique_ptr<CBaseDBRec> NewWaypointRecord(CBaseDatabase& waypoints)
{
    auto* db = dynamic_cast<CWaypointDB*>(&waypoints);
    if (!db)
        return nullptr;
    // This CreateRecord fills the pointer it is given. If it stays empty, the release yields null,
    // the same answer as for another class.
    std::unique_ptr<CWaypointRec> rec;
    db->CreateRecord(rec);
    return std::unique_ptr<CBaseDBRec>(rec.release());
}
#else
void CheckPointIdents(CBaseDatabase&, std::vector<char>* inNav)
{
    if (inNav)
        inNav->clear();
}
void AddPointReportLines(CBaseDatabase&, CJepUpdateList&) {}
std::unique_ptr<CBaseDBRec> NewWaypointRecord(CBaseDatabase&)
{
    return nullptr;
}
#endif

}  // namespace CompanyMembers
