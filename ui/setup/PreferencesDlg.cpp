/*
 * Fills the dialog from a CUserCfg and, on OK, writes the controls back and saves. One table,
 * kBoxes, ties check boxes to int settings, so OnInitDialog and OnOK walk the same rows; the
 * lockout pair and the receiver list are handled apart because a choice there affects other
 * controls. OnInitDialog fills m_receiverCodes in step with the combo, since SelectedReceiver
 * turns a list position back into a receiver code through it. While the dialog is open, OnCommand
 * reacts to clicks and list changes by enabling, clearing or showing the boxes that depend on
 * them.
 */
#include "ui/setup/PreferencesDlg.h"

#include <QComboBox>

#include "foundation/ErrLog.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"

namespace {
constexpr const char* kSrc = "PreferencesDlg";

enum : unsigned {
    IDS_NR7 = 2234,
    IDS_NR7A = 2248,
    IDS_GNSS10 = 2243,
    IDS_GNSS11 = 2247,
    IDS_GNSS30 = 2250,
    IDS_WAAS10 = 2249,
};
const CStringTableBlock kStrings{
    {IDS_NR7, "KRVC NR-7"},
    {IDS_NR7A, "KRVC NR-7A"},
    {IDS_GNSS10, "KRVC GNSS QDL 10.X"},
    {IDS_GNSS11, "KRVC GNSS QDL 11.X"},
    {IDS_GNSS30, "KRVC GNSS QDL 30.X"},
    {IDS_WAAS10, "KRVC WAAS QDL 10.X"},
};

const CDialogTemplate kPreferencesTemplate{
    CPreferencesDlg::IDD,
    "Preferences",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    // Wider than the classic 257 units: the desktop's fonts need the room.
    290,
    146,
    {
        {ControlKind::GroupBox, -1, "Startup Options", 7, 4, 135, 66},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_LOAD_ALMANAC, "Load Almanac Data at Startup", 13, 16,
         127, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_LOAD_NAV, "Load Nav Database at Startup", 13, 29, 127,
         10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_LOAD_PILOT, "Load Pilot Data at Startup", 13, 42, 127,
         10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_LOAD_COMPANY, "Load Company Data at Startup", 13, 55,
         127, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_FUEL_LBS, "Display Fuel in Lbs", 13, 76, 130, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_SHOW_HOLDS, "Show Hold Legs", 13, 89, 130, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_AUTO_EXPAND, "Automatically Expand Route Legs", 13, 102,
         132, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_MAGNETIC, "Display Magnetic Bearings", 13, 115, 130, 10},
        {ControlKind::GroupBox, -1, "GPS Receiver Type:", 148, 4, 135, 46},
        {ControlKind::ComboBox, CPreferencesDlg::IDC_RECEIVER, "", 154, 16, 123, 60},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_SA_OFF, "Selective Availability (SA) OFF", 154, 34, 127,
         10},
        {ControlKind::GroupBox, -1, "Feature Lockout", 148, 54, 135, 40},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_DISABLE_PILOT, "Disable Pilot Data", 154, 66, 120, 10},
        {ControlKind::CheckBox, CPreferencesDlg::IDC_DISABLE_COMPANY, "Disable Company Data", 154, 79, 120,
         10},
        {ControlKind::DefPushButton, IDOK, "OK", 154, 125, 58, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 222, 125, 58, 14},
        {ControlKind::PushButton, CPreferencesDlg::IDC_HELP, "&Help", 154, 106, 58, 14, CtlHidden},
    },
};
// Constructed during static initialisation. The dialog's constructor hands CDialog only the IDD,
// so the template has to be found by that number.
const CDialogTemplateRegistration kRegistration(kPreferencesTemplate);

