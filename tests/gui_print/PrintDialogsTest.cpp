/*
 * Drives the print and flight-plan dialogs as a user would and checks what they show, what they
 * refuse and what they store. A typical test fills plan, pilot, plane or configuration objects,
 * hands them to a dialog, calls Create, sends clicks and keys by control id, then reads the
 * controls and the same objects back. The pilot and plane lists go in before Create, since the
 * first values shown come from them. The fixture swaps in its own settings store and records
 * message boxes, so a refusal shows as a box text and a dialog result that stays 0. RunForm packs
 * the whole sequence into one call for table-driven tests.
 */
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "Artefacts.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "ExpectLaidOut.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "platform/core/SettingsStore.h"
#include "platform/qt/MDIFrameWnd.h"
#include "settings/FlightPlanInfo.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/print/FlightPlanDlg.h"
#include "ui/print/IcaoPlanDlg.h"
#include "ui/print/PrintChoiceDlg.h"
#include "ui/print/PrintFileDlg.h"

// The print and flight-plan dialogs, driven by control id.
namespace {
void Click(CDialog& dlg, int id)
{
    auto* button = dlg.GetDlgItemAs<QAbstractButton>(id);
    // A failed ASSERT returns from this helper but not from the calling test, which runs on; later
    // failures may follow from this one.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void Type(CDialog& dlg, int id, const char* text)
{
    QWidget* w = dlg.GetDlgItem(id);
    // An editable combo box takes its text in an inner line edit, so the keys must go there. A
    // combo box that is not editable has none, and the check below then reports the id.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    ASSERT_NE(w, nullptr) << id;
    // The new text replaces what a line edit held. A multi-line edit is not cleared, so there the
    // keys add to its text.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->clear();
    // Typed key by key, as the user would (validators and capitals apply).
    for (const char* p = text; *p; ++p) {
        const QString ch = QString(QChar(*p));
        // Qt's key codes for letters are those of the capitals, so 'a' gives 0x41, which is
        // Qt::Key_A. The event's text keeps the lower case, which leaves any change to capitals to
        // the dialog.
        const int key = ch.toUpper().at(0).unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
        // sendEvent delivers at once and to the given widget, so the event may live on the stack
        // and the field needs no keyboard focus.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &release);
    }
}

void LeaveField(CDialog& dlg, int id)
{
    // The event is sent by hand, so a field can be left even while its dialog has not been shown.
    // The Tab reason makes it a move to another field and not a switch of window.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dlg.GetDlgItem(id), &out);
}

CStringArray Ten(std::initializer_list<std::string> first)
{
    // Pads with empty strings to ten slots, the length the pilot and plane lists have when they
    // are read back: {"ANN", "BOB"} becomes these two and eight empty strings. Without the padding
    // the comparisons of whole lists would fail on length.
    CStringArray list(first);
    list.resize(10);
    return list;
}

class PrintDialogs : public ::testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so the earlier store is back in
    // place before this one goes.
    void TearDown() override { SetProfileStore(prev); }
    // Must stay declared before prev: members are initialised in order of declaration, and the
    // initialiser of prev hands out this store's address.
    CSettingsStore store;
    CSettingsStore* prev = SetProfileStore(&store);
    // Collects the boxes over the whole test, so a test that provokes several compares counts
    // before and after or calls Clear. googletest builds a new fixture for each test, which starts
    // the list empty.
    CScriptedMessageBox boxes;
};
}  // namespace

TEST_F(PrintDialogs, PrintChoiceStartsFromTheStoredKind)
{
    struct Case {
        // The number set before Create, the button expected to be ticked, and the number expected
        // afterwards. Create may change the number: a stored 0 selects the FAA button and becomes
        // 2, while 1, 2 and 3 stay as they are.
        int stored, checked, choice;
    };
    const Case cases[] = {{0, CPrintChoiceDlg::IDC_FAA, 2},
                          {1, CPrintChoiceDlg::IDC_PILOT_LOG, 1},
                          {2, CPrintChoiceDlg::IDC_FAA, 2},
                          {3, CPrintChoiceDlg::IDC_ICAO, 3}};
    for (const Case& c : cases) {
        CPrintChoiceDlg dlg;
        dlg.m_nChoice = c.stored;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.IsDlgButtonChecked(c.checked), 1) << c.stored;
        EXPECT_EQ(dlg.m_nChoice, c.choice);
    }
    // Here a click is enough to change m_nChoice; the dialog need not be confirmed.
    CPrintChoiceDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, CPrintChoiceDlg::IDC_ICAO);
    EXPECT_EQ(dlg.m_nChoice, 3);
    Click(dlg, CPrintChoiceDlg::IDC_PILOT_LOG);
    EXPECT_EQ(dlg.m_nChoice, 1);
    // The buttons exclude one another: choosing the pilot log unticks ICAO.
    EXPECT_EQ(dlg.IsDlgButtonChecked(CPrintChoiceDlg::IDC_ICAO), 0);
    // isVisibleTo asks whether the button would show if the dialog did. isVisible would be false
    // for any control here, as the dialog is not shown yet.
    EXPECT_FALSE(dlg.GetDlgItem(CPrintChoiceDlg::IDC_HELP)->isVisibleTo(&dlg));
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "print_choice_dlg.png");
    ExpectLaidOut(dlg, "print_choice_dlg.png");
}

