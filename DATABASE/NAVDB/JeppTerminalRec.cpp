/*
 * Gives the enroute waypoint's text a terminal heading and fills route rows with a
 * default-constructed key.
 */
#include "DATABASE/NAVDB/JeppTerminalRec.h"

IMPLEMENT_DYNCREATE(CJeppTerminalRec, CJeppEnrouteRec)

std::string CJeppTerminalRec::GetInfo(const CVkrDatabaseKey&) const
{
    return InfoText("Terminal Waypoint: ");
}

void CJeppTerminalRec::FillRouteRow(CDatabaseSet* set, CRouteElListRec& row)
{
    GetRouteDisplayRec(set, row, CVkrDatabaseKey());
}
