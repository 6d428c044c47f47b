/*
 * Checks how procedure legs are encoded into packed records and decoded again. A leg object goes
 * through LoadFromLegObject into a record, PackOf turns that into bytes, Read fills a fresh record
 * from them, and UnpackToLegObject yields a second leg object to compare. Fixes are held as
 * references in a database of the CPilotWorld, so a record has to be tied to its owner and pilot
 * set before it is loaded, and slots it took are returned with FreeReferences.
 */
#include <gtest/gtest.h>
#include <vector>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/PROCEDURES/ApproachLeg.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "PilotFixture.h"
#include "foundation/Pi.h"
#include "support/TestEnv.h"

namespace {
using L = CPilotSSALegObject;
using Bytes = std::vector<unsigned char>;

CBaseDatabase* Member(const CPilotWorld& w, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    w.pilot.FindDatabase(type, db);
    return db;
}

// A leg of the SID database (references in 246) in the world's group.
template <class Leg = CSidStarLeg>
std::unique_ptr<Leg> NewLeg(const CPilotWorld& w, std::uint16_t owner = 234)
{
    auto leg = std::make_unique<Leg>();
    leg->SetOwner(Member(w, owner));
    leg->SetPilotSet(const_cast<CKindSet*>(&w.pilot));
    // With another owner, such as 238 for approaches, the reference type of the record is left as
    // it is.
    if (owner == 234)
        leg->SetReferenceType(246);
    return leg;
}

Bytes PackOf(const CProceduralLegRecord& leg)
{
    // Pack reports the length only after writing, so the buffer must already hold the longest
    // record. Trimming it afterwards keeps unused zero bytes out of later comparisons.
    Bytes b(64);
    b.resize(static_cast<std::size_t>(leg.Pack(b.data())));
    return b;
}

template <class Leg = CSidStarLeg>
std::unique_ptr<Leg> Read(const CPilotWorld& w, const Bytes& bytes, std::uint16_t owner = 234,
                          std::uint8_t routeType = 0x50)
{
    auto leg = NewLeg<Leg>(w, owner);
    // Has to precede Unpack, which gets a bare pointer and no size; the length is worked out here
    // from the route type and the bytes at hand.
    leg->SetPackedLength(routeType, bytes.data(), bytes.size());
    leg->Unpack(bytes.data());
    return leg;
}
}  // namespace

