// The menu bar as a user works it: each menu opened with the mouse on the
// menu bar, each item chosen with the mouse or the keyboard, every step
// arriving from the running event loop. The commands open, close and replace
// documents and reload the navigation data; the menus they came from must
// outlive them (the sanitizer build reports any use of a freed menu).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"
#include "tools/routebuild/RouteDbBuilder.h"
#include "tools/routebuild/RouteFileSet.h"
#include "ui/SelectFolder.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/routes/RouteDepartDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RouteViewPage.h"
#include "ui/routes/RteListCtrl.h"
#include "ui/setup/PropertySheet.h"
#include "ui/setup/SetupIntroPage.h"
#include "ui/setup/SetupLoadJepPage.h"
#include "ui/setup/SetupRAIMSelPage.h"
#include "ui/update/JepUpdateDlg.h"

namespace fs = std::filesystem;

namespace {

// Opens the menu bar's menu with the mouse and chooses the item: with the
// mouse, or with the arrow keys and Return.
void Choose(CMDIFrameWnd& frame, const char* title, const char* item, bool keyboard = false)
{
    // Texts are compared exactly, mnemonic ampersand included, so "&File" matches and "File" does
    // not. A failed ASSERT here returns from Choose alone: the calling step carries on, and later
    // steps still run.
    QMenuBar* bar = frame.menuBar();
    QAction* entry = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QLatin1String(title))
            entry = a;
    ASSERT_NE(entry, nullptr) << title;
    // Clicking the centre of the entry's own rectangle sends the press through the menu bar's hit
    // testing, which triggering the QAction directly would bypass. The menu has to be visible
    // right after it, or the second click would have no target.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
    QMenu* menu = entry->menu();
    ASSERT_NE(menu, nullptr) << title;
    ASSERT_TRUE(menu->isVisible()) << title;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String(item))
            chosen = a;
    ASSERT_NE(chosen, nullptr) << item;
    ASSERT_TRUE(chosen->isEnabled()) << item;
    if (keyboard) {
        // Down is pressed until the wanted item is the active one, since separators and disabled
        // items make the number of presses hard to predict. The limit of 40 ends the search if the
        // item is never reached, and the assertion after the loop then reports it.
        for (int i = 0; i < 40 && menu->activeAction() != chosen; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), chosen) << item;
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }
}

