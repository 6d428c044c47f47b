#pragma once

#include "ui/controls/ListBoxPlus.h"

// A list box that shows its selection as ticked boxes, never as highlighted
// rows (several selections; the satellite exclusion list).
class CCheckedListBox : public CListBoxPlus {
    Q_OBJECT
public:
    explicit CCheckedListBox(QWidget* parent = nullptr);
    ~CCheckedListBox() override;

    // Whether an item's box is ticked (the item is selected).
    bool IsChecked(int index) const;
};
