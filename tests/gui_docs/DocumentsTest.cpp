#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Artefacts.h"
#include "BusyWindows.h"
#include "DocsFixture.h"
#include "ExpectLaidOut.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/FileReadFault.h"
#include "platform/core/FolderLock.h"
#include "support/FolderKill.h"
#include "ui/SelectFolder.h"
#include "ui/SmallSplash.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocCommands.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/views/TabViewPage.h"

// The company and pilot documents: new, save as, close, open; titles; the
// save questions; the windows and their tabs.
namespace {

using Captions = std::vector<std::string>;

template <class View>
Captions TabCaptions(View* view)
{
    Captions out;
    for (int i = 0; view && i < view->GetPageCount(); ++i)
        out.push_back(view->GetPage(i)->m_strCaption);
    return out;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// How a name is typed in the folder chooser.
enum class EPopup { closed, open, rowChosen };

// Once the real folder chooser shows: types name key by key over its name
// field, opens the completer's popup (and picks its first row) as asked,
// and presses Enter where the keyboard then is.
void TypeInChooser(const QString& name, EPopup popup)
{
    QTimer::singleShot(0, [name, popup] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit) {
            ADD_FAILURE() << "no folder chooser";
            if (dialog)
                dialog->reject();
            return;
        }
        // Typed over the name the chooser shows.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QWidget* keys = edit;
        if (popup != EPopup::closed) {
            // The dialog's file model reads the folders in the background.
            QCompleter* completer = edit->completer();
            for (int i = 0; completer && !completer->popup()->isVisible() && i < 250; ++i) {
                completer->complete();
                QTest::qWait(20);
            }
            if (!completer || !completer->popup()->isVisible()) {
                ADD_FAILURE() << "the completer's popup did not open";
                dialog->reject();
                return;
            }
            keys = completer->popup();
            if (popup == EPopup::rowChosen)
                QTest::keyClick(keys, Qt::Key_Down);
        }
        QTest::keyClick(keys, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter left the chooser open";
            dialog->reject();
        }
    });
}

// The real folder chooser while it lasts, not the test's.
class CRealChooser {
public:
    CRealChooser() : m_prev(CSelectFolder::SetChooser(nullptr)) {}
    ~CRealChooser() { CSelectFolder::SetChooser(m_prev); }
    CRealChooser(const CRealChooser&) = delete;
    CRealChooser& operator=(const CRealChooser&) = delete;

private:
    CSelectFolder::Chooser m_prev;
};

TEST_F(DocsTest, NewCompanySaveAsCloseAndOpenAgain)
{
    UseSystemType(2);
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Company  Database");
    EXPECT_TRUE(doc->GetSet().GetPath().empty());

    // Save of a new set asks for a folder; it is made.
    const std::string folder = m_dir.File("sets/FLEET");
    ChooseFolder(folder);
    doc->SaveDatabase();
    EXPECT_EQ(m_browserTitles, (std::vector<std::string>{"Save Company Data As"}));
    EXPECT_TRUE(Exists(folder + "/HDRUSRDB.000"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "Company  Database - FLEET");
    EXPECT_EQ(doc->GetSet().GetTitle(), "FLEET");
    EXPECT_EQ(m_cfg.GetCompanyDBPath(), folder);

    doc->CloseDocument();
    Pump();
    EXPECT_EQ(GetCompanyDocument(), nullptr);

    // Open: a file's path stands for its folder.
    ChooseFolder(folder + "/HDRUSRDB.000");
    m_commands.OnFileOpenCompDB();
    doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSet().GetPath(), folder);
    EXPECT_EQ(doc->GetTitle(), "Company  Database - FLEET");
    // The folder's name reaches the header with the next save.
    EXPECT_EQ(doc->GetSet().GetTitle().substr(0, 12), "COMPANY DATA");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->m_bConverted);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
}

TEST_F(DocsTest, SaveWhoseFilesCannotBeReadBackSaysSoAndStaysModified)
{
    const std::string folder = m_dir.File("sets/FLEET");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());

    doc->SetModifiedFlag(true);
    const FileReadFaultHook previous =
        SetFileReadFault([&](const std::string& path) { return IsFileIn(folder, path); });
    doc->SaveDatabase();
    SetFileReadFault(previous);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text,
        "The database was saved, but the saved files could not be read back. The data shown are kept as "
        "edited; save again to check the copy on disk.");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetSet().GetPath(), folder);
    // Saved again, the copy on disk reads back.
    doc->SaveDatabase();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(doc->IsModified());
}

// A save that cannot write its set for a full disk says so after "Unable
// To Save", naming the set's folder; the document stays modified.
TEST_F(DocsTest, UnableToSaveSaysWhy)
{
    const std::string folder = m_dir.File("sets/FLEET");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    m_boxes.Clear();
    doc->SetModifiedFlag(true);
    const FileWriteFaultHook previous = SetFileWriteFault([](const std::string&) { return true; });
    doc->SaveDatabase();
    SetFileWriteFault(previous);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "Unable To Save\n\nThe disk holding " + folder +
                  " is full, so the set there was not changed. Make room on that disk, "
                  "then try again.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(doc->IsModified());
}