// Fixture that answers for the user wherever a command would block. Folder browsers take their
// answer from a queue, modal dialogs from a script armed beforehand, and RunSteps feeds in the
// menu choices one at a time.
class MenuCommands : public AppFixture {
protected:
    void SetUp() override
    {
        // Each folder browser takes the next entry of folders. With the queue empty the chooser
        // returns false and leaves the folder string untouched. The start folder is recorded
        // before that decision, so refused browsers appear in startFolders too. The lambda holds
        // this, so TearDown must put the previous chooser back.
        m_prevChooser = CSelectFolder::SetChooser([this](const CSelectFolder& browser, std::string& folder) {
            startFolders.push_back(browser.GetStartFolder());
            if (folders.empty())
                return false;
            folder = folders.front();
            folders.pop_front();
            return true;
        });
        // Every modal dialog is answered by the step's script; any other is
        // a failure, and is closed.
        QObject::connect(&m_modalTimer, &QTimer::timeout, [this] {
            // Dialogs are found by polling, because the code that opened one is blocked until it
            // closes.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_answered)
                return;
            // Marked before the script runs: a dialog stays the active modal widget over several
            // ticks, and it must be answered once only.
            m_answered = modal;
            if (onModal) {
                // The script is taken out of onModal before it is called. It is thereby used once,
                // and it can itself arm onModal for a further dialog without that being
                // overwritten when it returns.
                auto script = std::move(onModal);
                onModal = nullptr;
                script(*modal);
                return;
            }
            // No script was armed, so the test fails with the dialog's class and title. Rejecting
            // it lets the blocked command return, so that the remaining steps can still run; a
            // modal widget that is not a QDialog is only reported.
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className() << " "
                          << modal->windowTitle().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        // The timer also ticks inside the nested event loop of a modal dialog, which is how a
        // dialog gets its answer while the step that opened it is still waiting.
        m_modalTimer.start(5);
    }
    void TearDown() override
    {
        // The timer and the chooser both call back into this fixture, so they are taken down
        // before the base class clears up.
        m_modalTimer.stop();
        CSelectFolder::SetChooser(m_prevChooser);
        AppFixture::TearDown();
    }

    // Runs the steps from a running event loop, as a user's clicks come:
    // each once what the step before posted has been handled, no command
    // runs, no dialog is up and the main window takes input again.
    void RunSteps(CMainFrame& frame, const std::vector<std::function<void()>>& steps)
    {
        // The steps run on a local loop. Everything the timer's lambda captures by reference lives
        // in this function, which does not return until the loop has ended.
        QEventLoop loop;
        std::size_t next = 0;
        bool settled = true;
        QTimer timer;
        // A step that never ends (a command lost with its menu) fails the
        // test instead of hanging it.
        QElapsedTimer sinceStep;
        sinceStep.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The limit is 120000 ms, two minutes since the last step returned. It is tested ahead
            // of the waiting conditions, as those return early and would otherwise hide a wait
            // that never ends. By now next has been advanced, so it is the number of the stuck
            // step counted from 1.
            if (sinceStep.elapsed() > 120000) {
                ADD_FAILURE() << "step " << next << " did not end";
                loop.quit();
                return;
            }
            // The conditions are polled every 10 ms. An open popup counts as busy as well, so a
            // menu left open by one step holds back the next.
            if (!settled || frame.IsCommandRunning() || QApplication::activeModalWidget() ||
                !frame.isEnabled() || QApplication::activePopupWidget())
                return;
            // Windows closed by the step before go now, as the loop would
            // delete them before the user's next click.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Reached only after the waiting conditions have passed, so the last step too is given
            // time to finish before the loop ends.
            if (next == steps.size()) {
                loop.quit();
                return;
            }
            // A step may open a modal dialog and so run a nested event loop. With the timer still
            // going, the following step could start in the middle of this one.
            timer.stop();
            SCOPED_TRACE("step " + std::to_string(next + 1));
            // The index is advanced before the step is called, so a step whose assertion fails is
            // not run again. The failure leaves only that step's lambda, which is why steps check
            // again for the documents they need.
            steps[next++]();
            sinceStep.restart();
            settled = false;
            // The queued call is handled after the events already posted to the main thread at the
            // same priority, so settled turns true once the step's own posted work has had its
            // turn. Setting the flag directly would let the next step overtake that work.
            QMetaObject::invokeMethod(
                &frame, [&settled] { settled = true; }, Qt::QueuedConnection);
            timer.start(10);
        });
        timer.start(10);
        loop.exec();
        // Catches a loop that ended before all steps had run, for instance because something else
        // made it quit.
        EXPECT_EQ(next, steps.size());
    }

