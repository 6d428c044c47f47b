/*
 * Shows the findings of a database set's check in a list and lets the user edit, repair, delete,
 * sort and print them; a second dialog on the same template shows the texts of repairs made at
 * opening. The report object holds the rows, and the dialog passes it row numbers and refills the
 * list from it, so a list row and a report row must keep the same index. Edits work on a copy of
 * the record or procedure, which is stored after the form is confirmed. Successful stores are
 * announced through Changed().
 */
#include "ui/update/JepUpdateDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/JepUpdateListRec.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DATABASE/UPDATE/AutoRepair.h"
#include "foundation/ErrLog.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/BusyScope.h"
#include "ui/ListColumns.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"
#include "ui/procedures/PilotDefApprDlg.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/procedures/PilotSetEditDoc.h"
#include "ui/procedures/ProcDialog.h"
#include "ui/routes/PilotRouteDlg.h"
#include "ui/routes/RouteDlg.h"

namespace {
constexpr const char* kSrc = "JEPUPDLG";

using D = CJepUpdateDlg;
const CDialogTemplate kUpdateTemplate{
    D::IDD,
    CJepUpdateReport::kCaption,
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    370,
    175,
    {
        {ControlKind::PushButton, D::IDC_PRINT, "", 5, 155, 14, 14},
        // Edit is wide enough for its longest caption ("Edit Waypoint").
        {ControlKind::DefPushButton, D::IDC_EDIT, "Edit Route", 26, 155, 60, 14, CtlDisabled},
        {ControlKind::PushButton, D::IDC_REPAIR, "Repair", 91, 155, 47, 14, CtlDisabled},
        {ControlKind::PushButton, D::IDC_DELETE, "Delete", 143, 155, 50, 14, CtlDisabled},
        {ControlKind::PushButton, IDOK, "&Done", 304, 155, 50, 14},
        {ControlKind::LText, D::IDC_HINT, "", 0, 131, 370, 19, CtlSunken | CtlNoPrefix},
        {ControlKind::RText, D::IDC_COUNT, "Item Count", 288, 5, 64, 8},
        {ControlKind::LText, D::IDC_HEADER, "", 4, 5, 256, 8, CtlNoPrefix},
        {ControlKind::ListView, D::IDC_LIST, "", 0, 18, 370, 109},
    },
};
const CDialogTemplateRegistration kRegistration(kUpdateTemplate);

const CStringTableBlock kStrings{
    {2382, "Unable To Save Route"},
};

// A function-local static is built on first use, so an opener can be set from other static
// initialisers too. It starts empty, which means the desktop opens the files.
ReportFileOpener& OpenerInForce()
{
    static ReportFileOpener opener;
    return opener;
}

// The wait cursor for the scope.
class CWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; copying is
    // barred because a copy would restore twice.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Opened, Enter closes the report ("&Done", framed); Tab goes on to the
// list. Given last: a window shown while the report was made (the busy
// window over the disabled main window, the repaired list) takes the focus
// from a control of a window it disables.
void FocusDone(CDialog& dlg)
{
    if (QWidget* done = dlg.GetDlgItem(IDOK))
        SetKeyboardFocus(done);
}

// The report list: four left-aligned columns, full rows, the print button's
// picture and tooltip.
QTreeWidget* SetUpReportControls(CDialog& dlg)
{
    CButtonPlus::Subclass(dlg, D::IDC_PRINT, kBitmapPrint, "Print");
    // The header text may run up to the item count (the desktop's font is
    // wider than the template's).
    QWidget* header = dlg.GetDlgItem(D::IDC_HEADER);
    QWidget* count = dlg.GetDlgItem(D::IDC_COUNT);
    if (header && count && count->x() > header->x())
        header->resize(count->x() - header->x(), header->height());
    auto* list = dlg.GetDlgItemAs<QTreeWidget>(D::IDC_LIST);
    if (!list)
        return nullptr;
    list->setColumnCount(4);
    QStringList names;
    for (const char* name : CJepUpdateReport::kColumnNames)
        names << QString::fromLatin1(name);
    list->setHeaderLabels(names);
    for (int c = 0; c < 4; ++c)
        list->header()->resizeSection(c, CJepUpdateReport::kColumnWidths[c]);
    // The status column takes the rest of the width.
    list->header()->setStretchLastSection(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAllColumnsShowFocus(true);
    return list;
}

// The item count, right-aligned where the template puts it. A count of
// four or five digits in the desktop's font needs more than the template's
// width: the label grows to the right up to the window's margin (the
// header's on the left), then to the left, and the header text ends where
// it begins.
void ShowCount(CDialog& dlg, const std::string& text)
{
    // The text goes in first, because the width is measured from the label's own text below.
    dlg.SetDlgItemText(D::IDC_COUNT, text);
    auto* count = qobject_cast<QLabel*>(dlg.GetDlgItem(D::IDC_COUNT));
    QWidget* header = dlg.GetDlgItem(D::IDC_HEADER);
    if (!count || !header)
        return;
    const QRect line = count->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, count->height()),
                                                         Qt::TextSingleLine, count->text());
    // The text width plus what the label's frame and margins take from its width.
    const int need = line.width() + count->width() - count->contentsRect().width();
    if (need <= count->width())
        return;
    // With the label at 500 and 100 wide, a dialog 640 wide and the header at 8, the right edge
    // moves to 632. A need of 120 then fits from 500 on; a need of 150 moves the left edge to 482.
    const int right = std::max(count->x() + count->width(), dlg.width() - header->x());
    const int left = std::min(count->x(), right - need);
    count->setGeometry(left, count->y(), right - left, count->height());
    // Cuts the header text back to where the count now begins, never below a width of zero.
    if (header->x() + header->width() > left)
        header->resize(std::max(0, left - header->x()), header->height());
}

