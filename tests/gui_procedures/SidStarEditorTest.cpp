#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../gui/Artefacts.h"
#include "../pilotprocs/PilotFixture.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DriveDialog.h"
#include "EditorScript.h"
#include "ExpectLaidOut.h"
#include "FocusFrame.h"
#include "PilotProcBuilder.h"
#include "support/ScriptedMessageBox.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/procedures/DuplicateSegmentIDOptionDlg.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegSelectDlg.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/procedures/PilotSidStarSegmentSelectDlg.h"
#include "ui/procedures/ProcEditDoc.h"

namespace {
using namespace editortest;
using E = CPilotDefSidStarDlg;

// A fresh fixture is built for each test, so procedures and scripted answers don't carry over. The
// doc is constructed from world, which is why world has to be declared before it.
struct SidStarEditor : ::testing::Test {
    void SetUp() override
    {
        // The runway database has to be a member of the pilot set before the runway lines below
        // are built into that set.
        world.pilot.AddMember<CPilotRunwayDB>()->SetSystemType(3);
        // Turns a name from the procedure text into a key of the world; a null key is reported as
        // a failure to resolve.
        const auto resolve = [this](const std::string& name, CVkrDatabaseKey& key) {
            key = world.NavKey(name);
            return !key.IsNull(0);
        };
        std::string error;
        ASSERT_TRUE(
            BuildPilotProcedures("runway KSEA 16L 47.4638 -122.3081 elev=430 length=11901\n"
                                 "runway KSEA 34R 47.4312 -122.3081 elev=430 length=11901\n",
                                 world.pilot, resolve, error))
            << error;
    }
    CPilotWorld world{3};
    CWorldDoc doc{world};
    CScriptedMessageBox boxes;
    CEditorScript script;
};
}  // namespace

