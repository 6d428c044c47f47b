/*
 * Dispatches commands by id for a multiple-document window and keeps its menus, toolbar and status
 * bar in step with them. A triggered action goes through PostCommand, Post and RunPosted before
 * ExecuteCommand checks it and RunAsCommand runs its handler, counted in m_nRunning. While that
 * count is above zero, posted calls gather in m_waiting and replaced menus in m_retiredMenus;
 * CommandEnded releases both at zero. Evaluate works out a command's state from its handlers, and
 * UpdateCommandUI copies that state to the actions. Activating a child window selects the menu bar
 * through the template id stored on that window.
 */
#include "platform/qt/MDIFrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/qt/Images.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MessagePane.h"
#include "platform/qt/QtText.h"

namespace {
// The template id is kept as a dynamic property, so a plain QMdiSubWindow can carry it without a
// class of its own.
constexpr const char* kTemplateId = "mdnTemplateId";
// How often a command posted under a dialog looks whether it has ended.
constexpr int kModalRetryMs = 100;
}  // namespace

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMDIFrameWnd::OnChildActivated);
    // When the focus goes nowhere, as when the frame is disabled, now is null and m_lastFocus
    // keeps the earlier control for FocusAgain. isAncestorOf holds only within one window, so
    // controls of a dialog are not remembered.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now))
            m_lastFocus = now;
    });

    SetCommandHandler(ID_WINDOW_CASCADE, [this] { Cascade(); });
    SetCommandHandler(ID_WINDOW_TILE_HORZ, [this] { Tile(); });
    SetCommandHandler(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); });
    SetCommandHandler(ID_VIEW_TOOLBAR, [this] {
        if (m_toolBar)
            m_toolBar->setVisible(!m_toolBar->isVisible());
    });
    SetUpdateHandler(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) {
        ui.Enable(m_toolBar != nullptr);
        // isHidden instead of isVisible: in a frame not yet shown the toolbar is not visible, yet
        // it need not be hidden, and the check mark should follow the latter.
        ui.SetCheck(m_toolBar && !m_toolBar->isHidden() ? 1 : 0);
    });
    SetCommandHandler(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    SetUpdateHandler(ID_VIEW_STATUS_BAR,
                     [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isHidden() ? 0 : 1); });
}

void CMDIFrameWnd::Cascade()
{
    // Each window at the size its view asks for, cut back to the room below
    // and right of its place: a window too small for its view scrolls.
    m_mdiArea->cascadeSubWindows();
    const QSize room = m_mdiArea->viewport()->size();
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (!child->isVisible() || child->isMinimized() || child->isMaximized())
            continue;
        // In a viewport 800 wide, a child at x 60 keeps at most 740 of its width. boundedTo only
        // shrinks, so a smaller child keeps its size.
        child->resize(child->size().boundedTo(QSize(room.width() - child->x(), room.height() - child->y())));
        CMDIChildWnd::KeepInArea(child);
    }
}

void CMDIFrameWnd::Tile()
{
    m_mdiArea->tileSubWindows();
    const QSize room = m_mdiArea->viewport()->size();
    // This also keeps span, the divisor in grown, above zero.
    if (room.isEmpty())
        return;
    // A tile grows by the share of its place in the area: a tile at the
    // left edge grows right, one at the right edge left, one in the middle
    // both ways; the same down and up.
    const auto grown = [](int at, int size, int want, int span) {
        // With span 800, a tile at 300 of size 200 that wants 400 has extra 200 and moves by 200 *
        // 800 / 1600 = 100 to 200, growing equally both ways. A tile at 400 of size 400 that wants
        // 600 moves by 150 to 250 and would end at 850, which is why KeepInArea follows. The
        // product is taken in long long so that it cannot overflow an int.
        const int extra = want - size;
        return extra <= 0
                   ? at
                   : at - static_cast<int>(static_cast<long long>(extra) * (2 * at + size) / (2 * span));
    };
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (!child->isVisible() || child->isMinimized() || child->isMaximized())
            continue;
        const QRect tile = child->geometry();
        // Never smaller than the tile and never larger than the area; a tile that already shows
        // its whole view is left alone.
        const QSize want = tile.size().expandedTo(child->sizeHint()).boundedTo(room);
        if (want == tile.size())
            continue;
        child->setGeometry(grown(tile.x(), tile.width(), want.width(), room.width()),
                           grown(tile.y(), tile.height(), want.height(), room.height()), want.width(),
                           want.height());
        CMDIChildWnd::KeepInArea(child);
    }
}