void FillRows(QTreeWidget* list, const std::vector<ReportRow>& rows)
{
    if (!list)
        return;
    // Clearing a list with a selection would otherwise run UpdateButtons while the list is half
    // filled. Because the signals are held back, callers must refresh the buttons themselves
    // afterwards, directly or through SelectAgain.
    const QSignalBlocker blocker(list);
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const ReportRow& row : rows) {
        auto* item = new QTreeWidgetItem();
        // Cells past the fourth are dropped, and a shorter row leaves its last columns blank.
        for (std::size_t c = 0; c < row.size() && c < 4; ++c)
            item->setText(static_cast<int>(c), FromUtf8(row[c]));
        items.append(item);
    }
    list->addTopLevelItems(items);
    FitColumnsToContent(list);
}

bool OpenWithDesktop(const std::string& path)
{
    // The path is in the system's file name encoding, hence decodeName and not the UTF-8
    // conversion used for the row texts.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

// Returns the form through its base class, so EditPoint can choose the class by record type and
// carry on with one pointer.
template <class Form>
std::unique_ptr<CWaypointDlg> MakeForm(CUserDBSet* set, const std::string& ownIdent, QWidget* parent)
{
    auto form = std::make_unique<Form>(parent);
    form->m_pSet = set;
    form->m_strOwnIdent = ownIdent;
    return form;
}
}  // namespace

// Hands back the opener that was in force, so a caller can put it back later; an empty function
// returns to the desktop's own handling.
ReportFileOpener SetReportFileOpener(ReportFileOpener opener)
{
    ReportFileOpener prev = std::move(OpenerInForce());
    OpenerInForce() = std::move(opener);
    return prev;
}

// An empty path is turned down before any opener is asked, so a Print that yields no path opens
// nothing.
bool OpenReportFile(const std::string& path)
{
    if (path.empty())
        return false;
    if (const ReportFileOpener& opener = OpenerInForce())
        return opener(path);
    return OpenWithDesktop(path);
}

// The set must not be null, since it is dereferenced here for the report, and must outlive the
// dialog, which keeps the pointer. Its class alone decides between the pilot and the company forms
// later.
CJepUpdateDlg::CJepUpdateDlg(CUserDBSet* set, QWidget* parent)
    : CDialog(IDD, parent), m_pSet(set), m_bPilot(dynamic_cast<CPilotDBSet*>(set) != nullptr), m_report(*set)
{
    // Going through Changed() means m_onChanged is looked up at the time of the change, so it may
    // be set after construction.
    m_report.SetChangedHandler([this] { Changed(); });
}

