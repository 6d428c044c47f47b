/*
 * Tests the setup wizard in two ways: its pages in a bare CPropertySheet that the test drives
 * directly, and the whole application, where the wizard runs modally inside InitInstance or
 * OnDatabaseUpdateJepp. As those calls block, a script is queued with WhenWizardUp beforehand; it
 * operates the sheet and has to end it, or the call would not return. The source disks are written
 * by Distribution, and the fixture answers prompts for further disks from nextDisks. The outcome
 * is then judged by the loaded cycle, the installed files, the stored settings and the message
 * boxes that came up.
 */
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "AppFixture.h"
#include "Artefacts.h"
#include "BusyWindows.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "LayoutCheck.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FolderLock.h"
#include "settings/SettingsFixture.h"
#include "settings/UserCfg.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"
#include "ui/SelectFolder.h"
#include "ui/setup/SetupIntroPage.h"
#include "ui/setup/SetupLoadJepPage.h"
#include "ui/setup/SetupRAIMSelPage.h"

namespace fs = std::filesystem;

namespace {

bool Shown(CDialog& page, int id)
{
    // Visibility relative to the page, not to the screen: a control counts as shown when neither
    // it nor a parent below the page is hidden, even while the page itself is not on display.
    return page.GetDlgItem(id)->isVisibleTo(&page);
}

using WizardPages = SettingsFixture;

TEST_F(WizardPages, IntroTakesTheStoredVersionAndStoresTheChoice)
{
    CUserCfg cfg;
    cfg.m_nProgramMode = 7;  // above 4: taken as 3
    CSetupIntroPage intro(&cfg);
    CPropertySheet sheet("MDN Setup Wizard");
    sheet.AddPage(&intro);
    sheet.show();
    EXPECT_TRUE(intro.IsDlgButtonChecked(CSetupIntroPage::IDC_TYPE3));
    EXPECT_EQ(intro.GetSystemType(), 3);
    // The click alone changes cfg; neither Next nor Finish is needed for the choice to be stored
    // there.
    intro.GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE1)->click();
    EXPECT_EQ(cfg.m_nProgramMode, 1);
    EXPECT_FALSE(intro.IsDlgButtonChecked(CSetupIntroPage::IDC_TYPE3));
    EXPECT_FALSE(sheet.button(QWizard::BackButton)->isVisible());
    EXPECT_TRUE(sheet.button(QWizard::NextButton)->isVisible());
    // The page fills the wizard above its buttons.
    EXPECT_TRUE(intro.isVisible());
    // The least size is given in the page's own units and converted to pixels; one pixel less is
    // accepted for rounding.
    EXPECT_GE(intro.width(), intro.Units().ToPixelsX(270) - 1);
    EXPECT_GE(intro.height(), intro.Units().ToPixelsY(200) - 1);
    SaveArtefact(sheet.grab().toImage(), "setup-wizard-intro.png");
}

