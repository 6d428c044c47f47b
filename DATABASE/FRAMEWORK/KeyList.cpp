/*
 * Stores a separate heap copy of each key it is given, so the caller's key can change or go away
 * afterwards. Copying a list repeats this for every key, and the indexed methods check their range
 * before they touch the vector.
 */
#include "DATABASE/FRAMEWORK/KeyList.h"

#include "foundation/ErrLog.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\keylist";
}

CKeyList::CKeyList(const CKeyList& other)
{
    m_keys.reserve(other.m_keys.size());
    for (const auto& k : other.m_keys)
        m_keys.push_back(std::make_unique<CVkrDatabaseKey>(*k));
}

CKeyList& CKeyList::operator=(const CKeyList& other)
{
    if (this != &other) {
        // The copy is complete before the swap, so a failed allocation leaves this list as it was.
        CKeyList copy(other);
        m_keys.swap(copy.m_keys);
    }
    return *this;
}

int CKeyList::Add(const CVkrDatabaseKey& key)
{
    m_keys.push_back(std::make_unique<CVkrDatabaseKey>(key));
    return GetSize() - 1;
}

CVkrDatabaseKey* CKeyList::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return m_keys[static_cast<std::size_t>(index)].get();
}

void CKeyList::SetAt(int index, const CVkrDatabaseKey& key)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    // Frees the old key, so a pointer GetAt gave for this index dangles afterwards.
    m_keys[static_cast<std::size_t>(index)] = std::make_unique<CVkrDatabaseKey>(key);
}

void CKeyList::InsertAt(int index, const CVkrDatabaseKey& key)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    if (index < 0 || index > GetSize())
        throw CInvalidArgException();
    // Only the owning pointers shift: keys keep their addresses while their indexes rise by one.
    m_keys.insert(m_keys.begin() + index, std::make_unique<CVkrDatabaseKey>(key));
}

void CKeyList::RemoveAt(int index)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    m_keys.erase(m_keys.begin() + index);
}
