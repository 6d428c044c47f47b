/*
 * Checks the leg type tables and rules that decide which leg types may follow which, what a leg
 * starts with, and how it reads in lists and input forms. The sequence test turns the mnemonics of
 * its table into codes, applies the rules to an offer table with every entry set, and compares
 * what is left as a set. The other tests call the table functions directly with chosen codes or
 * with a leg changed step by step, so the order of statements inside them matters.
 */
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "DATABASE/PROCEDURES/LegTypeTable.h"

namespace {
using L = CPilotSSALegObject;

// The position is the leg type code: AF is 0, TF is 16, RF is 24. The empty strings hold the
// unused codes 17 and 23, so removing one would shift the codes after it.
const char* const kMnemonics[] = {"AF", "CA", "CD", "CF", "CI", "CR", "DF", "FA", "FC",
                                  "FD", "FM", "HA", "HF", "HM", "IF", "PI", "TF", "",
                                  "VA", "VD", "VI", "VM", "VR", "",   "RF"};

int Code(const std::string& mnemonic)
{
    for (int i = 0; i < kLegTypeCount; ++i)
        if (mnemonic == kMnemonics[i])
            return i;
    // A misspelt mnemonic in an expected list becomes -1, which Offered never returns, so the
    // comparison fails instead of passing unnoticed.
    return -1;
}

std::set<int> Codes(const std::string& list)
{
    std::set<int> codes;
    std::istringstream in(list);
    std::string m;
    while (in >> m)
        codes.insert(Code(m));
    return codes;
}

// Codes 17 and 23 are left out because no mnemonic can name them in an expected list. The sequence
// test therefore says nothing about those two entries.
std::set<int> Offered(const CLegOfferTable& t)
{
    std::set<int> codes;
    for (int i = 0; i < kLegTypeCount; ++i)
        if (t[static_cast<std::size_t>(i)] && i != 17 && i != 23)
            codes.insert(i);
    return codes;
}
}  // namespace