TEST_F(PrintDialogs, FaaDialogShowsTheStoredAircraftAndStoresTypedOnes)
{
    CFlightPlanInfo plan;
    plan.m_strRoute = "KJFK-ABC-KLAX";
    plan.m_strDeparturePoint = "KJFK";
    CPilotInfo pilots;
    pilots.SetNames(Ten({"ANN", "BOB"}));
    pilots.SetPhone(Ten({"111", "222"}));
    // Counts from 0, so the dialog must open on BOB and take the phone number from the same slot.
    pilots.SetLastIndex(1);
    CPlaneInfo planes;
    // The plane lists run in parallel: slot 0 of each belongs to N1 and slot 1 to N2. A value put
    // in the wrong slot would end up on the other aircraft.
    planes.SetNames(Ten({"N1", "N2"}));
    planes.SetValues(CPlaneInfo::kIfr, Ten({"", "X"}));
    planes.SetValues(CPlaneInfo::kVfr, Ten({"X", "x"}));
    planes.SetValues(CPlaneInfo::kWake, Ten({"H", "M"}));
    planes.SetValues(CPlaneInfo::kMake, Ten({"C172", "PA28"}));
    CFlightPlanDlg dlg(plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_PILOT), "BOB");
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_PHONE), "222");
    // No last index was set for the planes, and the first slot is shown, although the pilot comes
    // from the second.
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_AIRCRAFT), "N1");
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_TYPE), "C172");
    EXPECT_EQ(dlg.IsDlgButtonChecked(CFlightPlanDlg::IDC_VFR), 1);
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_ROUTE), "KJFK-ABC-KLAX");
    // Choosing the second aircraft: IFR ticked, "x" is no VFR mark.
    dlg.GetDlgItemAs<QComboBox>(CFlightPlanDlg::IDC_AIRCRAFT)->setCurrentIndex(1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(CFlightPlanDlg::IDC_IFR), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(CFlightPlanDlg::IDC_VFR), 0);
    EXPECT_EQ(dlg.GetDlgItemText(CFlightPlanDlg::IDC_TYPE), "PA28");
    // A new pilot typed in lower case is stored in capitals.
    Type(dlg, CFlightPlanDlg::IDC_PILOT, "carl");
    Type(dlg, CFlightPlanDlg::IDC_ADDRESS1, "1 main st");
    Type(dlg, CFlightPlanDlg::IDC_AIRCRAFT, "n3");
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "faa_plan_dlg.png");
    ExpectLaidOut(dlg, "faa_plan_dlg.png");
    // OK writes to the very objects given to the dialog, so the checks below read pilots, planes
    // and plan directly.
    Click(dlg, IDOK);
    CStringArray names, address;
    pilots.GetNames(names);
    pilots.GetAddress1(address);
    EXPECT_EQ(names, Ten({"ANN", "BOB", "CARL"}));
    // The address must land in slot 2, the one CARL took in the list of names; otherwise it would
    // belong to another pilot.
    EXPECT_EQ(address[2], "1 MAIN ST");
    // The pilot just added becomes the last used, so the index moves from 1 to 2.
    EXPECT_EQ(pilots.GetLastIndex(), 2);
    EXPECT_EQ(plan.m_strPilotName, "CARL");
    EXPECT_EQ(plan.m_strAircraftId, "N3");
    // The tick came with N2 and stayed when "n3" was typed over it: typing a new aircraft name
    // does not reset the flight type.
    EXPECT_EQ(plan.m_strIfr, "X");
    planes.GetNames(names);
    EXPECT_EQ(names, Ten({"N1", "N2", "N3"}));
    CStringArray wake;
    planes.GetValues(CPlaneInfo::kWake, wake);
    EXPECT_EQ(wake, Ten({"H", "M"}));  // the ICAO values stay as they were
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PrintDialogs, FaaDialogWithTenStoredRefusesAnEleventhAndPrintsTheTypedOne)
{
    CFlightPlanInfo plan;
    CPilotInfo pilots;
    // P0 to P9 fill all ten slots, so a new name finds no free one.
    CStringArray ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("P" + std::to_string(i));
    pilots.SetNames(ten);
    CPlaneInfo planes;
    CFlightPlanDlg dlg(plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    Type(dlg, CFlightPlanDlg::IDC_PILOT, "NEWMAN");
    Type(dlg, CFlightPlanDlg::IDC_PHONE, "999");
    // A name stored in another slot is selected, not copied over the current one.
    Click(dlg, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Maximum number of Pilots reached.");
    CStringArray names;
    pilots.GetNames(names);
    // The refusal concerns the stored list alone: it keeps its ten names, while the plan below
    // still receives the typed name and phone number for printing.
    EXPECT_EQ(names, ten);
    EXPECT_EQ(plan.m_strPilotName, "NEWMAN");
    EXPECT_EQ(plan.m_strPilotPhone, "999");
}

TEST_F(PrintDialogs, IcaoDialogGivesTheCodesOfItsLists)
{
    CFlightPlanInfo plan;
    // Set in the plan before the dialog opens, to show that the flags reach the check boxes: box
    // 1412 must come up ticked.
    plan.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kRadioVhf] = 1;
    CPilotInfo pilots;
    CPlaneInfo planes;
    {
        // The first dialog lives in its own block and is cancelled. The dinghies tick must not
        // reach the plan, which the following dialogs use again.
        CIcaoPlanDlg dlg(plan);
        dlg.SetPilotInfo(&pilots);
        dlg.SetPlaneInfo(&planes);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_NUMBER), "1");
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_RULES), "V - VFR");
        EXPECT_EQ(dlg.IsDlgButtonChecked(1412), 1);
        Click(dlg, 1425);  // dinghies
        Click(dlg, IDCANCEL);
        EXPECT_EQ(plan.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kDinghies], 0);
    }
    CIcaoPlanDlg dlg(plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "icao_plan_dlg.png");
    ExpectLaidOut(dlg, "icao_plan_dlg.png");
    // Confirmed without a change, this dialog stores its defaults, and the plan gets the code in
    // front of the list text: "V - VFR" is stored as "V".
    Click(dlg, IDOK);
    EXPECT_EQ(plan.m_strFlightRules, "V");
    EXPECT_EQ(plan.m_strFlightType, "S");
    EXPECT_EQ(plan.m_strWakeTurbulence, "H");
    EXPECT_EQ(plan.m_strSpeedPrefix, "K");
    EXPECT_EQ(plan.m_strLevelPrefix, "F");
    EXPECT_EQ(plan.m_strNumAircraft, "1");

    // Works on the plan, pilots and planes that the last OK left behind, and the third dialog in
    // turn depends on what this one stores.
    CIcaoPlanDlg second(plan);
    second.SetPilotInfo(&pilots);
    second.SetPlaneInfo(&planes);
    ASSERT_TRUE(second.Create());
    // Positions count from 0. The third entry of the rules list must give code Y, and the third
    // entry of the level list code A, so reordering either list breaks the checks below.
    second.GetDlgItemAs<QComboBox>(CIcaoPlanDlg::IDC_RULES)->setCurrentIndex(2);
    second.GetDlgItemAs<QComboBox>(CIcaoPlanDlg::IDC_LEVEL_KIND)->setCurrentIndex(2);
    Type(second, CIcaoPlanDlg::IDC_LEVEL, "12345");
    Type(second, CIcaoPlanDlg::IDC_AIRCRAFT, "abcdefghi");
    // The number box drops the letter, which leaves "4".
    Type(second, CIcaoPlanDlg::IDC_DINGHY_NUM, "x4");
    Click(second, 1425);
    Click(second, IDOK);
    EXPECT_EQ(plan.m_strFlightRules, "Y");
    EXPECT_EQ(plan.m_strLevelPrefix, "A");
    // The plan takes four characters of the level and seven of the aircraft's name, while the
    // aircraft list keeps both in full: "12345" gives "1234" here and stays "12345" there.
    EXPECT_EQ(plan.m_strAltitude, "1234");
    EXPECT_EQ(plan.m_strAircraftId, "ABCDEFG");
    EXPECT_EQ(plan.m_ExtraInfo.m_strDinghyNum, "4");
    EXPECT_EQ(plan.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kDinghies], 1);
    CStringArray names, level;
    planes.GetNames(names);
    planes.GetValues(CPlaneInfo::kAltitude, level);
    EXPECT_EQ(names[0], "ABCDEFGHI");
    EXPECT_EQ(level[0], "12345");

    // Opened again: the stored aircraft is selected, its list values over the defaults.
    CIcaoPlanDlg third(plan);
    third.SetPilotInfo(&pilots);
    third.SetPlaneInfo(&planes);
    ASSERT_TRUE(third.Create());
    // The plan holds just "ABCDEFG" by now, so the full name and the five-digit level can come
    // only from the aircraft list.
    EXPECT_EQ(third.GetDlgItemText(CIcaoPlanDlg::IDC_AIRCRAFT), "ABCDEFGHI");
    EXPECT_EQ(third.GetDlgItemText(CIcaoPlanDlg::IDC_LEVEL), "12345");
    EXPECT_EQ(third.GetDlgItemText(CIcaoPlanDlg::IDC_LEVEL_KIND), "ALTITUDE IN FEET");
    Click(third, IDCANCEL);
}

