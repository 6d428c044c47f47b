/*
 * Checks the in-memory side of procedures: single legs and the SID, STAR and approach data that
 * own them. Objects are filled by hand and compared field by field, so no database set or file is
 * needed. The leg tests set a type and read back predicates or a course text. The data tests build
 * transitions and missed approaches as owning lists, then copy them or renumber the keys inside
 * them and look at the legs again.
 */
#include <gtest/gtest.h>

#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "foundation/Pi.h"
#include "support/TestEnv.h"

namespace {
using L = CPilotSSALegObject;
}  // namespace

TEST(PilotLegObject, Defaults)
{
    const CPilotSSALegObject leg;
    EXPECT_EQ(leg.legType, L::AF);
    EXPECT_EQ(leg.altitude1, 0xFFFF);
    EXPECT_EQ(leg.altitude2, 0xFFFF);
    EXPECT_EQ(leg.altitude1InFeet, 0x80);
    EXPECT_EQ(leg.altitude2InFeet, 0x40);
    EXPECT_EQ(leg.speed, 0);
    EXPECT_TRUE(leg.fixKey.IsNull(0) && leg.navaidKey.IsNull(0) && leg.fromFixKey.IsNull(0) &&
                leg.arcCenterKey.IsNull(0));
    const CPilotApproachLegObject appr;
    EXPECT_EQ(appr.legType, L::CD);
    EXPECT_EQ(appr.fafKind, 4);
    EXPECT_EQ(appr.eoaKind, 0);
    EXPECT_EQ(appr.fixRole, 0);
}

TEST(PilotLegObject, PredicatesByLegType)
{
    const char* ends = "CF DF IF TF RF";
    // The loop runs over the whole range 0 to 24, not only the named types, so a type in none of
    // the three lists is tested as well. HM, for instance, must answer false to all three
    // predicates.
    for (int type = 0; type <= 24; ++type) {
        CPilotSSALegObject leg;
        leg.legType = static_cast<std::uint8_t>(type);
        const bool atFix = type == L::CF || type == L::DF || type == L::IF || type == L::TF || type == L::RF;
        const bool without = type == L::AF || type == L::CA || type == L::CD || type == L::CR ||
                             type == L::FA || type == L::FC || type == L::FD || type == L::FM ||
                             type == L::VA || type == L::VD || type == L::VM || type == L::VR;
        const bool intercept = type == L::CI || type == L::PI || type == L::VI;
        // The expected answer comes from atFix alone; the ends text is only printed when the check
        // fails.
        EXPECT_EQ(leg.EndsAtFix(), atFix) << type << ends;
        EXPECT_EQ(leg.EndsWithoutFix(), without) << type;
        EXPECT_EQ(leg.EndsInIntercept(), intercept) << type;
    }
}

