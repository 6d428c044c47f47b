/*
 * Tests how pilot runways are defined, changed, refused and deleted, through the Runways page, the
 * dialog itself and the call the procedure editors use. The fixture opens a new pilot document
 * over a navigation database with runway 04L at KNAV, and replaces the airport chooser by a
 * function that records what it was offered and answers with a preset index. Modal dialogs are
 * answered by steps added to a CModalScript before the click that opens them; dialogs opened
 * inside those need WhenNestedModal. Message boxes are collected by the fixture and compared by
 * text. Results are read back from the runway database as well as from the page's lists.
 */
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Artefacts.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "DocsFixture.h"
#include "ExpectLaidOut.h"
#include "PilotProcBuilder.h"
#include "support/TempDir.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDocRunways.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/PilotRunwayViewPage.h"
#include "ui/points/PointForms.h"
#include "ui/points/RunwayDlg.h"
#include "ui/routes/RouteProcCombos.h"
#include "ui/views/TabbedView.h"

// Pilot runways: the definition dialog, its pilot form and the Runways page
// of the pilot window, on a builder-made navigation database.
namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
using R = CRunwayDlg;
using P = CPilotRunwayViewPage;

class RunwaysTest : public DocsTest {
protected:
    void SetUp() override
    {
        // KNAV gets a navigation runway, 04L, which the tests use as a designator already taken
        // and as the navigation entry in the route combo.
        m_extraNav =
            "runway KNAV 04L 40.6 -73.8 heading=40 length=8000\n"
            "plainname NAVPT \"NAVPOINT MUNICIPAL\" kind=NAV\n";
        UseSystemType(2);
        // These are static and would otherwise carry over from the test that ran before.
        s_offered.clear();
        s_nChoice = 0;
        m_prevChooser = PointForms::ChooseResult;
        // The hook is a plain function pointer, so the lambda cannot capture anything; what it
        // records and what it answers go through static members. 0 picks the first airport, -1
        // stands for Cancel.
        PointForms::ChooseResult = [](QWidget*, const CStringArray& names, const CStringArray&,
                                      const std::string& title) {
            s_offered = names;
            s_title = title;
            return s_nChoice;
        };
        m_commands.OnFileNewPilotDB();
        m_doc = GetPilotDocument();
        ASSERT_NE(m_doc, nullptr);
        m_runways = std::make_unique<CPilotDocRunways>(*m_doc);
    }
    // Runs even when an assertion stopped the test. SetUp saves the pointer ahead of its own
    // assertion, so there is a value to put back.
    void TearDown() override { PointForms::ChooseResult = m_prevChooser; }

