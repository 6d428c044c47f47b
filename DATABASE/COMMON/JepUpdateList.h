#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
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
    // Takes every item out of the list, in order; the list is left empty.
    std::vector<std::unique_ptr<CJepUpdateListRec>> TakeAll();

    // The move-to-end sort by key(item) (see MoveToEndSort).
    template <class KeyFn>
    void Sort(KeyFn key);

private:
    bool IsIndexValid(int index, int line) const;

    std::vector<std::unique_ptr<CJepUpdateListRec>> m_items;
};

// The order the report's sort leaves entries of these ranks in (see
// MoveToEndSort): the entries' indexes, first to last. Equal ranks are equal
// keys, a lower rank a lower key; any int is a rank (the report passes
// dense ranks from 0, which need no renumbering).
std::vector<int> MoveToEndOrder(const std::vector<int>& ranks);

// The ranks of keys, as MoveToEndOrder takes them: equal keys one rank, a
// lower key a lower rank, dense from 0.
template <class Key>
std::vector<int> DenseRanks(const std::vector<Key>& keys)
{
    std::vector<int> byKey(keys.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = static_cast<int>(i);
    const auto keyOf = [&keys](int i) -> const Key& { return keys[static_cast<std::size_t>(i)]; };
    std::sort(byKey.begin(), byKey.end(), [&keyOf](int a, int b) { return keyOf(a) < keyOf(b); });
    std::vector<int> ranks(keys.size());
    int rank = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keyOf(byKey[i - 1]) < keyOf(byKey[i]))
            ++rank;
        ranks[static_cast<std::size_t>(byKey[i])] = rank;
    }
    return ranks;
}

// The report's sort, whose outcome on equal keys the report relies on: from
// the start, while the key of entry n is above the key of entry n + 1, entry
// n goes to the end of the list and n steps back by one (not below 0); then
// n steps forward. Keys compare as byte strings, ascending. Not stable: a
// run of equal keys that goes to the end comes back reversed.
// The steps can number count x (count - 1) / 2; they are not taken one by
// one: each key is read once and the entries ranked by key. Entries above
// the highest key two entries share go last in key order (nothing they do
// moves a lower key). For the rest MoveToEndOrder lets two ways take turns
// on the list as it stands, each for a portion that doubles, until one is
// through: a walk that moves whole runs and groups of equal rank
// (O((count + moves) log count), near count log count on most lists), and
// the steps themselves (count + moves, each in constant time). Each
// stretch of the list is mostly done by the one that does it cheaply.
// Lists of rising and falling keys in turn with equal keys among them cost
// both about count^2 / 6 steps and take the steps: 20,000 such entries,
// 67 M steps, some 0.4 s.
template <class T, class KeyFn>
void MoveToEndSort(std::vector<T>& entries, KeyFn key)
{
    if (entries.size() < 2)
        return;
    using Key = std::decay_t<decltype(key(entries.front()))>;
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (const T& entry : entries)
        keys.push_back(key(entry));
    const std::vector<int> ranks = DenseRanks(keys);
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    for (const int i : MoveToEndOrder(ranks))
        sorted.push_back(std::move(entries[static_cast<std::size_t>(i)]));
    entries = std::move(sorted);
}

template <class KeyFn>
void CJepUpdateList::Sort(KeyFn key)
{
    MoveToEndSort(m_items, [&key](const std::unique_ptr<CJepUpdateListRec>& item) { return key(*item); });
}
