/*
 * Holds keys behind unique_ptr, so a key's address survives growth of the vector and lasts until
 * that key is replaced or removed or the list lets it go.
 */
#pragma once

#include <memory>
#include <vector>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

// An owning list of keys: stores copies and deletes them. An index outside
// the list throws CInvalidArgException.
class CKeyList {
public:
    CKeyList() = default;
    CKeyList(const CKeyList& other);
    CKeyList& operator=(const CKeyList& other);
    // A move hands over the keys themselves, so pointers from GetAt then belong to the new list.
    CKeyList(CKeyList&&) = default;
    CKeyList& operator=(CKeyList&&) = default;
    ~CKeyList() = default;

    int Add(const CVkrDatabaseKey& key);
    // The list still owns the result; do not delete it.
    CVkrDatabaseKey* GetAt(int index) const;
    CVkrDatabaseKey* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, const CVkrDatabaseKey& key);
    void InsertAt(int index, const CVkrDatabaseKey& key);
    void RemoveAt(int index);
    void RemoveAll() { m_keys.clear(); }

    int GetSize() const { return static_cast<int>(m_keys.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_keys.empty(); }

private:
    std::vector<std::unique_ptr<CVkrDatabaseKey>> m_keys;
};
