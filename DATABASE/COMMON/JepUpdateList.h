#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/RuntimeClass.h"

// One item of an update report: the report line (columns separated by
// TABs) and the numbers that lead back to the affected record.
class CJepUpdateListRec : public CObject {
    DECLARE_DYNAMIC(CJepUpdateListRec)
public:
    CJepUpdateListRec() = default;
    CJepUpdateListRec(const std::string& line, std::int16_t type, std::int16_t record, std::int16_t sub,
                      std::int32_t code, std::int16_t procRecord = -1, std::int16_t proc = -1)
        : text(line),
          dbType(type),
          recIndex(record),
          subIndex(sub),
          status(code),
          procRecIndex(procRecord),
          procIndex(proc)
    {
    }

    std::string text;
    std::int16_t dbType = -1;
    std::int16_t recIndex = -1;
    std::int16_t subIndex = -1;
    std::int32_t status = 0;
    std::int16_t procRecIndex = -1;
    std::int16_t procIndex = -1;
    std::int32_t elementType = 0;
};

// The items a check of user data against a new navigation database finds,
// in the order they were added; the list owns them.
class CJepUpdateList : public CObject {
    DECLARE_DYNAMIC(CJepUpdateList)
public:
    CJepUpdateList() = default;
    CJepUpdateList(const CJepUpdateList&) = delete;
    CJepUpdateList& operator=(const CJepUpdateList&) = delete;
    ~CJepUpdateList() override = default;

    // Appends a new item (procedure indexes -1, element type 0); its index.
    int AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex, std::int16_t subIndex,
                std::int32_t status);
    // The same with the procedure record and procedure indexes.
    int AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                    std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                    std::int16_t procIndex);
    // Appends an item built by the caller; the list takes it over.
    int AddRec(CJepUpdateListRec* item);
    // The item at an index (still the list's); null, with an assertion line,
    // outside the list.
    CJepUpdateListRec* GetAt(int index) const;
    // A copy of the item's text; empty outside the list.
    std::string GetText(int index) const;
    // Takes the item out without deleting it; it is the caller's then.
    CJepUpdateListRec* RemoveAt(int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    bool InRange(int index) const;

    std::vector<std::unique_ptr<CJepUpdateListRec>> m_items;
};
