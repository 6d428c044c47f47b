/*
 * Lets the user edit groundspeed, fuel flow and fuel reserves, and writes them to the user
 * configuration only when OK accepts all three. Opening copies the configuration into working
 * values and a second set kept for restoring. Leaving a box checks that box alone and puts its
 * opening value back if it is out of range. OK reads and checks every box again, and stops at the
 * first fault without storing anything.
 */
#include "ui/print/FlightOptionsDlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdlib>

#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"
#include "settings/UserCfg.h"
#include "ui/print/DialogFields.h"

namespace {
using D = CFlightOptionsDlg;
// The two unit labels start empty because their text depends on the configured fuel unit, filled
// in when the dialog opens.
const CDialogTemplate kTemplate{
    D::IDD,
    "Flight Options",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    170,
    100,
    {
        {ControlKind::LText, -1, "Groundspeed:", 10, 11, 58, 8},
        {ControlKind::Edit, D::IDC_SPEED, "", 70, 9, 40, 13, CtlNumber},
        {ControlKind::LText, -1, "knots", 115, 11, 30, 8},
        {ControlKind::LText, -1, "Fuel Flow:", 10, 34, 58, 8},
        {ControlKind::Edit, D::IDC_FLOW, "", 70, 32, 40, 13, CtlNumber},
        {ControlKind::LText, D::IDC_FLOW_UNIT, "", 115, 34, 30, 8},
        {ControlKind::LText, -1, "Fuel Reserves:", 10, 57, 58, 8},
        {ControlKind::Edit, D::IDC_RESERVES, "", 70, 55, 40, 13, CtlNumber},
        {ControlKind::LText, D::IDC_RESERVES_UNIT, "", 115, 57, 30, 8},
        {ControlKind::DefPushButton, IDOK, "OK", 5, 80, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 60, 80, 50, 14},
        {ControlKind::PushButton, D::IDC_HELP, "&Help", 115, 80, 50, 14, CtlHidden},
    },
};
// Must stay below kTemplate: objects in one source file are initialised in the order they are
// defined.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Both bounds are inclusive.
struct Range {
    int id, low, high;
    const char* message;
};
// OnOK reports the first failure in this order, so a bad fuel flow is named before a bad
// groundspeed although groundspeed is the top box.
const Range kRanges[] = {
    {D::IDC_FLOW, 1, 999, "Fuel Flow must be between 1 and 999"},
    {D::IDC_RESERVES, 1, 9999, "Fuel Reserves must be between 1 and 9999"},
    {D::IDC_SPEED, 100, 999, "Groundspeed must be between 100 and 999"},
};

// Takes the whole text or nothing: "12a" and an empty text fail, and value then keeps what it
// held. The limits keep the cast to int from overflowing where long is wider.
bool ToInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -2147483647L || v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}
}  // namespace

CFlightOptionsDlg::CFlightOptionsDlg(CUserCfg& cfg, QWidget* parent) : CDialog(IDD, parent), m_cfg(cfg) {}

void CFlightOptionsDlg::ShowValues()
{
    SetDlgItemText(IDC_FLOW, std::to_string(m_nFuelFlow));
    SetDlgItemText(IDC_RESERVES, std::to_string(m_nFuelReserves));
    SetDlgItemText(IDC_SPEED, std::to_string(m_nGroundSpeed));
}

bool CFlightOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_FLOW_UNIT, m_cfg.m_bFuelInLbs ? "lbs / hr" : "kgs / hr");
    SetDlgItemText(IDC_RESERVES_UNIT, m_cfg.m_bFuelInLbs ? "lbs." : "kgs.");
    // The m_nPrev values are set only here, so each rejected entry returns to the configured
    // number.
    m_nFuelFlow = m_nPrevFlow = m_cfg.m_nFuelRate;
    m_nFuelReserves = m_nPrevReserves = m_cfg.m_nFuelReserves;
    m_nGroundSpeed = m_nPrevSpeed = m_cfg.m_nFlightSpeed;
    // No length limit: a number too long for its range stays as typed and
    // is refused with the range, never cut short.
    for (const int id : {IDC_SPEED, IDC_FLOW, IDC_RESERVES}) {
        DigitsOnly(*this, id);
        // The filter sees focus changes and Enter before the edit handles them.
        if (QWidget* edit = GetDlgItem(id))
            edit->installEventFilter(this);
    }
    ShowValues();
    CenterWindow();
    return true;
}