// A save whose files are in place when a fault comes is saved, and names
// the previous files it kept; one whose previous files cannot be put back
// is not, and names them too.
TEST_F(DocsTest, SaveAfterAFaultSaysWhereThePreviousFilesAreKept)
{
    const std::string folder = m_dir.File("sets/FLEET");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    const struct {
        const char* name;
        // Which operation fails (once each), without an exchange of
        // folders; placed: the new header is in the folder.
        std::function<bool(EFileOp op, const std::string& from, bool placed)> fails;
        std::string text;
        unsigned flags;
        bool modified;
    } cases[] = {
        {"the flush after the new header, then its removal",
         [&](EFileOp op, const std::string& from, bool placed) {
             return placed &&
                    ((op == EFileOp::sync && from == folder) ||
                     ((op == EFileOp::unlink || op == EFileOp::rename) && from == folder + "/HDRUSRDB.000"));
         },
         "The new files are in place in " + folder + ".\n\nThe previous files are kept in:\n" + folder +
             "/previous files",
         MB_OK | MB_ICONINFORMATION, false},
        {"the new header, then the return of the previous one",
         [&](EFileOp op, const std::string& from, bool) {
             return (op == EFileOp::rename && from.find("/.~FLEET-") != std::string::npos &&
                     from.ends_with("/HDRUSRDB.000")) ||
                    (op == EFileOp::link && from == folder + "/previous files, 2/HDRUSRDB.000");
         },
         "Unable To Save\n\nThe previous files could not be put back in place. They are kept in:\n" + folder +
             "/previous files, 2",
         MB_OK | MB_ICONWARNING, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        doc->SetModifiedFlag(true);
        bool placed = false;
        std::set<EFileOp> failed;
        const FileOpFaultHook previous =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op == EFileOp::exchange)
                    return EXDEV;
                if (!failed.count(op) && c.fails(op, from, placed)) {
                    failed.insert(op);
                    return EIO;
                }
                placed = placed || (op == EFileOp::rename && to == folder + "/HDRUSRDB.000");
                return 0;
            });
        doc->SaveDatabase();
        SetFileOpFault(previous);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(m_boxes.Boxes()[0].flags, c.flags);
        EXPECT_EQ(doc->IsModified(), c.modified);
    }
}

