#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "foundation/DbLatLon.h"

// A leg of an approach segment: the base leg with the fix's role in the
// final approach and, for points defined by coordinates, their position and name.
class CPilotApproachLegObject : public CPilotSSALegObject {
public:
    enum { roleNone = 0, roleFAF = 1, roleStepdown = 2, roleEOA = 3 };

    CPilotApproachLegObject();
    ~CPilotApproachLegObject() override = default;
    CPilotApproachLegObject(const CPilotApproachLegObject&) = default;
    CPilotApproachLegObject& operator=(const CPilotApproachLegObject&) = default;

    void Assign(const CPilotApproachLegObject& source);

    std::uint8_t fixRole = roleNone;
    int eoaKind = 0;  // 0 runway threshold, 1 point by coordinates, 2 database fix
    int fafKind = 4;  // 4 database fix, 0 point by coordinates
    CDbLatLon pointLat;
    CDbLatLon pointLon;
    std::string pointName;
};
