/*
 * Turns a route's leg list into the flat table behind the editor's list and tracks which entries
 * are on show. Build fills entries in leg order, so a row's descendants follow it directly;
 * FillRows must come next, because it makes the map from list rows to entries that the lookups and
 * the open and close calls go through. Opening or closing a row changes its flag and the map
 * together, while the entries stay in place.
 */
#include "DATABASE/ROUTES/RouteRowTable.h"

#include <algorithm>

#include "DATABASE/COMMON/RouteElList.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"

namespace {
constexpr const char* kSrc = "DATABASE\\ROUTES\\ROWTABLE";
// Most children a row may open at once.
constexpr int kMaxOpenChildren = 98;

// Course/distance into columns 1 and 2, remaining/ETE/fuel into 3 to 5.
void SetLegColumns(CRouteRowEntry& e, const std::string& courseDistance, const std::string& remaining)
{
    CRouteElList::SplitTabText(courseDistance, e.m_columns[CRouteRowEntry::kCourse],
                               e.m_columns[CRouteRowEntry::kDistance]);
    // The text holds three fields, so it is split twice: what follows the first field lands in
    // rest and is split again.
    std::string rest;
    CRouteElList::SplitTabText(remaining, e.m_columns[CRouteRowEntry::kRemaining], rest);
    CRouteElList::SplitTabText(rest, e.m_columns[CRouteRowEntry::kEte], e.m_columns[CRouteRowEntry::kFuel]);
}
}  // namespace

std::uint32_t CRouteRowEntry::GetItemData() const
{
    std::uint32_t data = 0;
    if (m_bExpanded)
        data |= kRowExpanded;
    if (m_bOverfly)
        data |= kRowOverfly;
    if (m_bHasChildren)
        data |= kRowHasChildren;
    if (m_bContinuation)
        data |= kRowContinuation;
    // The level is held to 15 so that it cannot spill out of its four bits into the colour. An
    // open, unavailable row at level 2 with no other flags gives 0x1 + 0x8 + 0x20 + 0xFF00 =
    // 0xFF29.
    data |= static_cast<std::uint32_t>(std::clamp(m_nLevel, 0, 15)) << 4;
    data |= static_cast<std::uint32_t>(m_nColour) << 8;
    return data;
}

int BuildRowTable(const CRouteElList& list, std::vector<CRouteRowEntry>& table, int rowCount, int& skipped)
{
    skipped = 0;
    const int rows = std::min(std::max(rowCount, 0), list.GetSize());
    // The table keeps this size through the loop, so the reference e taken below stays valid while
    // a parent's entry is changed.
    table.assign(static_cast<std::size_t>(rows) + 1, CRouteRowEntry());

    const double total = list.GetTotalDistance();
    int stop = 0;
    double cumulative = 0;
    double missedCumulative = 0, missedRunning = 0;
    int missedDepth = 0;
    CLat prevLat, prevLon;
    CLat missedLat, missedLon;
    int started = 0;
    int entries = 0;
    int lastEntered = -1;
    // Open parents by level: the entry of the last row seen at each level.
    std::vector<int> parents;

    for (int j = 0; j < rows; ++j) {
        const CRouteElListRec& row = *list.GetAt(j);
        const CRouteElListRec* next = list.GetAtOrNull(j + 1);
        const int level = std::max(row.GetLevel(), 0);

        // A repeated fix: same identifier and information prefix as the row entered last.
        if (level > 0 && lastEntered >= 0) {
            // Compared with the last row entered, not the last one seen, so a run of three equal
            // fixes leaves one entry. A skipped row touches neither parents nor the previous
            // position.
            const CRouteElListRec& last = *list.GetAt(table[static_cast<std::size_t>(lastEntered)].m_nRow);
            if (last.GetIdent() == row.GetIdent() &&
                last.GetInfoText().substr(0, 4) == row.GetInfoText().substr(0, 4)) {
                ++skipped;
                continue;
            }
        }

        CRouteRowEntry& e = table[static_cast<std::size_t>(entries)];
        e.m_nRow = j;
        e.m_nLevel = level;
        e.m_bExpanded = row.IsExpanded() ? 1 : 0;
        e.m_bOverfly = row.GetOverfly() ? 1 : 0;
        // Asks the leg list, where the next row may be a repeated fix; m_nChildren counts entered
        // rows, and opening and closing go by that.
        e.m_bHasChildren = next && next->GetLevel() > row.GetLevel() ? 1 : 0;
        e.m_nColour = row.IsUnavailable() ? 255 : 0;
        e.m_bContinuation = level >= 2 ? 1 : 0;
        e.m_strInfo = row.GetInfoText();
        e.m_columns[CRouteRowEntry::kIdent] = row.GetIdent();

        // The parent is the last entry one level up; it shows this child.
        parents.resize(static_cast<std::size_t>(level) + 1, -1);
        // The resize has dropped the deeper levels, so a later row cannot attach to a finished
        // branch; a level jumped over holds -1. With levels 0, 1, 2, 1, entries 1 and 3 count for
        // entry 0 and entry 2 counts for entry 1.
        parents[static_cast<std::size_t>(level)] = entries;
        if (level > 0 && parents[static_cast<std::size_t>(level) - 1] >= 0)
            ++table[static_cast<std::size_t>(parents[static_cast<std::size_t>(level) - 1])].m_nChildren;
        lastEntered = entries;
        ++entries;

        if (row.GetIdent() == "Missed Approach") {
            // The missed approach starts at the last positioned row before it. It runs on its own
            // sums, which keeps its distances out of the route's.
            missedLat = prevLat;
            missedLon = prevLon;
            missedCumulative = 0;
            missedRunning = 0;
            stop = 1;
            if (level <= missedDepth)
                ++missedDepth;
            continue;
        }
        if (level == 0)
            stop = 0;
        if (stop) {
            if (level <= missedDepth && row.HasPosition()) {
                double course = 0, distance = 0;
                GetCourseDistanceLatLon(missedLat, missedLon, row.GetLat(), row.GetLon(), course, distance);
                SetLegColumns(e, row.GetCourseDistanceText(missedLat, missedLon, course, distance),
                              row.GetRemainingText(distance, missedRunning, missedCumulative));
                missedRunning += missedCumulative;
            }
            // prevLat and prevLon are left alone, so the leg after the missed approach is measured
            // from the last positioned row ahead of it.
            continue;
        }
        if (!row.HasPosition())
            continue;
        if (!started) {
            // The first positioned row: no leg to it.
            SetLegColumns(e, std::string(), row.GetRemainingText(0, total, cumulative));
            started = 1;
        } else {
            double course = 0, distance = 0;
            GetCourseDistanceLatLon(prevLat, prevLon, row.GetLat(), row.GetLon(), course, distance);
            // A shorter leg keeps its columns empty, yet the previous position below still moves
            // on to this row.
            if (distance >= 0.1)
                SetLegColumns(e, row.GetCourseDistanceText(prevLat, prevLon, course, distance),
                              row.GetRemainingText(distance, total, cumulative));
        }
        prevLat = row.GetLat();
        prevLon = row.GetLon();
    }
    return entries;
}

