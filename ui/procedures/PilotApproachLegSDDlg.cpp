/*
 * Edits the distance and altitude of a stepdown leg in a small modal dialog. It works on its own
 * copy of the leg, which the caller reads back with CopyLegTo after IDOK. A typed number reaches
 * that copy through TakeEntry, which runs when a changed field loses the focus and again for both
 * fields on OK. The altitude limit is a public member, to be set before the dialog runs.
 */
#include "ui/procedures/PilotApproachLegSDDlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "DATABASE/PROCEDURES/LegFieldRules.h"
#include "foundation/GenStr.h"
#include "platform/core/MessageBox.h"

namespace {
const CDialogTemplate kTemplate{
    CPilotApproachLegSDDlg::IDD,
    "Approach Stepdown Leg",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    135,
    81,
    {
        {ControlKind::LText, -1, "Distance (nm):", 8, 12, 52, 8},
        {ControlKind::Edit, CPilotApproachLegSDDlg::IDC_DISTANCE, "", 64, 10, 34, 12, CtlNumber},
        {ControlKind::LText, -1, "Alt:", 8, 34, 18, 8},
        {ControlKind::ComboBox, CPilotApproachLegSDDlg::IDC_CONSTRAINT, "", 26, 31, 54, 13},
        {ControlKind::Edit, CPilotApproachLegSDDlg::IDC_ALTITUDE, "", 84, 32, 42, 12, CtlNumber},
        {ControlKind::PushButton, CPilotApproachLegSDDlg::IDC_OK, "OK", 14, 58, 48, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 72, 58, 48, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CPilotApproachLegSDDlg::CPilotApproachLegSDDlg(const CPilotApproachLegObject& leg, QWidget* parent)
    : CProcDialog(IDD, parent)
{
    m_leg.Assign(leg);
}

bool CPilotApproachLegSDDlg::OnInitDialog()
{
    // No length limit: a long number stays as typed and is refused.
    FilterEdit(IDC_DISTANCE, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_ALTITUDE, kDigitsMinus, kUnlimited, false);
    Combo(IDC_CONSTRAINT)->addItem("At/Above");
    // A zero distance counts as not entered and leaves the field empty; 5.5 is shown as "05.5".
    if (m_leg.distance != 0.0)
        SetDlgItemText(IDC_DISTANCE, FormatString("%04.1f", m_leg.distance));
    // The combo has one choice, so its value 3 replaces any constraint the passed leg had.
    m_leg.altConstraint = 3;
    if (m_leg.altitude1 != CPilotSSALegObject::kNoAltitude)
        SetDlgItemText(IDC_ALTITUDE, FormatString("%d", m_leg.altitude1));
    SetCurSel(IDC_CONSTRAINT, 0);
    WatchFocus({IDC_DISTANCE, IDC_ALTITUDE});
    return CProcDialog::OnInitDialog();
}

bool CPilotApproachLegSDDlg::OnCommand(int id, int code)
{
    if (id == IDC_CONSTRAINT && code == CBN_SELCHANGE) {
        m_leg.altConstraint = 3;
        ShowItem(IDC_ALTITUDE, true);
        return true;
    }
    // The distance goes first and the first refusal ends the loop, so two bad entries give one
    // message at a time.
    if (id == IDC_OK && code == BN_CLICKED) {
        // A refused entry left the leg's value: refuse it again here.
        for (int entry : {IDC_DISTANCE, IDC_ALTITUDE})
            if (!TakeEntry(entry))
                return true;
        EndDialog(IDOK);
        return true;
    }
    return CProcDialog::OnCommand(id, code);
}

void CPilotApproachLegSDDlg::OnKillFocus(int id)
{
    if ((id != IDC_DISTANCE && id != IDC_ALTITUDE) || !IsModified(id))
        return;
    // Cleared before the check, because TakeEntry sets the mark again on a refused altitude;
    // clearing it afterwards would lose that.
    SetModified(id, false);
    TakeEntry(id);
}

// Any id other than IDC_DISTANCE is treated as the altitude.
bool CPilotApproachLegSDDlg::TakeEntry(int id)
{
    const std::string text = GetDlgItemText(id);
    if (id == IDC_DISTANCE) {
        const SNumberEntry r = CheckStepdownDistance(text);
        if (r.status == SNumberEntry::refused) {
            MdnMessageBox(r.refusal.message);
            SelectAllText(IDC_DISTANCE);
            FocusItem(IDC_DISTANCE);
            return false;
        }
        // A status that is neither refused nor taken leaves the old distance in the leg and still
        // counts as success.
        if (r.status == SNumberEntry::taken)
            m_leg.distance = r.value;
        return true;
    }
    const SAltitudeEntry r = CheckStepdownAltitude(text, m_nFafAltitudeLimit);
    // An empty altitude is a valid entry: it removes the altitude from the leg.
    if (r.status == SAltitudeEntry::empty) {
        m_leg.altitude1 = CPilotSSALegObject::kNoAltitude;
    } else if (r.status == SAltitudeEntry::refused) {
        MdnMessageBox(r.refusal.message, r.refusal.warning ? MB_OK | MB_ICONWARNING : MB_OK, 0,
                      r.refusal.caption);
        // The text stays as typed, selected, for the pilot to correct.
        SelectAllText(IDC_ALTITUDE);
        FocusItem(IDC_ALTITUDE);
        // Marked as modified so that leaving the field again repeats the check even if nothing
        // more is typed.
        SetModified(IDC_ALTITUDE, true);
        return false;
    } else {
        m_leg.altitude1 = r.value;
        // Set together with the value; the approach dialog shows an altitude as feet when this is
        // not zero.
        m_leg.altitude1InFeet = 0x80;
    }
    return true;
}