TEST_F(SidStarEditor, DefinesASidWithARunwayTransition)
{
    // The editor writes into this object while it is open, so the checks on sid between the clicks
    // see each change before Done.
    CPilotSidStarData sid;
    CPilotDefSidDlg dlg(0, &sid);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Pilot SID");
    TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
    EXPECT_EQ(sid.airportKey, world.NavKey("KSEA"));
    // The three entries are N/A and the two KSEA runways, with 16L at index 1. They appear once
    // the airport has been entered.
    ASSERT_EQ(dlg.Combo(E::IDC_RUNWAY)->count(), 3);
    EXPECT_EQ(dlg.Combo(E::IDC_RUNWAY)->itemText(1), "16L");
    TypeAndLeave(dlg, E::IDC_IDENT, "summa1");
    EXPECT_EQ(sid.ident, "SUMMA1");
    // The runway has to be selected before Insert, since the runway transition made by the first
    // leg takes its ident, 16L, from it.
    dlg.SetCurSel(E::IDC_RUNWAY, 1);

    // The first leg: everything but TF and RF; the runway choice offered once a runway is selected.
    script.Leg(L::IF, "ALPHA", CPilotSidStarSegmentSelectDlg::IDC_RUNWAY);
    Click(dlg, E::IDC_INSERT);
    ASSERT_EQ(script.offered.size(), 1u);
    // The offer is indexed by leg type and 0 means not offered. A TF runs from one fix to another,
    // so it can't open a procedure.
    EXPECT_EQ(script.offered[0][L::TF], 0);
    EXPECT_EQ(script.offered[0][L::RF], 0);
    EXPECT_EQ(script.segmentOffers.back(), std::make_pair(true, true));
    ASSERT_EQ(sid.runwayTransitions.size(), 1u);
    EXPECT_EQ(sid.runwayTransitions[0]->ident, "16L");

    script.Leg(L::TF, "BRAVO", CPilotSidStarSegmentSelectDlg::IDC_RUNWAY);
    Click(dlg, E::IDC_INSERT);
    // With a leg already in place the offer is turned round: an IF can only start, so it is
    // withdrawn.
    EXPECT_EQ(script.offered.back()[L::IF], 0);
    ASSERT_EQ(sid.runwayTransitions[0]->legs.size(), 2u);
    // The script names only the end fix BRAVO; the editor fills in the start from the leg before,
    // ALPHA.
    EXPECT_EQ(sid.runwayTransitions[0]->legs[1]->fromFixKey, world.NavKey("ALPHA"));

    script.Leg(L::CF, "CHARL", CPilotSidStarSegmentSelectDlg::IDC_COMMON, "160");
    Click(dlg, E::IDC_INSERT);
    // Legs of the common segment are held by the procedure itself and not by a transition, so
    // CHARL lands in sid.legs.
    ASSERT_EQ(sid.legs.size(), 1u);
    EXPECT_EQ(sid.legs[0]->fixKey, world.NavKey("CHARL"));

    // Typing N while NORTH exists selects NORTH; SOUTH is new.
    for (const char* name : {"NORTH", "SOUTH", "N"}) {
        dlg.Combo(E::IDC_ENROUTE)->setEditText(name);
        // Leaving the box is what commits the typed name. The three rounds give two transitions,
        // because the last one, N, is completed to the existing NORTH.
        Leave(dlg, E::IDC_ENROUTE);
    }
    ASSERT_EQ(sid.enrouteTransitions.size(), 2u);
    EXPECT_EQ(sid.enrouteTransitions[1]->ident, "SOUTH");
    EXPECT_EQ(dlg.Combo(E::IDC_ENROUTE)->currentText(), "NORTH");
    script.Leg(L::DF, "BRAVO", CPilotSidStarSegmentSelectDlg::IDC_ENROUTE);
    Click(dlg, E::IDC_INSERT);
    // The leg goes into the transition selected in the box, NORTH at index 0, and not into SOUTH,
    // which was added last.
    ASSERT_EQ(sid.enrouteTransitions[0]->legs.size(), 1u);

    QTreeWidget* list = dlg.List();
    // One letter for each leg gives its segment: runway, common or enroute. The blank last row is
    // the end row, so four legs make five rows.
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"R", "R", "C", "E", " "}));
    // The keyboard-driven leg list: Up and Down leave its selection alone.
    ASSERT_NE(qobject_cast<CListCtrlEx*>(list), nullptr);
    dlg.SelectRow(1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(dlg.SelectedRow(), 1);
    EXPECT_EQ(Column(list, 1)[0], "Initial");
    EXPECT_EQ(Column(list, 1)[1], "Track");
    EXPECT_EQ(Column(list, 3)[1], "BRAVO");
    EXPECT_EQ(Column(list, 2)[2].substr(0, 4), "Crs ");
    EXPECT_NE(Column(list, 2)[1].find(" nm"), std::string::npos);  // course and distance from ALPHA
    // The IF has no leg before it to measure from, so its course and distance cell is blank.
    EXPECT_EQ(Column(list, 2)[0], "");
    dlg.show();
    dlg.resize(dlg.size());
    SaveArtefact(dlg.grab().toImage(), "sid_editor.png");
    ExpectLaidOut(dlg, "sid_editor.png");

    // Deleting the first leg of the first segment turns the following TF into an IF.
    dlg.SelectRow(0);
    // The answer has to be queued before the click, because the question opens and is answered
    // inside it.
    boxes.Answer(IDYES);
    Click(dlg, E::IDC_DELETE);
    // ALPHA is gone and BRAVO is left as the only leg. A TF there would have no fix to start from,
    // hence the change of type.
    ASSERT_EQ(sid.runwayTransitions[0]->legs.size(), 1u);
    EXPECT_EQ(sid.runwayTransitions[0]->legs[0]->legType, L::IF);

    Click(dlg, E::IDC_DONE);
    EXPECT_EQ(dlg.result(), IDOK);
    // Done drops transitions without legs. NORTH keeps its place through its DF leg.
    EXPECT_EQ(sid.enrouteTransitions.size(), 1u);  // the empty SOUTH went

    // Stored and read back, the procedure is the same.
    CBaseDatabase* db = nullptr;
    world.pilot.FindDatabase(234, db);
    // The lookup returns a base pointer. The cast gives null both when no database was found and
    // when it is of another kind, so one assertion covers both.
    auto* sids = dynamic_cast<CPilotSidDB*>(db);
    ASSERT_NE(sids, nullptr);
    ASSERT_GE(sids->AddProcedure(sid), 0);
    CPilotSidStarData back;
    // The procedure just added is the only one in the database, so both indexes are 0.
    sids->GetProcedureData(back, 0, 0);
    EXPECT_EQ(back.ident, "SUMMA1");
    ASSERT_EQ(back.runwayTransitions.size(), 1u);
    EXPECT_EQ(back.runwayTransitions[0]->ident, "16L");
    ASSERT_EQ(back.legs.size(), 1u);
    EXPECT_EQ(back.legs[0]->legType, L::CF);
    // The course is compared within 0.001, which leaves room for rounding in the stored form.
    EXPECT_NEAR(back.legs[0]->course, sid.legs[0]->course, 1e-3);
    ASSERT_EQ(back.enrouteTransitions.size(), 1u);
    EXPECT_EQ(back.enrouteTransitions[0]->ident, "NORTH");
    EXPECT_EQ(back.enrouteTransitions[0]->legs[0]->fixKey, world.NavKey("BRAVO"));

    // Opened again for editing: no runway is chosen, so the runway
    // transition's legs stay hidden until a runway is picked; the airport and
    // the identifier are fixed.
    CPilotDefSidDlg again(1, &back);
    again.m_pDoc = &doc;
    // This dialog was constructed with 1 where the new SID had 0, and it opens with the stored
    // data filled in.
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.GetDlgItemText(E::IDC_AIRPORT), "KSEA");
    EXPECT_EQ(again.GetDlgItemText(E::IDC_IDENT), "SUMMA1");
    EXPECT_FALSE(again.GetDlgItem(E::IDC_AIRPORT)->isEnabled());
    EXPECT_FALSE(again.GetDlgItem(E::IDC_IDENT)->isEnabled());
    EXPECT_EQ(again.Combo(E::IDC_RUNWAY)->currentText(), "N/A");
    EXPECT_EQ(again.Combo(E::IDC_RUNWAY)->count(), 3);
    EXPECT_EQ(again.Combo(E::IDC_ENROUTE)->currentText(), "N/A");
    EXPECT_EQ(Column(again.List(), 0), (std::vector<std::string>{"C", " "}));
    // Changing the current entry refreshes the leg list at once. One R row appears, since the
    // other runway leg was deleted before storing.
    again.Combo(E::IDC_RUNWAY)->setCurrentIndex(again.Combo(E::IDC_RUNWAY)->findText("16L"));
    EXPECT_EQ(Column(again.List(), 0), (std::vector<std::string>{"R", "C", " "}));
    again.Combo(E::IDC_ENROUTE)->setCurrentIndex(1);
    EXPECT_EQ(Column(again.List(), 0), (std::vector<std::string>{"R", "C", "E", " "}));
    // No transition is stored for 34R, so the R row goes again while the chosen enroute transition
    // keeps its E row.
    again.Combo(E::IDC_RUNWAY)->setCurrentIndex(again.Combo(E::IDC_RUNWAY)->findText("34R"));
    EXPECT_EQ(Column(again.List(), 0), (std::vector<std::string>{"C", "E", " "}));
}

