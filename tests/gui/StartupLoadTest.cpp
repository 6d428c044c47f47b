/*
 * Drives the program's start-up and reload of a navigation database against folders built on the
 * spot, then reads the outcome from the application object, the main frame's panes and title, the
 * scripted message boxes and the stored settings. A test describes a database in text, has it
 * written as files, stores settings that point to it and only then calls InitInstance, Run or
 * StartupLoadJeppesen. Some tests damage the folder, hold its lock, click Cancel or close the
 * window while the load runs. The JepNavData tests at the end skip the application and check the
 * information dialog, and the manual's text about it, on a set they load directly or leave empty.
 */
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "AppFixture.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/Splash.h"
#include "gps/Almanac.h"
#include "gps/AlmanacBuilder.h"
#include "platform/core/FolderLock.h"
#include "settings/UserCfg.h"
#include "ui/JepNavData.h"
#include "ui/SplashDlg.h"

namespace {
// These texts are compared whole with what a message box showed, so a change of wording in the
// program needs the same change here.
const std::string kChecksum = "Database CRC/checksum failed. Database load aborted.";
const std::string kValidity = "Database validity check failed. Database load aborted.";
const std::string kUnable = "Unable to load Nav Database";
const std::string kInvalidPath = "The selected path is not valid";
const std::string kMissing = "The selected database is missing. Check source.";
const std::string kIncompatible = "Nav Database version is incompatible with current FMS mode.";

// Indexed by system type 0 to 4, not by database group. Type 5 has no entry, and the test that
// uses it spells out its title.
const char* const kSuffix[] = {
    " (FMS QDL 211/311-213/313)",  " (FMS QDL 214/314)",          " (FMS QDL 411/511)",
    " (FMS QDL 412/512, 413/513)", " (FMS QDL 610/710, 611/711)",
};

// Group 3 takes the last branch, so Description(3) carries cycle 1508, while groups 0 and 2 give
// 300 and 801.
int CycleOf(int group)
{
    return group == 0 ? 300 : group == 2 ? 801 : 1508;
}

// A navigation database of a group: two regions with airports and runways
// and two files of kinds that are never loaded.
std::string Description(int group)
{
    // Description(0) begins "header group=0 cycle=300". The region names, the expiry date
    // 2030-01-28 and the cycle come back in the expected titles and panes, so they must change
    // together with those checks.
    return "header group=" + std::to_string(group) + " cycle=" + std::to_string(CycleOf(group)) +
           " region1=\"N AMERICA\" region2=\"EUROPE\" expires=2030-01-28 revision=B special=\"SPECIAL\"\n"
           "region USA\n"
           "airport KSEA 47.4490 -122.3093 elev=433\n"
           "airport KDEN 39.8617 -104.6731 elev=5434\n"
           "runway KSEA 16L 47.4638 -122.3079 heading=163 length=11901\n"
           "raw kind=16 count=2\n"
           "region EUR\n"
           "airport EGLL 51.4706 -0.4619 elev=83\n"
           "raw kind=17 count=1\n";
}

// Writes a navigation-database folder with the builder.
void BuildNavFolder(const std::string& description, const std::string& folder,
                    std::vector<std::string>* files = nullptr)
{
    // The ASSERT lines end only this helper when they fail, because a fatal check returns from the
    // function it stands in. The calling test goes on with whatever was written. When a list is
    // passed in files, tests use its entry 0 as the header file.
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription(description, desc, error)) << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, folder, error, files)) << error;
}

// Fills a region name with blanks to 12 characters, so "N AMERICA" with its 9 gets three. The text
// must not be longer than 12, since the subtraction is unsigned and would wrap to a huge count.
std::string Padded(const std::string& text)
{
    return text + std::string(12 - text.size(), ' ');
}

// Start-up with the navigation database of a folder in the first FMS slot.
class StartupLoadFixture : public AppFixture {
protected:
    // The closing slash is needed because file names are appended directly. The base class is
    // constructed first, so root can be used here.
    std::string navFolder = root + "Nav Data/";

    // Must run before InitInstance, which acts on these values. The nonzero "First Execution" lets
    // the refused pairs show that it is reset to 0, and "MRU Order" 0 puts the folder's slot first
    // in m_anMru, where a refusal later leaves -1.
    void PrepareSettings(int systemType, const std::string& folder, int loadNav = 1)
    {
        auto s = Settings();
        s->WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        s->WriteProfileInt("FMS1\\Preferences", "Program Mode", systemType);
        s->WriteProfileInt("FMS1\\Preferences", "Load Nav", loadNav);
        s->WriteProfileString("FMS1", "PATH", folder);
        s->WriteProfileInt("FMS1", "MRU Order", 0);
    }
    // The pump between the two calls delivers what OnExit left in the event queue before
    // ExitInstance does the final processing.
    static void Exit(CMdnApp& app)
    {
        app.OnExit();
        Pump();
        app.ExitInstance();
    }
};
}  // namespace

