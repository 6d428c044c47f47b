/*
 * Drives the approach editor dialog by typing, leaving entries and clicking, and checks the
 * approach record it edits in place, the rows of its list and the messages it raises. The entries
 * build on each other: airport, runway, type, facility and then the FAF, whose entry stays
 * disabled until a facility is given or the type needs none. Inserting a leg opens further dialogs
 * within the click, so whatever is to run them must be set up beforehand. Each test attaches the
 * document before it creates the dialog.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../gui/Artefacts.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "EditorScript.h"
#include "ExpectLaidOut.h"
#include "PilotProcBuilder.h"
#include "support/ScriptedMessageBox.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/procedures/PilotApproachLegSDDlg.h"
#include "ui/procedures/PilotDefApprDlg.h"

namespace {
using namespace editortest;
using A = CPilotApproachLegObject;
using P = CPilotDefApprDlg;

// World, document and dialog answers for system type 3. The document refers to the world, so it is
// declared after it and destroyed before it; the script answers nested dialogs for as long as it
// lives.
struct ApproachEditor : ::testing::Test {
    void SetUp() override
    {
        world.pilot.AddMember<CPilotRunwayDB>()->SetSystemType(3);
        const auto resolve = [this](const std::string& name, CVkrDatabaseKey& key) {
            key = world.NavKey(name);
            return !key.IsNull(0);
        };
        std::string error;
        ASSERT_TRUE(BuildPilotProcedures("runway KSEA 16L 47.4638 -122.3081 elev=430 length=11901\n",
                                         world.pilot, resolve, error))
            << error;
        appr.recordIndex = appr.procedureIndex = -1;
        // The dialog opens on VOR with this value, and no test expects it back, so the 4 and 10
        // checked later must come from the type box.
        appr.approachType = 255;
    }
    CPilotWorld world{3};
    CWorldDoc doc{world};
    CScriptedMessageBox boxes;
    CEditorScript script;
    CPilotApproachData appr;
};

// The cast is to a reference, so a leg of another class throws std::bad_cast instead of yielding
// null. The index is not checked: the list must hold more than i legs. What comes back refers into
// the list and is not a copy.
const A& Leg(const CPilotLegList& legs, std::size_t i)
{
    return dynamic_cast<const A&>(*legs[i]);
}
}  // namespace

TEST_F(ApproachEditor, DefinesAnRnavApproachWithStepdownAndMissedApproach)
{
    P dlg(0, &appr);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Pilot Defined Approach");
    EXPECT_EQ(dlg.Combo(P::IDC_TYPE)->currentText(), "VOR");
    EXPECT_FALSE(dlg.IsItemEnabled(P::IDC_FAF));
    EXPECT_FALSE(dlg.IsItemEnabled(P::IDC_DONE));

    TypeAndLeave(dlg, P::IDC_AIRPORT, "KSEA");
    EXPECT_EQ(appr.airportKey, world.NavKey("KSEA"));
    TypeAndLeave(dlg, P::IDC_RUNWAY, "16L");
    EXPECT_EQ(appr.runwayIdent, "16L");
    EXPECT_EQ(dlg.GetDlgItemText(P::IDC_EOA), "RW16L");
    // The runway alone makes the EOA leg, at index 0 and at the runway's elevation of 430. Once
    // the FAF is entered it takes index 0 and the EOA moves to 1.
    ASSERT_EQ(appr.legs.size(), 1u);
    EXPECT_EQ(Leg(appr.legs, 0).fixRole, A::roleEOA);
    EXPECT_EQ(Leg(appr.legs, 0).altitude1, 430);

    dlg.SetCurSel(P::IDC_TYPE, 2);  // RNAV
    // Position in the box and stored type are different numbers: entry 2 is stored as 4, and entry
    // 5 as 10 in the next test.
    EXPECT_EQ(appr.approachType, 4);
    TypeAndLeave(dlg, P::IDC_FACILITY, "BF");  // an NDB is no RNAV facility
    EXPECT_EQ(boxes.Boxes().back().text, "Incorrect Facility Type.");
    TypeAndLeave(dlg, P::IDC_FACILITY, "SEA");
    EXPECT_EQ(appr.facilityKey, world.NavKey("SEA"));
    EXPECT_TRUE(dlg.IsItemEnabled(P::IDC_FAF));

    TypeAndLeave(dlg, P::IDC_FAF, "ALPHA");
    // The facility search shows each hit's description, so points sharing an identifier can be told apart.
    ASSERT_EQ(doc.details.size(), doc.captions.size());
    bool described = false;
    for (const CStringArray& d : doc.details)
        described = described || (d.size() == 1 && d[0] == "SEA test navaid");
    EXPECT_TRUE(described);
    dlg.SetCurSel(P::IDC_FAF_CONSTRAINT, 0);  // At
    TypeAndLeave(dlg, P::IDC_FAF_ALT, "3000");
    EXPECT_EQ(Leg(appr.legs, 0).altitude1, 3000);
    EXPECT_FALSE(dlg.GetDlgItemText(P::IDC_FPA).empty());
    // The path falls from 3000 at the FAF to 430 at the EOA, so the angle is negative, and it is
    // kept on the leg that ends the descent.
    EXPECT_EQ(Leg(appr.legs, 1).hasVerticalAngle, 1);
    EXPECT_LT(Leg(appr.legs, 1).verticalAngle, 0.0);

    QTreeWidget* list = dlg.List();
    EXPECT_NE(qobject_cast<CListCtrlEx*>(list), nullptr);
    // Five rows for two legs: the heading, the FAF, the EOA's leg, the *EOA* row and the end row,
    // which is told from the headings by a single blank instead of an empty text.
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"", "C", "C", "", " "}));
    EXPECT_EQ(Column(list, 1)[0], "*RNAV 16L*");
    EXPECT_EQ(Column(list, 1)[1], "FAF  - Initial");
    EXPECT_EQ(Column(list, 1)[3], "*EOA*");

    // A stepdown fix before the EOA: the C row of the EOA selected.
    dlg.SelectRow(2);
    // The script is set before the click because Insert runs the nested dialogs and returns after
    // they close.
    script.Leg(L::TF, "BRAVO", 0);
    Click(dlg, P::IDC_INSERT);
    ASSERT_EQ(appr.legs.size(), 3u);
    EXPECT_EQ(Leg(appr.legs, 1).fixRole, A::roleStepdown);
    // The new fix goes between FAF and EOA, so the EOA's leg must now start from BRAVO.
    EXPECT_EQ(Leg(appr.legs, 2).fromFixKey, world.NavKey("BRAVO"));
    EXPECT_EQ(script.offered.back()[L::IF], 0);
    EXPECT_EQ(script.offered.back()[L::CF], 0);

    // The missed approach from the end row.
    dlg.SelectRow(dlg.List()->topLevelItemCount() - 1);
    script.Leg(L::DF, "CHARL", 0);
    Click(dlg, P::IDC_INSERT);
    ASSERT_EQ(appr.missedApproaches.size(), 1u);
    ASSERT_EQ(appr.missedApproaches[0]->legs.size(), 1u);
    EXPECT_EQ(script.offered.back()[L::TF], 1);  // Tier C: every type first
    EXPECT_EQ(Column(dlg.List(), 0).back(), " ");
    // The end row stood at 4 with two legs. The stepdown pushed it to 5, and the missed approach
    // leg takes that place and pushes it on to 6.
    EXPECT_EQ(Column(dlg.List(), 0)[5], "M");

    // The FAF cannot be deleted.
    dlg.SelectRow(1);
    Click(dlg, P::IDC_DELETE);
    EXPECT_EQ(boxes.Boxes().back().text, "You cannot delete this leg.");
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "approach_editor.png");
    ExpectLaidOut(dlg, "approach_editor.png");

    Click(dlg, P::IDC_DONE);
    EXPECT_EQ(dlg.result(), IDOK);

    // Stored and read back.
    CBaseDatabase* db = nullptr;
    // Should the search leave db null, the cast gives null as well, so the one assertion covers a
    // table not found and one of another class.
    world.pilot.FindDatabase(238, db);
    auto* approaches = dynamic_cast<CPilotApproachDB*>(db);
    ASSERT_NE(approaches, nullptr);
    ASSERT_GE(approaches->AddProcedure(appr), 0);
    // Read into a fresh record, so that nothing below can pass on what the dialog left in appr.
    CPilotApproachData back;
    approaches->GetApproachData(back, 0, 0);
    EXPECT_EQ(back.runwayIdent, "16L");
    EXPECT_EQ(back.approachType, 4);
    ASSERT_EQ(back.legs.size(), 3u);
    EXPECT_EQ(Leg(back.legs, 0).fixRole, A::roleFAF);
    EXPECT_EQ(Leg(back.legs, 0).altitude1, 3000);
    EXPECT_EQ(Leg(back.legs, 1).fixKey, world.NavKey("BRAVO"));
    EXPECT_EQ(Leg(back.legs, 2).fixRole, A::roleEOA);
    ASSERT_EQ(back.missedApproaches.size(), 1u);
    EXPECT_EQ(back.missedApproaches[0]->legs[0]->fixKey, world.NavKey("CHARL"));
}

TEST_F(ApproachEditor, AcceptanceAsksForWhatIsMissing)
{
    P dlg(0, &appr);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsItemEnabled(P::IDC_DONE));  // until a facility or VFR/GWS
    TypeAndLeave(dlg, P::IDC_AIRPORT, "ALPHA");    // no airport: the entry is emptied
    EXPECT_EQ(dlg.GetDlgItemText(P::IDC_AIRPORT), "");
    TypeAndLeave(dlg, P::IDC_AIRPORT, "KSEA");
    TypeAndLeave(dlg, P::IDC_RUNWAY, "34X");
    EXPECT_EQ(boxes.Boxes().back().text, "The runway was not found. Would you like to create a runway?");
    EXPECT_EQ(dlg.GetDlgItemText(P::IDC_RUNWAY), "");
    TypeAndLeave(dlg, P::IDC_RUNWAY, "16L");
    dlg.SetCurSel(P::IDC_TYPE, 5);  // GWS: no facility
    EXPECT_EQ(appr.approachType, 10);
    EXPECT_FALSE(dlg.IsItemEnabled(P::IDC_FACILITY));
    EXPECT_TRUE(dlg.IsItemEnabled(P::IDC_FAF));
    Click(dlg, P::IDC_DONE);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter FAF.");
    // Typing N while NORTH exists selects NORTH.
    for (const char* name : {"NORTH", "N"}) {
        dlg.Combo(P::IDC_TRANSITION)->setEditText(name);
        Leave(dlg, P::IDC_TRANSITION);
    }
    // Two names were entered but one transition exists: N was taken as the start of NORTH and not
    // as a new name.
    ASSERT_EQ(appr.approachTransitions.size(), 1u);
    EXPECT_EQ(dlg.Combo(P::IDC_TRANSITION)->currentText(), "NORTH");

    // Typed into the box, "NO" completes to NORTH; one Enter takes it and
    // moves on, as Enter in the other fields does.
    dlg.SetCurSel(P::IDC_TRANSITION, 0);
    dlg.show();
    dlg.activateWindow();
    // Keyboard focus needs an active window. Without one hasFocus() would be false anyway, and the
    // check after Enter would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QComboBox* transition = dlg.Combo(P::IDC_TRANSITION);
    transition->setFocus(Qt::TabFocusReason);
    transition->lineEdit()->selectAll();
    QTest::keyClicks(dlg.focusWidget(), "NO");
    // The completion puts the rest of the name behind the typed letters and selects it: NO plus
    // RTH.
    EXPECT_EQ(transition->lineEdit()->selectedText(), "RTH");
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(transition->hasFocus());
    EXPECT_EQ(transition->currentText(), "NORTH");
    EXPECT_EQ(appr.approachTransitions.size(), 1u);
}

// Tier B: the EOA follows the runway, a stepdown is entered with its own
// dialog below the FAF's altitude and placed on the inbound course.
TEST(ApproachEditorTierB, StepdownOnTheInboundCourse)
{
    CPilotWorld world(2);
    world.pilot.AddMember<CPilotRunwayDB>()->SetSystemType(2);
    const auto resolve = [&world](const std::string& name, CVkrDatabaseKey& key) {
        key = world.NavKey(name);
        return !key.IsNull(0);
    };
    std::string error;
    ASSERT_TRUE(BuildPilotProcedures("runway KSEA 16L 47.4638 -122.3081 elev=430 length=11901\n", world.pilot,
                                     resolve, error))
        << error;
    CWorldDoc doc(world);
    CScriptedMessageBox boxes;
    CPilotApproachData appr;
    P dlg(0, &appr);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsItemEnabled(P::IDC_EOA));
    EXPECT_EQ(dlg.Combo(P::IDC_FAF_CONSTRAINT)->count(), 1);
    TypeAndLeave(dlg, P::IDC_AIRPORT, "KSEA");
    TypeAndLeave(dlg, P::IDC_RUNWAY, "16L");
    TypeAndLeave(dlg, P::IDC_FACILITY, "SEA");  // VOR approach, a VOR facility
    TypeAndLeave(dlg, P::IDC_FAF, "ALPHA");
    ASSERT_EQ(appr.legs.size(), 2u);
    EXPECT_EQ(Leg(appr.legs, 1).legType, L::CF);
    TypeAndLeave(dlg, P::IDC_FAF_ALT, "3000");
    EXPECT_EQ(Leg(appr.legs, 0).altitude1, 3000);
    TypeAndLeave(dlg, P::IDC_EOA_ALT, "3500");
    EXPECT_EQ(boxes.Boxes().back().text, "Altitude must be at less than the FAF altitude.");
    EXPECT_FALSE(dlg.GetDlgItemText(P::IDC_COURSE).empty());
    EXPECT_EQ(dlg.GetDlgItemText(P::IDC_GROUP), "FAF to EOA");

    // The stepdown before the EOA: its dialog, limited by the FAF's altitude.
    int limit = 0;
    // Takes over the one nested dialog this test expects. The lambda refers to limit, a local, so
    // the previous runner is put back right after the click.
    const ModalRunner previous = SetModalRunner([&](CDialog& d) {
        auto& sd = dynamic_cast<CPilotApproachLegSDDlg&>(d);
        limit = sd.m_nFafAltitudeLimit;
        EXPECT_TRUE(sd.Create());
        TypeAndLeave(sd, CPilotApproachLegSDDlg::IDC_DISTANCE, "2.5");
        TypeAndLeave(sd, CPilotApproachLegSDDlg::IDC_ALTITUDE, "2000");
        Click(sd, CPilotApproachLegSDDlg::IDC_OK);
        return sd.result();
    });
    dlg.SelectRow(2);
    Click(dlg, P::IDC_INSERT);
    SetModalRunner(previous);
    EXPECT_EQ(limit, 3000);
    ASSERT_EQ(appr.legs.size(), 3u);
    // This refers to the leg inside the list and must not be read after the course change below,
    // which takes that leg out.
    const A& sd = Leg(appr.legs, 1);
    EXPECT_EQ(sd.fixRole, A::roleStepdown);
    EXPECT_EQ(sd.pointName, "+02.5");
    EXPECT_EQ(sd.legType, L::CF);
    EXPECT_EQ(sd.altitude1, 2000);
    // The stepdown was entered as a distance and not as a named fix, so a latitude other than zero
    // shows that a position was worked out for it.
    EXPECT_NE(sd.pointLat.GetRadians(), 0.0);
    EXPECT_EQ(Column(dlg.List(), 1)[2], "SD");
    EXPECT_EQ(Column(dlg.List(), 3)[2], "+02.5");

    // A second stepdown would follow a stepdown: refused silently.
    dlg.SelectRow(3);
    // Silence is checked as well as refusal: the leg count and the number of boxes both have to
    // stay.
    const std::size_t shown = boxes.Boxes().size();
    Click(dlg, P::IDC_INSERT);
    EXPECT_EQ(appr.legs.size(), 3u);
    EXPECT_EQ(boxes.Boxes().size(), shown);

    // A new inbound course takes the stepdown out, and says so.
    TypeAndLeave(dlg, P::IDC_COURSE, "170");
    EXPECT_EQ(appr.legs.size(), 2u);
    EXPECT_NE(boxes.Boxes().back().text.find("+02.5"), std::string::npos);
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "approach_editor_tier_b.png");
    ExpectLaidOut(dlg, "approach_editor_tier_b.png");
}

// A distance refused for its range stays as typed, and leaving the course
// then moves no fix with it; Done refuses it again.
TEST_F(ApproachEditor, RefusedInboundDistanceMovesNoFix)
{
    P dlg(0, &appr);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    TypeAndLeave(dlg, P::IDC_AIRPORT, "KSEA");
    TypeAndLeave(dlg, P::IDC_RUNWAY, "16L");
    dlg.SetCurSel(P::IDC_TYPE, 2);  // RNAV
    TypeAndLeave(dlg, P::IDC_FACILITY, "SEA");
    TypeAndLeave(dlg, P::IDC_FAF, "ALPHA");
    ASSERT_EQ(appr.legs.size(), 2u);
    // A copy, not the reference Leg returns, so the later comparison is with the values from
    // before the distance was typed.
    const A eoa = Leg(appr.legs, 1);

    boxes.Clear();
    TypeAndLeave(dlg, P::IDC_DISTANCE, "7000");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter a number from 0 to 6553.5.");
    EXPECT_EQ(dlg.GetDlgItemText(P::IDC_DISTANCE), "7000");
    TypeAndLeave(dlg, P::IDC_COURSE, "163.5");
    // Still the one box from the distance: leaving the course neither repeats the complaint nor
    // rewrites the EOA leg with the refused 7000.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Leg(appr.legs, 1).eoaKind, eoa.eoaKind);
    EXPECT_EQ(Leg(appr.legs, 1).course, eoa.course);

    boxes.Clear();
    Click(dlg, P::IDC_DONE);
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter a number from 0 to 6553.5.");
}
