#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/views/TabItem.h"

// Told by the tab strip before and after it changes its selected tab.
class IIndexTabOwner {
public:
    // True refuses the change.
    virtual bool OnTabChanging() = 0;
    virtual void OnTabChanged() = 0;

protected:
    ~IIndexTabOwner() = default;
};

// The owner-drawn strip of index tabs over the pages of a tabbed view: one
// row, the selected tab larger and bold, two scroll arrows (with auto-repeat
// while held) when the tabs do not fit. It never switches pages itself: it
// asks its owner before a change and tells it afterwards.
class CIndexTabControl : public QWidget {
    Q_OBJECT
public:
    enum : int { kControlId = 0x3020, kArrowBitmapId = 214, kRepeatTimer = 15, kRepeatMs = 500 };
    // Hit test answers and arrow states besides tab indexes.
    enum : int { kLeftArrow = -5, kRightArrow = -6, kNoArrow = -7 };

    explicit CIndexTabControl(QWidget* parent = nullptr);
    ~CIndexTabControl() override;

    void SetOwner(IIndexTabOwner* owner) { m_pOwner = owner; }
    // Bold font for the selected tab, light one for the others, both made
    // from the given font.
    void SetBaseFont(const QFont& font);

    void AddTab(const std::string& caption);
    // Makes index the selected tab (asking the owner first) and scrolls it
    // into view; false when the owner refused.
    bool SelectTab(int index);
    bool SelectNextTab(bool forward);

    int GetCurSel() const { return m_nCurTab; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    const CTabItem& GetTab(int index) const { return m_tabs.at(static_cast<size_t>(index)); }
    int GetFirstVisibleTab() const { return m_nFirstVisible; }
    int GetStripHeight() const { return m_nStripHeight; }
    // The width that shows every tab whole, without the scroll arrows.
    int GetFullWidth() const;
    int GetArrowState() const { return m_nArrowState; }
    QRect GetArrowRect() const { return m_arrowRect; }
    bool IsTabVisible(int index, bool fully) const;
    bool ArrowsNeeded() const;
    // A tab index, kLeftArrow, kRightArrow or -1.
    int HitTest(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Layout(int first);
    void EnsureVisible(int index);
    void ScrollStep(int direction);
    void StartPress(int arrow);
    void EndPress();
    void RedrawTab(int index);
    void DrawTab(QPainter& painter, const CTabItem& tab, const QRect& rect, const QFont& font) const;
    QSize ImageSize() const;

    IIndexTabOwner* m_pOwner = nullptr;
    bool m_bInLayout = false;
    int m_nStripHeight = 0;
    QFont m_boldFont;
    QFont m_lightFont;
    QRect m_arrowRect;
    int m_nCurTab = 0;
    int m_nFirstVisible = 0;
    int m_nArrowState = kNoArrow;
    bool m_bPressedOut = false;
    QBasicTimer m_repeat;
    std::vector<CTabItem> m_tabs;
};
