/*
 * Holds the fixed knowledge about leg types in one table indexed by type code and in switches over
 * the same codes. Dialog button ids are turned into codes by searching the table, and a code then
 * leads to the template, the defaults written into a leg, the list name and the set of input
 * fields. The sequence rules work on a table of offers that the caller has filled, and only clear
 * entries in it. The remaining functions turn constraints and altitudes into list texts. Nothing
 * here changes shared state; results go to the caller's leg, table or return value.
 */
#include "DATABASE/PROCEDURES/LegTypeTable.h"

#include <initializer_list>

#include "foundation/GenStr.h"

namespace {
using L = CPilotSSALegObject;

// clang-format off
const SLegTypeInfo kTable[kLegTypeCount] = {
    {L::AF, "AF", 1027, 1544, 1557, "DME Arc:",             347, 16, -1, -1.0},
    {L::CA, "CA", 1028, 1575, 1563, "Altitude:",            353,  0,  3, -1.0},
    {L::CD, "CD", 1029, 1575, 1565, "DME Dist:",            355,  0, -1, -1.0},
    {L::CF, "CF", 1030, 1575, 1561, "Fix:",                 351,  0, -1, -1.0},
    {L::CI, "CI", 1031, 1575, 1564, "Intercept:",           354,  0, -1, -1.0},
    {L::CR, "CR", 1032, 1575, 1562, "Radial:",              352,  0, -1, -1.0},
    {L::DF, "DF", 1033,    0, 1554, "Direct To:",           367,  0, -1, -1.0},
    {L::FA, "FA", 1034, 1576, 1567, "Altitude:",            357,  0,  3, -1.0},
    {L::FC, "FC", 1035, 1576, 1568, "Algn Trk Dist:",       358, -1, -1, -1.0},
    {L::FD, "FD", 1036, 1576, 1566, "DME Dist:",            356, -1, -1, -1.0},
    {L::FM, "FM", 1037, 1576, 1569, "Manual:",              359,  0, -1, -1.0},
    {L::HA, "HA", 1038, 1454, 1559, "To Alt:",              350, 16,  3, -1.0},
    {L::HF, "HF", 1039, 1454, 1558, "At Fix:",              348, 16, -1, -1.0},
    {L::HM, "HM", 1040, 1454, 1560, "Manual:",              349, 16, -1, -1.0},
    {L::IF, "IF", 1041,    0, 1552, "Initial Fix",          342, -1, -1, -1.0},
    {L::PI, "PI", 1042,    0, 1555, "Proc Turn:",           345, 16, -1, 10.0},
    {L::TF, "TF", 1043,    0, 1553, "Track:",               365,  0, -1, -1.0},
    {17,    "",      0,    0,    0, "",                     342, -1, -1, -1.0},
    {L::VA, "VA", 1045, 1545, 1571, "Altitude:",            362,  0,  3, -1.0},
    {L::VD, "VD", 1046, 1545, 1573, "DME At:",              361,  0, -1, -1.0},
    {L::VI, "VI", 1047, 1545, 1572, "Intercept:",           363,  0, -1, -1.0},
    {L::VM, "VM", 1048, 1545, 1574, "Manual:",              364,  0, -1, -1.0},
    {L::VR, "VR", 1049, 1545, 1570, "Radial:",              360,  0, -1, -1.0},
    {23,    "",      0,    0,    0, "",                     342, -1, -1, -1.0},
    {L::RF, "RF", 1050, 1544, 1556, "Constant Radius Arc:", 366, 16, -1, -1.0},
};

// Indexed by type code like kTable, so both must keep the same order, with placeholders at 17 and
// 23 so that the names after them do not shift.
const char* const kNames[kLegTypeCount] = {
    "DME Arc", "Course to Alt", "Course to DME dist", "Course to Fix", "Course to Intercept",
    "Course to Radial", "Direct", "Course from Alt", "Course from Track dist", "Course from DME dist",
    "Course from Manual", "Hold at Alt", "Hold at Fix", "Hold Manual", "Initial",
    "Procedure Turn", "Track", "-", "Heading Alt", "Heading DME dist",
    "Heading Intercept", "Heading Manual", "Heading Radial", "  ", "Constant Radius Arc",
};
// clang-format on

void Withdraw(CLegOfferTable& offered, std::initializer_list<int> codes)
{
    // Codes are used as indexes unchecked, so the lists may hold only values from 0 to 24.
    for (int code : codes)
        offered[static_cast<std::size_t>(code)] = 0;
}
}  // namespace

const SLegTypeInfo& LegTypeInfo(int code)
{
    // Row 17 has no button, template 342 and -1 for each default, so an unknown code gets the
    // plain template and no default values.
    if (code < 0 || code >= kLegTypeCount)
        return kTable[17];
    // The row is found by position and not by its code member, so row n must describe code n; a
    // row added or moved in between would shift the types after it.
    return kTable[code];
}

