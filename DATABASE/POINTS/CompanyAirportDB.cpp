/*
 * Sets up the company airport database and passes inserts to the inherited sorted insert, with a
 * flag telling whether 5000 records are already held.
 */
#include "DATABASE/POINTS/CompanyAirportDB.h"

IMPLEMENT_DYNCREATE(CCompanyAirportDB, CAirportDB)

CCompanyAirportDB::CCompanyAirportDB()
{
    SetTypeName("Company Airport");
    SetDBType(178);
    m_nKind = kindCompany;
}

int CCompanyAirportDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() > kMaxAirports - 1, kCompanyPointMask);
}

int CCompanyAirportDB::GetDataOffset() const
{
    return GetHeaderSize() + 16 + GetRecordCount() * GetRecordLength();
}