TEST_F(StartupLoadFixture, AcceptedGroupAndSystemTypePairsLoad)
{
    struct Case {
        int group;
        int systemType;
    };
    // Group 0 serves types 0 and 1, group 2 only type 2, and group 3 types 3 and 4. Together with
    // the ten pairs of the next test this covers the three groups against the five types, 15 pairs
    // in total.
    const Case cases[] = {{0, 0}, {0, 1}, {2, 2}, {3, 3}, {3, 4}};
    for (const Case& c : cases) {
        const std::string folder = data.Path() + "/group " + std::to_string(c.group) + "/";
        // Pairs of the same group share one folder: {0, 1} finds the one that {0, 0} built. That
        // works because neither of these two tests alters the files.
        if (!std::filesystem::exists(folder))
            BuildNavFolder(Description(c.group), folder);
        // Written again in each round, because the previous round's application has had its exit
        // processing and may have left other values in the same settings.
        PrepareSettings(c.systemType, folder);
        boxes.Clear();
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        const std::string pair = std::to_string(c.group) + "/" + std::to_string(c.systemType);
        EXPECT_TRUE(boxes.Boxes().empty()) << pair;
        EXPECT_EQ(app.m_nSystemType, c.systemType);
        EXPECT_TRUE(app.m_bNavDbLoaded) << pair;
        CJeppesenDBSet* set = app.pGetJep();
        ASSERT_NE(set, nullptr) << pair;
        // The group comes from the header, whatever type the load was given.
        EXPECT_EQ(set->GetSystemType(), c.group) << pair;
        EXPECT_GE(set->GetDatabaseCount(), 2) << pair;

        CMainFrame* frame = app.GetMainFrame();
        // The pane shows four digits, so 300 becomes "0300" and 801 becomes "0801", while 1508
        // needs no zero.
        const std::string cycle = (c.group == 3 ? "" : "0") + std::to_string(CycleOf(c.group));
        // The expected date goes through the same "%x" format, which follows the locale, so the
        // check holds whatever form the locale gives a date.
        EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_NAVDB),
                  "Nav Database: " + CTime(2030, 1, 28, 0, 0, 0).Format("%x"));
        EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: " + cycle);
        EXPECT_TRUE(frame->GetNavDbPaneFlag() && frame->GetCyclePaneFlag()) << pair;
        EXPECT_TRUE(frame->IsCommandEnabled(ID_DATABASE_NAV_INFO));
        // The suffix follows the system type and the regions follow the header. Pair 0/1 gives
        // "Meridane 25.8 (FMS QDL 214/314)  N AMERICA   EUROPE": the first region keeps its
        // filling to 12 characters, the second ends without trailing blanks.
        EXPECT_EQ(frame->windowTitle().toStdString(), std::string("Meridane 25.8") + kSuffix[c.systemType] +
                                                          "  " + Padded("N AMERICA") + "EUROPE");
        CTime expiry;
        EXPECT_TRUE(app.GetNavExpirationDate(expiry));
        EXPECT_EQ(expiry, CTime(2030, 1, 28, 0, 0, 0));
        // The application is shut down before it goes out of scope and before the next round
        // writes its own settings.
        Exit(app);
    }
}

