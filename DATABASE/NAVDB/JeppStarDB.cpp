/*
 * Reads the STAR member through the shared procedural file reader and leaves storing to
 * StoreInOwnGroup. Both load paths pass the same record kind and progress step; they differ only
 * in whether progress and cancel are handed on.
 */
#include "DATABASE/NAVDB/JeppStarDB.h"

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CJeppStarDB, CJeppProceduralDB)

CJeppStarDB::CJeppStarDB()
{
    SetTypeName("STAR");
}

CJeppStarDB::~CJeppStarDB()
{
    CBaseDatabase::RemoveAll();
}

void CJeppStarDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreInOwnGroup(ar);
        return;
    }
    ReadProceduralFile(ar, CProceduralDataRecord::kindSidStar, kProgressStep, nullptr, nullptr);
}

void CJeppStarDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                              int* cancel)
{
    ReadProceduralFile(ar, CProceduralDataRecord::kindSidStar, kProgressStep, fileProgress, cancel);
}
