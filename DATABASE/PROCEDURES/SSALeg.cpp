/*
 * Packs an editor's leg into the bytes and 16-bit words of a stored procedure leg, and unpacks it
 * again. On storing, LoadFromLegObject sets the constraint and type bytes and PackLegFields fills
 * the rest, turning each point key into a slot of a reference database. UnpackToLegObject goes the
 * other way and searches for the record behind each slot. The value words change meaning with the
 * leg type, so the two switches must be kept in step. Slots belong to the pilot set in
 * m_pPilotSet, and FreeReferences gives them back.
 */
#include "DATABASE/PROCEDURES/SSALeg.h"

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"

namespace {
using L = CPilotSSALegObject;
// The two masks differ only in bit 0x4000, which the fix search has in addition.
constexpr std::uint32_t kNavaidMask = 0x6C0001F;
constexpr std::uint32_t kFixMask = 0x6C0401F;

// The terminating altitude word of CA, VA, FA and HA.
bool HasTerminatingAltitude(int type)
{
    return type == L::CA || type == L::VA || type == L::FA || type == L::HA;
}

// Distances are kept in tenths of a nautical mile: 12.5 is stored as 125, and further decimals are
// lost.
std::uint16_t DistanceWord(double nm)
{
    return static_cast<std::uint16_t>(TruncateFieldValue(nm * 10.0));
}

std::uint16_t AngleWord(double radians)
{
    return static_cast<std::uint16_t>(RadiansToSemicircle(radians));
}

double WordAngle(std::uint16_t word)
{
    // The word has to be read as signed, so that words from 0x8000 up give the negative angles
    // that PackLegFields produces for courses above pi.
    return SemicircleToRadians(static_cast<std::int16_t>(word));
}
}  // namespace

CSSALeg::CSSALeg()
{
    // 0xFFFF means no RNP value; DecodeRnp tests for it.
    m_nRnp = 0xFFFF;
    m_pPilotSet = GetAppState().GetCurrentPilotSet();
}

// Both units end up as feet plus 1500, which leaves room for altitudes down to -1500 feet. 5000
// feet is stored as 6500, and flight level 180 as (180 + 15) * 100 = 19500. 0xFFFF is kept for "no
// altitude".
std::uint16_t CSSALeg::AltitudeToWord(int altitude, std::uint8_t feetFlag)
{
    if (altitude == L::kNoAltitude)
        return 0xFFFF;
    if (feetFlag)
        return static_cast<std::uint16_t>(altitude + 1500);
    return static_cast<std::uint16_t>((altitude + 15) * 100);
}

// The word does not tell its unit, so the flag must be the one it was packed with: 19500 is 18000
// feet without the flag's help to choose, and reads as 18000 with feetFlag set but as level 180
// with it clear.
int CSSALeg::WordToAltitude(std::uint16_t word, std::uint8_t feetFlag)
{
    if (word == 0xFFFF)
        return L::kNoAltitude;
    const int feet = static_cast<int>(word) - 1500;
    return feetFlag ? feet : feet / 100;
}

// The low 15 bits hold tenths and the top bit marks minutes: 1.5 minutes gives 15 | 0x8000 =
// 0x800F, and 1.5 nautical miles gives 0x000F.
std::uint16_t CSSALeg::HoldLengthToWord(double length, int unit)
{
    const auto tenths = static_cast<std::uint16_t>(TruncateFieldValue(length * 10.0) & 0x7FFF);
    return static_cast<std::uint16_t>(tenths | (unit == L::kHoldMinutes ? 0x8000 : 0));
}

void CSSALeg::LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker)
{
    // The masks clear the old turn bits 0x18 and then the low three bits before the new values go
    // in. From a zero byte, marker 0x40, left turn 8 and altitude constraint 2 give 0x4A.
    std::uint8_t b0 = static_cast<std::uint8_t>(((m_nConstraint & 0x27) | endMarker) & 0xE7);
    b0 = static_cast<std::uint8_t>(((b0 | leg.turnDirection) & 0xF8) | leg.altConstraint);
    m_nConstraint = b0;
    // The type is ORed in, so these bits must be clear beforehand; loading a second leg into the
    // same record would mix the two types.
    m_nLegType = static_cast<std::uint8_t>(m_nLegType | leg.legType | leg.trueCourse);
    PackLegFields(leg);
}

