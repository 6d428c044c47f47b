#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"

// A user set for the point tests: answers for its own members first (keys of
// its kind) and passes the rest to the navigation set it was made against.
class CTestUserSet : public CDatabaseSet {
public:
    CTestUserSet(CDatabaseSet* nav, int kind) : m_pNav(nav), m_nKind(kind) {}

    CDatabaseSet* GetNavSet() const override { return m_pNav; }
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const override;

private:
    CDatabaseSet* m_pNav;
    int m_nKind;
};
