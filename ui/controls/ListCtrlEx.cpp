/*
 * Shows a flat list with columns whose cells are painted by a delegate and whose keys are
 * filtered. The delegate takes its row height from MeasureItem and its colours from the cell's
 * state and the mark in column 0. The press and release handlers share m_bEnter, so that the
 * release of Enter or Pause is consumed after its press.
 */
#include "ui/controls/ListCtrlEx.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/qt/KeyboardFocus.h"
#include "ui/controls/ListBoxPlus.h"

namespace {
class CRowDelegate : public QStyledItemDelegate {
public:
    CRowDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_list->MeasureItem()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        CListBoxPlus::DrawItemBackground(*painter, option, false);
        // The background is filled without a selection; a cell is highlighted only when it is
        // selected and has the focus, so a selection without focus doesn't stand out.
        const bool current =
            (option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus);
        if (current) {
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
            painter->setPen(Qt::white);
        }
        // The mark is the sign of column 0's user data and colours the later columns only: -5
        // marks the row, while 0 or absent data, which toInt reads as 0, does not.
        const bool marked = index.siblingAtColumn(0).data(Qt::UserRole).toInt() < 0;
        if (index.column() > 0 && marked && !current)
            painter->setPen(QColor(0, 153, 255));
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        const QString text =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, std::max(r.width(), 0));
        // r is already 4 pixels narrower than the cell, so column 0 shows its text from a width of
        // 21 (17 left) and stays blank at 20.
        if (index.column() > 0 || r.width() > 16)
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->restore();
    }

private:
    CListCtrlEx* m_list;
};
}  // namespace

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setItemDelegate(new CRowDelegate(this));
}

CListCtrlEx::~CListCtrlEx() = default;

int CListCtrlEx::MeasureItem() const
{
    const QFontMetrics fm(font());
    return fm.height() + fm.leading() + 4;
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Tab:
            ShowFocusFrame(this);
            focusNextChild();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Pause:
            m_bEnter = true;
            break;
        // The arrows are swallowed here and on release, so they neither move the selection nor
        // reach the parent.
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            return;
        default:
            break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CListCtrlEx::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_Space:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Pause:
            // The flag is used up by one release; a further release that finds it still clear goes
            // on to the tree.
            if (m_bEnter) {
                m_bEnter = false;
                event->accept();
                return;
            }
            break;
        default:
            m_bEnter = true;
            break;
    }
    QTreeWidget::keyReleaseEvent(event);
}
