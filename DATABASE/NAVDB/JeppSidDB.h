#pragma once

#include "DATABASE/NAVDB/JeppProceduralDB.h"

// The SID file of the navigation database: one procedure record per airport.
class CJeppSidDB : public CJeppProceduralDB {
    DECLARE_DYNCREATE(CJeppSidDB)
public:
    CJeppSidDB();
    ~CJeppSidDB() override;

    // Loading reads the file without progress; storing writes it in the
    // layout of its group (StoreInOwnGroup).
    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;

    static constexpr int kProgressStep = 100;
};
