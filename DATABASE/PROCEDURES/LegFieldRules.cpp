/*
 * Checks the texts a user types for leg altitudes, distances, RNP, hold length and speed, and
 * turns them into values or refusals. A check tests the form of the text first, then converts it,
 * then tests the range, and hands back a result object with either the value or the message,
 * caption and warning flag to show. Nothing is displayed or stored here, so acting on a refusal is
 * up to the caller. The altitude checks for legs and approaches share one parser and range test;
 * the stepdown altitude check does its own parsing. Helpers for altitude order, altitude text and
 * course range complete the set.
 */
#include "DATABASE/PROCEDURES/LegFieldRules.h"

#include <cctype>
#include <cstdlib>

#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "foundation/GenStr.h"
#include "foundation/Rounding.h"
#include "platform/core/StringTable.h"

namespace {
const CStringTableBlock kTexts{
    {2432, "Altitude needs to be within the range of -1499 and 64034."},
    {3428, "The ID you have chosen has already been used."},
};
const char kRangeText[] = "Altitude needs to be within the range of -1499 and 64034.";
const char kInvalidEntry[] = "Invalid Entry";

bool IsDigit(char c)
{
    // The cast matters: std::isdigit is undefined for negative values, which a plain char above
    // 127 can have.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Digits anywhere, "-" first, or "FL" first in a text of at least three; at least one digit.
bool IsAltitudeText(const std::string& t)
{
    bool digit = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c))
            digit = true;
        else if (!(c == '-' && i == 0) && !(t.size() >= 3 && ((i == 0 && c == 'F') || (i == 1 && c == 'L'))))
            return false;
    }
    return digit;
}

bool IsFlightLevelText(const std::string& t)
{
    return t.size() >= 3 && t[0] == 'F' && t[1] == 'L';
}

// The number of an altitude text; bounded so that long digit strings stay in range.
long AltitudeNumber(const std::string& t)
{
    const char* p = IsFlightLevelText(t) ? t.c_str() + 2 : t.c_str();
    // strtol saturates on overflow, so an endless digit string becomes a huge number that the
    // range test in TakeAltitude refuses.
    return std::strtol(p, nullptr, 10);
}

SAltitudeEntry Refuse(std::string message, std::string caption, bool warning, bool keepModified)
{
    SAltitudeEntry r;
    r.status = SAltitudeEntry::refused;
    r.refusal = {std::move(message), std::move(caption), warning};
    r.keepModified = keepModified;
    return r;
}

SNumberEntry RefuseNumber(std::string message, std::string caption, bool warning)
{
    SNumberEntry r;
    r.status = SNumberEntry::refused;
    r.refusal = {std::move(message), std::move(caption), warning};
    return r;
}

SNumberEntry Take(double value)
{
    SNumberEntry r;
    r.status = SNumberEntry::taken;
    r.value = value;
    return r;
}

// Feet or flight level of a checked text; the refusal texts carry the given caption.
SAltitudeEntry TakeAltitude(const std::string& t, bool flightLevel, const char* caption, bool warning,
                            bool keepModifiedOnRange)
{
    // Stays a long until the limits have been tested; only then is the narrowing to int sure to
    // keep the value.
    const long n = AltitudeNumber(t);
    // Only the upper limit is tested for a flight level: IsAltitudeText admits "-" as the first
    // character alone, so nothing after "FL" can be negative.
    if (flightLevel) {
        if (n > kMaxFlightLevel)
            return Refuse("Flight Level cannot be greater than 640.", caption, warning, false);
    } else if (n < kMinAltitudeFeet || n > kMaxAltitudeFeet) {
        return Refuse(kRangeText, caption, warning, keepModifiedOnRange);
    }
    SAltitudeEntry r;
    r.status = SAltitudeEntry::taken;
    r.value = static_cast<int>(n);
    r.inFeet = !flightLevel;
    r.shownText = t;
    return r;
}
}  // namespace

