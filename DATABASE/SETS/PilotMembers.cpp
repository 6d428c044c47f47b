/*
 * Lets code that holds only base-class references to a set and its databases reach operations that
 * just the pilot classes have. Each function finds the concrete class with dynamic_cast and
 * forwards to it; a failed cast ends in no action, or in -1 where an index is returned. Nothing is
 * kept between calls. Converting approaches leads back into the set, since each stepdown fix found
 * there is added as a waypoint record.
 */
#include "DATABASE/SETS/PilotMembers.h"

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSSADB.h"
#include "DATABASE/SETS/PilotDBSet.h"

namespace PilotMembers {

void InitEmptyRef(CBaseDatabase& refs)
{
    if (auto* points = dynamic_cast<CPilotWptRefDB*>(&refs))
        points->Reset();
    else if (auto* procs = dynamic_cast<CPilotRefDB*>(&refs))
        procs->Format();
}

void AttachRefImages(CBaseDatabase& procs, const CBaseDatabase& refs)
{
    auto* db = dynamic_cast<CPilotSSADB*>(&procs);
    const auto* images = dynamic_cast<const CPilotRefDB*>(&refs);
    // Both casts must succeed: with only one of the two databases of the expected class, nothing
    // is attached.
    if (db && images)
        db->AttachReferenceImages(*images);
}

int AddStepdownWaypoint(CDatabaseSet& set, const std::string& name, const CDbLatLon& lat,
                        const CDbLatLon& lon, const std::string& refIdent, const CDbLatLon& refLat,
                        const CDbLatLon& refLon, std::uint8_t refType)
{
    auto* pilot = dynamic_cast<CPilotDBSet*>(&set);
    std::unique_ptr<CBaseDBRec> rec = pilot ? pilot->NewWaypointRecord() : nullptr;
    auto* point = dynamic_cast<CUserPointRec*>(rec.get());
    // One test covers three failures: a set of another class, no record made, or a record that is
    // not a user point. A dynamic_cast of null gives null.
    if (!point)
        return -1;
    point->ClearRefLinks();
    point->SetReference(refIdent, refLat, refLon, 0.0, refType);
    point->SetIdent(name);
    point->SetPosition(lat, lon);
    return set.AddRecord(CPilotDBSet::typeWaypoint, *point);
}

void ConvertApproaches(CBaseDatabase& approaches, CDatabaseSet& set, bool removeAdvancedLegs)
{
    auto* db = dynamic_cast<CPilotApproachDB*>(&approaches);
    if (!db)
        return;
    db->ComputeFinalApproachAngles();
    // The callback holds the set by reference, so it must not be kept beyond the set's lifetime.
    // Its result, an index or a negative value, goes back to the approach database.
    db->CreateStepdownWaypoints([&set](const std::string& name, const CDbLatLon& lat, const CDbLatLon& lon,
                                       const std::string& refIdent, const CDbLatLon& refLat,
                                       const CDbLatLon& refLon, std::uint8_t refType) {
        return AddStepdownWaypoint(set, name, lat, lon, refIdent, refLat, refLon, refType);
    });
    db->MarkEndOfApproachLegs();
    if (removeAdvancedLegs)
        db->RemoveAdvancedLegs();
}

void AddReportLines(CBaseDatabase& member, CDatabaseSet& set, CJepUpdateList& list)
{
    // Procedures are given the set as well as the list; runways report from the list alone.
    if (auto* runways = dynamic_cast<CPilotRunwayDB*>(&member))
        runways->ListUpdateReport(list);
    else if (auto* procs = dynamic_cast<CPilotSSADB*>(&member))
        procs->ListUpdateReport(&set, list);
}

}  // namespace PilotMembers
