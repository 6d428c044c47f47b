/*
 * Works the pilot window as a user would and reads the outcome back from the widgets, the recorded
 * message boxes and the document's records. Each test gets a new pilot document, brings up a tab
 * with Show and compares State snapshots around its clicks. Dialogs are answered by script steps
 * and boxes by queued answers, so both have to be queued before the click that opens them. Imports
 * take their path from a static that replaces the file chooser. The print test reads its PDF back
 * with the poppler tools if they are installed and otherwise checks just that the jobs succeed.
 */
#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "Artefacts.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DocsFixture.h"
#include "ExpectLaidOut.h"
#include "foundation/GenStr.h"
#include "platform/qt/QtText.h"
#include "tools/navdbbuild/PilotProcBuilder.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/PilotAirportViewPage.h"
#include "ui/points/PilotAlignmentViewPage.h"
#include "ui/points/PilotWaypointViewPage.h"
#include "ui/print/PrintJob.h"
#include "ui/views/TabbedView.h"

// The pilot window's waypoint, airport and alignment pages on a
// builder-made navigation database: New, Edit, Delete through the point
// dialogs, the in-use refusals, the waypoint text import and the printed
// lists.
namespace {
// Radians per degree. Records and position fields work in radians, so 41.5 degrees is passed on as
// about 0.7243.
constexpr double kDeg = 0.017453292519943295;

using Texts = std::vector<std::string>;

// What the pages show: list entries, count line, description.
struct PageState {
    Texts ids;
    std::string count;
    std::string description;
    // -1 means that no entry is selected, as after a delete.
    int selection = -1;
};

// Gives each test its own pilot document and the tabbed view on it. The frame, the menu commands,
// the scripted boxes and the temporary directory are inherited from DocsTest.
class PilotPages : public DocsTest {
protected:
    void SetUp() override
    {
        // The system type is set before the command runs, so that the new document is made under
        // it.
        UseSystemType(3);
        m_commands.OnFileNewPilotDB();
        m_doc = GetPilotDocument();
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetFirstView();
        ASSERT_NE(m_view, nullptr);
        m_prevChooser = CPointViewPage::s_chooseImportFile;
        // The hook is a plain function pointer and cannot capture, hence the static path. An empty
        // path returns false, which acts as a cancelled choice.
        CPointViewPage::s_chooseImportFile = [](QWidget*, std::string& path) {
            path = s_importPath;
            return !path.empty();
        };
    }
    // The hook is static; left in place it would also serve later tests in the same process.
    void TearDown() override { CPointViewPage::s_chooseImportFile = m_prevChooser; }

