#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

#include "../gps/AlmanacBuilder.h"
#include "app/DesktopHandler.h"
#include "app/MainFrame.h"
#include "app/MdnApp.h"
#include "gps/Almanac.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/gps/SatBlackballDlg.h"

namespace {

// Takes the URLs the desktop would open.
class CUrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(ProblemReport, LinkIsPercentEncoded)
{
    EXPECT_EQ(
        CMdnApp::BuildProblemReportLink(4, nullptr),
        "mailto:support@meridane.example?subject=MDN%2025.8%20BUG%20Report&body=FMS%20QDL%3A%20610%2F710-"
        "611%2F711%20Navdata%3A%0ASteps%20to%20replicate%20error%3A");
    // An unknown system type names none.
    EXPECT_EQ(
        CMdnApp::BuildProblemReportLink(9, nullptr),
        "mailto:support@meridane.example?subject=MDN%2025.8%20BUG%20Report&body=%20Navdata%3A%0ASteps%20to%"
        "20replicate%20error%3A");
}

// A desktop of the test's own: its XDG folders, no desktop session, no
// BROWSER; with a handler, one program is set up for web and mail links.
class CTestDesktop {
public:
    // gated: answers "none" once Answer() is called, never before.
    enum Kind { withHandler, withoutHandler, cannotAsk, slowWithoutHandler, gated };
    explicit CTestDesktop(Kind kind)
    {
        if (kind == withHandler) {
            std::filesystem::create_directories(m_dir.File("applications"));
            std::ofstream(m_dir.File("applications/links.desktop"))
                << "[Desktop Entry]\nType=Application\nName=Links\nExec=true %u\n"
                   "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/"
                   "html;\n";
            std::ofstream(m_dir.File("mimeapps.list"))
                << "[Default Applications]\nx-scheme-handler/http=links.desktop\n"
                   "x-scheme-handler/https=links.desktop\nx-scheme-handler/mailto=links.desktop\n"
                   "text/html=links.desktop\n";
        }
        // No program can be asked: the desktop is left to try.
        if (kind == cannotAsk)
            m_path = std::make_unique<CScopedEnv>("PATH", m_dir.File("bin"));
        // One that answers "none" after longer than any wait of a few
        // seconds would allow.
        if (kind == slowWithoutHandler || kind == gated) {
            std::filesystem::create_directories(m_dir.File("bin"));
            WriteProgram(m_dir.File("bin/xdg-mime"), kind == gated ? "echo $$ > '" + m_dir.File("pid") +
                                                                         "'\nwhile [ ! -e '" + GateFile() +
                                                                         "' ]; do sleep 0.05; done\nexit 1\n"
                                                                   : std::string("sleep 4\n"));
            const char* path = std::getenv("PATH");
            m_path = std::make_unique<CScopedEnv>("PATH", m_dir.File("bin") + ":" + (path ? path : ""));
        }
    }

    // A gated desktop's xdg-mime answers now.
    void Answer() { std::ofstream(GateFile()) << ""; }
    // Its process id once it has started (0 before).
    int QueryPid() const
    {
        int pid = 0;
        std::ifstream(m_dir.File("pid")) >> pid;
        return pid;
    }

    // A shell script that can run.
    static void WriteProgram(const std::string& path, const std::string& body)
    {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

private:
    std::string GateFile() const { return m_dir.File("answer"); }

    CTempDir m_dir;
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.Path()};
    CScopedEnv m_configDirs{"XDG_CONFIG_DIRS", m_dir.Path()};
    CScopedEnv m_data{"XDG_DATA_HOME", m_dir.Path()};
    CScopedEnv m_dataDirs{"XDG_DATA_DIRS", m_dir.Path()};
    CScopedEnv m_current{"XDG_CURRENT_DESKTOP", ""};
    CScopedEnv m_session{"DESKTOP_SESSION", ""};
    CScopedEnv m_kde{"KDE_FULL_SESSION", ""};
    CScopedEnv m_gnome{"GNOME_DESKTOP_SESSION_ID", ""};
    CScopedEnv m_browser{"BROWSER", ""};
    std::unique_ptr<CScopedEnv> m_path;
};

// Takes the links in place of the desktop while alive.
class CScopedUrlSink {
public:
    CScopedUrlSink()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "Open");
    }
    ~CScopedUrlSink()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    CUrlSink sink;