// Escape in a page cancels the wizard; it does not close the page alone.
TEST_F(WizardPages, EscapeInAPageCancelsTheWizard)
{
    CUserCfg cfg;
    CSetupIntroPage intro(&cfg);
    CPropertySheet sheet("MDN Setup Wizard");
    sheet.AddPage(&intro);
    sheet.show();
    QWidget* version = intro.GetDlgItem(CSetupIntroPage::IDC_TYPE1);
    // The click goes near the left edge, on the radio button's indicator. A radio button reacts
    // only on its indicator and label, so the default click in the middle could miss when the
    // control is wider than its text.
    QTest::mouseClick(version, Qt::LeftButton, {}, QPoint(5, version->height() / 2));
    ASSERT_EQ(sheet.focusWidget(), version);
    QTest::keyClick(version, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    // isVisible() would be false here in any case, because the sheet around the page is gone.
    // isHidden() tells whether the page was itself hidden, which a close of the page alone would
    // have done.
    EXPECT_FALSE(intro.isHidden());
}

TEST(SetupLoadPage, KnownFoldersMatchWhateverTheLetterCase)
{
    // The second folder is stored without its final slash on purpose: "/DATA/NAVDATA/QXB/" still
    // has to give position 1, so both the letter case and a slash at the end are ignored. An
    // unknown folder gives -1.
    const std::vector<std::string> known = {"/data/NavData/QXA/", "/data/NavData/QXB"};
    const struct {
        const char* folder;
        int position;
    } cases[] = {
        {"/data/NavData/QXA/", 0}, {"/data/navdata/qxa/", 0},  {"/DATA/NAVDATA/QXB/", 1},
        {"/data/NavData/QXB", 1},  {"/data/NavData/QXC/", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSetupLoadJepPage::FindKnownFolder(known, c.folder), c.position) << c.folder;
}

TEST_F(WizardPages, ReceiversOfTheSystemTypeOnly)
{
    // storedType is the receiver in cfg before the wizard opens, typeWhenLeft the one after the
    // receiver page is left. With system type 4, a stored 5 is not on offer and becomes 0, while a
    // stored 11 is on offer and stays.
    struct Case {
        int systemType;
        int storedType;
        std::vector<int> shown;
        int typeWhenLeft;
    };
    using P = CSetupRAIMSelPage;
    const std::vector<Case> cases = {
        {4, 5, {P::IDC_WAAS10, P::IDC_NONE}, 0},  // NR 7 hidden: left as none
        {4, 11, {P::IDC_WAAS10, P::IDC_NONE}, 11},
        {1, 9, {P::IDC_NR7, P::IDC_NR7A, P::IDC_GNSS10, P::IDC_GNSS11, P::IDC_NONE}, 9},
        {3, 8, {P::IDC_NR7, P::IDC_NR7A, P::IDC_GNSS10, P::IDC_GNSS11, P::IDC_GNSS30, P::IDC_NONE}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemType);
        CUserCfg cfg;
        cfg.m_nProgramMode = c.systemType;
        cfg.SetGpsType(c.storedType);
        CSetupIntroPage intro(&cfg);
        CSetupRAIMSelPage receiver(&cfg);
        CPropertySheet sheet("MDN Setup Wizard");
        sheet.AddPage(&intro);
        sheet.AddPage(&receiver);
        sheet.show();
        // The receiver page is reached through Next, as by a user, so that it is activated after
        // the intro page has settled the system type.
        sheet.PressButton(QWizard::NextButton);
        ASSERT_EQ(sheet.GetActivePage(), &receiver);
        std::vector<int> shown;
        // The loop relies on the receiver ids being consecutive from IDC_NR7 to IDC_NONE. It
        // collects them in rising order, so the expected lists have to be written in that order
        // too.
        for (int id = P::IDC_NR7; id <= P::IDC_NONE; ++id)
            if (Shown(receiver, id))
                shown.push_back(id);
        EXPECT_EQ(shown, c.shown);
        // One below the other from the group's top.
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_GT(receiver.GetDlgItem(shown[i])->y(), receiver.GetDlgItem(shown[i - 1])->y());
        // Going Back is enough to store the receiver; the wizard need not be finished.
        sheet.PressButton(QWizard::BackButton);
        EXPECT_EQ(cfg.GetGpsType(), c.typeWhenLeft);
    }
}

// Disk folders of a two-disk distribution made by the builder.
class Distribution {
public:
    explicit Distribution(const std::string& parent) : m_parent(parent) {}

    // Writes one disk and returns its folder with a slash at the end. The high four bits of disk
    // are its number and the low four the number of disks: 0x12 is disk 1 of 2 (stem DISK1), 0x22
    // disk 2 of 2 (stem DISK2), 0x11 a single disk. extra follows the fixed header keys, and a key
    // repeated there replaces the earlier one: with "cycle=302" the program shows cycle 0302 in
    // place of 0301.
    std::string Disk(const std::string& name, int disk, const std::string& records,
                     const std::string& extra = "") const
    {
        const std::string folder = m_parent + "/" + name + "/";
        fs::create_directories(folder);
        CNavDbDescription desc;
        std::string error;
        const std::string text =
            "header group=0 cycle=301 region1=\"N AMERICA\" expires=2030-01-28 "
            "name=HDR0301.000 disk=" +
            std::to_string(disk) + " stem=DISK" + std::to_string(disk >> 4) + " " + extra + "\nregion USA\n" +
            records;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do. A failure is therefore recorded and the path returned all
        // the same.
        EXPECT_TRUE(ParseNavDbDescription(text, desc, error)) << error;
        EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
        return folder;
    }

private:
    std::string m_parent;
};

// The records are split so that a two-disk set has airports on its first disk and navaids on its
// second. Tests that need a single complete disk join the two strings.
const char kAirports[] =
    "airport KSEA 47.4490 -122.3093 elev=433\nairport KDEN 39.8617 -104.6731 elev=5434\n"
    "runway KSEA 16L 47.4638 -122.3079 heading=163 length=11901\n";
const char kNavaids[] = "vor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 freq=362\n";

std::map<std::string, std::vector<unsigned char>> SnapshotOf(const std::string& folder)
{
    // Maps file names to contents, so comparing two snapshots finds added, removed and changed
    // files alike. Only entries directly in the folder are read.
    std::map<std::string, std::vector<unsigned char>> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return out;
}

// Runs a script on the wizard once it is shown (modally, by the application).
void WhenWizardUp(std::function<void(CPropertySheet&)> script)
{
    // Has to be set up before the call that opens the wizard: that call blocks in the modal loop,
    // and it is this loop that lets the timer fire. Each 5 ms the timer looks for an active modal
    // CPropertySheet; other modal windows are passed over and the wait goes on.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        auto* sheet = qobject_cast<CPropertySheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        // Stopped before the script runs, because the script handles events itself and a further
        // timeout would start it a second time. The timer is deleted later, as this code still
        // runs from its own signal.
        timer->stop();
        timer->deleteLater();
        // Active, as a user meets it: the keys and the focus are the window's.
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        script(*sheet);
    });
    timer->start();
}

// A user's first start: system type 1, on to the installation page, the
// source typed, Finish.
void InstallTypeOneFrom(CPropertySheet& sheet, const std::string& source)
{
    // Expects the sheet on the intro page. The first Next leads to the receiver page, the second
    // to the installation page. Finish does the copying before PressButton returns, so prompts for
    // further disks are answered within that call.
    sheet.GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE1)->click();
    sheet.PressButton(QWizard::NextButton);
    sheet.PressButton(QWizard::NextButton);
    sheet.GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, source);
    sheet.PressButton(QWizard::FinishButton);
}

