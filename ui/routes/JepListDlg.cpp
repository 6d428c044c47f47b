/*
 * Fills a list with points near the route's reference fix, or with the airways through it, and
 * puts the chosen one into the route at m_nIndex. The route and index have to be set before the
 * dialog opens; OnInitDialog then asks the route which kinds are allowed there. A kind button
 * leads to ListKind, which gathers texts and keys as parallel arrays, and FillList turns them into
 * sorted rows. m_rowItems links a row back to its array item, so sorting never moves the data.
 * OnOK follows that link to the key and edits the route directly.
 */
#include "ui/routes/JepListDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cfloat>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/DoubleArray.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/StringTable.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/routes/RteAwyPropDlg.h"

namespace {
// The kind buttons start disabled until OnInitDialog enables those the route allows. The company
// buttons lie exactly on the pilot ones, at (253, 41) and (253, 58), and start hidden, so only one
// of each pair may be visible at a time.
const CDialogTemplate kTemplate{
    CJepListDlg::IDD,
    "List",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    312,
    167,
    {
        {ControlKind::PushButton, CJepListDlg::IDC_VORS, "&VORs", 7, 7, 56, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_AIRPORTS, "A&irports", 7, 24, 56, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_NDBS, "&NDBs", 7, 41, 56, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_TERMINAL, "&Terminal Wpts", 7, 58, 56, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_ENROUTE, "&Enroute Wpts", 7, 75, 56, 14, CtlDisabled},
        {ControlKind::LText, -1, "Search Results:", 65, 4, 100, 8},
        {ControlKind::ListView, CJepListDlg::IDC_LIST, "", 65, 14, 180, 80},
        {ControlKind::LText, CJepListDlg::IDC_COUNT, "", 65, 97, 180, 8, CtlNoPrefix},
        {ControlKind::PushButton, CJepListDlg::IDC_AIRWAYS, "&Airways", 253, 7, 52, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_GAP, "&GAP", 253, 24, 52, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_PILOT_WPTS, "Pilot &Wpts", 253, 41, 52, 14, CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_COMPANY_WPTS, "Cmp &Wpts", 253, 41, 52, 14,
         CtlDisabled | CtlHidden},
        {ControlKind::PushButton, CJepListDlg::IDC_PILOT_AIRPORTS, "Pilot &Airports", 253, 58, 52, 14,
         CtlDisabled},
        {ControlKind::PushButton, CJepListDlg::IDC_COMPANY_AIRPORTS, "Cmp Airports", 253, 58, 52, 14,
         CtlDisabled | CtlHidden},
        {ControlKind::GroupBox, -1, "Selected Element Information:", 7, 108, 238, 53},
        {ControlKind::LText, CJepListDlg::IDC_INFO, "", 12, 118, 228, 40, CtlNoPrefix},
        {ControlKind::DefPushButton, IDOK, "OK", 253, 127, 52, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 253, 145, 52, 14},
        {ControlKind::PushButton, CJepListDlg::IDC_HELP, "Help", 253, 92, 52, 14, CtlHidden},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

struct Kind {
    std::uint32_t mask;
    int button;
    unsigned label;
};
// Enabling, click handling and the count caption all walk this table, so a new kind needs its mask
// bit, a button in the template and a label in kStrings. Each mask is a single bit because it is
// tested against m_nAllowed with a bitwise and.
const Kind kKinds[] = {
    {0x1, CJepListDlg::IDC_VORS, 30818},
    {0x2, CJepListDlg::IDC_AIRPORTS, 30819},
    {0x4, CJepListDlg::IDC_NDBS, 30820},
    {0x8, CJepListDlg::IDC_ENROUTE, 30821},
    {0x10, CJepListDlg::IDC_TERMINAL, 30822},
    {0x100, CJepListDlg::IDC_AIRWAYS, 30813},
    {0x400000, CJepListDlg::IDC_PILOT_WPTS, 30823},
    {0x800000, CJepListDlg::IDC_PILOT_AIRPORTS, 30824},
    {0x2000000, CJepListDlg::IDC_COMPANY_WPTS, 30826},
    {0x4000000, CJepListDlg::IDC_COMPANY_AIRPORTS, 30827},
};
const CStringTableBlock kStrings{
    {30818, "VORs"},          {30819, "Airports"},     {30820, "NDBs"},       {30821, "Enroute Wpts"},
    {30822, "Terminal Wpts"}, {30813, "Airways"},      {30823, "Pilot Wpts"}, {30824, "Pilot Airports"},
    {30826, "Company Wpts"},  {30827, "Company Wpts"},
};
constexpr std::uint32_t kAirwayMask = 0x100;
constexpr double kMetresPerNm = 1852.0;
// A point whose listed distance exceeds this gets no row in FillList.
constexpr double kFarNm = 1000.0;
const char kNothingChosen[] = "No element is selected in the list.\nSelect one, or choose Cancel.";
}  // namespace

CJepListDlg::CJepListDlg(QWidget* parent) : CDialog(IDD, parent) {}

CJepListDlg::~CJepListDlg() = default;

// Gives the identifier the title shows before "To"; empty when no element precedes the insertion
// index.
std::string CJepListDlg::PreviousIdent() const
{
    const CRouteRefDBRec* prev = m_pRoute->GetElementAt(m_nIndex - 1);
    if (!prev)
        return std::string();
    // An airway is left at a point, so the title names its exit. Without an exit record the
    // element before the airway stands in: for ABC followed by an airway with no exit yet, the
    // result is ABC. If that is missing too, the airway's own identifier is returned at the end.
    if (prev->GetStoredElementType() == kElemAirway && m_pSet) {
        const CVkrDatabaseKey exit =
            m_pSet->GetAirwayExitKey(m_pSet->MakeKey(prev->GetNavType(), 0xFFFF, 0xFFFF), *prev->GetBody());
        if (const CBaseDBRec* rec = exit.IsNull(0) ? nullptr : m_pSet->GetRecord(exit))
            return TrimRightCopy(rec->GetID());
        if (const CRouteRefDBRec* before = m_pRoute->GetElementAt(m_nIndex - 2))
            return TrimRightCopy(before->GetID());
    }
    // A SID is no point: the one it ends at.
    if (prev->GetStoredElementType() == kElemSid) {
        std::uint16_t navType = 0;
        if (const CBaseDBRec* fix = m_pRoute->GetReferenceFix(0x1, m_nIndex, navType))
            return TrimRightCopy(fix->GetID());
    }
    return TrimRightCopy(prev->GetID());
}

bool CJepListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The code below uses the route and index unchecked, so the dialog closes before reaching it
    // when either is unset.
    if (!m_pRoute || m_nIndex < 0) {
        EndDialog(IDCANCEL);
        return true;
    }
    if (!m_pSet)
        m_pSet = GetAppState().GetNavDatabaseSet();
    m_nAllowed = m_pRoute->GetAllowedTypes(m_nIndex);
    std::string title = "List: ";
    // With a preceding ABC the title reads "List: ABC To "; with none, but XYZ at the index,
    // "List: Waypoints To XYZ"; in an empty route just "List: ".
    if (const std::string prev = PreviousIdent(); !prev.empty())
        title += prev + " To ";
    else if (const CRouteRefDBRec* at = m_pRoute->GetElementAt(m_nIndex))
        title += "Waypoints To " + TrimRightCopy(at->GetID());
    setWindowTitle(FromUtf8(title));
    // At the start of the route no point precedes the insertion from which an airway could be
    // entered. An allowed mask of 0x103 becomes 0x003 here, which leaves VORs and airports. This
    // has to come before the buttons are enabled from the mask.
    if (m_nIndex == 0)
        m_nAllowed &= ~kAirwayMask;
    // Read before the first ListKind call, so the first list already has the remembered order.
    // Without a configuration the member's default, identifier order, applies.
    if (m_pUserCfg)
        m_bSortById = m_pUserCfg->m_nListSortMode == 2;
    GetDlgItem(IDC_GAP)->setEnabled(m_pRoute->CanInsertAt(m_nIndex));
    for (const Kind& k : kKinds)
        GetDlgItem(k.button)->setEnabled((m_nAllowed & k.mask) != 0);
    // Pilot and company kinds share two places: the allowed one shows.
    const struct {
        int pilot, company;
        std::uint32_t pilotMask, companyMask;
    } places[] = {{IDC_PILOT_WPTS, IDC_COMPANY_WPTS, 0x400000, 0x2000000},
                  {IDC_PILOT_AIRPORTS, IDC_COMPANY_AIRPORTS, 0x800000, 0x4000000}};
    for (const auto& p : places) {
        const bool company = (m_nAllowed & p.companyMask) != 0;
        GetDlgItem(p.pilot)->setVisible(!company);
        GetDlgItem(p.company)->setVisible(company);
        if (GetAppState().GetSystemType() == 0)
            GetDlgItem(p.company)->setVisible(false);
    }
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    list->setColumnCount(2);
    const bool km = m_pUserCfg && m_pUserCfg->m_nDistanceUnits == 0;
    list->setHeaderLabels(
        {QStringLiteral("  ID"), km ? QStringLiteral(" Distance (km)") : QStringLiteral(" Distance (nm)")});
    list->header()->setSectionsClickable(true);
    // The first column selects identifier order, the other one distance order. Airway lists ignore
    // the click, as their columns are altitude and identifier.
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (m_nKind != kAirwayMask)
            SetSortById(c == 0);
    });
    if (m_nAllowed & 0x1)
        ListKind(0x1);
    return true;
}