TEST_F(PrintDialogs, IcaoDialogStartsFromWhatTheFormsKnow)
{
    const struct {
        const char* marks;  // FAA flight type: "I", "V", "D" or ""
        const char* rulesBefore;
        const char* tas;  // the plan's true airspeed (knots)
        const char* storedWake;
        const char* storedSpeedInd;
        const char* rules;
        const char* wake;
        const char* speedUnit;
    } cases[] = {
        {"", "", "", "", "", "V - VFR", "H - HEAVY", "K - KILOMETERS"},  // nothing known: defaults
        {"I", "", "", "", "", "I - IFR", "H - HEAVY", "K - KILOMETERS"},
        {"I", "V", "280", "", "", "I - IFR", "H - HEAVY", "N - KNOTS"},
        {"D", "I", "", "L", "", "V - VFR", "L - LIGHT", "K - KILOMETERS"},
        {"I", "Z", "", "M - MEDIUM", "M - MACH", "Z - VFR CHANGING TO IFR", "M - MEDIUM", "M - MACH"},
        {"", "Y", "", "l - light", "", "Y - IFR CHANGING TO VFR", "L - LIGHT", "K - KILOMETERS"},
    };
    for (const auto& c : cases) {
        CFlightPlanInfo plan;
        const std::string marks = c.marks;
        // The FAA form marks its flight type with a capital X in one of three fields; a row with
        // no mark leaves all three empty.
        plan.m_strIfr = marks == "I" ? "X" : "";
        plan.m_strVfr = marks == "V" ? "X" : "";
        plan.m_strDvfr = marks == "D" ? "X" : "";
        plan.m_strFlightRules = c.rulesBefore;
        plan.m_strAirspeed = c.tas;
        CPilotInfo pilots;
        CPlaneInfo planes;
        // Rows without aircraft values run with an empty aircraft list, so their expected texts
        // come from the defaults and the plan alone.
        if (*c.storedWake || *c.storedSpeedInd) {
            planes.SetNames(Ten({"BE20"}));
            planes.SetValues(CPlaneInfo::kWake, Ten({c.storedWake}));
            planes.SetValues(CPlaneInfo::kSpeedInd, Ten({c.storedSpeedInd}));
        }
        CIcaoPlanDlg dlg(plan);
        dlg.SetPilotInfo(&pilots);
        dlg.SetPlaneInfo(&planes);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_RULES), c.rules) << c.marks << c.rulesBefore;
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_WAKE), c.wake) << c.storedWake;
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_SPEED_UNIT), c.speedUnit) << c.tas << c.storedSpeedInd;
    }
    // Speed from the aircraft: a TAS in knots prints as N, not K.
    CFlightPlanInfo plan;
    CPilotInfo pilots;
    CPlaneInfo planes;
    planes.SetNames(Ten({"BE20"}));
    planes.SetValues(CPlaneInfo::kTas, Ten({"280"}));
    CIcaoPlanDlg dlg(plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    Click(dlg, IDOK);
    // The plan started with no airspeed, so both the 280 and its unit come from the aircraft. With
    // the default unit the same figure would print as kilometres.
    EXPECT_EQ(plan.m_strSpeedPrefix, "N");
    EXPECT_EQ(plan.m_strAirspeed, "280");
}

