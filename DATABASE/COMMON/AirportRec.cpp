/*
 * Translates an airport between its fields and the packed 13-byte and 22-byte forms, and formats
 * it as text. The long form is the short one with the reference links appended, so the long
 * encoder and decoder call the short ones first. The per-record archive methods use the same
 * encoders and decoders that take a plain buffer. A file-wide format type steers what a copy keeps
 * and is checked while decoding, so it has to be set beforehand.
 */
#include "DATABASE/COMMON/AirportRec.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\AIRPORTREC";

int s_airportFormatType = 0;

bool FormatTypeValid(int type)
{
    return type >= 0 && type <= 3;
}
}  // namespace

void SetAirportFormatType(int type)
{
    // Stored unchecked; the range 0 to 3 is asserted later, where a copy or a decode uses the
    // value.
    s_airportFormatType = type;
}

int GetAirportFormatType()
{
    return s_airportFormatType;
}

IMPLEMENT_DYNCREATE(CAirportRec, CUserPointRec)

CAirportRec::CAirportRec() = default;

CAirportRec::CAirportRec(int recordLength, CBaseDatabase* owner) : CUserPointRec(recordLength, owner) {}

// Leaves the work to assignment, so the rule on which format types keep the links stands in one
// place.
CAirportRec::CAirportRec(const CAirportRec& other) : CUserPointRec(other)
{
    *this = other;
}

CAirportRec& CAirportRec::operator=(const CAirportRec& other)
{
    if (this == &other)
        return *this;
    const int type = GetAirportFormatType();
    MDN_ASSERT(kSrc, FormatTypeValid(type));
    CopyPoint(other, type == 2 || type == 3);
    m_nElevation = other.m_nElevation;
    m_bNoElevation = other.m_bNoElevation;
    m_fMagVar = other.m_fMagVar;
    return *this;
}

// --- file forms ---------------------------------------------------------

void CAirportRec::EncodeShort(unsigned char* b) const
{
    EncodeIdentPosition(b);
    // Packing adds 1500 back, so a missing elevation goes in as 16383 - 1500 = 14883 and comes out
    // as the all-ones marker 16383.
    PackMagVarElevation(m_fMagVar, m_bNoElevation ? kMissingElevationRaw - 1500 : m_nElevation, b + 10);
}

void CAirportRec::EncodeLong(unsigned char* b) const
{
    EncodeShort(b);
    EncodeLinks(b + 13);
}

void CAirportRec::DecodeShort(const unsigned char* b)
{
    DecodeIdentPosition(b);
    MDN_ASSERT(kSrc, FormatTypeValid(GetAirportFormatType()));
    SetMagVarElevation(b + 10);
}

void CAirportRec::DecodeLong(const unsigned char* b)
{
    DecodeShort(b);
    DecodeLinks(b + 13);
}

void CAirportRec::ReadForm(CArchive& ar, unsigned char* b, int length)
{
    std::memset(b, 0, static_cast<std::size_t>(length));
    const std::size_t n = ar.Read(b, static_cast<std::size_t>(length));
    // A short read is decoded from what arrived (the rest zero).
    MDN_ASSERT(kSrc, n == static_cast<std::size_t>(length));
}

