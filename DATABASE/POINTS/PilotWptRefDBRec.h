#pragma once

#include <cstdint>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

class CArchive;

// One record of a point reference file: in use, the 16-byte reference image
// of a point; free, the free form: u16 database type code, u16 next free
// slot (0xFFFF none), u16 free count (record 0 only) and 10 bytes kept in
// the last 10 bytes of the image area.
class CPilotWptRefDBRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CPilotWptRefDBRec)
public:
    static constexpr int kLength = 16;
    static constexpr std::uint16_t kNoneFree = 0xFFFF;

    CPilotWptRefDBRec() : CPilotWptRefDBRec(501) {}
    explicit CPilotWptRefDBRec(std::uint16_t dbType) : CBaseDBRec(kLength), m_nDBType(dbType) {}

    // The 16 image bytes as they are.
    void Serialize(CArchive& ar) override;
    // The free form.
    virtual void SerializeFree(CArchive& ar);

    // The 16 bytes of either form as the file holds them.
    void EncodeImage(unsigned char* b) const;
    void EncodeFree(unsigned char* b) const;
    void DecodeImage(const unsigned char* b);
    void DecodeFree(const unsigned char* b);

    std::uint16_t m_nDBType;
    std::uint16_t m_nNextFree = kNoneFree;
    std::uint16_t m_nFreeCount = 0;
    unsigned char m_image[kLength] = {};
};
