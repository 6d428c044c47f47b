/*
 * Lets the user pick the fixes where a route enters and leaves one airway element, then applies
 * the choice to that route. SetAirway has to come before the dialog runs, because OnInitDialog
 * uses its key, route and index to list the fixes and preselect the current pair. OnOK hands the
 * chosen names and the same fix list to ApplyAirwayEdit and stores the element's resulting index,
 * which the caller reads afterwards.
 */
#include "ui/routes/RteAwyPropDlg.h"

#include <QComboBox>

#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/AppState.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/controls/SelectOnTypeCombo.h"

namespace {
const CDialogTemplate kTemplate{
    CRteAwyPropDlg::IDD,
    "Airway Properties",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    171,
    98,
    {
        {ControlKind::LText, -1, "Airway:", 10, 10, 40, 8},
        {ControlKind::LText, CRteAwyPropDlg::IDC_AIRWAY, "", 55, 10, 60, 8, CtlNoPrefix},
        {ControlKind::LText, -1, "Enter At:", 10, 28, 40, 8},
        {ControlKind::ComboBox, CRteAwyPropDlg::IDC_ENTRY, "", 55, 26, 60, 90},
        {ControlKind::LText, -1, "Exit At:", 10, 48, 40, 8},
        {ControlKind::ComboBox, CRteAwyPropDlg::IDC_EXIT, "", 55, 46, 60, 90},
        {ControlKind::DefPushButton, IDOK, "&OK", 121, 7, 43, 14},
        {ControlKind::PushButton, IDCANCEL, "&Cancel", 121, 25, 43, 14},
        {ControlKind::PushButton, CRteAwyPropDlg::IDC_HELP, "&Help", 121, 43, 43, 14, CtlHidden},
    },
};
// Has to stay below kTemplate: objects at namespace scope in one file are constructed in the order
// written, and this one takes the template in its constructor.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Any refusal other than the two named ones gets topic 4178.
unsigned HelpOf(unsigned id)
{
    return id == IDS_AWY_NEED_FIXES ? 4176 : id == IDS_AWY_SAME_FIX ? 4177 : 4178;
}
}  // namespace

CRteAwyPropDlg::CRteAwyPropDlg(QWidget* parent) : CDialog(IDD, parent) {}

CRteAwyPropDlg::~CRteAwyPropDlg() = default;

// The route is kept as a plain pointer and edited in place by OnOK, so it must outlive the dialog.
// A null route is allowed.
void CRteAwyPropDlg::SetAirway(const CVkrDatabaseKey& key, CCompRouteDBRec* route, int index)
{
    m_key = key;
    m_pRoute = route;
    m_nIndex = index;
}

bool CRteAwyPropDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    // The combos are filled in the order of this list, so a position returned by Find also serves
    // as a combo row. The list stays in a member because OnOK needs it again.
    m_fixes = ListAirwayFixes(nav, m_key);
    // Typing a fix's first letters selects it.
    for (int id : {IDC_ENTRY, IDC_EXIT})
        SubclassDlgItem(id, new CSelectOnTypeCombo);
    auto* entryCombo = GetDlgItemAs<QComboBox>(IDC_ENTRY);
    auto* exitCombo = GetDlgItemAs<QComboBox>(IDC_EXIT);
    for (QComboBox* combo : {entryCombo, exitCombo}) {
        // Qt selects the first item added to an empty combo box; the blocker hides that change and
        // the reset to -1 from listeners.
        const QSignalBlocker block(combo);
        for (const std::string& name : m_fixes.m_names)
            combo->addItem(FromUtf8(name));
        combo->setCurrentIndex(-1);
    }
    const CRouteRefDBRec* airway = m_pRoute ? m_pRoute->GetElementAt(m_nIndex) : nullptr;
    std::string exit, entry;
    if (airway && airway->GetBody()) {
        SetDlgItemText(IDC_AIRWAY, TrimRightCopy(airway->GetBody()->GetIdent()));
        exit = airway->GetBody()->GetExitFix();
        // Keeps only the part before the first blank: "ABC  " becomes "ABC". A name that starts
        // with a blank becomes empty and falls back to the entry below.
        if (const std::size_t blank = exit.find(' '); blank != std::string::npos)
            exit.resize(blank);
        entry = GetAirwayEntryIdent(nav, *m_pRoute, m_nIndex);
    }
    // Without an exit both combos start on the entry fix, and the focus then goes to the exit
    // combo, the one still to be chosen.
    if (exit.empty())
        exit = entry;
    entryCombo->setCurrentIndex(m_fixes.Find(entry));
    exitCombo->setCurrentIndex(m_fixes.Find(exit));
    if (!entry.empty() && entry == exit)
        SetKeyboardFocus(exitCombo);
    // A disabled entry combo still keeps its selection, so OnOK reads the entry from it as usual.
    entryCombo->setEnabled(m_bEntryEditable);
    return false;
}

void CRteAwyPropDlg::OnOK()
{
    if (!m_pRoute) {
        CDialog::OnOK();
        return;
    }
    const auto* entryCombo = GetDlgItemAs<QComboBox>(IDC_ENTRY);
    const auto* exitCombo = GetDlgItemAs<QComboBox>(IDC_EXIT);
    // With no row selected the name is passed on as empty.
    const std::string entry =
        entryCombo->currentIndex() >= 0 ? ToUtf8(entryCombo->currentText()) : std::string();
    const std::string exit =
        exitCombo->currentIndex() >= 0 ? ToUtf8(exitCombo->currentText()) : std::string();
    int index = m_nIndex;
    // The edit works on a local index, so a refusal leaves m_nIndex as it was for the next try.
    // Zero means applied; any other value is the message to show and also picks its help topic.
    if (const unsigned refusal = ApplyAirwayEdit(GetAppState().GetNavDatabaseSet(), *m_pRoute, index, m_fixes,
                                                 entry, exit, m_nLegBudget)) {
        MdnMessageBox(refusal, MB_ICONWARNING, HelpOf(refusal));
        return;
    }
    m_nIndex = index;
    CDialog::OnOK();
}
