/*
 * Tests the rules for editing an approach: the path angle from FAF to EOA, altitudes and their
 * constraints, placing of fixes, RF arc checks, leg and approach type lists, and acceptance.
 * Fixture tests mostly add legs to an approach, build a CApproachRules over it and the point
 * table, make an entry, then read the legs, the returned status and the recorded message boxes.
 * The rules write straight into the approach, so a second rules object over it starts from what
 * the first one left. The constructor's two flags choose tier B or C, and magnetic or true
 * courses.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <utility>

#include "DATABASE/PROCEDURES/ApproachRules.h"
#include "foundation/Geodesy.h"
#include "support/ScriptedMessageBox.h"

namespace {
using L = CPilotSSALegObject;
using A = CPilotApproachLegObject;
constexpr double kA = 6378137.0;  // WGS-84 equator: metres = kA * longitude difference
constexpr double kRad = 0.017453292520882225;
// 3 * 1852 m, which is 18228.35 ft: the horizontal run behind the angle and altitude figures
// below.
constexpr double kThreeNm = 5556.0;

// The index becomes the second key part, the one CFixedPoints looks points up by. An index that
// was never added still gives a non-null key, but one without a position.
CVkrDatabaseKey Key(int index)
{
    return CVkrDatabaseKey(2, index, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
}

// Points by key index, with elevations, identifiers and one variation for all.
class CFixedPoints : public IPointLookup {
public:
    // Adding an index a second time replaces the earlier point.
    void Add(int index, double lat, double lon, const std::string& id = "", int elevation = 0)
    {
        m_points[index] = {lat, lon, id, elevation};
    }
    // On failure, for a null key or an index never added, lat and lon keep the values the caller
    // had in them.
    bool GetPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const override
    {
        auto it = m_points.find(key.m_nPart[1]);
        if (key.IsNull(0) || it == m_points.end())
            return false;
        lat = it->second.lat;
        lon = it->second.lon;
        return true;
    }
    // Every non-null key gets the same variation, in radians, whether or not it has a point. The
    // lookup fails until a test sets hasVariation.
    bool GetMagVar(const CVkrDatabaseKey& key, double& value) const override
    {
        if (!hasVariation || key.IsNull(0))
            return false;
        value = variation;
        return true;
    }
    // An unknown index writes 0 and returns false, so the return value is what tells it from a
    // point at 0 ft.
    bool GetElevation(const CVkrDatabaseKey& key, std::int32_t& feet) const override
    {
        auto it = m_points.find(key.m_nPart[1]);
        feet = it == m_points.end() ? 0 : it->second.elevation;
        return it != m_points.end();
    }
    std::string GetIdent(const CVkrDatabaseKey& key) const override
    {
        auto it = m_points.find(key.m_nPart[1]);
        return it == m_points.end() ? "" : it->second.id;
    }
    bool hasVariation = false;
    double variation = 0.0;

private:
    struct P {
        double lat, lon;
        std::string id;
        int elevation;
    };
    std::map<int, P> m_points;
};

// The approach owns the new leg. The returned pointer survives growth of the list, since only the
// owning pointers move, but it dangles once the leg is removed. A negative fix leaves the key as
// constructed, and 0xFFFF stands for no altitude.
A* AddLeg(CPilotApproachData& appr, int type, int role, int fix, int constraint = 0, int altitude = 0xFFFF)
{
    auto leg = std::make_unique<A>();
    A* p = leg.get();
    p->legType = static_cast<std::uint8_t>(type);
    p->fixRole = static_cast<std::uint8_t>(role);
    if (fix >= 0)
        p->fixKey = Key(fix);
    p->altConstraint = static_cast<std::uint8_t>(constraint);
    p->altitude1 = altitude;
    appr.legs.push_back(std::move(leg));
    return p;
}

// FAF (key 1) at 0/0, runway 27 threshold (key 2) 3 nm east on the equator, elevation 1000 ft.
struct Fixture : ::testing::Test {
    // Provides the airport, runway and facility that Accept asks for, so a test can take them away
    // one at a time. Key 9 has no point because the airport only needs a non-null key here.
    void SetUp() override
    {
        points.Add(1, 0.0, 0.0, "FAFIX");
        points.Add(2, 0.0, kThreeNm / kA, "RW27", 1000);
        appr.airportKey = Key(9);
        appr.runwayKey = Key(2);
        appr.runwayIdent = "27";
        appr.facilityKey = Key(1);
        appr.approachType = 4;
    }
    // The FAF leg must come first: it is the start from which the leg to the runway gets its
    // course and distance. Constraint codes used in these tests are 0 for none, 1 for at and 3 for
    // at or above.
    void FafAndEoa(int fafConstraint, int fafAlt, int eoaConstraint, int eoaAlt)
    {
        faf = AddLeg(appr, L::IF, A::roleFAF, 1, fafConstraint, fafAlt);
        eoa = AddLeg(appr, L::CF, A::roleEOA, 2, eoaConstraint, eoaAlt);
    }
    CFixedPoints points;
    CPilotApproachData appr;
    // Both stay null until FafAndEoa or the test assigns them. They only point into appr.legs and
    // own nothing.
    A* faf = nullptr;
    A* eoa = nullptr;
    // Collects the message boxes raised by the rules. Boxes pile up over a whole test, so tests
    // either look at the last one, count from the start or clear the list first.
    CScriptedMessageBox boxes;
};
using ApproachRules = Fixture;
}  // namespace

// The angle comes from the height lost over the distance: 1000 ft over 18228.35 ft is 0.0548 rad,
// or 3.14 degrees. A descent is stored as a negative angle but shown without a sign. Both tiers
// must give the same result.
TEST_F(ApproachRules, FpaFromTheAltitudes)
{
    FafAndEoa(1, 2000, 1, 1000);
    for (bool tierB : {true, false}) {
        CApproachRules rules(appr, points, tierB, false);
        EXPECT_NEAR(rules.GetFafToEoaDistance(), kThreeNm, 1e-6);
        const auto text = rules.ComputeFpa();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, "3.14");
        // atan2(-1000 ft, 18228.35 ft)
        EXPECT_NEAR(eoa->verticalAngle, -0.0548042, 1e-6);
        EXPECT_EQ(eoa->hasVerticalAngle, 1);
        // No text at all is a different answer from the empty text expected below, where the EOA
        // altitude is missing.
        EXPECT_FALSE(rules.ComputeFpa(true, false).has_value());
    }
    eoa->altitude1 = 0xFFFF;
    CApproachRules rules(appr, points, true, false);
    EXPECT_EQ(rules.ComputeFpa().value(), "");
}

// The stored sign is turned round for display: descents appear plain and climbs in brackets.
// Stepdown names are padded to two whole digits with one decimal. 12.25 is an exact tie in binary
// and comes out as 12.2, so a change to rounding half up would break this row.
TEST_F(ApproachRules, FpaTexts)
{
    EXPECT_EQ(CApproachRules::FormatFpaText(-3.0 * kRad), "3.00");
    EXPECT_EQ(CApproachRules::FormatFpaText(3.0 * kRad), "(3.00)");
    EXPECT_EQ(CApproachRules::FormatFpaText(0.0), "0.00");
    EXPECT_EQ(CApproachRules::StepdownName(3.5), "+03.5");
    EXPECT_EQ(CApproachRules::StepdownName(12.25), "+12.2");
}

// The limits are inclusive and differ by direction: 45 degrees down, 15 degrees up. A climb may be
// typed with a minus or in brackets. The minus form is rewritten, as -15 to (15.00), while a plain
// or bracketed entry stays as typed.
TEST_F(ApproachRules, FpaEntryRange)
{
    FafAndEoa(1, 2000, 1, 1000);
    struct Case {
        const char* text;
        bool taken;
        const char* shown;
    } cases[] = {{"-3", true, "(3.00)"}, {"46", false, ""},      {"(16)", false, ""},
                 {"45", true, "45"},     {"(15)", true, "(15)"}, {"-15", true, "(15.00)"}};
    for (const Case& c : cases) {
        CApproachRules rules(appr, points, false, false);
        // Without clearing, the box from "46" would still be there for "(16)" and the count of one
        // would fail.
        boxes.Clear();
        const auto r = rules.ApplyFpaEntry(c.text);
        EXPECT_EQ(r.status == CApproachRules::SFpaEntry::taken, c.taken) << c.text;
        EXPECT_EQ(r.shownText, c.shown) << c.text;
        if (!c.taken) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, "Angle entered is too steep.");
            EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
        }
    }
}

// tan(3 deg) * 5556 m / 0.3048 = 955.31 ft
TEST_F(ApproachRules, TypedAngleMovesTheUnconstrainedFix)
{
    FafAndEoa(0, 0xFFFF, 1, 1000);
    CApproachRules rules(appr, points, false, false);
    EXPECT_EQ(rules.ApplyFpaEntry("3").status, CApproachRules::SFpaEntry::taken);
    EXPECT_EQ(faf->altitude1, 1955);
    EXPECT_EQ(faf->altConstraint, 3);
    EXPECT_EQ(rules.fpaEntered, 1);
    EXPECT_NEAR(eoa->verticalAngle, -3.0 * kRad, 1e-12);

    // The reverse case needs its own approach, since the first one now has altitudes at both ends.
    // 2000 - 955.31 is 1044.69, stored as 1045.
    CPilotApproachData other;
    other.runwayKey = Key(2);
    A* f = AddLeg(other, L::IF, A::roleFAF, 1, 1, 2000);
    A* e = AddLeg(other, L::CF, A::roleEOA, 2, 0, 0xFFFF);
    CApproachRules rules2(other, points, false, false);
    rules2.ApplyFpaEntry("3");
    EXPECT_EQ(e->altitude1, 1045);
    EXPECT_EQ(e->altConstraint, 1);
    EXPECT_EQ(f->altitude1, 2000);

    // The altitudes still hold 2000 and 1045. Constraint 0 alone makes them count as undefined,
    // and with no fixed end there is nothing to work the angle from.
    f->altConstraint = e->altConstraint = 0;
    EXPECT_EQ(rules2.ApplyFpaEntry("3").status, CApproachRules::SFpaEntry::refused);
    EXPECT_EQ(boxes.Boxes().back().text, "FAF Alt and EOA Alt not defined");
}

// With the FAF altitude typed as at or above, the path must pass the FAF at or above it.
TEST_F(ApproachRules, TypedAngleAgainstAnEnteredFafAltitude)
{
    FafAndEoa(3, 2000, 1, 1000);
    // Marks the altitude as typed by the user. The angle is then checked against it, and an
    // accepted angle leaves it at 2000.
    appr.fafAltitudeEntered = 1;
    CApproachRules rules(appr, points, false, false);
    EXPECT_EQ(rules.ApplyFpaEntry("2").status, CApproachRules::SFpaEntry::refused);  // path at 1636 ft
    EXPECT_EQ(boxes.Boxes().back().text, "FPA value inconsistent with FAF alt entered!");
    EXPECT_EQ(rules.ApplyFpaEntry("4").status, CApproachRules::SFpaEntry::taken);  // path at 2274 ft
    EXPECT_EQ(faf->altitude1, 2000);
    EXPECT_EQ(rules.fpaEntered, 1);
}

// Emptying the EOA altitude under a typed angle leaves the FAF altitude alone.
TEST_F(ApproachRules, EmptiedEoaAltitudeDoesNotMoveTheFaf)
{
    FafAndEoa(1, 2000, 1, 1000);
    CApproachRules rules(appr, points, false, false);
    rules.ApplyFpaEntry("3");
    // Read after the angle entry, so that the comparison below measures only the effect of
    // emptying the EOA altitude.
    const int fafAltitude = faf->altitude1;
    // The first argument picks the end: true for the FAF, false for the EOA.
    const auto r = rules.ApplyAltitudeEntry(false, "");
    EXPECT_EQ(r.status, CApproachRules::SAltitudeApply::taken);
    EXPECT_EQ(eoa->altitude1, 0xFFFF);
    EXPECT_EQ(faf->altitude1, fafAltitude);
    // The "?" would show up if no text were returned. An empty text is wanted, so that the shown
    // angle is blanked.
    EXPECT_EQ(r.fpaText.value_or("?"), "");
}

// After an angle is typed it stays fixed, and a new EOA altitude moves the FAF to keep it. Both
// entries have to go through the same rules object, because that object remembers in fpaEntered
// that an angle was typed.
TEST_F(ApproachRules, TypedAngleMovesTheFafWhenTheEoaChanges)
{
    FafAndEoa(1, 2000, 1, 1000);
    CApproachRules rules(appr, points, false, false);
    rules.ApplyFpaEntry("3");
    rules.ApplyAltitudeEntry(false, "1200");
    EXPECT_EQ(eoa->altitude1, 1200);
    EXPECT_EQ(faf->altitude1, 2155);  // 1200 + 955.31, truncated
    EXPECT_EQ(faf->altConstraint, 1);
}

// In tier B the FAF has to stay above the EOA, and either entry is checked against the other end.
// The status also separates malformed text such as F5 (refusedSelect) from a well-formed number
// that is out of range or order (refusedEmpty).
TEST_F(ApproachRules, AltitudeEntries)
{
    FafAndEoa(1, 2500, 1, 1000);
    {
        CApproachRules rules(appr, points, true, false);
        EXPECT_EQ(rules.ApplyAltitudeEntry(false, "3000").status,
                  CApproachRules::SAltitudeApply::refusedEmpty);
        EXPECT_EQ(boxes.Boxes().back().text, "Altitude must be at less than the FAF altitude.");
        // A refused entry leaves the stored altitude as it was.
        EXPECT_EQ(eoa->altitude1, 1000);
        EXPECT_EQ(rules.ApplyAltitudeEntry(true, "900").status, CApproachRules::SAltitudeApply::refusedEmpty);
        EXPECT_EQ(boxes.Boxes().back().text, "Altitude must be at least the EOA altitude.");
        EXPECT_EQ(rules.ApplyAltitudeEntry(true, "F5").status, CApproachRules::SAltitudeApply::refusedSelect);
        EXPECT_EQ(boxes.Boxes().back().text, "Invalid entry!");
        EXPECT_EQ(rules.ApplyAltitudeEntry(true, "64035").status,
                  CApproachRules::SAltitudeApply::refusedEmpty);
        EXPECT_EQ(rules.ApplyAltitudeEntry(true, "FL120").status, CApproachRules::SAltitudeApply::taken);
        // Flight levels are stored as their number with the feet flag at 0, so 120 here means
        // 12000 ft. Code comparing altitudes has to look at altitude1InFeet first.
        EXPECT_EQ(faf->altitude1, 120);
        EXPECT_EQ(faf->altitude1InFeet, 0);
    }
    CApproachRules tierC(appr, points, false, false);
    EXPECT_EQ(tierC.ApplyAltitudeEntry(false, "3000").status, CApproachRules::SAltitudeApply::taken);
    EXPECT_EQ(eoa->altitude1, 3000);
    // The feet flag is the bit 0x80, not 1.
    EXPECT_EQ(eoa->altitude1InFeet, 0x80);
}

// List rows and constraint codes differ. In tier C the FAF row 1 is code 3 and row 2 is code 0,
// while the EOA row 0 is code 1 and row 1 is code 0. Tier B reports row 0 for both ends, whatever
// code is stored.
TEST_F(ApproachRules, ConstraintLists)
{
    FafAndEoa(3, 2000, 0, 1000);
    CApproachRules tierC(appr, points, false, false);
    EXPECT_EQ(tierC.FafConstraintPosition(), 1);
    EXPECT_EQ(tierC.EoaConstraintPosition(), 1);
    CApproachRules tierB(appr, points, true, false);
    EXPECT_EQ(tierB.FafConstraintPosition(), 0);
    EXPECT_EQ(tierB.EoaConstraintPosition(), 0);
    tierC.SelectFafConstraint(2);
    EXPECT_EQ(faf->altConstraint, 0);
    tierC.SelectFafConstraint(1);
    EXPECT_EQ(faf->altConstraint, 3);
    tierC.SelectEoaConstraint(0);
    EXPECT_EQ(eoa->altConstraint, 1);
    eoa->altConstraint = 5;
    // Code 5 has no row in the EOA list, so nothing is selected.
    EXPECT_EQ(tierC.EoaConstraintPosition(), -1);
}

// Database FAF, runway 3 nm due east: 0.04 degree off keeps the runway, 0.1 degree or 0.2 nm off makes a MAP.
TEST_F(ApproachRules, InboundCourseAndDistance)
{
    FafAndEoa(1, 2000, 1, 1000);
    struct Case {
        double course, distance;
        int eoaKind;
        const char* text;
    } cases[] = {
        {90.04, 3.0, 0, "RW27"}, {90.1, 3.0, 1, "MA27"}, {90.0, 3.2, 1, "MA27"}, {89.97, 3.05, 0, "RW27"}};
    // The cases share their legs, so the order counts: the third leaves a point without a fix key,
    // and the fourth has to bring the runway key back.
    for (const Case& c : cases) {
        CApproachRules rules(appr, points, true, false);
        const auto r = rules.ApplyInboundCourseDistance(c.course, c.distance);
        EXPECT_EQ(eoa->eoaKind, c.eoaKind) << c.course << " " << c.distance;
        EXPECT_EQ(r.eoaText, c.text);
        // The typed course is stored even when the runway is kept, so 90.04 is not pulled back to
        // 90.
        EXPECT_DOUBLE_EQ(eoa->course, c.course * kRad);
        EXPECT_EQ(eoa->trueCourse, 0x40);
        EXPECT_EQ(eoa->altitude1, 1000);
        // Such a point has no database key. It lives in the leg's own latitude and longitude, with
        // the runway number as its name, and the MA prefix appears only in the returned text.
        if (c.eoaKind == 1) {
            EXPECT_EQ(eoa->pointName, "27");
            EXPECT_TRUE(eoa->fixKey.IsNull(0));
            double lat2, lon2;
            ComputeDestination(0.0, 0.0, lat2, lon2, c.course * kRad, c.distance * 1852.0);
            EXPECT_NEAR(eoa->pointLat.GetRadians(), lat2, 1e-6);
            EXPECT_NEAR(eoa->pointLon.GetRadians(), lon2, 1e-6);
        } else {
            EXPECT_EQ(eoa->fixKey, Key(2));
        }
    }
}

// A FAF from the EOA: the entered distance back along the reciprocal course.
TEST_F(ApproachRules, FafFromCourseAndDistance)
{
    eoa = AddLeg(appr, L::TF, A::roleEOA, 2, 1, 1000);
    AddLeg(appr, L::CF, A::roleStepdown, -1)->pointName = "+01.0";
    CApproachRules rules(appr, points, false, false);
    const auto r = rules.ApplyInboundCourseDistance(90.0, 3.0);
    EXPECT_EQ(r.fafText, "FAF27");
    ASSERT_EQ(r.removed.size(), 1u);
    EXPECT_EQ(r.removed[0], "+01.0");
    faf = rules.FindFaf();
    ASSERT_NE(faf, nullptr);
    EXPECT_EQ(appr.legs.front().get(), faf);
    EXPECT_EQ(faf->fafKind, 0);
    EXPECT_NEAR(faf->pointLon.GetRadians(), 0.0, 1e-6);
    EXPECT_NEAR(faf->pointLat.GetRadians(), 0.0, 1e-6);
}

// A stepdown fix is placed by its distance in nm from the FAF along the given course in radians.
// This one has no fix key, so LegPosition has to answer from the stored point.
TEST_F(ApproachRules, StepdownPlacedOnTheInboundCourse)
{
    FafAndEoa(1, 2000, 1, 1000);
    A sd;
    sd.fixRole = A::roleStepdown;
    sd.distance = 1.5;
    CApproachRules rules(appr, points, true, false);
    rules.PlaceStepdownLeg(sd, *faf, 90.0 * kRad);
    EXPECT_NEAR(sd.pointLon.GetRadians(), 1.5 * 1852.0 / kA, 1e-6);
    double lat, lon;
    EXPECT_TRUE(rules.LegPosition(sd, lat, lon));
}

// The difference is taken round the circle: 359 and 1 are 2 degrees apart, and 728 counts as 8,
// which is 2 from 10. A suite name of its own is needed because GoogleTest does not allow TEST and
// TEST_F to share one.
TEST(ApproachRulesCourses, AgreeWithinSixDegrees)
{
    struct Case {
        double a, b;
        bool agree;
    } cases[] = {{0, 5, true},      {0, 6.5, false}, {359, 1, true},   {10, 350, false}, {355, 0, true},
                 {90, 95.99, true}, {90, 97, false}, {-90, 270, true}, {10, 728, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CoursesAgree(c.a * kRad, c.b * kRad), c.agree) << c.a << " " << c.b;
}

namespace {
// RF leg around a centre at 0/0: previous fix east at radius (+ extra feet), RF fix west,
// the TF before arrives from the north, the TF after leaves to the north.
void BuildRf(CPilotApproachData& appr, CFixedPoints& points, double extraFeet, int paddingLegs = 0)
{
    const double r = 2.0 * 1852.0;
    points.Add(10, 0.0, 0.0);                             // centre
    // Shares the longitude of the previous fix, so this track runs due south and stays tangent to
    // the arc whatever extraFeet is.
    points.Add(11, 0.01, (r + extraFeet * 0.3048) / kA);  // start of the TF before
    points.Add(12, 0.0, (r + extraFeet * 0.3048) / kA);   // previous fix
    points.Add(13, 0.0, -r / kA);                         // RF fix
    points.Add(14, 0.01, -r / kA);                        // next fix
    for (int i = 0; i < paddingLegs; ++i)
        AddLeg(appr, L::TF, 0, 100 + i);
    AddLeg(appr, L::IF, 0, 11);
    AddLeg(appr, L::TF, 1, 12);
    A* rf = AddLeg(appr, L::RF, 2, 13);
    rf->arcCenterKey = Key(10);
    // 16 is a right turn: southbound at the east fix the centre lies to the west, and the arc runs
    // through south to leave northbound.
    rf->turnDirection = 16;
    AddLeg(appr, L::TF, 3, 14);
}
}  // namespace

// Both ends of the arc should be equally far from the centre. A mismatch of 89.99 ft passes and 91
// ft fails, so the limit lies between them.
TEST_F(ApproachRules, RfContinuity)
{
    BuildRf(appr, points, 89.99);
    CApproachRules pass(appr, points, false, false);
    EXPECT_TRUE(pass.RunRfTests());
    EXPECT_TRUE(boxes.Boxes().empty());
    // BuildRf sets no from-fixes. RunRfTests fills them in from the leg before, so running the
    // tests changes the legs.
    EXPECT_EQ(appr.legs[1]->fromFixKey, Key(11));

    CPilotApproachData far;
    CFixedPoints farPoints;
    BuildRf(far, farPoints, 91.0);
    CApproachRules fail(far, farPoints, false, false);
    EXPECT_FALSE(fail.RunRfTests());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Leg numbers in messages count from one; the RF leg is at index 2.
    EXPECT_EQ(boxes.Boxes()[0].text, "Leg: 3 leg: Failed RF Continuity Test.");
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
}

// A left turn round the same centre would need a northbound arrival at the east fix, but the leg
// before arrives southbound, so the inbound test fails.
TEST_F(ApproachRules, RfTangentsAndPosition)
{
    BuildRf(appr, points, 0.0, 7);                           // the RF leg is the tenth
    static_cast<A*>(appr.legs[9].get())->turnDirection = 8;  // left: both tangents turn round
    CApproachRules rules(appr, points, false, false);
    EXPECT_FALSE(rules.RunRfTests());
    EXPECT_EQ(boxes.Boxes().back().text, "Leg: 10 Failed TF-RF Inbound Course Change Test.");
    // The answer is returned and also stored in the approach.
    EXPECT_EQ(rules.DetectAdvancedApproach(), 1);
    EXPECT_EQ(appr.advanced, 1);
}

// The approach counts as advanced when the course between fixes turns by more than the six degrees
// that CoursesAgree tolerates: from 90 to 95 it does not, from 90 to 97 it does.
TEST_F(ApproachRules, AdvancedApproachByCourseChange)
{
    for (double change : {5.0, 7.0}) {
        CPilotApproachData a;
        CFixedPoints p;
        double lat, lon;
        p.Add(1, 0.0, -kThreeNm / kA);
        p.Add(2, 0.0, 0.0);
        ComputeDestination(0.0, 0.0, lat, lon, (90.0 + change) * kRad, kThreeNm);
        p.Add(3, lat, lon);
        AddLeg(a, L::IF, 0, 1);
        AddLeg(a, L::TF, 1, 2);
        AddLeg(a, L::TF, 3, 3);
        AddLeg(a, L::TF, 0, 77);  // no position: keeps the last course
        CApproachRules rules(a, p, false, false);
        EXPECT_EQ(rules.DetectAdvancedApproach(), change > 6.0 ? 1 : 0) << change;
        EXPECT_EQ(a.advanced, change > 6.0 ? 1 : 0);
    }
}

// Type codes have gaps, so a table links them to list rows. A gap such as 3 or 16 gives -1, while
// codes from 17 up, tested here with 17 and 255, give row 0, the same row as code 1. An unknown
// name gives code 0.
TEST(ApproachTypes, Tables)
{
    struct Case {
        int code, index;
    } cases[] = {{0, -1}, {1, 0},  {2, 1},  {3, -1}, {4, 2},   {5, 3},  {6, 4},
                 {7, -1}, {10, 5}, {11, 6}, {12, 7}, {16, -1}, {17, 0}, {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ApproachTypeIndexForCode(c.code), c.index) << c.code;
    EXPECT_EQ(ApproachTypeCodeForName("ILS"), 6);
    EXPECT_EQ(ApproachTypeCodeForName("GWS"), 10);
    EXPECT_EQ(ApproachTypeCodeForName("NDB"), 0);
    EXPECT_EQ(ApproachTypeIndexForName("BC"), 7);
    EXPECT_EQ(ApproachTypeIndexForName(""), 0);
}

// The flags are bits and some types need a combination: type 4 refuses 0x04 alone but accepts it
// with 0x08 or 0x10. Types 0, 10 and 13 pass with no bits set.
TEST(ApproachTypes, FacilityClass)
{
    struct Case {
        int type;
        int flags;
        bool valid;
    } cases[] = {{6, 0x80, false}, {6, 0x20, true},   {4, 0x0C, true},  {4, 0x04, false}, {4, 0x14, true},
                 {1, 0x04, true},  {2, 0x10, false},  {3, 0x80, true},  {5, 0x10, true},  {5, 0x04, false},
                 {11, 0x20, true}, {12, 0x28, false}, {10, 0x00, true}, {0, 0, true},     {13, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFacilityClassValid(c.type, static_cast<std::uint8_t>(c.flags)), c.valid)
            << c.type << " " << c.flags;
    // Where a type has a category, the mask is bit type - 1: type 3 gives 1 << 2 = 4 and type 12
    // gives 1 << 11 = 2048. Zero means it has none.
    EXPECT_EQ(FacilityCategoryMask(1), 1u);
    EXPECT_EQ(FacilityCategoryMask(3), 4u);
    EXPECT_EQ(FacilityCategoryMask(12), 2048u);
    EXPECT_EQ(FacilityCategoryMask(10), 0u);
    EXPECT_EQ(FacilityCategoryMask(17), 0u);
}

// The callback returns true for codes to leave out. Dropping 1 and 6 leaves six names, and ILS,
// code 6, is gone. The selection 3 holds when the second argument matches those six rows and falls
// to 0 when it is 8. An empty list selects -1, and a negative selection over a filled list becomes
// 0.
TEST(ApproachTypes, Refill)
{
    const auto all = RefillApproachTypes(2, 8, [](std::uint8_t) { return true; });
    EXPECT_TRUE(all.names.empty());
    EXPECT_EQ(all.selection, -1);
    const auto some = RefillApproachTypes(3, 6, [](std::uint8_t c) { return c == 1 || c == 6; });
    EXPECT_EQ(some.names, (std::vector<std::string>{"VFR", "RNAV", "TACAN", "GWS", "LOC", "BC"}));
    EXPECT_EQ(some.selection, 3);
    EXPECT_EQ(RefillApproachTypes(3, 8, [](std::uint8_t c) { return c == 1 || c == 6; }).selection, 0);
    EXPECT_EQ(RefillApproachTypes(-1, 8, nullptr).selection, 0);
}

// The second argument marks the first leg of a segment and goes with -1 for no leg before;
// otherwise the type of the leg before narrows the choice. IF is offered to a first leg only, and
// in the final segment RF may follow TF but not DF.
TEST(ApproachLegTypes, Offered)
{
    auto set = [](const CLegOfferTable& t) {
        std::vector<int> codes;
        // Codes 17 and 23 are kept out of the sets, so the counts and lists below say nothing
        // about them.
        for (int i = 0; i < kLegTypeCount; ++i)
            if (t[static_cast<std::size_t>(i)] && i != 17 && i != 23)
                codes.push_back(i);
        return codes;
    };
    EXPECT_EQ(set(ApproachOfferedLegTypes(segFinal, true, false, -1)), (std::vector<int>{L::IF}));
    EXPECT_EQ(set(ApproachOfferedLegTypes(segFinal, false, false, L::TF)),
              (std::vector<int>{L::AF, L::TF, L::RF}));
    EXPECT_EQ(set(ApproachOfferedLegTypes(segFinal, false, false, L::DF)), (std::vector<int>{L::AF, L::TF}));
    EXPECT_EQ(set(ApproachOfferedLegTypes(segTransition, true, false, -1)).size(), 21u);
    EXPECT_EQ(ApproachOfferedLegTypes(segTransition, true, false, -1)[L::IF], 1);
    EXPECT_EQ(ApproachOfferedLegTypes(segTransition, false, false, L::AF)[L::IF], 0);
    EXPECT_EQ(set(ApproachOfferedLegTypes(segMissed, true, true, -1)).size(), 21u);
    EXPECT_EQ(set(ApproachOfferedLegTypes(segMissed, true, false, -1)).size(), 23u);
    EXPECT_EQ(set(ApproachOfferedLegTypes(segMissed, false, false, L::PI)), (std::vector<int>{L::AF, L::CF}));
}

// The flag reduces the text to the role alone; without it the leg type is added.
TEST(ApproachLegTypes, FinalRowTexts)
{
    A leg;
    leg.fixRole = A::roleFAF;
    leg.legType = L::IF;
    EXPECT_EQ(FinalLegTypeText(leg, false), "FAF  - Initial");
    leg.fixRole = A::roleStepdown;
    EXPECT_EQ(FinalLegTypeText(leg, true), "SD");
    EXPECT_EQ(FinalLegTypeText(leg, false), "SD  - Initial");
}

// Tier B has room for one leg ahead of the FAF and one stepdown between FAF and EOA, with nothing
// behind the EOA. Each insertion below uses up one of these places and shifts the later indexes by
// one.
TEST_F(ApproachRules, TierBShape)
{
    FafAndEoa(1, 2000, 1, 1000);
    CApproachRules rules(appr, points, true, false);
    EXPECT_TRUE(rules.TierBInsertAllowed(0));
    EXPECT_TRUE(rules.TierBInsertAllowed(1));
    EXPECT_FALSE(rules.TierBInsertAllowed(2));
    auto sd = std::make_unique<A>();
    sd->fixRole = A::roleStepdown;
    appr.legs.insert(appr.legs.begin() + 1, std::move(sd));
    EXPECT_FALSE(rules.TierBInsertAllowed(2));
    auto facf = std::make_unique<A>();
    appr.legs.insert(appr.legs.begin(), std::move(facf));
    EXPECT_FALSE(rules.TierBInsertAllowed(0));
    EXPECT_FALSE(rules.TierBInsertAllowed(1));
}

// Missing items are reported one at a time in a fixed order: airport, runway, facility, then FAF
// or EOA. Each step repairs the item just reported so that the next check is reached.
TEST_F(ApproachRules, AcceptanceOrder)
{
    using R = CApproachRules;
    CApproachRules rules(appr, points, false, false);
    appr.airportKey.SetNull();
    EXPECT_EQ(rules.Accept({}), R::needAirport);
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter an airport.");
    appr.airportKey = Key(9);
    appr.runwayIdent.clear();
    EXPECT_EQ(rules.Accept({}), R::needRunway);
    appr.runwayIdent = "27";
    appr.facilityKey.SetNull();
    EXPECT_EQ(rules.Accept({}), R::needFacility);
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter a facility.");
    appr.approachType = 10;  // GWS needs no facility
    // There are no legs in this call or the next, so the two flags decide which end is reported.
    EXPECT_EQ(rules.Accept({true, false}), R::needFaf);
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter FAF.");
    EXPECT_EQ(rules.Accept({false, true}), R::needEoa);
    appr.approachTransitions.push_back(std::make_unique<CPilotSSATrans>());
    appr.missedApproaches.push_back(std::make_unique<CPilotSSATrans>());
    FafAndEoa(1, 2000, 1, 1000);
    // Accepting is not a pure check: it also removes the transitions and missed approaches held by
    // the approach.
    EXPECT_EQ(rules.Accept({}), R::acceptOk);
    EXPECT_TRUE(appr.approachTransitions.empty());
    EXPECT_TRUE(appr.missedApproaches.empty());
}

// A common leg allows only at (1) and at or above (3). Code 5 is turned into 1 and code 6 into 3,
// with an information box each time.
TEST_F(ApproachRules, FinalSegmentCoercions)
{
    L leg;
    leg.altConstraint = 5;
    CApproachRules::CoerceFinalSegmentConstraint(leg);
    EXPECT_EQ(leg.altConstraint, 1);
    leg.altConstraint = 6;
    CApproachRules::CoerceFinalSegmentConstraint(leg);
    EXPECT_EQ(leg.altConstraint, 3);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Altitude for Common legs can only be At or At/Above. Altitude for this leg is automatically "
              "changed to At.");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Altitude Setting");
    EXPECT_EQ(boxes.Boxes()[1].flags & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
}

// Each setter creates its leg when there is none. The FAF is set first so that the EOA leg can
// take its course from it. The EOA altitude of 1000 is the runway elevation.
TEST_F(ApproachRules, EoaAndFafSetters)
{
    CApproachRules tierB(appr, points, true, false);
    EXPECT_EQ(tierB.SetFafFix(Key(1)), "FAFIX");
    EXPECT_EQ(tierB.SetEoaToRunway(), "RW27");
    faf = tierB.FindFaf();
    eoa = tierB.FindEoa();
    ASSERT_TRUE(faf && eoa);
    EXPECT_EQ(faf->altConstraint, 1);
    EXPECT_EQ(eoa->legType, L::CF);
    EXPECT_EQ(eoa->altitude1, 1000);
    EXPECT_NEAR(eoa->course, 90.0 * kRad, 1e-9);
    EXPECT_EQ(eoa->trueCourse, 0x40);
    // PreviousLegToEoa answers in degrees and nautical miles, whereas legs and GetFafToEoaCourse
    // use radians.
    double course, distance;
    bool magKnown;
    EXPECT_TRUE(tierB.PreviousLegToEoa(course, distance, magKnown));
    EXPECT_NEAR(course, 90.0, 1e-7);
    EXPECT_NEAR(distance, 3.0, 1e-9);

    points.hasVariation = true;
    points.variation = 10.0 * kRad;
    CApproachRules magnetic(appr, points, true, true);
    // Magnetic course is true course minus variation: 90 - 10 = 80.
    EXPECT_NEAR(magnetic.GetFafToEoaCourse(), 80.0 * kRad, 1e-9);
    EXPECT_TRUE(magnetic.PreviousLegToEoa(course, distance, magKnown));
    EXPECT_TRUE(magKnown);
    EXPECT_NEAR(course, 80.0, 1e-7);

    // In tier C the same calls leave the FAF without a constraint and make the EOA leg a TF
    // instead of a CF.
    CPilotApproachData c;
    c.runwayKey = Key(2);
    c.runwayIdent = "27";
    CApproachRules tierC(c, points, false, false);
    tierC.SetFafFix(Key(1));
    tierC.SetEoaToRunway();
    EXPECT_EQ(tierC.FindFaf()->altConstraint, 0);
    EXPECT_EQ(tierC.FindEoa()->legType, L::TF);
}
