/*
 * Drives the leg input and leg selection dialogs the way a user would, then checks the texts
 * shown, the message boxes raised and the values stored in the leg. The input tests start from a
 * leg with the defaults of its type, open a dialog on it, type into entries and read the dialog's
 * own leg back. Document, message boxes and application state are scripted, so choices and answers
 * have to be queued before the keystroke or click that needs them. The selection tests open a
 * nested input as well, and a replaced modal runner lets a script act in it in place of a user.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "../gui/Artefacts.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DriveDialog.h"
#include "ExpectLaidOut.h"
#include "FocusFrame.h"
#include "ScriptedDoc.h"
#include "support/ScriptedMessageBox.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegSelectDlg.h"

namespace {
using L = CPilotSSALegObject;
using D = CLegInputDlg;

// Starting from the defaults of the type lets a test set just the fields it is about. The dialogs
// take the leg by const reference, so results are read through the dialog's Leg(), not from this
// object.
CPilotSSALegObject NewLeg(int type)
{
    CPilotSSALegObject leg;
    ApplyLegTypeDefaults(leg, type);
    return leg;
}

// Member order matters here: state comes first and so is destroyed last, and doc has to exist
// before airport, whose initializer adds a point to it. That point takes record index 0, so the
// first point a test adds gets index 1.
struct LegInput : ::testing::Test {
    // The template follows from the leg's type. The approach fix mode is set between construction
    // and Create, so it is in place when the controls are made. The dialog is given the fixture's
    // doc and must not outlive it.
    std::unique_ptr<D> Open(const CPilotSSALegObject& leg, int approachFix = 0)
    {
        auto dlg = std::make_unique<D>(static_cast<unsigned>(LegTemplateForType(leg.legType)), airport, leg,
                                       nullptr, nullptr, &doc, "");
        dlg->m_nApproachFixMode = approachFix;
        EXPECT_TRUE(dlg->Create());
        return dlg;
    }
    // A test that needs another system type declares a second state of its own, which takes over
    // from this one until it goes out of scope.
    CTestAppState state{3, true};
    CScriptedDoc doc;
    CScriptedMessageBox boxes;
    CVkrDatabaseKey airport = doc.AddPoint("KAPT", 0.0, 0.0);
};
}  // namespace

TEST_F(LegInput, AltitudesAndFlightLevels)
{
    auto cf = Open(NewLeg(L::CF));
    EXPECT_EQ(cf->windowTitle(), "Leg Input");
    // The altitude entry is hidden until a constraint is chosen, but text put into it is still
    // checked on leaving, and the check asks for the constraint first.
    EXPECT_FALSE(cf->IsItemVisible(D::IDC_ALT1));
    TypeAndLeave(*cf, D::IDC_ALT1, "1000");
    EXPECT_EQ(boxes.Boxes().back().text, "Please select Alt Constraint first before setting Altitude.");
    cf->SetCurSel(D::IDC_ALT_CONSTRAINT, 1);  // At
    EXPECT_TRUE(cf->IsItemVisible(D::IDC_ALT1));
    // A plain number can end up in either unit: 180 turns into flight level 180 with the feet flag
    // at 0, while 090 below stays 90 feet with the flag at 0x80. Only the flag tells the two apart
    // in the leg, so it has to be checked along with the number.
    TypeAndLeave(*cf, D::IDC_ALT1, "180");
    EXPECT_EQ(cf->GetDlgItemText(D::IDC_ALT1), "FL180");
    EXPECT_EQ(cf->Leg().altitude1, 180);
    EXPECT_EQ(cf->Leg().altitude1InFeet, 0);
    TypeAndLeave(*cf, D::IDC_ALT1, "090");
    EXPECT_EQ(cf->Leg().altitude1, 90);
    EXPECT_EQ(cf->Leg().altitude1InFeet, 0x80);
    // A refused entry must not touch the leg. 641 is one above the limit, and altitude1 still
    // holds the 90 from the step before.
    TypeAndLeave(*cf, D::IDC_ALT1, "FL641");
    EXPECT_EQ(boxes.Boxes().back().text, "Flight Level cannot be greater than 640.");
    EXPECT_EQ(cf->Leg().altitude1, 90);
    // Too long for five characters: refused whole, not cut to 10000 or FL640.
    TypeAndLeave(*cf, D::IDC_ALT1, "100000");
    EXPECT_EQ(boxes.Boxes().back().text, "Altitude needs to be within the range of -1499 and 64034.");
    EXPECT_EQ(cf->Leg().altitude1, 90);
    TypeAndLeave(*cf, D::IDC_ALT1, "FL6400");
    EXPECT_EQ(boxes.Boxes().back().text, "Flight Level cannot be greater than 640.");
    EXPECT_EQ(cf->Leg().altitude1, 90);

    auto ca = Open(NewLeg(L::CA));
    // The constraint of a CA leg is fixed and its altitude is in feet only. The same 180 that
    // became a flight level for CF is stored here as 180 feet, and an explicit FL is refused.
    EXPECT_FALSE(ca->IsItemEnabled(D::IDC_ALT_CONSTRAINT));
    EXPECT_EQ(ca->Combo(D::IDC_ALT_CONSTRAINT)->currentText(), "At/Above");
    TypeAndLeave(*ca, D::IDC_ALT1, "180");
    EXPECT_EQ(ca->Leg().altitude1, 180);
    EXPECT_EQ(ca->Leg().altitude1InFeet, 0x80);
    TypeAndLeave(*ca, D::IDC_ALT1, "FL180");
    EXPECT_EQ(boxes.Boxes().back().text, "Flight level not allowed.");
    EXPECT_EQ(boxes.Boxes().back().caption, "Invalid Entry");
    // An emptied fixed altitude stores none.
    TypeAndLeave(*ca, D::IDC_ALT1, "");
    // Zero lies inside the accepted range of -1499 to 64034, so it cannot mean that there is no
    // altitude; 0xFFFF does.
    EXPECT_EQ(ca->Leg().altitude1, 0xFFFF);
}

TEST_F(LegInput, CeilingAndFloor)
{
    auto dlg = Open(NewLeg(L::TF));
    // This constraint uses both entries, the first for the ceiling and the second for the floor.
    dlg->SetCurSel(D::IDC_ALT_CONSTRAINT, 4);  // Between
    EXPECT_TRUE(dlg->IsItemVisible(D::IDC_ALT2));
    TypeAndLeave(*dlg, D::IDC_ALT1, "5000");
    TypeAndLeave(*dlg, D::IDC_ALT2, "7000");
    // The two are swapped when the second turns out higher: 5000 and then 7000 end as ceiling 7000
    // and floor 5000, both on screen and in the leg.
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_ALT1), "7000");
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_ALT2), "5000");
    EXPECT_EQ(dlg->Leg().altitude1, 7000);
    EXPECT_EQ(dlg->Leg().altitude2, 5000);
    // Swapping cannot put equal values right, so 7000 against 7000 is refused and the floor entry
    // is emptied.
    TypeAndLeave(*dlg, D::IDC_ALT2, "7000");
    EXPECT_EQ(boxes.Boxes().back().text, "The Floor altitude must be less than the Ceiling");
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_ALT2), "");
}

TEST_F(LegInput, CoursesDistancesAndOk)
{
    auto cf = Open(NewLeg(L::CF));
    EXPECT_EQ(cf->GetDlgItemText(D::IDC_COURSE_UNIT), "\xC2\xB0");
    // North is written as 360, not 0. The entry 0 is rewritten as 360.00, and the leg stores the
    // full circle, 2 pi = 6.2831853 radians.
    TypeAndLeave(*cf, D::IDC_COURSE, "0");
    EXPECT_EQ(cf->GetDlgItemText(D::IDC_COURSE), "360.00");
    EXPECT_NEAR(cf->Leg().course, 6.2831853, 1e-6);
    EXPECT_EQ(cf->Leg().trueCourse, 0);
    TypeAndLeave(*cf, D::IDC_RNP, "10.1");
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter RNP value between 0.01 and 10.00");
    TypeAndLeave(*cf, D::IDC_RNP, "0.3");
    EXPECT_DOUBLE_EQ(cf->Leg().rnp, 0.3);
    // Boxes from the steps above are still recorded, so silence is proved by comparing the count
    // before and after the click.
    const std::size_t shown = boxes.Boxes().size();
    Click(*cf, D::IDC_OK);  // no fix yet: stays open without a message
    EXPECT_EQ(cf->result(), 0);
    EXPECT_EQ(boxes.Boxes().size(), shown);

    auto af = Open(NewLeg(L::AF));
    TypeAndLeave(*af, D::IDC_DIST, "3.9");
    EXPECT_EQ(boxes.Boxes().back().text,
              "Arc radius out of range. Please enter a number between 4.0 and 99.9");
    TypeAndLeave(*af, D::IDC_DIST, "12.5");
    EXPECT_DOUBLE_EQ(af->Leg().distance, 12.5);
    EXPECT_FALSE(af->IsItemEnabled(D::IDC_NONE));

    auto hf = Open(NewLeg(L::HF));
    // The unit has to be chosen before the value because it decides the limit: as a time, 100 is
    // beyond 99.9 minutes, while a distance may go up to 3276.7. List index 1 is stored in the leg
    // as 32.
    hf->SetCurSel(D::IDC_HOLD_UNIT, 1);
    TypeAndLeave(*hf, D::IDC_HOLD, "100");
    EXPECT_EQ(boxes.Boxes().back().text, "Hold Time must be within 0.0 - 99.9 minutes");
    TypeAndLeave(*hf, D::IDC_HOLD, "99.9");
    EXPECT_DOUBLE_EQ(hf->Leg().holdLength, 99.9);
    EXPECT_EQ(hf->Leg().holdLengthUnit, 32);
}

// A course, heading or radial beyond 0 to 360 is refused on leaving the
// entry and at OK, with the range; the leg keeps its value.
TEST_F(LegInput, CourseOutsideItsRangeIsRefusedAsTyped)
{
    struct Case {
        int type;
        int id;
    };
    // The angle is kept in course or in radial depending on the entry, so the id also decides
    // which field is read back below.
    const Case cases[] = {{L::VA, D::IDC_COURSE}, {L::CF, D::IDC_COURSE}, {L::VR, D::IDC_RADIAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto dlg = Open(NewLeg(c.type));
        ASSERT_TRUE(dlg->IsItemVisible(c.id));
        TypeAndLeave(*dlg, c.id, "90");
        // 90 degrees is pi / 2 = 1.5707963 radians. This accepted value is the reference for the
        // refusals below, which compare exactly because a refused entry must not write to the leg
        // at all.
        const double kept = c.id == D::IDC_COURSE ? dlg->Leg().course : dlg->Leg().radial;
        EXPECT_NEAR(kept, 1.5707963, 1e-6);

        // Emptied before each attempt, so that the size check counts the boxes of that attempt
        // alone.
        boxes.Clear();
        TypeAndLeave(*dlg, c.id, "400");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Enter a number from 0 to 360.");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Invalid Entry");
        EXPECT_EQ(dlg->GetDlgItemText(c.id), "400");
        EXPECT_EQ(c.id == D::IDC_COURSE ? dlg->Leg().course : dlg->Leg().radial, kept);

        // Straight to OK without leaving the entry: refused the same way.
        boxes.Clear();
        Type(*dlg, c.id, "360.5");
        Click(*dlg, D::IDC_OK);
        EXPECT_EQ(dlg->result(), 0);
        // Exactly one box: clicking OK must not report the value once for leaving the entry and
        // again for OK.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Enter a number from 0 to 360.");
        EXPECT_EQ(c.id == D::IDC_COURSE ? dlg->Leg().course : dlg->Leg().radial, kept);

        // A long value inside the range is taken whole, not cut.
        boxes.Clear();
        TypeAndLeave(*dlg, c.id, "359.995");
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(dlg->GetDlgItemText(c.id), "359.995");
        // 359.995 degrees is 0.005 degrees, or 0.0000873 radians, short of the full circle:
        // 6.2831853 - 0.0000873 = 6.2830980.
        EXPECT_NEAR(c.id == D::IDC_COURSE ? dlg->Leg().course : dlg->Leg().radial, 6.2830980, 1e-6);
    }
}

// A number too long for the old length limit is no longer cut to one that
// passes: it stays as typed and is refused on leaving and at OK.
TEST_F(LegInput, LongNumbersAreRefusedNotCut)
{
    struct Case {
        int type;
        int id;
        const char* typed;
        const char* message;
    };
    // Each value is one character longer than one that would pass: without its last digit 10.001
    // reads 10.00 and 3276.75 reads 3276.7, both just inside their ranges.
    const Case cases[] = {
        {L::CF, D::IDC_RNP, "10.001", "Please enter RNP value between 0.01 and 10.00"},
        {L::HF, D::IDC_HOLD, "3276.75", "Hold Distance must be between 0.0 and 3276.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dlg = Open(NewLeg(c.type));
        ASSERT_TRUE(dlg->IsItemVisible(c.id));
        boxes.Clear();
        TypeAndLeave(*dlg, c.id, c.typed);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        // Because the refused text stays in the entry, OK finds the same value again and has to
        // report it a second time.
        EXPECT_EQ(dlg->GetDlgItemText(c.id), c.typed);
        boxes.Clear();
        Click(*dlg, D::IDC_OK);
        EXPECT_EQ(dlg->result(), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    }
}

TEST_F(LegInput, TurnDirectionRequired)
{
    CPilotSSALegObject leg = NewLeg(L::HF);
    leg.turnDirection = 0;
    // OK without a fix just stays open without a message, as the CF case above shows. Filling in
    // the fix leaves the turn direction as the thing to ask for.
    leg.fixKey = doc.AddPoint("HOLDX", 0.01, 0.01);
    auto dlg = Open(leg);
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_FIX), "HOLDX");
    Click(*dlg, D::IDC_OK);
    EXPECT_EQ(boxes.Boxes().back().text, "Please select a Turn Direction.");
    // The Right button stores 16; the 0 set above counts as no direction chosen.
    Click(*dlg, D::IDC_RIGHT);
    Click(*dlg, D::IDC_OK);
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->Leg().turnDirection, 16);
}

// Enter in a field takes it and moves the focus to the next control; only
// the OK button closes with OK, by a click or by Enter on it; Escape cancels.
TEST_F(LegInput, EnterMovesOnAndTheOkButtonCloses)
{
    // Press and release go straight to the widget, so the keys arrive even if the window system
    // does not make this window active.
    const auto press = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(w, &up);
    };
    auto dlg = Open(NewLeg(L::VA));
    dlg->show();
    dlg->activateWindow();
    QApplication::processEvents();
    QWidget* heading = dlg->GetDlgItem(D::IDC_COURSE);
    QWidget* altitude = dlg->GetDlgItem(D::IDC_ALT1);
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_COURSE_LABEL), "Heading");
    heading->setFocus(Qt::TabFocusReason);
    Type(*dlg, D::IDC_COURSE, "90");
    press(heading, Qt::Key_Return);
    // QWidget::focusWidget gives the child that last took the focus within the dialog, which holds
    // even while the window is inactive.
    EXPECT_EQ(dlg->focusWidget(), altitude);
    EXPECT_NEAR(dlg->Leg().course, 1.5707963, 1e-6);
    Type(*dlg, D::IDC_ALT1, "3000");
    // The keypad's Enter has its own key code and modifier and must act like Return.
    press(altitude, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_NE(dlg->focusWidget(), altitude);
    EXPECT_EQ(dlg->Leg().altitude1, 3000);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    QWidget* ok = dlg->GetDlgItem(D::IDC_OK);
    ok->setFocus(Qt::TabFocusReason);
    press(ok, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_FALSE(dlg->isVisible());

    auto cancelled = Open(NewLeg(L::VA));
    cancelled->show();
    cancelled->GetDlgItem(D::IDC_COURSE)->setFocus(Qt::TabFocusReason);
    press(cancelled->GetDlgItem(D::IDC_COURSE), Qt::Key_Escape);
    EXPECT_EQ(cancelled->result(), IDCANCEL);
}

// Where the dialog and Enter put the focus, it is framed as after Tab: the
// first field, the field Enter moves on to, and the OK button Enter reaches
// last, which it presses.
TEST_F(LegInput, EnterShowsTheControlItMovesTo)
{
    auto dlg = Open(NewLeg(L::VA));
    dlg->show();
    dlg->activateWindow();
    // Ends the test if the window does not become active, before anything is said about how the
    // focus is shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    EXPECT_TRUE(ShowsFocusFrame(dlg->focusWidget()));
    QWidget* heading = dlg->GetDlgItem(D::IDC_COURSE);
    QWidget* ok = dlg->GetDlgItem(D::IDC_OK);
    heading->setFocus(Qt::TabFocusReason);
    Type(*dlg, D::IDC_COURSE, "90");
    QTest::keyClick(heading, Qt::Key_Return);
    EXPECT_EQ(dlg->focusWidget(), dlg->GetDlgItem(D::IDC_ALT1));
    Type(*dlg, D::IDC_ALT1, "3000");
    // Class names of the controls visited, printed if the dialog is still open after the loop.
    std::vector<std::string> path;
    // The bound of 12 ends the loop if Enter never reaches OK, for instance when the focus goes
    // round in a circle. An unexpected early close ends it too.
    for (int enters = 0; enters < 12 && dlg->isVisible(); ++enters) {
        QWidget* focus = dlg->focusWidget();
        ASSERT_NE(focus, nullptr);
        path.push_back(focus->metaObject()->className());
        EXPECT_TRUE(ShowsFocusFrame(focus)) << "after " << enters << " Enters";
        if (focus == ok) {
            // The picture has to be taken before the key is sent, as Enter on OK hides the dialog.
            SaveArtefact(dlg->grab().toImage(), "leg_input_VA_ok_focused.png");
            QTest::keyClick(focus, Qt::Key_Return);
            break;
        }
        QTest::keyClick(focus, Qt::Key_Return);
    }
    EXPECT_FALSE(dlg->isVisible()) << ::testing::PrintToString(path);
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->Leg().altitude1, 3000);
}

TEST_F(LegInput, FixLookupNearestFirst)
{
    // The farther point is added first and the document lists points in the order they were added.
    // Row 0 is therefore the near one only if the dialog sorts by distance itself. The offsets are
    // radians of latitude, and the airport lies at 0, 0.
    const CVkrDatabaseKey far = doc.AddPoint("ABC", 0.02, 0.0);
    const CVkrDatabaseKey near = doc.AddPoint("ABC", 0.001, 0.0);
    auto dlg = Open(NewLeg(L::DF));
    doc.choices = {0};
    // The scripted document compares identifiers exactly, so abc finds ABC only if the dialog has
    // changed the case before searching.
    TypeAndLeave(*dlg, D::IDC_FIX, "abc");
    ASSERT_EQ(doc.captions.size(), 1u);
    EXPECT_EQ(doc.captions[0], "Results   2 found");
    EXPECT_EQ(dlg->Leg().fixKey, near);
    // With no choice queued the list returns -1. Cancelling then clears the fix found before, in
    // the leg and in the entry, instead of keeping it.
    doc.choices = {};  // Cancel
    TypeAndLeave(*dlg, D::IDC_FIX, "ABC");
    EXPECT_TRUE(dlg->Leg().fixKey.IsNull(0));
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_FIX), "");
    (void)far;

    TypeAndLeave(*dlg, D::IDC_NAVAID, "ZZZ");  // hidden for DF, but the rule holds for navaids
    EXPECT_EQ(boxes.Boxes().back().text, "ID not found.");
}

TEST_F(LegInput, CreatedWaypointReportedEvenOnCancel)
{
    CPilotSSALegObject leg = NewLeg(L::TF);
    // The airport took index 0, so the waypoint created below gets index 1. Stored pilot keys at
    // or after that index have to move up to make room; this one, at 0, comes before it and must
    // stay as it is.
    const CVkrDatabaseKey later(7, 0, -1, -1, -1, CVkrDatabaseKey::kindPilot);
    leg.fromFixKey = later;
    auto dlg = Open(leg);
    // Queued in advance, because the question is asked while TypeAndLeave is still running.
    boxes.Answer(IDYES);
    TypeAndLeave(*dlg, D::IDC_FIX, "NEWPT");
    EXPECT_EQ(boxes.Boxes().back().text, "The waypoint was not found. Would you like to create a waypoint?");
    EXPECT_EQ(doc.createCalls, 1);
    ASSERT_EQ(dlg->GetCreatedKeys().GetSize(), 1);
    EXPECT_EQ(dlg->Leg().fixKey, *dlg->GetCreatedKeys().GetAt(0));
    EXPECT_EQ(dlg->Leg().fromFixKey.m_nPart[1], 0);  // not at or after the new record's index
    // The waypoint is already in the document at this point, so Cancel may discard the leg but not
    // the record of the created key.
    Click(*dlg, IDCANCEL);
    EXPECT_EQ(dlg->result(), IDCANCEL);
    EXPECT_EQ(dlg->GetCreatedKeys().GetSize(), 1);

    auto rf = Open(NewLeg(L::RF));
    // Declining leaves the arc without a centre, so the entry is emptied and no radius is shown.
    boxes.Answer(IDNO);
    TypeAndLeave(*rf, D::IDC_ARC, "NOWHERE");
    EXPECT_EQ(rf->GetDlgItemText(D::IDC_ARC), "");
    EXPECT_EQ(rf->GetDlgItemText(D::IDC_DIST), "");
}

TEST_F(LegInput, RfArcRadius)
{
    CPilotSSALegObject leg = NewLeg(L::RF);
    // Positions are in radians. Three nautical miles are 5556 m; divided by the equatorial radius
    // of 6378137 m they give the longitude of a point on the equator that far from 0, 0, where the
    // centre is placed below.
    leg.fixKey = doc.AddPoint("RFFIX", 0.0, 3.0 * 1852.0 / 6378137.0);
    auto dlg = Open(leg);
    EXPECT_FALSE(dlg->IsItemEnabled(D::IDC_DIST));
    doc.AddPoint("CTR", 0.0, 0.0);
    doc.choices = {0};
    TypeAndLeave(*dlg, D::IDC_ARC, "CTR");
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_DIST), "3.00");
    // The disabled distance entry shows a computed radius, which an RF leg keeps in radial.
    EXPECT_NEAR(dlg->Leg().radial, 3.0, 1e-6);
    Click(*dlg, D::IDC_ARC_LIST);
    // ChooseNearby records the source names and reports a cancel, so what counts here is the
    // offer: four sources for the arc centre, five for the fix.
    EXPECT_EQ(doc.nearbySources, (std::vector<std::string>{"Airports", "NDBs", "Intersect", "VOR/PLT"}));
    Click(*dlg, D::IDC_FIX_LIST);
    EXPECT_EQ(doc.nearbySources.size(), 5u);
}

TEST_F(LegInput, SpeedOnlyInSystemType4)
{
    auto three = Open(NewLeg(L::CF));
    EXPECT_FALSE(three->IsItemVisible(D::IDC_SPEED_CONSTRAINT));
    // Takes over from the fixture's state until the end of the test. It is declared before dlg, so
    // dlg is both created and destroyed under system type 4.
    CTestAppState four(4, false);
    CPilotSSALegObject leg = NewLeg(L::CF);
    leg.speed = 250;
    // 0x80 marks the speed as present and 0x20 shows up as At/Above. Choosing constraint 0 at the
    // end resets both the speed and this mark.
    leg.speedPresent = 0x80;
    leg.speedConstraint = 0x20;
    auto dlg = Open(leg);
    EXPECT_TRUE(dlg->IsItemVisible(D::IDC_SPEED_CONSTRAINT));
    EXPECT_EQ(dlg->Combo(D::IDC_SPEED_CONSTRAINT)->currentText(), "At/Above");
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_SPEED), "250");
    EXPECT_EQ(dlg->GetDlgItemText(D::IDC_COURSE_UNIT), "T");
    TypeAndLeave(*dlg, D::IDC_SPEED, "512");
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter Speed value between 0 and 511");
    TypeAndLeave(*dlg, D::IDC_SPEED, "511");
    EXPECT_EQ(dlg->Leg().speed, 511);
    dlg->SetCurSel(D::IDC_SPEED_CONSTRAINT, 0);
    EXPECT_EQ(dlg->Leg().speed, 0);
    EXPECT_EQ(dlg->Leg().speedPresent, 0);
}

TEST_F(LegInput, ApproachFixModeTierB)
{
    CTestAppState tierB(2, true);
    CPilotSSALegObject leg = NewLeg(L::IF);
    leg.altConstraint = 0;
    // Built without Open, because m_nAtOnly also has to be set before Create.
    auto dlg = std::make_unique<D>(342u, airport, leg, nullptr, nullptr, &doc, "");
    dlg->m_nApproachFixMode = 1;
    dlg->m_nAtOnly = 1;
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->Combo(D::IDC_ALT_CONSTRAINT)->count(), 1);
    EXPECT_EQ(dlg->Combo(D::IDC_ALT_CONSTRAINT)->itemText(0), "At");
    dlg->SetCurSel(D::IDC_ALT_CONSTRAINT, 0);
    // The list position is not the stored code: At is the sole entry here, at index 0, yet the leg
    // gets 1.
    EXPECT_EQ(dlg->Leg().altConstraint, 1);
    TypeAndLeave(*dlg, D::IDC_ALT1, "180");  // no flight levels in approach fix mode
    EXPECT_EQ(dlg->Leg().altitude1, 180);
    EXPECT_EQ(dlg->Leg().altitude1InFeet, 0x80);
}

TEST_F(LegInput, Screenshots)
{
    for (int type : {L::CF, L::TF, L::RF, L::HF, L::AF, L::VA, L::PI, L::FD}) {
        CPilotSSALegObject leg = NewLeg(type);
        // Altitude entries are hidden without a constraint, so one is set to get them into the
        // picture.
        leg.altConstraint = 1;
        leg.altitude1 = 3000;
        auto dlg = Open(leg);
        dlg->show();
        SaveArtefact(dlg->grab().toImage(), "leg_input_" + std::string(LegTypeInfo(type).mnemonic) + ".png");
        ExpectLaidOut(*dlg, std::string("leg input ") + LegTypeInfo(type).mnemonic);
    }
}

namespace {
// Runs the nested leg input: records it and lets a script drive it.
struct InputScript {
    InputScript()
    {
        // The runner captures this, so the object has to stay in place while it is installed; the
        // destructor puts the previous runner back. The cast to a reference throws if some other
        // dialog is run.
        previous = SetModalRunner([this](CDialog& dlg) {
            auto& input = dynamic_cast<CLegInputDlg&>(dlg);
            EXPECT_TRUE(input.Create());
            // Read before the script acts, so these are the texts the input opened with.
            seen.push_back(input.GetDlgItemText(CLegInputDlg::IDC_DIST));
            fixes.push_back(input.GetDlgItemText(CLegInputDlg::IDC_FIX));
            // Without a script the nested input counts as cancelled.
            return script ? script(input) : IDCANCEL;
        });
    }
    ~InputScript() { SetModalRunner(previous); }
    ModalRunner previous;
    std::function<int(CLegInputDlg&)> script;
    std::vector<std::string> seen, fixes;
};
}  // namespace

TEST(LegSelectDlg, OfferedButtonsAndGroups)
{
    CScriptedDoc doc;
    CPilotSSALegObject leg;
    {
        CLegSelectDlg dlg(CVkrDatabaseKey(), leg, nullptr, nullptr, &doc);
        dlg.SetAllLegTypes(0);
        ASSERT_TRUE(dlg.Create());
        // Codes whose buttonId is 0 have no button and are passed over.
        for (int code = 0; code < kLegTypeCount; ++code)
            if (LegTypeInfo(code).buttonId) {
                EXPECT_FALSE(dlg.IsItemEnabled(LegTypeInfo(code).buttonId)) << code;
                EXPECT_FALSE(dlg.IsItemEnabled(LegTypeInfo(code).labelId)) << code;
            }
        for (int group : {1544, 1454, 1575, 1576, 1545})
            EXPECT_FALSE(dlg.IsItemEnabled(group));
        EXPECT_TRUE(dlg.IsItemEnabled(IDCANCEL));
    }
    CLegSelectDlg dlg(CVkrDatabaseKey(), leg, nullptr, nullptr, &doc);
    dlg.SetAllLegTypes(1);
    // Starting from all types, the rules for a leg that follows PI narrow the choice to AF and CF.
    dlg.ApplySequenceRules(L::PI);
    ASSERT_TRUE(dlg.Create());
    int enabled = 0;
    for (int code = 0; code < kLegTypeCount; ++code)
        if (LegTypeInfo(code).buttonId && dlg.IsItemEnabled(LegTypeInfo(code).buttonId))
            ++enabled;
    EXPECT_EQ(enabled, 2);
    EXPECT_TRUE(dlg.IsItemEnabled(LegTypeInfo(L::AF).buttonId));
    EXPECT_TRUE(dlg.IsItemEnabled(LegTypeInfo(L::CF).buttonId));
    // A group stays enabled as long as it has a button to offer: AF keeps Arc available, while
    // nothing in Hold is left.
    EXPECT_TRUE(dlg.IsItemEnabled(1544));   // Arc: AF
    EXPECT_FALSE(dlg.IsItemEnabled(1454));  // Hold
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "leg_select_after_pi.png");
    ExpectLaidOut(dlg, "leg_select_after_pi.png");
}

TEST(LegSelectDlg, ButtonOpensTheInputWithDefaults)
{
    CScriptedDoc doc;
    CScriptedMessageBox boxes;
    CTestAppState state(3, true);
    // Has to be installed before the first click on a leg button, since the nested input runs
    // inside that click.
    InputScript runner;
    CPilotSSALegObject leg;
    CLegSelectDlg dlg(CVkrDatabaseKey(), leg, nullptr, nullptr, &doc);
    dlg.SetAllLegTypes(1);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "leg_select_all.png");
    ExpectLaidOut(dlg, "leg_select_all.png");

    // PI opens with 10.0 nm; Cancel keeps the selection open.
    Click(dlg, LegTypeInfo(L::PI).buttonId);
    ASSERT_EQ(runner.seen.size(), 1u);
    EXPECT_EQ(runner.seen[0], "10.0");
    EXPECT_EQ(dlg.result(), 0);

    // A fix typed into a cancelled CF input appears in the TF input; a created waypoint is reported.
    runner.script = [&](CLegInputDlg& input) {
        boxes.Answer(IDYES);
        TypeAndLeave(input, CLegInputDlg::IDC_FIX, "MYFIX");
        return IDCANCEL;
    };
    Click(dlg, LegTypeInfo(L::CF).buttonId);
    EXPECT_EQ(dlg.GetCreatedKeys().GetSize(), 1);
    runner.script = [](CLegInputDlg& input) {
        // This OK succeeds only because the fix was carried over into the new input. Handing its
        // result back is what closes the selection as well.
        Click(input, CLegInputDlg::IDC_OK);
        return input.result();
    };
    Click(dlg, LegTypeInfo(L::TF).buttonId);
    EXPECT_EQ(runner.fixes.back(), "MYFIX");
    EXPECT_EQ(dlg.result(), IDOK);
    CPilotSSALegObject out;
    dlg.CopyLegTo(out);
    EXPECT_EQ(out.legType, L::TF);
    EXPECT_FALSE(out.fixKey.IsNull(0));
}
