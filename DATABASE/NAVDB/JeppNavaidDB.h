#pragma once

#include "DATABASE/NAVDB/JeppPointDB.h"
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"

// The VHF navaids of one region (file kind NAV).
class CJeppNavaidDB : public TJeppPointDB<CJeppVHFNavaidRec> {
    DECLARE_DYNCREATE(CJeppNavaidDB)
public:
    CJeppNavaidDB();
    // Only navaids with a VOR or a TACAN take part.
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override;
};
