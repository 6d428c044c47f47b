/*
 * Formats the plain name and the declination for the navaid records derived from this class.
 */
#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"

#include <cmath>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"

IMPLEMENT_DYNCREATE(CJeppBaseNavaidRec, CBaseDBRec)

std::string CJeppBaseNavaidRec::PlainNameText(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return {};
    // Without an owner or a set, the separator is still returned, with no name after it.
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    return "  --  " + (set ? set->GetPlainName(key) : std::string());
}

std::string CJeppBaseNavaidRec::DeclinationText(double radians)
{
    // The sign moves into the letter: -0.1 radians gives W and 5.7 degrees.
    return FormatString("%c%6.1f%s", radians >= 0 ? 'E' : 'W', std::fabs(radians) * kDegPerRad, kDegreeSign);
}
