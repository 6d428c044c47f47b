/*
 * Carries key commands from an entry control to its dialog and shows refusals. VirtualKeyOf maps
 * Qt keys to the numbers the bindings use. PostDialogMessage defers the message to the event loop,
 * offers it to the dialog's sink and, if that declines, moves the focus or closes the dialog.
 * Deferring lets the control's key handler finish before the dialog reacts, for example by
 * closing.
 */
#include "ui/controls/DialogMessage.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "foundation/ErrLog.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

int VirtualKeyOf(const QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; both give VK_TAB, so a Tab binding can't tell the
        // direction.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_F1:
            return VK_F1;
        default:
            return 0;
    }
}

namespace {
// The next control after w in the dialog's tab order that can take the focus.
void FocusNext(QWidget* w)
{
    QWidget* window = w->window();
    // The focus chain is a ring, so coming back to w ends the search; with no other candidate the
    // focus stays where it is.
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
        if (next->window() == window && next->isEnabled() && next->isVisible() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            SetKeyboardFocus(next);
            return;
        }
    }
}
}  // namespace

void PostDialogMessage(QWidget* control, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    QPointer<QWidget> guard(control);
    QTimer::singleShot(0, control, [guard, message, wParam, lParam] {
        if (!guard)
            return;
        // The direct parent is taken as the dialog; only a control without a parent uses window().
        QWidget* dialog = guard->parentWidget() ? guard->parentWidget() : guard->window();
        if (auto* sink = dynamic_cast<IDialogMessageSink*>(dialog))
            if (sink->OnDialogMessage(message, wParam, lParam))
                return;
        if (message == WM_NEXTDLGCTL)
            FocusNext(guard);
        else if (message == WM_CLOSE)
            dialog->close();
    });
}

void LogAttachFailure(const char* logSource, int id)
{
    MDN_LOG(logSource, "Control iD or parent window class is invalid! " + std::to_string(id), 1);
}

void ShowEntryRefusal(QWidget* control, const std::string& text)
{
    if (!control)
        return;
    const QString shown = FromUtf8(text);
    control->setProperty("mdnRefusal", shown);
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), shown, control);
}
