#pragma once

#include "DATABASE/PROCEDURES/PilotSSAData.h"

// A pilot SID or STAR: runway transitions (ident = designator, "09L"),
// the common legs, and enroute transitions.
class CPilotSidStarData : public CPilotSSAData {
public:
    CPilotSidStarData() = default;
    // The base copy, then copies of both transition lists appended.
    void Copy(const CPilotSSAData& source) override;
    void ForEachLegList(const std::function<void(CPilotLegList&)>& fn) override;

    CPilotTransList runwayTransitions;
    CPilotTransList enrouteTransitions;
};
