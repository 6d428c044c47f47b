/*
 * Translates one runway between its packed big-endian bytes and typed fields, and renders those
 * fields as text. Serialize moves a single 17-byte buffer to or from the archive and leaves the
 * bit work to Pack and Unpack, which must stay mirror images of each other. Elevation, heading and
 * length are held as stored words and converted only in the getters, so reading and writing a
 * record again does not round them.
 */
#include "DATABASE/NAVDB/RunwayDescriptor.h"

#include <cstdio>

#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RUNWAY";
}

IMPLEMENT_DYNCREATE(CRunwayDescriptor, CBaseDBRec)

CRunwayDescriptor::CRunwayDescriptor(const CRunwayDescriptor& other) : CBaseDBRec(other)
{
    Copy(other);
}

// The copy constructor and the assignment operator both get their values here, so a new field must
// be added to this list or copies lose it.
void CRunwayDescriptor::Copy(const CRunwayDescriptor& other)
{
    if (this == &other)
        return;
    m_nRecType = other.GetRecType();
    m_pOwner = other.m_pOwner;
    m_nDesignator = other.m_nDesignator;
    m_lat = other.m_lat;
    m_lon = other.m_lon;
    m_nElevationWord = other.m_nElevationWord;
    m_nHeadingWord = other.m_nHeadingWord;
    m_bHeadingPresent = other.m_bHeadingPresent;
    m_nLength = other.m_nLength;
}

// The division drops trailing bytes that do not fill a whole runway: 40 bytes give a view of 2
// records.
CRunwayDescriptor::CPositionCheck::CPositionCheck(const unsigned char* bytes, std::size_t size)
    : m_runways(bytes, size / kLength, kLength, &kStoredLayout)
{
    CDbLatLon::LatitudeValues(m_latLow, m_latHigh);
    CDbLatLon::LongitudeValues(m_lonLow, m_lonHigh);
}

// Check knows only that the position as a whole is out of range; testing each coordinate again
// shows which one it was.
void CRunwayDescriptor::CPositionCheck::Fail(CStoredPosition p) const
{
    MDN_ASSERT(kSrc, p.lat >= m_latLow && p.lat <= m_latHigh);
    MDN_ASSERT(kSrc, p.lon >= m_lonLow && p.lon <= m_lonHigh);
}

void CRunwayDescriptor::CheckPosition(const unsigned char* b)
{
    CPackedLatLon lat, lon;
    lat.SetBytes(b + 1);
    lon.SetBytes(b + 4);
    MDN_ASSERT(kSrc, lat.IsValidLatitude());
    MDN_ASSERT(kSrc, lon.IsValidLongitude());
}

void CRunwayDescriptor::Unpack(const unsigned char* b, bool checkPosition)
{
    m_nRecType = kLength;
    m_nDesignator = b[0];
    m_lat.SetBytes(b + 1);
    m_lon.SetBytes(b + 4);
    if (checkPosition)
        CheckPosition(b);
    m_nElevationWord = GetBE16(b + 7);
    // The cast restores the sign: 0xC000 becomes -16384, not 49152.
    m_nHeadingWord = static_cast<std::int16_t>(GetBE16(b + 9));
    // Byte 11 is shared by the flag and the length: 0xA3 0x28 means heading present and 0x2328,
    // which is 9000 feet.
    m_bHeadingPresent = (b[11] & 0x80) ? 1 : 0;
    m_nLength = static_cast<std::uint16_t>(((b[11] & 0x7F) << 8) | b[12]);
    // All ones: no length, kept as such so that it is written back the same.
    if (m_nLength == 0x7FFF)
        m_nLength = kNoLength;
}

// Not const, because the record type is set as well.
void CRunwayDescriptor::Pack(unsigned char* b)
{
    m_nRecType = kLength;
    b[0] = m_nDesignator;
    m_lat.GetBytes(b + 1);
    m_lon.GetBytes(b + 4);
    PutBE16(m_nElevationWord, b + 7);
    PutBE16(static_cast<std::uint16_t>(m_nHeadingWord), b + 9);
    // The mask turns kNoLength (0xFFFF) back into the stored 0x7FFF and keeps bit 15 of the length
    // from being written as the heading flag. Only 15 bits of length are stored.
    PutBE16(static_cast<std::uint16_t>((m_nLength & 0x7FFF) | (m_bHeadingPresent ? 0x8000 : 0)), b + 11);
    b[13] = 0x80;
    b[14] = b[15] = b[16] = 0xFF;
}

void CRunwayDescriptor::Serialize(CArchive& ar)
{
    unsigned char b[kLength];
    if (ar.IsStoring()) {
        Pack(b);
        ar.Write(b, sizeof b);
    } else {
        ar.ReadExact(b, sizeof b);
        Unpack(b);
    }
}

void CRunwayDescriptor::PackRecord(unsigned char* buffer) const
{
    PackSixBitString(GetID(), buffer, 4);
    m_lat.GetBytes(buffer + 4);
    m_lon.GetBytes(buffer + 7);
}

std::string CRunwayDescriptor::GetID() const
{
    return "RW" + RunwayCodeToText(m_nDesignator);
}

void CRunwayDescriptor::SetDesignator(const std::string& text)
{
    m_nDesignator = RunwayTextToCode(text);
}

std::string CRunwayDescriptor::GetDesignatorText() const
{
    return m_nDesignator == 0 ? std::string() : RunwayCodeToText(m_nDesignator);
}

// Converts the word whether or not the heading is marked present; callers that care ask
// IsHeadingPresent first.
double CRunwayDescriptor::GetHeading() const
{
    return SemicircleToRadians(m_nHeadingWord);
}

// Without a length the caller's variable keeps its old value, so it must be initialised before the
// call.
void CRunwayDescriptor::GetLength(std::uint16_t& length) const
{
    if (m_nLength != kNoLength)
        length = m_nLength;
}

std::string CRunwayDescriptor::GetHeadingText() const
{
    return m_bHeadingPresent ? SemicircleToHeadingText(m_nHeadingWord) : std::string();
}

std::string CRunwayDescriptor::GetElevationText() const
{
    // Words below 1500 are elevations below zero: 1400 gives "-100 ft".
    return FormatString("%.0f ft", static_cast<double>(m_nElevationWord) - 1500.0);
}

std::string CRunwayDescriptor::GetLengthText() const
{
    if (m_nLength == kNoLength)
        return "---- ft";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u ft", static_cast<unsigned>(m_nLength));
    return buf;
}

std::string CRunwayDescriptor::GetInfo(const CVkrDatabaseKey&) const
{
    std::string text = "Runway " + RunwayCodeToText(m_nDesignator);
    text += "\nLat: " + GetLat().GetString();
    text += "     Lon: " + GetLon().GetString();
    text += "\nElev: " + GetElevationText();
    text += "  Heading: " + GetHeadingText();
    text += "  Length: " + GetLengthText();
    return text;
}

void CRunwayDescriptor::GetRouteDisplayRec(CDatabaseSet*, CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    row.SetIdent(GetID());
    row.SetLat(GetLat());
    row.SetLon(GetLon());
    row.SetInfoText(GetInfo(key));
}
