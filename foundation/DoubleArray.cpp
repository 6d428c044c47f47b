/*
 * Keeps doubles in one contiguous heap buffer whose capacity may exceed its used size, and reads
 * and writes them through an archive. Growth goes through SetSize: Add calls SetAtGrow,
 * InsertSorted calls InsertAt, and both reach SetSize when they need more room. A null buffer goes
 * with a capacity of 0, and slots past the used size may hold stale values. Indexes and counts out
 * of range raise CInvalidArgException before any element is touched.
 */
#include "foundation/DoubleArray.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DBLARRAY";
constexpr int kMaxSerializedCount = 0xFFFF;
// Serialize moves the raw bytes of the values, so the byte order of the host is the byte order of
// the archive.
static_assert(std::endian::native == std::endian::little, "doubles are stored as the host holds them");
}  // namespace

IMPLEMENT_DYNCREATE(CDoubleArray, CObject)

CDoubleArray::CDoubleArray(const CDoubleArray& other) : CObject(other), m_nGrowBy(other.m_nGrowBy)
{
    // The copy gets a buffer of exactly the used size; spare capacity is not carried over.
    if (other.m_nSize > 0) {
        m_pData = std::make_unique<double[]>(static_cast<std::size_t>(other.m_nSize));
        std::copy_n(other.m_pData.get(), other.m_nSize, m_pData.get());
        m_nSize = m_nMaxSize = other.m_nSize;
    }
}

