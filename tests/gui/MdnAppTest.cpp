/*
 * Runs the application object through start-up, commands and exit with Qt widgets, and checks
 * windows, captured message boxes, logs and the settings file. A typical fixture test stores
 * settings through a short-lived store, constructs CTestMdnApp, calls InitInstance, acts through
 * the main frame, then calls OnExit, Pump and ExitInstance in that order, because the exit is
 * requested first, the window goes while events are handled, and the settings are written last.
 * The fixture's root, settingsPath, data and boxes are shared by the helpers and loops, so tests
 * that run several cases reset what the previous case left. Modal dialogs are driven from zero
 * timers that fire inside the dialog's own event loop. The WindowPlacement tests at the end need
 * no application and check plain rectangle arithmetic.
 */
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AppFixture.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/Splash.h"
#include "app/WmCloseFilter.h"
#include "gps/Almanac.h"
#include "gps/AlmanacBuilder.h"
#include "gps/GpsRptData.h"
#include "platform/qt/Document.h"
#include "platform/qt/MultiDocTemplate.h"
#include "platform/qt/WindowPlacement.h"
#include "settings/UserCfg.h"
#include "support/PipeRescuer.h"
#include "ui/gps/GpsFileDialog.h"

namespace {
// The help names the log folder under the root folder.
std::string Help(const std::string& root)
{
    // The text is compared as a whole, so the leading blank, the blanks before the line breaks and
    // the final blank all count. The root must end in a slash, since the folder name is appended
    // directly.
    return " Arguments for MDN will be natural number(non zero). \n"
           " 1-5 will write an error log file to " +
           root +
           "MDNErr/. \n If there's no such folder, \n"
           " it'll make one for you.\n"
           "The name of log file will be the time when MDN runs. ";
}
const std::string kInvalid = " Invalid Arguments! \n _H or _h for help\n";
const std::string kResume = "The setup wizard was not successfully completed - Would you like to resume?";

// Marks the setup wizard completed so that start-up asks nothing.
void SetupCompleted(CSettingsStore& s)
{
    // SetupWizardStates shows 8 still asking to resume and 9 starting silently, so 9 is the
    // smallest tested value that keeps both the wizard and its question out of a test.
    s.WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
}

// A document that records what it was asked.
class CTestDocument : public CDocument {
public:
    // The log is borrowed, not owned. It must stay valid for as long as the document can still be
    // asked, saved or closed.
    explicit CTestDocument(std::vector<std::string>* log) : m_log(log) {}
    // The entry is made before the base class runs, so a save that follows from the answer is
    // logged after its question: "ask Doc41", then "save Doc41".
    bool SaveModified() override
    {
        m_log->push_back("ask " + GetTitle());
        return CDocument::SaveModified();
    }
    // Writes no file. Clearing the modified flag and returning true stands for a successful save,
    // which lets the Yes answer go on to the close without a file dialog.
    bool DoFileSave() override
    {
        m_log->push_back("save " + GetTitle());
        SetModifiedFlag(false);
        return true;
    }
    // Title and entry are taken before the base call, so nothing here touches the document once
    // the base class has closed it.
    void OnCloseDocument() override
    {
        m_log->push_back("close " + GetTitle());
        CDocument::OnCloseDocument();
    }

private:
    std::vector<std::string>* m_log;
};

// The middle part of the newline-separated string becomes the document title, so id 41 yields
// "Doc41" and the log entries tell the templates apart. The factory captures the log pointer by
// value, so it stays usable after this function returns, provided the vector itself lives on.
std::unique_ptr<CMultiDocTemplate> TestTemplate(unsigned id, std::vector<std::string>* log)
{
    return std::make_unique<CMultiDocTemplate>(
        id, "\nDoc" + std::to_string(id) + "\n", [log] { return std::make_unique<CTestDocument>(log); },
        [](CDocument&) { return new QLabel("view"); });
}
}  // namespace

TEST_F(AppFixture, StartsToAnEnabledMainFrameAndWritesTheSettingsAtExit)
{
    // The later check that nothing is written before ExitInstance proves something only if no
    // settings file exists at the start.
    ASSERT_FALSE(std::filesystem::exists(settingsPath));
    CTestMdnApp app;
    EXPECT_TRUE(app.m_bClockOk);
    EXPECT_EQ(QCoreApplication::applicationName(), "Meridane 25");  // message box captions
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(GetSplash(), nullptr);
    // No navigation database: the type, two blanks and the empty region names.
    EXPECT_EQ(frame->windowTitle().toStdString(), "Meridane 25.8 (FMS QDL 412/512, 413/513)");
    // With no stored Program Mode the type is 3 and the caption lists the matching units; the next
    // test stores 1 and gets another caption.
    EXPECT_EQ(app.m_nSystemType, 3);
    EXPECT_TRUE(app.SettingsLoaded());
    EXPECT_EQ(app.GetRootPath(), root);
    // No stored rectangle: a place and size that suit the screen.
    EXPECT_EQ(frame->pos(), FirstPlace().topLeft());
    EXPECT_EQ(frame->size(), FirstPlace().size());
    // A first run starts the setup wizard once the splash is gone.
    EXPECT_EQ(app.m_nWizardRuns, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(root + "MDNErr"));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_APP_EXIT));

    // Changed in memory only. The value has to reach the file through ExitInstance, as do the
    // window's new position and size.
    app.pGetUserCfg()->m_nFlightSpeed = 321;
    frame->move(40, 60);
    frame->resize(500, 300);
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_EXIT));
    // The exit is already flagged when the command returns; the window is checked after the
    // pending events have been handled.
    EXPECT_TRUE(app.IsExiting());
    Pump();
    EXPECT_FALSE(frame->isVisible());
    // Nothing is written before the exit processing.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
    EXPECT_EQ(app.ExitInstance(), 0);

    // Reads the file back through a new store, so the values come from disk and not from the
    // application's memory.
    const auto stored = Settings();
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 321);
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Left", 0), 40);
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Top", 0), 60);
    // Right and bottom are stored as position plus size: 40 + 500 = 540 and 60 + 300 = 360.
    // QRect::right() would give one less.
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Right", 0), 540);
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Bot", 0), 360);
    EXPECT_EQ(stored->GetProfileString("", "Mdn Root"), root);
}

