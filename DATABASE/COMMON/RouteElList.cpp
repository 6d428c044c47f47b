/*
 * Keeps an expanded route as one flat vector of owned rows in which the level numbers alone carry
 * the tree: an element is a level-0 row plus what follows it up to the next level-0 row. Editing
 * calls find such a span with ElementStart and ElementEnd and free it through DeleteRows.
 * Inserting or deleting does not renumber the rows behind the change, so a row's stored index is
 * only a hint that IndexOf verifies. BuildTextLines measures the route first, then passes running
 * state from row to row.
 */
#include "DATABASE/COMMON/RouteElList.h"

#include <algorithm>

#include "foundation/ErrLog.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "ROUTES\\ROUTEELLIST";

CLegListSettings s_settings;
// One flag for the process: GetTotalDistance clears it and a measured row with the end marker
// raises it, so measuring another list overwrites what the last measurement left.
int s_stopFlag = 0;

// Plain comparisons accept negative char values, which std::isspace does not, and do not depend on
// the locale.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}
}  // namespace

CLegListSettings& LegListSettings()
{
    return s_settings;
}

int& LegListStopFlag()
{
    return s_stopFlag;
}

IMPLEMENT_DYNAMIC(CRouteElList, CObject)

CRouteElList::~CRouteElList()
{
    DeleteAllRows();
}

CRouteElListRec* CRouteElList::NewRow(int level, int index)
{
    return new CRouteElListRec(this, level, index);
}

// A hint counts only when the row really stands there; otherwise the whole list is searched, so a
// stale index costs time but gives no wrong answer.
int CRouteElList::IndexOf(const CRouteElListRec* row, int hint) const
{
    if (hint >= 0 && hint < GetSize() && m_rows[static_cast<std::size_t>(hint)] == row)
        return hint;
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

CRouteElListRec* CRouteElList::AddRow(int level)
{
    CRouteElListRec* row = NewRow(level, GetSize());
    m_rows.push_back(row);
    return row;
}

CRouteElListRec* CRouteElList::InsertRow(int index)
{
    return InsertRowAt(index, 0);
}

// An index equal to the size appends. Rows behind the new one keep their old index fields.
CRouteElListRec* CRouteElList::InsertRowAt(int index, int level)
{
    MDN_ASSERT(kSrc, index >= 0 && index <= GetSize());
    if (index < 0 || index > GetSize())
        throw CInvalidArgException();
    CRouteElListRec* row = NewRow(level, index);
    m_rows.insert(m_rows.begin() + index, row);
    return row;
}

// Level 0 is the only boundary: with levels 0,1,2,0 and start 0 the answer is 3. The last element
// ends at the list size.
int CRouteElList::ElementEnd(int start) const
{
    int end = start + 1;
    while (end < GetSize() && m_rows[static_cast<std::size_t>(end)]->GetLevel() != 0)
        ++end;
    return end;
}

// The range is half-open and clamped to the list. Pointers to the freed rows held elsewhere dangle
// afterwards.
void CRouteElList::DeleteRows(int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, GetSize());
    if (first >= end)
        return;
    for (int i = first; i < end; ++i)
        delete m_rows[static_cast<std::size_t>(i)];
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
}

CRouteElListRec* CRouteElList::ReplaceRow(CRouteElListRec* row)
{
    const int pos = row ? IndexOf(row, row->GetIndex()) : -1;
    MDN_ASSERT(kSrc, pos >= 0);
    if (pos < 0)
        throw CInvalidArgException();
    // The level has to be read now, because the next call frees row; the caller must go on with
    // the returned pointer.
    const int level = row->GetLevel();
    DeleteRows(pos, ElementEnd(pos));
    return InsertRowAt(pos, level);
}

void CRouteElList::ReverseRows(int first, int last)
{
    MDN_ASSERT(kSrc, first >= 0 && last < GetSize());
    if (first < 0 || last >= GetSize() || first >= last)
        return;
    std::reverse(m_rows.begin() + first, m_rows.begin() + last + 1);
}