TEST_F(StartupLoadFixture, RefusedPairsForgetTheInstalledDatabasesSilently)
{
    struct Case {
        int group;
        int systemType;
    };
    // These are the pairs that the accepted list leaves out. The files themselves are sound, so
    // the mismatch of group and type is the only reason for the refusal.
    const Case cases[] = {{0, 2}, {0, 3}, {0, 4}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {3, 0}, {3, 1}, {3, 2}};
    for (const Case& c : cases) {
        const std::string folder = data.Path() + "/group " + std::to_string(c.group) + "/";
        if (!std::filesystem::exists(folder))
            BuildNavFolder(Description(c.group), folder);
        // The refusal of the round before has emptied the slots and reset "First Execution", so
        // without this call the next round would not start from an installed database.
        PrepareSettings(c.systemType, folder);
        boxes.Clear();
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        const std::string pair = std::to_string(c.group) + "/" + std::to_string(c.systemType);
        EXPECT_TRUE(boxes.Boxes().empty()) << pair;
        EXPECT_FALSE(app.m_bNavDbLoaded) << pair;
        // Here the set does not exist at all, which differs from an ended session, where pGetJep()
        // still returns a set that holds no databases.
        EXPECT_EQ(app.pGetJep(), nullptr);
        EXPECT_FALSE(app.GetMainFrame()->GetNavDbPaneFlag());
        EXPECT_FALSE(app.GetMainFrame()->IsCommandEnabled(ID_DATABASE_NAV_INFO));
        // Every slot emptied and the setup wizard due at the next start.
        const CUserCfg& cfg = *app.pGetUserCfg();
        for (const int slot : cfg.m_anMru)
            EXPECT_EQ(slot, -1) << pair;
        EXPECT_EQ(cfg.m_nFirstExecution, 0) << pair;
        EXPECT_EQ(Settings()->GetProfileString("FMS1", "PATH", "?"), "") << pair;
        // Refused before the load: the title names the system type only.
        EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(),
                  std::string("Meridane 25.8") + kSuffix[c.systemType]);
        Exit(app);
    }
}

TEST_F(StartupLoadFixture, EachFailureGivesItsMessage)
{
    // One way to damage a sound folder and the message box it must lead to. The folder passed to
    // spoil ends in a slash, and files holds names relative to it in the builder's order, with the
    // header at index 0.
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::vector<std::string>& files)> spoil;
        std::string message;
        unsigned helpId;
    };
    const Case cases[] = {
        {"no folder", [](const std::string& f, const auto&) { std::filesystem::remove_all(f); }, kInvalidPath,
         4107},
        {"no header", [](const std::string& f, const auto& files) { std::filesystem::remove(f + files[0]); },
         kMissing, 4106},
        // An update stopped between the removal of the old header and the
        // arrival of the new one: the previous files are kept whole.
        {"no header, previous files kept",
         [](const std::string& f, const auto& files) {
             // The copies are made before the header is removed, because the loop copies files[0]
             // as well. The expected message contains the folder name, which is formed from this
             // case's name, so renaming the case means changing the message too.
             std::filesystem::create_directories(f + "previous files");
             for (const auto& name : files)
                 std::filesystem::copy_file(f + name, f + "previous files/" + name);
             std::filesystem::remove(f + files[0]);
         },
         kMissing + "\n\nThe previous files of an install that failed are kept in:\n" + data.Path() +
             "/nav no header, previous files kept/previous files",
         4106},
        {"header not recognised",
         [](const std::string& f, const auto& files) {
             // Cycle 600 in a 48-byte header is no group.
             auto b = ReadAllBytes(f + files[0]);
             // The two bytes form the cycle with the high byte first: 0x02 and 0x58 are 2 * 256 +
             // 88 = 600.
             b[4] = 0x02;
             b[5] = 0x58;
             WriteAllBytes(f + files[0], b);
         },
         kIncompatible, 4108},
        {"member checksum",
         [](const std::string& f, const auto& files) {
             // Inverting the last byte changes the content but leaves the length alone, so the
             // load reports the checksum and not the validity message. Entry 2 is used to stay
             // clear of the header at entry 0.
             auto b = ReadAllBytes(f + files[2]);
             b.back() ^= 0xFF;
             WriteAllBytes(f + files[2], b);
         },
         kChecksum, 4110},
        {"member length",
         [](const std::string& f, const auto& files) {
             // A zero byte keeps every sum but not the stored length.
             auto b = ReadAllBytes(f + files[2]);
             // Compare the checksum case above: there the length holds and the sum breaks, here it
             // is the other way round, which is why the message differs.
             b.push_back(0);
             WriteAllBytes(f + files[2], b);
         },
         kValidity, 4110},
        {"too few files",
         [](const std::string& f, const auto& files) {
             // Leaves entries 0 to 2 in place. The files that remain are undamaged, so it is their
             // number that makes the load fail.
             for (std::size_t i = 3; i < files.size(); ++i)
                 std::filesystem::remove(f + files[i]);
         },
         kUnable, 4110},
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own, so the damage done by one cannot reach the next.
        const std::string folder = data.Path() + "/nav " + c.name + "/";
        std::vector<std::string> files;
        BuildNavFolder(Description(0), folder, &files);
        // Guards the fixed indexes used by the cases and makes sure that "too few files" removes
        // at least entries 3 and 4.
        ASSERT_GE(files.size(), 5u);
        c.spoil(folder, files);
        // Type 0 with a group 0 database is an accepted pair, so a failure here comes from the
        // damage and not from a mismatch.
        PrepareSettings(0, folder);
        boxes.Clear();
        // No install waits on the load while its message shows.
        bool freeAtBox = false;
        // Runs while the box is up and asks for the exclusive lock with no waiting time, so it
        // gets it only if the load has already let go of the folder. freeAtBox starts as false, so
        // a handler that was not called fails the check as well.
        boxes.OnShow([&](const CScriptedMessageBox::Box&) {
            CFolderLock writer;
            freeAtBox = writer.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0));
        });
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        // The handler refers to folder and freeAtBox, which end with this round, so it has to be
        // taken out before a later box could call it.
        boxes.OnShow(nullptr);
        EXPECT_TRUE(freeAtBox) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].text, c.message) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_OK}) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].helpId, c.helpId) << c.name;
        EXPECT_FALSE(app.m_bNavDbLoaded) << c.name;
        EXPECT_EQ(app.pGetJep(), nullptr) << c.name;
        EXPECT_FALSE(app.GetMainFrame()->GetNavDbPaneFlag()) << c.name;
        EXPECT_TRUE(app.GetMainFrame()->isEnabled()) << c.name;
        // The installed databases are kept: the failure may pass.
        EXPECT_EQ(app.pGetUserCfg()->m_anMru[0], 0) << c.name;
        Exit(app);
    }

    // An install that holds the folder past the load's wait: the folder
    // named and who holds it.
    const std::string folder = data.Path() + "/nav held/";
    BuildNavFolder(Description(0), folder, nullptr);
    PrepareSettings(0, folder);
    // The lock object lives to the end of the test, so the folder stays held throughout the load
    // that follows.
    CFolderLock install;
    ASSERT_TRUE(
        install.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0), EFolderUse::install));
    // SetWait hands back the former wait, which is put back after the load. The short wait keeps
    // the test quick, and restoring it keeps the shared value from affecting later tests.
    const auto wait = CFolderReadLock::SetWait(std::chrono::milliseconds(200));
    boxes.Clear();
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CFolderReadLock::SetWait(wait);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The message names the folder as it was stored in the settings, closing slash included.
    EXPECT_EQ(boxes.Boxes()[0].text,
              "The folder " + folder +
                  " is being written by another save or install. Try again when it has "
                  "finished.");
    EXPECT_EQ(boxes.Boxes()[0].helpId, 4110u);
    EXPECT_FALSE(app.m_bNavDbLoaded);
    Exit(app);
}

