#pragma once

#include <string>

#include "foundation/EntryFilters.h"

// Entry rules of the leg input, stepdown and approach editor fields. Each
// check answers what to store or the message that refuses the text; the
// dialogs show the message and keep the focus.

// A refused entry: the message, its caption ("" none) and whether a warning icon goes with it.
struct SEntryRefusal {
    std::string message;
    std::string caption;
    bool warning = false;
};

// Altitude entry of a leg: feet, or a flight level "FLnnn".
struct SAltitudeEntry {
    enum Status { taken, empty, refused };
    Status status = empty;
    int value = 0;
    bool inFeet = true;
    std::string shownText;      // the entry's text after the check (a bare 180 becomes "FL180")
    bool keepModified = false;  // an emptied entry stays marked modified
    SEntryRefusal refusal;
};
constexpr int kMinAltitudeFeet = -1499;
constexpr int kMaxAltitudeFeet = 64034;
constexpr int kMaxFlightLevel = 640;
// The leg input's altitude entries: at most 9 characters; flight levels only
// where allowed; a text of 1 to 3 characters not starting with "0", "F" or
// "-" is a flight level where they are allowed.
SAltitudeEntry CheckLegAltitudeEntry(const std::string& text, bool flightLevelsAllowed);
// The approach editor's FAF and EOA altitude entries: digits, a leading "-",
// or "FL" followed by digits; never a bare number as a flight level.
SAltitudeEntry CheckApproachAltitudeEntry(const std::string& text);
// Text of a stored altitude of the approach editor: "%d", "FL%d", empty for none or -1500.
std::string ApproachAltitudeText(int value, bool inFeet);

// Ceiling (first) against floor (second) of a between constraint; flight levels count 100 ft.
enum class EAltitudeOrder { ok, exchange, equal };
EAltitudeOrder CheckAltitudeOrder(int first, bool firstInFeet, int second, bool secondInFeet);
// The message when the two are equal, on the entry the pilot left.
std::string EqualAltitudeMessage(bool firstEntry);

// Course and radial: brought into (0, 360] so 0 becomes 360.
double NormaliseCourseDegrees(double degrees);

// Plain number entries: only digits and "."; at most maxChars read.
bool IsPlainNumber(const std::string& text);

// Distance of a leg (nm); AF arc radius 4.0..99.9.
struct SNumberEntry {
    enum Status { taken, empty, refused };
    Status status = empty;
    double value = 0.0;
    SEntryRefusal refusal;
};
SNumberEntry CheckLegDistance(int legType, const std::string& text);
// Leg distances are kept in tenths of a nautical mile in 16 bits.
constexpr double kMaxLegDistance = 6553.5;
CDoubleFilter LegDistanceRange();
// RNP 0.01..10.00; empty stores none (0).
SNumberEntry CheckRnp(const std::string& text);
// Hold length: minutes 0.0..99.9; nautical miles 0.0..3276.7 (from 3276.8 on the
// stored form reads as a time). Rounded to one decimal; empty reads 0.0.
constexpr double kMaxHoldMinutes = 99.9;
constexpr double kMaxHoldMiles = 3276.7;
SNumberEntry CheckHoldLength(int unit, const std::string& text);
// Speed 0..511 knots (nine stored bits); empty stores 0.
constexpr int kMaxSpeed = 511;
SNumberEntry CheckSpeed(const std::string& text);

// Stepdown dialog: the distance (digits and "." only, the whole text), at most
// what the fix's name "+nn.n" holds.
constexpr double kMaxStepdownDistance = 99.9;
CDoubleFilter StepdownDistanceRange();
SNumberEntry CheckStepdownDistance(const std::string& text);
// Stepdown altitude: -1499..64034 and below the FAF limit (0xFFFF: none).
SAltitudeEntry CheckStepdownAltitude(const std::string& text, int fafAltitudeLimit);
