#pragma once

#include <cstdint>
#include <string>

#include "platform/core/RuntimeClass.h"

// One item of an update check: the report line and the numbers that lead
// back to the affected record.
class CJepUpdateListRec : public CObject {
    DECLARE_DYNAMIC(CJepUpdateListRec)
public:
    CJepUpdateListRec() = default;
    CJepUpdateListRec(std::string line, std::int16_t type, std::int16_t record, std::int16_t sub,
                      std::int32_t updateStatus)
        : text(std::move(line)), dbType(type), recIndex(record), subIndex(sub), status(updateStatus)
    {
    }

    // Up to four columns separated by TABs; the status text comes last.
    std::string text;
    // Type code of the user database that holds the record.
    std::int16_t dbType = -1;
    // The record in that database.
    std::int16_t recIndex = -1;
    // Route items: the element index; 0 for the others.
    std::int16_t subIndex = -1;
    // Update status 1 to 8.
    std::int32_t status = 0;
    // Procedure items: the procedure record (one an airport) and the
    // procedure within it; -1 when none.
    std::int16_t procRecIndex = -1;
    std::int16_t procIndex = -1;
    // Route items: element type 1 to 8; 0 for the others.
    std::int32_t elementType = 0;
};