TEST_F(AppFixture, SettingsAreReadAtStartUp)
{
    {
        // The inner block destroys this store before the application starts, so the two do not use
        // the same file side by side.
        auto s = Settings();
        SetupCompleted(*s);
        s->WriteProfileInt("FMS1\\Preferences", "Program Mode", 1);
        s->WriteProfileInt("FMS1\\Window", "Norm Left", 20);
        s->WriteProfileInt("FMS1\\Window", "Norm Top", 30);
        s->WriteProfileInt("FMS1\\Window", "Norm Right", 620);
        s->WriteProfileInt("FMS1\\Window", "Norm Bot", 430);
        // Stored without a final slash, yet expected with one below: code that builds paths
        // appends folder names straight to the root. The blank in the name checks that such a
        // value survives the round trip.
        s->WriteProfileString("", "Mdn Root", data.Path() + "/other root");
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.m_nSystemType, 1);
    EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(), "Meridane 25.8 (FMS QDL 214/314)");
    EXPECT_EQ(app.GetMainFrame()->pos(), QPoint(20, 30));
    // The size is the difference of the stored edges: 620 - 20 = 600 and 430 - 30 = 400.
    EXPECT_EQ(app.GetMainFrame()->size(), QSize(600, 400));
    EXPECT_EQ(app.GetRootPath(), data.Path() + "/other root/");
    // The free function has to agree with the application object, since both give out the root
    // path.
    EXPECT_EQ(MdnRootPath(), data.Path() + "/other root/");
    EXPECT_EQ(app.m_nWizardRuns, 0);
    app.OnExit();
    Pump();
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(AppFixture, UnusableStoredRectangleGivesTheDefault)
{
    // An empty rectangle, one whose right edge lies left of its left edge (100 < 300), and one
    // whose bottom lies above its top (100 < 200). The last two are valid in the other direction,
    // so width and height are tested separately.
    const CUserCfg::WindowRect rects[] = {{0, 0, 0, 0}, {300, 200, 100, 400}, {300, 200, 600, 100}};
    for (const auto& r : rects) {
        {
            // Written anew in each round, because ExitInstance of the round before stored the
            // default rectangle over the unusable one.
            auto s = Settings();
            SetupCompleted(*s);
            s->WriteProfileInt("FMS1\\Window", "Norm Left", r.left);
            s->WriteProfileInt("FMS1\\Window", "Norm Top", r.top);
            s->WriteProfileInt("FMS1\\Window", "Norm Right", r.right);
            s->WriteProfileInt("FMS1\\Window", "Norm Bot", r.bottom);
        }
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.GetMainFrame()->pos(), FirstPlace().topLeft()) << r.left << "," << r.right;
        EXPECT_EQ(app.GetMainFrame()->size(), FirstPlace().size()) << r.left << "," << r.right;
        // Leaves by closing the window instead of calling OnExit, which takes the exit through the
        // frame's close handling.
        app.GetMainFrame()->close();
        Pump();
        app.ExitInstance();
    }
}