int LegTemplateForType(int code)
{
    return LegTypeInfo(code).templateId;
}

int LegTypeForButton(int buttonId)
{
    // Unused rows carry button id 0 and are skipped, so an id of 0 finds no type. For example,
    // 1043 gives TF and 1044, which no row has, gives -1.
    for (const SLegTypeInfo& info : kTable)
        if (info.buttonId != 0 && info.buttonId == buttonId)
            return info.code;
    return -1;
}

void ApplyLegTypeDefaults(CPilotSSALegObject& leg, int code)
{
    const SLegTypeInfo& info = LegTypeInfo(code);
    // The type is written even when the row has no defaults. Choosing IF changes only legType,
    // while PI also sets turnDirection 16 and distance 10.0.
    leg.legType = static_cast<std::uint8_t>(code);
    // Zero is a real default and only negative values mean unchanged: CF resets a turn left from
    // an earlier type to 0, while FC keeps it.
    if (info.turn >= 0)
        leg.turnDirection = static_cast<std::uint8_t>(info.turn);
    if (info.constraint >= 0)
        leg.altConstraint = static_cast<std::uint8_t>(info.constraint);
    if (info.distance >= 0.0)
        leg.distance = info.distance;
}

std::string LegTypeName(int code)
{
    // Checked here and not through LegTypeInfo, so an unknown code gives an empty text and not the
    // "-" of code 17.
    if (code < 0 || code >= kLegTypeCount)
        return {};
    return kNames[code];
}

// Entries are only ever set to 0, never switched on, so a type already withdrawn for another
// reason stays withdrawn. The caller must fill the table before the call and start afresh when the
// previous leg changes.
void ApplySequenceRules(CLegOfferTable& offered, int previousType)
{
    switch (previousType) {
        case L::AF:
            Withdraw(offered, {L::IF, L::PI, L::TF});
            break;
        case L::CA:
        case L::CD:
        case L::CR:
            Withdraw(offered, {L::HA, L::HF, L::HM, L::PI, L::TF, L::RF});
            break;
        case L::CF:
        case L::IF:
        case L::TF:
        case L::RF:
            Withdraw(offered, {L::IF});
            break;
        case L::CI:
            // Of the real types, AF, CF, FA, FC, FD, FM and IF keep their offer after a CI. The
            // list for VI below is the same with IF withdrawn as well.
            Withdraw(offered, {L::CA, L::CD, L::CI, L::CR, L::DF, L::HA, L::HF, L::HM, L::PI, L::TF, L::VA,
                               L::VD, L::VI, L::VM, L::VR, L::RF});
            break;
        case L::DF:
            Withdraw(offered, {L::IF, L::RF});
            break;
        case L::FA:
        case L::FM:
        case L::VD:
            Withdraw(offered, {L::HA, L::HF, L::HM, L::IF, L::PI, L::TF, L::RF});
            break;
        case L::FC:
            Withdraw(offered,
                     {L::DF, L::FA, L::FC, L::FD, L::FM, L::HA, L::HF, L::HM, L::IF, L::PI, L::TF, L::RF});
            break;
        case L::FD:
            Withdraw(offered, {L::FA, L::FC, L::FD, L::FM, L::HA, L::HF, L::HM, L::IF, L::PI, L::TF, L::RF});
            break;
        case L::HA:
        case L::HF:
        case L::HM:
            Withdraw(offered, {L::CA, L::HA, L::HF, L::HM, L::IF, L::PI});
            break;
        case L::PI:
            // Written as a loop because just two types may remain: AF and CF keep whatever value
            // they had, and the others, including the unused codes, become 0.
            for (int code = 0; code < kLegTypeCount; ++code)
                if (code != L::AF && code != L::CF)
                    offered[static_cast<std::size_t>(code)] = 0;
            break;
        case L::VA:
        case L::VM:
        case L::VR:
            Withdraw(offered, {L::AF, L::HA, L::HF, L::HM, L::IF, L::PI, L::TF, L::RF});
            break;
        case L::VI:
            Withdraw(offered, {L::CA, L::CD, L::CI, L::CR, L::DF, L::HA, L::HF, L::HM, L::IF, L::PI, L::TF,
                               L::VA, L::VD, L::VI, L::VM, L::VR, L::RF});
            break;
        // Reached by the unused codes and by values outside the table, such as -1, so the offers
        // stay as they are.
        default:
            break;
    }
}

std::string AltConstraintText(int kind)
{
    switch (kind) {
        case 0:
            return "  ";
        case 1:
            return "At";
        case 3:
            return "At/Above";
        case 5:
            return "At/Below";
        case 6:
            return "Between";
        default:
            return {};
    }
}

