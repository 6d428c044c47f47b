/*
 * Sets up the VHF navaid database and supplies the filter of its nearest lists. A record with only
 * flagDME (0x08) misses the mask 0x14 and is left out.
 */
#include "DATABASE/NAVDB/JeppNavaidDB.h"

IMPLEMENT_DYNCREATE(CJeppNavaidDB, CBaseDatabase)

namespace {
constexpr int kProgressInterval = 80;

bool HasVorOrTacan(const CBaseDBRec& rec)
{
    return (static_cast<const CJeppVHFNavaidRec&>(rec).GetTypeFlags() &
            (CJeppBaseNavaidRec::flagVOR | CJeppBaseNavaidRec::flagTACAN)) != 0;
}
}  // namespace

CJeppNavaidDB::CJeppNavaidDB() : TJeppPointDB("VHF Navaid", 1, kProgressInterval, true) {}

PointFilterFn CJeppNavaidDB::NearestFilter() const
{
    return &HasVorOrTacan;
}