// The speed takes nine bits in two bytes: 300 knots is stored as 44 in m_nSpeed with bit 0x80 of
// the constraint byte standing for the other 256. The first mask also clears an old 0x80.
void CSSALeg::PackSpeed(const CPilotSSALegObject& leg)
{
    m_nSpeedConstraint = static_cast<std::uint8_t>((m_nSpeedConstraint & 0x1F) | leg.speedConstraint);
    m_nLegType &= 0x7F;
    // Speeds above 511 knots are refused before a procedure is stored.
    const int speed = leg.speed & 0x1FF;
    if (speed >= 256)
        m_nSpeedConstraint |= 0x80;
    // Bit 0x80 of the type byte tells a given speed from none, which is why it is cleared above
    // before being set again.
    m_nLegType |= leg.speedPresent;
    m_nSpeed = static_cast<std::uint8_t>(speed & 0xFF);
}

void CSSALeg::UnpackSpeed(CPilotSSALegObject& leg) const
{
    leg.speedPresent = static_cast<std::uint8_t>(m_nLegType & 0x80);
    leg.speedConstraint = static_cast<std::uint8_t>(m_nSpeedConstraint & 0x60);
    leg.speed = m_nSpeed + ((m_nSpeedConstraint & 0x80) ? 256 : 0);
}

void CSSALeg::PackLegFields(CPilotSSALegObject& leg)
{
    constexpr double kPi15 = 3.14159265358979;
    constexpr double kTwoPi = 6.28318530717958;
    // This changes the caller's leg: 270 degrees, about 4.712, becomes about -1.571. Only one turn
    // is taken off, so a course is expected to be below 3 pi.
    if (leg.course > kPi15)
        leg.course -= kTwoPi;
    if (leg.radial > kPi15)
        leg.radial -= kTwoPi;

    const int type = leg.legType;
    // Fix and navaid go into the same word, so a leg record can hold only one of them.
    const auto fix = [&] { m_nFixIndex = SlotWord(CreateFixReference(leg.fixKey, leg)); };
    const auto navaid = [&] { m_nFixIndex = SlotWord(CreateFixReference(leg.navaidKey, leg)); };
    // The extension words exist in groups 2 and 3 only.
    const bool extended = IsProcGroup23(GetGroup());
    const auto rnp = [&] {
        // The flag must be set together with the word, because DecodeRnp ignores a word without
        // it. In other groups the value is not stored.
        if (extended && leg.rnp != 0.0) {
            m_nRnp = DoubleToThousandths(leg.rnp);
            m_nLegFlags |= 0x10;
        }
    };
    const auto vertical = [&] {
        if (extended && leg.hasVerticalAngle) {
            m_nLegFlags |= 0x08;
            m_nExt2 = AngleWord(leg.verticalAngle);
        }
    };
    const auto overfly = [&] {
        m_nConstraint = static_cast<std::uint8_t>((m_nConstraint & ~0x20) | (leg.overfly ? 0x20 : 0));
    };
    const auto hold = [&] {
        // The unit code for minutes, 32, is itself the flag bit 0x20 that UnpackToLegObject reads
        // back.
        m_nLegFlags |= static_cast<std::uint8_t>(leg.holdLengthUnit & 0xFF);
        m_nHoldLength = HoldLengthToWord(leg.holdLength, leg.holdLengthUnit);
    };
    const auto terminating = [&] {
        // The altitude is offset by 1500 whatever its unit. With no altitude, 65535 + 1500 wraps
        // in 16 bits to 1499, the value UnpackToLegObject looks for.
        m_nValue2 = static_cast<std::uint16_t>(leg.altitude1 + 1500);
        m_nAlt1 = leg.altitude1 == L::kNoAltitude ? 0xFFFF : static_cast<std::uint16_t>(leg.altitude1 + 1500);
        m_nLegFlags |= leg.altitude1InFeet;
    };
    // Codes without a leg type stop here, before altitudes, values and speed are packed.
    if (type == 17 || type == 23 || type > L::RF)
        return;
    m_nConstraint = static_cast<std::uint8_t>((m_nConstraint & 0xF8) | (leg.altConstraint & 0x07));
    if (HasTerminatingAltitude(type)) {
        terminating();
    } else {
        m_nAlt1 = AltitudeToWord(leg.altitude1, leg.altitude1InFeet);
        m_nAlt2 = AltitudeToWord(leg.altitude2, leg.altitude2InFeet);
        // The two feet fields hold their own flag bits, 0x80 and 0x40, so they can be ORed in
        // without shifting.
        m_nLegFlags |= static_cast<std::uint8_t>(leg.altitude1InFeet | leg.altitude2InFeet);
    }
    switch (type) {
        case L::AF:
            navaid();
            // AF is the one type whose first value word is a distance; in the others that use the
            // word it is the course.
            m_nValue1 = DistanceWord(leg.distance);
            m_nValue2 = AngleWord(leg.radial);
            break;
        case L::CA:
        case L::VA:
            m_nValue1 = AngleWord(leg.course);
            break;
        case L::CD:
        case L::VD:
            navaid();
            m_nValue1 = AngleWord(leg.course);
            m_nValue2 = DistanceWord(leg.distance);
            break;
        case L::CF:
            fix();
            m_nValue1 = AngleWord(leg.course);
            rnp();
            vertical();
            overfly();
            break;
        case L::CI:
        case L::VI:
        case L::VM:
            m_nValue1 = AngleWord(leg.course);
            break;
        case L::CR:
        case L::VR:
            navaid();
            m_nValue1 = AngleWord(leg.course);
            m_nValue2 = AngleWord(leg.radial);
            break;
        case L::DF:
        case L::IF:
            fix();
            rnp();
            overfly();
            break;
        case L::FA:
            fix();
            m_nValue1 = AngleWord(leg.course);
            rnp();
            overfly();
            break;
        case L::FC:
        case L::FD:
        case L::PI:
            // For FD this stores the fix alone. Its navaid needs the separate record written by
            // PackNavaidContinuation.
            fix();
            m_nValue1 = AngleWord(leg.course);
            m_nValue2 = DistanceWord(leg.distance);
            overfly();
            break;
        case L::FM:
            fix();
            m_nValue1 = AngleWord(leg.course);
            overfly();
            break;
        case L::HA:
            fix();
            m_nValue1 = AngleWord(leg.course);
            hold();
            overfly();
            break;
        case L::HF:
        case L::HM:
            fix();
            m_nValue1 = AngleWord(leg.course);
            // HA does not write this word, since terminating() has already put its altitude there.
            m_nValue2 = 0xFFFF;
            hold();
            overfly();
            break;
        case L::TF:
            fix();
            rnp();
            vertical();
            overfly();
            break;
        case L::RF:
            fix();
            // The centre's slot is taken after the fix's; FreeReferences relies on this order.
            m_nArcIndex = SlotWord(CreateFixReference(leg.arcCenterKey, leg));
            rnp();
            vertical();
            overfly();
            break;
        default:
            break;
    }
    PackSpeed(leg);
}

