/*
 * Draws each row of a list as a box and a label, taking the tick from the item's selected state,
 * so no separate checked flag exists. The constructor installs the row delegate and multiple
 * selection; painting fills the row through the base list, then draws the box through CDCPlus.
 * IsChecked reads the same selection that the delegate draws.
 */
#include "ui/controls/CheckedListBox.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/controls/DCPlus.h"

namespace {
class CCheckedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics fm(option.font);
        return {option.rect.width(), fm.height() + fm.leading()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setFont(option.font);
        CDCPlus dc(*painter);
        const int h = dc.GetTextHeight();
        CListBoxPlus::DrawItemBackground(*painter, option, false);
        painter->setPen(option.palette.color(QPalette::WindowText));
        const QRect r = option.rect;
        // With a text height h of 16 the box is 14 pixels wide, starts 3 pixels in and is centred
        // in the row; the label starts at 14 * 3 / 2 = 21, clear of the box.
        dc.DrawCheckBox(r.left() + 7 * h / 32, r.top() + (r.height() - 7 * h / 8) / 2,
                        (option.state & QStyle::State_Selected) != 0);
        const int x = r.left() + (7 * h / 8) * 3 / 2;
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(Qt::DotLine);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};
}  // namespace

CCheckedListBox::CCheckedListBox(QWidget* parent) : CListBoxPlus(parent)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
    setItemDelegate(new CCheckedDelegate(this));
}

CCheckedListBox::~CCheckedListBox() = default;

bool CCheckedListBox::IsChecked(int index) const
{
    // item() gives null for an index outside the list, which counts as not ticked.
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}
