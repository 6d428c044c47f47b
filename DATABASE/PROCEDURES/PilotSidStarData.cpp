/*
 * Extends copying and leg-list visiting to the runway and enroute transitions, so that
 * ShiftKeysAfterNewRecord in the base class also reaches their legs.
 */
#include "DATABASE/PROCEDURES/PilotSidStarData.h"

void CPilotSidStarData::Copy(const CPilotSSAData& source)
{
    if (&source == this)
        return;
    CPilotSSAData::Copy(source);
    // Any other kind of procedure contributes only its base fields and legs.
    if (const auto* s = dynamic_cast<const CPilotSidStarData*>(&source)) {
        AppendTransCopies(s->runwayTransitions, runwayTransitions);
        AppendTransCopies(s->enrouteTransitions, enrouteTransitions);
    }
}

void CPilotSidStarData::ForEachLegList(const std::function<void(CPilotLegList&)>& fn)
{
    CPilotSSAData::ForEachLegList(fn);
    for (auto& t : runwayTransitions)
        fn(t->legs);
    for (auto& t : enrouteTransitions)
        fn(t->legs);
}
