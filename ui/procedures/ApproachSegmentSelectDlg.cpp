/*
 * Prompts for one identifier and keeps it for the caller to read after OK. Static setup registers
 * the template under IDD before a constructor passes that id to CProcDialog. OnInitDialog limits
 * what can be typed, and OnOK stores the text or keeps the dialog open.
 */
#include "ui/procedures/ApproachSegmentSelectDlg.h"

#include "platform/core/MessageBox.h"

namespace {
const CDialogTemplate kTemplate{
    CApproachSegmentSelectDlg::IDD,
    "Approach Transition Identifier",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    133,
    47,
    {
        {ControlKind::LText, -1, "Enter the Identifier:", 7, 9, 68, 8},
        {ControlKind::Edit, CApproachSegmentSelectDlg::IDC_IDENT, "", 78, 7, 46, 12},
        {ControlKind::DefPushButton, IDOK, "OK", 15, 27, 48, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 70, 27, 48, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CApproachSegmentSelectDlg::CApproachSegmentSelectDlg(QWidget* parent) : CProcDialog(IDD, parent) {}

bool CApproachSegmentSelectDlg::OnInitDialog()
{
    FilterEdit(IDC_IDENT, kLettersDigits, 5);
    return CProcDialog::OnInitDialog();
}

void CApproachSegmentSelectDlg::OnOK()
{
    const std::string text = GetDlgItemText(IDC_IDENT);
    if (text.empty()) {
        MdnMessageBox("Please enter an Approach Transition ID.");
        FocusItem(IDC_IDENT);
        return;
    }
    // The cut repeats the five-character limit of the entry filter, so m_ident can't be longer.
    m_ident = text.substr(0, 5);
    EndDialog(IDOK);
}