TEST_F(StartupLoadFixture, LoadNavOffAndBadSystemTypeLoadNothing)
{
    BuildNavFolder(Description(3), navFolder);
    {
        // Type 3 and group 3 would load, so the "Load Nav" value of 0 is the only thing that stops
        // it. The block ends this application before the second one is started on the same
        // settings.
        PrepareSettings(3, navFolder, 0);
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_FALSE(app.m_bNavDbLoaded);
        // The capitals are the pane's text before a load has touched it. A failed load leaves
        // "Cycle: " instead, as the reload test checks.
        EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "CYCLE: 0000");
        EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(),
                  "Meridane 25.8 (FMS QDL 412/512, 413/513)");
        Exit(app);
    }
    {
        // Type 5 lies past the valid range 0 to 4. "Load Nav" is back at 1 through the default
        // argument, so the 0 found afterwards was set by the program because of the type.
        PrepareSettings(5, navFolder);
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_FALSE(app.m_bNavDbLoaded);
        EXPECT_EQ(app.pGetUserCfg()->m_bLoadNav, 0);
        EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(), "Meridane 25.8 (Not Valid Nav DB)");
        Exit(app);
    }
    // The boxes are not cleared between the two blocks, so this covers both starts.
    EXPECT_TRUE(boxes.Boxes().empty());
    // The stored "Load Nav" went to 0 with the settings.
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Preferences", "Load Nav", -1), 0);
}

