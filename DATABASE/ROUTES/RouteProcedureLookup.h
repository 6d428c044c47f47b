#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

class CDatabaseSet;
class CProceduralSegment;
class CPDRProcedure;
class CRouteElListRec;
class CRouteRefDBRec;

// Lookups of a procedure element (SID, STAR, approach) by name, shared by
// its bodies. Keys are built step by step through the set's GetProceduralKey.

// Route-type characters that follow a segment name in a segment lookup.
constexpr char kSegRunway = '\x00';
constexpr char kSegRunwayAlt = '\x10';
constexpr char kSegRunwayLast = '\x0F';
constexpr char kSegEnroute = '\x60';
constexpr char kSegApproachTrans = '\x80';
constexpr char kSegMissed = '\x90';

// Why a procedure key could not be built.
enum class ProcLookup { found, noDatabase, noAirportRecord, noProcedure };

// Parts 0 to 2 of the procedure called name at the airport of entryKey in
// the member of navType; null when a step finds nothing (why says which).
CVkrDatabaseKey BuildProcedureKey(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                                  const std::string& name, ProcLookup* why = nullptr);
// The procedure called name at the airport a route reference names (an
// origin or destination), found again in set; null when the airport or the
// procedure is gone.
CVkrDatabaseKey FindReferencedProcedure(CDatabaseSet* set, std::uint16_t navType,
                                        const CRouteRefDBRec& reference, const std::string& name);
// The procedure-level key (parts 3 and 4 cleared) with a segment looked up
// by name plus route-type character (empty name and no character: the
// first common segment); null when none.
CVkrDatabaseKey FindSegment(CDatabaseSet* set, const CVkrDatabaseKey& procKey, const std::string& name,
                            char routeType);
CVkrDatabaseKey FindCommonSegment(CDatabaseSet* set, const CVkrDatabaseKey& procKey);
// The segment a key names; null when it names none.
CProceduralSegment* SegmentOf(CDatabaseSet* set, const CVkrDatabaseKey& segKey);
CPDRProcedure* ProcedureOf(CDatabaseSet* set, const CVkrDatabaseKey& procKey);
// Legs of a segment (0 for a null key).
int SegmentLegCount(CDatabaseSet* set, const CVkrDatabaseKey& segKey);
// The segment's legs as child rows of row; false when the key names no segment.
bool AddSegmentRows(CDatabaseSet* set, const CVkrDatabaseKey& segKey, CRouteElListRec& row);
// Procedure-level copy of a key (parts 3 and 4 cleared).
CVkrDatabaseKey ProcedureLevel(const CVkrDatabaseKey& key);
