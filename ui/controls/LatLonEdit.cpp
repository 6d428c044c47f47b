/*
 * Edits a latitude or longitude through CLatLonText, which holds the text and gives the value; the
 * line edit only displays it. A key press reads the selection, hands it to m_text with the key,
 * and Show puts the resulting text and selection back on screen. The setters go the same way with
 * the cursor at the start. CheckEntry asks m_text, not the visible text, whether the position is
 * in range.
 */
#include "ui/controls/LatLonEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/controls/DialogMessage.h"

CLatLonEdit::CLatLonEdit()
{
    // Only the control's own editing may change the text: no paste, cut,
    // undo, drop or context menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    Show(0, 0);
}

CLatLonEdit::~CLatLonEdit() = default;

void CLatLonEdit::Show(int selStart, int selEnd)
{
    const QString text = FromUtf8(m_text.GetText());
    // setText moves the cursor and drops the selection, so it runs before they are set, and only
    // on a real change.
    if (this->text() != text)
        setText(text);
    if (selEnd > selStart)
        setSelection(selStart, selEnd - selStart);
    else
        setCursorPosition(selStart);
}

void CLatLonEdit::Selection(int& selStart, int& selEnd) const
{
    if (hasSelectedText()) {
        selStart = selectionStart();
        selEnd = selectionEnd();
    } else {
        selStart = selEnd = cursorPosition();
    }
}

void CLatLonEdit::SetLatitude(double radians)
{
    m_text.SetLatitude(radians);
    Show(0, 0);
}

void CLatLonEdit::SetLongitude(double radians)
{
    m_text.SetLongitude(radians);
    Show(0, 0);
}

void CLatLonEdit::SetPrecision(int decimals)
{
    if (m_text.SetPrecision(decimals))
        Show(0, 0);
}

void CLatLonEdit::keyPressEvent(QKeyEvent* event)
{
    int s = 0, e = 0;
    Selection(s, e);
    CLatLonText::Key key;
    // These six keys are matched whatever the modifiers, so Shift+Delete, a cut shortcut on some
    // platforms, is handled as a plain Delete.
    switch (VirtualKeyOf(event)) {
        case VK_BACK:
            key = CLatLonText::Key::Backspace;
            break;
        case VK_DELETE:
            key = CLatLonText::Key::Delete;
            break;
        case VK_HOME:
            key = CLatLonText::Key::Home;
            break;
        case VK_END:
            key = CLatLonText::Key::End;
            break;
        case VK_LEFT:
            key = CLatLonText::Key::Left;
            break;
        case VK_RIGHT:
            key = CLatLonText::Key::Right;
            break;
        default: {
            // Navigation between controls and dialog keys go on as usual;
            // editing shortcuts (paste, cut, undo) never reach the text.
            const QString typed = event->text();
            if (typed.size() == 1 && typed[0].unicode() >= 0x20 && typed[0].unicode() < 0x7F &&
                !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // s and e go in as the current selection and are shown again only on acceptance; a
                // refused character leaves the display untouched.
                const auto r = m_text.TypeChar(static_cast<char>(typed[0].unicode()), s, e);
                if (r == CLatLonText::Typed::Accepted)
                    Show(s, e);
                else if (r == CLatLonText::Typed::Refused) {
                    QApplication::beep();
                    ShowEntryRefusal(this, m_text.RangeText());
                }
                event->accept();
                return;
            }
            // Copy and select-all don't change the text; they must be tested before the Control
            // check below, which would swallow them.
            if (event == QKeySequence::Copy || event == QKeySequence::SelectAll) {
                QLineEdit::keyPressEvent(event);
                return;
            }
            if (event->modifiers() & Qt::ControlModifier) {
                event->accept();
                return;
            }
            // An ignored key event goes on to the parent widget, which is how Enter and Escape
            // reach the dialog.
            event->ignore();
            return;
        }
    }
    m_text.KeyDown(key, s, e);
    Show(s, e);
    event->accept();
}

void CLatLonEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (VirtualKeyOf(event) == VK_F1) {
        PostDialogMessage(this, WM_COMMANDHELP);
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CLatLonEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text from an input method would bypass keyPressEvent and the mask, so it is
    // accepted and dropped.
    event->accept();
}

bool CLatLonEdit::CheckEntry()
{
    if (!isEnabled() || m_text.IsInRange())
        return true;
    MdnMessageBox(m_text.RangeText(), MB_OK | MB_ICONWARNING);
    SetKeyboardFocus(this);
    return false;
}
