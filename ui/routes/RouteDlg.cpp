/*
 * Edits a route as a list of elements that open into their legs. A change goes into m_pRoute
 * first, then m_legList is rebuilt from the route, and the list control's rows are built from
 * m_legList. A click travels the other way, from list row to leg row to element index, and these
 * three numberings must not be mixed. Expansion is kept in the rows, the leg list and the element
 * bodies, which have to agree. CCompanyRouteDlg supplies typed insertion, the pick list and new
 * waypoints, for which the base class has mere placeholders.
 */
#include "ui/routes/RouteDlg.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <cctype>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/ListChoiceDialog.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/PointForms.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/routes/JepListDlg.h"
#include "ui/routes/RouteArriveDlg.h"
#include "ui/routes/RouteDepartDlg.h"
#include "ui/routes/RteAwyPropDlg.h"
#include "ui/routes/RteListCtrl.h"

namespace {
constexpr const char* kSrc = "ROUTEDLG";

const CDialogTemplate kTemplate{
    CRouteDlg::IDD,
    "Route Edit",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    310,
    278,
    {
        {ControlKind::GroupBox, -1, "Route Name:", 7, 3, 76, 30},
        {ControlKind::Edit, CRouteDlg::IDC_ROUTE_NAME, "", 13, 15, 64, 12},
        {ControlKind::GroupBox, CRouteDlg::IDC_IDENT_GROUP, "Identifier:", 89, 3, 76, 30},
        {ControlKind::Edit, CRouteDlg::IDC_IDENT, "", 95, 15, 64, 12},
        {ControlKind::DefPushButton, CRouteDlg::IDC_INSERT, "Insert Id", 172, 6, 56, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_ID_SEARCH, "ID Search", 172, 22, 56, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_LIST_BTN, "List...", 234, 6, 56, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_FLIGHT_OPTIONS, "", 234, 22, 18, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_EXPAND_ALL, "Expand", 253, 22, 18, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_COLLAPSE_ALL, "Collapse", 272, 22, 18, 14},
        {ControlKind::ListView, CRouteDlg::IDC_LIST, "List1", 7, 40, 296, 152},
        {ControlKind::PushButton, CRouteDlg::IDC_OVERFLY, "Overfly", 7, 197, 50, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_DELETE, "Delete", 62, 197, 50, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_DEPART, "Depart", 117, 197, 50, 14},
        {ControlKind::PushButton, CRouteDlg::IDC_ARRIVE, "Arrive", 172, 197, 50, 14},
        {ControlKind::PushButton, IDOK, "&Done", 253, 197, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "&Cancel", 253, 215, 50, 14},
        {ControlKind::GroupBox, CRouteDlg::IDC_FLIGHT_GROUP, "Flight Info:", 7, 214, 88, 59},
        // Six lines each.
        {ControlKind::CText, CRouteDlg::IDC_FLIGHT_INFO, "Fuel Flow:", 11, 223, 80, 49, CtlNoPrefix},
        {ControlKind::GroupBox, CRouteDlg::IDC_INFO_GROUP, "Selected Element Information:", 100, 214, 147,
         59},
        {ControlKind::LText, CRouteDlg::IDC_INFO, "", 105, 223, 138, 49, CtlNoPrefix},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

// Strips for the picture buttons: flight options, expand all, collapse all.
QPixmap MakeButtonBitmap(int which)
{
    // The picture is drawn relative to the x and y handed in, so the same lines serve wherever in
    // the strip they are needed.
    return CButtonPlus::MakeStrip([which](QPainter& p, int x, int y) {
        if (which == 0) {
            // A small aircraft.
            p.drawLine(x + 8, y + 2, x + 8, y + 14);
            p.drawLine(x + 2, y + 8, x + 14, y + 8);
            p.drawLine(x + 5, y + 13, x + 11, y + 13);
        } else {
            p.drawRect(x + 2, y + 2, 11, 11);
            p.drawLine(x + 5, y + 7, x + 10, y + 7);
            // The box with its horizontal line is the minus sign of Collapse; this upright stroke
            // makes it the plus sign of Expand.
            if (which == 1)
                p.drawLine(x + 7, y + 5, x + 7, y + 10);
        }
    });
}
const CImageRegistration kOptionsImage(ImageType::Bitmap, CRouteDlg::kOptionsBitmap,
                                       [] { return MakeButtonBitmap(0); });
const CImageRegistration kExpandImage(ImageType::Bitmap, CRouteDlg::kExpandBitmap,
                                      [] { return MakeButtonBitmap(1); });
const CImageRegistration kCollapseImage(ImageType::Bitmap, CRouteDlg::kCollapseBitmap,
                                        [] { return MakeButtonBitmap(2); });

constexpr unsigned kHelpDbFull = 4190;
constexpr unsigned kHelpMaxLegs = 4142;
constexpr unsigned kHelpNotFound = 4144;
constexpr unsigned kHelpNoNavaids = 4165;
// Update status of an airway element for which EditElement asks the user before it takes over the
// navigation type found.
constexpr int kAirwayInOtherArea = 6;

// Gives the help number that goes with a message. Strings without an entry get 0, which callers
// pass on unchanged.
unsigned HelpOf(unsigned stringId)
{
    switch (stringId) {
        case IDS_RTE_DB_FULL:
            return kHelpDbFull;
        case IDS_RTE_MAX_LEGS:
            return kHelpMaxLegs;
        case IDS_RTE_NEED_REFERENCE:
            return 4145;
        case IDS_RTE_DEL_AIRWAY_ENTRY:
            return 4137;
        case IDS_RTE_DEL_ORIGIN:
            return 4140;
        case IDS_RTE_DEL_DEST:
            return 4141;
        default:
            return 0;
    }
}

// Upper-case letters and digits (and blanks in the route name).
void LimitEdit(QLineEdit* edit, int length, bool blanks)
{
    if (!edit)
        return;
    edit->setMaxLength(length);
    const QString pattern = blanks ? QStringLiteral("[A-Za-z0-9 ]*") : QStringLiteral("[A-Za-z0-9]*");
    // The edit is the validator's parent and deletes it. The pattern lets small letters through on
    // purpose, because the handler below turns them into capitals while a refused key would simply
    // do nothing.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = edit->cursorPosition();
            // setText does not emit textEdited, so this handler does not call itself. It does move
            // the cursor to the end, hence the saved position, without which typing in the middle
            // of a name would jump.
            edit->setText(upper);
            edit->setCursorPosition(at);
        }
    });
}
}  // namespace