CDoubleArray& CDoubleArray::operator=(const CDoubleArray& other)
{
    if (this != &other) {
        // The copy is made before this array changes, so a failed allocation leaves the old values
        // in place.
        CDoubleArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Size and capacity are zeroed along with the moved pointer, so the source is a valid empty array
// that can grow again.
CDoubleArray::CDoubleArray(CDoubleArray&& other) noexcept
    : CObject(other),
      m_pData(std::move(other.m_pData)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_nMaxSize(std::exchange(other.m_nMaxSize, 0)),
      m_nGrowBy(other.m_nGrowBy)
{
}

CDoubleArray& CDoubleArray::operator=(CDoubleArray&& other) noexcept
{
    if (this != &other) {
        m_pData = std::move(other.m_pData);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_nMaxSize = std::exchange(other.m_nMaxSize, 0);
        m_nGrowBy = other.m_nGrowBy;
    }
    return *this;
}

// A growBy of -1 keeps the present growth step. Size 0 frees the buffer, while any other shrink
// keeps it.
void CDoubleArray::SetSize(int newSize, int growBy)
{
    MDN_ASSERT(kSrc, newSize >= 0);
    if (newSize < 0)
        throw CInvalidArgException();
    if (growBy != -1)
        m_nGrowBy = growBy;

    if (newSize == 0) {
        m_pData.reset();
        m_nSize = m_nMaxSize = 0;
    } else if (!m_pData) {
        m_pData = std::make_unique<double[]>(static_cast<std::size_t>(newSize));  // zeroed
        m_nSize = m_nMaxSize = newSize;
    } else if (newSize <= m_nMaxSize) {
        // RemoveAt and earlier shrinks leave old values past the end, so slots coming back into
        // use are cleared.
        if (newSize > m_nSize)
            std::fill(m_pData.get() + m_nSize, m_pData.get() + newSize, 0.0);
        m_nSize = newSize;
    } else {
        int step = m_nGrowBy;
        if (step <= 0)
            step = std::clamp(m_nSize / 8, 4, 1024);
        // The larger of one step and the request wins: a full array of 100 steps by 12, so asking
        // for 101 gives capacity 112 and asking for 200 gives 200. The comparison with INT32_MAX -
        // step keeps the sum from overflowing.
        const int newMax = std::max(m_nMaxSize > INT32_MAX - step ? INT32_MAX : m_nMaxSize + step, newSize);
        auto data = std::make_unique<double[]>(static_cast<std::size_t>(newMax));  // zeroed
        std::copy_n(m_pData.get(), m_nSize, data.get());
        m_pData = std::move(data);
        m_nSize = newSize;
        m_nMaxSize = newMax;
    }
}

void CDoubleArray::FreeExtra()
{
    if (m_nSize == m_nMaxSize)
        return;
    if (m_nSize == 0) {
        m_pData.reset();
    } else {
        auto data = std::make_unique<double[]>(static_cast<std::size_t>(m_nSize));
        std::copy_n(m_pData.get(), m_nSize, data.get());
        m_pData = std::move(data);
    }
    m_nMaxSize = m_nSize;
}

void CDoubleArray::CheckIndex(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < m_nSize);
    if (index < 0 || index >= m_nSize)
        throw CInvalidArgException();
}

double CDoubleArray::GetAt(int index) const
{
    CheckIndex(index);
    return m_pData[static_cast<std::size_t>(index)];
}

void CDoubleArray::SetAt(int index, double value)
{
    CheckIndex(index);
    m_pData[static_cast<std::size_t>(index)] = value;
}

void CDoubleArray::SetAtGrow(int index, double value)
{
    // INT32_MAX is refused because index + 1 must still fit an int. Slots skipped between the old
    // end and index read 0.
    MDN_ASSERT(kSrc, index >= 0 && index < INT32_MAX);
    if (index < 0 || index == INT32_MAX)
        throw CInvalidArgException();
    if (index >= m_nSize)
        SetSize(index + 1);
    m_pData[static_cast<std::size_t>(index)] = value;
}

int CDoubleArray::Add(double value)
{
    const int index = m_nSize;
    SetAtGrow(index, value);
    return index;
}

void CDoubleArray::InsertAt(int index, double value, int count)
{
    MDN_ASSERT(kSrc, index >= 0 && count > 0);
    if (index < 0 || count <= 0 || index > INT32_MAX - count || m_nSize > INT32_MAX - count)
        throw CInvalidArgException();
    // With 3 values, inserting 2 at index 5 gives size 7: slots 3 and 4 are 0, and 5 and 6 take
    // the value.
    if (index >= m_nSize) {
        SetSize(index + count);
    } else {
        const int oldSize = m_nSize;
        SetSize(m_nSize + count);
        // The pointer is taken only after SetSize, which may have replaced the buffer.
        double* p = m_pData.get();
        std::memmove(p + index + count, p + index,
                     static_cast<std::size_t>(oldSize - index) * sizeof(double));
    }
    std::fill_n(m_pData.get() + index, count, value);
}

void CDoubleArray::RemoveAt(int index, int count)
{
    MDN_ASSERT(kSrc, index >= 0 && count >= 0 && count <= m_nSize - index);
    if (index < 0 || count < 0 || index > m_nSize || count > m_nSize - index)
        throw CInvalidArgException();
    double* p = m_pData.get();
    const int after = m_nSize - index - count;
    if (after > 0)
        std::memmove(p + index, p + index + count, static_cast<std::size_t>(after) * sizeof(double));
    // Capacity stays as it was; FreeExtra gives it back.
    m_nSize -= count;
}

// Needs ascending values. An empty array, a value above the last one or a NaN gives -1 and no
// change. An accepted value makes the array one longer, so a caller wanting a fixed length must
// trim it.
int CDoubleArray::InsertSorted(double value)
{
    // The nearest-point searches call this once a record with an array that
    // is nearly always full of nearer distances: refuse those at once, then
    // find the place by binary search.
    if (m_nSize == 0 || !(value <= m_pData[static_cast<std::size_t>(m_nSize - 1)]))
        return -1;
    const double* p = m_pData.get();
    // An equal value goes in front of its equals: 3 into 1, 3, 5 lands at index 1.
    const int index = static_cast<int>(std::lower_bound(p, p + m_nSize, value) - p);
    InsertAt(index, value, 1);
    return index;
}

void CDoubleArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The count field holds at most 65535 values.
        MDN_ASSERT(kSrc, m_nSize <= kMaxSerializedCount);
        // Without the limit, a size of 65536 would wrap to a stored count of 0.
        const int count = std::min(m_nSize, kMaxSerializedCount);
        ar << static_cast<std::uint16_t>(count);
        if (count > 0)
            ar.Write(m_pData.get(), static_cast<std::size_t>(count) * sizeof(double));
    } else {
        std::uint16_t count = 0;
        ar >> count;
        // Read everything before touching the array, so that a short file
        // leaves it as it was.
        std::vector<double> values(count);
        if (count > 0)
            ar.ReadExact(values.data(), values.size() * sizeof(double));
        // Emptying first drops the old buffer, so the next call allocates exactly count slots and
        // copies no old values.
        SetSize(0);
        SetSize(count);
        if (count > 0)
            std::copy(values.begin(), values.end(), m_pData.get());
    }
}
