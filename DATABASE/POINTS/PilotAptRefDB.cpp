/*
 * Stores reference images of airports, reusing the waypoint reference database with its own type,
 * size and record class.
 */
#include "DATABASE/POINTS/PilotAptRefDB.h"

#include "DATABASE/POINTS/PilotAptRefDBRec.h"

IMPLEMENT_DYNCREATE(CPilotAptRefDB, CPilotWptRefDB)

CPilotAptRefDB::CPilotAptRefDB() : CPilotWptRefDB("Pilot Airport Reference", 503, kRecords)
{
    Reset();
}

void CPilotAptRefDB::AllocateRecords()
{
    AllocateRecordsOf<CPilotAptRefDBRec>();
}
