/*
 * Sets up the pilot alignment database, passes inserts to the inherited sorted insert with a full
 * flag raised once kCapacity is reached, and leaves the exchange of reference images to helpers
 * that the pilot airport database uses too.
 */
#include "DATABASE/POINTS/PilotAlignmentDB.h"

#include "DATABASE/POINTS/PilotAlgnRefDB.h"
#include "DATABASE/POINTS/PointRefImages.h"

IMPLEMENT_DYNCREATE(CPilotAlignmentDB, CAlignmentDB)

CPilotAlignmentDB::CPilotAlignmentDB()
{
    SetTypeName("Pilot Alignment");
    SetDBType(242);
    m_nKind = kindPilot;
}

int CPilotAlignmentDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() >= kCapacity, kPilotPointMask);
}

void CPilotAlignmentDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(kNavPointMask);
    CheckReferences(false);
}

bool CPilotAlignmentDB::ResolveRefLinks(const CPilotAlgnRefDB& refs)
{
    return ResolvePointRefLinks(*this, refs);
}

bool CPilotAlignmentDB::StoreRefImages(CPilotAlgnRefDB& refs)
{
    return StorePointRefImages(*this, refs);
}
