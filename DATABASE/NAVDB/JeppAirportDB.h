#pragma once

#include "DATABASE/COMMON/AirportDB.h"

// The airports of one region (file kind AIR): the airport database of the
// navigation kind, read with progress and cancel.
class CJeppAirportDB : public CAirportDB {
    DECLARE_DYNCREATE(CJeppAirportDB)
public:
    CJeppAirportDB();
    // Loading: the 13-byte records in one block, progress and the cancel flag
    // every 80 records, then 100. Storing: every record in its 13-byte form.
    void SerializeRecords(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                          StatusStrFn status, int* cancel) override;
};
