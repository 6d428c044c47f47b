/*
 * Converts NDB records between fields and file bytes, and formats them for display. The frequency
 * stays an integer and each text scales it: 3650 is 0.3650 in GetFrequencyText and 365.0kHz in the
 * info text and the row.
 */
#include "DATABASE/NAVDB/JeppNdbRec.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/GenStr.h"

IMPLEMENT_DYNCREATE(CJeppNdbRec, CJeppBaseNavaidRec)

void CJeppNdbRec::UnpackRaw(const unsigned char* bytes)
{
    m_point.Unpack(bytes);
    // The high byte comes first, after the ten bytes of the point: 0x0E 0x42 is 3650. PackRaw must
    // keep the same order.
    m_nFrequency = GetBE16(bytes + 10);
}

void CJeppNdbRec::PackRaw(unsigned char* bytes) const
{
    m_point.Pack(bytes);
    PutBE16(m_nFrequency, bytes + 10);
}

std::string CJeppNdbRec::GetFrequencyText() const
{
    return FormatString("%7.4f", m_nFrequency / 10000.0);
}

std::string CJeppNdbRec::GetInfo(const CVkrDatabaseKey& key) const
{
    std::string text = "NDB: " + GetID();
    text += PlainNameText(key);
    text += FormatString("\nFreq:%7.1fkHz", m_nFrequency / 10.0);
    text += m_point.PositionText("\t");
    return text;
}

void CJeppNdbRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    // The key is passed on because GetInfo looks up the plain name with it.
    row.SetInfoText(GetInfo(key));
    row.SetFrequencyText(FormatString("%7.1fkHz", m_nFrequency / 10.0));
}

void CJeppNdbRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    GetRouteDisplayRec(set, *list.AddRow(0), key);
}
