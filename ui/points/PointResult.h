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

// The other way: a waypoint or alignment dialog filled from a point, with
// its references when it has any (both, or the first), else identifier and
// position only; a new point (null) gets an empty identifier at 0/0 without
// references.
void FillPointDialog(CWaypointDlg& dlg, const CUserPointRec* rec);
// The airport dialog likewise, with elevation (feet) and stored variation.
void FillAirportDialog(CAirportDlg& dlg, const CAirportRec* rec);
