#include "DATABASE/SETS/PilotMembers.h"

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"

#if __has_include("DATABASE/POINTS/PilotRefDB.h") && __has_include("DATABASE/PROCEDURES/PilotApproachDB.h")
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSSADB.h"
#define MDN_HAVE_PILOT_PROCEDURES 1
#endif

namespace PilotMembers {

void InitEmptyRef(CBaseDatabase& refs)
{
    if (auto* points = dynamic_cast<CPilotWptRefDB*>(&refs)) {
        points->Reset();
        return;
    }
#ifdef MDN_HAVE_PILOT_PROCEDURES
    if (auto* procs = dynamic_cast<CPilotRefDB*>(&refs))
        procs->Format();
#endif
}

#ifdef MDN_HAVE_PILOT_PROCEDURES
void AttachRefImages(CBaseDatabase& procs, const CBaseDatabase& refs)
{
    auto* db = dynamic_cast<CPilotSSADB*>(&procs);
    const auto* images = dynamic_cast<const CPilotRefDB*>(&refs);
    if (db && images)
        db->AttachReferenceImages(*images);
}

void ConvertApproaches(CBaseDatabase& approaches, CDatabaseSet&, bool removeAdvancedLegs)
{
    auto* db = dynamic_cast<CPilotApproachDB*>(&approaches);
    if (!db)
        return;
    db->ComputeFinalApproachAngles();
    db->MarkEndOfApproachLegs();
    if (removeAdvancedLegs)
        db->RemoveAdvancedLegs();
}

void AddReportLines(CBaseDatabase& member, CDatabaseSet& set, CJepUpdateList& list)
{
    if (auto* runways = dynamic_cast<CPilotRunwayDB*>(&member))
        runways->ListUpdateReport(list);
    else if (auto* procs = dynamic_cast<CPilotSSADB*>(&member))
        procs->ListUpdateReport(&set, list);
}
#else
void AttachRefImages(CBaseDatabase&, const CBaseDatabase&) {}
void ConvertApproaches(CBaseDatabase&, CDatabaseSet&, bool) {}
void AddReportLines(CBaseDatabase&, CDatabaseSet&, CJepUpdateList&) {}
#endif

}  // namespace PilotMembers
