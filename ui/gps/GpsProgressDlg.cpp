/*
 * Drives the progress window of a prediction run. Open creates the dialog and disables the main
 * window, SetPos moves the bar, and Close undoes both; the destructor closes whatever is still
 * open. The position hook is shared by all instances.
 */
#include "ui/gps/GpsProgressDlg.h"

#include <QPointer>

#include "foundation/ErrLog.h"
#include "platform/qt/DialogTemplate.h"
#include "ui/ProgressCancelDialog.h"

namespace {

constexpr const char* kSrc = "GPSPROG";
CGpsProgressDlg::PosHook g_hook = nullptr;

const CDialogTemplate kTemplate{
    CGpsProgressDlg::IDD,
    "GPS Availability Prediction",
    DlgCaption | DlgModalFrame,
    "MS Sans Serif",
    8,
    186,
    78,
    {
        {ControlKind::CText, -1, "Running Prediction...", 10, 8, 166, 10},
        {ControlKind::Progress, CProgressCancelDialog::IDC_PROGRESS, "", 10, 22, 166, 14},
        {ControlKind::CText, -1, "Standby or Press Esc to Stop", 10, 40, 166, 10},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 68, 56, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

}  // namespace

CGpsProgressDlg::CGpsProgressDlg(QWidget* mainWindow) : m_pMainWindow(mainWindow) {}

CGpsProgressDlg::~CGpsProgressDlg()
{
    // Without this, a run that ends early would leave the main window disabled.
    if (m_pDialog)
        Close();
}

void CGpsProgressDlg::Open(unsigned size, int* stopFlag)
{
    // One object shows one dialog at a time; Close must come before the next Open.
    MDN_ASSERT(kSrc, !m_pDialog);
    m_pDialog = std::make_unique<CProgressCancelDialog>(IDD, stopFlag, size, m_pMainWindow);
    m_pDialog->show();
    if (m_pMainWindow)
        m_pMainWindow->setEnabled(false);
    // The dialog stays usable inside the disabled main window.
    m_pDialog->setEnabled(true);
}

void CGpsProgressDlg::SetPos(unsigned position)
{
    if (m_pDialog)
        m_pDialog->SetPos(position);
    // The hook runs after the bar has moved, and also when no dialog is open.
    if (g_hook)
        g_hook(*this, position);
}

void CGpsProgressDlg::SetPosHook(PosHook hook)
{
    g_hook = hook;
}

void CGpsProgressDlg::Close()
{
    if (m_pMainWindow)
        m_pMainWindow->setEnabled(true);
    // A second Close finds no dialog and merely enables the main window again.
    if (m_pDialog) {
        m_pDialog->DestroyWindow();
        m_pDialog.reset();
    }
}