bool CFlightOptionsDlg::Exchange()
{
    bool ok = true;
    // ToInt stands left of && so that every box is read even after an earlier one failed. A box
    // that fails leaves its member at the last number read.
    ok = ToInt(GetDlgItemText(IDC_FLOW), m_nFuelFlow) && ok;
    ok = ToInt(GetDlgItemText(IDC_RESERVES), m_nFuelReserves) && ok;
    ok = ToInt(GetDlgItemText(IDC_SPEED), m_nGroundSpeed) && ok;
    return ok;
}

// Checks one box as it loses the focus. Exchange runs first so that ShowValues, which rewrites all
// three boxes, keeps numbers typed in the others. For example, a fuel flow of 1200 exceeds 999, so
// the message appears and the opening flow returns, while a newly typed groundspeed stays.
void CFlightOptionsDlg::CheckField(int id)
{
    // The message box can itself move the focus and bring another focus-out event; the flag stops
    // a second message from opening over the first.
    if (m_bChecking)
        return;
    m_bChecking = true;
    Exchange();
    int value = 0;
    const bool number = ToInt(GetDlgItemText(id), value);
    for (const Range& r : kRanges) {
        // A text that is not a number counts as out of range, so an emptied box is restored too.
        if (r.id != id || (number && value >= r.low && value <= r.high))
            continue;
        MdnMessageBox(r.message, MB_OK | MB_ICONWARNING, 0, "Options Warning");
        // Back to the value the dialog opened with, not the last accepted one.
        if (id == IDC_FLOW)
            m_nFuelFlow = m_nPrevFlow;
        else if (id == IDC_RESERVES)
            m_nFuelReserves = m_nPrevReserves;
        else
            m_nGroundSpeed = m_nPrevSpeed;
        ShowValues();
    }
    m_bChecking = false;
}

bool CFlightOptionsDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const int ids[] = {IDC_SPEED, IDC_FLOW, IDC_RESERVES};
    for (int id : ids) {
        if (!widget || GetDlgItem(id) != widget)
            continue;
        // The event is not consumed, so the edit still does its own focus-out work.
        if (event->type() == QEvent::FocusOut) {
            CheckField(id);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true keeps Enter from reaching the default OK button. Moving the focus
            // also triggers the range check of the box being left.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter goes on to the next field.
                ShowFocusFrame(this);
                focusNextChild();
                return true;
            }
        }
    }
    return CDialog::eventFilter(watched, event);
}

bool CFlightOptionsDlg::OnCommand(int id, int code)
{
    // Swallows the command of the hidden Help button.
    if (id == IDC_HELP)
        return true;
    return CDialog::OnCommand(id, code);
}

void CFlightOptionsDlg::OnOK()
{
    if (!Exchange()) {
        MdnMessageBox("Please enter an integer.", MB_OK | MB_ICONWARNING);
        return;
    }
    // A field whose value lies outside its range is never stored.
    for (const Range& r : kRanges) {
        // The text is read again into a local value, and the focus goes to the box at fault so it
        // can be corrected; unlike in CheckField, the typed text stays.
        int value = 0;
        if (ToInt(GetDlgItemText(r.id), value) && value >= r.low && value <= r.high)
            continue;
        MdnMessageBox(r.message, MB_OK | MB_ICONWARNING, 0, "Options Warning");
        if (QWidget* edit = GetDlgItem(r.id))
            SetKeyboardFocus(edit);
        return;
    }
    // Reached only when all three values are in range, so the configuration never receives a
    // partial set.
    m_cfg.m_nFuelRate = m_nFuelFlow;
    m_cfg.m_nFuelReserves = m_nFuelReserves;
    m_cfg.m_nFlightSpeed = m_nGroundSpeed;
    CDialog::OnOK();
}
