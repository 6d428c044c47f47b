#pragma once

#include "DATABASE/NAVDB/JeppPointDB.h"
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"

// The VHF navaids of one region (file kind NAV).
class CJeppNavaidDB : public TJeppPointDB<CJeppVHFNavaidRec> {
    DECLARE_DYNCREATE(CJeppNavaidDB)
public:
    CJeppNavaidDB();

protected:
    // Only navaids with a VOR or a TACAN take part in the nearest lists.
    PointFilterFn NearestFilter() const override;
};
