/*
 * Builds a real main window for each test and drives it by command ids, checking its menus,
 * shortcuts, status panes, title, toolbar and help. Time zone and clock are fixed, so the verdict
 * on an expired date is the same on any day. The menu templates the frame returns are the
 * reference both for the menus on screen and for the HTML manual, which is searched as plain text.
 * ExecuteCommand runs a command at once, while a triggered action runs it later from the event
 * loop, so tests of the second way must pump events before they look at the result.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Artefacts.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/qt/MessagePane.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {
// Takes the place of the desktop's file opener. While it is registered, QDesktopServices passes it
// each file URL, and it keeps them in order without starting a program. The slot is found by the
// name given to setUrlHandler, so renaming Open means changing those strings too, which the
// compiler does not check.
class CUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

class MainFrameFixture : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so the tests can take a created
    // frame for granted.
    void SetUp() override { ASSERT_TRUE(frame.Create()); }
    // The order of these members matters: zone, clock and guard are built before the frame and
    // destroyed after it, so the frame spends its whole life under the fixed time, noon UTC on 20
    // August 2015.
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2015, 8, 20, 12, 0, 0).GetTime()};
    CScopedClock clockGuard{clock};
    CMainFrame frame;

    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* a : frame.menuBar()->actions())
            titles << a->text();
        return titles;
    }
    // The index is the popup's place in the menu bar, from 0, and must exist. Texts come back raw,
    // with their ampersands and any tab and key, and separators are left out, so positions in the
    // list are not positions in the menu.
    QStringList MenuItems(int index) const
    {
        QStringList items;
        for (QAction* a : frame.menuBar()->actions().at(index)->menu()->actions())
            if (!a->isSeparator())
                items << a->text();
        return items;
    }
    // Calls f with every command item of every menu, however deep.
    void ForEachCommandItem(const std::function<void(const CMenuItemTemplate&)>& f)
    {
        // A lambda cannot name itself, so the walker is held in a std::function that it captures
        // by reference and calls for each submenu.
        std::function<void(const std::vector<CMenuItemTemplate>&)> walk =
            [&](const std::vector<CMenuItemTemplate>& items) {
                for (const CMenuItemTemplate& item : items) {
                    // An item with items of its own is a submenu: it is entered but not passed to
                    // f. An item with neither items nor text is skipped.
                    if (!item.items.empty())
                        walk(item.items);
                    else if (item.text)
                        f(item);
                }
            };
        for (const auto& [id, menu] : frame.GetMenus())
            for (const CMenuItemTemplate& popup : menu.popups)
                walk(popup.items);
    }
};

// Gives an empty string when the manual cannot be read. Callers must check for that or for a text
// they need, or their loops would find nothing to compare.
std::string ManualText()
{
    std::ifstream in(MDN_MANUAL_DIR "/MDN_25_8_Users_Manual.html");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

// The manual's table of commands holds every item of every menu the
// program shows, under its menu, and no other.
TEST_F(MainFrameFixture, ManualListsTheItemsOfEveryMenu)
{
    // Brings a menu text to the form the manual uses: "&MDN Help\tF1" becomes "MDN Help". Without
    // a tab, find gives npos and substr keeps the whole text.
    const auto plain = [](std::string text) {
        text = text.substr(0, text.find('\t'));
        std::erase(text, '&');
        return text;
    };
    // Being a set, this holds an entry once even when several menus share it. A submenu counts as
    // one item under its popup, because the loops do not go into it.
    std::set<std::string> program;
    for (const auto& [id, menu] : frame.GetMenus())
        for (const CMenuItemTemplate& popup : menu.popups)
            for (const CMenuItemTemplate& item : popup.items)
                if (item.text)
                    program.insert(plain(popup.text) + " / " + plain(item.text));

    const std::string html = ManualText();
    ASSERT_FALSE(html.empty());
    std::set<std::string> manual;
    std::string menu;
    const std::string menuTag = "class=\"menu\">", itemTag = "class=\"menu-item\">";
    // The search text leaves out the closing quote so that it stops at both kinds of tag, menu and
    // menu item, in the order they stand in the manual.
    for (std::size_t at = html.find("class=\"menu"); at != std::string::npos;
         at = html.find("class=\"menu", at + 1)) {
        // Comparing the full tag, with its closing quote and bracket, tells a menu heading from an
        // item and gives the right length to skip to reach the text.
        const bool isMenu = html.compare(at, menuTag.size(), menuTag) == 0;
        const std::size_t start = at + (isMenu ? menuTag : itemTag).size();
        const std::string text = html.substr(start, html.find('<', start) - start);
        // A heading is remembered for the items after it, so the manual must place each menu's
        // heading before its items.
        if (isMenu)
            menu = text;
        else
            EXPECT_TRUE(manual.insert(menu + " / " + text).second) << "twice: " << menu << " / " << text;
    }
    // Both directions are compared, so a failure names the entry and tells which side lacks it.
    for (const std::string& item : program)
        EXPECT_TRUE(manual.count(item)) << "not in the manual: " << item;
    for (const std::string& item : manual)
        EXPECT_TRUE(program.count(item)) << "in no menu of the program: " << item;
}

// The manual's keyboard table names every shortcut the menus show: the
// keys of their commands and a key written after an item's text.
TEST_F(MainFrameFixture, ManualKeyboardTableHoldsEveryMenuShortcut)
{
    std::set<std::string> shown;
    ForEachCommandItem([&](const CMenuItemTemplate& item) {
        // Keys come from two places: the shortcuts set on the action, and the text after a tab in
        // the menu item, such as "F1" in "&MDN Help\tF1". The set merges a key found in both.
        for (const QKeySequence& key : frame.Command(item.id)->shortcuts())
            shown.insert(key.toString(QKeySequence::PortableText).toStdString());
        if (const char* tab = std::strchr(item.text, '\t'))
            shown.insert(tab + 1);
    });
    EXPECT_TRUE(shown.count("Ctrl+N"));  // the table's keys are read as the menus show them

    const std::string html = ManualText();
    // The keyboard table runs from this id to the next closing table tag. The assertion also
    // catches a manual that could not be read, since an empty text holds no id.
    const std::size_t start = html.find("id=\"keys\"");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = html.find("</table>", start);
    std::set<std::string> listed;
    const std::string open = "<kbd>", close = "</kbd>";
    // npos is the largest value of its type, so "at < end" also ends the loop when no further tag
    // is found.
    for (std::size_t at = html.find(open, start); at < end; at = html.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        listed.insert(html.substr(from, html.find(close, from) - from));
    }
    // The check goes one way: the manual may list keys that no menu shows.
    for (const std::string& key : shown)
        EXPECT_TRUE(listed.count(key)) << "not in the manual's keyboard table: " << key;
}

// A command has one name in every menu that holds it (the manual names it
// once), and a menu shows its own names whichever window was active before.
TEST_F(MainFrameFixture, OneNamePerCommandAcrossWindowSwitches)
{
    std::map<unsigned, std::string> names;
    ForEachCommandItem([&](const CMenuItemTemplate& item) {
        // emplace keeps the first text stored for an id and returns that entry, so each later item
        // with the same id is compared with the first one met.
        const auto [it, fresh] = names.emplace(item.id, item.text);
        EXPECT_EQ(it->second, item.text) << "command " << item.id;
    });
    // Indexing a map adds an empty text for an id it lacks, so a command gone from the menus fails
    // here as a mismatch.
    EXPECT_EQ(names[ID_DATABASE_IMPORT_PILOT], "&Import Pilot Database...");
    EXPECT_EQ(names[ID_FILE_EXPORT], "&Export...");

    frame.show();
    std::map<unsigned, QMdiSubWindow*> children;
    // One window for each menu type. The type is set before the window is shown, so it is known by
    // the time the window can become active.
    for (const unsigned id : {IDR_COMPDBTYPE, IDR_PILOTDBTYPE, IDR_GPSDEFTYPE, IDR_GPSRPTTYPE}) {
        QMdiSubWindow* child = frame.MdiArea()->addSubWindow(new QWidget);
        CMDIFrameWnd::SetChildTemplateId(child, id);
        child->show();
        children[id] = child;
    }
    // The order returns to most types from different neighbours: IDR_COMPDBTYPE, for one, follows
    // IDR_GPSDEFTYPE and later IDR_PILOTDBTYPE. A name left behind by the menu shown before would
    // turn up in the comparison.
    for (const unsigned id : {IDR_COMPDBTYPE, IDR_GPSDEFTYPE, IDR_COMPDBTYPE, IDR_GPSRPTTYPE, IDR_PILOTDBTYPE,
                              IDR_GPSDEFTYPE, IDR_PILOTDBTYPE, IDR_COMPDBTYPE}) {
        frame.MdiArea()->setActiveSubWindow(children[id]);
        ASSERT_EQ(frame.GetShownMenu(), id);
        const CMenuTemplate& menu = frame.GetMenus().at(id);
        for (std::size_t p = 0; p < menu.popups.size(); ++p) {
            // Built from the template by the same rule as MenuItems, texts raw and separators
            // dropped, so the two lists can be compared directly.
            QStringList wanted;
            for (const CMenuItemTemplate& item : menu.popups[p].items)
                if (item.text)
                    wanted << QString::fromLatin1(item.text);
            EXPECT_EQ(MenuItems(static_cast<int>(p)), wanted) << "menu " << id << ", popup " << p;
        }
    }
    for (const auto& [id, child] : children)
        delete child;
    QCoreApplication::processEvents();
}

// The starting texts are not made like the later ones: "CYCLE: 0000" is in capitals where a loaded
// cycle reads "Cycle: 1508", and the navigation pane has three blanks before its date.
TEST_F(MainFrameFixture, PanesStartGreyedWithTheirInitialTexts)
{
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_GPS), "GPS: 00/00/00");
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_NAVDB), "Nav Database:   00/00/00");
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "CYCLE: 0000");
    for (const unsigned id : {ID_INDICATOR_GPS, ID_INDICATOR_NAVDB, ID_INDICATOR_CYCLE})
        EXPECT_FALSE(frame.Pane(id)->isEnabled()) << id;
}

// A message naming a long path loses the path's middle where the pane is
// too narrow, never the set's name at its end, and stays clear of the
// panes beside it; the text asked for stays whole.
TEST_F(MainFrameFixture, LongMessageLosesThePathsMiddleNotTheSetsName)
{
    // As narrow as a window beside another on a 1366 screen.
    frame.resize(680, 500);
    frame.show();
    // The folder is spelled as UTF-8 bytes to bring in letters outside ASCII. The plain letter d
    // is written \x64 because a hex escape takes in every hex digit after it, and a bare d would
    // become part of \xB3.
    const std::string folder =
        "/home/Fl\xC3\xBCge-\xC3\xA9t\xC3\xA9 \xC5\x81\xC3\xB3\x64\xC5\xBA/.local/share/MDN/"
        "Company Sets/Department-of-Flight-Planning-South/Long Haul Winter 2026";
    // The first message fits and must be shown unchanged. The others are too wide: one through a
    // single 80-letter folder, the other through its many parts.
    const struct {
        std::string message;
        bool whole;
    } cases[] = {
        {"Saved to /srv/FLEET", true},
        {"Saved to " + folder + "/" + std::string(80, 'x') + "/Long Haul Winter 2026", false},
        {"Saved to " + folder, false},
    };
    auto* pane = frame.statusBar()->findChild<CMessagePane*>();
    ASSERT_NE(pane, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        frame.SetMessageText(c.message);
        // The layout and the shortened text are settled by events, so they are let through before
        // the pane is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.GetMessageText(), c.message);
        const QString shown = pane->text();
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), pane->contentsRect().width());
        // Each rectangle is mapped to the frame's coordinates, because positions relative to
        // different parent widgets could not be compared.
        const QRect at(pane->mapTo(&frame, QPoint(0, 0)), pane->size());
        for (const unsigned id : {ID_INDICATOR_GPS, ID_INDICATOR_NAVDB, ID_INDICATOR_CYCLE}) {
            const QRect other(frame.Pane(id)->mapTo(&frame, QPoint(0, 0)), frame.Pane(id)->size());
            EXPECT_FALSE(at.intersects(other)) << id;
        }
        if (c.whole) {
            EXPECT_EQ(shown.toStdString(), c.message);
            continue;
        }
        // U+2026 is the ellipsis that marks the cut. With the start and end checked below, the
        // part left out must lie in the middle.
        EXPECT_NE(shown.indexOf(QChar(0x2026)), -1) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Saved to /"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/Long Haul Winter 2026"))) << shown.toStdString();
    }
    SaveArtefact(frame.statusBar()->grab().toImage(), "status-bar-long-path.png");
}

TEST_F(MainFrameFixture, NavDatabasePaneTellsExpiry)
{
    // Earlier today: expired; tomorrow: valid.
    const CTime morning(2015, 8, 20, 6, 0, 0);
    // Six in the morning is before the clock's noon on the same day, so the date counts as past.
    // The expired text has no blank after its colon, unlike the valid one.
    frame.SetNavDbDate(true, morning);
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_NAVDB), "NavDB EXPIRED:" + morning.Format("%x"));
    // Midnight of the 21st is twelve hours ahead of the fixed clock and so still valid. Expected
    // dates go through the same "%x" format as the pane's, which keeps the test free of the
    // locale's date order.
    const CTime tomorrow(2015, 8, 21, 0, 0, 0);
    frame.SetNavDbDate(true, tomorrow);
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_NAVDB), "Nav Database: " + tomorrow.Format("%x"));
    EXPECT_TRUE(frame.Pane(ID_INDICATOR_NAVDB)->isEnabled());
    // The cycle is handed over like a file name, and the pane shows it without its extension:
    // "1508.000" gives "1508".
    frame.SetCycleText(true, "1508.000");
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 1508");
    EXPECT_TRUE(frame.Pane(ID_INDICATOR_CYCLE)->isEnabled());

    // A failed load afterwards: the date stays, greyed; the cycle is emptied.
    frame.SetNavDbDate(false, CTime(0));
    frame.SetCycleText(false, "");
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_NAVDB), "Nav Database: " + tomorrow.Format("%x"));
    EXPECT_FALSE(frame.Pane(ID_INDICATOR_NAVDB)->isEnabled());
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_CYCLE), "Cycle: ");
    EXPECT_FALSE(frame.Pane(ID_INDICATOR_CYCLE)->isEnabled());

    // The almanac is four days older than the clock, yet its pane shows the plain date: age
    // changes the wording of the navigation pane but not of this one.
    const CTime almanac(2015, 8, 16, 0, 0, 0);
    frame.SetGpsAlmanacDate(true, almanac);
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_GPS), "GPS: " + almanac.Format("%x"));
    EXPECT_TRUE(frame.Pane(ID_INDICATOR_GPS)->isEnabled());
    frame.SetGpsAlmanacDate(false, CTime(0));
    EXPECT_EQ(frame.GetPaneText(ID_INDICATOR_GPS), "GPS: " + almanac.Format("%x"));
    EXPECT_FALSE(frame.Pane(ID_INDICATOR_GPS)->isEnabled());
}

TEST_F(MainFrameFixture, TitleNamesTheSystemType)
{
    // The place in this list is the system type, 0 to 4, passed to SetModelIndicator below.
    const char* const expected[] = {
        "Meridane 25.8 (FMS QDL 211/311-213/313)  EUR USA",
        "Meridane 25.8 (FMS QDL 214/314)  EUR USA",
        "Meridane 25.8 (FMS QDL 411/511)  EUR USA",
        "Meridane 25.8 (FMS QDL 412/512, 413/513)  EUR USA",
        "Meridane 25.8 (FMS QDL 610/710, 611/711)  EUR USA",
    };
    for (int type = 0; type <= 4; ++type) {
        frame.SetModelIndicator(type, "  EUR USA");
        EXPECT_EQ(frame.windowTitle().toStdString(), expected[type]);
    }
    CCapturedErrLog log;
    // Type 5 is one past the last valid type. The title falls back to a fixed text that leaves out
    // the regions, and a single line goes to the error log.
    frame.SetModelIndicator(5, "  ");
    EXPECT_EQ(frame.windowTitle(), "Meridane 25.8 (Not Valid Nav DB)");
    EXPECT_EQ(log.Count("Setting model indicator failed.."), 1);
    // Region names padded with blanks: none at the end of the title.
    frame.SetModelIndicator(3, "  EUROPE      " + std::string(12, ' '));
    EXPECT_EQ(frame.windowTitle(), "Meridane 25.8 (FMS QDL 412/512, 413/513)  EUROPE");
    // Padding goes from the end alone: the two blanks before the first region and the three
    // between "N AMERICA" and "EUROPE" stay.
    EXPECT_EQ(CMainFrame::ModelIndicatorTitle(2, "  N AMERICA   EUROPE      "),
              "Meridane 25.8 (FMS QDL 411/511)  N AMERICA   EUROPE");
}

TEST_F(MainFrameFixture, CommandsWithoutHandlerAreDisabled)
{
    for (const unsigned id :
         {ID_FILE_NEW_COMPANY, ID_FILE_OPEN_COMPANY, ID_DATABASE_IMPORT_COMPANY, ID_FILE_NEW_PILOT,
          ID_FILE_OPEN_PILOT, ID_DATABASE_IMPORT_PILOT, ID_FILE_OPEN_GPS, ID_DATABASE_SETUP,
          ID_DATABASE_NAV_INFO, ID_DATABASE_UPDATE_JEPP, ID_UPDATE_NAV_COMPANY, ID_UPDATE_NAV_PILOT,
          ID_FILE_SAVE, ID_FILE_PRINT}) {
        // The three answers must agree: the frame's own state, the action that menus and toolbar
        // show, and the refusal to run when the command is called directly.
        EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
        EXPECT_FALSE(frame.Command(id)->isEnabled()) << id;
        EXPECT_FALSE(frame.ExecuteCommand(id)) << id;
    }
    // These work with no handler set by the test, and the two window commands are enabled even
    // with no child window open.
    const std::vector<unsigned> enabled = {ID_HELP_MANUAL, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                                           ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ};
    for (const unsigned id : enabled)
        EXPECT_TRUE(frame.Command(id)->isEnabled()) << id;
    // The toolbar's open buttons are the same commands.
    const QList<QAction*> tools = frame.ToolBar()->actions();
    // The size is asserted first because the lines below index the list.
    ASSERT_GE(tools.size(), 3);
    // Comparing pointers shows that the toolbar holds the very same action as the menus, so its
    // enabled state cannot drift from theirs.
    EXPECT_EQ(tools[0], frame.Command(ID_FILE_OPEN_PILOT));
    EXPECT_FALSE(tools[0]->isEnabled());
    EXPECT_EQ(tools[0]->toolTip(), "Open Pilot DB");
    EXPECT_EQ(frame.Command(ID_FILE_OPEN_COMPANY)->statusTip(), "Open an existing company database");
}

TEST_F(MainFrameFixture, NavInfoNeedsALoadedNavigationDatabase)
{
    int runs = 0;
    // The handler alone is not enough for this command: with no database loaded it is still
    // refused, and the count stays 0.
    frame.SetCommandHandler(ID_DATABASE_NAV_INFO, [&] { ++runs; });
    EXPECT_FALSE(frame.ExecuteCommand(ID_DATABASE_NAV_INFO));
    frame.SetNavDbDate(true, CTime(2015, 9, 17, 0, 0, 0));
    EXPECT_TRUE(frame.Command(ID_DATABASE_NAV_INFO)->isEnabled());
    EXPECT_TRUE(frame.ExecuteCommand(ID_DATABASE_NAV_INFO));
    // Unloading greys the command again. The final count of 1 shows that the handler ran for the
    // middle call and for no other.
    frame.SetNavDbDate(false, CTime(0));
    EXPECT_FALSE(frame.Command(ID_DATABASE_NAV_INFO)->isEnabled());
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFrameFixture, MenusFollowTheActiveDocument)
{
    // The ids are converted to unsigned so that both sides of the comparison have the same type.
    EXPECT_EQ(frame.GetShownMenu(), unsigned{IDR_MAINFRAME});
    EXPECT_EQ(MenuTitles(),
              QStringList({"&File", "&Nav Database", "&Satellites", "&Options", "&View", "&Help"}));
    EXPECT_EQ(MenuItems(0),
              QStringList({"New Company Database...", "Open &Company Database...",
                           "&Import Company Database...", "New Pilot Database...", "Open &Pilot Database...",
                           "&Import Pilot Database...", "Open &GPS Report...", "P&rint Setup...", "E&xit"}));
    EXPECT_EQ(MenuItems(5), QStringList({"&MDN Help\tF1", "&Report a bug...", "&About Mdn..."}));

    frame.show();
    QMdiSubWindow* child = frame.MdiArea()->addSubWindow(new QWidget);
    CMDIFrameWnd::SetChildTemplateId(child, IDR_COMPDBTYPE);
    child->show();
    // Activating the window swaps the whole menu bar. The same popup index then reads another
    // menu, so File gains "&Export..." and the second popup has a different list.
    frame.MdiArea()->setActiveSubWindow(child);
    EXPECT_EQ(frame.GetShownMenu(), unsigned{IDR_COMPDBTYPE});
    EXPECT_TRUE(MenuItems(0).contains("&Export..."));
    EXPECT_EQ(MenuItems(1), QStringList({"Nav &Database Info...", "&Update Nav Database..."}));
    EXPECT_FALSE(frame.Command(ID_UPDATE_NAV_COMPANY)->isEnabled());
    // With the last window gone, the frame returns to its default menu. Events are let through
    // first so that the MDI area can finish dropping the window.
    delete child;
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.GetShownMenu(), unsigned{IDR_MAINFRAME});
}

TEST_F(MainFrameFixture, ReportWindowCommands)
{
    frame.show();
    // With a handler set, Preferences would be enabled under the default menu, so its greying
    // below must come from the report window's menu. The last line checks that it comes back.
    frame.SetCommandHandler(ID_OPTIONS_PREFERENCES, [] {});
    int contextHelp = 0;
    // The counter is set on ID_HELP_TOOLBAR, but the test runs ID_CONTEXT_HELP: both ids must lead
    // to the same handler.
    frame.SetCommandHandler(ID_HELP_TOOLBAR, [&contextHelp] { ++contextHelp; });
    std::vector<QMdiSubWindow*> children;
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* child = frame.MdiArea()->addSubWindow(new QWidget);
        CMDIFrameWnd::SetChildTemplateId(child, IDR_GPSRPTTYPE);
        child->resize(200, 150);
        child->show();
        children.push_back(child);
    }
    // Starting from the first window gives the steps a known result: next goes to window 1,
    // previous back to window 0.
    frame.MdiArea()->setActiveSubWindow(children[0]);
    EXPECT_EQ(frame.GetShownMenu(), unsigned{IDR_GPSRPTTYPE});
    EXPECT_TRUE(MenuItems(0).contains("Open &GPS Report..."));
    // Preferences is greyed in the report's menu only.
    EXPECT_FALSE(frame.IsCommandEnabled(ID_OPTIONS_PREFERENCES));

    // F6 and Shift+F6 walk the windows; Shift+F1 is the context help.
    EXPECT_TRUE(frame.ExecuteCommand(ID_NEXT_PANE));
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), children[1]);
    EXPECT_TRUE(frame.ExecuteCommand(ID_PREV_PANE));
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), children[0]);
    EXPECT_TRUE(frame.ExecuteCommand(ID_CONTEXT_HELP));
    EXPECT_EQ(contextHelp, 1);

    // Arrange Icons: the minimised windows side by side along the bottom.
    children[0]->showMinimized();
    // Window 1 stays open in between, so the arranging must skip it: window 2 is expected directly
    // to the right of window 0, with no gap left for the other.
    children[2]->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.IsCommandEnabled(ID_WINDOW_ARRANGE));
    EXPECT_TRUE(frame.ExecuteCommand(ID_WINDOW_ARRANGE));
    const int bottom = frame.MdiArea()->viewport()->height();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the 1 added to
    // compare it with the viewport's height.
    EXPECT_EQ(children[0]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(children[2]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(children[0]->x(), 0);
    EXPECT_EQ(children[2]->x(), children[0]->width());

    for (QMdiSubWindow* child : children)
        delete child;
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.IsCommandEnabled(ID_OPTIONS_PREFERENCES));
}

TEST_F(MainFrameFixture, ViewCommandsToggleBars)
{
    frame.show();
    EXPECT_TRUE(frame.Command(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(frame.ExecuteCommand(ID_VIEW_TOOLBAR));
    // isHidden() tells whether the bar itself was hidden, whatever the state of the window around
    // it.
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(frame.Command(ID_VIEW_TOOLBAR)->isChecked());
    // Chosen from a menu or the toolbar, a command runs from the event loop
    // once the widget's own handler has returned.
    frame.Command(ID_VIEW_TOOLBAR)->trigger();
    // The trigger has only queued the command, so the bar is still hidden from the call before.
    // The second toggle happens in processEvents.
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.ToolBar()->isHidden());
}

// A command chosen while another runs (from that one's nested event loop)
// waits for it; menus replaced under a running command live until it ends,
// and switching menus keeps them.
TEST_F(MainFrameFixture, CommandsRunOneAfterAnotherAndTheirMenusOutliveThem)
{
    enum : unsigned { kOuter = 40001, kInner = 40002, kMenu = 40003 };
    std::vector<std::string> log;
    // A QPointer turns null when its object is deleted, so the test can ask whether the old menu
    // is alive without touching freed memory.
    QPointer<QMenu> oldMenu;
    // A small menu of the test's own replaces the default one, so one popup with two commands is
    // all that the bar shows.
    frame.AddMenu({kMenu, {{"&Test", 0, {{"&Outer", kOuter, {}}, {"&Inner", kInner, {}}}}}});
    frame.SetDefaultMenu(kMenu);
    ASSERT_EQ(frame.menuBar()->actions().size(), 1);
    oldMenu = frame.menuBar()->actions().at(0)->menu();
    frame.SetCommandHandler(kInner, [&] { log.push_back("inner"); });
    frame.SetCommandHandler(kOuter, [&] {
        log.push_back("outer begins");
        EXPECT_TRUE(frame.IsCommandRunning());
        // Queued while the outer command is running. The nested loop below gives it three chances
        // to run, and the log proves that it was held back.
        frame.Command(kInner)->trigger();
        // The menu the command came from is replaced while it runs.
        frame.AddMenu({kMenu, {{"&Test", 0, {{"&Inner", kInner, {}}}}}});
        // Deferred deletes are forced here, so an old menu that had merely been handed to
        // deleteLater() would be destroyed while its own command is still running.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(oldMenu.isNull());
        log.push_back("outer ends");
    });
    frame.Command(kOuter)->trigger();
    // Nothing has run yet: trigger() returns before the outer command begins.
    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // "inner" comes after "outer ends" although it was triggered between the two outer entries.
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "outer ends", "inner"}));
    EXPECT_FALSE(frame.IsCommandRunning());
    // Now that no command is running, the old menu's deletion can go through, and the pointer must
    // turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldMenu.isNull());
    ASSERT_EQ(frame.menuBar()->actions().size(), 1);
    // The popup of the replaced menu, with its single item. It is kept to compare by address after
    // the switch to another menu and back.
    QMenu* shown = frame.menuBar()->actions().at(0)->menu();
    EXPECT_EQ(shown->actions().size(), 1);
    // Another menu shown and this one again: the same popups, not new ones.
    frame.SetDefaultMenu(IDR_MAINFRAME);
    frame.SetDefaultMenu(kMenu);
    EXPECT_EQ(frame.menuBar()->actions().at(0)->menu(), shown);
}

TEST_F(MainFrameFixture, HelpOpensTheManualWithoutAShell)
{
    CTempDir data;
    // The blank in the folder name makes sure that the path travels as one piece into the URL.
    const std::string root = data.Path() + "/Program Root";
    std::filesystem::create_directories(root);
    WriteAllBytes(root + "/MDN_25_8_Users_Manual.html", {'<', 'p', '>'});
    // A second copy stands in "meridane" under the data folder. It is found once XDG_DATA_HOME
    // points there, while the first copy is found through the root passed in.
    std::filesystem::create_directories(data.Path() + "/meridane");
    WriteAllBytes(data.Path() + "/meridane/MDN_25_8_Users_Manual.html", {'<', 'p', '>'});
    CUrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    // The check for a viewer is a static function shared by the whole process, so the old one is
    // kept and put back. The replacement makes the result independent of the programs installed on
    // the machine.
    const auto prevViewer = CMainFrame::s_hasHtmlViewer;
    CMainFrame::s_hasHtmlViewer = [] { return true; };
    EXPECT_TRUE(CMainFrame::StartHelpViewer(root));
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    EXPECT_TRUE(frame.ExecuteCommand(ID_HELP_MANUAL));
    // Removed before the failing search below, which could otherwise find the copy in the data
    // folder.
    unsetenv("XDG_DATA_HOME");

    // Neither in the root folder nor beside the program: said so.
    CScriptedMessageBox boxes;
    // Neither place holds the manual now, so the call fails with a message box. The recorder is
    // still registered, and its count of two shows that no URL was opened.
    EXPECT_FALSE(CMainFrame::StartHelpViewer(data.Path() + "/elsewhere"));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0],
              QUrl::fromLocalFile(QString::fromStdString(root + "/MDN_25_8_Users_Manual.html")));
    EXPECT_EQ(
        recorder.urls[1],
        QUrl::fromLocalFile(QString::fromStdString(data.Path() + "/meridane/MDN_25_8_Users_Manual.html")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The user's manual MDN_25_8_Users_Manual.html could not be found.");

    // No program for HTML files: the message names the manual's path, nothing is started.
    CMainFrame::s_hasHtmlViewer = [] { return false; };
    // The recorder is registered again so that an attempt to open the file would be noticed: the
    // count must stay at two.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    EXPECT_FALSE(CMainFrame::StartHelpViewer(root));
    QDesktopServices::unsetUrlHandler("file");
    CMainFrame::s_hasHtmlViewer = prevViewer;
    EXPECT_EQ(recorder.urls.size(), 2);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              "The user's manual could not be opened: no program to show HTML files is set up on this "
              "desktop.\nOpen the file yourself: " +
                  root + "/MDN_25_8_Users_Manual.html");
}

// How far a button's picture stands out from the button's face: the largest
// difference in grey level from the commonest grey.
int Contrast(const QImage& image)
{
    // Counts how often each grey level, 0 to 255, occurs. The image must hold at least one pixel,
    // since the commonest level is read from this map.
    std::map<int, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[qGray(image.pixel(x, y))];
    // The face covers most of a button, so the commonest grey is taken as its colour. If two
    // levels are equally common, the darker one wins, because the map is sorted and the first
    // maximum is returned.
    const int face = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                         return a.second < b.second;
                     })->first;
    // Darker and lighter pixels count alike: with a face of 240, a pixel of 40 gives 200 and one
    // of 255 gives 15, so the result is 200. An image of one colour gives 0.
    int most = 0;
    for (const auto& [grey, count] : counts)
        most = std::max(most, std::abs(grey - face));
    return most;
}

TEST_F(MainFrameFixture, DisabledToolbarButtonsLookDisabled)
{
    frame.resize(400, 200);
    frame.show();
    QCoreApplication::processEvents();
    // None of these commands has a handler yet, so their buttons start greyed. The pictures must
    // be taken before the handlers are set below.
    const unsigned ids[] = {ID_FILE_OPEN_PILOT, ID_FILE_OPEN_COMPANY, ID_FILE_OPEN_GPS,
                            ID_FILE_SAVE,       ID_FILE_PRINT,        ID_APP_ABOUT};
    std::vector<QImage> off;
    for (const unsigned id : ids) {
        QWidget* button = frame.ToolBar()->widgetForAction(frame.Command(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_FALSE(button->isEnabled()) << id;
        off.push_back(button->grab().toImage());
    }
    const QImage offBar = frame.ToolBar()->grab().toImage();
    // Empty handlers are enough to enable the commands. The buttons are then refreshed by
    // UpdateCommandUI and drawn anew once events have run.
    for (const unsigned id : ids)
        frame.SetCommandHandler(id, [] {});
    frame.UpdateCommandUI();
    QCoreApplication::processEvents();
    SaveArtefact(offBar, "toolbar-disabled.png");
    SaveArtefact(frame.ToolBar()->grab().toImage(), "toolbar-enabled.png");
    // The pictures in off were taken in the order of ids, so one index fits both.
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        QWidget* button = frame.ToolBar()->widgetForAction(frame.Command(ids[i]));
        ASSERT_TRUE(button->isEnabled()) << ids[i];
        const QImage on = button->grab().toImage();
        // Off, a picture stands out at most half as much as on.
        EXPECT_LE(2 * Contrast(off[i]), Contrast(on)) << ids[i];
        // A picture that vanished altogether would have a contrast of 0 and pass the test above,
        // so something must remain to be seen.
        EXPECT_GT(Contrast(off[i]), 0) << ids[i];
    }
}

#include "MainFrameTest.moc"
