#pragma once

#include "DATABASE/POINTS/WaypointDB.h"

// The company set's waypoints (file WPT, type 215): up to 5000 records in
// the 12-byte form; a stored file carries its record count in the capacity
// field, which reads 200 until a file is loaded and 5000 after.
class CCompanyWaypointDB : public CWaypointDB {
    DECLARE_DYNCREATE(CCompanyWaypointDB)
public:
    static constexpr int kMaxWaypoints = 5000;

    CCompanyWaypointDB();
    // -3 full, -2 identifier used, -1 failure, else the insertion index.
    int AddRecord(const CBaseDBRec& rec) override;
    // Header length + 16 + the records.
    int GetDataOffset() const override;

protected:
    int GetLoadLimit() const override { return kMaxWaypoints; }
};