CRouteDlg::CRouteDlg(QWidget* parent) : CDialog(IDD, parent) {}

CRouteDlg::~CRouteDlg() = default;

void CRouteDlg::SetRoute(CCompRouteDBRec* route)
{
    m_pRoute = route;
    Recount();
}

// A set given to the dialog wins, then the route's own set, and the navigation set comes last,
// when there is no route either. The route's answer is returned as it is, so callers have to
// expect null.
CDatabaseSet* CRouteDlg::GetDatabaseSet() const
{
    if (m_pSet)
        return m_pSet;
    if (m_pRoute)
        return m_pRoute->GetRouteSet();
    return GetAppState().GetNavDatabaseSet();
}

// Copies the user's settings into the shared LegListSettings, from which the leg texts are made.
// Without a configuration the shared settings keep their present values.
void CRouteDlg::SetUserCfg(CUserCfg* cfg)
{
    m_pUserCfg = cfg;
    if (!cfg)
        return;
    // The leg texts follow the user's settings.
    CLegListSettings& s = LegListSettings();
    s.m_bShowHoldLegs = cfg->m_bShowHoldLegs;
    s.m_bMagnetic = cfg->m_bMagnetic;
    // Negative values are raised to 0 before the cast; as an unsigned number -1 would become
    // 4294967295 and spoil the time and fuel figures.
    s.m_nGroundSpeed = static_cast<unsigned>(std::max(cfg->m_nFlightSpeed, 0));
    s.m_nFuelRate = static_cast<unsigned>(std::max(cfg->m_nFuelRate, 0));
    s.m_nFuelReserve = cfg->m_nFuelReserves;
    s.m_bNauticalMiles = cfg->m_nDistanceUnits != 0 ? 1 : 0;
    s.m_bAutoExpand = cfg->m_bAutoExpand;
}

// Takes both counts from the route again. The room checks and OnOverfly rely on m_nElementCount,
// so this is needed after any edit that may add or remove more than one element.
void CRouteDlg::Recount()
{
    m_nPointCount = m_pRoute ? m_pRoute->GetTotalWaypointCount() : 0;
    m_nElementCount = m_pRoute ? m_pRoute->GetElementCount() : 0;
}

bool CRouteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Bit 8 of the type mask switches the search off: a mask of 12 (8 + 4) disables the button, a
    // mask of 4 does not.
    if (m_pUserCfg && (m_pUserCfg->m_nTypeMask & 8))
        GetDlgItem(IDC_ID_SEARCH)->setEnabled(false);

    // The list control takes the template's place before columns and signals are set up, and
    // before anything below fills rows or reads its geometry.
    m_pList = new CRteListCtrl;
    SubclassDlgItem(IDC_LIST, m_pList);
    m_pList->SetColumns({" Identifier", "Course", " Distance", " Dist Rem", " ETE", "Fuel"},
                        {105, 45, 60, 60, 40, 48});
    connect(m_pList, &CRteListCtrl::Message, this, [this](int id) { OnMessage(id); });
    connect(m_pList, &CRteListCtrl::RowClicked, this, [this](int row) { OnListClick(row); });

    m_pIdent = GetDlgItemAs<QLineEdit>(IDC_IDENT);
    m_pName = GetDlgItemAs<QLineEdit>(IDC_ROUTE_NAME);
    LimitEdit(m_pIdent, 5, false);
    LimitEdit(m_pName, 8, true);
    // The dialog watches the keys of both edits, so that eventFilter sees Enter, Escape and the
    // arrows before the edits do.
    for (QLineEdit* edit : {m_pIdent, m_pName})
        if (edit)
            edit->installEventFilter(this);

    const struct {
        int id;
        unsigned bitmap;
        const char* tip;
    } pictures[] = {
        {IDC_FLIGHT_OPTIONS, kOptionsBitmap, "Change Flight Option"},
        {IDC_EXPAND_ALL, kExpandBitmap, "Expand all Route elements"},
        {IDC_COLLAPSE_ALL, kCollapseBitmap, "Collapse all Route elements"},
    };
    for (const auto& p : pictures)
        CButtonPlus::Subclass(*this, p.id, p.bitmap, p.tip);

    // Preferences (command 1029) from the dialog's context menu.
    auto* preferences = new QAction(QStringLiteral("&Preferences..."), this);
    // The menu entry sends the same command as a button would, so OnCommand remains the one place
    // that handles it.
    connect(preferences, &QAction::triggered, this, [this] { OnCommand(kCmdPreferences, BN_CLICKED); });
    addAction(preferences);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The dialog may grow; the list grows with it.
    m_nInitWidth = width();
    m_nInitHeight = height();
    m_listRect = m_pList->geometry();
    m_edgeControls.clear();
    // These controls lie below the list and move down as it grows. The first flag marks Done and
    // Cancel, which also follow the right edge; the second marks the element information, which
    // gets wider instead.
    for (int id : std::initializer_list<int>{IDC_OVERFLY, IDC_DELETE, IDC_DEPART, IDC_ARRIVE, IDOK, IDCANCEL,
                                             IDC_FLIGHT_GROUP, IDC_FLIGHT_INFO, IDC_INFO_GROUP, IDC_INFO})
        if (QWidget* w = GetDlgItem(id))
            m_edgeControls.push_back(
                {w, w->geometry(), id == IDOK || id == IDCANCEL, id == IDC_INFO_GROUP || id == IDC_INFO});
    // The starting size is the minimum, so the dialog can grow but not squeeze its controls
    // together.
    setMinimumSize(size());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    if (m_pRoute && m_pName) {
        m_pName->setText(FromUtf8(m_pRoute->GetName(0)));
        m_pName->selectAll();
    }
    ReloadList();
    RefreshFlightInfo();
    return true;
}