    // The page at a tab, shown.
    template <class Page>
    Page* Show(int index)
    {
        EXPECT_TRUE(m_view->ActivatePage(index));
        Pump();
        // A page of another class gives null and a failed expectation but does not end the test,
        // so callers assert on the result before they use it.
        auto* page = dynamic_cast<Page*>(m_view->GetPage(index));
        EXPECT_NE(page, nullptr) << index;
        return page;
    }
    static PageState State(CPointViewPage& page)
    {
        // The control numbers come from the page's own info, which lets one function read the
        // waypoint, airport and alignment pages alike.
        const CPointPageInfo& info = page.Info();
        PageState s;
        auto* list = page.GetDlgItemAs<QListWidget>(info.list);
        for (int i = 0; list && i < list->count(); ++i)
            s.ids.push_back(ToUtf8(list->item(i)->text()));
        s.count = page.GetDlgItemText(info.count);
        s.description = page.GetDlgItemText(info.description);
        s.selection = page.GetSelectedIndex();
        return s;
    }
    static void Click(CDialog& dlg, int id)
    {
        auto* b = dlg.GetDlgItemAs<QPushButton>(id);
        ASSERT_NE(b, nullptr) << id;
        // QPushButton::click does nothing on a disabled button, so without this check a test would
        // go on as if the click had worked. A failed ASSERT leaves just this function, not the
        // calling test.
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
    // A dialog step: identifier and position typed, then OK.
    static CModalScript::Step Define(const std::string& ident, double latDeg, double lonDeg,
                                     std::function<void(CDialog&)> more = {})
    {
        // The arguments are captured by copy because the step runs later, when the dialog is up
        // and the caller's values may be gone. The step also serves the airport and alignment
        // dialogs, which answer to the same control numbers.
        return [=](CDialog& dlg) {
            dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, ident);
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(latDeg * kDeg);
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(lonDeg * kDeg);
            // Extra entries go in before OK, or they would miss the record that is stored.
            if (more)
                more(dlg);
            Click(dlg, IDOK);
        };
    }
    // Record index of a kind as a copy.
    template <class Rec>
    std::unique_ptr<Rec> Record(EPointKind kind, int index)
    {
        // GetPoint hands over a record that the caller must free; a result of zero or less means
        // there is none. The index follows the order of the page's list.
        CBaseDBRec* raw = nullptr;
        if (m_doc->GetPoint(kind, index, &raw) <= 0)
            return nullptr;
        std::unique_ptr<CBaseDBRec> rec(raw);
        auto* typed = dynamic_cast<Rec*>(rec.get());
        if (!typed)
            return nullptr;
        // Ownership moves only once the cast has succeeded. Until then rec frees a record of the
        // wrong type, and without the release both pointers would delete the same object.
        rec.release();
        return std::unique_ptr<Rec>(typed);
    }
    Texts BoxTexts() const
    {
        // Holds the boxes since the last m_boxes.Clear(), in the order they came up, so a
        // comparison also catches an extra or a missing box.
        Texts out;
        for (const auto& b : m_boxes.Boxes())
            out.push_back(b.text);
        return out;
    }
    void Shot(QWidget* w, const std::string& name)
    {
        // The frame is shown and its events are run first, so that the picture and the layout
        // check see the widget at its real size.
        m_frame->show();
        Pump();
        SaveArtefact(w->grab().toImage(), name);
        ExpectLaidOut(*w, name);
    }
    std::string WriteText(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.File(name);
        // Binary mode keeps the line ends exactly as given, which the CR import case relies on.
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Pilot procedures and runways on the set, points by identifier.
    void AddProcedures(const std::string& text)
    {
        CPilotDBSet& set = m_doc->GetSet();
        // Turns a name in the procedure text into a database key. The pilot masks let it find the
        // set's own points, such as PWPT1, beside navigation points such as NAVPT. The first match
        // wins, so names in the text should be unambiguous; no match makes the build fail.
        const auto resolve = [&set](const std::string& name, CVkrDatabaseKey& key) {
            CStringArray texts;
            CKeyList keys;
            set.ListMatchingKeys(name,
                                 0x81F | CDatabaseSet::maskPilotWaypoints | CDatabaseSet::maskPilotAirports |
                                     CDatabaseSet::maskPilotAlignment,
                                 texts, keys);
            if (keys.GetSize() == 0)
                return false;
            key = *keys[0];
            return true;
        };
        std::string error;
        ASSERT_TRUE(BuildPilotProcedures(text, set, resolve, error)) << error;
    }

    // Keeps its value from one test to the next, so a test sets it before each import click.
    static inline std::string s_importPath;
    bool (*m_prevChooser)(QWidget*, std::string&) = nullptr;
    CPilotDBDoc* m_doc = nullptr;
    CTabbedView* m_view = nullptr;
};

TEST_F(PilotPages, WindowHoldsThePointPagesInOrder)
{
    const Texts captions = [&] {
        Texts out;
        for (int i = 0; i < 4; ++i)
            out.push_back(m_view->GetPage(i)->m_strCaption);
        return out;
    }();
    // These positions are the tab numbers that the other tests hand to Show: 1 waypoints, 2
    // airports, 3 alignment points.
    EXPECT_EQ(captions, (Texts{"Routes", "Waypoints", "Airports", "Alignment Points"}));
    EXPECT_NE(dynamic_cast<CPilotWaypointViewPage*>(m_view->GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<CPilotAirportViewPage*>(m_view->GetPage(2)), nullptr);
    EXPECT_NE(dynamic_cast<CPilotAlignmentViewPage*>(m_view->GetPage(3)), nullptr);
    EXPECT_TRUE(m_view->GetPage(1)->m_bPrintSupport);
    EXPECT_TRUE(m_view->GetPage(2)->m_bPrintSupport);
    // The alignment page does not print, which is why the print test covers just the other two.
    EXPECT_FALSE(m_view->GetPage(3)->m_bPrintSupport);

    // Empty pages: the count lines with the capacities.
    const struct {
        int tab;
        const char* count;
    } pages[] = {
        {1, "0 Waypoints (200 Max):"},
        {2, "0 Airports (100 Max):"},
        {3, "0 Alignments (100 Max):"},
    };
    for (const auto& p : pages) {
        auto* page = Show<CPointViewPage>(p.tab);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(State(*page).count, p.count) << p.tab;
        // With an empty list nothing can be selected, so Edit and Delete have to be disabled.
        EXPECT_FALSE(page->GetDlgItem(page->Info().editButton)->isEnabled());
        EXPECT_FALSE(page->GetDlgItem(page->Info().deleteButton)->isEnabled());
    }
}

TEST_F(PilotPages, WaypointNewWithReferenceEditCancelEditAndDelete)
{
    auto* page = Show<CPilotWaypointViewPage>(1);
    ASSERT_NE(page, nullptr);

    // New: 10 nm east of the VOR, placed from the reference.
    CModalScript script;
    // No position is typed here: OK has to work it out from the reference, the radial and the
    // distance. The identifier goes in as lower case and is expected back as WPB01.
    script.Add([](CDialog& dlg) {
        dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "wpb01");
        dlg.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
        Click(dlg, CWaypointDlg::IDC_VERIFY1);
        dlg.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "90");
        dlg.SetDlgItemText(CWaypointDlg::IDC_DISTANCE, "10");
        Click(dlg, IDOK);
    });
    // Steps are used up in the order they were added, one for each dialog. WPA02 comes second on
    // purpose, since it sorts before WPB01.
    script.Add(Define("WPA02", 41.5, -72.25));
    Click(*page, page->Info().newButton);
    Click(*page, page->Info().newButton);
    // Shows that both dialogs really opened; a click that opened none would leave a step behind.
    EXPECT_TRUE(script.Done());
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;

