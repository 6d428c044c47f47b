/*
 * Edits the speed and the oceanic flag of one leg through public members. The caller fills them
 * before the dialog runs, OnInitDialog copies them into the controls, and OnOK writes speed and
 * flag back once the speed has passed its check. A refused entry leaves both members unchanged.
 */
#include "ui/gps/WptOptionDlg.h"

#include <QCheckBox>
#include <cstdlib>

#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"

namespace {

const CDialogTemplate kTemplate{
    CWptOptionDlg::IDD,
    "Leg Options",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    176,
    96,
    {
        {ControlKind::GroupBox, -1, "Leg", 7, 4, 162, 30},
        {ControlKind::CText, CWptOptionDlg::IDC_FROM, "", 14, 16, 64, 10},
        {ControlKind::CText, -1, "-", 80, 16, 16, 10},
        {ControlKind::CText, CWptOptionDlg::IDC_TO, "", 98, 16, 64, 10},
        {ControlKind::LText, -1, "Ground Speed:", 14, 44, 52, 10},
        {ControlKind::Edit, CWptOptionDlg::IDC_SPEED, "", 68, 42, 36, 13, CtlNumber},
        {ControlKind::LText, -1, "kts", 108, 44, 20, 10},
        {ControlKind::LText, CWptOptionDlg::IDC_OCEANIC, "   Oceanic / Remote ", 14, 60, 110, 12},
        {ControlKind::DefPushButton, IDOK, "&Apply", 34, 78, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 92, 78, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

}  // namespace

CWptOptionDlg::CWptOptionDlg(QWidget* parent) : CDialog(IDD, parent) {}

bool CWptOptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Takes the place of the template's label of the same text, which cannot be ticked.
    auto* check = new QCheckBox(QStringLiteral("   Oceanic / Remote "));
    SubclassDlgItem(IDC_OCEANIC, check);
    check->setChecked(m_bOceanic != 0);
    SetDlgItemText(IDC_FROM, m_strFrom);
    SetDlgItemText(IDC_TO, m_strTo);
    SetDlgItemText(IDC_SPEED, std::to_string(m_nSpeed));
    CenterWindow();
    return true;
}

void CWptOptionDlg::OnOK()
{
    const std::string text = GetDlgItemText(IDC_SPEED);
    char* end = nullptr;
    const long speed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "250" passes, while "250kt", an empty field and "99" are
    // refused. strtol caps an overflowing number at the limit of long, so the range test refuses
    // that as well.
    bool ok = !text.empty() && end && *end == '\0' && speed >= 100 && speed <= 999;
    if (!ok) {
        MdnMessageBox("Please enter an integer between 100 and 999.", MB_OK | MB_ICONWARNING);
        if (QWidget* edit = GetDlgItem(IDC_SPEED))
            SetKeyboardFocus(edit);
        // Returns without the base class's OnOK, so the dialog stays open for a correction.
        return;
    }
    if (auto* check = GetDlgItemAs<QCheckBox>(IDC_OCEANIC))
        m_bOceanic = check->isChecked() ? 1 : 0;
    m_nSpeed = static_cast<int>(speed);
    CDialog::OnOK();
}
