#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/PROCEDURES/PilotSSAData.h"

// A pilot approach: the final approach legs (approach leg objects), its
// type, facility and runway, and its approach transitions and missed approaches.
class CPilotApproachData : public CPilotSSAData {
public:
    CPilotApproachData();
    // The base copy, the approach fields, then copies of both transition lists appended.
    void Copy(const CPilotSSAData& source) override;
    void ForEachLegList(const std::function<void(CPilotLegList&)>& fn) override;
    // The base shift and the facility key.
    void ShiftKeysAfterNewRecord(const CVkrDatabaseKey& newKey) override;

    std::uint8_t approachType = 0;
    int fafAltitudeEntered = 0;
    CVkrDatabaseKey facilityKey;
    std::string runwayIdent;
    int advanced = 0;
    CPilotTransList missedApproaches;
    CPilotTransList approachTransitions;
};
