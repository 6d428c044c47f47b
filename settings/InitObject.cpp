/*
 * Copies a 16-bit value and moves it through an archive in a byte order that does not depend on
 * the machine.
 */
#include "settings/InitObject.h"

#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CInitObject, CObject)

CInitObject& CInitObject::operator=(const CInitObject& other)
{
    m_wInit = other.m_wInit;
    return *this;
}

void CInitObject::Serialize(CArchive& ar)
{
    unsigned char bytes[2];
    if (ar.IsStoring()) {
        // Low byte first: 0x0102 is written as 02 01, and reading rebuilds it as 0x02 | (0x01 <<
        // 8).
        bytes[0] = static_cast<unsigned char>(m_wInit & 0xFF);
        bytes[1] = static_cast<unsigned char>(m_wInit >> 8);
        ar.Write(bytes, 2);
    } else {
        ar.ReadExact(bytes, 2);
        m_wInit = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    }
}
