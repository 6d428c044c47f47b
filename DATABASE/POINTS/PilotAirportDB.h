#pragma once

#include "DATABASE/COMMON/AirportDB.h"

// The pilot set's airports (file AIRPORT, type 226): full at the capacity
// field (100); in types 2 and 3 the records carry reference links.
class CPilotAirportDB : public CAirportDB {
    DECLARE_DYNCREATE(CPilotAirportDB)
public:
    CPilotAirportDB();
    // -3 full, -2 identifier used, -1 failure, else the insertion index.
    int AddRecord(const CBaseDBRec& rec) override;
};