class SetupWizardApp : public AppFixture {
protected:
    void SetUp() override
    {
        // Stands in for the dialog that asks for the next disk. Each prompt is recorded and takes
        // the first folder off nextDisks; with none left it returns false, which is the user's
        // Cancel. The prompter set before is kept for TearDown, since the setting is shared by all
        // pages.
        m_prev = CSetupLoadJepPage::SetDiskPrompter([this](const std::string& prompt, std::string& folder) {
            prompts.push_back(prompt);
            if (nextDisks.empty())
                return false;
            folder = nextDisks.front();
            nextDisks.erase(nextDisks.begin());
            return true;
        });
    }
    void TearDown() override
    {
        // The prompter set in SetUp refers to this fixture, so it has to be replaced before the
        // fixture is destroyed.
        CSetupLoadJepPage::SetDiskPrompter(m_prev);
        AppFixture::TearDown();
    }
    static void Exit(CMdnApp& app)
    {
        // Ends an application that is still running: the exit is asked for, the events it queued
        // are handled, and only then is the instance shut down.
        app.OnExit();
        Pump();
        app.ExitInstance();
    }
    // The next start, asked to run the wizard, loads without it.
    static void ExpectNextStartSkipsTheWizard()
    {
        CTestMdnApp again;
        // The wizard is asked for and still must not run: the completion stored by the earlier
        // installation holds it back. That makes the zero below a check of the settings and not of
        // a flag left off.
        again.m_bRunWizard = true;
        ASSERT_TRUE(again.InitInstance({}));
        EXPECT_EQ(again.m_nWizardRuns, 0);
        EXPECT_TRUE(again.m_bNavDbLoaded);
        Exit(again);
    }
    // Starts app with the first-start wizard installing source as type 1
    // (nextDisks answers the disk prompts); the cycle is loaded.
    static void StartInstalling(CTestMdnApp& app, const std::string& source)
    {
        // source is copied into the script, which runs later, from inside InitInstance. A failed
        // assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        WhenWizardUp([source](CPropertySheet& sheet) { InstallTypeOneFrom(sheet, source); });
        app.m_bRunWizard = true;
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_TRUE(app.m_bNavDbLoaded);
    }
    // The folder an installation as system type 1 ends up in. It keeps its final slash because
    // file names are appended to it directly.
    std::string Installed() const { return root + "NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXB/"; }

    Distribution dist{data.Path()};
    std::vector<std::string> prompts;
    std::vector<std::string> nextDisks;
    CSetupLoadJepPage::DiskPrompter m_prev;
};

TEST_F(SetupWizardApp, FirstStartInstallsTwoDisksAndLoadsThem)
{
    const std::string disk1 = dist.Disk("disk1", 0x12, kAirports);
    const std::string disk2 = dist.Disk("disk2", 0x22, kNavaids);
    // Only the second disk is queued: the first is the source folder typed on the page, and no
    // prompt is made for it.
    nextDisks = {disk2};
    WhenWizardUp([&](CPropertySheet& sheet) {
        auto& intro = dynamic_cast<CSetupIntroPage&>(*sheet.GetActivePage());
        intro.GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE1)->click();
        sheet.PressButton(QWizard::NextButton);
        SaveArtefact(sheet.grab().toImage(), "setup-wizard-receiver.png");
        sheet.PressButton(QWizard::NextButton);
        auto& load = dynamic_cast<CSetupLoadJepPage&>(*sheet.GetActivePage());
        // Nothing stored yet: "Load New" with the source controls.
        EXPECT_FALSE(load.GetDlgItem(CSetupLoadJepPage::IDC_USE_STORED)->isEnabled());
        EXPECT_TRUE(load.IsDlgButtonChecked(CSetupLoadJepPage::IDC_LOAD_NEW));
        EXPECT_EQ(load.GetDlgItemText(CSetupLoadJepPage::IDC_STORED_TEXT), "No Nav Database Stored");
        EXPECT_EQ(sheet.windowTitle().toStdString(), "Updating Nav Database and Switching QDL");
        load.SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk1);
        SaveArtefact(sheet.grab().toImage(), "setup-wizard-load.png");
        sheet.PressButton(QWizard::FinishButton);
    });
    {
        CTestMdnApp app;
        app.m_bRunWizard = true;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.m_nWizardRuns, 1);
        // Exactly one prompt. Its "2 of 2" follows from the first disk's 0x12, a set of two disks
        // of which the first is already there.
        EXPECT_EQ(prompts, std::vector<std::string>{"Please Insert Standard Disk 2 of 2 in drive:"});
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.text;
        EXPECT_EQ(app.m_nSystemType, 1);
        EXPECT_TRUE(app.m_bNavDbLoaded);
        EXPECT_EQ(app.pGetUserCfg()->GetNavDataPath(), Installed());
        EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0301");
        EXPECT_TRUE(fs::exists(Installed() + "DISK1.001"));
        EXPECT_TRUE(fs::exists(Installed() + "DISK2.001"));
        Exit(app);
    }
    // The next start loads it without the wizard.
    ExpectNextStartSkipsTheWizard();
}

// Enter presses Next, and Finish on the last page, wherever a mouse click
// on Back or Next left the focus.
TEST_F(SetupWizardApp, EnterPressesNextAndOnTheLastPageFinish)
{
    const std::string disk = dist.Disk("disk", 0x11, std::string(kAirports) + kNavaids);
    bool finished = false;
    WhenWizardUp([&](CPropertySheet& sheet) {
        // Real mouse clicks, not PressButton: a click may move the focus to the button, and the
        // test is about where Enter goes after that.
        const auto click = [&](QWizard::WizardButton which) {
            QTest::mouseClick(sheet.button(which), Qt::LeftButton);
        };
        const auto enter = [&] {
            QWidget* focus = sheet.focusWidget() ? sheet.focusWidget() : &sheet;
            QTest::keyClick(focus, Qt::Key_Return);
        };
        // The focus in the page, on the version chosen.
        QWidget* version = sheet.GetActivePage()->GetDlgItem(CSetupIntroPage::IDC_TYPE1);
        QTest::mouseClick(version, Qt::LeftButton, {}, QPoint(5, version->height() / 2));
        EXPECT_EQ(sheet.focusWidget(), version);
        // Each step: the buttons clicked, then Enter; the page it leads to
        // (-1: the wizard finished).
        const struct {
            const char* step;
            std::vector<QWizard::WizardButton> clicks;
            int pageAfterEnter;
        } steps[] = {
            {"intro", {}, 1},
            {"receiver after Back and Next", {QWizard::BackButton, QWizard::NextButton}, 2},
            {"receiver after Back", {QWizard::BackButton}, 2},
            {"installation after Back and Next", {QWizard::BackButton, QWizard::NextButton}, -1},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            for (const QWizard::WizardButton which : s.clicks)
                click(which);
            // Typed after the clicks, when the installation page is the active one again and the
            // source control can be found on it.
            if (s.pageAfterEnter < 0)
                sheet.GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk);
            enter();
            if (s.pageAfterEnter < 0) {
                // A finished wizard is no longer the active modal window. If it is still up, it is
                // cancelled so that InitInstance can return and the failure is reported instead of
                // the test hanging.
                finished = QApplication::activeModalWidget() != &sheet;
                if (!finished)
                    sheet.PressButton(QWizard::CancelButton);
                return;
            }
            if (sheet.GetActivePage() != sheet.GetPage(s.pageAfterEnter)) {
                ADD_FAILURE() << "Enter did not lead to page " << s.pageAfterEnter;
                sheet.PressButton(QWizard::CancelButton);
                return;
            }
        }
    });
    CTestMdnApp app;
    app.m_bRunWizard = true;
    ASSERT_TRUE(app.InitInstance({}));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    EXPECT_TRUE(finished);
    EXPECT_TRUE(app.m_bNavDbLoaded);
    Exit(app);
}

