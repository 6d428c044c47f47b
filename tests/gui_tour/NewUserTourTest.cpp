// A first-time user's way through the program, one screenshot a step (in
// the build folder's artefacts/tour): the setup wizard installs the example
// navigation database, a company database gets a route that is printed
// and predicted, a pilot database is created, Help opens the manual.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "../gps/AlmanacBuilder.h"
#include "AppFixture.h"
#include "Artefacts.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"
#include "ui/ListChoiceDialog.h"
#include "ui/SelectFolder.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/gps/GpsDefView.h"
#include "ui/gps/GpsRptView.h"
#include "ui/print/PrintChoiceDlg.h"
#include "ui/print/PrintJob.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RouteViewPage.h"
#include "ui/setup/PropertySheet.h"
#include "ui/setup/SetupIntroPage.h"
#include "ui/setup/SetupLoadJepPage.h"
#include "ui/setup/SetupRAIMSelPage.h"

namespace fs = std::filesystem;

namespace {

// Takes the URLs the desktop would open.
class CUrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // Reached by name through the URL handler, so it has to remain a slot that takes a QUrl;
    // renaming it means changing the "Open" string passed to setUrlHandler too.
    void Open(const QUrl& url) { urls.push_back(url); }
};

// Polls every 5 ms and hands the active modal widget to the script until the script returns true.
// A script that returns false is tried again on the next tick, so it can let other modal windows
// pass. Call it before the code that opens the dialog, because that code blocks in the dialog's
// own event loop, where the timer keeps firing.
void WhenModalUp(std::function<bool(QWidget&)> script)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !script(*modal))
            return;
        timer->stop();
        // The timer is still emitting its signal here, so it is deleted later from the event loop
        // and not at once.
        timer->deleteLater();
    });
    timer->start();
}

// Acts on the next modal dialog of class T once it shows.
template <class T>
void WhenModal(std::function<void(T&)> act)
{
    // A zero timer fires on the first pass of the event loop, which is the dialog's own loop if
    // the very next action opens it. Unlike WhenModalUp there is a single try: a modal of another
    // class, or none, fails the test.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr) << "no modal " << T::staticMetaObject.className();
        act(*dlg);
    });
}

