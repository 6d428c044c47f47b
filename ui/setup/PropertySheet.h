#pragma once

#include <QWizard>
#include <vector>

#include "platform/qt/Dialog.h"

class CPropertySheet;

// Buttons a wizard page asks for (SetWizardButtons).
enum : unsigned {
    PSWIZB_BACK = 0x1,
    PSWIZB_NEXT = 0x2,
    PSWIZB_FINISH = 0x4,
};
// What a finished wizard returns from DoModal.
enum : int { ID_WIZFINISH = 12325 };

// A page of a wizard, built from its dialog template as a child of the
// sheet. The sheet calls OnSetActive each time the page is shown,
// OnKillActive when another page is shown, and OnWizardNext or
// OnWizardFinish when the user moves on (false keeps the page).
class CPropertyPage : public CDialog {
    Q_OBJECT
public:
    explicit CPropertyPage(unsigned templateId, QWidget* parent = nullptr);

    virtual bool OnSetActive();
    virtual bool OnKillActive();
    virtual bool OnWizardNext();
    virtual bool OnWizardFinish();

    CPropertySheet* GetSheet() const { return m_pSheet; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
};

// A wizard over property pages (not owned): Back, Next, Finish and Cancel
// as each page asks for them.
class CPropertySheet : public QWizard {
    Q_OBJECT
public:
    explicit CPropertySheet(const std::string& title, QWidget* parent = nullptr);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    // Shows exactly the buttons of the flags, and Cancel.
    void SetWizardButtons(unsigned flags);
    void SetTitle(const std::string& title);
    // ID_WIZFINISH or IDCANCEL.
    int DoModal();

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }
    CPropertyPage* GetActivePage() const;
    // Pressed by code as a user would.
    void PressButton(QWizard::WizardButton button);

    bool validateCurrentPage() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnPageChanged(int id);
    // After a page change the focus is on a control of the page that takes
    // it, never left on a button of the sheet, where Enter would press that
    // button: the page's first such control, or else Next or Finish.
    void FocusIntoPage(CPropertyPage& page);

    std::vector<CPropertyPage*> m_pages;
    int m_nShown = -1;
    bool m_bFinishing = false;
};
