/*
 * Exercises a view that holds several dialog pages behind a strip of index tabs, using pages that
 * count the calls they receive. Mouse and key events are sent straight to the widgets, and the
 * tests then compare the strip's selection, the view's active page and which pages have a window.
 * A page's window is made when the page is first shown, while the update calls reach pages without
 * a window too. Further tests cover a strip too narrow for its tabs and save a picture of the
 * view.
 */
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Artefacts.h"
#include "platform/core/StringTable.h"
#include "ui/views/TabViewPage.h"
#include "ui/views/TabVwMDIChildWnd.h"
#include "ui/views/TabbedView.h"

namespace {
// kNoTemplate is an id for which no template is registered below, so a page with that id cannot
// get a window.
enum : unsigned { kPageA = 9101, kPageB = 9102, kPageC = 9103, kNoTemplate = 9199 };
enum : int { IDC_NAME = 1001, IDC_CODE = 1002, IDC_ADD = 1003 };

// The order of the controls matters to the keyboard test, which expects the Add button to be the
// last tab stop. The template starts the page disabled, so the first test's check that the shown
// page is enabled covers a change made after its creation.
CDialogTemplate PageTemplate(unsigned id)
{
    return {id,
            "",
            DlgChild | DlgDisabled,
            "MS Sans Serif",
            8,
            271,
            190,
            {
                {ControlKind::LText, -1, "&Name:", 7, 7, 40, 8},
                {ControlKind::Edit, IDC_NAME, "", 50, 5, 100, 14},
                {ControlKind::Edit, IDC_CODE, "", 50, 25, 100, 14},
                {ControlKind::PushButton, IDC_ADD, "&Add...", 214, 5, 50, 14},
            }};
}
// The templates stand before their registrations because objects at namespace scope in one file
// are initialised in the order they are written. The other way round, a registration would be
// handed a template not yet built.
const CDialogTemplate kTemplateA = PageTemplate(kPageA);
const CDialogTemplate kTemplateB = PageTemplate(kPageB);
const CDialogTemplate kTemplateC = PageTemplate(kPageC);
const CDialogTemplateRegistration kRegA(kTemplateA);
const CDialogTemplateRegistration kRegB(kTemplateB);
const CDialogTemplateRegistration kRegC(kTemplateC);
// The ids match those given to the pages in CTestView, which is how a tab gets its caption: 61229
// becomes "Waypoints" at index 1.
const CStringTableBlock kCaptions{{61228, "Routes"}, {61229, "Waypoints"}, {61230, "Airports"}};

// Records what the view asks of a page. Setting bMayLeave to false makes the page refuse to be
// left.
class CTestPage : public CTabViewPage {
public:
    using CTabViewPage::CTabViewPage;
    bool bMayLeave = true;
    int nInitial = 0;
    int nUpdates = 0;
    std::vector<unsigned> chars;

