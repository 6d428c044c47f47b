#include "DATABASE/COMMON/JepUpdateList.h"

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JUPDATE";
}

IMPLEMENT_DYNAMIC(CJepUpdateListRec, CObject)
IMPLEMENT_DYNAMIC(CJepUpdateList, CObject)

int CJepUpdateList::AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                            std::int16_t subIndex, std::int32_t status)
{
    return AddRec(new CJepUpdateListRec(text, dbType, recIndex, subIndex, status));
}

int CJepUpdateList::AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                                std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                                std::int16_t procIndex)
{
    return AddRec(new CJepUpdateListRec(text, dbType, recIndex, subIndex, status, procRecIndex, procIndex));
}

int CJepUpdateList::AddRec(CJepUpdateListRec* item)
{
    std::unique_ptr<CJepUpdateListRec> owned(item);
    m_items.push_back(std::move(owned));
    return GetCount() - 1;
}

bool CJepUpdateList::InRange(int index) const
{
    const bool inside = index >= 0 && index < GetCount();
    MDN_ASSERT(kSrc, inside);
    return inside;
}

CJepUpdateListRec* CJepUpdateList::GetAt(int index) const
{
    return InRange(index) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string CJepUpdateList::GetText(int index) const
{
    return InRange(index) ? m_items[static_cast<std::size_t>(index)]->text : std::string();
}

CJepUpdateListRec* CJepUpdateList::RemoveAt(int index)
{
    if (!InRange(index))
        return nullptr;
    CJepUpdateListRec* item = m_items[static_cast<std::size_t>(index)].release();
    m_items.erase(m_items.begin() + index);
    return item;
}
