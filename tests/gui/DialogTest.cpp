/*
 * Checks the Qt side of the dialog layer: building a CDialog from a registered template, the
 * message boxes, and the folder browser. A template is found by its number; Create or DoModal
 * builds the controls, calls OnInitDialog, and then passes clicks and edits to OnCommand, where
 * CTestDlg records them. Modal windows block the test, so a zero timer is started first and its
 * lambda works the window from inside the modal loop. The fonts and the message box handler are
 * shared by the whole program, so tests that change them put them back.
 */
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "Artefacts.h"
#include "gps/GpsRptData.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtMessageBox.h"
#include "support/TempDir.h"
#include "ui/GradProgressCtrl.h"
#include "ui/SelectFolder.h"

namespace {
// Places and sizes are in dialog units, not pixels. The controls cover the cases the tests look up
// by id: mnemonic and doubled ampersands, an edit with a starting text, a progress bar to replace,
// one hidden and one disabled control, and a default button.
const CDialogTemplate kTestTemplate{
    9001,
    "Test \xC2\xB0 Dialog",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    200,
    120,
    {
        {ControlKind::GroupBox, -1, "Group", 4, 2, 192, 60},
        {ControlKind::LText, 100, "&Name", 10, 12, 40, 8},
        {ControlKind::CText, 101, "a&&b", 10, 24, 40, 8},
        {ControlKind::Edit, 102, "start", 60, 10, 80, 14},
        {ControlKind::Progress, 104, "", 10, 40, 100, 10},
        {ControlKind::LText, 106, "hidden", 10, 70, 40, 8, CtlHidden},
        {ControlKind::PushButton, 107, "Off", 60, 70, 40, 14, CtlDisabled},
        {ControlKind::PushButton, 103, "&Apply", 10, 100, 50, 14},
        {ControlKind::DefPushButton, IDOK, "OK", 80, 100, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 140, 100, 50, 14},
    },
};
// Makes number 9001 known before a test runs. It must stay below the template, since objects in
// one source file are initialised in the order they are written.
const CDialogTemplateRegistration kRegistration(kTestTemplate);

// Records what the base class hands to the behaviour.
class CTestDlg : public CDialog {
public:
    explicit CTestDlg(unsigned id = 9001) : CDialog(id) {}
    // Set on entry to OnInitDialog: whether the controls were already there by then.
    bool m_bControlsAtInit = false;
    // Pairs of control id and notification code, in order of arrival.
    std::vector<std::pair<int, int>> commands;

protected:
    bool OnInitDialog() override
    {
        // Looked up before the base call, so the flag shows what an override finds when it starts.
        m_bControlsAtInit = GetDlgItem(102) != nullptr && GetDlgItem(IDOK) != nullptr;
        return CDialog::OnInitDialog();
    }
    bool OnCommand(int id, int code) override
    {
        commands.emplace_back(id, code);
        // Passed on after recording, so the base class still does its own handling of the command.
        return CDialog::OnCommand(id, code);
    }
};
}  // namespace

