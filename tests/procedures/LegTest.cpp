/*
 * Checks how procedure legs are packed, measured, read back and turned into text in the layouts of
 * groups 0 to 3. The cases are written as description lines, which SidWith or ApproachWith wraps
 * into a record with a procedure and a segment. PackDescription turns such text straight into
 * bytes, while BuildProcDB loads it into a database whose first leg is then inspected. The wrapper
 * must agree with the kind passed to BuildProcDB, and the group must be the same wherever bytes
 * and database are compared.
 */
#include <gtest/gtest.h>

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "ProcTestUtil.h"

namespace {
using Bytes = std::vector<unsigned char>;

std::string SidWith(const std::string& legs, const std::string& routeType = "0x50")
{
    // The legs text is appended as it stands, so it may go on with further seg and proc lines, as
    // EveryTypeRoundTripsInEveryGroup does.
    return "record airport=0x12:0\nproc SID1\nseg " + routeType + " rwy=24L name=ABCDE\n" + legs;
}

std::string ApproachWith(const std::string& legs, const std::string& routeType = "0x70")
{
    return "record airport=0x12:0\nappr type=0x66 facility=0x1C:2\nseg " + routeType +
           " rwy=24L name=MISSD\n" + legs;
}

// The packed bytes of the first leg of a one-segment description.
Bytes FirstLegBytes(const std::string& legLine, int group)
{
    const Bytes all = PackDescription(SidWith(legLine), group);
    // The procedure and segment headers ahead of the first leg take 9 bytes in groups 2 and 3 and
    // 7 in groups 0 and 1. Everything after them is returned, so the result is exactly one leg
    // only if legLine holds one leg.
    const std::size_t headers = group == 2 || group == 3 ? 6 + 3 : 5 + 2;
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(headers), all.end());
}

// A leg line that sets every optional field of the layout.
std::string FullLeg(const std::string& type)
{
    // EveryTypeRoundTripsInEveryGroup expects numbers derived from these altitudes, speed, rnp,
    // ext2 and sc values, so a change here has to be carried over there.
    return "leg " + type +
           " fix=0x14:3 center=0x24:5 v1=0x1234 v2=0x5678 hold=12.5 alt=6:3000:5000 speed=300:2 rnp=0.3 "
           "ext2=0x4321 turn=R mark true flags=0xC5 sc=0x1F";
}
}  // namespace

