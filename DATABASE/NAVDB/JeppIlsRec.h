#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/NavPoint.h"

// An ILS localizer: 15 bytes in the file.
class CJeppIlsRec : public CJeppBaseNavaidRec {
    DECLARE_DYNCREATE(CJeppIlsRec)
public:
    static constexpr int kPackedLength = 15;

    CJeppIlsRec() : CJeppBaseNavaidRec(kPackedLength, nullptr) {}
    CJeppIlsRec(const CJeppIlsRec&) = default;
    CJeppIlsRec& operator=(const CJeppIlsRec&) = default;

    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetID() const override { return m_point.GetID(); }
    void GetDbLat(CDbLatLon& lat) const override { lat = m_point.m_lat; }
    CLat GetLat() const override { return m_point.GetLat(); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_point.m_lon; }
    CLon GetLon() const override { return m_point.GetLon(); }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    std::string GetTypeText() const override { return "ILS"; }
    std::uint8_t GetTypeFlags() const override { return flagILS; }
    std::string GetFrequencyText() const override;
    std::string GetDeclinationText() const override { return DeclinationText(m_dDeclination); }

    void UnpackRaw(const unsigned char* bytes);
    void PackRaw(unsigned char* bytes) const;

    double GetFrequencyMHz() const;

    CNavPoint m_point;
    std::uint8_t m_nFreqCode = 0;
    double m_dCourse = 0;       // localizer course, degrees
    double m_dGlideSlope = 0;   // degrees
    double m_dDeclination = 0;  // radians
};