TEST(Dialog, BuildsControlsAtTheirDialogUnitPlaces)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // One horizontal unit is a quarter of the average letter width, one
    // vertical unit an eighth of the height, of the desktop's menu font.
    const QFont font = QApplication::font("QMenu");
    EXPECT_EQ(dlg.font(), font);
    const QFontMetrics fm(font);
    // Average width of the 52 letters; adding 26 before dividing rounds to the nearest pixel. An
    // advance of 372 gives 398 / 52 = 7.
    const int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    EXPECT_EQ(dlg.Units().BaseX(), baseX);
    EXPECT_EQ(dlg.Units().BaseY(), fm.height());
    // Rounds to the nearest pixel instead of cutting off: 10 vertical units at a base of 15 are
    // (150 + 4) / 8 = 19, where plain division would give 18.
    auto px = [&](int v, int base, int div) { return (v * base + div / 2) / div; };
    // Left, top, width and height are converted one by one. Deriving the width from a rounded
    // right edge could differ by a pixel.
    EXPECT_EQ(dlg.GetDlgItem(102)->geometry(),
              QRect(px(60, baseX, 4), px(10, fm.height(), 8), px(80, baseX, 4), px(14, fm.height(), 8)));
    EXPECT_EQ(dlg.size(), QSize(px(200, baseX, 4), px(120, fm.height(), 8)));
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Test \u00B0 Dialog"));
    EXPECT_TRUE(dlg.m_bControlsAtInit);
    EXPECT_TRUE(dlg.isVisible() == false);  // the template is not visible

    ASSERT_NE(dlg.GetDlgItemAs<QLineEdit>(102), nullptr);
    ASSERT_NE(dlg.GetDlgItemAs<QProgressBar>(104), nullptr);
    ASSERT_NE(dlg.GetDlgItemAs<QPushButton>(IDOK), nullptr);
    EXPECT_TRUE(dlg.GetDlgItemAs<QPushButton>(IDOK)->isDefault());
    EXPECT_FALSE(dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->isDefault());
    // The dialog has not been shown, so isVisible would be false for its other controls too;
    // isHidden tells apart the one hidden on purpose.
    EXPECT_TRUE(dlg.GetDlgItem(106)->isHidden());
    EXPECT_FALSE(dlg.GetDlgItem(107)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItem(999), nullptr);
}

// Sets the menus' font for the lifetime of the guard.
class CScopedMenuFont {
public:
    // The old font is saved in the initialiser, before the body replaces it.
    explicit CScopedMenuFont(const QFont& font) : m_menu(QApplication::font("QMenu"))
    {
        QApplication::setFont(font, "QMenu");
    }
    ~CScopedMenuFont() { QApplication::setFont(m_menu, "QMenu"); }
    // A copy would put the old font back at its own end, while the first guard was still in use.
    CScopedMenuFont(const CScopedMenuFont&) = delete;
    CScopedMenuFont& operator=(const CScopedMenuFont&) = delete;

private:
    QFont m_menu;
};

TEST(Dialog, TheTemplateFontIsTheDesktopMenuFont)
{
    // A desktop whose menus use a 13-point font unlike the application's.
    QFont menu = QApplication::font();
    menu.setFamily("DejaVu Serif");
    menu.setPointSize(13);
    CScopedMenuFont scoped(menu);
    // Without a difference between the two fonts, the checks below could not tell which one the
    // dialog took.
    ASSERT_NE(QApplication::font(), menu);

    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.font(), menu);  // "MS Sans Serif" 8 is the menu font as it is
    const QFontMetrics fm(menu);
    EXPECT_EQ(dlg.Units().BaseY(), fm.height());
    EXPECT_EQ(dlg.GetDlgItem(100)->font(), menu);

    // Other sizes in proportion: 10 points of a template are 13 * 10 / 8.
    const QFont ten = CDialogUnits::TemplateFont("MS Sans Serif", 10);
    EXPECT_DOUBLE_EQ(ten.pointSizeF(), 16.25);
    EXPECT_EQ(ten.family(), menu.family());
    QFont pixels = menu;
    pixels.setPixelSize(16);
    // Ends before the outer guard, so the fonts are undone in reverse order and the desktop's own
    // comes back last.
    CScopedMenuFont scopedPixels(pixels);
    EXPECT_EQ(CDialogUnits::TemplateFont("Arial", 8).pixelSize(), 16);
    // A font set in pixels has no point size, so the proportion must be taken from the pixels: 16
    // * 12 / 8 = 24.
    EXPECT_EQ(CDialogUnits::TemplateFont("Arial", 12).pixelSize(), 24);
}