TEST_F(AppFixture, ClockOutOfRangeEndsWithoutAWindowAndLeavesTheSettings)
{
    {
        auto s = Settings();
        s->WriteProfileInt("FMS1\\Preferences", "Flight Speed", 250);
    }
    // Kept as text to prove at the end that the file did not change at all, not merely that one
    // value survived.
    const std::string before = ReadAllText(settingsPath);
    // The clock is set before the application object exists because the constructor already checks
    // it: the flag is false and the box has been shown before InitInstance is called.
    clock.Set(CTime(2040, 1, 2, 0, 0, 0).GetTime());
    CTestMdnApp app;
    EXPECT_FALSE(app.m_bClockOk);
    // A rejected clock is replaced by a fixed time, so m_timeNow holds a usable date and not the
    // one from 2040.
    EXPECT_EQ(app.m_timeNow, CTime(2030, 1, 1, 12, 0, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Check your PC time."), std::string::npos);
    // InitInstance reports success although it creates no window. The argument 3 would otherwise
    // open the error log, so the missing root folder below shows that the arguments were not acted
    // on.
    EXPECT_TRUE(app.InitInstance({"3"}));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(GetSplash(), nullptr);
    EXPECT_FALSE(app.SettingsLoaded());
    EXPECT_EQ(app.m_nWizardRuns, 0);
    EXPECT_FALSE(std::filesystem::exists(root));  // no error log either
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(app.ExitInstance(), 0);
    // The settings were never loaded, so writing them at exit would put defaults over the user's
    // values. The file must come through untouched.
    EXPECT_EQ(ReadAllText(settingsPath), before);
}

TEST_F(AppFixture, CommandLineCases)
{
    struct Case {
        std::vector<std::string> args;
        int logLevel;  // 0: the log stays closed
        std::vector<std::string> boxes;
    };
    // Arguments are handled in order and the last one decides the level. With "2", "9" the invalid
    // 9 leaves the log closed; with "9", "2" the box appears first and the log then opens at level
    // 2. Zero, negative numbers and words are passed over without a box.
    const Case cases[] = {
        {{}, 0, {}},
        {{"3"}, 3, {}},
        {{"0"}, 0, {}},
        {{"-2"}, 0, {}},
        {{"abc"}, 0, {}},
        {{"7"}, 0, {kInvalid}},
        {{"_help"}, 0, {Help(root)}},
        {{"2", "9"}, 0, {kInvalid}},
        {{"9", "2"}, 2, {kInvalid}},
    };
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    for (const Case& c : cases) {
        const std::string name = c.args.empty() ? "(none)" : c.args.back();
        // A log file left by an earlier case would satisfy the existence check below, so the whole
        // root folder goes first.
        std::filesystem::remove_all(root);
        boxes.Clear();
        {
            CTestMdnApp app;
            ASSERT_TRUE(app.InitInstance(c.args)) << name;
            ASSERT_NE(app.GetMainFrame(), nullptr) << name;
            EXPECT_EQ(ErrLog().GetLevel(), c.logLevel) << name;
            EXPECT_EQ(std::filesystem::exists(root + "MDNErr/MDNerror.log"), c.logLevel != 0) << name;
            // The log tells where it writes in a box of its own.
            const std::size_t logBoxes = c.logLevel != 0 ? 1 : 0;
            // Boxes about arguments come before the log's own box, so the loop can compare from
            // index 0. For "9", "2" that makes 1 + 1 = 2 boxes, the first of them the invalid
            // argument text.
            ASSERT_EQ(boxes.Boxes().size(), c.boxes.size() + logBoxes) << name;
            for (std::size_t i = 0; i < c.boxes.size(); ++i)
                EXPECT_EQ(boxes.Boxes()[i].text, c.boxes[i]) << name;
            if (c.logLevel != 0) {
                EXPECT_NE(ReadAllText(root + "MDNErr/MDNerror.log").find("CreateSplash"), std::string::npos);
            }
            app.OnExit();
            Pump();
            app.ExitInstance();
        }
        // The error log is shared by the whole process and outlives the application object.
        // Without this reset the next case would start with the level and the open file of this
        // one.
        ErrLog().SetLevel(0);
        ErrLog().Close();
    }
}

TEST_F(AppFixture, SetupWizardStates)
{
    struct Case {
        int state;
        int answer;  // to the resume question; 0: no question
        int wizardRuns;
        bool reset;
    };
    // States 0 and below run the wizard without a question. The unfinished states tried here, 1, 5
    // and 8, ask first: Yes runs the wizard, No resets the settings. From 9 on neither happens.
    const Case cases[] = {
        {0, 0, 1, false},   {-3, 0, 1, false}, {1, IDYES, 1, false}, {5, IDYES, 1, false},
        {8, IDNO, 0, true}, {9, 0, 0, false},  {12, 0, 0, false},
    };
    for (const Case& c : cases) {
        {
            auto s = Settings();
            s->WriteProfileInt("FMS1\\Preferences", "First Execution", c.state);
            // Differs from the default of 400, so a reset can be told from settings that were
            // merely kept.
            s->WriteProfileInt("FMS1\\Preferences", "Flight Speed", 250);
        }
        boxes.Clear();
        // The question comes up inside InitInstance, so its answer has to be queued before the
        // application starts.
        if (c.answer)
            boxes.Answer(c.answer);
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.m_nWizardRuns, c.wizardRuns) << c.state;
        if (c.answer) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.state;
            EXPECT_EQ(boxes.Boxes()[0].text, kResume);
            EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_ICONQUESTION | MB_YESNO});
            EXPECT_EQ(boxes.Boxes()[0].helpId, 4175u);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty()) << c.state;
        }
        // No: every setting back to its default.
        EXPECT_EQ(app.pGetUserCfg()->m_nFlightSpeed, c.reset ? 400 : 250) << c.state;
        // A No puts the state back to 0, which the first case shows to be the state that starts
        // the wizard without asking. In the other cases the value stays as stored, even after a
        // wizard run of this test application.
        EXPECT_EQ(app.pGetUserCfg()->m_nFirstExecution, c.reset ? 0 : c.state) << c.state;
        app.OnExit();
        Pump();
        app.ExitInstance();
    }
}

