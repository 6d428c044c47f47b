#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/UPDATE/UpdateReportFile.h"

class CJepUpdateList;
class CUserDBSet;

// The update report's work without its window (the "Database Update
// Report" dialog CJepUpdateDlg in ui/update draws it): the items a company
// or pilot set reports against the loaded navigation database, their sort,
// the automatic repair that runs before the report is shown, the repairs
// and deletions of its buttons, the rows and button states of its list and
// the report file of its Print button.
//
// How the dialog uses it:
//   CJepUpdateReport report(set);
//   std::vector<std::string> repaired;
//   if (report.Open(repaired) < 0)       // fill, auto-repair, refresh
//       -> end with IDOK (the repaired list first when repaired is not empty)
//   if (!repaired.empty())                // show CRepairedList over repaired
//   rows:     GetCount(), GetRow(i), GetCountText()
//   buttons:  GetButtonState(selected indexes)
//   Repair:   RepairItems(selected)       (refreshes)
//   Delete:   DeleteItems(selected)       (refreshes)
//   Edit:     the dialog opens the editors; StoreEditedPoint (AutoRepair.h)
//             stores an edited point; then Refresh()
//   header:   SetSortColumn(c)            (refreshes)
//   Print:    Print()                     -> the file's path, empty on failure
// Every change to the set calls the changed handler (the document marks
// itself modified and updates its views).
class CJepUpdateReport {
public:
    static constexpr const char* kCaption = "Database Update Report";
    static constexpr const char* kHeaderText = "The following changes were detected and require attention.";
    static constexpr const char* kColumnNames[4] = {"Route or User DB Proc", "Element", "ID", "Status"};
    static constexpr int kColumnWidths[4] = {132, 85, 70, 240};

    explicit CJepUpdateReport(CUserDBSet& set);
    ~CJepUpdateReport();
    CJepUpdateReport(const CJepUpdateReport&) = delete;
    CJepUpdateReport& operator=(const CJepUpdateReport&) = delete;

    // Called after every change the report makes to the set.
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

    // Opening: fills the list (Fill, unsorted); when it holds items,
    // repairs statuses 1, 6 and 7 automatically (AutoRepair, whose first
    // walk meets them as the set filled the list); when its walks left
    // items, refreshes (a new list from the set, sorted once by the sort
    // column, 2). Returns the number of items then listed, or
    // kEndsAtOpening when the report ends as done (nothing listed, or
    // nothing left after the walks). A second walk's repairs can leave
    // the refreshed list empty: the report then shows no rows.
    static constexpr int kEndsAtOpening = -1;
    int Open(std::vector<std::string>& repaired);
    // Walks the items in the list's order, repairs each of status 1, 6 or
    // 7, refreshes once and walks the new (sorted) list again. repaired
    // receives the text of every such
    // item as the walks meet it, before its repair and whether or not that
    // succeeds: an item met in both walks, or a text several items share
    // (a route naming a moved point twice), is there as often. Returns the
    // number of repairs that succeeded.
    int AutoRepair(std::vector<std::string>& repaired);
    // A new list from the set, in the order the set fills it.
    void Fill();
    // A new list from the set, sorted by the sort column.
    void Refresh();

    // Repair button: the repair of each item's kind, whatever its status, in
    // index order; then a refresh. The number of records repaired.
    int RepairItems(const std::vector<int>& indexes);
    // Delete button: deletes what each item names (a point, a route, the
    // procedures of an airport record, one procedure, a runway entry), each
    // once, the highest index first; then a refresh. The number deleted.
    int DeleteItems(const std::vector<int>& indexes);

    // Sorting (column header): 0 to 3; refreshes.
    void SetSortColumn(int column);
    int GetSortColumn() const { return m_nSortColumn; }

    const CJepUpdateList& GetList() const { return *m_pList; }
    int GetCount() const;
    // The four columns of item i.
    ReportRow GetRow(int index) const;
    std::vector<ReportRow> GetRows() const;
    // "%d Items found".
    std::string GetCountText() const;

    // Buttons for the selected items (indexes into the list).
    struct ButtonState {
        std::string editCaption = "&Edit Route";
        bool edit = false;
        bool repair = false;
        bool remove = false;  // Delete
        std::string hint;
    };
    ButtonState GetButtonState(const std::vector<int>& selected) const;

    // Print: sorts by column 2, then writes the update report file of the
    // rows; the path (empty when it could not be written, the user told).
    std::string Print(const std::string& folder = std::string());

    CUserDBSet& GetSet() const { return m_set; }

private:
    void SortList(int column);
    void Changed();

    CUserDBSet& m_set;
    std::unique_ptr<CJepUpdateList> m_pList;
    int m_nSortColumn = 2;
    // Items of statuses 1, 6 and 7 the last automatic repair's second
    // walk took in hand.
    int m_nMetInSecondWalk = 0;
    // The column the list was last sorted by (-1 none since its fill) and
    // its items' ranks in each pass of that sort, in the list's order: a
    // sort by the same column again reads no key.
    int m_nSortedBy = -1;
    std::vector<std::vector<int>> m_sortRanks;
    std::function<void()> m_onChanged;
};
