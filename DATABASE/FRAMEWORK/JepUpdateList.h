#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/JepUpdateListRec.h"
#include "platform/core/RuntimeClass.h"

// The items of a check against a new navigation database, addressed by
// index. The list owns its items. An index outside the list is logged as a
// failed assertion and refused.
class CJepUpdateList : public CObject {
    DECLARE_DYNAMIC(CJepUpdateList)
public:
    CJepUpdateList() = default;
    ~CJepUpdateList() override;
    CJepUpdateList(const CJepUpdateList&) = delete;
    CJepUpdateList& operator=(const CJepUpdateList&) = delete;

    int AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex, std::int16_t subIndex,
                std::int32_t status);
    int AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                    std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                    std::int16_t procIndex);
    // Takes the item over.
    int AddRec(CJepUpdateListRec* item);
    CJepUpdateListRec* GetAt(int index) const;
    std::string GetText(int index) const;
    // Takes the item out without deleting it; the caller owns it.
    CJepUpdateListRec* RemoveAt(int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    bool Inside(int index) const;

    std::vector<CJepUpdateListRec*> m_items;
};