TEST_F(StartupLoadFixture, ReloadAfterALoadedDatabase)
{
    std::vector<std::string> files;
    BuildNavFolder(Description(2), navFolder, &files);
    PrepareSettings(2, navFolder);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.m_bNavDbLoaded);
    CMainFrame* frame = app.GetMainFrame();
    // Kept for comparison, because a failed reload is expected to leave this text in place and
    // only grey it.
    const std::string navPane = frame->GetPaneText(ID_INDICATOR_NAVDB);

    // An early refusal fails the reload but leaves the loaded database as it is.
    std::filesystem::rename(navFolder, data.Path() + "/moved");
    EXPECT_EQ(app.StartupLoadJeppesen(), 0);
    EXPECT_TRUE(app.m_bNavDbLoaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kInvalidPath);
    EXPECT_NE(app.pGetJep(), nullptr);
    EXPECT_TRUE(frame->GetNavDbPaneFlag());
    std::filesystem::rename(data.Path() + "/moved", navFolder);

    // A failed load: the date stays greyed, the cycle empties, the
    // information command goes.
    auto b = ReadAllBytes(navFolder + files[1]);
    // This damage is found only once the load is under way. By then the earlier set has been
    // released, so unlike the refusal above there is no database left.
    b.back() ^= 0xFF;
    WriteAllBytes(navFolder + files[1], b);
    boxes.Clear();
    EXPECT_EQ(app.StartupLoadJeppesen(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kChecksum);
    EXPECT_EQ(app.pGetJep(), nullptr);
    EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_NAVDB), navPane);
    EXPECT_FALSE(frame->Pane(ID_INDICATOR_NAVDB)->isEnabled());
    EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: ");
    EXPECT_FALSE(frame->Pane(ID_INDICATOR_CYCLE)->isEnabled());
    EXPECT_FALSE(frame->IsCommandEnabled(ID_DATABASE_NAV_INFO));
    CTime expiry;
    // With no set loaded there is no date to report, even though the greyed pane still shows the
    // old one.
    EXPECT_FALSE(app.GetNavExpirationDate(expiry));
    Exit(app);
}

TEST_F(StartupLoadFixture, CancelOnTheSplashStopsTheLoad)
{
    BuildNavFolder(Description(3), navFolder);
    // "Load Nav" is off so that InitInstance loads nothing, and the direct call further down is
    // the first load of this application.
    PrepareSettings(3, navFolder, 0);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    // A reload as the update command runs it, with a click on Cancel waiting:
    // the cancel flag is reset first and the click arrives while the load runs.
    app.pGetUserCfg()->m_bLoadNav = 1;
    CreateSplash();
    // Leaves a cancel from before standing, so the load meets a flag that is already set.
    SplashCancelFlag() = 1;
    auto* cancel = GetSplash()->GetDlgItemAs<QPushButton>(IDCANCEL);
    // A queued call only posts the click. It is delivered when the load processes events, whereas
    // a direct call would press Cancel before the load had begun.
    QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_EQ(app.StartupLoadJeppesen(), 0);
    DestroySplash();
    EXPECT_EQ(SplashCancelFlag(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Cancelling gives the same text and help number as a folder with too few files.
    EXPECT_EQ(boxes.Boxes()[0].text, kUnable);
    EXPECT_EQ(boxes.Boxes()[0].helpId, 4110u);
    EXPECT_FALSE(app.m_bNavDbLoaded);

    // The same folder loads when nobody cancels.
    boxes.Clear();
    // The flag was still 1 after the first load. That this load succeeds shows that the old cancel
    // is cleared before it can stop a new load.
    CreateSplash();
    EXPECT_EQ(app.StartupLoadJeppesen(), 1);
    DestroySplash();
    EXPECT_TRUE(boxes.Boxes().empty());
    Exit(app);
}

// Closes the main window (as its title-bar button does) at the first event
// pump while a navigation load runs.
class CCloseDuringLoad {
public:
    explicit CCloseDuringLoad(CMdnApp& app)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app] {
            // Ticks before the load begins or before the main frame exists pass without effect,
            // and the counter limits the closing to one.
            if (m_nCloses == 0 && app.IsLoadingNavDb() && app.GetMainFrame()) {
                // Counted before close() is called, so a tick that arrives while the window is
                // closing cannot close it a second time.
                ++m_nCloses;
                app.GetMainFrame()->close();
            }
        });
        // An interval of zero makes the timer fire whenever events are processed, so it acts as
        // soon as the load pumps them.
        m_timer.start(0);
    }
    int Closes() const { return m_nCloses; }

private:
    QTimer m_timer;
    int m_nCloses = 0;
};

