#pragma once

#include <string>

#include "platform/qt/Dialog.h"
#include "platform/qt/PrintInfo.h"

class CDocument;
class CTabbedView;
class QPainter;

// One page of a tabbed view: a child dialog made from its own template
// (child and disabled styles) when its tab is first selected. The view calls
// the page protocol below; a page must cope with being called before its
// window exists (its controls are then not there).
class CTabViewPage : public CDialog {
    Q_OBJECT
public:
    // The caption is the string-table text of captionId (empty for 0).
    CTabViewPage(unsigned templateId, unsigned captionId);
    // A page built from a template the caller keeps alive.
    CTabViewPage(const CDialogTemplate& pageTemplate, unsigned captionId);
    ~CTabViewPage() override;

    // Makes the page window inside its view when it has none; false when
    // that fails.
    virtual bool CreatePage();
    // Asked before another tab is shown; false keeps this page.
    virtual bool CanLeavePage();
    virtual void OnInitialUpdatePage();
    virtual void OnUpdatePage();
    virtual bool OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(QPainter* dc, CPrintInfo* info);
    virtual void OnEndPrinting(QPainter* dc, CPrintInfo* info);
    virtual void OnPrint(QPainter* dc, CPrintInfo* info);
    virtual void OnPrepareDC(QPainter* dc, CPrintInfo* info);
    // Every character that reaches the page window itself; list pages treat
    // Backspace (8) and '.' (46, also what Delete gives) as Delete.
    virtual void OnPageChar(unsigned ch, unsigned repeat, unsigned flags);

    // The document of the page's view.
    CDocument* GetDocument() const;
    CTabbedView* GetTabbedView() const { return m_pTabbedView; }

    unsigned m_nTemplateId;
    std::string m_strCaption;
    bool m_bPrintSupport = false;

protected:
    // The list pages' resize rule: the list grows with the page, keeping
    // its top and a bottom margin as deep as its top.
    void StretchListToPage(QWidget* list);
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A page never ends like a dialog: Enter and Escape belong to the view.
    void OnOK() override {}
    void OnCancel() override {}

private:
    friend class CTabbedView;
    CTabbedView* m_pTabbedView = nullptr;
};
