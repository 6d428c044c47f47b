#pragma once

#include <string>

#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotSSATrans.h"

class CPilotSidStarData;

// Segments of a SID or STAR in the editor's leg list.
enum class ESidStarSeg { none = -1, runway = 0, common = 1, enroute = 2 };

// Where a new leg goes when inserted at the selected row: either straight
// into a segment, or the segment selection dialog with its enabled choices,
// each either at the end of its segment or before the selected leg.
struct SSegmentChoice {
    bool dialog = false;
    ESidStarSeg direct = ESidStarSeg::none;  // without dialog
    bool directAtEnd = false;
    bool offer[3] = {false, false, false};  // runway, common, enroute choices
    bool atEnd[3] = {false, false, false};  // per choice: appended, else before the selected leg
};
// selected: the selected row's segment (none: the blank end row); index: its
// leg's position in that segment; above: the segment of the row above (none
// for the first row or an empty list).
SSegmentChoice ChooseInsertSegment(bool sid, ESidStarSeg selected, int index, ESidStarSeg above);

// Leg types offered for a new SID/STAR leg: row 0 everything but TF and RF;
// later rows everything but IF, less the sequence rules of the previous type (-1: none).
CLegOfferTable SidStarOfferedLegTypes(int row, int previousType);

// The transition with exactly this name (case-insensitive, the whole name), -1 for none.
int FindTransitionByName(const CPilotTransList& list, const std::string& name);
// The transition a typed text selects in a transition combo box: the one of
// that whole name, else the first whose name begins with the text (both
// case-insensitive; "N" selects NORTH); -1 for none, and for an empty text.
int FindTransitionByPrefix(const CPilotTransList& list, const std::string& text);

// Runway and enroute transitions without legs are deleted, last to first.
void RemoveEmptySidStarTransitions(CPilotSidStarData& data);

class CProceduralDataRecord;
// Whether a procedure of the record is named so (trailing blanks not counted).
bool ProcedureRecordHasName(const CProceduralDataRecord& rec, const std::string& name);
