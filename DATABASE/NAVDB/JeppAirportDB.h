#pragma once

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/FRAMEWORK/NearestCandidates.h"

// The airports of one region (file kind AIR): the airport database of the
// navigation kind, read with progress and cancel.
class CJeppAirportDB : public CAirportDB, public INearestCandidates {
    DECLARE_DYNCREATE(CJeppAirportDB)
public:
    CJeppAirportDB();
    // Loading: the 13-byte records in one block, progress and the cancel flag
    // every 80 records, then 100. Storing: every record in its 13-byte form.
    void SerializeRecords(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                          StatusStrFn status, int* cancel) override;

    // The nearest list in two steps, as ListNearest answers it.
    double NearestBound(double lat, double lon) const override;
    bool NearestCandidates(double lat, double lon, int n, double limit,
                           std::vector<std::pair<int, double>>& out) const override;
    bool NearestUpperBounds(double lat, double lon, int n, double limit,
                            std::vector<double>& out) const override;
    CVkrDatabaseKey NearestKey(const CVkrDatabaseKey& keyTemplate, int index) const override;

private:
    // The grid of the nearest lists, reading the stored bytes while they
    // are the records' form.
    CPointGrid& NearestGrid() const;
};
