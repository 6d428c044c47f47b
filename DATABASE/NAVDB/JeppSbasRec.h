#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/NAVDB/ISbasBlockFlag.h"

class CArchive;

// One record of an SBAS file (kind 23), variable length, big-endian:
// byte A, word A, long A, flags, byte B, byte C; a 40-byte block when flag
// bit 7 is set; flags & 0x1F sub-records (a type byte 0 to 3 and 10 data
// bytes; a type above 3 has no data); a closing word when flag bit 5 is set.
// Nothing else in the system reads these records; they are kept as read.
class CJeppSbasRec : public CBaseDBRec, public ISbasBlockFlag {
    DECLARE_DYNCREATE(CJeppSbasRec)
public:
    static constexpr std::uint8_t kRecType = 23;
    static constexpr std::uint8_t kFlagBlock = 0x80;
    static constexpr std::uint8_t kFlagClosingWord = 0x20;
    static constexpr std::uint8_t kSubRecordMask = 0x1F;
    static constexpr int kSlots = 4;
    static constexpr std::size_t kHeadLength = 10;
    static constexpr std::size_t kBlockLength = 40;
    static constexpr std::size_t kSubRecordData = 10;
    static constexpr std::size_t kMaxLength =
        kHeadLength + kBlockLength + kSubRecordMask * (1 + kSubRecordData) + 2;

    struct Slot {
        int m_nTag = 4;
        unsigned char m_aData[kSubRecordData] = {};
    };

    CJeppSbasRec() : CBaseDBRec(kRecType) {}

    std::string GetInfo(const CVkrDatabaseKey& = CVkrDatabaseKey()) const override { return {}; }
    void PackRecord(unsigned char* buffer) const override;
    bool HasBlock() const override { return (m_nFlags & kFlagBlock) != 0; }
    // Reads one record; a record running past the end throws CArchiveException.
    virtual void ReadFromArchive(CArchive& ar);

    bool HasClosingWord() const { return (m_nFlags & kFlagClosingWord) != 0; }
    int GetSubRecordCount() const { return m_nFlags & kSubRecordMask; }
    // Bytes the record takes in the file (what PackRecord writes).
    std::size_t GetPackedLength() const;
    // Decodes the 40 bytes of the block into the block fields.
    void SetBlockBytes(const unsigned char* block);
    // Sets a sub-record as the file would: the slot of its type gets the data.
    void SetSubRecord(int position, std::uint8_t type, const unsigned char* data);
    std::uint8_t GetSubRecordType(int position) const { return m_aSubTypes[position]; }

    std::uint8_t m_nByteA = 0;
    std::uint16_t m_nWordA = 0;
    std::uint32_t m_nLongA = 0;
    std::uint8_t m_nFlags = 0;
    std::uint8_t m_nByteB = 0;
    std::uint8_t m_nByteC = 0;
    std::uint8_t m_nBlockByte1 = 0;
    std::uint32_t m_nBlockLong1 = 0;
    std::uint8_t m_nBlockByte2 = 0;
    std::uint8_t m_nBlockByte3 = 0;
    std::uint8_t m_nBlockByte4 = 0;
    std::uint32_t m_nBlockLong2 = 0;
    std::uint32_t m_nBlockLong3 = 0;
    std::uint32_t m_nBlockLong4 = 0;
    std::uint16_t m_nBlockWord1 = 0;
    std::uint32_t m_nBlockValue1 = 0;  // 24-bit
    std::uint32_t m_nBlockValue2 = 0;  // 24-bit
    std::uint16_t m_nBlockWord2 = 0;
    std::uint16_t m_nBlockWord3 = 0;
    unsigned char m_aBlockBytes[8] = {};
    Slot m_slots[kSlots];
    std::uint16_t m_nClosingWord = 0;

private:
    // Puts a sub-record's data into the slot of its type; the data of an
    // earlier sub-record of the same type move to the replaced list first.
    void StoreSubRecord(int position, std::uint8_t type, const unsigned char* data);

    // The type bytes of the sub-records in file order, so that a record is
    // written back with its sub-records in their order.
    std::uint8_t m_aSubTypes[kSubRecordMask] = {};
    // The data of sub-records a later one of the same type replaced in its
    // slot (position, data), so that the record is written back as read.
    struct Replaced {
        int m_nPosition;
        unsigned char m_aData[kSubRecordData];
    };
    std::vector<Replaced> m_replaced;
};
