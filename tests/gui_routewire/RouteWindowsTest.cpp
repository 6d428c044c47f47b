/*
 * Runs the company and pilot route windows from end to end on a small navigation database given as
 * text. Each test opens a document through the command handlers, finds the route page as page 0 of
 * the view, and builds a route by pressing New with the editor's answers prepared beforehand. The
 * modal dialogs block the call that opens them, so what to do inside is queued with WhenModal
 * before the click. The stored route is then read back from the document and followed through
 * saving, reopening, printing, GPS prediction and export. Process-wide hooks such as the settings
 * store, the prediction opener and the prediction host are put back or cleared afterwards.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "../gps/AlmanacBuilder.h"
#include "Artefacts.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DocsFixture.h"
#include "ExpectLaidOut.h"
#include "gps/Almanac.h"
#include "gps/GpsRoute.h"
#include "platform/core/SettingsStore.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "support/TestEnv.h"
#include "ui/InsertDiskDialog.h"
#include "ui/ListChoiceDialog.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/gps/GpsDefView.h"
#include "ui/gps/GpsPrediction.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsRptDoc.h"
#include "ui/gps/GpsWindows.h"
#include "ui/points/WaypointDlg.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/print/PrintChoiceDlg.h"
#include "ui/print/PrintJob.h"
#include "ui/routes/PilotRouteDlg.h"
#include "ui/routes/RouteApproachSelect.h"
#include "ui/routes/RouteArriveDlg.h"
#include "ui/routes/RouteDepartDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RouteViewPage.h"

// The route pages in the company and pilot windows: routes built through
// the page and the editor, saved and reopened, printed, predicted and
// exported as flight plans.
namespace {

constexpr double kDeg = M_PI / 180.0;

// The tests pick these identifiers by name: DQO ends the SID from runway 04L, XYZ begins the STAR
// and LAX serves the approach. The leg lines refer to points defined elsewhere in the text, such
// as NAV:DQO or RWY:KLAX/25L, so renaming a point means changing its legs and the tests too.
const char* const kRouteNav = R"(airport KJFK 40.64 -73.78
runway KJFK 04L 40.62 -73.79 heading=040
airport KLAX 33.94 -118.41
runway KLAX 25L 33.95 -118.40 heading=250
vor DQO 39.68 -75.61 freq=114.0
vor LAX 33.93 -118.43 freq=113.6
enroute XYZ 36.0 -105.0
sid KJFK
proc DEEZZ
seg 0x10 rwy=04L
leg VA crs=040 alt2=2000
seg 0x60 name=DQO
leg TF fix=NAV:DQO
star KLAX
proc SADDE
seg 0x60 name=XYZ
leg IF fix=ENR:XYZ
seg 0x20
leg TF fix=NAV:LAX
approach KLAX
appr type=0x66 facility=NAV:LAX
seg 0x70 rwy=25L
leg IF fix=NAV:LAX role=FACF
leg TF fix=RWY:KLAX/25L role=EOA
)";

// Runs act on the next modal dialog of class T once it shows.
template <class T>
void WhenModal(std::function<void(T&)> act, const char* shot = nullptr)
{
    // The zero timer fires once the dialog's own event loop runs, so WhenModal has to be called
    // before the click that opens the dialog. The callback and the picture name are captured by
    // value because this function has returned by then.
    QTimer::singleShot(0, [act, shot] {
        // A modal dialog of another class also casts to null, so the failure names the class that
        // was expected.
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr) << "no modal " << T::staticMetaObject.className();
        // The picture and the layout check come before act, so they show the dialog as it opened.
        if (shot) {
            SaveArtefact(dlg->grab().toImage(), shot);
            ExpectLaidOut(*dlg, shot);
        }
        act(*dlg);
    });
}

// The enabled state is checked because click() does nothing on a disabled button, and the test
// would only fail later for another reason. A failed assertion leaves just this helper; the
// calling test goes on. If the button opens a modal dialog, the call returns when that dialog has
// closed.
void Click(CDialog& dlg, int id)
{
    auto* button = dlg.GetDlgItemAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

void ChooseText(CDialog& dlg, int comboId, const char* text)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(comboId);
    ASSERT_NE(combo, nullptr) << comboId;
    // findText gives -1 for a missing text, and setCurrentIndex(-1) would clear the combo without
    // any error, hence the check in between.
    const int at = combo->findText(QString::fromLatin1(text));
    ASSERT_GE(at, 0) << text;
    combo->setCurrentIndex(at);
}

void Choose(CDialog& dlg, int comboId, int index)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(comboId);
    ASSERT_NE(combo, nullptr) << comboId;
    combo->setCurrentIndex(index);
}

// Lists the identifiers in route order, so that a route read before saving can be compared with
// the one read after reopening.
std::vector<std::string> ElementIds(const CCompRouteDBRec& route)
{
    std::vector<std::string> ids;
    for (int i = 0; i < route.GetElementCount(); ++i)
        ids.push_back(route.GetElementAt(i)->GetID());
    return ids;
}

// Returns an empty string when pdftotext is not installed; the caller then skips its text checks.
// The final "-" sends the text to standard output, where it is collected after at most 30 seconds.
std::string PdfText(const std::string& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

// Does nothing without pdftoppm. The folder is made first, and the tool adds page number and
// extension to the name it is given. The exit code is not looked at, so a failed conversion does
// not fail the test.
void SavePdfPages(const std::string& pdf, const std::string& name)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return;
    const QString out = QStringLiteral(MDN_ARTEFACT_DIR);
    QDir().mkpath(out);
    QProcess::execute(tool, {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                             QString::fromStdString(pdf), out + "/" + QString::fromStdString(name)});
}

class RouteWindows : public DocsTest {
protected:
    RouteWindows()
    {
        // The settings live in a file of the test's temporary folder. SetProfileStore hands back
        // the store used until now, which the destructor needs.
        EXPECT_TRUE(m_store.Open(m_dir.File("settings.ini")));
        m_prevStore = SetProfileStore(&m_store);
        m_extraNav = kRouteNav;
        UseSystemType(2);
        // 400 knots is only the starting value: the company test changes it to 450 in the flight
        // options and looks for the new number.
        m_cfg.m_nFlightSpeed = 400;
        m_cfg.m_nFuelRate = 100;
        m_cfg.m_nFuelReserves = 1;
        m_frame->resize(760, 560);
        m_frame->show();
    }
    // Runs before m_store is destroyed, so the global store does not point at a dead object.
    ~RouteWindows() override { SetProfileStore(m_prevStore); }

    template <class View>
    static CRouteViewPage* RoutePage(View* view)
    {
        // Gives null for a null view, for a view without pages and, through the cast, for a first
        // page of another class. A template serves because the company and pilot views are used
        // through the same two page calls.
        if (!view || view->GetPageCount() == 0)
            return nullptr;
        return dynamic_cast<CRouteViewPage*>(view->GetPage(0));
    }

    // Insert Id of an identifier the databases know (one row to choose).
    static void InsertKnown(CRouteDlg& dlg, const char* ident)
    {
        dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText(QString::fromLatin1(ident));
        // Queued before the insert click, which does not return until the chooser has been
        // answered with OK.
        WhenModal<CListChoiceDialog>([](CListChoiceDialog& d) { Click(d, IDOK); });
        Click(dlg, CRouteDlg::IDC_INSERT);
    }

    // Insert Id of an unknown identifier: Yes to the offer, the waypoint
    // dialog answered by define.
    void InsertNew(CRouteDlg& dlg, const char* ident, std::function<void(CWaypointDlg&)> define)
    {
        dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText(QString::fromLatin1(ident));
        // Two prompts follow one click: the message box takes this queued answer, and the waypoint
        // dialog that comes after it is handled by WhenModal. Both must be ready before the click.
        m_boxes.Answer(IDYES);
        WhenModal<CWaypointDlg>(
            [define](CWaypointDlg& w) {
                EXPECT_EQ(w.windowTitle(), "Waypoint Definition");
                define(w);
                // OK is pressed here, so define only fills in the fields and must leave the dialog
                // open.
                Click(w, IDOK);
            },
            define ? nullptr : nullptr);
        Click(dlg, CRouteDlg::IDC_INSERT);
    }

    static void DefineAt(CWaypointDlg& w, double lat, double lon)
    {
        // The edits take radians, with south and west negative: 37.0 becomes about 0.6458 and
        // -100.0 about -1.7453.
        w.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(lat * kDeg);
        w.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(lon * kDeg);
    }

    // KJFK DEEZZ, then the new waypoint, then SADDE, the approach, KLAX.
    void DepartAndArrive(CRouteDlg& dlg)
    {
        // SID and transition are taken as the first entries, the runway by its text 04L, so the
        // navigation text must keep a KJFK departure from that runway.
        WhenModal<CRouteDepartDlg>([](CRouteDepartDlg& dep) {
            Choose(dep, CRouteDepartDlg::IDC_SID, 0);
            ChooseText(dep, CRouteDepartDlg::IDC_RUNWAY, "04L");
            Choose(dep, CRouteDepartDlg::IDC_TRANS, 0);
            Click(dep, IDOK);
        });
        Click(dlg, CRouteDlg::IDC_DEPART);
        WhenModal<CRouteArriveDlg>([](CRouteArriveDlg& arr) {
            Choose(arr, CRouteArriveDlg::IDC_STAR, 0);
            Choose(arr, CRouteArriveDlg::IDC_ENROUTE_TRANS, 0);
            // Queued from inside the arrival dialog, directly before the click that opens the
            // approach list. Queued together with the outer callback, its zero timer could run
            // while the arrival dialog is still the active modal widget, and the cast to the inner
            // class would fail.
            WhenModal<CRouteApproachSelect>([](CRouteApproachSelect& sel) {
                auto* list = sel.GetDlgItemAs<QTreeWidget>(CRouteApproachSelect::IDC_LIST);
                ASSERT_NE(list, nullptr);
                ASSERT_GT(list->topLevelItemCount(), 0);
                list->setCurrentItem(list->topLevelItem(0));
                Click(sel, IDOK);
            });
            Click(arr, CRouteArriveDlg::IDC_LIST);
            // Reached only after the approach list has closed, because the click before it blocks
            // until then.
            Click(arr, IDOK);
        });
        Click(dlg, CRouteDlg::IDC_ARRIVE);
    }

    // The document's window large enough for the whole page.
    static void ShowWhole(CDocument* doc)
    {
        // Without a frame window nothing is resized and only the events are pumped.
        if (CMDIChildWnd* child = doc->GetFrame())
            child->resize(640, 460);
        Pump();
    }

    CSettingsStore m_store;
    CSettingsStore* m_prevStore = nullptr;
};

}  // namespace

// The steps build on one another: the single route made here is the one that is saved, reopened,
// printed, predicted and exported. A failure near the start therefore stops the test with ASSERT
// instead of running on with an empty page.
TEST_F(RouteWindows, CompanyRouteBuiltSavedReopenedPrintedPredictedAndExported)
{
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CCompDbView*>(doc->GetFirstView());
    CRouteViewPage* page = RoutePage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsCreated());
    // The first 21 characters end with the two blanks after the bracket, so whatever follows them
    // in the status line is not compared.
    EXPECT_EQ(page->GetDlgItemText(CRouteViewPage::IDC_STATUS).substr(0, 21), "0 Routes (2000 Max)  ");

    // New: the editor builds KJFK DEEZZ DQO NEWPT SADDE approach KLAX.
    std::string flightInfo;
    // Nothing in this callback runs yet; it is executed inside the click on New further down.
    // Locals are captured by reference, which holds because the test is still waiting in that
    // click.
    WhenModal<CCompanyRouteDlg>([&](CCompanyRouteDlg& dlg) {
        dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "JFKLAX");
        InsertKnown(dlg, "KJFK");
        InsertKnown(dlg, "KLAX");
        // Before KLAX: DQO, then a waypoint made through the point dialog.
        dlg.SelectRow(1);
        InsertKnown(dlg, "DQO");
        // DQO went in before the selected row and now stands at row 1, so KLAX has moved to row 2.
        // Selecting it puts NEWPT between DQO and KLAX.
        dlg.SelectRow(2);
        InsertNew(dlg, "NEWPT", [](CWaypointDlg& w) { DefineAt(w, 37.0, -100.0); });
        DepartAndArrive(dlg);
        // Flight Options: a new ground speed reaches the flight info.
        WhenModal<CFlightOptionsDlg>(
            [](CFlightOptionsDlg& opt) {
                opt.SetDlgItemText(CFlightOptionsDlg::IDC_SPEED, "450");
                Click(opt, IDOK);
            },
            "routewire_flight_options.png");
        Click(dlg, CRouteDlg::IDC_FLIGHT_OPTIONS);
        // Copied out while the editor still exists, since the check on it comes after the dialog
        // has closed.
        flightInfo = dlg.GetDlgItemText(CRouteDlg::IDC_FLIGHT_INFO);
        SaveArtefact(dlg.grab().toImage(), "routewire_company_editor.png");
        ExpectLaidOut(dlg, "company route editor");
        Click(dlg, IDOK);
    });
    Click(*page, CRouteViewPage::IDC_NEW);
    // One box in all: the offer to create NEWPT. The known identifiers and the procedures must not
    // raise a message.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The Specified ID was not found would you like to create a waypoint?");
    EXPECT_EQ(m_cfg.m_nFlightSpeed, 450);
    EXPECT_NE(flightInfo.find("450 knots"), std::string::npos) << flightInfo;

    // The route is in the document and on the page; the waypoint too.
    ASSERT_EQ(doc->GetRouteCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    CBaseDBRec* raw = nullptr;
    ASSERT_EQ(doc->GetRoute(0, &raw), 1);
    // The record handed out by GetRoute belongs to the caller, so it goes into a unique_ptr at
    // once, before an assertion can leave the test.
    std::unique_ptr<CBaseDBRec> stored(raw);
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(stored.get());
    ASSERT_NE(route, nullptr);
    // A copy of the names, needed after the record itself is gone, to compare with the reopened
    // route.
    const std::vector<std::string> ids = ElementIds(*route);
    const std::vector<int> types = [&] {
        std::vector<int> t;
        for (int i = 0; i < route->GetElementCount(); ++i)
            t.push_back(route->GetElementAt(i)->GetElementType());
        return t;
    }();
    // Seven elements: KJFK, its SID, DQO, NEWPT, the STAR, the approach and KLAX. Each procedure
    // counts as one element, whatever number of legs it has.
    EXPECT_EQ(types, (std::vector<int>{kElemOrigin, kElemSid, kElemWaypoint, kElemWaypoint, kElemStar,
                                       kElemApproach, kElemDest}));
    CStringArray waypoints;
    doc->GetWaypointIDList(&waypoints);
    // Only the point made in the editor is stored with the company set; DQO comes from the
    // navigation database and is not listed here.
    EXPECT_EQ(waypoints, (CStringArray{"NEWPT"}));
    QTreeWidget* list = page->GetDlgItemAs<QTreeWidget>(CRouteViewPage::IDC_LIST);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "JFKLAX");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "KJFK");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "KLAX");

    // Save as, close, open again: the same route.
    const std::string folder = m_dir.File("sets/FLEET");
    // The folder is chosen ahead of the command that asks for it, once for the save and once more
    // for the open.
    ChooseFolder(folder);
    doc->SaveDatabase();
    ASSERT_FALSE(doc->IsModified());
    doc->CloseDocument();
    Pump();
    ChooseFolder(folder);
    m_commands.OnFileOpenCompDB();
    // Document, view and page are all looked up again, as the pointers from before belong to the
    // closed document.
    doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    view = qobject_cast<CCompDbView*>(doc->GetFirstView());
    page = RoutePage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(doc->GetRouteCount(), 1);
    raw = nullptr;
    ASSERT_EQ(doc->GetRoute(0, &raw), 1);
    // This frees the record that route points to. From here on only stored and the copied ids may
    // be used.
    stored.reset(raw);
    ASSERT_NE(dynamic_cast<const CCompRouteDBRec*>(stored.get()), nullptr);
    EXPECT_EQ(ElementIds(*dynamic_cast<const CCompRouteDBRec*>(stored.get())), ids);

    // With no row selected the route commands wait; one row enables them.
    EXPECT_FALSE(page->GetDlgItem(CRouteViewPage::IDC_EXPORT_PLAN)->isEnabled());
    page->SelectRoute(0);
    EXPECT_TRUE(page->GetDlgItem(CRouteViewPage::IDC_EXPORT_PLAN)->isEnabled());
    // Predict GPS waits for the application's prediction window.
    EXPECT_FALSE(page->GetDlgItem(CRouteViewPage::IDC_PREDICT)->isEnabled());
    ShowWhole(doc);
    SaveArtefact(m_frame->grab().toImage(), "routewire_company_window.png");

    // The formatted print: the pilot log of the selected route, as PDF.
    const std::string pdf = m_dir.File("company_log.pdf");
    WhenModal<CPrintChoiceDlg>(
        [](CPrintChoiceDlg& choice) {
            Click(choice, CPrintChoiceDlg::IDC_PILOT_LOG);
            Click(choice, IDOK);
        },
        "routewire_print_choice.png");
    // The print choice appears during this call, which is why its answer is queued above. With a
    // file name given, the job writes the PDF there.
    EXPECT_TRUE(
        RunPrintJob(PrintHooksOf(view), EPrintMode::pdf, nullptr, nullptr, QString::fromStdString(pdf)));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = PdfText(pdf);
    for (const char* id : {"JFKLAX", "KJFK", "DQO", "NEWPT", "KLAX"}) {
        // Without pdftotext the text is empty and the test is content with the file existing.
        if (!text.empty()) {
            EXPECT_NE(text.find(id), std::string::npos) << id << "\n" << text;
        }
    }
    SavePdfPages(pdf, "routewire_company_pilot_log");

    // Predict GPS: without a receiver type the message; with one the
    // prediction window gets the route's waypoints under its name.
    std::vector<CGpsRoute> predicted;
    // The opener stands in for the prediction window and just collects the routes. With it set and
    // the route selected, the Predict button is expected to be enabled.
    SetGpsDefinitionOpener([&](const CGpsRoute& r) { predicted.push_back(r); });
    page->SelectRoute(0);
    ASSERT_TRUE(page->GetDlgItem(CRouteViewPage::IDC_PREDICT)->isEnabled());
    m_cfg.SetGpsType(0);
    const std::size_t boxesBefore = m_boxes.Boxes().size();
    Click(*page, CRouteViewPage::IDC_PREDICT);
    ASSERT_EQ(m_boxes.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(m_boxes.Boxes().back().text,
              "No GPS Receiver is selected. Please select one in Preferences under the Option menu.");
    EXPECT_TRUE(predicted.empty());
    m_cfg.SetGpsType(8);
    Click(*page, CRouteViewPage::IDC_PREDICT);
    // The opener refers to the local vector, so it is cleared before that vector goes out of
    // scope.
    SetGpsDefinitionOpener(nullptr);
    ASSERT_EQ(predicted.size(), 1u);
    EXPECT_EQ(predicted[0].GetName(), "JFKLAX");
    // Only a lower bound: the two airports with DQO and NEWPT already make four.
    EXPECT_GE(predicted[0].GetWaypointCount(), 4);

    // Export Flight Plan into a folder "disk": both files, the lines of the
    // airports and waypoints (procedures give none).
    const std::string disk = m_dir.File("disk");
    std::filesystem::create_directories(disk);
    page->SelectRoute(0);
    WhenModal<CInsertDiskDialog>(
        [disk](CInsertDiskDialog& d) {
            d.SetDlgItemPath(CInsertDiskDialog::IDC_DRIVE, disk);
            Click(d, IDOK);
        },
        "routewire_insert_disk.png");
    Click(*page, CRouteViewPage::IDC_EXPORT_PLAN);
    ASSERT_TRUE(std::filesystem::exists(disk + "/HDRFPLAN.000"));
    ASSERT_TRUE(std::filesystem::exists(disk + "/FPLWPTS.001"));
    EXPECT_EQ(m_frame->GetMessageText(), "Flight plan exported to " + disk);
    const std::vector<unsigned char> bytes = ReadAllBytes(disk + "/FPLWPTS.001");
    const std::string wpts(bytes.begin(), bytes.end());
    std::size_t at = 0;
    for (const char* line : {"KJFK ,", "DQO  ,", "NEWPT,", "KLAX ,"}) {
        // Each search begins after the previous hit, so the order of the lines is checked as well
        // as their presence. The identifiers are padded to five characters before the comma, as in
        // "DQO  ,".
        const std::size_t next = wpts.find(line, at);
        ASSERT_NE(next, std::string::npos) << line;
        at = next + 1;
    }
    EXPECT_EQ(m_cfg.m_strExportPath, disk);
    // The message about the missing receiver is still the only new box, so the export raised none.
    EXPECT_EQ(m_boxes.Boxes().size(), boxesBefore + 1) << m_boxes.Boxes().back().text;
}

TEST_F(RouteWindows, PilotRouteWithAWaypointByReferenceKeepsItsSelectionAcrossASave)
{
    m_commands.OnFileNewPilotDB();
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CPilotDbView*>(doc->GetFirstView());
    CRouteViewPage* page = RoutePage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetDlgItemText(CRouteViewPage::IDC_STATUS),
              "0 Pilot Routes (" + std::to_string(doc->GetMaxRoutes()) + " Maximum)");

    WhenModal<CPilotRouteDlg>([&](CPilotRouteDlg& dlg) {
        dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "HOP");
        InsertKnown(dlg, "KJFK");
        // 10 nm east of NAVPT.
        InsertNew(dlg, "WPT01", [](CWaypointDlg& w) {
            // This point is given by reference, radial and distance, where NEWPT in the company
            // test is given by latitude and longitude. That is what makes the reference check on
            // the stored record possible.
            w.SetDlgItemText(CWaypointDlg::IDC_REF1, "NAVPT");
            Click(w, CWaypointDlg::IDC_VERIFY1);
            w.SetDlgItemText(CWaypointDlg::IDC_RADIAL1, "90");
            w.SetDlgItemText(CWaypointDlg::IDC_DISTANCE, "10");
        });
        // No row is selected between the inserts, and each identifier lands behind the one before:
        // KJFK, WPT01, KLAX. The check on ids[1] at the end relies on this.
        InsertKnown(dlg, "KLAX");
        SaveArtefact(dlg.grab().toImage(), "routewire_pilot_editor.png");
        Click(dlg, IDOK);
    });
    Click(*page, CRouteViewPage::IDC_NEW);
    ASSERT_EQ(doc->GetRouteCount(), 1);
    EXPECT_EQ(page->GetDlgItemText(CRouteViewPage::IDC_STATUS),
              "1 Pilot Routes (" + std::to_string(doc->GetMaxRoutes()) + " Maximum)");

    // The new waypoint keeps its reference.
    CBaseDBRec* raw = nullptr;
    ASSERT_EQ(doc->GetWaypoint(0, &raw), 1);
    std::unique_ptr<CBaseDBRec> wpt(raw);
    auto* point = dynamic_cast<CUserPointRec*>(wpt.get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetID().substr(0, 5), "WPT01");
    // Five characters without a closing zero. NAVPT fills them all, so the string below is built
    // with an explicit length.
    char ref[5] = {};
    CDbLatLon lat, lon;
    double var = 0;
    std::uint16_t type = 0;
    ASSERT_TRUE(point->GetReference(ref, lat, lon, var, type));
    EXPECT_EQ(std::string(ref, 5), "NAVPT");

    // Saved into a folder; the window keeps the selected route across the
    // next save.
    ChooseFolder(m_dir.File("pilotsets/P1"));
    doc->SaveDatabase();
    EXPECT_FALSE(doc->IsModified());
    page->SelectRoute(0);
    EXPECT_EQ(view->GetSelectedRoute(), 0);
    // No folder is chosen this time, as the set was already saved to one. The selection has to be
    // the same before and after.
    doc->SaveDatabase();
    EXPECT_EQ(view->GetSelectedRoute(), 0);
    ShowWhole(doc);
    SaveArtefact(m_frame->grab().toImage(), "routewire_pilot_window.png");

    doc->CloseDocument();
    Pump();
    ChooseFolder(m_dir.File("pilotsets/P1"));
    m_commands.OnFileOpenPilotDB();
    doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetRouteCount(), 1);
    raw = nullptr;
    ASSERT_EQ(doc->GetRoute(0, &raw), 1);
    std::unique_ptr<CBaseDBRec> back(raw);
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(back.get());
    ASSERT_NE(route, nullptr);
    const std::vector<std::string> ids = ElementIds(*route);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1].substr(0, 5), "WPT01");
}

namespace {
// The application's part of a prediction: settings and a loaded almanac,
// the report window in the test's frame.
class CRouteGpsHost : public IGpsPredictionHost {
public:
    CUserCfg* GetUserCfg() override { return m_pCfg; }
    // Returns 0 and leaves the pointer alone while no almanac is loaded. Otherwise it hands out
    // the host's own almanac, so the host must outlive every use of it.
    int GetLoadedAlmanac(CAlmanac*& a) override
    {
        if (!almanac.IsLoaded())
            return 0;
        a = &almanac;
        return 1;
    }
    int SelectAlmanac() override { return 0; }
    void CreateNewGpsReportDoc(CGpsPredictionInput& input, CGpsPredictionResults& results) override
    {
        // The leading :: reaches the free function; without it the name would find this member,
        // which takes two arguments. The document is kept so that the test can look at it.
        report = ::CreateNewGpsReportDoc(reportTemplate, frame, input, results);
    }
    QWidget* GetMainWindow() override { return frame; }

    // The host owns the almanac but none of the objects behind these pointers. The test fills in
    // settings, template and frame before a prediction is started.
    CUserCfg* m_pCfg = nullptr;
    CAlmanac almanac;
    CMultiDocTemplate* reportTemplate = nullptr;
    CMDIFrameWnd* frame = nullptr;
    CGpsRptDoc* report = nullptr;
};
}  // namespace

TEST_F(RouteWindows, PredictGpsFromTheRoutePageRunsWithABuilderAlmanac)
{
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    CRouteViewPage* page = RoutePage(qobject_cast<CCompDbView*>(doc->GetFirstView()));
    ASSERT_NE(page, nullptr);
    WhenModal<CCompanyRouteDlg>([&](CCompanyRouteDlg& dlg) {
        dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "GPS1");
        InsertKnown(dlg, "KJFK");
        InsertKnown(dlg, "DQO");
        InsertKnown(dlg, "XYZ");
        InsertKnown(dlg, "KLAX");
        Click(dlg, IDOK);
    });
    Click(*page, CRouteViewPage::IDC_NEW);
    ASSERT_EQ(doc->GetRouteCount(), 1);

    CRouteGpsHost host;
    host.m_pCfg = &m_cfg;
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // ReadFile on the next line sees all of it.
    std::ofstream(m_dir.File("week38.alm")) << YumaText(GpsConstellation(24));
    ASSERT_EQ(host.almanac.ReadFile(m_dir.File("week38.alm")) & 0xFFFF, 0u);
    std::unique_ptr<CMultiDocTemplate> defTemplate = MakeGpsDefTemplate();
    std::unique_ptr<CMultiDocTemplate> reportTemplate = MakeGpsReportTemplate();
    host.reportTemplate = reportTemplate.get();
    host.frame = m_frame.get();
    // The former host is remembered, because this one is a local object and has to be taken out
    // before the test ends.
    IGpsPredictionHost* previous = SetGpsPredictionHost(&host);
    // Here the opener makes a real definition window, unlike the collecting one in the company
    // test. It refers to the local template, so it too must be cleared before that goes.
    SetGpsDefinitionOpener(
        [&](const CGpsRoute& route) { ::CreateNewGpsDefVw(defTemplate.get(), m_frame.get(), route); });
    m_cfg.SetGpsType(1);  // the built-in computation
    m_cfg.m_bSelectiveAvailability = 1;

    page->SelectRoute(0);
    Click(*page, CRouteViewPage::IDC_PREDICT);
    ASSERT_EQ(defTemplate->GetDocumentCount(), 1);
    auto* view = qobject_cast<CGpsDefView*>(defTemplate->GetDocuments().front()->GetFrame()->GetView());
    ASSERT_NE(view, nullptr);
    QTreeWidget* rows = view->List();
    ASSERT_EQ(rows->topLevelItemCount(), 4);
    EXPECT_EQ(rows->topLevelItem(0)->text(0).toStdString(), "KJFK");
    EXPECT_EQ(rows->topLevelItem(3)->text(0).toStdString(), "KLAX");
    // A fixed date and time keep the prediction independent of the day the test runs.
    view->DatePicker()->setDate(QDate(2020, 1, 3));
    view->TimePicker()->setTime(QTime(16, 0));
    // The click slot is called by name since the item is not cast to a button. On the same thread
    // the call is direct, so the report is there when it returns.
    QMetaObject::invokeMethod(view->GetDlgItem(CGpsDefView::IDC_REPORT), "click");
    ASSERT_NE(host.report, nullptr) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().text);
    EXPECT_EQ(host.report->m_strRouteName, "GPS1");
    EXPECT_EQ(host.report->m_nReceiverType, 1);

    // Opener and host go first, as both refer to the templates; the templates are destroyed after
    // that, and the events left over are pumped last.
    SetGpsDefinitionOpener(nullptr);
    SetGpsPredictionHost(previous);
    defTemplate.reset();
    reportTemplate.reset();
    Pump();
}
