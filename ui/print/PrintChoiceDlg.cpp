/*
 * Lets the user pick one of three reports by radio button and keeps the pick in m_nChoice. The
 * caller sets that field before DoModal, OnInitDialog turns it into a checked button, and
 * OnCommand updates it at each click. As clicks change the field before the dialog is confirmed,
 * the caller should use it only after IDOK.
 */
#include "ui/print/PrintChoiceDlg.h"

#include "settings/FlightPlanInfo.h"

namespace {
const CDialogTemplate kTemplate{
    CPrintChoiceDlg::IDD,
    "Print",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    147,
    83,
    {
        {ControlKind::GroupBox, -1, "Report Type", 5, 5, 80, 73},
        {ControlKind::RadioButton, CPrintChoiceDlg::IDC_FAA, "FAA Flight Plan", 10, 18, 70, 14, CtlGroup},
        {ControlKind::RadioButton, CPrintChoiceDlg::IDC_PILOT_LOG, "Pilot Log", 10, 37, 70, 14},
        {ControlKind::RadioButton, CPrintChoiceDlg::IDC_ICAO, "ICAO Flight Plan", 10, 56, 70, 14},
        {ControlKind::DefPushButton, IDOK, "OK", 92, 15, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 92, 36, 50, 14},
        {ControlKind::PushButton, CPrintChoiceDlg::IDC_HELP, "&Help", 92, 57, 50, 14, CtlHidden},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CPrintChoiceDlg::CPrintChoiceDlg(QWidget* parent) : CDialog(IDD, parent) {}

bool CPrintChoiceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_nChoice == CFlightPlanInfo::kPilotLog) {
        CheckDlgButton(IDC_PILOT_LOG, 1);
    } else if (m_nChoice == CFlightPlanInfo::kIcaoPlan) {
        CheckDlgButton(IDC_ICAO, 1);
    } else {
        // A value that is neither pilot log nor ICAO ends up here. The field is rewritten too, so
        // that OK without a click returns the report whose button is shown.
        CheckDlgButton(IDC_FAA, 1);
        m_nChoice = CFlightPlanInfo::kFaaPlan;
    }
    CenterWindow();
    return true;
}

bool CPrintChoiceDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_FAA:
                m_nChoice = CFlightPlanInfo::kFaaPlan;
                return true;
            case IDC_PILOT_LOG:
                m_nChoice = CFlightPlanInfo::kPilotLog;
                return true;
            case IDC_ICAO:
                m_nChoice = CFlightPlanInfo::kIcaoPlan;
                return true;
            // The help button is hidden in the template; its click counts as handled and leaves
            // the choice alone.
            case IDC_HELP:
                return true;
            default:
                break;
        }
    }
    return CDialog::OnCommand(id, code);
}
