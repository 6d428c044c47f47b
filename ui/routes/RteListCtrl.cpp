/*
 * Shows a route's rows as an indented tree in a view that Qt itself sees as a flat table. The
 * model reads text and packed item data from the control's row table, and the delegate unpacks
 * level, colour and flags to draw connector lines, node boxes and overfly marks. Each change to
 * the table must be followed by a model reload, which also refits the columns and drops the
 * selection. Keys and clicks go out mostly as signals, leaving the reaction to whoever is
 * connected.
 */
#include "ui/routes/RteListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "DATABASE/COMMON/RouteElList.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
// Besides the image cell, this is the indent per level and the width of the clickable box area, so
// painting, width hints and hit testing all move with it.
constexpr int kCellW = 16;
constexpr int kCellH = 15;
// Identifier edit of the route editor: typed letters and digits go there.
constexpr int kIdentEditId = 1025;

// Node images: collapsed box at x 0, expanded box at x 16, overfly marker at x 32.
QPixmap MakeNodeBitmap()
{
    QPixmap pm(3 * kCellW, kCellH);
    // White matters here: the images are mostly drawn by ANDing them with the background, where
    // white leaves the pixels beneath unchanged.
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Both boxes get the horizontal stroke; only the first gets the vertical one too, giving a
    // plus for collapsed and a minus for expanded.
    for (int i = 0; i < 2; ++i) {
        const QRect box(i * kCellW + 3, 3, 8, 8);
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (i == 0)
            p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    // Overfly: a small triangle over a bar.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const int x = 2 * kCellW;
    p.drawPolygon(QPolygon({QPoint(x + 3, 3), QPoint(x + 12, 3), QPoint(x + 7, 10)}));
    p.fillRect(x + 3, 11, 10, 2, Qt::black);
    return pm;
}
const CImageRegistration kNodes(ImageType::Bitmap, CRteListCtrl::kNodeBitmapId, MakeNodeBitmap);

const QPixmap& NodeBitmap()
{
    // Loaded on first use, not at program start, because a QPixmap needs the GUI application to
    // exist.
    static const QPixmap bitmap = LoadBitmap(CRteListCtrl::kNodeBitmapId);
    return bitmap;
}

std::uint32_t DataOf(const QModelIndex& index, int row)
{
    return index.model()->index(row, 0).data(Qt::UserRole).toUInt();
}

// Whether a row at depth level follows before the rows leave the subtree
// that holds the row at listRow (a sibling further down).
bool HasLaterRowAtLevel(const QModelIndex& index, int level)
{
    const int rows = index.model()->rowCount() - 1;  // the empty last row draws nothing
    // Deeper rows are passed over. With levels 1, 2, 2, 1 the first row, asked for level 1, skips
    // both 2s and finds the last; the third row, asked for level 2, meets the 1 first and gets
    // false.
    for (int r = index.row() + 1; r < rows; ++r) {
        const int l = ItemDataLevel(DataOf(index, r));
        if (l < level)
            return false;
        if (l == level)
            return true;
    }
    return false;
}

// Draws the rows as the route editor shows them.
class CRteListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 16 pixels, so the 15 pixel high node image fits even with a small font.
        s.setHeight(std::max(kCellH + 1, option.fontMetrics.height() + 2));
        // The room paint needs to show the text whole: the tree lines and
        // node box before the first column's text, the overfly mark after it.
        const QFontMetrics fm(option.font);
        int need = fm.horizontalAdvance(index.data().toString()) + 4;
        if (index.column() == 0 && index.row() < index.model()->rowCount() - 1) {
            const std::uint32_t data = index.data(Qt::UserRole).toUInt();
            // Must match the text position in paint, which is 20 pixels plus 16 per level. At
            // level 2 the text starts 52 pixels in; this adds 51 to the 4 spare pixels already
            // counted.
            need += 20 + kCellW * ItemDataLevel(data) - 1;
            if (data & kRowOverfly)
                need += 2 + kCellW;
        }
        s.setWidth(std::max(s.width(), need));
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        const std::uint32_t data = index.model()->index(index.row(), 0).data(Qt::UserRole).toUInt();
        const bool last = index.row() == index.model()->rowCount() - 1;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QRect r = option.rect;
        const QPalette& pal = option.palette;
        p->save();
        if (selected)
            p->fillRect(r, pal.highlight());
        // Selection wins over the row's own colour: a colour value of 255 shows red only while the
        // row is not selected.
        const QColor textColour = selected                      ? pal.highlightedText().color()
                                  : ItemDataColour(data) == 255 ? QColor(255, 0, 0)
                                                                : pal.text().color();
        const QFontMetrics fm(option.font);
        const auto extent = [&fm](const std::string& s) { return fm.horizontalAdvance(FromUtf8(s)); };
        const std::string text = ToUtf8(index.data().toString());
        const int middle = r.top() + r.height() / 2;

        int textLeft = r.left() + 2;
        if (index.column() == 0 && !last) {
            const int level = ItemDataLevel(data);
            p->setPen(QColor(90, 90, 90));
            // Column k carries the line that joins rows of level k + 1. For a level 3 row, k = 0
            // and 1 are the ancestors' lines, drawn only if such a row still follows, and k = 2 is
            // its own.
            for (int k = 0; k < level; ++k) {
                const int x = r.left() + 10 + kCellW * k;
                // Stops once no full cell is left to the right, so the lines stay inside a
                // narrowed column.
                if (r.right() - x <= kCellW)
                    break;
                if (k == level - 1) {
                    // The row's own connector column: down to the middle,
                    // on to the bottom when a sibling follows.
                    const int bottom = HasLaterRowAtLevel(index, level) ? r.bottom() : middle;
                    p->drawLine(x, r.top(), x, bottom);
                } else if (HasLaterRowAtLevel(index, k + 1)) {
                    p->drawLine(x, r.top(), x, r.bottom());
                }
            }
            const int x = r.left() + 10 + kCellW * level;
            // The short stub from the connector column to the node box. At level 2, x lies 42
            // pixels in, so the stub runs from 26, where the k = 1 line stands, to 34, the left
            // edge of the image cell.
            if (level >= 1 && level <= 14 && r.right() - x > kCellW)
                p->drawLine(x - kCellW, middle, x - 8, middle);
            if (data & kRowHasChildren) {
                const int cell = (data & kRowExpanded) ? kCellW : 0;
                // The AND keeps the highlight and connector lines visible through the white parts
                // of the image.
                p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                p->drawPixmap(QPoint(x - 8, middle - kCellH / 2), NodeBitmap(),
                              QRect(cell, 0, kCellW, kCellH));
                p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            // Set whether or not a box was drawn, so rows of one level line up.
            textLeft = x + 10;
        }
        const int width = r.right() - textLeft;
        const std::string shown = EllipsizeText(extent, text, index.column() == 0 ? width : r.width() - 2);
        p->setPen(textColour);
        // In a very narrow column the text start can lie beyond the right edge; the width is then
        // held at 0.
        const QRect textRect(textLeft, r.top(), std::max(0, r.right() - textLeft), r.height());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FromUtf8(shown));
        if (index.column() == 0 && (data & kRowOverfly)) {
            const int after = textLeft + extent(shown) + 2;
            // The mark is drawn whole or left out; sizeHint reserves the room for it.
            if (after + kCellW <= r.right()) {
                // On a selected row the image is copied with its white ground, so the black mark
                // does not stand directly on the highlight colour.
                if (!selected)
                    p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                p->drawPixmap(QPoint(after, middle - kCellH / 2), NodeBitmap(),
                              QRect(2 * kCellW, 0, kCellW, kCellH));
                p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        }
        p->restore();
    }
};
}  // namespace

