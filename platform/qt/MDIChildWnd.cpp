#include "platform/qt/MDIChildWnd.h"

#include <QCloseEvent>

#include "platform/qt/Document.h"

CMDIChildWnd::CMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent) {}

CMDIChildWnd::~CMDIChildWnd()
{
    if (m_pDocument)
        m_pDocument->DetachFrame(this);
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