CJepUpdateDlg::~CJepUpdateDlg() = default;

void CJepUpdateDlg::Changed()
{
    if (m_onChanged)
        m_onChanged();
}

bool CJepUpdateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pList = SetUpReportControls(*this);
    SetDlgItemText(IDC_HEADER, CJepUpdateReport::kHeaderText);
    if (m_pList) {
        // Both signals are needed: a click that leaves the selection as it was sends no
        // itemSelectionChanged.
        connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(m_pList, &QTreeWidget::itemClicked, this, [this] { UpdateButtons(); });
        connect(m_pList->header(), &QHeaderView::sectionClicked, this,
                [this](int column) { OnSort(column); });
        m_pList->header()->setSectionsClickable(true);
    }

    std::vector<std::string> repaired;
    int left = 0;
    {
        // A large set's check and repairs take a while before the report
        // shows: the busy window says so over the main window.
        const CBusyScope busy("One Moment Please..\nChecking Data", parentWidget());
        // Fills the list of repair texts and returns the state the report is left in. The busy
        // window goes with this scope, before the repaired list or this dialog comes up.
        left = m_report.Open(repaired);
    }
    if (!repaired.empty()) {
        // The repaired list works on the vector it is given through a pointer, so a copy is kept
        // before it is shown.
        m_repairedCopy = repaired;
        ShowRepairedList(repaired);
    }
    // Closes with IDOK without filling the list. The repaired list has already been shown by then,
    // so its texts reach the user even when this dialog does not stay open.
    if (left == CJepUpdateReport::kEndsAtOpening) {
        EndDialog(IDOK);
        return true;
    }
    CenterWindow();
    FillList();
    UpdateButtons();
    FocusDone(*this);
    return true;
}

void CJepUpdateDlg::ShowRepairedList(std::vector<std::string>& texts)
{
    CRepairedListDlg dlg(&texts, parentWidget());
    dlg.SetReportFolder(m_strReportFolder);
    RunModal(dlg);
}

bool CJepUpdateDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return CDialog::OnCommand(id, code);
    switch (id) {
        case IDC_EDIT:
            OnEdit();
            return true;
        case IDC_REPAIR:
            OnRepair();
            return true;
        case IDC_DELETE:
            OnDelete();
            return true;
        case IDC_PRINT:
            OnPrint();
            return true;
        default:
            return CDialog::OnCommand(id, code);
    }
}

// For edits made through the forms, which write to the set without going through the report, so
// the report must be renewed before the list. Repair, delete and sort are calls on the report
// itself and use FillList alone.
void CJepUpdateDlg::Refresh()
{
    m_report.Refresh();
    FillList();
    UpdateButtons();
}

void CJepUpdateDlg::FillList()
{
    FillRows(m_pList, m_report.GetRows());
    ShowCount(*this, m_report.GetCountText());
}

// Row numbers in ascending order, whatever the order of clicking: selecting row 5 and then row 2
// gives 2, 5. They serve directly as indexes into the report's list.
std::vector<int> CJepUpdateDlg::GetSelectedRows() const
{
    std::vector<int> rows;
    if (!m_pList)
        return rows;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CJepUpdateDlg::SelectRows(const std::vector<int>& rows)
{
    if (!m_pList)
        return;
    {
        // Signals are held back so that the buttons are worked out once, at the end, and not for
        // each row.
        const QSignalBlocker blocker(m_pList);
        m_pList->clearSelection();
        for (const int row : rows)
            if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) {
                // Rows outside the list yield no item and are skipped. NoUpdate moves the current
                // item without touching the selection, which would otherwise shrink to that one
                // row. The last valid row given ends up as the current one.
                item->setSelected(true);
                m_pList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            }
    }
    UpdateButtons();
}

void CJepUpdateDlg::UpdateButtons()
{
    const CJepUpdateReport::ButtonState state = m_report.GetButtonState(GetSelectedRows());
    SetDlgItemText(IDC_EDIT, state.editCaption);
    if (QWidget* w = GetDlgItem(IDC_EDIT))
        w->setEnabled(state.edit);
    if (QWidget* w = GetDlgItem(IDC_REPAIR))
        w->setEnabled(state.repair);
    if (QWidget* w = GetDlgItem(IDC_DELETE))
        w->setEnabled(state.remove);
    SetDlgItemText(IDC_HINT, state.hint);
}

