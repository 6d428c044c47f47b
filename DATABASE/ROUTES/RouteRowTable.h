#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRouteElList;

// One shown row of the route editor's leg list: the column texts and the
// drawing flags of one leg row that is not a repeated fix.
struct CRouteRowEntry {
    enum { kIdent, kCourse, kDistance, kRemaining, kEte, kFuel, kColumns };

    int m_nRow = -1;  // leg row in the CRouteElList, -1 while free
    std::string m_columns[kColumns];
    int m_nLevel = 0;
    int m_nColour = 0;  // 255 (red) for an unavailable row, else 0
    std::string m_strInfo;
    int m_nChildren = 0;  // child entries below this one
    int m_bHasChildren = 0;
    int m_bExpanded = 0;
    int m_bOverfly = 0;
    int m_bContinuation = 0;

    // The list item's data: bit 0 expanded, 1 overfly, 2 has children,
    // 3 continuation, bits 4-7 level, bits 8 and up the text colour.
    std::uint32_t GetItemData() const;
};

// Item data bits.
enum : std::uint32_t {
    kRowExpanded = 0x1,
    kRowOverfly = 0x2,
    kRowHasChildren = 0x4,
    kRowContinuation = 0x8,
};
inline int ItemDataLevel(std::uint32_t data)
{
    return static_cast<int>((data >> 4) & 0xF);
}
inline int ItemDataColour(std::uint32_t data)
{
    return static_cast<int>(data >> 8);
}

// Fills table (one entry per leg row that is not a repeated fix; the table
// is resized to rowCount + 1 free entries first) from the leg list with the
// course, distance, remaining distance, ETE and fuel texts of every row.
// Returns the number of entries filled; skipped receives the number of
// repeated fixes merged away.
int BuildRowTable(const CRouteElList& list, std::vector<CRouteRowEntry>& table, int rowCount, int& skipped);

// The text cut to width by the measure: whole when it fits, else shortened
// from the end with "..." appended.
std::string EllipsizeText(const std::function<int(const std::string&)>& extent, const std::string& text,
                          int width);

// The rows the route editor's leg list shows: the row table, the map from
// list rows to entries (the rows whose ancestors are all expanded) and the
// empty last row that stands for "insert at the end".
class CRouteRowTable {
public:
    // Frees the table and makes rows + 1 free entries; capacity := rows.
    void AllocateRowTable(int rows);
    // BuildRowTable over the allocated table (allocating it for the list).
    int Build(const CRouteElList& list);
    // Maps the visible entries to list rows, the empty last row after them.
    void FillRows();
    // No rows, no entries.
    void Clear();

    int GetCapacity() const { return m_nCapacity; }
    int GetSkipped() const { return m_nSkipped; }
    int GetEntryCount() const { return m_nEntries; }
    const CRouteRowEntry* GetEntry(int entry) const;
    // List rows shown, the empty last row included (0 before FillRows).
    int GetRowCount() const { return static_cast<int>(m_map.size()); }
    // Entry of a list row, -1 for the empty last row and rows outside.
    int GetEntryOfRow(int listRow) const;
    const CRouteRowEntry* GetRowEntry(int listRow) const { return GetEntry(GetEntryOfRow(listRow)); }
    std::uint32_t GetItemData(int listRow) const;
    std::string GetRowText(int listRow, int column) const;
    std::string GetRowInfoText(int listRow) const;
    // Leg row of the list row (-1 without one).
    int GetLegRow(int listRow) const;

    // Opens or closes the row's subtree: 0 when the row has no children
    // (or, for ExpandRow, more than 98, or it is open already).
    int ToggleRow(int listRow);
    int ExpandRow(int listRow);
    int CollapseRow(int listRow);
    // Removes list rows start..end (end -1: the row start only); 0 when
    // start is outside.
    int RemoveRows(int start, int end);
    // The leg row at which to insert for the selected list row (-1: none
    // selected, meaning the empty last row): the row's own leg row, or
    // the leg row after the last one shown above the empty last row.
    int GetSelectedElementIndex(int selectedRow) const;

private:
    // Entries shown below entry e when it is open: its descendants whose
    // ancestors below e are all open.
    std::vector<int> ShownDescendants(int entry) const;
    int SubtreeEnd(int entry) const;

    std::vector<CRouteRowEntry> m_table;
    std::vector<int> m_map;  // list row -> entry; the last row maps to -1
    int m_nCapacity = 0;
    int m_nEntries = 0;
    int m_nSkipped = 0;
};
