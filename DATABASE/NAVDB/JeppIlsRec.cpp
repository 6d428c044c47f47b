/*
 * Converts localizer records between fields and file bytes, and formats them for display.
 * UnpackRaw and PackRaw must mirror each other: the point in bytes 0 to 9, the frequency code in
 * byte 10, the angles from byte 11.
 */
#include "DATABASE/NAVDB/JeppIlsRec.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"

IMPLEMENT_DYNCREATE(CJeppIlsRec, CJeppBaseNavaidRec)

void CJeppIlsRec::UnpackRaw(const unsigned char* bytes)
{
    m_point.Unpack(bytes);
    m_nFreqCode = bytes[10];
    // The three angles share the last four bytes of the record, so a value that is packed and
    // unpacked again can differ slightly from the one set.
    UnpackIlsAngles(bytes + 11, m_dCourse, m_dGlideSlope, m_dDeclination);
}

void CJeppIlsRec::PackRaw(unsigned char* bytes) const
{
    m_point.Pack(bytes);
    bytes[10] = m_nFreqCode;
    PackIlsAngles(m_dCourse, m_dGlideSlope, m_dDeclination, bytes + 11);
}

double CJeppIlsRec::GetFrequencyMHz() const
{
    return NavaidFrequencyMHz(m_nFreqCode);
}

std::string CJeppIlsRec::GetFrequencyText() const
{
    return FormatString("%7.2f", GetFrequencyMHz());
}

std::string CJeppIlsRec::GetInfo(const CVkrDatabaseKey&) const
{
    std::string text = "ILS Localizer " + GetID();
    text += m_point.PositionText("   ");
    text += FormatString("\nFreq: %7.2f Mhz", GetFrequencyMHz());
    text += FormatString(" %.2f%s", m_dCourse, kDegreeSign);
    // The glide slope is already in degrees, but the declination is in radians: 0.05 is printed as
    // 2.86, with its sign kept.
    text += FormatString("\nGS Angle: %.2f%s, Decl: %.2f%s", m_dGlideSlope, kDegreeSign,
                         m_dDeclination * kDegPerRad, kDegreeSign);
    return text;
}

void CJeppIlsRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    row.SetInfoText(GetInfo(key));
}

void CJeppIlsRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    GetRouteDisplayRec(set, *list.AddRow(0), key);
}
