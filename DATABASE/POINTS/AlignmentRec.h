#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/COMMON/UserPointRec.h"

class CArchive;

// The process-wide alignment record format type (0-3), set by the alignment
// databases from their file-format type before they read, write or copy.
void SetAlignmentFormatType(int type);
int GetAlignmentFormatType();

// One pilot alignment point: identifier, position and up to two reference
// points (links into the alignment reference file, type 502).
//
// File forms (big-endian): the 10-byte form of types 0 and 1 is identifier
// (6-bit packed, 4 bytes), latitude and longitude (3 bytes each) and ends
// there; the 19-byte form of types 2 and 3 is the waypoint's (links at 10
// and 14, flag byte at 18).
class CAlignmentRec : public CUserPointRec {
    DECLARE_DYNCREATE(CAlignmentRec)
public:
    static constexpr int kShortLength = 10;
    static constexpr int kLongLength = 19;
    static constexpr std::uint16_t kRefDBType = 502;

    CAlignmentRec() = default;
    CAlignmentRec(int recordLength, CBaseDatabase* owner) : CUserPointRec(recordLength, owner) {}
    // Keeps links and flag only in alignment format types 2 and 3; images always.
    CAlignmentRec(const CAlignmentRec& other);
    CAlignmentRec& operator=(const CAlignmentRec& other);
    ~CAlignmentRec() override = default;

    // The 10-byte form, one record through the archive.
    void Serialize(CArchive& ar) override;
    // "Alignment: " with identifier and position.
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    std::uint16_t GetRefDBType() const override { return kRefDBType; }

    // The 19-byte form of types 2 and 3.
    virtual void SerializeType2(CArchive& ar);
    virtual void SerializeType3(CArchive& ar);
    virtual std::string GetDescription() const;

    // Decoding and encoding from and to a buffer of the form's length: the
    // links are taken from a 19-byte form in format types 2 and 3 only.
    void Decode(const unsigned char* b, int length);
    void Encode(unsigned char* b, int length) const;

private:
    void SerializeForm(CArchive& ar, int length);
};