std::string EllipsizeText(const std::function<int(const std::string&)>& extent, const std::string& text,
                          int width)
{
    // Two units stay free beside the text. With 10 units per character, 30 for the dots and width
    // 80, eight characters measure 80 and do not fit; four are kept, as 40 + 30 + 2 is below 80
    // and 50 + 30 + 2 is not. One character stays however small the width, so the result can be
    // wider than asked.
    if (extent(text) + 2 < width + 1)
        return text;
    const int dots = extent("...");
    std::string cut = text;
    while (cut.size() > 1 && extent(cut) + dots + 2 >= width)
        cut.pop_back();
    return cut + "...";
}

void CRouteRowTable::AllocateRowTable(int rows)
{
    rows = std::max(rows, 0);
    m_table.assign(static_cast<std::size_t>(rows) + 1, CRouteRowEntry());
    // Old list row numbers mean nothing for a new table; until FillRows runs there is not even the
    // empty last row.
    m_map.clear();
    m_nCapacity = rows;
    m_nEntries = 0;
    m_nSkipped = 0;
}

int CRouteRowTable::Build(const CRouteElList& list)
{
    AllocateRowTable(list.GetSize());
    m_nEntries = BuildRowTable(list, m_table, m_nCapacity, m_nSkipped);
    return m_nEntries;
}

void CRouteRowTable::Clear()
{
    AllocateRowTable(0);
}

const CRouteRowEntry* CRouteRowTable::GetEntry(int entry) const
{
    // Bounded by the entries filled, not by the table's size, so the spare free entries are not
    // handed out.
    return entry >= 0 && entry < m_nEntries ? &m_table[static_cast<std::size_t>(entry)] : nullptr;
}

// Relies on descendants following their row with higher levels: for levels 0, 1, 2, 1, 0 the end
// of entry 0 is 4 and that of entry 1 is 3. The entry is not checked here.
int CRouteRowTable::SubtreeEnd(int entry) const
{
    const int level = m_table[static_cast<std::size_t>(entry)].m_nLevel;
    int end = entry + 1;
    while (end < m_nEntries && m_table[static_cast<std::size_t>(end)].m_nLevel > level)
        ++end;
    return end;
}