// A save of a folder that another save is writing says so while it waits
// for it, then names the folder; the document stays modified.
TEST_F(DocsTest, SaveOfAFolderBeingWrittenNamesTheFolder)
{
    const std::string folder = m_dir.File("sets/FLEET");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    CAtomicFolderWriter other(folder, [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    m_boxes.Clear();
    doc->SetModifiedFlag(true);
    // What the busy window says at each try of the lock.
    std::set<std::string> shown;
    // Its text is never greyed with the main window it stands over.
    bool enabled = true;
    const FolderLockFaultHook before = SetFolderLockFault([&](ELockCall, const std::string&) {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* splash = qobject_cast<CSmallSplash*>(widget); splash) {
                shown.insert(splash->GetText());
                enabled = enabled && splash->isEnabled();
            }
        return 0;
    });
    doc->SaveDatabase();
    SetFolderLockFault(before);
    other.Abandon();
    EXPECT_EQ(shown, (std::set<std::string>{
                         "One Moment Please..\nSaving Data",
                         "Waiting to save\n" + folder + "\nwhile it is being written elsewhere..."}));
    EXPECT_TRUE(enabled);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Unable To Save\n\nThe folder " + folder +
                                           " is being written by another save or install. Try again when it "
                                           "has finished.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4100u);
    EXPECT_TRUE(doc->IsModified());
}

// A pilot open of a folder a save is writing shows the wait in the busy
// window (the folder browser gone), then opens the saved set; an open that
// need not wait shows no busy window for the lock.
TEST_F(DocsTest, PilotOpenShowsItsWaitForASave)
{
    const std::string folder = m_dir.File("sets/crew");
    CPilotDBDoc* made = SavedPilotDocument(folder);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(Exists(folder + "/HDRUSRDB.000"));
    made->CloseDocument();
    Pump();
    CAtomicFolderWriter other(folder, [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    m_boxes.Clear();
    std::set<std::string> shown;
    int tries = 0;
    const FolderLockFaultHook before = SetFolderLockFault([&](ELockCall, const std::string& path) {
        NoteBusyWindows(shown);
        // The save ends after a few tries of the open.
        if (path == folder && ++tries == 4)
            other.Abandon();
        return 0;
    });
    ChooseFolder(folder);
    m_commands.OnFileOpenPilotDB();
    SetFolderLockFault(before);
    EXPECT_EQ(shown, (std::set<std::string>{"Waiting to open\n" + folder +
                                            "\nwhile it is being written elsewhere..."}));
    ASSERT_NE(GetPilotDocument(), nullptr);
    EXPECT_EQ(GetPilotDocument()->GetSet().GetPath(), folder);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(m_frame->isEnabled());
    GetPilotDocument()->CloseDocument();
    Pump();

    shown.clear();
    const FolderLockFaultHook again = SetFolderLockFault([&](ELockCall, const std::string&) {
        NoteBusyWindows(shown);
        return 0;
    });
    EXPECT_TRUE(m_commands.OpenPilotDatabase(folder));
    SetFolderLockFault(again);
    EXPECT_TRUE(shown.empty());
}

// A save that holds a set's folder past an open's wait: both opens say who
// holds it, in the same box, and open nothing.
TEST_F(DocsTest, OpenPastItsWaitForASaveSaysWhoHoldsTheFolder)
{
    const std::string company = m_dir.File("sets/FLEET");
    const std::string pilot = m_dir.File("sets/crew");
    CCompanyDBDoc* saved = SavedCompanyDocument(company);
    ASSERT_NE(saved, nullptr);
    saved->CloseDocument();
    CPilotDBDoc* savedPilot = SavedPilotDocument(pilot);
    ASSERT_NE(savedPilot, nullptr);
    savedPilot->CloseDocument();
    Pump();
    const auto wait = CFolderReadLock::SetWait(std::chrono::milliseconds(200));
    m_boxes.Clear();
    for (const std::string& folder : {company, pilot}) {
        CAtomicFolderWriter other(folder, [](const std::string&) { return false; });
        ASSERT_TRUE(other.Begin());
        if (folder == company)
            EXPECT_FALSE(m_commands.OpenCompanyDatabase(folder));
        else
            EXPECT_FALSE(m_commands.OpenPilotDatabase(folder));
        other.Abandon();
    }
    CFolderReadLock::SetWait(wait);
    EXPECT_EQ(GetCompanyDocument(), nullptr);
    EXPECT_EQ(GetPilotDocument(), nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    for (const std::size_t i : {0u, 1u}) {
        const auto& box = m_boxes.Boxes()[i];
        const std::string& folder = i == 0 ? company : pilot;
        EXPECT_EQ(box.text, "The folder " + folder +
                                " is being written by another save or install. Try again when it has "
                                "finished.");
        EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(box.helpId, 0u);
    }
}

// The busy window shows what it waits for whole, the set's name included,
// whatever the folder's length: a long path loses its middle, not its end.
TEST_F(DocsTest, WaitingTextShowsWholeWhateverThePathsLength)
{
    const std::string home = "/home/dispatcher.operations";
    const std::string longName(120, 'N');
    const struct {
        const char* name;
        std::string folder;
        std::string set;  // the last part, shown whole
        int wholeFrom;    // the whole path shows on screens this wide
    } cases[] = {
        {"short", "/srv/FLEET", "FLEET", 0},
        {"realistic", home + "/.local/share/MDN/Company Sets/FLEET 2026", "FLEET 2026", 1366},
        {"long",
         home + "/" + std::string(30, 'a') + "/" + std::string(40, 'b') + "/" + std::string(50, 'c') + "/" +
             std::string(60, 'd') + "/Winter Schedule",
         "Winter Schedule", 100000},
        {"long set name", home + "/.local/share/MDN/" + longName, "", 100000},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const char* waitingFor : {"Waiting to install into", "Waiting to open"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + waitingFor);
            CSmallSplash splash(m_frame.get());
            splash.SetText(std::string(waitingFor) + "\n" + c.folder +
                           "\nwhile it is being written elsewhere...");
            Pump();
            ExpectLaidOut(splash, c.name);
            const auto* label = splash.GetDlgItemAs<QLabel>(CSmallSplash::IDC_TEXT);
            ASSERT_NE(label, nullptr);
            const QStringList lines = label->text().split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 3);
            EXPECT_EQ(lines[0].toStdString(), waitingFor);
            EXPECT_EQ(lines[2].toStdString(), "while it is being written elsewhere...");
            const std::string path = lines[1].toStdString();
            const QRect screen = splash.screen()->availableGeometry();
            if (screen.width() >= c.wholeFrom) {
                EXPECT_EQ(path, c.folder);
            } else if (path != c.folder) {
                // The middle gives way: the start and the set's name stay.
                EXPECT_NE(lines[1].indexOf(QChar(0x2026)), -1) << path;
                EXPECT_EQ(path.substr(0, 6), c.folder.substr(0, 6));
                if (!c.set.empty()) {
                    EXPECT_TRUE(path.ends_with("/" + c.set)) << path;
                }
            }
            EXPECT_LE(splash.frameGeometry().width(), screen.width());
            EXPECT_TRUE(screen.contains(splash.frameGeometry())) << c.name;
            SaveArtefact(splash.grab().toImage(), "waiting_" + std::to_string(++n) + ".png");
            // The text of a load fits the template's box as it is.
            splash.SetText("One Moment Please..\nLoading Data");
            ExpectLaidOut(splash, "loading");
            splash.DestroyWindow();
        }
    }
}

TEST_F(DocsTest, NewPilotSaveAsCloseAndOpenAgain)
{
    UseSystemType(3);
    m_commands.OnFileNewPilotDB();
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Pilot Database");

    // A folder holding files asks before it is written; No shows the browser again.
    const std::string busy = m_dir.File("busy");
    std::filesystem::create_directories(busy);
    WriteAllBytes(busy + "/NOTES.DOC", {1, 2, 3});
    const std::string folder = m_dir.File("My.Data/PilotA");
    ChooseFolder(busy);
    ChooseFolder(folder);
    m_boxes.Answer(IDNO);
    doc->SaveDatabase();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Files exist at save location. Do you want to overwrite?");
    EXPECT_EQ(m_browserTitles.size(), 2u);
    EXPECT_TRUE(Exists(folder + "/HDRUSRDB.000"));
    EXPECT_FALSE(Exists(busy + "/HDRUSRDB.000"));
    EXPECT_EQ(doc->GetTitle(), "Pilot Database - PilotA");
    EXPECT_EQ(m_cfg.GetPilotDBPath(), folder);

    doc->CloseDocument();
    Pump();
    // A folder whose name holds a dot is a folder.
    ChooseFolder(folder);
    m_commands.OnFileOpenPilotDB();
    doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSet().GetPath(), folder);
    EXPECT_EQ(doc->GetTitle(), "Pilot Database - PilotA");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(DocsTest, TabsFollowTheSystemType)
{
    struct Case {
        int systemType;
        Captions company;
        std::size_t pilotTabs;
    };
    const Captions all{"Routes", "Waypoints", "Airports"};
    for (const Case& c : {Case{0, {"Routes"}, 4}, Case{1, all, 4}, Case{2, all, 8}, Case{3, all, 8}}) {
        m_state.m_nSystemType = c.systemType;
        CCompDbView company(nullptr, c.systemType);
        EXPECT_EQ(TabCaptions(&company), c.company) << c.systemType;
        CPilotDbView pilot(nullptr, c.systemType);
        EXPECT_EQ(static_cast<std::size_t>(pilot.GetPageCount()), c.pilotTabs) << c.systemType;
        EXPECT_EQ(pilot.GetSelectedRoute(), -1);
    }
    CPilotDbView pilot(nullptr, 3);
    EXPECT_EQ(TabCaptions(&pilot), (Captions{"Routes", "Waypoints", "Airports", "Alignment Points", "Runways",
                                             "Approaches", "SIDs", "STARs"}));
    EXPECT_EQ(pilot.GetExportText(), "&Export...");
}

TEST_F(DocsTest, CompanyWindowWithItsTabs)
{
    UseSystemType(2);
    m_frame->show();
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    Pump();
    auto* view = qobject_cast<CCompDbView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsViewCreated());
    EXPECT_EQ(view->GetActivePageIndex(), 0);
    ASSERT_TRUE(view->ActivatePage(2));
    EXPECT_EQ(view->GetActivePage()->m_strCaption, "Airports");
    ASSERT_TRUE(view->ActivatePage(0));
    Pump();
    SaveArtefact(m_frame->grab().toImage(), "company_window.png");
    const QImage window = doc->GetFrame()->grab().toImage();
    EXPECT_GT(window.width(), 100);
    EXPECT_GT(window.height(), 50);
}

// The database menus name Export by kind; with a database window active the
// view's own text stands on the command.
TEST_F(DocsTest, ExportCommandTakesTheViewsText)
{
    UseSystemType(3);
    RegisterDocCommands(*m_frame, m_commands);
    const unsigned kExport = 32783;
    m_frame->AddMenu({4, {{"&File", 0, {{"&Export Company Database...", kExport, {}}}}}});
    m_frame->AddMenu({7, {{"&File", 0, {{"&Export Pilot Database...", kExport, {}}}}}});
    m_frame->show();
    m_commands.OnFileNewCompanyDB();
    Pump();
    ASSERT_EQ(m_frame->GetShownMenu(), 4u);
    EXPECT_TRUE(m_frame->Command(kExport)->isEnabled());
    EXPECT_EQ(m_frame->Command(kExport)->text().toStdString(), "&Export...");
    m_commands.OnFileNewPilotDB();
    Pump();
    ASSERT_EQ(m_frame->GetShownMenu(), 7u);
    EXPECT_EQ(m_frame->Command(kExport)->text().toStdString(), "&Export...");
}

// The pilot window opens wide enough for its whole tab strip: every tab
// readable, no scroll arrows, in the smallest main window the program opens.
TEST_F(DocsTest, PilotWindowShowsEveryTabAtFirstOpen)
{
    UseSystemType(3);
    m_frame->resize(740, 480);
    m_frame->show();
    m_commands.OnFileNewPilotDB();
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    Pump();
    auto* view = qobject_cast<CPilotDbView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPageCount(), 8);
    SaveArtefact(m_frame->grab().toImage(), "pilot_window_tabs.png");
    const CIndexTabControl& tabs = view->GetTabControl();
    EXPECT_FALSE(tabs.ArrowsNeeded());
    EXPECT_EQ(tabs.GetFirstVisibleTab(), 0);
    // The strip itself lies inside the window's client area.
    const QRect strip(tabs.mapTo(doc->GetFrame(), QPoint(0, 0)), tabs.size());
    EXPECT_TRUE(doc->GetFrame()->rect().contains(strip));
    for (int i = 0; i < tabs.GetTabCount(); ++i) {
        EXPECT_TRUE(tabs.IsTabVisible(i, true)) << tabs.GetTab(i).strCaption;
        EXPECT_TRUE(tabs.rect().contains(tabs.GetTab(i).rect)) << tabs.GetTab(i).strCaption;
    }
    // Every page shows whole in the window as it opened.
    for (int i = 0; i < view->GetPageCount(); ++i) {
        ASSERT_TRUE(view->ActivatePage(i));
        Pump();
        ExpectLaidOut(*view->GetActivePage(), view->GetActivePage()->m_strCaption);
    }
    doc->SetModifiedFlag(false);
}

