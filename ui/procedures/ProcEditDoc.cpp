/*
 * Supplies the document's default answers, sending record and key searches to the set from GetSet
 * and finding nothing when there is none.
 */
#include "ui/procedures/ProcEditDoc.h"

#include <memory>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"

CStringArray IProcEditDoc::Describe(const CKeyList& keys) const
{
    CStringArray details;
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* rec = GetRecord(*keys.GetAt(i));
        // A key without a record still gets an empty entry, so details stay parallel to the keys.
        details.push_back(rec ? rec->GetInfo(*keys.GetAt(i)) : std::string());
    }
    return details;
}

CBaseDBRec* IProcEditDoc::GetRecord(const CVkrDatabaseKey& key) const
{
    const CDatabaseSet* set = GetSet();
    return set && !key.IsNull(0) ? set->GetRecord(key) : nullptr;
}

void IProcEditDoc::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                    CKeyList& keys) const
{
    if (const CDatabaseSet* set = GetSet())
        set->ListMatchingKeys(id, mask, texts, keys);
}

const IPointLookup& IProcEditDoc::Points() const
{
    // Built on first use and then kept, so it goes on using the set that GetSet returned at that
    // moment.
    if (!m_points)
        m_points = std::make_unique<CSetPointLookup>(GetSet());
    return *m_points;
}

bool IProcEditDoc::PlainNameSearch(std::uint32_t, CVkrDatabaseKey&)
{
    return false;
}

bool IProcEditDoc::CreateRunway(const CVkrDatabaseKey&, std::string&)
{
    return false;
}
