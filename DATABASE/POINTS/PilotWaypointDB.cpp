/*
 * Holds the pilot's own waypoints on top of the general waypoint database, adding a size limit
 * tied to the reference file and handing the moves of reference images to shared point functions,
 * which run after loading and before writing.
 */
#include "DATABASE/POINTS/PilotWaypointDB.h"

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "DATABASE/POINTS/PointRefImages.h"

IMPLEMENT_DYNCREATE(CPilotWaypointDB, CWaypointDB)

CPilotWaypointDB::CPilotWaypointDB()
{
    SetTypeName("Pilot Waypoint");
    SetDBType(241);
    m_nKind = kindPilot;
}

int CPilotWaypointDB::AddRecord(const CBaseDBRec& rec)
{
    // Two images per waypoint at most: the reference file must hold them all.
    const auto* point = dynamic_cast<const CUserPointRec*>(&rec);
    // A link whose type word is 0 is unused and needs no slot. At the limit, 200 waypoints with
    // two links each fill exactly the 400 slots.
    const int newLinks =
        point ? (GetBE16(point->GetRefLink1()) != 0) + (GetBE16(point->GetRefLink2()) != 0) : 0;
    const bool full =
        GetRecordCount() >= kMaxWaypoints || CountRefLinks() + newLinks > CPilotWptRefDB::kRecords - 1;
    return AddSorted(rec, full, kPilotPointMask);
}

void CPilotWaypointDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(kNavPointMask);
    CheckReferences(true);
}

bool CPilotWaypointDB::ResolveRefLinks(const CPilotWptRefDB& refs)
{
    return ResolvePointRefLinks(*this, refs);
}

bool CPilotWaypointDB::StoreRefImages(CPilotWptRefDB& refs)
{
    return StorePointRefImages(*this, refs);
}
