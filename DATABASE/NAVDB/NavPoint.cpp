/*
 * Moves a point's identifier and position between the packed bytes of a navigation record and the
 * fields of CNavPoint, and forms identifier and position texts from those fields.
 */
#include "DATABASE/NAVDB/NavPoint.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/Pack.h"

void CNavPoint::Unpack(const unsigned char* bytes)
{
    UnpackSixBit4To5(bytes, m_szIdent);
    m_lat.SetBytes(bytes + kLatAt);
    m_lon.SetBytes(bytes + kLonAt);
}

void CNavPoint::Pack(unsigned char* bytes) const
{
    PackSixBit5To4(m_szIdent, bytes);
    m_lat.GetBytes(bytes + kLatAt);
    m_lon.GetBytes(bytes + kLonAt);
}

std::string CNavPoint::GetID() const
{
    return std::string(IdView());
}

std::string_view CNavPoint::IdView() const
{
    // Five characters fill the array with no terminating zero, so the scan is bounded by its size.
    std::size_t n = strnlen(m_szIdent, sizeof m_szIdent);
    while (n > 0 && m_szIdent[n - 1] == ' ')
        --n;
    return std::string_view(m_szIdent, n);
}

void CNavPoint::SetID(const std::string& id)
{
    CopyToFixedField(id, m_szIdent, sizeof m_szIdent);
}

std::string CNavPoint::PositionText(const char* separator) const
{
    return "\nLat: " + GetLat().GetString() + separator + "Lon: " + GetLon().GetString();
}
