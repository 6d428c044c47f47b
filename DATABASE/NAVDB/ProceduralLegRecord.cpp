/*
 * Converts one procedure leg between its packed bytes and its fields, and turns those fields into
 * database keys and display texts. A leg is measured first, which bounds the bytes, and then
 * unpacked; ComputePackedLength and Pack reverse this with the same layout tables and flag bits.
 * The layout depends on the group, which is looked up through the owner, so an owner with the
 * right group must be in place before measuring through the object, unpacking or packing. The key
 * methods combine a type code and index with the owner's database set. The text methods format
 * single values, and GetInfo and GetRouteDisplayRec assemble them per leg type.
 */
#include "DATABASE/NAVDB/ProceduralLegRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/ProcFormat.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCLEG";

// Payload layouts of the leg types.
enum Payload : unsigned char {
    payV1V2Fix,  // value 1, value 2, fix: 7 bytes
    payV1V2,     // value 1, value 2: 4
    payV1Fix,    // value 1, fix: 5
    payV1,       // value 1: 2
    payFix,      // fix: 3
    payHold,     // value 1, value 2, fix, hold length: 9
    payFixArc,   // fix, arc centre: 6
};

// Indexed by the low five bits of a leg's second byte, so 32 entries cover every possible value.
// The types without a mnemonic (17, 23 and 25 to 31) take the hold layout, so they too have a
// defined length and survive reading and writing.
constexpr Payload kPayload[32] = {
    payV1V2Fix, payV1V2,    payV1V2Fix, payV1Fix,   payV1,   payV1V2Fix, payFix,     payV1V2Fix,  // AF..FA
    payV1V2Fix, payV1V2Fix, payV1Fix,   payHold,    payHold, payHold,    payFix,     payV1V2Fix,  // FC..PI
    payFix,     payHold,    payV1V2,    payV1V2Fix, payV1,   payV1,      payV1V2Fix, payHold,     // TF..23
    payFixArc,  payHold,    payHold,    payHold,    payHold, payHold,    payHold,    payHold,     // RF..31
};

// Indexed by Payload, so the order must follow the enum. Each size must equal what the matching
// cases of Unpack and Pack consume and produce: payHold is 2 + 2 + 3 + 2 = 9.
constexpr int kPayloadSize[] = {7, 4, 5, 2, 3, 9, 6};

constexpr const char* kMnemonic[32] = {
    "AF", "CA",      "CD", "CF",      "CI",      "CR",      "DF",      "FA",      "FC",      "FD",      "FM",
    "HA", "HF",      "HM", "IF",      "PI",      "TF",      "Unknown", "VA",      "VD",      "VI",      "VM",
    "VR", "Unknown", "RF", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
};

// Kinds 2, 4 and 6 are the constraints that name two altitudes, such as "Between"; the other
// nonzero kinds store one. Measuring, unpacking, packing and the constraint text all rely on this
// one test.
bool HasSecondAltitude(int kind)
{
    return kind == 2 || kind == 4 || kind == 6;
}

std::string Format(const char* format, double value)
{
    return FormatString(format, value);
}

std::string FormatInt(const char* format, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string FormatInt2(const char* format, int a, int b)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Takes the pointer by reference and moves it past the value, so the order of the calls is the
// order of the fields in the packed leg.
std::uint16_t Read16(const unsigned char*& p)
{
    const std::uint16_t v = GetBE16(p);
    p += 2;
    return v;
}

void Write16(unsigned char*& p, std::uint16_t v)
{
    PutBE16(v, p);
    p += 2;
}
}  // namespace

IMPLEMENT_DYNCREATE(CProceduralLegRecord, CBaseDBRec)

int CProceduralLegRecord::PayloadSize(int legType)
{
    // The mask drops the speed, true-course and continuation bits, so a raw second byte may be
    // passed and the index stays within the table.
    return kPayloadSize[kPayload[legType & 0x1F]];
}

int CProceduralLegRecord::MinPackedLength(int group)
{
    // A leg without altitudes, speed or group-2/3 extras, of the shortest payload.
    const int payload = *std::min_element(std::begin(kPayloadSize), std::end(kPayloadSize));
    // The shortest payload is 2 bytes, which gives 5 bytes, or 6 in groups 2 and 3, unless a
    // continuation is shorter still. This is a lower bound for one leg, not the length of a
    // particular one.
    return std::min(3 + (IsProcGroup23(group) ? 1 : 0) + payload, static_cast<int>(kContinuationLength));
}

// Looked up on each call rather than stored, so a change of owner can change the layout that the
// same leg is packed with.
int CProceduralLegRecord::GetGroup() const
{
    return ProcGroupOf(m_pOwner);
}