    // The setup wizard at first start installs the navigation disk given.
    void AnswerSetupWizard(const std::string& disk)
    {
        // The disk path is copied into the script, since the script runs after this function has
        // returned. It walks through three pages: a choice, a second choice, then the source
        // folder and Finish. The active page is fetched again after every Next because the button
        // changes it.
        onModal = [disk](QWidget& modal) {
            auto* sheet = qobject_cast<CPropertySheet*>(&modal);
            ASSERT_NE(sheet, nullptr);
            sheet->GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE2)->click();
            sheet->PressButton(QWizard::NextButton);
            sheet->GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupRAIMSelPage::IDC_NR7)->click();
            sheet->PressButton(QWizard::NextButton);
            sheet->GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk);
            sheet->PressButton(QWizard::FinishButton);
        };
    }

    // Nav Database > Update Nav Database... from the disk given.
    void UpdateNavDatabaseFrom(CMDIFrameWnd& frame, const std::string& disk)
    {
        // Here the load page is the first page shown, so the source and Finish are enough. The
        // script is armed before the menu choice because the dialog may already be up before
        // Choose returns.
        onModal = [disk](QWidget& modal) {
            auto* sheet = qobject_cast<CPropertySheet*>(&modal);
            ASSERT_NE(sheet, nullptr);
            sheet->GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk);
            sheet->PressButton(QWizard::FinishButton);
        };
        Choose(frame, "&Nav Database", "Update Nav Database...");
    }

    // The example navigation database as the cycle and expiry given.
    std::string NavDisk(const std::string& name, int cycle, int expiresMonth)
    {
        // Only the cycle and the expiry month are replaced, so two disks made here describe the
        // same navigation data. The name becomes a subfolder of the test's data folder. EXPECT is
        // used because a function that returns a value cannot use the fatal ASSERT macros.
        CNavDbDescription desc;
        std::string error;
        const std::string folder = data.Path() + "/" + name + "/";
        EXPECT_TRUE(ReadNavDbDescriptionFile(MDN_SOURCE_DIR "/tools/navdbbuild/example.nav", desc, error))
            << error;
        desc.header.cycle = cycle;
        desc.header.expiresMonth = expiresMonth;
        EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
        return folder;
    }

    // The example navigation database without the lines the filter drops.
    std::string NavDiskWithout(const std::string& name, int cycle, int expiresMonth,
                               const std::function<bool(const std::string&)>& drop)
    {
        // The filter works on the description's text, before it is parsed. It is called once for
        // each line in file order, so it may keep state from one line to the next.
        std::ifstream in(MDN_SOURCE_DIR "/tools/navdbbuild/example.nav");
        std::string text, line;
        while (std::getline(in, line))
            if (!drop(line))
                text += line + "\n";
        const std::string description = data.Path() + "/" + name + ".nav";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back below.
        std::ofstream(description) << text;
        CNavDbDescription desc;
        std::string error;
        EXPECT_TRUE(ReadNavDbDescriptionFile(description, desc, error)) << error;
        desc.header.cycle = cycle;
        desc.header.expiresMonth = expiresMonth;
        const std::string folder = data.Path() + "/" + name + "/";
        EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
        return folder;
    }

    // Answers for the coming folder browsers, used up from the front. A step fills it before
    // choosing the command that asks.
    std::deque<std::string> folders;
    std::vector<std::string> startFolders;  // where the folder browser started, in turn
    // Script for the next modal dialog; it is emptied as it is used, so every expected dialog
    // needs it armed anew.
    std::function<void(QWidget&)> onModal;
    CSelectFolder::Chooser m_prevChooser;
    QTimer m_modalTimer;
    // The dialog answered last, kept only to compare addresses.
    QWidget* m_answered = nullptr;
};

// The first open company database document, or null if there is none. Steps ask for it afresh each
// time, because the commands between them close and replace documents and an earlier pointer may
// no longer be valid.
CCompanyDBDoc* Company(CMdnApp& app)
{
    const auto docs = app.GetCompanyTemplate()->GetDocuments();
    return docs.empty() ? nullptr : dynamic_cast<CCompanyDBDoc*>(docs.front());
}

// Page 0 of the document's first view, or null if the view or the page is of another type.
CRouteViewPage* RoutesPage(CCompanyDBDoc& doc)
{
    auto* view = qobject_cast<CCompDbView*>(doc.GetFirstView());
    return view ? dynamic_cast<CRouteViewPage*>(view->GetPage(0)) : nullptr;
}