TEST_F(DocsTest, SaveQuestionsOfModifiedAndConvertedDocuments)
{
    UseSystemType(2);
    struct Case {
        bool modified;
        bool converted;
        int answer;
        bool result;
        std::string question;
        bool modifiedAfter;
        bool convertedAfter;
    };
    const std::string changes = "Would you like to save your changes?";
    const std::string converted = "Do you want to save the converted database?";
    for (const Case& c : {Case{true, false, IDNO, true, changes, false, false},
                          Case{true, false, IDCANCEL, false, changes, true, false},
                          Case{false, true, IDNO, true, converted, false, false},
                          Case{false, true, IDCANCEL, false, converted, false, true},
                          Case{false, false, IDCANCEL, true, "", false, false}}) {
        m_commands.OnFileNewCompanyDB();
        CCompanyDBDoc* doc = GetCompanyDocument();
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(c.modified);
        doc->m_bConverted = c.converted;
        m_boxes.Clear();
        m_boxes.Answer(c.answer);
        EXPECT_EQ(doc->SaveModified(), c.result) << c.question;
        if (c.question.empty()) {
            EXPECT_TRUE(m_boxes.Boxes().empty());
        } else {
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Boxes()[0].text, c.question);
            EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4098u);
        }
        EXPECT_EQ(doc->IsModified(), c.modifiedAfter);
        EXPECT_EQ(doc->m_bConverted, c.convertedAfter);
        doc->SetModifiedFlag(false);
        doc->m_bConverted = false;
        doc->CloseDocument();
        Pump();
    }
}

