#pragma once

#include <cstdint>
#include <string>

#include "foundation/DbLatLon.h"

class CUserPointRec;

// The references of a user point as the definition dialogs take and give
// them: identifiers (at most five characters, no trailing blanks),
// positions, the variation at each reference and their type codes. An empty
// identifier is no reference.
struct CPointDialogRefs {
    std::string ref1, ref2;
    CDbLatLon lat1, lon1, lat2, lon2;
    double var1 = 0.0, var2 = 0.0;
    std::uint16_t type1 = 0, type2 = 0;
};

// Both references when the record has two, the first when it has one, none
// otherwise.
CPointDialogRefs ReferencesOfPoint(const CUserPointRec& rec);
// The dialog's references into the record: the first alone, none (links
// cleared), or both. A type keeps its low byte, the database's type byte.
void SetPointReferences(CUserPointRec& rec, const CPointDialogRefs& refs);

class CAirportDlg;
class CWaypointDlg;

// A waypoint or alignment dialog filled from a point: with its references
// when it has any, else identifier and position only; a new point (null)
// gets an empty identifier at 0/0 without references.
void FillPointDialog(CWaypointDlg& dlg, const CUserPointRec* rec);
// The airport dialog likewise, with elevation (feet) and stored variation.
void FillAirportDialog(CAirportDlg& dlg, const CUserPointRec* rec);
// The dialog's identifier, position and references into the record (an
// airport dialog also gives elevation and variation to an airport record).
void ReadPointDialog(const CWaypointDlg& dlg, CUserPointRec& rec);
