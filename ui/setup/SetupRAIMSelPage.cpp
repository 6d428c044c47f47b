/*
 * Offers a group of radio buttons for the GPS receiver type and keeps the choice in the settings
 * object. The table kRadios ties a radio to the stored type value and to the system types it is
 * offered for; showing, checking and reading back all walk this table. OnSetActive reads both
 * types from the settings and lays out the radios, and OnKillActive writes the checked one back
 * and hides the choices again. OnWizardFinish calls LoadSave(1) on the settings and relies on the
 * type already put there.
 */
#include "ui/setup/SetupRAIMSelPage.h"

#include <QAbstractButton>

#include "settings/UserCfg.h"

namespace {
constexpr unsigned kProductBitmap = 134;

const CDialogTemplate kReceiverTemplate{
    CSetupRAIMSelPage::IDD,
    "MDN Select GPS Receiver Type",
    DlgChild,
    "MS Sans Serif",
    8,
    270,
    228,
    {
        {ControlKind::Bitmap, CSetupRAIMSelPage::IDC_BITMAP, "", 7, 7, 0, 0, 0, kProductBitmap},
        {ControlKind::LText, CSetupRAIMSelPage::IDC_NOTE,
         "The proper GPS receiver type must be selected to provide the most accurate RAIM prediction for the "
         "installed system.",
         95, 8, 168, 34},
        {ControlKind::LText, -1, "Please choose the applicable GPS receiver type.", 95, 44, 168, 10},
        {ControlKind::GroupBox, CSetupRAIMSelPage::IDC_GROUP, "Receiver Type:", 95, 58, 168, 112},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_NR7, "  NR 7", 105, 70, 150, 12,
         CtlGroup | CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_NR7A, "  NR 7A", 105, 84, 150, 12, CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_GNSS10, "  GNSS QDL 10.X", 105, 98, 150, 12,
         CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_GNSS11, "  GNSS QDL 11.X", 105, 112, 150, 12,
         CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_GNSS30, "  GNSS QDL 30.X", 105, 126, 150, 12,
         CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_WAAS10, "  WAAS QDL 10.X", 105, 140, 150, 12,
         CtlHidden},
        {ControlKind::RadioButton, CSetupRAIMSelPage::IDC_NONE, "  None", 105, 154, 150, 12},
        {ControlKind::LText, -1, "Select None if not using the RAIM prediction feature.", 95, 176, 168, 18},
        {ControlKind::LText, -1,
         "Not sure which receiver is installed? The aircraft's equipment list or your avionics shop can tell "
         "you.",
         95, 198, 168, 26},
    },
};
const CDialogTemplateRegistration kRegistration(kReceiverTemplate);

// One radio: its control id, the value passed to SetGpsType, and the first and last system type it
// is offered for, both included. The GNSS 30.X row (8, 2, 3) appears for system types 2 and 3 but
// not for 1 or 4.
struct ReceiverRadio {
    int id;
    int type;
    int firstSystem;
    int lastSystem;
};
// In the page's order; "None" is offered always.
constexpr ReceiverRadio kRadios[] = {
    {CSetupRAIMSelPage::IDC_NR7, 5, 0, 3},     {CSetupRAIMSelPage::IDC_NR7A, 9, 0, 3},
    {CSetupRAIMSelPage::IDC_GNSS10, 6, 0, 3},  {CSetupRAIMSelPage::IDC_GNSS11, 7, 0, 3},
    {CSetupRAIMSelPage::IDC_GNSS30, 8, 2, 3},  {CSetupRAIMSelPage::IDC_WAAS10, 11, 4, 4},
    {CSetupRAIMSelPage::IDC_NONE, 0, 0, 1000},
};
}  // namespace

CSetupRAIMSelPage::CSetupRAIMSelPage(CUserCfg* cfg, QWidget* parent)
    : CPropertyPage(IDD, parent), m_pUserCfg(cfg), m_nReceiverType(cfg ? cfg->GetGpsType() : 0)
{
}

// Type 0 is accepted before the range is looked at, so "None" is offered for any system type.
// System type 5 lies outside the other ranges and leaves "None" alone. An id that is not in the
// table gives false.
bool CSetupRAIMSelPage::IsOffered(int radio, int systemType)
{
    for (const ReceiverRadio& r : kRadios)
        if (r.id == radio)
            return r.type == 0 || (systemType >= r.firstSystem && systemType <= r.lastSystem);
    return false;
}

bool CSetupRAIMSelPage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Both values are read at each activation, so a change made in the settings since the last
    // visit decides the layout and the check mark.
    m_nReceiverType = m_pUserCfg ? m_pUserCfg->GetGpsType() : 0;
    const int systemType = m_pUserCfg ? m_pUserCfg->m_nProgramMode : 0;

    // The offered radios one below another from the group's top.
    QWidget* group = GetDlgItem(IDC_GROUP);
    const int radioHeight = GetDlgItem(IDC_NONE)->height();
    int y = group->y() + 20;
    int shown = 0;
    // Stays "None" when the stored type has no offered radio, for example type 8 under system type
    // 1.
    int checked = IDC_NONE;
    for (const ReceiverRadio& r : kRadios) {
        QWidget* radio = GetDlgItem(r.id);
        const bool offered = IsOffered(r.id, systemType);
        radio->setVisible(offered);
        if (!offered)
            continue;
        // Moving only the offered radios closes the gaps left by hidden ones: for system type 4,
        // WAAS takes the first place and "None" the second.
        radio->move(radio->x(), y);
        y += radioHeight;
        ++shown;
        if (r.type == m_nReceiverType && r.type != 0)
            checked = r.id;
    }
    // The 30 is the 20 above the first radio plus 10 below the last; two radios 24 high give 78.
    group->resize(group->width(), shown * radioHeight + 30);
    CheckDlgButton(checked, 1);
    return CPropertyPage::OnSetActive();
}

bool CSetupRAIMSelPage::OnKillActive()
{
    // The first offered radio that is checked; a hidden choice counts as none.
    m_nReceiverType = 0;
    for (const ReceiverRadio& r : kRadios) {
        // isVisibleTo asks whether the radio itself is shown within the page, so the answer holds
        // even when the page or its sheet is not on screen.
        if (GetDlgItem(r.id)->isVisibleTo(this) && IsDlgButtonChecked(r.id)) {
            m_nReceiverType = r.type;
            break;
        }
    }
    if (m_pUserCfg)
        m_pUserCfg->SetGpsType(m_nReceiverType);
    // Has to follow the search above, which depends on the radios still being shown. OnSetActive
    // brings back the ones that apply.
    for (const ReceiverRadio& r : kRadios)
        if (r.type != 0)
            GetDlgItem(r.id)->setVisible(false);
    return CPropertyPage::OnKillActive();
}

bool CSetupRAIMSelPage::OnWizardFinish()
{
    if (m_pUserCfg)
        m_pUserCfg->LoadSave(1);
    return CPropertyPage::OnWizardFinish();
}