// Tabs from the focus of window until it is on a control that wanted
// accepts (at most twice round); that control, or null.
QWidget* TabTo(QWidget& window, const std::function<bool(QWidget*)>& wanted)
{
    // The present focus is tested before a Tab is sent, so a control that already has it is
    // accepted without a key. The limit of 40 ends the search when the control cannot be reached.
    // wanted is also called with null when nothing has the focus and has to cope with that.
    for (int i = 0; i < 40 && !wanted(window.focusWidget()); ++i)
        QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Tab);
    return wanted(window.focusWidget()) ? window.focusWidget() : nullptr;
}

// Where a key of a step is pressed, reached by Tab: a button of the sheet,
// the page's Browse..., or a control of the page that is no button (on the
// installation page the source folder).
struct KeyStep {
    // InPage lets a step mean "Enter somewhere in the page" without naming a control, so the same
    // step works on pages with different contents.
    enum Where { Back, Next, Finish, Cancel, InPage, Browse } where;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int pageAfter;  // the page shown after the key; kFinished or kCancelled when the wizard ended
};
// Negative, so that they cannot be mistaken for a page number, which starts at 0.
constexpr int kFinished = -1;
constexpr int kCancelled = -2;

// Runs steps on a wizard; the source folder is typed on the installation
// page. Returns what went otherwise than a step says ("" when nothing did).
std::string RunKeySteps(CPropertySheet& sheet, const std::vector<KeyStep>& steps, const std::string& source)
{
    // A step finds its control by Tab, presses the key there and compares where the wizard then
    // stands. The first difference ends the run with a message counting steps from 1. A step that
    // ends the wizard as expected also ends the run, so it belongs last in its list.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const KeyStep& step = steps[i];
        CPropertyPage* page = sheet.GetActivePage();
        auto* load = dynamic_cast<CSetupLoadJepPage*>(page);
        // Filled in again at each step on this page, before the control is looked for, so that
        // Finish has a source whichever way the page was reached.
        if (load)
            load->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, source);
        std::function<bool(QWidget*)> wanted;
        // Builds a test for one given control. The target is held by value, because the test is
        // used after the switch, and a null focus is refused.
        const auto is = [](const QWidget* target) {
            return [target](QWidget* w) { return w && w == target; };
        };
        switch (step.where) {
            case KeyStep::Back:
                wanted = is(sheet.button(QWizard::BackButton));
                break;
            case KeyStep::Next:
                wanted = is(sheet.button(QWizard::NextButton));
                break;
            case KeyStep::Finish:
                wanted = is(sheet.button(QWizard::FinishButton));
                break;
            case KeyStep::Cancel:
                wanted = is(sheet.button(QWizard::CancelButton));
                break;
            case KeyStep::Browse:
                wanted = is(page->GetDlgItem(CSetupLoadJepPage::IDC_BROWSE));
                break;
            case KeyStep::InPage:
                // The installation page has several controls that would do, so the source folder
                // is named outright. On the other pages a control that is not a push button is
                // taken, which is a radio button on the intro page; a push button would use Enter
                // for itself.
                if (load)
                    wanted = is(page->GetDlgItem(CSetupLoadJepPage::IDC_SOURCE));
                else
                    wanted = [page](QWidget* w) {
                        return w && page->isAncestorOf(w) && !qobject_cast<QPushButton*>(w);
                    };
                break;
        }
        const std::string at = "step " + std::to_string(i + 1) + ": ";
        QWidget* target = TabTo(sheet, wanted);
        if (!target)
            return at + "Tab does not reach the control";
        if (step.where == KeyStep::Cancel)
            SaveArtefact(sheet.grab().toImage(), "wizard-focus-on-cancel.png");
        QTest::keyClick(target, step.key, step.modifiers);
        // Can be read straight after the key: the key is handled, including a Finish with its
        // copying, before keyClick returns.
        const bool shown = sheet.isVisible();
        if (step.pageAfter == kFinished || step.pageAfter == kCancelled) {
            // Both ends hide the sheet, so its result is what tells Finish from Cancel. An Enter
            // on Cancel that pressed Finish instead would be caught here.
            const int want = step.pageAfter == kFinished ? QDialog::Accepted : QDialog::Rejected;
            if (shown || sheet.result() != want)
                return at + "the wizard did not end as " + (want == QDialog::Accepted ? "Finish" : "Cancel");
            return "";
        }
        if (!shown)
            return at + "the wizard ended";
        if (sheet.GetActivePage() != sheet.GetPage(step.pageAfter))
            return at + "the page is not " + std::to_string(step.pageAfter);
        // A page shown anew has the focus on one of its controls, not on a
        // button of the sheet, which Enter would press.
        QWidget* focus = sheet.focusWidget();
        // Browse is left out because it stays on the same page, so no page is shown anew.
        if (step.where != KeyStep::Browse && !(focus && sheet.GetActivePage()->isAncestorOf(focus) &&
                                               focus->isEnabled() && focus->isVisible()))
            return at + "the focus is not in the page but on " +
                   (focus ? focus->metaObject()->className() : std::string("nothing"));
    }
    return "";
}

