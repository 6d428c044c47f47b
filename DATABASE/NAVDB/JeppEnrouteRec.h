#pragma once

#include <string>

#include "DATABASE/BaseDBRec.h"
#include "DATABASE/NAVDB/NavPoint.h"

// A named enroute waypoint: identifier and position, 10 bytes in the file.
class CJeppEnrouteRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CJeppEnrouteRec)
public:
    static constexpr int kPackedLength = 10;

    CJeppEnrouteRec() : CBaseDBRec(kPackedLength, nullptr) {}
    CJeppEnrouteRec(const CJeppEnrouteRec&) = default;
    CJeppEnrouteRec& operator=(const CJeppEnrouteRec&) = default;

    void PackRecord(unsigned char* buffer) const override { PackRaw(buffer); }
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetID() const override { return m_point.GetID(); }
    void GetDbLat(CDbLatLon& lat) const override { lat = m_point.m_lat; }
    CLat GetLat() const override { return m_point.GetLat(); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_point.m_lon; }
    CLon GetLon() const override { return m_point.GetLon(); }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    virtual void UnpackRaw(const unsigned char* bytes) { m_point.Unpack(bytes); }
    virtual void PackRaw(unsigned char* bytes) const { m_point.Pack(bytes); }

    CNavPoint m_point;

protected:
    // The text of GetInfo: title, identifier and position.
    std::string InfoText(const char* title) const;
};
