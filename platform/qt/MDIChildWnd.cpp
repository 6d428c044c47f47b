#include "platform/qt/MDIChildWnd.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QScrollArea>
#include <algorithm>

#include "platform/qt/Document.h"

namespace {
// The view's scroll area asks for the whole view (a plain one caps its
// wish at a few dozen lines of text).
class CViewScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget* view = widget();
        const QSize want = view ? view->sizeHint().expandedTo(view->minimumSize()) : QSize();
        return want.isValid() ? want + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
    }
};
}  // namespace

CMDIChildWnd::CMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent) {}

CMDIChildWnd::~CMDIChildWnd()
{
    if (m_pDocument)
        m_pDocument->DetachFrame(this);
}

void CMDIChildWnd::SetView(QWidget* view)
{
    auto* scroller = new CViewScroller;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(view);
    m_pView = view;
    setWidget(scroller);
}

CMDIChildWnd* CMDIChildWnd::OfView(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* child = qobject_cast<CMDIChildWnd*>(w))
            return child->m_pView && (child->m_pView == widget || child->m_pView->isAncestorOf(widget))
                       ? child
                       : nullptr;
    return nullptr;
}

void CMDIChildWnd::FitView()
{
    resize(size().expandedTo(sizeHint()));
    KeepInArea(this);
}

void CMDIChildWnd::KeepInArea(QMdiSubWindow* child)
{
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!area || child->isMaximized() || child->isMinimized())
        return;
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    if (const QSize bounded = child->size().boundedTo(room); bounded != child->size())
        child->resize(bounded);
    // A window that cannot shrink that far keeps its top left corner in.
    const int x = std::clamp(child->x(), 0, std::max(0, room.width() - child->width()));
    const int y = std::clamp(child->y(), 0, std::max(0, room.height() - child->height()));
    if (x != child->x() || y != child->y())
        child->move(x, y);
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    CDocument* document = m_pDocument;
    if (!document) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The document removes this window itself once it is closed.
    event->ignore();
    // The question may run a nested event loop in which the document is
    // closed by other means: only this window's document still open.
    if (document->SaveModified() && m_pDocument == document)
        document->OnCloseDocument();
}