TEST(Dialog, TextsAreCodePage1252AndStaticsHideMnemonics)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(100)->text(), "Name");
    // The label shows the text without its mnemonic mark, but reading it back gives the text as
    // set. A caller can therefore write back what it read without losing the ampersand.
    EXPECT_EQ(dlg.GetDlgItemText(100), "&Name");
    EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(101)->text(), "a&b");
    dlg.SetDlgItemText(100, "12\xC2\xB0 N");
    // Strings go in and come out as UTF-8: the two bytes C2 B0 show as a single degree sign.
    EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(100)->text(), QString::fromUtf8("12\u00B0 N"));
    EXPECT_EQ(dlg.GetDlgItemText(100), "12\xC2\xB0 N");
    dlg.SetDlgItemText(102, "x\xC2\xB0");
    EXPECT_EQ(dlg.GetDlgItemText(102), "x\xC2\xB0");
    // A button, unlike a label, keeps the ampersand in its own text, where Qt uses it for the
    // shortcut.
    EXPECT_EQ(dlg.GetDlgItemText(103), "&Apply");
    dlg.SetDlgItemPath(102, "/tmp/a b/\xC3\xA9");
    EXPECT_EQ(dlg.GetDlgItemPath(102), "/tmp/a b/\xC3\xA9");
}

TEST(Dialog, NotificationsReachTheBehaviourByControlId)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.GetDlgItemAs<QPushButton>(103)->click();
    dlg.GetDlgItemAs<QLineEdit>(102)->setText("typed");
    // Exactly two: filling the edit with "start" during the build must not be reported as a
    // change.
    ASSERT_EQ(dlg.commands.size(), 2u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(103, int{BN_CLICKED}));
    EXPECT_EQ(dlg.commands[1], std::make_pair(102, int{EN_CHANGE}));
    EXPECT_TRUE(dlg.isVisible());
    // Cancel ends a modeless dialog by hiding it.
    dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    EXPECT_FALSE(dlg.isVisible());
    // The dialog object outlives its closing, so the result can still be read.
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST(Dialog, ModalRunReturnsTheButtonsResult)
{
    struct Case {
        int button;  // 0: the Escape key
        int result;
    };
    for (const Case c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{0, IDCANCEL}}) {
        CTestDlg dlg;
        // Started before DoModal, which does not return until the dialog ends; the lambda runs
        // once the modal loop handles events. With the dialog as context, the timer cannot fire
        // after the dialog is gone.
        QTimer::singleShot(0, &dlg, [&] {
            if (c.button) {
                dlg.GetDlgItemAs<QPushButton>(c.button)->click();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Sent straight to the dialog, so the test does not depend on the window having
                // the keyboard focus.
                QApplication::sendEvent(&dlg, &esc);
            }
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.button;
        // Escape arrives as a click on Cancel, so a dialog that handles IDCANCEL in OnCommand
        // covers both.
        EXPECT_EQ(dlg.commands.back(), std::make_pair(c.button ? c.button : int{IDCANCEL}, int{BN_CLICKED}));
    }
}

TEST(Dialog, SubclassReplacesAControlInPlace)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Taken before the exchange, because the old control may not be asked afterwards.
    const QRect place = dlg.GetDlgItem(104)->geometry();
    auto* bar = new CGradProgressCtrl;
    ASSERT_TRUE(dlg.SubclassDlgItem(104, bar));
    EXPECT_EQ(dlg.GetDlgItem(104), bar);
    // As a child of the dialog, the new control is deleted with it; the test must not delete it.
    EXPECT_EQ(bar->parentWidget(), &dlg);
    EXPECT_EQ(bar->geometry(), place);
    EXPECT_EQ(dlg.findChildren<QProgressBar*>().size(), 1);
    EXPECT_FALSE(dlg.SubclassDlgItem(555, new CGradProgressCtrl));
}

