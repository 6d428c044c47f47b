/*
 * Sets up the pilot airport database, passes inserts to the inherited sorted insert with a full
 * flag raised from 100 records on, and leaves the exchange of reference images to helpers that the
 * pilot alignment database uses too.
 */
#include "DATABASE/POINTS/PilotAirportDB.h"

#include "DATABASE/POINTS/PilotAptRefDB.h"
#include "DATABASE/POINTS/PointRefImages.h"

IMPLEMENT_DYNCREATE(CPilotAirportDB, CAirportDB)

CPilotAirportDB::CPilotAirportDB()
{
    SetTypeName("Pilot Airport");
    SetDBType(226);
    m_nKind = kindPilot;
}

int CPilotAirportDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() >= kMaxAirports, kPilotPointMask);
}

void CPilotAirportDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(kNavPointMask);
    CheckReferences(false);
}

bool CPilotAirportDB::ResolveRefLinks(const CPilotAptRefDB& refs)
{
    return ResolvePointRefLinks(*this, refs);
}

bool CPilotAirportDB::StoreRefImages(CPilotAptRefDB& refs)
{
    return StorePointRefImages(*this, refs);
}