TEST(PilotLegObject, CourseTexts)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    // Course is in radians and may be negative: -kPi / 2 must come out as 270.00, not -90.00. Unit
    // 32 prints as min and 0 as nm, while 7 leaves the number with a trailing blank and no unit.
    // An AF leg turns its radial from radians into degrees (kPi / 2 gives 90.00), but an RF leg
    // prints the same field unconverted, so 2.5 stays 2.50. Both arc types give an empty text
    // unless the turn is 8 (Left) or 16 (Right).
    struct Case {
        int type;
        double course, radial, hold;
        int unit;
        int turn;
        const char* text;
    } cases[] = {
        {L::CF, -kPi / 2, 0, 0, 0, 0, "Crs 270.00\xC2\xB0"},
        {L::CF, 0.0, 0, 0, 0, 0, "Crs 0.00\xC2\xB0"},
        {L::VA, kPi / 2, 0, 0, 0, 0, "Hdg 90.00\xC2\xB0"},
        {L::HF, kPi, 0, 1.5, 32, 0, "Crs 180.00\xC2\xB0 1.5 min"},
        {L::HM, kPi, 0, 10, 0, 0, "Crs 180.00\xC2\xB0 10.0 nm"},
        {L::HA, kPi, 0, 10, 7, 0, "Crs 180.00\xC2\xB0 10.0 "},
        {L::AF, 0, kPi / 2, 0, 0, 8, "Arc 90.00\xC2\xB0 Left"},
        {L::AF, 0, kPi / 2, 0, 0, 16, "Arc 90.00\xC2\xB0 Right"},
        {L::AF, 0, kPi / 2, 0, 0, 0, ""},
        {L::RF, 0, 2.5, 0, 0, 16, "Arc 2.50\xC2\xB0 Right"},
        {L::RF, 0, 2.5, 0, 0, 0, ""},
        {L::TF, 1.0, 0, 0, 0, 0, ""},
        {17, 1.0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        CPilotSSALegObject leg;
        leg.legType = static_cast<std::uint8_t>(c.type);
        leg.course = c.course;
        leg.radial = c.radial;
        leg.holdLength = c.hold;
        leg.holdLengthUnit = c.unit;
        leg.turnDirection = static_cast<std::uint8_t>(c.turn);
        EXPECT_EQ(FormatLegCourseText(leg), c.text) << c.type;
    }
}

// Two transitions with three legs each give the copy a nested structure, so it has to duplicate
// the transitions as well as the legs inside them. Different leg addresses in source and copy
// prove that nothing is shared.
TEST(PilotProcedureData, CopyMakesIndependentLegsAndTransitions)
{
    CPilotSidStarData sid;
    sid.ident = "SUMMA1";
    for (const char* rwy : {"16L", "34R"}) {
        auto t = std::make_unique<CPilotSSATrans>();
        t->ident = rwy;
        for (int i = 0; i < 3; ++i)
            t->legs.push_back(std::make_unique<CPilotSSALegObject>());
        sid.runwayTransitions.push_back(std::move(t));
    }
    auto copy = std::make_unique<CPilotSidStarData>();
    copy->Copy(sid);
    {
        // This second copy dies at the end of the block. If it shared legs with its source, the
        // checks below would run on legs already freed.
        CPilotSidStarData gone;
        gone.Copy(sid);
    }
    ASSERT_EQ(copy->runwayTransitions.size(), 2u);
    EXPECT_EQ(copy->runwayTransitions[1]->ident, "34R");
    EXPECT_EQ(copy->runwayTransitions[0]->legs.size(), 3u);
    EXPECT_NE(copy->runwayTransitions[0]->legs[0].get(), sid.runwayTransitions[0]->legs[0].get());
    // Copying an object onto itself must keep its contents. An implementation that cleared its
    // lists before reading the source would leave 0 transitions here instead of 2.
    copy->Copy(*copy);
    EXPECT_EQ(copy->runwayTransitions.size(), 2u);

    CPilotApproachData appr;
    EXPECT_EQ(appr.approachType, 0);
    EXPECT_TRUE(appr.facilityKey.IsNull(0));
    EXPECT_TRUE(appr.runwayIdent.empty() && appr.legs.empty() && appr.missedApproaches.empty() &&
                appr.approachTransitions.empty());
    auto missed = std::make_unique<CPilotSSATrans>();
    // The list holds pointers to the base leg class, but this leg is the derived approach leg.
    // Copy has to create the same class again, or fixRole, eoaKind and pointName would be cut off.
    auto leg = std::make_unique<CPilotApproachLegObject>();
    leg->fixRole = 3;
    leg->eoaKind = 1;
    leg->pointName = "RW27";
    missed->legs.push_back(std::move(leg));
    appr.missedApproaches.push_back(std::move(missed));
    CPilotApproachData apprCopy;
    apprCopy.Copy(appr);
    const auto* copied =
        dynamic_cast<const CPilotApproachLegObject*>(apprCopy.missedApproaches[0]->legs[0].get());
    // The cast gives null when the copy is only a base leg, so the test has to stop here before it
    // reads through the pointer.
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->fixRole, 3);
    EXPECT_EQ(copied->pointName, "RW27");
}

