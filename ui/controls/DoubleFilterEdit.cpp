#include "ui/controls/DoubleFilterEdit.h"

#include <QKeyEvent>
#include <QValidator>
#include <cstdio>

#include "foundation/ErrLog.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/controls/DialogMessage.h"

namespace {
constexpr const char* kSrc = "DBLEDIT";

class CNumberValidator : public QValidator {
public:
    explicit CNumberValidator(CDoubleFilterEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        // Any well-formed number stands while typing, out of range included:
        // OK refuses it with the range (CheckEntry).
        CDoubleFilter typable;
        typable.m_bIntegersOnly = m_edit->m_range.m_bIntegersOnly;
        if (m_edit->m_range.m_dMin >= 0)
            typable.m_dMin = 0;
        double value = 0.0;
        if (typable.Accepts(ToUtf8(input), value))
            return Acceptable;
        m_edit->m_bRefused = true;
        return Invalid;
    }

private:
    CDoubleFilterEdit* m_edit;
};
}  // namespace

CDoubleFilterEdit::CDoubleFilterEdit()
{
    setValidator(new CNumberValidator(this));
    // The value is read again from the text after every change, whatever made it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        double value = m_dValue;
        if (m_range.Accepts(ToUtf8(text), value))
            m_dValue = value;
    });
}

CDoubleFilterEdit::~CDoubleFilterEdit() = default;

void CDoubleFilterEdit::SetValue(double x)
{
    MDN_ASSERT(kSrc, x >= m_range.m_dMin && x <= m_range.m_dMax);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", x);
    setText(QString::fromLatin1(buf));
    m_dValue = x;
}

void CDoubleFilterEdit::keyPressEvent(QKeyEvent* event)
{
    m_bRefused = false;
    const QString before = text();
    CDataFilterEdit::keyPressEvent(event);
    if (m_bRefused && text() == before)
        ShowEntryRefusal(this, m_range.RangeText());
    m_bRefused = false;
}

bool CDoubleFilterEdit::CheckEntry()
{
    double value = 0.0;
    const std::string typed = ToUtf8(text());
    if (!isEnabled() || m_range.IsComplete(typed, value))
        return true;
    // A number the dialog showed itself (a distance computed from the
    // references) may lie outside what can be typed; only typing is refused.
    CDoubleFilter anyNumber;
    anyNumber.m_bIntegersOnly = m_range.m_bIntegersOnly;
    if (!isModified() && anyNumber.IsComplete(typed, value))
        return true;
    MdnMessageBox(m_range.RangeText(), MB_OK | MB_ICONWARNING);
    SetKeyboardFocus(this);
    selectAll();
    return false;
}
