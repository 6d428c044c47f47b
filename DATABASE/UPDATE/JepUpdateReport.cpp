#include "DATABASE/UPDATE/JepUpdateReport.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/PilotSSADB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "DATABASE/UPDATE/AutoRepair.h"
#include "foundation/GenStr.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"

namespace {
bool IsAutoRepaired(int status)
{
    return status == 1 || status == 6 || status == 7;
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimBoth(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The sort keys of a line: K0 the line; K1 between the first and second
// TAB; K2 between the last two TABs (before the only one); K3 after the
// last. K1 to K3 trimmed, empty without a TAB.
std::string_view SortKey(std::string_view line, int k)
{
    if (k == 0)
        return line;
    const std::size_t first = line.find('\t');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = line.rfind('\t');
    switch (k) {
        case 1: {
            const std::size_t second = line.find('\t', first + 1);
            return second == std::string_view::npos ? std::string_view()
                                                    : TrimBoth(line.substr(first + 1, second - first - 1));
        }
        case 2: {
            const std::size_t before = last == 0 ? std::string_view::npos : line.rfind('\t', last - 1);
            const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
            return TrimBoth(line.substr(start, last - start));
        }
        default:
            return TrimBoth(line.substr(last + 1));
    }
}

// The ranks of the items' keys k (DenseRanks). Keys are taken in place
// where the line is ASCII.
std::vector<int> KeyRanks(const std::vector<std::unique_ptr<CJepUpdateListRec>>& items, int k)
{
    std::vector<std::string_view> keys(items.size());
    std::deque<std::string> converted;
    for (std::size_t i = 0; i < items.size(); ++i) {
        keys[i] = SortKey(items[i]->text, k);
        if (!IsAscii(keys[i]))
            keys[i] = converted.emplace_back(ReportSortKey(keys[i]));
    }
    return DenseRanks(keys);
}

// The passes of a column's sort.
std::vector<int> SortPasses(int column)
{
    switch (column) {
        case 1:
            return {0, 1};
        case 2:
            return {0, 3, 2};
        case 3:
            return {0, 3};
        default:
            return {0};
    }
}
}  // namespace

CJepUpdateReport::CJepUpdateReport(CUserDBSet& set) : m_set(set), m_pList(std::make_unique<CJepUpdateList>())
{
}

CJepUpdateReport::~CJepUpdateReport() = default;

void CJepUpdateReport::Changed()
{
    m_set.TouchModificationTime();
    if (m_onChanged)
        m_onChanged();
}

int CJepUpdateReport::Open(std::vector<std::string>& repaired)
{
    m_nSortColumn = 2;
    // The first walk meets the items as the set filled the list; the
    // refresh after its last item sorts.
    Fill();
    if (GetCount() == 0)
        return kEndsAtOpening;
    AutoRepair(repaired);
    // Sorting what the walks left would change nothing that is kept: the
    // report ends when nothing is left, else shows a fresh fill sorted
    // once (the second walk's repairs may have changed the set since).
    if (GetCount() == 0)
        return kEndsAtOpening;
    // A second walk that took nothing in hand changed nothing: its list
    // is that fill, sorted once.
    if (m_nMetInSecondWalk > 0)
        Refresh();
    return GetCount();
}

int CJepUpdateReport::AutoRepair(std::vector<std::string>& repaired)
{
    int repairs = 0;
    m_nMetInSecondWalk = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            Refresh();
        // Routes are repaired on one copy each, stored when the walk ends.
        CRouteRepairs routes(m_set);
        for (int i = 0; i < GetCount(); ++i) {
            const CJepUpdateListRec* item = m_pList->GetAt(i);
            if (!item || !IsAutoRepaired(item->status))
                continue;
            // Every item taken in hand is listed, as often as it is met.
            repaired.push_back(item->text);
            if (pass == 1)
                ++m_nMetInSecondWalk;
            if (IsRouteRepair(*item)) {
                routes.Repair(*item);
                continue;
            }
            if (!RepairUpdateItem(m_set, *item))
                continue;
            ++repairs;
            Changed();
        }
        for (int stored = routes.Store(); stored > 0; --stored) {
            ++repairs;
            Changed();
        }
        // A list without items ends the walk at once.
        if (GetCount() == 0)
            break;
    }
    return repairs;
}

void CJepUpdateReport::Fill()
{
    m_pList = std::make_unique<CJepUpdateList>();
    m_nSortedBy = -1;
    m_sortRanks.clear();
    m_set.GetJepUpdateList(*m_pList);
}

void CJepUpdateReport::Refresh()
{
    Fill();
    SortList(m_nSortColumn);
}

void CJepUpdateReport::SortList(int column)
{
    // Each pass is the move-to-end sort by one key (MoveToEndSort), taken
    // on the ranks of the keys: an item's rank is its key's place among
    // all the keys, whatever their order, so the ranks of a list this
    // column sorted serve when it is sorted by it again (Print sorts the
    // list by column 2 once more).
    std::vector<std::unique_ptr<CJepUpdateListRec>> items = m_pList->TakeAll();
    const std::vector<int> passes = SortPasses(column);
    if (m_nSortedBy != column || m_sortRanks.size() != passes.size()) {
        m_sortRanks.clear();
        for (const int k : passes)
            m_sortRanks.push_back(KeyRanks(items, k));
    }
    std::vector<int> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::vector<int> ranks(items.size());
    for (const std::vector<int>& pass : m_sortRanks) {
        for (std::size_t i = 0; i < order.size(); ++i)
            ranks[i] = pass[static_cast<std::size_t>(order[i])];
        // Keys that never fall move nothing.
        if (std::is_sorted(ranks.begin(), ranks.end()))
            continue;
        std::vector<int> moved;
        moved.reserve(order.size());
        for (const int i : MoveToEndOrder(ranks))
            moved.push_back(order[static_cast<std::size_t>(i)]);
        order = std::move(moved);
    }
    for (std::vector<int>& pass : m_sortRanks) {
        for (std::size_t i = 0; i < order.size(); ++i)
            ranks[i] = pass[static_cast<std::size_t>(order[i])];
        pass.swap(ranks);
    }
    m_nSortedBy = column;
    for (const int i : order)
        m_pList->AddRec(std::move(items[static_cast<std::size_t>(i)]));
}

int CJepUpdateReport::RepairItems(const std::vector<int>& indexes)
{
    std::vector<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    int repairs = 0;
    for (const int i : sorted) {
        const CJepUpdateListRec* item = m_pList->GetAt(i);
        if (!item)
            continue;
        const CJepUpdateListRec copy = *item;
        if (RepairUpdateItem(m_set, copy)) {
            ++repairs;
            Changed();
        }
    }
    Refresh();
    return repairs;
}

int CJepUpdateReport::DeleteItems(const std::vector<int>& indexes)
{
    // One deletion per record or procedure, the highest first, so that no
    // deletion moves what another item names: (record, procedure, database,
    // what).
    enum What { record, airportProcedures, procedure, runwayEntry };
    std::set<std::tuple<int, int, int, int>, std::greater<>> plan;
    for (const int i : indexes) {
        const CJepUpdateListRec* item = m_pList->GetAt(i);
        if (!item)
            continue;
        switch (item->dbType) {
            case 178:
            case 215:
            case 496:
            case 226:
            case 241:
            case 242:
            case 244:
                plan.emplace(item->recIndex, -1, item->dbType, record);
                break;
            case 234:
            case 235:
            case 238:
                plan.emplace(item->procRecIndex, -1, item->dbType, airportProcedures);
                break;
            case 245:
            case 246:
            case 247:
                // The procedure lives in the database its references serve.
                plan.emplace(item->procRecIndex, item->procIndex,
                             item->dbType == 245   ? 238
                             : item->dbType == 246 ? 234
                                                   : 235,
                             procedure);
                break;
            case 239:
                plan.emplace(item->recIndex, -1, 239, runwayEntry);
                break;
            default:
                break;
        }
    }
    int deleted = 0;
    for (const auto& [rec, proc, dbType, what] : plan) {
        CBaseDatabase* db = nullptr;
        m_set.FindDatabase(static_cast<std::uint16_t>(dbType), db);
        bool done = false;
        try {
            switch (what) {
                case record:
                    done = m_set.DeleteRecord(static_cast<std::uint16_t>(dbType), rec);
                    break;
                case airportProcedures:
                    if (auto* procs = dynamic_cast<CPilotSSADB*>(db))
                        done = procs->DeleteAirportProcedures(rec);
                    break;
                case procedure:
                    if (auto* procs = dynamic_cast<CPilotSSADB*>(db))
                        done = procs->DeleteProcedure(rec, proc);
                    break;
                default:
                    if (auto* runways = dynamic_cast<CPilotRunwayDB*>(db);
                        runways && rec >= 0 && rec < runways->GetRecordCount()) {
                        runways->DeleteAirportRunways(rec);
                        done = true;
                    }
                    break;
            }
        } catch (const CInvalidArgException&) {
            done = false;
        }
        if (done) {
            ++deleted;
            Changed();
        }
    }
    Refresh();
    return deleted;
}

void CJepUpdateReport::SetSortColumn(int column)
{
    m_nSortColumn = std::clamp(column, 0, 3);
    Refresh();
}

int CJepUpdateReport::GetCount() const
{
    return m_pList->GetCount();
}

ReportRow CJepUpdateReport::GetRow(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return SplitReportColumns(m_pList->GetText(index));
}

std::vector<ReportRow> CJepUpdateReport::GetRows() const
{
    std::vector<ReportRow> rows;
    for (int i = 0; i < GetCount(); ++i)
        rows.push_back(GetRow(i));
    return rows;
}

std::string CJepUpdateReport::GetCountText() const
{
    return FormatString("%d Items found", GetCount());
}

CJepUpdateReport::ButtonState CJepUpdateReport::GetButtonState(const std::vector<int>& selected) const
{
    ButtonState state;
    if (selected.size() != 1)
        return state;
    const CJepUpdateListRec* item = m_pList->GetAt(selected.front());
    if (!item)
        return state;
    const int type = item->dbType;
    const int status = item->status;
    const bool autoStatus = IsAutoRepaired(status);
    const auto set = [&state](const char* caption, bool edit, bool repair, bool remove, const char* hint) {
        state.editCaption = caption;
        state.edit = edit;
        state.repair = repair;
        state.remove = remove;
        state.hint = hint;
    };
    if (status == 4 && (type == 241 || type == 215)) {
        set("&Edit Wpt", true, false, true, "");
    } else if (status == 4 && (type == 226 || type == 178)) {
        set("&Edit Apt", true, false, true, "");
    } else if (type == 234 || type == 235 || type == 238 || type == 239) {
        set("&Edit Route", false, autoStatus, true, "");
    } else if (type == 246) {
        set("&Edit SID", true, autoStatus, true, "Delete will delete the SID");
    } else if (type == 247) {
        set("&Edit STAR", true, autoStatus, true, "Delete will delete the STAR");
    } else if (type == 245) {
        set("&Edit Appr", true, autoStatus, true, "Delete will delete the Approach");
    } else if (type == 241) {
        set("&Edit Waypoint", true, true, true, "Repair will remove reference data");
    } else if (type == 226) {
        set("&Edit Airport", true, true, true, "Repair will remove reference data");
    } else if (type == 242) {
        set("&Edit Align", true, true, true, "Repair will remove reference data");
    } else if (type == 496 || type == 244) {
        const int element = item->elementType;
        if (element == 1 || element == 3 || element == 8)
            set("&Edit Route", false, true, false, "");
        else
            set("&Edit Route", true, status == 6, true, "");
        if (status == 2 || status == 3 || status == 8)
            set("&Edit Route", true, false, true, "Delete will delete the Route");
        if (status == 6)
            state.repair = true;
    }
    return state;
}

std::string CJepUpdateReport::Print(const std::string& folder)
{
    SortList(2);
    return WriteUpdateReport(GetRows(), EReportKind::update, folder);
}