// The "still offered" column of the sequence table, for every predecessor.
TEST(LegSequenceRules, StillOfferedAfterEveryPredecessor)
{
    const std::string all = "AF CA CD CF CI CR DF FA FC FD FM HA HF HM IF PI TF VA VD VI VM VR RF";
    // The full list without IF, shared by the predecessors CF, IF, TF and RF.
    const std::string allButIf = "AF CA CD CF CI CR DF FA FC FD FM HA HF HM PI TF VA VD VI VM VR RF";
    struct Case {
        const char* previous;
        std::string offered;
    } cases[] = {
        {"AF", "AF CA CD CF CI CR DF FA FC FD FM HA HF HM VA VD VI VM VR RF"},
        {"CA", "AF CA CD CF CI CR DF FA FC FD FM IF VA VD VI VM VR"},
        {"CD", "AF CA CD CF CI CR DF FA FC FD FM IF VA VD VI VM VR"},
        {"CR", "AF CA CD CF CI CR DF FA FC FD FM IF VA VD VI VM VR"},
        {"CF", allButIf},
        {"IF", allButIf},
        {"TF", allButIf},
        {"RF", allButIf},
        {"CI", "AF CF FA FC FD FM IF"},
        {"DF", "AF CA CD CF CI CR DF FA FC FD FM HA HF HM PI TF VA VD VI VM VR"},
        {"FA", "AF CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"FM", "AF CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"VD", "AF CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"FC", "AF CA CD CF CI CR VA VD VI VM VR"},
        {"FD", "AF CA CD CF CI CR DF VA VD VI VM VR"},
        {"HA", "AF CD CF CI CR DF FA FC FD FM TF VA VD VI VM VR RF"},
        {"HF", "AF CD CF CI CR DF FA FC FD FM TF VA VD VI VM VR RF"},
        {"HM", "AF CD CF CI CR DF FA FC FD FM TF VA VD VI VM VR RF"},
        {"PI", "AF CF"},
        {"VA", "CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"VM", "CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"VR", "CA CD CF CI CR DF FA FC FD FM VA VD VI VM VR"},
        {"VI", "AF CF FA FC FD FM"},
    };
    for (const Case& c : cases) {
        CLegOfferTable t;
        // The rules only withdraw, so each case starts with everything offered. After PI (code 15)
        // the entries left are 0 and 3, which is "AF CF".
        t.fill(1);
        ApplySequenceRules(t, Code(c.previous));
        EXPECT_EQ(Offered(t), Codes(c.offered)) << "after " << c.previous;
    }
    // Unused and out-of-range codes withdraw nothing; rules never offer again.
    for (int previous : {17, 23, 25, 255}) {
        // 17 and 23 are the unused codes, 25 is the first past the end, and 255 is the largest
        // value of one byte.
        CLegOfferTable t;
        t.fill(1);
        ApplySequenceRules(t, previous);
        EXPECT_EQ(Offered(t), Codes(all)) << previous;
    }
    // All entries start at zero. A rule that wrote 1 for a permitted type, instead of leaving the
    // entry alone, would show up here.
    CLegOfferTable none{};
    ApplySequenceRules(none, L::TF);
    EXPECT_TRUE(Offered(none).empty());
}

TEST(LegTypeTable, ButtonsTemplatesAndDefaults)
{
    struct Case {
        // Button ids follow the code as 1027 + code up to VR (22, 1049). Code 23 takes no id, so
        // RF (24) has 1050, not 1051, and the code can't be had by subtraction alone.
        int code, button, templ;
    } cases[] = {{L::AF, 1027, 347}, {L::CA, 1028, 353}, {L::CF, 1030, 351}, {L::DF, 1033, 367},
                 {L::FC, 1035, 358}, {L::HA, 1038, 350}, {L::IF, 1041, 342}, {L::PI, 1042, 345},
                 {L::TF, 1043, 365}, {L::VA, 1045, 362}, {L::VR, 1049, 360}, {L::RF, 1050, 366}};
    for (const Case& c : cases) {
        EXPECT_EQ(LegTypeForButton(c.button), c.code);
        EXPECT_EQ(LegTemplateForType(c.code), c.templ);
    }
    // An unused code and one past the table both fall back to 342, the template of IF.
    EXPECT_EQ(LegTemplateForType(17), 342);
    EXPECT_EQ(LegTemplateForType(99), 342);
    // 1044 is where code 17 would fall, and an id without a leg type gives -1.
    EXPECT_EQ(LegTypeForButton(1044), -1);
    int buttons = 0;
    for (int code = 0; code < kLegTypeCount; ++code)
        buttons += LegTypeInfo(code).buttonId != 0;
    EXPECT_EQ(buttons, 23);

    CPilotSSALegObject leg;
    // Starts from left (8) so that the right turn (16) set by PI is seen to replace a value
    // already there.
    leg.turnDirection = 8;
    ApplyLegTypeDefaults(leg, L::PI);
    EXPECT_EQ(leg.legType, L::PI);
    EXPECT_EQ(leg.turnDirection, 16);
    EXPECT_DOUBLE_EQ(leg.distance, 10.0);
    // Back to left, since PI left 16 behind and the next check needs a value it can recognise as
    // untouched.
    leg.turnDirection = 8;
    ApplyLegTypeDefaults(leg, L::FC);  // type only: the turn stays
    EXPECT_EQ(leg.turnDirection, 8);
    ApplyLegTypeDefaults(leg, L::HA);
    EXPECT_EQ(leg.altConstraint, 3);
    EXPECT_EQ(leg.turnDirection, 16);
    // The turn is 16 from HA at this point, so 0 shows that CF clears it.
    ApplyLegTypeDefaults(leg, L::CF);
    EXPECT_EQ(leg.turnDirection, 0);
}

TEST(LegTypeTable, ListTexts)
{
    EXPECT_EQ(LegTypeName(0), "DME Arc");
    EXPECT_EQ(LegTypeName(14), "Initial");
    // The three kinds of missing name differ: "-" for 17, two spaces for 23, and an empty string
    // past the end.
    EXPECT_EQ(LegTypeName(17), "-");
    EXPECT_EQ(LegTypeName(23), "  ");
    EXPECT_EQ(LegTypeName(24), "Constant Radius Arc");
    EXPECT_EQ(LegTypeName(25), "");

    EXPECT_EQ(AltConstraintText(0), "  ");
    EXPECT_EQ(AltConstraintText(5), "At/Below");
    EXPECT_EQ(AltConstraintText(2), "");

    // The first check relies on a new leg having altitude 1 marked as feet, as the flag isn't set
    // here.
    CPilotSSALegObject leg;
    leg.altConstraint = 1;
    leg.altitude1 = 3000;
    EXPECT_EQ(LegAltitudeText(leg), "3000");
    // With the flag at 0 the number is already a flight level: 180 gives FL180, with no division
    // by 100.
    leg.altitude1InFeet = 0;
    leg.altitude1 = 180;
    EXPECT_EQ(LegAltitudeText(leg), "FL180");
    // Constraint 6 shows both altitudes, each written by its own unit flag, so a flight level and
    // feet can stand side by side.
    leg.altConstraint = 6;
    leg.altitude2 = 150;
    leg.altitude2InFeet = 0;
    EXPECT_EQ(LegAltitudeText(leg), "FL180 - FL150");
    leg.altitude2 = 9000;
    // 0x40 counts as feet, so the flag must not be compared with 1.
    leg.altitude2InFeet = 0x40;
    EXPECT_EQ(LegAltitudeText(leg), "FL180 - 9000");
    // Both altitudes are still set here; constraint 0 alone makes the text empty.
    leg.altConstraint = 0;
    EXPECT_EQ(LegAltitudeText(leg), "");
}

// The leg list's path texts.
TEST(LegTypeTable, PathTexts)
{
    // Radians per degree, as a leg's course is held in radians. It differs from pi/180 by about
    // 1e-12, far too little to change the two decimals printed.
    const double rad = 0.017453292520882225;
    struct Case {
        int type;
        double course;
        int turn;
        int unit;
        double hold;
        const char* text;
    } cases[] = {
        {L::CF, 90.0 * rad, 0, 0, 0.0, "Crs 90.00\xC2\xB0"},
        {L::VA, 270.0 * rad, 0, 0, 0.0, "Hdg 270.00\xC2\xB0"},
        {L::HF, 180.0 * rad, 16, 32, 1.5, "Crs 180.00\xC2\xB0 1.5 min"},
        {L::HM, 180.0 * rad, 16, 0, 4.0, "Crs 180.00\xC2\xB0 4.0 nm"},
        {L::TF, 0.0, 0, 0, 0.0, ""},
    };
    for (const Case& c : cases) {
        CPilotSSALegObject leg;
        leg.legType = static_cast<std::uint8_t>(c.type);
        leg.course = c.course;
        leg.turnDirection = static_cast<std::uint8_t>(c.turn);
        // Unit 32 prints the hold length in minutes and 0 in nautical miles; the turn doesn't
        // appear in a hold's text.
        leg.holdLengthUnit = c.unit;
        leg.holdLength = c.hold;
        EXPECT_EQ(FormatLegCourseText(leg), c.text) << c.type;
    }
    CPilotSSALegObject rf;
    rf.legType = L::RF;
    // Unlike the course, the radial is already in degrees: 5.25 prints as 5.25.
    rf.radial = 5.25;
    rf.turnDirection = 8;
    EXPECT_EQ(FormatLegCourseText(rf), "Arc 5.25\xC2\xB0 Left");
    rf.turnDirection = 16;
    EXPECT_EQ(FormatLegCourseText(rf), "Arc 5.25\xC2\xB0 Right");
}

TEST(LegTypeTable, LegInputFields)
{
    using F = SLegInputFields;
    const F af = LegInputFields(L::AF);
    EXPECT_TRUE(af.navaid);
    EXPECT_STREQ(af.radialLabel, "Radial");
    EXPECT_STREQ(af.distanceLabel, "Arc Radius");
    EXPECT_EQ(af.turn, F::turnRequired);
    EXPECT_FALSE(af.fix);
    const F tf = LegInputFields(L::TF);
    EXPECT_TRUE(tf.fromFix);
    EXPECT_STREQ(tf.fixLabel, "To Fix");
    EXPECT_TRUE(tf.rnp);
    const F ca = LegInputFields(L::CA);
    EXPECT_EQ(ca.altitude, F::altitudeFixed);
    EXPECT_STREQ(ca.courseLabel, "Course");
    const F initial = LegInputFields(L::IF);
    EXPECT_EQ(initial.turn, F::turnHidden);
    // A null label means the leg type has no such field, so callers must test it before using the
    // text.
    EXPECT_EQ(initial.courseLabel, nullptr);
    const F rf = LegInputFields(L::RF);
    EXPECT_TRUE(rf.arcCenter && rf.distanceComputed);
    EXPECT_STREQ(LegInputFields(L::VR).courseLabel, "Heading");
    EXPECT_STREQ(LegInputFields(L::FC).courseLabel, "From");
    EXPECT_TRUE(LegInputFields(L::HM).hold);
    // Counting over all codes also catches a type that wrongly asks for a turn, which checks of
    // single types would miss.
    int required = 0;
    for (int code = 0; code < kLegTypeCount; ++code)
        required += LegNeedsTurnDirection(code);
    EXPECT_EQ(required, 6);  // AF HA HF HM PI RF
}