    PageState s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"WPA02", "WPB01"}));
    EXPECT_EQ(s.count, "2 Waypoints (200 Max):");
    // The new waypoint is selected and described, even when it sorts first.
    EXPECT_EQ(s.selection, 0);
    EXPECT_NE(s.description.find("WPA02"), std::string::npos) << s.description;
    EXPECT_TRUE(m_doc->IsModified());

    // The list is sorted, so the waypoint made first is now at index 1.
    auto wpb = Record<CWaypointRec>(EPointKind::waypoint, 1);
    ASSERT_NE(wpb, nullptr);
    char ref[5] = {};
    CDbLatLon rlat, rlon;
    double var = 0;
    std::uint16_t type = 0;
    ASSERT_TRUE(wpb->GetReference(ref, rlat, rlon, var, type));
    // NAVPT fills all five characters and leaves no room for a terminating zero, so the length
    // must be given.
    EXPECT_EQ(std::string(ref, 5), "NAVPT");
    EXPECT_NE(type, 0) << "the reference keeps the type of its database";
    // The tolerance of 1e-5 radian is about 64 m on the ground, which allows for rounding in the
    // stored position.
    EXPECT_NEAR(rlat.GetRadians(), 40.0 * kDeg, 1e-5);
    // The wider 1e-3 radian is about 3.4 nm. It leaves room for a radial turned by the station's
    // declination: 13 degrees over 10 nm shifts the point by 10 * sin 13 = 2.2 nm.
    EXPECT_NEAR(wpb->GetLat().GetRadians(), 40.0 * kDeg, 1e-3);
    EXPECT_GT(wpb->GetLon().GetRadians(), -73.0 * kDeg);

    // Edit of WPB01 with Cancel: back unchanged, the same entry selected.
    page->SelectIndex(1);
    // The change handler is called by hand, as if the user had picked the entry, before the
    // description is read.
    page->OnSelchangeList();
    const std::string described = State(*page).description;
    EXPECT_NE(described.find("NAVPT"), std::string::npos) << described;
    script.Add([](CDialog& dlg) {
        // The stored reference is shown again.
        EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_REF1), "NAVPT");
        EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_IDENT), "WPB01");
        Click(dlg, IDCANCEL);
    });
    Click(*page, page->Info().editButton);
    s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"WPA02", "WPB01"}));
    EXPECT_EQ(s.selection, 1);
    auto again = Record<CWaypointRec>(EPointKind::waypoint, 1);
    ASSERT_NE(again, nullptr);
    // Compared exactly, without a tolerance: Cancel must leave the stored value itself, not one
    // that went through the dialog's fields and back.
    EXPECT_EQ(again->GetLat().GetRadians(), wpb->GetLat().GetRadians());
    EXPECT_TRUE(again->GetReference(ref, rlat, rlon, var, type));

    // Edit of WPA02 with OK: renamed and moved; the new name is selected.
    page->SelectIndex(0);
    // Just the name and the latitude change; the longitude of -72.25 has to survive. WPC03 sorts
    // behind WPB01, so the entry moves from index 0 to 1 and the selection must follow it.
    script.Add([](CDialog& dlg) {
        dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "WPC03");
        dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(42.0 * kDeg);
        Click(dlg, IDOK);
    });
    Click(*page, page->Info().editButton);
    s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"WPB01", "WPC03"}));
    EXPECT_EQ(s.selection, 1);
    auto moved = Record<CWaypointRec>(EPointKind::waypoint, 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->GetLat().GetRadians(), 42.0 * kDeg, 1e-5);
    EXPECT_NEAR(moved->GetLon().GetRadians(), -72.25 * kDeg, 1e-5);
    Shot(page, "pilot_waypoint_page.png");

    // Delete asks first; Cancel keeps, OK deletes; the Backspace key does the same.
    m_boxes.Answer(IDCANCEL);
    Click(*page, page->Info().deleteButton);
    EXPECT_EQ(State(*page).ids.size(), 2u);
    page->SelectIndex(0);
    m_boxes.Answer(IDOK);
    page->OnPageChar(8, 1, 0);
    // No box came up earlier in this test, so the list holds exactly these two questions.
    EXPECT_EQ(BoxTexts(), (Texts{"Delete Waypoint WPC03?", "Delete Waypoint WPB01?"}));
    s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"WPC03"}));
    EXPECT_EQ(s.count, "1 Waypoints (200 Max):");
    // The selection does not pass on to the remaining entry. With none selected the description is
    // empty and Edit is disabled again.
    EXPECT_EQ(s.selection, -1);
    EXPECT_EQ(s.description, "");
    EXPECT_FALSE(page->GetDlgItem(page->Info().editButton)->isEnabled());
}