TEST_F(AppFixture, AlmanacLoadsAtStartUpWhenTheSettingsAskForIt)
{
    const std::string good = data.Path() + "/almanac good.alm";
    const std::string bad = data.Path() + "/almanac bad.alm";
    // Read as a selection reads them: no healthy satellite, or a web page
    // saved as the almanac, loads nothing.
    const std::string unhealthy = data.Path() + "/almanac unhealthy.alm";
    const std::string page = data.Path() + "/almanac page.txt";
    {
        // Writes the text byte for byte, with no conversion of line ends or encoding.
        const auto write = [](const std::string& path, const std::string& text) {
            WriteAllBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        };
        write(good, YumaText(GpsConstellation(31, 860 % 1024, 503808.0)));
        write(bad, "******** Week 0 almanac for PRN-01 ********\nID: x\n");
        std::vector<YumaSatellite> sats = GpsConstellation(2);
        // The file stays complete and well formed; only the health of its two satellites rules
        // them out. This separates the case from the malformed file above it.
        sats[0].health = sats[1].health = 63;
        write(unhealthy, YumaText(sats));
        write(page, "GPS Almanacs\nNavigation Center - GPS almanac downloads\nDownload almanac\n");
    }
    // A file that once loaded and holds no healthy satellite now is said,
    // once, naming the file; other faults of the file are not.
    struct Case {
        int load;
        std::string file;
        bool loaded;
        std::vector<std::string> told;
    };
    // Each file that fails to load is tried with the setting on, and the unhealthy one with it off
    // as well: the warning must not appear when no load was asked for.
    const Case cases[] = {
        {1, good, true, {}},
        {0, good, false, {}},
        {1, bad, false, {}},
        {1,
         unhealthy,
         false,
         {"The almanac file holds no healthy satellite.\n" + unhealthy +
          "\n\nChoose another almanac with Select GPS Almanac... in the Satellites menu, or turn off \"Load "
          "Almanac Data at Startup\" in Preferences under the Options menu."}},
        {0, unhealthy, false, {}},
        {1, page, false, {}}};
    for (const Case& c : cases) {
        {
            auto s = Settings();
            SetupCompleted(*s);
            s->WriteProfileInt("FMS1\\Preferences", "Load Almanac", c.load);
            s->WriteProfileString("FMS1\\Almanac", "Almanac Filename", c.file);
        }
        boxes.Clear();
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.m_bAlmanacLoaded, c.loaded) << c.file;
        CAlmanac* almanac = nullptr;
        // The pointer comes back through the reference argument. When loaded it has to be the
        // application's own almanac, not a copy; otherwise it must be null.
        EXPECT_EQ(app.bGetAlmanac(almanac), c.loaded ? 1 : 0);
        EXPECT_EQ(almanac, c.loaded ? app.pGetAlmanac() : nullptr);
        std::vector<std::string> told;
        for (const auto& box : boxes.Boxes()) {
            told.push_back(box.text);
            EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
        }
        EXPECT_EQ(told, c.told);
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_EQ(frame->GetGpsPaneFlag(), c.loaded);
        if (c.loaded) {
            // The file is read a second time on its own, so the expected pane text is computed
            // from the data instead of written out. "%x" follows the locale, which would make a
            // fixed string fail elsewhere.
            CAlmanac expected;
            expected.ReadFile(good);
            // Almanac week numbers repeat after 1024 weeks, so the current time is passed in to
            // settle which cycle is meant. Here 1024 + 860 = 1884 weeks after the GPS epoch of
            // January 1980 leads to February 2016.
            const CTime reference = expected.GetReferenceTime(app.m_timeNow);
            EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_GPS), "GPS: " + reference.Format("%x"));
            EXPECT_EQ(reference.GetYear(), 2016);  // week 860 after the 1999 rollover
        } else {
            EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_GPS), "GPS: 00/00/00");
        }
        app.OnExit();
        Pump();
        app.ExitInstance();
    }
}

// Select GPS Almanac starts where the manual says the almanacs live: Gps/
// under the root folder, made on a first start, whatever folder a file
// dialog showed before; with an almanac in use, at that almanac.
TEST_F(AppFixture, SelectAlmanacStartsInTheAlmanacsFolder)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const std::string elsewhere = data.Path() + "/Pilot sets/FLEETP";
    // The escapes are the UTF-8 bytes of an accented letter, to check that folder names outside
    // ASCII survive the conversions between std::string and QString. The "t" is no hex digit, so
    // it ends the escape before it.
    const std::string mine = data.Path() + "/Almanacs \xC3\xA9t\xC3\xA9";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(mine);
    // One byte is enough: the dialog needs the file to exist in order to start on it, and the
    // almanac is not read here.
    WriteAllBytes(mine + "/week 860.alm", std::vector<unsigned char>{'x'});
    // The order matters. All cases share one application and an empty entry leaves the setting
    // alone, so the first start has to run before a case that sets a file name.
    const struct {
        const char* name;
        std::string almanac;  // the setting; empty: as on a first start
        std::string folder;   // where the dialog starts
        QString selected;     // the file it starts on; empty: none
    } cases[] = {
        {"first start", "", root + "Gps", QString()},
        {"almanac in use", mine + "/week 860.alm", mine, QStringLiteral("week 860.alm")},
        {"almanac gone", data.Path() + "/gone/week 1.alm", root + "Gps", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for every case, so that where the dialog should start in Gps, the folder check
        // afterwards proves that SelectAlmanac made it.
        std::filesystem::remove_all(root + "Gps");
        if (!c.almanac.empty())
            app.pGetUserCfg()->m_strAlmanacFileName = c.almanac;
        // A file dialog of this run showed another folder last.
        {
            // The static call below blocks until its dialog ends, so the timer is set beforehand
            // and fires in the dialog's event loop. The cast to QDialog is needed because
            // QFileDialog declares accept() protected while the base class has it public.
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    static_cast<QDialog*>(dialog)->accept();
            });
            // The native dialog is turned off so that the modal widget is a QFileDialog the timer
            // can find and close.
            QFileDialog::getExistingDirectory(nullptr, QString(), QFile::decodeName(elsewhere.c_str()),
                                              QFileDialog::DontUseNativeDialog);
        }
        std::string shown;
        QStringList files;
        // Reads folder and selection while the dialog is still open, then rejects it, and
        // SelectAlmanac returns 0. Capturing locals by reference works because SelectAlmanac does
        // not return before the dialog has ended.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = QFile::encodeName(dialog->directory().absolutePath()).toStdString();
            files = dialog->selectedFiles();
            dialog->reject();
        });
        EXPECT_EQ(app.SelectAlmanac(), 0);
        EXPECT_EQ(shown, c.folder);
        EXPECT_TRUE(std::filesystem::is_directory(c.folder));
        if (!c.selected.isEmpty()) {
            ASSERT_EQ(files.size(), 1);
            // The slash in front of the name keeps a longer file name with the same ending from
            // passing.
            EXPECT_TRUE(files.front().endsWith(QLatin1Char('/') + c.selected)) << files.front().toStdString();
        }
    }
    app.OnExit();
    Pump();
    app.ExitInstance();
}