// The check boxes that mirror one setting each.
struct BoxSetting {
    int id;
    int CUserCfg::*member;
};
// One row is enough to have a setting both loaded and stored. The member must be an int of
// CUserCfg.
constexpr BoxSetting kBoxes[] = {
    {CPreferencesDlg::IDC_LOAD_ALMANAC, &CUserCfg::m_bLoadAlmanac},
    {CPreferencesDlg::IDC_LOAD_NAV, &CUserCfg::m_bLoadNav},
    {CPreferencesDlg::IDC_LOAD_PILOT, &CUserCfg::m_bLoadPilot},
    {CPreferencesDlg::IDC_LOAD_COMPANY, &CUserCfg::m_bLoadCompany},
    {CPreferencesDlg::IDC_FUEL_LBS, &CUserCfg::m_bFuelInLbs},
    {CPreferencesDlg::IDC_SHOW_HOLDS, &CUserCfg::m_bShowHoldLegs},
    {CPreferencesDlg::IDC_AUTO_EXPAND, &CUserCfg::m_bAutoExpand},
    {CPreferencesDlg::IDC_SA_OFF, &CUserCfg::m_bSelectiveAvailability},
    {CPreferencesDlg::IDC_MAGNETIC, &CUserCfg::m_bMagnetic},
};

// Takes a receiver code, not a list position: 7, 8 and 9 are the GNSS 11.X, GNSS 30.X and NR-7A
// entries of ReceiversOf. Codes 5, 6, 11 and 0 (None) hide the box.
bool ShowsSaBox(int receiverType)
{
    return receiverType == 7 || receiverType == 8 || receiverType == 9;
}
}  // namespace

// The pointer is kept but not owned, so cfg must outlive the dialog. With null, OnInitDialog stops
// after the basic set-up and OnOK just closes.
CPreferencesDlg::CPreferencesDlg(CUserCfg* cfg, QWidget* parent) : CDialog(IDD, parent), m_pUserCfg(cfg) {}

// Types 0 and 1 get four receivers and None, types 2 and 3 also GNSS 30.X, type 4 WAAS and None,
// other values None alone. None must stay last, because OnInitDialog falls back to the final
// entry.
std::vector<std::pair<std::string, int>> CPreferencesDlg::ReceiversOf(int systemType)
{
    std::vector<std::pair<std::string, int>> out;
    if (systemType >= 0 && systemType <= 3) {
        out = {{LoadString(IDS_NR7), 5},
               {LoadString(IDS_NR7A), 9},
               {LoadString(IDS_GNSS10), 6},
               {LoadString(IDS_GNSS11), 7}};
        if (systemType >= 2)
            out.push_back({LoadString(IDS_GNSS30), 8});
    } else if (systemType == 4) {
        out = {{LoadString(IDS_WAAS10), 11}};
    }
    out.push_back({"None", 0});
    return out;
}

bool CPreferencesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // Hidden before the null check, so that without settings the box stays out of sight.
    GetDlgItem(IDC_SA_OFF)->setVisible(false);
    if (!m_pUserCfg)
        return true;
    const CUserCfg& cfg = *m_pUserCfg;
    for (const BoxSetting& box : kBoxes)
        CheckDlgButton(box.id, cfg.*box.member ? 1 : 0);

    // 1 locks out pilot data, 2 company data, and 3 greys both sides together with the two lockout
    // boxes. The value is kept because at 3 neither lockout box is checked, so OnOK could not work
    // it out from them.
    m_nLockout = cfg.m_nDisableData;
    CheckDlgButton(IDC_DISABLE_COMPANY, m_nLockout == 2);
    CheckDlgButton(IDC_DISABLE_PILOT, m_nLockout == 1);
    if (m_nLockout == 2)
        GetDlgItem(IDC_LOAD_COMPANY)->setEnabled(false);
    if (m_nLockout == 1)
        GetDlgItem(IDC_LOAD_PILOT)->setEnabled(false);
    if (m_nLockout == 3)
        for (int id : {IDC_LOAD_COMPANY, IDC_LOAD_PILOT, IDC_DISABLE_PILOT, IDC_DISABLE_COMPANY,
                       IDC_SHOW_HOLDS, IDC_LOAD_NAV})
            GetDlgItem(id)->setEnabled(false);

    auto* combo = GetDlgItemAs<QComboBox>(IDC_RECEIVER);
    // Filling the list changes its current index; blocking the signals keeps OnReceiverChanged
    // from running on half-filled codes.
    const QSignalBlocker quiet(combo);
    m_receiverCodes.clear();
    int selected = -1;
    for (const auto& [name, code] : ReceiversOf(cfg.m_nProgramMode)) {
        combo->addItem(FromUtf8(name));
        // Noted before the push, so it equals the index this code is about to get: for system type
        // 2 and a stored code 7 it becomes 3.
        if (code == cfg.GetGpsType() && selected < 0)
            selected = static_cast<int>(m_receiverCodes.size());
        m_receiverCodes.push_back(code);
    }
    // A receiver the system type does not offer shows as "None".
    combo->setCurrentIndex(selected >= 0 ? selected : combo->count() - 1);
    GetDlgItem(IDC_SA_OFF)->setVisible(ShowsSaBox(cfg.GetGpsType()));
    return true;
}