    bool CanLeavePage() override { return bMayLeave; }
    void OnInitialUpdatePage() override
    {
        ++nInitial;
        // A page that has no window yet also has no controls, so both sides must agree whichever
        // state the page is in when the call comes.
        EXPECT_EQ(GetDlgItem(IDC_NAME) != nullptr, IsCreated());
    }
    void OnUpdatePage() override { ++nUpdates; }
    void OnPageChar(unsigned ch, unsigned, unsigned) override { chars.push_back(ch); }
};

// A view as the database windows make theirs: pages embedded, added in the
// constructor.
class CTestView : public CTabbedView {
public:
    // The page members are complete before the constructor's body runs, so AddPage receives
    // finished objects. The order of the calls sets the tab indexes 0, 1 and 2. The argument lets
    // a test give the last page an id without a template.
    explicit CTestView(unsigned third = kPageC)
        : m_routes(kPageA, 61228), m_waypoints(kPageB, 61229), m_airports(third, 61230)
    {
        AddPage(&m_routes);
        AddPage(&m_waypoints);
        AddPage(&m_airports);
    }
    CTestPage m_routes;
    CTestPage m_waypoints;
    CTestPage m_airports;
};

// sendEvent delivers at once and to the given widget, whether or not it has the focus, so the
// effect can be checked on the next line.
void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Mouse(QWidget* w, QEvent::Type type, const QPoint& p)
{
    // A release reports no button as still held. A move names no button as its cause but keeps the
    // left one held, which makes it a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void ClickTab(CTabbedView& view, int index)
{
    CIndexTabControl& strip = view.GetTabControl();
    // Clicks the middle of the tab's rectangle as it lies at that moment, so the tab should be in
    // view when this is called.
    const QPoint at = strip.GetTab(index).rect.center();
    Mouse(&strip, QEvent::MouseButtonPress, at);
    Mouse(&strip, QEvent::MouseButtonRelease, at);
}
}  // namespace

TEST(TabbedView, PagesAreMadeWhenFirstShownAndTheStripSwitchesThem)
{
    CTestView view;
    view.show();
    view.OnInitialUpdate();
    ASSERT_TRUE(view.IsViewCreated());
    EXPECT_EQ(view.GetActivePageIndex(), 0);
    EXPECT_TRUE(view.m_routes.IsCreated());
    EXPECT_FALSE(view.m_waypoints.IsCreated());
    EXPECT_FALSE(view.m_airports.IsCreated());
    // Every page hears the initial update, made or not.
    EXPECT_EQ(view.m_waypoints.nInitial, 1);
    EXPECT_EQ(view.m_airports.nInitial, 1);
    EXPECT_TRUE(view.m_routes.isEnabled());
    EXPECT_EQ(view.GetTabControl().GetTab(1).strCaption, "Waypoints");

    ClickTab(view, 2);
    EXPECT_EQ(view.GetActivePageIndex(), 2);
    EXPECT_EQ(view.GetTabControl().GetCurSel(), 2);
    EXPECT_TRUE(view.m_airports.IsCreated());
    EXPECT_FALSE(view.m_waypoints.IsCreated());
    EXPECT_TRUE(view.m_routes.isHidden());
    EXPECT_TRUE(view.m_airports.isVisible());
    // The new page takes the old one's place and hears an update before it shows.
    EXPECT_EQ(view.m_airports.geometry(), view.m_routes.geometry());
    // The switch gives one update to the page being shown. The OnUpdate below brings this page to
    // 2, while the Waypoints page, not shown so far, gets its first.
    EXPECT_EQ(view.m_airports.nUpdates, 1);
    EXPECT_FALSE(view.CanPrint() && view.GetActivePageIndex() > 2);

    view.OnUpdate();
    EXPECT_EQ(view.m_waypoints.nUpdates, 1);  // no window, still told
    EXPECT_EQ(view.m_airports.nUpdates, 2);
    // With three pages the valid indexes are 0 to 2.
    EXPECT_THROW(view.GetPage(3), std::out_of_range);
}

TEST(TabbedView, APageThatMayNotBeLeftKeepsItsTab)
{
    CTestView view;
    view.show();
    view.m_routes.bMayLeave = false;
    ClickTab(view, 1);
    EXPECT_EQ(view.GetActivePageIndex(), 0);
    EXPECT_EQ(view.GetTabControl().GetCurSel(), 0);
    EXPECT_TRUE(view.m_routes.isVisible());
    EXPECT_FALSE(view.m_waypoints.IsCreated());
    // The same refusal must hold for the keyboard, not just for a click on the strip.
    SendKey(view.m_routes.GetDlgItem(IDC_NAME), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.GetActivePageIndex(), 0);

    view.m_routes.bMayLeave = true;
    ClickTab(view, 1);
    EXPECT_EQ(view.GetActivePageIndex(), 1);
    EXPECT_TRUE(view.m_routes.isHidden());
}

TEST(TabbedView, CtrlTabPagesThroughTheTabsAndWraps)
{
    CTestView view;
    view.show();
    QWidget* edit = view.m_routes.GetDlgItem(IDC_NAME);
    SendKey(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.GetActivePageIndex(), 1);
    // The key is sent from a field of the second page this time and from the strip next, since
    // paging has to work from either place.
    SendKey(view.m_waypoints.GetDlgItem(IDC_CODE), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.GetActivePageIndex(), 2);
    SendKey(&view.GetTabControl(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.GetActivePageIndex(), 0);  // last to first
    // Qt reports Tab with Shift as Key_Backtab, so the backward step is sent in that form.
    SendKey(&view.GetTabControl(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.GetActivePageIndex(), 2);  // first to last
    // The arrow keys on the strip wrap too.
    SendKey(&view.GetTabControl(), Qt::Key_Right);
    EXPECT_EQ(view.GetActivePageIndex(), 0);
    SendKey(&view.GetTabControl(), Qt::Key_Left);
    EXPECT_EQ(view.GetActivePageIndex(), 2);
}

TEST(TabbedView, KeysAreRoutedAsInADialog)
{
    CTestView view;
    view.show();
    view.activateWindow();
    CTestPage& page = view.m_routes;
    // Enter and Escape never end the page; Delete reaches the page as '.'.
    SendKey(&page, Qt::Key_Escape);
    SendKey(&page, Qt::Key_Return);
    EXPECT_TRUE(page.isVisible());
    SendKey(&page, Qt::Key_Delete);
    SendKey(&page, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // 46 is '.' and 8 is the backspace character. Escape and Return were sent before them and left
    // no entry, so they do not reach the page as characters.
    EXPECT_EQ(page.chars, (std::vector<unsigned>{46, 8}));
    // Tab on the last tab stop leaves the page for the view.
    SendKey(page.GetDlgItem(IDC_ADD), Qt::Key_Tab);
    EXPECT_EQ(view.focusWidget(), &view);
    // Shift+Tab from the strip lands on the page's last tab stop.
    SendKey(&view.GetTabControl(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.focusWidget(), page.GetDlgItem(IDC_ADD));
}

// Enter on a focused button of a page presses it; in a field it presses
// nothing, there being no default button in a view.
TEST(TabbedView, EnterPressesTheFocusedButtonOfAPage)
{
    CTestView view;
    view.show();
    view.activateWindow();
    CTestPage& page = view.m_routes;
    int pressed = 0;
    QObject::connect(page.GetDlgItemAs<QPushButton>(IDC_ADD), &QPushButton::clicked,
                     [&pressed] { ++pressed; });
    // Covers the main Return key and the keypad's Enter, which Qt treats as separate keys. Each
    // round presses the button once and the field not at all, which makes two clicks in total.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        page.GetDlgItem(IDC_ADD)->setFocus(Qt::TabFocusReason);
        SendKey(page.GetDlgItem(IDC_ADD), key, mods);
        page.GetDlgItem(IDC_NAME)->setFocus(Qt::TabFocusReason);
        SendKey(page.GetDlgItem(IDC_NAME), key, mods);
    }
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(page.isVisible());
}

TEST(TabbedView, APageWithoutTemplateKeepsTheOldPage)
{
    CTestView view(kNoTemplate);
    view.show();
    ClickTab(view, 2);
    // The strip's selection moves to the clicked tab although the page cannot be made, so here the
    // selected tab and the active page differ.
    EXPECT_EQ(view.GetTabControl().GetCurSel(), 2);
    EXPECT_EQ(view.GetActivePageIndex(), 0);
    EXPECT_FALSE(view.m_airports.IsCreated());
}

TEST(IndexTabControl, ArrowsScrollANarrowStripWithRepeatWhileHeld)
{
    CIndexTabControl strip;
    for (const char* caption :
         {"Routes", "Waypoints", "Airports", "Alignment Points", "Runways", "Approaches", "SIDs", "STARs"})
        strip.AddTab(caption);
    // A width of 200 is too small for the eight captions, which brings out the arrows. The height
    // of 10 is not kept, as the strip sets its own.
    strip.resize(200, 10);
    strip.show();
    EXPECT_EQ(strip.height(), strip.GetStripHeight());
    ASSERT_TRUE(strip.ArrowsNeeded());
    EXPECT_FALSE(strip.IsTabVisible(7, false));
    // The last tab that starts before the arrows is cut to them.
    int cut = -1;
    // The second argument asks for a tab that is wholly visible, so the tab sought here is one
    // that shows only in part.
    for (int i = 0; i < 8; ++i)
        if (strip.IsTabVisible(i, false) && !strip.IsTabVisible(i, true))
            cut = i;
    ASSERT_GE(cut, 0);
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge: a
    // left of 0 and a width of 200 give a right of 199.
    EXPECT_LE(strip.GetTab(cut).rect.right() + 1, strip.GetArrowRect().left());

    const QRect arrows = strip.GetArrowRect();
    const QPoint right(arrows.right() - 2, arrows.center().y());
    const QPoint left(arrows.left() + 2, arrows.center().y());
    EXPECT_EQ(strip.HitTest(right), CIndexTabControl::kRightArrow);
    EXPECT_EQ(strip.HitTest(left), CIndexTabControl::kLeftArrow);
    // Left arrow does nothing while the first tab shows.
    Mouse(&strip, QEvent::MouseButtonPress, left);
    EXPECT_EQ(strip.GetArrowState(), CIndexTabControl::kNoArrow);
    Mouse(&strip, QEvent::MouseButtonRelease, left);

    // No events are pumped between these calls, so only the immediate steps are counted and a
    // timed repeat cannot add to them.
    Mouse(&strip, QEvent::MouseButtonPress, right);
    EXPECT_EQ(strip.GetFirstVisibleTab(), 1);  // one step at once
    EXPECT_EQ(strip.GetArrowState(), CIndexTabControl::kRightArrow);
    Mouse(&strip, QEvent::MouseMove, QPoint(1, 1));  // off the arrow: no step
    EXPECT_EQ(strip.GetFirstVisibleTab(), 1);
    Mouse(&strip, QEvent::MouseMove, right);  // back on: one step at once
    EXPECT_EQ(strip.GetFirstVisibleTab(), 2);
    Mouse(&strip, QEvent::MouseButtonRelease, right);
    EXPECT_EQ(strip.GetArrowState(), CIndexTabControl::kNoArrow);

    // Selecting a hidden tab scrolls it fully into view.
    EXPECT_TRUE(strip.SelectTab(7));
    // Tab 7 was wholly out of sight at the start. Selecting it must move the first visible tab far
    // enough to show it uncut.
    EXPECT_TRUE(strip.IsTabVisible(7, true));
    EXPECT_TRUE(strip.SelectTab(0));
    EXPECT_EQ(strip.GetFirstVisibleTab(), 0);
}

TEST(TabbedView, WindowScreenshot)
{
    // The window has no parent that would delete it, so the test does so itself.
    auto* frame = new CTabVwMDIChildWnd;
    const QSize initial = CTabVwMDIChildWnd::InitialSize();
    EXPECT_EQ(frame->size(), initial);
    delete frame;

    CTestView view;
    view.show();
    view.m_routes.SetDlgItemText(IDC_NAME, "KJFK-KBOS");
    // Leaves the first page and returns to it, so the picture shows a page that was hidden and
    // brought back with its text.
    ClickTab(view, 1);
    ClickTab(view, 0);
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveArtefact(image, "TabbedView.png");
    // The picture has to be wider than the page alone, as it takes in the view around it.
    EXPECT_GT(image.width(), view.m_routes.width());
}