// Holds only a reference, so the table must live as long as the model is in use.
CRteListModel::CRteListModel(CRouteRowTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

// To Qt no row has children. Nesting exists only as the level in the item data, and hidden rows
// are simply not counted by the table.
int CRteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.GetRowCount();
}

int CRteListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CRouteRowEntry::kColumns;
}

QVariant CRteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return FromUtf8(m_table.GetRowText(index.row(), index.column()));
    // The same value for every column of the row, since flags, level and colour belong to the row
    // as a whole.
    if (role == Qt::UserRole)
        return static_cast<uint>(m_table.GetItemData(index.row()));
    return QVariant();
}

QVariant CRteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

// Called after the table has changed, so nothing happens between the two calls. The reset makes
// the view forget its old indexes and selection and triggers FitColumns.
void CRteListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

CRteListCtrl::CRteListCtrl(QWidget* parent) : QTreeView(parent), m_pModel(new CRteListModel(m_table, this))
{
    setModel(m_pModel);
    setItemDelegate(new CRteListDelegate(this));
    // Qt's own branches and expanding are switched off because the table opens and closes rows and
    // the delegate draws the boxes.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Connected after setModel, so the view has handled the reset before the columns are measured,
    // and before the first Reload, so that one already fits them.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CRteListCtrl::FitColumns);
    m_pModel->Reload();
}

