/*
 * Keeps check items as raw pointers that the destructor deletes. AddItem and AddProcItem build a
 * record and pass it to AddRec, where ownership begins, and RemoveAt ends it. Lookups by index go
 * through Inside first, so a bad index yields null or an empty text.
 */
#include "DATABASE/FRAMEWORK/JepUpdateList.h"

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JUPDATE";
}

IMPLEMENT_DYNAMIC(CJepUpdateListRec, CObject)
IMPLEMENT_DYNAMIC(CJepUpdateList, CObject)

CJepUpdateList::~CJepUpdateList()
{
    for (CJepUpdateListRec* item : m_items)
        delete item;
    m_items.clear();
}

bool CJepUpdateList::Inside(int index) const
{
    const bool inside = index >= 0 && index < GetCount();
    MDN_ASSERT(kSrc, inside);
    return inside;
}

int CJepUpdateList::AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                            std::int16_t subIndex, std::int32_t status)
{
    return AddRec(new CJepUpdateListRec(text, dbType, recIndex, subIndex, status));
}

int CJepUpdateList::AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                                std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                                std::int16_t procIndex)
{
    // The constructor leaves both procedure indexes at -1, so they are filled in before the list
    // takes the item.
    auto* item = new CJepUpdateListRec(text, dbType, recIndex, subIndex, status);
    item->m_nProcRecIndex = procRecIndex;
    item->m_nProcIndex = procIndex;
    return AddRec(item);
}

int CJepUpdateList::AddRec(CJepUpdateListRec* item)
{
    // Keeps null out of the list, which lets GetText dereference an entry without a test.
    if (!item)
        return -1;
    m_items.push_back(item);
    return GetCount() - 1;
}

CJepUpdateListRec* CJepUpdateList::GetAt(int index) const
{
    return Inside(index) ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

std::string CJepUpdateList::GetText(int index) const
{
    return Inside(index) ? m_items[static_cast<std::size_t>(index)]->m_strText : std::string();
}

CJepUpdateListRec* CJepUpdateList::RemoveAt(int index)
{
    if (!Inside(index))
        return nullptr;
    CJepUpdateListRec* item = m_items[static_cast<std::size_t>(index)];
    // Later items move down by one, so indexes returned earlier by AddRec no longer fit them.
    m_items.erase(m_items.begin() + index);
    return item;
}
