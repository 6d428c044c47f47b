#include "DATABASE/COMMON/JepUpdateList.h"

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