// Reads the settings again, since the flight options may have changed them, and writes them to
// LegListSettings as well. Callers that want new leg texts must therefore reload the list after
// this call. Without a configuration the shared values are shown in pounds.
void CRouteDlg::RefreshFlightInfo()
{
    CLegListSettings& s = LegListSettings();
    bool lbs = true;
    if (m_pUserCfg) {
        s.m_nGroundSpeed = static_cast<unsigned>(std::max(m_pUserCfg->m_nFlightSpeed, 0));
        s.m_nFuelRate = static_cast<unsigned>(std::max(m_pUserCfg->m_nFuelRate, 0));
        s.m_nFuelReserve = m_pUserCfg->m_nFuelReserves;
        lbs = m_pUserCfg->m_bFuelInLbs != 0;
    }
    // The kilogram text has no line break before "Groundspeed:", as it always had.
    const char* format = lbs ? "Fuel Flow:\n%u pph\nGroundspeed:\n%u knots\nFuel Reserve:\n%u lbs"
                             : "Fuel Flow:\n%u kgph Groundspeed:\n%u knots\nFuel Reserve:\n%u kgs";
    m_strFlightInfo =
        FormatString(format, s.m_nFuelRate, s.m_nGroundSpeed, static_cast<unsigned>(s.m_nFuelReserve));
    if (m_strFlightInfo.size() > 255)
        m_strFlightInfo.resize(255);
    SetDlgItemText(IDC_FLIGHT_INFO, m_strFlightInfo);
}

// Rebuilds the leg list and then the rows from the route; the argument is not used. Selection and
// element information do not survive this, so callers that want to keep a row remember its number
// and call SelectRow afterwards.
void CRouteDlg::ReloadList(int)
{
    m_legList.DeleteAllRows();
    if (!m_pRoute)
        return;
    m_pRoute->BuildElList(GetDatabaseSet(), m_legList, 0);
    RefreshListCtrl();
    SetDlgItemText(IDC_INFO, std::string());
}

void CRouteDlg::InsertElements(int index, int row)
{
    if (!m_pRoute)
        return;
    m_pRoute->InsertInElList(GetDatabaseSet(), m_legList, index, row);
    RefreshListCtrl();
    SetDlgItemText(IDC_INFO, std::string());
}

void CRouteDlg::ReplaceElements(int first, int second)
{
    if (!m_pRoute)
        return;
    m_pRoute->ReplaceInElList(GetDatabaseSet(), m_legList, first, second);
    RefreshListCtrl();
    SetDlgItemText(IDC_INFO, std::string());
}

// Shows m_legList as it stands, without asking the route. The old rows go first, then the table is
// sized for the leg list, built and finally shown; each step needs the one before it. Before
// OnInitDialog has made the list there is nothing to do.
void CRouteDlg::RefreshListCtrl()
{
    if (!m_pList)
        return;
    m_pList->ClearRows();
    m_pList->AllocateRowTable(m_legList.GetSize());
    m_pList->BuildRowTable(m_legList);
    m_pList->FillRows();
}

// Ignores a row outside the list, so callers may pass a computed number such as -1 for an empty
// list. It also moves the keyboard to the list and shows the row's information.
void CRouteDlg::SelectRow(int row)
{
    if (!m_pList || row < 0 || row >= m_pList->GetItemCount())
        return;
    m_pList->SelectRow(row);
    SetKeyboardFocus(m_pList);
    SetDlgItemText(IDC_INFO, m_pList->GetRowInfoText(row));
}

bool CRouteDlg::GetPrecedingFix(int index, std::string& ident, CLatOrLon& lat, CLatOrLon& lon) const
{
    // The leading colons pick the free function of the same name; without them the call would look
    // at this method alone.
    return m_pRoute && ::GetPrecedingFix(*m_pRoute, m_legList, index, ident, lat, lon);
}

// Airways are looked up in the navigation set, not in the set from GetDatabaseSet. A missing route
// or set gives the null key.
CVkrDatabaseKey CRouteDlg::GetAirwayKey(int index) const
{
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    if (!m_pRoute || !nav)
        return NullRouteKey();
    return ::GetAirwayKey(nav, *m_pRoute, index);
}

bool CRouteDlg::AirwayContainsFixes(CDatabaseSet* set, const CVkrDatabaseKey& airwayKey,
                                    const std::string& entryIdent, const std::string& exitIdent)
{
    return CRouteAirwayBody::ContainsFixes(set, airwayKey, entryIdent, exitIdent);
}

// Finds the place for a new element in all three numberings. Without a selection the last row
// counts: in a list of six rows that is row 5. A row without a leg maps to the end of the leg
// list, so the new element goes to the end of the route. Callers fetch this before opening a
// dialog or changing the route.
void CRouteDlg::GetInsertionPoint(int& listRow, int& legRow, int& elementIndex) const
{
    const int selected = m_pList ? m_pList->GetSelectedItem() : -1;
    listRow = selected >= 0 ? selected : (m_pList ? m_pList->GetItemCount() - 1 : 0);
    legRow = m_pList ? m_pList->Table().GetSelectedElementIndex(listRow) : m_legList.GetSize();
    if (legRow < 0)
        legRow = m_legList.GetSize();
    elementIndex = ElementIndexOfLegRow(m_legList, legRow);
}

// Placeholder for a dialog without a pick list. The button and the list's Enter message both end
// up here unless a derived class, as CCompanyRouteDlg does, supplies its own.
void CRouteDlg::OnListBtn()
{
    MdnMessageBox(
        "You have entered a portion of code not meant to be entered.\nPlease report the steps to duplicate "
        "this error.(CRouteDlg::OnListBtn)",
        MB_ICONERROR);
}

void CRouteDlg::OnInsertBtn()
{
    MdnMessageBox(
        "You have entered a portion of code not meant to be entered.\nPlease report the steps to duplicate "
        "this error.(CRouteDlg::OnInsertBtn)",
        MB_ICONERROR);
}

// An answer of OK counts as a change. The edit can add and remove several elements at once, so the
// counts are taken from the route again and the list is rebuilt, not patched. The keyboard is
// taken back before the answer is tested, which covers Cancel too.
void CRouteDlg::OnDepart()
{
    if (!m_pRoute)
        return;
    CRouteDepartDlg dlg(this);
    dlg.SetRoute(m_pRoute);
    dlg.SetUserSet(GetDatabaseSet());
    const int answer = dlg.DoModal();
    TakeKeyboardBack(this);
    if (answer != IDOK)
        return;
    m_bModified = 1;
    Recount();
    ReloadList();
}