// In the first-start wizard Enter on a focused button presses that button,
// Enter in a page's control Next or Finish; Escape cancels.
TEST_F(SetupWizardApp, EnterPressesTheFocusedButton)
{
    // A single disk, so Finish installs without a prompt and nextDisks can stay empty.
    const std::string disk = dist.Disk("disk", 0x11, std::string(kAirports) + kNavaids);
    const std::string other = dist.Disk("other", 0x11, kAirports);
    const auto none = Qt::NoModifier;
    const auto keypad = Qt::KeypadModifier;
    using S = KeyStep;
    // The page after each key is part of the row. "Back on the receiver page", for one: Enter in
    // the intro leads to page 1, Enter on Back to 0, Enter on Next to 1, and Escape cancels. The
    // last step of a row states how the wizard ends, and the checks after the run depend on it.
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
    } cases[] = {
        {"Cancel on the intro", {{S::Cancel, Qt::Key_Return, none, kCancelled}}},
        {"Cancel on the intro, keypad Enter", {{S::Cancel, Qt::Key_Enter, keypad, kCancelled}}},
        {"Back on the receiver page",
         {{S::InPage, Qt::Key_Return, none, 1},
          {S::Back, Qt::Key_Return, none, 0},
          {S::Next, Qt::Key_Return, none, 1},
          {S::InPage, Qt::Key_Escape, none, kCancelled}}},
        {"Cancel on the receiver page",
         {{S::Next, Qt::Key_Enter, keypad, 1}, {S::Cancel, Qt::Key_Return, none, kCancelled}}},
        {"Cancel on the installation page",
         {{S::InPage, Qt::Key_Return, none, 1},
          {S::InPage, Qt::Key_Return, none, 2},
          {S::Cancel, Qt::Key_Return, none, kCancelled}}},
        {"Back on the installation page",
         {{S::InPage, Qt::Key_Return, none, 1},
          {S::InPage, Qt::Key_Return, none, 2},
          {S::Back, Qt::Key_Return, none, 1},
          {S::Cancel, Qt::Key_Enter, keypad, kCancelled}}},
        {"Browse... browses",
         {{S::InPage, Qt::Key_Return, none, 1},
          {S::InPage, Qt::Key_Return, none, 2},
          {S::Browse, Qt::Key_Return, none, 2},
          {S::InPage, Qt::Key_Escape, none, kCancelled}}},
        {"Finish in the source edit",
         {{S::InPage, Qt::Key_Return, none, 1},
          {S::InPage, Qt::Key_Enter, keypad, 2},
          {S::InPage, Qt::Key_Return, none, kFinished}}},
        {"Finish focused",
         {{S::Next, Qt::Key_Return, none, 1},
          {S::Next, Qt::Key_Return, none, 2},
          {S::Finish, Qt::Key_Return, none, kFinished}}},
    };
    std::vector<std::string> browsed;
    // Replaces the folder dialog for the whole test and counts its calls. It returns false, a
    // choice given up, although it has filled in a folder. The chooser refers to local variables,
    // so the former one is put back at the end.
    const CSelectFolder::Chooser prev =
        CSelectFolder::SetChooser([&](const CSelectFolder& b, std::string& folder) {
            browsed.push_back(b.GetTitle());
            EXPECT_EQ(b.GetTitle(), "Select the source");
            folder = other;
            return false;
        });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes each case a first start. Without it, "Finish in the source edit" would leave a
        // completed installation behind, and the wizard would not come up for "Finish focused"
        // after it.
        fs::remove_all(root);
        fs::remove(settingsPath);
        boxes.Clear();
        browsed.clear();
        const bool finishes = c.steps.back().pageAfter == kFinished;
        // Set beforehand, so that a wizard that never appears fails the check for "" below: in
        // that case the script does not run and the text stays.
        std::string fault = "the wizard did not come up";
        WhenWizardUp([&](CPropertySheet& sheet) {
            // All of it on the screen: the focus frame is seen wherever it is.
            const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(room.contains(sheet.frameGeometry()));
            // The version of the disk, by click: the keys then find it.
            sheet.GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE1)->click();
            fault = RunKeySteps(sheet, c.steps, disk);
            // After a failed step the sheet may still be open; it is cancelled to let InitInstance
            // return.
            if (QApplication::activeModalWidget() == &sheet)
                sheet.PressButton(QWizard::CancelButton);
        });
        CTestMdnApp app;
        app.m_bRunWizard = true;
        app.InitInstance({});
        EXPECT_EQ(fault, "");
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.text;
        EXPECT_EQ(app.m_nWizardRuns, 1);
        // Cancelled cases must leave neither a loaded database nor a file in the folder, finished
        // ones must have both.
        EXPECT_EQ(app.m_bNavDbLoaded, finishes);
        EXPECT_EQ(fs::exists(Installed() + "DISK1.001"), finishes);
        // Only the Browse... case may open the folder dialog, and just once. A count in another
        // case means that Enter pressed the wrong button.
        EXPECT_EQ(browsed.size(), std::string(c.name) == "Browse... browses" ? 1u : 0u);
        Exit(app);
    }
    CSelectFolder::SetChooser(prev);
}