void CAirportRec::SerializeShort(CArchive& ar)
{
    unsigned char b[kShortLength];
    m_nRecType = kShortLength;
    if (ar.IsStoring()) {
        EncodeShort(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kShortLength);
    DecodeShort(b);
    // The short form holds no links, so a record that is read again must not keep those of its
    // earlier content.
    ClearReferenceData();
}

void CAirportRec::SerializeType2(CArchive& ar)
{
    SerializeLong(ar, 2);
}

void CAirportRec::SerializeType3(CArchive& ar)
{
    SerializeLong(ar, 3);
}

// Types 2 and 3 share one byte layout; formatType serves just to check, on reading, that the
// shared type matches the method called.
void CAirportRec::SerializeLong(CArchive& ar, int formatType)
{
    unsigned char b[kLongLength];
    m_nRecType = kLongLength;
    if (ar.IsStoring()) {
        EncodeLong(b);
        ar.Write(b, sizeof b);
        return;
    }
    ReadForm(ar, b, kLongLength);
    MDN_ASSERT(kSrc, GetAirportFormatType() == formatType);
    DecodeLong(b);
}

// Field: byte 0 variation bits 9-2; byte 1 variation bits 1-0 (top) and
// elevation bits 13-8; byte 2 elevation bits 7-0. Variation raw x pi / 1022
// radians (10-bit two's complement), elevation raw - 1500 feet.
void CAirportRec::UnpackMagVarElevation(const unsigned char* field, float* variation, int* elevation) const
{
    MDN_ASSERT(kSrc, field != nullptr);
    MDN_ASSERT(kSrc, variation != nullptr);
    MDN_ASSERT(kSrc, elevation != nullptr);
    if (!field)
        return;
    // Bytes 0x0A 0x45 0xDC give raw 40 + 1 = 41, about 7.2 degrees, and elevation 0x5DC = 1500,
    // which is 0 feet. With bit 9 set the value is negative: 0x3FF becomes -1.
    int raw = (field[0] << 2) | (field[1] >> 6);
    if (raw & 0x200)
        raw -= 0x400;
    if (variation)
        *variation = static_cast<float>(raw * kPi / 1022.0);
    if (elevation)
        *elevation = (((field[1] & 0x3F) << 8) | field[2]) - 1500;
}

void CAirportRec::PackMagVarElevation(double variation, int elevation, unsigned char* field) const
{
    // Truncated toward zero; the small allowance keeps a variation that was
    // read from a field (and held as a float) on the same raw value.
    const double x = variation * 1022.0 / kPi;
    // A variation read from raw 41 may scale back to 40.99999; the allowance lifts it past 41
    // before truncation, which would otherwise give 40.
    double t = std::trunc(x + (x >= 0 ? 1e-3 : -1e-3));
    // Written as a negated range test so that NaN fails it too and becomes 0; converting NaN or a
    // huge value to int is undefined.
    if (!(t >= -32768.0 && t <= 32767.0))
        t = 0;
    // Ten bits hold -512 to 511, and 511 is exactly a quarter turn. Callers have to stay in that
    // range, as the mask wraps the rest: 512 would read back as -512.
    const auto raw = static_cast<unsigned>(static_cast<int>(t)) & 0x3FFu;
    // An elevation of 433 becomes 1933 = 0x78D, stored as 7 and 0x8D. The field takes -1500 to
    // 14882 feet; 14883 would produce the marker for a missing elevation.
    const auto e = static_cast<unsigned>(elevation + 1500) & 0x3FFFu;
    field[0] = static_cast<unsigned char>(raw >> 2);
    field[1] = static_cast<unsigned char>(((raw & 3u) << 6) | (e >> 8));
    field[2] = static_cast<unsigned char>(e & 0xFFu);
}

void CAirportRec::SetMagVarElevation(const unsigned char* field)
{
    UnpackMagVarElevation(field, &m_fMagVar, &m_nElevation);
    // Tested on the raw bits, because unpacking has already turned the marker into 14883 feet. The
    // flag is what lets EncodeShort write the marker again, although the elevation is set to 0
    // here.
    m_bNoElevation = (((field[1] & 0x3F) << 8) | field[2]) == kMissingElevationRaw;
    if (m_bNoElevation)
        m_nElevation = 0;
}

void CAirportRec::PackRecord(unsigned char* buffer) const
{
    EncodeShort(buffer);
}

// --- texts ----------------------------------------------------------------

std::string CAirportRec::GetElevationText() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dft.", static_cast<int>(m_nElevation));
    return buf;
}

std::string CAirportRec::GetMagVarText() const
{
    // Unpacked fields stay near a quarter turn at most, so a value this large can come just from
    // SetMagVar.
    if (m_fMagVar > 6.28)
        return "- ---.-";
    const double deg = m_fMagVar * kDegPerRad;
    // The letter carries the sign, hence the absolute value: -0.05 radians shows as W and 2.9
    // degrees, and zero counts as east.
    return FormatString("%c %5.1f%s", deg >= 0 ? 'E' : 'W', std::fabs(deg), kDegreeSign);
}

std::string CAirportRec::GetInfo(const CVkrDatabaseKey& key) const
{
    std::string text = "Airport: " + GetID();
    if (!key.IsNull(0)) {
        text += "  --  ";
        // A record can exist without an owner, and an owner without a set; the name lookup is then
        // left out.
        const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
        if (set)
            text += set->GetPlainName(key);
    }
    MDN_ASSERT(kSrc, FormatTypeValid(GetAirportFormatType()));
    text += "\nLat: " + GetLat().GetString();
    text += "\nLon: " + GetLon().GetString();
    text += "\nElev: " + GetElevationText();
    text += "\nMag Var: " + GetMagVarText();
    return text;
}

std::string CAirportRec::GetDescription() const
{
    std::string text = "Airport: " + GetID();
    text += "\nLat: " + GetLat().GetString();
    text += "\nLon: " + GetLon().GetString();
    text += "\nElev: " + GetElevationText();
    text += "  Mag Var: " + GetMagVarText();
    // Unlike GetInfo, this text needs no key or database set and ends with the description of the
    // reference points.
    return text + ReferenceDescription();
}