// What the user confirmed before and typed on the FAA form stands where the
// stored aircraft has nothing of its own; the aircraft's own values win.
TEST_F(PrintDialogs, IcaoDialogKeepsTheCodesChosenBeforeAndTheFaaType)
{
    // The first eight fields are put in and the last four expected. The type is taken in this
    // order: the aircraft's ICAO type, its FAA type, the plan's ICAO type, the plan's FAA type.
    // From an FAA type the part after the slash goes, so "BE20/G" gives "BE20". ICAO type
    // designators have at most four characters: "CESSNA 172" and "B737800/L" leave the field empty
    // instead of being cut to a wrong type.
    const struct {
        const char* faaType;  // FAA form: aircraft type
        const char* icaoTypeBefore;
        const char* wakeBefore;
        const char* flightTypeBefore;
        const char* levelBefore;
        const char* storedMake;  // "" and no stored aircraft when storedWake is null
        const char* storedType;
        const char* storedWake;
        const char* type;
        const char* wake;
        const char* flightType;
        const char* level;
    } cases[] = {
        {"BE20/G", "", "", "", "", "", "", nullptr, "BE20", "H - HEAVY", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
        {"be20", "", "L", "G", "A", "", "", nullptr, "BE20", "L - LIGHT", "G - GENERAL AVIATION",
         "ALTITUDE IN FEET"},
        {"BE20/G", "C172", "M", "", "", "", "", nullptr, "C172", "M - MEDIUM", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
        {"CESSNA 172", "", "", "", "", "", "", nullptr, "", "H - HEAVY", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
        {"B737800/L", "", "", "", "", "", "", nullptr, "", "H - HEAVY", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
        // A stored aircraft: its ICAO type, else its type from the FAA form.
        {"C172/U", "", "L", "", "", "BE20/G", "", "", "BE20", "L - LIGHT", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
        {"C172/U", "", "L", "", "", "BE20/G", "B350", "M", "B350", "M - MEDIUM", "S - SCHEDULED AIR SERVICE",
         "FLIGHT LEVEL"},
    };
    for (const auto& c : cases) {
        CFlightPlanInfo plan;
        plan.m_strAircraftType = c.faaType;
        plan.m_strIcaoAircraftType = c.icaoTypeBefore;
        plan.m_strWakeTurbulence = c.wakeBefore;
        plan.m_strFlightType = c.flightTypeBefore;
        plan.m_strLevelPrefix = c.levelBefore;
        CPilotInfo pilots;
        CPlaneInfo planes;
        // Null and "" differ here: null means that no aircraft is stored, "" that one is stored
        // without a wake category. In the latter case the dialog opens with the plan's code, "L"
        // in the sixth row.
        if (c.storedWake) {
            planes.SetNames(Ten({"N123"}));
            planes.SetValues(CPlaneInfo::kMake, Ten({c.storedMake}));
            planes.SetValues(CPlaneInfo::kTypeAircraft, Ten({c.storedType}));
            planes.SetValues(CPlaneInfo::kWake, Ten({c.storedWake}));
        }
        CIcaoPlanDlg dlg(plan);
        dlg.SetPilotInfo(&pilots);
        dlg.SetPlaneInfo(&planes);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_TYPE), c.type) << c.faaType << " " << c.storedMake;
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_WAKE), c.wake) << c.wakeBefore;
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_FLIGHT_TYPE), c.flightType) << c.flightTypeBefore;
        EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_LEVEL_KIND), c.level) << c.levelBefore;
        Click(dlg, IDOK);
        // The plan stores the letter in front of the text, so "L - LIGHT" must come back as "L".
        EXPECT_EQ(plan.m_strWakeTurbulence, std::string(c.wake).substr(0, 1));
    }
    // Choosing an aircraft without a wake category leaves the field empty:
    // the code confirmed before stays.
    CFlightPlanInfo plan;
    plan.m_strWakeTurbulence = "L";
    CPilotInfo pilots;
    CPlaneInfo planes;
    planes.SetNames(Ten({"N1", "N2"}));
    planes.SetValues(CPlaneInfo::kWake, Ten({"M - MEDIUM", ""}));
    planes.SetValues(CPlaneInfo::kMake, Ten({"", "PA28/G"}));
    CIcaoPlanDlg dlg(plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_WAKE), "M - MEDIUM");
    dlg.GetDlgItemAs<QComboBox>(CIcaoPlanDlg::IDC_AIRCRAFT)->setCurrentIndex(1);
    // Switching aircraft in an open dialog does not fall back on the plan's "L", as opening does;
    // the box must not keep the "M - MEDIUM" of N1 either.
    EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_WAKE), "");
    EXPECT_EQ(dlg.GetDlgItemText(CIcaoPlanDlg::IDC_TYPE), "PA28");
    Click(dlg, IDOK);
    EXPECT_EQ(plan.m_strWakeTurbulence, "L");
    EXPECT_EQ(plan.m_strIcaoAircraftType, "PA28");
}

