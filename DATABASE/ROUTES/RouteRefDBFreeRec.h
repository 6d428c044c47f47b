#pragma once

#include <cstdint>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

// Record 0 of a route reference database and the form of its free records:
// database type, next free record, free count, zero bytes to the record length.
class CRouteRefDBFreeRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CRouteRefDBFreeRec)
public:
    static constexpr int kFieldBytes = 6;

    CRouteRefDBFreeRec() = default;
    explicit CRouteRefDBFreeRec(int recordLength);

    void Serialize(CArchive& ar) override;

    std::uint16_t m_nDBType = 0xFFFF;
    std::uint16_t m_nNextFree = 0;
    std::uint16_t m_nFreeCount = 0;
};
