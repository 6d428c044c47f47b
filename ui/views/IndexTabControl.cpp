/*
 * Lays out, paints and scrolls one row of tabs, and turns clicks and arrow keys into selection
 * changes that the owner can refuse. Layout computes the tab rectangles from the first visible tab
 * on: a null rectangle means not shown, one narrower than nTextWidth means cut off. Painting, hit
 * testing and scrolling all read their answers from these rectangles. A held scroll arrow is a
 * small state machine: StartPress grabs the mouse and starts the timer, mouse moves pause or
 * resume it, and EndPress undoes both. Layout derives the strip height from the font, but only
 * resizeEvent applies it to the widget.
 */
#include "ui/views/IndexTabControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "foundation/ErrLog.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
constexpr const char* kSrc = "TABCTRL";
constexpr int kGapX = 2;
constexpr int kGapY = 2;
constexpr int kMarginX = 10;
constexpr int kMarginY = 3;
constexpr int kImages = 5;

// Five 24 x 22 images side by side: both arrows up, left pressed, left
// disabled, right pressed, right disabled.
QPixmap MakeArrowBitmap()
{
    // One image holds both arrow buttons, 12 pixels each, so the whole bitmap is 120 x 22. HitTest
    // splits the arrow area at the same middle, and paintEvent picks an image by its index here,
    // so the order must stay.
    constexpr int w = 24;
    constexpr int h = 22;
    QPixmap pm(w * kImages, h);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    auto button = [&](int x, bool pressed) {
        const QRect r(x, 0, w / 2, h);
        p.fillRect(r, QColor(192, 192, 192));
        p.setPen(pressed ? QColor(128, 128, 128) : Qt::white);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(pressed ? Qt::white : QColor(64, 64, 64));
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
    };
    auto arrow = [&](int x, bool left, bool disabled, bool pressed) {
        // A pressed arrow moves one pixel right and down, in step with the swapped light and dark
        // edges of its button.
        const int cx = x + w / 4 + (pressed ? 1 : 0);
        const int cy = h / 2 + (pressed ? 1 : 0);
        QPolygon tri;
        if (left)
            tri << QPoint(cx - 2, cy) << QPoint(cx + 2, cy - 4) << QPoint(cx + 2, cy + 4);
        else
            tri << QPoint(cx + 2, cy) << QPoint(cx - 2, cy - 4) << QPoint(cx - 2, cy + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(disabled ? QColor(128, 128, 128) : Qt::black);
        p.drawPolygon(tri);
    };
    for (int i = 0; i < kImages; ++i) {
        const int x = i * w;
        const bool leftPressed = i == 1;
        const bool rightPressed = i == 3;
        button(x, leftPressed);
        button(x + w / 2, rightPressed);
        arrow(x, true, i == 2, leftPressed);
        arrow(x + w / 2, false, i == 4, rightPressed);
    }
    return pm;
}
const CImageRegistration kArrows(ImageType::Bitmap, CIndexTabControl::kArrowBitmapId, MakeArrowBitmap);

// Loaded once for the life of the program.
const QPixmap& ArrowBitmap()
{
    // Loaded on the first call rather than at program start, because a QPixmap needs the running
    // GUI application.
    static const QPixmap bitmap = LoadBitmap(CIndexTabControl::kArrowBitmapId);
    return bitmap;
}
}  // namespace

CIndexTabControl::CIndexTabControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    SetBaseFont(font());
}

CIndexTabControl::~CIndexTabControl() = default;

void CIndexTabControl::SetBaseFont(const QFont& base)
{
    m_boldFont = base;
    m_boldFont.setWeight(QFont::Bold);
    m_lightFont = base;
    m_lightFont.setWeight(QFont::Light);
    // A width of -1 means not measured yet; Layout then measures the caption again with the new
    // light font.
    for (CTabItem& tab : m_tabs)
        tab.nTextWidth = -1;
    if (!m_tabs.empty())
        Layout(m_nFirstVisible);
    update();
}

QSize CIndexTabControl::ImageSize() const
{
    const QPixmap& bm = ArrowBitmap();
    return QSize(bm.width() / kImages, bm.height());
}

// The tab must be in the list before Layout runs, since Layout expects at least one tab. The first
// tab added is the selected one without the owner being told, as m_nCurTab starts at 0.
void CIndexTabControl::AddTab(const std::string& caption)
{
    m_tabs.push_back({caption, QRect(), -1});
    Layout(m_nFirstVisible);
    update();
}

bool CIndexTabControl::IsTabVisible(int index, bool fully) const
{
    if (index < 0 || index >= GetTabCount())
        return false;
    const CTabItem& tab = m_tabs[static_cast<size_t>(index)];
    // Layout leaves a null rectangle for tabs scrolled off to the left and for those starting
    // beyond the right limit.
    if (tab.rect.isNull())
        return false;
    return !fully || tab.rect.width() >= tab.nTextWidth;
}

