#pragma once

#include <string>

class CAirportDlg;
class CAirportRec;
class CUserPointRec;
class CWaypointDlg;

// A definition dialog's result into a point record, by the rule of the
// point pages: identifier and position; both references when the second
// is given, else the first alone (links cleared first), else none. Without
// references (a company point edited from the update report) the record's
// reference links stay as they are.
void SetPointFromDialog(CUserPointRec& rec, const CWaypointDlg& dlg, bool withReferences = true);
// The same for an airport, with its elevation and magnetic variation; a
// missing elevation stays missing unless the dialog changed it.
void SetAirportFromDialog(CAirportRec& rec, const CAirportDlg& dlg, bool withReferences = true);

// The other way: a waypoint or alignment dialog filled from a point, with
// its references when it has any (both, or the first) and they are wanted,
// else identifier and position only; a new point (null) gets an empty
// identifier at 0/0 without references.
void FillPointDialog(CWaypointDlg& dlg, const CUserPointRec* rec, bool withReferences = true);
// The airport dialog likewise, with elevation (feet) and stored variation.
void FillAirportDialog(CAirportDlg& dlg, const CAirportRec* rec, bool withReferences = true);
