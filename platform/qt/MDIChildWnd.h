#pragma once

#include <QMdiSubWindow>

class CDocument;

// The child window of a document in the multiple-document frame. Closing it
// asks the document about unsaved changes first and then closes the
// document, which takes the window with it.
class CMDIChildWnd : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CMDIChildWnd(QWidget* parent = nullptr);
    ~CMDIChildWnd() override;

    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) { m_pDocument = document; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDocument* m_pDocument = nullptr;
};
