/*
 * Lets the user choose the departure end of a route and passes the choices to ApplyDeparture on
 * OK. On opening, the route's first SID supplies the departure point before it and the names to
 * preselect. From then on the departure point decides the runways and SIDs offered, and the SID
 * decides its transitions. The SID combo and m_sidKeys are matched by position and have to be
 * refilled together. An edit that is refused keeps the dialog open.
 */
#include "ui/routes/RouteDepartDlg.h"

#include <QComboBox>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/AppState.h"
#include "platform/qt/QtText.h"
#include "ui/routes/RouteProcCombos.h"

using namespace RouteProcCombos;

namespace {
// Only the runway combo is sorted, as OnOK reads it by text. A sorted SID combo would no longer
// agree with the positions in m_sidKeys.
const CDialogTemplate kTemplate{
    CRouteDepartDlg::IDD,
    "Departure Edit",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    126,
    116,
    {
        {ControlKind::LText, -1, "Depart:", 7, 9, 30, 8},
        {ControlKind::ComboBox, CRouteDepartDlg::IDC_DEPART, "", 40, 7, 79, 80},
        {ControlKind::LText, -1, "Runway:", 7, 27, 30, 8},
        {ControlKind::ComboBox, CRouteDepartDlg::IDC_RUNWAY, "", 40, 25, 79, 80, CtlSort},
        {ControlKind::LText, -1, "SID:", 7, 45, 30, 8},
        {ControlKind::ComboBox, CRouteDepartDlg::IDC_SID, "", 40, 43, 79, 80},
        {ControlKind::LText, -1, "Trans:", 7, 63, 30, 8},
        {ControlKind::ComboBox, CRouteDepartDlg::IDC_TRANS, "", 40, 61, 79, 80},
        {ControlKind::DefPushButton, IDOK, "OK", 7, 95, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 69, 95, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

// The SID listings start with the database's kind and two blanks.
constexpr std::size_t kSidPrefix = 5;
constexpr unsigned kHelpTransExceed = 4187;
}  // namespace

CRouteDepartDlg::CRouteDepartDlg(QWidget* parent) : CDialog(IDD, parent) {}

CRouteDepartDlg::~CRouteDepartDlg() = default;

QComboBox* CRouteDepartDlg::Combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

bool CRouteDepartDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pUserSet)
        m_pUserSet = GetAppState().GetNavDatabaseSet();
    if (m_pRoute) {
        for (int i = 0; i < m_pRoute->GetElementCount(); ++i) {
            const CRouteRefDBRec* e = m_pRoute->GetElementAt(i);
            if (e->GetElementType() != kElemSid)
                continue;
            // The departure point is the element before the SID: a SID at 1 gives index 0. A SID
            // at 0 gives -1 and leaves the old departure name empty. Without a SID the defaults
            // stay, 0 for the point to offer and -1 for the old one.
            m_nDepartIndex = m_nOldDepartIndex = i - 1;
            if (const auto* body = dynamic_cast<const CRouteSidStarBody*>(e->GetBody())) {
                m_strCurrentSid = TrimRightCopy(body->GetStoredName());
                m_strCurrentTrans = TrimRightCopy(body->GetTransition());
                m_strCurrentRunway = TrimRightCopy(body->GetRunway());
            }
            if (i > 0)
                m_strOldDepart = TrimRightCopy(m_pRoute->GetElementAt(i - 1)->GetID());
            break;
        }
    }
    for (int id : {IDC_DEPART, IDC_RUNWAY, IDC_SID, IDC_TRANS})
        Combo(id)->setEnabled(false);
    FillDepartCombo();
    return true;
}

void CRouteDepartDlg::FillDepartCombo()
{
    if (!m_pRoute)
        return;
    const int entry =
        FillPointCombo(Combo(IDC_DEPART), *m_pRoute, m_map, m_nDepartIndex, m_strOldDepart, false);
    if (entry < 0)
        return;
    FillRunwayCombo();
    FillSidCombo();
    // Set with signals blocked, since a reported change would run the whole refill in OnCommand
    // once more.
    const QSignalBlocker block(Combo(IDC_DEPART));
    Combo(IDC_DEPART)->setCurrentIndex(entry);
}

int CRouteDepartDlg::DepartElement() const
{
    return ElementOfEntry(*m_pRoute, m_map, Combo(IDC_DEPART)->currentIndex(),
                          SelectedText(Combo(IDC_DEPART)));
}

void CRouteDepartDlg::FillRunwayCombo()
{
    // The qualified name is needed: inside the class a plain FillRunwayCombo would find this
    // method and not the function with the arguments.
    RouteProcCombos::FillRunwayCombo(Combo(IDC_RUNWAY), m_pUserSet, SelectedText(Combo(IDC_DEPART)),
                                     m_strCurrentRunway);
}

void CRouteDepartDlg::FillSidCombo()
{
    m_sidNames.clear();
    m_sidKeys = CKeyList();
    Combo(IDC_SID)->clear();
    Combo(IDC_SID)->setEnabled(false);
    const CRouteRefDBRec* element = m_pRoute->GetElementAt(DepartElement());
    if (!element)
        return;
    if (!ListTerminalProcedures(GetAppState().GetNavDatabaseSet(), m_pUserSet, *element, false, m_sidNames,
                                m_sidKeys))
        return;
    const int selected =
        FillProcedureCombo(Combo(IDC_SID), m_sidNames, m_sidKeys, kSidPrefix, m_strCurrentSid);
    if (selected >= 0)
        FillTransCombo();
}

// The selected key is reset first, so it is null whenever no SID is chosen. The kNone entry and -1
// both fall outside m_sidKeys and leave the transition combo empty and disabled.
void CRouteDepartDlg::FillTransCombo()
{
    const int sid = Combo(IDC_SID)->currentIndex();
    m_selectedSidKey = NullRouteKey();
    if (sid < 0 || sid >= m_sidKeys.GetSize()) {
        const QSignalBlocker block(Combo(IDC_TRANS));
        Combo(IDC_TRANS)->clear();
        Combo(IDC_TRANS)->setEnabled(false);
        return;
    }
    m_selectedSidKey = *m_sidKeys[sid];
    FillTransitionCombo(Combo(IDC_TRANS), m_selectedSidKey, false, m_strCurrentTrans);
}

bool CRouteDepartDlg::OnCommand(int id, int code)
{
    if (code == CBN_SELCHANGE && m_pRoute) {
        QComboBox* combo = Combo(id);
        if (combo && combo->currentIndex() >= 0 && combo->currentText() == QLatin1String(kNone)) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(-1);
        }
        switch (id) {
            case IDC_DEPART: {
                // FillSidCombo refills the transitions only if a SID gets selected, so those of
                // the former point are removed here. The blocker lasts until the return and also
                // covers the refilling.
                const QSignalBlocker block(Combo(IDC_TRANS));
                Combo(IDC_TRANS)->clear();
                Combo(IDC_TRANS)->setEnabled(false);
                // The route's runway and transition are offered again.
                FillRunwayCombo();
                FillSidCombo();
                return true;
            }
            // The route's transition name is kept when the SID changes, so it is passed on for
            // preselection with the new SID too.
            case IDC_SID:
                FillTransCombo();
                return true;
            case IDC_RUNWAY:
            case IDC_TRANS:
                return true;
            default:
                break;
        }
    }
    return CDialog::OnCommand(id, code);
}

