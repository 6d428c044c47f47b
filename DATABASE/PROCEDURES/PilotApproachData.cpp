/*
 * Holds one approach while it is edited, and extends the base class's copying, leg walk and key
 * shifting to the facility and the two transition lists, so that code working through the base
 * class reaches the whole approach.
 */
#include "DATABASE/PROCEDURES/PilotApproachData.h"

CPilotApproachData::CPilotApproachData()
{
    facilityKey.SetNull();
}

void CPilotApproachData::Copy(const CPilotSSAData& source)
{
    // Copying onto itself would append the transition lists to themselves.
    if (&source == this)
        return;
    CPilotSSAData::Copy(source);
    // A source of another class gives its base part alone.
    if (const auto* s = dynamic_cast<const CPilotApproachData*>(&source)) {
        approachType = s->approachType;
        fafAltitudeEntered = s->fafAltitudeEntered;
        facilityKey = s->facilityKey;
        runwayIdent = s->runwayIdent;
        advanced = s->advanced;
        AppendTransCopies(s->missedApproaches, missedApproaches);
        AppendTransCopies(s->approachTransitions, approachTransitions);
    }
}

void CPilotApproachData::ForEachLegList(const std::function<void(CPilotLegList&)>& fn)
{
    CPilotSSAData::ForEachLegList(fn);
    for (auto& t : approachTransitions)
        fn(t->legs);
    for (auto& t : missedApproaches)
        fn(t->legs);
}

void CPilotApproachData::ShiftKeysAfterNewRecord(const CVkrDatabaseKey& newKey)
{
    CPilotSSAData::ShiftKeysAfterNewRecord(newKey);
    // A new record pushes those at or behind its index up by one. After an insertion at 4, a key
    // to record 4 becomes 5 while one to record 3 stays.
    if (facilityKey.m_nKind == CVkrDatabaseKey::kindPilot && !facilityKey.IsNull(0) &&
        !facilityKey.IsNull(1) && !newKey.IsNull(1) && facilityKey.m_nPart[0] == newKey.m_nPart[0] &&
        facilityKey.m_nPart[1] >= newKey.m_nPart[1])
        ++facilityKey.m_nPart[1];
}