TEST_F(PilotPages, AirportNewEditCancelAndDelete)
{
    auto* page = Show<CPilotAirportViewPage>(2);
    ASSERT_NE(page, nullptr);
    CModalScript script;
    // The elevation is the one entry that Define does not know, so it goes in through the extra
    // step before OK.
    script.Add(Define("KPA", 42.25, -71.5,
                      [](CDialog& dlg) { dlg.SetDlgItemText(CAirportDlg::IDC_ELEVATION, "1250"); }));
    Click(*page, page->Info().newButton);
    EXPECT_TRUE(script.Done());
    PageState s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"KPA"}));
    EXPECT_EQ(s.count, "1 Airports (100 Max):");
    EXPECT_EQ(s.selection, 0);
    auto kpa = Record<CAirportRec>(EPointKind::airport, 0);
    ASSERT_NE(kpa, nullptr);
    std::int32_t elevation = 0;
    kpa->GetElevation(elevation);
    EXPECT_EQ(elevation, 1250);
    EXPECT_NEAR(kpa->GetLat().GetRadians(), 42.25 * kDeg, 1e-5);
    // No variation was typed. The value is kept to show below that a cancelled edit does not
    // change it.
    const float variation = kpa->GetMagVarValue();
    EXPECT_NE(variation, 0.0f) << "the model's variation at the airport";

    // Cancel keeps elevation and variation.
    script.Add([](CDialog& dlg) {
        // The dialog must open with the stored elevation; the 99 typed over it has to vanish with
        // Cancel.
        EXPECT_EQ(dlg.GetDlgItemText(CAirportDlg::IDC_ELEVATION), "1250");
        dlg.SetDlgItemText(CAirportDlg::IDC_ELEVATION, "99");
        Click(dlg, IDCANCEL);
    });
    Click(*page, page->Info().editButton);
    kpa = Record<CAirportRec>(EPointKind::airport, 0);
    ASSERT_NE(kpa, nullptr);
    kpa->GetElevation(elevation);
    EXPECT_EQ(elevation, 1250);
    EXPECT_EQ(kpa->GetMagVarValue(), variation);

    // OK stores the new elevation.
    script.Add([](CDialog& dlg) {
        dlg.SetDlgItemText(CAirportDlg::IDC_ELEVATION, "1300");
        Click(dlg, IDOK);
    });
    Click(*page, page->Info().editButton);
    kpa = Record<CAirportRec>(EPointKind::airport, 0);
    ASSERT_NE(kpa, nullptr);
    kpa->GetElevation(elevation);
    EXPECT_EQ(elevation, 1300);
    EXPECT_NE(State(*page).description.find("KPA"), std::string::npos);
    Shot(page, "pilot_airport_page.png");

    m_boxes.Answer(IDOK);
    page->SelectIndex(0);
    Click(*page, page->Info().deleteButton);
    EXPECT_EQ(BoxTexts(), (Texts{"Delete Airport KPA?"}));
    EXPECT_TRUE(State(*page).ids.empty());
}

