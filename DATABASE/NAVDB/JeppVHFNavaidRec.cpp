/*
 * Converts a VHF navaid between its 15 packed bytes and its fields, and turns those fields into
 * the texts shown for it. UnpackRaw and PackRaw mirror each other, so a change of layout has to be
 * made in both. GetDisplayList adds one row and lets GetRouteDisplayRec fill it, which in turn
 * takes its info text from GetInfo.
 */
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"

IMPLEMENT_DYNCREATE(CJeppVHFNavaidRec, CJeppBaseNavaidRec)

void CJeppVHFNavaidRec::UnpackDeclinationElevation(const unsigned char* bytes)
{
    ::UnpackDeclinationElevation(bytes, m_fDeclination, m_nElevation);
}

void CJeppVHFNavaidRec::PackDeclinationElevation(unsigned char* bytes) const
{
    ::PackDeclinationElevation(m_fDeclination, m_nElevation, bytes);
}

void CJeppVHFNavaidRec::UnpackTypeAndClass(unsigned char byte)
{
    // The byte 0x87 splits into type flags 0x84 and class 3, high altitude.
    m_nTypeFlags = static_cast<std::uint8_t>(byte & 0xFC);
    m_nClass = static_cast<std::uint8_t>(byte & 3);
}

unsigned char CJeppVHFNavaidRec::PackTypeAndClass() const
{
    // Both fields are masked again, so a stray low bit in the flags cannot alter the class
    // written.
    return static_cast<unsigned char>((m_nTypeFlags & 0xFC) | (m_nClass & 3));
}

void CJeppVHFNavaidRec::UnpackRaw(const unsigned char* bytes)
{
    m_point.Unpack(bytes);
    m_nFreqCode = bytes[10];
    UnpackDeclinationElevation(bytes + 11);
    UnpackTypeAndClass(bytes[14]);
}

void CJeppVHFNavaidRec::PackRaw(unsigned char* bytes) const
{
    m_point.Pack(bytes);
    bytes[10] = m_nFreqCode;
    PackDeclinationElevation(bytes + 11);
    bytes[14] = PackTypeAndClass();
}

double CJeppVHFNavaidRec::GetFrequencyMHz() const
{
    return NavaidFrequencyMHz(m_nFreqCode);
}

std::string CJeppVHFNavaidRec::GetFrequencyText() const
{
    return FormatString("%7.2f", GetFrequencyMHz());
}

std::string CJeppVHFNavaidRec::GetTypeText() const
{
    std::string text;
    if (m_nTypeFlags & flagNonColDME)
        text += " NonCol DME,";
    // ILS is named only together with DME, and that entry then replaces the plain DME one.
    if ((m_nTypeFlags & flagILS) && (m_nTypeFlags & flagDME))
        text += " ILS/DME,";
    else if (m_nTypeFlags & flagDME)
        text += " DME,";
    if (m_nTypeFlags & flagTACAN)
        text += " TACAN,";
    if (m_nTypeFlags & flagVOR)
        text += " VOR,";
    // Each entry ends in a comma, so the last one is cut off: DME and VOR give " DME, VOR". With
    // no flag set the text is empty and there is nothing to cut.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string CJeppVHFNavaidRec::GetClassText() const
{
    static const char* const kClass[] = {" terminal class ", " low altitude class ", " unclassed ",
                                         " high altitude class "};
    return m_nClass < 4 ? kClass[m_nClass] : "";
}

bool CJeppVHFNavaidRec::GetMagVar(double& variation) const
{
    variation = m_fDeclination;
    return true;
}

std::string CJeppVHFNavaidRec::GetInfo(const CVkrDatabaseKey& key) const
{
    std::string text = "VHF Navaid: " + GetID();
    text += PlainNameText(key);
    text += FormatString("\nFreq: %7.2f Mhz", GetFrequencyMHz());
    if (m_nTypeFlags & flagVOR)
        text += "\tDeclination: " + GetDeclinationText();
    text += FormatString("\nElevation: %dft.\tType: ", m_nElevation) + GetTypeText();
    text += "\nClass: " + GetClassText();
    text += m_point.PositionText("\t");
    return text;
}

void CJeppVHFNavaidRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    row.SetInfoText(GetInfo(key));
    // A record without an owner has no type code to pass on, so 0 stands in.
    row.SetNavType(m_pOwner ? m_pOwner->GetDBType() : 0);
    row.SetKey(key);
    row.SetFrequencyText(FormatString("%7.2f Mhz", GetFrequencyMHz()));
}

void CJeppVHFNavaidRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    GetRouteDisplayRec(set, *list.AddRow(0), key);
}
