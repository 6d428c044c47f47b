#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateListRec.h"
#include "platform/core/RuntimeClass.h"

// The items of a check of user data against the loaded navigation database,
// in the order the member databases append them; the report addresses them
// by index. The list owns its items.
class CJepUpdateList : public CObject {
    DECLARE_DYNAMIC(CJepUpdateList)
public:
    CJepUpdateList() = default;
    ~CJepUpdateList() override;
    CJepUpdateList(const CJepUpdateList&) = delete;
    CJepUpdateList& operator=(const CJepUpdateList&) = delete;

    // A new item (procedure indexes -1, element type 0); its index.
    int AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex, std::int16_t subIndex,
                std::int32_t status);
    // The same with the procedure record and procedure indexes.
    int AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                    std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                    std::int16_t procIndex);
    // Appends an item built by the caller; the list takes it over. Its index
    // (-1 for a null item).
    int AddRec(std::unique_ptr<CJepUpdateListRec> rec);

    // The item at an index (still the list's); null outside the list.
    CJepUpdateListRec* GetAt(int index) const;
    // A copy of the item's line; empty outside the list.
    std::string GetText(int index) const;
    // Takes the item out of the list without destroying it: the caller gets
    // it (AddRec puts it back at the end). Null outside the list.
    std::unique_ptr<CJepUpdateListRec> RemoveAt(int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void RemoveAll();

    // The move-to-end sort by key(item) (see MoveToEndSort).
    template <class KeyFn>
    void Sort(KeyFn key);

private:
    bool IsIndexValid(int index, int line) const;

    std::vector<std::unique_ptr<CJepUpdateListRec>> m_items;
};

// The report's sort, whose outcome on equal keys the report relies on: from
// the start, while the key of entry n is above the key of entry n + 1, entry
// n goes to the end of the list and n steps back by one (not below 0); then
// n steps forward. Keys compare as byte strings, ascending. Not stable;
// at most count x (count - 1) / 2 moves.
template <class T, class KeyFn>
void MoveToEndSort(std::vector<T>& entries, KeyFn key)
{
    std::size_t n = 0;
    while (entries.size() >= 2 && n < entries.size() - 1) {
        while (key(entries[n]) > key(entries[n + 1])) {
            T moved = std::move(entries[n]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(n));
            entries.push_back(std::move(moved));
            if (n > 0)
                --n;
        }
        ++n;
    }
}

template <class KeyFn>
void CJepUpdateList::Sort(KeyFn key)
{
    MoveToEndSort(m_items, [&key](const std::unique_ptr<CJepUpdateListRec>& item) { return key(*item); });
}