TEST_F(AppFixture, CommandsFollowTheSettings)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    const unsigned company[] = {ID_FILE_NEW_COMPANY, ID_FILE_OPEN_COMPANY, ID_DATABASE_IMPORT_COMPANY};
    const unsigned pilot[] = {ID_FILE_NEW_PILOT, ID_FILE_OPEN_PILOT, ID_DATABASE_IMPORT_PILOT};
    const unsigned gps[] = {ID_SATELLITES_EXCLUDE, ID_DATABASE_SELECT_ALMANAC, ID_FILE_OPEN_GPS};
    // The database documents handle their commands; without a handler a
    // command stays disabled. Handlers of nothing show the rules alone.
    for (const auto* ids : {company, pilot})
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(frame->IsCommandEnabled(ids[i])) << ids[i];
    // The prediction report handles File > Open of *.GPS files.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_OPEN_GPS));
    // Every command now has a handler, so a disabled one in the table below can be put down to the
    // settings and not to a missing handler.
    for (const auto* ids : {company, pilot, gps})
        for (int i = 0; i < 3; ++i)
            frame->SetCommandHandler(ids[i], [] {});

    CUserCfg& cfg = *app.pGetUserCfg();
    struct Case {
        int disableData;
        int gpsType;
        bool company, pilot, gps;
    };
    // A value of 1 disables the pilot commands, 2 the company commands, 3 both and 4 neither. The
    // GPS commands stay on with receiver type 5 whatever the first number is, and go off with type
    // 0.
    const Case cases[] = {
        {0, 5, true, true, true},   {1, 5, true, false, true}, {2, 5, false, true, true},
        {3, 5, false, false, true}, {4, 0, true, true, false},
    };
    for (const Case& c : cases) {
        cfg.m_nDisableData = c.disableData;
        cfg.SetGpsType(c.gpsType);
        // Changing the configuration does not go through the frame, so the actions are refreshed
        // before their enabled state is read.
        frame->UpdateCommandUI();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(frame->Command(company[i])->isEnabled(), c.company) << c.disableData;
            EXPECT_EQ(frame->Command(pilot[i])->isEnabled(), c.pilot) << c.disableData;
            EXPECT_EQ(frame->Command(gps[i])->isEnabled(), c.gps) << c.gpsType;
        }
    }
    app.OnExit();
    Pump();
    app.ExitInstance();
}

TEST_F(AppFixture, ReportWindowOpensFromTheFileMenuAndSavesAs)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    const std::string saved = data.Path() + "/saved.gps";
    const std::string copy = data.Path() + "/copy.GPS";
    {
        // A report with its initial contents gives a valid file to open. The block ends the object
        // before the application starts.
        CGpsRptData report;
        std::string error;
        ASSERT_TRUE(report.WriteFile(saved, error)) << error;
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    // Stands in for the file dialog and answers by direction: the copy's path for a save, the
    // existing file for an open. It holds references to local strings, so it is taken out again as
    // soon as both commands have run.
    SetGpsFileDialog([&](const GpsFileDialogRequest& r) { return r.save ? copy : saved; });
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_OPEN_GPS));
    Pump();
    // With the report window in front the frame shows that window's menu, and commands follow it:
    // Save As becomes available and Preferences does not.
    EXPECT_EQ(frame->GetShownMenu(), unsigned{IDR_GPSRPTTYPE});
    EXPECT_FALSE(frame->IsCommandEnabled(ID_OPTIONS_PREFERENCES));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_SAVE_AS));
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_AS));
    SetGpsFileDialog(nullptr);
    EXPECT_TRUE(std::filesystem::exists(copy));
    // After Save As the remembered GPS file is the new copy, not the file that was opened.
    EXPECT_EQ(app.pGetUserCfg()->GetGpsFilePath(), copy);
    app.OnExit();
    Pump();
    app.ExitInstance();
}

