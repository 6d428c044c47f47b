#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "foundation/DbLatLon.h"

// The process-wide airport record format type (0-3): which file form the
// records are read and written in and whether copies keep the reference
// links. The airport databases set it before they read, write or copy.
void SetAirportFormatType(int type);
int GetAirportFormatType();

// One airport: identifier, position, elevation and magnetic variation; for
// pilot airports up to two reference points (links into the pilot airport
// reference database and the 16-byte images of the points).
//
// File forms (big-endian): the 13-byte form is identifier (6-bit packed,
// 4 bytes), latitude, longitude (3 bytes each) and the variation and
// elevation field (3 bytes); the 22-byte form of pilot airports in types 2
// and 3 adds reference link 1, reference link 2 (4 bytes each) and the flag
// byte.
class CAirportRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CAirportRec)
public:
    static constexpr int kShortLength = 13;
    static constexpr int kLongLength = 22;
    static constexpr std::uint16_t kRefDBType = 503;
    // A raw elevation of all ones stands for a missing elevation.
    static constexpr int kMissingElevationRaw = 16383;

    CAirportRec();
    CAirportRec(int recordLength, CBaseDatabase* owner);
    // Keeps links and flag only in airport format types 2 and 3; images always.
    CAirportRec(const CAirportRec& other);
    CAirportRec& operator=(const CAirportRec& other);
    ~CAirportRec() override = default;

    // Writes the first 13 bytes of a reference image: identifier, position,
    // variation and elevation.
    void PackRecord(unsigned char* buffer) const override;
    // A new top-level row of the list, filled by GetRouteDisplayRec.
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    // Identifier, position and information text into the row.
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetID() const override;
    void GetDbLat(CDbLatLon& lat) const override { lat = m_lat; }
    CLat GetLat() const override { return CLat(m_lat.GetRadians()); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_lon; }
    CLon GetLon() const override { return CLon(m_lon.GetRadians()); }
    void GetElevation(std::int32_t& feet) const override { feet = m_nElevation; }
    void GetStoredMagVar(double& variation) const override { variation = m_fMagVar; }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;

    // The three file forms, each one record through the archive.
    virtual void SerializeShort(CArchive& ar);
    virtual void SerializeType2(CArchive& ar);
    virtual void SerializeType3(CArchive& ar);
    // The 3-byte variation and elevation field (no case for a missing elevation).
    virtual void UnpackMagVarElevation(const unsigned char* field, float* variation, int* elevation) const;
    virtual void PackMagVarElevation(double variation, int elevation, unsigned char* field) const;
    virtual std::string GetDescription() const;
    virtual const unsigned char* GetRefLink1() const { return m_refLink1; }
    virtual const unsigned char* GetRefLink2() const { return m_refLink2; }
    virtual void SetRefLink1(std::uint16_t type, std::uint16_t slot);
    virtual void SetRefLink2(std::uint16_t type, std::uint16_t slot);
    // Stores variation and elevation from the field; raw elevation 16383 gives 0.
    virtual void SetMagVarElevation(const unsigned char* field);

    // Decoding and encoding from and to a buffer of the form's length
    // (13 or 22); the database loads and stores whole blocks through these.
    void DecodeShort(const unsigned char* b);
    void DecodeLong(const unsigned char* b);
    void EncodeShort(unsigned char* b) const;
    void EncodeLong(unsigned char* b) const;

    // At most 5 characters, blank padded.
    void SetIdent(const std::string& ident);
    void SetPosition(const CDbLatLon& lat, const CDbLatLon& lon)
    {
        m_lat = lat;
        m_lon = lon;
    }
    void SetElevation(int feet) { m_nElevation = feet; }
    void SetMagVar(float radians) { m_fMagVar = radians; }
    float GetMagVarValue() const { return m_fMagVar; }
    std::uint8_t GetFlag() const { return m_nFlag; }
    void SetFlag(std::uint8_t flag) { m_nFlag = flag; }
    int GetUpdateStatus() const { return m_nUpdateStatus; }
    void SetUpdateStatus(int status) { m_nUpdateStatus = status; }
    double GetMovedDistance() const { return m_dMovedDistance; }
    void SetMovedDistance(double nm) { m_dMovedDistance = nm; }
    const unsigned char* GetRefImage1() const { return m_refImage1; }
    const unsigned char* GetRefImage2() const { return m_refImage2; }
    void SetRefImage1(const unsigned char* image);
    void SetRefImage2(const unsigned char* image);

    // Reference points: link 1 := (503, 1) and image 1 from the values
    // (variation as a 10-bit angle, the type byte in byte 15).
    void SetReference(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon, double magVar,
                      std::uint8_t type);
    void SetReferences(const std::string& ident1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                       const std::string& ident2, const CDbLatLon& lat2, const CDbLatLon& lon2,
                       double magVar1, double magVar2, std::uint8_t type1, std::uint8_t type2);
    // False, nothing written, when link 1 has no type code.
    bool GetReference(char ident[5], CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                      std::uint16_t& type) const;
    // False when either link has no type code.
    bool GetReferences(char ident1[5], CDbLatLon& lat1, CDbLatLon& lon1, double& magVar1,
                       std::uint16_t& type1, char ident2[5], CDbLatLon& lat2, CDbLatLon& lon2,
                       double& magVar2, std::uint16_t& type2) const;
    // Clears the type code of link 1 and all of link 2; images stay.
    void ClearRefLinks();

    // "%dft." of the elevation.
    std::string GetElevationText() const;
    // "%c %5.1f%c" in degrees, or "- ---.-" above 6.28 radians.
    std::string GetMagVarText() const;

private:
    void ClearReferenceData();
    void ReadForm(CArchive& ar, unsigned char* b, int length);
    // The bearing text of one reference point to this airport.
    std::string BearingText(const CDbLatLon& lat, const CDbLatLon& lon, std::uint16_t type,
                            const char ident[5], double* distanceMetres) const;

    char m_szIdent[5] = {0, 0, 0, 0, 0};
    CPackedLatLon m_lat;
    CPackedLatLon m_lon;
    std::int32_t m_nElevation = 0;
    float m_fMagVar = 0.0f;
    unsigned char m_refLink1[4] = {0, 0, 0, 0};
    unsigned char m_refLink2[4] = {0, 0, 0, 0};
    std::uint8_t m_nFlag = 0;
    int m_nUpdateStatus = 0;
    double m_dMovedDistance = 0.0;
    unsigned char m_refImage1[16] = {};
    unsigned char m_refImage2[16] = {};

private:
    // The 22-byte form, read in the given airport format type.
    void SerializeLong(CArchive& ar, int formatType);
};

// Fields only: a block of them is freed as a whole.
template <>
inline constexpr bool kRecordFreedWithBlock<CAirportRec> = true;
