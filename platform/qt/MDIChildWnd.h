#pragma once

#include <QMdiSubWindow>

class CDocument;

// The child window of a document in the multiple-document frame. Closing it
// asks the document about unsaved changes first and then closes the
// document, which takes the window with it.
// The view sits in a scroll area: a window smaller than what the view's
// controls need (a tile, a small main window) scrolls over the view
// instead of cutting it off.
class CMDIChildWnd : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CMDIChildWnd(QWidget* parent = nullptr);
    ~CMDIChildWnd() override;

    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) { m_pDocument = document; }

    // The view (the window takes it over); null before one is set.
    void SetView(QWidget* view);
    QWidget* GetView() const { return m_pView; }
    // The child window whose view holds a widget; null outside one.
    static CMDIChildWnd* OfView(const QWidget* widget);

    // Grows the window to show its whole view as far as the MDI area
    // allows, then keeps it wholly inside the area.
    void FitView();
    // Brings a window of the area wholly inside it: no larger than the area,
    // moved back where it runs past an edge.
    static void KeepInArea(QMdiSubWindow* child);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDocument* m_pDocument = nullptr;
    QWidget* m_pView = nullptr;
};