TEST_F(AppFixture, ExitAsksEveryDocumentAndStopsAtACancel)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    std::vector<std::string> log;
    // Replaces the application's own templates, so that the exit code closes documents that record
    // each step. The ids give the titles: Doc41 for company, Doc71 for pilot and Doc61 for the
    // prediction definition.
    app.m_pCompanyTemplate = TestTemplate(IDR_COMPDBTYPE, &log);
    app.m_pPilotTemplate = TestTemplate(IDR_PILOTDBTYPE, &log);
    app.m_pGpsDefTemplate = TestTemplate(IDR_GPSDEFTYPE, &log);
    CDocument* company = app.m_pCompanyTemplate->OpenDocumentFile(frame, "");
    CDocument* pilot = app.m_pPilotTemplate->OpenDocumentFile(frame, "");
    CDocument* definition = app.m_pGpsDefTemplate->OpenDocumentFile(frame, "");
    ASSERT_TRUE(company && pilot && definition);
    EXPECT_EQ(company->GetTitle(), "Doc41");
    // The menu follows the document opened last.
    EXPECT_EQ(frame->GetShownMenu(), unsigned{IDR_GPSDEFTYPE});
    company->SetModifiedFlag();
    pilot->SetModifiedFlag();
    // Marked as changed too, so that its silent close further down shows a rule for this kind of
    // document and not just an unchanged one.
    definition->SetModifiedFlag();

    // Cancel at the company document: nothing after it is closed.
    boxes.Answer(IDCANCEL);
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_EXIT));
    Pump();
    EXPECT_FALSE(app.IsExiting());
    // A single entry: the cancelled document was neither saved nor closed, and the ones after it
    // were not even asked.
    EXPECT_EQ(log, std::vector<std::string>({"ask Doc41"}));
    EXPECT_EQ(app.m_pCompanyTemplate->GetDocumentCount(), 1);
    EXPECT_EQ(app.m_pPilotTemplate->GetDocumentCount(), 1);
    EXPECT_EQ(app.m_pGpsDefTemplate->GetDocumentCount(), 1);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to Doc41?");

    // A second E&xit asks again; Yes saves, No drops; the prediction
    // definition closes without a question.
    log.clear();
    // Answers are used in the order they are queued: Yes goes to the company document, No to the
    // pilot document. The definition needs none.
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_EXIT));
    // Checked before Pump, so the documents have been asked and closed by the time the command
    // returns. The company document is asked first and the definition is closed last.
    EXPECT_EQ(log, std::vector<std::string>({"ask Doc41", "save Doc41", "close Doc41", "ask Doc71",
                                             "close Doc71", "close Doc61"}));
    // The list was not cleared, so this is the one box of the cancelled exit plus the two of this
    // one.
    EXPECT_EQ(boxes.Boxes().size(), 3u);
    Pump();
    EXPECT_TRUE(app.IsExiting());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(app.m_pCompanyTemplate->GetDocumentCount(), 0);
    EXPECT_EQ(app.m_pGpsDefTemplate->GetDocumentCount(), 0);
    app.ExitInstance();
}

// The main window closed while a dialog is open: the program exits once the
// dialog has ended, not under it. The window manager's close (which Qt drops
// while a dialog blocks the window) during the About command, and the close
// box during a dialog outside any command.
TEST_F(AppFixture, CloseDuringADialogExitsWhenTheDialogEnds)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    // The X11 close message with the display's atoms as made up here.
    constexpr std::uint32_t kProtocols = 301, kDelete = 302;
    const auto wmClose = [](QWidget* window) {
        // Laid out like an XCB client message in 32-bit format: 1 + 1 + 2 bytes of header, 4 for
        // the window, 4 for the type and 20 of data make 32 bytes with no padding. Response type
        // 33 is XCB's number for a client message. Reordering the members or changing their widths
        // would break what the filter reads.
        struct {
            std::uint8_t responseType = 33, format = 32;
            std::uint16_t sequence = 0;
            std::uint32_t window, type = kProtocols, data32[5] = {kDelete, 0, 0, 0, 0};
        } message;
        message.window = static_cast<std::uint32_t>(window->winId());
        qintptr result = 0;
        // Handing the message to the dispatcher sends it through the installed native filters
        // under the type name that the X11 platform uses, without an X server having to deliver
        // it.
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result);
    };
    for (const bool fromWindowManager : {true, false}) {
        SCOPED_TRACE(fromWindowManager ? "window manager's close during About" : "close box during a dialog");
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(frame->isVisible());
        CWmCloseFilter filter(
            frame, [frame] { frame->close(); }, kProtocols, kDelete);
        QCoreApplication::instance()->installNativeEventFilter(&filter);
        // Both flags start with the values that fail the test, so a timer that never ran cannot
        // pass unnoticed.
        bool exitingUnder = true, visibleUnder = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            if (fromWindowManager)
                wmClose(frame);
            else
                frame->close();
            // Several rounds of events give an exit that wrongly starts under the dialog the
            // chance to show before the flags are read.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            exitingUnder = app.IsExiting();
            visibleUnder = frame->isVisible();
            // Ends the dialog's event loop, so that the blocked command or exec() call returns and
            // the postponed exit can go ahead.
            dialog->close();
        });
        // About opens its dialog within a running command; the other branch opens one that no
        // command knows of. The postponed exit has to work in both.
        if (fromWindowManager) {
            EXPECT_TRUE(frame->ExecuteCommand(ID_APP_ABOUT));
        } else {
            QDialog dialog(frame);
            dialog.setModal(true);
            dialog.exec();
        }
        EXPECT_FALSE(exitingUnder);
        EXPECT_TRUE(visibleUnder);
        // The exit comes at some point after the dialog, so the loop handles events until it is
        // flagged. The 30 second limit turns an exit that never comes into a failed check instead
        // of a hang.
        QDeadlineTimer guard(30000);
        while (!app.IsExiting() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Pump();
        EXPECT_TRUE(app.IsExiting());
        EXPECT_FALSE(frame->isVisible());
        // The filter's callback uses the frame, so it is removed before ExitInstance and before
        // either object goes out of scope.
        QCoreApplication::instance()->removeNativeEventFilter(&filter);
        app.ExitInstance();
    }
}