TEST_F(DocsTest, ClosingTheWindowOfAModifiedDocumentAsksAndCancelKeepsIt)
{
    UseSystemType(2);
    m_frame->show();
    m_commands.OnFileNewPilotDB();
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    m_boxes.Answer(IDCANCEL);
    doc->GetFrame()->close();
    Pump();
    ASSERT_EQ(GetPilotDocument(), doc);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    // No: closes without writing.
    m_boxes.Answer(IDNO);
    doc->GetFrame()->close();
    Pump();
    EXPECT_EQ(GetPilotDocument(), nullptr);
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

TEST_F(DocsTest, NewCommandsKeepTheOpenDocumentWhenItsQuestionIsCancelled)
{
    UseSystemType(2);
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* first = GetCompanyDocument();
    ASSERT_NE(first, nullptr);
    first->SetModifiedFlag(true);
    m_boxes.Answer(IDCANCEL);
    m_commands.OnFileNewCompanyDB();
    EXPECT_EQ(GetCompanyDocument(), first);
    EXPECT_EQ(m_company->GetDocumentCount(), 1);
    m_boxes.Answer(IDNO);
    m_commands.OnFileNewCompanyDB();
    EXPECT_EQ(m_company->GetDocumentCount(), 1);
    EXPECT_NE(GetCompanyDocument(), nullptr);
}

// Open Company: a name typed in the chooser, relative to the folder it
// shows or whole, with or without the completer's popup, opens the set it
// names; a name of no set is refused naming the folder looked in, cleaned.
TEST_F(DocsTest, ANameTypedInTheChooserOpensTheSetItNames)
{
    const std::string fleet = m_dir.File("sets/FLEETA");
    const std::string other = m_dir.File("sets/COMPB");
    for (const std::string& folder : {fleet, other}) {
        ASSERT_NE(SavedCompanyDocument(folder), nullptr);
        GetCompanyDocument()->CloseDocument();
        Pump();
    }
    m_frame->show();
    const CRealChooser chooser;
    const std::string missing = m_dir.File("sets/FLEETX");
    const struct {
        const char* name;
        QString typed;
        EPopup popup;
        std::string opened;  // empty: refused
    } cases[] = {
        {"relative, the popup open", QStringLiteral("../FLEETA"), EPopup::open, fleet},
        {"relative, the popup's row chosen", QStringLiteral("../FLEE"), EPopup::rowChosen, fleet},
        {"relative", QStringLiteral("../FLEETA"), EPopup::closed, fleet},
        {"whole", QFile::decodeName(fleet.c_str()), EPopup::closed, fleet},
        {"no set there", QStringLiteral("../FLEETX"), EPopup::closed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chooser shows the last set's folder.
        m_cfg.SetCompanyDBPath(other);
        m_boxes.Clear();
        TypeInChooser(c.typed, c.popup);
        m_commands.OnFileOpenCompDB();
        Pump();
        if (c.opened.empty()) {
            EXPECT_EQ(GetCompanyDocument(), nullptr);
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(
                m_boxes.Boxes()[0].text,
                "The selected path is not valid\n\nNo folder can be read at " + missing +
                    ".\n\nChoose the set's own folder, or one of its files. A name typed in the chooser "
                    "is looked for inside the folder the chooser shows.");
            continue;
        }
        EXPECT_TRUE(m_boxes.Boxes().empty());
        ASSERT_NE(GetCompanyDocument(), nullptr);
        EXPECT_EQ(m_cfg.GetCompanyDBPath(), c.opened);
        GetCompanyDocument()->CloseDocument();
        Pump();
    }
}

TEST_F(DocsTest, OpenRefusals)
{
    UseSystemType(0);
    const std::string empty = m_dir.File("empty");
    std::filesystem::create_directories(empty);
    // Both kinds refuse alike: the same icon and help for the same reason.
    struct Case {
        std::string folder;
        std::string company, pilot;
        unsigned helpId;
    };
    // A name typed in the chooser opened inside the set: the path tried and what to do.
    const std::string typed = m_dir.File("sets/FLEET/FLEET");
    const std::string notValid = "The selected path is not valid\n\nNo folder can be read at " + typed +
                                 ".\n\nChoose the set's own folder, or one of its files. A name typed in the "
                                 "chooser is looked for inside the folder the chooser shows.";
    // A folder without a set: the folder looked in and what to do.
    const auto noSet = [&empty](const std::string& refusal, const std::string& kind) {
        return refusal + "\n\nNo " + kind + " database is in " + empty +
               ". Choose the set's own folder, or one of its files.";
    };
    const std::string noCompany = noSet("MDN was unable to find a Company Database", "company");
    const std::string noPilot = noSet("MDN was unable to find a Pilot database.", "pilot");
    for (const Case& c : {Case{typed, notValid, notValid, 4107}, Case{empty, noCompany, noPilot, 4113}}) {
        m_boxes.Clear();
        EXPECT_FALSE(m_commands.OpenCompanyDatabase(c.folder));
        EXPECT_FALSE(m_commands.OpenPilotDatabase(c.folder));
        ASSERT_EQ(m_boxes.Boxes().size(), 2u) << c.folder;
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.company);
        EXPECT_EQ(m_boxes.Boxes()[1].text, c.pilot);
        for (const auto& box : m_boxes.Boxes()) {
            EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR) << box.text;
            EXPECT_EQ(box.helpId, c.helpId) << box.text;
        }
        EXPECT_EQ(GetCompanyDocument(), nullptr);
        EXPECT_EQ(GetPilotDocument(), nullptr);
    }

    // A folder a failed save left without its set: the refusal says where
    // the previous files are kept.
    std::filesystem::create_directories(empty + "/previous files");
    std::filesystem::create_directories(empty + " previous files, 2");
    const std::string kept = "\n\nThe previous files of a save that failed are kept in:\n" + empty +
                             " previous files, 2\n" + empty + "/previous files";
    m_boxes.Clear();
    // Neither open holds the folder while its refusal shows.
    int freeAtBox = 0;
    m_boxes.OnShow([&](const CScriptedMessageBox::Box&) {
        CFolderLock writer;
        freeAtBox += writer.Acquire(empty, ELockKind::exclusive, std::chrono::milliseconds(0)) ? 1 : 0;
    });
    EXPECT_FALSE(m_commands.OpenCompanyDatabase(empty));
    EXPECT_FALSE(m_commands.OpenPilotDatabase(empty));
    m_boxes.OnShow(nullptr);
    EXPECT_EQ(freeAtBox, 2);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, noCompany + kept);
    EXPECT_EQ(m_boxes.Boxes()[1].text, noPilot + kept);
}

// A folder that holds a set of the other kind: each open keeps its own
// first line and names the folder, what it holds and what to do; chosen by
// its header's path too.
TEST_F(DocsTest, OpenOfASetOfTheOtherKindNamesWhatTheFolderHolds)
{
    const std::string company = m_dir.File("sets/FLEETC");
    const std::string pilot = m_dir.File("sets/CREWP");
    ASSERT_NE(SavedCompanyDocument(company), nullptr);
    GetCompanyDocument()->CloseDocument();
    ASSERT_NE(SavedPilotDocument(pilot), nullptr);
    GetPilotDocument()->CloseDocument();
    Pump();
    const std::string pilotOfCompany =
        "This is not a valid Pilot Database\n\nThe folder " + company +
        " holds a company database, not a pilot database. Open it with Open Company Database, or choose a "
        "pilot set's own folder, or one of its files.";
    const std::string companyOfPilot =
        "Unable to load - Invalid Header File\n\nThe folder " + pilot +
        " holds a pilot database, not a company database. Open it with Open Pilot Database, or choose a "
        "company set's own folder, or one of its files.";
    const struct {
        const char* name;
        bool openCompany;
        std::string chosen, text;
        unsigned helpId;
    } cases[] = {
        {"Open Pilot of a company set", false, company, pilotOfCompany, 4115},
        {"Open Pilot of a company set's header", false, company + "/HDRUSRDB.000", pilotOfCompany, 4115},
        {"Open Company of a pilot set", true, pilot, companyOfPilot, 4150},
        {"Open Company of a pilot set's header", true, pilot + "/HDRUSRDB.000", companyOfPilot, 4150},
    };
    for (const int systemType : {2, 3}) {
        UseSystemType(systemType);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", system type " + std::to_string(systemType));
            m_boxes.Clear();
            ChooseFolder(c.chosen);
            if (c.openCompany)
                m_commands.OnFileOpenCompDB();
            else
                m_commands.OnFileOpenPilotDB();
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Boxes()[0].text, c.text);
            EXPECT_EQ(m_boxes.Boxes()[0].flags, MB_OK | MB_ICONERROR);
            EXPECT_EQ(m_boxes.Boxes()[0].helpId, c.helpId);
            EXPECT_EQ(GetCompanyDocument(), nullptr);
            EXPECT_EQ(GetPilotDocument(), nullptr);
        }
    }
}

