/*
 * Lets the user pick one of five system types by radio button and passes the choice to the
 * settings. OnSetActive checks the radio of the stored type; a click on a radio, or leaving the
 * page, runs TakeSelection, which hands the type to SetProgramMode. The sheet calls OnKillActive
 * on the old page before OnSetActive on the new one, so the choice is handed over before the next
 * page reads the settings.
 */
#include "ui/setup/SetupIntroPage.h"

#include "platform/core/AppState.h"
#include "settings/UserCfg.h"

namespace {
constexpr unsigned kProductBitmap = 134;

const CDialogTemplate kIntroTemplate{
    CSetupIntroPage::IDD,
    "MDN Select FMS Software Version",
    DlgChild,
    "MS Sans Serif",
    8,
    270,
    200,
    {
        {ControlKind::Bitmap, CSetupIntroPage::IDC_BITMAP, "", 7, 7, 0, 0, 0, kProductBitmap},
        {ControlKind::CText, CSetupIntroPage::IDC_WELCOME, "Welcome to the MDN Nav Database setup wizard.",
         95, 10, 168, 18},
        {ControlKind::LText, CSetupIntroPage::IDC_INTRO,
         "The MDN setup wizard allows you to choose the FMS software version and Nav Database source.", 95,
         34, 168, 26},
        {ControlKind::LText, -1, "Please choose the applicable FMS software version.", 95, 66, 168, 18},
        {ControlKind::GroupBox, -1, "System Type:", 95, 88, 168, 96},
        {ControlKind::RadioButton, CSetupIntroPage::IDC_TYPE4, "  QDL  610/710, 611/711", 105, 102, 150, 12,
         CtlGroup},
        {ControlKind::RadioButton, CSetupIntroPage::IDC_TYPE3, "  QDL  412/512, 413/513", 105, 118, 150, 12},
        {ControlKind::RadioButton, CSetupIntroPage::IDC_TYPE2, "  QDL  411/511", 105, 134, 150, 12},
        {ControlKind::RadioButton, CSetupIntroPage::IDC_TYPE1, "  QDL  214/314", 105, 150, 150, 12},
        {ControlKind::RadioButton, CSetupIntroPage::IDC_TYPE0, "  QDL  211/311-213/313", 105, 166, 150, 12},
    },
};
const CDialogTemplateRegistration kRegistration(kIntroTemplate);

// Indexed by system type, so it runs from 0 up although the template lists the radios from 4 down.
constexpr int kRadios[5] = {CSetupIntroPage::IDC_TYPE0, CSetupIntroPage::IDC_TYPE1,
                            CSetupIntroPage::IDC_TYPE2, CSetupIntroPage::IDC_TYPE3,
                            CSetupIntroPage::IDC_TYPE4};
}  // namespace

// The application's type is only a start value; OnSetActive replaces it when there are settings.
CSetupIntroPage::CSetupIntroPage(CUserCfg* cfg, QWidget* parent)
    : CPropertyPage(IDD, parent), m_nSystemType(GetAppState().GetSystemType()), m_pUserCfg(cfg)
{
}

int CSetupIntroPage::RadioOf(int systemType)
{
    // 0 is no control here, so OnSetActive can use it as "check nothing".
    return systemType >= 0 && systemType <= 4 ? kRadios[systemType] : 0;
}

bool CSetupIntroPage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    if (m_pUserCfg) {
        m_nSystemType = m_pUserCfg->m_nProgramMode;
        // A stored 7 becomes 3 and checks IDC_TYPE3; a negative value stays and checks no radio.
        if (m_nSystemType > 4)
            m_nSystemType = 3;
    }
    if (const int radio = RadioOf(m_nSystemType))
        CheckDlgButton(radio, 1);
    return CPropertyPage::OnSetActive();
}

bool CSetupIntroPage::OnKillActive()
{
    TakeSelection();
    return CPropertyPage::OnKillActive();
}

bool CSetupIntroPage::OnCommand(int id, int code)
{
    for (int type = 0; type <= 4; ++type)
        if (id == kRadios[type] && code == BN_CLICKED) {
            TakeSelection();
            return true;
        }
    return CPropertyPage::OnCommand(id, code);
}

// With no radio checked the type held so far is kept and handed on again.
void CSetupIntroPage::TakeSelection()
{
    for (int type = 0; type <= 4; ++type)
        if (IsDlgButtonChecked(kRadios[type]))
            m_nSystemType = type;
    if (m_pUserCfg)
        m_pUserCfg->SetProgramMode(m_nSystemType);
}
