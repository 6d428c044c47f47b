/*
 * Refuses user edits that would leave a character outside the filter, asking the edit's current
 * filter each time, so a changed filter counts from the next validation on.
 */
#include "ui/controls/DataFilterEdit.h"

#include <QValidator>

#include "platform/qt/QtText.h"

namespace {
class CCharValidator : public QValidator {
public:
    explicit CCharValidator(CDataFilterEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        // Upper-casing comes before the filter: with the flag set, a typed "a" is tested as "A".
        if (m_edit->m_bUpperCase)
            input = input.toUpper();
        return m_edit->m_filter.PassesAll(ToUtf8(input)) ? Acceptable : Invalid;
    }

private:
    CDataFilterEdit* m_edit;
};
}  // namespace

CDataFilterEdit::CDataFilterEdit()
{
    setValidator(new CCharValidator(this));
}

CDataFilterEdit::~CDataFilterEdit() = default;
