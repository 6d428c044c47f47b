/*
 * Sets up the enroute waypoint database and leaves loading to TJeppPointDB. The default
 * constructor delegates to the protected one, through which a derived class can pass another name
 * and type but keeps the progress interval.
 */
#include "DATABASE/NAVDB/JeppEnrouteDB.h"

IMPLEMENT_DYNCREATE(CJeppEnrouteDB, CBaseDatabase)

namespace {
constexpr int kProgressInterval = 512;
}

CJeppEnrouteDB::CJeppEnrouteDB() : CJeppEnrouteDB("Enroute Waypoint", 4) {}

CJeppEnrouteDB::CJeppEnrouteDB(const char* name, std::uint16_t type)
    : TJeppPointDB(name, type, kProgressInterval, false)
{
}

void CJeppEnrouteDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                                 StatusStrFn status, int* cancel)
{
    TJeppPointDB::ReadArchive(ar, fileProgress, totalProgress, status, cancel);
}
