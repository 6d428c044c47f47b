#include "DATABASE/POINTS/PilotAirportDB.h"

IMPLEMENT_DYNCREATE(CPilotAirportDB, CAirportDB)

CPilotAirportDB::CPilotAirportDB()
{
    SetTypeName("Pilot Airport");
    SetDBType(226);
    m_nKind = kindPilot;
}

int CPilotAirportDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() >= GetMaxRecords(), kPilotPointMask);
}
