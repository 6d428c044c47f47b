#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"
#include "foundation/DbLatLon.h"

class CDatabaseSet;

// A reference point as a definition hands it over: identifier, position,
// magnetic variation at the point (radians) and the type byte (low byte of
// the type code of the database that holds the point).
struct CRefPoint {
    std::string ident;
    CDbLatLon lat;
    CDbLatLon lon;
    double magVar = 0.0;
    std::uint8_t type = 0;
};

// The reference point a key names: identifier, position and variation of
// the record, and the low byte of its member's type code, so that a point
// chosen by any search keeps its type. False when the key names no record
// or no member.
bool RefPointFromKey(const CDatabaseSet& set, const CVkrDatabaseKey& key, CRefPoint& out);

// The navigation set of a set (its link), else the loaded one; null when
// neither exists.
CDatabaseSet* NavSetOf(const CDatabaseSet* set);
// Whether a type has no member in the set because the set, or the
// navigation set it was made against, left the type's kind out at load
// (the type mask): such records are not checked, as they are not gone.
bool KindLeftOutAtLoad(const CDatabaseSet* set, std::uint16_t type);

// A user-defined point: identifier, position and up to two reference
// points, each a link (u16 type code of a reference database, u16 1-based
// slot; type 0 = none) and the 16-byte image of the point:
//   0-3 identifier 6-bit packed, 4-6 latitude, 7-9 longitude, 10-11 the
//   variation at the point as a 10-bit angle, 12 zero, 13-14 kept, 15 type byte.
// Waypoint, alignment point and airport records share it; each family keeps
// its own reference database type code and its process-wide format type.
class CUserPointRec : public CBaseDBRec {
    DECLARE_DYNAMIC(CUserPointRec)
public:
    static constexpr int kImageLength = 16;
    static constexpr int kLinkLength = 4;
    // The stored form begins with the identifier (four six-bit bytes), then
    // the latitude and longitude: read in place without making the record.
    static constexpr std::size_t kLatAt = 4;
    static constexpr std::size_t kLonAt = 7;
    static constexpr CStoredRecords::Layout kStoredLayout{0, kLatAt, kLonAt};

    CUserPointRec() = default;
    CUserPointRec(int recordLength, CBaseDatabase* owner);
    // Every field, the reference data included.
    CUserPointRec(const CUserPointRec& other);
    CUserPointRec& operator=(const CUserPointRec& other);
    ~CUserPointRec() override = default;

    // Bytes 0-9 of a reference image: identifier, latitude, longitude.
    void PackRecord(unsigned char* buffer) const override;
    std::string GetID() const override;
    int CompareID(std::string_view id) const override;
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
    // A new top-level row of the list, filled by GetRouteDisplayRec.
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    // Identifier, position and information text into the row.
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;

    // The type code of the reference database the links name (501-503).
    virtual std::uint16_t GetRefDBType() const = 0;
    virtual const unsigned char* GetRefLink1() const { return Refs().link1; }
    virtual const unsigned char* GetRefLink2() const { return Refs().link2; }
    virtual void SetRefLink1(std::uint16_t type, std::uint16_t slot);
    virtual void SetRefLink2(std::uint16_t type, std::uint16_t slot);

    // At most 5 characters, blank padded.
    void SetIdent(const std::string& ident);
    void SetPosition(const CDbLatLon& lat, const CDbLatLon& lon)
    {
        m_lat = lat;
        m_lon = lon;
    }

    // Link 1 := (reference type, 1) and image 1 from the values; link 2 and
    // image 2 stay.
    void SetReference(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon, double magVar,
                      std::uint8_t type);
    void SetReference(const CRefPoint& ref);
    // Links (reference type, 1) and (reference type, 2) and both images.
    void SetReferences(const std::string& ident1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                       const std::string& ident2, const CDbLatLon& lat2, const CDbLatLon& lon2,
                       double magVar1, double magVar2, std::uint8_t type1, std::uint8_t type2);
    void SetReferences(const CRefPoint& ref1, const CRefPoint& ref2);
    // False, nothing written, when link 1 has no type code.
    bool GetReference(char ident[5], CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                      std::uint16_t& type) const;
    // False when either link has no type code.
    bool GetReferences(char ident1[5], CDbLatLon& lat1, CDbLatLon& lon1, double& magVar1,
                       std::uint16_t& type1, char ident2[5], CDbLatLon& lat2, CDbLatLon& lon2,
                       double& magVar2, std::uint16_t& type2) const;
    // Clears the type code of link 1 and all of link 2; the images stay.
    void ClearRefLinks();

    std::uint8_t GetFlag() const { return Refs().flag; }
    void SetFlag(std::uint8_t flag)
    {
        if (flag != 0 || m_pRefs)
            EditRefs().flag = flag;
    }
    int GetUpdateStatus() const { return Refs().updateStatus; }
    void SetUpdateStatus(int status)
    {
        if (status != 0 || m_pRefs)
            EditRefs().updateStatus = status;
    }
    double GetMovedDistance() const { return Refs().movedDistance; }
    void SetMovedDistance(double nm)
    {
        if (nm != 0.0 || std::signbit(nm) || m_pRefs)
            EditRefs().movedDistance = nm;
    }
    const unsigned char* GetRefImage1() const { return Refs().image1; }
    const unsigned char* GetRefImage2() const { return Refs().image2; }
    void SetRefImage1(const unsigned char* image);
    void SetRefImage2(const unsigned char* image);

protected:
    // Links, flag, update status, moved distance and the images: held apart,
    // so that a record without any (every navigation airport) carries none.
    struct CRefData {
        unsigned char link1[kLinkLength] = {0, 0, 0, 0};
        unsigned char link2[kLinkLength] = {0, 0, 0, 0};
        std::uint8_t flag = 0;
        int updateStatus = 0;
        double movedDistance = 0.0;
        unsigned char image1[kImageLength] = {};
        unsigned char image2[kImageLength] = {};
    };
    // All zero when the record holds none.
    const CRefData& Refs() const { return m_pRefs ? *m_pRefs : kNoRefs; }
    CRefData& EditRefs()
    {
        if (!m_pRefs)
            m_pRefs = std::make_unique<CRefData>();
        return *m_pRefs;
    }

    // The record's own fields from another of its family; links and flag
    // only when keepLinks (format types 2 and 3), else cleared.
    void CopyPoint(const CUserPointRec& other, bool keepLinks);
    // Links, flag and images zeroed.
    void ClearReferenceData();
    // Bytes 0-9 of a form: identifier, latitude, longitude.
    void EncodeIdentPosition(unsigned char* b) const;
    // The same back; an invalid angle is logged and kept.
    void DecodeIdentPosition(const unsigned char* b);
    // Links and flag: 9 bytes.
    void EncodeLinks(unsigned char* b) const;
    void DecodeLinks(const unsigned char* b);
    // The reference blocks of a description: two references with their
    // bearings, or one with bearing and distance, or nothing.
    std::string ReferenceDescription() const;

    char m_szIdent[5] = {0, 0, 0, 0, 0};
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;
    std::unique_ptr<CRefData> m_pRefs;

private:
    static const CRefData kNoRefs;

    // Bearing from a reference point to this point, "%6.2f" degrees,
    // magnetic when the user wants it; the distance in metres.
    std::string BearingText(const CDbLatLon& lat, const CDbLatLon& lon, std::uint16_t type,
                            const std::string& ident, double* distanceMetres) const;
};
