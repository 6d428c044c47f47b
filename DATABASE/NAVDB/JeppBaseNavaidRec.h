#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

// Common base of the VHF navaid, NDB and ILS records.
class CJeppBaseNavaidRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CJeppBaseNavaidRec)
public:
    // Type flag bits.
    enum : std::uint8_t {
        flagVOR = 0x04,
        flagDME = 0x08,
        flagTACAN = 0x10,
        flagILS = 0x20,
        flagNonColDME = 0x40,
        flagNDB = 0x80,
    };

    CJeppBaseNavaidRec() = default;
    CJeppBaseNavaidRec(std::uint8_t recType, CBaseDatabase* owner) : CBaseDBRec(recType, owner) {}

    virtual std::string GetTypeText() const { return {}; }
    virtual std::uint8_t GetTypeFlags() const { return 0; }
    // The frequency without unit.
    virtual std::string GetFrequencyText() const { return {}; }
    virtual std::string GetDeclinationText() const { return {}; }

protected:
    // The plain name the owning set gives for the key: "  --  " and the name
    // when part 0 of the key is not null, else nothing.
    std::string PlainNameText(const CVkrDatabaseKey& key) const;
    // "%c%6.1f%c": E or W, absolute degrees, degree sign.
    static std::string DeclinationText(double radians);
};
