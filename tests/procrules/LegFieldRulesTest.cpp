/*
 * Tests the checks on text typed into the fields of a leg: altitudes, distances, speeds, RNP, hold
 * lengths and courses. Each check takes the raw text and returns a status with either a value or a
 * refusal, which carries the message and caption. The checks take what they need as arguments, so
 * the tests run without an approach, a point table or recorded message boxes.
 */
#include <gtest/gtest.h>

#include "DATABASE/PROCEDURES/LegFieldRules.h"
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"

namespace {
// The range is inclusive: -1499 and 64034 are taken, -1500 and 64035 are refused. Leg, approach
// and stepdown altitudes share this wording.
const char kRange[] = "Altitude needs to be within the range of -1499 and 64034.";
}

// With flight levels allowed, a bare 180 is read as FL180 while 090 stays 90 ft; without them 180
// means feet. A level is kept as its number with inFeet false. FL640 is 64000 ft and fits the
// range, FL641 is 64100 ft and does not.
TEST(LegFieldRules, LegAltitudeEntries)
{
    using S = SAltitudeEntry;
    struct Case {
        const char* text;
        bool flAllowed;
        S::Status status;
        int value;
        bool inFeet;
        const char* shown;
        const char* message;
    } cases[] = {
        {"180", true, S::taken, 180, false, "FL180", ""},
        {"090", true, S::taken, 90, true, "090", ""},
        {"180", false, S::taken, 180, true, "180", ""},
        {"FL180", false, S::refused, 0, true, "", "Flight level not allowed."},
        {"FL640", true, S::taken, 640, false, "FL640", ""},
        {"FL641", true, S::refused, 0, true, "", "Flight Level cannot be greater than 640."},
        {"-1499", true, S::taken, -1499, true, "-1499", ""},
        {"64034", true, S::taken, 64034, true, "64034", ""},
        {"-1500", false, S::refused, 0, true, "", kRange},
        {"64035", true, S::refused, 0, true, "", kRange},
        {"-50", true, S::taken, -50, true, "-50", ""},
        {"F5", true, S::refused, 0, true, "", "Invalid entry!"},
        {"5-", true, S::refused, 0, true, "", "Invalid entry!"},
        {"FL", true, S::refused, 0, true, "", "Invalid entry!"},
        {"", true, S::empty, 0, true, "", ""},
    };
    for (const Case& c : cases) {
        const S r = CheckLegAltitudeEntry(c.text, c.flAllowed);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.refusal.message, c.message) << c.text;
        // Value, unit and shown text count only for a taken entry, so in the other rows those
        // columns are fillers.
        if (r.status == S::taken) {
            EXPECT_EQ(r.value, c.value) << c.text;
            EXPECT_EQ(r.inFeet, c.inFeet) << c.text;
            EXPECT_EQ(r.shownText, c.shown) << c.text;
        } else if (r.status == S::refused) {
            EXPECT_EQ(r.refusal.caption, "Invalid Entry");
            EXPECT_TRUE(r.refusal.warning);
        }
    }
}

// Unlike the leg check, this one reads a bare 180 as feet; a level needs the FL prefix.
TEST(LegFieldRules, ApproachAltitudeEntries)
{
    using S = SAltitudeEntry;
    EXPECT_EQ(CheckApproachAltitudeEntry("180").value, 180);
    EXPECT_TRUE(CheckApproachAltitudeEntry("180").inFeet);
    EXPECT_FALSE(CheckApproachAltitudeEntry("FL640").inFeet);
    EXPECT_EQ(CheckApproachAltitudeEntry("FL641").refusal.message,
              "Flight Level cannot be greater than 640.");
    EXPECT_EQ(CheckApproachAltitudeEntry("64035").refusal.message, kRange);
    EXPECT_EQ(CheckApproachAltitudeEntry("-1499").status, S::taken);
    EXPECT_EQ(CheckApproachAltitudeEntry("F5").refusal.message, "Invalid entry!");
    EXPECT_EQ(ApproachAltitudeText(2000, true), "2000");
    EXPECT_EQ(ApproachAltitudeText(120, false), "FL120");
    EXPECT_EQ(ApproachAltitudeText(-1500, true), "");
    // The marker for no altitude, 65535, lies above the range, so it shows as empty text.
    EXPECT_EQ(ApproachAltitudeText(0xFFFF, true), "");
}

// The ceiling comes first, each altitude with its own feet flag. Both are brought to feet before
// comparing: level 50 equals 5000 ft, and level 60 lies above it. A ceiling under the floor asks
// for an exchange, not a refusal.
TEST(LegFieldRules, CeilingAndFloor)
{
    EXPECT_EQ(CheckAltitudeOrder(5000, true, 7000, true), EAltitudeOrder::exchange);
    EXPECT_EQ(CheckAltitudeOrder(7000, true, 5000, true), EAltitudeOrder::ok);
    EXPECT_EQ(CheckAltitudeOrder(50, false, 5000, true), EAltitudeOrder::equal);
    EXPECT_EQ(CheckAltitudeOrder(60, false, 5000, true), EAltitudeOrder::ok);
    EXPECT_EQ(EqualAltitudeMessage(true), "The Ceiling altitude must be greater than the Floor");
    EXPECT_EQ(EqualAltitudeMessage(false), "The Floor altitude must be less than the Ceiling");
}

