#pragma once

#include <cstdint>
#include <string>

class CBaseDatabase;
class CDbLatLon;
class CDatabaseSet;
class CJepUpdateList;

// What the pilot set asks of its runway and procedure members and their
// reference databases beyond CBaseDatabase. Each call checks the member's
// class and does nothing for another.
namespace PilotMembers {
// Builds the free chain of an empty reference database.
void InitEmptyRef(CBaseDatabase& refs);
// Procedure records take their point copies from the reference database.
void AttachRefImages(CBaseDatabase& procs, const CBaseDatabase& refs);
// A stepdown fix's pilot waypoint (name, position, the previous fix as its
// reference) added to the set: its index, -2 when the name is in use,
// another negative value when it cannot be added.
int AddStepdownWaypoint(CDatabaseSet& set, const std::string& name, const CDbLatLon& lat,
                        const CDbLatLon& lon, const std::string& refIdent, const CDbLatLon& refLat,
                        const CDbLatLon& refLon, std::uint8_t refType);
// Approaches of an older format for system types 3 and 4: final approach
// angles, stepdown waypoints, EOA legs as TF legs, and (removeAdvancedLegs)
// facility continuations into the procedure headers.
void ConvertApproaches(CBaseDatabase& approaches, CDatabaseSet& set, bool removeAdvancedLegs);
// Update items of runways, approaches, SIDs and STARs.
void AddReportLines(CBaseDatabase& member, CDatabaseSet& set, CJepUpdateList& list);
}  // namespace PilotMembers
