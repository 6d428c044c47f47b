/*
 * Holds one localizer as public fields and answers the common navaid questions about type,
 * frequency and declination from them. The same fields are what PackRaw writes and UnpackRaw
 * fills.
 */
#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/NavPointRec.h"

// An ILS localizer: 15 bytes in the file.
class CJeppIlsRec : public TNavPointRec<CJeppBaseNavaidRec> {
    DECLARE_DYNCREATE(CJeppIlsRec)
public:
    // Must match the layout in PackRaw: ten bytes of point, one of frequency code and four of
    // angles.
    static constexpr int kPackedLength = 15;

    CJeppIlsRec() : TNavPointRec(kPackedLength, nullptr) {}
    CJeppIlsRec(const CJeppIlsRec&) = default;
    CJeppIlsRec& operator=(const CJeppIlsRec&) = default;

    // The buffer needs room for kPackedLength bytes.
    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    std::string GetTypeText() const override { return "ILS"; }
    std::uint8_t GetTypeFlags() const override { return flagILS; }
    std::string GetFrequencyText() const override;
    std::string GetDeclinationText() const override { return DeclinationText(m_dDeclination); }

    void UnpackRaw(const unsigned char* bytes);
    void PackRaw(unsigned char* bytes) const;

    double GetFrequencyMHz() const;

    // A code, not a frequency; GetFrequencyMHz converts it on each call. The fields here must stay
    // plain values, because blocks of these records are freed as a whole, which leaves no room for
    // a member that needs its own destructor.
    std::uint8_t m_nFreqCode = 0;
    double m_dCourse = 0;       // localizer course, degrees
    double m_dGlideSlope = 0;   // degrees
    double m_dDeclination = 0;  // radians
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CJeppIlsRec> = true;
