/*
 * Lets the user choose the arrival end of a route and passes the choices to ApplyArrival in one
 * piece. On opening, the route is scanned for its STAR and approach, whose names steer the
 * preselection while the combos are filled. Choices cascade: the arrival point decides runways,
 * STARs and approaches, and a STAR or approach decides its transitions, so a change refills what
 * depends on it. STAR and approach entries are tied to key lists by position, and that order must
 * be kept. The route stays untouched until OK.
 */
#include "ui/routes/RouteArriveDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/AppState.h"
#include "platform/qt/QtText.h"
#include "ui/routes/RouteApproachSelect.h"
#include "ui/routes/RouteProcCombos.h"

using namespace RouteProcCombos;

namespace {
// The runway combo is sorted because it is read back by its text. STAR and approach entries are
// looked up by position in m_starKeys and m_approachKeys, so CtlSort there would pair entries with
// the wrong keys.
const CDialogTemplate kTemplate{
    CRouteArriveDlg::IDD,
    "Arrival Edit",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    159,
    158,
    {
        {ControlKind::LText, -1, "Arrive:", 7, 9, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_ARRIVE, "", 60, 7, 92, 80},
        {ControlKind::LText, -1, "Runway:", 7, 27, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_RUNWAY, "", 60, 25, 92, 80, CtlSort},
        {ControlKind::LText, -1, "STAR:", 7, 45, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_STAR, "", 60, 43, 92, 80},
        {ControlKind::LText, -1, "Enroute Trans:", 7, 63, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_ENROUTE_TRANS, "", 60, 61, 92, 80},
        {ControlKind::LText, -1, "Approach:", 7, 81, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_APPROACH, "", 60, 79, 66, 80},
        {ControlKind::PushButton, CRouteArriveDlg::IDC_LIST, "List", 129, 79, 23, 13},
        {ControlKind::LText, -1, "Appr Trans:", 7, 99, 50, 8},
        {ControlKind::ComboBox, CRouteArriveDlg::IDC_APPR_TRANS, "", 60, 97, 92, 80},
        {ControlKind::DefPushButton, IDOK, "OK", 25, 135, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 85, 135, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

// STAR listings start with the database's kind and blanks.
constexpr std::size_t kStarPrefix = 6;
constexpr unsigned kHelpTransExceed = 4187;

// Tells pilot and company keys from the others. This decides which set resolves a key and which
// approaches get a percent sign.
bool IsUserKey(const CVkrDatabaseKey& key)
{
    return key.m_nKind == CVkrDatabaseKey::kindPilot || key.m_nKind == CVkrDatabaseKey::kindCompany;
}
}  // namespace

CRouteArriveDlg::CRouteArriveDlg(QWidget* parent) : CDialog(IDD, parent) {}

CRouteArriveDlg::~CRouteArriveDlg() = default;

QComboBox* CRouteArriveDlg::Combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

bool CRouteArriveDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With this fallback both sets are the same object, which ListApproachColumns tests so that it
    // does not list the approaches twice.
    if (!m_pUserSet)
        m_pUserSet = GetAppState().GetNavDatabaseSet();
    if (m_pRoute) {
        for (int i = 0; i < m_pRoute->GetElementCount(); ++i) {
            const CRouteRefDBRec* e = m_pRoute->GetElementAt(i);
            const int type = e->GetElementType();
            if (type != kElemStar && type != kElemApproach)
                continue;
            const CRouteRefDBRec* next = m_pRoute->GetElementAt(i + 1);
            // Only a procedure directly before the destination gives the arrival index. With a
            // STAR at 5, an approach at 6 and the destination at 7, the index 7 is found on the
            // approach's turn. Without such a procedure both indexes stay at -1.
            if (next && next->GetElementType() == kElemDest) {
                m_nArriveIndex = m_nOldArriveIndex = i + 1;
                m_strOldArrive = TrimRightCopy(next->GetID());
            }
            if (const auto* star = dynamic_cast<const CRouteSidStarBody*>(e->GetBody())) {
                m_strCurrentStar = TrimRightCopy(star->GetStoredName());
                m_strCurrentStarTrans = TrimRightCopy(star->GetTransition());
                m_strCurrentRunway = TrimRightCopy(star->GetRunway());
            } else if (const auto* appr = dynamic_cast<const CRouteApproachBody*>(e->GetBody())) {
                m_strCurrentApproach = TrimRightCopy(appr->GetStoredIdent());
                m_strCurrentApprTrans = TrimRightCopy(appr->GetTransition());
            }
        }
    }
    for (int id :
         {IDC_ARRIVE, IDC_RUNWAY, IDC_STAR, IDC_ENROUTE_TRANS, IDC_APPROACH, IDC_APPR_TRANS, IDC_LIST})
        GetDlgItem(id)->setEnabled(false);
    FillArriveCombo();
    return true;
}

void CRouteArriveDlg::FillArriveCombo()
{
    if (!m_pRoute)
        return;
    const int entry =
        FillPointCombo(Combo(IDC_ARRIVE), *m_pRoute, m_map, m_nArriveIndex, m_strOldArrive, true);
    if (entry < 0)
        return;
    RouteProcCombos::FillRunwayCombo(Combo(IDC_RUNWAY), m_pUserSet, SelectedText(Combo(IDC_ARRIVE)),
                                     m_strCurrentRunway);
    FillStarCombo();
    FillApproachCombo();
    // Signals are blocked so that this does not pass for a user's change, which would forget the
    // remembered runway and transitions.
    const QSignalBlocker block(Combo(IDC_ARRIVE));
    Combo(IDC_ARRIVE)->setCurrentIndex(entry);
}

int CRouteArriveDlg::ArriveElement() const
{
    return ElementOfEntry(*m_pRoute, m_map, Combo(IDC_ARRIVE)->currentIndex(),
                          SelectedText(Combo(IDC_ARRIVE)));
}

// Names, keys and entries are dropped together, since old keys under new entries would give OnOK
// the wrong STAR. The transition combo is refilled only when a STAR gets selected, so OnCommand
// empties it beforehand.
void CRouteArriveDlg::FillStarCombo()
{
    m_starNames.clear();
    m_starKeys = CKeyList();
    Combo(IDC_STAR)->clear();
    Combo(IDC_STAR)->setEnabled(false);
    const CRouteRefDBRec* element = m_pRoute->GetElementAt(ArriveElement());
    if (!element)
        return;
    if (!ListTerminalProcedures(GetAppState().GetNavDatabaseSet(), m_pUserSet, *element, true, m_starNames,
                                m_starKeys))
        return;
    if (FillProcedureCombo(Combo(IDC_STAR), m_starNames, m_starKeys, kStarPrefix, m_strCurrentStar) >= 0)
        FillTransCombo(false);
}

// Fills columns and keys from the navigation set first, then from a separate user set. Depending
// on the set, a listing fills seven columns, four, three or just the first, so readers must check
// a column's size before indexing it. A missing element or airport leaves everything as passed in.
void CRouteArriveDlg::ListApproachColumns(CStringArray cols[7], CKeyList& keys, bool& detailed) const
{
    detailed = false;
    const CRouteRefDBRec* element = m_pRoute->GetElementAt(ArriveElement());
    if (!element)
        return;
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    const CVkrDatabaseKey airport = FindAirportKey(nav, m_pUserSet, *element);
    if (airport.IsNull(0))
        return;
    const std::uint16_t type = element->GetNavType();
    if (nav) {
        // The type keeps its bits 0xF0 and gets 0x0E below them: 0x12 becomes 0x1E. For the user
        // set further down only bit 0x10 survives under 0xEE, so 0x12 becomes 0xFE.
        const CVkrDatabaseKey db =
            nav->MakeKey(static_cast<std::uint16_t>((type & 0xF0) | 0x0E), 0xFFFF, 0xFFFF);
        const auto* jep = dynamic_cast<const CJeppesenDBSet*>(nav);
        if (!db.IsNull(0)) {
            // The detailed form needs a Jeppesen set and both system types to match. A set of
            // another class takes the four-column listing whatever its type.
            if (jep && GetAppState().GetSystemType() == 4 && nav->GetSystemType() == 3) {
                jep->ListApproachDetails(db, airport, 0, cols[0], cols[1], keys, cols[2], cols[3], cols[4],
                                         cols[5], cols[6]);
                detailed = true;
            } else if (nav->GetSystemType() == 3 || !jep) {
                nav->ListApproaches(db, airport, 0, cols[0], cols[1], keys, cols[2], cols[3]);
            } else {
                jep->ListApproachesMultiColumn(db, airport, 0, cols[0], cols[1], cols[2], keys);
            }
        }
    }
    if (m_pUserSet && m_pUserSet != nav) {
        const CVkrDatabaseKey db =
            m_pUserSet->MakeKey(static_cast<std::uint16_t>((type & 0x10) | 0xEE), 0xFFFF, 0xFFFF);
        if (!db.IsNull(0)) {
            if (m_pUserSet->GetSystemType() == 3)
                m_pUserSet->ListApproaches(db, airport, 0, cols[0], cols[1], keys, cols[2], cols[3]);
            else
                m_pUserSet->ListApproaches(db, airport, 0, cols[0], keys);
        }
    }
}

// Adds one entry per key in key order and kNone at the end, so an entry's index is also its index
// in m_approachKeys and kNone lies just past the last key. FillTransCombo, OnList and OnOK depend
// on this.
void CRouteArriveDlg::FillApproachCombo()
{
    QComboBox* combo = Combo(IDC_APPROACH);
    const QSignalBlocker block(combo);
    combo->clear();
    combo->setEnabled(false);
    GetDlgItem(IDC_LIST)->setEnabled(false);
    m_approachNames.clear();
    m_approachKeys = CKeyList();
    CStringArray cols[7];
    bool detailed = false;
    ListApproachColumns(cols, m_approachKeys, detailed);
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    int selected = -1;
    for (int i = 0; i < m_approachKeys.GetSize(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        std::string text = (k < cols[0].size() ? cols[0][k] : std::string()) + " " +
                           (k < cols[1].size() ? cols[1][k] : std::string());
        // The fourth character gives way to the first one of column 6. After a three-letter type
        // that is the separating blank: ILS and 27L with Y become ILSY27L.
        if (detailed && text.size() > 3 && k < cols[6].size() && !cols[6][k].empty())
            text[3] = cols[6][k][0];
        // The route's approach, by its record's identifier.
        const CVkrDatabaseKey& key = *m_approachKeys[i];
        CDatabaseSet* owner = IsUserKey(key) ? m_pUserSet : nav;
        const CBaseDBRec* rec = owner ? owner->GetRecord(key) : nullptr;
        // The record's identifier is compared, not the text shown, which may be altered or marked.
        // If several records match, the last one is selected.
        if (rec && !m_strCurrentApproach.empty() && TrimRightCopy(rec->GetID()) == m_strCurrentApproach)
            selected = i;
        if (IsUserKey(key))
            text += " %";
        m_approachNames.push_back(text);
        combo->addItem(FromUtf8(text));
    }
    if (m_approachKeys.GetSize() == 0)
        return;
    combo->setEnabled(true);
    GetDlgItem(IDC_LIST)->setEnabled(true);
    combo->addItem(QString::fromLatin1(kNone));
    combo->setCurrentIndex(selected);
    if (selected >= 0)
        FillTransCombo(true);
}

// Serves both procedures. An index outside the key list, be it -1 or the kNone entry, empties and
// disables the transition combo instead of reading past the keys.
void CRouteArriveDlg::FillTransCombo(bool approach)
{
    QComboBox* procCombo = Combo(approach ? IDC_APPROACH : IDC_STAR);
    const CKeyList& keys = approach ? m_approachKeys : m_starKeys;
    const int at = procCombo->currentIndex();
    QComboBox* trans = Combo(approach ? IDC_APPR_TRANS : IDC_ENROUTE_TRANS);
    if (at < 0 || at >= keys.GetSize()) {
        const QSignalBlocker block(trans);
        trans->clear();
        trans->setEnabled(false);
        return;
    }
    FillTransitionCombo(trans, *keys[at], approach, approach ? m_strCurrentApprTrans : m_strCurrentStarTrans);
}

int CRouteArriveDlg::SelectApproach(CRouteApproachSelect& dlg)
{
    return dlg.DoModal();
}

// Fetches the lists anew, but with the function that filled the combo and for the same arrival
// point, so the row chosen in the dialog can be used as a combo index.
void CRouteArriveDlg::OnList()
{
    CStringArray cols[7];
    CKeyList keys;
    bool detailed = false;
    ListApproachColumns(cols, keys, detailed);
    CRouteApproachSelect dlg(this);
    dlg.SetSet(m_pUserSet);
    dlg.SetKeys(&keys);
    dlg.SetDetailed(detailed);
    dlg.ColumnList(CRouteApproachSelect::kType) = cols[0];
    dlg.ColumnList(CRouteApproachSelect::kRunway) = cols[1];
    dlg.ColumnList(CRouteApproachSelect::kAdv) = cols[2];
    dlg.ColumnList(CRouteApproachSelect::kGps) = cols[3];
    dlg.ColumnList(CRouteApproachSelect::kDetail5) = cols[4];
    dlg.ColumnList(CRouteApproachSelect::kMi) = cols[6];
    // The marks column.
    CStringArray marks(cols[0].size());
    if (!detailed && cols[2].size() == cols[0].size() && (!m_pUserSet || m_pUserSet->GetSystemType() != 3))
        marks = cols[2];
    for (int i = 0; i < keys.GetSize(); ++i)
        if (static_cast<std::size_t>(i) < marks.size() && IsUserKey(*keys[i]))
            marks[static_cast<std::size_t>(i)] = " %";
    if (m_pUserSet && m_pUserSet->GetSystemType() == 3)
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const auto col = [&](int c) { return i < cols[c].size() ? cols[c][i] : std::string(); };
            // In detailed form a navigation approach with W in column 5, DME in column 4 and APR
            // in column 3 is marked "W D G".
            if (detailed) {
                if (col(5) == "W")
                    marks[i] = "W";
                if (col(4) == "DME")
                    marks[i] += " D";
                if (col(3) == "APR" || col(3) == "REQ")
                    marks[i] += " G";
            } else if (col(3) == "APR" || col(3) == "REQ") {
                marks[i] = " G";
            }
        }
    dlg.ColumnList(CRouteApproachSelect::kMarks) = marks;
    // The last combo entry is kNone, so count() - 1 is the number of approaches: with four of them
    // there are five entries, and results 0 to 3 are accepted.
    if (SelectApproach(dlg) != IDOK || dlg.GetResult() < 0 ||
        dlg.GetResult() >= Combo(IDC_APPROACH)->count() - 1)
        return;
    {
        // With signals blocked OnCommand does not see the new approach, so its two steps for that
        // case follow here by hand.
        const QSignalBlocker block(Combo(IDC_APPROACH));
        Combo(IDC_APPROACH)->setCurrentIndex(dlg.GetResult());
    }
    m_strCurrentApprTrans.clear();
    FillTransCombo(true);
}

bool CRouteArriveDlg::OnCommand(int id, int code)
{
    if (id == IDC_LIST && code == BN_CLICKED) {
        OnList();
        return true;
    }
    if (code == CBN_SELCHANGE && m_pRoute) {
        QComboBox* combo = Combo(id);
        // Picking kNone becomes no selection, which the methods below see as index -1. The blocker
        // prevents a second change report.
        if (combo && combo->currentIndex() >= 0 && combo->currentText() == QLatin1String(kNone)) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(-1);
        }
        switch (id) {
            case IDC_ARRIVE:
                // The transitions are emptied first because the fill methods below touch them only
                // when a procedure gets selected. The route's runway is forgotten, but its STAR
                // and approach names are kept and can be selected again at the new point.
                for (int t : {IDC_ENROUTE_TRANS, IDC_APPR_TRANS}) {
                    const QSignalBlocker block(Combo(t));
                    Combo(t)->clear();
                    Combo(t)->setEnabled(false);
                }
                m_strCurrentRunway.clear();
                RouteProcCombos::FillRunwayCombo(Combo(IDC_RUNWAY), m_pUserSet,
                                                 SelectedText(Combo(IDC_ARRIVE)), m_strCurrentRunway);
                FillStarCombo();
                FillApproachCombo();
                return true;
            case IDC_STAR:
                m_strCurrentStarTrans.clear();
                FillTransCombo(false);
                return true;
            case IDC_APPROACH:
                m_strCurrentApprTrans.clear();
                FillTransCombo(true);
                return true;
            default:
                return true;
        }
    }
    return CDialog::OnCommand(id, code);
}

// Collects the choices and applies them together; no selection or kNone is passed as the null key.
// Without a route or arrival point the dialog still closes with IDOK but edits nothing. Reaching
// the leg limit brings a warning and also closes with IDOK.
void CRouteArriveDlg::OnOK()
{
    if (!m_pRoute || SelectedText(Combo(IDC_ARRIVE)).empty()) {
        CDialog::OnOK();
        return;
    }
    CArrivalEdit edit;
    edit.m_strArrive = SelectedText(Combo(IDC_ARRIVE));
    edit.m_nArriveIndex = ArriveElement();
    edit.m_nOldArriveIndex = m_nOldArriveIndex;
    edit.m_strOldArrive = m_strOldArrive;
    const int star = Combo(IDC_STAR)->currentIndex();
    edit.m_starKey = star >= 0 && star < m_starKeys.GetSize() ? *m_starKeys[star] : NullRouteKey();
    const int appr = Combo(IDC_APPROACH)->currentIndex();
    edit.m_approachKey =
        appr >= 0 && appr < m_approachKeys.GetSize() ? *m_approachKeys[appr] : NullRouteKey();
    edit.m_strRunway = SelectedText(Combo(IDC_RUNWAY));
    edit.m_strStarTransition = SelectedText(Combo(IDC_ENROUTE_TRANS));
    edit.m_strApproachTransition = SelectedText(Combo(IDC_APPR_TRANS));
    if (ApplyArrival(*m_pRoute, edit) == kEditLegLimit)
        MdnMessageBox(IDS_RTE_TRANS_EXCEED, MB_ICONWARNING, kHelpTransExceed);
    CDialog::OnOK();
}
