#pragma once

#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElListRec.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/StringArray.h"

// Leg text settings: one copy for the process. The route editor and the
// route printer copy them from the settings before they build leg lists.
struct CLegListSettings {
    int m_bShowHoldLegs = 1;        // "Show hX legs": procedures list HA, HF and HM legs
    int m_bMagnetic = 1;            // "Magnetic": courses shown magnetic
    unsigned m_nGroundSpeed = 400;  // "Flight Speed", knots
    unsigned m_nFuelRate = 100;     // "Fuel Rate", fuel units per hour
    int m_nFuelReserve = 1;         // "Fuel Reserves", added to every fuel figure
    int m_bNauticalMiles = 1;       // "Distance Units": 0 shows kilometres
    int m_bAutoExpand = 0;          // "AutoExpand": new rows start expanded
};
CLegListSettings& LegListSettings();
// Set once the measured route has ended (a row with the end marker was measured).
int& LegListStopFlag();

// The expanded form of one route: rows in tree order (a row's subtree
// follows it; levels grow by at most one from a row to the next). The list
// owns its rows.
class CRouteElList : public CObject {
    DECLARE_DYNAMIC(CRouteElList)
public:
    CRouteElList() = default;
    ~CRouteElList() override;
    CRouteElList(const CRouteElList&) = delete;
    CRouteElList& operator=(const CRouteElList&) = delete;

    int GetSize() const { return static_cast<int>(m_rows.size()); }
    int GetCount() const { return GetSize(); }

    // Building.
    CRouteElListRec* AddRow(int level);
    CRouteElListRec* InsertRow(int index);
    CRouteElListRec* InsertRowAt(int index, int level);
    // Deletes the rows of the element starting at row (up to the next
    // level-0 row) and puts a fresh row of the same level in their place.
    CRouteElListRec* ReplaceRow(CRouteElListRec* row);
    // Keeps the run of rows of the entry row's level from the entry to the
    // exit row (reversed first when the exit comes before the entry).
    void KeepRowsBetween(int entryRow, int exitRow);
    void ReverseRows(int first, int last);
    // Stores row at index; the row that was there is not deleted.
    void SetAt(int index, CRouteElListRec* row);
    // Takes the row out of the list without deleting it; the caller owns it.
    CRouteElListRec* RemoveRowAt(int index);
    void DeleteAllRows();
    // Deletes the rows from the first row of element n to the end (0: all).
    void Truncate(int elementIndex);
    // Deletes the rows of element n (0-based), its level-0 row included.
    void RemoveElementRows(int elementIndex);

    // Access. GetAt and GetAtChecked throw CInvalidArgException outside the list.
    CRouteElListRec* GetAt(int index) const;
    CRouteElListRec* GetAtChecked(int index) const;
    CRouteElListRec* GetAtOrNull(int index) const;
    std::string GetIdentAt(int index) const;
    // The row after the n-th level-0 row (n from 1); row 0 for 0.
    CRouteElListRec* GetElementRow(int n) const;
    int FindRowByIdent(const std::string& ident, int start) const;
    // Where a row stands in the list, -1 when it is not there; hint is
    // where to look first.
    int IndexOf(const CRouteElListRec* row, int hint = -1) const;

    // Views: v counts the rows the editor's list shows.
    int MapVisibleRow(int v) const;
    int ElementIndexOfRow(int v) const;
    void ToggleVisibleRow(int v);
    void ExpandVisibleRow(int v);
    void CollapseVisibleRow(int v);

    // Texts and measures.
    double GetTotalDistance() const;
    void BuildTextLines(CStringArray& lines) const;
    std::string GetLatText(int row) const;
    std::string GetLonText(int row) const;
    static void SplitTabText(const std::string& text, std::string& first, std::string& second);

private:
    CRouteElListRec* NewRow(int level, int index);
    // First row of element n (0-based), -1 when there is none.
    int ElementStart(int elementIndex) const;
    // One past the last row of the element whose level-0 row is at start.
    int ElementEnd(int start) const;
    void DeleteRows(int first, int end);

    std::vector<CRouteElListRec*> m_rows;
};