// Results lie above 0 and up to 360, so north is 360 and never 0. Whole turns are added or
// removed: 370 becomes 10 and -10 becomes 350.
TEST(LegFieldRules, Courses)
{
    struct Case {
        double in, out;
    } cases[] = {{0.0, 360.0}, {360.0, 360.0}, {720.0, 360.0}, {370.0, 10.0}, {-10.0, 350.0}, {90.5, 90.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NormaliseCourseDegrees(c.in), c.out) << c.in;
}

// Limits depend on the field. The arc radius must be 4.0 to 99.9, while a CD leg takes 150. Hold
// lengths are rounded to one decimal, so 12.34 gives 12.3. An empty RNP is taken as 0 although a
// typed 0 is refused. Only plain decimals count as numbers: a comma or an exponent as in 1e2 is
// refused.
TEST(LegFieldRules, NumberEntries)
{
    using N = SNumberEntry;
    using L = CPilotSSALegObject;
    struct Case {
        const char* what;
        // The checks run while the table is built, so each row already holds its result and the
        // loop only compares.
        N r;
        N::Status status;
        double value;
        const char* message;
    } cases[] = {
        {"AF 3.9", CheckLegDistance(L::AF, "3.9"), N::refused, 0,
         "Arc radius out of range. Please enter a number between 4.0 and 99.9"},
        {"AF 4.0", CheckLegDistance(L::AF, "4.0"), N::taken, 4.0, ""},
        {"AF 99.9", CheckLegDistance(L::AF, "99.9"), N::taken, 99.9, ""},
        {"AF 100", CheckLegDistance(L::AF, "100"), N::refused, 0,
         "Arc radius out of range. Please enter a number between 4.0 and 99.9"},
        {"CD 150", CheckLegDistance(L::CD, "150"), N::taken, 150.0, ""},
        {"CD 3,5", CheckLegDistance(L::CD, "3,5"), N::refused, 0, "Please enter a number!"},
        {"RNP 0.01", CheckRnp("0.01"), N::taken, 0.01, ""},
        {"RNP 10", CheckRnp("10"), N::taken, 10.0, ""},
        {"RNP 0", CheckRnp("0"), N::refused, 0, "Please enter RNP value between 0.01 and 10.00"},
        {"RNP 10.1", CheckRnp("10.1"), N::refused, 0, "Please enter RNP value between 0.01 and 10.00"},
        {"RNP empty", CheckRnp(""), N::taken, 0.0, ""},
        {"hold 99.9 min", CheckHoldLength(32, "99.9"), N::taken, 99.9, ""},
        {"hold 100 min", CheckHoldLength(32, "100"), N::refused, 0,
         "Hold Time must be within 0.0 - 99.9 minutes"},
        {"hold 3276.7 nm", CheckHoldLength(0, "3276.7"), N::taken, 3276.7, ""},
        {"hold 3276.8 nm", CheckHoldLength(0, "3276.8"), N::refused, 0,
         "Hold Distance must be between 0.0 and 3276.7"},
        {"hold rounded", CheckHoldLength(0, "12.34"), N::taken, 12.3, ""},
        {"hold empty", CheckHoldLength(0, ""), N::taken, 0.0, ""},
        {"speed 511", CheckSpeed("511"), N::taken, 511.0, ""},
        {"speed 512", CheckSpeed("512"), N::refused, 0, "Please enter Speed value between 0 and 511"},
        {"speed empty", CheckSpeed(""), N::taken, 0.0, ""},
        {"stepdown 12.5", CheckStepdownDistance("12.5"), N::taken, 12.5, ""},
        {"stepdown 3,5", CheckStepdownDistance("3,5"), N::refused, 0, "Please enter a number!"},
        {"stepdown 1e2", CheckStepdownDistance("1e2"), N::refused, 0, "Please enter a number!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.status, c.status) << c.what;
        EXPECT_EQ(c.r.refusal.message, c.message) << c.what;
        if (c.status == N::taken) {
            EXPECT_NEAR(c.r.value, c.value, 1e-12) << c.what;
        }
    }
}

// The altitude must be strictly below the FAF: 1999 passes under 2000, and 2000 itself does not.
// The range is checked first, so 64035 gets the range message. With 0xFFFF as the FAF altitude
// only the range limits the entry.
TEST(LegFieldRules, StepdownAltitude)
{
    using S = SAltitudeEntry;
    EXPECT_EQ(CheckStepdownAltitude("1999", 2000).status, S::taken);
    EXPECT_EQ(CheckStepdownAltitude("1999", 2000).value, 1999);
    const S atLimit = CheckStepdownAltitude("2000", 2000);
    EXPECT_EQ(atLimit.refusal.message, "Leg altitude must be less than the FAF.");
    EXPECT_EQ(atLimit.refusal.caption, "Altitude Error");
    // This refusal also sets keepModified, which the caller can use to treat the field
    // differently.
    EXPECT_TRUE(atLimit.keepModified);
    EXPECT_EQ(CheckStepdownAltitude("64035", 2000).refusal.message, kRange);
    EXPECT_EQ(CheckStepdownAltitude("-1499", 0xFFFF).status, S::taken);
    EXPECT_EQ(CheckStepdownAltitude("64034", 0xFFFF).status, S::taken);
    EXPECT_EQ(CheckStepdownAltitude("", 2000).status, S::empty);
}