void CMDIFrameWnd::ArrangeIcons()
{
    // Minimised windows in a row along the bottom edge, left to right,
    // going up a row when one is full.
    int x = 0;
    int y = m_mdiArea->viewport()->height();
    int rowHeight = 0;
    // Creation order does not change with activation, so bringing another window to the front does
    // not reshuffle the icons.
    for (QMdiSubWindow* child : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!child->isMinimized())
            continue;
        const QSize size = child->size();
        // In a viewport 500 wide with icons of 200, the third would end at 600 and so starts the
        // next row. The test x > 0 lets an icon wider than the viewport stay first in its row
        // instead of leaving an empty row below it.
        if (x > 0 && x + size.width() > m_mdiArea->viewport()->width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        // y is the bottom line of the row, so icons of different heights stand on the same line.
        child->move(x, y - size.height());
        x += size.width();
    }
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Child windows still open are closed by the base class, after this
    // class's part is gone: their activation must not reach it.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

QAction* CMDIFrameWnd::Command(unsigned id)
{
    CommandEntry& entry = m_commands[id];
    if (!entry.action) {
        entry.action = new QAction(this);
        const QString prompt = FromUtf8(LoadString(id));
        // "Open a file\nOpen" gives the status tip "Open a file" and the tooltip "Open"; without a
        // newline the whole text is the status tip and no tooltip is set.
        const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
        entry.action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
        if (nl >= 0)
            entry.action->setToolTip(prompt.mid(nl + 1).trimmed());
        // Shortcuts work whichever menu is shown.
        addAction(entry.action);
        // Not inside the menu's or button's own handler: the command may
        // destroy the window (and the menu) it was chosen from.
        connect(entry.action, &QAction::triggered, this, [this, id] { PostCommand(id); });
        // Only the enabled state is set here; check mark and text follow with the next
        // UpdateCommandUI. An action made before its handler is registered starts disabled, and
        // SetCommandHandler refreshes it.
        const CCmdUI ui = Evaluate(id, entry);
        entry.action->setEnabled(ui.IsEnabled());
    }
    return entry.action;
}

void CMDIFrameWnd::SetCommandHandler(unsigned id, std::function<void()> handler)
{
    // An empty function takes the handler away. Without an action there is nothing to refresh,
    // since Command evaluates the state when it makes one.
    m_commands[id].handler = std::move(handler);
    if (m_commands[id].action)
        UpdateCommandUI();
}

void CMDIFrameWnd::SetUpdateHandler(unsigned id, std::function<void(CCmdUI&)> update)
{
    m_commands[id].update = std::move(update);
    if (m_commands[id].action)
        UpdateCommandUI();
}

CCmdUI CMDIFrameWnd::Evaluate(unsigned, const CommandEntry& entry) const
{
    CCmdUI ui;
    // The presence of a handler is only the default. The update handler runs afterwards and may
    // overrule it; one that only calls SetCheck, like that of the status bar command, leaves it
    // standing.
    ui.Enable(static_cast<bool>(entry.handler));
    if (entry.update)
        entry.update(ui);
    return ui;
}

bool CMDIFrameWnd::IsCommandEnabled(unsigned id) const
{
    // A lookup with find, so that asking about an unknown id does not add an entry for it.
    const auto it = m_commands.find(id);
    return it != m_commands.end() && Evaluate(id, it->second).IsEnabled();
}

bool CMDIFrameWnd::ExecuteCommand(unsigned id)
{
    const auto it = m_commands.find(id);
    // The state is evaluated again at this point because a posted command may have become disabled
    // since it was chosen. The handler is tested separately, as an update handler can enable a
    // command that has none.
    if (it == m_commands.end() || !it->second.handler || !Evaluate(id, it->second).IsEnabled())
        return false;
    // Copy: the handler may replace itself.
    const std::function<void()> handler = it->second.handler;
    RunAsCommand(handler);
    return true;
}

void CMDIFrameWnd::RunAsCommand(const std::function<void()>& run)
{
    // The destructor lowers the count even if run throws; otherwise every later posted call would
    // wait forever. It uses the frame, which must therefore outlive the call.
    struct Running {
        CMDIFrameWnd* frame;
        explicit Running(CMDIFrameWnd* f) : frame(f) { ++frame->m_nRunning; }
        ~Running() { frame->CommandEnded(); }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(this);
    run();
    // Still inside the counted span: the actions are refreshed before CommandEnded lets waiting
    // calls go.
    UpdateCommandUI();
}

void CMDIFrameWnd::PostCommand(unsigned id)
{
    // Nothing is checked here. A command that is disabled by the time it runs is dropped without
    // notice, as the result of ExecuteCommand is not used.
    Post([this, id] { ExecuteCommand(id); });
}

void CMDIFrameWnd::PostCall(std::function<void()> call)
{
    // Unlike a posted command, a call has no id and so no enabled state that could stop it.
    Post([this, call = std::move(call)] { RunAsCommand(call); });
}

void CMDIFrameWnd::Post(std::function<void()> run)
{
    // A frame destroyed first takes the call with it.
    QMetaObject::invokeMethod(
        this, [this, run = std::move(run)] { RunPosted(run); }, Qt::QueuedConnection);
}

void CMDIFrameWnd::RunPosted(const std::function<void()>& run)
{
    if (m_nRunning > 0) {
        // Chosen from a nested event loop of a running command: after it.
        m_waiting.push_back(run);
        return;
    }
    // No CommandEnded follows such a dialog, so the call looks again after each kModalRetryMs.
    // Each retry starts from the top and may still end up in m_waiting if a command has begun
    // meanwhile.
    if (QApplication::activeModalWidget()) {
        // Posted while a dialog outside any command is open: after it.
        QTimer::singleShot(kModalRetryMs, this, [this, run] { RunPosted(run); });
        return;
    }
    run();
}

void CMDIFrameWnd::CommandEnded()
{
    // A handler that calls ExecuteCommand itself raises the count to 2; the inner end brings it to
    // 1 and releases nothing.
    if (--m_nRunning > 0)
        return;
    for (QMenu* menu : m_retiredMenus)
        menu->deleteLater();
    m_retiredMenus.clear();
    // Posted again in their old order instead of run here, so each passes the checks of RunPosted
    // anew: if the first opens a nested event loop, the next ones go back to waiting.
    while (!m_waiting.empty()) {
        Post(m_waiting.front());
        m_waiting.pop_front();
    }
}

void CMDIFrameWnd::RetireMenus(std::vector<QMenu*> menus)
{
    for (QMenu* menu : menus) {
        menu->hide();
        // deleteLater alone could take effect in a nested event loop of the running command, while
        // the menu is still in use further up the stack.
        if (m_nRunning > 0)
            m_retiredMenus.push_back(menu);
        else
            menu->deleteLater();
    }
}

void CMDIFrameWnd::UpdateCommandUI()
{
    for (auto& [id, entry] : m_commands) {
        if (!entry.action)
            continue;
        const CCmdUI ui = Evaluate(id, entry);
        entry.action->setEnabled(ui.IsEnabled());
        // A negative check value leaves the action as it is, so plain commands never become
        // checkable.
        if (ui.GetCheck() >= 0) {
            entry.action->setCheckable(true);
            // setChecked emits toggled but not triggered, so refreshing a check mark does not post
            // the command.
            entry.action->setChecked(ui.GetCheck() != 0);
        }
        if (ui.HasText())
            entry.action->setText(FromUtf8(ui.GetText()));
    }
}

void CMDIFrameWnd::AddMenu(const CMenuTemplate& menu)
{
    m_menus[menu.id] = menu;
    // Made again from the new template when next shown.
    if (const auto built = m_builtMenus.find(menu.id); built != m_builtMenus.end()) {
        // The old popups leave m_builtMenus first, so that ShowMenu finds no entry and builds new
        // ones; the bar is cleared before they are retired.
        std::vector<QMenu*> old = std::move(built->second);
        m_builtMenus.erase(built);
        if (menu.id == m_shownMenu)
            menuBar()->clear();
        RetireMenus(std::move(old));
    }
    if (menu.id == m_shownMenu)
        ShowMenu(menu.id);
}

void CMDIFrameWnd::SetDefaultMenu(unsigned id)
{
    m_defaultMenu = id;
    // Repeats the choice made on activation: the new default appears at once unless the active
    // child's template has a menu of its own.
    OnChildActivated(m_mdiArea->activeSubWindow());
}

void CMDIFrameWnd::ShowMenu(unsigned id)
{
    QMenuBar* bar = menuBar();
    // The popups shown so far stay (a command chosen from one may still be
    // running); only the bar's entries change.
    bar->clear();
    // Recorded even when no template has this id yet. The bar then stays empty, and AddMenu shows
    // the menu as soon as it is added.
    m_shownMenu = id;
    const auto it = m_menus.find(id);
    if (it == m_menus.end())
        return;
    auto built = m_builtMenus.find(id);
    if (built == m_builtMenus.end()) {
        std::vector<QMenu*> popups;
        for (const CMenuItemTemplate& popup : it->second.popups) {
            auto* menu = new QMenu(FromUtf8(popup.text ? popup.text : ""), this);
            // States are worked out as the popup opens, so a change that nobody announced still
            // shows correctly.
            connect(menu, &QMenu::aboutToShow, this, &CMDIFrameWnd::UpdateCommandUI);
            FillMenu(menu, popup.items);
            popups.push_back(menu);
        }
        built = m_builtMenus.emplace(id, std::move(popups)).first;
    }
    for (QMenu* menu : built->second)
        bar->addMenu(menu);
    UpdateCommandUI();
}

void CMDIFrameWnd::FillMenu(QMenu* menu, const std::vector<CMenuItemTemplate>& items)
{
    for (const CMenuItemTemplate& item : items) {
        if (!item.text) {
            menu->addSeparator();
        } else if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(FromUtf8(item.text));
            connect(sub, &QMenu::aboutToShow, this, &CMDIFrameWnd::UpdateCommandUI);
            FillMenu(sub, item.items);
        } else {
            // An id has one action, shared by menus, toolbar and shortcuts. A text set here
            // therefore shows wherever the action does, and the template filled last wins until an
            // update handler supplies its own text.
            QAction* action = Command(item.id);
            action->setText(FromUtf8(item.text));
            menu->addAction(action);
        }
    }
}

void CMDIFrameWnd::SetAccelerators(const std::vector<CAccelerator>& accelerators)
{
    // setShortcuts replaces an action's whole list, so the keys are gathered by id first; set one
    // by one, only the last key of a command would remain. Commands not named here keep their
    // shortcuts.
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const CAccelerator& a : accelerators)
        keys[a.id].append(a.key);
    for (const auto& [id, list] : keys)
        Command(id)->setShortcuts(list);
}

