/*
 * Sets up the company waypoint database; inserts go through the inherited sorted insert, and the
 * data offset grows with the record count, not the capacity.
 */
#include "DATABASE/POINTS/CompanyWaypointDB.h"

IMPLEMENT_DYNCREATE(CCompanyWaypointDB, CWaypointDB)

CCompanyWaypointDB::CCompanyWaypointDB()
{
    SetTypeName("Company Waypoint");
    SetDBType(215);
    m_nKind = kindCompany;
}

int CCompanyWaypointDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() > kMaxWaypoints - 1, kCompanyPointMask);
}

int CCompanyWaypointDB::GetDataOffset() const
{
    return GetHeaderSize() + 16 + GetRecordCount() * GetRecordLength();
}