// A name that names no folder is told before the open set is asked about:
// nothing is saved, the set stays open and modified; a name of a set still
// asks first.
TEST_F(DocsTest, ANameThatIsNotValidIsToldBeforeTheSaveQuestion)
{
    const std::string fleet = m_dir.File("sets/FLEETA");
    const std::string crew = m_dir.File("sets/CREWA");
    const std::string missing = m_dir.File("sets/FLEETA/FLEETX");
    const std::string notValid = "The selected path is not valid\n\nNo folder can be read at " + missing +
                                 ".\n\nChoose the set's own folder, or one of its files. A name typed in the "
                                 "chooser is looked for inside the folder the chooser shows.";
    const std::string question = "Would you like to save your changes?";
    for (const bool company : {true, false}) {
        SCOPED_TRACE(company ? "company" : "pilot");
        CDBDoc* doc = company ? static_cast<CDBDoc*>(SavedCompanyDocument(fleet))
                              : static_cast<CDBDoc*>(SavedPilotDocument(crew));
        ASSERT_NE(doc, nullptr);
        const std::string folder = company ? fleet : crew;
        const auto saved = FolderFiles(folder);
        const auto open = [&](const std::string& chosen) {
            ChooseFolder(chosen);
            if (company)
                m_commands.OnFileOpenCompDB();
            else
                m_commands.OnFileOpenPilotDB();
        };
        doc->SetModifiedFlag(true);
        m_boxes.Clear();
        // Yes would save, were it asked.
        m_boxes.Answer(IDYES);
        open(missing);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, notValid);
        EXPECT_EQ(m_boxes.Boxes()[0].flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4107u);
        EXPECT_EQ(company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument(), doc);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(FolderFiles(folder), saved);

        // The set's own folder: asked first; Cancel keeps the open set.
        m_boxes.Clear();
        m_boxes.Answer(IDCANCEL);
        open(folder);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, question);
        EXPECT_EQ(company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument(), doc);
        EXPECT_TRUE(doc->IsModified());
        doc->SetModifiedFlag(false);
        doc->CloseDocument();
        Pump();
    }
}

// This thread as another account while it lasts, the other threads left as
// they are: root's bypass of the permission checks ends for the opens it
// runs. The raw calls, for the C library's would change every thread.
class CThreadAccount {
public:
    explicit CThreadAccount(uid_t account)
        : m_ok(::syscall(SYS_setresgid, -1, account, -1) == 0 &&
               ::syscall(SYS_setresuid, -1, account, -1) == 0)
    {
    }
    ~CThreadAccount()
    {
        ::syscall(SYS_setresuid, -1, 0, -1);
        ::syscall(SYS_setresgid, -1, 0, -1);
    }
    CThreadAccount(const CThreadAccount&) = delete;
    CThreadAccount& operator=(const CThreadAccount&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// A set folder this account may not read is no invalid path: both opens
// say that this account may not read it (or reach it) and what to do; one
// it may read opens.
TEST_F(DocsTest, OpenOfAFolderThisAccountMayNotReadSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another account";
    // The set is root's; the opens run as another account.
    const uid_t other = 65534;
    const std::string fleet = m_dir.File("sets/FLEETU");
    ASSERT_NE(SavedCompanyDocument(fleet), nullptr);
    GetCompanyDocument()->CloseDocument();
    Pump();
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_dir.File("sets").c_str(), 0755), 0);
    const std::string unread = "The folder " + fleet +
                               " cannot be read by this account. Let every account that opens the set read "
                               "the folder and its files, then try again.";
    const std::string inside = fleet + "/CREW";
    // The path cleaned, and the folder in the way named.
    const std::string unreached =
        inside + " cannot be reached by this account: the folder " + fleet +
        " may not be entered. Let every account that opens the set enter the folders on its way and read "
        "the set's folder, then try again.";
    std::filesystem::create_directories(m_dir.File("sets/OTHER"));
    struct Case {
        const char* name;
        mode_t mode;
        std::string chosen, text;
    };
    const Case cases[] = {
        {"private", 0700, fleet, unread},
        {"enter only", 0711, fleet, unread},
        {"list only", 0704, fleet, unread},
        {"behind a private folder", 0700, inside, unreached},
        {"behind a private folder, by way of another", 0700, m_dir.File("sets/OTHER/../FLEETU/./CREW/"),
         unreached},
        {"shared", 0755, fleet, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(fleet.c_str(), c.mode), 0);
        m_boxes.Clear();
        bool company = false, pilot = false;
        {
            const CThreadAccount account(other);
            ASSERT_TRUE(account.Ok());
            company = m_commands.OpenCompanyDatabase(c.chosen);
            pilot = m_commands.OpenPilotDatabase(c.chosen);
        }
        if (c.text.empty()) {
            EXPECT_TRUE(company);
            ASSERT_NE(GetCompanyDocument(), nullptr);
            GetCompanyDocument()->CloseDocument();
            Pump();
            continue;
        }
        EXPECT_FALSE(company);
        EXPECT_FALSE(pilot);
        ASSERT_EQ(m_boxes.Boxes().size(), 2u);
        for (const auto& box : m_boxes.Boxes()) {
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR);
        }
        EXPECT_EQ(GetCompanyDocument(), nullptr);
        EXPECT_EQ(GetPilotDocument(), nullptr);
    }

    // Typed in the chooser, relative to the folder it shows.
    ASSERT_EQ(::chmod(fleet.c_str(), 0700), 0);
    m_cfg.SetCompanyDBPath(m_dir.File("sets/OTHER"));
    m_boxes.Clear();
    {
        const CRealChooser chooser;
        const CThreadAccount account(other);
        ASSERT_TRUE(account.Ok());
        TypeInChooser(QStringLiteral("../FLEETU/CREW"), EPopup::closed);
        m_commands.OnFileOpenCompDB();
    }
    ASSERT_EQ(::chmod(fleet.c_str(), 0755), 0);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, unreached);
    EXPECT_EQ(GetCompanyDocument(), nullptr);
}

