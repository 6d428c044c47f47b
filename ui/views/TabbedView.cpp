/*
 * Runs a set of pages behind a tab strip. AddPage extends the page list and the strip together, so
 * one index serves both, and CreateView builds the start page and derives the layout from it. On a
 * tab change OnTabChanging may refuse, or else hides the old page; OnTabChanged then has
 * ActivatePage create, place and show the new one. An event filter on the application sees key
 * presses before the controls do and routes Tab and Ctrl+Tab.
 */
#include "ui/views/TabbedView.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <stdexcept>

#include "foundation/ErrLog.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/MDIChildWnd.h"
#include "ui/views/TabViewPage.h"

namespace {
constexpr const char* kSrc = "TABVIEW";

// A control that takes Tab itself (a multi-line edit that inserts tabs).
bool WantsTab(const QWidget* w)
{
    // A read-only edit cannot insert a tab, so it does not keep the key.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return !rich->tabChangesFocus() && !rich->isReadOnly();
    return false;
}

// The tab stops of a page in the order Tab visits them.
std::vector<QWidget*> TabStops(QWidget* page)
{
    std::vector<QWidget*> out;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        // The focus chain is a ring through the whole window; the first widget outside the page
        // ends the walk.
        if (!page->isAncestorOf(w))
            break;
        // isVisibleTo ignores whether the page itself is shown. A widget with a focus proxy is
        // left out because focus would land on the proxy.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page) && !w->focusProxy())
            out.push_back(w);
    }
    return out;
}
}  // namespace

CTabbedView::CTabbedView(CDocument* document, QWidget* parent)
    : QWidget(parent), m_pDocument(document), m_tabCtrl(this)
{
    // The view takes focus from a click or from code, as in PreTranslateKey, but is no stop in
    // Qt's own Tab order.
    setFocusPolicy(Qt::ClickFocus);
    m_tabCtrl.SetOwner(this);
    m_tabCtrl.hide();  // shown once the view is created
    qApp->installEventFilter(this);
}

CTabbedView::~CTabbedView()
{
    qApp->removeEventFilter(this);
    // The strip is a member and outlives this destructor body, so it must lose its owner before
    // the view is gone.
    m_tabCtrl.SetOwner(nullptr);
    // The pages belong to the derived view, which has destroyed them.
    m_pages.clear();
}

void CTabbedView::AddPage(CTabViewPage* page)
{
    MDN_ASSERT(kSrc, page != nullptr);
    if (!page)
        return;
    MDN_ASSERT(kSrc, page->m_pTabbedView == nullptr);
    // A page belongs to one view for good; adding it again is ignored.
    if (page->m_pTabbedView)
        return;
    m_pages.push_back(page);
    page->m_pTabbedView = this;
    m_tabCtrl.AddTab(page->m_strCaption);
}

bool CTabbedView::CreateView()
{
    if (m_bCreated)
        return true;
    // On failure m_bCreated stays false, so the next show event tries again.
    if (m_pages.empty() || !ActivatePage(m_nActivePage))
        return false;
    // Set before the layout below, because resizeEvent and the size hints use that layout only
    // once this is true.
    m_bCreated = true;
    CTabViewPage* page = GetActivePage();
    setFont(page->font());
    m_tabCtrl.SetBaseFont(page->font());
    m_tabCtrl.show();

    const CDialogUnits& units = page->Units();
    m_nExtraHeight = units.ToPixelsY(14);
    m_nMarginX = units.ToPixelsX(4);
    m_nMarginY = units.ToPixelsY(4);

    // Size the view round the start page, and wide enough for every tab.
    const int w = page->width();
    const int h = page->height();
    // With a page 400 wide, margins of 6 and tabs 450 wide, this is max(415, 462) = 462, and the
    // page is widened to 447.
    const int c = std::max(w + 2 * m_nMarginX + 3, m_tabCtrl.GetFullWidth() + 2 * m_nMarginX);
    const int t = m_tabCtrl.GetStripHeight();
    m_tabCtrl.setGeometry(m_nMarginX, m_nMarginY, c - 2 * m_nMarginX, t);
    m_contentSize = QSize(c, 3 * m_nMarginY + m_nExtraHeight + h + t + 4);
    updateGeometry();
    // The 3 pixels are the frame drawn in paintEvent, one on the left and two on the right, so it
    // ends flush with the strip.
    page->setGeometry(m_nMarginX + 1, m_nMarginY + t, c - 2 * m_nMarginX - 3, h);
    // A window already larger than the page gives the page its room.
    resize(size().expandedTo(m_contentSize));
    if (size() != m_contentSize)
        FitPages();
    // The document window grows to show the whole page, as far as the
    // main window's work area allows.
    if (CMDIChildWnd* child = CMDIChildWnd::OfView(this))
        child->FitView();

    m_tabCtrl.SelectTab(m_nActivePage);
    SetKeyboardFocus(page);
    return true;
}

