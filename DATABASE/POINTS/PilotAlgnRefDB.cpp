/*
 * Stores reference images of alignment points, reusing the waypoint reference database with its
 * own type, size and record class.
 */
#include "DATABASE/POINTS/PilotAlgnRefDB.h"

#include "DATABASE/POINTS/PilotAlgnRefDBRec.h"

IMPLEMENT_DYNCREATE(CPilotAlgnRefDB, CPilotWptRefDB)

CPilotAlgnRefDB::CPilotAlgnRefDB() : CPilotWptRefDB("Pilot Alignment Reference", 502, kRecords)
{
    Reset();
}

void CPilotAlgnRefDB::AllocateRecords()
{
    AllocateRecordsOf<CPilotAlgnRefDBRec>();
}