std::string FormatAltitudeValue(int value, bool inFeet)
{
    // The no-altitude marker must be caught before formatting, or it would show up as a number.
    // Otherwise 5000 in feet gives "5000" and 180 as a flight level gives "FL180".
    if (value == CPilotSSALegObject::kNoAltitude)
        return {};
    return inFeet ? FormatString("%d", value) : FormatString("FL%d", value);
}

std::string LegAltitudeText(const CPilotSSALegObject& leg)
{
    if (leg.altConstraint == 0 || leg.altitude1 == CPilotSSALegObject::kNoAltitude)
        return {};
    std::string text = FormatAltitudeValue(leg.altitude1, leg.altitude1InFeet != 0);
    // Each altitude carries its own unit flag, so the two may differ: 180 as a flight level with
    // 12000 feet reads "FL180 - 12000". If the second altitude is not set, the first stands alone.
    if (leg.altConstraint == 6 && leg.altitude2 != CPilotSSALegObject::kNoAltitude)
        text += leg.altitude2InFeet != 0 ? FormatString(" - %d", leg.altitude2)
                                         : FormatString(" - FL%d", leg.altitude2);
    return text;
}

// Starts from the struct's defaults and lets each case set only what differs, so a field not named
// in a case stays hidden or keeps its default label.
SLegInputFields LegInputFields(int code)
{
    SLegInputFields f;
    using F = SLegInputFields;
    // The struct's own default is turnHidden; free choice is set here for the types whose case
    // does not mention the turn.
    f.turn = F::turnFree;
    switch (code) {
        case L::AF:
            f.navaid = true;
            f.radialLabel = "Radial";
            f.distanceLabel = "Arc Radius";
            f.turn = F::turnRequired;
            break;
        case L::CA:
            f.courseLabel = "Course";
            // altitudeFixed is given to CA, FA, HA and VA, the same four types whose table row
            // sets constraint 3 (At/Above). A change to one place needs the other.
            f.altitude = F::altitudeFixed;
            break;
        case L::CD:
            f.courseLabel = "Course";
            f.distanceLabel = "DME Distance";
            f.navaid = true;
            break;
        case L::CF:
            f.fix = true;
            f.courseLabel = "Course";
            f.rnp = true;
            break;
        case L::CI:
            f.courseLabel = "Course";
            break;
        case L::CR:
            f.courseLabel = "Course";
            f.radialLabel = "Radial Xing";
            f.navaid = true;
            break;
        case L::DF:
            f.fix = true;
            f.rnp = true;
            break;
        case L::FA:
            f.fix = true;
            f.courseLabel = "Course";
            f.altitude = F::altitudeFixed;
            f.rnp = true;
            break;
        case L::FC:
            f.fix = true;
            f.courseLabel = "From";
            f.distanceLabel = "Track Distance";
            break;
        case L::FD:
            f.fix = true;
            f.courseLabel = "Course";
            f.distanceLabel = "DME Distance";
            f.navaid = true;
            break;
        case L::FM:
            f.fix = true;
            f.courseLabel = "Course";
            break;
        case L::HA:
            f.fix = true;
            f.courseLabel = "Course";
            f.altitude = F::altitudeFixed;
            f.turn = F::turnRequired;
            f.hold = true;
            break;
        case L::HF:
        case L::HM:
            f.fix = true;
            f.courseLabel = "Course";
            f.turn = F::turnRequired;
            f.hold = true;
            break;
        case L::PI:
            f.fix = true;
            f.courseLabel = "Course";
            f.distanceLabel = "Distance";
            f.turn = F::turnRequired;
            break;
        case L::TF:
            f.fromFix = true;
            f.fix = true;
            f.fixLabel = "To Fix";
            f.rnp = true;
            break;
        case L::VA:
            f.courseLabel = "Heading";
            f.altitude = F::altitudeFixed;
            break;
        case L::VD:
            f.courseLabel = "Heading";
            f.distanceLabel = "DME Distance";
            f.navaid = true;
            break;
        case L::VI:
        case L::VM:
            f.courseLabel = "Heading";
            break;
        case L::VR:
            f.courseLabel = "Heading";
            f.radialLabel = "Radial Xing";
            f.navaid = true;
            break;
        case L::RF:
            f.fix = true;
            f.arcCenter = true;
            f.distanceLabel = "Arc Radius";
            // The arc radius is the only distance marked as computed; the other types with a
            // distance label take theirs as an entry.
            f.distanceComputed = true;
            f.turn = F::turnRequired;
            f.rnp = true;
            break;
        default:  // IF and the unused codes
            f.fix = true;
            f.turn = F::turnHidden;
            break;
    }
    return f;
}

bool LegNeedsTurnDirection(int code)
{
    // Read from the field set so that the check and the dialog cannot disagree. It holds for AF,
    // HA, HF, HM, PI and RF, which are also the types whose table row gives a default turn of 16.
    return LegInputFields(code).turn == SLegInputFields::turnRequired;
}
