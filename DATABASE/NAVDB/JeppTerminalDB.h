#pragma once

#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "DATABASE/NAVDB/JeppTerminalRec.h"

// The terminal waypoints of one region (file kind TER): the enroute
// database holding terminal records.
class CJeppTerminalDB : public CJeppEnrouteDB {
    DECLARE_DYNCREATE(CJeppTerminalDB)
public:
    CJeppTerminalDB();
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;
};