TEST(ProcLeg, MeasuresTheWorkedExamples)
{
    // The same leg can differ in length between groups: the TF leg takes 6 bytes in groups 0 and 1
    // but 7 in group 2. Continuations take 12 bytes in both groups listed.
    struct Case {
        const char* leg;
        int group;
        int length;
    } cases[] = {
        {"leg TF fix=0x14:1", 0, 6},
        {"leg TF fix=0x14:1", 1, 6},
        {"leg TF fix=0x14:1", 2, 7},
        {"leg RF fix=0x14:1 center=0x14:2 alt=6:3000:4000 speed=210 ext2=5 rnp=0.3", 3, 19},
        {"leg CONT3 value=0x0117 fix=0x17:4", 0, 12},
        {"leg CONT3 value=0x0117 fix=0x17:4", 3, 12},
        {"leg CA crs=90 alt2=2000", 0, 7},
        {"leg HM fix=0x14:1 hold=4.0 alt=1:5000", 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        const Bytes leg = FirstLegBytes(c.leg, c.group);
        ASSERT_EQ(leg.size(), static_cast<std::size_t>(c.length));
        // The only leg of the record is also the last of its segment, its procedure and the
        // record, so all three end flags must come back true.
        bool seg = false, proc = false, rec = false;
        EXPECT_EQ(CProceduralLegRecord::MeasurePacked(leg.data(), leg.size(), c.group, &seg, &proc, &rec),
                  c.length);
        EXPECT_TRUE(seg && proc && rec);
        // One byte short of the leg, or of the bytes the measure reads: no length.
        EXPECT_EQ(CProceduralLegRecord::MeasurePacked(leg.data(), leg.size() - 1, c.group, nullptr, nullptr,
                                                      nullptr),
                  0);
        EXPECT_EQ(CProceduralLegRecord::MeasurePacked(leg.data(), 2, c.group, nullptr, nullptr, nullptr), 0);
    }
}

// Every leg type and every continuation kind in every group: the record
// reads what was written and writes it back byte for byte; each leg
// measures, computes and packs to the same length.
TEST(ProcLeg, EveryTypeRoundTripsInEveryGroup)
{
    for (int group = 0; group <= 3; ++group) {
        for (int type = 0; type < 32; ++type) {
            for (const std::string prefix : {"T", "CONT"}) {
                const std::string name = prefix + std::to_string(type);
                SCOPED_TRACE("group " + std::to_string(group) + " " + name);
                // A continuation has its own fields, so it gets a value, a fix and a payload
                // instead of the FullLeg options, and a plain TF leg follows it. Either way the
                // first segment holds two legs.
                const std::string legs = prefix == "T"
                                             ? FullLeg(name) + "\n" + FullLeg(name)
                                             : "leg " + name +
                                                   " value=0x0117 fix=0x17:4 payload=8711223344556677889A\n" +
                                                   FullLeg("TF");
                // Adds a second segment to SID1 and a second procedure, so the end marks of
                // segment, procedure and record fall on different legs. That gives 2 procedures, 3
                // segments and 2 + 1 + 1 = 4 legs.
                const std::string text = SidWith(legs) + "\nseg 0x60 name=ENRT1\n" + FullLeg(name) +
                                         "\nproc SID2\nseg 0x00 rwy=16L\n" + FullLeg(name);
                const Bytes bytes = PackDescription(text, group);
                auto db = BuildProcDB(text, group, CProceduralDataRecord::kindSidStar);
                CProceduralDataRecord* rec = db->pGetPDR(0);
                EXPECT_EQ(rec->PackProcedures(), bytes);
                // PackProcedures leaves out the record's own header, which GetPackedLength counts:
                // 6 bytes in groups 2 and 3, 5 in the others.
                EXPECT_EQ(rec->GetPackedLength(), bytes.size() + (group >= 2 ? 6 : 5));
                ASSERT_EQ(rec->GetProcedureCount(), 2);
                EXPECT_EQ(rec->GetSegmentTotal(), 3);
                EXPECT_EQ(rec->GetLegTotal(), 4);

                const CProceduralLegRecord* leg = FirstLeg(*db);
                // Runs to the end of the record, so MeasurePacked has to find the end of the first
                // leg from its bytes and not from the size given.
                const Bytes legBytes(bytes.begin() + (group >= 2 ? 9 : 7), bytes.end());
                const int measured = CProceduralLegRecord::MeasurePacked(legBytes.data(), legBytes.size(),
                                                                         group, nullptr, nullptr, nullptr);
                EXPECT_EQ(measured, leg->GetPackedLength());
                EXPECT_EQ(measured, leg->ComputePackedLength());
                // Pack gets no buffer size, so this array must stay larger than the longest leg in
                // any group.
                unsigned char out[64];
                EXPECT_EQ(leg->Pack(out), measured);
                EXPECT_TRUE(std::equal(out, out + measured, legBytes.begin()));
                if (prefix == "T") {
                    // Altitudes are held with 1500 ft added: 3000 reads as 4500 and 5000 as 6500.
                    EXPECT_EQ(leg->GetAltitude1(), 4500);
                    EXPECT_EQ(leg->GetAltitude2(), 6500);
                    // A speed of 300 does not fit in one byte, so GetSpeed gives only the low
                    // part, 44.
                    EXPECT_EQ(leg->GetSpeed(), 300 - 256);
                    // RNP is held in thousandths, 0.3 as 300. Groups 0 and 1 have no room for it,
                    // nor for ext2 and the speed constraint byte, and read 0.
                    EXPECT_EQ(leg->GetRnpWord(), group >= 2 ? 300 : 0);
                    EXPECT_EQ(leg->GetExtensionWord2(), group >= 2 ? 0x4321 : 0);
                    EXPECT_EQ(leg->GetSpeedConstraintByte(), group >= 2 ? 0xDF : 0);
                } else {
                    EXPECT_TRUE(leg->IsContinuation());
                    EXPECT_EQ(leg->GetPackedLength(), 12);
                }
            }
        }
    }
}

TEST(ProcLeg, DecodesThePayloadOfEachLayout)
{
    auto db = BuildProcDB(SidWith("leg HA crs=270 alt2=4000 fix=0x14:7 hold=1.5min alt=3:4000\n"
                                  "leg RF fix=0x14:8 center=0x24:9\n"
                                  "leg CONT3 value=0x0117 fix=0x17:4\n"
                                  "leg CONT2 payload=8711223344556677889A\n"
                                  "leg CONT0 fix=0x23:300"),
                          2, 0);
    const CProceduralSegment* seg = db->pGetPDR(0)->GetProcedure(0)->GetSegment(0);
    const CProceduralLegRecord* ha = seg->GetLeg(0);
    EXPECT_EQ(ha->GetLegType(), CProceduralLegRecord::legHA);
    // The alt2 value carries the same 1500 ft offset as the altitudes, so 4000 becomes 5500.
    EXPECT_EQ(ha->GetValue2(), 5500);
    EXPECT_EQ(ha->GetFixTypeCode(), 0x14);
    EXPECT_EQ(ha->GetFixIndex(), 7);
    // 1.5 minutes is 15 tenths, 0x000F, with 0x8000 added for minutes. The leg flag 0x20 is set as
    // well.
    EXPECT_EQ(ha->GetHoldLength(), 0x800F);
    EXPECT_EQ(ha->GetLegFlags() & 0x20, 0x20);
    std::uint16_t t = 0, i = 0;
    seg->GetLeg(1)->GetArcCenterRef(t, i);
    EXPECT_EQ(t, 0x24);
    EXPECT_EQ(i, 9);
    const CProceduralLegRecord* c3 = seg->GetLeg(2);
    EXPECT_EQ(c3->GetContinuationValue(), 0x0117);
    EXPECT_EQ(c3->GetFixTypeCode(), 0x17);
    EXPECT_EQ(c3->GetFixIndex(), 4);
    // The flags of this continuation are the first byte of its payload, 0x87.
    EXPECT_EQ(seg->GetLeg(3)->GetLegFlags(), 0x87);
    EXPECT_EQ(seg->GetLeg(4)->GetFixTypeCode(), 0x23);
    // An index of 300 shows that more than one byte of the index survives.
    EXPECT_EQ(seg->GetLeg(4)->GetFixIndex(), 300);
}

TEST(ProcLeg, ApproachFixCourseLegsBecomeTrackLegs)
{
    // In these cases a CF leg turns into TF only for system types 3 and 4 with groups 0 and 2, and
    // not when its role is FACF. Each row that stays CF differs from a converting one in system
    // type, group or role.
    struct Case {
        int systemType;
        int group;
        const char* role;
        bool becomesTF;
    } cases[] = {
        {3, 2, "FAF", true},  {3, 2, "FACF", false}, {2, 2, "FAF", false}, {4, 0, "SD", true},
        {3, 3, "FAF", false}, {3, 1, "EOA", false},  {4, 2, "EOA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.systemType) + "/" + std::to_string(c.group) + " " + c.role);
        // Has to be in place before BuildProcDB, since the system type takes part in the choice
        // between CF and TF.
        CTestAppState state(c.systemType);
        const std::string text = ApproachWith(std::string("leg CF crs=240 fix=0x14:2 true role=") + c.role);
        auto db = BuildProcDB(text, c.group, CProceduralDataRecord::kindApproach);
        const CProceduralLegRecord* leg = FirstLeg(*db);
        EXPECT_EQ(leg->GetLegType(), c.becomesTF ? CProceduralLegRecord::legTF : CProceduralLegRecord::legCF);
        EXPECT_EQ(leg->GetLegTypeByte() & 0xE0, 0x40);  // bits 5-7 kept
        const int g23 = c.group >= 2 ? 1 : 0;
        // TF stores only the fix, 3 bytes, while CF adds a 2-byte course. In group 2 that makes 3
        // + 1 + 3 = 7 bytes against 9.
        EXPECT_EQ(leg->ComputePackedLength(), 3 + g23 + (c.becomesTF ? 3 : 5));
        // Written back in the layout of the type it now has.
        const Bytes read = PackDescription(text, c.group);
        // PackDescription never goes through a database, so its bytes still hold the CF leg; a
        // converted record is shorter by the 2 course bytes.
        EXPECT_EQ(db->pGetPDR(0)->PackProcedures().size(), read.size() - (c.becomesTF ? 2 : 0));
    }
}

TEST(ProcLeg, InfoTexts)
{
    // The first two rows share one hold word: 15.0 min is 0x8000 + 150 = 32918, and 3291.8 nm is
    // 32918 tenths. The word alone cannot tell the unit, so the leg flag 0x20 has to. The bytes C2
    // B0 are the UTF-8 degree sign; a hex escape swallows any hex digits after it, so keep a
    // space, a newline or the end of the literal behind it.
    struct Case {
        const char* leg;
        const char* routeType;
        int group;
        const char* info;
    } cases[] = {
        {"leg HF fix=0x14:1 hold=15.0min", "0x50", 0, "HF (Hold to Fix)\nHold Length: 15.0 min"},
        {"leg HF fix=0x14:1 hold=3291.8", "0x50", 0, "HF (Hold to Fix)\nHold Length: 3291.8 nm"},
        {"leg HA fix=0x14:1 hold=4 alt2=3000", "0x50", 0,
         "HA (Hold to Altitude)\nHold Length: 4.0 nm   To: (3000ft)"},
        {"leg CF crs=240 fix=0x14:1", "0x50", 0, "CF (Course to Fix) \tCourse: 240.0\xC2\xB0"},
        {"leg CF crs=240 fix=0x14:1 true", "0x50", 0, "CF (Course to Fix) \tCourse: 240.0T"},
        {"leg VI crs=90", "0x50", 0, "VI (Heading to Intercept)   Heading: 090.0\xC2\xB0"},
        {"leg FC crs=90 dist=12.5 fix=0x14:1", "0x50", 0,
         "FC (Course from Fix to Distance)\nCourse: 090.0\xC2\xB0  For 12.5 nm"},
        {"leg PI crs=90 dist=100 fix=0x14:1", "0x50", 0, "PI (Procedure Turn)\nWithin 100 nm"},
        {"leg AF v1=120 rad=180 fix=0x14:1", "0x50", 0, "AF (DME Arc)\nTo 180.0\xC2\xB0"},
        {"leg VR crs=10 rad=200 fix=0x14:1", "0x50", 0,
         "VR (Heading to Radial)\nHeading: 010.0\xC2\xB0   To 200.0\xC2\xB0"},
        {"leg CA crs=90 alt2=2000 alt=3:x", "0x50", 0,
         "CA (Course to Altitude)\nCourse: 090.0\xC2\xB0   To: (2000ft)\nAltitude(s) invalid or not set"},
        {"leg TF fix=0x14:1 alt=4:3000:3500", "0x50", 0,
         "TF (Track to Fix)\nAt or above 3000ft computed 3500 ft"},
        {"leg TF fix=0x14:1 alt=6:3000:x", "0x50", 0, "TF (Track to Fix)\nAltitude(s) invalid or not set"},
        {"leg TF fix=0x14:1 alt=2:3000:2500", "0x50", 0, "TF (Track to Fix)\nAt 3000 ft with GSI 2500 ft"},
        {"leg TF fix=0x14:1 alt=7:3000", "0x50", 0, "TF (Track to Fix)\n"},
        {"leg TF fix=0x14:1 alt=1:3000 rnp=0.3", "0x50", 2, "TF (Track to Fix)\nAt 3000 ft  RNP: 0.300"},
        {"leg TF fix=0x14:1 rnp=0.3", "0x50", 2, "TF (Track to Fix)\nRNP: 0.300"},
        {"leg TF fix=0x14:1 rnp=0.3", "0x50", 0, "TF (Track to Fix)"},
        {"leg TF fix=0x14:1 speed=300:2", "0x50", 3, "TF (Track to Fix)\nAt or below 300 kts"},
        {"leg TF fix=0x14:1 speed=210:1", "0x50", 3, "TF (Track to Fix)\nAt or above 210 kts"},
        {"leg TF fix=0x14:1 speed=210:1", "0x50", 2, "TF (Track to Fix)"},
        {"leg T17 fix=0x14:1", "0x50", 0, "Unknown Leg type"},
        {"leg CONT2 payload=8711223344556677889A", "0x50", 0, "Continuation Record"},
        {"leg CONT2 payload=8711223344556677889A", "0x70", 0,
         "Continuation Record\nApproach has facility: ILS\nAutotune enabled\nFAF Position manually entered\n"
         "FAF Altitude manually entered"},
        {"leg CF crs=240 fix=0x14:1 role=FAF alt=1:3000", "0x70", 0,
         "FAF (Final Approach Fix) - CF (Course to Fix) \tCourse: 240.0\xC2\xB0\nAt 3000 ft"},
        {"leg TF fix=0x14:1 role=EOA", "0x70", 0, "EOA (End Of Approach) - TF (Track to Fix)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        const std::string routeType = c.routeType;
        // Only 0x50 counts as a SID here, so a row with another SID route type, such as 0x60,
        // would wrongly be built as an approach unless this test changes.
        const bool approach = routeType != "0x50";
        auto db = BuildProcDB(approach ? ApproachWith(c.leg, routeType) : SidWith(c.leg, routeType), c.group,
                              approach ? 1 : 0);
        EXPECT_EQ(FirstLeg(*db)->GetInfo(), c.info);
    }
}

TEST(ProcLeg, DistanceTextsDropTheDecimalFrom100nm)
{
    // 99.9 and 100 lie on either side of the switch: the tenth is shown below 100 and dropped from
    // 100 on. The argument picks the form: 0 gives a plain distance with its unit, 1 the plus form
    // and 2 the D form.
    auto far = BuildProcDB(SidWith("leg FC crs=90 dist=100 fix=0x14:1"), 0, 0);
    auto near = BuildProcDB(SidWith("leg FC crs=90 dist=99.9 fix=0x14:1"), 0, 0);
    EXPECT_EQ(FirstLeg(*far)->GetDistanceText(1), "(+100)");
    EXPECT_EQ(FirstLeg(*near)->GetDistanceText(1), "(+99.9)");
    EXPECT_EQ(FirstLeg(*far)->GetDistanceText(2), "(D-100)");
    EXPECT_EQ(FirstLeg(*near)->GetDistanceText(2), "(D-99.9)");
    EXPECT_EQ(FirstLeg(*far)->GetDistanceText(0), "100 nm");
}

TEST(ProcLeg, Mnemonics)
{
    // The route type matters as much as the leg: the same CONT2 line gives CD under 0x90 but CONT
    // under 0x50 and 0x70. A role such as SD or FACF replaces the name of the leg type.
    struct Case {
        const char* leg;
        const char* routeType;
        const char* mnemonic;
    } cases[] = {
        {"leg CONT2 payload=8711223344556677889A", "0x90", "CD"},
        {"leg CONT2 payload=8711223344556677889A", "0x50", "CONT"},
        {"leg CONT2 payload=8711223344556677889A", "0x70", "CONT"},
        {"leg TF fix=0x14:1 role=SD", "0x70", "SD"},
        {"leg TF fix=0x14:1 role=FACF", "0x70", "FACF"},
        {"leg VM crs=1", "0x80", "VM"},
        {"leg T23 fix=0x14:1", "0x90", "Unknown"},
        {"leg RF fix=0x14:1 center=0x14:2", "0x00", "RF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        const std::string routeType = c.routeType;
        // Base 16 accepts the 0x prefix, so "0x70" gives 112. Route types from 0x70 up are built
        // as approaches, lower ones as SIDs.
        const int nibble = std::stoi(routeType, nullptr, 16);
        const bool approach = nibble >= 0x70;
        auto db = BuildProcDB(approach ? ApproachWith(c.leg, routeType) : SidWith(c.leg, routeType), 0,
                              approach ? 1 : 0);
        EXPECT_EQ(FirstLeg(*db)->GetLegMnemonic(), c.mnemonic);
    }
}

TEST(ProcLeg, TurnAndSpeedTexts)
{
    // Needs group 3, because InfoTexts shows that a group 2 leg prints no speed limit. A zero
    // speed gives an empty text, and a turn in either direction has a text but no arrow.
    auto db = BuildProcDB(SidWith("leg TF fix=0x14:1 turn=L speed=250:3\nleg TF fix=0x14:2 turn=R speed=0:0\n"
                                  "leg TF fix=0x14:3 turn=E"),
                          3, 0);
    const CProceduralSegment* seg = db->pGetPDR(0)->GetProcedure(0)->GetSegment(0);
    EXPECT_EQ(seg->GetLeg(0)->GetTurnDirectionText(), "LEFT");
    EXPECT_EQ(seg->GetLeg(0)->GetTurnPrefix(), "<--");
    EXPECT_EQ(seg->GetLeg(0)->GetSpeedText(), "At 250 kts");
    EXPECT_EQ(seg->GetLeg(1)->GetTurnPrefix(), "-->");
    EXPECT_EQ(seg->GetLeg(1)->GetSpeedText(), "");
    EXPECT_EQ(seg->GetLeg(2)->GetTurnDirectionText(), "EITHER");
    EXPECT_EQ(seg->GetLeg(2)->GetTurnPrefix(), "");
}
