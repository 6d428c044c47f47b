#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class CMessagePane;

// Standard commands the frame handles itself.
enum : unsigned {
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    AFX_IDS_IDLEMESSAGE = 57345,
};

// A menu as its resource describes it. An item with items is a popup; an
// item without text is a separator. A text may carry "\t" and the key shown.
struct CMenuItemTemplate {
    const char* text;
    unsigned id;
    std::vector<CMenuItemTemplate> items;
};

struct CMenuTemplate {
    unsigned id;
    std::vector<CMenuItemTemplate> popups;
};

struct CAccelerator {
    QKeySequence key;
    unsigned id;
};

// What an update handler says about a command.
class CCmdUI {
public:
    void Enable(bool enable = true) { m_bEnabled = enable; }
    void SetCheck(int check = 1) { m_nCheck = check; }
    // The command's menu text in place of the menu's own.
    void SetText(const std::string& text)
    {
        m_strText = text;
        m_bText = true;
    }
    bool IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_nCheck; }
    bool HasText() const { return m_bText; }
    const std::string& GetText() const { return m_strText; }

private:
    bool m_bEnabled = true;
    int m_nCheck = -1;  // -1: not a check item
    bool m_bText = false;
    std::string m_strText;
};

// The multiple-document main window: an MDI area, menus chosen by the active
// child's document template, a toolbar, a status bar with panes by id, and
// commands by id. A command runs its handler; it is enabled when its update
// handler says so, or, without one, when it has a handler: a command nobody
// handles is shown disabled.
// A command chosen from a menu, the toolbar or a shortcut runs from the event
// loop once the widget that triggered it has returned (it may close or
// replace that widget's window); one chosen while another command runs waits
// for it. The menus of each template are made once and kept: switching
// menus never destroys a menu under a running command.
class CMDIFrameWnd : public QMainWindow {
    Q_OBJECT
public:
    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    QMdiArea* MdiArea() const { return m_mdiArea; }

    // Commands. The action of an id is made on first use; its status prompt
    // and tooltip come from the string table under the id ("prompt\ntip").
    QAction* Command(unsigned id);
    void SetCommandHandler(unsigned id, std::function<void()> handler);
    void SetUpdateHandler(unsigned id, std::function<void(CCmdUI&)> update);
    bool IsCommandEnabled(unsigned id) const;
    // Runs the command at once when it is enabled; false otherwise.
    bool ExecuteCommand(unsigned id);
    // Runs the command from the event loop, after the caller has returned,
    // after the command running now, if any, and after a modal dialog open
    // now.
    void PostCommand(unsigned id);
    // Runs a call the way a posted command runs: from the event loop, after
    // the caller (a widget's handler) has returned, and counted as a command.
    void PostCall(std::function<void()> call);
    // Whether a command's handler is running (it may be inside a nested
    // event loop: a dialog, a message box, a progress window).
    bool IsCommandRunning() const { return m_nRunning > 0; }
    // Brings every action's enabled and checked state up to date.
    void UpdateCommandUI();
    // Cascade: the windows overlapping from the top left, each at its view's
    // size as far as the work area allows.
    void Cascade();
    // Tile: side by side in a grid; a window whose tile is smaller than its
    // view grows to the view's size (as far as the work area allows) from
    // its tile towards the area's middle, over its neighbours, so that its
    // controls are in sight without scrolling.
    void Tile();
    // Arrange Icons: the minimised windows in rows along the bottom edge.
    void ArrangeIcons();

    // Menus: one per document template id; the menu of the active child's
    // template is shown, the default menu while no child is active.
    void AddMenu(const CMenuTemplate& menu);
    void SetDefaultMenu(unsigned id);
    unsigned GetShownMenu() const { return m_shownMenu; }
    // The menus added, by document template id.
    const std::map<unsigned, CMenuTemplate>& GetMenus() const { return m_menus; }
    void SetAccelerators(const std::vector<CAccelerator>& accelerators);
    // The document template id of an MDI child window.
    static void SetChildTemplateId(QMdiSubWindow* child, unsigned templateId);
    static unsigned GetChildTemplateId(const QMdiSubWindow* child);

    // The toolbar: command ids (0 = separator) with one image each, cut in
    // order from a strip of images of the given size.
    QToolBar* CreateToolBar(const std::vector<unsigned>& ids, const QPixmap& strip, QSize imageSize);
    QToolBar* ToolBar() const { return m_toolBar; }

    // The status bar: the message pane, then one pane per id, with its
    // initial text.
    void SetIndicators(const std::vector<std::pair<unsigned, std::string>>& panes);
    QLabel* Pane(unsigned id) const;
    void SetPaneText(unsigned id, const std::string& text);
    std::string GetPaneText(unsigned id) const;
    // A disabled pane keeps its text, greyed.
    void EnablePane(unsigned id, bool enable);
    // The text of the message pane (made on first use): what a command
    // did, until the next one says something. Held whole; shown with a
    // path's middle left out where the pane is too narrow.
    void SetMessageText(const std::string& text);
    std::string GetMessageText() const;

protected:
    // Enabled again (after a load, save or export), the frame gives the
    // focus back (FocusAgain).
    void changeEvent(QEvent* event) override;

private:
    struct CommandEntry {
        QAction* action = nullptr;
        std::function<void()> handler;
        std::function<void(CCmdUI&)> update;
    };

    void ShowMenu(unsigned id);
    void FillMenu(QMenu* menu, const std::vector<CMenuItemTemplate>& items);
    void Post(std::function<void()> run);
    void RunPosted(const std::function<void()>& run);
    void RunAsCommand(const std::function<void()>& run);
    // Menus no longer used go once no command runs.
    void RetireMenus(std::vector<QMenu*> menus);
    void CommandEnded();
    void OnChildActivated(QMdiSubWindow* child);
    // A disabled frame loses its focus; without it, the window system's
    // next activation of the frame would focus the first control of the
    // focus chain and bring that control's document window to the front.
    // The focus goes back to the control that had it, in the document
    // window in front.
    void FocusAgain();
    CCmdUI Evaluate(unsigned id, const CommandEntry& entry) const;

    QMdiArea* m_mdiArea;
    QToolBar* m_toolBar = nullptr;
    CMessagePane* m_messagePane = nullptr;
    std::map<unsigned, CommandEntry> m_commands;
    std::map<unsigned, CMenuTemplate> m_menus;
    // The popups made for each menu id, in menu bar order.
    std::map<unsigned, std::vector<QMenu*>> m_builtMenus;
    std::vector<QMenu*> m_retiredMenus;
    std::deque<std::function<void()>> m_waiting;
    int m_nRunning = 0;
    std::map<unsigned, QLabel*> m_panes;
    unsigned m_defaultMenu = 0;
    unsigned m_shownMenu = 0;
    QPointer<QWidget> m_lastFocus;  // the frame's control that last had the focus
};

// Shows a text in the message pane of the application's main frame (the
// first top-level CMDIFrameWnd); nothing without one.
void ShowStatusMessage(const std::string& text);
