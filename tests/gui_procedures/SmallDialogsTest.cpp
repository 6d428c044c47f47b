/*
 * Exercises four small procedure dialogs through their own controls: the approach transition
 * identifier, the stepdown leg, the duplicate segment question and the SID/STAR segment choice.
 * The tests share a pattern in which refused input raises a recorded message box and leaves the
 * result at 0, and accepted input ends with IDOK and a value to read from the dialog. The last two
 * tests need a shown, active window, since they follow the focus from key to key.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "../gui/Artefacts.h"
#include "DriveDialog.h"
#include "ExpectLaidOut.h"
#include "FocusFrame.h"
#include "support/ScriptedMessageBox.h"
#include "ui/procedures/ApproachSegmentSelectDlg.h"
#include "ui/procedures/DuplicateSegmentIDOptionDlg.h"
#include "ui/procedures/PilotApproachLegSDDlg.h"
#include "ui/procedures/PilotSidStarSegmentSelectDlg.h"

TEST(ApproachSegmentSelectDlg, AsksUntilAnIdentifierIsGiven)
{
    CScriptedMessageBox boxes;
    CApproachSegmentSelectDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Approach Transition Identifier");
    Click(dlg, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter an Approach Transition ID.");
    // A result of 0 means not closed, so the same dialog can take the identifier and a second OK.
    EXPECT_EQ(dlg.result(), 0);
    dlg.Edit(CApproachSegmentSelectDlg::IDC_IDENT)->insert("abc12x");  // typed: upper case, 5 at most
    EXPECT_EQ(dlg.GetDlgItemText(CApproachSegmentSelectDlg::IDC_IDENT), "ABC12");
    SaveArtefact(dlg.grab().toImage(), "approach_segment_select_dlg.png");
    ExpectLaidOut(dlg, "approach_segment_select_dlg.png");
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetIdentifier(), "ABC12");
}

TEST(PilotApproachLegSDDlg, ShowsAndTakesDistanceAndAltitude)
{
    CScriptedMessageBox boxes;
    CPilotApproachLegObject leg;
    leg.distance = 3.5;
    leg.altitude1 = 1800;
    CPilotApproachLegSDDlg dlg(leg);
    // The limit is exclusive: 1999 is accepted further down and 2000 refused.
    dlg.m_nFafAltitudeLimit = 2000;
    ASSERT_TRUE(dlg.Create());
    using D = CPilotApproachLegSDDlg;
    // The distance is shown with two digits before the point, so 3.5 becomes 03.5.
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_DISTANCE), "03.5");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_ALTITUDE), "1800");
    EXPECT_EQ(dlg.Combo(D::IDC_CONSTRAINT)->currentText(), "At/Above");
    // The constraint is held as a number, 3 standing for the At/Above shown in the box.
    EXPECT_EQ(dlg.Leg().altConstraint, 3);
    SaveArtefact(dlg.grab().toImage(), "stepdown_dlg.png");
    ExpectLaidOut(dlg, "stepdown_dlg.png");

    // A comma is not taken as a decimal point. The entry is refused as a whole and the leg keeps
    // 3.5.
    TypeAndLeave(dlg, D::IDC_DISTANCE, "3,5");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter a number!");
    EXPECT_DOUBLE_EQ(dlg.Leg().distance, 3.5);
    TypeAndLeave(dlg, D::IDC_DISTANCE, "12.5");
    EXPECT_DOUBLE_EQ(dlg.Leg().distance, 12.5);

    TypeAndLeave(dlg, D::IDC_ALTITUDE, "1999");
    EXPECT_EQ(dlg.Leg().altitude1, 1999);
    TypeAndLeave(dlg, D::IDC_ALTITUDE, "2000");
    EXPECT_EQ(boxes.Boxes().back().text, "Leg altitude must be less than the FAF.");
    EXPECT_EQ(boxes.Boxes().back().caption, "Altitude Error");
    // The refusal changes only the text on screen; the leg still holds the last accepted altitude.
    EXPECT_EQ(dlg.Leg().altitude1, 1999);
    // The refused text stays as typed and is checked again on the next leaving.
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_ALTITUDE), "2000");
    EXPECT_TRUE(dlg.IsModified(D::IDC_ALTITUDE));
    // The count is taken first because the repeated message has the same text as the one before;
    // only a new box proves the second check.
    const std::size_t shown = boxes.Boxes().size();
    Leave(dlg, D::IDC_ALTITUDE);
    EXPECT_EQ(boxes.Boxes().size(), shown + 1);
    EXPECT_EQ(dlg.Leg().altitude1, 1999);
    // One above the upper bound. It also breaks the FAF limit of 2000, yet the range message
    // appears, so the range is checked first.
    TypeAndLeave(dlg, D::IDC_ALTITUDE, "64035");
    EXPECT_EQ(boxes.Boxes().back().text, "Altitude needs to be within the range of -1499 and 64034.");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_ALTITUDE), "64035");
    // OK refuses it again.
    Click(dlg, D::IDC_OK);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(boxes.Boxes().back().text, "Altitude needs to be within the range of -1499 and 64034.");
    TypeAndLeave(dlg, D::IDC_ALTITUDE, "");  // an empty entry stores none
    // 0xFFFF is 65535, beyond the highest altitude that can be entered, so it can't be confused
    // with a real one.
    EXPECT_EQ(dlg.Leg().altitude1, 0xFFFF);

    // Enter only moves on; the OK button closes.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &enter);
    EXPECT_EQ(dlg.result(), 0);
    Click(dlg, D::IDC_OK);
    EXPECT_EQ(dlg.result(), IDOK);
    CPilotApproachLegObject out;
    // Copying into a fresh leg shows that the accepted edits come out: the distance 12.5 and the
    // constraint 3.
    dlg.CopyLegTo(out);
    EXPECT_DOUBLE_EQ(out.distance, 12.5);
    EXPECT_EQ(out.altConstraint, 3);
}

TEST(PilotApproachLegSDDlg, EmptyDistanceStaysEmpty)
{
    CPilotApproachLegObject leg;
    // A leg with nothing set has to show blank fields, not a zero that would read as an entered
    // value.
    CPilotApproachLegSDDlg dlg(leg);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(CPilotApproachLegSDDlg::IDC_DISTANCE), "");
    EXPECT_EQ(dlg.GetDlgItemText(CPilotApproachLegSDDlg::IDC_ALTITUDE), "");
}

TEST(DuplicateSegmentIDOptionDlg, Options)
{
    using D = CDuplicateSegmentIDOptionDlg;
    CScriptedMessageBox boxes;
    {
        D dlg;
        ASSERT_TRUE(dlg.Create());
        // 2 stands for no choice yet. Further down Yes gives 0 and New gives 1.
        EXPECT_EQ(dlg.GetOption(), 2);
        SaveArtefact(dlg.grab().toImage(), "duplicate_segment_id_dlg.png");
        ExpectLaidOut(dlg, "duplicate_segment_id_dlg.png");
        Click(dlg, D::IDC_OK);
        EXPECT_EQ(boxes.Boxes().back().text, "Please select an option.");
        EXPECT_EQ(dlg.result(), 0);
        // New needs a name, so OK with an empty field is refused and the dialog stays open.
        Click(dlg, D::IDC_NEW);
        Click(dlg, D::IDC_OK);
        EXPECT_EQ(boxes.Boxes().back().text, "Please enter an Enroute Transition.");
        // Changing to Yes lifts the need for a name, and the same dialog now closes.
        Click(dlg, D::IDC_YES);
        Click(dlg, D::IDC_OK);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.GetOption(), 0);
    }
    {
        D dlg;
        ASSERT_TRUE(dlg.Create());
        // The focus event is sent straight to the field, so the test works without an active
        // window. Entering the field is enough to check New.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(dlg.GetDlgItem(D::IDC_IDENT), &in);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_NEW));
        Type(dlg, D::IDC_IDENT, "WEST2");
        Click(dlg, D::IDC_OK);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.GetOption(), 1);
        EXPECT_EQ(dlg.GetNewTransitionID(), "WEST2");
    }
}

namespace {
// The dialog made and shown as the active window, as a modal one opens.
bool OpenedInFront(CDialog& dlg)
{
    if (!dlg.Create())
        return false;
    dlg.show();
    dlg.activateWindow();
    // Lets the pending show and activation events arrive before the caller looks at the focus.
    QApplication::processEvents();
    return true;
}
}  // namespace

// After a leg is entered in a SID or STAR: the focus frame is on the checked
// segment, Common; Space keeps it, Enter puts the leg there.
TEST(PilotSidStarSegmentSelectDlg, OpensFramingTheCheckedSegment)
{
    using S = CPilotSidStarSegmentSelectDlg;
    CScriptedMessageBox boxes;
    S dlg(true, true, false, "");
    ASSERT_TRUE(OpenedInFront(dlg));
    QWidget* common = dlg.GetDlgItem(S::IDC_COMMON);
    EXPECT_EQ(dlg.IsDlgButtonChecked(S::IDC_COMMON), 1);
    EXPECT_EQ(dlg.focusWidget(), common);
    EXPECT_TRUE(ShowsFocusFrame(common));
    // Space on a button that is already checked must not clear it, or Enter would have no segment
    // to commit.
    QTest::keyClick(common, Qt::Key_Space);
    EXPECT_EQ(dlg.IsDlgButtonChecked(S::IDC_COMMON), 1);
    QTest::keyClick(common, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetSegment(), S::segCommon);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Tab goes round and enters the segments on the checked one, also after
// typing a transition name checked "Enroute Transition": the framed button
// is the choice Enter commits.
TEST(PilotSidStarSegmentSelectDlg, TabEntersTheSegmentsOnTheCheckedOne)
{
    using S = CPilotSidStarSegmentSelectDlg;
    CScriptedMessageBox boxes;
    S dlg(false, true, true, "");
    ASSERT_TRUE(OpenedInFront(dlg));
    ASSERT_EQ(dlg.focusWidget(), dlg.GetDlgItem(S::IDC_COMMON));
    QWidget* enroute = dlg.GetDlgItem(S::IDC_ENROUTE);
    // Presses Tab until the wanted widget has the focus and tells whether it got there. The limit
    // of eight makes an unreachable widget fail the test instead of looping forever.
    const auto tabTo = [&](QWidget* to) {
        for (int tabs = 0; tabs < 8 && dlg.focusWidget() != to; ++tabs)
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
        return dlg.focusWidget() == to;
    };
    ASSERT_TRUE(tabTo(dlg.GetDlgItem(S::IDC_NAME)));
    // Reaching the name field by Tab already checks Enroute, before a letter is typed.
    EXPECT_EQ(dlg.IsDlgButtonChecked(S::IDC_ENROUTE), 1);
    QTest::keyClicks(dlg.GetDlgItem(S::IDC_NAME), "WEST");
    ASSERT_TRUE(tabTo(dlg.GetDlgItem(IDCANCEL)));
    // Cancel is the last stop, so this Tab wraps round to the segment buttons. It must land on
    // Enroute, checked by now, and not on Common, where the focus began.
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg.focusWidget(), enroute);
    EXPECT_TRUE(ShowsFocusFrame(enroute));
    QTest::keyClick(enroute, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetSegment(), S::segEnroute);
    EXPECT_TRUE(boxes.Boxes().empty());
}