TEST_F(SidStarEditor, StarOrderChecksAndDone)
{
    CPilotSidStarData star;
    CPilotDefStarDlg dlg(0, &star);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Pilot STAR");
    // Nothing is filled in yet, and the airport is the first thing Done complains about.
    Click(dlg, E::IDC_DONE);
    EXPECT_EQ(boxes.Boxes().back().text, "Airport not yet defined.");
    // An identifier can't be entered ahead of a valid airport. This one is refused, which is why
    // Done still reports it missing further down and it is typed a second time.
    TypeAndLeave(dlg, E::IDC_IDENT, "ARRIV1");
    EXPECT_EQ(boxes.Boxes().back().text, "Airport not valid.");
    TypeAndLeave(dlg, E::IDC_AIRPORT, "ALPHA");  // no airport: the entry is emptied
    EXPECT_EQ(dlg.GetDlgItemText(E::IDC_AIRPORT), "");
    TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
    Click(dlg, E::IDC_DONE);
    EXPECT_EQ(boxes.Boxes().back().text, "Identifier not yet defined.");
    TypeAndLeave(dlg, E::IDC_IDENT, "ARRIV1");

    // An enroute transition with an IF, then the common segment.
    script.enrouteName = "BRAVO";
    script.Leg(L::IF, "BRAVO", CPilotSidStarSegmentSelectDlg::IDC_ENROUTE);
    Click(dlg, E::IDC_INSERT);
    ASSERT_EQ(star.enrouteTransitions.size(), 1u);
    EXPECT_EQ(star.enrouteTransitions[0]->ident, "BRAVO");
    script.Leg(L::TF, "ALPHA", CPilotSidStarSegmentSelectDlg::IDC_COMMON);
    Click(dlg, E::IDC_INSERT);
    ASSERT_EQ(star.legs.size(), 1u);
    // The start fix is carried over the segment boundary: the first common leg begins at BRAVO,
    // where the enroute transition ended.
    EXPECT_EQ(star.legs[0]->fromFixKey, world.NavKey("BRAVO"));
    EXPECT_EQ(Column(dlg.List(), 0), (std::vector<std::string>{"E", "C", " "}));
    // End row below a C row in a STAR: runway or common, no enroute choice.
    script.Leg(L::TF, "CHARL", CPilotSidStarSegmentSelectDlg::IDC_COMMON);
    Click(dlg, E::IDC_INSERT);
    // The second value of the pair is the enroute offer. In a STAR the enroute legs come before
    // the common ones, so it is off here.
    EXPECT_EQ(script.segmentOffers.back().second, false);
    EXPECT_EQ(star.legs.size(), 2u);
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "star_editor.png");
    ExpectLaidOut(dlg, "star_editor.png");
    Click(dlg, E::IDC_DONE);
    EXPECT_EQ(dlg.result(), IDOK);
}