private:
    static constexpr const char* kSchemes[] = {"http", "https", "file", "mailto"};
};

// Lets the open questions to the desktop end and their answers run.
void AwaitDesktop()
{
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenDesktopQuestions() == 0; }, 120000));
    QCoreApplication::processEvents();
}

TEST(AlmanacDownload, OnlyWebAddressesAreOpened)
{
    CScopedUrlSink links;
    CTestDesktop desktop(CTestDesktop::withHandler);
    struct Case {
        const char* site;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/almanac", true},
        {"http://example.org/a b", true},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"", false},
    };
    CMdnApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        CScriptedMessageBox boxes;
        links.sink.urls.clear();
        app.pGetUserCfg()->m_strGpsSite = c.site;
        app.OnDownloadAlmanac();
        AwaitDesktop();
        EXPECT_EQ(links.sink.urls.size(), c.opened ? 1u : 0u);
        ASSERT_EQ(boxes.Boxes().size(), c.opened ? 0u : 1u);
        if (!c.opened) {
            EXPECT_EQ(boxes.Boxes()[0].text, std::string("Unable to open GPS Download Site") +
                                                 (*c.site ? std::string("\n") + c.site : std::string()));
        }
    }
}

// A desktop without a program for the link: the launcher would start and
// fail out of sight, so the program says it cannot open the link and names
// the address.
TEST(DesktopLinks, WithoutAHandlerTheMessageNamesTheAddress)
{
    const std::string site = "https://example.org/almanac";
    const std::string mailFailure =
        std::string("Unable to launch email program. Send report to support@meridane.example");
    struct Case {
        const char* name;
        CTestDesktop::Kind desktop;
        bool opened;
    };
    const Case cases[] = {
        {"a handler", CTestDesktop::withHandler, true},
        {"no handler", CTestDesktop::withoutHandler, false},
        {"nothing to ask", CTestDesktop::cannotAsk, true},
    };
    CMdnApp app;
    app.pGetUserCfg()->m_strGpsSite = site;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedUrlSink links;
        CTestDesktop desktop(c.desktop);
        CScriptedMessageBox boxes;
        app.OnDownloadAlmanac();
        AwaitDesktop();
        app.OnReportBug();
        AwaitDesktop();
        // The answers that nothing opened warn, as the manual's does.
        std::vector<std::pair<std::string, unsigned>> texts;
        for (const auto& box : boxes.Boxes())
            texts.emplace_back(box.text, box.flags);
        std::vector<std::pair<std::string, unsigned>> expected;
        if (!c.opened)
            expected.emplace_back("Unable to open GPS Download Site\n" + site,
                                  unsigned{MB_OK | MB_ICONWARNING});
        expected.emplace_back("Please be detailed. You may include suggestions and any other feedback.",
                              unsigned{MB_OK});
        if (!c.opened)
            expected.emplace_back(mailFailure, unsigned{MB_OK | MB_ICONWARNING});
        EXPECT_EQ(texts, expected);
        ASSERT_EQ(links.sink.urls.size(), c.opened ? 2u : 0u);
        if (c.opened) {
            EXPECT_EQ(links.sink.urls[0].toString().toStdString(), site);
            EXPECT_EQ(links.sink.urls[1].scheme().toStdString(), "mailto");
        }
    }
}

// An xdg-mime that takes its time still decides: no handler, so the
// message, however busy the machine.
TEST(DesktopLinks, ASlowAnswerIsWaitedFor)
{
    const std::string site = "https://example.org/almanac";
    CMdnApp app;
    app.pGetUserCfg()->m_strGpsSite = site;
    CScopedUrlSink links;
    CTestDesktop desktop(CTestDesktop::slowWithoutHandler);
    CScriptedMessageBox boxes;
    app.OnDownloadAlmanac();
    AwaitDesktop();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open GPS Download Site\n" + site);
    EXPECT_TRUE(links.sink.urls.empty());
}