// The first-start wizard opens framing the checked system type, where
// Space keeps the choice and the arrow keys move it.
TEST_F(SetupWizardApp, OpensFramingTheCheckedSystemType)
{
    std::string focus = "the wizard did not come up", checked;
    bool framed = false;
    // Reads the caption through the "text" property, which needs no cast to the widget's class, so
    // whatever has the focus can be named in a failure.
    const auto name = [](const QWidget* w) {
        return w ? w->property("text").toString().toStdString() : "nothing";
    };
    WhenWizardUp([&](CPropertySheet& sheet) {
        for (const int id :
             {CSetupIntroPage::IDC_TYPE0, CSetupIntroPage::IDC_TYPE1, CSetupIntroPage::IDC_TYPE2,
              CSetupIntroPage::IDC_TYPE3, CSetupIntroPage::IDC_TYPE4})
            if (auto* radio = sheet.GetActivePage()->GetDlgItemAs<QRadioButton>(id); radio->isChecked())
                checked = name(radio);
        focus = name(QApplication::focusWidget());
        // Qt sets this attribute on a window whose focus was moved by keyboard, and styles may
        // draw the focus frame only then. No key has been pressed at this point, so the wizard
        // must have seen to it itself.
        framed = sheet.testAttribute(Qt::WA_KeyboardFocusChange);
        sheet.PressButton(QWizard::CancelButton);
    });
    CTestMdnApp app;
    app.m_bRunWizard = true;
    app.InitInstance({});
    // Guards the comparison that follows: a focused widget without a caption would also give ""
    // and pass as equal to a version that was never found.
    EXPECT_NE(checked, "");
    EXPECT_EQ(focus, checked);
    EXPECT_TRUE(framed);
    Exit(app);
}

// A close of the main window during the first-start wizard (its close
// button, or another request to exit) waits for the wizard and its load: the
// completion is stored, then the program ends.
TEST_F(SetupWizardApp, CloseDuringTheFirstStartWizardWaitsForItsLoad)
{
    const std::string disk = dist.Disk("disk", 0x11, std::string(kAirports) + kNavaids);
    const struct {
        const char* name;
        std::function<void(CMdnApp&)> close;
    } cases[] = {
        {"close button", [](CMdnApp& app) { app.GetMainFrame()->close(); }},
        {"exit request", [](CMdnApp& app) { app.RequestExit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::remove(settingsPath);
        boxes.Clear();
        {
            CTestMdnApp app;
            app.m_bRunWizard = true;
            // The close is asked for while the wizard is up, and pending events are handled to
            // give it the chance to take effect. The application must not be exiting yet and the
            // wizard must still be in front; only then is the installation carried out.
            WhenWizardUp([&](CPropertySheet& sheet) {
                c.close(app);
                QCoreApplication::processEvents();
                EXPECT_FALSE(app.IsExiting());
                EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
                InstallTypeOneFrom(sheet, disk);
            });
            // False although the wizard ran and the cycle was loaded: the exit asked for earlier
            // takes effect once the wizard is done, so the start reports that there is nothing to
            // go on with.
            EXPECT_FALSE(app.InitInstance({}));
            for (const auto& box : boxes.Boxes())
                ADD_FAILURE() << box.text;
            EXPECT_EQ(app.m_nWizardRuns, 1);
            EXPECT_TRUE(app.m_bNavDbLoaded);
            EXPECT_TRUE(app.IsExiting());
            EXPECT_FALSE(app.GetMainFrame()->isVisible());
            // The first step of Exit is left out, since the application is already exiting by its
            // own doing.
            Pump();
            app.ExitInstance();
        }
        // A value never stored would come back as the default 0, so 9 shows that the completion
        // was written in spite of the exit.
        EXPECT_EQ(Settings()->GetProfileInt("FMS1\\Preferences", "First Execution", 0), 9);
        // The next start loads the cycle without the wizard.
        ExpectNextStartSkipsTheWizard();
    }
}

// With no source of the user's yet the wizard offers the example data made
// with the program for the chosen system type and says what they are; a
// folder of the user's stays.
TEST_F(SetupWizardApp, OffersTheExampleDataWhileNoSourceIsKnown)
{
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ReadNavDbDescriptionFile(MDN_SOURCE_DIR "/tools/navdbbuild/example.nav", desc, error))
        << error;
    // As the build makes them: a distribution for each system type.
    const std::string examples = data.Path() + "/example-nav/";
    const std::string example2 = examples + "QDL-411-511/";
    const std::string example3 = examples + "QDL-412-513/";
    ASSERT_TRUE(WriteNavDbFolder(desc, example2, error)) << error;
    // The same description is written a second time with another group and cycle. The cycle shown
    // after the load, 0801 or 1201, then tells which of the two folders was installed.
    desc.header.group = 3;
    desc.header.cycle = 1201;
    ASSERT_TRUE(WriteNavDbFolder(desc, example3, error)) << error;
    // A setting shared by all pages, so it is emptied again at the end of the test.
    CSetupLoadJepPage::SetExampleFolder(examples);
    const std::string own = dist.Disk("own", 0x12, kAirports);
    const std::string ownDisk2 = dist.Disk("own2", 0x22, kNavaids);
    struct Case {
        std::string stored;  // "Update Source" before the start
        int typeButton;
        std::string offered;
        bool notice;
        std::string cycle;
    };
    // The third row stores the example of type 2 and then chooses type 3: an example already known
    // does not count as the user's own source. The last row stores a folder outside the examples,
    // which is kept and shown without the notice.
    const Case cases[] = {{"", CSetupIntroPage::IDC_TYPE2, example2, true, "Cycle: 0801"},
                          {"", CSetupIntroPage::IDC_TYPE3, example3, true, "Cycle: 1201"},
                          // The example of another type gives way to the chosen type's.
                          {example2, CSetupIntroPage::IDC_TYPE3, example3, true, "Cycle: 1201"},
                          {own, CSetupIntroPage::IDC_TYPE1, own, false, "Cycle: 0301"}};
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::remove(settingsPath);
        if (!c.stored.empty())
            Settings()->WriteProfileString("FMS1\\Preferences", "Update Source", c.stored);
        // Needed by the last row, whose source is disk 1 of 2. It is filled again for each row,
        // since an answered prompt takes its folder off the list.
        nextDisks = {ownDisk2};
        WhenWizardUp([&](CPropertySheet& sheet) {
            sheet.GetActivePage()->GetDlgItemAs<QRadioButton>(c.typeButton)->click();
            sheet.PressButton(QWizard::NextButton);
            sheet.PressButton(QWizard::NextButton);
            auto& load = dynamic_cast<CSetupLoadJepPage&>(*sheet.GetActivePage());
            EXPECT_EQ(load.GetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE), c.offered);
            const std::string notice = load.GetDlgItemText(CSetupLoadJepPage::IDC_SOURCE_TEXT);
            EXPECT_EQ(notice, c.notice ? CSetupLoadJepPage::kExampleNotice : "");
            // The notice must also fit into its control, or part of the explanation would be cut
            // off.
            EXPECT_TRUE(CheckCaptionFits(*load.GetDlgItem(CSetupLoadJepPage::IDC_SOURCE_TEXT)).empty());
            if (c.notice) {
                SaveArtefact(sheet.grab().toImage(), "setup-wizard-example-data.png");
                // Another folder typed in: the notice goes.
                load.SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, own);
                EXPECT_EQ(load.GetDlgItemText(CSetupLoadJepPage::IDC_SOURCE_TEXT), "");
                // The offered folder is put back so that Finish installs the example, whose cycle
                // is checked after the start.
                load.SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, c.offered);
            }
            sheet.PressButton(QWizard::FinishButton);
            if (QApplication::activeModalWidget() == &sheet) {  // refused: give up
                ADD_FAILURE() << "the wizard did not finish";
                sheet.PressButton(QWizard::CancelButton);
            }
        });
        CTestMdnApp app;
        app.m_bRunWizard = true;
        ASSERT_TRUE(app.InitInstance({}));
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.text;
        boxes.Clear();
        EXPECT_EQ(app.m_nWizardRuns, 1);
        EXPECT_TRUE(app.m_bNavDbLoaded);
        EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), c.cycle);
        Exit(app);
    }
    CSetupLoadJepPage::SetExampleFolder("");
}

