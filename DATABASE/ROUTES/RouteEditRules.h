#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CDbLatLon;
class CRouteElList;

// The route editor's rules that need no window: room for an insertion, the
// kinds "Insert Id" may look up, the fix that orders matches, deletion
// with its airport repairs and cascades, and the departure and arrival
// edits. The dialogs show the messages these report.

// String ids of the editor's messages.
enum : unsigned {
    IDS_RTE_DB_FULL = 2370,           // "The route database is full"
    IDS_RTE_MAX_LEGS = 2331,          // "This route has reached the maximum number of legs"
    IDS_RTE_NEED_REFERENCE = 2334,    // "You must insert a reference point"
    IDS_RTE_ID_NOT_FOUND = 2333,      // "The requested ID was not found"
    IDS_RTE_CREATE_WAYPOINT = 2389,   // "The Specified ID was not found would you like to create a waypoint?"
    IDS_RTE_NO_NAVAIDS = 2374,        // "Navaids, NDBs and Airports are not valid ..."
    IDS_RTE_DEL_AIRWAY_ENTRY = 2325,  // deleting the entry to an airway
    IDS_RTE_DEL_SID_TRANS = 2326,
    IDS_RTE_DEL_STAR_TRANS = 2327,
    IDS_RTE_DEL_ORIGIN = 2328,    // deleting an airport with a SID
    IDS_RTE_DEL_DEST = 2329,      // deleting an airport with a STAR or approach
    IDS_RTE_TRANS_EXCEED = 2398,  // "The chosen transitions exceed the maximum number of legs ..."
};

// Most leg rows a route's leg list may hold before insertions stop.
constexpr int kRouteMaxLegRows = 98;

// 0 when an element may be added, else the message: the element limit
// (0: none) is reached, or the leg list is full. List... also needs a
// reference point (listRows: the editor's list rows, the empty one included).
unsigned CheckInsertionRoom(int elementLimit, int elementCount, int legRows);
unsigned CheckListRoom(int elementLimit, int elementCount, int legRows, int listRows);

// The kinds "Insert Id" looks up at index: the route's allowed kinds, the
// user point bits added where VOR navaids are allowed, airways never.
std::uint32_t GetInsertIdMask(const CCompRouteDBRec& route, int index, std::uint32_t userPointBits);
// Whether "ID Search" (navaids, NDBs, airports by plain name) may insert at index.
bool CanInsertNavaids(const CCompRouteDBRec& route, int index);

// The last positioned fix before element index a, from the route and its
// leg list; false when there is none.
bool GetPrecedingFix(const CCompRouteDBRec& route, const CRouteElList& list, int a, std::string& ident,
                     CLatOrLon& lat, CLatOrLon& lon);

// The confirmation a deletion needs (string id), 0 for none.
unsigned GetDeleteQuestion(int cascade);
// Deletes element i with its cascade (GetDeleteCascade): airports lose
// their origin or destination role first, and a deleted destination takes
// the GAP and STAR that led to its approach with it.
void DeleteRouteElement(CCompRouteDBRec& route, int i);

// A copy of the route of the same class (company or pilot).
std::unique_ptr<CCompRouteDBRec> CopyRoute(const CCompRouteDBRec& route);

// Index of the first element with the identifier, -1 for none; whether the
// element at index has it (trailing blanks ignored).
int FindElementByIdent(const CCompRouteDBRec& route, const std::string& ident);
bool ElementHasIdent(const CCompRouteDBRec& route, int index, const std::string& ident);

// The departure dialog's result.
struct CDepartureEdit {
    int m_nDepartIndex = -1;  // element of the chosen departure point
    std::string m_strDepart;
    int m_nOldDepartIndex = -1;  // airport before the route's SID when the dialog opened
    std::string m_strOldDepart;  // empty when the route had no SID
    CVkrDatabaseKey m_sidKey;    // null: "None"
    std::string m_strRunway;
    std::string m_strTransition;
};
enum EditResult : int {
    kEditDone = 0,
    kEditRefused = 1,   // the route refused the procedure: nothing changed
    kEditLegLimit = 2,  // above 98 FMS points: the new procedure was taken out again
};
// Moves or replaces the route's SID. A refused insertion changes nothing.
int ApplyDeparture(CCompRouteDBRec& route, const CDepartureEdit& edit);

// The arrival dialog's result.
struct CArrivalEdit {
    int m_nArriveIndex = -1;
    std::string m_strArrive;
    int m_nOldArriveIndex = -1;  // destination after the route's STAR or approach when the dialog opened
    std::string m_strOldArrive;  // empty when the route had none
    CVkrDatabaseKey m_starKey;   // null: "None"
    CVkrDatabaseKey m_approachKey;
    std::string m_strRunway;
    std::string m_strStarTransition;
    std::string m_strApproachTransition;
};
// Places the STAR and the approach before the arrival airport.
int ApplyArrival(CCompRouteDBRec& route, const CArrivalEdit& edit);

// The route element a leg row belongs to; the element count for a row at
// or past the end of the list (insertion at the end).
int ElementIndexOfLegRow(const CRouteElList& list, int legRow);

// The navigation key of the airway the airway element at index stands for:
// the airway through its entry fix, else the one that holds its entry and
// exit fixes; a null key when neither is found.
CVkrDatabaseKey GetAirwayKey(CDatabaseSet* nav, const CCompRouteDBRec& route, int index);

// The fixes of an airway for its entry and exit choice: names in airway
// order with consecutive repeats shown once, and for each name position
// its fix key and sequence number on the airway.
struct CAirwayFixes {
    std::vector<std::string> m_names;
    std::vector<CVkrDatabaseKey> m_keys;
    std::vector<int> m_order;
    int Find(const std::string& name) const;
};
CAirwayFixes ListAirwayFixes(CDatabaseSet* nav, const CVkrDatabaseKey& airwayKey);
// The fix the route reaches the airway element at index from: the element
// before it, a SID's exit fix, or an airway's exit fix.
std::string GetAirwayEntryIdent(CDatabaseSet* nav, const CCompRouteDBRec& route, int index);

enum : unsigned {
    IDS_AWY_NEED_FIXES = 2353,  // "You must specify waypoints to enter and exit the airway"
    IDS_AWY_SAME_FIX = 2360,    // "You cannot enter and exit the airway at the same point"
    IDS_AWY_TOO_LONG = 2361,    // "The chosen entry and exit points exceed the maximum number of legs ..."
};
// Enters the airway element at index at entry and leaves it at exit: the
// entry fix is inserted before it or replaces the waypoint before it (two
// airways meeting at the fix are joined), the exit side is tidied and the
// exit fix set. 0, or the message refusing the choice (route unchanged).
// index follows the airway element.
unsigned ApplyAirwayEdit(CDatabaseSet* nav, CCompRouteDBRec& route, int& index, const CAirwayFixes& fixes,
                         const std::string& entry, const std::string& exit, int legBudget);

// Display order of rows sorted ascending by a column's texts (byte order)
// with a selection sort (the smallest remaining text, the first met among
// equals, swapped to the front); rows beyond the column's entries stay in place.
std::vector<int> SortOrderByColumn(const std::vector<std::string>& column, int rows);