// Sums the same widths as Layout and adds a closing gap: captions of 30 and 50 pixels give 2 + (30
// + 20 + 2) + (50 + 20 + 2) = 126.
int CIndexTabControl::GetFullWidth() const
{
    const QFontMetrics fm(m_lightFont);
    int width = kGapX;
    for (const CTabItem& tab : m_tabs)
        width += fm.horizontalAdvance(FromUtf8(tab.strCaption)) + 2 * kMarginX + kGapX;
    return width;
}

bool CIndexTabControl::ArrowsNeeded() const
{
    if (m_tabs.empty())
        return false;
    // The first tab need only be partly visible but the last must be whole, since a cut last tab
    // can still be scrolled to.
    return !(IsTabVisible(0, false) && IsTabVisible(GetTabCount() - 1, true));
}

// Places the tabs from first onwards and records first as the scroll position. It changes
// rectangles only; callers must ask for the repaint and for any change of the widget's height.
void CIndexTabControl::Layout(int first)
{
    const int count = GetTabCount();
    MDN_ASSERT(kSrc, first >= 0 && first < count);
    if (count == 0)
        return;
    first = std::clamp(first, 0, count - 1);
    const QFontMetrics fm(m_lightFont);
    m_nStripHeight = fm.height() + 2 * (kGapY + kMarginY);
    int x = kGapX;
    for (int i = 0; i < count; ++i) {
        CTabItem& tab = m_tabs[static_cast<size_t>(i)];
        if (tab.nTextWidth == -1)
            tab.nTextWidth = fm.horizontalAdvance(FromUtf8(tab.strCaption)) + 2 * kMarginX;
        if (i < first) {
            tab.rect = QRect();
            continue;
        }
        // Rectangles as right/bottom-exclusive edges: (x, 2, x + w, height - 2).
        tab.rect = QRect(QPoint(x, kGapY), QPoint(x + tab.nTextWidth - 1, m_nStripHeight - kGapY - 1));
        x += tab.nTextWidth + kGapX;
    }
    const int clientWidth = width();
    // Tabs end a third of an image before the arrows: with images 24 wide and a strip of 200, the
    // limit is 200 - 8 - 24 = 168.
    const int limit = clientWidth - ImageSize().width() / 3 - ImageSize().width();
    const int lastRight = m_tabs.back().rect.right() + 1;
    // Unscrolled tabs may use the full width, because no arrows appear when they all fit. Once
    // scrolled, the arrows are shown and the limit holds. In a strip of 200, a last tab ending at
    // 190 stays whole when first is 0 but is cut at 168 when first is 1.
    if (lastRight > (first == 0 ? clientWidth : limit)) {
        // Works back from the last tab, dropping those that start beyond the limit, until one
        // starts within it. That one is shortened if it crosses the limit, and the tabs before it
        // need no change.
        for (int i = count - 1; i >= 0; --i) {
            CTabItem& tab = m_tabs[static_cast<size_t>(i)];
            if (tab.rect.isNull())
                continue;
            if (tab.rect.left() > limit) {
                tab.rect = QRect();
                continue;
            }
            if (tab.rect.right() + 1 > limit)
                tab.rect.setRight(limit - 1);
            break;
        }
    }
    m_nFirstVisible = first;
}

void CIndexTabControl::EnsureVisible(int index)
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetTabCount());
    if (index < 0 || index >= GetTabCount())
        return;
    const int start = m_nFirstVisible;
    const bool forward = start < index;
    // Scrolls one tab at a time, so going forward stops as soon as the tab is whole. Going back
    // ends with the tab leftmost. A tab wider than the room also ends leftmost and stays cut,
    // which is why the second condition is needed to stop.
    while (!IsTabVisible(index, true) && m_nFirstVisible != index) {
        const int next = m_nFirstVisible + (forward ? 1 : -1);
        if (next < 0 || next >= GetTabCount())
            break;
        Layout(next);
    }
    if (m_nFirstVisible != start)
        update();
}

void CIndexTabControl::ScrollStep(int direction)
{
    MDN_ASSERT(kSrc, direction == kLeftArrow || direction == kRightArrow);
    MDN_ASSERT(kSrc, ArrowsNeeded());
    if (direction == kRightArrow) {
        // At either end the step does nothing, so the repeat timer can keep firing while the
        // button is held.
        if (IsTabVisible(GetTabCount() - 1, true) || m_nFirstVisible >= GetTabCount() - 1)
            return;
        Layout(m_nFirstVisible + 1);
    } else {
        if (IsTabVisible(0, false) || m_nFirstVisible == 0)
            return;
        Layout(m_nFirstVisible - 1);
    }
    // Leaves out the arrows; StartPress, EndPress and mouseMoveEvent repaint those when their
    // state changes.
    update(QRect(0, 0, m_arrowRect.left(), height()));
}