// The bytes are overwritten, not merged. Type byte 0x20 leaves the five type bits at 0, which
// UnpackToLegObject reads as a continuation that carries a navaid. Without a navaid key the leg's
// fix is referenced instead.
void CSSALeg::PackNavaidContinuation(const CPilotSSALegObject& leg, std::uint8_t endMarker)
{
    m_nConstraint = endMarker;
    m_nLegType = 0x20;
    m_nFixIndex = SlotWord(CreateFixReference(leg.navaidKey.IsNull(0) ? leg.fixKey : leg.navaidKey, leg));
}

int CSSALeg::AddReference(const CPilotRefDBRec& ref)
{
    // With a budget the reference is only counted and no database is touched. The returned 1 is
    // not a slot that was taken, so a leg packed this way serves for counting only.
    if (m_pBudget) {
        ++m_pBudget->needed;
        return 1;
    }
    CPilotRefDB* db = FindReferenceDB(m_pPilotSet, m_nFixType);
    return db ? db->AddFromRecord(ref) : -1;
}

// Returns the slot, or -1 when the key is null, the reference cannot be filled from it, or there
// is no reference database. SlotWord then turns the result into the stored word.
int CSSALeg::CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject&)
{
    if (key.IsNull(0))
        return -1;
    CPilotRefDBRec ref(m_nFixType);
    if (!FillReferenceFromKey(m_pPilotSet, key, ref))
        return -1;
    return AddReference(ref);
}

CPilotRefDBRec* CSSALeg::ReferenceAt(std::uint16_t refDB, std::uint16_t slot) const
{
    return FindReferenceSlot(m_pPilotSet, refDB, slot);
}

