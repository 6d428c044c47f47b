/*
 * Drives the GPS prediction windows from route to report, with a scripted host standing in for the
 * application. The fixture installs that host, a definition opener and a progress hook;
 * PredictAlongRoute then opens a definition window through the opener, and OnReport runs the
 * prediction and has the host create the report document. Message boxes, file choices and the
 * clock are scripted too, so a test queues its answers before the call that needs them. Host,
 * opener, hook and file dialog are global, so SetUp installs them and TearDown takes them out.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "../gps/AlmanacBuilder.h"
#include "Artefacts.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "ExpectLaidOut.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsRoute.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsStore.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/ProgressCancelDialog.h"
#include "ui/controls/CheckedListBox.h"
#include "ui/gps/GpsDefView.h"
#include "ui/gps/GpsFileDialog.h"
#include "ui/gps/GpsPrediction.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsProgressDlg.h"
#include "ui/gps/GpsRptDoc.h"
#include "ui/gps/GpsRptView.h"
#include "ui/gps/GpsWindows.h"
#include "ui/gps/SatBlackballDlg.h"
#include "ui/gps/WptOptionDlg.h"

namespace {

// Radians per degree: the leg rows below are written in degrees, while CLat and CLon are given
// radians.
constexpr double kDeg = M_PI / 180.0;

// The application's part, as the windows see it.
class CTestHost : public IGpsPredictionHost {
public:
    CUserCfg* GetUserCfg() override { return &cfg; }
    // Returns 0 and leaves the caller's pointer untouched while no almanac is loaded. The pointer
    // handed out on success stays owned by this host.
    int GetLoadedAlmanac(CAlmanac*& a) override
    {
        if (!almanac.IsLoaded())
            return 0;
        a = &almanac;
        return 1;
    }
    // Plays the user's file choice: an empty selectPath means nothing was chosen, otherwise the
    // file is read into the host's own almanac. Only the low 16 bits of ReadFile's result decide
    // success, and zero there means the file was read. The call is counted even when it yields
    // nothing.
    int SelectAlmanac() override
    {
        ++selections;
        if (selectPath.empty())
            return 0;
        return (almanac.ReadFile(selectPath) & 0xFFFF) == 0 ? 1 : 0;
    }
    void CreateNewGpsReportDoc(CGpsPredictionInput& input, CGpsPredictionResults& results) override
    {
        // The leading :: is needed because the member of the same name hides the free function.
        // The result is kept so that tests can reach the report, or see from a null pointer that
        // none was made.
        report = ::CreateNewGpsReportDoc(reportTemplate, frame, input, results);
    }
    QWidget* GetMainWindow() override { return frame; }

    CUserCfg cfg;
    CAlmanac almanac;
    std::string selectPath;
    int selections = 0;
    CMultiDocTemplate* reportTemplate = nullptr;
    CMDIFrameWnd* frame = nullptr;
    CGpsRptDoc* report = nullptr;
};

// What the progress hook saw during a run. The two flags are sticky: once seen true they stay
// true, so a test can check them after the dialog is gone. A cancelAt of 0 means the run is never
// cancelled.
struct ProgressLog {
    std::vector<unsigned> positions;
    bool mainDisabled = false;
    bool dialogShown = false;
    unsigned cancelAt = 0;
} g_progress;

// Called through SetPosHook with a dialog position, while the run is still in progress. That makes
// it the one place that can see the main window disabled, and it can press Cancel from inside the
// run once position reaches cancelAt.
void RecordProgress(CGpsProgressDlg& dlg, unsigned position)
{
    g_progress.positions.push_back(position);
    if (dlg.Dialog()) {
        g_progress.dialogShown = g_progress.dialogShown || dlg.Dialog()->isVisible();
        if (g_progress.cancelAt && position >= g_progress.cancelAt)
            if (auto* cancel = dlg.Dialog()->GetDlgItemAs<QAbstractButton>(IDCANCEL))
                cancel->click();
    }
    // Without a host there is no main window to ask, so mainDisabled simply keeps its value.
    QWidget* main = GetGpsPredictionHost() ? GetGpsPredictionHost()->GetMainWindow() : nullptr;
    g_progress.mainDisabled = g_progress.mainDisabled || (main && !main->isEnabled());
}

// Gives each test a loaded 24-satellite almanac, known settings and a visible frame. Tests change
// host.cfg, host.almanac and g_progress freely, since the first two belong to the fixture object
// and SetUp resets the third.
class GpsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line reads it.
        std::ofstream(dir.File("week38.alm")) << YumaText(GpsConstellation(24));
        ASSERT_EQ(host.almanac.ReadFile(dir.File("week38.alm")) & 0xFFFF, 0u);
        host.cfg.SetGpsType(8);
        host.cfg.m_nFlightSpeed = 450;
        // The spacing is twice the RNP value, so 60.0 makes the form open with RNP 30.00.
        host.cfg.m_dRouteSpacing = 60.0;
        host.cfg.m_bSelectiveAvailability = 1;
        ASSERT_TRUE(store.Open(dir.File("settings.ini")));
        // The earlier store is kept so that TearDown can put it back; the same goes for the
        // prediction host below.
        previousStore = SetProfileStore(&store);
        frame.resize(1000, 760);
        frame.show();
        defTemplate = MakeGpsDefTemplate();
        reportTemplate = MakeGpsReportTemplate();
        host.reportTemplate = reportTemplate.get();
        host.frame = &frame;
        previousHost = SetGpsPredictionHost(&host);
        // The lambda captures this, so it must not outlive the fixture object; TearDown clears it.
        SetGpsDefinitionOpener(
            [this](const CGpsRoute& route) { ::CreateNewGpsDefVw(defTemplate.get(), &frame, route); });
        // The log is a global and would otherwise carry positions and cancelAt over from the test
        // before.
        g_progress = ProgressLog();
        CGpsProgressDlg::SetPosHook(&RecordProgress);
    }
    void TearDown() override
    {
        // The hooks go first, then the templates while the frame and the host still exist, and
        // last the previous host and store are restored.
        CGpsProgressDlg::SetPosHook(nullptr);
        SetGpsFileDialog(nullptr);
        SetGpsDefinitionOpener(nullptr);
        defTemplate.reset();
        reportTemplate.reset();
        SetGpsPredictionHost(previousHost);
        SetProfileStore(previousStore);
    }

    // A route page's leg list: a two-word identifier, a row without a
    // position and the same fix twice in a row.
    static void FillLegs(CRouteElList& legs)
    {
        // Eight rows result: these seven with positions and the bare airway row added after the
        // loop. "NAT 5530N" is the two-word identifier, and 5340N appears at indexes 2 and 3.
        const struct {
            const char* ident;
            double lat, lon;
        } rows[] = {{"CYQX", 48.95, -54.57}, {"5050N", 50.0, -50.0},     {"5340N", 53.0, -40.0},
                    {"5340N", 53.0, -40.0},  {"NAT 5530N", 55.0, -30.0}, {"5520N", 55.0, -20.0},
                    {"EGPK", 55.51, -4.59}};
        for (const auto& r : rows) {
            CRouteElListRec* row = legs.AddRow(0);
            row->SetIdent(r.ident);
            row->SetLat(CLat(r.lat * kDeg));
            row->SetLon(CLon(r.lon * kDeg));
        }
        legs.AddRow(0)->SetIdent("NAT");  // an airway row: no position
    }

    // Opens a definition window the way the application does, through PredictAlongRoute and the
    // installed opener, and returns its view. It needs a loaded almanac, as otherwise the
    // selection question comes first.
    CGpsDefView* OpenDefinition()
    {
        CRouteElList legs;
        FillLegs(legs);
        CGpsRoute route(legs);
        route.SetName("NAT TRACK C");
        PredictAlongRoute(route);
        EXPECT_EQ(defTemplate->GetDocumentCount(), 1);
        // ASSERT macros need a void function, so the count is tested again here to avoid calling
        // front() on an empty list. Callers assert that the result is not null.
        if (defTemplate->GetDocumentCount() != 1)
            return nullptr;
        CDocument* doc = defTemplate->GetDocuments().front();
        EXPECT_EQ(doc->GetTitle(), "Define GPS Prediction");
        return qobject_cast<CGpsDefView*>(doc->GetFrame()->GetView());
    }

    // Sets both pickers as a user would leave them. The values are UTC, and the run reads them
    // when OnReport is called.
    static void SetDeparture(CGpsDefView& view, int y, int mo, int d, int h, int mi)
    {
        view.DatePicker()->setDate(QDate(y, mo, d));
        view.TimePicker()->setTime(QTime(h, mi));
    }

    // Members are built from top to bottom, so the UTC zone is already in force when the clock
    // below is made from calendar fields.
    CScopedTimeZone utc{"UTC"};
    CFixedClock clock{CTime(2020, 1, 3, 12, 0, 0).GetTime()};
    // Refers to clock, so it is declared after it and is destroyed before it.
    CScopedClock scopedClock{clock};
    CScriptedMessageBox boxes;
    CTempDir dir;
    CSettingsStore store;
    CSettingsStore* previousStore = nullptr;
    // Holds plain pointers to the frame and the report template, both owned by the fixture, and to
    // a report document it does not own.
    CTestHost host;
    IGpsPredictionHost* previousHost = nullptr;
    // Declared before the templates, so it is still alive when they are destroyed, even if
    // TearDown did not reset them.
    CMDIFrameWnd frame;
    std::unique_ptr<CMultiDocTemplate> defTemplate;
    std::unique_ptr<CMultiDocTemplate> reportTemplate;
};

}  // namespace

// Follows one prediction through its whole life: definition, run, report, print, save and reopen.
// The later steps build on the earlier ones, for example the path remembered by the save becomes
// the proposal of the next open.
TEST_F(GpsWindows, DefineRunReportPrintAndReopen)
{
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    QTreeWidget* list = view->List();
    // Seven positioned rows, 5340N twice: six list rows.
    ASSERT_EQ(list->topLevelItemCount(), 6);
    // Degrees and decimal minutes: 48.95 is 48 degrees and 0.95 * 60 = 57.0 minutes, and 54.57
    // west is 54 degrees and 34.2 minutes.
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "N 48 57.0");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "W 054 34.2");
    // The list shows the last word of "NAT 5530N". It is row 3 although the waypoint has index 4,
    // because the repeated 5340N takes one row.
    EXPECT_EQ(list->topLevelItem(3)->text(0).toStdString(), "5530N");
    EXPECT_EQ(list->topLevelItem(0)->text(3).toStdString(), "450");
    // No leg starts at the last waypoint, so its speed and oceanic columns are blank.
    EXPECT_EQ(list->topLevelItem(5)->text(3).toStdString(), "");
    EXPECT_EQ(list->topLevelItem(5)->text(4).toStdString(), "");
    EXPECT_EQ(view->GetDlgItemText(CGpsDefView::IDC_RECEIVER), "KRVC GNSS QDL 30.X");
    EXPECT_EQ(view->GetDlgItemText(CGpsDefView::IDC_SPACING), "(60.00 nm)");
    EXPECT_EQ(view->RnpBox()->currentText().toStdString(), "30.00");
    SaveArtefact(view->grab().toImage(), "gps_definition.png");
    ExpectLaidOut(*view, "prediction definition");
    // The window as it opens shows the whole form, the list with it.
    QWidget* window = CMDIChildWnd::OfView(view);
    ASSERT_NE(window, nullptr);
    // Lets pending layout and show events run, so that the geometry checked below is final.
    QApplication::processEvents();
    SaveArtefact(window->grab().toImage(), "gps_definition_window.png");
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(
        QRect(QPoint(0, 0), window->size()).contains(QRect(view->mapTo(window, QPoint(0, 0)), view->size())));
    EXPECT_GE(view->width(), list->geometry().right());

    // The departure leg and the arrival are not oceanic.
    list->topLevelItem(0)->setSelected(true);
    // Flips the selected row from oceanic to not oceanic, in the route as well as in the list.
    view->OnToggleOceanic();
    EXPECT_EQ(view->GetRoute()->GetWaypoint(0).m_bOceanic, 0);
    EXPECT_EQ(list->topLevelItem(0)->text(4).toStdString(), "No");
    // Choosing "10": "(20.0 nm)", and the run uses 20.
    view->RnpBox()->setCurrentIndex(5);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to reach the view's handler.
    emit view->RnpBox()->activated(5);
    EXPECT_EQ(view->GetDlgItemText(CGpsDefView::IDC_SPACING), "(20.0 nm)");
    SetDeparture(*view, 2020, 1, 3, 16, 0);

    // Invoking the slot by name needs no cast to a button class. The call is direct, so the run is
    // over and the report exists when it returns.
    QMetaObject::invokeMethod(view->GetDlgItem(CGpsDefView::IDC_REPORT), "click");
    // The streamed text is evaluated only on failure, when there is at least one box, so front()
    // is not called on an empty list.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    EXPECT_FALSE(g_progress.positions.empty());
    EXPECT_TRUE(g_progress.dialogShown);
    EXPECT_TRUE(g_progress.mainDisabled);
    // The main window is disabled during the run and must be usable again after it.
    EXPECT_TRUE(frame.isEnabled());
    // The run writes the chosen spacing back to the settings: RNP 10 gives 2 * 10 = 20.
    EXPECT_DOUBLE_EQ(host.cfg.m_dRouteSpacing, 20.0);
    ASSERT_NE(host.report, nullptr);
    CGpsRptDoc& report = *host.report;
    // The title has neither the spaces nor the final C of the route name, while m_strRouteName
    // keeps the name whole.
    EXPECT_EQ(report.GetTitle(), "NATTRACK1");
    EXPECT_EQ(report.m_strRouteName, "NAT TRACK C");
    EXPECT_EQ(report.m_strAlmanacFile, "week38.alm");
    EXPECT_DOUBLE_EQ(report.m_dRouteSpacing, 20.0);
    EXPECT_EQ(report.m_nReceiverType, 8);
    EXPECT_TRUE(report.IsModified());
    // One header line and seven waypoints. The document keeps both 5340N lines; merging them is
    // left to the view, which shows seven lines.
    ASSERT_EQ(report.m_lines.size(), 8u);
    EXPECT_EQ(report.m_lines[1], "CYQX           \t450 knots           \t no");
    // Index 5 is waypoint 4 after the header. Unlike the list, the report line keeps the blank
    // that stood before 5530N.
    EXPECT_EQ(report.m_lines[5], " 5530N         \t450 knots           \tyes");
    EXPECT_EQ(report.m_lines[7], "EGPK           \t                    \t   ");

    CGpsRptView* rptView = report.GetView();
    ASSERT_NE(rptView, nullptr);
    // 5340N twice with the same speed and flag: one line.
    EXPECT_EQ(rptView->GetLines().size(), 7u);
    EXPECT_EQ(rptView->List()->count(), 7);
    report.GetFrame()->resize(640, 560);
    QApplication::processEvents();
    SaveArtefact(rptView->grab().toImage(), "gps_report_screen.png");
    ExpectLaidOut(*rptView, "prediction report");

    // Printed to PDF, and the page as a picture.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QStringLiteral(MDN_ARTEFACT_DIR) + QStringLiteral("/gps_report.pdf");
    // The folder must exist before the printer opens its output file there.
    QDir().mkpath(QStringLiteral(MDN_ARTEFACT_DIR));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(rptView->PrintTo(printer));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    const QImage page = rptView->RenderPage(1, 100);
    SaveArtefact(page, "gps_report_page1.png");
    // Ink on the page: the title line and the waypoint table.
    int dark = 0;
    // Samples every second pixel in both directions, a quarter of the page, and counts those
    // darker than middle grey.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 500);

    // Saved, then opened again through File > Open.
    const std::string saved = dir.File("NATTRACK1.GPS");
    // Stands in for the file dialog: the returned path is the user's choice. DoFileSave must
    // propose the extension GPS.
    SetGpsFileDialog([&](const GpsFileDialogRequest& r) {
        EXPECT_EQ(r.defaultExt, "GPS");
        return saved;
    });
    ASSERT_TRUE(report.DoFileSave());
    EXPECT_FALSE(report.IsModified());
    // The saved path is remembered, and the next dialog splits it into its starting folder and
    // file name.
    EXPECT_EQ(host.cfg.GetGpsFilePath(), saved);
    // A file that is no *.GPS is refused; nothing opens, nothing is remembered.
    const std::string text = dir.File("REPORT.TXT");
    WriteAllBytes(text, {'x'});
    SetGpsFileDialog([&](const GpsFileDialogRequest& r) {
        EXPECT_EQ(r.folder, dir.Path());
        EXPECT_EQ(r.fileName, "NATTRACK1.GPS");
        return text;
    });
    // Set to a known value, so that the check below shows that a refused file leaves it alone.
    host.cfg.m_nLastFileType = 0;
    boxes.Clear();
    EXPECT_EQ(OnGPSFileOpen(reportTemplate.get(), &frame), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "MDN does not recognize this as a valid file type");
    // Only the report from the run is open.
    EXPECT_EQ(reportTemplate->GetDocumentCount(), 1);
    EXPECT_EQ(host.cfg.m_nLastFileType, 0);

    // The lower-case extension shows that the file type check ignores case. The new name also
    // tells the reopened document from the first one.
    const std::string lower = dir.File("copy.gps");
    std::filesystem::copy_file(saved, lower);
    SetGpsFileDialog([&](const GpsFileDialogRequest&) { return lower; });
    CGpsRptDoc* reopened = OnGPSFileOpen(reportTemplate.get(), &frame);
    ASSERT_NE(reopened, nullptr);
    // The lines survive writing and reading unchanged, the doubled 5340N included.
    EXPECT_EQ(reopened->m_lines, report.m_lines);
    EXPECT_EQ(reopened->GetTitle(), "copy.gps");
    EXPECT_EQ(reportTemplate->GetDocumentCount(), 2);
    EXPECT_EQ(host.cfg.m_nLastFileType, 2);
    EXPECT_EQ(host.cfg.GetGpsFilePath(), lower);
}

// A report's first Save starts in the reports' folder, Gps/ under the root,
// made when it does not exist yet.
TEST_F(GpsWindows, SaveStartsInTheReportsFolder)
{
    const std::string gps = dir.File("root") + "/Gps";
    // The trailing slash leaves the file name empty, so the path names only a folder; the dialog
    // receives it without the slash.
    host.cfg.SetGpsFilePath(gps + "/");
    CGpsRptDoc report;
    report.SetTitle("NATTRACK1");
    std::string folder;
    bool existed = false;
    SetGpsFileDialog([&](const GpsFileDialogRequest& r) {
        folder = r.folder;
        // Looked up inside the callback, because the folder has to exist by the time the dialog
        // opens, not merely after the save.
        existed = std::filesystem::is_directory(r.folder);
        // An empty path means the dialog was cancelled, which makes DoFileSave return false.
        return std::string();
    });
    EXPECT_FALSE(report.DoFileSave());
    // The callback refers to folder and existed, so it is removed while they are still alive.
    SetGpsFileDialog(nullptr);
    EXPECT_EQ(folder, gps);
    EXPECT_TRUE(existed);
}

// The hook clicks Cancel from inside the run at the first position of 40 or more. The run must
// then stop soon, before 60, leave no report behind and enable the main window again.
TEST_F(GpsWindows, CancelDuringTheRunMakesNoReport)
{
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    SetDeparture(*view, 2020, 1, 3, 16, 0);
    g_progress.cancelAt = 40;
    view->OnReport();
    EXPECT_EQ(host.report, nullptr);
    EXPECT_EQ(reportTemplate->GetDocumentCount(), 0);
    EXPECT_TRUE(frame.isEnabled());
    ASSERT_FALSE(g_progress.positions.empty());
    EXPECT_LT(g_progress.positions.back(), 60u);
}

TEST_F(GpsWindows, DefinitionRefusalsAndAlmanacQuestions)
{
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    // Every waypoint not oceanic: refused before any almanac question.
    view->List()->selectAll();
    view->OnToggleOceanic();
    view->OnToggleOceanic();  // the last row is never oceanic
    // Clears the flags directly in the route, so the refusal does not depend on what the two
    // toggles left behind.
    for (int i = 0; i < view->GetRoute()->GetWaypointCount(); ++i)
        view->GetRoute()->GetWaypoint(i).m_bOceanic = 0;
    view->OnReport();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Must have at least one Oceanic Waypoint to compute RAIM!");
    boxes.Clear();

    // Three weeks old: the one-week question; No runs without the five-week one.
    view->GetRoute()->GetWaypoint(1).m_bOceanic = 1;
    SetDeparture(*view, 2020, 1, 24, 16, 0);
    // The answer is queued before the command, since OnReport blocks on the box until it gets one.
    boxes.Answer(IDNO);
    view->OnReport();
    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("within one week"), std::string::npos);
    // Exactly one box: after No the five-week question is not asked, and the report is still made.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(host.report, nullptr);
    boxes.Clear();

    // Six weeks: Cancel at the first question ends the command.
    host.report = nullptr;
    // 14 February is 42 days after the fixture's 3 January. The report pointer was reset first, as
    // the run before had set it.
    SetDeparture(*view, 2020, 2, 14, 16, 0);
    boxes.Answer(IDCANCEL);
    view->OnReport();
    EXPECT_EQ(host.report, nullptr);
}

// Enter runs Report, the window's default button, wherever the form's focus
// is: as the window opens, on a clicked row and in each departure field.
TEST_F(GpsWindows, EnterRunsTheReport)
{
    enum Where { AsOpened, Row, Date, Time, Rnp };
    const struct {
        const char* name;
        Where where;
    } cases[] = {{"as opened", AsOpened}, {"a row", Row}, {"date", Date}, {"time", Time}, {"RNP", Rnp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QPointer turns null if Enter should close and delete the window, so the check after the
        // key press sees that instead of using a dead pointer.
        QPointer<CGpsDefView> view = OpenDefinition();
        ASSERT_NE(view, nullptr);
        QPointer<QWidget> window = CMDIChildWnd::OfView(view);
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        // The form opens on its first control, the waypoint list.
        QWidget* target = view->focusWidget();
        EXPECT_EQ(target, view->List());
        if (c.where == Row) {
            view->List()->topLevelItem(1)->setSelected(true);
            target = view->List();
        } else if (c.where == Date) {
            target = view->DatePicker();
        } else if (c.where == Time) {
            target = view->TimePicker();
        } else if (c.where == Rnp) {
            // The box is editable, so the keyboard focus sits in its inner line edit, not in the
            // box itself.
            target = view->RnpBox()->lineEdit();
        }
        ASSERT_NE(target, nullptr);
        // A key that the target ignores travels up its parents, so the target has to lie inside
        // the form for the form to see it.
        EXPECT_TRUE(view->isAncestorOf(target));
        target->setFocus();
        host.report = nullptr;
        boxes.Clear();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // sendEvent delivers the key at once, whether or not the test's window is the active one
        // on the desktop.
        QApplication::sendEvent(target, &enter);
        QApplication::processEvents();
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
        EXPECT_NE(host.report, nullptr);
        // Running the report leaves the definition window open and visible.
        EXPECT_EQ(defTemplate->GetDocumentCount(), 1);
        ASSERT_TRUE(view && window);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(window->isVisible());
        // The next case opens its own definition, and OpenDefinition expects to find exactly one
        // document.
        defTemplate->CloseAllDocuments();
        reportTemplate->CloseAllDocuments();
        QApplication::processEvents();
    }
}

// The departure fields are UTC whatever the machine's zone, also for an hour
// the local clocks skip.
TEST_F(GpsWindows, DepartureFieldsAreUtcUnderADaylightSavingZone)
{
    // Replaces the fixture's UTC zone for this test only; the fixture's clock was set before and
    // keeps its instant.
    const CScopedTimeZone berlin("Europe/Berlin");
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    // The clock's 2020-01-03 12:00 UTC.
    EXPECT_EQ(view->DatePicker()->date(), QDate(2020, 1, 3));
    EXPECT_EQ(view->TimePicker()->time(), QTime(12, 0));
    // In Berlin 02:30 on 29 March 2020 does not exist, as clocks jump from 02:00 to 03:00. As UTC
    // it is midnight, 1585440000, plus 9000 seconds, which gives 1585449000. The second case lies
    // in the night the clocks go back, the third in winter.
    const struct {
        int month, day, hour, minute;
        std::int64_t unix;
    } cases[] = {{3, 29, 2, 30, 1585449000}, {10, 25, 0, 30, 1603585800}, {1, 3, 16, 0, 1578067200}};
    for (const auto& c : cases) {
        SetDeparture(*view, 2020, c.month, c.day, c.hour, c.minute);
        boxes.Answer(IDCANCEL);  // stops at an almanac question, if one comes
        view->OnReport();
        // The start time is stored before an almanac question can end the command, so it can be
        // checked even after Cancel.
        EXPECT_EQ(view->GetInput()->GetStartTime().GetTime(), c.unix) << c.month;
        boxes.Clear();
    }
    // The last case is close enough to the almanac's date to finish, so the report at hand is the
    // one for 16:00.
    ASSERT_NE(host.report, nullptr);
    EXPECT_TRUE(host.report->GetDepartureText().ends_with(" 16:00:00  UTC"))
        << host.report->GetDepartureText();
}

// An RNP typed outside 0.01 to 99.99, or too long for the old five
// characters, stays as typed; leaving the box and Report refuse it with the
// range, and nothing is stored.
TEST_F(GpsWindows, RnpBoxEditsAndLeavingIt)
{
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    QComboBox* box = view->RnpBox();
    QLineEdit* edit = box->lineEdit();
    // Types character by character, so that the view reacts to every intermediate text as it would
    // for a user. The selection makes the first character replace the old content.
    const auto type = [&](const char* text) {
        edit->setFocus();
        edit->selectAll();
        for (const char* c = text; *c; ++c) {
            // The key code is 0 because a line edit inserts the event's text and does not need the
            // code.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(edit, &press);
        }
    };
    // Inside the range: taken while typing, as typed.
    type("12.345");
    EXPECT_EQ(box->currentText().toStdString(), "12.345");
    // Twice the typed RNP: 2 * 12.345 = 24.69.
    EXPECT_EQ(view->GetDlgItemText(CGpsDefView::IDC_SPACING), "(24.69 nm)");
    // Above the range, below it, just past its upper end, and a text of six characters.
    for (const char* typed : {"100", "0", "99.995", "123456"}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        type(typed);
        // Typing alone raises no message, even while the text is out of range.
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(box->currentText().toStdString(), typed);
        // Sent straight to the line edit, this triggers the check on leaving without moving the
        // focus to another control.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Enter RNP value between 0.01 and 99.99");
        EXPECT_EQ(box->currentText().toStdString(), typed);
        // Report refuses it too and stores nothing.
        boxes.Clear();
        const double stored = host.cfg.m_dRouteSpacing;
        view->OnReport();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Enter RNP value between 0.01 and 99.99");
        // The value must be untouched, so an exact comparison is right here.
        EXPECT_EQ(host.cfg.m_dRouteSpacing, stored);
        EXPECT_EQ(host.report, nullptr);
    }
}

TEST_F(GpsWindows, LegOptionsAppliesToTheRepeatedFix)
{
    CGpsDefView* view = OpenDefinition();
    ASSERT_NE(view, nullptr);
    QTreeWidget* list = view->List();
    list->topLevelItem(2)->setSelected(true);  // 5340N, waypoints 2 and 3
    EXPECT_TRUE(view->GetDlgItem(CGpsDefView::IDC_LEG_OPTIONS)->isEnabled());
    // OnLegOptions blocks in the modal dialog, so the steps are queued first and run inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CWptOptionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetDlgItemText(CWptOptionDlg::IDC_FROM), "5340N");
        // The leg ends at the next different waypoint, not at the second 5340N.
        EXPECT_EQ(dlg->GetDlgItemText(CWptOptionDlg::IDC_TO), "5530N");
        dlg->SetDlgItemText(CWptOptionDlg::IDC_SPEED, "99");  // refused, stays open
        QMetaObject::invokeMethod(dlg->GetDlgItem(IDOK), "click");
        dlg->SetDlgItemText(CWptOptionDlg::IDC_SPEED, "999");
        dlg->GetDlgItemAs<QAbstractButton>(CWptOptionDlg::IDC_OCEANIC)->setChecked(false);
        QMetaObject::invokeMethod(dlg->GetDlgItem(IDOK), "click");
    });
    view->OnLegOptions();
    // The one box is the refusal of speed 99; 999 was accepted without a message.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(view->GetRoute()->GetWaypoint(2).m_nGroundSpeed, 999);
    // One list row stands for waypoints 2 and 3, so the edit has to reach both, while waypoint 4
    // keeps 450.
    EXPECT_EQ(view->GetRoute()->GetWaypoint(3).m_nGroundSpeed, 999);
    EXPECT_EQ(view->GetRoute()->GetWaypoint(3).m_bOceanic, 0);
    EXPECT_EQ(view->GetRoute()->GetWaypoint(4).m_nGroundSpeed, 450);
    EXPECT_EQ(list->topLevelItem(2)->text(3).toStdString(), "999");
    // After OK the selection has moved on to the next row.
    EXPECT_TRUE(list->topLevelItem(3)->isSelected());
    // The last row: both buttons disabled.
    list->clearSelection();
    list->topLevelItem(5)->setSelected(true);
    EXPECT_FALSE(view->GetDlgItem(CGpsDefView::IDC_LEG_OPTIONS)->isEnabled());
    EXPECT_FALSE(view->GetDlgItem(CGpsDefView::IDC_TOGGLE_OCEANIC)->isEnabled());
}

TEST_F(GpsWindows, NoAlmanacAsksToSelectOne)
{
    CAlmanac empty;
    // Copying an unloaded almanac over the host's makes GetLoadedAlmanac return 0, which leads to
    // the question.
    host.almanac = empty;
    CGpsRoute route;
    route.AddWaypoint("A", CLat(0.0), CLon(0.0), 1);
    boxes.Answer(IDNO);
    PredictAlongRoute(route);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No GPS Almanac loaded!\nWould you like to select one?");
    EXPECT_EQ(defTemplate->GetDocumentCount(), 0);
    // Yes and a good file: the window opens.
    boxes.Clear();
    host.selectPath = dir.File("week38.alm");
    boxes.Answer(IDYES);
    PredictAlongRoute(route);
    // One selection in total: the earlier No did not reach SelectAlmanac.
    EXPECT_EQ(host.selections, 1);
    EXPECT_EQ(defTemplate->GetDocumentCount(), 1);
}

// The question comes before any window: none shows an empty form behind it,
// and the window that opens holds the route.
TEST_F(GpsWindows, NoAlmanacIsAskedBeforeTheWindowOpens)
{
    struct Case {
        const char* name;
        QSize frameSize;
        int answer;
        bool goodFile;
        bool opens;
    };
    const Case cases[] = {
        {"No", QSize(1366, 768), IDNO, false, false},
        {"Yes, nothing read", QSize(1366, 768), IDYES, false, false},
        {"Yes, a good file", QSize(1366, 768), IDYES, true, true},
        {"Yes, a good file, smaller frame", QSize(1000, 760), IDYES, true, true},
    };
    const std::string good = dir.File("week38.alm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.resize(c.frameSize);
        host.almanac = CAlmanac();
        // With an empty path SelectAlmanac returns 0, as when the user leaves the file choice
        // without a file.
        host.selectPath = c.goodFile ? good : std::string();
        boxes.Clear();
        boxes.Answer(c.answer);
        // Stays -1 if no box is shown at all, which the check for 0 below tells apart from a box
        // with no window behind it.
        int windowsBehind = -1;
        // Runs at the moment the box appears, the only time at which a window opened too early
        // could be seen behind it.
        boxes.OnShow([&](const CScriptedMessageBox::Box&) {
            windowsBehind = 0;
            for (QMdiSubWindow* w : frame.MdiArea()->subWindowList())
                windowsBehind += w->isVisible() ? 1 : 0;
        });
        CRouteElList legs;
        FillLegs(legs);
        CGpsRoute route(legs);
        route.SetName("NAT TRACK C");
        PredictAlongRoute(route);
        // The callback refers to this round's windowsBehind, so it is removed before the variable
        // goes out of scope.
        boxes.OnShow(nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "No GPS Almanac loaded!\nWould you like to select one?");
        EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_YESNO | MB_ICONQUESTION});
        EXPECT_EQ(windowsBehind, 0);
        ASSERT_EQ(defTemplate->GetDocumentCount(), c.opens ? 1 : 0);
        if (!c.opens)
            continue;
        CDocument* doc = defTemplate->GetDocuments().front();
        auto* view = qobject_cast<CGpsDefView*>(doc->GetFrame()->GetView());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(doc->GetFrame()->isVisible());
        EXPECT_EQ(view->GetDlgItemText(CGpsDefView::IDC_RECEIVER), "KRVC GNSS QDL 30.X");
        ASSERT_EQ(view->List()->topLevelItemCount(), 6);
        EXPECT_EQ(view->List()->topLevelItem(0)->text(0).toStdString(), "CYQX");
        ExpectLaidOut(*view, "prediction definition");
        // Each round counts documents from zero, so the window opened here must not stay.
        defTemplate->CloseAllDocuments();
    }
}

TEST_F(GpsWindows, ExcludeSatellitesDialog)
{
    // An almanac without satellite 5: no row for it.
    std::vector<YumaSatellite> sats = GpsConstellation(24);
    // Index 4 holds satellite 5, because numbering starts at 1.
    sats.erase(sats.begin() + 4);
    std::ofstream(dir.File("no5.alm")) << YumaText(sats);
    ASSERT_EQ(host.almanac.ReadFile(dir.File("no5.alm")) & 0xFFFF, 0u);
    // Flags count from 0, so flag 2 is satellite 3 and flag 4 is satellite 5.
    host.cfg.m_SatBlackball.SetFlag(2, 1);
    host.cfg.m_SatBlackball.SetFlag(4, 1);  // 5: kept, not shown
    {
        CSatBlackballDlg dlg(&host.cfg, &host.almanac);
        // DoModal blocks, so the steps are queued beforehand and the last one has to close the
        // dialog.
        QTimer::singleShot(0, [&dlg] {
            EXPECT_EQ(dlg.GetRowCount(), 23);
            // With 5 missing, rows from index 4 on are shifted by one: row 4 is satellite 6.
            EXPECT_EQ(dlg.List()->item(4)->text().toStdString(), "GPS PRN -  6");
            EXPECT_TRUE(dlg.List()->item(2)->isSelected());
            // The excluded satellites as ticked boxes.
            auto* checked = qobject_cast<CCheckedListBox*>(dlg.List());
            ASSERT_NE(checked, nullptr);
            EXPECT_TRUE(checked->IsChecked(2));
            EXPECT_FALSE(checked->IsChecked(3));
            QMetaObject::invokeMethod(dlg.GetDlgItem(CSatBlackballDlg::IDC_NONE), "click");
            EXPECT_FALSE(dlg.List()->item(2)->isSelected());
            QMetaObject::invokeMethod(dlg.GetDlgItem(IDCANCEL), "click");
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    // Clearing the rows and then cancelling changes nothing in the settings.
    EXPECT_EQ(host.cfg.m_SatBlackball.GetMask(), (1u << 2) | (1u << 4));
    {
        CSatBlackballDlg dlg(&host.cfg, &host.almanac);
        QTimer::singleShot(0, [&dlg] {
            // Row 16 would be satellite 17 in a full list; the missing 5 makes it 18, which is bit
            // 17 in the mask.
            dlg.List()->item(16)->setSelected(true);  // satellite 18
            QMetaObject::invokeMethod(dlg.GetDlgItem(IDOK), "click");
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    // OK writes the shown rows and keeps the flag of satellite 5, which had no row to tick.
    EXPECT_EQ(host.cfg.m_SatBlackball.GetMask(), (1u << 2) | (1u << 4) | (1u << 17));
}

// A large report window keeps the labels at a reading size and gives the
// waypoint list the room below them; a small one still shows both.
TEST_F(GpsWindows, ReportWindowGivesALargeSizeToTheList)
{
    // An empty path gives a new document with no file behind it, which the test fills by hand.
    auto* doc = dynamic_cast<CGpsRptDoc*>(reportTemplate->OpenDocumentFile(&frame, std::string()));
    ASSERT_NE(doc, nullptr);
    CGpsRptView* view = doc->GetView();
    doc->m_lines.assign(1, GpsReportHeaderLine());
    for (int i = 0; i < 40; ++i)
        doc->m_lines.push_back("W" + std::to_string(i));
    // The lines were changed directly in the document, so the view has to be told to rebuild its
    // list.
    view->OnUpdate();
    // One and a half times the height of the program's font is the upper limit for the label size.
    const int reading = QFontMetrics(view->font()).height() * 3 / 2;
    for (const QSize size : {QSize(1400, 900), QSize(640, 560)}) {
        doc->GetFrame()->resize(size);
        QApplication::processEvents();
        const QFont header = view->HeaderFont(view->size());
        EXPECT_LE(header.pixelSize(), reading) << size.height();
        // The list starts under the 18 label lines and takes the rest.
        const int labelsEnd = 10 + 18 * QFontMetrics(header).lineSpacing();
        EXPECT_GE(view->List()->geometry().top(), labelsEnd) << size.height();
        // QRect's bottom is the last row inside it, so height - 11 leaves a margin of 10 pixels.
        EXPECT_EQ(view->List()->geometry().bottom(), view->height() - 11) << size.height();
        if (size.height() > 800) {
            EXPECT_GT(view->List()->height(), view->height() / 3);
        }
    }
    SaveArtefact(doc->GetFrame()->grab().toImage(), "gps-report-window.png");
    doc->GetFrame()->resize(1400, 900);
    QApplication::processEvents();
    SaveArtefact(doc->GetFrame()->grab().toImage(), "gps-report-window-large.png");
}

TEST_F(GpsWindows, ReportPagesAndUnnamedReceiver)
{
    auto* doc = dynamic_cast<CGpsRptDoc*>(reportTemplate->OpenDocumentFile(&frame, std::string()));
    ASSERT_NE(doc, nullptr);
    CGpsRptView* view = doc->GetView();
    const struct {
        int waypoints;
        unsigned pages;
    } cases[] = {{35, 1}, {36, 2}, {97, 2}, {98, 3}};  // lines = waypoints + the header
    for (const auto& c : cases) {
        doc->m_lines.assign(1, GpsReportHeaderLine());
        // The names differ, so the view does not merge neighbouring lines and the count stays as
        // planned.
        for (int i = 0; i < c.waypoints; ++i)
            doc->m_lines.push_back("W" + std::to_string(i));
        view->OnUpdate();
        CPrintInfo info;
        view->OnPreparePrinting(&info);
        EXPECT_EQ(info.nMaxPage, c.pages) << c.waypoints;
    }
    // A receiver type without a name: no values, "No." in red.
    doc->m_nReceiverType = 3;
    view->OnUpdate();
    doc->GetFrame()->resize(500, 600);
    QApplication::processEvents();
    const QImage screen = view->grab().toImage();
    int red = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            red += (qRed(screen.pixel(x, y)) > 200 && qGreen(screen.pixel(x, y)) < 100) ? 1 : 0;
    EXPECT_GT(red, 3);
    // A short window scrolls over the whole panel, list included; a panel
    // that short itself hides the list.
    doc->GetFrame()->resize(500, 200);
    QApplication::processEvents();
    EXPECT_FALSE(view->List()->isHidden());
    // The frame is only 200 high, yet the panel keeps at least 250 and is scrolled inside it.
    EXPECT_GE(view->height(), 250);
    // Resizing the view itself goes past the height the window keeps for it, so the panel really
    // is too short for the list.
    view->resize(500, 200);
    EXPECT_TRUE(view->List()->isHidden());
}

// The report window opens at a size where every text it draws fits above
// the waypoint list, in the program's font, with a long almanac file name
// and an oceanic leg, in the C and the German locale.
TEST_F(GpsWindows, ReportWindowOpensWhereItsTextsFit)
{
    std::ofstream(dir.File("almyuma_01jan2020.txt")) << YumaText(GpsConstellation(24));
    ASSERT_EQ(host.almanac.ReadFile(dir.File("almyuma_01jan2020.txt")) & 0xFFFF, 0u);
    for (const char* name : {"C", "de_DE.UTF-8"}) {
        // Number and date texts may follow the global locale, German with a decimal comma for
        // instance, so their widths are measured under both.
        const CScopedGlobalLocale locale(name);
        host.report = nullptr;
        CGpsDefView* view = OpenDefinition();
        ASSERT_NE(view, nullptr);
        SetDeparture(*view, 2020, 1, 3, 16, 0);
        QMetaObject::invokeMethod(view->GetDlgItem(CGpsDefView::IDC_REPORT), "click");
        ASSERT_NE(host.report, nullptr) << name;
        CGpsRptView* rpt = host.report->GetView();
        ASSERT_NE(rpt, nullptr);
        QApplication::processEvents();
        SaveArtefact(host.report->GetFrame()->grab().toImage(),
                     std::string("gps_report_opened_") + name + ".png");
        // The panel's texts are in the program's font.
        EXPECT_EQ(QFontInfo(rpt->HeaderFont(rpt->size())).pixelSize(), QFontInfo(rpt->font()).pixelSize())
            << name;
        ASSERT_TRUE(rpt->List()->isVisible()) << name;
        // The area above the list, with 5 pixels kept free at the left, right and top.
        const QRect room(5, 5, rpt->width() - 10, rpt->List()->geometry().top() - 5);
        // The width of one blank, added to the right of a text's box below so that touching texts
        // count as running together.
        const int blank = QFontMetrics(rpt->HeaderFont(rpt->size())).horizontalAdvance(QLatin1Char(' '));
        const auto& drawn = rpt->DrawnTexts();
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            texts.push_back(drawn[i].text.toStdString());
            EXPECT_TRUE(room.contains(drawn[i].box)) << name << ": \"" << texts.back() << "\" is cut";
            // Compares each text with those drawn before it, so every pair is checked once.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(drawn[j].box.adjusted(0, 0, blank, 0).intersects(drawn[i].box))
                    << name << ": \"" << drawn[j].text.toStdString() << "\" runs into \"" << texts.back()
                    << "\"";
        }
        for (const char* want : {"almyuma_01jan2020.txt", "Oceanic/Remote Operation:"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << name << ": " << want;
        // Looks for a longer text that ends in " GMT", as the time in front of it is not fixed
        // here; the search for " UTC" below works the same way.
        EXPECT_NE(std::find_if(
                      texts.begin(), texts.end(),
                      [](const std::string& t) { return t.size() > 4 && t.substr(t.size() - 4) == " GMT"; }),
                  texts.end())
            << name;
        EXPECT_NE(std::find_if(
                      texts.begin(), texts.end(),
                      [](const std::string& t) { return t.size() > 4 && t.substr(t.size() - 4) == " UTC"; }),
                  texts.end())
            << name;
        ExpectLaidOut(*rpt, std::string("prediction report opened in ") + name);
    }
}