int CPreferencesDlg::SelectedReceiver() const
{
    // A combo without a selection gives -1, and without settings m_receiverCodes is empty; both
    // count as 0, None.
    const int index = GetDlgItemAs<QComboBox>(IDC_RECEIVER)->currentIndex();
    return index >= 0 && index < static_cast<int>(m_receiverCodes.size())
               ? m_receiverCodes[static_cast<std::size_t>(index)]
               : 0;
}

bool CPreferencesDlg::OnCommand(int id, int code)
{
    switch (id) {
        case IDC_DISABLE_COMPANY:
            if (code == BN_CLICKED)
                OnDisableCompany();
            return true;
        case IDC_DISABLE_PILOT:
            if (code == BN_CLICKED)
                OnDisablePilot();
            return true;
        case IDC_SA_OFF:
            if (code == BN_CLICKED && m_pUserCfg)
                m_pUserCfg->m_bSelectiveAvailability = IsDlgButtonChecked(IDC_SA_OFF);
            return true;
        case IDC_RECEIVER:
            if (code == CBN_SELCHANGE)
                OnReceiverChanged();
            return true;
        default:
            return CDialog::OnCommand(id, code);
    }
}

// The two lockouts exclude each other, so the pilot lockout is cleared and its load box freed.
// Locking company data out also unchecks its load box; lifting the lockout enables that box again
// but leaves it unchecked.
void CPreferencesDlg::OnDisableCompany()
{
    CheckDlgButton(IDC_DISABLE_PILOT, 0);
    const bool companyOff = IsDlgButtonChecked(IDC_DISABLE_COMPANY);
    GetDlgItem(IDC_LOAD_COMPANY)->setEnabled(!companyOff);
    if (companyOff)
        CheckDlgButton(IDC_LOAD_COMPANY, 0);
    GetDlgItem(IDC_LOAD_PILOT)->setEnabled(true);
}

// The mirror image of OnDisableCompany; a change to one belongs in the other.
void CPreferencesDlg::OnDisablePilot()
{
    CheckDlgButton(IDC_DISABLE_COMPANY, 0);
    const bool pilotOff = IsDlgButtonChecked(IDC_DISABLE_PILOT);
    GetDlgItem(IDC_LOAD_PILOT)->setEnabled(!pilotOff);
    if (pilotOff)
        CheckDlgButton(IDC_LOAD_PILOT, 0);
    GetDlgItem(IDC_LOAD_COMPANY)->setEnabled(true);
}

void CPreferencesDlg::OnReceiverChanged()
{
    const int type = SelectedReceiver();
    GetDlgItem(IDC_SA_OFF)->setVisible(ShowsSaBox(type));
    // Code 0 is None, which greys and clears the almanac option. Picking a receiver again enables
    // the box without restoring its check.
    GetDlgItem(IDC_LOAD_ALMANAC)->setEnabled(type != 0);
    if (type == 0)
        CheckDlgButton(IDC_LOAD_ALMANAC, 0);
}

void CPreferencesDlg::OnOK()
{
    if (m_pUserCfg) {
        CUserCfg& cfg = *m_pUserCfg;
        // Greyed and hidden boxes are read too, so a load option cleared by a lockout is stored as
        // off.
        for (const BoxSetting& box : kBoxes)
            cfg.*box.member = IsDlgButtonChecked(box.id);
        cfg.m_nListNumber = 99;
        // At lockout 3 both boxes are unchecked and would give 0, so the stored 3 is left alone.
        if (m_nLockout != 3)
            cfg.m_nDisableData = IsDlgButtonChecked(IDC_DISABLE_PILOT)     ? 1
                                 : IsDlgButtonChecked(IDC_DISABLE_COMPANY) ? 2
                                                                           : 0;
        cfg.SetGpsType(SelectedReceiver());
        // A failed save is only logged: the dialog still closes, and the new values stay in the
        // object.
        if (!cfg.LoadSave(1))
            MDN_LOG(kSrc, "Preferences not saved", 1);
    }
    CDialog::OnOK();
}