// A save behind a folder this account may not enter names that folder as
// the opens do; the set stays modified.
TEST_F(DocsTest, SaveBehindAFolderThisAccountMayNotEnterNamesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another account";
    const uid_t other = 65534;
    const std::string priv = m_dir.File("sets/PRIV");
    const std::string fleet = priv + "/FLEETP";
    CCompanyDBDoc* doc = SavedCompanyDocument(fleet);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_dir.File("sets").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(priv.c_str(), 0700), 0);
    const auto saved = FolderFiles(fleet);
    doc->SetModifiedFlag(true);
    m_boxes.Clear();
    {
        const CThreadAccount account(other);
        ASSERT_TRUE(account.Ok());
        doc->SaveDatabase();
    }
    ASSERT_EQ(::chmod(priv.c_str(), 0755), 0);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "Unable To Save\n\n" + fleet + " cannot be reached by this account: the folder " + priv +
                  " may not be entered, so nothing was changed. Ask that folder's owner or administrator to "
                  "let this account in, then try again.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(FolderFiles(fleet), saved);
}

TEST_F(DocsTest, OpenConvertsAnOlderCompanySetAndAsksToSaveIt)
{
    // A set written in system type 1, opened in system type 2.
    UseSystemType(1);
    m_commands.OnFileNewCompanyDB();
    const std::string folder = m_dir.File("old");
    ChooseFolder(folder);
    GetCompanyDocument()->SaveDatabaseAs();
    ASSERT_TRUE(Exists(folder + "/HDRUSRDB.000"));
    GetCompanyDocument()->CloseDocument();
    Pump();

    UseSystemType(2);
    m_boxes.Clear();
    ASSERT_TRUE(m_commands.OpenCompanyDatabase(folder));
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->m_bConverted);
    bool converted = false;
    for (const auto& box : m_boxes.Boxes())
        converted = converted || box.text == "Database converted to 411/511 format.";
    EXPECT_TRUE(converted);
    // Save of a converted set goes to Save As.
    const std::string newer = m_dir.File("newer");
    ChooseFolder(newer);
    m_browserTitles.clear();
    doc->SaveDatabase();
    EXPECT_EQ(m_browserTitles, (std::vector<std::string>{"Save Company Data As"}));
    EXPECT_FALSE(doc->m_bConverted);
    EXPECT_EQ(CCompanyDBSet::GetUserDBFileType(newer + "/HDRUSRDB.000"), 2);
}

}  // namespace

namespace {
TEST_F(DocsTest, OpenOfTwoFilesOfOneMemberSaysWhatToDo)
{
    const struct {
        bool company;
        const char* member;
        const char* copy;
    } cases[] = {{true, "CROUTE.001", "croute.009"}, {false, "WPT.001", "wpt.009"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company ? "company" : "pilot");
        const std::string folder = m_dir.File(c.company ? "sets/company" : "sets/pilot");
        CDBDoc* doc =
            c.company ? static_cast<CDBDoc*>(SavedCompanyDocument(folder)) : SavedPilotDocument(folder);
        ASSERT_NE(doc, nullptr);
        doc->CloseDocument();
        Pump();
        // Two files of one member: the open stops before it reads either.
        for (const char* name : {c.member, c.copy})
            if (!Exists(folder + "/" + name))
                WriteAllBytes(folder + "/" + name, {1, 2, 3});
        m_boxes.Clear();
        EXPECT_FALSE(c.company ? m_commands.OpenCompanyDatabase(folder)
                               : m_commands.OpenPilotDatabase(folder));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text,
                  "Unable to load - File Conflict: " + std::string(c.member) + " and " + c.copy +
                      "\n\nOne of the two files must be removed or renamed before the "
                      "set can be opened.");
        EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4150u);
    }
}

// A new set's Save As starts beside the last set, in the folder holding it,
// never inside it nor inside a folder whose open failed, and asks for a
// name when that folder itself is chosen; the first set's folder, not made
// yet or empty, is offered itself.
TEST_F(DocsTest, NewSetIsOfferedAPlaceBesideTheLastSet)
{
    UseSystemType(3);
    const std::string sets = m_dir.File("sets");
    const std::string first = sets + "/PILOTX";
    const auto saveNewPilot = [&](const std::string& folder) {
        CPilotDBDoc* doc = SavedPilotDocument(folder);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(Exists(folder + "/HDRUSRDB.000"));
        doc->CloseDocument();
        Pump();
    };
    // The first set: the configured folder, not made yet; then empty.
    m_cfg.SetPilotDBPath(first);
    saveNewPilot(first);
    EXPECT_EQ(m_browserStarts.back(), first);
    std::filesystem::create_directories(m_dir.File("empty"));
    m_cfg.SetPilotDBPath(m_dir.File("empty"));
    saveNewPilot(sets + "/PILOTE");
    EXPECT_EQ(m_browserStarts.back(), m_dir.File("empty"));

    // Later sets: beside the last one saved, or opened.
    m_cfg.SetPilotDBPath(first + "/");
    saveNewPilot(sets + "/PILOTY");
    EXPECT_EQ(m_browserStarts.back(), sets);
    ASSERT_TRUE(m_commands.OpenPilotDatabase(first));
    GetPilotDocument()->CloseDocument();
    Pump();
    saveNewPilot(sets + "/PILOTZ");
    EXPECT_EQ(m_browserStarts.back(), sets);
    // Chosen as offered, without a name: the name is asked for.
    m_boxes.Clear();
    ChooseFolder(sets + "/");
    saveNewPilot(sets + "/PILOTV");
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "Type a name for the new database: its folder is made in the folder shown, beside the other "
              "databases.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(m_browserStarts.size(), 6u);
    EXPECT_FALSE(Exists(sets + "/HDRUSRDB.000"));

    // A folder whose open failed is not taken for the last set.
    const std::string stick = m_dir.File("media/STICK");
    std::filesystem::create_directories(stick);
    WriteAllBytes(stick + "/NOTES.TXT", {1});
    ChooseFolder(stick);
    m_boxes.Clear();
    m_commands.OnFileOpenPilotDB();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(GetPilotDocument(), nullptr);
    EXPECT_EQ(m_cfg.GetPilotDBPath(), sets + "/PILOTV");
    saveNewPilot(sets + "/PILOTW");
    EXPECT_EQ(m_browserStarts.back(), sets);
}

