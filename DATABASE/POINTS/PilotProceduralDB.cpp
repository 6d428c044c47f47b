/*
 * Maps a reference slot of the owning set to the key of the point it names.
 */
#include "DATABASE/POINTS/PilotProceduralDB.h"

#include "DATABASE/POINTS/PilotRefDBRec.h"
#include "DATABASE/POINTS/PilotRefLookup.h"

IMPLEMENT_DYNAMIC(CPilotProceduralDB, CJeppProceduralDB)

CPilotProceduralDB::CPilotProceduralDB()
{
    SetHeaderSize(16);
    SetMaxRecords(100);
}

CVkrDatabaseKey CPilotProceduralDB::FindNavProcedureKey(std::uint16_t refDB, int slot,
                                                        std::uint32_t mask) const
{
    const CPilotRefDBRec* ref = FindReferenceSlot(GetDatabaseSet(), refDB, slot);
    // A freed slot still holds its former identifier, so without the IsFree test a deleted
    // reference could yield a key.
    if (!ref || ref->IsFree()) {
        CVkrDatabaseKey none;
        none.SetNull();
        return none;
    }
    return FindPointKeyOfReference(GetDatabaseSet(), *ref, mask, 0, false);
}