void CRouteDlg::OnArrive()
{
    if (!m_pRoute)
        return;
    CRouteArriveDlg dlg(this);
    dlg.SetRoute(m_pRoute);
    dlg.SetUserSet(GetDatabaseSet());
    const int answer = dlg.DoModal();
    TakeKeyboardBack(this);
    if (answer != IDOK)
        return;
    m_bModified = 1;
    Recount();
    ReloadList();
}

// Follow-up to one element inserted by InsertElement. Index and rows are those from before the
// insertion: with row 3 selected then, the new element is looked for in row 4. If there is no such
// row the selection is left alone.
void CRouteDlg::AfterInsertion(int index, int listRow, int legRow)
{
    ++m_nPointCount;
    ++m_nElementCount;
    m_bModified = 1;
    InsertElements(index, legRow);
    ReloadList();
    if (m_pList && listRow + 1 < m_pList->GetItemCount())
        SelectRow(listRow + 1);
    if (m_pIdent)
        m_pIdent->clear();
}

// Inserts the element whose identifier was typed. The checks for room, text and place come first,
// then the set is searched for the types allowed there, and the user picks one of the matches.
// When nothing matches, a new waypoint may be offered instead.
void CRouteDlg::InsertTypedIdent()
{
    if (!m_pRoute)
        return;
    if (const unsigned id = CheckInsertionRoom(m_nElementLimit, m_nElementCount, m_legList.GetSize())) {
        MdnMessageBox(id, MB_OK, HelpOf(id));
        return;
    }
    const std::string text = UpperAscii(GetDlgItemText(IDC_IDENT));
    if (text.empty())
        return;
    int listRow = 0, legRow = 0, index = 0;
    GetInsertionPoint(listRow, legRow, index);
    // The mask holds the record types allowed at this place, with the user's own points added by
    // UserPointBits. Zero means that nothing fits here, so no search is made.
    const std::uint32_t mask =
        GetInsertIdMask(*m_pRoute, index, UserPointBits(m_pRoute->GetAllowedTypes(index)));
    if (mask == 0) {
        MdnMessageBox("Waypoint can not be inserted at this point.", MB_ICONERROR);
        if (m_pIdent)
            SetKeyboardFocus(m_pIdent);
        return;
    }
    CDatabaseSet* set = GetDatabaseSet();
    CStringArray texts;
    CKeyList keys;
    std::string suffix;
    std::string fix;
    CLat lat;
    CLon lon;
    if (set) {
        // With a fix before the insertion point the matches are listed by distance from it, which
        // helps to tell equal identifiers apart. Without one the plain listing is used.
        if (GetPrecedingFix(index, fix, lat, lon)) {
            set->ListMatchingKeysByDistance(text, mask, lat, lon, texts, keys);
            suffix = " (Sorted From " + fix + ")";
        } else {
            set->ListMatchingKeys(text, mask, texts, keys);
        }
    }
    std::string caption = FormatString("Results %3d found", static_cast<int>(keys.GetSize()));
    // The cut comes before the suffix is added, so the name of the reference fix is not shortened
    // by it.
    if (caption.size() > 30)
        caption.resize(30);
    caption += suffix;

    if (keys.GetSize() > 0) {
        CStringArray infos;
        for (int i = 0; i < keys.GetSize(); ++i) {
            // Using the set unchecked is fine here: without a set no search was made and keys is
            // empty. One text is added per key, even for a missing record, so that the infos stay
            // in step with the rows.
            const CBaseDBRec* rec = set->GetRecord(*keys[i]);
            infos.push_back(rec ? rec->GetInfo(*keys[i]) : std::string());
        }
        CListChoiceDialog choice(this);
        choice.SetRows(texts, infos);
        choice.SetCaption(caption);
        if (choice.DoModal() == IDOK && choice.GetSelectedIndex() >= 0 &&
            choice.GetSelectedIndex() < keys.GetSize()) {
            // A negative result means the route refused the element. The display and the modified
            // flag are then left as they are.
            if (m_pRoute->InsertElement(*keys[choice.GetSelectedIndex()], index) >= 0)
                AfterInsertion(index, listRow, legRow);
        } else if (m_pIdent) {
            m_pIdent->selectAll();
        }
    } else {
        // The offer is remembered because a No to it must not be followed by the "not found"
        // message, which is for places where no waypoint can be offered.
        const bool offer = MayOfferWaypoint(mask);
        if (offer && MdnMessageBox(IDS_RTE_CREATE_WAYPOINT, MB_YESNO, kHelpNotFound) == IDYES) {
            CVkrDatabaseKey key;
            if (CreateWaypoint(text, key) && m_pRoute->InsertElement(key, index) >= 0)
                AfterInsertion(index, listRow, legRow);
        } else if (!offer) {
            MdnMessageBox(IDS_RTE_ID_NOT_FOUND, MB_ICONERROR, kHelpNotFound);
        }
        if (m_pIdent)
            m_pIdent->clear();
    }
    TakeKeyboardBack(this, m_pIdent);
}

// No user points by default, so a typed identifier is searched among the types the route itself
// allows.
std::uint32_t CRouteDlg::UserPointBits(std::uint32_t) const
{
    return 0;
}

bool CRouteDlg::MayOfferWaypoint(std::uint32_t) const
{
    return false;
}

