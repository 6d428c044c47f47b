#include "DATABASE/PROCEDURES/PilotApproachData.h"

CPilotApproachData::CPilotApproachData()
{
    facilityKey.SetNull();
}

void CPilotApproachData::Copy(const CPilotSSAData& source)
{
    if (&source == this)
        return;
    CPilotSSAData::Copy(source);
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
