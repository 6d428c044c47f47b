#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "foundation/DbLatLon.h"

// A small fixed-length point record (identifier 5 in 4, latitude, longitude:
// 10 bytes) and its database, for exercising the framework.
class CTestPointRec : public CBaseDBRec {
public:
    static constexpr int kLength = 10;
    CTestPointRec() : CBaseDBRec(7) {}
    CTestPointRec(const std::string& id, double lat, double lon)
        : CBaseDBRec(7), m_id(id), m_lat(lat), m_lon(lon)
    {
    }

    void PackRecord(unsigned char* buffer) const override;
    void Unpack(const unsigned char* buffer);
    std::string GetID() const override { return m_id; }
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }

    std::string m_id;
    CDbLatLon m_lat, m_lon;
};

class CTestPointDB : public CBaseDatabase {
public:
    explicit CTestPointDB(std::uint16_t type = 0x0104, int capacity = 1000);
    void Serialize(CArchive& ar) override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override;

    // When set, storing throws a file error after the headers (a failing disk).
    bool m_bFailWrite = false;

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;
};

// A set whose matching lists visit the members the mask selects.
class CTestSet : public CDatabaseSet {
public:
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    CTestPointDB* Add(std::uint16_t type);
};