TEST_F(PrintDialogs, DialogsCentredOnASmallWindowOpenOnTheScreen)
{
    QWidget small;
    // Centring on so small a window in the corner would push a larger dialog off the screen: one
    // 600 wide would start at 60 - 300 = -240.
    small.setGeometry(0, 0, 120, 60);
    small.show();
    CFlightPlanInfo plan;
    CPilotInfo pilots;
    CPlaneInfo planes;
    CIcaoPlanDlg dlg(plan, &small);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    ASSERT_TRUE(dlg.Create());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(dlg.x(), room.left());
    EXPECT_GE(dlg.y(), room.top());
    // A dialog wider than the screen cannot meet both edges, so then its left and top edges alone
    // are checked.
    if (dlg.width() <= room.width()) {
        // QRect::right() is left + width - 1. On a screen from 0 with width 800 it is 799, while
        // the dialog's end is counted as 800, hence the + 1.
        EXPECT_LE(dlg.x() + dlg.width(), room.right() + 1);
    }
}

TEST_F(PrintDialogs, FlightOptionsRefuseValuesOutOfRangeWhenAFieldIsLeft)
{
    CUserCfg cfg;
    // Zero selects kilograms, which both unit labels must follow.
    cfg.m_bFuelInLbs = 0;
    cfg.m_nFlightSpeed = 400;
    cfg.m_nFuelRate = 100;
    cfg.m_nFuelReserves = 5;
    CFlightOptionsDlg dlg(cfg);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(CFlightOptionsDlg::IDC_FLOW_UNIT), "kgs / hr");
    EXPECT_EQ(dlg.GetDlgItemText(CFlightOptionsDlg::IDC_RESERVES_UNIT), "kgs.");
    struct Case {
        int id;
        const char* typed;
        const char* message;  // null: accepted
        const char* shown;
    };
    // The rows run in order on one open dialog. A refused value is replaced by the one the field
    // held before: reserves of "0" go back to 5, while the accepted 9999 stays and is stored at
    // OK.
    const Case cases[] = {
        {CFlightOptionsDlg::IDC_SPEED, "50", "Groundspeed must be between 100 and 999", "400"},
        {CFlightOptionsDlg::IDC_RESERVES, "0", "Fuel Reserves must be between 1 and 9999", "5"},
        {CFlightOptionsDlg::IDC_RESERVES, "9999", nullptr, "9999"},
        {CFlightOptionsDlg::IDC_FLOW, "1200", "Fuel Flow must be between 1 and 999", "100"},
        {CFlightOptionsDlg::IDC_SPEED, "4a5", nullptr, "45"},  // letters cannot be typed
    };
    for (const Case& c : cases) {
        // The boxes of earlier rows are still in the list, so a row is judged by how much the
        // count grows.
        const std::size_t before = boxes.Boxes().size();
        Type(dlg, c.id, c.typed);
        // What remains of "4a5" is 45, below the least speed of 100, and leaving the field would
        // refuse it. The row therefore checks the text alone, then types 450, which OK must store
        // further down.
        if (std::string(c.typed) == "4a5") {
            EXPECT_EQ(dlg.GetDlgItemText(c.id), c.shown);
            Type(dlg, c.id, "450");
            continue;
        }
        LeaveField(dlg, c.id);
        if (c.message) {
            ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.typed;
            EXPECT_EQ(boxes.Boxes().back().text, c.message);
            EXPECT_EQ(boxes.Boxes().back().caption, "Options Warning");
        } else {
            EXPECT_EQ(boxes.Boxes().size(), before) << c.typed;
        }
        EXPECT_EQ(dlg.GetDlgItemText(c.id), c.shown) << c.typed;
    }
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "flight_options_dlg.png");
    ExpectLaidOut(dlg, "flight_options_dlg.png");
    Click(dlg, IDOK);
    EXPECT_EQ(cfg.m_nFlightSpeed, 450);
    // The values accepted in the loop reach the configuration at OK. The flow rate is still 100
    // because the 1200 typed for it was put back.
    EXPECT_EQ(cfg.m_nFuelReserves, 9999);
    EXPECT_EQ(cfg.m_nFuelRate, 100);

    // Cancel writes nothing.
    CFlightOptionsDlg other(cfg);
    ASSERT_TRUE(other.Create());
    Type(other, CFlightOptionsDlg::IDC_SPEED, "300");
    Click(other, IDCANCEL);
    // 300 is within the range, so it is Cancel and not a refusal that keeps 450.
    EXPECT_EQ(cfg.m_nFlightSpeed, 450);
}