// After a save, the window that was active stays in front, also when the
// window system activates the main window again once the busy window has
// gone: the next Save goes to the same document.
TEST_F(DocsTest, SaveKeepsTheActiveWindowInFront)
{
    ASSERT_TRUE(ShowNewCompanyAndPilot());
    CCompanyDBDoc* company = GetCompanyDocument();
    CPilotDBDoc* pilot = GetPilotDocument();
    QMdiArea* area = m_frame->MdiArea();
    const auto reactivate = [&] {
        // As the window manager hands the keyboard back to the main window.
        QApplication::setActiveWindow(nullptr);
        Pump();
        m_frame->activateWindow();
        Pump();
    };
    const struct {
        const char* name;
        CDBDoc* doc;
        std::string folder;
    } cases[] = {{"pilot, first save", pilot, m_dir.File("sets/P1")},
                 {"pilot, saved again", pilot, ""},
                 {"company, first save", company, m_dir.File("sets/C1")},
                 {"company, saved again", company, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        area->setActiveSubWindow(c.doc->GetFrame());
        Pump();
        ASSERT_EQ(ActiveDocument(*m_frame), c.doc);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        if (!c.folder.empty())
            ChooseFolder(c.folder);
        c.doc->SetModifiedFlag(true);
        c.doc->SaveDatabase();
        EXPECT_FALSE(c.doc->IsModified());
        EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
        reactivate();
        EXPECT_EQ(ActiveDocument(*m_frame), c.doc);
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), c.doc->GetFrame());
        EXPECT_TRUE(c.doc->GetFrame()->isAncestorOf(QApplication::focusWidget()));
    }
}
}  // namespace

namespace {
// An open that fails leaves the window that was active in front, also when
// the busy window took the keyboard while the document made for the set
// was there: the next command goes to the window the user worked in.
TEST_F(DocsTest, FailedOpenKeepsTheActiveWindowInFront)
{
    ASSERT_TRUE(ShowNewCompanyAndPilot());
    CCompanyDBDoc* company = GetCompanyDocument();
    CPilotDBDoc* pilot = GetPilotDocument();
    QMdiArea* area = m_frame->MdiArea();
    const std::string typed = m_dir.File("sets/FLEET/FLEET");
    for (const bool openCompany : {true, false}) {
        for (CDBDoc* active : {static_cast<CDBDoc*>(pilot), static_cast<CDBDoc*>(company)}) {
            SCOPED_TRACE(std::string(active == pilot ? "pilot" : "company") + " active, open " +
                         (openCompany ? "company" : "pilot"));
            area->setActiveSubWindow(active->GetFrame());
            Pump();
            ASSERT_EQ(ActiveDocument(*m_frame), active);
            // The busy window, or the box, has the keyboard while the open
            // ends; the window system hands it back afterwards.
            QApplication::setActiveWindow(nullptr);
            Pump();
            m_boxes.Clear();
            EXPECT_FALSE(openCompany ? m_commands.OpenCompanyDatabase(typed)
                                     : m_commands.OpenPilotDatabase(typed));
            EXPECT_EQ(m_boxes.Boxes().size(), 1u);
            // The made document's window is gone before the frame is active again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Pump();
            m_frame->activateWindow();
            Pump();
            EXPECT_EQ(ActiveDocument(*m_frame), active);
            EXPECT_EQ(area->subWindowList().size(), 2);
            EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), active->GetFrame());
        }
    }
}
}  // namespace

// The set folder a document saved to (its Save As) is the one its next
// save goes to: with a link to another folder put at its name meanwhile,
// the save refuses saying so, nothing is made where the link points, and
// the document stays modified.
TEST_F(DocsTest, SaveAfterALinkWasPutAtTheSetsNameSaysTheFolderWasReplaced)
{
    const std::string folder = m_dir.File("sets/FLEET"), elsewhere = m_dir.File("private");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    std::filesystem::create_directories(elsewhere);
    ASSERT_EQ(::rename(folder.c_str(), (folder + ".aside").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    m_boxes.Clear();
    doc->SetModifiedFlag(true);
    doc->SaveDatabase();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text,
        "Unable To Save\n\nThe folder " + folder +
            " is no longer the one the set was opened from or last saved to: it was moved, removed or "
            "replaced "
            "since (by another program's save, a rename, a link or another folder put under its name, or its "
            "disk taken out and put back), so nothing was written or locked there and the set was not saved. "
            "Open the set again to see what is there now, or save this one elsewhere with Save As.");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// A save whose exchange was found changed and whose undo failed, the new
// set at the folder's name all the same: the document is saved, and the
// box says so and what the undo left where the user must look.
TEST_F(DocsTest, SaveWhoseUndoFailedSaysSavedAndWhatItLeft)
{
    const std::string folder = m_dir.File("sets/FLEET");
    CCompanyDBDoc* doc = SavedCompanyDocument(folder);
    ASSERT_NE(doc, nullptr);
    m_boxes.Clear();
    doc->SetModifiedFlag(true);
    bool exchanged = false;
    const FileOpFaultHook previous = SetFileOpFault(UndoFailsAt(folder, exchanged));
    doc->SaveDatabase();
    SetFileOpFault(previous);
    if (!exchanged)
        GTEST_SKIP() << "saves here go file by file";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text,
        "The database was saved to " + folder + ".\n\nThe folder " + folder +
            " was moved or replaced while the save was in progress (another folder or a link was put at its "
            "name), and undoing the save failed: the new set now stands at " +
            folder +
            ", and the folder that held the previous set is wherever that change put it. Check both.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(doc->IsModified());
}
