#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "platform/core/Exceptions.h"

// Shared parts of the procedure record format: the group rule, the blocks
// a record allocates its procedures, segments and legs in, and the
// reference lists that point into them.

// The layouts branch on the owning database's group: 2 and 3 have the
// longer headers, every other value behaves as groups 0/1.
inline bool IsProcGroup23(int group)
{
    return group == 2 || group == 3;
}

inline int ProcGroupOf(const CBaseDatabase* owner)
{
    return owner ? owner->GetSystemType() : 0;
}

// A block of n default-constructed elements seen through their base class.
// Derived records hand out blocks of their own element classes.
template <class Base>
class CProcElementBlock {
public:
    virtual ~CProcElementBlock() = default;
    virtual Base* At(std::size_t index) = 0;
    virtual std::size_t GetSize() const = 0;
};

template <class T, class Base = T>
class TProcElementBlock final : public CProcElementBlock<Base> {
public:
    explicit TProcElementBlock(std::size_t count) : m_items(std::make_unique<T[]>(count)), m_nCount(count) {}
    Base* At(std::size_t index) override { return &m_items[index]; }
    std::size_t GetSize() const override { return m_nCount; }

private:
    std::unique_ptr<T[]> m_items;
    std::size_t m_nCount;
};

// An ordered list of references to elements owned elsewhere. A list built
// by the reader is a view of a run of pointers the record keeps (no
// allocation of its own); the first change makes it a list of its own.
template <class T>
class CProcRefList {
public:
    int GetSize() const { return m_bView ? m_nView : static_cast<int>(m_own.size()); }
    bool IsEmpty() const { return GetSize() == 0; }
    // An index outside the list throws CInvalidArgException.
    T* GetAt(int index) const
    {
        if (index < 0 || index >= GetSize())
            throw CInvalidArgException();
        return m_bView ? m_pView[index] : m_own[static_cast<std::size_t>(index)];
    }
    T* operator[](int index) const { return GetAt(index); }
    void SetView(T* const* first, int count)
    {
        m_own.clear();
        m_pView = first;
        m_nView = count;
        m_bView = true;
    }
    void Reserve(int count)
    {
        MakeOwn();
        m_own.reserve(static_cast<std::size_t>(count));
    }
    void Add(T* item)
    {
        MakeOwn();
        m_own.push_back(item);
    }
    void RemoveAt(int index)
    {
        if (index < 0 || index >= GetSize())
            throw CInvalidArgException();
        MakeOwn();
        m_own.erase(m_own.begin() + index);
    }
    void RemoveAll()
    {
        m_own.clear();
        m_pView = nullptr;
        m_nView = 0;
        m_bView = false;
    }

private:
    void MakeOwn()
    {
        if (!m_bView)
            return;
        m_own.assign(m_pView, m_pView + m_nView);
        m_pView = nullptr;
        m_nView = 0;
        m_bView = false;
    }

    T* const* m_pView = nullptr;
    int m_nView = 0;
    bool m_bView = false;
    std::vector<T*> m_own;
};