SAltitudeEntry CheckLegAltitudeEntry(const std::string& text, bool flightLevelsAllowed)
{
    std::string t = text;  // the whole text: a long one is refused, never cut
    if (t.empty())
        return {};
    if (!IsAltitudeText(t))
        return Refuse("Invalid entry!", kInvalidEntry, true, true);
    bool flightLevel = IsFlightLevelText(t);
    if (flightLevel && !flightLevelsAllowed)
        return Refuse("Flight level not allowed.", kInvalidEntry, true, false);
    // A short bare number is a flight level (180 is FL180); 090 and -50 stay feet.
    if (!flightLevel && flightLevelsAllowed && t.size() <= 3 && t[0] != '0' && t[0] != '-') {
        // The prefix goes into the text itself, so the parser and the shown text agree: "180" is
        // taken as 180 with inFeet false and shown as "FL180". Even "5" becomes "FL5", just long
        // enough for IsFlightLevelText.
        t = "FL" + t;
        flightLevel = true;
    }
    return TakeAltitude(t, flightLevel, kInvalidEntry, true, true);
}

// Unlike CheckLegAltitudeEntry, a short bare number stays in feet here: "180" means 180 feet, and
// a flight level needs its "FL" typed.
SAltitudeEntry CheckApproachAltitudeEntry(const std::string& text)
{
    if (text.empty())
        return {};
    if (!IsAltitudeText(text))
        return Refuse("Invalid entry!", "", false, false);
    return TakeAltitude(text, IsFlightLevelText(text), "", false, false);
}

std::string ApproachAltitudeText(int value, bool inFeet)
{
    // In feet, -1500 lies one below the lowest altitude the range message allows, and it shows as
    // empty just like kNoAltitude.
    if (value == CPilotSSALegObject::kNoAltitude || (inFeet && value == -1500))
        return {};
    return inFeet ? FormatString("%d", value) : FormatString("FL%d", value);
}

EAltitudeOrder CheckAltitudeOrder(int first, bool firstInFeet, int second, bool secondInFeet)
{
    // Flight levels count hundreds of feet, so both sides are brought to feet first: 5000 feet
    // against FL180 compares 5000 with 18000 and answers exchange. kNoAltitude gets no special
    // treatment, so both arguments must be real altitudes.
    const long a = firstInFeet ? first : first * 100L;
    const long b = secondInFeet ? second : second * 100L;
    if (a < b)
        return EAltitudeOrder::exchange;
    if (a == b)
        return EAltitudeOrder::equal;
    return EAltitudeOrder::ok;
}

std::string EqualAltitudeMessage(bool firstEntry)
{
    return firstEntry ? "The Ceiling altitude must be greater than the Floor"
                      : "The Floor altitude must be less than the Ceiling";
}

// The result lies above 0 and up to 360, so north is 360 and never 0: 0 gives 360, -90 gives 270,
// 725 gives 5.
double NormaliseCourseDegrees(double degrees)
{
    while (degrees > 360.0)
        degrees -= 360.0;
    while (degrees <= 0.0)
        degrees += 360.0;
    return degrees;
}

// An empty text passes, so callers deal with that case first. Signs and exponents fail, which
// leaves -1 free as a marker for "not a number" in the checks below.
bool IsPlainNumber(const std::string& text)
{
    for (char c : text)
        if (!IsDigit(c) && c != '.')
            return false;
    return true;
}

SNumberEntry CheckLegDistance(int legType, const std::string& text)
{
    if (text.empty())
        return {};
    if (!IsPlainNumber(text))
        return RefuseNumber("Please enter a number!", kInvalidEntry, true);
    const double value = StrToDouble(text.c_str());
    // The arc radius test comes before the general range so that an AF leg gets the message with
    // its own narrower limits.
    if (legType == CPilotSSALegObject::AF && (value < 4.0 || value > 99.9))
        return RefuseNumber("Arc radius out of range. Please enter a number between 4.0 and 99.9",
                            kInvalidEntry, true);
    // The same filter tests the range and words the refusal, so limits and message cannot drift
    // apart.
    const CDoubleFilter range = LegDistanceRange();
    double typed = 0.0;
    if (!range.IsComplete(text, typed))
        return RefuseNumber(range.RangeText(), kInvalidEntry, true);
    return Take(value);
}