TEST_F(SetupWizardApp, FailedOrCancelledUpdateKeepsTheInstalledCycle)
{
    // Installed through the wizard first.
    const std::string disk1 = dist.Disk("disk1", 0x12, kAirports);
    const std::string disk2 = dist.Disk("disk2", 0x22, kNavaids);
    // Has the same cycle, 302, as new1 but expires on 2030-03-25 instead of 2030-02-25. Only the
    // expiry differs, so it alone can be the ground for the refusal.
    const std::string badDisk2 = dist.Disk("bad2", 0x22, kNavaids, "expires=2030-03-25 cycle=302");
    const std::string newDisk1 = dist.Disk("new1", 0x12, kAirports, "expires=2030-02-25 cycle=302");
    nextDisks = {disk2};
    CTestMdnApp app;
    ASSERT_NO_FATAL_FAILURE(StartInstalling(app, disk1));
    const auto installed = SnapshotOf(Installed());

    // Both cases start from new1, disk 1 of 2, and fail at the prompt for the second disk. A
    // refused disk brings up a message; giving up at the prompt brings up none.
    struct Case {
        const char* name;
        std::vector<std::string> disks;  // answers to the disk prompts; none: Cancel
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"second disk of another expiry", {badDisk2}, {"The expiration date on this disk is not valid"}},
        {"cancelled at the second disk", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        prompts.clear();
        nextDisks = c.disks;
        WhenWizardUp([&](CPropertySheet& sheet) {
            // The update wizard opens on the installation page itself. The cast to a reference
            // throws if another page is active.
            auto& load = dynamic_cast<CSetupLoadJepPage&>(*sheet.GetActivePage());
            EXPECT_EQ(sheet.windowTitle().toStdString(),
                      "Updating Current Nav Database.  Select Source Directory");
            EXPECT_FALSE(Shown(load, CSetupLoadJepPage::IDC_USE_STORED));
            load.SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, newDisk1);
            sheet.PressButton(QWizard::FinishButton);
            // The copy failed: the page stays; cancel the wizard.
            EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
            sheet.PressButton(QWizard::CancelButton);
        });
        // The pane no longer says what a command before did.
        app.GetMainFrame()->SetMessageText("Saved to /srv/sets/COMPB");
        app.OnDatabaseUpdateJepp();
        EXPECT_EQ(app.GetMainFrame()->GetMessageText(), "");
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.messages);
        // Names and contents are compared, so a partly copied new first disk in the installed
        // folder would show up here.
        EXPECT_EQ(SnapshotOf(Installed()), installed);
        EXPECT_TRUE(app.m_bNavDbLoaded);
    }
    Exit(app);

    // Started without asking for the wizard: the settings too must still lead to the old cycle,
    // not only the files.
    CTestMdnApp again;
    ASSERT_TRUE(again.InitInstance({}));
    EXPECT_TRUE(again.m_bNavDbLoaded);
    EXPECT_EQ(again.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0301");
    Exit(again);
}

