#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CRouteRefDBRec;
class QComboBox;

// What the departure and arrival dialogs share: the combos of route points,
// runways, procedures and transitions, each ending with "None".
namespace RouteProcCombos {
constexpr const char* kNone = "None";

// The route's points (every element but SIDs, airways, STARs and
// approaches) with map[entry] = element index. The entry whose element is
// index and whose identifier is ident is returned; otherwise index itself
// (lastWhenNoMatch: the last entry). -1 when the combo is empty.
int FillPointCombo(QComboBox* combo, const CCompRouteDBRec& route, std::vector<int>& map, int index,
                   const std::string& ident, bool lastWhenNoMatch);
// The element of a point entry: the mapped one when it has the text, else
// the first with the text; -1 for none.
int ElementOfEntry(const CCompRouteDBRec& route, const std::vector<int>& map, int entry,
                   const std::string& text);
// The runways of the airport (sorted, "None" last); the one equal to
// current is selected. False (combo disabled) when the airport has none.
bool FillRunwayCombo(QComboBox* combo, CDatabaseSet* set, const std::string& airport,
                     const std::string& current);
// The airport key of a point element: the navigation set's, else the user set's.
CVkrDatabaseKey FindAirportKey(CDatabaseSet* nav, CDatabaseSet* user, const CRouteRefDBRec& element);
// The SIDs (star false) or STARs of the airport of a point element, from
// the navigation set's procedure database, then the user set's. False when
// the airport is not found.
bool ListTerminalProcedures(CDatabaseSet* nav, CDatabaseSet* user, const CRouteRefDBRec& element, bool star,
                            CStringArray& names, CKeyList& keys);
// Procedure names after their listing prefix (prefix characters dropped),
// user procedures marked " %", "None" last. Preselects current (or, while
// no exact match is seen, a name differing only in its last character).
// Returns the selected position, -1 for none.
int FillProcedureCombo(QComboBox* combo, const CStringArray& names, const CKeyList& keys, std::size_t prefix,
                       const std::string& current);
// Transitions of a procedure ("None" last), current preselected; false
// (disabled) when there is none.
bool FillTransitionCombo(QComboBox* combo, const CVkrDatabaseKey& procKey, bool approach,
                         const std::string& current);
// The combo's text, empty for "None" or no selection.
std::string SelectedText(const QComboBox* combo);
}  // namespace RouteProcCombos