TEST(PilotLegEncoding, WorkedExamples)
{
    CPilotWorld w(3);
    {  // CF 3 pi / 2: reduced by 2 pi, stored as -pi / 2.
        L leg;
        leg.legType = L::CF;
        leg.course = 3 * kPi / 2;
        leg.fixKey = w.NavKey("ALPHA");
        auto rec = NewLeg(w);
        rec->LoadFromLegObject(leg, 0);
        EXPECT_EQ(rec->GetValue1(), static_cast<std::uint16_t>(RadiansToSemicircle(-kPi / 2)));
        // Loading also changes its source: the reduced course is written back into the leg object,
        // so a caller that still needs 3 pi / 2 must keep a copy.
        EXPECT_NEAR(leg.course, -kPi / 2, 1e-9);
        L back;
        rec->UnpackToLegObject("KSEA", back);
        // The tolerance is one step of the 16-bit course value, about 0.0001 radian, since
        // rounding to that grid loses the rest.
        EXPECT_NEAR(back.course, -kPi / 2, kPi / 32767);
        EXPECT_EQ(back.fixKey, w.NavKey("ALPHA"));
    }
    {  // 300 knots at or below; 255 leaves bit 7 clear.
        for (int speed : {300, 255}) {
            L leg;
            leg.legType = L::TF;
            leg.speed = speed;
            leg.speedConstraint = 0x40;
            leg.speedPresent = 0x80;
            auto rec = NewLeg(w);
            rec->LoadFromLegObject(leg, 0);
            // Speed has nine bits: the low eight in a byte of their own and the ninth in bit 7 of
            // the constraint byte. 300 is 256 + 44, giving 44 and 0x40 | 0x80 = 0xC0; 255 fits the
            // byte and leaves 0x40 alone.
            EXPECT_EQ(rec->GetSpeedConstraintByte(), speed == 300 ? 0xC0 : 0x40);
            EXPECT_EQ(rec->GetSpeed(), speed == 300 ? 44 : 255);
            EXPECT_TRUE(rec->GetLegTypeByte() & 0x80);
            L back;
            Read(w, PackOf(*rec))->UnpackToLegObject("KSEA", back);
            EXPECT_EQ(back.speed, speed);
        }
    }
    {  // FL180 and 3000 ft.
        struct Case {
            int altitude;
            std::uint8_t flag;
            // Altitudes are stored in feet with 1500 added. Flag 0 marks a flight level, so 180
            // becomes 18000 + 1500 = 19500, while 3000 feet becomes 4500. Decoding must restore
            // the unit too, giving 180 and not 18000.
            std::uint16_t word;
        } cases[] = {{180, 0, 19500}, {3000, 0x80, 4500}};
        for (const Case& c : cases) {
            L leg;
            leg.legType = L::TF;
            leg.altConstraint = 1;
            leg.altitude1 = c.altitude;
            leg.altitude1InFeet = c.flag;
            auto rec = NewLeg(w);
            rec->LoadFromLegObject(leg, 0);
            EXPECT_EQ(rec->GetAltitude1(), c.word);
            L back;
            Read(w, PackOf(*rec))->UnpackToLegObject("KSEA", back);
            EXPECT_EQ(back.altitude1, c.altitude);
        }
    }
    {  // FA without altitude: W2 = 1499, A1 = 0xFFFF, read back as none.
        L leg;
        leg.legType = L::FA;
        leg.altConstraint = 1;
        leg.fixKey = w.NavKey("ALPHA");
        auto rec = NewLeg(w);
        rec->LoadFromLegObject(leg, 0);
        // 1499 is what the 0xFFFF marker becomes when the 1500 offset is added in 16 bits: 65535 +
        // 1500 - 65536. The altitude field itself keeps the marker without an offset.
        EXPECT_EQ(rec->GetValue2(), 1499);
        EXPECT_EQ(rec->GetAltitude1(), 0xFFFF);
        L back;
        Read(w, PackOf(*rec))->UnpackToLegObject("KSEA", back);
        EXPECT_EQ(back.altitude1, 0xFFFF);
    }
    {  // HF of 1.5 minutes.
        L leg;
        leg.legType = L::HF;
        leg.holdLength = 1.5;
        leg.holdLengthUnit = 32;
        leg.fixKey = w.NavKey("BRAVO");
        auto rec = NewLeg(w);
        rec->LoadFromLegObject(leg, 0);
        // The length is kept in tenths with bit 15 set for minutes: 1.5 gives 15, or 0x000F, and
        // 0x8000 is added.
        EXPECT_EQ(rec->GetHoldLength(), 0x800F);
        EXPECT_TRUE(rec->GetLegFlags() & 0x20);
        L back;
        rec->UnpackToLegObject("KSEA", back);
        EXPECT_EQ(back.holdLengthUnit, 32);
        EXPECT_DOUBLE_EQ(back.holdLength, 1.5);
        // Asked again after decoding to show that UnpackToLegObject leaves the stored word
        // untouched.
        EXPECT_EQ(rec->GetHoldLength(), 0x800F);
    }
    {  // RNP 0.5 and 25.
        struct Case {
            double rnp;
            std::uint16_t word;
            // RNP is stored in thousandths, so 0.5 becomes 500. 25.0 would give 25000, which fits
            // the word, yet it is stored as 0xFFFF and reads back as 0.0; the accepted range is
            // therefore narrower than the word. The 0x10 flag is set in both cases.
            double back;
        } cases[] = {{0.5, 500, 0.5}, {25.0, 0xFFFF, 0.0}};
        for (const Case& c : cases) {
            L leg;
            leg.legType = L::IF;
            leg.rnp = c.rnp;
            leg.fixKey = w.NavKey("ALPHA");
            auto rec = NewLeg(w);
            rec->LoadFromLegObject(leg, 0);
            EXPECT_EQ(rec->GetRnpWord(), c.word);
            EXPECT_TRUE(rec->GetLegFlags() & 0x10);
            L back;
            Read(w, PackOf(*rec))->UnpackToLegObject("KSEA", back);
            EXPECT_DOUBLE_EQ(back.rnp, c.back);
        }
    }
}

TEST(PilotLegEncoding, CoordinatePointsGetReferencesOfTheirOwn)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    CPilotWorld w(2);
    struct Case {
        int role, faf, eoa;
        const char* name;
        // Identifiers are cut to five characters. Role 1 puts FAF before "12"; role 3 puts MA
        // before "RW27X", and only "RW2" still fits; role 2 takes the name as it is, so "4.5DME"
        // loses its last letter.
        const char* ident;
    } cases[] = {{1, 0, 0, "12", "FAF12"}, {3, 4, 1, "RW27X", "MARW2"}, {2, 4, 0, "4.5DME", "4.5DM"}};
    for (const Case& c : cases) {
        CPilotApproachLegObject leg;
        leg.legType = L::CF;
        leg.fixRole = static_cast<std::uint8_t>(c.role);
        leg.fafKind = c.faf;
        leg.eoaKind = c.eoa;
        leg.pointName = c.name;
        leg.pointLat = CDbLatLon(47.5 * kDeg);
        leg.pointLon = CDbLatLon(-122.3 * kDeg);
        auto rec = NewLeg<CTBApproachLeg>(w, 238);
        rec->LoadFromLegObject(leg, 0);
        const CPilotRefDBRec* ref = rec->GetFixReference();
        ASSERT_TRUE(ref) << c.ident;
        EXPECT_EQ(ref->GetID(), c.ident);
        EXPECT_EQ(ref->GetTypeByte(), 0);
        EXPECT_EQ(rec->GetFixRole(), c.role);
        CPilotApproachLegObject back;
        // Both kinds are filled in on the target before decoding; the checks after it ask the
        // record for the role, the position, the name and the distance.
        back.fafKind = c.faf;
        back.eoaKind = c.eoa;
        rec->UnpackToLegObject("KSEA", back);
        EXPECT_EQ(back.fixRole, c.role);
        if (c.role != 2) {
            EXPECT_EQ(back.pointLat, leg.pointLat);
        } else {
            EXPECT_EQ(back.pointName, "4.5DM");
            // The leg was given no distance, so 4.5 comes from the number at the start of the
            // name. Read with a decimal comma it would stop at 4.
            EXPECT_DOUBLE_EQ(back.distance, 4.5);
        }
    }
}