// Controls put in after the build keep the template's tab order, and the
// dialog's chain starts at its first control, in a window of its own or as a
// page among other controls.
TEST(Dialog, SubclassedControlsKeepTheTabOrder)
{
    // Static like its registration below, so the template lives as long as the entry that was made
    // from it.
    static const CDialogTemplate page{
        9003,
        "",
        DlgChild,
        "MS Sans Serif",
        8,
        200,
        80,
        {
            {ControlKind::LText, 201, "", 4, 4, 100, 40},
            {ControlKind::PushButton, 202, "Off", 4, 50, 40, 14, CtlDisabled},
            {ControlKind::LText, 203, "", 110, 4, 60, 12},
            {ControlKind::LText, 204, "", 110, 20, 60, 12},
            {ControlKind::DefPushButton, 205, "Run", 110, 50, 40, 14},
            {ControlKind::PushButton, 206, "&Close", 154, 50, 40, 14},
        },
    };
    static const CDialogTemplateRegistration registration(page);
    // The date field takes the focus through its edit field (a focus proxy).
    const auto subclass = [](CDialog& dlg, int id) {
        if (id == 201)
            return dlg.SubclassDlgItem(id, new QListWidget);
        if (id == 203)
            return dlg.SubclassDlgItem(id, new QDateEdit);
        // An editable combo box holds a line edit of its own, which adds an inner widget to the
        // focus chain.
        auto* combo = new QComboBox;
        combo->setEditable(true);
        return dlg.SubclassDlgItem(id, combo);
    };
    // Qt puts a new widget at the end of the focus chain, so the order of replacement matters. In
    // the last case 201 is put in after 203 and 204 and must still come first.
    const struct {
        const char* name;
        bool child;
        std::vector<int> subclassed;
    } cases[] = {{"window", false, {201, 203, 204}},
                 {"page", true, {201, 203, 204}},
                 {"page, the first control last", true, {203, 204, 201}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog so that it is destroyed after it. The other way round, the
        // host would delete a child that lives on the stack.
        QWidget host;
        auto* before = new QPushButton(QStringLiteral("before"), &host);
        CDialog dlg(9003U, c.child ? &host : nullptr);
        ASSERT_TRUE(dlg.Create());
        // Made after the page, so that the page's controls lie between two foreign ones in the
        // host's chain.
        new QPushButton(QStringLiteral("after"), &host);
        for (const int id : c.subclassed)
            ASSERT_TRUE(subclass(dlg, id));
        std::vector<int> order;
        // The chain is a ring, so the walk ends on coming back to the dialog or to the button
        // before it. Foreign widgets fail the ancestor check, and inner parts such as a combo's
        // line edit lack the id property.
        for (QWidget* w = dlg.nextInFocusChain(); w != &dlg && w != before; w = w->nextInFocusChain())
            if (dlg.isAncestorOf(w) && w->property("mdnDlgId").isValid())
                order.push_back(w->property("mdnDlgId").toInt());
        EXPECT_EQ(order, (std::vector<int>{201, 202, 203, 204, 205, 206}));
        // The list is the first control, so it is the one to receive the focus, even when it was
        // put in last.
        EXPECT_EQ(FocusWithin(&dlg), dlg.GetDlgItem(201));
    }
}

TEST(Dialog, WithoutTemplateNothingIsBuilt)
{
    CTestDlg dlg(424242);
    // -1 tells a missing template apart from a button's result.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItem(IDOK), nullptr);
}

TEST(QtMessageBox, FlagsGiveButtonsIconAndDefault)
{
    struct Case {
        unsigned flags;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton def;
        QMessageBox::Icon icon;
    };
    // MB_DEFBUTTON2 picks the second button in the order the flag names them: No of Yes and No,
    // Retry of Abort, Retry and Ignore. Without it the first one is the default.
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
         QMessageBox::Warning},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes, QMessageBox::Information},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry,
         QMessageBox::Critical},
        {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        // Build only prepares the box, so its properties can be read without showing it or waiting
        // for an answer.
        const auto box = CQtMessageBox::Build("text \xC2\xB0", "", c.flags, nullptr);
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.flags;
        EXPECT_EQ(box->defaultButton(), box->button(c.def)) << c.flags;
        EXPECT_EQ(box->icon(), c.icon) << c.flags;
        EXPECT_EQ(box->text(), QString::fromUtf8("text \u00B0"));
        // An empty caption falls back to the application's display name.
        EXPECT_EQ(box->windowTitle(), QApplication::applicationDisplayName());
    }
}