TEST_F(PrintDialogs, FlightOptionsKeepWhatIsTypedAndRefuseItAtOk)
{
    CUserCfg cfg;
    cfg.m_nFlightSpeed = 400;
    cfg.m_nFuelRate = 100;
    cfg.m_nFuelReserves = 5;
    // Too long for the field, above and below the range: kept as typed, and
    // OK refuses it with the range and stores nothing.
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {CFlightOptionsDlg::IDC_SPEED, "99999", "Groundspeed must be between 100 and 999"},
        {CFlightOptionsDlg::IDC_SPEED, "1000", "Groundspeed must be between 100 and 999"},
        {CFlightOptionsDlg::IDC_SPEED, "99", "Groundspeed must be between 100 and 999"},
        {CFlightOptionsDlg::IDC_FLOW, "12000", "Fuel Flow must be between 1 and 999"},
        {CFlightOptionsDlg::IDC_FLOW, "0", "Fuel Flow must be between 1 and 999"},
        {CFlightOptionsDlg::IDC_RESERVES, "100000", "Fuel Reserves must be between 1 and 9999"},
        {CFlightOptionsDlg::IDC_RESERVES, "0", "Fuel Reserves must be between 1 and 9999"},
    };
    // A new dialog for each row, all on one configuration: a refused OK leaves it untouched, so
    // each row starts from 400, 100 and 5.
    for (const auto& c : cases) {
        CFlightOptionsDlg dlg(cfg);
        ASSERT_TRUE(dlg.Create());
        Type(dlg, c.id, c.typed);
        // The field must not cut the text. "99999" cut to three digits would be 999 and "1000"
        // would be 100, both within the range, and OK would store a speed the user never typed.
        EXPECT_EQ(dlg.GetDlgItemText(c.id), c.typed);
        const std::size_t before = boxes.Boxes().size();
        Click(dlg, IDOK);
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.typed;
        EXPECT_EQ(boxes.Boxes().back().text, c.message);
        // OK closes a dialog with the result IDOK, so 0 shows that it was not accepted.
        EXPECT_EQ(dlg.result(), 0) << c.typed;
        EXPECT_EQ(cfg.m_nFlightSpeed, 400);
        EXPECT_EQ(cfg.m_nFuelRate, 100);
        EXPECT_EQ(cfg.m_nFuelReserves, 5);
    }
}

namespace {
// A flight-plan form dialog opened on its own plan data, typed into by
// control id and confirmed: the boxes it shows, whether it closed, and the
// plan data after it.
struct FormRun {
    // The texts are copied because the recorder is shared and is cleared by the next run.
    std::vector<std::string> boxes;
    int result = 0;
    CFlightPlanInfo plan;
};

// Dlg may be either form: it must take the plan in its constructor and offer SetPilotInfo and
// SetPlaneInfo.
template <class Dlg>
FormRun RunForm(CScriptedMessageBox& boxes, const std::vector<std::pair<int, const char*>>& typing)
{
    // Declared before the dialog, as are the two lists: locals are destroyed in reverse order, so
    // the plan and lists outlive the dialog that uses them.
    FormRun run;
    CPilotInfo pilots;
    CPlaneInfo planes;
    Dlg dlg(run.plan);
    dlg.SetPilotInfo(&pilots);
    dlg.SetPlaneInfo(&planes);
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns a FormRun.
    EXPECT_TRUE(dlg.Create());
    for (const auto& [id, text] : typing)
        Type(dlg, id, text);
    // Drops what was recorded by earlier runs or while typing, so that the result holds the boxes
    // raised by OK alone.
    boxes.Clear();
    Click(dlg, IDOK);
    for (const auto& box : boxes.Boxes())
        run.boxes.push_back(box.text);
    run.result = dlg.result();
    return run;
}
}  // namespace

