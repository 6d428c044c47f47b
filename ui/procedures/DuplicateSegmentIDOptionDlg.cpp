/*
 * Asks how to go on when a transition name is already taken: insert, create under another name, or
 * discard. A click on a radio button records the option at once, and focusing the identifier entry
 * picks the new-transition choice by itself. The dialog's OK button then checks that a choice was
 * made and, for a new transition, that a name was typed, before it closes the dialog.
 */
#include "ui/procedures/DuplicateSegmentIDOptionDlg.h"

#include <QEvent>
#include <QLineEdit>

#include "platform/core/MessageBox.h"

namespace {
using D = CDuplicateSegmentIDOptionDlg;
const CDialogTemplate kTemplate{
    D::IDD,
    "Duplicate Enroute Transition ID !",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    250,
    92,
    {
        {ControlKind::LText, -1, "Do you want to insert into the existing Enroute Segment?", 8, 7, 236, 8},
        {ControlKind::RadioButton, D::IDC_YES, "Yes", 16, 22, 60, 10, CtlGroup},
        {ControlKind::RadioButton, D::IDC_NEW, "No. Create in new enroute transition:", 16, 37, 164, 10},
        {ControlKind::Edit, D::IDC_IDENT, "", 184, 35, 48, 12},
        {ControlKind::RadioButton, D::IDC_DISCARD, "No. Please discard the leg.", 16, 52, 164, 10},
        {ControlKind::DefPushButton, D::IDC_OK, "OK", 101, 71, 48, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CDuplicateSegmentIDOptionDlg::CDuplicateSegmentIDOptionDlg(QWidget* parent) : CProcDialog(IDD, parent) {}

bool CDuplicateSegmentIDOptionDlg::OnInitDialog()
{
    FilterEdit(IDC_IDENT, kLettersDigits, 5);
    // Without this watch OnKillFocus would not hear about the identifier entry.
    WatchFocus({IDC_IDENT});
    return CProcDialog::OnInitDialog();
}

bool CDuplicateSegmentIDOptionDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return CProcDialog::OnCommand(id, code);
    switch (id) {
        case IDC_YES:
            m_nOption = optionInsert;
            return true;
        case IDC_NEW:
            m_nOption = optionNew;
            return true;
        case IDC_DISCARD:
            m_nOption = optionDiscard;
            return true;
        case IDC_OK:
            // The test reads the buttons, not m_nOption, because m_nOption starts as optionDiscard
            // and would look like a choice nobody made.
            if (!IsDlgButtonChecked(IDC_YES) && !IsDlgButtonChecked(IDC_NEW) &&
                !IsDlgButtonChecked(IDC_DISCARD)) {
                MdnMessageBox("Please select an option.");
                return true;
            }
            if (IsDlgButtonChecked(IDC_NEW)) {
                // Read again here, so a name counts even when OK comes before the entry has
                // reported its loss of focus.
                m_ident = GetDlgItemText(IDC_IDENT);
                if (m_ident.empty()) {
                    MdnMessageBox("Please enter an Enroute Transition.");
                    FocusItem(IDC_IDENT);
                    return true;
                }
            }
            EndDialog(IDOK);
            return true;
        default:
            return CProcDialog::OnCommand(id, code);
    }
}

void CDuplicateSegmentIDOptionDlg::OnKillFocus(int id)
{
    if (id == IDC_IDENT)
        m_ident = GetDlgItemText(IDC_IDENT);
}

bool CDuplicateSegmentIDOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Giving the identifier entry the focus chooses a new transition.
    if (event->type() == QEvent::FocusIn && watched == GetDlgItem(IDC_IDENT)) {
        CheckDlgButton(IDC_NEW, 1);
        m_nOption = optionNew;
    }
    // The event goes on to the base in both cases, so the focus change itself still takes place.
    return CProcDialog::eventFilter(watched, event);
}
