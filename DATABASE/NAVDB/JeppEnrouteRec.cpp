/*
 * Turns a waypoint into its info text and its list row; GetDisplayList adds the row and
 * GetRouteDisplayRec fills it.
 */
#include "DATABASE/NAVDB/JeppEnrouteRec.h"

#include "DATABASE/COMMON/RouteElList.h"

IMPLEMENT_DYNCREATE(CJeppEnrouteRec, CBaseDBRec)

std::string CJeppEnrouteRec::InfoText(const char* title) const
{
    return title + GetID() + m_point.PositionText("\t");
}

std::string CJeppEnrouteRec::GetInfo(const CVkrDatabaseKey&) const
{
    return InfoText("Enroute Waypoint: ");
}

void CJeppEnrouteRec::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey&)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    // GetInfo is virtual, so a derived class's text reaches the row, but it is called with the
    // default key.
    row.SetInfoText(GetInfo());
}

void CJeppEnrouteRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    GetRouteDisplayRec(set, *list.AddRow(0), key);
}