// A slot marked free counts as no reference, so callers need to test only for null.
CPilotRefDBRec* CSSALeg::GetFixReference() const
{
    CPilotRefDBRec* ref = ReferenceAt(m_nFixType, m_nFixIndex);
    return ref && !ref->IsFree() ? ref : nullptr;
}

bool CSSALeg::GetFixPosition(CDbLatLon& lat, CDbLatLon& lon) const
{
    const CPilotRefDBRec* ref = GetFixReference();
    if (!ref)
        return false;
    ref->GetDbLat(lat);
    ref->GetDbLon(lon);
    return true;
}

// The second point is the arc centre, which PackLegFields stores for RF legs only.
bool CSSALeg::GetSecondFixPosition(CDbLatLon& lat, CDbLatLon& lon) const
{
    const CPilotRefDBRec* ref = ReferenceAt(m_nArcType, m_nArcIndex);
    if (!ref || ref->IsFree())
        return false;
    ref->GetDbLat(lat);
    ref->GetDbLon(lon);
    return true;
}

std::uint8_t CSSALeg::GetFixTypeByte() const
{
    const CPilotRefDBRec* ref = GetFixReference();
    // A result of 0 is ambiguous: it means no reference, or a reference whose type byte is itself
    // 0.
    return ref ? ref->GetTypeByte() : 0;
}

std::string CSSALeg::GetFixIdent() const
{
    const CPilotRefDBRec* ref = GetFixReference();
    return ref ? ref->GetID() : std::string();
}

// Tries three answers in turn: the reference slot itself, a point record matching the reference
// within mask, and at last a runway of the airport. A missing or free slot gives a null key.
CVkrDatabaseKey CSSALeg::FindReferencedKey(const std::string& airport, std::uint16_t refDB,
                                           std::uint16_t slot, std::uint32_t mask,
                                           const CPilotSSALegObject&) const
{
    CVkrDatabaseKey none;
    none.SetNull();
    const CPilotRefDBRec* ref = ReferenceAt(refDB, slot);
    if (!ref || ref->IsFree())
        return none;
    // Type byte 0 is answered with a pilot key to the reference itself, with the reference
    // database as part 0 and the slot as part 1, so no search is made.
    if (ref->GetTypeByte() == 0 && m_pPilotSet)
        return CVkrDatabaseKey(m_pPilotSet->IndexOfType(refDB), slot, -1, -1, -1, CVkrDatabaseKey::kindPilot);
    const CVkrDatabaseKey key = FindPointKeyOfReference(m_pPilotSet, *ref, mask, 0x6C00000, true);
    if (!key.IsNull(0))
        return key;
    return FindRunwayKey(airport, refDB, slot);
}

CVkrDatabaseKey CSSALeg::FindRunwayKey(const std::string& airport, std::uint16_t refDB,
                                       std::uint16_t slot) const
{
    CVkrDatabaseKey none;
    none.SetNull();
    const CPilotRefDBRec* ref = ReferenceAt(refDB, slot);
    if (!ref || ref->IsFree())
        return none;
    const CDatabaseSet* set = SearchSetOfType(m_pPilotSet, ref->GetTypeByte());
    if (!set)
        return none;
    const std::string id = ref->GetID();
    // The first two characters are dropped before comparing: "RW09L" is looked up as "09L".
    const std::string designator = id.size() > 2 ? id.substr(2) : std::string();
    CStringArray texts;
    CKeyList keys;
    set->ListMatchingKeys(airport, 0x8004000, texts, keys);
    for (int k = 0; k < keys.GetSize(); ++k) {
        CVkrDatabaseKey key = *keys.GetAt(k);
        key.m_nFlag = 0;
        const CBaseDBRec* rec = set->GetRecord(key);
        const auto* list = dynamic_cast<const CRunwayPDR*>(rec);
        // Records that are not runway lists leave list null and are passed over.
        for (int i = 0; list && i < list->GetRunwayCount(); ++i) {
            std::string name = list->GetProcID(i);
            TrimTrailingSpaces(name);
            if (name == designator) {
                // Part 2 picks the runway inside the airport's list, which the listed key does not
                // yet do for this match.
                key.m_nPart[2] = i;
                return key;
            }
        }
    }
    return none;
}

