#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/NavPointRec.h"

// A VHF navaid (VOR, DME, TACAN and their combinations): 15 bytes in the file.
class CJeppVHFNavaidRec : public TNavPointRec<CJeppBaseNavaidRec> {
    DECLARE_DYNCREATE(CJeppVHFNavaidRec)
public:
    static constexpr int kPackedLength = 15;

    CJeppVHFNavaidRec() : TNavPointRec(kPackedLength, nullptr) {}
    CJeppVHFNavaidRec(const CJeppVHFNavaidRec&) = default;
    CJeppVHFNavaidRec& operator=(const CJeppVHFNavaidRec&) = default;

    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    void GetElevation(std::int32_t& feet) const override { feet = m_nElevation; }
    void GetStoredMagVar(double& variation) const override { variation = m_fDeclination; }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    // The stored declination; no model is consulted.
    bool GetMagVar(double& variation) const override;

    std::string GetTypeText() const override;
    std::uint8_t GetTypeFlags() const override { return m_nTypeFlags; }
    std::string GetFrequencyText() const override;
    std::string GetDeclinationText() const override { return DeclinationText(m_fDeclination); }

    // File bytes 11-13 and 14.
    virtual void UnpackDeclinationElevation(const unsigned char* bytes);
    virtual void PackDeclinationElevation(unsigned char* bytes) const;
    virtual void UnpackTypeAndClass(unsigned char byte);
    virtual unsigned char PackTypeAndClass() const;

    void UnpackRaw(const unsigned char* bytes);
    void PackRaw(unsigned char* bytes) const;

    std::string GetClassText() const;
    double GetFrequencyMHz() const;

    std::uint8_t m_nFreqCode = 0;
    float m_fDeclination = 0;       // radians
    std::int32_t m_nElevation = 0;  // feet
    std::uint8_t m_nTypeFlags = 0;  // bits 7-2 of file byte 14
    std::uint8_t m_nClass = 0;      // 0 terminal, 1 low, 2 unclassed, 3 high
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CJeppVHFNavaidRec> = true;
