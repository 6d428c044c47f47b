#pragma once

#include <cstdint>
#include <functional>

#include "DATABASE/NAVDB/JeppProceduralDB.h"

// The approach file of the navigation database: one procedure record per
// airport, and the approach listings of the navigation set.
class CPDRProcedure;

class CJeppApproachDB : public CJeppProceduralDB {
    DECLARE_DYNCREATE(CJeppApproachDB)
public:
    CJeppApproachDB();
    ~CJeppApproachDB() override;

    // Loading reads the file without progress; storing writes it in the
    // layout of its group (StoreInOwnGroup).
    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;

    // The lists return -1 when the airport has no record, else the number listed.
    // "Approach  <ID>"; runway code 0 lists every available approach.
    int ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key, std::uint8_t runwayCode,
                       CStringArray& names, CKeyList& keys) const;
    int ListApproachesMultiColumn(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                  std::uint8_t runwayCode, CStringArray& column1, CStringArray& column2,
                                  CStringArray& column3, CKeyList& keys) const;
    int ListApproachesWithFlags(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                std::uint8_t runwayCode, CStringArray& column1, CStringArray& column2,
                                CKeyList& keys, CStringArray& column3, CStringArray& column4) const;
    int ListApproachDetails(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                            std::uint8_t notUsed, CStringArray& types, CStringArray& runways, CKeyList& keys,
                            CStringArray& adv, CStringArray& reqApr, CStringArray& dme, CStringArray& waas,
                            CStringArray& suffix) const;

    static constexpr int kProgressStep = 80;

private:
    // Offers each available approach of the airport's record to list, which
    // answers whether it listed it; listed ones get their key. -1 when the
    // airport has no record, else the number listed.
    int ListAvailable(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key, CKeyList& keys,
                      const std::function<bool(const CPDRProcedure&)>& list) const;
};
