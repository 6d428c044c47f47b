#pragma once

#include <string>

class CAirportDlg;
class CAirportRec;
class CUserPointRec;
class CWaypointDlg;

// A definition dialog's result into a point record, by the rule of the
// point pages: identifier and position; both references when the second
// is given, else the first alone (links cleared first), else none.
void SetPointFromDialog(CUserPointRec& rec, const CWaypointDlg& dlg);
// The same for an airport, with its elevation and magnetic variation.
void SetAirportFromDialog(CAirportRec& rec, const CAirportDlg& dlg);
