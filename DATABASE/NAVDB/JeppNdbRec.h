#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/NavPointRec.h"

// A non-directional beacon: 12 bytes in the file.
class CJeppNdbRec : public TNavPointRec<CJeppBaseNavaidRec> {
    DECLARE_DYNCREATE(CJeppNdbRec)
public:
    static constexpr int kPackedLength = 12;

    CJeppNdbRec() : TNavPointRec(kPackedLength, nullptr) {}
    CJeppNdbRec(const CJeppNdbRec&) = default;
    CJeppNdbRec& operator=(const CJeppNdbRec&) = default;

    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    std::string GetTypeText() const override { return "NDB"; }
    std::uint8_t GetTypeFlags() const override { return flagNDB; }
    // In MHz (the callers put " MHz" after it): "%7.4f".
    std::string GetFrequencyText() const override;

    void UnpackRaw(const unsigned char* bytes);
    void PackRaw(unsigned char* bytes) const;

    std::uint16_t m_nFrequency = 1900;  // tenths of a kHz
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CJeppNdbRec> = true;
