/*
 * Fills the fixed header fields of pilot SID, STAR and approach procedures and of their segments
 * from the editable data objects. Each segment header gets a route type, a transition field and a
 * flag byte of 0; the route type tells the segment kinds apart. The approach header can also take
 * a slot in the pilot set's reference database 245 for its facility. With a budget it only counts
 * that slot, so a measuring pass leaves the database unchanged.
 */
#include "DATABASE/PROCEDURES/SSAProcedure.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"

void CSidStarProcedure::SetNameFromData(const CPilotSidStarData& data)
{
    SetName(data.ident);
}

CApproachProcedure::CApproachProcedure()
{
    SetExtFlagByte(0x10);
}

void CApproachProcedure::SetEoaKind(int kind)
{
    const int bits = kind == 1 || kind == 2 ? kind : 0;
    m_nApproachFlags = static_cast<std::uint8_t>((m_nApproachFlags & ~0x03) | bits);
}

// Only bit 0x04 changes: flags 0x12 become 0x16 for kind 4 and stay 0x12 for any other kind.
void CApproachProcedure::SetFafKind(int kind)
{
    m_nExtFlags = static_cast<std::uint8_t>((m_nExtFlags & ~0x04) | (kind == 4 ? 0x04 : 0));
}

void CApproachProcedure::SetHeaderFromData(const CPilotApproachData& data, CRefBudget* budget)
{
    SetFacility(0, 0);
    if (!data.facilityKey.IsNull(0)) {
        CPilotRefDBRec ref(245);
        if (FillReferenceFromKey(data.pilotSet, data.facilityKey, ref)) {
            int slot = 1;
            // While measuring, the slot keeps its placeholder 1, as nothing is added. Otherwise a
            // missing database gives -1, which SlotWord stores as 0xFFFF.
            if (budget) {
                ++budget->needed;
            } else {
                CPilotRefDB* db = FindReferenceDB(data.pilotSet, 245);
                slot = db ? db->AddFromRecord(ref) : -1;
            }
            SetFacility(245, CSSALeg::SlotWord(slot));
        }
    }
    m_nApproachType = data.approachType;
    // This assignment clears the low two bits too, so it has to come before the loop. There each
    // CF leg overwrites those bits and the last one wins: kinds 1 then 2 with ADV set give 4 | 2 =
    // 6.
    m_nApproachFlags = data.advanced ? 4 : 0;
    for (const auto& leg : data.legs)
        if (leg->legType == CPilotSSALegObject::CF)
            if (const auto* appr = dynamic_cast<const CPilotApproachLegObject*>(leg.get()))
                m_nApproachFlags =
                    static_cast<std::uint8_t>((m_nApproachFlags & ~0x03) | (appr->eoaKind & 0x03));
    if (data.fafAltitudeEntered)
        m_nExtFlags |= 0x02;
}

void CSidStarSegment::SetRunwayTransitionHeader(int index, const CPilotSidStarData& data)
{
    SetRouteType(0x00);
    SetTransitionCode(RunwayTextToCode(data.runwayTransitions[static_cast<std::size_t>(index)]->ident));
    SetFlagByte(0);
}

void CSidStarSegment::SetCommonHeader(int, const CPilotSidStarData&)
{
    SetRouteType(0x50);
    SetTransitionField("ALL  ");
    SetFlagByte(0);
}

void CSidStarSegment::SetEnrouteTransitionHeader(int index, const CPilotSidStarData& data)
{
    SetRouteType(0x60);
    // The index must be a valid position in the list, as it is not checked. Longer names are cut
    // to five characters: NORTHWEST becomes NORTH.
    SetTransitionField(data.enrouteTransitions[static_cast<std::size_t>(index)]->ident.substr(0, 5));
    SetFlagByte(0);
}

void CApproachSegment::SetFinalApproachHeader(int, const CPilotApproachData& data)
{
    SetRouteType(0x70);
    SetTransitionCode(RunwayTextToCode(data.runwayIdent));
    SetFlagByte(0);
}

void CApproachSegment::SetApproachTransitionHeader(int index, const CPilotApproachData& data)
{
    SetRouteType(0x80);
    SetTransitionField(data.approachTransitions[static_cast<std::size_t>(index)]->ident.substr(0, 5));
    SetFlagByte(0);
}

void CApproachSegment::SetMissedApproachHeader(int index, const CPilotApproachData& data)
{
    SetRouteType(0x90);
    SetTransitionField(data.missedApproaches[static_cast<std::size_t>(index)]->ident.substr(0, 5));
    SetFlagByte(0);
}