// Works out a leg's length from its first three bytes without decoding it. Returns 0 when the
// bytes are null or too few for the whole leg. The end marks are written as soon as two bytes are
// present, so they may be set even when the result is 0; with fewer bytes they are left untouched.
// Each mark pointer may be null.
int CProceduralLegRecord::MeasurePacked(const unsigned char* bytes, std::size_t available, int group,
                                        bool* endOfSegment, bool* endOfProcedure, bool* endOfRecord)
{
    if (!bytes || available < 2)
        return 0;
    // The marks are cumulative: 1 ends the segment, 2 the segment and its procedure, 3 the record
    // as well. A first byte of 0x84 gives mark 2, so segment and procedure end but the record goes
    // on.
    const int mark = bytes[0] >> 6;
    if (endOfSegment)
        *endOfSegment = mark >= 1;
    if (endOfProcedure)
        *endOfProcedure = mark >= 2;
    if (endOfRecord)
        *endOfRecord = mark == 3;
    const unsigned char b1 = bytes[1];
    int length;
    // A continuation has a fixed length whatever its group and type, so none of the optional parts
    // below may be added to it.
    if (b1 & 0x20) {
        length = kContinuationLength;
    } else {
        // The flags byte is read further down, so a normal leg needs its third byte before its
        // length can be known.
        if (available < 3)
            return 0;
        const bool g23 = IsProcGroup23(group);
        // Example: in group 2, a CF leg (type 3) with a speed and altitude kind 4 takes 3 + 1 + 5
        // + 1 = 10 bytes, and the two altitudes below make it 14. Each of the flags 0x10 and 0x08
        // would add another 2.
        length = 3 + (g23 ? 1 : 0) + PayloadSize(b1 & 0x1F) + ((b1 & 0x80) ? 1 : 0);
        const int kind = bytes[0] & 7;
        if (kind != 0)
            length += HasSecondAltitude(kind) ? 4 : 2;
        if (g23) {
            if (bytes[2] & 0x10)
                length += 2;
            if (bytes[2] & 0x08)
                length += 2;
        }
    }
    // A leg that would run past the available bytes counts as unreadable, so a caller that stops
    // at 0 does not unpack beyond its buffer.
    return static_cast<std::size_t>(length) <= available ? length : 0;
}

int CProceduralLegRecord::MeasurePacked(const unsigned char* bytes, std::size_t available, bool* endOfSegment,
                                        bool* endOfProcedure, bool* endOfRecord) const
{
    return MeasurePacked(bytes, available, GetGroup(), endOfSegment, endOfProcedure, endOfRecord);
}

// Measures the leg and keeps the result. The route type comes from the segment because the leg's
// own bytes do not hold it, and the mnemonic and info texts depend on its high nibble.
void CProceduralLegRecord::SetPackedLength(std::uint8_t segmentRouteType, const unsigned char* bytes,
                                           std::size_t available)
{
    const int length = MeasurePacked(bytes, available, nullptr, nullptr, nullptr);
    MDN_ASSERT(kSrc, length > 0);
    m_nPackedLength = static_cast<std::uint8_t>(length);
    m_nRouteType = segmentRouteType;
}

// For callers that have already measured the leg, which saves a second pass over the bytes. The
// length is kept in one byte, hence the upper limit; the longest normal leg is 3 + 1 + 9 + 1 + 4 +
// 4 = 22 bytes.
void CProceduralLegRecord::SetPackedLength(std::uint8_t segmentRouteType, int measuredLength)
{
    MDN_ASSERT(kSrc, measuredLength > 0 && measuredLength <= 0xFF);
    m_nPackedLength = static_cast<std::uint8_t>(measuredLength);
    m_nRouteType = segmentRouteType;
}

// Replaces the raw payload alone and leaves the decoded fields as they are. Pack writes those
// fields over the first payload bytes, so a change to these bytes has to be made in the fields
// too. The source must hold kContinuationPayload bytes.
void CProceduralLegRecord::SetContinuationPayload(const unsigned char* bytes)
{
    std::memcpy(m_contPayload, bytes, kContinuationPayload);
}

