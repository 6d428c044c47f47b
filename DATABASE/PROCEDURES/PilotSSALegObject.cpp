/*
 * Holds one editable procedure leg, sorts leg types by how they end, and writes the course text
 * shown for a leg. The text is chosen by leg type, and its angles pass through Degrees, which
 * turns the signed radians of a stored leg into positive degrees.
 */
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"

#include <cstdio>

#include "foundation/GenStr.h"
#include "foundation/Pi.h"

// A null key is what CSSALeg::CreateFixReference reads as "no point", so keys must not start out
// with arbitrary parts.
CPilotSSALegObject::CPilotSSALegObject()
{
    navaidKey.SetNull();
    fromFixKey.SetNull();
    fixKey.SetNull();
    arcCenterKey.SetNull();
}

void CPilotSSALegObject::Assign(const CPilotSSALegObject& source)
{
    if (&source != this)
        CPilotSSALegObject::operator=(source);
}

// HA, HF and HM are in none of the three groups, so a false here does not mean that EndsWithoutFix
// is true.
bool CPilotSSALegObject::EndsAtFix() const
{
    return legType == CF || legType == DF || legType == IF || legType == TF || legType == RF;
}

bool CPilotSSALegObject::EndsWithoutFix() const
{
    switch (legType) {
        case AF:
        case CA:
        case CD:
        case CR:
        case FA:
        case FC:
        case FD:
        case FM:
        case VA:
        case VD:
        case VM:
        case VR:
            return true;
        default:
            return false;
    }
}

bool CPilotSSALegObject::EndsInIntercept() const
{
    return legType == CI || legType == PI || legType == VI;
}

namespace {

double Degrees(double radians)
{
    // Stored courses may be negative: -90 becomes 270. Values of 360 and above are left as they
    // are.
    double d = radians * kDegPerRad;
    while (d < 0.0)
        d += 360.0;
    return d;
}

// The format takes value, the degree sign, value2 and tail in that order, although tail comes
// before value2 in the parameters. Without a tail, value2 is ignored.
std::string Printf(const char* format, double value, const char* tail = nullptr, double value2 = 0.0)
{
    char buf[96];
    const CClassicNumbers classic;
    if (tail)
        std::snprintf(buf, sizeof buf, format, value, kDegreeSign, value2, tail);
    else
        std::snprintf(buf, sizeof buf, format, value, kDegreeSign);
    return buf;
}
}  // namespace

std::string FormatLegCourseText(const CPilotSSALegObject& leg)
{
    using L = CPilotSSALegObject;
    const auto arc = [&](double value) -> std::string {
        if (leg.turnDirection == 8)
            return Printf("Arc %.2f%s Left", value);
        if (leg.turnDirection == 16)
            return Printf("Arc %.2f%s Right", value);
        return {};
    };
    switch (leg.legType) {
        case L::AF:
            return arc(Degrees(leg.radial));
        case L::RF:
            return arc(leg.radial);
        case L::CA:
        case L::CD:
        case L::CF:
        case L::CI:
        case L::CR:
        case L::FA:
        case L::FC:
        case L::FD:
        case L::FM:
        case L::PI:
            return Printf("Crs %.2f%s", Degrees(leg.course));
        case L::HA:
        case L::HF:
        case L::HM: {
            // A course of -pi/2, a length of 1.5 and unit 32 give "Crs 270.00° 1.5 min". An
            // unknown unit code leaves the unit blank.
            const char* unit = leg.holdLengthUnit == L::kHoldMinutes ? "min"
                               : leg.holdLengthUnit == 0             ? "nm"
                                                                     : "";
            return Printf("Crs %.2f%s %.1f %s", Degrees(leg.course), unit, leg.holdLength);
        }
        case L::VA:
        case L::VD:
        case L::VI:
        case L::VM:
        case L::VR:
            return Printf("Hdg %.2f%s", Degrees(leg.course));
        default:
            return {};
    }
}