// Returns null for an empty route or when the route finds no fix for the kind; ListKind then shows
// an empty list with a count of 0.
const CBaseDBRec* CJepListDlg::ReferencePoint(std::uint32_t kind) const
{
    std::uint16_t navType = 0;
    return m_pRoute->GetElementCount() > 0 ? m_pRoute->GetReferenceFix(kind, m_nIndex, navType) : nullptr;
}

// Replaces the whole list. m_first, m_second and m_keys are appended together so that one index
// means the same item in all three; clearing m_descriptions makes FillList load new ones. The wait
// cursor is stacked by Qt, so any return added before the end must restore it.
void CJepListDlg::ListKind(std::uint32_t kind)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_descriptions.clear();
    m_first.clear();
    m_second.clear();
    m_keys = CKeyList();
    SetDlgItemText(IDC_INFO, std::string());
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    // The distances listed are always nautical miles.
    if (kind == kAirwayMask)
        list->setHeaderLabels({QStringLiteral(" Altitude"), QStringLiteral(" Airway ID")});
    else
        list->setHeaderLabels({QStringLiteral(" ID"), QStringLiteral(" Distance (nm)")});
    list->setColumnWidth(0, list->width() * 35 / 100);
    list->setColumnWidth(1, list->width() * 40 / 100);

    const CBaseDBRec* ref = ReferencePoint(kind);
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    if (ref && kind == kAirwayMask) {
        CDbLatLon lat, lon;
        ref->GetDbLat(lat);
        ref->GetDbLon(lon);
        const std::string id = TrimRightCopy(ref->GetID());
        // The airways are read from the navigation set, so the fix needs a key there. Position
        // goes along with the identifier because identifiers repeat around the world. If this
        // fails, the route's own set is searched, and the key type found there narrows a second
        // navigation lookup; its result wins, with the route set's key as the fallback.
        CVkrDatabaseKey fix = nav ? nav->FindKey(id, lat, lon, 13, 0) : NullRouteKey();
        if (fix.IsNull(0) && m_pSet && m_pSet != nav) {
            const CVkrDatabaseKey own = m_pSet->FindKey(id, lat, lon, 13, 0);
            if (!own.IsNull(0) && nav) {
                const CVkrDatabaseKey again = nav->FindKey(id, lat, lon, 13, m_pSet->GetKeyType(own));
                fix = again.IsNull(0) ? own : again;
            }
        }
        // The cast gives null for a missing set or one of another class, which leaves the list
        // empty.
        if (const auto* jep = dynamic_cast<const CJeppesenDBSet*>(nav); jep && !fix.IsNull(0))
            jep->ListAirwaysWithAltitude(fix, m_first, m_second, m_keys);
    } else if (ref && m_pSet) {
        CDoubleArray distances;
        distances.SetSize(kMaxItems);
        CKeyList keys;
        // Prepares all 99 slots with a null key and the largest distance before the search. Slots
        // still null afterwards are skipped below: with 12 keys filled in, 87 are passed over.
        for (int i = 0; i < kMaxItems; ++i) {
            distances.GetData()[i] = DBL_MAX;
            CVkrDatabaseKey none;
            none.SetNull();
            keys.Add(none);
        }
        m_pSet->ListNearby(ref->GetLat(), ref->GetLon(), kind, distances, keys);
        for (int i = 0; i < keys.GetSize() && i < distances.GetSize(); ++i) {
            if (keys[i]->IsNull(0))
                continue;
            const CBaseDBRec* rec = m_pSet->GetRecord(*keys[i]);
            if (!rec)
                continue;
            // Reached only with a record in hand, so a key without one adds to none of the arrays
            // and they stay aligned. Distances are divided by 1852: 18520 becomes "  10.0  ".
            m_first.push_back(TrimRightCopy(rec->GetID()));
            m_second.push_back(FormatString("  %.1f  ", distances.GetData()[i] / kMetresPerNm));
            m_keys.Add(*keys[i]);
        }
    }
    // Set before FillList, which uses it to pick the identifier column and the set that owns the
    // keys.
    m_nKind = kind;
    FillList();
    unsigned label = 0;
    for (const Kind& k : kKinds)
        if (k.mask == kind)
            label = k.label;
    // Counts rows, not items, so points left out for distance are not included. A full 99 reads
    // "Listed" rather than "Found", since the search had no slots for more.
    const int rows = GetRowCount();
    SetDlgItemText(IDC_COUNT, FormatString("%9d ", rows) + LoadString(label) +
                                  (rows == kMaxItems ? " Listed" : " Found"));
    QApplication::restoreOverrideCursor();
    SetKeyboardFocus(list);
}

