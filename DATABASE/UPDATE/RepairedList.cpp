/*
 * Works in place on the caller's array: Open reorders it, the row getters split its texts on
 * demand, and Print writes them in whatever order they then have.
 */
#include "DATABASE/UPDATE/RepairedList.h"

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/GenStr.h"

CRepairedList::CRepairedList(std::vector<std::string>* texts) : m_pTexts(texts) {}

CRepairedList::~CRepairedList()
{
    // The array must outlive this object, since it is still written to here.
    if (m_pTexts)
        m_pTexts->clear();
}

std::string CRepairedList::IdKey(const std::string& line)
{
    const std::size_t last = line.rfind('\t');
    if (last == std::string::npos)
        return {};
    // With the only TAB at 0, last - 1 would wrap to npos and find that TAB again, putting start
    // past last.
    const std::size_t before = last == 0 ? std::string::npos : line.rfind('\t', last - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    // For "A\tB\t12\tmoved", last is 6 and start 4, giving "12".
    return TrimBothCopy(line.substr(start, last - start));
}

void CRepairedList::Open()
{
    if (m_pTexts)
        MoveToEndSort(*m_pTexts, [](const std::string& text) { return ReportSortKey(IdKey(text)); });
}

int CRepairedList::GetCount() const
{
    return m_pTexts ? static_cast<int>(m_pTexts->size()) : 0;
}

ReportRow CRepairedList::GetRow(int index) const
{
    // A null array counts 0, so no index reaches the dereference below.
    if (index < 0 || index >= GetCount())
        return {};
    return SplitReportColumns((*m_pTexts)[static_cast<std::size_t>(index)]);
}

std::vector<ReportRow> CRepairedList::GetRows() const
{
    std::vector<ReportRow> rows;
    for (int i = 0; i < GetCount(); ++i)
        rows.push_back(GetRow(i));
    return rows;
}

std::string CRepairedList::GetCountText() const
{
    return FormatString("%d Items repaired", GetCount());
}

std::string CRepairedList::Print(const std::string& folder) const
{
    return WriteUpdateReport(GetRows(), EReportKind::repaired, folder);
}
