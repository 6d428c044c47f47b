#pragma once

#include <cstdint>

#include "platform/core/RuntimeClass.h"

class CArchive;

// A serialisable object with one 16-bit value (0 after construction); the
// base of the settings object, whose value becomes 1 once defaults are
// applied or settings loaded.
class CInitObject : public CObject {
    DECLARE_DYNCREATE(CInitObject)
public:
    static constexpr unsigned kSchema = 1;

    CInitObject() = default;
    CInitObject(const CInitObject&) = default;
    // Copies the value only.
    virtual CInitObject& operator=(const CInitObject& other);
    virtual bool IsEqual(const CInitObject& other) const { return m_wInit == other.m_wInit; }
    // The value as 2 bytes, little-endian.
    virtual void Serialize(CArchive& ar);

    std::uint16_t m_wInit = 0;
};
