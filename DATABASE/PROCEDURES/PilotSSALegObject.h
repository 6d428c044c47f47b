#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "platform/core/RuntimeClass.h"

// One leg of a pilot SID, STAR or approach as the pilot edits it: angles in
// radians, distances in nautical miles, altitudes in feet or flight levels
// by their flags, speed in knots, hold length in nautical miles or minutes,
// and the keys of the points it uses.
class CPilotSSALegObject : public CObject {
public:
    // Leg type codes (path terminators); 17 and 23 are not used.
    enum {
        AF = 0,
        CA,
        CD,
        CF,
        CI,
        CR,
        DF,
        FA,
        FC,
        FD,
        FM,
        HA,
        HF,
        HM,
        IF,
        PI,
        TF,
        VA = 18,
        VD,
        VI,
        VM,
        VR,
        RF = 24
    };
    static constexpr int kNoAltitude = 0xFFFF;
    static constexpr int kHoldMinutes = 32;

    CPilotSSALegObject();
    ~CPilotSSALegObject() override = default;
    CPilotSSALegObject(const CPilotSSALegObject&) = default;
    CPilotSSALegObject& operator=(const CPilotSSALegObject&) = default;

    // Every field, the keys by value; onto itself nothing.
    void Assign(const CPilotSSALegObject& source);

    bool EndsAtFix() const;        // CF, DF, IF, TF, RF
    bool EndsWithoutFix() const;   // AF, CA, CD, CR, FA, FC, FD, FM, VA, VD, VM, VR
    bool EndsInIntercept() const;  // CI, PI, VI

    int overfly = 0;
    int holdLengthUnit = 0;  // 0 nautical miles, 32 minutes
    double holdLength = 0.0;
    int continuation = 0;
    std::uint8_t trueCourse = 0;  // 0x40 true bearings
    std::uint8_t legType = AF;
    std::uint8_t turnDirection = 0;  // 8 left, 16 right
    std::uint8_t altConstraint = 0;
    int altitude1 = kNoAltitude;
    int altitude2 = kNoAltitude;
    std::uint8_t altitude1InFeet = 0x80;
    std::uint8_t altitude2InFeet = 0x40;
    int speed = 0;
    std::uint8_t speedConstraint = 0;  // 0x60 at, 0x20 at or above, 0x40 at or below
    std::uint8_t speedPresent = 0;     // 0x80 when given
    double course = 0.0;
    double radial = 0.0;  // an RF leg read back: the arc radius, nautical miles
    double distance = 0.0;
    double rnp = 0.0;
    double verticalAngle = 0.0;
    int hasVerticalAngle = 0;
    CVkrDatabaseKey navaidKey;
    CVkrDatabaseKey fromFixKey;
    CVkrDatabaseKey fixKey;
    CVkrDatabaseKey arcCenterKey;
};

// The "Path" text of a leg in the editors' leg lists ("Crs 270.00°", ...).
std::string FormatLegCourseText(const CPilotSSALegObject& leg);
