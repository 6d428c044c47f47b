#pragma once

#include "DATABASE/COMMON/AirportDB.h"

class CPilotAptRefDB;

// The pilot set's airports (file AIRPORT, type 226): at most 100; in types
// 2 and 3 the records carry links into the airport reference file.
class CPilotAirportDB : public CAirportDB {
    DECLARE_DYNCREATE(CPilotAirportDB)
public:
    static constexpr int kMaxAirports = 100;

    CPilotAirportDB();
    // -3 full, -2 identifier used, -1 failure, else the insertion index.
    int AddRecord(const CBaseDBRec& rec) override;
    // Identifier test (mask 0x81F), then the reference points.
    void CheckIdentsAgainstNavDB() override;
    void CheckAgainstNavDB() { CheckIdentsAgainstNavDB(); }

    // Images from the reference file after loading.
    virtual bool ResolveRefLinks(const CPilotAptRefDB& refs);
    // Images into the reference file before writing; false, nothing
    // changed, when they do not fit.
    virtual bool StoreRefImages(CPilotAptRefDB& refs);

protected:
    int GetLoadLimit() const override { return kMaxAirports; }
};
