/*
 * Converts approach legs between the editable leg object and the packed record leg, adding the fix
 * role and coordinate-defined points to what the general leg class does. Loading packs the fields
 * and creates references through the virtual CreateFixReference; unpacking restores the role
 * first, because the later steps depend on it. A stepdown fix in CTBApproachLeg takes a packing
 * path of its own, while its other legs go through CApproachLeg.
 */
#include "DATABASE/PROCEDURES/ApproachLeg.h"

#include <cstdlib>

#include "DATABASE/POINTS/PilotRefDBRec.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "foundation/GenStr.h"

namespace {
using A = CPilotApproachLegObject;

// The decimal number a text starts with (digits, a point, digits); 0 when none.
double LeadingNumber(const std::string& text)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    if (n < text.size() && text[n] == '.') {
        ++n;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9')
            ++n;
    }
    // "7.5X" gives 7.5 and ".5" gives 0.5, while a lone point or a text starting with another
    // character gives 0.
    return n > 0 && text.substr(0, n) != "." ? StrToDouble(text.substr(0, n).c_str()) : 0.0;
}

const CPilotApproachLegObject* AsApproach(const CPilotSSALegObject& leg)
{
    return dynamic_cast<const CPilotApproachLegObject*>(&leg);
}
}  // namespace

CApproachLeg::CApproachLeg()
{
    SetReferenceType(245);
}

void CApproachLeg::LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker)
{
    CSSALeg::LoadFromLegObject(leg, endMarker);
    // The role is ORed in after the base class has packed its flags, which keeps those flags but
    // cannot clear a role already in the byte.
    if (const auto* appr = AsApproach(leg))
        m_nLegFlags |= appr->fixRole;
}

int CApproachLeg::AddCoordinateReference(const std::string& name, const CPilotApproachLegObject& leg)
{
    CPilotRefDBRec ref(245);
    ref.SetIdentAndPosition(name, leg.pointLat, leg.pointLon);
    ref.SetTypeByte(0);
    return AddReference(ref);
}

int CApproachLeg::CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject& leg)
{
    const auto* appr = AsApproach(leg);
    // A leg can refer to several keys; the coordinate reference replaces just the one for the fix
    // itself, and other keys go to the base class.
    if (appr && key == leg.fixKey) {
        if (appr->fixRole == A::roleFAF && appr->fafKind == 0)
            return AddCoordinateReference("FAF" + appr->pointName, *appr);
        if (appr->fixRole == A::roleEOA && appr->eoaKind == 1)
            return AddCoordinateReference("MA" + appr->pointName, *appr);
    }
    return CSSALeg::CreateFixReference(key, leg);
}

CVkrDatabaseKey CApproachLeg::FindReferencedKey(const std::string& airport, std::uint16_t refDB,
                                                std::uint16_t slot, std::uint32_t mask,
                                                const CPilotSSALegObject& leg) const
{
    const auto* appr = AsApproach(leg);
    // An EOA of kind 0 is the runway, so its slot is resolved as a runway and the mask plays no
    // part.
    if (appr && appr->fixRole == A::roleEOA && appr->eoaKind == 0)
        return FindRunwayKey(airport, refDB, slot);
    return CSSALeg::FindReferencedKey(airport, refDB, slot, mask, leg);
}

void CApproachLeg::UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const
{
    auto* appr = dynamic_cast<CPilotApproachLegObject*>(&leg);
    if (appr) {
        // The role comes from the record, but fafKind and eoaKind are merely read here, so the
        // caller must have set them in the leg object beforehand.
        appr->fixRole = static_cast<std::uint8_t>(m_nLegFlags & 0x03);
        if (!IsContinuation() && ((appr->fixRole == A::roleFAF && appr->fafKind == 0) ||
                                  (appr->fixRole == A::roleEOA && appr->eoaKind == 1)))
            GetFixPosition(appr->pointLat, appr->pointLon);
        const int type = GetLegType();
        if (!IsContinuation() && appr->fixRole == A::roleEOA && type != A::CF && type != A::TF &&
            type != A::RF)
            DecodeVerticalAngle(leg);
    }
    CSSALeg::UnpackToLegObject(airport, leg);
}

void CTBApproachLeg::LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker)
{
    const auto* appr = AsApproach(leg);
    if (!appr || appr->fixRole != A::roleStepdown) {
        CApproachLeg::LoadFromLegObject(leg, endMarker);
        return;
    }
    // Bits 0-2 and 5 survive the first mask, the end marker joins them, bits 3-4 are cleared for
    // the turn direction, and the low three bits are then replaced by the constraint. Old value
    // 0x25, marker 0x80, turn 8 and constraint 1 give 0xA5, 0xAD, 0xA8 and finally 0xA9.
    std::uint8_t b0 = static_cast<std::uint8_t>(((m_nConstraint & 0x27) | endMarker) & 0xE7);
    b0 = static_cast<std::uint8_t>(((b0 | leg.turnDirection) & 0xF8) | leg.altConstraint);
    m_nConstraint = b0;
    m_nLegType = static_cast<std::uint8_t>(m_nLegType | leg.legType | leg.trueCourse);
    m_nLegFlags |= A::roleStepdown;
    PackStepdownFields(leg);
}

void CTBApproachLeg::PackStepdownFields(CPilotSSALegObject& leg)
{
    m_nAlt1 = AltitudeToWord(leg.altitude1, 0x80);
    m_nAlt2 = AltitudeToWord(leg.altitude2, 0x40);
    m_nConstraint = static_cast<std::uint8_t>((m_nConstraint & 0xF8) | (leg.altConstraint & 0x07));
    m_nLegFlags |= static_cast<std::uint8_t>(leg.altitude1InFeet | leg.altitude2InFeet);
    CVkrDatabaseKey none;
    none.SetNull();
    // A null key is enough, since for a stepdown fix the override below takes name and position
    // from the leg and ignores the key.
    m_nFixIndex = SlotWord(CreateFixReference(none, leg));
}

int CTBApproachLeg::CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject& leg)
{
    const auto* appr = AsApproach(leg);
    if (appr && appr->fixRole == A::roleStepdown)
        return AddCoordinateReference(appr->pointName, *appr);
    return CApproachLeg::CreateFixReference(key, leg);
}

void CTBApproachLeg::UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const
{
    // This call must come first: it fills in fixRole, which the test below reads.
    CApproachLeg::UnpackToLegObject(airport, leg);
    auto* appr = dynamic_cast<CPilotApproachLegObject*>(&leg);
    if (!appr || IsContinuation() || appr->fixRole != A::roleStepdown)
        return;
    const CPilotRefDBRec* ref = GetFixReference();
    if (!ref)
        return;
    ref->GetDbLat(appr->pointLat);
    ref->GetDbLon(appr->pointLon);
    appr->pointName = ref->GetID();
    appr->distance = LeadingNumber(appr->pointName);
}
