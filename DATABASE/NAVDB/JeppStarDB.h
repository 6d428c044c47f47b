#pragma once

#include "DATABASE/NAVDB/JeppProceduralDB.h"

// The STAR file of the navigation database: one procedure record per airport.
class CJeppStarDB : public CJeppProceduralDB {
    DECLARE_DYNCREATE(CJeppStarDB)
public:
    CJeppStarDB();
    ~CJeppStarDB() override;

    // Loading reads the file without progress; storing writes it in the
    // layout of its group (StoreInOwnGroup).
    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;

    static constexpr int kProgressStep = 10;
};