TEST_F(StartupLoadFixture, ClosingTheWindowDuringTheStartUpLoadWaitsForItAndEnds)
{
    BuildNavFolder(Description(3), navFolder);
    PrepareSettings(3, navFolder);
    // Taken after the settings are prepared, to show later that neither the load nor the closing
    // wrote to the file.
    const std::string before = ReadAllText(settingsPath);
    CTestMdnApp app;
    // Starts as true, so the false expected below must come from InitInstance.
    bool started = true;
    {
        CCloseDuringLoad closer(app);
        started = app.InitInstance({});
        EXPECT_EQ(closer.Closes(), 1);
    }
    // The load ran to its end (no message); nothing new started after it, no
    // wizard; the program ends without its event loop.
    EXPECT_FALSE(started);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(app.m_bNavDbLoaded);
    EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 1508");
    EXPECT_EQ(app.m_nWizardRuns, 0);
    EXPECT_EQ(GetSplash(), nullptr);
    EXPECT_TRUE(app.IsExiting());
    // Closing hides the window but does not destroy it, so the frame can still be asked for its
    // panes.
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_FALSE(app.GetMainFrame()->isVisible());
    Pump();
    // The settings are written once, at the exit processing.
    EXPECT_EQ(ReadAllText(settingsPath), before);
    // Changed after the window was closed, so finding 321 in the file shows that ExitInstance does
    // the writing.
    app.pGetUserCfg()->m_nFlightSpeed = 321;
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 321);
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Window", "Norm Left", -1), FirstPlace().x());
    // A second ExitInstance must not write again: 322 is set in memory, yet the file keeps 321.
    app.pGetUserCfg()->m_nFlightSpeed = 322;
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 321);
}

TEST_F(StartupLoadFixture, TheProgramEndsWhenItsWindowIsClosedDuringTheStartUpLoad)
{
    BuildNavFolder(Description(3), navFolder);
    PrepareSettings(3, navFolder);
    CTestMdnApp app;
    CCloseDuringLoad closer(app);
    // Should the event loop start without a window, this ends it.
    QObject guard;
    bool hung = false;
    QTimer::singleShot(60000, &guard, [&hung] {
        hung = true;
        QCoreApplication::quit();
    });
    // Run covers the start, the load with the window closed under it, and the exit. A return
    // within the 60 seconds shows that no event loop was left waiting.
    EXPECT_EQ(app.Run({}), 0);
    EXPECT_FALSE(hung);
    EXPECT_EQ(closer.Closes(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    // The test does not call ExitInstance itself, so the stored window position shows that Run
    // carried out the exit processing.
    EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Window", "Norm Left", -1), FirstPlace().x());
}

TEST_F(StartupLoadFixture, ClosingTheWindowDuringAReloadExitsOnceTheLoadHasEnded)
{
    BuildNavFolder(Description(3), navFolder);
    PrepareSettings(3, navFolder);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.m_bNavDbLoaded);
    CreateSplash();
    {
        CCloseDuringLoad closer(app);
        // The close arrives in the middle of the load, yet the load completes and returns 1. The
        // exit is put off until events are pumped again.
        EXPECT_EQ(app.StartupLoadJeppesen(), 1);
        EXPECT_EQ(closer.Closes(), 1);
    }
    DestroySplash();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(app.pGetJep(), nullptr);
    EXPECT_FALSE(app.IsExiting());  // not under the running load
    Pump();
    EXPECT_TRUE(app.IsExiting());
    EXPECT_FALSE(app.GetMainFrame()->isVisible());
    EXPECT_EQ(app.ExitInstance(), 0);
}

// The whole start: temporary configuration and data folders (with a blank
// in the root folder's path), a builder-made navigation database in the
// root's default navigation folder and an almanac; the enabled main frame
// shows the three panes; exit writes the settings.
TEST_F(StartupLoadFixture, StartsWithNavigationDatabaseAndAlmanacAndWritesSettings)
{
    // The settings written below hold neither a path nor a program mode, so the database has to be
    // found in this folder by default. The title expected later shows that type 3 is used.
    const std::string defaultNav = root + "NavData/";
    BuildNavFolder(Description(3), defaultNav);
    const std::string almanacPath = root + "Gps/current.alm";
    std::filesystem::create_directories(root + "Gps");
    const std::string yuma = YumaText(GpsConstellation(31, 860, 503808.0));
    WriteAllBytes(almanacPath, std::vector<unsigned char>(yuma.begin(), yuma.end()));
    {
        auto s = Settings();
        s->WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        s->WriteProfileInt("FMS1\\Preferences", "Load Nav", 1);
        s->WriteProfileInt("FMS1\\Preferences", "Load Almanac", 1);
        s->WriteProfileString("FMS1\\Almanac", "Almanac Filename", almanacPath);
    }

    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(GetSplash(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(app.GetRootPath(), root);

    // The reference reads the same almanac file and works out its date from the application's own
    // m_timeNow, so the expected and the shown date rest on the same moment.
    CAlmanac reference;
    reference.ReadFile(almanacPath);
    EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_GPS),
              "GPS: " + reference.GetReferenceTime(app.m_timeNow).Format("%x"));
    EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_NAVDB),
              "Nav Database: " + CTime(2030, 1, 28, 0, 0, 0).Format("%x"));
    EXPECT_EQ(frame->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 1508");
    for (const unsigned id : {ID_INDICATOR_GPS, ID_INDICATOR_NAVDB, ID_INDICATOR_CYCLE})
        EXPECT_TRUE(frame->Pane(id)->isEnabled()) << id;
    EXPECT_EQ(frame->windowTitle().toStdString(),
              "Meridane 25.8 (FMS QDL 412/512, 413/513)  N AMERICA   EUROPE");

    // Nav Database Info shows the loaded header.
    std::string shownCycle;
    // Queued before the command, because the command does not return until its modal dialog
    // closes. The timer fires inside the dialog's event loop, reads the cycle and ends the dialog.
    // If another window were modal, the cast would give null and shownCycle would stay empty.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CJepNavData*>(QApplication::activeModalWidget())) {
            shownCycle = dialog->GetDlgItemText(CJepNavData::IDC_CYCLE);
            dialog->EndDialog(IDOK);
        }
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_DATABASE_NAV_INFO));
    EXPECT_EQ(shownCycle, "1508");

    // Gives the window a known place, which the stored settings are checked against after the
    // exit.
    frame->move(30, 40);
    frame->resize(640, 480);
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_EXIT));
    Pump();
    EXPECT_FALSE(frame->isVisible());
    // The navigation set is emptied on the way out.
    EXPECT_EQ(app.pGetJep()->GetDatabaseCount(), 0);
    EXPECT_EQ(app.ExitInstance(), 0);

    const auto stored = Settings();
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Left", 0), 30);
    // The bottom edge is the top plus the height, 40 + 480 = 520.
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Window", "Norm Bot", 0), 520);
    EXPECT_EQ(stored->GetProfileInt("FMS1\\Preferences", "Load Nav", 0), 1);
    EXPECT_EQ(stored->GetProfileString("FMS1\\Almanac", "Almanac Filename"), almanacPath);
    EXPECT_EQ(stored->GetProfileString("", "Mdn Root"), root);
}

