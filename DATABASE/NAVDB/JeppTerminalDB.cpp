/*
 * Loads terminal waypoints with the enroute loader, instantiated for terminal records, once the
 * base class has read its own part of the archive.
 */
#include "DATABASE/NAVDB/JeppTerminalDB.h"

IMPLEMENT_DYNCREATE(CJeppTerminalDB, CJeppEnrouteDB)

CJeppTerminalDB::CJeppTerminalDB() : CJeppEnrouteDB("Terminal Waypoint", 5) {}

void CJeppTerminalDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                  int* cancel)
{
    if (ar.IsStoring())
        return;
    CBaseDatabase::Serialize(ar);
    LoadRecords<CJeppTerminalRec>(ar, fileProgress, cancel);
}

CBaseDBRec* CJeppTerminalDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    if (const auto* p = dynamic_cast<const CJeppTerminalRec*>(&rec))
        return new CJeppTerminalRec(*p);
    // A record of another type is copied by the enroute database.
    return CJeppEnrouteDB::NewRecordCopy(rec);
}
