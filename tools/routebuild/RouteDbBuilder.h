#pragma once

#include <memory>
#include <string>
#include <vector>

class CCompRouteDBRec;
class CDatabaseSet;
class CRouteFileSet;

// Routes from a readable description, resolved against a set (the route
// file set, which passes navigation questions on):
//
//   # comment
//   route NAME: KJFK SID:DEPT1/05/NOVEM DQO J80.ABC STAR:ARRV1//KEKEE APPR:ILS05/NOVEM KLAX
//
// Tokens: a point identifier (first match in the navigation points and the
// set's own points; IDENT/KIND picks the kind NAV, AIR, NDB, ENR, TER or ILS,
// IDENT@AREA the region), an airway AIRWAY.EXIT, SID:NAME[/RUNWAY[/TRANS]]
// of the route's first airport, STAR:NAME[/RUNWAY[/TRANS]] and
// APPR:IDENT[/TRANS] of its last airport ('_' for a blank in IDENT), GAP. A leading '*' marks a point to
// be overflown. A first airport is the origin, a last one the destination.
//
// Returns false with a message naming the line.
bool BuildRoutes(const std::string& text, CRouteFileSet& set, std::string& error);
// One route from the tokens of a line ("KJFK DQO J80.ABC KLAX").
std::unique_ptr<CCompRouteDBRec> BuildRoute(const std::string& name, const std::string& tokens,
                                            CRouteFileSet& set, std::string& error);

// Many routes for benchmarks: routeCount routes holding elementCount
// elements together, each a walk over the navigation points (VHF navaids,
// NDBs, enroute waypoints) of the set, in route order.
bool BuildManyRoutes(CRouteFileSet& set, int routeCount, int elementCount, unsigned seed, std::string& error);