TEST(JepNavData, ShowsTheHeaderFields)
{
    // Fixes the time zone while the test runs, so the expected date text does not depend on the
    // machine's setting.
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    BuildNavFolder(
        "header group=3 cycle=1508 region1=\"EUROPE\" region2=\"\" areas=EUR,USA expires=2015-08-20"
        " revision=B special=\"SPEC & TEXT\"\n"
        "region EUR\nairport EGLL 51.4706 -0.4619\nraw kind=16 count=1\nraw kind=17 count=1\n"
        "raw kind=18 count=1\n",
        dir.Path());
    CJeppesenDBSet set;
    // Here 0 means success, whereas StartupLoadJeppesen returns 1 when a database was loaded.
    ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, nullptr, true), 0);

    CJepNavData dialog(nullptr, &set);
    ASSERT_TRUE(dialog.CreateModeless());
    EXPECT_EQ(dialog.windowTitle(), "Navigation Data");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_EXPIRATION), "Thursday, August 20, 2015.");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_CYCLE), "1508");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REVISION), "B");
    // Region names come back at their full 12 characters, so "EUROPE" is followed by six blanks.
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REGION1), "EUROPE      ");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REGION2), "");  // all blanks: not shown
    // The description lists the areas as "EUR,USA". The dialog puts a blank after each, including
    // the last.
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_AREAS), "EUR USA ");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_SPECIAL), "SPEC & TEXT");
    // Reads the label itself as well, so an ampersand doubled or dropped on its way into the
    // control would be noticed.
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(CJepNavData::IDC_SPECIAL)->text(), "SPEC & TEXT");
    EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_BLANK), "");
    EXPECT_EQ(dialog.m_strGeneration, " Tier C FMS [1508] ");
    EXPECT_EQ(dialog.m_strSoftwareVersion, " FMS QDL 412/512-611/711");
    dialog.DestroyWindow();
}