// Takes one company database through being created, saved, closed, reopened, filled by an import,
// reopened under a newer cycle and replaced. Each step first checks what the previous command left
// behind, then chooses the next one.
TEST_F(MenuCommands, DocumentsAndNavigationReloadFromTheMenus)
{
    const std::string first = NavDisk("cycle 0801", 801, 1);
    const std::string next = NavDisk("cycle 0802", 802, 2);
    const std::string fleet = data.Path() + "/FLEET1";
    const std::string routes = data.Path() + "/routes.txt";
    // A title, a line of 80 dashes, a blank line and a single route, which is why the import below
    // has to bring the route count to 1.
    std::ofstream(routes) << "Company routes\n" << std::string(80, '-') << "\nN SEAPDX P Q KSEA BF KPDX\n";

    // Armed before InitInstance, because the wizard runs inside that call.
    AnswerSetupWizard(first);
    CTestMdnApp app;
    app.m_bRunWizard = true;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.m_bNavDbLoaded);
    CMainFrame& frame = *app.GetMainFrame();
    ASSERT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0801");
    // Drops the message boxes of the start, so that the comparisons below begin from an empty
    // list.
    boxes.Clear();

    // Returns the texts of the boxes shown since the last call and clears them, so each check
    // covers exactly the steps between two calls.
    const auto texts = [this] {
        std::vector<std::string> out;
        for (const auto& box : boxes.Boxes())
            out.push_back(box.text);
        boxes.Clear();
        return out;
    };
    const std::vector<std::string> none;
    RunSteps(frame,
             {
                 // FLEET1 made: a new company database saved under its name, closed.
                 [&] { Choose(frame, "&File", "New Company Database..."); },
                 [&] {
                     ASSERT_NE(Company(app), nullptr);
                     // The folder is queued before the command is chosen, as the browser asks for
                     // it while the command runs.
                     folders = {fleet};
                     Choose(frame, "&File", "Save &As...", true);
                 },
                 [&] {
                     EXPECT_TRUE(fs::exists(fleet + "/HDRUSRDB.000"));
                     Choose(frame, "&File", "&Close");
                 },
                 [&] {
                     EXPECT_EQ(Company(app), nullptr);
                     EXPECT_EQ(texts(), none);
                     // Opened again, a route imported from a text file (via the NDB BF), saved,
                     // closed.
                     folders = {fleet};
                     Choose(frame, "&File", "Open &Company Database...");
                 },
                 [&] {
                     CCompanyDBDoc* doc = Company(app);
                     ASSERT_NE(doc, nullptr);
                     CRouteViewPage* page = RoutesPage(*doc);
                     ASSERT_NE(page, nullptr);
                     onModal = [&](QWidget& modal) {
                         auto* chooser = qobject_cast<QFileDialog*>(&modal);
                         ASSERT_NE(chooser, nullptr);
                         chooser->selectFile(QString::fromStdString(routes));
                         // QFileDialog declares accept() protected, while QDialog has it public.
                         // The call through the base class still reaches the override, as the
                         // function is virtual.
                         static_cast<QDialog*>(chooser)->accept();
                     };
                     auto* import = page->GetDlgItemAs<QAbstractButton>(CRouteViewPage::IDC_IMPORT);
                     QTest::mouseClick(import, Qt::LeftButton);
                 },
                 [&] {
                     ASSERT_NE(Company(app), nullptr);
                     // The import must add the route and mark the document as changed; the next
                     // step then sees the flag cleared by Save.
                     EXPECT_EQ(Company(app)->GetRouteCount(), 1);
                     EXPECT_TRUE(Company(app)->IsModified());
                     Choose(frame, "&File", "&Save");
                 },
                 [&] {
                     ASSERT_NE(Company(app), nullptr);
                     EXPECT_FALSE(Company(app)->IsModified());
                     Choose(frame, "&File", "&Close", true);
                 },
                 // The next cycle installed and loaded while no document is open.
                 [&] {
                     EXPECT_EQ(Company(app), nullptr);
                     // The box comes from the import three steps earlier and was left in the list
                     // until now. Comparing the whole list also shows that Save and Close raised
                     // no box of their own.
                     EXPECT_EQ(texts(), std::vector<std::string>{
                                            "1 route added. Verify each route is complete; check for GAPs."});
                     UpdateNavDatabaseFrom(frame, next);
                 },
                 [&] {
                     EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0802");
                     EXPECT_EQ(texts(), none);
                     folders = {fleet};
                     Choose(frame, "&File", "Open &Company Database...", true);
                 },
                 [&] {
                     // The database was saved under cycle 0801 and 0802 is loaded now, so opening
                     // it must give this one message. The route count of 1 shows that the imported
                     // route was really written to disk.
                     EXPECT_EQ(texts(), std::vector<std::string>{
                                            "The selected database was created with older Nav Database"});
                     ASSERT_NE(Company(app), nullptr);
                     EXPECT_EQ(Company(app)->GetRouteCount(), 1);
                     // Replaced by a new one (its changes dropped), then a pilot database beside it.
                     boxes.Answer(IDNO);
                     // The answer IDNO is set beforehand because the question comes up while this
                     // command runs.
                     Choose(frame, "&File", "New Company Database...");
                 },
                 [&] {
                     // Exactly one box is expected, the question answered with IDNO. The route
                     // count falling from 1 to 0 shows that a new document has taken the old one's
                     // place.
                     ASSERT_EQ(texts().size(), 1u);
                     ASSERT_NE(Company(app), nullptr);
                     EXPECT_EQ(Company(app)->GetRouteCount(), 0);
                     Choose(frame, "&File", "New Pilot Database...", true);
                 },
                 [&] {
                     EXPECT_NE(GetPilotDocument(), nullptr);
                     // Import asks for the source before it closes the company database.
                     onModal = [](QWidget& modal) {
                         auto* dialog = qobject_cast<QDialog*>(&modal);
                         ASSERT_NE(dialog, nullptr);
                         dialog->reject();
                     };
                     Choose(frame, "&File", "&Import Company Database...");
                 },
                 [&] {
                     // Cancelled at its source, it leaves both sets open.
                     EXPECT_NE(Company(app), nullptr);
                     EXPECT_NE(GetPilotDocument(), nullptr);
                     // Two documents are open, and Close acts on one of them. The next step
                     // expects the pilot database to be gone and the company database still there,
                     // then closes that with the same command.
                     Choose(frame, "&File", "&Close");
                 },
                 [&] {
                     EXPECT_EQ(GetPilotDocument(), nullptr);
                     EXPECT_NE(Company(app), nullptr);
                     Choose(frame, "&File", "&Close");
                 },
                 [&] {
                     EXPECT_EQ(Company(app), nullptr);
                     EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
                     Choose(frame, "&File", "E&xit", true);
                 },
             });
    // The list was last emptied after the company database was replaced, so this covers the pilot
    // database, the cancelled import, both closes and the exit.
    EXPECT_EQ(texts(), none);
    app.ExitInstance();
}