void CJepListDlg::SetSortById(bool byId)
{
    if (byId == m_bSortById)
        return;
    m_bSortById = byId;
    FillList();
}

// A row is a place on screen, an item an index into the parallel arrays. With m_rowItems {4, 0,
// 2}, row 0 gives item 4 and row 3 gives -1.
int CJepListDlg::ItemOfRow(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rowItems[static_cast<std::size_t>(row)] : -1;
}

// Rebuilds the rows from the arrays ListKind gathered, without searching again; SetSortById relies
// on this to change only the order.
void CJepListDlg::FillList()
{
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    // The item chosen stays chosen when the order changes; else the first row.
    const int chosen = ItemOfRow(SelectedRow());
    // Clearing and reselecting would otherwise send selection signals while m_rowItems is half
    // built. The selection is reported once by hand at the end.
    QSignalBlocker block(list);
    list->clear();
    m_rowItems.clear();
    const int items = static_cast<int>(m_first.size());
    // In identifier order airways go by their identifier, the second column.
    const std::vector<std::string>& ids = m_nKind == kAirwayMask ? m_second : m_first;
    const std::vector<int> order =
        m_bSortById ? SortOrderByColumn(ids, items) : SortOrderByColumn(std::vector<std::string>(), items);
    for (int item : order) {
        const std::size_t i = static_cast<std::size_t>(item);
        // The test reads the printed text, so 1000.04 nm, shown as 1000.0, keeps its row and
        // 1000.1 loses it. From here on row and item numbers can differ even without sorting.
        if (m_first.size() == m_second.size() && StrToDouble(m_second[i].c_str()) > kFarNm)
            continue;
        m_rowItems.push_back(item);
        list->addTopLevelItem(new QTreeWidgetItem(
            {FromUtf8(m_first[i]), i < m_second.size() ? FromUtf8(m_second[i]) : QString()}));
    }
    // Loaded once per ListKind call and kept through re-sorting. Airway keys belong to the
    // navigation set, the others to m_pSet. A key without a record still adds an empty text, as
    // descriptions are looked up by item.
    if (m_descriptions.empty() && m_pSet)
        for (int k = 0; k < m_keys.GetSize(); ++k) {
            CDatabaseSet* owner = m_nKind == kAirwayMask ? GetAppState().GetNavDatabaseSet() : m_pSet;
            const CBaseDBRec* rec = owner ? owner->GetRecord(*m_keys[k]) : nullptr;
            m_descriptions.push_back(rec ? rec->GetInfo(*m_keys[k]) : std::string());
        }
    list->setEnabled(items > 0);
    if (list->topLevelItemCount() > 0) {
        const auto at = std::find(m_rowItems.begin(), m_rowItems.end(), chosen);
        const int row = at == m_rowItems.end() ? 0 : static_cast<int>(at - m_rowItems.begin());
        list->setCurrentItem(list->topLevelItem(row));
        list->scrollToItem(list->topLevelItem(row));
    }
    block.unblock();
    // Updates the information text, which the blocked signals left unchanged.
    OnCommand(IDC_LIST, LBN_SELCHANGE);
    if (items > 0)
        SetKeyboardFocus(list);
}