// The current row as a number, or -1 without one. It is taken before an operation because
// refilling the list deletes the items, and a kept pointer would dangle.
int CJepUpdateDlg::SelectionMark() const
{
    if (!m_pList || !m_pList->currentItem())
        return -1;
    return m_pList->indexOfTopLevelItem(m_pList->currentItem());
}

void CJepUpdateDlg::SelectAgain(int mark)
{
    if (!m_pList)
        return;
    const int rows = m_pList->topLevelItemCount();
    if (mark < 0 || rows == 0) {
        UpdateButtons();
        return;
    }
    // Keeps the place near the end of a list that has become shorter: mark 7 with 5 rows left
    // becomes row 4.
    mark = std::min(mark, rows - 1);
    {
        const QSignalBlocker blocker(m_pList);
        m_pList->clearSelection();
        QTreeWidgetItem* item = m_pList->topLevelItem(mark);
        item->setSelected(true);
        m_pList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        // Scrolling first to the row ten further down and then back brings some of the following
        // rows into view as well. Mark 3 of 50 rows goes to row 13, then to row 3.
        m_pList->scrollToItem(m_pList->topLevelItem(std::min(mark + 10, rows - 1)));
        m_pList->scrollToItem(item);
    }
    SetKeyboardFocus(m_pList);
    UpdateButtons();
}

void CJepUpdateDlg::OnEdit()
{
    const std::vector<int> selected = GetSelectedRows();
    if (selected.empty())
        return;
    const CJepUpdateListRec* found = m_report.GetList().GetAt(selected.front());
    if (!found)
        return;
    // Copied, so the entry stays usable whatever the edit does to the report's list.
    const CJepUpdateListRec item = *found;
    const int mark = SelectionMark();
    bool refresh = false;
    const bool one = selected.size() == 1;
    // A point or procedure form opens for a single selected row whose type belongs to the kind of
    // set at hand: 178 and 215 for a company set, the other listed types for a pilot set.
    // Everything else, including a selection of several rows, goes to EditRoute with the first
    // selected row; it refuses a record that is not a route.
    switch (item.dbType) {
        case 178:
        case 215:
            refresh = one && !m_bPilot ? EditPoint(item) : EditRoute(item);
            break;
        case 226:
        case 241:
        case 242:
            refresh = one && m_bPilot ? EditPoint(item) : EditRoute(item);
            break;
        case 245:
        case 246:
        case 247:
            refresh = one && m_bPilot ? EditProcedure(item) : EditRoute(item);
            break;
        default:
            refresh = EditRoute(item);
            break;
    }
    if (refresh)
        Refresh();
    SelectAgain(mark);
}

// Returns whether the report should be renewed: false when the record cannot be fetched or is not
// a point, true once the form has been shown, even after Cancel.
bool CJepUpdateDlg::EditPoint(const CJepUpdateListRec& item)
{
    const auto type = static_cast<std::uint16_t>(item.dbType);
    std::unique_ptr<CBaseDBRec> copy;
    if (!m_pSet->GetRecordCopy(type, item.recIndex, copy) || !copy) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    auto* point = dynamic_cast<CUserPointRec*>(copy.get());
    if (!point)
        return false;
    // Null for a point that is not an airport. The airport fill and read-back functions need both
    // this record and an airport form; otherwise the plain point functions are used.
    auto* airport = dynamic_cast<CAirportRec*>(point);
    const std::string ident = point->GetID();
    std::unique_ptr<CWaypointDlg> dlg;
    switch (type) {
        case 215:
            dlg = MakeForm<CCWaypointDlg>(m_pSet, ident, this);
            break;
        case 178:
            dlg = MakeForm<CCAirportDlg>(m_pSet, ident, this);
            break;
        case 241:
            dlg = MakeForm<CPWaypointDlg>(m_pSet, ident, this);
            break;
        case 226:
            dlg = MakeForm<CPAirportDlg>(m_pSet, ident, this);
            break;
        // OnEdit sends five types here, so this branch stands for 242.
        default:
            dlg = MakeForm<CPAlignmentDlg>(m_pSet, ident, this);
            break;
    }
    auto* airportDlg = airport ? dynamic_cast<CAirportDlg*>(dlg.get()) : nullptr;
    // Company points are shown without references; pilot points with theirs.
    if (airportDlg)
        FillAirportDialog(*airportDlg, airport, m_bPilot);
    else
        FillPointDialog(*dlg, point, m_bPilot);
    if (RunModal(*dlg) != IDOK)
        return true;
    if (airportDlg)
        SetAirportFromDialog(*airport, *airportDlg, m_bPilot);
    else
        SetPointFromDialog(*point, *dlg, m_bPilot);
    // The original stays in place until the edited copy is stored; a
    // refused copy leaves it as it was (the user is told).
    if (StoreEditedPoint(*m_pSet, type, item.recIndex, *point) >= 0)
        Changed();
    return true;
}

