#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/StringArray.h"

class CBaseDatabase;
class CBaseDBRec;
class CDatabaseSet;
class CJepUpdateList;

// What the company set asks of its route, element, airport and waypoint
// members beyond CBaseDatabase. Each call checks the member's class and
// does nothing (or answers 0) for another.
namespace CompanyMembers {
// The byte budget of the route database and its element limit.
void SetRouteBudget(CBaseDatabase& routes, int bytes, int systemType);
int GetRouteBudget(const CBaseDatabase& routes);
int GetFreeRouteElements(const CBaseDatabase& routes);
// The system type route elements are read and written in.
void SetRouteElementSystemType(int systemType);
// Rebuilds the routes' element chains from the element databases after a
// load; false when a chain is broken.
bool LinkRoutes(CBaseDatabase& routes, CDatabaseSet& set);
// The routes the last LinkRoutes left out (their chains broke); 0 for another member.
int RoutesLeftOut(const CBaseDatabase& routes);
// Writes the routes' elements into the element databases before a save.
bool DistributeRoutes(CBaseDatabase& routes, CDatabaseSet& set);
// Marks what the loaded navigation database no longer supports.
void CheckRoutes(CBaseDatabase& routes);
// The deferred check of routes read back from files saved from the routes
// of saved (CompRouteDB.h); how many were checked. Every route is checked
// when saved holds no routes or another count of them.
int CheckRoutesAgainst(CBaseDatabase& routes, const CBaseDatabase& saved,
                       const std::vector<std::uint64_t>& checked, std::vector<std::string> changed);
// The states the routes' last check left them in, sorted, taken from the
// routes (empty for another class).
std::vector<std::uint64_t> TakeCheckedRouteStates(CBaseDatabase& routes);
// The identifier test of company airports or waypoints; with inNav told
// and telling what is known of their identifiers (CSortedPointDB::CheckIdents).
void CheckPointIdents(CBaseDatabase& points, std::vector<char>* inNav = nullptr);
// Appends the update items of routes and of points.
void AddRouteReportLines(CBaseDatabase& routes, CJepUpdateList& list);
void AddPointReportLines(CBaseDatabase& points, CJepUpdateList& list);
// New empty records of the member's kind (null for another class).
std::unique_ptr<CBaseDBRec> NewRouteRecord(CBaseDatabase& routes);
std::unique_ptr<CBaseDBRec> NewWaypointRecord(CBaseDatabase& waypoints);
int RefreshAirportElements(CBaseDatabase& routes, const std::string& id, int recordIndex);
bool FindRoutesUsingIdent(const CBaseDatabase& routes, const std::string& id, CStringArray& names);
}  // namespace CompanyMembers