// An update whose cycle folder another install is writing shows the wait
// over its progress window while it waits, then installs.
TEST_F(SetupWizardApp, UpdateShowsItsWaitForTheCycleFolder)
{
    const std::string disk = dist.Disk("disk", 0x11, std::string(kAirports) + kNavaids);
    const std::string newDisk =
        dist.Disk("new", 0x11, std::string(kAirports) + kNavaids, "expires=2030-02-25 cycle=302");
    CTestMdnApp app;
    ASSERT_NO_FATAL_FAILURE(StartInstalling(app, disk));
    const auto installed = SnapshotOf(Installed());
    boxes.Clear();
    // Plays the other install. It holds the same target folder from Begin until Abandon and never
    // publishes anything, so the files found afterwards come from the update alone.
    CAtomicFolderWriter other(Installed(), [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    std::set<std::string> shown;
    int tries = 0;
    // The hook is called at the locking calls, which makes it a place to look at the screen in the
    // middle of the wait. It returns 0, so the calls go on normally. Only those for the contested
    // folder count: calls 1 and 2 are the first try, 3 and 4 the second, 5 and 6 the third, and at
    // call 7 the other install lets go.
    const FolderLockFaultHook before = SetFolderLockFault([&](ELockCall, const std::string& path) {
        NoteBusyWindows(shown);
        // The other install ends after a few tries of this one. While it is
        // held, each try asks twice: to lock, then whether only opens hold it;
        // the other ends as the fourth try asks to lock.
        if (path == other.GetTargetPath() && ++tries == 7)
            other.Abandon();
        return 0;
    });
    WhenWizardUp([&](CPropertySheet& sheet) {
        auto& load = dynamic_cast<CSetupLoadJepPage&>(*sheet.GetActivePage());
        load.SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, newDisk);
        sheet.PressButton(QWizard::FinishButton);
        if (QApplication::activeModalWidget() == &sheet) {
            ADD_FAILURE() << "the update failed";
            sheet.PressButton(QWizard::CancelButton);
        }
    });
    app.GetMainFrame()->SetMessageText("Saved to /srv/sets/COMPB");
    app.OnDatabaseUpdateJepp();
    // Put back straight after the update, as the hook refers to local variables of this test.
    SetFolderLockFault(before);
    // The pane says what the update did (the cycle its pane shows), not what a command before did.
    const std::string cycle = app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE);
    // Asserted first, because substr(7) below throws on a shorter text. With "Cycle: 0302" it
    // gives "0302", and the message expected is "Nav Database cycle 0302 loaded".
    ASSERT_EQ(cycle.substr(0, 7), "Cycle: ");
    EXPECT_EQ(app.GetMainFrame()->GetMessageText(), "Nav Database cycle " + cycle.substr(7) + " loaded");
    // Worded for the install that waits, whoever holds the folder.
    EXPECT_EQ(shown, (std::set<std::string>{"Waiting to install into\n" + other.GetTargetPath() +
                                            "\nwhile it is being written elsewhere..."}));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    EXPECT_NE(SnapshotOf(Installed()), installed);
    Exit(app);
}

// In the update wizard with a source typed, Enter on the focused Cancel
// cancels and nothing is installed over the working cycle; Enter in the
// source folder presses Finish.
TEST_F(SetupWizardApp, UpdateWizardEnterPressesTheFocusedButton)
{
    const std::string all = std::string(kAirports) + kNavaids;
    const std::string disk = dist.Disk("disk", 0x11, all);
    const std::string newer = dist.Disk("newer", 0x11, all, "expires=2030-02-25 cycle=302 name=HDR0302.000");
    CTestMdnApp app;
    ASSERT_NO_FATAL_FAILURE(StartInstalling(app, disk));
    const auto installed = SnapshotOf(Installed());

    const auto none = Qt::NoModifier;
    using S = KeyStep;
    // The rows share one running application and one installed cycle. The row that installs has to
    // stay last, since the rows before it expect cycle 0301 and unchanged files. The installation
    // page is page 0 here, as the update wizard starts with it, which is why Browse... expects 0.
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
        const char* cycle;
    } cases[] = {
        {"Cancel", {{S::Cancel, Qt::Key_Return, none, kCancelled}}, "Cycle: 0301"},
        {"Cancel, keypad Enter", {{S::Cancel, Qt::Key_Enter, Qt::KeypadModifier, kCancelled}}, "Cycle: 0301"},
        {"Escape in the source folder", {{S::InPage, Qt::Key_Escape, none, kCancelled}}, "Cycle: 0301"},
        {"Browse...",
         {{S::Browse, Qt::Key_Return, none, 0}, {S::Cancel, Qt::Key_Return, none, kCancelled}},
         "Cycle: 0301"},
        {"Enter in the source folder", {{S::InPage, Qt::Key_Return, none, kFinished}}, "Cycle: 0302"},
    };
    int browsed = 0;
    const CSelectFolder::Chooser prev = CSelectFolder::SetChooser([&](const CSelectFolder&, std::string&) {
        ++browsed;
        return false;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        browsed = 0;
        std::string fault = "the wizard did not come up";
        WhenWizardUp([&](CPropertySheet& sheet) {
            // The newer source is typed even in the rows that cancel, so that a key pressing
            // Finish by mistake would really install it and be noticed.
            fault = RunKeySteps(sheet, c.steps, newer);
            if (QApplication::activeModalWidget() == &sheet)
                sheet.PressButton(QWizard::CancelButton);
        });
        app.OnDatabaseUpdateJepp();
        Pump();
        EXPECT_EQ(fault, "");
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.text;
        EXPECT_EQ(browsed, std::string(c.name) == "Browse..." ? 1 : 0);
        EXPECT_TRUE(app.m_bNavDbLoaded);
        EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), c.cycle);
        // Checks both directions: the files must be unchanged where the cycle stays 0301 and must
        // differ where 0302 was installed.
        EXPECT_EQ(SnapshotOf(Installed()) == installed, std::string(c.cycle) == "Cycle: 0301");
    }
    CSelectFolder::SetChooser(prev);
    Exit(app);
}

}  // namespace
