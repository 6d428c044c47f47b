/*
 * Asks which segment of a procedure a leg goes into and, for the enroute one, the transition's
 * name. The constructor's flags decide which radio buttons are enabled, and OnInitDialog
 * preselects one of these. From then on clicks and focus changes keep m_nSegment in step with the
 * buttons, and OK checks both before the dialog ends.
 */
#include "ui/procedures/PilotSidStarSegmentSelectDlg.h"

#include <QEvent>

#include "platform/core/MessageBox.h"

namespace {
using D = CPilotSidStarSegmentSelectDlg;
// The OK button has its own id instead of IDOK, so its click is checked in OnCommand, while the
// inherited OnOK only moves the focus on.
const CDialogTemplate kTemplate{
    D::IDD,
    "Select Segment",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    166,
    97,
    {
        {ControlKind::GroupBox, -1, "Insert Leg Into Segment", 7, 5, 152, 64},
        {ControlKind::RadioButton, D::IDC_RUNWAY, "Runway Transition", 15, 18, 90, 10, CtlGroup},
        {ControlKind::RadioButton, D::IDC_COMMON, "Common", 15, 33, 90, 10},
        {ControlKind::RadioButton, D::IDC_ENROUTE, "Enroute Transition", 15, 48, 80, 10},
        {ControlKind::Edit, D::IDC_NAME, "", 100, 47, 50, 12},
        {ControlKind::DefPushButton, D::IDC_OK, "OK", 29, 76, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 87, 76, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CPilotSidStarSegmentSelectDlg::CPilotSidStarSegmentSelectDlg(bool runway, bool common, bool enroute,
                                                             const std::string& name, QWidget* parent)
    : CProcDialog(IDD, parent), m_bRunway(runway), m_bCommon(common), m_bEnroute(enroute), m_name(name)
{
}

bool CPilotSidStarSegmentSelectDlg::OnInitDialog()
{
    EnableItem(IDC_RUNWAY, m_bRunway);
    EnableItem(IDC_COMMON, m_bCommon);
    EnableItem(IDC_ENROUTE, m_bEnroute);
    FilterEdit(IDC_NAME, kLettersDigits, 5);
    // A name passed in is shown but locked; only an empty one may be typed. Without an enroute
    // choice the entry is hidden.
    if (m_bEnroute) {
        SetDlgItemText(IDC_NAME, m_name);
        EnableItem(IDC_NAME, m_name.empty());
    } else {
        ShowItem(IDC_NAME, false);
    }
    // The first segment the leg may go into: Common, else the runway
    // transition, else the enroute one; none when all are disabled.
    if (m_bCommon) {
        m_nSegment = segCommon;
        CheckDlgButton(IDC_COMMON, 1);
    } else if (m_bRunway) {
        m_nSegment = segRunway;
        CheckDlgButton(IDC_RUNWAY, 1);
    } else if (m_bEnroute) {
        m_nSegment = segEnroute;
        CheckDlgButton(IDC_ENROUTE, 1);
    }
    WatchFocus({IDC_NAME});
    return CProcDialog::OnInitDialog();
}

bool CPilotSidStarSegmentSelectDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return CProcDialog::OnCommand(id, code);
    switch (id) {
        case IDC_COMMON:
            m_nSegment = segCommon;
            return true;
        case IDC_RUNWAY:
            m_nSegment = segRunway;
            return true;
        case IDC_ENROUTE:
            m_nSegment = segEnroute;
            // A name typed earlier was already stored by OnKillFocus, so the focus moves only when
            // one is still needed.
            if (m_name.empty())
                FocusItem(IDC_NAME);
            return true;
        case IDC_OK:
            // The buttons are tested and not m_nSegment, which still holds segCommon when no
            // segment was enabled and nothing is checked.
            if (!IsDlgButtonChecked(IDC_RUNWAY) && !IsDlgButtonChecked(IDC_COMMON) &&
                !IsDlgButtonChecked(IDC_ENROUTE)) {
                MdnMessageBox("Please select a segment.");
                return true;
            }
            if (m_nSegment == segEnroute) {
                // Read again here, so that the check does not depend on the entry having lost the
                // focus first.
                m_name = GetDlgItemText(IDC_NAME);
                if (m_name.empty()) {
                    MdnMessageBox("Please enter an Enroute Transition.");
                    FocusItem(IDC_NAME);
                    return true;
                }
            }
            EndDialog(IDOK);
            return true;
        default:
            return CProcDialog::OnCommand(id, code);
    }
}

void CPilotSidStarSegmentSelectDlg::OnKillFocus(int id)
{
    if (id == IDC_NAME)
        m_name = GetDlgItemText(IDC_NAME);
}

bool CPilotSidStarSegmentSelectDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the name field implies the enroute segment. Button and member are set together,
    // because OK tests the button but decides by m_nSegment.
    if (event->type() == QEvent::FocusIn && watched == GetDlgItem(IDC_NAME)) {
        CheckDlgButton(IDC_ENROUTE, 1);
        m_nSegment = segEnroute;
    }
    // The base class must see the event too: it turns the FocusOut of the name entry into
    // OnKillFocus.
    return CProcDialog::eventFilter(watched, event);
}
