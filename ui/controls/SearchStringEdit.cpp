/*
 * Keeps the dialog's navigation keys away from the line edit's own handling and reports them
 * through m_onKey when they are released. The press is swallowed first, so the handler acts once
 * the key comes up. Other keys keep the normal QLineEdit behaviour, and focus changes are passed
 * on as a signal.
 */
#include "ui/controls/SearchStringEdit.h"

#include <QKeyEvent>

#include "ui/controls/DialogMessage.h"

namespace {
bool IsDialogKey(int vk)
{
    return vk == VK_RETURN || vk == VK_PAUSE || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_UP ||
           vk == VK_DOWN;
}
}  // namespace

CSearchStringEdit::CSearchStringEdit() = default;
CSearchStringEdit::~CSearchStringEdit() = default;

// Tab has to be caught here: QWidget::event uses it to move the focus before keyPressEvent would
// see it.
bool CSearchStringEdit::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CSearchStringEdit::keyPressEvent(QKeyEvent* event)
{
    const int vk = VirtualKeyOf(event);
    if (IsDialogKey(vk)) {
        event->accept();
        return;
    }
    if (vk == VK_ESCAPE) {
        // Escape in the field closes the dialog as Cancel.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CSearchStringEdit::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = VirtualKeyOf(event);
    if (IsDialogKey(vk)) {
        // The key is accepted even when no handler is set, so it doesn't travel on to the parent.
        if (m_onKey)
            m_onKey(vk);
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CSearchStringEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit FocusChanged(true);
}

void CSearchStringEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit FocusChanged(false);
}