void CRouteElList::KeepRowsBetween(int entryRow, int exitRow)
{
    const int n = GetSize();
    if (n == 0 || entryRow < 0 || entryRow >= n || exitRow < 0 || exitRow >= n)
        return;
    const auto levelAt = [this](int i) { return m_rows[static_cast<std::size_t>(i)]->GetLevel(); };
    const int level = levelAt(entryRow);

    // An exit above the entry means the run is read backwards. The whole run of this level is
    // reversed, and first + last - i gives a row's mirrored place. With levels 0,1,1,1,1, entry 4
    // and exit 2, rows 1 to 4 are reversed, the entry becomes 1 and the exit 3.
    if (exitRow < entryRow) {
        int first = exitRow, last = entryRow;
        bool oneRun = true;
        // A row of another level in between rules the reversal out, since turning the span would
        // part rows from their parents.
        for (int i = first; i <= last; ++i)
            oneRun = oneRun && levelAt(i) == level;
        if (oneRun) {
            while (first > 0 && levelAt(first - 1) == level)
                --first;
            while (last + 1 < n && levelAt(last + 1) == level)
                ++last;
            ReverseRows(first, last);
            entryRow = first + last - entryRow;
            exitRow = first + last - exitRow;
        }
    }
    // An exit outside the entry's run (a row of another level before it)
    // bounds nothing: the rows stay as they are.
    if (exitRow < entryRow)
        return;

    // The tail goes first, because deleting behind the exit leaves entryRow valid. In the example
    // row 4 goes and rows 1 to 3 stay.
    int end = exitRow + 1;
    while (end < GetSize() && levelAt(end) == level)
        ++end;
    DeleteRows(exitRow + 1, end);

    // Stops at row 1, so row 0 survives even when it has the same level.
    int begin = entryRow;
    while (begin > 1 && levelAt(begin - 1) == level)
        --begin;
    DeleteRows(begin, entryRow);

    // Renumbers from the first row of this level to the end, which makes the index hints there
    // exact again.
    int from = 0;
    while (from < GetSize() && levelAt(from) != level)
        ++from;
    for (int i = from; i < GetSize(); ++i)
        m_rows[static_cast<std::size_t>(i)]->SetIndex(i);
}

void CRouteElList::SetAt(int index, CRouteElListRec* row)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    m_rows[static_cast<std::size_t>(index)] = row;
}

// The removed row still names this list as its owner, but IndexOf now answers -1 for it.
CRouteElListRec* CRouteElList::RemoveRowAt(int index)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    CRouteElListRec* row = m_rows[static_cast<std::size_t>(index)];
    m_rows.erase(m_rows.begin() + index);
    return row;
}

void CRouteElList::DeleteAllRows()
{
    for (CRouteElListRec* row : m_rows)
        delete row;
    m_rows.clear();
}

int CRouteElList::ElementStart(int elementIndex) const
{
    int seen = 0;
    for (int i = 0; i < GetSize(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)]->GetLevel() != 0)
            continue;
        if (seen == elementIndex)
            return i;
        ++seen;
    }
    return -1;
}

// Zero or less also removes rows ahead of the first level-0 row; an element number past the end
// changes nothing.
void CRouteElList::Truncate(int elementIndex)
{
    if (elementIndex <= 0) {
        DeleteAllRows();
        return;
    }
    const int start = ElementStart(elementIndex);
    if (start >= 0)
        DeleteRows(start, GetSize());
}

void CRouteElList::RemoveElementRows(int elementIndex)
{
    const int start = ElementStart(elementIndex);
    if (start >= 0)
        DeleteRows(start, ElementEnd(start));
}

CRouteElListRec* CRouteElList::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw CInvalidArgException();
    return m_rows[static_cast<std::size_t>(index)];
}

CRouteElListRec* CRouteElList::GetAtChecked(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetSize());
    return GetAt(index);
}

CRouteElListRec* CRouteElList::GetAtOrNull(int index) const
{
    return index >= 0 && index < GetSize() ? m_rows[static_cast<std::size_t>(index)] : nullptr;
}

std::string CRouteElList::GetIdentAt(int index) const
{
    return GetAtChecked(index)->GetIdent();
}

// For an element without rows below it, the row after its top row is the next element's top row,
// or null at the end of the list.
CRouteElListRec* CRouteElList::GetElementRow(int n) const
{
    if (n <= 0)
        return GetAtOrNull(0);
    const int start = ElementStart(n - 1);
    return start < 0 ? nullptr : GetAtOrNull(start + 1);
}

int CRouteElList::FindRowByIdent(const std::string& ident, int start) const
{
    MDN_ASSERT(kSrc, start >= 0);
    for (int i = std::max(start, 0); i < GetSize(); ++i)
        if (m_rows[static_cast<std::size_t>(i)]->GetIdent() == ident)
            return i;
    return -1;
}

int CRouteElList::MapVisibleRow(int v) const
{
    if (v < 0 || v >= GetSize())
        return -1;
    // The deepest level open at this point. A collapsed row sets it to its own level, which hides
    // its subtree; an expanded one lets one level more through. With levels 0,1,1,0 and row 0
    // collapsed, v = 1 gives row 3; with row 0 expanded it gives row 1, if row 1 is no repeat.
    int limit = 0;
    int shown = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const CRouteElListRec* row = m_rows[static_cast<std::size_t>(i)];
        const int level = row->GetLevel();
        if (level > limit)
            continue;
        // The comparison is with the row directly before in the list. A skipped repeat counts no
        // line and leaves limit as it was.
        if (level > 0 && i > 0) {
            const CRouteElListRec* prev = m_rows[static_cast<std::size_t>(i - 1)];
            if (prev->GetLevel() == level && prev->GetIdent() == row->GetIdent() &&
                prev->GetKey() == row->GetKey())
                continue;  // a repeated fix
        }
        if (shown == v)
            return i;
        ++shown;
        limit = row->IsExpanded() ? level + 1 : level;
    }
    // Fewer than v + 1 rows are shown. GetAtOrNull turns this answer, like -1, into null, so the
    // expand and collapse calls then do nothing.
    return GetSize();
}

