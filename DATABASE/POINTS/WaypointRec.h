#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/COMMON/UserPointRec.h"

class CArchive;

// The process-wide waypoint record format type (0-3): which file form the
// records are read and written in and whether copies keep the reference
// links. The waypoint databases set it before they read, write or copy.
void SetWaypointFormatType(int type);
int GetWaypointFormatType();

// One user waypoint of a company or pilot database: identifier, position
// and, for pilot waypoints, up to two reference points.
//
// File forms (big-endian): the 12-byte form (company waypoints, pilot
// waypoints in types 0 and 1) is identifier (6-bit packed, 4 bytes),
// latitude, longitude (3 bytes each) and two zero bytes; the 19-byte form
// (pilot waypoints in types 2 and 3) has reference link 1 at offset 10,
// link 2 at 14 and the flag byte at 18 in place of the zero bytes. The
// reference images travel in the waypoint reference file.
class CWaypointRec : public CUserPointRec {
    DECLARE_DYNCREATE(CWaypointRec)
public:
    static constexpr int kShortLength = 12;
    static constexpr int kLongLength = 19;
    static constexpr std::uint16_t kRefDBType = 501;

    CWaypointRec() = default;
    CWaypointRec(int recordLength, CBaseDatabase* owner) : CUserPointRec(recordLength, owner) {}
    // Keeps links and flag only in waypoint format types 2 and 3; images always.
    CWaypointRec(const CWaypointRec& other);
    CWaypointRec& operator=(const CWaypointRec& other);
    ~CWaypointRec() override = default;

    // The 12-byte form, one record through the archive.
    void Serialize(CArchive& ar) override;
    // "Waypoint: " with identifier and position.
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    std::uint16_t GetRefDBType() const override { return kRefDBType; }

    // The 19-byte form of types 2 and 3 (the same layout).
    virtual void SerializeType2(CArchive& ar);
    virtual void SerializeType3(CArchive& ar);
    // The information text with the reference points and their bearings.
    virtual std::string GetDescription() const;

    // Decoding and encoding from and to a buffer of the form's length.
    void DecodeShort(const unsigned char* b);
    void DecodeLong(const unsigned char* b);
    void EncodeShort(unsigned char* b) const;
    void EncodeLong(unsigned char* b) const;

private:
    void SerializeLong(CArchive& ar, int formatType);
};