// A company route with a SID, saved against one cycle and opened after the
// next cycle, which no longer has the SID's airport, was installed: the route
// editor names the airport that left the cycle.
TEST_F(MenuCommands, SidWhoseAirportLeftTheCycleNamesTheAirport)
{
    const std::string first = NavDisk("cycle 0801", 801, 1);
    bool inSeattleSid = false;
    const std::string next = NavDiskWithout("cycle 0802", 802, 2, [&](const std::string& line) {
        // A line that begins a sid, star, approach or region section decides whether the lines
        // after it are dropped. "sid KSEA" switches dropping on, and it stays on over the lines
        // that follow until the next such heading, for example a star line, switches it off.
        if (line.rfind("sid ", 0) == 0 || line.rfind("star ", 0) == 0 || line.rfind("approach ", 0) == 0 ||
            line.rfind("region ", 0) == 0)
            inSeattleSid = line == "sid KSEA";
        // Airport and runway lines are dropped one by one, whatever section came before. The blank
        // after KSEA keeps a longer identifier with the same beginning from matching.
        return inSeattleSid || line.rfind("airport KSEA ", 0) == 0 || line.rfind("runway KSEA ", 0) == 0;
    });
    const std::string fleet = data.Path() + "/FLEET1";

    AnswerSetupWizard(first);
    CTestMdnApp app;
    app.m_bRunWizard = true;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.m_bNavDbLoaded);
    CMainFrame& frame = *app.GetMainFrame();
    boxes.Clear();

    const auto texts = [this] {
        std::vector<std::string> out;
        for (const auto& box : boxes.Boxes())
            out.push_back(box.text);
        boxes.Clear();
        return out;
    };
    // The information texts of every row of the route editor.
    std::vector<std::string> infos;
    std::string reportInfo;
    // Reads the editor as a user would, selecting row after row and noting the information text
    // shown for each, then closes it with reject. It is copied into onModal whenever it is armed,
    // so it can serve several openings.
    const auto readEditor = [&](QWidget& modal) {
        auto* dlg = dynamic_cast<CRouteDlg*>(&modal);
        ASSERT_NE(dlg, nullptr);
        const int rows = dlg->GetDlgItemAs<CRteListCtrl>(CRouteDlg::IDC_LIST)->GetItemCount();
        for (int r = 0; r < rows; ++r) {
            dlg->SelectRow(r);
            infos.push_back(dlg->GetDlgItemText(CRouteDlg::IDC_INFO));
        }
        static_cast<QDialog*>(dlg)->reject();
    };
    const auto editFirstRoute = [&] {
        CRouteViewPage* page = RoutesPage(*Company(app));
        ASSERT_NE(page, nullptr);
        auto* list = page->GetDlgItemAs<QTreeWidget>(CRouteViewPage::IDC_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setSelected(true);
        // Cleared so that sidInfo cannot find a text left over from an earlier opening of the
        // editor.
        infos.clear();
        onModal = readEditor;
        QTest::mouseClick(page->GetDlgItemAs<QAbstractButton>(CRouteViewPage::IDC_EDIT), Qt::LeftButton);
    };
    const std::string sidText =
        "ID: SUMMA\nReference Airport Unavailable - SID will be purged\nRunway: 16L\n"
        "Enroute Transition: OLM";
    // Picks the text of the SID's row out of those collected. If several rows match, the last one
    // wins; if none does, the result is empty and the comparisons fail.
    const auto sidInfo = [&] {
        std::string found;
        for (const std::string& info : infos)
            if (info.find("SUMMA") != std::string::npos || info.find("Will be purged") != std::string::npos)
                found = info;
        return found;
    };
    RunSteps(frame,
             {
                 [&] { Choose(frame, "&File", "New Company Database..."); },
                 [&] {
                     CCompanyDBDoc* doc = Company(app);
                     ASSERT_NE(doc, nullptr);
                     CRouteFileSet resolver(CUserDBSet::GetAppNavSet(), false, 2);
                     std::string error;
                     // The route leaves KSEA by the SID SUMMA from runway 16L with the transition
                     // OLM and goes on to KPDX. These same three parts, SUMMA, 16L and OLM, have
                     // to reappear in sidText after KSEA has left the cycle.
                     auto route = BuildRoute("SEAPDX", "KSEA SID:SUMMA/16L/OLM OLM KPDX", resolver, error);
                     ASSERT_NE(route, nullptr) << error;
                     ASSERT_GE(doc->AddRoute(*route), 0);
                     // The route was added straight to the document, so the page has to rebuild
                     // its list before the editor can be opened from it; editFirstRoute insists on
                     // exactly one row.
                     RoutesPage(*doc)->RefreshRouteList();
                     folders = {fleet};
                     Choose(frame, "&File", "Save &As...", true);
                 },
                 [&] {
                     EXPECT_TRUE(fs::exists(fleet + "/HDRUSRDB.000"));
                     // A new company database is saved first into Company/ in the root folder.
                     ASSERT_FALSE(startFolders.empty());
                     // Both paths are normalised as text, so a difference in separators or dot
                     // components does not count as a different folder.
                     EXPECT_EQ(fs::path(startFolders.back()).lexically_normal(),
                               fs::path(root + "Company").lexically_normal());
                     editFirstRoute();
                 },
                 [&] {
                     // With KSEA still in cycle 0801 the SID's row has its ordinary text. This is
                     // the counterpart to the text expected after the update.
                     EXPECT_NE(sidInfo().find("SID: SUMMA"), std::string::npos) << sidInfo();
                     Choose(frame, "&File", "&Close");
                 },
                 [&] {
                     EXPECT_EQ(Company(app), nullptr);
                     // An option changed in this run (as Flight Options does) outlives the update.
                     app.pGetUserCfg()->m_nFlightSpeed = 250;
                     UpdateNavDatabaseFrom(frame, next);
                 },
                 [&] {
                     EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0802");
                     EXPECT_EQ(app.pGetUserCfg()->m_nFlightSpeed, 250);
                     // Called only to discard the boxes so far, so that the next step compares
                     // just those raised by opening the database.
                     texts();
                     folders = {fleet};
                     startFolders.clear();
                     // The check against the new cycle reports the airport and the SID; the
                     // SID's row opens the route editor.
                     onModal = [&](QWidget& modal) {
                         auto* report = dynamic_cast<CJepUpdateDlg*>(&modal);
                         ASSERT_NE(report, nullptr);
                         std::vector<std::string> rows;
                         int sidRow = -1;
                         for (int i = 0; i < report->List()->topLevelItemCount(); ++i) {
                             QTreeWidgetItem* item = report->List()->topLevelItem(i);
                             // Columns 1 to 3 are joined with blanks, so the SID's row reads "SID
                             // SUMMA is no longer available".
                             rows.push_back(item->text(1).toStdString() + " " + item->text(2).toStdString() +
                                            " " + item->text(3).toStdString());
                             if (item->text(1) == QLatin1String("SID"))
                                 sidRow = i;
                         }
                         EXPECT_EQ(rows,
                                   (std::vector<std::string>{"Orig. Airport KSEA is no longer available",
                                                             "SID SUMMA is no longer available"}));
                         ASSERT_GE(sidRow, 0);
                         report->SelectRows({sidRow});
                         infos.clear();
                         // Edit runs from the dialog's own loop. The editor opens on the
                         // departure dialog for a SID's row.
                         QTimer::singleShot(0, report, [&, report] {
                             // OnEdit blocks until the editor closes. Called directly, it would do
                             // so inside the timeout handler of m_modalTimer, and Qt does not fire
                             // a timer again while its handler is still running, so the editor
                             // would get no answer. The report pointer is captured by value
                             // because it is a local of the script, which has returned by then.
                             bool departShown = false;
                             std::function<void(QWidget&)> editorOrDepart = [&](QWidget& w) {
                                 if (dynamic_cast<CRouteDepartDlg*>(&w)) {
                                     departShown = true;
                                     // The editor is still waiting beneath the departure dialog.
                                     // The script arms itself again before rejecting, so that the
                                     // editor, once it is the active dialog, is read by the other
                                     // branch.
                                     onModal = editorOrDepart;
                                     static_cast<QDialog&>(w).reject();
                                 } else {
                                     readEditor(w);
                                 }
                             };
                             onModal = editorOrDepart;
                             report->OnEdit();
                             // OnEdit has returned, so both dialogs are closed and infos is
                             // filled. The text is kept in reportInfo because the next step opens
                             // the editor again and clears infos.
                             EXPECT_TRUE(departShown);
                             reportInfo = sidInfo();
                             // Closes the report, which lets the Open command waiting on it go on.
                             QTest::mouseClick(report->GetDlgItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
                         });
                     };
                     Choose(frame, "&File", "Open &Company Database...");
                 },
                 [&] {
                     EXPECT_EQ(texts(), std::vector<std::string>{
                                            "The selected database was created with older Nav Database"});
                     ASSERT_NE(Company(app), nullptr);
                     editFirstRoute();
                 },
                 [&] {
                     // The editor has to show the same text whether it was opened from the report
                     // or, as in the previous step, from the routes page.
                     EXPECT_EQ(reportInfo, sidText);
                     // Opening starts where the database was saved last.
                     EXPECT_EQ(startFolders, std::vector<std::string>{fleet});
                     EXPECT_EQ(sidInfo(), sidText);
                     // No new cycle while the window is open: the command is greyed out.
                     bool found = false;
                     frame.UpdateCommandUI();
                     for (QAction* menu : frame.menuBar()->actions())
                         if (menu->text() == QLatin1String("&Nav Database") && menu->menu())
                             for (QAction* a : menu->menu()->actions())
                                 if (a->text() == QLatin1String("&Update Nav Database...")) {
                                     found = true;
                                     EXPECT_FALSE(a->isEnabled());
                                 }
                     // Without this check, a loop that matched no item would pass without having
                     // tested anything.
                     EXPECT_TRUE(found);
                     boxes.Answer(IDNO);
                     Choose(frame, "&File", "&Close");
                 },
                 [&] {
                     texts();
                     Choose(frame, "&File", "E&xit", true);
                 },
             });
    app.ExitInstance();
}

}  // namespace