void CMDIFrameWnd::SetChildTemplateId(QMdiSubWindow* child, unsigned templateId)
{
    if (child)
        child->setProperty(kTemplateId, templateId);
}

unsigned CMDIFrameWnd::GetChildTemplateId(const QMdiSubWindow* child)
{
    // 0 for a null child and for a window that was never given an id.
    return child ? child->property(kTemplateId).toUInt() : 0;
}

void CMDIFrameWnd::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event arrives for disabling as well, when no focus can be given back.
    if (event->type() == QEvent::EnabledChange && isEnabled())
        FocusAgain();
}

void CMDIFrameWnd::FocusAgain()
{
    // A focus already placed on a control of the frame is respected.
    if (QWidget* now = focusWidget(); now && now != this)
        return;
    // The control that had the focus, if it is still in the document window
    // in front; else that window itself.
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    // The QPointer is null once the control has been destroyed, and the active window then takes
    // its place. With no active window either, the focus stays as it is.
    QWidget* target = m_lastFocus;
    if (target && (!target->isVisible() || !target->isEnabled() || (active && !active->isAncestorOf(target))))
        target = nullptr;
    if (!target)
        target = active;
    // In a window that is not active, the focus it takes once it is.
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void CMDIFrameWnd::OnChildActivated(QMdiSubWindow* child)
{
    const unsigned id = GetChildTemplateId(child);
    const unsigned menu = m_menus.count(id) ? id : m_defaultMenu;
    // Switching between children of one template leaves the bar untouched. The test for an empty
    // bar covers the first display, when the wanted id may already equal the initial m_shownMenu
    // of 0.
    if (menu != m_shownMenu || menuBar()->actions().isEmpty())
        ShowMenu(menu);
    else
        UpdateCommandUI();
}

QToolBar* CMDIFrameWnd::CreateToolBar(const std::vector<unsigned>& ids, const QPixmap& strip, QSize imageSize)
{
    if (!m_toolBar) {
        m_toolBar = addToolBar(QString());
        m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    }
    // This only takes the command actions off the bar; they belong to the frame and stay in the
    // menus.
    m_toolBar->clear();
    m_toolBar->setIconSize(imageSize);
    // Counts images, not ids, since separators have none: with ids 5, 0, 7 and images 16 wide, 5
    // is cut at x 0 and 7 at x 16.
    int image = 0;
    for (const unsigned id : ids) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Command(id);
        // With a null strip the actions keep the icons they have.
        if (!strip.isNull()) {
            // The style's own disabled form of a dark picture barely differs from it.
            const QPixmap picture =
                strip.copy(image * imageSize.width(), 0, imageSize.width(), imageSize.height());
            QIcon icon(picture);
            icon.addPixmap(DisabledImage(picture), QIcon::Disabled);
            action->setIcon(icon);
        }
        ++image;
        m_toolBar->addAction(action);
    }
    UpdateCommandUI();
    return m_toolBar;
}

