/*
 * Asks for consent before the files of a folder are erased, unless the user has turned the warning
 * off. DoModal looks at the flag in the settings before it opens a window, and OnOK sets that
 * flag, so a tick takes effect from the next DoModal on. The settings may be null; otherwise they
 * must stay alive while the dialog is in use, since it keeps just the pointer.
 */
#include "ui/DiskNotEmptyDialog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "settings/UserCfg.h"

namespace {
const CDialogTemplate kDiskNotEmptyTemplate{
    CDiskNotEmptyDialog::IDD,
    "Dialog",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Shell Dlg",
    8,
    320,
    71,
    {
        {ControlKind::Icon, CDiskNotEmptyDialog::IDC_ICON, "", 7, 7, 21, 20},
        {ControlKind::LText, CDiskNotEmptyDialog::IDC_TEXT,
         "This disk is not empty. Any files in the directory will be erased. Do you wish to proceed?", 36, 9,
         277, 20},
        {ControlKind::CheckBox, CDiskNotEmptyDialog::IDC_DONT_SHOW, "Don't show me this warning again.", 36,
         33, 160, 10},
        {ControlKind::DefPushButton, IDOK, "OK", 209, 50, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 263, 50, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kDiskNotEmptyTemplate);
}  // namespace

CDiskNotEmptyDialog::CDiskNotEmptyDialog(QWidget* parent, CUserCfg* cfg) : CDialog(IDD, parent), m_pCfg(cfg)
{
}

CDiskNotEmptyDialog::~CDiskNotEmptyDialog() = default;

int CDiskNotEmptyDialog::DoModal()
{
    // The caller gets the same answer as from the OK button and needs no case of its own for a
    // hidden warning.
    if (m_pCfg && m_pCfg->m_bDontShowDiskNotEmpty)
        return IDOK;
    return CDialog::DoModal();
}

bool CDiskNotEmptyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A warning box: titled with the program's name, as every message box.
    setWindowTitle(QApplication::applicationDisplayName());
    if (auto* icon = GetDlgItemAs<QLabel>(IDC_ICON))
        icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    CenterWindow();
    return true;
}

void CDiskNotEmptyDialog::OnOK()
{
    // The tick counts only together with OK; ticking the box and then cancelling leaves the
    // warning on.
    if (IsDlgButtonChecked(IDC_DONT_SHOW) && m_pCfg)
        m_pCfg->m_bDontShowDiskNotEmpty = 1;
    CDialog::OnOK();
}