bool CTabbedView::ActivatePage(int index)
{
    // The new page takes over the old one's geometry, which must be read before m_nActivePage
    // changes.
    QRect rect;
    if (CTabViewPage* old = GetActivePage(); old && old->IsCreated())
        rect = old->geometry();
    if (index >= 0) {
        MDN_ASSERT(kSrc, index < GetPageCount());
        // A page that cannot be made returns here with m_nActivePage unchanged.
        if (index >= GetPageCount() || !m_pages[static_cast<size_t>(index)]->CreatePage())
            return false;
    }
    // A negative index means no active page, and is accepted only while there is one to give up.
    if (index < 0 && !GetActivePage())
        return false;
    m_nActivePage = index;
    if (index < 0)
        return true;
    CTabViewPage* page = m_pages[static_cast<size_t>(index)];
    // Empty for the start page, which CreateView places itself.
    if (!rect.isEmpty())
        page->setGeometry(rect);
    // Keeps the strip above the page where the two overlap.
    page->stackUnder(&m_tabCtrl);
    // Updates sent before the page had a window could not reach its controls, so it is refreshed
    // now, before it is seen.
    page->OnUpdatePage();
    page->show();
    // Must come before TabStops: controls of a disabled page report themselves disabled and would
    // be left out.
    page->setEnabled(true);
    const std::vector<QWidget*> stops = TabStops(page);
    if (!stops.empty())
        SetKeyboardFocus(stops.front());
    else
        SetKeyboardFocus(page);
    update();
    return true;
}

CTabViewPage* CTabbedView::GetActivePage() const
{
    if (m_nActivePage < 0 || m_nActivePage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(m_nActivePage)];
}

CTabViewPage* CTabbedView::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        throw std::out_of_range("tabbed view page index");
    return m_pages[static_cast<size_t>(index)];
}

void CTabbedView::OnInitialUpdate()
{
    for (CTabViewPage* page : m_pages)
        page->OnInitialUpdatePage();
}

void CTabbedView::OnUpdate()
{
    for (CTabViewPage* page : m_pages)
        page->OnUpdatePage();
}

bool CTabbedView::OnPreparePrinting(CPrintInfo* info)
{
    // Each print call looks up the active page anew, so the page must not change between the start
    // and the end of a print job.
    CTabViewPage* page = GetActivePage();
    MDN_ASSERT(kSrc, page && page->m_bPrintSupport);
    return page ? page->OnPreparePrinting(info) : false;
}

void CTabbedView::OnBeginPrinting(QPainter* dc, CPrintInfo* info)
{
    CTabViewPage* page = GetActivePage();
    MDN_ASSERT(kSrc, page && page->m_bPrintSupport);
    if (page)
        page->OnBeginPrinting(dc, info);
}

void CTabbedView::OnEndPrinting(QPainter* dc, CPrintInfo* info)
{
    CTabViewPage* page = GetActivePage();
    MDN_ASSERT(kSrc, page && page->m_bPrintSupport);
    if (page)
        page->OnEndPrinting(dc, info);
}

void CTabbedView::OnPrint(QPainter* dc, CPrintInfo* info)
{
    CTabViewPage* page = GetActivePage();
    MDN_ASSERT(kSrc, page && page->m_bPrintSupport);
    if (page)
        page->OnPrint(dc, info);
}

void CTabbedView::OnPrepareDC(QPainter* dc, CPrintInfo* info)
{
    if (CTabViewPage* page = GetActivePage())
        page->OnPrepareDC(dc, info);
}

bool CTabbedView::OnTabChanging()
{
    // This is the tab being left. Returning true refuses the change; the page is asked only when
    // the strip and m_nActivePage agree.
    const int cur = m_tabCtrl.GetCurSel();
    if (cur < 0 || cur >= GetPageCount())
        return false;
    CTabViewPage* page = m_pages[static_cast<size_t>(cur)];
    if (cur == m_nActivePage && !page->CanLeavePage())
        return true;
    if (page->IsCreated())
        page->hide();
    return false;
}

void CTabbedView::OnTabChanged()
{
    // By now the strip already holds the new selection.
    const int cur = m_tabCtrl.GetCurSel();
    MDN_ASSERT(kSrc, cur >= 0 && cur < GetPageCount());
    ActivatePage(cur);
}

