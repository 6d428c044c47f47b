/*
 * Drives the waypoint, airport, runway, alignment and plain-name search dialogs by setting field
 * text, pressing buttons and reading back fields, results and message boxes. A test hands the
 * dialog its record set and starting data where it needs them, calls Create, and only then touches
 * the controls. Text set in a field takes effect at once, so a position computed from references
 * can be read from the latitude and longitude edits before OK. Message boxes gather in m_boxes
 * until it is cleared, so the expected counts depend on where Clear is called.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "ImageButtons.h"
#include "PointsFixture.h"
#include "foundation/Geodesy.h"
#include "platform/qt/QtText.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/PointForms.h"
#include "ui/points/RunwayDlg.h"

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Gives the distance in nautical miles between two positions in radians; GetCourseDistance yields
// metres, and 1852 of them make one mile. The course comes back in degrees through courseDeg,
// which may be null when it is not wanted.
double NmBetween(double lat1, double lon1, double lat2, double lon2, double* courseDeg = nullptr)
{
    double c = 0, d = 0;
    GetCourseDistance(lat1, lon1, lat2, lon2, c, d);
    if (courseDeg)
        *courseDeg = c / kDeg;
    return d / 1852.0;
}

// Fails on a missing or disabled button, because Qt ignores click() on a disabled one and the test
// would go on as if it had been pressed. The ASSERT macros leave only this function, so the
// calling test still runs on after a failure here.
void Click(CDialog& dlg, int id)
{
    auto* b = dlg.GetDlgItemAs<QPushButton>(id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
}

class PointDialogsTest : public PointsTest {};
}  // namespace

TEST_F(PointDialogsTest, WaypointByRadialAndDistanceFromAReference)
{
    CPWaypointDlg dlg;
    dlg.m_pSet = m_pilot.get();
    dlg.SetIdentAndPosition("", CDbLatLon(0.0), CDbLatLon(0.0));
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Waypoint Definition");
    ExpectImageButtons(dlg, {{CWaypointDlg::IDC_INFO1, "Reference Waypoint Info"},
                             {CWaypointDlg::IDC_INFO2, "Second Reference Info"}});
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CWaypointDlg::IDC_RADIAL1)->isEnabled());

    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "wpt01");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_IDENT), "WPT01");
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ASSERT_TRUE(dlg.Placement().ref1.set);
    EXPECT_TRUE(dlg.GetDlgItem(CWaypointDlg::IDC_RADIAL1)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(CWaypointDlg::IDC_REF2)->isEnabled());
    EXPECT_NE(dlg.GetDlgItemText(CWaypointDlg::IDC_REF1_POS).find(" Lat: N  40"), std::string::npos);

    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "90");
    dlg.SetDlgItemText(CWaypointDlg::IDC_DISTANCE, "10");
    const double lat = dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->GetLatitude();
    const double lon = dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->GetLongitude();
    double course = 0;
    // 10 nm on a course of 090 from the VOR, to the shown thousandths of a minute.
    EXPECT_NEAR(NmBetween(40 * kDeg, -73 * kDeg, lat, lon, &course), 10.0, 0.003);
    EXPECT_NEAR(course, 90.0, 0.02);
    SaveShot(&dlg, "waypoint_dlg_radial_distance.png");

    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    std::string ident, ref1, ref2;
    CDbLatLon rlat, rlon, lat1, lon1, lat2, lon2;
    double var1 = 0, var2 = 0;
    std::uint16_t type1 = 0, type2 = 0;
    dlg.GetResult(ident, rlat, rlon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    EXPECT_EQ(ident, "WPT01");
    EXPECT_EQ(ref1, "NAVPT");
    EXPECT_EQ(ref2, "");
    EXPECT_NEAR(lat1.GetRadians(), 40 * kDeg, 1e-6);
    EXPECT_EQ(type1, m_nav.GetKeyType(m_nav.FindKey("NAVPT", lat1, lon1, 0x81F, 0)));
    // Were both sides of the comparison above 0, it would still pass without a reference type, so
    // zero is ruled out separately.
    EXPECT_NE(type1, 0);
    EXPECT_NEAR(rlat.GetRadians(), lat, 1e-6);
}

TEST_F(PointDialogsTest, OkRefusesUnfinishedOrOutOfRangeNumbers)
{
    CPWaypointDlg dlg;
    dlg.m_pSet = m_pilot.get();
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "WPT02");
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "90");
    auto* distance = dlg.GetDlgItemAs<CDoubleFilterEdit>(CWaypointDlg::IDC_DISTANCE);
    distance->clear();
    TypeText(distance, "-5");
    EXPECT_EQ(distance->text(), "-");
    EXPECT_EQ(distance->property("mdnRefusal").toString(), "Enter a number from 0 to 200.");
    m_boxes.Clear();
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), 0);  // still open: no waypoint on top of the VOR
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Enter a number from 0 to 200.");
    // The refusal leaves the offending text selected, so the 5 typed next replaces the minus and
    // gives 5 instead of -5.
    EXPECT_EQ(distance->selectedText(), "-");
    TypeText(distance, "5");
    m_boxes.Clear();
    Click(dlg, IDOK);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(dlg.result(), IDOK);

    // A runway elevation left at "-" is refused with the field's range.
    CPRunwayDlg runway;
    ASSERT_TRUE(runway.Create());
    auto* elevation = runway.GetDlgItemAs<CDoubleFilterEdit>(CRunwayDlg::IDC_ELEVATION);
    elevation->selectAll();
    TypeText(elevation, "-");
    EXPECT_EQ(elevation->text(), "-");
    m_boxes.Clear();
    // OK is switched on by hand so that the click reaches the check behind it, whatever the dialog
    // itself made of the unfinished field.
    runway.GetDlgItem(IDOK)->setEnabled(true);
    Click(runway, IDOK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Enter a whole number from -1500 to 64034.");
    EXPECT_EQ(runway.result(), 0);
}

TEST_F(PointDialogsTest, WaypointAtTheIntersectionOfTwoRadials)
{
    CPWaypointDlg dlg;
    dlg.m_pSet = m_pilot.get();
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "XSECT");
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "0");
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF2, "NDBX");
    Click(dlg, CWaypointDlg::IDC_VERIFY2);
    ASSERT_TRUE(dlg.Placement().ref2.set);
    EXPECT_TRUE(dlg.GetDlgItem(CWaypointDlg::IDC_RADIAL2)->isEnabled());
    // The first reference is at 40 N 73 W, the second 0.2 degrees north and 0.1 degrees west of
    // it. Due north from the one and due east from the other cross about 12 nm north of the first.
    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL2, "90");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_STATUS), "");
    const double lat = dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->GetLatitude();
    const double lon = dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->GetLongitude();
    double c1 = 0, c2 = 0;
    NmBetween(40 * kDeg, -73 * kDeg, lat, lon, &c1);
    NmBetween(40.2 * kDeg, -73.1 * kDeg, lat, lon, &c2);
    // North of the VOR, east of the NDB.
    EXPECT_NEAR(std::fmod(c1 + 180.0, 360.0) - 180.0, 0.0, 0.01);
    EXPECT_NEAR(c2, 90.0, 0.01);
    // The distance edit shows the distance from the first reference.
    const double shown = dlg.GetDlgItemAs<CDoubleFilterEdit>(CWaypointDlg::IDC_DISTANCE)->GetValue();
    EXPECT_NEAR(shown, NmBetween(40 * kDeg, -73 * kDeg, lat, lon), 0.06);
    SaveShot(&dlg, "waypoint_dlg_intersection.png");

    // A radial outside the sector: the status line names the sector, OK off.
    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL2, "200");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_STATUS).rfind("Radial #2 must be between ", 0), 0u);
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    // Typing a distance drops the second reference.
    dlg.SetDlgItemText(CWaypointDlg::IDC_DISTANCE, "5");
    EXPECT_FALSE(dlg.Placement().ref2.set);
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_REF2), "");
    // Radial 0 with 5 nm from the first reference is a full definition, so the bad second radial
    // no longer holds OK back.
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
}

TEST_F(PointDialogsTest, ReferenceChecksAndIdentifierRules)
{
    CPWaypointDlg dlg;
    dlg.m_pSet = m_pilot.get();
    ASSERT_TRUE(dlg.Create());
    // OK with no identifier.
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    // OK is off while the identifier is empty, so it has to be forced on to reach the message.
    dlg.GetDlgItem(IDOK)->setEnabled(true);
    Click(dlg, IDOK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Please enter a Waypoint ID.");
    EXPECT_NE(dlg.result(), IDOK);
    m_boxes.Clear();

    // An unknown reference.
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NOPE");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The requested ID was not found");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_REF1), "");
    m_boxes.Clear();

    // References 252 nm apart: the second is refused.
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF2, "FARVR");
    Click(dlg, CWaypointDlg::IDC_VERIFY2);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Reference points are greater than 200nm apart");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_STATUS), "Reference points are greater than 200nm apart");
    EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_REF2), "");
    EXPECT_FALSE(dlg.Placement().ref2.set);
    m_boxes.Clear();

    // The identifier of a navigation point is taken.
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "NDBX");
    // Click insists on an enabled button, so this also shows that the refused second reference did
    // not leave OK switched off.
    Click(dlg, IDOK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The ID you have chosen has already been used.");
    EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4174u);
    EXPECT_NE(dlg.result(), IDOK);
}

TEST_F(PointDialogsTest, MagneticRadialsAreShownLessTheVariation)
{
    // Only the shown radial is magnetic: the variation is added to what is typed, and Placement
    // holds the true radial.
    m_state.m_bMagnetic = true;
    CPWaypointDlg dlg;
    dlg.m_pSet = m_pilot.get();
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "MAGWP");
    dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
    Click(dlg, CWaypointDlg::IDC_VERIFY1);
    // A new reference starts at magnetic 000, that is true = the variation.
    const double var = dlg.Placement().ref1.magVar / kDeg;
    EXPECT_NEAR(var, -13.0, 0.2);  // as the record stores it
    EXPECT_NEAR(dlg.GetDlgItemAs<CDoubleFilterEdit>(CWaypointDlg::IDC_RADIAL1)->GetValue(), 0.0, 0.051);
    dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "80");
    // With a variation of about -13, magnetic 80 is true 67. Adding 360 before the remainder keeps
    // small radials positive: 5 - 13 would be -8 and becomes 352.
    EXPECT_NEAR(dlg.Placement().radial1, std::fmod(80 + var + 360, 360), 1e-9);
}

TEST_F(PointDialogsTest, ReferenceSearchOffersSeveralInAList)
{
    // Two navigation NDBs of one identifier: both are offered.

    CDbLatLon lat, lon;
    double var = 0;
    bool known = false;
    std::string info;
    std::uint16_t type = 0;
    EXPECT_TRUE(PointForms::SearchReference(nullptr, m_pilot.get(), PointForms::kPilotRefMask, "DUPNB", lat,
                                            lon, var, known, info, type));
    // These two hold what the list was given to show, while s_nChoice sets how the list is
    // answered, with -1 for a cancel.
    EXPECT_EQ(s_offered.size(), 2u);
    EXPECT_EQ(s_offerTitle, "Results   2 found");
    // Cancelling the list leaves the reference unset.
    s_nChoice = -1;
    EXPECT_FALSE(PointForms::SearchReference(nullptr, m_pilot.get(), PointForms::kPilotRefMask, "DUPNB", lat,
                                             lon, var, known, info, type));
    s_nChoice = 0;
    EXPECT_NE(type, 0);

    // A pilot waypoint is a reference for pilot points, never for company ones.
    std::unique_ptr<CBaseDBRec> rec = m_pilot->NewWaypointRecord();
    ASSERT_NE(rec, nullptr);
    // The new record comes back as a base pointer; the cast gives access to identifier and
    // position while rec goes on owning it.
    auto* wpt = dynamic_cast<CUserPointRec*>(rec.get());
    ASSERT_NE(wpt, nullptr);
    wpt->SetIdent("PWPT1");
    wpt->SetPosition(CDbLatLon(41 * kDeg), CDbLatLon(-74 * kDeg));
    ASSERT_GE(m_pilot->AddRecord(CPilotDBSet::typeWaypoint, *rec), 0);
    EXPECT_TRUE(PointForms::SearchReference(nullptr, m_pilot.get(), PointForms::kPilotRefMask, "PWPT1", lat,
                                            lon, var, known, info, type));
    EXPECT_NEAR(lat.GetRadians(), 41 * kDeg, 1e-6);
    EXPECT_EQ(type, CPilotDBSet::typeWaypoint);
    EXPECT_FALSE(PointForms::SearchReference(nullptr, m_company.get(), PointForms::kCompanyRefMask, "PWPT1",
                                             lat, lon, var, known, info, type));
}

TEST_F(PointDialogsTest, PlainNameSearchListsByPlainNameAndReturnsTheKey)
{
    CPlainNameSearchDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CPlainNameSearchDlg::IDC_SEARCH_TEXT, "MU");
    dlg.Search();
    // MU is the start of MUNICIPAL, which gives two hits below, so a label without a number shows
    // that a text this short brings up no result.
    EXPECT_EQ(dlg.GetDlgItemText(CPlainNameSearchDlg::IDC_COUNT), "Found:");
    dlg.SetDlgItemText(CPlainNameSearchDlg::IDC_SEARCH_TEXT, "MUNICIPAL");
    // Return has two jobs: after new text it searches, and with a row selected it accepts that row
    // and closes with IDOK.
    dlg.OnSearchKey(VK_RETURN);
    auto* list = dlg.GetDlgItemAs<QListWidget>(CPlainNameSearchDlg::IDC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(dlg.GetDlgItemText(CPlainNameSearchDlg::IDC_COUNT), "        2 Found");
    EXPECT_TRUE(list->item(0)->text().startsWith("KNAV"));
    EXPECT_TRUE(list->item(1)->text().startsWith("NAVPT"));
    dlg.OnSearchKey(VK_RETURN);  // nothing selected: nothing happens
    EXPECT_TRUE(dlg.isVisible() || dlg.result() == 0);
    // Down moves from no selection to the first row; Page Down then goes to the last, which is row
    // 1 in a list of two.
    dlg.OnSearchKey(VK_DOWN);
    EXPECT_EQ(list->currentRow(), 0);
    dlg.OnSearchKey(VK_NEXT);
    EXPECT_EQ(list->currentRow(), 1);
    SaveShot(&dlg, "plain_name_search.png");
    dlg.OnSearchKey(VK_RETURN);
    EXPECT_EQ(dlg.result(), IDOK);
    const CVkrDatabaseKey key = dlg.GetSelectedKey();
    ASSERT_FALSE(key.IsNull(0));
    EXPECT_EQ(m_nav.GetRecord(key)->GetID().substr(0, 5), "NAVPT");

    CPlainNameSearchDlg cancelled;
    ASSERT_TRUE(cancelled.Create());
    Click(cancelled, IDCANCEL);
    EXPECT_TRUE(cancelled.GetSelectedKey().IsNull(0));

    // No navigation database: the user is told, nothing is searched.
    UnloadNav();
    CPlainNameSearchDlg none;
    ASSERT_TRUE(none.Create());
    none.SetDlgItemText(CPlainNameSearchDlg::IDC_SEARCH_TEXT, "MUNICIPAL");
    none.Search();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, CPlainNameSearchDlg::kNoNavDatabaseText);
}

TEST_F(PointDialogsTest, AirportDialogElevationAndModelVariation)
{
    CPAirportDlg dlg;
    dlg.m_pSet = m_pilot.get();
    // The 0.5 passed as variation must not survive: after OK the result has to be the model's
    // value for the entered position, as checked at the end.
    dlg.SetAirportData("", CDbLatLon(0.0), CDbLatLon(0.0), 0, 0.5f);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Airport Definition");
    auto* elevation = dlg.GetDlgItemAs<CDoubleFilterEdit>(CAirportDlg::IDC_ELEVATION);
    ASSERT_NE(elevation, nullptr);
    EXPECT_EQ(elevation->text(), "0");
    elevation->clear();
    EXPECT_EQ(elevation->text(), "0");  // an emptied elevation shows 0 again
    elevation->setText("");
    // 14882 is the highest elevation this dialog takes, so the refusal that follows is about the
    // missing identifier and not the number.
    TypeText(elevation, "14882");
    dlg.GetDlgItem(IDOK)->setEnabled(true);
    Click(dlg, IDOK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Please enter a Airport ID.");
    m_boxes.Clear();

    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "KNEW");
    dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(45 * kDeg);
    dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(-100 * kDeg);
    SaveShot(&dlg, "airport_dlg.png");
    Click(dlg, IDOK);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(dlg.result(), IDOK);
    std::string ident;
    CDbLatLon lat, lon;
    int feet = 0;
    float var = 0;
    dlg.GetAirportData(ident, lat, lon, feet, var);
    EXPECT_EQ(ident, "KNEW");
    EXPECT_EQ(feet, 14882);
    double model = 0;
    ASSERT_TRUE(GetMagneticVariation(45 * 0.017453292520882225, -100 * 0.017453292520882225, model));
    EXPECT_FLOAT_EQ(var, static_cast<float>(model));
}

TEST_F(PointDialogsTest, CompanyWaypointIdentifierMustBeFree)
{
    CCWaypointDlg dlg;
    dlg.m_pSet = m_company.get();
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "KBTH");  // a navigation airport
    Click(dlg, IDOK);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The ID you have chosen has already been used.");
    EXPECT_NE(dlg.result(), IDOK);
    // A refused OK leaves the dialog open, so the same one can be corrected and accepted.
    dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "CWPT1");
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);

    CPAlignmentDlg align;
    align.m_pSet = m_pilot.get();
    ASSERT_TRUE(align.Create());
    EXPECT_EQ(align.windowTitle(), "Alignment Point Definition");
    align.GetDlgItem(IDOK)->setEnabled(true);
    Click(align, IDOK);
    // The boxes were not cleared after the first refusal, so a count of two also shows that CWPT1
    // was accepted without one.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[1].text, "Please enter a Alignment ID.");
    SaveShot(&align, "alignment_dlg.png");
}

// A number beyond a field's range is kept as typed, however long, and OK
// refuses it with the range, leaving the dialog open.
TEST_F(PointDialogsTest, OutOfRangeNumbersStayAsTypedAndOkRefusesThem)
{
    // The dialog field picks which of three dialogs is opened; a name other than airport or runway
    // means waypoint. The typed text goes in key by key, and message is the exact text of the
    // single box that OK must raise.
    struct Case {
        const char* dialog;
        int id;
        const char* typed;
        const char* message;
    };
    // Some values miss by very little: -1501 and 32767 by one, 200.0001 by a ten-thousandth.
    // 640345 is the maximum 64034 with one more digit, so a field already holding its largest
    // number still has to take input.
    const Case cases[] = {
        {"airport", CAirportDlg::IDC_ELEVATION, "45354", "Enter a whole number from -1500 to 14882."},
        {"airport", CAirportDlg::IDC_ELEVATION, "-1501", "Enter a whole number from -1500 to 14882."},
        {"runway", CRunwayDlg::IDC_ELEVATION, "640345", "Enter a whole number from -1500 to 64034."},
        {"runway", CRunwayDlg::IDC_HEADING, "400", "Enter a number from 0 to 360."},
        {"runway", CRunwayDlg::IDC_LENGTH, "32767", "Enter a whole number from 0 to 32766."},
        {"waypoint", CWaypointDlg::IDC_RADIAL1, "400", "Enter a number from 0 to 360."},
        {"waypoint", CWaypointDlg::IDC_DISTANCE, "200.0001", "Enter a number from 0 to 200."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.typed);
        CPAirportDlg airport;
        CPRunwayDlg runway;
        CPWaypointDlg waypoint;
        // The three dialogs convert to CWaypointDlg, so one pointer serves the steps below, and
        // comparing it with the objects' addresses tells the kinds apart.
        CWaypointDlg* dlg = &waypoint;
        if (std::string(c.dialog) == "airport") {
            airport.m_pSet = m_pilot.get();
            airport.SetAirportData("", CDbLatLon(0.0), CDbLatLon(0.0), 0, 0.5f);
            dlg = &airport;
        } else if (std::string(c.dialog) == "runway") {
            dlg = &runway;
        } else {
            waypoint.m_pSet = m_pilot.get();
        }
        ASSERT_TRUE(dlg->Create());
        // The waypoint is first made valid throughout, so the tested field is the one thing OK can
        // object to. The radial is also disabled until a reference has been verified.
        if (dlg == &waypoint) {
            dlg->SetDlgItemText(CWaypointDlg::IDC_IDENT, "WPT03");
            dlg->SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
            Click(*dlg, CWaypointDlg::IDC_VERIFY1);
            dlg->SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "90");
            dlg->SetDlgItemText(CWaypointDlg::IDC_DISTANCE, "10");
        } else if (dlg == &airport) {
            dlg->SetDlgItemText(CWaypointDlg::IDC_IDENT, "KNEW");
        }
        auto* edit = dlg->GetDlgItemAs<CDoubleFilterEdit>(c.id);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        edit->selectAll();
        TypeText(edit, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.typed);
        dlg->GetDlgItem(IDOK)->setEnabled(true);
        m_boxes.Clear();
        Click(*dlg, IDOK);
        // No identifier was entered for the runway, and still the one message is about the range.
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_EQ(edit->text().toStdString(), c.typed);
    }
}

// A latitude or longitude beyond its range is kept as typed and OK refuses it.
TEST_F(PointDialogsTest, OutOfRangePositionStaysAsTypedAndOkRefusesIt)
{
    // The caret is where typing starts in the mask: 3 is the tens of degrees of a latitude, 7 its
    // tens of minutes, and 2 the hundreds of degrees of a longitude. The shown and message texts
    // are UTF-8, where the bytes C2 B0 make the degree sign, yet the caret counts that sign as one
    // character.
    struct Case {
        int id;
        int caret;
        const char* typed;
        const char* shown;
        const char* message;
    };
    const Case cases[] = {
        {CWaypointDlg::IDC_LAT, 3, "95", "N  95\xC2\xB0 00.000'",
         "Enter a latitude from 0\xC2\xB0 to 90\xC2\xB0 N or S, minutes below 60."},
        {CWaypointDlg::IDC_LAT, 7, "75", "N  45\xC2\xB0 75.000'",
         "Enter a latitude from 0\xC2\xB0 to 90\xC2\xB0 N or S, minutes below 60."},
        {CWaypointDlg::IDC_LON, 2, "181", "W 181\xC2\xB0 00.000'",
         "Enter a longitude from 0\xC2\xB0 to 180\xC2\xB0 E or W, minutes below 60."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CPAirportDlg dlg;
        dlg.m_pSet = m_pilot.get();
        // Starting from 45 N 100 W, typing replaces digits in place: 181 over 100 gives W 181, and
        // 75 over the minutes 00 gives 75.000.
        dlg.SetAirportData("KNEW", CDbLatLon(45 * kDeg), CDbLatLon(-100 * kDeg), 0, 0.5f);
        ASSERT_TRUE(dlg.Create());
        auto* edit = dlg.GetDlgItemAs<CLatLonEdit>(c.id);
        ASSERT_NE(edit, nullptr);
        edit->setCursorPosition(c.caret);
        TypeText(edit, c.typed);
        EXPECT_EQ(ToUtf8(edit->text()), c.shown);
        dlg.GetDlgItem(IDOK)->setEnabled(true);
        m_boxes.Clear();
        Click(dlg, IDOK);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(ToUtf8(edit->text()), c.shown);
    }
}
