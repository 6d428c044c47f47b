#pragma once

#include "DATABASE/PROCEDURES/SSALeg.h"

class CPilotApproachLegObject;

// The leg of pilot approach records: references in 245, the fix role in
// bits 0-1 of the flag byte, and references of their own for points
// defined by coordinates ("FAF" + name for a FAF, "MA" + name for a missed
// approach point; cut to five characters, type byte 0).
class CApproachLeg : public CSSALeg {
public:
    CApproachLeg();
    void LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker) override;
    void UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const override;
    int CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject& leg) override;
    CVkrDatabaseKey FindReferencedKey(const std::string& airport, std::uint16_t refDB, std::uint16_t slot,
                                      std::uint32_t mask, const CPilotSSALegObject& leg) const override;

protected:
    // A reference of a point by coordinates.
    int AddCoordinateReference(const std::string& name, const CPilotApproachLegObject& leg);
};

// The approach leg of system types 0, 1 and 2: a stepdown fix is stored
// as its altitudes and a coordinate reference named after it.
class CTBApproachLeg : public CApproachLeg {
public:
    void LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker) override;
    void UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const override;
    int CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject& leg) override;
    void PackStepdownFields(CPilotSSALegObject& leg);
};

// The approach leg of system types 3 and 4.
class CTCApproachLeg : public CApproachLeg {};
