#pragma once

#include <cstdint>
#include <string>

#include "platform/core/RuntimeClass.h"

// One item of a check against a new navigation database: the report line
// (tab-separated columns) and the numbers that lead back to the record.
class CJepUpdateListRec : public CObject {
    DECLARE_DYNAMIC(CJepUpdateListRec)
public:
    CJepUpdateListRec() = default;
    CJepUpdateListRec(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                      std::int16_t subIndex, std::int32_t status)
        : m_strText(text), m_nDBType(dbType), m_nRecIndex(recIndex), m_nSubIndex(subIndex), m_nStatus(status)
    {
    }

    std::string m_strText;
    std::int16_t m_nDBType = -1;
    std::int16_t m_nRecIndex = -1;
    std::int16_t m_nSubIndex = -1;
    std::int32_t m_nStatus = 0;
    std::int16_t m_nProcRecIndex = -1;
    std::int16_t m_nProcIndex = -1;
    std::int32_t m_nElementType = 0;
};