// Decodes one leg without any bounds check: the caller must have measured it with the same group
// and a nonzero result. The fields are read strictly in file order, since each optional part
// shifts everything after it.
void CProceduralLegRecord::Unpack(const unsigned char* bytes)
{
    const int group = GetGroup();
    // Everything is cleared first, because a layout fills just some of the fields; a leg object
    // that is unpacked again would otherwise keep values of its previous leg.
    std::memset(m_contPayload, 0, sizeof m_contPayload);
    m_nLegFlags = m_nSpeedConstraint = m_nFixType = m_nArcType = m_nSpeed = 0;
    m_nValue1 = m_nValue2 = m_nContValue = m_nFixIndex = m_nArcIndex = m_nHoldLength = 0;
    m_nAlt1 = m_nAlt2 = m_nRnp = m_nExt2 = 0;

    const unsigned char* p = bytes;
    // Kept whole, including the end marks in bits 6-7, the overfly bit 5 and the altitude kind in
    // the low three bits, so that Pack can write it back as one byte.
    m_nConstraint = p[0];
    m_nLegType = p[1];
    p += 2;
    if (IsContinuation()) {
        // Every payload byte is kept so that writing gives back what was read.
        std::memcpy(m_contPayload, p, kContinuationPayload);
        const int kind = GetLegType();
        if (kind == 2) {
            m_nLegFlags = p[0];
        } else if (kind == 3) {
            // The two-byte type code overlaps the fix type: bytes 01 0D give the value 0x010D and
            // the fix type 0x0D. The index follows at offset 2 here, but at offset 1 in the other
            // kinds that have one.
            m_nContValue = GetBE16(p);
            m_nFixType = p[1];
            m_nFixIndex = GetBE16(p + 2);
        } else {
            m_nFixType = p[0];
            m_nFixIndex = GetBE16(p + 1);
        }
        return;
    }
    const bool g23 = IsProcGroup23(group);
    m_nLegFlags = *p++;
    // Groups 2 and 3 insert this byte between the flags and the payload. In the other groups it
    // stays 0, which makes GetSpeedText return an empty text.
    if (g23)
        m_nSpeedConstraint = *p++;
    switch (kPayload[GetLegType()]) {
        case payV1V2Fix:
            m_nValue1 = Read16(p);
            m_nValue2 = Read16(p);
            m_nFixType = *p++;
            m_nFixIndex = Read16(p);
            break;
        case payV1V2:
            m_nValue1 = Read16(p);
            m_nValue2 = Read16(p);
            break;
        case payV1Fix:
            m_nValue1 = Read16(p);
            m_nFixType = *p++;
            m_nFixIndex = Read16(p);
            break;
        case payV1:
            m_nValue1 = Read16(p);
            break;
        case payFix:
            m_nFixType = *p++;
            m_nFixIndex = Read16(p);
            break;
        case payHold:
            m_nValue1 = Read16(p);
            m_nValue2 = Read16(p);
            m_nFixType = *p++;
            m_nFixIndex = Read16(p);
            m_nHoldLength = Read16(p);
            break;
        case payFixArc:
            m_nFixType = *p++;
            m_nFixIndex = Read16(p);
            m_nArcType = *p++;
            m_nArcIndex = Read16(p);
            break;
    }
    // The speed stands after the payload and before the altitudes; bit 7 of the second byte tells
    // whether it is there at all.
    if (m_nLegType & 0x80)
        m_nSpeed = *p++;
    const int kind = GetAltitudeKind();
    if (kind != 0)
        m_nAlt1 = Read16(p);
    if (HasSecondAltitude(kind))
        m_nAlt2 = Read16(p);
    // The flag bits 0x10 and 0x08 announce extra words in groups 2 and 3 alone. In the other
    // groups no bytes are read for them, even when they are set.
    if (g23) {
        if (m_nLegFlags & 0x10)
            m_nRnp = Read16(p);
        if (m_nLegFlags & 0x08)
            m_nExt2 = Read16(p);
    }

    // Approach-fix CF legs fly as TF legs in system types 3 and 4.
    const int systemType = GetAppState().GetSystemType();
    // This must come after the payload has been read, because CF stores 5 payload bytes and TF 3.
    // The change keeps the top bits and sets the type to 16: 0x83, a CF leg with speed, becomes
    // 0x90, a TF leg with speed. The course read for CF stays in value 1.
    if ((systemType == 3 || systemType == 4) && (group == 0 || group == 2) && (m_nLegFlags & 3) != 0 &&
        GetLegType() == legCF)
        m_nLegType = static_cast<std::uint8_t>((m_nLegType & 0xF0) | 0x10);
}

