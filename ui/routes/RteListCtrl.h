#pragma once

#include <QAbstractTableModel>
#include <QRect>
#include <QTreeView>
#include <cstdint>
#include <string>

#include "DATABASE/ROUTES/RouteRowTable.h"

class CRouteElList;

// The rows of a CRouteRowTable as a flat table model of six columns; the
// item data (Qt::UserRole) is the row's flag word.
class CRteListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CRteListModel(CRouteRowTable& table, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void SetHeaders(const QStringList& headers) { m_headers = headers; }
    // The table changed: the view reads it anew.
    void Reload();

private:
    CRouteRowTable& m_table;
    QStringList m_headers;
};

// The route editor's leg list (control 1321): the expanded leg list drawn
// as a tree of rows (node boxes, grey tree lines, red unavailable rows,
// overfly markers) over the GUI-free row table. Key and mouse events reach
// the dialog as Message(id).
class CRteListCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kCtrlId = 1321;
    static constexpr unsigned kNodeBitmapId = 182;
    // Messages to the parent dialog.
    enum : int {
        kMsgUp = 1035,
        kMsgDown = 1036,
        kMsgDblClick = 1038,
        kMsgDelete = 1039,
        kMsgEnter = 1040,
    };

    explicit CRteListCtrl(QWidget* parent = nullptr);
    ~CRteListCtrl() override;

    // Columns: header texts and widths in pixels; a column widens to show
    // its header and its widest text whole.
    void SetColumns(const QStringList& headers, const QList<int>& widths);

    CRouteRowTable& Table() { return m_table; }
    const CRouteRowTable& Table() const { return m_table; }
    void AllocateRowTable(int rows);
    // Builds the row table from the leg list (the skipped repeats noted).
    int BuildRowTable(const CRouteElList& list);
    void FillRows();
    void ClearRows();
    int RemoveRows(int start, int end);
    int ToggleRow(int listRow);
    int ExpandRow(int listRow);
    int CollapseRow(int listRow);

    int GetItemCount() const { return m_table.GetRowCount(); }
    std::uint32_t GetItemData(int listRow) const { return m_table.GetItemData(listRow); }
    std::string GetItemText(int listRow, int column) const { return m_table.GetRowText(listRow, column); }
    int GetSelectedItem() const;
    int GetSelectedElementIndex() const { return m_table.GetSelectedElementIndex(GetSelectedItem()); }
    std::string GetRowInfoText(int listRow) const { return m_table.GetRowInfoText(listRow); }
    // Selects and focuses the row and scrolls it into view (none for -1).
    void SelectRow(int listRow);
    bool BoxClicked() const { return m_bBoxClicked; }

signals:
    void Message(int id);
    // A button released on the row it was pressed on (the click notification).
    void RowClicked(int listRow);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Reloaded(int selectRow);
    void FitColumns();

    CRouteRowTable m_table;
    CRteListModel* m_pModel;
    QList<int> m_widths;
    bool m_bEnterKey = false;
    bool m_bBoxClicked = false;
    QRect m_boxRect;
    int m_nPressedRow = -1;
};
