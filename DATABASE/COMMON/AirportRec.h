#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/COMMON/UserPointRec.h"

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
class CAirportRec : public CUserPointRec {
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
    void GetElevation(std::int32_t& feet) const override { feet = m_nElevation; }
    void GetStoredMagVar(double& variation) const override { variation = m_fMagVar; }
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    std::uint16_t GetRefDBType() const override { return kRefDBType; }

    // The three file forms, each one record through the archive.
    virtual void SerializeShort(CArchive& ar);
    virtual void SerializeType2(CArchive& ar);
    virtual void SerializeType3(CArchive& ar);
    // The 3-byte variation and elevation field (no case for a missing elevation).
    virtual void UnpackMagVarElevation(const unsigned char* field, float* variation, int* elevation) const;
    virtual void PackMagVarElevation(double variation, int elevation, unsigned char* field) const;
    virtual std::string GetDescription() const;
    // Stores variation and elevation from the field; raw elevation 16383 gives 0.
    virtual void SetMagVarElevation(const unsigned char* field);

    // Decoding and encoding from and to a buffer of the form's length
    // (13 or 22); the database loads and stores whole blocks through these.
    void DecodeShort(const unsigned char* b);
    void DecodeLong(const unsigned char* b);
    void EncodeShort(unsigned char* b) const;
    void EncodeLong(unsigned char* b) const;

    void SetElevation(int feet)
    {
        m_nElevation = feet;
        m_bNoElevation = false;
    }
    // Whether the record was read with a missing elevation (shown as 0 and
    // written back as missing until an elevation is set).
    bool IsElevationMissing() const { return m_bNoElevation; }
    void SetMagVar(float radians) { m_fMagVar = radians; }
    float GetMagVarValue() const { return m_fMagVar; }

    // "%dft." of the elevation.
    std::string GetElevationText() const;
    // "%c %5.1f%c" in degrees, or "- ---.-" above 6.28 radians.
    std::string GetMagVarText() const;

private:
    void ReadForm(CArchive& ar, unsigned char* b, int length);
    // The 22-byte form, read in the given airport format type.
    void SerializeLong(CArchive& ar, int formatType);

    std::int32_t m_nElevation = 0;
    float m_fMagVar = 0.0f;
    bool m_bNoElevation = false;
};