QSize CTabbedView::sizeHint() const
{
    return m_bCreated ? m_contentSize : QWidget::sizeHint();
}

QSize CTabbedView::minimumSizeHint() const
{
    // Less would cut the page's controls off: the window scrolls instead.
    return m_bCreated ? m_contentSize : QWidget::minimumSizeHint();
}

void CTabbedView::showEvent(QShowEvent* event)
{
    if (!m_bCreated)
        CreateView();
    QWidget::showEvent(event);
}

void CTabbedView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    CTabViewPage* page = GetActivePage();
    // Between hiding the old page and showing the new one there is no page to frame.
    if (!page || !page->IsCreated() || page->isHidden())
        return;
    // Edges as the window system draws them: right and bottom exclusive.
    const QRect g = page->geometry();
    const int l = g.left() - 1;
    const int t = g.top() - 1;
    // QRect::right() is the last pixel inside. A page at x 7, 100 wide, has right() 106, so r is
    // 108: the light line is at 6, the dark one at 107 and the outer one at 108.
    const int r = g.right() + 1 + 1;
    const int b = g.bottom() + 1 + 1;
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Light));
    p.drawPolyline(QPolygon({QPoint(r - 1, t), QPoint(l, t), QPoint(l, b)}));
    p.setPen(pal.color(QPalette::Dark));
    p.drawPolyline(QPolygon({QPoint(l, b), QPoint(r - 1, b), QPoint(r - 1, t)}));
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawPolyline(QPolygon({QPoint(r, t), QPoint(r, b + 1), QPoint(l - 1, b + 1)}));
}

void CTabbedView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bCreated)
        FitPages();
}

void CTabbedView::FitPages()
{
    const int cx = width();
    const int cy = height();
    // Only sizes change here, not positions. Pages without a window are passed over and get their
    // geometry in ActivatePage; the clamp stops a tiny view from asking for negative sizes.
    for (CTabViewPage* page : m_pages)
        if (page->IsCreated())
            page->resize(std::max(0, cx - 2 * m_nMarginX), std::max(0, cy - 5 * m_nMarginY));
    m_tabCtrl.resize(std::max(0, cx - 2 * m_nMarginX), m_tabCtrl.GetStripHeight());
}

bool CTabbedView::IsInside(const QWidget* w, const QWidget* ancestor) const
{
    return w && ancestor && (w == ancestor || ancestor->isAncestorOf(w));
}

bool CTabbedView::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter also sees objects that are not widgets, and widgets of other windows;
    // the type check makes the cast valid and IsInside limits the routing to this view.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        if (IsInside(target, this) && PreTranslateKey(target, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool CTabbedView::PreTranslateKey(QWidget* target, QKeyEvent* key)
{
    const int k = key->key();
    // Tested before Ctrl, so an edit that takes tabs keeps Ctrl+Tab as well.
    if ((k != Qt::Key_Tab && k != Qt::Key_Backtab) || WantsTab(target))
        return false;
    // Qt reports Shift+Tab as Key_Backtab, so both forms count as backwards.
    const bool shift = k == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    if (key->modifiers() & Qt::ControlModifier) {
        const int before = m_tabCtrl.GetCurSel();
        m_tabCtrl.SelectNextTab(!shift);
        // If the selection did not move, for example because the page refused to be left, focus
        // stays where it was; the key is consumed either way.
        if (m_tabCtrl.GetCurSel() != before)
            SetKeyboardFocus(&m_tabCtrl);
        return true;
    }
    CTabViewPage* page = GetActivePage();
    if (!page || !page->IsCreated())
        return false;
    const std::vector<QWidget*> stops = TabStops(page);
    if (!shift) {
        // Tab on the page's last tab stop leaves the page for the view.
        if (!IsInside(target, page) || target == page)
            return false;
        QWidget* from = target;
        // Climbs from the inner edit of a combo box to the combo box, which is what the list of
        // tab stops holds.
        while (from->parentWidget() && from->parentWidget() != page &&
               qobject_cast<QComboBox*>(from->parentWidget()))
            from = from->parentWidget();
        // Before the last stop the key is left to normal handling; a page without stops is left at
        // once.
        if (!stops.empty() && from != stops.back())
            return false;
        SetKeyboardFocus(this);
        return true;
    }
    // Shift+Tab from the tab strip goes back into the page, to its last tab stop.
    if (target != &m_tabCtrl || stops.empty())
        return false;
    QWidget* last = stops.back();
    SetKeyboardFocus(last, Qt::BacktabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(last))
        edit->selectAll();
    return true;
}
