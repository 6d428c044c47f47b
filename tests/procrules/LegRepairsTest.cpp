/*
 * Tests how a leg is adjusted when its neighbour changes: after an insert or delete, the leg that
 * follows gets a type and a from-fix that suit the leg now before it. The plain repairs serve any
 * leg; the approach versions also take account of tier, course and position. Each test builds
 * loose legs, applies one repair and reads the following leg, which is changed in place.
 */
#include <gtest/gtest.h>

#include "DATABASE/PROCEDURES/LegRepairs.h"

namespace {
using L = CPilotSSALegObject;

CVkrDatabaseKey Key(int index)
{
    return CVkrDatabaseKey(5, index, -1, -1, -1, CVkrDatabaseKey::kindPilot);
}

// A negative fix leaves the fix key as constructed, so the leg has no fix of its own. The course
// is in radians.
L Leg(int type, int fix = -1, double course = 0.0)
{
    L leg;
    leg.legType = static_cast<std::uint8_t>(type);
    if (fix >= 0)
        leg.fixKey = Key(fix);
    leg.course = course;
    return leg;
}
}  // namespace

TEST(LegRepairs, AfterInsert)
{
    struct Case {
        int newType, followingType;
        int expectType;
        bool fromNewFix;
    } cases[] = {
        {L::DF, L::TF, L::TF, true},   // DF before TF: from-fix is the DF's fix
        {L::CA, L::TF, L::DF, false},  // ends without a fix
        {L::CI, L::TF, L::IF, false},  // intercept: stays an IF afterwards
        {L::CF, L::IF, L::TF, true},  {L::VA, L::IF, L::DF, false},
        {L::VI, L::IF, L::IF, false}, {L::CF, L::CF, L::CF, false},
    };
    for (const Case& c : cases) {
        const L newLeg = Leg(c.newType, 7);
        L following = Leg(c.followingType, 9);
        // Starts from a different key, so Key(7) afterwards can only have come from the repair.
        // The new leg carries Key(7) in every row, even for types that do not end at a fix.
        following.fromFixKey = Key(1);
        RepairLegAfterInsert(newLeg, following);
        EXPECT_EQ(following.legType, c.expectType) << c.newType << " before " << c.followingType;
        EXPECT_EQ(following.fromFixKey == Key(7), c.fromNewFix) << c.newType << " before " << c.followingType;
    }
}

// The three context values are tier B, the course to use and whether it is magnetic. An initial
// fix that gains a leg before it becomes a CF with that course in tier B, and a TF from the new
// fix in tier C. Flag 0x40 marks a true course and is absent for a magnetic one.
TEST(LegRepairs, ApproachInsertJoinsAnInitialFix)
{
    const L newLeg = Leg(L::TF, 7);
    L tierB = Leg(L::IF, 9);
    RepairApproachLegAfterInsert(newLeg, tierB, {true, 1.25, false});
    EXPECT_EQ(tierB.legType, L::CF);
    EXPECT_DOUBLE_EQ(tierB.course, 1.25);
    EXPECT_EQ(tierB.trueCourse, 0x40);
    EXPECT_EQ(tierB.fromFixKey, Key(7));

    L magnetic = Leg(L::IF, 9);
    RepairApproachLegAfterInsert(newLeg, magnetic, {true, 1.25, true});
    EXPECT_EQ(magnetic.trueCourse, 0);

    L tierC = Leg(L::IF, 9);
    RepairApproachLegAfterInsert(newLeg, tierC, {false, 1.25, false});
    EXPECT_EQ(tierC.legType, L::TF);
    EXPECT_EQ(tierC.fromFixKey, Key(7));

    L intercept = Leg(L::TF, 9);
    RepairApproachLegAfterInsert(Leg(L::CI), intercept, {false, 0, false});
    EXPECT_EQ(intercept.legType, L::IF);
}

// With no leg before, the following leg becomes an IF. After a leg without a fix a TF turns into a
// DF, and after an intercept into a CF that takes over the intercept's course. Its own course
// starts at 0, so 0.75 must come from the leg before.
TEST(LegRepairs, AfterDelete)
{
    const L atFix = Leg(L::TF, 3);
    const L noFix = Leg(L::CA);
    const L intercept = Leg(L::CI, -1, 0.75);
    struct Case {
        const L* previous;
        int followingType;
        int expectType;
        bool fromPrevious;
        double course;
    } cases[] = {
        {nullptr, L::TF, L::IF, false, 0.0},     {nullptr, L::RF, L::IF, false, 0.0},
        {&atFix, L::TF, L::TF, true, 0.0},       {&noFix, L::TF, L::DF, false, 0.0},
        {&intercept, L::TF, L::CF, false, 0.75}, {&noFix, L::CF, L::CF, false, 0.0},
    };
    for (const Case& c : cases) {
        L following = Leg(c.followingType, 9);
        RepairLegAfterDelete(c.previous, following);
        EXPECT_EQ(following.legType, c.expectType);
        EXPECT_EQ(following.fromFixKey == Key(3), c.fromPrevious);
        EXPECT_DOUBLE_EQ(following.course, c.course);
    }
}

// With the last argument true the leg becomes an IF even though a leg before is passed. With
// false, an IF joins that leg as a TF, but stays an IF when there is none.
TEST(LegRepairs, ApproachDelete)
{
    const L atFix = Leg(L::TF, 3);
    L first = Leg(L::TF, 9);
    RepairApproachLegAfterDelete(&atFix, first, true);
    EXPECT_EQ(first.legType, L::IF);

    L initial = Leg(L::IF, 9);
    RepairApproachLegAfterDelete(&atFix, initial, false);
    EXPECT_EQ(initial.legType, L::TF);
    EXPECT_EQ(initial.fromFixKey, Key(3));

    L initial2 = Leg(L::IF, 9);
    RepairApproachLegAfterDelete(nullptr, initial2, false);
    EXPECT_EQ(initial2.legType, L::IF);

    const L intercept = Leg(L::CI, -1, 0.5);
    L track = Leg(L::TF, 9);
    RepairApproachLegAfterDelete(&intercept, track, false);
    EXPECT_EQ(track.legType, L::CF);
    EXPECT_DOUBLE_EQ(track.course, 0.5);
}

// The fix of the leg before comes first; its navaid is used when it has no fix.
TEST(LegRepairs, FromFixOfTheLegBefore)
{
    L leg = Leg(L::TF, 9);
    L before = Leg(L::CF, 4);
    SetFromFixFromLeg(leg, before);
    EXPECT_EQ(leg.fromFixKey, Key(4));
    L navaidOnly = Leg(L::CD);
    navaidOnly.navaidKey = Key(6);
    SetFromFixFromLeg(leg, navaidOnly);
    EXPECT_EQ(leg.fromFixKey, Key(6));
}
