/*
 * Answers point lookups for a test user set, its own members first and the navigation set behind
 * it second. The kind in a key decides the way back: GetRecord and GetKeyType pass kindNavigation
 * keys on and look up the others here. With no navigation set, such keys give nullptr or 0.
 */
#include "TestUserSet.h"

CVkrDatabaseKey CTestUserSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                      std::uint32_t mask, std::uint16_t type) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        const std::uint16_t own = GetDatabaseType(i);
        if (type != 0 ? own != type : !IsTypeInMask(own, mask))
            continue;
        CVkrDatabaseKey key =
            GetDatabase(i)->FindKey(id, lat, lon, CVkrDatabaseKey(i, -1, -1, -1, -1, m_nKind));
        // CPilotWaypointDB answers kind 3 to a template of kind 1, so the set's own kind is put
        // back for the routing.
        if (!key.IsNull(0)) {
            key.m_nKind = m_nKind;
            return key;
        }
        // A member of exactly the asked type settles the search, even with a null key.
        if (type != 0)
            return key;
    }
    if (m_pNav)
        return m_pNav->FindKey(id, lat, lon, mask, type);
    CVkrDatabaseKey none;
    none.SetNull();
    return none;
}

void CTestUserSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                    CKeyList& keys) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (IsTypeInMask(GetDatabaseType(i), mask))
            GetDatabase(i)->ListMatchingKeys(id, CVkrDatabaseKey(i, -1, -1, -1, -1, m_nKind), texts, keys);
    if (m_pNav)
        m_pNav->ListMatchingKeys(id, mask, texts, keys);
}

CBaseDBRec* CTestUserSet::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.m_nKind == CVkrDatabaseKey::kindNavigation)
        return m_pNav ? m_pNav->GetRecord(key) : nullptr;
    return CDatabaseSet::GetRecord(key);
}

std::uint16_t CTestUserSet::GetKeyType(const CVkrDatabaseKey& key) const
{
    if (key.m_nKind == CVkrDatabaseKey::kindNavigation)
        return m_pNav ? m_pNav->GetKeyType(key) : 0;
    return CDatabaseSet::GetKeyType(key);
}
