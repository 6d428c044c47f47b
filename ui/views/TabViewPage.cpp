/*
 * Gives a page of a tabbed view its default behaviour. The page window is built late, on request,
 * inside the view that the page was added to, so the view must have recorded itself in the page
 * first. The calls from the view have plain defaults for derived pages to override. Keys that
 * reach the page window become button presses or OnPageChar calls, and a close request is passed
 * on to the enclosing top window.
 */
#include "ui/views/TabViewPage.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "foundation/ErrLog.h"
#include "platform/core/Cp1252.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtText.h"
#include "ui/views/TabbedView.h"

namespace {
constexpr const char* kSrc = "TABVIEW";
}

CTabViewPage::CTabViewPage(unsigned templateId, unsigned captionId)
    : CDialog(templateId),
      m_nTemplateId(templateId),
      m_strCaption(captionId ? LoadString(captionId) : std::string())
{
    MDN_ASSERT(kSrc, templateId != 0);
}

CTabViewPage::CTabViewPage(const CDialogTemplate& pageTemplate, unsigned captionId)
    : CDialog(pageTemplate),
      m_nTemplateId(pageTemplate.id),
      m_strCaption(captionId ? LoadString(captionId) : std::string())
{
}

CTabViewPage::~CTabViewPage() = default;

bool CTabViewPage::CreatePage()
{
    // ActivatePage calls this on every selection, so an existing window is kept.
    if (IsCreated())
        return true;
    MDN_ASSERT(kSrc, m_pTabbedView != nullptr);
    const CDialogTemplate* t = GetTemplate();
    if (!t)
        return false;
    MDN_ASSERT(kSrc, (t->style & DlgChild) && (t->style & DlgDisabled));
    // The parent is set before Create, and Qt::Widget embeds the page in the view instead of
    // making it a window of its own.
    if (m_pTabbedView)
        setParent(m_pTabbedView, Qt::Widget);
    if (!Create())
        return false;
    hide();  // shown by the view once placed
    return true;
}

bool CTabViewPage::CanLeavePage()
{
    return true;
}

void CTabViewPage::OnInitialUpdatePage() {}

void CTabViewPage::OnUpdatePage() {}

bool CTabViewPage::OnPreparePrinting(CPrintInfo*)
{
    // The assertions in the print defaults catch print calls to a page that has not set
    // m_bPrintSupport.
    MDN_ASSERT(kSrc, m_bPrintSupport);
    return true;
}

void CTabViewPage::OnBeginPrinting(QPainter*, CPrintInfo*)
{
    MDN_ASSERT(kSrc, m_bPrintSupport);
}

void CTabViewPage::OnEndPrinting(QPainter*, CPrintInfo*)
{
    MDN_ASSERT(kSrc, m_bPrintSupport);
}

void CTabViewPage::OnPrint(QPainter*, CPrintInfo*)
{
    MDN_ASSERT(kSrc, m_bPrintSupport);
}

void CTabViewPage::OnPrepareDC(QPainter*, CPrintInfo*)
{
    MDN_ASSERT(kSrc, m_bPrintSupport);
}

void CTabViewPage::OnPageChar(unsigned, unsigned, unsigned) {}

CDocument* CTabViewPage::GetDocument() const
{
    MDN_ASSERT(kSrc, m_pTabbedView != nullptr);
    // Null before the page is added to a view, and also when the view has no document.
    return m_pTabbedView ? m_pTabbedView->GetDocument() : nullptr;
}

void CTabViewPage::keyPressEvent(QKeyEvent* event)
{
    const unsigned repeat = static_cast<unsigned>(std::max(1, event->count()));
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // A focused button of the page takes Enter; else the view's,
            // never the dialog's default or Cancel button.
            PressFocusedButton(*this, *event);
            // Accepted whether or not a button took the key, so Qt does not offer it to the parent
            // widgets.
            event->accept();
            return;
        case Qt::Key_Delete:
            OnPageChar(46, repeat, 0);
            event->ignore();  // still processed as a key
            return;
        default:
            break;
    }
    // The character as the one byte of the page's character codes.
    const std::string text = Utf8ToCp1252(ToUtf8(event->text()));
    if (!text.empty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Going through unsigned char keeps codes above 127 positive: 0xE9 arrives as 233, not as
        // a sign-extended value.
        OnPageChar(static_cast<unsigned char>(text[0]), repeat, 0);
        event->accept();
        return;
    }
    // Calls QWidget directly, so any key handling in CDialog is passed over.
    QWidget::keyPressEvent(event);
}

void CTabViewPage::closeEvent(QCloseEvent* event)
{
    // Closing a page closes the window that holds it.
    event->ignore();
    // Queued, so the close runs after this handler has returned and cannot destroy the page in the
    // middle of its own event.
    if (QWidget* top = window(); top && top != this)
        QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
}

void CTabViewPage::StretchListToPage(QWidget* list)
{
    if (!list)
        return;
    const QRect r = list->geometry();
    if (height() - r.top() - 10 > r.top())
        list->setGeometry(r.left(), r.top(), r.width(), height() - 2 * r.top() + 19);
}
