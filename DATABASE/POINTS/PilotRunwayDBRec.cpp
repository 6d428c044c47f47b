/*
 * Ties one airport's runway list to its slot in the reference database. The type and slot number
 * are the link, held both as fields and as link bytes, while the reference object is a private
 * copy rebuilt from the slot whenever the entry is linked.
 */
#include "DATABASE/POINTS/PilotRunwayDBRec.h"

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"

IMPLEMENT_DYNCREATE(CPilotRunwayDBRec, CRunwayPDR)

CPilotRunwayDBRec::CPilotRunwayDBRec()
{
    m_nKind = kindPilotRunway;
    m_nAirportType = kRefDB;
}

CPilotRunwayDBRec::CPilotRunwayDBRec(const CPilotRunwayDBRec& other) : CRunwayPDR(other)
{
    if (other.m_pAirportRef)
        m_pAirportRef = std::make_unique<CPilotRunwayRefDBRec>(*other.m_pAirportRef);
}

CPilotRunwayDBRec::~CPilotRunwayDBRec() = default;

void CPilotRunwayDBRec::SetLinkBytes(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, m_link);
    PutBE16(slot, m_link + 2);
}

bool CPilotRunwayDBRec::SetAirportReference(const CVkrDatabaseKey& airportKey, CDatabaseSet* pilotSet)
{
    CPilotRefDB* db = FindReferenceDB(pilotSet, kRefDB);
    CPilotRunwayRefDBRec ref;
    // The reference is filled before a slot is asked for, so a key that names nothing uses none
    // up.
    if (!db || !FillReferenceFromKey(pilotSet, airportKey, ref))
        return false;
    const int slot = db->AddFromRecord(ref);
    if (slot < 0)
        return false;
    SetAirport(kRefDB, static_cast<std::uint16_t>(slot));
    SetLinkBytes(kRefDB, static_cast<std::uint16_t>(slot));
    LinkAirportReference(pilotSet, false);
    return true;
}

void CPilotRunwayDBRec::LinkAirportReference(const CDatabaseSet* set, bool check)
{
    // Dropped first, so a slot that is missing or free leaves no reference rather than an old
    // copy.
    m_pAirportRef.reset();
    const CPilotRefDBRec* slot = FindReferenceSlot(set, m_nAirportType, m_nAirportIndex);
    if (!slot || slot->IsFree())
        return;
    m_pAirportRef = std::make_unique<CPilotRunwayRefDBRec>(*slot);
    // The check sets the status of this copy, not that of the slot it was taken from.
    if (check)
        m_pAirportRef->CheckAgainstNavDB(set, 0x4800002);
}

std::string CPilotRunwayDBRec::GetAirportIdent() const
{
    return m_pAirportRef ? m_pAirportRef->GetID() : std::string();
}