CDoubleFilter LegDistanceRange()
{
    CDoubleFilter range;
    range.m_dMin = 0.0;
    range.m_dMax = kMaxLegDistance;
    return range;
}

CDoubleFilter StepdownDistanceRange()
{
    CDoubleFilter range;
    range.m_dMin = 0.0;
    range.m_dMax = kMaxStepdownDistance;
    return range;
}

// An emptied entry is taken as 0, a value that cannot be typed, since anything below 0.01 is
// refused. Text that is no number becomes -1 and so gets the range message.
SNumberEntry CheckRnp(const std::string& text)
{
    if (text.empty())
        return Take(0.0);
    const double value = IsPlainNumber(text) ? StrToDouble(text.c_str()) : -1.0;
    if (value < 0.01 || value > 10.0)
        return RefuseNumber("Please enter RNP value between 0.01 and 10.00", kInvalidEntry, true);
    return Take(value);
}

// An empty text counts as 0, which both units accept. Any unit other than kHoldMinutes is checked
// against the distance limit.
SNumberEntry CheckHoldLength(int unit, const std::string& text)
{
    const double value = text.empty() ? 0.0 : IsPlainNumber(text) ? StrToDouble(text.c_str()) : -1.0;
    if (unit == CPilotSSALegObject::kHoldMinutes) {
        if (value < 0.0 || value > kMaxHoldMinutes)
            return RefuseNumber("Hold Time must be within 0.0 - 99.9 minutes", kInvalidEntry, true);
    } else if (value < 0.0 || value > kMaxHoldMiles) {
        return RefuseNumber("Hold Distance must be between 0.0 and 3276.7", kInvalidEntry, true);
    }
    // Rounding follows the range test, so a value slightly above the limit is refused and not
    // rounded back into range.
    return Take(RoundToDecimals(value, 1));
}

SNumberEntry CheckSpeed(const std::string& text)
{
    if (text.empty())
        return Take(0.0);
    // strtol stops at a decimal point, so the fraction is dropped before the range test: "250.9"
    // is taken as 250.
    const long value = IsPlainNumber(text) ? std::strtol(text.c_str(), nullptr, 10) : -1;
    if (value < 0 || value > kMaxSpeed)
        return RefuseNumber("Please enter Speed value between 0 and 511", kInvalidEntry, false);
    return Take(static_cast<double>(value));
}

SNumberEntry CheckStepdownDistance(const std::string& text)
{
    if (text.empty())
        return {};
    if (!IsPlainNumber(text))
        return RefuseNumber("Please enter a number!", "", false);
    const CDoubleFilter range = StepdownDistanceRange();
    double value = 0.0;
    if (!range.IsComplete(text, value))
        return RefuseNumber(range.RangeText(), "", false);
    return Take(value);
}

SAltitudeEntry CheckStepdownAltitude(const std::string& text, int fafAltitudeLimit)
{
    const std::string& t = text;
    if (t.empty())
        return {};
    // The whole text: a long one is refused, never read in part.
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, 10);
    // Parsing must reach the end of the text, so "3000ft" and "FL180" are refused with the same
    // range message as a number outside the limits.
    if (end != t.c_str() + t.size() || n < kMinAltitudeFeet || n > kMaxAltitudeFeet)
        return Refuse(kRangeText, "", false, true);
    // The limit itself is refused: with a FAF altitude of 3000, 2999 passes and 3000 does not.
    // Passing kNoAltitude switches this test off.
    if (fafAltitudeLimit != CPilotSSALegObject::kNoAltitude && n >= fafAltitudeLimit)
        return Refuse("Leg altitude must be less than the FAF.", "Altitude Error", true, true);
    SAltitudeEntry r;
    r.status = SAltitudeEntry::taken;
    r.value = static_cast<int>(n);
    r.shownText = t;
    return r;
}