TEST(JepNavData, GroupTextsAndRegionsWithLeadingBlanks)
{
    CScopedTimeZone tz{"UTC"};
    struct Case {
        int group;
        int cycle;
        const char* generation;
        const char* revision;
    };
    // A 48-byte group-0 header has no revision byte: the blank default stays.
    const Case cases[] = {{0, 300, " Tier A FMS [300] ", " "}, {2, 801, " Tier B FMS [801] ", "B"}};
    for (const Case& c : cases) {
        CTempDir dir;
        // Revision B is given for both groups, though only group 2 is expected to show it.
        BuildNavFolder("header group=" + std::to_string(c.group) + " cycle=" + std::to_string(c.cycle) +
                           " region1=\"   ABC\" region2=\"X\" revision=B\nregion USA\nraw kind=16 count=1\n",
                       dir.Path());
        CJeppesenDBSet set;
        ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, nullptr, true), 0);
        CJepNavData dialog(nullptr, &set);
        ASSERT_TRUE(dialog.CreateModeless());
        EXPECT_EQ(dialog.m_strGeneration, c.generation);
        EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REVISION), c.revision);
        // Leading blanks belong to the name: "   ABC" has 6 characters and is filled to 12 with
        // six more.
        EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REGION1), "   ABC      ");
        EXPECT_EQ(dialog.GetDlgItemText(CJepNavData::IDC_REGION2), "X           ");
        dialog.DestroyWindow();
    }
    // A set with nothing loaded.
    CCapturedErrLog log;
    CJeppesenDBSet empty;
    CJepNavData dialog(nullptr, &empty);
    ASSERT_TRUE(dialog.CreateModeless());
    // The dialog still opens without a loaded header and shows 65535 in the place of the cycle.
    EXPECT_EQ(dialog.m_strGeneration, " Unknown [65535] ");
    EXPECT_EQ(log.Count("Initialize database set is failed!"), 1);
    dialog.DestroyWindow();
}

// The manual's section on the window says what it shows: each of its fields
// by the caption the window gives it, no list of files (it has none), and
// that a cycle from several disks shows the areas of the last disk's header,
// the one the install keeps.
TEST(JepNavData, ManualSaysWhatTheWindowShows)
{
    // The folder macro is a string literal that the compiler joins with the file name. If the file
    // cannot be read, html stays empty and the search for the heading fails the test.
    std::ifstream in(MDN_MANUAL_DIR "/MDN_25_8_Users_Manual.html", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string html = read.str();
    const std::size_t start = html.find("<h3 id=\"nav-info\">");
    ASSERT_NE(start, std::string::npos);
    // The section runs to the next tag that begins with "<h"; start + 1 steps past its own
    // heading. If no such tag follows, end is npos and substr simply takes the rest of the text.
    const std::size_t end = html.find("<h", start + 1);
    // Line breaks and runs of blanks read as one blank.
    std::string section;
    for (const char c : html.substr(start, end - start)) {
        const char blank = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        // A blank is dropped when the section already ends in one, so a line break followed by
        // three blanks becomes a single blank. The phrases below are therefore found wherever the
        // manual wraps its lines.
        if (!(blank == ' ' && !section.empty() && section.back() == ' '))
            section += blank;
    }

    // Only the captions matter here, so a set with nothing loaded is enough. The log object
    // catches the message such a set causes.
    CJeppesenDBSet empty;
    CCapturedErrLog log;
    CJepNavData dialog(nullptr, &empty);
    ASSERT_TRUE(dialog.Create());
    const QList<QGroupBox*> fields = dialog.findChildren<QGroupBox*>();
    // Also keeps the loop below from passing with no fields to look at.
    EXPECT_EQ(fields.size(), 6);
    for (const QGroupBox* field : fields) {
        std::string caption = field->title().toStdString();
        // The window's captions may end in a colon that the manual leaves out, so "Cycle:" would
        // be looked up as "<b>Cycle</b>".
        if (!caption.empty() && caption.back() == ':')
            caption.pop_back();
        EXPECT_NE(section.find("<b>" + caption + "</b>"), std::string::npos) << caption;
    }
    EXPECT_TRUE(dialog.findChildren<QListWidget*>().isEmpty());
    // The wording is pinned exactly. Rephrasing these sentences in the manual means changing the
    // checks with them.
    EXPECT_EQ(section.find("files it consists of"), std::string::npos) << section;
    EXPECT_NE(section.find("does not list the cycle's data files"), std::string::npos) << section;
    EXPECT_NE(section.find("<b>Areas Covered</b> shows the areas of that last disk only"), std::string::npos)
        << section;
    dialog.DestroyWindow();
}