CRteListCtrl::~CRteListCtrl() = default;

void CRteListCtrl::SetColumns(const QStringList& headers, const QList<int>& widths)
{
    // Stored before Reload, whose reset runs FitColumns with these widths.
    m_widths = widths;
    m_pModel->SetHeaders(headers);
    m_pModel->Reload();
}

void CRteListCtrl::FitColumns()
{
    // The given width is a minimum. With 60 given, 75 needed by the cells and 50 by the header,
    // the column gets 75; a column without a given width counts as 0.
    for (int i = 0; i < m_pModel->columnCount(); ++i) {
        const int given = i < m_widths.size() ? m_widths[i] : 0;
        setColumnWidth(i, std::max({given, sizeHintForColumn(i), header()->sectionSizeHint(i)}));
    }
}

// The order matters: the reset clears the selection, so the row can be selected only afterwards.
void CRteListCtrl::Reloaded(int selectRow)
{
    m_pModel->Reload();
    SelectRow(selectRow);
}

void CRteListCtrl::AllocateRowTable(int rows)
{
    m_table.AllocateRowTable(rows);
    m_pModel->Reload();
}

int CRteListCtrl::BuildRowTable(const CRouteElList& list)
{
    const int entries = m_table.Build(list);
    m_pModel->Reload();
    return entries;
}

void CRteListCtrl::FillRows()
{
    m_table.FillRows();
    m_pModel->Reload();
}

void CRteListCtrl::ClearRows()
{
    m_table.Clear();
    m_pModel->Reload();
}

int CRteListCtrl::RemoveRows(int start, int end)
{
    const int done = m_table.RemoveRows(start, end);
    // A removal leaves no row selected until SelectRow is called; if nothing was removed, the
    // selection stays.
    if (done)
        m_pModel->Reload();
    return done;
}

int CRteListCtrl::ToggleRow(int listRow)
{
    // A result of 0 skips the reload, so selection and scroll position stay as they were.
    // Otherwise the same row is selected again, as in ExpandRow and CollapseRow.
    const int done = m_table.ToggleRow(listRow);
    if (done)
        Reloaded(listRow);
    return done;
}

int CRteListCtrl::ExpandRow(int listRow)
{
    const int done = m_table.ExpandRow(listRow);
    if (done)
        Reloaded(listRow);
    return done;
}

int CRteListCtrl::CollapseRow(int listRow)
{
    const int done = m_table.CollapseRow(listRow);
    if (done)
        Reloaded(listRow);
    return done;
}

// The topmost selected row, or -1 when nothing is selected.
int CRteListCtrl::GetSelectedItem() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