// Counts the level-0 rows ahead of the element that holds the shown line. Past the last shown line
// the answer is the number of elements, the place after the last one.
int CRouteElList::ElementIndexOfRow(int v) const
{
    if (v < 0 || GetSize() == 0)
        return 0;
    int row = MapVisibleRow(v);
    if (row < 0)
        row = GetSize();  // beyond the list: after the last element
    if (row < GetSize())
        while (row > 0 && m_rows[static_cast<std::size_t>(row)]->GetLevel() != 0)
            --row;
    int elements = 0;
    for (int i = 0; i < row; ++i)
        if (m_rows[static_cast<std::size_t>(i)]->GetLevel() == 0)
            ++elements;
    return elements;
}

void CRouteElList::ToggleVisibleRow(int v)
{
    MDN_ASSERT(kSrc, v >= 0);
    if (CRouteElListRec* row = GetAtOrNull(MapVisibleRow(v)))
        row->ToggleExpanded();
}

void CRouteElList::ExpandVisibleRow(int v)
{
    MDN_ASSERT(kSrc, v >= 0);
    if (CRouteElListRec* row = GetAtOrNull(MapVisibleRow(v)))
        row->Expand();
}

void CRouteElList::CollapseVisibleRow(int v)
{
    MDN_ASSERT(kSrc, v >= 0);
    if (CRouteElListRec* row = GetAtOrNull(MapVisibleRow(v)))
        row->Collapse();
}

double CRouteElList::GetTotalDistance() const
{
    if (GetSize() < 2)
        return 0;
    LegListStopFlag() = 0;
    // The first row with a position only supplies the starting point. Later rows without one add 0
    // and leave the previous point in place.
    int i = 0;
    while (i < GetSize() && !m_rows[static_cast<std::size_t>(i)]->HasPosition())
        ++i;
    if (i >= GetSize())
        return 0;
    CLat prevLat = m_rows[static_cast<std::size_t>(i)]->GetLat();
    CLon prevLon = m_rows[static_cast<std::size_t>(i)]->GetLon();
    double total = 0;
    for (++i; i < GetSize(); ++i) {
        total += m_rows[static_cast<std::size_t>(i)]->GetLegDistance(prevLat, prevLon);
        // The marked row's own leg is already in the total; the rows after it are left out.
        if (LegListStopFlag())
            break;
    }
    return total;
}

void CRouteElList::BuildTextLines(CStringArray& lines) const
{
    lines.clear();
    // Has to run before the loop: it yields the total for the remaining figures and leaves the
    // stop flag that BuildTextLine reads. The variables below go by reference through the rows, so
    // lines can only be built in list order.
    const double total = GetTotalDistance();
    CLat prevLat;
    CLon prevLon;
    int started = 0;
    double cumulative = 0;
    lines.reserve(m_rows.size());
    for (const CRouteElListRec* row : m_rows)
        lines.push_back(row->BuildTextLine(prevLat, prevLon, started, total, cumulative));
}

std::string CRouteElList::GetLatText(int row) const
{
    const CRouteElListRec* rec = GetAtOrNull(row);
    MDN_ASSERT(kSrc, rec != nullptr);
    // An expanded row gives an empty text even when it has a position.
    if (!rec || !rec->HasPosition() || rec->IsExpanded())
        return {};
    return rec->GetLat().GetString();
}

std::string CRouteElList::GetLonText(int row) const
{
    const CRouteElListRec* rec = GetAtOrNull(row);
    MDN_ASSERT(kSrc, rec != nullptr);
    if (!rec || !rec->HasPosition() || rec->IsExpanded())
        return {};
    return rec->GetLon().GetString();
}

void CRouteElList::SplitTabText(const std::string& text, std::string& first, std::string& second)
{
    // Trimming first removes outer tabs, so only a tab between two texts splits. "ABC\t def "
    // gives "ABC" and "def"; "\tABC" gives an empty first part and "ABC". Later tabs stay in the
    // second part.
    const std::string whole = Trimmed(text);
    const std::size_t tab = whole.find('\t');
    if (tab != std::string::npos && tab > 0) {
        first = Trimmed(whole.substr(0, tab));
        second = Trimmed(whole.substr(tab + 1));
    } else {
        first.clear();
        second = whole;
    }
}