// Asks for a waypoint; ident and position go in as suggestions and come back as the user's answer.
// On Cancel they keep their values and false is returned. An accepted dialog is kept in
// m_pWaypointDlg, both for ApplyWaypointDialog and for asking again.
bool CRouteDlg::AskWaypoint(std::string& ident, CDbLatLon& lat, CDbLatLon& lon)
{
    std::unique_ptr<CWaypointDlg> dlg = NewWaypointDialog();
    if (!dlg)
        return false;
    if (m_pWaypointDlg) {
        // Asked again after a refused store: with the user's entries.
        std::string id, ref1, ref2;
        CDbLatLon la, lo, lat1, lon1, lat2, lon2;
        double var1 = 0, var2 = 0;
        std::uint16_t type1 = 0, type2 = 0;
        // Identifier and position are already in the caller's variables. What is fetched for the
        // new dialog are the two reference points with their variations and types, which would
        // otherwise have to be entered again.
        m_pWaypointDlg->GetResult(id, la, lo, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
        dlg->SetData(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    } else {
        dlg->SetIdentAndPosition(ident, lat, lon);
    }
    m_pWaypointDlg.reset();
    if (dlg->DoModal() != IDOK)
        return false;
    dlg->GetIdentAndPosition(ident, lat, lon);
    m_pWaypointDlg = std::move(dlg);
    return true;
}

// No dialog means no waypoint: AskWaypoint then returns false at once and CreateWaypoint ends
// without storing.
std::unique_ptr<CWaypointDlg> CRouteDlg::NewWaypointDialog()
{
    return nullptr;
}

void CRouteDlg::ApplyWaypointDialog(const CWaypointDlg&, CUserPointRec&) const {}

// Cancel and a selection without a usable key look the same to the caller, which needs to test for
// the null key only.
CVkrDatabaseKey CRouteDlg::PickPlainName()
{
    CPlainNameSearchDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return NullRouteKey();
    const CVkrDatabaseKey key = dlg.GetSelectedKey();
    return key.IsNull(0) ? NullRouteKey() : key;
}

// Hook for the preferences dialog. While it is empty RunPreferences returns false and the command
// has no effect.
std::function<bool(QWidget*, CUserCfg*)> CRouteDlg::s_runPreferences;

bool CRouteDlg::RunPreferences()
{
    return s_runPreferences && s_runPreferences(this, m_pUserCfg);
}

bool CRouteDlg::RunFlightOptions()
{
    if (!m_pUserCfg)
        return false;
    CFlightOptionsDlg dlg(*m_pUserCfg, this);
    return dlg.DoModal() == IDOK;
}

std::unique_ptr<CBaseDBRec> CRouteDlg::NewWaypointRecord() const
{
    return nullptr;
}

std::uint16_t CRouteDlg::WaypointType() const
{
    return 0;
}

std::string CRouteDlg::StoreFailedText() const
{
    return "MDN was unable to store to the Company Waypoint Database";
}

// Repeats asking and storing until the waypoint is stored or the user cancels. On success key
// refers to the new record; false means that there is nothing to insert.
bool CRouteDlg::CreateWaypoint(const std::string& ident, CVkrDatabaseKey& key)
{
    CDatabaseSet* set = GetDatabaseSet();
    std::string id = ident;
    CDbLatLon lat, lon;
    // A dialog left from an earlier waypoint would fill the first question with its reference
    // points.
    m_pWaypointDlg.reset();
    while (set && AskWaypoint(id, lat, lon)) {
        std::unique_ptr<CBaseDBRec> rec = NewWaypointRecord();
        // The cast of a null record gives null too, so a class without waypoint records ends here.
        auto* point = dynamic_cast<CUserPointRec*>(rec.get());
        if (!point)
            return false;
        // The dialog's further data goes in first; identifier and position are set last and so
        // have the final say.
        if (m_pWaypointDlg)
            ApplyWaypointDialog(*m_pWaypointDlg, *point);
        point->SetIdent(id);
        point->SetPosition(lat, lon);
        // A result of 0 or more is the new record's index, from which the key is made. Negative
        // results are errors: -3 for a full database, -2 for an identifier in use, others for a
        // failed store. After the message the loop asks again with the user's entries.
        const int index = set->AddRecord(WaypointType(), *rec);
        if (index >= 0) {
            m_pWaypointDlg.reset();
            ++m_nCreatedWaypoints;
            key = set->MakeKey(WaypointType(), index, 0xFFFF);
            return !key.IsNull(0);
        }
        MdnMessageBox(index == -3   ? std::string("The Waypoint Database is Full")
                      : index == -2 ? std::string("The ID you have chosen has already been used")
                                    : StoreFailedText());
    }
    return false;
}

// Inserts a navaid found by its plain name. Room and place are checked before the search opens, so
// the user does not search in vain. Unlike a typed identifier, the new element is not selected
// afterwards.
void CRouteDlg::OnIdSearch()
{
    if (!m_pRoute)
        return;
    if (const unsigned id = CheckInsertionRoom(m_nElementLimit, m_nElementCount, m_legList.GetSize())) {
        MdnMessageBox(id, MB_OK, HelpOf(id));
        return;
    }
    int listRow = 0, legRow = 0, index = 0;
    GetInsertionPoint(listRow, legRow, index);
    if (!CanInsertNavaids(*m_pRoute, index)) {
        MdnMessageBox(IDS_RTE_NO_NAVAIDS, MB_OK, kHelpNoNavaids);
        return;
    }
    const CVkrDatabaseKey key = PickPlainName();
    if (key.IsNull(0))
        return;
    if (m_pRoute->InsertElement(key, index) >= 0) {
        m_bModified = 1;
        ReloadList();
        ++m_nPointCount;
        ++m_nElementCount;
    }
}

void CRouteDlg::OnDelete()
{
    if (!m_pRoute || !m_pList)
        return;
    const int selected = m_pList->GetSelectedItem();
    if (selected >= 0) {
        const int legRow = m_pList->Table().GetLegRow(selected);
        // A row without a leg gets the index just past the last element, and the test below then
        // leaves the method without deleting.
        const int index = legRow >= 0 ? ElementIndexOfLegRow(m_legList, legRow) : m_nElementCount;
        MDN_ASSERT(kSrc, index >= 0 && index <= m_pRoute->GetElementCount());
        if (index >= m_pRoute->GetElementCount())
            return;
        // Deleting one element can take others with it, and the cascade decides which question is
        // asked. Zero stands for no question, and the deletion goes ahead at once.
        const unsigned question = GetDeleteQuestion(m_pRoute->GetDeleteCascade(index));
        if (question == 0 || MdnMessageBox(question, MB_OKCANCEL, HelpOf(question)) != IDCANCEL) {
            DeleteRouteElement(*m_pRoute, index);
            if (m_pIdent)
                m_pIdent->clear();
            SetDlgItemText(IDC_INFO, std::string());
            ReloadList();
            m_bModified = 1;
            Recount();
        }
    }
    const int rows = m_pList->GetItemCount();
    // The row above the old one is selected, so after row 4 it is row 3. Row 0 stays row 0. If a
    // cascade has left fewer rows than the old row number, the selection is cleared.
    if (selected == 0)
        SelectRow(0);
    else if (selected > 0 && selected <= rows)
        SelectRow(selected - 1);
    else
        m_pList->SelectRow(-1);
}

// One button serves two purposes: it sets or cancels overfly on a waypoint or origin and opens the
// properties of an airway. Its text has to match what EditElement will do. For other elements it
// is disabled.
void CRouteDlg::UpdateOverflyButton(int index)
{
    auto* button = GetDlgItemAs<QPushButton>(IDC_OVERFLY);
    const CRouteRefDBRec* element = m_pRoute ? m_pRoute->GetElementAt(index) : nullptr;
    if (!button || !element)
        return;
    switch (element->GetElementType()) {
        case kElemWaypoint:
        case kElemOrigin:
            button->setEnabled(true);
            button->setText(element->GetOverfly() ? "Cancel &Overfly" : "&Overfly");
            break;
        case kElemAirway:
            button->setEnabled(true);
            button->setText("&Edit");
            break;
        default:
            button->setEnabled(false);
            break;
    }
}

void CRouteDlg::OnListClick(int row)
{
    if (!m_pList || !m_pRoute)
        return;
    const int selected = m_pList->GetSelectedItem();
    const int legRow = m_pList->Table().GetLegRow(selected);
    // The last row stands for the end of the route and not for an element, so there is nothing to
    // show or open.
    if (selected < 0 || selected == m_pList->GetItemCount() - 1 || legRow < 0) {
        SetDlgItemText(IDC_INFO, std::string());
        if (m_pIdent)
            m_pIdent->clear();
        return;
    }
    (void)row;
    SetDlgItemText(IDC_INFO, m_pList->GetRowInfoText(selected));
    const int index = ElementIndexOfLegRow(m_legList, legRow);
    // Opening or closing has to reach three places: the row itself, the element's body and the leg
    // record. ReloadList builds new rows from the route, so a state kept in the row alone would be
    // lost at the next edit.
    if (m_pList->GetItemData(selected) & kRowHasChildren) {
        m_pList->ToggleRow(selected);
        CRouteRefDBRec* element = m_pRoute->GetElementAt(index);
        const int type = element ? element->GetElementType() : kElemNone;
        if (type == kElemSid || type == kElemAirway || type == kElemStar || type == kElemApproach) {
            if (CRouteElementBody* body = element->GetBody())
                body->SetExpanded(body->IsExpanded() ? 0 : 1);
            if (CRouteElListRec* rec = m_legList.GetAtOrNull(legRow))
                rec->ToggleExpanded();
        }
        SetKeyboardFocus(m_pList);
    }
    if (index < m_pRoute->GetElementCount())
        UpdateOverflyButton(index);
    else if (m_pIdent)
        m_pIdent->clear();
}

void CRouteDlg::OnExpandAll()
{
    if (!m_pList || !m_pRoute)
        return;
    const int selected = m_pList->GetSelectedItem();
    const int legRow = selected >= 0 ? m_pList->Table().GetLegRow(selected) : m_legList.GetSize();
    // The count is read anew on each pass because opened rows add more below. The loop runs into
    // those as well and opens them if they have children.
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        if ((m_pList->GetItemData(row) & kRowHasChildren) && !(m_pList->GetItemData(row) & kRowExpanded)) {
            const int leg = m_pList->Table().GetLegRow(row);
            if (m_pList->ExpandRow(row))
                if (CRouteElListRec* rec = m_legList.GetAtOrNull(leg))
                    rec->Expand();
        }
    }
    // The bodies are marked from the route, not from the rows, so elements without a row are
    // covered too.
    for (int i = 0; i < m_pRoute->GetElementCount(); ++i)
        if (CRouteElementBody* body = m_pRoute->GetElementAt(i)->GetBody())
            body->SetExpanded(1);
    // The row showing the same leg as before.
    int select = m_pList->GetItemCount() - 1;
    // Row numbers have shifted, but the leg row has not: a leg shown in row 3 may now be in row 9.
    // If it is not found, the last row is selected.
    for (int row = 0; row < m_pList->GetItemCount(); ++row)
        if (m_pList->Table().GetLegRow(row) == legRow) {
            select = row;
            break;
        }
    SelectRow(select);
}

void CRouteDlg::OnCollapseAll()
{
    if (!m_pList || !m_pRoute)
        return;
    const int selected = m_pList->GetSelectedItem();
    const int legRow = selected >= 0 ? m_pList->Table().GetLegRow(selected) : m_legList.GetSize();
    // Runs from the bottom up, because closing a row removes those below it and leaves the numbers
    // of the rows still to be visited unchanged.
    for (int row = m_pList->GetItemCount() - 1; row >= 0; --row) {
        if (m_pList->GetItemData(row) & kRowExpanded) {
            const int leg = m_pList->Table().GetLegRow(row);
            if (m_pList->CollapseRow(row))
                if (CRouteElListRec* rec = m_legList.GetAtOrNull(leg))
                    rec->Collapse();
        }
    }
    // Closed rows hide legs that may still be marked as open, so the whole leg list is reset,
    // whether shown or not.
    for (int i = 0; i < m_legList.GetSize(); ++i)
        m_legList.GetAt(i)->Collapse();
    for (int i = 0; i < m_pRoute->GetElementCount(); ++i)
        if (CRouteElementBody* body = m_pRoute->GetElementAt(i)->GetBody())
            body->SetExpanded(0);
    // The row of the same element as before.
    const int element = ElementIndexOfLegRow(m_legList, legRow);
    int select = m_pList->GetItemCount() - 1;
    // The element is compared here, not the leg, since a leg inside an airway has no row of its
    // own once that is closed; the selection then goes to the airway's row. The last row is the
    // fallback and needs no test.
    for (int row = 0; row < m_pList->GetItemCount() - 1; ++row)
        if (ElementIndexOfLegRow(m_legList, m_pList->Table().GetLegRow(row)) == element) {
            select = row;
            break;
        }
    SelectRow(select);
}

// Toggles overfly or edits an airway, whichever fits the selected element. Reloading loses the
// selection, so the same row number is selected again afterwards.
void CRouteDlg::OnOverfly()
{
    if (!m_pList || !m_pRoute)
        return;
    const int selected = m_pList->GetSelectedItem();
    const int legRow = m_pList->Table().GetLegRow(selected);
    if (selected < 0 || legRow < 0)
        return;
    const int index = ElementIndexOfLegRow(m_legList, legRow);
    if (index >= m_nElementCount)
        return;
    if (EditElement(index)) {
        ReloadList();
        SelectRow(selected);
    }
}

// Returns true when the list has to be reloaded. With an airway, false does not mean that the
// route is unchanged: the navigation type may already have been taken over and m_bModified set
// before the user cancels.
bool CRouteDlg::EditElement(int index)
{
    CRouteRefDBRec* element = m_pRoute->GetElementAt(index);
    if (!element)
        return false;
    switch (element->GetElementType()) {
        case kElemWaypoint:
        case kElemOrigin: {
            element->SetOverfly(element->GetOverfly() ? 0 : 1);
            SetDlgItemText(IDC_OVERFLY, element->GetOverfly() ? "Cancel &Overfly" : "&Overfly");
            m_bModified = 1;
            return true;
        }
        case kElemAirway: {
            const CVkrDatabaseKey key = GetAirwayKey(index);
            if (key.IsNull(0))
                return false;
            CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
            const std::uint16_t type = nav ? nav->GetKeyType(key) : element->GetNavType();
            // An airway found in another area needs the user's consent before its type is
            // replaced. A type that merely differs is adjusted below without a question.
            if (element->GetUpdateStatus() == kAirwayInOtherArea) {
                if (MdnMessageBox("This airway is found in another area database.  Do you want to accept it?",
                                  MB_YESNO) != IDYES)
                    return false;
                element->SetNavType(type);
                m_bModified = 1;
            }
            if (type != element->GetNavType()) {
                element->SetNavType(type);
                m_bModified = 1;
            }
            CRteAwyPropDlg dlg(this);
            dlg.SetAirway(key, m_pRoute, index);
            dlg.SetEntryEditable(true);
            // The budget is what the rest of the route leaves free. The airway's own points are
            // not counted against it, as they are being replaced: with 40 points in all and 10 in
            // the airway, 30 are taken, leaving kMaxPoints + 1 - 30.
            dlg.SetLegBudget(CCompRouteDBRec::kMaxPoints + 1 -
                             (m_pRoute->GetTotalWaypointCount() - m_pRoute->GetElementPointCount(index)));
            const int answer = dlg.DoModal();
            TakeKeyboardBack(this);
            if (answer != IDOK)
                return false;
            Recount();
            // The index comes from the dialog, because editing the airway can move it within the
            // route. Its pending update status is settled by the edit.
            if (CRouteRefDBRec* now = m_pRoute->GetElementAt(dlg.GetAirwayIndex()))
                now->SetUpdateStatus(0);
            m_bModified = 1;
            return true;
        }
        default:
            return false;
    }
}

void CRouteDlg::RunPickList()
{
    if (!m_pRoute || !m_pList)
        return;
    if (const unsigned id = CheckListInsertion()) {
        MdnMessageBox(id, MB_OK, HelpOf(id));
        return;
    }
    int listRow = 0, legRow = 0, index = 0;
    GetInsertionPoint(listRow, legRow, index);
    // The pick list can insert several elements, so the rows gained tell how far the selection has
    // to move: from row 4, with 10 rows growing to 13, it goes to row 7.
    const int rowsBefore = m_pList->GetItemCount();
    CJepListDlg dlg(this);
    dlg.SetRoute(m_pRoute, index);
    dlg.SetDatabaseSet(GetDatabaseSet());
    dlg.SetUserCfg(m_pUserCfg);
    if (RunListDialog(dlg) == IDOK) {
        m_bModified = 1;
        Recount();
        ReloadList();
        if (listRow + 1 < m_pList->GetItemCount())
            SelectRow(listRow + m_pList->GetItemCount() - rowsBefore);
    }
    TakeKeyboardBack(this, m_pIdent);
}

// Besides the elements and legs, this check is given the number of rows shown, which the check for
// a typed identifier does not get.
unsigned CRouteDlg::CheckListInsertion()
{
    return CheckListRoom(m_nElementLimit, m_nElementCount, m_legList.GetSize(),
                         m_pList ? m_pList->GetItemCount() : 0);
}

int CRouteDlg::RunListDialog(CJepListDlg& dlg)
{
    return dlg.DoModal();
}

// Common entry for the list's messages and the keys caught by eventFilter and keyPressEvent, so
// that both behave alike.
void CRouteDlg::OnMessage(int id)
{
    switch (id) {
        case kMsgInsert:
            OnInsertBtn();
            break;
        case kMsgUp: {
            const int sel = m_pList ? m_pList->GetSelectedItem() : -1;
            const int rows = m_pList ? m_pList->GetItemCount() : 0;
            // Up and Down wrap around. With five rows, Up from row 0 or from no selection goes to
            // row 4, and Down from row 4 goes to row 0. In an empty list the result is outside the
            // range and SelectRow ignores it.
            SelectRow(sel <= 0 ? rows - 1 : sel - 1);
            break;
        }
        case kMsgDown: {
            const int sel = m_pList ? m_pList->GetSelectedItem() : -1;
            const int rows = m_pList ? m_pList->GetItemCount() : 0;
            SelectRow(sel < 0 || sel >= rows - 1 ? 0 : sel + 1);
            break;
        }
        case kMsgNameEnter:
            if (m_pIdent)
                SetKeyboardFocus(m_pIdent);
            break;
        case kMsgDelete:
            OnDelete();
            break;
        case kMsgListEnter:
            OnListBtn();
            break;
        case kMsgClearIdent:
            if (m_pIdent) {
                SetKeyboardFocus(m_pIdent);
                m_pIdent->clear();
            }
            break;
        case kMsgEscape:
            OnCancel();
            break;
        default:
            break;
    }
}

bool CRouteDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return CDialog::OnCommand(id, code);
    switch (id) {
        case IDC_INSERT:
            OnInsertBtn();
            return true;
        case IDC_ID_SEARCH:
            OnIdSearch();
            return true;
        case IDC_LIST_BTN:
            OnListBtn();
            return true;
        case IDC_OVERFLY:
            OnOverfly();
            return true;
        case IDC_DELETE:
            OnDelete();
            return true;
        case IDC_DEPART:
            OnDepart();
            return true;
        case IDC_ARRIVE:
            OnArrive();
            return true;
        case IDC_EXPAND_ALL:
            OnExpandAll();
            return true;
        case IDC_COLLAPSE_ALL:
            OnCollapseAll();
            return true;
        case IDC_FLIGHT_OPTIONS:
            // The order matters: RefreshFlightInfo puts the new speed and fuel values into
            // LegListSettings, and ReloadList then makes the leg texts from them.
            if (RunFlightOptions()) {
                RefreshFlightInfo();
                ReloadList();
            }
            return true;
        case kCmdPreferences:
            if (RunPreferences())
                RefreshListCtrl();
            return true;
        default:
            return CDialog::OnCommand(id, code);
    }
}

