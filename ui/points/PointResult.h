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

// The message of a failed pilot airport store: "The Airport Database is
// Full" (-3), "The ID you have chosen has already been used" (-2), else
// "MDN was unable to store to the Pilot Airport Database".
std::string PilotAirportStoreMessage(int result);
