#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"

// The first index of the run of key that the plain binary search over
// [first, last] of ascending keys (keyAt(i)) meets, -1 when none: the steps
// of the search by identifier text, on keys that order as the texts do.
template <class KeyAt>
int FindKeyRun(std::uint32_t key, int first, int last, KeyAt keyAt)
{
    while (last >= first) {
        const unsigned sum = static_cast<unsigned>(first) + static_cast<unsigned>(last);
        const int middle = static_cast<int>(sum / 2u);
        const std::uint32_t at = keyAt(middle);
        if (key < at) {
            last = middle - 1;
        } else if (key > at) {
            first = middle + 1;
        } else {
            int i = middle;
            while (i > 0 && keyAt(i - 1) == key)
                --i;
            return i;
        }
    }
    return -1;
}

// Identifiers asked of a set's members together (FindMatchingIdents):
// count of them, idAt(k) the k-th; and by ascending identifier key
// (CBaseDatabase::IdentKey) Key(j) and Index(j) (its k), an identifier
// without a key having kNoKey set in Key (its low bits order it only).
class CIdentAsks {
public:
    static constexpr std::uint32_t kNoKey = 0x80000000u;
    CIdentAsks(std::size_t count, std::function<std::string(std::size_t)> idAt);
    std::size_t count;
    std::function<std::string(std::size_t)> idAt;
    std::size_t Size() const { return m_sorted.empty() ? m_inOrder.size() : m_sorted.size(); }
    std::uint32_t Key(std::size_t j) const { return m_sorted.empty() ? m_inOrder[j] : m_sorted[j].first; }
    std::size_t Index(std::size_t j) const { return m_sorted.empty() ? j : m_sorted[j].second; }
    // Marks found[k] for every identifier not found yet of which
    // list(idAt(k), texts, keys) lists a key, asked one after another.
    template <class List>
    void AskEach(std::vector<char>& found, List&& list) const
    {
        CStringArray texts;
        CKeyList keys;
        for (std::size_t k = 0; k < count; ++k) {
            if (found[k])
                continue;
            texts.clear();
            keys.RemoveAll();
            list(idAt(k), texts, keys);
            if (keys.GetSize() > 0)
                found[k] = 1;
        }
    }

private:
    // The keys in index order where they ascend so (most sets are sorted
    // by identifier), else the keyed ones sorted with their index.
    std::vector<std::uint32_t> m_inOrder;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_sorted;
};

// The identifier keys (CBaseDatabase::IdentKey) of a database's records in
// index order, made once the records are all held, for the binary search by
// identifier; with many sorted keys also where the keys of each
// first-two-character prefix begin (the buckets), so that a search looks
// inside one bucket only. The keys belong to one version of the records
// (CBaseDatabase::GetRecordsVersion) and are not used for another.
class CIdentIndex {
public:
    // Keys of at least this many records get buckets.
    static constexpr std::size_t kMinBucketedKeys = 4096;

    // Drops any keys; they are made at the next search of that version.
    void Defer(std::uint32_t version);
    // Whether Defer asked for keys not made yet.
    bool Deferred() const { return m_bDeferred; }
    // Makes the deferred keys of count records, keyAt(i, key) giving each
    // (false: no key for it, and none are kept); nothing when the records
    // are no longer of the deferred version.
    void Make(std::uint32_t version, std::size_t count,
              const std::function<bool(std::size_t, std::uint32_t&)>& keyAt);
    // Whether the keys answer for records [0, last] of that version and count.
    bool Answers(std::uint32_t version, std::size_t count, int last) const;
    // The first index of the run of key a search over [first, last] meets,
    // -1 when none: the steps of the plain binary search (ties included),
    // inside the key's bucket when there are buckets.
    int Find(std::uint32_t key, int first, int last) const;

    const std::vector<std::uint32_t>& Keys() const { return m_keys; }
    // kBuckets + 1 entries into Keys(), or empty.
    const std::vector<std::uint32_t>& Buckets() const { return m_buckets; }
    static constexpr int kBucketShift = 18;
    static constexpr std::size_t kBuckets = std::size_t{1} << (30 - kBucketShift);

private:
    void Drop();
    int FindInBucket(std::uint32_t key, int first, int last) const;

    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint32_t> m_buckets;
    std::uint32_t m_nVersion = 0;
    bool m_bMade = false;
    bool m_bDeferred = false;
};