// Edits a local copy of the procedure, so Cancel leaves the database as it was. The result is true
// after Cancel and after a refused store too, which makes OnEdit renew the report.
bool CJepUpdateDlg::EditProcedure(const CJepUpdateListRec& item)
{
    // The finding's type is not the type of the database that holds the procedure: 245 leads to
    // 238, 246 to 234 and the remaining one, 247, to 235.
    const std::uint16_t procType = item.dbType == 245 ? 238 : item.dbType == 246 ? 234 : 235;
    CBaseDatabase* db = nullptr;
    if (!m_pSet->FindDatabase(procType, db) || !db || item.procRecIndex < 0 ||
        item.procRecIndex >= db->GetRecordCount() || item.procIndex < 0) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    // Declared at function level because the forms keep a plain pointer to the document, which
    // must stay valid while they run. A document given in m_pProcDoc takes precedence.
    std::unique_ptr<CPilotSetEditDoc> ownDoc;
    IProcEditDoc* doc = m_pProcDoc;
    if (!doc) {
        ownDoc = std::make_unique<CPilotSetEditDoc>(m_pSet);
        doc = ownDoc.get();
    }
    int stored = 0;
    if (auto* approaches = dynamic_cast<CPilotApproachDB*>(db)) {
        CPilotApproachData approach;
        approaches->GetApproachData(approach, item.procRecIndex, item.procIndex);
        CPilotDefApprDlg dlg(1, &approach, this);
        dlg.m_pDoc = doc;
        if (RunModal(dlg) != IDOK)
            return true;
        stored = approaches->ReplaceProcedure(approach);
    } else if (auto* procedures = dynamic_cast<CPilotSidDB*>(db)) {
        CPilotSidStarData procedure;
        procedures->GetProcedureData(procedure, item.procRecIndex, item.procIndex);
        std::unique_ptr<CPilotDefSidStarDlg> dlg;
        // The same database class serves both kinds, so the type picks the form: 234 the SID one,
        // 235 the STAR one.
        if (procType == 234)
            dlg = std::make_unique<CPilotDefSidDlg>(1, &procedure, this);
        else
            dlg = std::make_unique<CPilotDefStarDlg>(1, &procedure, this);
        dlg->m_pDoc = doc;
        if (RunModal(*dlg) != IDOK)
            return true;
        stored = procedures->ReplaceProcedure(procedure);
    } else {
        return false;
    }
    if (stored < 0)
        MdnMessageBox("Unable to store the procedure.", MB_OK | MB_ICONERROR);
    else
        Changed();
    return true;
}

