#include "ui/controls/DoubleFilterEdit.h"

#include <QValidator>
#include <cstdio>

#include "foundation/ErrLog.h"
#include "platform/qt/QtText.h"

namespace {
constexpr const char* kSrc = "DBLEDIT";

class CNumberValidator : public QValidator {
public:
    explicit CNumberValidator(CDoubleFilterEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        double value = 0.0;
        return m_edit->m_range.Accepts(ToCp1252(input), value) ? Acceptable : Invalid;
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
        if (m_range.Accepts(ToCp1252(text), value))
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
