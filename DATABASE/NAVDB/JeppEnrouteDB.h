#pragma once

#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/NAVDB/JeppPointDB.h"

// The enroute waypoints of one region (file kind ENR). Loads report
// progress every 512 records.
class CJeppEnrouteDB : public TJeppPointDB<CJeppEnrouteRec> {
    DECLARE_DYNCREATE(CJeppEnrouteDB)
public:
    CJeppEnrouteDB();
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;

protected:
    CJeppEnrouteDB(const char* name, std::uint16_t type);
};
