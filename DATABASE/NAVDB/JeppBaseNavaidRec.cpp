#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"

#include <cmath>

#include "DATABASE/BaseDatabase.h"
#include "DATABASE/DatabaseSet.h"
#include "DATABASE/Pack.h"
#include "app/GenStr.h"

IMPLEMENT_DYNCREATE(CJeppBaseNavaidRec, CBaseDBRec)

std::string CJeppBaseNavaidRec::PlainNameText(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return {};
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    return "  --  " + (set ? set->GetPlainName(key) : std::string());
}

std::string CJeppBaseNavaidRec::DeclinationText(double radians)
{
    return FormatString("%c%6.1f%c", radians >= 0 ? 'E' : 'W', std::fabs(radians) * 57.29577951, kDegreeSign);
}