// The same sum as in MeasurePacked, taken from the fields instead of the bytes. It must agree with
// what Pack writes, so a new optional part has to be added to all three and to Unpack.
int CProceduralLegRecord::ComputePackedLength() const
{
    if (IsContinuation())
        return kContinuationLength;
    const bool g23 = IsProcGroup23(GetGroup());
    int length = 3 + (g23 ? 1 : 0) + PayloadSize(GetLegType()) + ((m_nLegType & 0x80) ? 1 : 0);
    const int kind = GetAltitudeKind();
    if (kind != 0)
        length += HasSecondAltitude(kind) ? 4 : 2;
    if (g23) {
        if (m_nLegFlags & 0x10)
            length += 2;
        if (m_nLegFlags & 0x08)
            length += 2;
    }
    return length;
}

// Writes the leg at out and returns the number of bytes written. There is no size argument: the
// buffer must have room for ComputePackedLength bytes.
int CProceduralLegRecord::Pack(unsigned char* out) const
{
    unsigned char* p = out;
    *p++ = m_nConstraint;
    *p++ = m_nLegType;
    if (IsContinuation()) {
        // The saved bytes go out first and the decoded fields are laid over them, so edits to the
        // fields take effect while the bytes that Unpack does not interpret keep their values.
        std::memcpy(p, m_contPayload, kContinuationPayload);
        const int kind = GetLegType();
        if (kind == 2) {
            p[0] = m_nLegFlags;
        } else if (kind == 3) {
            // Writes both bytes of the type code, the low one of which is also the fix type. For
            // this kind a change to m_nFixType alone therefore does not reach the file.
            PutBE16(m_nContValue, p);
            PutBE16(m_nFixIndex, p + 2);
        } else {
            p[0] = m_nFixType;
            PutBE16(m_nFixIndex, p + 1);
        }
        return kContinuationLength;
    }
    const bool g23 = IsProcGroup23(GetGroup());
    *p++ = m_nLegFlags;
    if (g23)
        *p++ = m_nSpeedConstraint;
    // Mirrors the switch in Unpack case by case; the order of the writes defines the format and
    // has to stay equal to the order of the reads there.
    switch (kPayload[GetLegType()]) {
        case payV1V2Fix:
            Write16(p, m_nValue1);
            Write16(p, m_nValue2);
            *p++ = m_nFixType;
            Write16(p, m_nFixIndex);
            break;
        case payV1V2:
            Write16(p, m_nValue1);
            Write16(p, m_nValue2);
            break;
        case payV1Fix:
            Write16(p, m_nValue1);
            *p++ = m_nFixType;
            Write16(p, m_nFixIndex);
            break;
        case payV1:
            Write16(p, m_nValue1);
            break;
        case payFix:
            *p++ = m_nFixType;
            Write16(p, m_nFixIndex);
            break;
        case payHold:
            Write16(p, m_nValue1);
            Write16(p, m_nValue2);
            *p++ = m_nFixType;
            Write16(p, m_nFixIndex);
            Write16(p, m_nHoldLength);
            break;
        case payFixArc:
            *p++ = m_nFixType;
            Write16(p, m_nFixIndex);
            *p++ = m_nArcType;
            Write16(p, m_nArcIndex);
            break;
    }
    if (m_nLegType & 0x80)
        *p++ = m_nSpeed;
    const int kind = GetAltitudeKind();
    if (kind != 0)
        Write16(p, m_nAlt1);
    if (HasSecondAltitude(kind))
        Write16(p, m_nAlt2);
    // The flags byte has already been written, so these words must follow exactly the bits it
    // announces, or a reader would lose the start of the next leg.
    if (g23) {
        if (m_nLegFlags & 0x10)
            Write16(p, m_nRnp);
        if (m_nLegFlags & 0x08)
            Write16(p, m_nExt2);
    }
    return static_cast<int>(p - out);
}

// Keys ----------------------------------------------------------------------

CVkrDatabaseKey CProceduralLegRecord::MakeRefKey(std::uint8_t typeCode, std::uint16_t index) const
{
    // Without an owner or a database set there is nothing to resolve the type code against, and
    // the caller gets a null key.
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    if (!set) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    return set->MakeKey(typeCode, index, 0xFFFF);
}

// Gives the key of the leg's fix, or a null key for continuations and for the leg types whose
// layouts hold no fix: CA and VA (two values), CI, VI and VM (one value).
CVkrDatabaseKey CProceduralLegRecord::GetFixKey() const
{
    CVkrDatabaseKey key;
    key.SetNull();
    if (IsContinuation())
        return key;
    switch (GetLegType()) {
        case legCA:
        case legVA:
        case legCI:
        case legVI:
        case legVM:
            return key;
        default:
            break;
    }
    key = MakeRefKey(m_nFixType, m_nFixIndex);
    // A fix type with 0x0F in its low nibble and bit 8 clear refers to a runway by running number.
    // The flag is set after MakeRefKey, which replaces the whole key.
    if ((m_nFixType & 0x10F) == 0x0F)
        key.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    return key;
}

