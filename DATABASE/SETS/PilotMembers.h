#pragma once

class CBaseDatabase;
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
// Approaches of an older format for system types 3 and 4.
void ConvertApproaches(CBaseDatabase& approaches, CDatabaseSet& set, bool removeAdvancedLegs);
// Update items of runways, approaches, SIDs and STARs.
void AddReportLines(CBaseDatabase& member, CDatabaseSet& set, CJepUpdateList& list);
}  // namespace PilotMembers
