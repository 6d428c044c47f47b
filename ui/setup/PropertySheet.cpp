#include "ui/setup/PropertySheet.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizardPage>

#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

CPropertyPage::CPropertyPage(unsigned templateId, QWidget* parent) : CDialog(templateId, parent) {}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape belong to the sheet's buttons, not to the page.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->ignore();
            return;
        default:
            CDialog::keyPressEvent(event);
    }
}

bool CPropertyPage::OnSetActive()
{
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return true;
}

bool CPropertyPage::OnWizardNext()
{
    return true;
}

bool CPropertyPage::OnWizardFinish()
{
    return true;
}

CPropertySheet::CPropertySheet(const std::string& title, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(FromUtf8(title));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::HaveNextButtonOnLastPage, true);
    setOption(QWizard::NoDefaultButton, false);
    // The default button stays Next, or Finish on the last page; Enter on a
    // button with the focus presses that button (keyPressEvent).
    for (const WizardButton which : {BackButton, NextButton, FinishButton, CancelButton})
        if (auto* push = qobject_cast<QPushButton*>(button(which)))
            push->setAutoDefault(false);
    connect(this, &QWizard::currentIdChanged, this, &CPropertySheet::OnPageChanged);
}

CPropertySheet::~CPropertySheet()
{
    // The pages belong to the caller: take them out before the wizard's
    // own page widgets go.
    for (CPropertyPage* page : m_pages)
        if (page->parentWidget())
            page->setParent(nullptr);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    auto* host = new QWizardPage(this);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    page->m_pSheet = this;
    page->setParent(host, Qt::Widget);
    page->Create();
    // The wizard sizes itself to its pages: a page is at least its template's size.
    page->setMinimumSize(page->size());
    host->setMinimumSize(page->size());
    page->show();
    layout->addWidget(page);
    addPage(host);
    m_pages.push_back(page);
}

void CPropertySheet::SetWizardButtons(unsigned flags)
{
    QList<QWizard::WizardButton> buttons{QWizard::Stretch};
    if (flags & PSWIZB_BACK)
        buttons << QWizard::BackButton;
    if (flags & PSWIZB_NEXT)
        buttons << QWizard::NextButton;
    if (flags & PSWIZB_FINISH)
        buttons << QWizard::FinishButton;
    buttons << QWizard::CancelButton;
    setButtonLayout(buttons);
}

void CPropertySheet::SetTitle(const std::string& title)
{
    setWindowTitle(FromUtf8(title));
}

int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? int{ID_WIZFINISH} : int{IDCANCEL};
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    const int index = static_cast<int>(pageIds().indexOf(currentId()));
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CPropertySheet::PressButton(QWizard::WizardButton which)
{
    if (QAbstractButton* b = button(which))
        b->click();
}

bool CPropertySheet::validateCurrentPage()
{
    CPropertyPage* page = GetActivePage();
    if (!page)
        return true;
    if (m_bFinishing) {
        if (!page->OnKillActive() || !page->OnWizardFinish())
            return false;
        m_nShown = -1;  // left through Finish
        return true;
    }
    return page->OnWizardNext();
}

void CPropertySheet::OnPageChanged(int id)
{
    const int index = static_cast<int>(pageIds().indexOf(id));
    if (m_nShown >= 0 && m_nShown < GetPageCount() && m_nShown != index)
        m_pages[static_cast<std::size_t>(m_nShown)]->OnKillActive();
    m_nShown = index;
    if (index >= 0 && index < GetPageCount()) {
        m_pages[static_cast<std::size_t>(index)]->OnSetActive();
        FocusIntoPage(*m_pages[static_cast<std::size_t>(index)]);
    }
}

void CPropertySheet::FocusIntoPage(CPropertyPage& page)
{
    const auto usable = [&page](const QWidget* w) {
        return w && page.isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(&page) &&
               (w->focusPolicy() & Qt::TabFocus);
    };
    // The control of the page that has the focus, else its first control
    // that takes it (of a radio group the checked button); none: Next, or
    // else Finish.
    QWidget* to = usable(focusWidget()) ? focusWidget() : nullptr;
    for (QWidget* w = page.nextInFocusChain(); w && w != &page && !to; w = w->nextInFocusChain())
        if (usable(w))
            to = w;
    if (QWidget* checked = GroupFocus(to); usable(checked))
        to = checked;
    if (!to)
        for (const WizardButton which : {NextButton, FinishButton})
            if (QAbstractButton* b = button(which); b && !b->isHidden() && b->isEnabled()) {
                to = b;
                break;
            }
    if (to)
        SetKeyboardFocus(to);
}

void CPropertySheet::done(int result)
{
    // Finish validates the page through done(Accepted); Next does not come here.
    m_bFinishing = result == QDialog::Accepted;
    QWizard::done(result);
    m_bFinishing = false;
}

void CPropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (CDialog::PressFocusedButton(*this, *event))
        return;
    QWizard::keyPressEvent(event);
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    // A dialog window frames its focus from the start.
    ShowFocusFrame(this);
    // Room for the largest page and the buttons.
    resize(size().expandedTo(sizeHint()));
}