bool CRouteDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_pIdent || watched == m_pName)) {
        // Enter in the edits must not close the dialog.
        if (auto* done = GetDlgItemAs<QPushButton>(IDOK)) {
            // Both flags have to go, because QDialog can make an autoDefault button the default
            // one again.
            done->setDefault(false);
            done->setAutoDefault(false);
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == m_pIdent || watched == m_pName)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ident = watched == m_pIdent;
        int message = 0;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            message = ident ? kMsgInsert : kMsgNameEnter;
        else if (key == Qt::Key_Escape)
            message = kMsgEscape;
        else if (ident && key == Qt::Key_Up)
            message = kMsgUp;
        else if (ident && key == Qt::Key_Down)
            message = kMsgDown;
        // Returning true ends the key's handling here. Otherwise the edit and after it the dialog
        // would act on Enter or Escape a second time. Up and Down are taken from the identifier
        // only and stay with the edit in the route name.
        if (message) {
            OnMessage(message);
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

// Handles keys that the focused control has not used up. Left, Right, percent and apostrophe are
// dropped without effect, and the rest goes to the base class.
void CRouteDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            return;
        case Qt::Key_Up:
            OnMessage(kMsgUp);
            return;
        case Qt::Key_Down:
            OnMessage(kMsgDown);
            return;
        case Qt::Key_Delete:
            OnDelete();
            return;
        case Qt::Key_Percent:
        case Qt::Key_Apostrophe:
            return;
        default:
            CDialog::keyPressEvent(event);
    }
}

void CRouteDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    if (m_nInitHeight < 0 || !m_pList)
        return;
    // Growth is measured from the starting size, not from the last one, so repeated resizing
    // cannot let the controls drift. If the dialog is 40 wider and 30 higher, the list grows by
    // both, Done moves by both, and the element information moves down 30 and widens by 40.
    const int dx = std::max(0, width() - m_nInitWidth);
    const int dy = std::max(0, height() - m_nInitHeight);
    m_pList->setGeometry(m_listRect.left(), m_listRect.top(), m_listRect.width() + dx,
                         m_listRect.height() + dy);
    for (const EdgeControl& c : m_edgeControls) {
        QRect r = c.rect.translated(c.followsRight ? dx : 0, dy);
        if (c.widens)
            r.setWidth(r.width() + dx);
        c.widget->setGeometry(r);
    }
}

// The route name is stored here and nowhere else in the dialog, so Cancel keeps the old one.
// Element edits are different: they have already gone into m_pRoute when the dialog closes.
void CRouteDlg::OnOK()
{
    if (m_pList)
        m_pList->ClearRows();
    if (m_pRoute)
        m_pRoute->SetName(GetDlgItemText(IDC_ROUTE_NAME));
    CDialog::OnOK();
}

void CRouteDlg::OnCancel()
{
    if (m_pList)
        m_pList->ClearRows();
    CDialog::OnCancel();
}