// The entry's own flag is not looked at, so ExpandRow and CollapseRow can both ask. With levels 0,
// 1, 2, 1 and entry 1 closed, entry 0 shows 1 and 3.
std::vector<int> CRouteRowTable::ShownDescendants(int entry) const
{
    std::vector<int> shown;
    const int end = SubtreeEnd(entry);
    for (int i = entry + 1; i < end;) {
        shown.push_back(i);
        const CRouteRowEntry& e = m_table[static_cast<std::size_t>(i)];
        i = e.m_bExpanded ? i + 1 : SubtreeEnd(i);
    }
    return shown;
}

void CRouteRowTable::FillRows()
{
    m_map.clear();
    for (int i = 0; i < m_nEntries;) {
        m_map.push_back(i);
        i = m_table[static_cast<std::size_t>(i)].m_bExpanded ? i + 1 : SubtreeEnd(i);
    }
    m_map.push_back(-1);  // the empty last row
}

int CRouteRowTable::GetEntryOfRow(int listRow) const
{
    return listRow >= 0 && listRow < GetRowCount() ? m_map[static_cast<std::size_t>(listRow)] : -1;
}

std::uint32_t CRouteRowTable::GetItemData(int listRow) const
{
    const CRouteRowEntry* e = GetRowEntry(listRow);
    return e ? e->GetItemData() : 0;
}

std::string CRouteRowTable::GetRowText(int listRow, int column) const
{
    const CRouteRowEntry* e = GetRowEntry(listRow);
    if (!e || column < 0 || column >= CRouteRowEntry::kColumns)
        return std::string();
    return e->m_columns[column];
}

std::string CRouteRowTable::GetRowInfoText(int listRow) const
{
    const CRouteRowEntry* e = GetRowEntry(listRow);
    return e ? e->m_strInfo : std::string();
}

int CRouteRowTable::GetLegRow(int listRow) const
{
    const CRouteRowEntry* e = GetRowEntry(listRow);
    return e ? e->m_nRow : -1;
}

int CRouteRowTable::ExpandRow(int listRow)
{
    const int entry = GetEntryOfRow(listRow);
    if (entry < 0)
        return 0;
    CRouteRowEntry& e = m_table[static_cast<std::size_t>(entry)];
    // The limit counts direct children alone: 98 still open, 99 are refused.
    if (e.m_bExpanded || e.m_nChildren == 0 || e.m_nChildren > kMaxOpenChildren)
        return 0;
    e.m_bExpanded = 1;
    const std::vector<int> shown = ShownDescendants(entry);
    m_map.insert(m_map.begin() + listRow + 1, shown.begin(), shown.end());
    return 1;
}

int CRouteRowTable::CollapseRow(int listRow)
{
    const int entry = GetEntryOfRow(listRow);
    if (entry < 0)
        return 0;
    CRouteRowEntry& e = m_table[static_cast<std::size_t>(entry)];
    if (!e.m_bExpanded || e.m_nChildren == 0)
        return 0;
    // Must be taken before the nested flags are cleared; afterwards the rows under nested open
    // entries would be left out here and stay in the map.
    const std::vector<int> shown = ShownDescendants(entry);
    // The row and the open rows below it close together.
    e.m_bExpanded = 0;
    for (int i : shown)
        if (m_table[static_cast<std::size_t>(i)].m_nChildren > 0)
            m_table[static_cast<std::size_t>(i)].m_bExpanded = 0;
    if (!shown.empty())
        RemoveRows(listRow + 1, listRow + static_cast<int>(shown.size()));
    return 1;
}

int CRouteRowTable::ToggleRow(int listRow)
{
    const CRouteRowEntry* e = GetRowEntry(listRow);
    if (!e || e->m_nChildren == 0)
        return 0;
    return e->m_bExpanded ? CollapseRow(listRow) : ExpandRow(listRow);
}

int CRouteRowTable::RemoveRows(int start, int end)
{
    const int count = GetRowCount();
    if (start < 0 || start >= count)
        return 0;
    if (end == -1)
        end = start;
    if (end < start || end >= count) {
        MDN_ASSERT(kSrc, false);
        return 0;
    }
    // Only the map changes. The flags stay, so FillRows brings back rows whose ancestors are still
    // open.
    m_map.erase(m_map.begin() + start, m_map.begin() + end + 1);
    return 1;
}

int CRouteRowTable::GetSelectedElementIndex(int selectedRow) const
{
    const int listRow = selectedRow >= 0 ? selectedRow : GetRowCount() - 1;
    if (listRow < 0 || listRow >= GetRowCount())
        return -1;
    // The answer counts leg rows, repeated fixes included: five leg rows with one repeat fill four
    // entries, yet the empty last row gives 5.
    const int entry = GetEntryOfRow(listRow);
    if (entry >= 0)
        return m_table[static_cast<std::size_t>(entry)].m_nRow;
    // The empty last row: after every leg row.
    return m_nCapacity;
}
