#pragma once

#include <QTreeWidget>

// A report list driven from the keyboard of another control (the procedure
// editors' leg lists): Up and Down do not move its selection, Tab moves the
// focus on, Enter is remembered; a row whose data is negative shows its
// columns after the first in blue.
class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // The row height of the control's font: height + leading + 4.
    int MeasureItem() const;
    bool IsEnterMarked() const { return m_bEnter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool m_bEnter = false;
};
