/*
 * Turns identifiers into integer keys so that a search compares numbers instead of texts.
 * CIdentIndex goes through Defer, Make, Answers and Find in that order: Defer drops the old keys
 * and notes a version, Make fills them for that version, and Find counts on Answers having been
 * asked first, since it does not check last against the keys. CIdentAsks puts a batch of asked
 * identifiers in the order of the same keys.
 */
#include "DATABASE/FRAMEWORK/IdentIndex.h"

#include <algorithm>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"

CIdentAsks::CIdentAsks(std::size_t n, std::function<std::string(std::size_t)> id)
    : count(n), idAt(std::move(id))
{
    m_inOrder.reserve(count);
    bool ascending = true;
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t key = 0;
        if (!CBaseDatabase::IdentKey(idAt(k), key)) {
            // Borrows the last key's bits so that the low bits still ascend; a keyless identifier
            // does not end the in-order case.
            m_inOrder.push_back(kNoKey | previous);
            continue;
        }
        ascending = ascending && key >= previous;
        previous = key;
        m_inOrder.push_back(key);
    }
    // m_sorted stays empty here, which is how Size, Key and Index know to read m_inOrder.
    if (ascending)
        return;
    m_sorted.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        if ((m_inOrder[k] & kNoKey) == 0)
            m_sorted.emplace_back(m_inOrder[k], static_cast<std::uint32_t>(k));
    std::vector<std::uint32_t>().swap(m_inOrder);
    // Equal keys fall back to their index, so duplicates stay in asked order.
    std::sort(m_sorted.begin(), m_sorted.end());
}

void CIdentIndex::Drop()
{
    m_bMade = false;
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_buckets.clear();
    m_buckets.shrink_to_fit();
}

void CIdentIndex::Defer(std::uint32_t version)
{
    Drop();
    m_nVersion = version;
    m_bDeferred = true;
}

void CIdentIndex::Make(std::uint32_t version, std::size_t count,
                       const std::function<bool(std::size_t, std::uint32_t&)>& keyAt)
{
    m_bDeferred = false;
    if (m_nVersion != version)
        return;
    m_keys.assign(count, 0);
    m_bMade = true;
    // Position i must be record i, so one record without a key makes the whole array useless.
    for (std::size_t i = 0; i < count && m_bMade; ++i)
        m_bMade = keyAt(i, m_keys[i]);
    if (!m_bMade) {
        Drop();
        return;
    }
    // Buckets only over keys in order: a search of unsorted records keeps
    // the probes of the plain binary search.
    if (count < kMinBucketedKeys || !std::is_sorted(m_keys.begin(), m_keys.end()))
        return;
    m_buckets.assign(kBuckets + 1, 0);
    std::size_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        m_buckets[b] = static_cast<std::uint32_t>(at);
        while (at < count && (m_keys[at] >> kBucketShift) == b)
            ++at;
    }
    // Bucket b covers m_buckets[b] up to m_buckets[b + 1]; this extra entry closes the last one.
    // Key 0x80000 shifted by 18 falls in bucket 2.
    m_buckets[kBuckets] = static_cast<std::uint32_t>(count);
}

bool CIdentIndex::Answers(std::uint32_t version, std::size_t count, int last) const
{
    return m_bMade && m_nVersion == version && m_keys.size() == count &&
           last < static_cast<int>(m_keys.size());
}

int CIdentIndex::FindInBucket(std::uint32_t key, int first, int last) const
{
    const std::uint32_t* keys = m_keys.data();
    const std::size_t bucket = key >> kBucketShift;
    const std::size_t lo = std::max<std::size_t>(static_cast<std::size_t>(first), m_buckets[bucket]);
    const std::size_t hi = std::min<std::size_t>(static_cast<std::size_t>(last) + 1, m_buckets[bucket + 1]);
    if (lo >= hi)
        return -1;
    // Lower bound without branches on the keys.
    const std::uint32_t* base = keys + lo;
    // The lower bound stays within base to base + n. Five keys shrink to 3, 2, then 1, and the
    // last one is compared below.
    for (std::size_t n = hi - lo; n > 1;) {
        const std::size_t half = n / 2;
        base = base[half] < key ? base + half : base;
        n -= half;
    }
    std::size_t i = static_cast<std::size_t>(base - keys) + (*base < key ? 1 : 0);
    if (i >= hi || keys[i] != key)
        return -1;
    // The run's start, as the plain search walks back to it.
    while (i > 0 && keys[i - 1] == key)
        --i;
    return static_cast<int>(i);
}

int CIdentIndex::Find(std::uint32_t key, int first, int last) const
{
    if (!m_buckets.empty())
        return first <= last ? FindInBucket(key, first, last) : -1;
    const std::uint32_t* keys = m_keys.data();
    return FindKeyRun(key, first, last, [keys](int i) { return keys[i]; });
}
