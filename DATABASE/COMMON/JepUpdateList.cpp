#include "DATABASE/COMMON/JepUpdateList.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JUPDATE";
}

IMPLEMENT_DYNAMIC(CJepUpdateList, CObject)

CJepUpdateList::~CJepUpdateList()
{
    RemoveAll();
}

void CJepUpdateList::RemoveAll()
{
    m_items.clear();
}

int CJepUpdateList::AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                            std::int16_t subIndex, std::int32_t status)
{
    return AddRec(std::make_unique<CJepUpdateListRec>(text, dbType, recIndex, subIndex, status));
}

int CJepUpdateList::AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                                std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                                std::int16_t procIndex)
{
    auto rec = std::make_unique<CJepUpdateListRec>(text, dbType, recIndex, subIndex, status);
    rec->procRecIndex = procRecIndex;
    rec->procIndex = procIndex;
    return AddRec(std::move(rec));
}

int CJepUpdateList::AddRec(std::unique_ptr<CJepUpdateListRec> rec)
{
    if (!rec) {
        MDN_ASSERT(kSrc, false);
        return -1;
    }
    m_items.push_back(std::move(rec));
    return GetCount() - 1;
}

bool CJepUpdateList::IsIndexValid(int index, int line) const
{
    if (index >= 0 && index < GetCount())
        return true;
    ErrLog().CheckAssert(kSrc, line, false);
    return false;
}

CJepUpdateListRec* CJepUpdateList::GetAt(int index) const
{
    return IsIndexValid(index, __LINE__) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string CJepUpdateList::GetText(int index) const
{
    return IsIndexValid(index, __LINE__) ? m_items[static_cast<std::size_t>(index)]->text : std::string();
}

std::unique_ptr<CJepUpdateListRec> CJepUpdateList::RemoveAt(int index)
{
    if (!IsIndexValid(index, __LINE__))
        return nullptr;
    auto it = m_items.begin() + index;
    std::unique_ptr<CJepUpdateListRec> rec = std::move(*it);
    m_items.erase(it);
    return rec;
}

std::vector<std::unique_ptr<CJepUpdateListRec>> CJepUpdateList::TakeAll()
{
    return std::exchange(m_items, {});
}

std::vector<int> MoveToEndOrder(const std::vector<int>& ranks)
{
    // The list as the sort walks it: the entries before n (each not above
    // the next, a stack) and those from n on (a queue, moved entries joining
    // at its end). Entry n + 1 sends every entry before it of a higher rank
    // to the end, the nearest first, as the sort's steps back do one by one.
    // Entries of a rank above every rank held twice go to the end whatever
    // their neighbours do and cannot change the order of the others: they
    // stay out of the walk and follow in rank order.
    const int count = static_cast<int>(ranks.size());
    const int top = count == 0 ? -1 : *std::max_element(ranks.begin(), ranks.end());
    std::vector<int> held(static_cast<std::size_t>(top + 1), 0);
    for (const int r : ranks)
        ++held[static_cast<std::size_t>(r)];
    int lastTied = -1;
    for (int r = top; r >= 0 && lastTied < 0; --r)
        if (held[static_cast<std::size_t>(r)] > 1)
            lastTied = r;
    std::vector<int> order;
    order.reserve(ranks.size());
    std::deque<int> ahead;
    for (int i = 0; i < count; ++i)
        if (ranks[static_cast<std::size_t>(i)] <= lastTied)
            ahead.push_back(i);
    const auto rank = [&ranks](int i) { return ranks[static_cast<std::size_t>(i)]; };
    while (!ahead.empty()) {
        const int next = ahead.front();
        ahead.pop_front();
        while (!order.empty() && rank(order.back()) > rank(next)) {
            ahead.push_back(order.back());
            order.pop_back();
        }
        order.push_back(next);
    }
    // The untied ranks above: one entry each.
    std::vector<int> byRank(static_cast<std::size_t>(top + 1), -1);
    for (int i = 0; i < count; ++i)
        if (rank(i) > lastTied)
            byRank[static_cast<std::size_t>(rank(i))] = i;
    for (const int i : byRank)
        if (i >= 0)
            order.push_back(i);
    return order;
}
