/*
 * Selects combo items from a prefix collected in m_strPrefix over successive key presses.
 * keyPressEvent changes the prefix, FindPrefix looks up the item, and a character that would leave
 * no match is taken back. Gaining the focus starts a new prefix.
 */
#include "ui/controls/SelectOnTypeCombo.h"

#include <QKeyEvent>
#include <algorithm>
#include <cctype>

#include "platform/qt/QtText.h"

CSelectOnTypeCombo::CSelectOnTypeCombo(QWidget* parent) : QComboBox(parent) {}

CSelectOnTypeCombo::~CSelectOnTypeCombo() = default;

// The prefix must already be upper case, since only the item text is converted: "K" finds "klax",
// "k" finds nothing. With 3 items the order is 1, 2, 0; with none the loop is skipped and -1
// returned.
int CSelectOnTypeCombo::FindPrefix(const std::string& prefix) const
{
    const int n = count();
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;  // item 0 last
        const std::string text = ToUtf8(itemText(i));
        if (text.size() < prefix.size())
            continue;
        bool match = true;
        for (std::size_t c = 0; c < prefix.size() && match; ++c)
            match =
                std::toupper(static_cast<unsigned char>(text[c])) == static_cast<unsigned char>(prefix[c]);
        if (match)
            return i;
    }
    return -1;
}

void CSelectOnTypeCombo::focusInEvent(QFocusEvent* event)
{
    m_strPrefix.clear();
    QComboBox::focusInEvent(event);
}

void CSelectOnTypeCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        if (!m_strPrefix.empty())
            m_strPrefix.pop_back();
        // An emptied prefix would match whichever item is tried first, so it is not searched and
        // the selection stays.
        if (const int i = m_strPrefix.empty() ? -1 : FindPrefix(m_strPrefix); i >= 0)
            setCurrentIndex(i);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        setCurrentIndex(-1);
        m_strPrefix.clear();
        event->accept();
        return;
    }
    // Only typed characters are the list's own: Enter, Escape and the other
    // control keys (their texts are control characters) reach the dialog.
    const QString typed = event->text();
    const bool character = !typed.isEmpty() &&
                           std::all_of(typed.begin(), typed.end(), [](QChar q) { return q.isPrint(); }) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (character) {
        const std::string text = ToUtf8(typed);
        // Text of more than one UTF-8 byte, such as an accented letter, becomes 0 and fails the
        // test below, so it is swallowed without changing the prefix.
        const unsigned char c =
            text.size() == 1 ? static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[0])))
                             : 0;
        if (c < 0x80 && std::isalnum(c)) {
            m_strPrefix += static_cast<char>(c);
            // With items "", "KBFI" and "KLAX", typing K selects 1 and L selects 2; X matches
            // nothing, so the prefix goes back to "KL" and item 2 stays.
            const int i = FindPrefix(m_strPrefix);
            if (i >= 0)
                setCurrentIndex(i);
            else
                m_strPrefix.pop_back();
        }
        event->accept();  // characters never reach the list itself
        return;
    }
    QComboBox::keyPressEvent(event);
}
