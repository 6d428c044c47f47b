#pragma once

#include <array>
#include <string>

#include "DATABASE/PROCEDURES/PilotSSALegObject.h"

// The leg types the procedure editors offer: their names, the picture button
// and label of the leg select dialog, the leg input template, the defaults a
// new leg of the type gets, and the rules of which type may follow which.
constexpr int kLegTypeCount = 25;  // codes 0..24; 17 and 23 unused

struct SLegTypeInfo {
    int code;
    const char* mnemonic;  // "AF", ... (empty for unused codes)
    int buttonId;          // 0: no button
    int groupId;           // group box of the button, 0: none
    int labelId;           // hidden label beside the button
    const char* labelText;
    int templateId;   // leg input template
    int turn;         // turnDirection a new leg gets, -1 unchanged
    int constraint;   // altConstraint a new leg gets, -1 unchanged
    double distance;  // distance a new leg gets, < 0 unchanged
};

// The row of a code; codes outside 0..24 answer the unused row of code 17.
const SLegTypeInfo& LegTypeInfo(int code);
// The leg input template of a type: IF and every code without a template of its own give 342.
int LegTemplateForType(int code);
// The type whose button has this id, -1 for none.
int LegTypeForButton(int buttonId);
// Writes the type and its defaults into the leg.
void ApplyLegTypeDefaults(CPilotSSALegObject& leg, int code);
// The leg type name of the editors' leg lists ("DME Arc", ... "Constant Radius Arc"); empty beyond 24.
std::string LegTypeName(int code);

// Offered leg types: nonzero enables the type's button.
using CLegOfferTable = std::array<int, kLegTypeCount>;
// Withdraws the types that may not follow a leg of type previousType; other codes withdraw nothing.
void ApplySequenceRules(CLegOfferTable& offered, int previousType);

// Leg list texts shared by the procedure editors.
// "Alt Con" column: 0 "  ", 1 "At", 3 "At/Above", 5 "At/Below", 6 "Between", else empty.
std::string AltConstraintText(int kind);
// "Altitude" column: "%d" / "FL%d", with " - %d" / " - FL%d" for between; empty without a constraint or
// altitude.
std::string LegAltitudeText(const CPilotSSALegObject& leg);
// "%d" feet or "FL%d"; empty for none.
std::string FormatAltitudeValue(int value, bool inFeet);

// The fields the leg input dialog shows for a leg type, with their labels.
struct SLegInputFields {
    enum Altitude { altitudeFree, altitudeFixed, altitudeNone };
    enum Turn { turnHidden, turnFree, turnRequired };
    bool fix = false;  // fix entry with overfly and List
    const char* fixLabel = "Fix";
    bool fromFix = false;
    const char* courseLabel = nullptr;  // null: no course
    const char* radialLabel = nullptr;
    const char* distanceLabel = nullptr;
    bool distanceComputed = false;  // RF arc radius: shown disabled
    bool navaid = false;
    bool arcCenter = false;
    Altitude altitude = altitudeFree;
    Turn turn = turnHidden;
    bool rnp = false;
    bool hold = false;
};
SLegInputFields LegInputFields(int code);
// Types that need Left or Right before OK.
bool LegNeedsTurnDirection(int code);
