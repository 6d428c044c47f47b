/*
 * Reads and writes one record whose three 16-bit big-endian fields sit at offsets 0, 2 and 4, with
 * zeros after them when storing.
 */
#include "DATABASE/ROUTES/RouteRefDBFreeRec.h"

#include <vector>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CRouteRefDBFreeRec, CBaseDBRec)

CRouteRefDBFreeRec::CRouteRefDBFreeRec(int recordLength)
    : CBaseDBRec(static_cast<std::uint8_t>(recordLength)), m_nNextFree(0xFFFF)
{
}

void CRouteRefDBFreeRec::Serialize(CArchive& ar)
{
    const int systemType = GetRouteSystemType();
    // m_nRecType serves as the byte length, and system types 0 to 3 reset it to the current route
    // element length, whatever the constructor was given.
    if (systemType >= 0 && systemType <= 3)
        m_nRecType = static_cast<std::uint8_t>(GetRouteElementLength());
    const std::size_t length = m_nRecType > kFieldBytes ? m_nRecType : kFieldBytes;
    std::vector<unsigned char> b(length, 0);
    if (ar.IsStoring()) {
        PutBE16(m_nDBType, b.data());
        PutBE16(m_nNextFree, b.data() + 2);
        PutBE16(m_nFreeCount, b.data() + 4);
        ar.Write(b.data(), b.size());
        return;
    }
    ar.ReadExact(b.data(), b.size());
    m_nDBType = GetBE16(b.data());
    m_nNextFree = GetBE16(b.data() + 2);
    m_nFreeCount = GetBE16(b.data() + 4);
}