void CSSALeg::DecodeRnp(CPilotSSALegObject& leg) const
{
    leg.rnp = (m_nLegFlags & 0x10) && m_nRnp != 0xFFFF ? ThousandthsToDouble(m_nRnp) : 0.0;
}

void CSSALeg::DecodeVerticalAngle(CPilotSSALegObject& leg) const
{
    leg.hasVerticalAngle = (m_nLegFlags & 0x08) ? 1 : 0;
    // Without the flag, verticalAngle keeps what the leg object held before.
    if (leg.hasVerticalAngle)
        leg.verticalAngle = WordAngle(m_nExt2);
}

void CSSALeg::UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const
{
    // A continuation fills only a navaid key or a leg type and then returns. The continuation mark
    // tells GetProcedureData to merge it into the leg before it.
    if (IsContinuation()) {
        if (GetLegType() == 0)
            leg.navaidKey = FindReferencedKey(airport, m_nFixType, m_nFixIndex, kNavaidMask, leg);
        else
            leg.legType = static_cast<std::uint8_t>(m_nLegFlags & 0x02);
        leg.continuation = 1;
        return;
    }
    leg.turnDirection = static_cast<std::uint8_t>(m_nConstraint & 0x18);
    leg.altConstraint = static_cast<std::uint8_t>(m_nConstraint & 0x07);
    leg.legType = static_cast<std::uint8_t>(m_nLegType & 0x1F);
    leg.trueCourse = static_cast<std::uint8_t>(m_nLegType & 0x40);
    const int type = leg.legType;
    if (type == 17 || type == 23 || type > L::RF) {
        UnpackSpeed(leg);
        return;
    }
    const int kind = GetAltitudeKind();
    if (HasTerminatingAltitude(type)) {
        // W2 = 1499 with A1 = 0xFFFF (or no A1) is a leg without altitude.
        const bool none = m_nValue2 == 1499 && (kind == 0 || m_nAlt1 == 0xFFFF);
        leg.altitude1 = none ? L::kNoAltitude : static_cast<int>(m_nValue2) - 1500;
        leg.altitude1InFeet = static_cast<std::uint8_t>(m_nLegFlags & 0x80);
    } else {
        // The flags must be read before the altitudes, because WordToAltitude needs them to choose
        // between feet and flight levels.
        leg.altitude1InFeet = static_cast<std::uint8_t>(m_nLegFlags & 0x80);
        leg.altitude2InFeet = static_cast<std::uint8_t>(m_nLegFlags & 0x40);
        // Words the constraint kind does not carry are not in the record.
        leg.altitude1 = kind != 0 ? WordToAltitude(m_nAlt1, leg.altitude1InFeet) : L::kNoAltitude;
        // Only kinds 2, 4 and 6 have a second altitude word.
        leg.altitude2 = (kind == 2 || kind == 4 || kind == 6) ? WordToAltitude(m_nAlt2, leg.altitude2InFeet)
                                                              : L::kNoAltitude;
    }
    const auto fixKey = [&] { return FindReferencedKey(airport, m_nFixType, m_nFixIndex, kFixMask, leg); };
    const auto navaidKey = [&] {
        return FindReferencedKey(airport, m_nFixType, m_nFixIndex, kNavaidMask, leg);
    };
    const auto overfly = [&] { leg.overfly = (m_nConstraint & 0x20) ? 1 : 0; };
    const auto hold = [&] {
        // The unit is taken from the flag, and the top bit of the length word is masked off, so
        // 0x800F gives 1.5.
        leg.holdLengthUnit = m_nLegFlags & 0x20;
        leg.holdLength = (m_nHoldLength & 0x7FFF) / 10.0;
    };
    switch (type) {
        case L::AF:
            leg.distance = m_nValue1 / 10.0;
            leg.radial = WordAngle(m_nValue2);
            leg.navaidKey = navaidKey();
            break;
        case L::CA:
        case L::VA:
        case L::CI:
        case L::VI:
        case L::VM:
            leg.course = WordAngle(m_nValue1);
            break;
        case L::CD:
        case L::VD:
            leg.course = WordAngle(m_nValue1);
            leg.distance = m_nValue2 / 10.0;
            leg.navaidKey = navaidKey();
            break;
        case L::CR:
        case L::VR:
            leg.course = WordAngle(m_nValue1);
            leg.radial = WordAngle(m_nValue2);
            leg.navaidKey = navaidKey();
            break;
        case L::CF:
            leg.course = WordAngle(m_nValue1);
            leg.fixKey = fixKey();
            DecodeRnp(leg);
            DecodeVerticalAngle(leg);
            overfly();
            break;
        case L::DF:
        case L::IF:
            leg.fixKey = fixKey();
            DecodeRnp(leg);
            overfly();
            break;
        case L::FA:
            leg.course = WordAngle(m_nValue1);
            leg.fixKey = fixKey();
            DecodeRnp(leg);
            overfly();
            break;
        case L::FC:
        case L::FD:
        case L::PI:
            leg.course = WordAngle(m_nValue1);
            leg.distance = m_nValue2 / 10.0;
            leg.fixKey = fixKey();
            overfly();
            break;
        case L::FM:
            leg.course = WordAngle(m_nValue1);
            leg.fixKey = fixKey();
            overfly();
            break;
        case L::HA:
        case L::HF:
        case L::HM:
            leg.course = WordAngle(m_nValue1);
            leg.fixKey = fixKey();
            hold();
            overfly();
            break;
        case L::TF:
            leg.fixKey = fixKey();
            DecodeRnp(leg);
            DecodeVerticalAngle(leg);
            overfly();
            break;
        case L::RF: {
            leg.fixKey = fixKey();
            leg.arcCenterKey = FindReferencedKey(airport, m_nArcType, m_nArcIndex, kFixMask, leg);
            DecodeRnp(leg);
            DecodeVerticalAngle(leg);
            overfly();
            CDbLatLon lat1, lon1, lat2, lon2;
            if (GetFixPosition(lat1, lon1) && GetSecondFixPosition(lat2, lon2)) {
                double course = 0.0, metres = 0.0;
                GetCourseDistance(lat1.GetRadians(), lon1.GetRadians(), lat2.GetRadians(), lon2.GetRadians(),
                                  course, metres);
                // An RF radius is not stored but worked out as the distance from fix to arc
                // centre: 9260 metres gives 5 nautical miles. If either reference is missing,
                // radial is left alone.
                leg.radial = metres / 1852.0;
            }
            break;
        }
        default:
            break;
    }
    UnpackSpeed(leg);
}