int CIndexTabControl::HitTest(const QPoint& p) const
{
    // The arrow area keeps its place even when no arrows are shown, so without the ArrowsNeeded
    // test a tab lying there could not be clicked.
    if (ArrowsNeeded() && m_arrowRect.contains(p))
        return p.x() < m_arrowRect.left() + m_arrowRect.width() / 2 ? kLeftArrow : kRightArrow;
    for (int i = 0; i < GetTabCount(); ++i)
        if (!m_tabs[static_cast<size_t>(i)].rect.isNull() && m_tabs[static_cast<size_t>(i)].rect.contains(p))
            return i;
    return -1;
}

// Choosing the tab already selected does not involve the owner but still scrolls it into view. An
// index out of range gives false, like a refusal.
bool CIndexTabControl::SelectTab(int index)
{
    if (index < 0 || index >= GetTabCount())
        return false;
    if (index != m_nCurTab) {
        if (m_pOwner && m_pOwner->OnTabChanging())
            return false;
        const int old = m_nCurTab;
        // Set before OnTabChanged, so the owner already reads the new tab from GetCurSel.
        m_nCurTab = index;
        if (m_pOwner)
            m_pOwner->OnTabChanged();
        RedrawTab(old);
        RedrawTab(m_nCurTab);
    }
    if (IsTabVisible(m_nCurTab, true))
        return true;
    EnsureVisible(m_nCurTab);
    return true;
}

bool CIndexTabControl::SelectNextTab(bool forward)
{
    const int count = GetTabCount();
    if (count == 0)
        return false;
    // Wraps at both ends. Adding count keeps the remainder from going negative: with 5 tabs, back
    // from 0 gives (0 + 5 - 1) % 5 = 4.
    return SelectTab(forward ? (m_nCurTab + count + 1) % count : (m_nCurTab + count - 1) % count);
}

void CIndexTabControl::RedrawTab(int index)
{
    // The selected tab is drawn 2 pixels larger on each side with its dark edge one pixel further
    // right, hence 3 there. Indexes such as -1 or kNoArrow repaint nothing.
    if (index >= 0 && index < GetTabCount())
        update(m_tabs[static_cast<size_t>(index)].rect.adjusted(-2, -2, 3, 2));
    else if (index == kLeftArrow || index == kRightArrow)
        update(m_arrowRect);
}

void CIndexTabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize image = ImageSize();
    // Computed before the guard below, because the nested event from resize() must still move the
    // arrows to the new height.
    m_arrowRect =
        QRect(width() - image.width(), height() - image.height() - 1, image.width(), image.height());
    if (m_bInLayout || m_tabs.empty())
        return;
    // Keeps the resize() below from starting the layout again through a nested resizeEvent.
    m_bInLayout = true;
    Layout(m_nFirstVisible);
    EnsureVisible(m_nCurTab);
    if (height() != m_nStripHeight)
        resize(width(), m_nStripHeight);
    m_bInLayout = false;
}

void CIndexTabControl::DrawTab(QPainter& p, const CTabItem& tab, const QRect& r, const QFont& font) const
{
    // Edges as the window system draws them: right and bottom exclusive.
    const int l = r.left();
    const int t = r.top();
    const int rt = r.right() + 1;
    const int b = r.bottom() + 1;
    // Judged by the tab's own rectangle, as r may be the enlarged one of the selected tab.
    const bool cut = tab.rect.width() < tab.nTextWidth;
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Light));
    p.drawPolyline(QPolygon({QPoint(l, b - 1), QPoint(l, t + 2), QPoint(l + 2, t), QPoint(rt - 1, t)}));
    p.setPen(pal.color(QPalette::Dark));
    if (cut) {
        for (int y = t; y < b; y += 3) {
            // Draws a torn edge in pieces of 3 pixels: at y - t = 0, 3, 6 and 9 the offset d is 0,
            // 1, 0 and -1, then the pattern repeats.
            const int d = ((6 - ((y - t) % 12)) / 3) % 2;
            p.drawLine(rt + d, y, rt + d, std::min(y + 3, b));
        }
    } else {
        p.drawLine(rt - 1, t, rt - 1, b);
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawLine(rt, t + 2, rt, b);
    }
    p.setPen(pal.color(QPalette::ButtonText));
    p.setFont(font);
    // A cut tab centres its caption in the full width and clips it, so the text stays in place
    // instead of shifting as the tab is shortened.
    const QRect textRect(l, t, cut ? tab.nTextWidth : rt - l, b - t);
    p.save();
    p.setClipRect(r);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, FromUtf8(tab.strCaption));
    p.restore();
}

void CIndexTabControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    for (int i = 0; i < GetTabCount(); ++i) {
        const CTabItem& tab = m_tabs[static_cast<size_t>(i)];
        if (i != m_nCurTab && !tab.rect.isNull())
            DrawTab(p, tab, tab.rect, m_lightFont);
    }
    QRect cur;
    if (m_nCurTab >= 0 && m_nCurTab < GetTabCount())
        cur = m_tabs[static_cast<size_t>(m_nCurTab)].rect;
    // Drawn after the others because its enlarged rectangle overlaps its neighbours.
    if (!cur.isNull())
        DrawTab(p, m_tabs[static_cast<size_t>(m_nCurTab)], cur.adjusted(-2, -2, 2, 2), m_boldFont);

    // The base line, broken under the selected tab.
    p.setPen(palette().color(QPalette::Light));
    const int y = height() - 2;
    if (cur.isNull()) {
        p.drawLine(0, y, width(), y);
    } else {
        p.drawLine(0, y, cur.left() - 2, y);
        p.drawLine(cur.right() + 1 + 3, y, width(), y);
    }

    if (ArrowsNeeded()) {
        int image = 0;
        if (IsTabVisible(0, true))
            image = 2;
        else if (IsTabVisible(GetTabCount() - 1, true))
            image = 4;
        // A pressed arrow overrides the disabled image, but only while the pointer is on it.
        if (m_nArrowState != kNoArrow && !m_bPressedOut)
            image = m_nArrowState == kLeftArrow ? 1 : 3;
        const QSize size = ImageSize();
        p.drawPixmap(m_arrowRect.topLeft(), ArrowBitmap(),
                     QRect(image * size.width(), 0, size.width(), size.height()));
    }

    if (hasFocus() && !cur.isNull()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = cur;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void CIndexTabControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // The key is consumed even when the change is refused. Focus is requested after the
        // change, so that it follows anything the owner did in OnTabChanged.
        if (SelectNextTab(event->key() == Qt::Key_Right))
            SetKeyboardFocus(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CIndexTabControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    RedrawTab(m_nCurTab);
}

void CIndexTabControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    RedrawTab(m_nCurTab);
}

void CIndexTabControl::StartPress(int arrow)
{
    // The grab keeps moves and the release coming when the pointer leaves the strip; EndPress must
    // give it back. Callers have already scrolled one step, so the timer supplies the later ones.
    grabMouse();
    m_repeat.start(kRepeatMs, this);
    m_nArrowState = arrow;
    m_bPressedOut = false;
    RedrawTab(arrow);
}

void CIndexTabControl::EndPress()
{
    if (m_nArrowState == kNoArrow)
        return;
    releaseMouse();
    m_repeat.stop();
    // Must come before the reset, since kNoArrow would repaint nothing. The update is only queued,
    // so painting already sees the released state.
    RedrawTab(m_nArrowState);
    m_nArrowState = kNoArrow;
    m_bPressedOut = false;
}

void CIndexTabControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int hit = HitTest(event->position().toPoint());
    if (hit == kRightArrow) {
        // With nothing left to scroll no press begins, so there is neither a grab nor a timer.
        if (!IsTabVisible(GetTabCount() - 1, true)) {
            ScrollStep(kRightArrow);
            StartPress(kRightArrow);
        }
    } else if (hit == kLeftArrow) {
        if (!IsTabVisible(0, false)) {
            ScrollStep(kLeftArrow);
            StartPress(kLeftArrow);
        }
    } else if (hit >= 0) {
        SelectTab(hit);
    }
}

void CIndexTabControl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nArrowState == kNoArrow) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Moving onto the other arrow counts as leaving, as the hit must equal the arrow first
    // pressed.
    const bool in = HitTest(event->position().toPoint()) == m_nArrowState;
    if (in == !m_bPressedOut)
        return;
    // Coming back scrolls one step at once and restarts the full interval. Leaving stops only the
    // timer; the grab and m_nArrowState stay until release.
    if (in) {
        m_repeat.start(kRepeatMs, this);
        ScrollStep(m_nArrowState);
    } else {
        m_repeat.stop();
    }
    m_bPressedOut = !in;
    RedrawTab(m_nArrowState);
    QWidget::mouseMoveEvent(event);
}

void CIndexTabControl::mouseReleaseEvent(QMouseEvent* event)
{
    EndPress();
    QWidget::mouseReleaseEvent(event);
}

void CIndexTabControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_repeat.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    MDN_ASSERT(kSrc, m_nArrowState != kNoArrow && !m_bPressedOut);
    if (m_nArrowState != kNoArrow && !m_bPressedOut)
        ScrollStep(m_nArrowState);
}