// Asking a slow desktop holds nothing: the window goes on taking events,
// its status bar says what the program waits for and the cursor shows it
// busy; the answer comes once, after, as a command of the window.
TEST(DesktopLinks, TheWindowIsNotHeldWhileTheDesktopAnswers)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetMessageText("Saved to /data/Company");
    CTestDesktop desktop(CTestDesktop::gated);
    const std::string waiting = "Asking the desktop for a web browser...";
    std::vector<bool> answers;
    bool asCommand = false;
    const auto answer = [&](bool has) {
        answers.push_back(has);
        asCommand = frame.IsCommandRunning();
    };
    AskDesktopCanOpenLink(&frame, "https", waiting, answer);
    AskDesktopCanOpenLink(&frame, "https", waiting, answer);  // chosen again meanwhile
    EXPECT_EQ(OpenDesktopQuestions(), 1);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && desktop.QueryPid() != 0; }, 120000));
    EXPECT_EQ(OpenDesktopQuestions(), 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(frame.GetMessageText(), waiting);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    desktop.Answer();
    AwaitDesktop();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(asCommand);
    EXPECT_EQ(frame.GetMessageText(), "Saved to /data/Company");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Help asks the desktop for a program for HTML files the same way: the
// manual opens, or the message names it, once the desktop has answered.
TEST(DesktopLinks, HelpOpensTheManualOnceTheDesktopAnswers)
{
    CTempDir root;
    const std::string manual = root.File(CMainFrame::kManualName);
    std::ofstream(manual) << "<p>";
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    for (const auto kind : {CTestDesktop::withHandler, CTestDesktop::withoutHandler}) {
        const bool handler = kind == CTestDesktop::withHandler;
        SCOPED_TRACE(handler ? "a handler" : "no handler");
        CScopedUrlSink links;
        CTestDesktop desktop(kind);
        CScriptedMessageBox boxes;
        EXPECT_TRUE(CMainFrame::StartHelpViewer(root.Path(), &frame));
        EXPECT_TRUE(links.sink.urls.empty());
        AwaitDesktop();
        ASSERT_EQ(links.sink.urls.size(), handler ? 1u : 0u);
        ASSERT_EQ(boxes.Boxes().size(), handler ? 0u : 1u);
        if (handler) {
            EXPECT_EQ(links.sink.urls[0].toLocalFile().toStdString(), manual);
        } else {
            EXPECT_EQ(boxes.Boxes()[0].text,
                      "The user's manual could not be opened: no program to show HTML files is set up on "
                      "this desktop.\nOpen the file yourself: " +
                          manual);
        }
    }
}

// A question that never ends: given up as hung (after a minute; here
// sooner) with "no handler", its process ended; one whose window closes
// first ends with it, unanswered.
TEST(DesktopLinks, QuestionsThatDoNotEnd)
{
    std::vector<bool> answers;
    const auto answer = [&](bool has) { answers.push_back(has); };
    {
        CTestDesktop desktop(CTestDesktop::gated);
        const int minute = g_desktopHungMs;
        g_desktopHungMs = 1000;
        AskDesktopHandler(nullptr, "text/html", "Asking the desktop for a program for HTML files...", answer);
        AwaitDesktop();
        g_desktopHungMs = minute;
        EXPECT_EQ(answers, std::vector<bool>{false});
        // Killed, unless a loaded machine had not even started it by then.
        if (const int pid = desktop.QueryPid()) {
            EXPECT_TRUE(QTest::qWaitFor([pid] { return kill(pid, 0) != 0; }, 120000));
        }
    }
    answers.clear();
    {
        CTestDesktop desktop(CTestDesktop::gated);
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
        AskDesktopCanOpenLink(frame.get(), "mailto", "Asking the desktop for an email program...", answer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.QueryPid() != 0; }, 120000));
        const int pid = desktop.QueryPid();
        frame.reset();
        EXPECT_EQ(OpenDesktopQuestions(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(QTest::qWaitFor([pid] { return kill(pid, 0) != 0; }, 120000));
    }
}

// BROWSER counts as a way to open web links only when a program it names
// can run; xdg-open itself opens only what a handler would.
TEST(DesktopLinks, ABrowserCountsOnlyWhenItCanRun)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.File("bin"));
    const std::string browser = dir.File("bin/mybrowser");
    CTestDesktop::WriteProgram(browser, "exit 0\n");
    const std::string plain = dir.File("bin/notrunnable");
    std::ofstream(plain) << "#!/bin/sh\n";
    std::filesystem::permissions(plain,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const char* path = std::getenv("PATH");
    CScopedEnv searched("PATH", dir.File("bin") + ":" + (path ? path : ""));
    struct Case {
        std::string browser;
        bool runs;
    };
    const Case cases[] = {
        {"", false},
        {":", false},
        {"/nonexistent/browser", false},
        {"nonexistent-browser-program", false},
        {"xdg-open", false},
        {"xdg-open %s", false},
        {plain, false},
        {"notrunnable", false},
        {dir.File("bin"), false},  // a folder
        {"bin/mybrowser", false},  // relative to no folder in particular
        {browser, true},
        {browser + " --new-window %s", true},
        {"mybrowser", true},
        {"/nonexistent/browser:xdg-open:mybrowser %s", true},
        {" mybrowser ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCanRun(c.browser), c.runs) << c.browser;

    // Through the almanac download, on a desktop without a handler.
    const std::string site = "https://example.org/almanac";
    CMdnApp app;
    app.pGetUserCfg()->m_strGpsSite = site;
    for (const Case& c :
         {Case{"/nonexistent/browser", false}, Case{"xdg-open", false}, Case{browser, true}}) {
        SCOPED_TRACE(c.browser);
        CScopedUrlSink links;
        CTestDesktop desktop(CTestDesktop::withoutHandler);
        CScopedEnv named("BROWSER", c.browser);
        CScriptedMessageBox boxes;
        app.OnDownloadAlmanac();
        AwaitDesktop();
        EXPECT_EQ(links.sink.urls.size(), c.runs ? 1u : 0u);
        ASSERT_EQ(boxes.Boxes().size(), c.runs ? 0u : 1u);
        if (!c.runs) {
            EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open GPS Download Site\n" + site);
        }
    }
}

// The almanac download page as a browser saves it as text.
const char* const kWebPage =
    "GPS Almanacs\n"
    "Navigation Center - GPS almanac downloads\n"
    "The current almanac is week 391 (YUMA and SEM formats).\n"
    "Download almanac\n";

// A file that does not load is named for what it is, and the almanac
// loaded before stays, with its date, its file name and the exclusions.
TEST(AlmanacSelection, AFileThatDoesNotLoadKeepsTheAlmanac)
{
    CTempDir dir;
    CScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    const std::string good = dir.File("week38.alm");
    std::ofstream(good) << YumaText(GpsConstellation(24));
    const std::string other = dir.File("week39.alm");
    std::ofstream(other) << YumaText(GpsConstellation(30, 39));
    std::vector<YumaSatellite> badId = GpsConstellation(3);
    badId[2].Set(YumaSatellite::kId, "33");
    std::vector<YumaSatellite> unhealthy = GpsConstellation(1);
    unhealthy[0].health = 63;
    const struct {
        const char* name;
        std::string text;  // written to the file; none: the file does not exist
        bool exists;
        std::string message;
    } cases[] = {
        {"a text file", "Shopping list\nbread, milk\n", true, "Error in format of Gps or Glonass Almanac"},
        {"an empty file", "", true, "Error in format of Gps or Glonass Almanac"},
        {"a missing file", "", false,
         "The file could not be opened.  It doesn't exist, or you don't have permission to read it."},
        {"a bad entry", YumaText(badId), true,
         "The file could not be opened.  It contains an invalid ID entry. in GPS PRN - 2"},
        {"no healthy satellite", YumaText(unhealthy), true, "The almanac file holds no healthy satellite."},
        // The download site's page saved as the almanac.
        {"a web page", kWebPage, true, "Error in format of Gps or Glonass Almanac"},
    };
    CMdnApp app;
    ASSERT_EQ(app.ReadSelectedAlmanac(good), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("chosen.txt");
        std::filesystem::remove(file);
        if (c.exists)
            std::ofstream(file) << c.text;
        app.pGetUserCfg()->m_SatBlackball.SetAll(1);
        CScriptedMessageBox boxes;
        EXPECT_EQ(app.ReadSelectedAlmanac(file), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message + "\nThe almanac in use is kept.");
        CAlmanac* almanac = nullptr;
        EXPECT_TRUE(app.bGetAlmanac(almanac));
        ASSERT_EQ(almanac, app.pGetAlmanac());
        EXPECT_TRUE(almanac->IsLoaded());
        EXPECT_EQ(almanac->GetSatelliteCount(), 24);
        EXPECT_EQ(almanac->GetFileName(), good);
        EXPECT_EQ(app.pGetUserCfg()->GetAlmanacFileName(), good);
        EXPECT_EQ(app.pGetUserCfg()->m_SatBlackball.GetMask(), 0xFFFFFFFFu);
    }
    // With none in use, nothing is said to be kept.
    {
        CMdnApp fresh;
        const std::string file = dir.File("page.txt");
        std::ofstream(file) << kWebPage;
        CScriptedMessageBox boxes;
        EXPECT_EQ(fresh.ReadSelectedAlmanac(file), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Error in format of Gps or Glonass Almanac");
        EXPECT_FALSE(fresh.pGetAlmanac()->IsLoaded());
    }
    // A new almanac that reads takes the place of the old, in the same object.
    CAlmanac* before = app.pGetAlmanac();
    CScriptedMessageBox boxes;
    EXPECT_EQ(app.ReadSelectedAlmanac(other), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(app.pGetAlmanac(), before);
    EXPECT_EQ(before->GetSatelliteCount(), 30);
    EXPECT_EQ(app.pGetUserCfg()->GetAlmanacFileName(), other);
    EXPECT_EQ(app.pGetUserCfg()->m_SatBlackball.GetMask(), 0u);
}

// Exclude Satellites lists the almanac's satellites: without an almanac it
// asks for one, as a prediction does, and opens only once one is loaded.
TEST(ExcludeSatellites, WithoutAnAlmanacAsksForOne)
{
    CTempDir dir;
    CScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    const std::string good = dir.File("week38.alm");
    std::ofstream(good) << YumaText(GpsConstellation(24));
    struct Case {
        const char* name;
        bool loaded;
        int answer;
        int rows;      // of the dialog; -1: it does not open
        int choosers;  // almanac file dialogs shown
    };
    const Case cases[] = {
        {"loaded", true, 0, 24, 0},
        {"No", false, IDNO, -1, 0},
        {"Yes, then Cancel in the file dialog", false, IDYES, -1, 1},
    };
    const std::string question = "No GPS Almanac loaded!\nWould you like to select one?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMdnApp app;
        if (c.loaded) {
            ASSERT_EQ(app.pGetAlmanac()->ReadFile(good) & 0xFFFF, 0u);
        }
        CScriptedMessageBox boxes;
        if (c.answer)
            boxes.Answer(c.answer);
        bool dialogBehind = false;
        boxes.OnShow([&](const CScriptedMessageBox::Box&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                dialogBehind = dialogBehind || (w->isVisible() && qobject_cast<CSatBlackballDlg*>(w));
        });
        int rows = -1;
        int choosers = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The dialog on screen, whether or not it is active yet.
            QWidget* modal = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && (qobject_cast<QFileDialog*>(w) || qobject_cast<CSatBlackballDlg*>(w)))
                    modal = w;
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                ++choosers;
                chooser->reject();
            } else if (auto* exclude = qobject_cast<CSatBlackballDlg*>(modal)) {
                rows = exclude->GetRowCount();
                exclude->EndDialog(IDCANCEL);
            }
        });
        answer.start(10);
        app.OnSatellitesExclude();
        answer.stop();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(choosers, c.choosers);
        EXPECT_FALSE(dialogBehind);
        if (c.loaded) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, question);
            EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_YESNO | MB_ICONQUESTION});
        }
    }
}

}  // namespace

#include "AppCommandsTest.moc"
