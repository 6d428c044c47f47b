/*
 * Turns bound keys in a line edit into messages posted to its dialog. AddKeyMessage fills the
 * table, Find looks a key up by its virtual key number, and Post sends the entry's message. Kind 1
 * posts on the press; kind 3 marks the press and posts on the release.
 */
#include "ui/controls/DataEntryEdit.h"

#include <QKeyEvent>

#include "foundation/ErrLog.h"
#include "platform/qt/QtText.h"
#include "ui/controls/DialogMessage.h"

namespace {
constexpr const char* kSrc = "filtedit";
}

CDataEntryEdit::CDataEntryEdit() = default;
CDataEntryEdit::~CDataEntryEdit() = default;

bool CDataEntryEdit::SetText(const std::string& text)
{
    setText(FromUtf8(text));
    return true;
}

void CDataEntryEdit::AddKeyMessage(int virtualKey, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    MDN_ASSERT(kSrc, m_bindings.size() < kMaxBindings - 1);
    // Tab and F1 enter the table first and Find returns the first match, so a later binding of
    // either key, or a second binding of another key, never takes effect.
    if (m_bindings.empty()) {
        m_bindings.push_back({1, VK_TAB, WM_NEXTDLGCTL, 0, 0, false});
        m_bindings.push_back({3, VK_F1, WM_COMMANDHELP, 0, 0, false});
    }
    if (m_bindings.size() >= kMaxBindings)
        return;
    m_bindings.push_back({3, virtualKey, message, wParam, lParam, false});
}

CDataEntryEdit::Binding* CDataEntryEdit::Find(int key)
{
    if (key == 0)
        return nullptr;
    for (Binding& b : m_bindings)
        if (b.key == key)
            return &b;
    return nullptr;
}

void CDataEntryEdit::Post(const Binding& b)
{
    PostDialogMessage(this, b.message, b.wParam, b.lParam);
}

bool CDataEntryEdit::event(QEvent* event)
{
    // With bindings the edit keeps Tab from the dialog's focus handling.
    if (event->type() == QEvent::KeyPress && !m_bindings.empty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CDataEntryEdit::keyPressEvent(QKeyEvent* event)
{
    Binding* b = Find(VirtualKeyOf(event));
    if (!b) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (b->kind == 1) {
        Post(*b);
        event->accept();
        return;
    }
    // The mark is set before the base call, which can run slots: adding a binding there may move
    // the vector's storage and leave b dangling.
    b->pressed = true;
    QLineEdit::keyPressEvent(event);
    // A bound key belongs to the edit, never to the dialog's default button.
    event->accept();
}

void CDataEntryEdit::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = VirtualKeyOf(event);
    Binding* b = Find(vk);
    if (!b || b->kind != 3) {
        QLineEdit::keyReleaseEvent(event);
        return;
    }
    // A release without its press here, as when the focus arrived with the key held down, posts
    // nothing; F1 is exempt.
    if (b->pressed || vk == VK_F1)
        Post(*b);
    b->pressed = false;
    event->accept();
}
