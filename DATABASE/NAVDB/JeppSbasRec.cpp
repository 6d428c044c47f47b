/*
 * Converts one SBAS record between its big-endian file bytes and its fields. The flags byte in the
 * head drives everything: reading, packing and the length calculation each derive from it whether
 * a block and a closing word are present and how many sub-records follow. Sub-record data is kept
 * in one slot per type, with a side list for repeated types, and packing joins both again in file
 * order.
 */
#include "DATABASE/NAVDB/JeppSbasRec.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JEPPSBAS";

std::uint32_t GetBE24(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

void PutBE24(std::uint32_t v, unsigned char* p)
{
    // Bits 24 to 31 of the value are dropped.
    p[0] = static_cast<unsigned char>(v >> 16);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v);
}
}  // namespace

IMPLEMENT_DYNCREATE(CJeppSbasRec, CBaseDBRec)

std::size_t CJeppSbasRec::GetPackedLength() const
{
    // Flags 0xA2 with sub-record types 1 and 7 give 10 + 40 + 2, then 11 for type 1 and 1 for type
    // 7: 64 bytes.
    std::size_t length = kHeadLength + (HasBlock() ? kBlockLength : 0) + (HasClosingWord() ? 2 : 0);
    for (int i = 0; i < GetSubRecordCount(); ++i)
        length += m_aSubTypes[i] < kSlots ? 1 + kSubRecordData : 1;
    return length;
}

void CJeppSbasRec::SetSubRecord(int position, std::uint8_t type, const unsigned char* data)
{
    MDN_ASSERT(kSrc, position >= 0 && position < GetSubRecordCount());
    // The count comes from m_nFlags, so the flags must be set before the sub-records; with flags 0
    // every position is refused.
    if (position < 0 || position >= GetSubRecordCount())
        return;
    if (type < kSlots && data) {
        StoreSubRecord(position, type, data);
    } else {
        m_aSubTypes[position] = type;
    }
}

void CJeppSbasRec::StoreSubRecord(int position, std::uint8_t type, const unsigned char* data)
{
    // The nearest earlier position of this type owns the data now in the slot, so the search runs
    // backwards and stops at the first match. For types 1, 1, 1 the replaced list ends up with
    // positions 0 and 1, and the slot holds position 2. This relies on positions being filled in
    // ascending order.
    for (int i = position - 1; i >= 0; --i) {
        if (m_aSubTypes[i] != type)
            continue;
        Replaced earlier{i, {}};
        std::memcpy(earlier.m_aData, m_slots[type].m_aData, kSubRecordData);
        m_replaced.push_back(earlier);
        break;
    }
    m_aSubTypes[position] = type;
    std::memcpy(m_slots[type].m_aData, data, kSubRecordData);
}

void CJeppSbasRec::SetBlockBytes(const unsigned char* b)
{
    m_nBlockByte1 = b[0];
    m_nBlockLong1 = GetBE32(b + 1);
    m_nBlockByte2 = b[5];
    m_nBlockByte3 = b[6];
    m_nBlockByte4 = b[7];
    m_nBlockLong2 = GetBE32(b + 8);
    m_nBlockLong3 = GetBE32(b + 12);
    m_nBlockLong4 = GetBE32(b + 16);
    m_nBlockWord1 = GetBE16(b + 20);
    m_nBlockValue1 = GetBE24(b + 22);
    m_nBlockValue2 = GetBE24(b + 25);
    m_nBlockWord2 = GetBE16(b + 28);
    m_nBlockWord3 = GetBE16(b + 30);
    std::memcpy(m_aBlockBytes, b + 32, sizeof m_aBlockBytes);
}

void CJeppSbasRec::ReadFromArchive(CArchive& ar)
{
    unsigned char b[kBlockLength];
    ar.ReadExact(b, kHeadLength);
    m_nByteA = b[0];
    m_nWordA = GetBE16(b + 1);
    m_nLongA = GetBE32(b + 3);
    m_nFlags = b[7];
    m_nByteB = b[8];
    m_nByteC = b[9];
    if (HasBlock()) {
        ar.ReadExact(b, kBlockLength);
        SetBlockBytes(b);
    }
    // Entries left from an earlier read would override the new data in PackRecord. Old type bytes
    // do no harm, since StoreSubRecord looks only at positions already read.
    m_replaced.clear();
    for (int i = 0; i < GetSubRecordCount(); ++i) {
        std::uint8_t type = 0;
        ar.ReadExact(&type, 1);
        m_aSubTypes[i] = type;
        if (type < kSlots) {
            unsigned char data[kSubRecordData];
            ar.ReadExact(data, kSubRecordData);
            StoreSubRecord(i, type, data);
        }
    }
    if (HasClosingWord()) {
        ar.ReadExact(b, 2);
        m_nClosingWord = GetBE16(b);
    }
}

void CJeppSbasRec::PackRecord(unsigned char* p) const
{
    p[0] = m_nByteA;
    PutBE16(m_nWordA, p + 1);
    PutBE32(m_nLongA, p + 3);
    p[7] = m_nFlags;
    p[8] = m_nByteB;
    p[9] = m_nByteC;
    p += kHeadLength;
    if (HasBlock()) {
        p[0] = m_nBlockByte1;
        PutBE32(m_nBlockLong1, p + 1);
        p[5] = m_nBlockByte2;
        p[6] = m_nBlockByte3;
        p[7] = m_nBlockByte4;
        PutBE32(m_nBlockLong2, p + 8);
        PutBE32(m_nBlockLong3, p + 12);
        PutBE32(m_nBlockLong4, p + 16);
        PutBE16(m_nBlockWord1, p + 20);
        PutBE24(m_nBlockValue1, p + 22);
        PutBE24(m_nBlockValue2, p + 25);
        PutBE16(m_nBlockWord2, p + 28);
        PutBE16(m_nBlockWord3, p + 30);
        std::memcpy(p + 32, m_aBlockBytes, sizeof m_aBlockBytes);
        p += kBlockLength;
    }
    for (int i = 0; i < GetSubRecordCount(); ++i) {
        const std::uint8_t type = m_aSubTypes[i];
        *p++ = type;
        if (type < kSlots) {
            // The slot holds the data of the last sub-record of its type; an earlier one finds its
            // own under its position in the replaced list.
            const unsigned char* data = m_slots[type].m_aData;
            for (const Replaced& r : m_replaced)
                if (r.m_nPosition == i)
                    data = r.m_aData;
            std::memcpy(p, data, kSubRecordData);
            p += kSubRecordData;
        }
    }
    if (HasClosingWord())
        PutBE16(m_nClosingWord, p);
}
