#pragma once

#include <QWidget>
#include <vector>

#include "platform/qt/PrintInfo.h"
#include "ui/views/IndexTabControl.h"

class CDocument;
class CTabViewPage;
class QPainter;

// The view of a database window: an index tab strip over pages, of which
// only the selected one is shown. Pages are created when first selected,
// asked whether they may be left before another tab is shown, and receive
// the document's updates and (the active one) the print calls. Keys are
// routed as a dialog would: Tab moves through a page's controls and out to
// the view, Ctrl+Tab and Ctrl+Shift+Tab page through the tabs.
class CTabbedView : public QWidget, public IIndexTabOwner {
    Q_OBJECT
public:
    explicit CTabbedView(CDocument* document = nullptr, QWidget* parent = nullptr);
    ~CTabbedView() override;

    // Appends a page (not owned) and its tab; called before the view is
    // created, once per page, in tab order.
    void AddPage(CTabViewPage* page);
    // Builds the start page and the tab strip and sizes the view to the
    // page; run once, at the latest when the view is first shown. False when
    // the start page cannot be made.
    bool CreateView();
    bool IsViewCreated() const { return m_bCreated; }

    bool ActivatePage(int index);
    // The shown page; null when none.
    CTabViewPage* GetActivePage() const;
    int GetActivePageIndex() const { return m_nActivePage; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Throws std::out_of_range for an index outside the pages.
    CTabViewPage* GetPage(int index) const;
    CIndexTabControl& GetTabControl() { return m_tabCtrl; }
    CDocument* GetDocument() const { return m_pDocument; }

    // The document's calls: every page hears them, created or not.
    virtual void OnInitialUpdate();
    virtual void OnUpdate();

    // Print and Print Preview are offered while one of the first three
    // pages is shown.
    bool CanPrint() const { return m_nActivePage >= 0 && m_nActivePage <= 2; }
    virtual bool OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(QPainter* dc, CPrintInfo* info);
    virtual void OnEndPrinting(QPainter* dc, CPrintInfo* info);
    virtual void OnPrint(QPainter* dc, CPrintInfo* info);
    virtual void OnPrepareDC(QPainter* dc, CPrintInfo* info);

    // Margins round the pages, in pixels.
    int MarginX() const { return m_nMarginX; }
    int MarginY() const { return m_nMarginY; }

    // The size that shows the start page whole, once the view is created.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Tab-strip questions (IIndexTabOwner).
    bool OnTabChanging() override;
    void OnTabChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keyboard routing before a key reaches its control; true consumes it.
    bool PreTranslateKey(QWidget* target, QKeyEvent* key);
    bool IsInside(const QWidget* w, const QWidget* ancestor) const;
    // The pages and the tab strip take the view's width and height.
    void FitPages();

    CDocument* m_pDocument;
    QSize m_contentSize;
    int m_nExtraHeight = 0;
    int m_nMarginX = 0;
    int m_nMarginY = 0;
    int m_nActivePage = 0;
    bool m_bCreated = false;
    std::vector<CTabViewPage*> m_pages;
    CIndexTabControl m_tabCtrl;
};