    CPilotDBSet& Set() { return m_doc->GetSet(); }
    // Gives the first match, or a default key when nothing matches. The mask limits the kinds
    // searched; the airport lookups pass 0x2.
    CVkrDatabaseKey NavKey(const char* ident, std::uint32_t mask = 0x81F)
    {
        CStringArray texts;
        CKeyList keys;
        m_nav.ListMatchingKeys(ident, mask, texts, keys);
        return keys.GetSize() > 0 ? *keys.GetAt(0) : CVkrDatabaseKey();
    }
    // Null as long as the set has no runway database, which is the state of a new document until
    // the first runway is stored.
    CPilotRunwayDB* RunwayDB()
    {
        CBaseDatabase* db = nullptr;
        return Set().FindDatabase(CPilotDBSet::typeRunway, db) ? dynamic_cast<CPilotRunwayDB*>(db) : nullptr;
    }
    // The Runways tab of the pilot window, shown.
    P* ShowPage()
    {
        m_frame->show();
        Pump();
        CTabbedView* view = m_doc->GetFirstView();
        // The Runways tab has index 4, so at least five pages must exist. Any step that fails
        // gives null, and the tests assert on that.
        if (!view || view->GetPageCount() < 5 || !view->GetTabControl().SelectTab(4) ||
            view->GetActivePageIndex() != 4)
            return nullptr;
        Pump();
        return dynamic_cast<P*>(view->GetActivePage());
    }
    static QListWidget* List(CDialog& page, int id) { return page.GetDlgItemAs<QListWidget>(id); }
    static std::vector<std::string> Items(QListWidget* list)
    {
        std::vector<std::string> out;
        // The null test in the loop condition makes a missing list come out as an empty vector.
        for (int i = 0; list && i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    static void Click(CDialog& dlg, int id)
    {
        auto* b = dlg.GetDlgItemAs<QPushButton>(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
    static void SetPosition(CDialog& dlg, double latDeg, double lonDeg)
    {
        // Serves the runway dialog and the airport dialog alike, as both use the position ids of
        // the waypoint dialog. Degrees go in, radians reach the edits.
        dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(latDeg * kDeg);
        dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(lonDeg * kDeg);
    }
    // Fills a new runway at an airport found by identifier and presses OK.
    static CModalScript::Step DefineRunway(std::string airport, std::string runway,
                                           const char* shot = nullptr)
    {
        // The step runs later, when the dialog shows, so the strings are captured by value. The
        // picture name is only a pointer and should be a literal. The numbers typed here are the
        // ones the first test looks for in the stored record.
        return [airport, runway, shot](CDialog& dlg) {
            dlg.SetDlgItemText(R::IDC_AIRPORT, airport);
            dlg.GetDlgItemAs<QPushButton>(R::IDC_VERIFY_AIRPORT)->click();
            dlg.SetDlgItemText(R::IDC_RUNWAY, runway);
            SetPosition(dlg, 40.61, -73.79);
            dlg.SetDlgItemText(R::IDC_HEADING, "90");
            dlg.SetDlgItemText(R::IDC_LENGTH, "7000");
            dlg.SetDlgItemText(R::IDC_ELEVATION, "12");
            if (shot)
                SaveArtefact(dlg.grab().toImage(), shot);
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        };
    }
    // Acts on the modal dialog of a template once it shows inside another
    // modal run (the script's own timer does not fire there).
    static void WhenNestedModal(unsigned templateId, std::function<void(CDialog&)> act, int tries = 200)
    {
        // Looks again every 5 ms, up to 201 times, which is about a second, and then reports a
        // failure. Visibility and template id are both checked because the outer dialog stays the
        // active modal widget until the inner one is up.
        QTimer::singleShot(5, [templateId, act, tries] {
            auto* dlg = qobject_cast<CDialog*>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible() && dlg->GetTemplateId() == templateId) {
                act(*dlg);
                return;
            }
            if (tries > 0)
                WhenNestedModal(templateId, act, tries - 1);
            else
                ADD_FAILURE() << "no dialog " << templateId;
        });
    }
    // Gives all texts in order, so comparing the whole vector also catches a box too many.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& b : m_boxes.Boxes())
            out.push_back(b.text);
        return out;
    }

    CPilotDBDoc* m_doc = nullptr;
    // Passed by pointer to the dialog or by reference to the dialog call; it works on the document
    // opened in SetUp.
    std::unique_ptr<CPilotDocRunways> m_runways;
    static inline std::vector<std::string> s_offered;
    static inline std::string s_title;
    static inline int s_nChoice = 0;
    int (*m_prevChooser)(QWidget*, const CStringArray&, const CStringArray&, const std::string&) = nullptr;
};

}  // namespace

TEST_F(RunwaysTest, NewEditAndDeleteARunwayAtANavigationAirportInThePilotWindow)
{
    P* page = ShowPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_strCaption, "Runways");
    // No runway database yet: empty lists, Edit and Delete off.
    EXPECT_TRUE(Items(List(*page, P::IDC_AIRPORTS)).empty());
    EXPECT_FALSE(page->GetDlgItem(P::IDC_EDIT)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(P::IDC_DELETE)->isEnabled());