// The end signal, whatever window is open: a message box over the dialog of
// a running command. The box answers as its Cancel, the dialog closes, a
// question asked on the way is answered unseen, and the program ends without
// asking about the changed documents (they stay unsaved).
TEST_F(AppFixture, TheEndSignalEndsWhateverWindowIsOpenAskingNothing)
{
    {
        auto s = Settings();
        SetupCompleted(*s);
    }
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    std::vector<std::string> log;
    app.m_pCompanyTemplate = TestTemplate(IDR_COMPDBTYPE, &log);
    CDocument* company = app.m_pCompanyTemplate->OpenDocumentFile(frame, "");
    ASSERT_NE(company, nullptr);
    company->SetModifiedFlag();
    QMessageBox::StandardButton boxAnswer = QMessageBox::NoButton;
    int askedLater = 0;
    bool exitingUnder = true;
    // Three levels are nested here: this timer runs in the loop of the About dialog, the box opens
    // its own loop on top, and the inner timer sends the end signal from there. When box.exec()
    // returns, the code after it still runs under the About dialog.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        QMessageBox box(QMessageBox::Question, "Route", "Replace the route?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, frame);
        // Queued before exec(), which does not return until the box has been answered.
        QTimer::singleShot(0, [&app] { app.EndOnSignal(); });
        box.exec();
        boxAnswer = box.standardButton(box.clickedButton());
        // Asked after the end signal, so no one should see it: it has to return No at once, and
        // the empty list of boxes at the end confirms that nothing was shown.
        askedLater = MdnMessageBox("Keep the changes?", MB_YESNO | MB_ICONQUESTION);
        exitingUnder = app.IsExiting();
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_ABOUT));
    EXPECT_EQ(boxAnswer, QMessageBox::Cancel);
    EXPECT_EQ(askedLater, IDNO);
    EXPECT_FALSE(exitingUnder);
    QDeadlineTimer guard(30000);
    while (!app.IsExiting() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Pump();
    EXPECT_TRUE(app.IsExiting());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The document was changed, yet there is no "ask" entry: on this path it is closed without
    // SaveModified being called.
    EXPECT_EQ(log, std::vector<std::string>({"close Doc41"}));
    EXPECT_TRUE(boxes.Boxes().empty());
    app.ExitInstance();
}

TEST_F(AppFixture, ASettingsFileThatCannotBeReadIsToldOnceAndLeftAsItIs)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The folder gets a subfolder, so it is not empty and cannot be replaced by a plain file.
    // Opening a pipe to read would wait for a writer and hang the start. The large file begins
    // with a valid Flight Speed of 250 and is one byte over the limit, so finding the default of
    // 400 shows that no part of it was used.
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(settingsPath + "/keep"); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0600), 0); }},
        {"too large",
         [&] {
             std::string text = "[FMS1\\Preferences]\nFlight Speed=250\n";
             text.resize(CSettingsStore::kMaxFileSize + 1, ';');
             WriteAllBytes(settingsPath, std::vector<unsigned char>(text.begin(), text.end()));
         }},
    };
    const std::string told = "The settings file " + settingsPath +
                             " could not be read.\nThe program starts with its default settings and leaves "
                             "that file unchanged.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away whatever the last case left at that path, be it folder, pipe or file, before
        // the parent folder is made again.
        std::filesystem::remove_all(data.Path() + "/config");
        std::filesystem::create_directories(data.Path() + "/config/KRVC");
        c.make();
        // lstat looks at the entry itself without opening it, so it does not wait on the pipe.
        struct stat before;
        ASSERT_EQ(::lstat(settingsPath.c_str(), &before), 0);
        boxes.Clear();
        {
            // Must exist before the application starts, since it watches the path for a reader
            // while InitInstance runs.
            CPipeRescuer rescuer(settingsPath);
            CTestMdnApp app;
            ASSERT_TRUE(app.InitInstance({}));
            EXPECT_FALSE(rescuer.ReaderSeen());  // nothing waited on the pipe
            ASSERT_NE(app.GetMainFrame(), nullptr);
            EXPECT_EQ(app.pGetUserCfg()->m_nFlightSpeed, 400);  // the defaults
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, told);
            EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_OK | MB_ICONWARNING});
            // A changed setting gives the exit something to save, so the unchanged file below
            // shows that saving was held back.
            app.pGetUserCfg()->m_nFlightSpeed = 321;
            app.OnExit();
            Pump();
            EXPECT_EQ(app.ExitInstance(), 0);
        }
        EXPECT_EQ(boxes.Boxes().size(), 1u);  // said once
        struct stat after;
        ASSERT_EQ(::lstat(settingsPath.c_str(), &after), 0);
        // The same inode means the entry was not replaced by a new one of the same name, which
        // equal size and mode alone would not show.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        // Counts the entries beside the settings: exactly one means that no temporary file or
        // backup was left behind.
        int files = 0;
        for ([[maybe_unused]] const auto& e :
             std::filesystem::directory_iterator(data.Path() + "/config/KRVC"))
            ++files;
        EXPECT_EQ(files, 1);
    }
}

TEST_F(AppFixture, SettingsLinesThatCannotBeReadAreLoggedAndKeptInACopy)
{
    // A section header that lost its "]" in an edit.
    const std::string text =
        "[FMS1\\Preferences\n"
        "First Execution=9\n"
        "Flight Speed=250\n";
    std::filesystem::create_directories(data.Path() + "/config/KRVC");
    WriteAllBytes(settingsPath, std::vector<unsigned char>(text.begin(), text.end()));
    // Capturing starts before the application does, because the skipped lines are reported while
    // the settings are loaded.
    CCapturedErrLog log(1);
    {
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        // Without a readable header the lines below it belong to no section, so the 250 in the
        // file is not taken and the default applies.
        EXPECT_EQ(app.pGetUserCfg()->m_nFlightSpeed, 400);
        EXPECT_TRUE(boxes.Boxes().empty());
        app.OnExit();
        Pump();
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    // Lines are counted from 1 and quoted in the log, so the user can find them. The lines under
    // the broken header are reported as well, not just the header.
    EXPECT_EQ(log.Count("Settings line 1 skipped: [FMS1\\Preferences"), 1) << log.Text();
    EXPECT_EQ(log.Count("Settings line 3 skipped: Flight Speed=250"), 1) << log.Text();
    // The settings were written back; the file as it was is kept beside them.
    EXPECT_EQ(ReadAllText(data.Path() + "/config/KRVC/Meridane 25.ini.bak"), text);
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 400);
}