// The forms' boxes take what the paper forms take: hours 0 to 99, minutes 0
// to 59; a refused value names its field and range, and OK stores nothing.
TEST_F(PrintDialogs, FormNumberBoxesTakeWhatThePaperFormTakes)
{
    using F = CFlightPlanDlg;
    using I = CIcaoPlanDlg;
    // Several boxes are tried on both sides of their limit: 59 minutes pass and 60 are refused, 99
    // hours pass and 100 are refused. The ICAO form names the same quantities differently, so its
    // messages have their own wording.
    const struct {
        bool icao;
        int id;
        const char* typed;
        const char* message;  // null: accepted
    } cases[] = {
        {false, F::IDC_FUEL_MINS, "75", "Fuel On Board minutes must be a whole number from 0 to 59."},
        {false, F::IDC_FUEL_MINS, "60", "Fuel On Board minutes must be a whole number from 0 to 59."},
        {false, F::IDC_FUEL_MINS, "59", nullptr},
        {false, F::IDC_FUEL_HRS, "100", "Fuel On Board hours must be a whole number from 0 to 99."},
        {false, F::IDC_FUEL_HRS, "99", nullptr},
        {false, F::IDC_ENROUTE_MINS, "60", "Est. Time Enroute minutes must be a whole number from 0 to 59."},
        {false, F::IDC_ENROUTE_HRS, "100", "Est. Time Enroute hours must be a whole number from 0 to 99."},
        {false, F::IDC_ABOARD, "1000", "Number Aboard must be a whole number from 0 to 999."},
        {true, I::IDC_FUEL_MINS, "75", "Endurance minutes must be a whole number from 0 to 59."},
        {true, I::IDC_FUEL_MINS, "59", nullptr},
        {true, I::IDC_FUEL_HRS, "100", "Endurance hours must be a whole number from 0 to 99."},
        {true, I::IDC_ENROUTE_MINS, "60", "Total EET minutes must be a whole number from 0 to 59."},
        {true, I::IDC_ENROUTE_HRS, "100", "Total EET hours must be a whole number from 0 to 99."},
        {true, I::IDC_NUMBER, "100", "Number of aircraft must be a whole number from 0 to 99."},
        {true, I::IDC_TAS, "10000", "Cruising Speed must be a whole number from 0 to 9999."},
        {true, I::IDC_DINGHY_NUM, "100", "Dinghies Number must be a whole number from 0 to 99."},
        {true, I::IDC_DINGHY_CAPACITY, "1000", "Dinghies Capacity must be a whole number from 0 to 999."},
    };
    for (const auto& c : cases) {
        // Adds form, control id and typed text to any failure below, which would otherwise not
        // tell the row.
        SCOPED_TRACE(std::string(c.icao ? "ICAO " : "FAA ") + std::to_string(c.id) + " " + c.typed);
        // A template argument is fixed at compile time, so the row's flag chooses between two
        // ready calls.
        const FormRun run =
            c.icao ? RunForm<I>(boxes, {{c.id, c.typed}}) : RunForm<F>(boxes, {{c.id, c.typed}});
        if (c.message) {
            // Comparing the whole list also demands that there is one box and no second.
            EXPECT_EQ(run.boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(run.result, 0);
        } else {
            EXPECT_TRUE(run.boxes.empty());
            EXPECT_EQ(run.result, IDOK);
        }
    }
    // Fuel on board 2:75 does not reach the form; 2:59 does.
    FormRun run = RunForm<F>(boxes, {{F::IDC_FUEL_HRS, "2"}, {F::IDC_FUEL_MINS, "75"}});
    EXPECT_EQ(run.result, 0);
    // The plan began empty, so "" shows that the refused minutes were not written.
    EXPECT_EQ(run.plan.m_strFuelMins, "");
    run = RunForm<F>(boxes, {{F::IDC_FUEL_HRS, "2"}, {F::IDC_FUEL_MINS, "59"}});
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.plan.m_strFuelHours, "2");
    EXPECT_EQ(run.plan.m_strFuelMins, "59");
}

// Item 19's persons on board takes the form's "TBN" as well as a number.
TEST_F(PrintDialogs, IcaoPersonsOnBoardTakesTbn)
{
    // Three characters reach the plan, enough for "TBN", so "1234" is stored as "123" without a
    // message. Lower case is stored in capitals.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"tbn", "TBN"}, {"TBN", "TBN"}, {"4", "4"}, {"1234", "123"}};
    for (const auto& c : cases) {
        const FormRun run = RunForm<CIcaoPlanDlg>(boxes, {{CIcaoPlanDlg::IDC_ABOARD, c.typed}});
        EXPECT_TRUE(run.boxes.empty()) << c.typed;
        EXPECT_EQ(run.result, IDOK) << c.typed;
        EXPECT_EQ(run.plan.m_strPassengers, c.stored) << c.typed;
    }
}