// The keyboard through the editor: each control Enter (or Tab from the leg
// list) moves to is framed, the runway list, the leg list and Insert too;
// Enter in the Enroute box takes the name completed as typed and moves on
// at once, as Enter in the other fields does.
TEST_F(SidStarEditor, EnterMovesOnFramedAndTheEnrouteBoxLetsItGo)
{
    CPilotSidStarData sid;
    CPilotDefSidDlg dlg(0, &sid);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.activateWindow();
    // Keyboard focus is only given to widgets of an active window; without this wait the focus
    // checks below could fail at random.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(E::IDC_AIRPORT));
    EXPECT_TRUE(ShowsFocusFrame(dlg.focusWidget()));
    TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
    TypeAndLeave(dlg, E::IDC_IDENT, "SUMMA1");
    dlg.Combo(E::IDC_ENROUTE)->setEditText("NORTH");
    Leave(dlg, E::IDC_ENROUTE);
    ASSERT_EQ(sid.enrouteTransitions.size(), 1u);
    // Puts the box back on its first entry, so that reaching NORTH later is the work of the keys
    // alone.
    dlg.SetCurSel(E::IDC_ENROUTE, 0);

    QWidget* ident = dlg.GetDlgItem(E::IDC_IDENT);
    ident->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ident, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(E::IDC_RUNWAY));
    EXPECT_TRUE(ShowsFocusFrame(dlg.GetDlgItem(E::IDC_RUNWAY)));
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    QComboBox* enroute = dlg.Combo(E::IDC_ENROUTE);
    ASSERT_TRUE(enroute->hasFocus());

    // "NO" completes to NORTH as typed; one Enter takes it and moves on.
    enroute->lineEdit()->selectAll();
    QTest::keyClicks(dlg.focusWidget(), "NO");
    EXPECT_EQ(enroute->currentText(), "NORTH");
    // The typed NO stays and the completed RTH is selected, so a further key would overwrite the
    // completion.
    EXPECT_EQ(enroute->lineEdit()->selectedText(), "RTH");
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(enroute->hasFocus());
    // NORTH is entry 1, and the transition count stays at one: Enter selected the existing name
    // and did not add it again.
    EXPECT_EQ(enroute->currentIndex(), 1);
    ASSERT_EQ(sid.enrouteTransitions.size(), 1u);
    EXPECT_EQ(sid.enrouteTransitions[0]->ident, "NORTH");

    QTreeWidget* list = dlg.List();
    EXPECT_EQ(dlg.focusWidget(), list);
    EXPECT_TRUE(ShowsFocusFrame(list));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(E::IDC_INSERT));
    EXPECT_TRUE(ShowsFocusFrame(dlg.GetDlgItem(E::IDC_INSERT)));
    SaveArtefact(dlg.grab().toImage(), "sid_editor_insert_focused.png");
}