// Unlike GetFixKey, this neither filters by leg type nor sets the runway flag. For a leg whose
// layout has no fix, the key is built from the zeros that Unpack left in the fields.
CVkrDatabaseKey CProceduralLegRecord::GetRawFixKey() const
{
    // A kind-3 continuation names its record by the whole 16-bit type code
    // (an SBAS record); its low byte alone would name another kind.
    if (IsContinuation() && GetLegType() == 3) {
        const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
        if (set)
            return set->MakeKey(m_nContValue, m_nFixIndex, 0xFFFF);
    }
    return MakeRefKey(m_nFixType, m_nFixIndex);
}

// The fix on the arc, for RF legs alone; other legs and continuations give a null key. It uses the
// same two fields as GetFixKey but leaves the runway flag unset.
CVkrDatabaseKey CProceduralLegRecord::GetArcFixKey() const
{
    if (!IsContinuation() && GetLegType() == legRF)
        return MakeRefKey(m_nFixType, m_nFixIndex);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

CVkrDatabaseKey CProceduralLegRecord::GetArcCenterKey() const
{
    if (!IsContinuation() && GetLegType() == legRF)
        return MakeRefKey(m_nArcType, m_nArcIndex);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

// Texts ---------------------------------------------------------------------

std::string CProceduralLegRecord::GetCourseText() const
{
    // The stored 16 bits are a signed angle, so they are reinterpreted before conversion: 0xC000
    // stands for -16384, not 49152.
    std::string text = SemicircleToHeadingText(static_cast<std::int16_t>(m_nValue1));
    // A true course ends in 'T' in place of the degree sign.
    const std::string degree = kDegreeSign;
    // Bit 0x40 of the second byte marks a true course. A text that does not end in the degree sign
    // is left as it is.
    if ((m_nLegType & 0x40) && text.ends_with(degree))
        text.replace(text.size() - degree.size(), degree.size(), "T");
    return text;
}

// Value 2 has no type of its own: the leg type decides whether it is a heading (AF, CR, VR), an
// altitude code (CA, FA, HA, VA) or a distance (CD, FC, FD, PI, VD). Callers must pick the text
// method that fits the leg.
std::string CProceduralLegRecord::GetHeadingText2() const
{
    return SemicircleToHeadingText(static_cast<std::int16_t>(m_nValue2));
}

std::string CProceduralLegRecord::GetAltitudeText() const
{
    return "(" + AltitudeCodeToText(m_nValue2) + "ft)";
}

std::string CProceduralLegRecord::GetRadialText() const
{
    return "(R-" + GetHeadingText2() + ")";
}

std::string CProceduralLegRecord::GetDistanceText(int form) const
{
    // The distance is stored in tenths of a mile, and the decimal is dropped from 100 on: 57 shows
    // as "5.7 nm", 999 as "99.9 nm" and 1234 as "123 nm".
    const double nm = m_nValue2 / 10.0;
    const bool whole = nm >= 100.0;
    switch (form) {
        case 1:
            return Format(whole ? "(+%.0f)" : "(+%.1f)", nm);
        case 2:
            return Format(whole ? "(D-%.0f)" : "(D-%.1f)", nm);
        default:
            return Format(whole ? "%.0f nm" : "%.1f nm", nm);
    }
}

std::string CProceduralLegRecord::GetHoldLengthText() const
{
    // Flag 0x20 makes the hold a time, and then the top bit is not part of the number: 0x800A
    // gives 10, shown as 1.0 min. Without the flag all 16 bits count as tenths of a mile, so 40
    // shows as 4.0 nm.
    if (m_nLegFlags & 0x20)
        return Format("Hold Length: %.1f min", (m_nHoldLength & 0x7FFF) / 10.0);
    return Format("Hold Length: %.1f nm", m_nHoldLength / 10.0);
}

std::string CProceduralLegRecord::GetSpeedText() const
{
    MDN_ASSERT(kSrc, (m_nLegType & 0x80) != 0);
    // One byte reaches 255 knots, so bit 7 of the constraint byte serves as a ninth bit, and bits
    // 5-6 choose the wording. Speed 24 with constraint 0xC0 gives 256 + 24 = 280 and case 2: "At
    // or below 280 kts".
    const int speed = m_nSpeed + ((m_nSpeedConstraint & 0x80) ? 256 : 0);
    switch ((m_nSpeedConstraint >> 5) & 3) {
        case 1:
            return FormatInt("At or above %d kts", speed);
        case 2:
            return FormatInt("At or below %d kts", speed);
        case 3:
            return FormatInt("At %d kts", speed);
        default:
            return {};
    }
}

std::string CProceduralLegRecord::GetAltitudeConstraintText() const
{
    const int kind = GetAltitudeKind();
    MDN_ASSERT(kSrc, kind != 0);
    if (kind == 0)
        return {};
    // 0xFFFF means no value. The second altitude is tested just for the kinds that store one, as
    // it is merely the cleared field in the others.
    if (m_nAlt1 == 0xFFFF || (HasSecondAltitude(kind) && m_nAlt2 == 0xFFFF))
        return "Altitude(s) invalid or not set";
    // Altitudes are stored with 1500 ft added, so that values below sea level fit an unsigned
    // word: 6500 means 5000 ft and 1000 means -500 ft. Kind 7 stores an altitude but has no
    // wording and gives an empty text.
    const int a1 = static_cast<int>(m_nAlt1) - 1500;
    const int a2 = static_cast<int>(m_nAlt2) - 1500;
    switch (kind) {
        case 1:
            return FormatInt("At %d ft", a1);
        case 2:
            return FormatInt2("At %d ft with GSI %d ft", a1, a2);
        case 3:
            return FormatInt("At or above %d ft", a1);
        case 4:
            return FormatInt2("At or above %dft computed %d ft", a1, a2);
        case 5:
            return FormatInt("At or below %d ft", a1);
        case 6:
            return FormatInt2("Between %d ft and %d ft", a1, a2);
        default:
            return {};
    }
}

std::string CProceduralLegRecord::GetTurnDirectionText() const
{
    static const char* const texts[4] = {"", "LEFT", "RIGHT", "EITHER"};
    return texts[GetTurnDirection()];
}

// Derived from the direction text, so a change to the words LEFT or RIGHT must be made here as
// well. EITHER and no direction both give no arrow.
std::string CProceduralLegRecord::GetTurnPrefix() const
{
    const std::string turn = GetTurnDirectionText();
    if (turn == "RIGHT")
        return "-->";
    if (turn == "LEFT")
        return "<--";
    return {};
}

std::string CProceduralLegRecord::GetRnpText() const
{
    // Stored in thousandths: 300 shows as "RNP: 0.300".
    return Format("RNP: %.3f", m_nRnp / 1000.0);
}

std::string CProceduralLegRecord::GetLegMnemonic() const
{
    const int nibble = m_nRouteType & 0xF0;
    // In segments with route type nibble 0x70 the role of the fix is shown instead of the leg
    // type. Continuations are recognised up to nibble 0x70; above it the leg type's mnemonic is
    // returned whatever the continuation bit says.
    if (nibble == 0x70) {
        if (IsContinuation())
            return "CONT";
        static const char* const roles[4] = {"FACF", "FAF", "SD", "EOA"};
        return roles[GetFixRole()];
    }
    if (nibble <= 0x60 && IsContinuation())
        return "CONT";
    return kMnemonic[GetLegType()];
}

std::string CProceduralLegRecord::GetInfo(const CVkrDatabaseKey&) const
{
    const int nibble = m_nRouteType & 0xF0;
    std::string s;
    if (nibble == 0x70) {
        if (IsContinuation()) {
            s = "Continuation Record";
            // The whole nibble is compared, so a facility line appears when exactly one of the
            // four bits is set. Unpack fills the flags of a continuation for kind 2 alone; other
            // kinds have zero here and give just the heading line.
            switch (m_nLegFlags & 0xF0) {
                case 0x80:
                    s += "\nApproach has facility: ILS";
                    break;
                case 0x40:
                    s += "\nApproach has facility: TACAN";
                    break;
                case 0x20:
                    s += "\nApproach has facility: NDB";
                    break;
                case 0x10:
                    s += "\nApproach has facility: VOR";
                    break;
                default:
                    break;
            }
            if (m_nLegFlags & 0x04)
                s += "\nAutotune enabled";
            if (m_nLegFlags & 0x02)
                s += "\nFAF Position manually entered";
            if (m_nLegFlags & 0x01)
                s += "\nFAF Altitude manually entered";
            return s;
        }
        static const char* const prefixes[4] = {"FACF (Final Approach Course Fix) - ",
                                                "FAF (Final Approach Fix) - ", "Step Down Leg - ",
                                                "EOA (End Of Approach) - "};
        // The role is a prefix: the description of the leg type chosen below is appended to it on
        // the same line.
        s = prefixes[GetFixRole()];
    } else if (nibble <= 0x60 && IsContinuation()) {
        return "Continuation Record";
    }

    switch (GetLegType()) {
        case legAF:
            s += "AF (DME Arc)\nTo " + GetHeadingText2();
            break;
        case legCA:
            s += "CA (Course to Altitude)\nCourse: " + GetCourseText() + "   To: " + GetAltitudeText();
            break;
        case legCD:
            s += "CD (Course to DME Distance)\nCourse: " + GetCourseText() + "   To " + GetDistanceText(0);
            break;
        case legCF:
            s += "CF (Course to Fix) \tCourse: " + GetCourseText();
            break;
        case legCI:
            s += "CI (Course to Intercept)\nCourse: " + GetCourseText();
            break;
        case legCR:
            s += "CR (Course to Radial)\nCourse: " + GetCourseText();
            break;
        case legDF:
            s += "DF (Direct to Fix)";
            break;
        case legFA:
            s += "FA (Course from Fix to Altitude)\nCourse: " + GetCourseText() +
                 "   To: " + GetAltitudeText();
            break;
        case legFC:
            s += "FC (Course from Fix to Distance)\nCourse: " + GetCourseText() + "  For " +
                 GetDistanceText(0);
            break;
        case legFD:
            s += "FD (Course from Fix to DME Distance)\nCourse: " + GetCourseText() + "   To " +
                 GetDistanceText(0);
            break;
        case legFM:
            s += "FM (Course from Fix to Manual termination)\nCourse: " + GetCourseText();
            break;
        case legHA:
            s += "HA (Hold to Altitude)\n" + GetHoldLengthText() + "   To: " + GetAltitudeText();
            break;
        case legHF:
            s += "HF (Hold to Fix)\n" + GetHoldLengthText();
            break;
        case legHM:
            s += "HM (Hold to Manual termination)\nCourse: " + GetCourseText();
            break;
        case legIF:
            s += "IF (Initial Fix)";
            break;
        case legPI:
            s += "PI (Procedure Turn)\nWithin " + GetDistanceText(0);
            break;
        case legTF:
            s += "TF (Track to Fix)";
            break;
        case legVA:
            s += "VA (Heading to Altitude)\nHeading: " + GetCourseText() + "   To: " + GetAltitudeText();
            break;
        case legVD:
            s += "VD (Heading to DME Distance)\nHeading: " + GetCourseText() + "   To " + GetDistanceText(0);
            break;
        case legVI:
            s += "VI (Heading to Intercept)   Heading: " + GetCourseText();
            break;
        case legVM:
            s += "VM (Heading to Manual termination)\nHeading: " + GetCourseText();
            break;
        case legVR:
            s += "VR (Heading to Radial)\nHeading: " + GetCourseText() + "   To " + GetHeadingText2();
            break;
        case legRF:
            s += "RF (Constant Radius Arc)";
            break;
        default:
            s += "Unknown Leg type";
            break;
    }

    const int group = GetGroup();
    const bool constraint = GetAltitudeKind() != 0;
    if (constraint)
        s += "\n" + GetAltitudeConstraintText();
    // The RNP shares the line of the altitude constraint when there is one and otherwise starts
    // its own. The group is tested because flag 0x10 announces an RNP in groups 2 and 3 alone.
    if (IsProcGroup23(group) && (m_nLegFlags & 0x10))
        s += (constraint ? "  " : "\n") + GetRnpText();
    // Group 2 legs can carry a speed constraint as well, but the speed line is added for group 3
    // alone.
    if (group == 3 && (m_nLegType & 0x80))
        s += "\n" + GetSpeedText();
    return s;
}

namespace {
// The record a key names in the set, or null (no set, or its database is not loaded).
const CBaseDBRec* RecordOf(CDatabaseSet* set, const CVkrDatabaseKey& key)
{
    if (!set || key.IsNull(0))
        return nullptr;
    return set->GetRecord(key);
}
}  // namespace

void CProceduralLegRecord::GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey&)
{
    const std::string info = GetInfo();
    const std::string t = GetTurnPrefix();
    const std::string c = GetCourseText();
    // The fix fills the row; a fix whose database is not loaded leaves the
    // row without position, shown as unavailable.
    const auto fixFillsRow = [&]() -> std::string {
        const CVkrDatabaseKey fixKey = GetFixKey();
        MDN_ASSERT(kSrc, !fixKey.IsNull(1));
        CBaseDBRec* fix = set && !fixKey.IsNull(0) ? set->GetRecord(fixKey) : nullptr;
        if (!fix) {
            row.SetPositionValid(0);
            row.SetUnavailable(1);
            row.SetInfoText(info);
            return "---";
        }
        // The fix's record fills the row first, including its position. The leg's info is then put
        // in front of the text it left, so this call has to precede both the SetInfoText below and
        // the caller's SetIdent.
        fix->GetRouteDisplayRec(set, row, fixKey);
        row.SetInfoText(info + "\n" + row.GetInfoText());
        return row.GetIdent();
    };
    // Gives just the fix's identifier and leaves the row untouched, for legs that mention a fix
    // without being located at it. Empty when the fix cannot be found.
    const auto fixId = [&]() -> std::string {
        const CBaseDBRec* fix = RecordOf(set, GetFixKey());
        return fix ? fix->GetID() : std::string();
    };
    const auto noPosition = [&](const std::string& ident) {
        row.SetIdent(ident);
        row.SetPositionValid(0);
        row.SetInfoText(info);
    };

    // Continuations are sent to the default branch, because their low type bits are a continuation
    // kind and would otherwise be taken for a leg type such as CD.
    switch (IsContinuation() ? -1 : GetLegType()) {
        case legCA:
        case legFA:
            noPosition(t + "CRS " + c + " " + GetAltitudeText());
            break;
        case legHA:
        case legVA:
            noPosition(t + "HDG " + c + " " + GetAltitudeText());
            break;
        case legFC:
            noPosition(t + "CRS " + c + " " + GetDistanceText(1));
            row.SetShowCourse(0);
            break;
        case legCR:
            noPosition(t + "CRS " + c + " " + GetRadialText());
            row.SetShowCourse(0);
            break;
        case legAF:
            noPosition(t + GetRadialText());
            break;
        case legVR:
            noPosition(t + "HDG " + c + " " + GetRadialText());
            // Replaces the info text that noPosition has just set, so it has to come after that
            // call.
            row.SetInfoText(info + fixId());
            break;
        case legCD:
        case legFD:
            // Called for its effect on the row: the position of the fix is kept, while the
            // identifier it wrote is replaced by course and distance on the next line.
            fixFillsRow();
            row.SetIdent(t + "CRS " + c + " " + GetDistanceText(2));
            break;
        case legVD:
            noPosition(t + "HDG " + c + " " + GetDistanceText(2));
            row.SetInfoText(info + fixId());
            break;
        case legPI:
            noPosition(t + "CRS " + c + " (PR-TRN) " + GetTurnDirectionText());
            break;
        case legCI:
            noPosition(t + "CRS " + c + " (INTCPT)");
            break;
        case legVI:
            noPosition(t + "HDG " + c + " (INTCPT)");
            break;
        case legDF:
            // The argument is evaluated before SetIdent runs, so the fix's own identifier is
            // written first and then replaced by the prefixed one. The HF, IF, TF and CF cases
            // rely on the same order.
            row.SetIdent(t + "DIRECT " + fixFillsRow());
            break;
        case legHF:
        case legIF:
        case legTF:
            row.SetIdent(t + fixFillsRow());
            break;
        case legCF:
            row.SetIdent(t + "CRS " + c + " " + fixFillsRow());
            row.SetShowCourse(0);
            break;
        case legFM:
        case legVM:
            // Sets no position state, unlike the cases that use noPosition; the row keeps what the
            // caller put there.
            row.SetIdent(t + "HDG " + c + " (VECTOR)");
            row.SetInfoText(info);
            break;
        case legHM:
            noPosition(t + "HLD " + c + " (HOLD)");
            break;
        case legRF: {
            const CVkrDatabaseKey centerKey = GetArcCenterKey();
            const CBaseDBRec* fix = RecordOf(set, GetArcFixKey());
            const CBaseDBRec* center = RecordOf(set, centerKey);
            // The row names the fix on the arc, or "---" when the fix is not found or the centre
            // key is null. The centre is added to the info text when its record is available.
            noPosition(t + (centerKey.IsNull(0) || !fix ? std::string("---") : fix->GetID()));
            if (center)
                row.SetInfoText(info + "\nCenter Fix: " + center->GetID());
            break;
        }
        default:
            row.SetInfoText(info);
            break;
    }
    // Set after the switch so that the leg's own bit 5 prevails over anything the fix's record may
    // have written into the row.
    row.SetOverfly(static_cast<std::uint8_t>((m_nConstraint >> 5) & 1));
    // The end marker is touched for owners of database type 0x0E alone; role 3 is the end of
    // approach, as in the prefixes of GetInfo.
    if (m_pOwner && (m_pOwner->GetDBType() & 0x10F) == 0x0E)
        row.SetEndMarker(GetFixRole() == 3 ? 1 : 0);
}