// Qt can keep an item current after it is deselected, so both states are checked.
int CJepListDlg::SelectedRow() const
{
    const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    return list && list->currentItem() && list->currentItem()->isSelected()
               ? list->indexOfTopLevelItem(list->currentItem())
               : -1;
}

bool CJepListDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        for (const Kind& k : kKinds)
            if (k.button == id) {
                ListKind(k.mask);
                return true;
            }
        // A gap needs no list choice, so it goes straight into the route and ends the dialog as
        // OK.
        if (id == IDC_GAP && m_pRoute) {
            m_pRoute->InsertGap(m_nIndex);
            EndDialog(IDOK);
            return true;
        }
        if (id == IDC_HELP)
            return true;
    }
    if (id == IDC_LIST && code == LBN_SELCHANGE) {
        // Nothing chosen: nothing described.
        const int item = ItemOfRow(SelectedRow());
        SetDlgItemText(IDC_INFO, item >= 0 && item < static_cast<int>(m_descriptions.size())
                                     ? m_descriptions[static_cast<std::size_t>(item)]
                                     : std::string());
        return true;
    }
    if (id == IDC_LIST && code == LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

int CJepListDlg::RunAirwayProperties(const CVkrDatabaseKey& key, int budget)
{
    CRteAwyPropDlg dlg(this);
    dlg.SetAirway(key, m_pRoute, m_nIndex);
    dlg.SetLegBudget(budget);
    return dlg.DoModal();
}

void CJepListDlg::OnOK()
{
    const int item = ItemOfRow(SelectedRow());
    if (item < 0 && GetRowCount() > 0) {
        // Rows listed, none chosen: said, and the dialog stays.
        MdnMessageBox(kNothingChosen, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // With no rows at all, OK closes the dialog and leaves the route unchanged.
    if (item < 0 || !m_pRoute || item >= m_keys.GetSize()) {
        CDialog::OnOK();
        return;
    }
    // Saved before the insertion, so the order is remembered even if the route refuses the
    // element.
    if (m_pUserCfg)
        m_pUserCfg->m_nListSortMode = m_bSortById ? 2 : 1;
    const CVkrDatabaseKey key = *m_keys[item];
    if (m_nKind == kAirwayMask) {
        // Must be taken before the insertion changes the waypoint count. A route already holding
        // kMaxPoints waypoints leaves a budget of 1.
        const int budget = CCompRouteDBRec::kMaxPoints + 1 - m_pRoute->GetTotalWaypointCount();
        if (m_pRoute->InsertElement(key, m_nIndex) < 0) {
            MdnMessageBox(IDS_RTE_MAX_LEGS, MB_OK, 4142);
            EndDialog(IDCANCEL);
            return;
        }
        // The airway is already in the route while its properties dialog runs, as that dialog is
        // given the route and the index. Anything but OK takes the airway out again and keeps the
        // list open for another choice.
        if (RunAirwayProperties(key, budget) == IDOK) {
            CDialog::OnOK();
            return;
        }
        m_pRoute->DeleteElement(m_nIndex);
        TakeKeyboardBack(this, GetDlgItem(IDC_LIST));
        return;
    }
    if (m_pRoute->InsertElement(key, m_nIndex) < 0) {
        // Refused like an airway: said, and nothing changed.
        MdnMessageBox(IDS_RTE_MAX_LEGS, MB_OK, 4142);
        EndDialog(IDCANCEL);
        return;
    }
    CDialog::OnOK();
}