CCompanyRouteDlg::CCompanyRouteDlg(QWidget* parent) : CRouteDlg(parent) {}

CCompanyRouteDlg::~CCompanyRouteDlg() = default;

bool CCompanyRouteDlg::OnInitDialog()
{
    // The company set's free elements become the limit for the room checks. With a set of another
    // class the limit keeps its earlier value.
    if (const auto* company = dynamic_cast<const CCompanyDBSet*>(m_pSet))
        m_nElementLimit = company->GetFreeRouteElements();
    Recount();
    return CRouteDlg::OnInitDialog();
}

void CCompanyRouteDlg::OnInsertBtn()
{
    InsertTypedIdent();
}

void CCompanyRouteDlg::OnListBtn()
{
    RunPickList();
}

// Company waypoints and airports are both searched only if the set has a waypoint database.
// InsertTypedIdent adds these bits to its mask, and through the mask they also decide whether a
// new waypoint may be offered.
std::uint32_t CCompanyRouteDlg::UserPointBits(std::uint32_t) const
{
    CBaseDatabase* waypoints = nullptr;
    const bool has = m_pSet && m_pSet->FindDatabase(CCompanyDBSet::typeWaypoint, waypoints) && waypoints;
    return has ? CCompRouteDBRec::kMaskCompanyWaypoints | CCompRouteDBRec::kMaskCompanyAirports : 0;
}

// A new waypoint makes sense only where the mask admits company waypoints, as it could not be
// inserted otherwise. System type 0 gets no offer.
bool CCompanyRouteDlg::MayOfferWaypoint(std::uint32_t mask) const
{
    return (mask & CCompRouteDBRec::kMaskCompanyWaypoints) && GetAppState().GetSystemType() != 0;
}

// Returns null when the set is not a company set, upon which CreateWaypoint gives up.
std::unique_ptr<CBaseDBRec> CCompanyRouteDlg::NewWaypointRecord() const
{
    std::unique_ptr<CBaseDBRec> rec;
    if (auto* company = dynamic_cast<CCompanyDBSet*>(m_pSet))
        company->CreateWaypointRecord(rec);
    return rec;
}

std::uint16_t CCompanyRouteDlg::WaypointType() const
{
    return CCompanyDBSet::typeWaypoint;
}

std::string CCompanyRouteDlg::StoreFailedText() const
{
    return "MDN was unable to store to the Company Waypoint Database";
}

// The dialog is given the set as a CUserDBSet; if m_pSet is of another class it gets null.
std::unique_ptr<CWaypointDlg> CCompanyRouteDlg::NewWaypointDialog()
{
    auto dlg = std::make_unique<CCWaypointDlg>(this);
    dlg->m_pSet = dynamic_cast<CUserDBSet*>(m_pSet);
    return dlg;
}
