#pragma once

#include "flightplan/SlotStore.h"

// The aircraft the flight-plan dialogs offer: up to ten, each with the 18
// values below, kept in the section "Plane Information".
class CPlaneInfo : public CSlotStore {
public:
    enum Value {
        kMake,          // "Plane Make"
        kSpeedInd,      // "Plane Speed Ind"
        kTas,           // "Plane TAS"
        kColor,         // "Plane Color"
        kTypeFlight,    // "Plane Type Flight"
        kTypeAircraft,  // "Plane Type Aircraft"
        kWake,          // "Plane Wake"
        kEquipment,     // "Plane Equipment"
        kEquipment2,    // "Plane Equipment2"
        kAltitude,      // "Plane Altitude"
        kLevelInd,      // "Plane Level Ind"
        kOther,         // "Plane Other"
        kRemarks,       // "Plane Remarks"
        kFuelHrs,       // "Plane Fuel Hrs"
        kFuelMins,      // "Plane Fuel Mins"
        kVfr,           // "Plane VFR": "X" or empty
        kIfr,           // "Plane IFR"
        kDvfr,          // "Plane DVFR"
        kValueCount
    };

    CPlaneInfo();
};