TEST_F(PilotPages, AlignmentNewEditAndDelete)
{
    auto* page = Show<CPilotAlignmentViewPage>(3);
    ASSERT_NE(page, nullptr);
    CModalScript script;
    script.Add(Define("ALA01", 39.5, -74.5));
    script.Add(Define("ALB02", 39.75, -74.25));
    Click(*page, page->Info().newButton);
    Click(*page, page->Info().newButton);
    EXPECT_TRUE(script.Done());
    PageState s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"ALA01", "ALB02"}));
    EXPECT_EQ(s.count, "2 Alignments (100 Max):");
    // Here the new point sorts last, so the selection is 1; in the waypoint test the second new
    // point sorts first and gets 0.
    EXPECT_EQ(s.selection, 1);

    // ALB02 is still selected from New, so Edit opens it without another SelectIndex.
    script.Add([](CDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Alignment Point Definition");
        dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(-74.75 * kDeg);
        Click(dlg, IDOK);
    });
    Click(*page, page->Info().editButton);
    auto alb = Record<CAlignmentRec>(EPointKind::alignment, 1);
    ASSERT_NE(alb, nullptr);
    EXPECT_NEAR(alb->GetLon().GetRadians(), -74.75 * kDeg, 1e-5);
    EXPECT_EQ(State(*page).selection, 1);
    Shot(page, "pilot_alignment_page.png");

    page->SelectIndex(0);
    m_boxes.Answer(IDOK);
    // Code 46 leads to the same question as the Delete button, as code 8 does on the waypoint
    // page.
    page->OnPageChar(46, 1, 0);
    EXPECT_EQ(BoxTexts(), (Texts{"Delete Alignment ALA01?"}));
    EXPECT_EQ(State(*page).ids, (Texts{"ALB02"}));
}

TEST_F(PilotPages, PointsInUseAreNeitherEditedNorDeleted)
{
    // Adds a point through the document without a dialog; a negative result means that it was not
    // stored. An ASSERT inside leaves just the lambda, so the test itself would go on.
    auto add = [&](EPointKind kind, const char* id, double lat, double lon) {
        std::unique_ptr<CBaseDBRec> rec;
        m_doc->NewPointRecord(kind, rec);
        auto* point = dynamic_cast<CUserPointRec*>(rec.get());
        ASSERT_NE(point, nullptr);
        point->SetIdent(id);
        point->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        ASSERT_GE(m_doc->AddPoint(kind, *point), 0) << id;
    };
    // The identifiers sort in the order they are added here, which fixes the indexes used below:
    // PWPT1 and KPLT are 0 on their pages, PWPT2 and KRWY are 1.
    add(EPointKind::waypoint, "PWPT1", 40.5, -73.25);
    add(EPointKind::waypoint, "PWPT2", 40.75, -73.5);
    add(EPointKind::airport, "KPLT", 41.25, -72.5);
    add(EPointKind::airport, "KRWY", 42.0, -71.0);
    add(EPointKind::alignment, "ALN01", 39.75, -74.0);
    add(EPointKind::alignment, "ALN02", 39.5, -74.0);
    // A SID of KPLT through PWPT1, a STAR from the alignment point, and a
    // pilot runway that alone holds KRWY.
    AddProcedures(R"(
sid KPLT DEP1
  rwy 09
    leg IF PWPT1
    leg TF NAVPT
runway KRWY 09 42.0 -71.01 elev=100 length=5000
star KNAV ARR1
  enroute ALN01
    leg IF ALN01
    leg TF NDBX
)");
    // The procedures went straight into the set and not through the document, so the views have to
    // be told.
    m_doc->UpdateAllViews();

    // Each row names a used point and its two refusals. KPLT is held by a SID and KRWY by a runway
    // alone, so both kinds of use are covered. The texts are compared letter by letter, including
    // the small "airport" in the delete refusal.
    const struct {
        int tab;
        int index;
        const char* editText;
        const char* deleteText;
    } cases[] = {
        {1, 0, "Unable to edit, Waypoint is in use", "Unable to delete, Waypoint is in use"},
        {2, 0, "Unable to edit, Airport is in use", "Unable to delete, airport is in use"},
        {2, 1, "Unable to edit, Airport is in use", "Unable to delete, airport is in use"},
        {3, 0, "Unable to edit, Alignment is in use", "Unable to delete, Alignment is in use"},
    };
    for (const auto& c : cases) {
        auto* page = Show<CPointViewPage>(c.tab);
        ASSERT_NE(page, nullptr);
        const Texts before = State(*page).ids;
        // Clears the previous row's boxes, so that exactly one edit and one delete refusal may
        // remain.
        m_boxes.Clear();
        page->SelectIndex(c.index);
        page->OnSelchangeList();
        // The buttons stay enabled for a used point, and Click insists on that; the refusal comes
        // only after the press.
        Click(*page, page->Info().editButton);
        Click(*page, page->Info().deleteButton);
        EXPECT_EQ(BoxTexts(), (Texts{c.editText, c.deleteText})) << before[c.index];
        EXPECT_EQ(State(*page).ids, before);
    }

    // The points nothing uses still go.
    const struct {
        int tab;
        int index;
        const char* question;
    } free[] = {{1, 1, "Delete Waypoint PWPT2?"}, {3, 1, "Delete Alignment ALN02?"}};
    // PWPT2 and ALN02 appear in no procedure, so the usual question comes up and OK leaves one of
    // the two points on the page.
    for (const auto& f : free) {
        auto* page = Show<CPointViewPage>(f.tab);
        ASSERT_NE(page, nullptr);
        m_boxes.Clear();
        m_boxes.Answer(IDOK);
        page->SelectIndex(f.index);
        Click(*page, page->Info().deleteButton);
        EXPECT_EQ(BoxTexts(), (Texts{f.question}));
        EXPECT_EQ(State(*page).ids.size(), 1u);
    }
}