TEST(PilotProcedureData, NewPilotRecordShiftsKeysInEveryList)
{
    // Part 1 of a key is the record number, so this key announces a new record 2. Pilot keys at
    // record 2 or above must move up by one, and those below must stay.
    const CVkrDatabaseKey newKey(4, 2, -1, -1, -1, CVkrDatabaseKey::kindPilot);
    CPilotApproachData appr;
    const auto leg = [](int type, int record) {
        auto l = std::make_unique<CPilotApproachLegObject>();
        l->legType = static_cast<std::uint8_t>(type);
        l->fixKey = CVkrDatabaseKey(4, record, -1, -1, -1, CVkrDatabaseKey::kindPilot);
        l->navaidKey = CVkrDatabaseKey(4, record, -1, -1, -1, CVkrDatabaseKey::kindPilot);
        // The from-fix lies one record above the other two keys, so one leg can test both sides of
        // the limit: with record 1 the fix stays at 1 while the from-fix goes from 2 to 3.
        l->fromFixKey = CVkrDatabaseKey(4, record + 1, -1, -1, -1, CVkrDatabaseKey::kindPilot);
        return l;
    };
    appr.legs.push_back(leg(L::TF, 2));
    appr.legs.push_back(leg(L::TF, 1));
    appr.legs.push_back(leg(L::CD, 5));
    // Two entries in each list show whether the shift goes through the whole list. One that
    // stopped after the first transition would leave the second at 3 instead of 4.
    for (int t = 0; t < 2; ++t) {
        auto trans = std::make_unique<CPilotSSATrans>();
        trans->legs.push_back(leg(L::FD, 3));
        appr.approachTransitions.push_back(std::move(trans));
        auto missed = std::make_unique<CPilotSSATrans>();
        missed->legs.push_back(leg(L::IF, 9));
        appr.missedApproaches.push_back(std::move(missed));
    }
    // A new pilot record must not renumber a navigation key. The fix key of this leg therefore
    // stays at 5, while the navaid key of the same leg goes from 5 to 6.
    appr.legs.back()->fixKey.m_nKind = CVkrDatabaseKey::kindNavigation;
    appr.facilityKey = CVkrDatabaseKey(4, 7, -1, -1, -1, CVkrDatabaseKey::kindPilot);
    appr.ShiftKeysAfterNewRecord(newKey);
    EXPECT_EQ(appr.legs[0]->fixKey.m_nPart[1], 3);
    EXPECT_EQ(appr.legs[1]->fixKey.m_nPart[1], 1);
    EXPECT_EQ(appr.legs[2]->navaidKey.m_nPart[1], 6);
    EXPECT_EQ(appr.legs[2]->fixKey.m_nPart[1], 5);  // CD uses no fix
    // The from-fix of every leg: 3, 2 and 6 before.
    EXPECT_EQ(appr.legs[0]->fromFixKey.m_nPart[1], 4);
    EXPECT_EQ(appr.legs[1]->fromFixKey.m_nPart[1], 3);
    EXPECT_EQ(appr.legs[2]->fromFixKey.m_nPart[1], 7);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(appr.approachTransitions[t]->legs[0]->fixKey.m_nPart[1], 4);
        EXPECT_EQ(appr.approachTransitions[t]->legs[0]->navaidKey.m_nPart[1], 4);
        EXPECT_EQ(appr.missedApproaches[t]->legs[0]->fixKey.m_nPart[1], 10);
        EXPECT_EQ(appr.missedApproaches[t]->legs[0]->fromFixKey.m_nPart[1], 11);
    }
    // The facility key belongs to the approach itself and not to a leg, so it has to be shifted
    // separately: 7 becomes 8.
    EXPECT_EQ(appr.facilityKey.m_nPart[1], 8);
}
