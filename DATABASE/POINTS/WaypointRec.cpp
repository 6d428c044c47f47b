/*
 * Packs user waypoint records into fixed 12-byte and 19-byte buffers and unpacks them, with one
 * archive read or write per record. Both forms share the identifier and position coding and differ
 * from byte 10 on. The process-wide format type has to be set before records are copied or loaded:
 * it decides whether a copy takes the links and is checked while decoding.
 */
#include "DATABASE/POINTS/WaypointRec.h"

#include <cstring>

#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\WAYPOINTREC";

int s_waypointFormatType = 0;

bool FormatTypeValid(int type)
{
    return type >= 0 && type <= 3;
}

// Reads one form; a short read is logged and decoded from what arrived.
void ReadForm(CArchive& ar, unsigned char* b, int length)
{
    // Zeroing first gives the bytes that a short read leaves out a defined value, so decoding
    // never sees leftover stack contents.
    std::memset(b, 0, static_cast<std::size_t>(length));
    const std::size_t n = ar.Read(b, static_cast<std::size_t>(length));
    MDN_ASSERT(kSrc, n == static_cast<std::size_t>(length));
}
}  // namespace

void SetWaypointFormatType(int type)
{
    s_waypointFormatType = type;
}

int GetWaypointFormatType()
{
    return s_waypointFormatType;
}

IMPLEMENT_DYNCREATE(CWaypointRec, CUserPointRec)

CWaypointRec::CWaypointRec(const CWaypointRec& other) : CUserPointRec(other)
{
    *this = other;
}

CWaypointRec& CWaypointRec::operator=(const CWaypointRec& other)
{
    if (this == &other)
        return *this;
    const int type = GetWaypointFormatType();
    MDN_ASSERT(kSrc, FormatTypeValid(type));
    // The type is looked up at the moment of copying, so the same source can yield a copy with or
    // without links.
    CopyPoint(other, type == 2 || type == 3);
    return *this;
}

void CWaypointRec::EncodeShort(unsigned char* b) const
{
    EncodeIdentPosition(b);
    b[10] = b[11] = 0;
}

void CWaypointRec::EncodeLong(unsigned char* b) const
{
    EncodeIdentPosition(b);
    EncodeLinks(b + 10);
}

void CWaypointRec::DecodeShort(const unsigned char* b)
{
    DecodeIdentPosition(b);
    MDN_ASSERT(kSrc, FormatTypeValid(GetWaypointFormatType()));
    // This form carries no links, so those a reused record still holds must go.
    ClearReferenceData();
}

void CWaypointRec::DecodeLong(const unsigned char* b)
{
    DecodeIdentPosition(b);
    DecodeLinks(b + 10);
}

void CWaypointRec::Serialize(CArchive& ar)
{
    MDN_ASSERT(kSrc, m_nRecType == kShortLength);
    unsigned char b[kShortLength];
    m_nRecType = kShortLength;
    if (ar.IsStoring()) {
        EncodeShort(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kShortLength);
    DecodeShort(b);
}

void CWaypointRec::SerializeType2(CArchive& ar)
{
    SerializeLong(ar, 2);
}

void CWaypointRec::SerializeType3(CArchive& ar)
{
    SerializeLong(ar, 3);
}

void CWaypointRec::SerializeLong(CArchive& ar, int formatType)
{
    MDN_ASSERT(kSrc, m_nRecType == kLongLength);
    unsigned char b[kLongLength];
    m_nRecType = kLongLength;
    if (ar.IsStoring()) {
        EncodeLong(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kLongLength);
    // Types 2 and 3 share one layout, so decoding goes on whatever this check finds.
    MDN_ASSERT(kSrc, GetWaypointFormatType() == formatType);
    DecodeLong(b);
}

std::string CWaypointRec::GetInfo(const CVkrDatabaseKey&) const
{
    return "Waypoint: " + GetID() + "\nLat: " + GetLat().GetString() + "\nLon: " + GetLon().GetString();
}

std::string CWaypointRec::GetDescription() const
{
    return GetInfo() + ReferenceDescription();
}
