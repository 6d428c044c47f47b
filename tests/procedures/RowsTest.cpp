/*
 * Checks the path from a text description to the rows of a route list. LoadDescribedNavDb turns
 * the description into a folder and loads it into a CJeppesenDBSet, Member finds the wanted
 * database there, and GetRouteDisplayRec adds the rows for segments and legs. Expected identifiers
 * are partly literals and partly come from RowIdentOf, which asks a fix for its own row. The
 * hold-leg setting is shared state outside the tests, so the test that changes it sets it back.
 * The last test needs no folder: it uses a database built in memory and an empty set.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/NAVDB/JeppApproachDB.h"
#include "DATABASE/NAVDB/JeppSidDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "ProcTestUtil.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;

// The legs below refer to these points by class and name, such as TER:ALPHA or RWY:KSEA/34R, so
// renaming a point here means changing the legs and the literal identifiers too.
const std::string kPoints =
    "region USA\n"
    "airport KSEA 47.4490 -122.3093 elev=433\n"
    "runway KSEA 16L 47.4638 -122.3081 heading=163 length=11901\n"
    "runway KSEA 34R 47.4300 -122.3000 heading=343\n"
    "vor SEA 47.4354 -122.3097 freq=116.80\n"
    "ndb BF 47.5500 -122.3100 freq=362\n"
    "enroute ZULU 47.0000 -121.0000\n"
    "terminal ALPHA 47.5000 -122.2000\n"
    "terminal BRAVO 47.6000 -122.1000\n";

// One leg of every type; the expected row identifier ("@FIX" stands for
// the identifier the fix's own row takes) and whether the row has a position.
struct LegRow {
    const char* leg;
    // A null pointer means that the leg adds no row, while an empty string means a row with an
    // empty identifier, as for T17.
    const char* ident;
    bool position;
};
// The order counts: the test matches entry i with leg i and also checks rows 1, 3 and 4 by number.
// The bytes C2 B0 are the degree sign in UTF-8. A hex digit directly after them would be read as
// part of the escape, so a blank or bracket has to follow.
const LegRow kLegs[] = {
    {"IF fix=TER:ALPHA", "@ALPHA", true},
    {"TF fix=TER:BRAVO turn=R", "-->@BRAVO", true},
    {"DF fix=ENR:ZULU", "DIRECT @ZULU", true},
    {"CF crs=163 fix=TER:ALPHA", "CRS 163.0\xC2\xB0 @ALPHA", true},
    {"AF v1=120 rad=90 fix=NAV:SEA", "(R-090.0\xC2\xB0)", false},
    {"CA crs=163 alt2=2000", "CRS 163.0\xC2\xB0 (2000ft)", false},
    {"CD crs=163 dist=5 fix=NAV:SEA", "CRS 163.0\xC2\xB0 (D-5.0)", true},
    {"CI crs=90", "CRS 090.0\xC2\xB0 (INTCPT)", false},
    {"CR crs=90 rad=180 fix=NAV:SEA", "CRS 090.0\xC2\xB0 (R-180.0\xC2\xB0)", false},
    {"FA crs=90 alt2=3000 fix=TER:ALPHA", "CRS 090.0\xC2\xB0 (3000ft)", false},
    {"FC crs=90 dist=12.5 fix=TER:ALPHA", "CRS 090.0\xC2\xB0 (+12.5)", false},
    {"FD crs=90 dist=10 fix=NAV:SEA", "CRS 090.0\xC2\xB0 (D-10.0)", true},
    {"FM crs=90 fix=TER:ALPHA", "HDG 090.0\xC2\xB0 (VECTOR)", false},
    {"HA crs=90 alt2=4000 fix=TER:ALPHA hold=4", "HDG 090.0\xC2\xB0 (4000ft)", false},
    {"HF crs=90 fix=TER:ALPHA hold=1min", "@ALPHA", true},
    {"HM crs=90 fix=TER:ALPHA hold=4", "HLD 090.0\xC2\xB0 (HOLD)", false},
    {"PI crs=90 dist=10 fix=NDB:BF turn=L", "<--CRS 090.0\xC2\xB0 (PR-TRN) LEFT", false},
    {"VA crs=90 alt2=2000", "HDG 090.0\xC2\xB0 (2000ft)", false},
    {"VD crs=90 dist=5 fix=NAV:SEA", "HDG 090.0\xC2\xB0 (D-5.0)", false},
    {"VI crs=90", "HDG 090.0\xC2\xB0 (INTCPT)", false},
    {"VM crs=90", "HDG 090.0\xC2\xB0 (VECTOR)", false},
    {"VR crs=90 rad=180 fix=NAV:SEA", "HDG 090.0\xC2\xB0 (R-180.0\xC2\xB0)", false},
    {"RF fix=TER:BRAVO center=TER:ALPHA alt=1:3000 rnp=0.3 speed=210", "BRAVO", false},
    {"T17 fix=TER:ALPHA", "", false},
    {"CONT0 fix=NAV:SEA", nullptr, false},
    {"TF fix=RWY:KSEA/34R mark", "@RWY", true},
};

std::string Header(int group)
{
    // A group other than 0 and 2 gets cycle 1700. The tests here use 0, 2 and 3, and group 1 has
    // no cycle of its own.
    const int cycle = group == 0 ? 300 : group == 2 ? 800 : 1700;
    return "header group=" + std::to_string(group) + " cycle=" + std::to_string(cycle) +
           " expires=2030-01-28\n";
}

// Builds and loads a folder; fails the test when either step fails.
void BuildAndLoad(const std::string& description, const CTempDir& dir, CJeppesenDBSet& set)
{
    std::string error;
    // A failed ASSERT_TRUE leaves this function but not the calling test, which goes on. The
    // callers therefore check the result of Member for null before they use it.
    ASSERT_TRUE(LoadDescribedNavDb(description, dir.Path(), set, error)) << error;
}

template <class DB>
DB* Member(const CJeppesenDBSet& set, int& index)
{
    for (int i = 0; i < set.GetDatabaseCount(); ++i)
        if (auto* db = dynamic_cast<DB*>(set.GetDatabaseAt(i))) {
            // The position in the set becomes part 0 of the keys built by the tests. When no
            // member has the type, index keeps the caller's value.
            index = i;
            return db;
        }
    return nullptr;
}

// The identifier a record's own row takes.
std::string RowIdentOf(CJeppesenDBSet& set, const CVkrDatabaseKey& key)
{
    CRouteElList scratch;
    CBaseDBRec* rec = set.GetRecord(key);
    if (!rec)
        return "(none)";
    // The row belongs to a list of its own, so the lookup leaves the list under test alone.
    rec->GetRouteDisplayRec(&set, *scratch.AddRow(0), key);
    return scratch.GetAt(0)->GetIdent();
}
}  // namespace

// Builder -> folder -> load -> rows, for every leg type in every group; the
// record read from the file writes back its bytes.
TEST(ProcRows, EveryLegTypeThroughTheBuilder)
{
    std::string sid = "sid KSEA\nproc ALL1\nseg 0x50\n";
    for (const LegRow& l : kLegs)
        sid += std::string("leg ") + l.leg + "\n";
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        CTempDir dir;
        CJeppesenDBSet set;
        BuildAndLoad(Header(group) + kPoints + sid, dir, set);
        int member = -1;
        CJeppSidDB* sids = Member<CJeppSidDB>(set, member);
        ASSERT_NE(sids, nullptr);
        ASSERT_EQ(sids->GetRecordCount(), 1);
        const CProceduralDataRecord* rec = sids->pGetPDR(0);
        const CPDRProcedure* proc = rec->GetProcedure(0);
        // The CONT0 continuation counts as a leg here although it adds no row later.
        ASSERT_EQ(static_cast<std::size_t>(proc->GetSegment(0)->GetLegCount()), std::size(kLegs));
        EXPECT_EQ(rec->GetAirportKey(), set.MakeKey(0xA2, 0, 0xFFFF));
        EXPECT_TRUE(sids->IsProcedureAvailable(rec, 0));

        // The record's bytes on file come back from the objects.
        const Bytes file = ReadAllBytes(dir.File(sids->GetFileName()));
        // The packed bytes start after the file header, 16 further bytes and the record header: 8
        // + 16 + 5 = 29 in group 0, 30 in group 2 and 16 + 16 + 6 = 38 in group 3. They run to the
        // end of the file because it holds a single record.
        const std::size_t at = (group == 3 ? 16u : 8u) + 16u + (group >= 2 ? 6u : 5u);
        EXPECT_EQ(rec->PackProcedures(), Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()));

        CRouteElList list;
        const CVkrDatabaseKey key(member, 0, 0, 0, -1, 3);
        proc->GetSegment(0)->GetRouteDisplayRec(&set, *list.AddRow(0), key);
        // Row 0 is the element handed to the segment, so the legs start at row 1. After the
        // continuation, row falls one behind i + 1: the last entry, i = 25, is row 25.
        int row = 1;
        for (std::size_t i = 0; i < std::size(kLegs); ++i) {
            const LegRow& l = kLegs[i];
            if (!l.ident)
                continue;  // continuation records add no row
            SCOPED_TRACE(l.leg);
            ASSERT_LT(row, list.GetSize());
            const CRouteElListRec* r = list.GetAt(row++);
            const CProceduralLegRecord* leg = proc->GetSegment(0)->GetLeg(static_cast<int>(i));
            std::string ident = l.ident;
            const std::size_t fixAt = ident.find('@');
            // The text after the @ is just a label for the reader. It is dropped and replaced by
            // the fix's own row identifier, so "-->@BRAVO" becomes "-->" plus that identifier, and
            // "@RWY" works for a runway.
            if (fixAt != std::string::npos)
                ident = ident.substr(0, fixAt) + RowIdentOf(set, leg->GetFixKey());
            EXPECT_EQ(r->GetLevel(), 1);
            EXPECT_EQ(r->GetIdent(), ident);
            EXPECT_EQ(r->HasPosition() != 0, l.position);
            // Only the beginning is compared, because the row may add a navaid or centre fix line
            // after the leg's text.
            EXPECT_EQ(r->GetInfoText().substr(0, leg->GetInfo().size()), leg->GetInfo());
            EXPECT_EQ(r->GetOverfly(), std::string(l.leg).ends_with("mark") ? 1 : 0);
        }
        EXPECT_EQ(row, list.GetSize());
        // The navaid of VD and VR legs follows the leg text; the RF centre its own line.
        const auto infoOf = [&](const char* ident) {
            // The search gives an empty string when no row matches, which makes the ends_with
            // checks below fail.
            for (int i = 1; i < list.GetSize(); ++i)
                if (list.GetAt(i)->GetIdent() == ident)
                    return list.GetAt(i)->GetInfoText();
            return std::string();
        };
        EXPECT_TRUE(infoOf("HDG 090.0\xC2\xB0 (D-5.0)").ends_with("SEA"));
        EXPECT_TRUE(infoOf("BRAVO").ends_with("\nCenter Fix: ALPHA"));
        // The loop takes fix names from the same row code that it tests. These literals make sure
        // that the names themselves are right.
        EXPECT_EQ(list.GetAt(1)->GetIdent(), "ALPHA");
        EXPECT_EQ(list.GetAt(3)->GetIdent(), "DIRECT ZULU");
        EXPECT_EQ(list.GetAt(1)->GetShowCourse(), 1);
        EXPECT_EQ(list.GetAt(4)->GetShowCourse(), 0);  // CF
    }
}

TEST(ProcRows, TransitionsMissedApproachAndHolds)
{
    const std::string approach =
        "approach KSEA\n"
        "appr type=0x66 facility=NAV:SEA\n"
        "seg 0x80 name=ZULU\nleg IF fix=ENR:ZULU\nleg TF fix=TER:ALPHA\n"
        "seg 0x70 rwy=16L\nleg IF fix=TER:ALPHA role=FACF\n"
        "leg CF crs=163 fix=TER:BRAVO role=FAF\n"
        "leg TF fix=RWY:KSEA/16L role=EOA\n"
        "seg 0x90 name=MISS\nleg CA crs=163 alt2=2000\nleg HM crs=163 fix=TER:ALPHA hold=4\n";
    CTempDir dir;
    CJeppesenDBSet set;
    BuildAndLoad(Header(2) + kPoints + approach, dir, set);
    int member = -1;
    CJeppApproachDB* db = Member<CJeppApproachDB>(set, member);
    ASSERT_NE(db, nullptr);
    CPDRProcedure* proc = db->pGetPDR(0)->GetProcedure(0);
    EXPECT_EQ(proc->GetID(), "ILS 16L");
    EXPECT_EQ(proc->GetInfo(), "Approach Facility: SEA\nRunway: 16L\nType: ILS \nEOA:  Runway");

    const CVkrDatabaseKey key(member, 0, 0, -1, -1, 3);
    for (int show : {1, 0}) {
        SCOPED_TRACE(show);
        // The setting is read while the rows are built, so it must be set before the calls below.
        LegListSettings().m_bShowHoldLegs = show;
        CRouteElList list;
        CRouteElListRec* element = list.AddRow(0);
        // The procedure fills row 0, and the segments then add their rows in file order, which the
        // expected list follows.
        proc->GetRouteDisplayRec(&set, *element, key);
        for (int s = 0; s < proc->GetSegmentCount(); ++s)
            proc->GetSegment(s)->GetRouteDisplayRec(&set, *element, key);
        std::vector<std::string> idents;
        std::vector<int> levels, ends;
        for (int i = 0; i < list.GetSize(); ++i) {
            idents.push_back(list.GetAt(i)->GetIdent());
            levels.push_back(list.GetAt(i)->GetLevel());
            ends.push_back(list.GetAt(i)->IsEndMarker());
        }
        const std::string runway =
            RowIdentOf(set, db->pGetPDR(0)->GetProcedure(0)->GetSegment(1)->GetLeg(2)->GetFixKey());
        // The 0x80 and 0x90 segments add a heading at level 1 with their legs at level 2, while
        // the legs of the 0x70 segment stand at level 1 without a heading. ALPHA ends the
        // transition and starts the approach, and both rows stay.
        std::vector<std::string> expected = {"SEA",
                                             "Approach Transition",
                                             "ZULU",
                                             "ALPHA",
                                             "ALPHA",
                                             "CRS 163.0\xC2\xB0 BRAVO",
                                             runway,
                                             "Missed Approach",
                                             "CRS 163.0\xC2\xB0 (2000ft)"};
        if (show)
            expected.push_back("HLD 163.0\xC2\xB0 (HOLD)");
        EXPECT_EQ(idents, expected);
        EXPECT_EQ(levels[1], 1);
        EXPECT_EQ(levels[2], 2);
        EXPECT_EQ(levels[4], 1);
        EXPECT_EQ(levels[8], 2);
        // The end of the approach ends the measured route.
        EXPECT_EQ(ends[6], 1);
        // Row 6 is the runway leg with role=EOA. The count shows that the missed approach rows
        // after it carry no end marker.
        EXPECT_EQ(std::count(ends.begin(), ends.end(), 1), 1);
    }
    // Other tests in the process share this setting, and EveryLegTypeThroughTheBuilder expects a
    // row for its HM leg. The loop uses EXPECT_ checks, which do not return early, so a failed one
    // still reaches this line.
    LegListSettings().m_bShowHoldLegs = 1;
}

// A fix whose database is not in the set leaves the row without position.
TEST(ProcRows, UnresolvedFixes)
{
    auto db =
        BuildProcDB("record airport=0x12:0\nproc A\nseg 0x50\nleg TF fix=0x14:3\nleg DF fix=0x14:4", 2, 0);
    CJeppesenDBSet set;
    db->SetDatabaseSet(&set);
    CRouteElList list;
    db->pGetPDR(0)->GetProcedure(0)->GetSegment(0)->GetRouteDisplayRec(&set, *list.AddRow(0),
                                                                       CVkrDatabaseKey(0, 0, 0, 0, -1, 3));
    // Both legs still get a row after row 0. A fix that cannot be found shows as dashes and does
    // not drop its leg.
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetAt(1)->GetIdent(), "---");
    EXPECT_EQ(list.GetAt(2)->GetIdent(), "DIRECT ---");
    EXPECT_EQ(list.GetAt(2)->HasPosition(), 0);
    EXPECT_EQ(list.GetAt(2)->IsUnavailable(), 1);
    EXPECT_EQ(list.GetAt(2)->GetInfoText(), "DF (Direct to Fix)");
}