void CRteListCtrl::SelectRow(int listRow)
{
    // An index out of range, such as -1, clears the selection.
    if (listRow < 0 || listRow >= GetItemCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_pModel->index(listRow, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void CRteListCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Tab:
            ShowFocusFrame(this);
            focusNextChild();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only arms the flag; kMsgEnter is sent when the key is released.
            m_bEnterKey = true;
            return;
        case Qt::Key_Up:
            // The arrow keys do not reach QTreeView, so the selection moves only if the receiver
            // of the message calls SelectRow.
            emit Message(kMsgUp);
            return;
        case Qt::Key_Down:
            emit Message(kMsgDown);
            return;
        default:
            break;
    }
    const QString text = event->text();
    // Limited to a single ASCII letter or digit; other keys, or a parent without the identifier
    // edit, go on to QTreeView.
    if (text.size() == 1 && text[0].isLetterOrNumber() && text[0].unicode() < 128) {
        // Typing starts an identifier in the editor's identifier edit.
        if (auto* dlg = qobject_cast<CDialog*>(parentWidget()))
            if (auto* edit = dlg->GetDlgItemAs<QLineEdit>(kIdentEditId)) {
                edit->setText(text);
                SetKeyboardFocus(edit);
                // Comes after the focus change, since a line edit may select its text on gaining
                // focus and the next key would then replace this first character.
                edit->setCursorPosition(1);
                return;
            }
    }
    QTreeView::keyPressEvent(event);
}

void CRteListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            emit Message(kMsgDelete);
            return;
        case Qt::Key_Tab:
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Each arming yields one message. The flag is set by an Enter press here or by the
            // release of a key that reaches the default branch; with it clear, the release goes to
            // QTreeView.
            if (m_bEnterKey) {
                m_bEnterKey = false;
                emit Message(kMsgEnter);
                return;
            }
            break;
        default:
            m_bEnterKey = true;
            break;
    }
    QTreeView::keyReleaseEvent(event);
}

void CRteListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_nPressedRow = index.isValid() ? index.row() : -1;
    m_bBoxClicked = false;
    m_boxRect = QRect();
    if (index.isValid()) {
        const std::uint32_t flags = m_table.GetItemData(index.row());
        const int level = ItemDataLevel(flags);
        const QRect row = visualRect(index);
        const QRect box(row.left() + level * kCellW, row.top(), kCellW, row.height());
        if ((flags & kRowHasChildren) && level < 15 && box.contains(event->position().toPoint())) {
            // The rectangle lasts only until the release, while m_bBoxClicked stays set for a
            // double click that may follow.
            m_boxRect = box;
            m_bBoxClicked = true;
        }
    }
    QTreeView::mousePressEvent(event);
}

void CRteListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the view has finished its own handling before RowClicked goes
    // out.
    QTreeView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    if (!m_boxRect.isNull()) {
        // Dragging off the box before letting go cancels the box click.
        m_bBoxClicked = m_boxRect.contains(at);
        m_boxRect = QRect();
    }
    const QModelIndex index = indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    // A click counts only when press and release hit the same row. Both on empty space also match,
    // and then -1 is sent.
    if (event->button() == Qt::LeftButton && row == m_nPressedRow)
        emit RowClicked(row);
    // Back to -1, so a release without a press of its own on a row is not taken for a click on
    // that row.
    m_nPressedRow = -1;
}

void CRteListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press as a double click, so the flag still tells whether the first
    // click hit the box.
    if (!m_bBoxClicked) {
        const int sel = GetSelectedItem();
        if (sel >= 0) {
            const bool expanded = (m_table.GetItemData(sel) & kRowExpanded) != 0;
            // Without the expanded flag, a level 1 row followed by a level 2 row is still
            // reported; followed by another level 1 row, it sends nothing.
            const bool deeperNext =
                ItemDataLevel(m_table.GetItemData(sel + 1)) > ItemDataLevel(m_table.GetItemData(sel)) &&
                m_table.GetRowEntry(sel + 1) != nullptr;
            if (expanded || deeperNext)
                emit Message(kMsgDblClick);
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}