// Unlike EditPoint, this returns false after Cancel, so the report is not renewed then. After OK
// it returns true even if the store was refused.
bool CJepUpdateDlg::EditRoute(const CJepUpdateListRec& item)
{
    const auto type = static_cast<std::uint16_t>(item.dbType);
    std::unique_ptr<CBaseDBRec> copy;
    if (!m_pSet->GetRecordCopy(type, item.recIndex, copy) || !copy) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    // Points into the record owned by copy, which therefore has to live until the route has been
    // stored.
    auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
    if (!route) {
        MdnMessageBox("This is not a route.", MB_OK | MB_ICONERROR);
        return false;
    }
    std::unique_ptr<CRouteDlg> dlg;
    if (m_bPilot)
        dlg = std::make_unique<CPilotRouteDlg>(this);
    else
        dlg = std::make_unique<CCompanyRouteDlg>(this);
    dlg->SetDatabaseSet(m_pSet);
    dlg->SetUserCfg(m_pUserCfg);
    dlg->SetRoute(route);
    // A zero timer fires only once the event loop runs, that is inside RunModal, so the departure
    // or arrival step opens over the route dialog and not before it. With the dialog as context,
    // the call is dropped if the dialog is gone by then.
    CRouteDlg* editor = dlg.get();
    if (item.elementType == 2)
        QTimer::singleShot(0, editor, [editor] { editor->OnDepart(); });
    else if (item.elementType == 6 || item.elementType == 7)
        QTimer::singleShot(0, editor, [editor] { editor->OnArrive(); });
    if (RunModal(*dlg) != IDOK)
        return false;
    // A route left without elements is deleted instead of being stored empty.
    if (route->GetElementCount() == 0) {
        if (m_pSet->DeleteRecord(type, item.recIndex))
            Changed();
    } else if (!m_pSet->ReplaceRecord(type, item.recIndex, *route)) {
        MdnMessageBox(2382, MB_OK | MB_ICONERROR);
    } else {
        Changed();
    }
    return true;
}

// The mark is read before the repair and the selection is set again after the refill. The wait
// cursor covers only the repair itself.
void CJepUpdateDlg::OnRepair()
{
    const int mark = SelectionMark();
    {
        const CWaitCursor wait;
        m_report.RepairItems(GetSelectedRows());
    }
    FillList();
    SelectAgain(mark);
}

// If the marked row alone is deleted, the selection falls on the row that moved up into its place,
// so repeated deletes walk down the list. Mark 4 of 9 stays at 4; mark 8, the last, becomes 7.
void CJepUpdateDlg::OnDelete()
{
    const int mark = SelectionMark();
    {
        const CWaitCursor wait;
        m_report.DeleteItems(GetSelectedRows());
    }
    FillList();
    SelectAgain(mark);
}

void CJepUpdateDlg::OnPrint()
{
    m_strLastReport = m_report.Print(m_strReportFolder);
    FillList();
    UpdateButtons();
    OpenReportFile(m_strLastReport);
}

// The report does the ordering, not the list widget; sorting in the widget would break the match
// between list rows and report rows. The selection is not carried over, since the old row numbers
// may now stand for other items.
void CJepUpdateDlg::OnSort(int column)
{
    m_report.SetSortColumn(column);
    FillList();
    UpdateButtons();
}

// Borrows the update dialog's template and works on the caller's vector through the pointer, so
// the vector must outlive this dialog.
CRepairedListDlg::CRepairedListDlg(std::vector<std::string>* texts, QWidget* parent)
    : CDialog(CJepUpdateDlg::IDD, parent), m_model(texts)
{
}

CRepairedListDlg::~CRepairedListDlg() = default;

bool CRepairedListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    setWindowTitle(QString::fromLatin1(CRepairedList::kCaption));
    // The list is for reading and printing only, so the template's editing buttons are hidden;
    // OnCommand accordingly handles Print and leaves the rest to the base class.
    for (const int id : {D::IDC_REPAIR, D::IDC_EDIT, D::IDC_DELETE})
        if (QWidget* w = GetDlgItem(id))
            w->hide();
    // Comes before the rows and the count are read from the model further down.
    m_model.Open();
    m_pList = SetUpReportControls(*this);
    SetDlgItemText(D::IDC_HEADER, CRepairedList::kHeaderText);
    FillRows(m_pList, m_model.GetRows());
    ShowCount(*this, m_model.GetCountText());
    FocusDone(*this);
    return true;
}

bool CRepairedListDlg::OnCommand(int id, int code)
{
    if (id == D::IDC_PRINT && code == BN_CLICKED) {
        OnPrint();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

// The list keeps its rows and selection here, whereas the update dialog refills its own after
// printing.
void CRepairedListDlg::OnPrint()
{
    m_strLastReport = m_model.Print(m_strReportFolder);
    OpenReportFile(m_strLastReport);
}