void CMDIFrameWnd::SetIndicators(const std::vector<std::pair<unsigned, std::string>>& panes)
{
    QStatusBar* bar = statusBar();
    // Made once, whether by the first call here or by SetMessageText with an empty list; later
    // calls only add panes.
    if (!m_messagePane) {
        const std::string idle = LoadString(AFX_IDS_IDLEMESSAGE);
        m_messagePane = new CMessagePane(FromUtf8(idle.empty() ? "Ready" : idle), bar);
        bar->addWidget(m_messagePane, 1);
    }
    for (const auto& [id, text] : panes) {
        auto* pane = new QLabel(FromUtf8(text), bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        bar->addPermanentWidget(pane);
        m_panes[id] = pane;
    }
}

void CMDIFrameWnd::SetMessageText(const std::string& text)
{
    if (!m_messagePane)
        SetIndicators({});
    m_messagePane->SetWholeText(FromUtf8(text));
}

std::string CMDIFrameWnd::GetMessageText() const
{
    return m_messagePane ? ToUtf8(m_messagePane->GetWholeText()) : std::string();
}

void ShowStatusMessage(const std::string& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<CMDIFrameWnd*>(w)) {
            frame->SetMessageText(text);
            return;
        }
}

QLabel* CMDIFrameWnd::Pane(unsigned id) const
{
    // An id without a pane gives null, so the setters below do nothing for it and GetPaneText
    // returns an empty string.
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

void CMDIFrameWnd::SetPaneText(unsigned id, const std::string& text)
{
    if (QLabel* pane = Pane(id))
        pane->setText(FromUtf8(text));
}

std::string CMDIFrameWnd::GetPaneText(unsigned id) const
{
    const QLabel* pane = Pane(id);
    return pane ? ToUtf8(pane->text()) : std::string();
}

void CMDIFrameWnd::EnablePane(unsigned id, bool enable)
{
    if (QLabel* pane = Pane(id))
        pane->setEnabled(enable);
}