// Minutes stored by an earlier version, which took any number, are checked
// at OK as typed ones are, so that they are refused naming the field before
// they print; other stored numbers are not (a number aboard of "TBN").
TEST_F(PrintDialogs, StoredMinutesOutOfRangeAreRefusedAtOk)
{
    using F = CFlightPlanDlg;
    using I = CIcaoPlanDlg;
    const char* const faaFuel = "Fuel On Board minutes must be a whole number from 0 to 59.";
    const char* const faaEnroute = "Est. Time Enroute minutes must be a whole number from 0 to 59.";
    const char* const icaoFuel = "Endurance minutes must be a whole number from 0 to 59.";
    const char* const icaoEnroute = "Total EET minutes must be a whole number from 0 to 59.";
    const struct {
        bool icao;
        // The forms treat the plan's fuel minutes differently when no aircraft is stored. The FAA
        // form goes by its empty box, so a plan value of 75 passes and is dropped; the ICAO form
        // would print the plan's value and must refuse it.
        const char* fuelMins;       // the plan data's "Fuel Mins"
        const char* planeFuelMins;  // the aircraft's "Plane Fuel Mins"; null: no aircraft
        const char* enrouteMins;    // the plan data's
        const char* message;        // null: accepted
        int box;                    // the box refused, showing the stored minutes
    } cases[] = {
        {false, "", "75", "", faaFuel, F::IDC_FUEL_MINS},
        {false, "75", nullptr, "", nullptr, 0},  // the FAA form prints the box, empty here
        {false, "", nullptr, "75", faaEnroute, F::IDC_ENROUTE_MINS},
        {false, "", "45", "30", nullptr, 0},
        {true, "", "75", "", icaoFuel, I::IDC_FUEL_MINS},
        {true, "75", nullptr, "", icaoFuel, I::IDC_FUEL_MINS},  // an empty box leaves it to print
        {true, "", nullptr, "75", icaoEnroute, I::IDC_ENROUTE_MINS},
        {true, "45", nullptr, "30", nullptr, 0},
    };
    // A generic lambda, because the two dialogs are different types and the row's struct has no
    // name. It returns nothing, which the ASSERT inside needs. Pilots and planes must be set
    // before it is called, as it calls Create itself.
    const auto run = [&](auto& dlg, const auto& c, const CFlightPlanInfo& plan) {
        SCOPED_TRACE(std::string(c.icao ? "ICAO " : "FAA ") + c.fuelMins + "/" +
                     (c.planeFuelMins ? c.planeFuelMins : "-") + "/" + c.enrouteMins);
        EXPECT_TRUE(dlg.Create());
        boxes.Clear();
        Click(dlg, IDOK);
        if (!c.message) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_EQ(plan.m_strPassengers, "TBN");
            // Matters for the FAA row that starts with 75 in the plan and is accepted: OK must
            // have replaced the value, or it would still print.
            EXPECT_NE(plan.m_strFuelMins, "75");
            EXPECT_NE(plan.m_strEnrouteMins, "75");
            return;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(dlg.result(), 0);
        // After a refusal the box shows the value at fault, even in the ICAO row whose box was
        // empty on opening, so the user can see what to correct.
        EXPECT_EQ(dlg.GetDlgItemText(c.box), "75");
    };
    for (const auto& c : cases) {
        CFlightPlanInfo plan;
        plan.m_strFuelHours = "2";
        plan.m_strFuelMins = c.fuelMins;
        plan.m_strEnrouteHours = "1";
        plan.m_strEnrouteMins = c.enrouteMins;
        plan.m_strPassengers = "TBN";
        CPilotInfo pilots;
        CPlaneInfo planes;
        // Null leaves the aircraft list empty; otherwise N1 brings its own fuel time, which the
        // dialog shows in place of the plan's.
        if (c.planeFuelMins) {
            planes.SetNames(Ten({"N1"}));
            planes.SetValues(CPlaneInfo::kFuelHrs, Ten({"2"}));
            planes.SetValues(CPlaneInfo::kFuelMins, Ten({c.planeFuelMins}));
        }
        if (c.icao) {
            I dlg(plan);
            dlg.SetPilotInfo(&pilots);
            dlg.SetPlaneInfo(&planes);
            run(dlg, c, plan);
        } else {
            F dlg(plan);
            dlg.SetPilotInfo(&pilots);
            dlg.SetPlaneInfo(&planes);
            run(dlg, c, plan);
        }
    }

    // The refused stored minutes of the ICAO form, emptied by the user, go:
    // the form prints no endurance minutes; typed anew, they print.
    for (const char* typed : {"", "30"}) {
        CFlightPlanInfo plan;
        plan.m_strFuelHours = "2";
        plan.m_strFuelMins = "75";
        CPilotInfo pilots;
        CPlaneInfo planes;
        I dlg(plan);
        dlg.SetPilotInfo(&pilots);
        dlg.SetPlaneInfo(&planes);
        ASSERT_TRUE(dlg.Create());
        Click(dlg, IDOK);
        // This first OK must be refused: it is what brings the plan's 75 into the box for the keys
        // below to erase.
        ASSERT_EQ(dlg.result(), 0);
        // One Backspace for each of the two digits of "75".
        for (int i = 0; i < 2; ++i) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(dlg.GetDlgItem(I::IDC_FUEL_MINS), &erase);
        }
        EXPECT_EQ(dlg.GetDlgItemText(I::IDC_FUEL_MINS), "");
        if (*typed)
            Type(dlg, I::IDC_FUEL_MINS, typed);
        boxes.Clear();
        Click(dlg, IDOK);
        EXPECT_TRUE(boxes.Boxes().empty()) << typed;
        EXPECT_EQ(dlg.result(), IDOK) << typed;
        EXPECT_EQ(plan.m_strFuelHours, "2");
        // Once the user has emptied the box, the plan's 75 must be replaced by "" and not kept,
        // unlike a box that was empty from the start. In the second round the value is "30".
        EXPECT_EQ(plan.m_strFuelMins, typed);
    }
}

// "Print Routes to File" tells in the status bar where it wrote.
TEST_F(PrintDialogs, PrintToFileSaysWhereItWrote)
{
    CTempDir dir;
    // Never handed to the dialog, yet it receives the message, so it has to exist before OK is
    // clicked.
    CMDIFrameWnd frame;
    // Left empty: the file must be written and reported even when there are no routes.
    CCompRouteDB routes;
    CPrintFileDlg dlg(0);
    dlg.SetRouteDatabase(&routes);
    ASSERT_TRUE(dlg.Create());
    const std::string path = dir.File("Routes.txt");
    dlg.SetDlgItemPath(CPrintFileDlg::IDC_PATH, path);
    Click(dlg, IDOK);
    // Checked first, so that the status text is not accepted for a file that was never written.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(frame.GetMessageText(), "Routes written to " + path);
}