    {
        CModalScript script;
        // Airport and runway are typed in short form on purpose; they have to come out as KNAV and
        // 09. The step is added before the click, which blocks while the dialog is open.
        script.Add(DefineRunway("knav", "9", "runway_dlg_new.png"));
        Click(*page, P::IDC_NEW);
        EXPECT_TRUE(script.Done());
    }
    // The one navigation airport was still offered as a choice.
    EXPECT_EQ(s_title, "Results   1 found");
    EXPECT_EQ(s_offered.size(), 1u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts().front();
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_NE(RunwayDB(), nullptr);
    ASSERT_EQ(RunwayDB()->GetRecordCount(), 1);
    CRunwayDescriptor stored;
    RunwayDB()->CopyRunwayTo(0, 0, stored);
    EXPECT_EQ(stored.GetDesignatorText(), "09");
    // The elevation word is the typed value plus 1500: 12 ft is stored as 1512.
    EXPECT_EQ(stored.GetElevationWord(), 1512);
    // A full circle is 65536 units, so 90 degrees gives 90 / 360 * 65536 = 16384. The cast keeps
    // headings from 180 degrees up, 32768 and more, from reading as negative.
    EXPECT_EQ(static_cast<std::uint16_t>(stored.GetHeadingWord()), 16384);
    EXPECT_EQ(stored.GetLengthWord(), 7000);
    CDbLatLon lat;
    stored.GetDbLat(lat);
    // 1e-5 radians is about two seconds of arc, which allows for rounding in the stored
    // coordinate.
    EXPECT_NEAR(lat.GetRadians(), 40.61 * kDeg, 1e-5);

    // The page shows the new runway selected and described.
    EXPECT_EQ(Items(List(*page, P::IDC_AIRPORTS)), std::vector<std::string>{"KNAV"});
    EXPECT_EQ(Items(List(*page, P::IDC_RUNWAYS)), std::vector<std::string>{"09"});
    EXPECT_EQ(List(*page, P::IDC_RUNWAYS)->currentRow(), 0);
    const std::string details = page->GetDlgItemText(P::IDC_DETAILS);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(details.rfind("RW09\nLat: N  40", 0), 0u) << details;
    EXPECT_NE(details.find("\nElevation: 12 ft\nHeading: 090.0"), std::string::npos) << details;
    EXPECT_NE(details.find("\nLength: 7000 ft\n"), std::string::npos) << details;
    EXPECT_TRUE(page->GetDlgItem(P::IDC_EDIT)->isEnabled());
    SaveArtefact(m_doc->GetFrame()->grab().toImage(), "runway_page.png");
    ExpectLaidOut(*page, "runway page");

    // Edit: airport and designator are fixed; the stored values are shown.
    {
        CModalScript script;
        script.Add([](CDialog& dlg) {
            EXPECT_FALSE(dlg.GetDlgItem(R::IDC_RUNWAY)->isEnabled());
            EXPECT_FALSE(dlg.GetDlgItem(R::IDC_AIRPORT)->isEnabled());
            EXPECT_FALSE(dlg.GetDlgItem(R::IDC_VERIFY_AIRPORT)->isEnabled());
            EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "KNAV");
            EXPECT_EQ(dlg.GetDlgItemText(R::IDC_RUNWAY), "09");
            EXPECT_EQ(dlg.GetDlgItemText(R::IDC_HEADING), "90.0");
            EXPECT_EQ(dlg.GetDlgItemText(R::IDC_ELEVATION), "12");
            // OK stays disabled until something changes. The new length has to be set before the
            // click, since clicking a disabled button has no effect.
            EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
            dlg.SetDlgItemText(R::IDC_LENGTH, "9000");
            SaveArtefact(dlg.grab().toImage(), "runway_dlg_edit.png");
            ExpectLaidOut(dlg, "runway dialog");
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        Click(*page, P::IDC_EDIT);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // Still one runway: the edit replaces the record instead of adding a second one.
    ASSERT_EQ(RunwayDB()->GetEntry(0)->GetRunwayCount(), 1);
    RunwayDB()->CopyRunwayTo(0, 0, stored);
    EXPECT_EQ(stored.GetLengthWord(), 9000);
    EXPECT_EQ(stored.GetDesignatorText(), "09");
    EXPECT_NE(page->GetDlgItemText(P::IDC_DETAILS).find("Length: 9000 ft"), std::string::npos);

    // Delete asks; No keeps it, Yes removes the runway and with it the airport.
    m_boxes.Answer(IDNO);
    Click(*page, P::IDC_DELETE);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Are you sure you want to delete runway 09?");
    EXPECT_EQ(RunwayDB()->GetRecordCount(), 1);
    m_boxes.Answer(IDYES);
    // This deletion goes through the page's key handler and the refused one through the button, so
    // both ways are covered.
    page->OnPageChar(46, 1, 0);
    EXPECT_EQ(RunwayDB()->GetRecordCount(), 0);
    EXPECT_TRUE(Items(List(*page, P::IDC_AIRPORTS)).empty());
    EXPECT_TRUE(Items(List(*page, P::IDC_RUNWAYS)).empty());
    EXPECT_FALSE(page->GetDlgItem(P::IDC_DELETE)->isEnabled());
}

TEST_F(RunwaysTest, ANewPilotAirportIsCreatedForAnUnknownIdentifier)
{
    P* page = ShowPage();
    ASSERT_NE(page, nullptr);
    m_boxes.Answer(IDYES);  // "Would you like to create an airport?"
    CModalScript script;
    script.Add([](CDialog& dlg) {
        dlg.SetDlgItemText(R::IDC_AIRPORT, "PAPT");
        // The airport dialog opens inside the runway dialog's check.
        WhenNestedModal(CAirportDlg::IDD, [](CDialog& airport) {
            EXPECT_EQ(airport.windowTitle(), "Airport Definition");
            EXPECT_EQ(airport.GetDlgItemText(CWaypointDlg::IDC_IDENT), "PAPT");
            SetPosition(airport, 41.2, -72.4);
            // The number typed here is read back below as the elevation of the stored airport.
            airport.SetDlgItemText(1215, "150");
            SaveArtefact(airport.grab().toImage(), "runway_new_airport_dlg.png");
            airport.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        dlg.GetDlgItemAs<QPushButton>(R::IDC_VERIFY_AIRPORT)->click();
        // Back in the runway dialog once the airport exists. The lower-case letter must be stored
        // as a capital, 27R.
        dlg.SetDlgItemText(R::IDC_RUNWAY, "27r");
        SetPosition(dlg, 41.2, -72.4);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    Click(*page, P::IDC_NEW);
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The airport was not found. Would you like to create an airport?");

    CStringArray ids;
    m_doc->GetAirportIDList(&ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].substr(0, 4), "PAPT");
    CBaseDBRec* rec = nullptr;
    ASSERT_GE(m_doc->GetAirport(0, &rec), 0);
    // Takes over the record GetAirport hands out, so it is freed at the end of the test.
    std::unique_ptr<CBaseDBRec> airport(rec);
    std::int32_t elevation = 0;
    airport->GetElevation(elevation);
    EXPECT_EQ(elevation, 150);

    EXPECT_EQ(Items(List(*page, P::IDC_AIRPORTS)), std::vector<std::string>{"PAPT"});
    EXPECT_EQ(Items(List(*page, P::IDC_RUNWAYS)), std::vector<std::string>{"27R"});
    // The runway hangs on the pilot airport.
    CVkrDatabaseKey key;
    CRunwayDescriptor desc;
    RunwayDB()->GetRunway(0, 0, key, desc);
    // A key of the pilot kind shows that the runway refers to the airport just made and not to one
    // of the navigation database.
    EXPECT_EQ(key.m_nKind, CVkrDatabaseKey::kindPilot);
}

TEST_F(RunwaysTest, RefusalsOfTheDialogWithTheirMessages)
{
    // A runway at KNAV exists in the navigation database (04L).
    CPRunwayDlg dlg;
    dlg.m_pDoc = m_runways.get();
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Runway Definition");
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());

    // No airport: two checks (nothing to find), then the message.
    dlg.SetDlgItemText(R::IDC_RUNWAY, "09");
    // A refusal leaves the dialog usable, so each case below starts from what the one before left
    // in the fields.
    Click(dlg, IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Airport not entered"});
    m_boxes.Clear();

    // A VOR's identifier is no airport.
    dlg.SetDlgItemText(R::IDC_AIRPORT, "NAVPT");
    Click(dlg, R::IDC_VERIFY_AIRPORT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Waypoint is not an airport"});
    EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "");
    m_boxes.Clear();

    // Cancel in the choice empties the field.
    s_nChoice = -1;
    dlg.SetDlgItemText(R::IDC_AIRPORT, "KNAV");
    Click(dlg, R::IDC_VERIFY_AIRPORT);
    EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "");
    s_nChoice = 0;
    dlg.SetDlgItemText(R::IDC_AIRPORT, "KNAV");
    Click(dlg, R::IDC_VERIFY_AIRPORT);
    // The key must be that of the airport KNAV, not merely some match for the text.
    EXPECT_EQ(dlg.GetKey(), NavKey("KNAV", 0x2));

    // A typed length stays as typed; OK refuses one above 32766.
    for (const char* typed : {"32767", "32766"}) {
        auto* length = dlg.GetDlgItemAs<QLineEdit>(R::IDC_LENGTH);
        // The digits are sent as key presses because setText does not go through the edit's
        // handling of typed input. Selecting everything first lets the second number replace the
        // first.
        length->setFocus();
        length->selectAll();
        for (const char* c = typed; *c; ++c) {
            // Digits map by their distance from '0': '7' gives Key_0 + 7, which is Key_7.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*c - '0'), Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(length, &press);
        }
        EXPECT_EQ(length->text().toStdString(), typed);
        if (std::string(typed) == "32767") {
            m_boxes.Clear();
            Click(dlg, IDOK);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Enter a whole number from 0 to 32766."});
            EXPECT_NE(dlg.result(), IDOK);
        }
    }

    // What is typed, the message expected, and what the field shows after the refusal.
    struct Case {
        const char* typed;
        const char* message;
        const char* shown;
    };
    // 37 and 00 lie outside the runway numbers 01 to 36. 9X is refused too, but the field shows
    // the padded form 09X, so the zero is put in before the check. 04L is well formed and fails
    // only because KNAV already has it.
    const Case cases[] = {
        {"37", R::kNotStandardText, "37"},  {"00", R::kNotStandardText, "00"},
        {"A1", R::kNotStandardText, "A1"},  {"9X", R::kNotStandardText, "09X"},
        {"", "Runway not yet defined", ""}, {"04L", "The ID you have chosen has already been used.", "04L"},
    };
    for (const Case& c : cases) {
        m_boxes.Clear();
        dlg.SetDlgItemText(R::IDC_RUNWAY, c.typed);
        Click(dlg, IDOK);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.typed;
        EXPECT_EQ(dlg.GetDlgItemText(R::IDC_RUNWAY), c.shown) << c.typed;
        EXPECT_NE(dlg.result(), IDOK) << c.typed;
    }
    SaveArtefact(dlg.grab().toImage(), "runway_dlg_refused.png");

    // A search that picks a navaid is refused; an airport is taken.
    auto* prevPick = CWaypointDlg::s_pickPlainName;
    // Static, since the replacement function cannot capture a local; the test changes it between
    // the searches.
    static CVkrDatabaseKey s_pick;
    CWaypointDlg::s_pickPlainName = [](QWidget*, int mask) {
        EXPECT_EQ(mask, 64);
        return s_pick;
    };
    s_pick = NavKey("NAVPT");
    m_boxes.Clear();
    Click(dlg, R::IDC_SEARCH_AIRPORT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selection is not an airport."});
    // KBTH is looked up as an airport, and the dialog has to take over exactly this key.
    s_pick = NavKey("KBTH", 0x2);
    Click(dlg, R::IDC_SEARCH_AIRPORT);
    EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "KBTH");
    EXPECT_EQ(dlg.GetKey(), s_pick);
    // Typing another airport drops the one found before.
    dlg.SetDlgItemText(R::IDC_AIRPORT, "KNAV");
    EXPECT_TRUE(dlg.GetKey().IsNull(0));
    // The search returns KBTH again, which replaces the KNAV just typed. The last part depends on
    // it, as 04L is taken at KNAV.
    Click(dlg, R::IDC_SEARCH_AIRPORT);
    CWaypointDlg::s_pickPlainName = prevPick;

    // The same designator at another airport is free.
    m_boxes.Clear();
    dlg.SetDlgItemText(R::IDC_RUNWAY, "04L");
    Click(dlg, IDOK);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetRunwayDesignator(), "04L");
    EXPECT_EQ(dlg.GetKey(), NavKey("KBTH", 0x2));
}

TEST_F(RunwaysTest, ARunwayUsedByAPilotSidCannotBeEditedOrDeleted)
{
    // Turns the names in the procedure text into navigation keys. A null key makes it return
    // false, so an unknown name is reported as not found.
    const auto resolve = [this](const std::string& name, CVkrDatabaseKey& key) {
        key = NavKey(name.c_str(), 0x81F);
        return !key.IsNull(0);
    };
    std::string error;
    // Both airports get a runway 09, but the SID uses only the one at KNAV. A check that looked at
    // the designator alone would refuse the deletion at KBTH further down.
    ASSERT_TRUE(
        BuildPilotProcedures("runway KNAV 09 40.61 -73.79 elev=12 length=7000\n"
                             "runway KBTH 09 41.0 -72.0 elev=20 length=5000\n"
                             "sid KNAV DEP1\n  rwy 09\n    leg IF NAVPT\n    leg TF NDBX\n",
                             Set(), resolve, error))
        << error;
    P* page = ShowPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Items(List(*page, P::IDC_AIRPORTS)), (std::vector<std::string>{"KNAV", "KBTH"}));

    List(*page, P::IDC_AIRPORTS)->setCurrentRow(0);
    EXPECT_EQ(Items(List(*page, P::IDC_RUNWAYS)), std::vector<std::string>{"09"});
    // No dialog step is prepared, as Edit has to be refused by a message before any dialog opens.
    Click(*page, P::IDC_EDIT);
    Click(*page, P::IDC_DELETE);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_EQ(box.text, "This runway is in use.");
        EXPECT_EQ(box.helpId, 4198u);
    }
    EXPECT_EQ(RunwayDB()->GetRecordCount(), 2);

    // The same designator at the other airport is free to go.
    m_boxes.Clear();
    // Choosing the airport comes before the delete, because the button acts on the selection in
    // the lists.
    List(*page, P::IDC_AIRPORTS)->setCurrentRow(1);
    m_boxes.Answer(IDYES);
    Click(*page, P::IDC_DELETE);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Are you sure you want to delete runway 09?"});
    EXPECT_EQ(Items(List(*page, P::IDC_AIRPORTS)), std::vector<std::string>{"KNAV"});
}

TEST_F(RunwaysTest, TheProcedureEditorsCreateARunwayAtTheirAirport)
{
    const CVkrDatabaseKey knav = NavKey("KNAV", 0x2);
    CModalScript script;
    // A step may only be added before the call that opens the dialog; the lambda itself holds the
    // checks on the starting values.
    script.Add([](CDialog& dlg) {
        // "9" becomes "09"; a new runway for a given airport starts at 1500 ft.
        EXPECT_EQ(dlg.GetDlgItemText(R::IDC_RUNWAY), "09");
        EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "KNAV");
        EXPECT_EQ(dlg.GetDlgItemText(R::IDC_ELEVATION), "1500");
        EXPECT_FALSE(dlg.GetDlgItem(R::IDC_AIRPORT)->isEnabled());
        SetPosition(dlg, 40.6, -73.8);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    // The designator goes in as typed and comes back in the form that was stored, 9 as 09.
    std::string designator = "9";
    EXPECT_TRUE(RunPilotRunwayDialog(*m_runways, knav, designator, nullptr));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(designator, "09");
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_NE(RunwayDB(), nullptr);
    CStringArray names;
    RunwayDB()->ListRunwayNames(0, names);
    EXPECT_EQ(names, CStringArray{"09"});

    // A store the set refuses is reported, not taken for success.
    class CFullDocument : public CPilotSetRunwayDocument {
    public:
        using CPilotSetRunwayDocument::CPilotSetRunwayDocument;
        // Returns the code for a full database without storing anything, so the message can be
        // tested without filling a set. Everything else is inherited.
        int AddRunway(const CVkrDatabaseKey&, const CRunwayDescriptor&) override
        {
            return CPilotRunwayDB::addDatabaseFull;
        }
    } full(Set());
    script.Add([](CDialog& dlg) {
        SetPosition(dlg, 40.6, -73.8);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    designator = "22";
    EXPECT_FALSE(RunPilotRunwayDialog(full, knav, designator, nullptr));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The Runway Database is Full"});
    // After a refused store the caller's designator is the one it passed in.
    EXPECT_EQ(designator, "22");

    // Cancel stores nothing.
    script.Add(CModalScript::Cancel());
    designator = "27";
    EXPECT_FALSE(RunPilotRunwayDialog(Set(), knav, designator, nullptr));
    // Still only 09: runway 22 was refused and 27 was cancelled.
    EXPECT_EQ(RunwayDB()->GetEntry(0)->GetRunwayCount(), 1);
}

TEST_F(RunwaysTest, TheRouteRunwayCombosListPilotRunwaysOfThePilotSet)
{
    std::string designator = "27";
    CModalScript script;
    script.Add([](CDialog& dlg) {
        SetPosition(dlg, 40.6, -73.8);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    ASSERT_TRUE(RunPilotRunwayDialog(Set(), NavKey("KNAV", 0x2), designator, nullptr));
    QComboBox combo;
    // The pilot set lists the navigation runways and its own.
    ASSERT_TRUE(RouteProcCombos::FillRunwayCombo(&combo, &Set(), "KNAV", "27"));
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    // Runway 04L comes from the navigation database and 27 from the pilot set, and None closes the
    // list.
    EXPECT_EQ(items, (std::vector<std::string>{"04L", "27", "None"}));
    EXPECT_EQ(combo.currentText(), "27");
    // The navigation set alone has its own runways only.
    ASSERT_TRUE(RouteProcCombos::FillRunwayCombo(&combo, &m_nav, "KNAV", ""));
    // The same combo is filled again, so the count of two, 04L and None, also shows that the
    // earlier entries were removed.
    EXPECT_EQ(combo.count(), 2);
}

// The real chooser the dialog offers for the airport shows the airport's
// whole description.
TEST_F(RunwaysTest, TheAirportChooserShowsTheWholePointText)
{
    P* page = ShowPage();
    ASSERT_NE(page, nullptr);
    PointForms::ChooseResult = m_prevChooser;
    // Set inside the nested callback, so the final check proves that the chooser was really shown.
    bool chosen = false;
    CModalScript script;
    script.Add([&chosen](CDialog& dlg) {
        // The chooser is recognised by template id 0, which sets it apart from the runway dialog
        // underneath.
        WhenNestedModal(0, [&chosen](CDialog& chooser) {
            chosen = true;
            EXPECT_EQ(chooser.windowTitle().toStdString(), "Results   1 found");
            SaveArtefact(chooser.grab().toImage(), "runway_results_chooser.png");
            EXPECT_NE(chooser.GetDlgItemText(1062).find("\nMag Var: "), std::string::npos);
            ExpectLaidOut(chooser, "results chooser");
            chooser.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        dlg.SetDlgItemText(R::IDC_AIRPORT, "knav");
        dlg.GetDlgItemAs<QPushButton>(R::IDC_VERIFY_AIRPORT)->click();
        EXPECT_EQ(dlg.GetDlgItemText(R::IDC_AIRPORT), "KNAV");
        // The test is about the chooser alone, so the runway dialog is cancelled and nothing is
        // stored.
        dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    Click(*page, P::IDC_NEW);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(chosen);
}
