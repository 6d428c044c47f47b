/*
 * An airport database of the navigation kind that loads or stores its records depending on the
 * archive's direction and answers nearest queries through a point grid. The grid is handed this
 * database as its record source on each query and is used only from CPointGrid::kMinRecords
 * records on, while NearestKey turns a record index into a full key.
 */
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

CPointGrid& CJeppAirportDB::NearestGrid() const
{
    return m_grid;
}

double CJeppAirportDB::NearestBound(double lat, double lon) const
{
    return GetRecordCount() < CPointGrid::kMinRecords ? 0.0 : NearestGrid().NearestBound(*this, lat, lon);
}

bool CJeppAirportDB::NearestCandidates(double lat, double lon, int n, double limit,
                                       std::vector<std::pair<int, double>>& out) const
{
    // The count test comes first, so a small database answers false without touching the grid and
    // leaves out as it was.
    return GetRecordCount() >= CPointGrid::kMinRecords &&
           NearestGrid().Candidates(*this, lat, lon, n, limit, nullptr, out);
}

bool CJeppAirportDB::NearestUpperBounds(double lat, double lon, int n, double limit,
                                        std::vector<double>& out) const
{
    return GetRecordCount() >= CPointGrid::kMinRecords &&
           NearestGrid().UpperBounds(*this, lat, lon, n, limit, nullptr, out);
}

CVkrDatabaseKey CJeppAirportDB::NearestKey(const CVkrDatabaseKey& keyTemplate, int index) const
{
    CVkrDatabaseKey key = keyTemplate;
    key.m_nKind = m_nKind;
    key.m_nPart[1] = index;
    return key;
}