TEST(PilotLegEncoding, NullFixStoresNoSlotAndFreesNothing)
{
    CPilotWorld w(3);
    L leg;
    leg.legType = L::TF;
    auto rec = NewLeg(w);
    // Taken before loading, so the comparison at the end covers both directions: a null fix must
    // neither use up a slot nor hand back one it never had.
    const int free = w.RefDB(246)->GetFreeCount();
    rec->LoadFromLegObject(leg, 0xC0);
    EXPECT_EQ(rec->GetFixIndex(), 0xFFFF);
    EXPECT_EQ(rec->GetEndMarker(), 0xC0);
    rec->FreeReferences();
    EXPECT_EQ(w.RefDB(246)->GetFreeCount(), free);
    L back;
    rec->UnpackToLegObject("KSEA", back);
    EXPECT_TRUE(back.fixKey.IsNull(0));
}

// Every leg type and the continuations: encode, pack, read, decode, encode
// again gives the same bytes, in every group.
TEST(PilotLegEncoding, EveryLegTypeRoundTripsByteForByte)
{
    for (int systemType : {0, 1, 2, 3}) {
        CPilotWorld w(systemType);
        for (int type = 0; type <= 24; ++type) {
            // 23 of the 25 type numbers are therefore tried in each group.
            if (type == 17 || type == 23)
                continue;
            // The same full set of values goes into every type, whether or not that type stores
            // them all. That is why bytes are compared and not leg fields: unused values are
            // dropped and angles are rounded, but a second encoding must reproduce the first.
            L leg;
            leg.legType = static_cast<std::uint8_t>(type);
            leg.course = 1.234;
            leg.radial = 0.5;
            leg.distance = 12.3;
            leg.turnDirection = 16;
            leg.trueCourse = 0x40;
            leg.altConstraint = 6;
            leg.altitude1 = 3000;
            leg.altitude2 = 120;
            leg.altitude2InFeet = 0;
            // Above 255 on purpose of the ninth speed bit: 310 is 256 + 54.
            leg.speed = 310;
            leg.speedConstraint = 0x60;
            leg.speedPresent = 0x80;
            leg.rnp = 0.3;
            leg.verticalAngle = 3.0 * kDeg;
            leg.hasVerticalAngle = 1;
            leg.overfly = 1;
            leg.holdLength = 4.2;
            leg.holdLengthUnit = 0;
            leg.fixKey = w.NavKey("ALPHA");
            leg.navaidKey = w.NavKey("SEA");
            leg.arcCenterKey = w.NavKey("BRAVO");
            auto first = NewLeg(w);
            first->LoadFromLegObject(leg, 0x40);
            const Bytes bytes = PackOf(*first);
            L back;
            Read(w, bytes)->UnpackToLegObject("KSEA", back);
            // Decoding comes first because it still needs these references. Freeing them before
            // the second load lets that record take the same slots; with other slot numbers the
            // bytes would differ.
            first->FreeReferences();
            auto again = NewLeg(w);
            again->LoadFromLegObject(back, 0x40);
            EXPECT_EQ(PackOf(*again), bytes) << "type " << type << " system " << systemType;
            if (type == L::FD) {
                auto cont = NewLeg(w);
                // The navaid of an FD leg also goes into a record of its own: 12 bytes, with the
                // end marker first and 0x20 second. Decoding it sets continuation to 1 and returns
                // the navaid key.
                cont->PackNavaidContinuation(leg, 0xC0);
                const Bytes cb = PackOf(*cont);
                // Stops the test on a wrong size, as the next lines index into the bytes.
                ASSERT_EQ(cb.size(), 12u);
                EXPECT_EQ(cb[0], 0xC0);
                EXPECT_EQ(cb[1], 0x20);
                L nav;
                Read(w, cb)->UnpackToLegObject("KSEA", nav);
                EXPECT_EQ(nav.continuation, 1);
                EXPECT_EQ(nav.navaidKey, w.NavKey("SEA"));
            }
            // The reference database is shared by the types tried in one group, so these slots go
            // back before the next type is loaded.
            again->FreeReferences();
        }
    }
}