TEST_F(PilotPages, WaypointTextImport)
{
    auto* page = Show<CPilotWaypointViewPage>(1);
    ASSERT_NE(page, nullptr);
    // The second line has a lower case name and blanks around its latitude and is still accepted
    // as SIB02. SIXCHR has six characters, one more than the five of the other names, and is
    // reported by its line number.
    s_importPath = WriteText("good.txt",
                             "SIB01,47.000,-120.000\n"
                             "sib02, 47.5 , -120.5\n"
                             "SIXCHR,1,2\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    EXPECT_EQ(BoxTexts(), (Texts{"2 waypoints added.\n1 line skipped:\nline 3: name too long"}));
    PageState s = State(*page);
    EXPECT_EQ(s.ids, (Texts{"SIB01", "SIB02"}));
    EXPECT_EQ(s.count, "2 Waypoints (200 Max):");
    EXPECT_TRUE(m_doc->IsModified());
    auto sib = Record<CWaypointRec>(EPointKind::waypoint, 0);
    ASSERT_NE(sib, nullptr);
    EXPECT_NEAR(sib->GetLat().GetRadians(), 47.0 * kDeg, 1e-5);
    EXPECT_NEAR(sib->GetLon().GetRadians(), -120.0 * kDeg, 1e-5);

    // Nothing usable: the format message; only duplicates: their count.
    m_boxes.Clear();
    // The boxes of the next three imports pile up and are compared together, in order: a line with
    // one comma, a known name and a path at which no file was written.
    s_importPath = WriteText("bad.txt", "AB12,45.5\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    // A duplicate goes by name: this SIB01 lies at 1, 1, far from the stored one, and is still
    // skipped.
    s_importPath = WriteText("dup.txt", "SIB01,1,1\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    s_importPath = m_dir.File("missing.txt");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    EXPECT_EQ(BoxTexts(), (Texts{"Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. "
                                 "SIB01,47.000,-120.000)\n positive Latitude is North and positive Longitude "
                                 "is East.\n1 line skipped:\nline 1: no comma after the latitude",
                                 "1 duplicate waypoint skipped. No waypoint added.", "Unable to open file"}));
    EXPECT_EQ(State(*page).ids.size(), 2u);

    // A hemisphere letter is refused, a name after the longitude is not; a
    // file of CR line ends is one line, and the box says so.
    m_boxes.Clear();
    // Taken as a plain number, 120.000 W would land in the east, since positive means east; hence
    // the refusal. EAST SIDE begins with a hemisphere letter too but is a word, so EAST4 is added.
    s_importPath = WriteText("letters.txt", "WEST3,47.100,120.000 W\nEAST4,47.100,120.000 EAST SIDE\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    s_importPath = WriteText("cr.txt", "CR1,1,2\rCR2,3,4\rCR3,5,6\r");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    EXPECT_EQ(
        BoxTexts(),
        (Texts{"1 waypoint added.\n1 line skipped:\nline 1: longitude is followed by a hemisphere "
               "letter: W; give west as a negative number",
               "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. "
               "SIB01,47.000,-120.000)\n positive Latitude is North and positive Longitude "
               "is East.\n1 line skipped:\nline 1: longitude has text after the number: \\rCR2; the line "
               "seems to hold several lines (CR without LF)"}));
    EXPECT_EQ(State(*page).ids, (Texts{"EAST4", "SIB01", "SIB02"}));

    // Notes after the longitude are no hemisphere letters; a reason quotes
    // the file's UTF-8 so that the box shows it as typed.
    m_boxes.Clear();
    // The first three lines have a blank and then a note that begins like a hemisphere letter: N
    // and a word, e.g., W/O. The fourth has its text right against the number and is refused. The
    // escape \xA9 ends before the t, which is no hex digit.
    s_importPath = WriteText("notes.txt",
                             "CMT05,47.100,-120.000 N END OF LAKE\n"
                             "CMT06,47.100,-120.000 e.g. a note\n"
                             "CMT07,47.100,-120.000 W/O LIGHTS\n"
                             "UTF01,47.500,-120.5\xC3\xA9t\xC3\xA9\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    // Must be an ASSERT, because the next check takes element 0.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(FromUtf8(BoxTexts()[0]),
              QString::fromUtf8("3 waypoints added.\n1 line skipped:\nline 4: longitude has text after the "
                                "number: \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(State(*page).ids, (Texts{"CMT05", "CMT06", "CMT07", "EAST4", "SIB01", "SIB02"}));
}

TEST_F(PilotPages, FullDatabasesStopTheImportAndShowTheDialogAgain)
{
    // 199 waypoints: an import of three stores one and stops without a summary.
    for (int i = 0; i < 199; ++i) {
        std::unique_ptr<CBaseDBRec> rec;
        m_doc->NewPointRecord(EPointKind::waypoint, rec);
        auto* point = dynamic_cast<CUserPointRec*>(rec.get());
        ASSERT_NE(point, nullptr);
        point->SetIdent(FormatString("W%03d", i));
        point->SetPosition(CDbLatLon((30.0 + i * 0.01) * kDeg), CDbLatLon(-100.0 * kDeg));
        ASSERT_GE(m_doc->AddPointQuiet(EPointKind::waypoint, *point), 0) << i;
    }
    auto* page = Show<CPilotWaypointViewPage>(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(State(*page).count, "199 Waypoints (200 Max):");
    // NEW01 becomes the 200th waypoint. NEW02 then meets the full set, which ends the import with
    // one message and without the usual count of added points.
    s_importPath = WriteText("three.txt", "NEW01,1,1\nNEW02,2,2\nNEW03,3,3\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    EXPECT_EQ(BoxTexts(), (Texts{"The Waypoint Database is Full"}));
    PageState s = State(*page);
    EXPECT_EQ(s.ids.size(), 200u);
    EXPECT_EQ(s.count, "200 Waypoints (200 Max):");
    EXPECT_NE(std::find(s.ids.begin(), s.ids.end(), "NEW01"), s.ids.end());

    // 100 airports: New, OK shows the full message and the dialog again.
    for (int i = 0; i < 100; ++i) {
        CAirportRec apt;
        apt.SetIdent(FormatString("A%03d", i));
        apt.SetPosition(CDbLatLon((30.0 + i * 0.01) * kDeg), CDbLatLon(-101.0 * kDeg));
        ASSERT_GE(m_doc->AddPointQuiet(EPointKind::airport, apt), 0) << i;
    }
    auto* airports = Show<CPilotAirportViewPage>(2);
    ASSERT_NE(airports, nullptr);
    m_boxes.Clear();
    CModalScript script;
    int shown = 0;
    script.Add([&shown](CDialog& dlg) {
        // Define builds a step, which is run at once: it types the entries and clicks OK. The
        // click is done before the timer exists, so the timer sees only what follows it.
        Define("KFUL", 45.0, -100.0)(dlg);
        // The same dialog comes back: answered when it shows again.
        auto* again = new QTimer(&dlg);
        QObject::connect(again, &QTimer::timeout, [&dlg, &shown, again] {
            // Ticks while the dialog is hidden after OK are passed over; the first one that finds
            // it visible again goes on.
            if (!dlg.isVisible())
                return;
            // Stopped before anything else, so that a later tick cannot count the same showing
            // twice.
            again->stop();
            ++shown;
            EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_IDENT), "KFUL");  // the user's entries
            Click(dlg, IDCANCEL);
        });
        again->start(5);
    });
    Click(*airports, airports->Info().newButton);
    EXPECT_TRUE(script.Done());
    // One return of the dialog: the full message came once, the entries were kept, and Cancel then
    // ended it with the count still at 100.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BoxTexts(), (Texts{"The Airport Database is Full"}));
    EXPECT_EQ(State(*airports).count, "100 Airports (100 Max):");
}

// The PDF's text (blanks dropped), empty without poppler.
std::string PdfText(const std::string& pdf)
{
    // Without the tool the result is empty, and the caller then skips its text checks instead of
    // failing.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    // The final "-" makes pdftotext write to standard output, where it is read after at most 30
    // seconds.
    p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    p.waitForFinished(30000);
    std::string text = p.readAllStandardOutput().toStdString();
    // The -layout option pads columns with varying numbers of blanks. Dropping them makes the
    // checks independent of spacing: "Page 1 of 1" is looked for as "Page1of1". Line ends stay.
    std::erase_if(text, [](char c) { return c == ' '; });
    return text;
}

void SavePdfPicture(const std::string& pdf, const std::string& name)
{
    // The picture is an extra for people to look at; without pdftoppm the function just returns.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return;
    const QString out = QStringLiteral(MDN_ARTEFACT_DIR);
    QDir().mkpath(out);
    // With -singlefile the tool renders one page and adds .png but no page number, so the name is
    // passed without an extension. The call waits until the tool has finished.
    QProcess::execute(tool, {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), QString::fromStdString(pdf),
                             out + "/" + QString::fromStdString(name)});
}

TEST_F(PilotPages, WaypointAndAirportListsPrintToPdf)
{
    auto* page = Show<CPilotWaypointViewPage>(1);
    ASSERT_NE(page, nullptr);
    // The points come in through the import, so the printed list rests on the same path that a
    // user's file takes.
    s_importPath = WriteText("points.txt", "SIB01,47.000,-120.000\nSIB02,47.5,-120.5\n");
    Click(*page, CPointViewPage::InfoOf(EPointKind::waypoint).importButton);
    ASSERT_EQ(State(*page).ids.size(), 2u);

    const std::string pdf = m_dir.File("waypoints.pdf");
    // The job gets the whole view, not a page. The tab on show decides what is printed, so the
    // same call gives the airport list further down.
    ASSERT_TRUE(RunPrintJob(PrintHooksOf(m_view), EPrintMode::pdf, m_frame.get(), nullptr,
                            QString::fromStdString(pdf)));
    SavePdfPicture(pdf, "pilot_waypoint_list");
    const std::string text = PdfText(pdf);
    if (!text.empty()) {
        // The date is a constant, so this holds only while the application's clock stands at 5
        // March 2026.
        EXPECT_NE(text.find("PilotWaypointList(printed:March05,2026)"), std::string::npos) << text;
        EXPECT_NE(text.find("Page1of1"), std::string::npos) << text;
        // Entries are numbered from 0, like the indexes of the page's list.
        EXPECT_NE(text.find("0.SIB01"), std::string::npos) << text;
        EXPECT_NE(text.find("1.SIB02"), std::string::npos) << text;
    }

    auto* airports = Show<CPilotAirportViewPage>(2);
    ASSERT_NE(airports, nullptr);
    CAirportRec apt;
    apt.SetIdent("KPA");
    apt.SetPosition(CDbLatLon(42.25 * kDeg), CDbLatLon(-71.5 * kDeg));
    apt.SetElevation(1250);
    // The airport is added while its page is already showing, and the job below must still include
    // it.
    ASSERT_GE(m_doc->AddPoint(EPointKind::airport, apt), 0);
    const std::string airportPdf = m_dir.File("airports.pdf");
    ASSERT_TRUE(RunPrintJob(PrintHooksOf(m_view), EPrintMode::pdf, m_frame.get(), nullptr,
                            QString::fromStdString(airportPdf)));
    SavePdfPicture(airportPdf, "pilot_airport_list");
    const std::string airportText = PdfText(airportPdf);
    if (!airportText.empty()) {
        EXPECT_NE(airportText.find("PilotAirportList(printed:March05,2026)"), std::string::npos)
            << airportText;
        EXPECT_NE(airportText.find("0.KPA"), std::string::npos) << airportText;
        // The elevation set as 1250 has to appear with its unit; the blank between them was
        // dropped by PdfText.
        EXPECT_NE(airportText.find("1250ft."), std::string::npos) << airportText;
    }
}

}  // namespace