// The enabled check matters because Qt's click() silently does nothing on a disabled button. A
// failed ASSERT leaves only this helper; the caller carries on.
void Click(CDialog& dlg, int id)
{
    auto* button = dlg.GetDlgItemAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Insert Id of an identifier the navigation database knows.
void InsertKnown(CRouteDlg& dlg, const char* ident)
{
    dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText(QString::fromLatin1(ident));
    // Armed before the insert, since the click does not return until the list of matches is
    // closed. This also works inside another WhenModal script: activeModalWidget() gives the
    // innermost dialog.
    WhenModal<CListChoiceDialog>([](CListChoiceDialog& d) { Click(d, IDOK); });
    Click(dlg, CRouteDlg::IDC_INSERT);
}

// Returns the tool's standard output, or an empty string when the tool is not installed. An empty
// result therefore cannot be told from a run that printed nothing.
std::string RunTool(const char* program, const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

class NewUserTour : public AppFixture {
protected:
    // Pending events are handled first so that the picture shows the window after its latest
    // changes.
    void Shot(CMdnApp& app, const char* name)
    {
        Pump();
        SaveArtefact(app.GetMainFrame()->grab().toImage(), name);
    }
    // Builds the database folder the wizard later reads as its source. Failures are only recorded,
    // so the path comes back even when the folder could not be written.
    std::string ExampleDisk()
    {
        CNavDbDescription desc;
        std::string error;
        const std::string folder = data.Path() + "/example disk/";
        EXPECT_TRUE(ReadNavDbDescriptionFile(MDN_SOURCE_DIR "/tools/navdbbuild/example.nav", desc, error))
            << error;
        EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
        return folder;
    }
};

// One long test, because each step works on what the earlier ones left behind. ASSERT stands where
// the following lines use the result, EXPECT where the tour can go on without it.
TEST_F(NewUserTour, WizardDatabasesAndHelp)
{
    const std::string disk = ExampleDisk();
    // Set up ahead of InitInstance, which runs the wizard and returns only after this script has
    // closed it.
    WhenModalUp([&](QWidget& modal) {
        auto* sheet = qobject_cast<CPropertySheet*>(&modal);
        if (!sheet)
            return false;
        SaveArtefact(sheet->grab().toImage(), "01-wizard-fms-version.png");
        sheet->GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE2)->click();
        sheet->PressButton(QWizard::NextButton);
        sheet->GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupRAIMSelPage::IDC_NR7)->click();
        SaveArtefact(sheet->grab().toImage(), "02-wizard-receiver.png");
        sheet->PressButton(QWizard::NextButton);
        sheet->GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk);
        SaveArtefact(sheet->grab().toImage(), "03-wizard-nav-database.png");
        sheet->PressButton(QWizard::FinishButton);
        // A wizard that accepted Finish is no longer the active modal. One that refused is
        // cancelled, as InitInstance would otherwise wait for it forever.
        if (QApplication::activeModalWidget() == sheet) {  // refused: say why and give up
            for (const auto& box : boxes.Boxes())
                ADD_FAILURE() << box.text;
            sheet->PressButton(QWizard::CancelButton);
        }
        return true;
    });
    CTestMdnApp app;
    app.m_bRunWizard = true;
    ASSERT_TRUE(app.InitInstance({}));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    // From here on the recorded boxes belong to the later steps, which are checked just before the
    // exit.
    boxes.Clear();
    ASSERT_TRUE(app.m_bNavDbLoaded);
    EXPECT_EQ(app.m_nSystemType, 2);
    EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0801");
    Shot(app, "04-main-window-database-loaded.png");

    CMainFrame* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_NEW_COMPANY));
    Shot(app, "05-company-database.png");

    // A route from Seattle to Portland on the company window's Routes page.
    auto* doc = dynamic_cast<CCompanyDBDoc*>(app.GetCompanyTemplate()->GetDocuments().front());
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CCompDbView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<CRouteViewPage*>(view->GetPage(0));
    ASSERT_NE(page, nullptr);
    WhenModal<CCompanyRouteDlg>([&](CCompanyRouteDlg& dlg) {
        dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "SEAPDX");
        InsertKnown(dlg, "KSEA");
        InsertKnown(dlg, "KPDX");
        dlg.SelectRow(1);
        InsertKnown(dlg, "BTG");
        Pump();
        SaveArtefact(dlg.grab().toImage(), "06-route-editor.png");
        Click(dlg, IDOK);
    });
    // Returns after the script above has pressed OK, so the route can be counted at once.
    Click(*page, CRouteViewPage::IDC_NEW);
    ASSERT_EQ(doc->GetRouteCount(), 1);
    page->SelectRoute(0);
    Shot(app, "07-company-route.png");

    // Printed as a pilot log into a PDF.
    const std::string pdf = data.Path() + "/SEAPDX.pdf";
    WhenModal<CPrintChoiceDlg>([](CPrintChoiceDlg& choice) {
        Click(choice, CPrintChoiceDlg::IDC_PILOT_LOG);
        Click(choice, IDOK);
    });
    ASSERT_TRUE(
        RunPrintJob(PrintHooksOf(view), EPrintMode::pdf, nullptr, nullptr, QString::fromStdString(pdf)));
    const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    for (const char* id : {"SEAPDX", "KSEA", "BTG", "KPDX"}) {
        // Without pdftotext there is no text to search, and the check of the printed identifiers
        // is skipped.
        if (!text.empty()) {
            EXPECT_NE(text.find(id), std::string::npos) << id << "\n" << text;
        }
    }
    // Makes only a picture for the artefacts; its outcome is not checked. With -singlefile the
    // tool adds ".png" but no page number to the name.
    RunTool("pdftoppm", {"-r", "60", "-png", "-singlefile", QString::fromStdString(pdf),
                         QStringLiteral(MDN_ARTEFACT_DIR "/08-pilot-log")});

    // GPS prediction along the route with an almanac of the week.
    const std::string almanac = data.Path() + "/week38.alm";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before StartupLoadAlmanac runs.
    std::ofstream(almanac) << YumaText(GpsConstellation(31));
    app.pGetUserCfg()->m_strAlmanacFileName = almanac;
    app.pGetUserCfg()->m_bLoadAlmanac = 1;
    app.StartupLoadAlmanac();
    page->SelectRoute(0);
    Click(*page, CRouteViewPage::IDC_PREDICT);
    Pump();
    const auto defs = frame->findChildren<CGpsDefView*>();
    ASSERT_EQ(defs.size(), 1);
    // A fixed date keeps the prediction independent of the day the test runs. 3 January 2020 lies
    // in GPS week 2086, and 2086 - 2 * 1024 = 38, the week in the almanac's file name.
    defs[0]->DatePicker()->setDate(QDate(2020, 1, 3));
    defs[0]->TimePicker()->setTime(QTime(16, 0));
    Shot(app, "09-gps-prediction-route.png");
    QMetaObject::invokeMethod(defs[0]->GetDlgItem(CGpsDefView::IDC_REPORT), "click");
    Pump();
    EXPECT_EQ(frame->findChildren<CGpsRptView*>().size(), 1);
    Shot(app, "10-gps-prediction-report.png");

    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_NEW_PILOT));
    Shot(app, "11-pilot-database.png");

    // Help opens the manual (the root folder's copy) through the desktop.
    fs::copy_file(MDN_SOURCE_DIR "/docs/manual/" + std::string(CMainFrame::kManualName),
                  root + CMainFrame::kManualName);
    CUrlSink sink;
    QDesktopServices::setUrlHandler("file", &sink, "Open");
    const auto viewer = CMainFrame::s_hasHtmlViewer;
    // Replaces the check for a viewer, so the result does not depend on the machine. The hook is
    // static and would outlive this test, hence the saved value. Only EXPECT is used until both
    // hooks are restored, since an ASSERT would return early and leave the URL handler pointing at
    // a destroyed sink.
    CMainFrame::s_hasHtmlViewer = [] { return true; };
    EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_MANUAL));
    CMainFrame::s_hasHtmlViewer = viewer;
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(sink.urls.size(), 1u);
    EXPECT_EQ(sink.urls[0].toLocalFile().toStdString(), root + CMainFrame::kManualName);

    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    // Exit saves the company database with its route into a folder.
    const std::string fleet = data.Path() + "/FLEET";
    // The chooser stands in for the folder dialog during OnExit and captures a local by reference,
    // so the previous one is put back before the test ends.
    const CSelectFolder::Chooser previous =
        CSelectFolder::SetChooser([&](const CSelectFolder&, std::string& folder) {
            folder = fleet;
            return true;
        });
    // Answers are queued before OnExit because the questions come up inside it, and their order
    // must match the order in which the documents are closed.
    boxes.Answer(IDNO);   // the prediction report: not saved
    boxes.Answer(IDYES);  // the company database: saved
    app.OnExit();
    CSelectFolder::SetChooser(previous);
    EXPECT_TRUE(fs::exists(fleet + "/HDRUSRDB.000"));
    Pump();
    app.ExitInstance();
}

}  // namespace

#include "NewUserTourTest.moc"
