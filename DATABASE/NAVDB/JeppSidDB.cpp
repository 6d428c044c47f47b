/*
 * Loads and stores SID procedure files through the shared procedural reader and writer, with both
 * load paths asking for the same record kind and progress step.
 */
#include "DATABASE/NAVDB/JeppSidDB.h"

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CJeppSidDB, CJeppProceduralDB)

CJeppSidDB::CJeppSidDB()
{
    SetTypeName("SID");
}

CJeppSidDB::~CJeppSidDB()
{
    // The qualified name bypasses virtual dispatch, so the CBaseDatabase version runs.
    CBaseDatabase::RemoveAll();
}

void CJeppSidDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreInOwnGroup(ar);
        return;
    }
    ReadProceduralFile(ar, CProceduralDataRecord::kindSidStar, kProgressStep, nullptr, nullptr);
}

void CJeppSidDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                             int* cancel)
{
    ReadProceduralFile(ar, CProceduralDataRecord::kindSidStar, kProgressStep, fileProgress, cancel);
}