// Without a route or departure point the dialog closes with IDOK and leaves the route alone. The
// old index and name go along with the new ones so that ApplyDeparture knows which departure is
// being replaced.
void CRouteDepartDlg::OnOK()
{
    if (!m_pRoute || SelectedText(Combo(IDC_DEPART)).empty()) {
        CDialog::OnOK();
        return;
    }
    CDepartureEdit edit;
    edit.m_strDepart = SelectedText(Combo(IDC_DEPART));
    edit.m_nDepartIndex = DepartElement();
    edit.m_nOldDepartIndex = m_nOldDepartIndex;
    edit.m_strOldDepart = m_strOldDepart;
    const int sid = Combo(IDC_SID)->currentIndex();
    edit.m_sidKey = sid >= 0 && sid < m_sidKeys.GetSize() ? *m_sidKeys[sid] : NullRouteKey();
    edit.m_strRunway = SelectedText(Combo(IDC_RUNWAY));
    edit.m_strTransition = SelectedText(Combo(IDC_TRANS));
    // A refusal returns before the base call and so keeps the dialog open. The leg limit brings a
    // warning only, and the dialog then closes with IDOK, on which CRouteDlg::OnDepart reloads its
    // list.
    switch (ApplyDeparture(*m_pRoute, edit)) {
        case kEditRefused:
            // Nothing changed: the user may choose again or cancel.
            MdnMessageBox("The SID can not be inserted at this point of the route.", MB_ICONWARNING);
            return;
        case kEditLegLimit:
            MdnMessageBox(IDS_RTE_TRANS_EXCEED, MB_ICONWARNING, kHelpTransExceed);
            break;
        default:
            break;
    }
    CDialog::OnOK();
}