TEST_F(AppFixture, TheStoredWindowPlaceIsKeptOnAVisibleScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The cases use windows of 600 by 400 with offsets up to 30, which have to fit on the test
    // screen for the expected places to hold.
    ASSERT_GE(screen.width(), 700);
    ASSERT_GE(screen.height(), 500);
    struct Case {
        CUserCfg::WindowRect stored;
        QRect expected;
    };
    // QRect::right() and bottom() name the last pixel inside, while the stored edges lie one past
    // it. Adding 1 makes both count alike, so r - 600 is the left edge of a 600 wide window that
    // touches the right side.
    const int l = screen.left(), t = screen.top(), r = screen.right() + 1, b = screen.bottom() + 1;
    // The size is kept wherever it fits and only the position moves, to the nearest edge. In the
    // last case the width would be INT_MAX - (INT_MIN + 1) = 4294967294, which overflows an int,
    // so the subtraction cannot be done in plain int arithmetic.
    const Case cases[] = {
        // Inside: as stored.
        {{l + 20, t + 30, l + 620, t + 430}, QRect(l + 20, t + 30, 600, 400)},
        // On a screen that is gone (right of and below this one, or left of it).
        {{r + 4000, b + 3000, r + 4600, b + 3400}, QRect(r - 600, b - 400, 600, 400)},
        {{l - 5000, t + 10, l - 4400, t + 410}, QRect(l, t + 10, 600, 400)},
        // Half off the edge.
        {{r - 100, t + 10, r + 500, t + 410}, QRect(r - 600, t + 10, 600, 400)},
        // Larger than the screen.
        {{l - 10, t - 10, r + 3000, b + 2000}, screen},
        // Numbers no screen has.
        {{INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX}, screen},
    };
    for (const Case& c : cases) {
        {
            auto s = Settings();
            SetupCompleted(*s);
            s->WriteProfileInt("FMS1\\Window", "Norm Left", c.stored.left);
            s->WriteProfileInt("FMS1\\Window", "Norm Top", c.stored.top);
            s->WriteProfileInt("FMS1\\Window", "Norm Right", c.stored.right);
            s->WriteProfileInt("FMS1\\Window", "Norm Bot", c.stored.bottom);
        }
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(QRect(app.GetMainFrame()->pos(), app.GetMainFrame()->size()), c.expected)
            << c.stored.left << "," << c.stored.top;
        app.OnExit();
        Pump();
        app.ExitInstance();
    }
}

TEST(WindowPlacement, AFirstPlaceSuitsTheScreen)
{
    struct Case {
        QRect area;
        QRect expected;
    };
    // The window takes four fifths of the area and is centred: 1600 gives 1280 with (1600 - 1280)
    // / 2 = 160 on the left. For 800 the result of 640 is raised to the least width of 740, which
    // leaves 30. In the last case 994 gives 795 after rounding down, and the top is 30 + 99 = 129.
    const Case cases[] = {
        {QRect(0, 0, 1600, 1000), QRect(160, 100, 1280, 800)},
        {QRect(0, 0, 800, 600), QRect(30, 60, 740, 480)},  // never below the least size
        {QRect(0, 0, 640, 400), QRect(0, 0, 640, 400)},    // unless the screen is smaller
        {QRect(1920, 30, 1280, 994), QRect(2048, 129, 1024, 795)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstPlacement(c.area, QSize(740, 480)), c.expected) << c.area.width();
}

TEST(WindowPlacement, TheScreenOverlappedMostTakesTheWindow)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect wanted;
        QRect expected;
    };
    // The overlap picks the screen and the window is then moved inside it. From x 1800 a width of
    // 800 has 120 on the first screen and 680 on the second, so it moves to 1920. From 1500 it is
    // 420 against 380, so it moves to 1920 - 800 = 1120. A window larger than its screen is cut to
    // the screen's size, and an empty rectangle comes back empty.
    const Case cases[] = {
        {QRect(100, 50, 740, 480), QRect(100, 50, 740, 480)},
        {QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)},   // on the second screen
        {QRect(1800, 100, 800, 600), QRect(1920, 100, 800, 600)},   // mostly on the second
        {QRect(1500, 100, 800, 600), QRect(1120, 100, 800, 600)},   // mostly on the first
        {QRect(2000, 900, 800, 600), QRect(2000, 424, 800, 600)},   // below the second's bottom
        {QRect(5000, 5000, 300, 200), QRect(1620, 880, 300, 200)},  // nowhere: the first
        {QRect(1900, -50, 3000, 3000), QRect(1920, 0, 1280, 1024)},
        {QRect(), QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepOnScreens(c.wanted, screens), c.expected) << c.wanted.x() << "," << c.wanted.y();
    // With no screens there is none to fall back on, so the rectangle is returned unchanged.
    EXPECT_EQ(KeepOnScreens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}
