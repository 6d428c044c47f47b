#pragma once

#include "foundation/EntryFilters.h"
#include "ui/controls/DataFilterEdit.h"

// An entry edit whose text is at every moment a decimal number (or "-" or
// "." on the way to one; no negative number when the range has none): each edit,
// typed, deleted or pasted, is refused unless the text it leaves passes.
// A number outside the range stays as typed and is refused at OK; the value
// follows the text while it lies inside the range.
class CDoubleFilterEdit : public CDataFilterEdit {
    Q_OBJECT
public:
    CDoubleFilterEdit();
    ~CDoubleFilterEdit() override;

    // Shows the value with three decimals (outside the range: logged, shown).
    void SetValue(double x);
    double GetValue() const { return m_dValue; }
    // At OK: an enabled field must hold a finished number, inside the range
    // when the user typed it; otherwise a message names the range, the field
    // takes the focus and the answer is false.
    bool CheckEntry();

    CDoubleFilter m_range;
    double m_dValue = 0.0;
    bool m_bRefused = false;  // set by the validator, read after each key

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