TEST_F(SidStarEditor, EmptyProcedureStaysOpen)
{
    CPilotSidStarData star;
    CPilotDefStarDlg dlg(0, &star);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
    TypeAndLeave(dlg, E::IDC_IDENT, "EMPTY1");
    dlg.Combo(E::IDC_ENROUTE)->setEditText("WEST");
    Leave(dlg, E::IDC_ENROUTE);
    ASSERT_EQ(star.enrouteTransitions.size(), 1u);
    Click(dlg, E::IDC_DONE);
    EXPECT_EQ(boxes.Boxes().back().text, "This is an empty procedure.");
    // The transition without legs is removed even though Done then refuses to close. A result of 0
    // shows that the dialog is still open.
    EXPECT_TRUE(star.enrouteTransitions.empty());
    EXPECT_EQ(dlg.result(), 0);
}

TEST(SegmentSelect, StartsOnASegmentTheLegMayGoInto)
{
    using Seg = CPilotSidStarSegmentSelectDlg;
    // Each case gives the segments offered, the button expected to be checked and the segment
    // expected from OK. Common is taken when offered; with runway and enroute alone, the runway
    // is.
    const struct {
        bool runway, common, enroute;
        int checked;  // 0: none
        int segment;
    } cases[] = {
        {true, true, true, Seg::IDC_COMMON, Seg::segCommon},
        {true, false, false, Seg::IDC_RUNWAY, Seg::segRunway},
        {false, false, true, Seg::IDC_ENROUTE, Seg::segEnroute},
        {true, false, true, Seg::IDC_RUNWAY, Seg::segRunway},
    };
    for (const auto& c : cases) {
        Seg dlg(c.runway, c.common, c.enroute, "NORTH");
        ASSERT_TRUE(dlg.Create());
        // Looks at all three buttons, so a second checked one would fail as well as a missing one.
        for (const int id : {Seg::IDC_RUNWAY, Seg::IDC_COMMON, Seg::IDC_ENROUTE})
            EXPECT_EQ(dlg.IsDlgButtonChecked(id), id == c.checked ? 1 : 0) << id;
        // Made anew in each round, so a box raised in one case can't be mistaken for one of the
        // next.
        CScriptedMessageBox boxes;
        Click(dlg, Seg::IDC_OK);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.GetSegment(), c.segment);
    }
}