TEST(QtMessageBox, ClickedButtonGivesItsAnswer)
{
    const struct {
        QMessageBox::StandardButton button;
        int answer;
    } answers[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    for (const auto& a : answers) {
        const auto box = CQtMessageBox::Build("Save?", "Caption", MB_YESNOCANCEL, nullptr);
        EXPECT_EQ(box->windowTitle(), "Caption");
        box->open();  // not modal: the click below answers it
        box->button(a.button)->click();
        EXPECT_EQ(CQtMessageBox::Answer(*box, box->clickedButton()), a.answer);
    }
    const auto box = CQtMessageBox::Build("x", "", MB_ABORTRETRYIGNORE, nullptr);
    EXPECT_EQ(CQtMessageBox::Answer(*box, box->button(QMessageBox::Ignore)), IDIGNORE);
    // No button at all counts as Cancel, even for a box that offers none.
    EXPECT_EQ(CQtMessageBox::Answer(*box, nullptr), IDCANCEL);
}

// A failure naming a file in a folder of Latin, Polish and Cyrillic letters
// shows the folder in the box as the file system lists it.
TEST(QtMessageBox, PathsShowAsTheFileSystemNamesThem)
{
    CTempDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.Path()) /
                                         "Fl\xC3\xBCge-\xC3\xA9t\xC3\xA9-\xC5\x81\xC3\xB3\x64\xC5\xBA-"
                                         "\xD0\x9F\xD1\x83\xD0\xBB\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The name as Qt lists the folder, what a file manager shows.
    const QStringList listed =
        QDir(QString::fromStdString(dir.Path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The temporary folder is fresh, so the one entry must be the folder made above.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(
        listed[0],
        QStringLiteral(
            u"Fl\u00FCge-\u00E9t\u00E9-\u0141\u00F3d\u017A-\u041F\u0443\u043B\u043A\u043E\u0432\u043E"));
    // The path as the file system gives it, through a reader's failure.
    std::string path;
    for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path()))
        path = entry.path().string() + "/route.gps";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the reader opens the file.
    std::ofstream(path) << "no prediction";
    CGpsRptData report;
    std::string error;
    // The reader must refuse the text, and its message, which names the path, is what the box
    // shows below.
    ASSERT_FALSE(report.ReadFile(path, error));

    // Installs itself as the handler, so it must still exist when MdnMessageBox is called.
    CQtMessageBox qtBoxes;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Blocks until the timer's lambda has clicked OK, so shown is filled by the next line.
    EXPECT_EQ(MdnMessageBox(error, MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_TRUE(shown.contains(QDir(QString::fromStdString(dir.Path())).filePath(listed[0]) +
                               QStringLiteral("/route.gps")))
        << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The file "))) << shown.toStdString();
}

TEST(QtMessageBox, InstallsItselfAsTheSeam)
{
    // The setter returns the handler it replaces, so the current one is read by swapping in null
    // and putting it straight back.
    IMessageBoxHandler* before = SetMessageBoxHandler(nullptr);
    SetMessageBoxHandler(before);
    {
        CQtMessageBox qtBoxes;
        // Setting the same handler again returns it, which proves that the constructor had
        // installed it.
        EXPECT_EQ(SetMessageBoxHandler(&qtBoxes), &qtBoxes);
    }
    // The end of the block has brought back the handler that was there before.
    EXPECT_EQ(SetMessageBoxHandler(before), before);
}

// The save browser makes the folder the user confirms, typed or pre-filled,
// with its Choose button as with Enter. "Look in" shows the folder it
// starts in with its last part whole, however long the path.
TEST(SelectFolderTest, SaveBrowserCreatesTheConfirmedFolder)
{
    CTempDir dir;
    // Three long parts make a path of more than 150 characters, to make the browser shorten what
    // it shows.
    const std::string deep = dir.File(std::string(40, 'a') + "/" + std::string(50, 'b') + "/" +
                                      std::string(60, 'c') + "/Meridane");
    std::filesystem::create_directories(deep);
    const struct {
        const char* name;
        std::string start;  // the folder offered
        QString typed;      // typed over the offer; empty: the offer kept
        std::string made;
        std::string lookIn;  // the folder shown
    } cases[] = {
        {"pre-filled", dir.File("data/Company"), QString(), dir.File("data/Company"), dir.Path()},
        {"typed", dir.Path(), QStringLiteral("New/Pilot"), dir.File("New/Pilot"), dir.Path()},
        {"typed in a long path", deep, QStringLiteral("Fleet"), deep + "/Fleet", deep},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectFolder browser(c.start, "Save Company Data As", true);
        bool enabled = false;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // These are the object names inside Qt's own file dialog; a native dialog of the
            // desktop would have no such children.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            ASSERT_TRUE(edit && buttons && lookIn);
            if (!c.typed.isEmpty())
                edit->setText(c.typed);
            // Lets the dialog react to the new text before the button's state and the shown folder
            // are read.
            QApplication::processEvents();
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            enabled = choose->isEnabled();
            SaveArtefact(dialog->grab().toImage(), "save_browser_" + std::to_string(++n) + ".png");
            shown = lookIn->property("shownText").toString();
            choose->click();
            // If the click was not accepted, the dialog is closed here. DoModal then returns and
            // the test fails instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(browser.DoModal(nullptr));
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(std::filesystem::is_directory(c.made));
        EXPECT_EQ(std::filesystem::path(browser.GetFolder()), std::filesystem::path(c.made));
        // Whole, or cut in the middle: its start and its last part kept.
        const QString folder = QFile::decodeName(c.lookIn.c_str());
        const QString last = folder.mid(folder.lastIndexOf(QLatin1Char('/')));
        // The position of the ellipsis, or -1 when the path is shown whole. If it was cut, the
        // text left of it must begin the real path and the end must be "/" with the last folder
        // name.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        EXPECT_TRUE(shown == folder ||
                    (cut > 0 && folder.startsWith(shown.left(cut)) && shown.endsWith(last)))
            << shown.toStdString();
    }
}

// The browser of an open makes no folder: a name typed that does not exist
// goes to the caller as typed, and a start folder gone since opens the
// nearest one that exists.
TEST(SelectFolderTest, OpenBrowserMakesNoFolder)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.File("data/Company"));
    // A bare name is joined to the folder shown, so Company typed inside data/Company gives
    // data/Company/Company. With data/Gone/Set neither Set nor Gone exists, so the browser opens
    // in data.
    const struct {
        const char* name;
        std::string start;
        std::string typed;
        std::string shown;   // the folder the browser opens in
        std::string chosen;  // what it hands back
    } cases[] = {
        {"name of no folder", dir.File("data/Company"), "Company", dir.File("data/Company"),
         dir.File("data/Company/Company")},
        {"path of no folder", dir.File("data"), dir.File("data/Other/Set"), dir.File("data"),
         dir.File("data/Other/Set")},
        {"start gone", dir.File("data/Gone/Set"), dir.File("data/Company"), dir.File("data"),
         dir.File("data/Company")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectFolder browser(c.start, "Open Company Database", false);
        std::string shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Read before the name is selected, since selecting a path may move the dialog to
            // another folder.
            shown = QFile::encodeName(dialog->directory().absolutePath()).toStdString();
            dialog->selectFile(QFile::decodeName(c.typed.c_str()));
            // QFileDialog::accept is protected, so it is called by name; queued, it runs after
            // this lambda has returned.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        ASSERT_TRUE(browser.DoModal(nullptr));
        EXPECT_EQ(std::filesystem::path(shown), std::filesystem::path(c.shown));
        EXPECT_EQ(std::filesystem::path(browser.GetFolder()), std::filesystem::path(c.chosen));
    }
    // Nothing was made.
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        folders.push_back(entry.path().lexically_relative(dir.Path()).string());
    // A directory is listed in no fixed order, so the names are sorted before comparing.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"data", "data/Company"}));
}
