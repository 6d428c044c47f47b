#pragma once

#include "DATABASE/COMMON/AirportDB.h"

// The company set's airports (file AIRPORT, type 178): up to 5000 records
// whatever the capacity field says; a stored file carries its record count
// in the capacity field.
class CCompanyAirportDB : public CAirportDB {
    DECLARE_DYNCREATE(CCompanyAirportDB)
public:
    static constexpr int kMaxAirports = 5000;

    CCompanyAirportDB();
    // -3 full, -2 identifier used, -1 failure, else the insertion index.
    int AddRecord(const CBaseDBRec& rec) override;
    // Header length + 16 + the records.
    int GetDataOffset() const override;

protected:
    int GetLoadLimit() const override { return kMaxAirports; }
};
