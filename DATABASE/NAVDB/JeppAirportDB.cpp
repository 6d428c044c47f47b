#include "DATABASE/NAVDB/JeppAirportDB.h"

#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CJeppAirportDB, CAirportDB)

CJeppAirportDB::CJeppAirportDB()
{
    SetTypeName("Airport");
    SetDBType(2);
    m_nKind = kindNavigation;
}

void CJeppAirportDB::SerializeRecords(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                      int* cancel)
{
    if (ar.IsStoring())
        StoreRecords(ar);
    else
        LoadRecords(ar, fileProgress, cancel);
}