void CSSALeg::CheckFixReference(CDatabaseSet* pilotSet)
{
    CPilotRefDBRec* ref = GetFixReference();
    // Type byte 0 marks a reference that FindReferencedKey resolves to its own slot, so there is
    // no other record to compare it with.
    if (!ref || ref->GetTypeByte() == 0)
        return;
    const std::uint8_t type = ref->GetTypeByte();
    if ((type & 0x0F) == 0x0F)
        return;
    // A fix of a kind the type mask left out at load is not checked.
    if (KindLeftOutAtLoad(pilotSet, type))
        return;
    ref->CheckAgainstNavDB(SearchSetOfType(pilotSet, type), 0x6C0081F);
}

void CSSALeg::ReplaceFixReference(const CBaseDBRec& rec, std::uint16_t typeCode)
{
    CPilotRefDB* db = FindReferenceDB(m_pPilotSet, m_nFixType);
    if (!db)
        return;
    CPilotRefDBRec ref(m_nFixType);
    ref.CopyFromRecord(&rec);
    ref.SetTypeByte(static_cast<std::uint8_t>(typeCode));
    // The old slot is given up before the new one is taken. AddFromRecord chooses the slot, so the
    // index has to be stored again.
    db->DeleteRecord(m_nFixIndex);
    m_nFixIndex = SlotWord(db->AddFromRecord(ref));
}

void CSSALeg::FreeReferences()
{
    // Freed in the reverse order of taking, so that storing the leg again
    // takes the same slots.
    if (CPilotRefDB* db = FindReferenceDB(m_pPilotSet, m_nArcType);
        db && m_nArcIndex != 0 && !IsContinuation() && GetLegType() == legRF)
        db->DeleteRecord(m_nArcIndex);
    if (CPilotRefDB* db = FindReferenceDB(m_pPilotSet, m_nFixType); db && m_nFixIndex != 0)
        db->DeleteRecord(m_nFixIndex);
    // Index 0 counts as no slot in the tests above, so calling this twice does not delete a slot
    // that another leg may have taken since.
    m_nFixIndex = m_nArcIndex = 0;
}
