/*
 * Implements a byte array whose element access tolerates a bad index.
 */
#include "settings/ByteArrayPlus.h"

#include <algorithm>

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "GPS\\BYTEARRAYPLUS";
}

IMPLEMENT_DYNCREATE(CByteArrayPlus, CObject)

unsigned char CByteArrayPlus::GetAt(std::size_t index) const
{
    // The assertion only logs, so the range is tested again before the vector is touched. SetAt
    // does the same.
    MDN_ASSERT(kSrc, index < m_data.size());
    return index < m_data.size() ? m_data[index] : 0;
}

void CByteArrayPlus::SetAt(std::size_t index, unsigned char value)
{
    MDN_ASSERT(kSrc, index < m_data.size());
    if (index < m_data.size())
        m_data[index] = value;
}

void CByteArrayPlus::Fill(unsigned char value)
{
    std::fill(m_data.begin(), m_data.end(), value);
}
