/*
 * Runs the SID, STAR and approach databases through adding, reading back, deleting, refusing,
 * converting, saving and loading procedures. The helpers build procedure data from points of the
 * test world; AddProcedure turns that data into records and takes slots in a matching reference
 * database, 246 for SIDs and 245 for approaches. The tests then look at the raw leg records, at
 * the data read back and at the number of slots in use. After loading files, RelinkRecords has to
 * run before the procedures are read, and both the reference file and the procedure file are
 * needed.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotProcResult.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "PilotFixture.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"
#include "support/TempDir.h"

namespace {
using L = CPilotSSALegObject;
using A = CPilotApproachLegObject;
using Bytes = std::vector<unsigned char>;

// The result is null when the number belongs to a database of another class, so type number and
// template argument must match: 234 goes with CPilotSidDB, 235 with CPilotStarDB and 238 with
// CPilotApproachDB.
template <class DB>
DB* Get(const CPilotWorld& w, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    w.pilot.FindDatabase(type, db);
    return dynamic_cast<DB*>(db);
}

// The leg is created as the class Leg but handed out as a pointer to the base class. Callers that
// cast the result to A must therefore ask for MakeLeg<A>; the default makes a plain leg.
template <class Leg = L>
std::unique_ptr<L> MakeLeg(int type, const CVkrDatabaseKey& fix,
                           const CVkrDatabaseKey& navaid = CVkrDatabaseKey())
{
    auto leg = std::make_unique<Leg>();
    leg->legType = static_cast<std::uint8_t>(type);
    leg->fixKey = fix;
    // A null navaid leaves the leg's own default key untouched.
    if (!navaid.IsNull(0))
        leg->navaidKey = navaid;
    leg->course = 0.5;
    leg->distance = 5.0;
    return leg;
}

std::unique_ptr<CPilotSSATrans> Trans(const std::string& ident, std::vector<std::unique_ptr<L>> legs)
{
    auto t = std::make_unique<CPilotSSATrans>();
    t->ident = ident;
    t->legs = std::move(legs);
    return t;
}

std::vector<std::unique_ptr<L>> Legs(const CPilotWorld& w,
                                     std::initializer_list<std::pair<int, const char*>> list)
{
    std::vector<std::unique_ptr<L>> legs;
    for (const auto& [type, fix] : list)
        legs.push_back(MakeLeg(type, w.NavKey(fix), type == L::FD ? w.NavKey("SEA") : CVkrDatabaseKey()));
    return legs;
}

// A SID: two runway transitions of two legs, three common legs.
void FillSid(const CPilotWorld& w, CPilotSidStarData& sid, const std::string& ident = "SUMMA1")
{
    sid.airportKey = w.NavKey("KSEA");
    sid.ident = ident;
    sid.runwayTransitions.push_back(Trans("16L", Legs(w, {{L::IF, "ALPHA"}, {L::TF, "BRAVO"}})));
    sid.runwayTransitions.push_back(Trans("34R", Legs(w, {{L::IF, "BRAVO"}, {L::TF, "ALPHA"}})));
    sid.legs = Legs(w, {{L::TF, "CHARL"}, {L::FD, "ALPHA"}, {L::TF, "BRAVO"}});
}

// The end markers of each segment of procedure j of record i.
std::vector<std::vector<int>> Markers(const CPilotSSADB& db, int record, int procedure)
{
    // Only the top two bits of the constraint byte are kept. 0x40 ends a segment that another one
    // follows, 0x80 ends a procedure that another one follows, and 0xC0 ends the last procedure of
    // the record. Continuation records are in the leg list too, so an FD leg yields two entries.
    std::vector<std::vector<int>> out;
    const CPDRProcedure* proc = db.GetProcRecord(record)->GetProcedure(procedure);
    for (int s = 0; s < proc->GetSegmentList().GetSize(); ++s) {
        out.emplace_back();
        const auto& legs = proc->GetSegmentList().GetAt(s)->GetLegList();
        for (int l = 0; l < legs.GetSize(); ++l)
            out.back().push_back(legs.GetAt(l)->GetConstraintByte() & 0xC0);
    }
    return out;
}

// An approach to 16L: FAF at ALPHA (3000 ft), EOA 6 nm south of it at
// 1000 ft by coordinates, with the VOR SEA as facility.
void FillApproach(const CPilotWorld& w, CPilotApproachData& appr, int missed = 0)
{
    appr.airportKey = w.NavKey("KSEA");
    appr.approachType = 1;
    appr.facilityKey = w.NavKey("SEA");
    appr.runwayIdent = "16L";
    appr.legs.push_back(MakeLeg<A>(L::IF, w.NavKey("CHARL")));
    appr.legs.push_back(MakeLeg<A>(L::TF, w.NavKey("BRAVO")));
    auto faf = MakeLeg<A>(L::TF, w.NavKey("ALPHA"));
    // The cast is valid only because MakeLeg<A> created the object as an approach leg.
    static_cast<A&>(*faf).fixRole = A::roleFAF;
    faf->altConstraint = 1;
    faf->altitude1 = 3000;
    appr.legs.push_back(std::move(faf));
    // The end point has no fix key; its name and coordinates below stand in for one.
    auto eoa = MakeLeg<A>(L::CF, CVkrDatabaseKey());
    A& e = static_cast<A&>(*eoa);
    e.fixRole = A::roleEOA;
    e.eoaKind = 1;
    e.pointName = "RW16L";
    e.altConstraint = 1;
    e.altitude1 = 1000;
    double lat = 0, lon = 0;
    // The start is passed through CDbLatLon so that it is rounded like the stored position of
    // ALPHA. Bearing kPi is due south, and 6 * 1852 m is 11112 m. This distance and the 2000 ft
    // between the two altitudes give the descent angle tested further down.
    ComputeDestination(CDbLatLon(47.6 * kDeg).GetRadians(), CDbLatLon(-122.3 * kDeg).GetRadians(), lat, lon,
                       kPi, 6 * 1852.0);
    e.pointLat = CDbLatLon(lat);
    e.pointLon = CDbLatLon(lon);
    appr.legs.push_back(std::move(eoa));
    // Missed approaches are made of plain legs, two in each, and become segments of their own
    // after the final approach.
    for (int m = 0; m < missed; ++m)
        appr.missedApproaches.push_back(
            Trans("MISS" + std::to_string(m), Legs(w, {{L::DF, "CHARL"}, {L::HM, "CHARL"}})));
}

Bytes SaveBytes(CBaseDatabase& db, const CTempDir& dir, const std::string& name)
{
    db.SetFileName(name);
    // This has to be EXPECT and not ASSERT, because ASSERT returns without a value and cannot be
    // used in a function that returns bytes.
    EXPECT_EQ(db.SaveFile(dir.Path(), 0), 0) << name;
    return ReadAllBytes(dir.File(name));
}
}  // namespace

TEST(PilotSidStar, EndMarkersOfSegmentsAndProcedures)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotSidDB>(w, 234);
    CPilotSidStarData sid;
    FillSid(w, sid);
    ASSERT_EQ(db->AddProcedure(sid), 0);
    const CPDRProcedure* proc = db->GetProcRecord(0)->GetProcedure(0);
    // Segments are stored in the order runway transitions, then common legs, so index 2 is the
    // common segment.
    ASSERT_EQ(proc->GetSegmentList().GetSize(), 3);
    EXPECT_EQ(proc->GetSegmentList().GetAt(0)->GetRouteType(), 0x00);
    EXPECT_EQ(proc->GetSegmentList().GetAt(2)->GetRouteType(), 0x50);
    // The common segment's transition field is one byte on file: "ALL" keeps its 'A'.
    EXPECT_EQ(proc->GetSegmentList().GetAt(2)->GetTransitionCode(), 'A');
    // The FD leg in the middle is followed by its continuation, both 0.
    const std::vector<std::vector<int>> expected = {{0, 0x40}, {0, 0x40}, {0, 0, 0, 0xC0}};
    EXPECT_EQ(Markers(*db, 0, 0), expected);
    // Record 2 is the continuation of the FD leg at index 1, and bit 0x20 of the type byte marks
    // it as such. The BRAVO leg therefore moves to index 3.
    EXPECT_EQ(proc->GetSegmentList().GetAt(2)->GetLegList().GetAt(2)->GetLegTypeByte() & 0x20, 0x20);

    CPilotSidStarData second;
    FillSid(w, second, "SUMMA2");
    second.legs = Legs(w, {{L::TF, "CHARL"}, {L::FD, "ALPHA"}});  // FD last: continuation ends the record
    ASSERT_EQ(db->AddProcedure(second), 0);
    // A second procedure at the same airport joins the same record. The first one no longer ends
    // the record, so its last marker must drop from 0xC0 to 0x80.
    EXPECT_EQ(Markers(*db, 0, 0).back().back(), 0x80);
    EXPECT_EQ(Markers(*db, 0, 1).back(), (std::vector<int>{0, 0, 0xC0}));
    CPilotSidStarData third;
    FillSid(w, third, "SUMMA3");
    ASSERT_EQ(db->AddProcedure(third), 0);
    // Deleting the last procedure makes the second one last again, so the marker has to be
    // rewritten on a procedure that was not itself touched.
    ASSERT_TRUE(db->DeleteProcedure(0, 2));
    EXPECT_EQ(Markers(*db, 0, 1).back().back(), 0xC0);

    CPilotStarDB* stars = Get<CPilotStarDB>(w, 235);
    CPilotSidStarData star;
    star.airportKey = w.NavKey("KSEA");
    star.ident = "ARRIV";
    // With a single enroute transition and no common legs, the end of the only segment is also the
    // end of the record, so its last leg carries 0xC0.
    star.enrouteTransitions.push_back(Trans("BRAVO", Legs(w, {{L::IF, "BRAVO"}, {L::TF, "ALPHA"}})));
    ASSERT_EQ(stars->AddProcedure(star), 0);
    EXPECT_EQ(Markers(*stars, 0, 0), (std::vector<std::vector<int>>{{0, 0xC0}}));
}

TEST(PilotSidStar, ReadBackGivesTheStoredProcedure)
{
    CPilotWorld w(2);
    auto* db = Get<CPilotSidDB>(w, 234);
    CPilotSidStarData sid;
    FillSid(w, sid);
    // The transition ends in an FD leg, so its last stored record is a continuation. Reading back
    // must fold it into the leg before it: two legs with the navaid SEA, not three legs.
    sid.enrouteTransitions.push_back(Trans("ALPHA", Legs(w, {{L::TF, "ALPHA"}, {L::FD, "BRAVO"}})));
    ASSERT_EQ(db->AddProcedure(sid), 0);
    CPilotSidStarData back;
    db->GetProcedureData(back, 0, 0);
    EXPECT_EQ(back.ident, "SUMMA1");
    ASSERT_EQ(back.runwayTransitions.size(), 2u);
    EXPECT_EQ(back.runwayTransitions[0]->ident, "16L");
    EXPECT_EQ(back.runwayTransitions[1]->legs[1]->fixKey, w.NavKey("ALPHA"));
    ASSERT_EQ(back.legs.size(), 3u);
    EXPECT_EQ(back.legs[1]->legType, L::FD);
    EXPECT_EQ(back.legs[1]->navaidKey, w.NavKey("SEA"));
    ASSERT_EQ(back.enrouteTransitions.size(), 1u);
    EXPECT_EQ(back.enrouteTransitions[0]->ident, "ALPHA");
    EXPECT_EQ(back.enrouteTransitions[0]->legs.size(), 2u);
    EXPECT_EQ(back.enrouteTransitions[0]->legs[1]->navaidKey, w.NavKey("SEA"));
    // The runway is known only through the identifier of a runway transition. 16R must not match,
    // although it shares its number with 16L.
    EXPECT_TRUE(db->IsRunwayUsed("KSEA", "16L"));
    EXPECT_FALSE(db->IsRunwayUsed("KSEA", "16R"));
    CStringArray texts;
    CKeyList keys;
    db->ListSIDs(w.NavKey("KSEA"), CVkrDatabaseKey(), texts, keys);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "SID  SUMMA1");
    EXPECT_EQ(keys.GetAt(0)->m_nKind, CVkrDatabaseKey::kindPilot);
    CStringArray none;
    // ALPHA is an enroute fix and no SID is stored under it, so the listing must add nothing.
    db->ListSIDs(w.NavKey("ALPHA"), CVkrDatabaseKey(), none, keys);
    EXPECT_TRUE(none.empty());
}

TEST(PilotSidStar, DeletingTheLastProcedureFreesTheAirportAndLegReferences)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotSidDB>(w, 234);
    CPilotRefDB* refs = w.RefDB(246);
    CPilotSidStarData sid;
    FillSid(w, sid);
    ASSERT_EQ(db->AddProcedure(sid), 0);
    // Slots are counted per use and not per point: ALPHA is used by three legs and takes three
    // slots. The sum is 1 for the airport, 4 for the runway legs, and 3 common fixes plus the
    // navaid, 9 in all.
    EXPECT_EQ(refs->GetRecordCount(), 1 + 4 + 4);  // airport, runway legs, common legs and the FD navaid
    // Removing the only procedure must also remove the airport's record and give back all 9 slots.
    // A slot left in use would never be released, since no procedure refers to it any more.
    ASSERT_TRUE(db->DeleteProcedure(0, 0));
    EXPECT_EQ(db->GetRecordCount(), 0);
    EXPECT_EQ(refs->GetRecordCount(), 0);
    // Adding the same data again must start over at record 0, with the airport reference set up
    // anew.
    ASSERT_EQ(db->AddProcedure(sid), 0);
    EXPECT_EQ(db->GetProcRecord(0)->GetAirportIdent(), "KSEA");
}

TEST(PilotApproach, EndMarkersAndHeadersBySystemType)
{
    // The same four legs are stored differently by system type. Type 2 writes a continuation after
    // the last leg, so there are five entries and the end marker sits on the fifth. Type 3 has
    // four entries and keeps the information in the extension flags of the procedure. Each missed
    // approach adds a segment of two, and only the last segment ends in 0xC0. The extFlags column
    // is compared for type 3 only.
    struct Case {
        int systemType;
        int missed;
        std::vector<std::vector<int>> markers;
        int extFlags;
    } cases[] = {
        {2, 0, {{0, 0, 0, 0, 0xC0}}, 0x10},
        {3, 0, {{0, 0, 0, 0xC0}}, 0x10 | 0x04},
        {3, 2, {{0, 0, 0, 0x40}, {0, 0x40}, {0, 0xC0}}, 0x10 | 0x04},
        {2, 1, {{0, 0, 0, 0, 0x40}, {0, 0xC0}}, 0x10},
    };
    for (const Case& c : cases) {
        CPilotWorld w(c.systemType);
        auto* db = Get<CPilotApproachDB>(w, 238);
        CPilotApproachData appr;
        FillApproach(w, appr, c.missed);
        ASSERT_EQ(db->AddProcedure(appr), 0);
        EXPECT_EQ(Markers(*db, 0, 0), c.markers) << c.systemType;
        const CPDRProcedure* proc = db->GetProcRecord(0)->GetProcedure(0);
        EXPECT_EQ(proc->GetApproachFlagByte() & 0x03, 1);
        if (c.systemType == 3) {
            EXPECT_EQ(proc->GetExtFlags(), c.extFlags);
        } else {
            const auto& legs = proc->GetSegmentList().GetAt(0)->GetLegList();
            const CProceduralLegRecord* cont = legs.GetAt(legs.GetSize() - 1);
            EXPECT_TRUE(cont->IsContinuation());
            EXPECT_EQ(cont->GetLegType(), 2);
            EXPECT_EQ(cont->GetLegFlags(), 0x12);  // VOR | FAF position entered
        }
        CPilotApproachData back;
        db->GetApproachData(back, 0, 0);
        EXPECT_EQ(back.runwayIdent, "16L");
        EXPECT_EQ(back.facilityKey, w.NavKey("SEA"));
        ASSERT_EQ(back.legs.size(), 4u);
        const auto& eoa = static_cast<const A&>(*back.legs[3]);
        EXPECT_EQ(eoa.fixRole, A::roleEOA);
        EXPECT_EQ(eoa.eoaKind, 1);
        // The coordinates are compared for equality, with no tolerance, because the source point
        // was already rounded to CDbLatLon before it was stored.
        EXPECT_EQ(eoa.pointLat, static_cast<const A&>(*appr.legs[3]).pointLat);
        EXPECT_EQ(back.missedApproaches.size(), static_cast<std::size_t>(c.missed));
        EXPECT_TRUE(db->IsRunwayUsed("KSEA", "16L"));
    }
}

TEST(PilotApproach, ListingsFilterByRunway)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotApproachDB>(w, 238);
    CPilotApproachData a16;
    FillApproach(w, a16);
    ASSERT_EQ(db->AddProcedure(a16), 0);
    CPilotApproachData a27;
    FillApproach(w, a27);
    a27.runwayIdent = "27";
    a27.approachType = 4;
    ASSERT_EQ(db->AddProcedure(a27), 0);
    // Both approaches belong to KSEA and share one record, so their keys differ only in the
    // procedure index.
    EXPECT_EQ(db->GetProcRecord(0)->GetProcedureCount(), 2);
    CStringArray names;
    CKeyList keys;
    // Runway code 0 switches the filter off and lists both approaches.
    db->ListApproaches(w.NavKey("KSEA"), CVkrDatabaseKey(), 0, names, keys);
    EXPECT_EQ(names.size(), 2u);
    CStringArray n1, n2;
    CKeyList k2;
    db->ListApproaches(w.NavKey("KSEA"), CVkrDatabaseKey(), RunwayTextToCode("27"), n1, n2, k2);
    ASSERT_EQ(n1.size(), 1u);
    EXPECT_EQ(n1[0], "Approach");
    // Part 2 of the key is the index within the record. It must be 1, the position of the approach
    // to 27 in the record, and not 0, its position in the filtered list.
    EXPECT_EQ(k2.GetAt(0)->m_nPart[2], 1);
}

TEST(PilotApproach, ConversionsOfAnOlderSet)
{
    // The approach is written in system type 2, and the test switches to type 3 later. This way
    // the conversions meet records with continuations and without a stored descent angle.
    CPilotWorld w(2);
    auto* db = Get<CPilotApproachDB>(w, 238);
    CPilotApproachData appr;
    FillApproach(w, appr);
    // Two stepdown fixes in a transition.
    auto trans = Trans("TRANS", {});
    for (const char* name : {"3.0", "5.5"}) {
        auto sd = MakeLeg<A>(L::CD, CVkrDatabaseKey());
        auto& s = static_cast<A&>(*sd);
        s.fixRole = A::roleStepdown;
        s.pointName = name;
        s.pointLat = CDbLatLon(47.65 * kDeg);
        s.pointLon = CDbLatLon(-122.35 * kDeg);
        s.altConstraint = 1;
        s.altitude1 = 2500;
        trans->legs.push_back(std::move(sd));
    }
    // The IF leg goes in front of the two stepdown legs, so these become records 1 and 2 of the
    // transition.
    trans->legs.insert(trans->legs.begin(), MakeLeg<A>(L::IF, w.NavKey("CHARL")));
    appr.approachTransitions.push_back(std::move(trans));
    ASSERT_EQ(db->AddProcedure(appr), 0);

    // Read in system type 3.
    w.app->m_nSystemType = 3;
    db->ComputeFinalApproachAngles();
    const auto& finalLegs = db->GetProcRecord(0)->GetProcedure(0)->GetSegmentList().GetAt(0)->GetLegList();
    // Index 3 is the EOA leg itself. Its continuation, written for type 2, follows at index 4.
    const CProceduralLegRecord* eoa = finalLegs.GetAt(3);
    // Flag 0x08 says that the extension word holds an angle, so it is checked before the word is
    // read.
    ASSERT_TRUE(eoa->GetLegFlags() & 0x08);
    // The word is a signed 16-bit number of semicircle units. Without the cast a negative angle
    // would be read as a large positive one.
    const double degrees = SemicircleToRadians(static_cast<std::int16_t>(eoa->GetExtensionWord2())) / kDeg;
    // The descent from 3000 to 1000 ft is 2000 ft, and 11112 m are about 36457 ft. The arc tangent
    // of 2000 / 36457 is about 3.14 degrees.
    EXPECT_NEAR(degrees, std::atan2(2000.0, 6 * 1852.0 / 0.3048) / kDeg, 0.01);
    EXPECT_NEAR(degrees, 3.14, 0.01);

    std::vector<std::string> made;
    // The callback plays the part of the waypoint database: it answers -2 for a name already in
    // use, otherwise the index of the new point. Two stepdown fixes must therefore end up under
    // two different names.
    db->CreateStepdownWaypoints([&](const std::string& name, const CDbLatLon&, const CDbLatLon&,
                                    const std::string& refIdent, const CDbLatLon&, const CDbLatLon&,
                                    std::uint8_t) {
        EXPECT_FALSE(refIdent.empty());
        for (const std::string& used : made)
            if (used == name)
                return -2;
        made.push_back(name);
        return static_cast<int>(made.size()) - 1;
    });
    EXPECT_EQ(made, (std::vector<std::string>{"SD000", "SD001"}));

    // Both conversions run on the records already in memory, and the checks below look at their
    // combined result.
    db->MarkEndOfApproachLegs();
    db->RemoveAdvancedLegs();
    const CPDRProcedure* proc = db->GetProcRecord(0)->GetProcedure(0);
    EXPECT_EQ(proc->GetExtFlags() & 0xF0, 0x10);
    const auto& legs = proc->GetSegmentList().GetAt(0)->GetLegList();
    // The five records are now four, as the continuation is gone. The leg at index 3 has changed
    // from CF to TF and carries the segment's end marker, which is 0x40 and not 0xC0 because the
    // transition follows.
    ASSERT_EQ(legs.GetSize(), 4);
    EXPECT_EQ(legs.GetAt(3)->GetLegType(), L::TF);
    EXPECT_EQ(legs.GetAt(3)->GetConstraintByte() & 0xC0, 0x40);
    const auto& transLegs = proc->GetSegmentList().GetAt(1)->GetLegList();
    // The first stepdown leg, entered as CD, is now a TF leg as well.
    EXPECT_EQ(transLegs.GetAt(1)->GetLegType(), L::TF);
}

TEST(PilotProcedureLimits, RefusedAdditionsChangeNothing)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotSidDB>(w, 234);
    // Each case takes a valid SID and spoils one property, so the result code can be traced to
    // that property alone.
    struct Case {
        const char* what;
        std::function<void(CPilotSidStarData&)> spoil;
        int result;
    } cases[] = {
        {"speed 512", [](CPilotSidStarData& d) { d.legs[0]->speed = 512; }, procBadSpeed},
        {"hold 3276.8 nm",
         [&](CPilotSidStarData& d) {
             d.legs[0]->legType = L::HM;
             // Hold lengths are stored in tenths in a signed 16-bit value. 3276.8 would be 32768,
             // one more than the highest value 32767.
             d.legs[0]->holdLength = 3276.8;
         },
         procBadHoldLength},
        {"FL 700",
         [](CPilotSidStarData& d) {
             d.legs[0]->altitude1 = 700;
             // Clearing the default 0x80 turns the altitude from feet into a flight level. As 700
             // ft the same number would be nothing unusual.
             d.legs[0]->altitude1InFeet = 0;
         },
         procBadAltitude},
        {"empty transition", [](CPilotSidStarData& d) { d.enrouteTransitions.push_back(Trans("EMPTY", {})); },
         procEmpty},
        {"256 legs",
         [&](CPilotSidStarData& d) {
             // FillSid has already put in three common legs, so 253 more make 256.
             for (int i = 0; i < 253; ++i)
                 d.legs.push_back(MakeLeg(L::TF, CVkrDatabaseKey()));
         },
         procTooManySegments},
    };
    for (const auto& c : cases) {
        CPilotSidStarData sid;
        FillSid(w, sid);
        c.spoil(sid);
        EXPECT_EQ(db->AddProcedure(sid), c.result) << c.what;
        // The cases share one world, so a record or slot left behind by a refused addition would
        // also spoil the cases after it. Both counts must be back at 0 every time.
        EXPECT_EQ(db->GetRecordCount(), 0) << c.what;
        EXPECT_EQ(w.RefDB(246)->GetRecordCount(), 0) << c.what;
    }
    // 3276.7 nm still fits.
    CPilotSidStarData hold;
    FillSid(w, hold);
    hold.legs[0]->legType = L::HM;
    hold.legs[0]->holdLength = 3276.7;
    EXPECT_EQ(db->AddProcedure(hold), 0);
    // Segment 2 is the common one, after the two runway transitions, and its first leg is the one
    // changed to HM.
    EXPECT_EQ(db->GetProcRecord(0)
                  ->GetProcedure(0)
                  ->GetSegmentList()
                  .GetAt(2)
                  ->GetLegList()
                  .GetAt(0)
                  ->GetHoldLength(),
              32767);

    // A reference database with too few free slots refuses, changing nothing.
    CPilotRefDB* refs = w.RefDB(246);
    CPilotRefDBRec filler(246);
    filler.SetIdentAndPosition("FILL", CDbLatLon(0.1), CDbLatLon(0.1));
    // The filler records use up the slots until five are left. The SID below needs eight for its
    // legs alone: four runway legs, three common legs and the FD navaid.
    while (refs->GetFreeCount() > 5)
        refs->AddFromRecord(filler);
    CPilotSidStarData big;
    FillSid(w, big, "BIG");
    // The count already includes the hold procedure added above, so it is compared before and
    // after instead of with a fixed number.
    const int records = db->GetProcRecord(0)->GetProcedureCount();
    EXPECT_EQ(db->AddProcedure(big), procReferencesFull);
    EXPECT_EQ(refs->GetFreeCount(), 5);
    EXPECT_EQ(db->GetProcRecord(0)->GetProcedureCount(), records);
}

TEST(PilotProcedureLimits, AHundredAirportsFillTheDatabase)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotStarDB>(w, 235);
    CAnyPointDB* airports = dynamic_cast<CAnyPointDB*>(w.nav.GetDatabase(w.nav.IndexOfType(0x12)));
    // All 101 airports lie at the same position and differ only in their identifiers, K100 to
    // K200. Each must still get a record of its own.
    for (int i = 0; i < 101; ++i)
        airports->Append(
            std::make_unique<CTestPointRec>("K" + std::to_string(100 + i), 40 * kDeg, -100 * kDeg));
    for (int i = 0; i < 101; ++i) {
        CPilotSidStarData star;
        star.airportKey = w.NavKey("K" + std::to_string(100 + i));
        star.ident = "A";
        star.legs = Legs(w, {{L::IF, "ALPHA"}});
        // AddProcedure returns the index of the airport's record on success, so the first hundred
        // give 0 to 99. The airport with i = 100 finds the database full.
        EXPECT_EQ(db->AddProcedure(star), i < 100 ? i : static_cast<int>(procDatabaseFull)) << i;
    }
}

// Saved and loaded in every system type: the same bytes again, and the
// procedures read back with their points.
TEST(PilotProcedureFiles, RoundTripByteForByteInEverySystemType)
{
    for (int systemType : {0, 1, 2, 3}) {
        CTempDir dir;
        Bytes sidBytes, refBytes, apprBytes, apprRefBytes;
        {
            CPilotWorld w(systemType);
            CPilotSidStarData sid;
            FillSid(w, sid);
            sid.enrouteTransitions.push_back(Trans("ALPHA", Legs(w, {{L::TF, "ALPHA"}, {L::HF, "BRAVO"}})));
            ASSERT_EQ(Get<CPilotSidDB>(w, 234)->AddProcedure(sid), 0);
            CPilotApproachData appr;
            FillApproach(w, appr, 1);
            ASSERT_EQ(Get<CPilotApproachDB>(w, 238)->AddProcedure(appr), 0);
            sidBytes = SaveBytes(*Get<CPilotSidDB>(w, 234), dir, "SID");
            refBytes = SaveBytes(*w.RefDB(246), dir, "SIDREF");
            apprBytes = SaveBytes(*Get<CPilotApproachDB>(w, 238), dir, "APPR");
            apprRefBytes = SaveBytes(*w.RefDB(245), dir, "APPRREF");
        }
        CPilotWorld w(systemType);
        // Each reference database is loaded before the procedure database that refers to it. The
        // order of the pairs matters.
        for (auto [db, name] : {std::pair<CBaseDatabase*, const char*>{w.RefDB(246), "SIDREF"},
                                {Get<CPilotSidDB>(w, 234), "SID"},
                                {w.RefDB(245), "APPRREF"},
                                {Get<CPilotApproachDB>(w, 238), "APPR"}})
            ASSERT_EQ(db->LoadFile(dir.File(name), nullptr, nullptr, nullptr, nullptr), 0)
                << name << systemType;
        // The loaded procedures have to be connected with their reference records and the
        // navigation points again before the keys checked below can be read.
        Get<CPilotSidDB>(w, 234)->RelinkRecords(&w.pilot);
        Get<CPilotApproachDB>(w, 238)->RelinkRecords(&w.pilot);
        CTempDir again;
        // The bytes are compared before the procedure is replaced further down, as that step
        // changes the database.
        EXPECT_EQ(SaveBytes(*Get<CPilotSidDB>(w, 234), again, "SID"), sidBytes) << systemType;
        EXPECT_EQ(SaveBytes(*w.RefDB(246), again, "SIDREF"), refBytes) << systemType;
        EXPECT_EQ(SaveBytes(*Get<CPilotApproachDB>(w, 238), again, "APPR"), apprBytes) << systemType;
        EXPECT_EQ(SaveBytes(*w.RefDB(245), again, "APPRREF"), apprRefBytes) << systemType;
        CPilotSidStarData back;
        Get<CPilotSidDB>(w, 234)->GetProcedureData(back, 0, 0);
        ASSERT_EQ(back.legs.size(), 3u);
        EXPECT_EQ(back.legs[0]->fixKey, w.NavKey("CHARL"));
        EXPECT_EQ(back.legs[1]->navaidKey, w.NavKey("SEA"));
        EXPECT_EQ(Get<CPilotSidDB>(w, 234)->GetProcRecord(0)->GetAirportIdent(), "KSEA");
        EXPECT_EQ(Get<CPilotSidDB>(w, 234)->GetProcRecord(0)->GetAirportReference()->GetUpdateStatus(), 0);
        // Replacing the procedure with itself moves it to the end and keeps the slots in use.
        back.recordIndex = 0;
        // The two indexes tell ReplaceProcedure which stored procedure the data takes the place
        // of.
        back.procedureIndex = 0;
        const int inUse = w.RefDB(246)->GetRecordCount();
        EXPECT_EQ(Get<CPilotSidDB>(w, 234)->ReplaceProcedure(back), 0);
        // The old slots must be given back when the new ones are taken. Otherwise each edit would
        // use up more of the reference database.
        EXPECT_EQ(w.RefDB(246)->GetRecordCount(), inUse);
    }
}

// Truncated and bit-flipped procedure files load cleanly or fail.
TEST(PilotProcedureFiles, DamagedFilesFailCleanly)
{
    CTempDir dir;
    Bytes good;
    {
        CPilotWorld w(3);
        CPilotApproachData appr;
        FillApproach(w, appr, 2);
        ASSERT_EQ(Get<CPilotApproachDB>(w, 238)->AddProcedure(appr), 0);
        CPilotSidStarData sid;
        FillSid(w, sid);
        ASSERT_EQ(Get<CPilotSidDB>(w, 234)->AddProcedure(sid), 0);
        good = SaveBytes(*Get<CPilotApproachDB>(w, 238), dir, "APPR");
        // Only the file is needed here, so the returned bytes are dropped. The reference file
        // stays intact in all rounds; damage is done to the approach file alone.
        SaveBytes(*w.RefDB(245), dir, "APPRREF");
    }
    // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        Bytes bad = good;
        // Every fourth round cuts the file to a random length, which may be 0 but is always
        // shorter than the original. The other rounds flip one to three single bits and keep the
        // length.
        if (round % 4 == 0)
            bad.resize(rng() % good.size());
        else
            for (int flips = 1 + round % 3; flips > 0; --flips)
                bad[rng() % bad.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
        WriteAllBytes(dir.File("BAD"), bad);
        // A new world in each round keeps the remains of a failed load out of the next one.
        CPilotWorld w(3);
        w.RefDB(245)->LoadFile(dir.File("APPRREF"), nullptr, nullptr, nullptr, nullptr);
        auto* db = Get<CPilotApproachDB>(w, 238);
        const int status = db->LoadFile(dir.File("BAD"), nullptr, nullptr, nullptr, nullptr);
        // Status 0 means the damage went unnoticed or did no harm to the structure; 3, 4 and 5 are
        // the accepted ways to fail.
        EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 5) << status;
        // A flipped bit can leave the file loadable with odd contents. Relinking and reading must
        // then still get through; the values they give are not checked.
        if (status == 0) {
            db->RelinkRecords(&w.pilot);
            CPilotApproachData back;
            db->GetApproachData(back, 0, 0);
        }
    }
}

TEST(PilotSidStar, UpdateReportListsMovedPoints)
{
    CPilotWorld w(3);
    auto* db = Get<CPilotSidDB>(w, 234);
    CPilotSidStarData sid;
    FillSid(w, sid);
    ASSERT_EQ(db->AddProcedure(sid), 0);
    // The navigation database moved ALPHA 0.5 nm north.
    auto* alpha = static_cast<CTestPointRec*>(w.nav.GetRecord(w.NavKey("ALPHA")));
    double lat = 0, lon = 0;
    // 926 m is half of 1852 m, and bearing 0 is due north, so only the latitude has to be written
    // back.
    ComputeDestination(alpha->m_lat.GetRadians(), alpha->m_lon.GetRadians(), lat, lon, 0.0, 926.0);
    alpha->m_lat = CDbLatLon(lat);
    // The stored references still hold the old position. Relinking compares them with the moved
    // point, and the report is drawn from that result, so it has to come second.
    db->RelinkRecords(&w.pilot);
    CJepUpdateList list;
    db->ListUpdateReport(&w.pilot, list);
    ASSERT_EQ(list.GetCount(), 3);  // the runway transitions' two ALPHA legs and the FD leg
    // The first 33 characters hold the airport, the procedure, the kind of entry and the point,
    // separated by tabs. The text after them is only searched for the distance, so its exact
    // wording stays free.
    EXPECT_EQ(list.GetText(0).substr(0, 33), "KSEA / SUMMA1 \tSID Leg\tALPHA\thas ");
    EXPECT_NE(list.GetText(0).find("has been moved 0.50"), std::string::npos) << list.GetText(0);
}

// Databases and records are created from their class names as text, so each class must be
// registered under exactly this name. The type numbers are the ones the other tests use to find
// the databases, and the limit of 100 records is the one reached in the airport test.
TEST(PilotProcedureFiles, DatabasesAndRecordsAreCreatableByName)
{
    struct Case {
        const char* name;
        int type;
    } dbs[] = {
        {"CPilotApproachDB", 238}, {"CPilotSidDB", 234}, {"CPilotStarDB", 235}, {"CPilotRunwayDB", 239}};
    for (const Case& c : dbs) {
        auto db = CreateObjectAs<CBaseDatabase>(c.name);
        ASSERT_TRUE(db) << c.name;
        EXPECT_EQ(db->GetDBType(), c.type);
        EXPECT_EQ(db->GetMaxRecords(), 100);
    }
    for (const char* rec : {"CPilotApproachDBRec", "CPilotSidDBRec", "CPilotStarDBRec", "CPilotRunwayDBRec"})
        EXPECT_TRUE(CreateObjectAs<CProceduralDataRecord>(rec)) << rec;
    EXPECT_EQ(CreateObjectAs<CBaseDatabase>("CPilotApproachDB")->GetTypeName(), "Approach");
    EXPECT_EQ(CreateObjectAs<CBaseDatabase>("CPilotRunwayDB")->GetTypeName(), "Runway DB");
}
