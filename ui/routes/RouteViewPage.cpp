/*
 * Shows a document's routes as a three-column list and runs the commands on them, from editing and
 * import to GPS prediction and printing. The document fills parallel summary arrays in its own
 * order; SortBy computes an order for one column and fills the list from it, so row r shows route
 * Order()[r]. Commands on a route turn the selected row into a document index, work on a copy of
 * the record and hand changes back through the document. The list is then refilled, after which
 * earlier rows and indexes no longer hold. The company and pilot pages add their own editor and
 * status line.
 */
#include "ui/routes/RouteViewPage.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "foundation/GenStr.h"
#include "gps/GpsRoute.h"
#include "platform/core/AppState.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Document.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/ListColumns.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/gps/GpsPrediction.h"
#include "ui/print/FlightPlanExportDlg.h"
#include "ui/print/RoutePrint.h"
#include "ui/routes/PilotRouteDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RouteDocument.h"

namespace {
// Buttons that need a selected route start disabled, and UpdateRouteButtons enables them. The
// buttons for save, print and export have no caption because OnInitDialog gives them bitmaps and
// tips.
const CDialogTemplate kTemplate{
    CRouteViewPage::IDD,
    "",
    DlgChild | DlgDisabled,
    "MS Sans Serif",
    8,
    271,
    190,
    {
        {ControlKind::LText, CRouteViewPage::IDC_STATUS, "Available Routes:", 11, 9, 205, 8, CtlNoPrefix},
        {ControlKind::ListView, CRouteViewPage::IDC_LIST, "", 10, 21, 158, 158},
        {ControlKind::PushButton, CRouteViewPage::IDC_NEW, "New...", 176, 22, 70, 14},
        {ControlKind::PushButton, CRouteViewPage::IDC_EDIT, "Edit...", 176, 39, 70, 14, CtlDisabled},
        {ControlKind::PushButton, CRouteViewPage::IDC_DELETE, "Delete", 176, 56, 70, 14, CtlDisabled},
        {ControlKind::PushButton, CRouteViewPage::IDC_COPY, "Copy...", 176, 73, 70, 14, CtlDisabled},
        {ControlKind::PushButton, CRouteViewPage::IDC_PREDICT, "Predict GPS...", 176, 90, 70, 14,
         CtlDisabled},
        {ControlKind::PushButton, CRouteViewPage::IDC_EXPORT_PLAN, "Export Flight Plan", 176, 107, 70, 14,
         CtlDisabled},
        {ControlKind::PushButton, CRouteViewPage::IDC_IMPORT, "Import Routes", 176, 124, 70, 14},
        {ControlKind::PushButton, CRouteViewPage::IDC_SAVE, "", 177, 158, 16, 16},
        {ControlKind::PushButton, CRouteViewPage::IDC_PRINT, "", 197, 158, 17, 16},
        {ControlKind::PushButton, CRouteViewPage::IDC_EXPORT, "", 219, 158, 14, 16},
        {ControlKind::PushButton, CRouteViewPage::IDC_ROUTE, "Route", 249, 158, 16, 16, CtlHidden},
    },
};
// Must stay below kTemplate: static objects of one source file are constructed in the order of
// their definition, and this one is given the template.
const CDialogTemplateRegistration kRegistration(kTemplate);

// The numbers are the ones passed to MdnMessageBox in the handlers, so a text and its uses must be
// changed together.
const CStringTableBlock kStrings{
    {CRouteViewPage::IDS_CAPTION, "Routes"},
    {2381, "You have reached the maximum number of routes"},
    {2332, "The Maximum number of routes has been reached"},
    {2379, "Unable to Copy - Route Database is Full"},
    {2382, "Unable To Save Route"},
    {2383, "Unable To Retrieve Route"},
};

// These two maxima serve only the status lines of a page without a document. The limit that stops
// New and Copy comes from GetMaxRoutes.
constexpr int kCompanyMaxRoutes = 2000;
constexpr int kPilotMaxRoutes = 100;
}  // namespace

CRouteViewPage::CRouteViewPage() : CTabViewPage(IDD, IDS_CAPTION)
{
    m_bPrintSupport = true;
}

// Defined here, where CRoutePrint is a complete type, because m_pRoutePrint owns an object of that
// type and has to delete it.
CRouteViewPage::~CRouteViewPage() = default;

// An override wins over the page's own document. The result is null when there is no document or
// it does not implement IRouteDocument, so handlers test it before use.
IRouteDocument* CRouteViewPage::RouteDocument() const
{
    if (m_pDocOverride)
        return m_pDocOverride;
    return dynamic_cast<IRouteDocument*>(GetDocument());
}

QTreeWidget* CRouteViewPage::List() const
{
    return GetDlgItemAs<QTreeWidget>(IDC_LIST);
}

// The base class runs first, as the controls set up below must exist. No rows are added here; that
// waits for OnInitialUpdatePage.
bool CRouteViewPage::OnInitDialog()
{
    CTabViewPage::OnInitDialog();
    CButtonPlus::Subclass(*this, IDC_SAVE, kBitmapSave, "Save");
    CButtonPlus::Subclass(*this, IDC_PRINT, kBitmapPrint, "Print selected route(s)");
    CButtonPlus::Subclass(*this, IDC_EXPORT, kBitmapExport, ExportTip());
    // The stored mode is taken over unchecked; RefreshRouteList replaces a value it does not know
    // before the mode is used as an array index.
    if (m_pUserCfg)
        m_nSortMode = m_pUserCfg->m_nRouteSort;
    if (QTreeWidget* list = List()) {
        list->setColumnCount(3);
        list->setHeaderLabels(
            {QStringLiteral("Route ID"), QStringLiteral("Origin "), QStringLiteral("Destination ")});
        list->setColumnWidth(0, 82);
        list->setColumnWidth(1, 60);
        list->setColumnWidth(2, 72);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->header()->setSectionsClickable(true);
        // A header click goes through SortBy instead of the widget's own sorting. If the widget
        // moved rows itself, they would no longer agree with Order() and commands would reach the
        // wrong route.
        connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
            SortBy(c == 0 ? kSortId : c == 1 ? kSortOrigin : kSortDestination);
        });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditRoute(); });
    }
    return true;
}

void CRouteViewPage::OnInitialUpdatePage()
{
    RefreshRouteList();
}

void CRouteViewPage::OnUpdatePage()
{
    RefreshRouteList();
}

// Reads everything anew from the document, so it has to run after each change to the routes.
// Without a document the arrays stay empty and so does the list.
void CRouteViewPage::RefreshRouteList()
{
    m_ids.clear();
    m_origins.clear();
    m_destinations.clear();
    // The cached orders hold indexes into the old arrays. Left marked as sorted, they would be
    // reused by SortBy for routes that have moved or gone.
    for (bool& sorted : m_bSorted)
        sorted = false;
    if (IRouteDocument* doc = RouteDocument())
        doc->GetRouteSummaries(&m_ids, &m_origins, &m_destinations);
    // An unknown mode falls back to the origin column here, whereas SortBy itself turns one into
    // the destination column.
    SortBy(m_nSortMode == kSortId || m_nSortMode == kSortDestination ? m_nSortMode : kSortOrigin);
    if (IsCreated())
        SetDlgItemText(IDC_STATUS, StatusLine());
}

// Each column is sorted once per refresh and its order kept, so switching back to a column only
// refills the list. The mode is also written to the user configuration, which makes the next page
// start with the same column.
void CRouteViewPage::SortBy(int mode)
{
    if (mode < kSortId || mode > kSortDestination)
        mode = kSortDestination;
    m_nSortMode = mode;
    if (m_pUserCfg)
        m_pUserCfg->m_nRouteSort = mode;
    const CStringArray& keys = mode == kSortId ? m_ids : mode == kSortOrigin ? m_origins : m_destinations;
    if (!m_bSorted[mode]) {
        // The count is taken from m_ids for each mode, so the same number of rows is asked for
        // whichever column is sorted.
        m_orders[mode] = SortOrderByColumn(keys, static_cast<int>(m_ids.size()));
        m_bSorted[mode] = true;
    }
    FillRouteList(m_orders[mode]);
    UpdateRouteButtons();
}

// Valid only once SortBy has run, since it brings m_nSortMode into range and fills the matching
// order.
const std::vector<int>& CRouteViewPage::Order() const
{
    return m_orders[m_nSortMode];
}

void CRouteViewPage::FillRouteList(const std::vector<int>& order)
{
    QTreeWidget* list = List();
    if (!list)
        return;
    // With the list's signals blocked, clearing it reports no change of selection. SortBy
    // therefore updates the buttons itself after this call.
    const QSignalBlocker block(list);
    list->clear();
    for (int i : order) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A summary array shorter than the others gives an empty cell instead of a read past its
        // end.
        const auto at = [k](const CStringArray& a) { return k < a.size() ? FromUtf8(a[k]) : QString(); };
        list->addTopLevelItem(new QTreeWidgetItem({at(m_ids), at(m_origins), at(m_destinations)}));
    }
    FitColumnsToContent(list);
}

// Rows come in display order from top to bottom, not in the order they were clicked. They must go
// through RouteIndexAt before they are used with the document.
std::vector<int> CRouteViewPage::GetSelectedRows() const
{
    std::vector<int> rows;
    if (const QTreeWidget* list = List())
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->isSelected())
                rows.push_back(r);
    return rows;
}

void CRouteViewPage::UpdateRouteButtons()
{
    if (!IsCreated())
        return;
    const std::size_t k = GetSelectedRows().size();
    // Edit, copy and plan export need exactly one selected route, while delete also takes several:
    // with three rows selected, only delete stays enabled among these four.
    for (int id : {IDC_EDIT, IDC_DELETE, IDC_COPY, IDC_EXPORT_PLAN})
        GetDlgItem(id)->setEnabled(k == 1 || (id == IDC_DELETE && k > 1));
    // A prediction needs the application's definition window.
    GetDlgItem(IDC_PREDICT)->setEnabled(k == 1 && CanPredictAlongRoute());
}

int CRouteViewPage::GetSelectedRoute() const
{
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

// Translates a display row to a document index. If the order is {4, 0, 2}, row 0 is route 4 and
// row 3 gives -1.
int CRouteViewPage::RouteIndexAt(int row) const
{
    const std::vector<int>& order = Order();
    return row >= 0 && row < static_cast<int>(order.size()) ? order[static_cast<std::size_t>(row)] : -1;
}

// Has a side effect: the row, not the route index, is remembered in m_nListPosition so that the
// handlers can select it again after a refill. Nothing is remembered when no row is selected.
int CRouteViewPage::GetSelectedRouteIndex()
{
    const int row = GetSelectedRoute();
    if (row < 0)
        return -1;
    m_nListPosition = row;
    return RouteIndexAt(row);
}

// A negative row means the first row selected now. After a refill nothing is selected, so -1 then
// leaves the list as it is.
void CRouteViewPage::SelectRoute(int row)
{
    QTreeWidget* list = List();
    if (!list)
        return;
    if (row < 0)
        row = GetSelectedRoute();
    if (row < 0 || row >= list->topLevelItemCount())
        return;
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
    list->scrollToItem(list->topLevelItem(row));
    SetKeyboardFocus(list);
    UpdateRouteButtons();
}

int CRouteViewPage::RunEditor(CRouteDlg& dlg)
{
    return dlg.DoModal();
}

// The caller must have checked that there is a document, as it is used here without a test. The
// editor works on the route passed in, so that object has to outlive the dialog, and the caller
// decides by the result whether to store it.
int CRouteViewPage::EditRecord(CCompRouteDBRec& route)
{
    std::unique_ptr<CRouteDlg> dlg(NewEditor());
    dlg->SetDatabaseSet(RouteDocument()->GetRouteDatabaseSet());
    dlg->SetUserCfg(m_pUserCfg);
    dlg->SetRoute(&route);
    const int result = RunEditor(*dlg);
    // Waypoints made in the editor stay in the database.
    if (dlg->GetCreatedWaypoints() > 0)
        RouteDocument()->RouteDataChanged();
    return result;
}

// The limit is checked before the editor opens, so that the user does not enter a route that
// cannot be stored. AddRoute can still fail afterwards and is reported separately. Confirming a
// route without elements stores nothing and shows no message.
void CRouteViewPage::OnNewRoute()
{
    IRouteDocument* doc = RouteDocument();
    if (!doc)
        return;
    if (doc->GetRouteCount() >= doc->GetMaxRoutes()) {
        MdnMessageBox(2381, MB_OK, 4190);
        return;
    }
    std::unique_ptr<CBaseDBRec> rec;
    doc->NewRouteRecord(rec);
    auto* route = dynamic_cast<CCompRouteDBRec*>(rec.get());
    if (!route) {
        MdnMessageBox(2332, MB_OK, 4143);
        return;
    }
    if (EditRecord(*route) == IDOK && route->GetElementCount() > 0 && doc->AddRoute(*route) < 0)
        MdnMessageBox(2332, MB_OK, 4143);
    RefreshRouteList();
}

void CRouteViewPage::OnEditRoute()
{
    IRouteDocument* doc = RouteDocument();
    const int index = GetSelectedRouteIndex();
    if (!doc || index < 0)
        return;
    CBaseDBRec* raw = nullptr;
    const int got = doc->GetRoute(index, &raw);
    // The copy is owned from here on, before the result is tested, so it is freed on the error
    // path too.
    std::unique_ptr<CBaseDBRec> copy(raw);
    auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
    if (got < 0 || !route) {
        MdnMessageBox(2383, MB_ICONERROR, 4192);
        return;
    }
    if (EditRecord(*route) == IDOK) {
        // A route confirmed with no elements left is deleted instead of stored empty. The
        // remembered row is then cleared, so SelectRoute finds nothing to select in the refilled
        // list.
        if (route->GetElementCount() == 0) {
            doc->DeleteRoute(index);
            m_nListPosition = -1;
        } else if (!doc->ReplaceRoute(index, *route)) {
            MdnMessageBox(2382, MB_ICONERROR, 4191);
        }
    }
    RefreshRouteList();
    SelectRoute(m_nListPosition);
}

// Opens the editor on a copy and adds the result as a further route; the original stays as it was.
// The list is refilled only after an attempt to add, so cancelling leaves rows and order
// untouched.
void CRouteViewPage::OnCopyRoute()
{
    IRouteDocument* doc = RouteDocument();
    const int index = GetSelectedRouteIndex();
    if (!doc || index < 0)
        return;
    if (doc->GetRouteCount() >= doc->GetMaxRoutes()) {
        MdnMessageBox(2381, MB_OK, 4190);
        return;
    }
    CBaseDBRec* raw = nullptr;
    const int got = doc->GetRoute(index, &raw);
    std::unique_ptr<CBaseDBRec> copy(raw);
    auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
    if (got >= 0 && route && EditRecord(*route) == IDOK && route->GetElementCount() > 0) {
        if (doc->AddRoute(*route) < 0)
            MdnMessageBox(2379, MB_OK, 4190);
        RefreshRouteList();
    }
    SelectRoute(m_nListPosition);
}

void CRouteViewPage::OnDeleteRoutes()
{
    IRouteDocument* doc = RouteDocument();
    QTreeWidget* list = List();
    if (!doc || !list || list->topLevelItemCount() == 0)
        return;
    std::vector<int> indexes;
    // All rows are turned into indexes before the first deletion, because the order belongs to the
    // document as it was when the list was filled.
    for (int row : GetSelectedRows())
        indexes.push_back(RouteIndexAt(row));
    if (MdnMessageBox("Delete route(s)?", MB_OKCANCEL) != IDCANCEL) {
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const int d = indexes[i];
            doc->DeleteRoute(d);
            // Deleting a route moves those behind it down by one, so the indexes still waiting
            // must follow. For 2, 5, 3: after 2 is deleted the rest become 4 and 2, and deleting 4
            // leaves the last one at 2.
            for (std::size_t j = i + 1; j < indexes.size(); ++j)
                if (indexes[j] > d)
                    --indexes[j];
        }
        RefreshRouteList();
    }
    UpdateRouteButtons();
}

// Gives the caller its own copy, or null when there is no document, the index is negative, or the
// record cannot be read or is not a composed route.
std::unique_ptr<CCompRouteDBRec> CRouteViewPage::RouteCopy(int index) const
{
    IRouteDocument* doc = RouteDocument();
    CBaseDBRec* raw = nullptr;
    const int got = doc && index >= 0 ? doc->GetRoute(index, &raw) : -1;
    std::unique_ptr<CBaseDBRec> copy(raw);
    if (got <= 0 || !dynamic_cast<CCompRouteDBRec*>(copy.get()))
        return nullptr;
    // Ownership is released only after the type test above, so a record of another type is still
    // freed by the first pointer.
    return std::unique_ptr<CCompRouteDBRec>(static_cast<CCompRouteDBRec*>(copy.release()));
}

// Needs a receiver type other than 0 in the configuration. The legs are built from a copy of the
// route, and the prediction starts only if they yield waypoints.
void CRouteViewPage::OnPredictGps()
{
    if (!m_pUserCfg || m_pUserCfg->GetGpsType() == 0) {
        MdnMessageBox("No GPS Receiver is selected. Please select one in Preferences under the Option menu.",
                      MB_OK);
        return;
    }
    const int index = GetSelectedRouteIndex();
    if (index < 0)
        return;
    CRouteElList legs;
    if (std::unique_ptr<CCompRouteDBRec> route = RouteCopy(index)) {
        // The document's set resolves the user points as well as the
        // navigation database's.
        IRouteDocument* doc = RouteDocument();
        CDatabaseSet* set = doc ? doc->GetRouteDatabaseSet() : nullptr;
        route->BuildElList(set ? set : GetAppState().GetNavDatabaseSet(), legs, 0);
    }
    CGpsRoute gps(legs);
    if (gps.GetWaypointCount() > 0) {
        const std::size_t i = static_cast<std::size_t>(index);
        std::string name = i < m_ids.size() ? TrimBothCopy(m_ids[i]) : std::string();
        // A route with a blank identifier is named after its ends, for example "KDEN KLAX".
        if (name.empty())
            name = (i < m_origins.size() ? m_origins[i] : std::string()) + " " +
                   (i < m_destinations.size() ? m_destinations[i] : std::string());
        gps.SetName(name);
        StartPrediction(gps);
    }
    SelectRoute(-1);
}

void CRouteViewPage::StartPrediction(const CGpsRoute& route)
{
    PredictAlongRoute(route);
}

void CRouteViewPage::OnExportFlightPlan()
{
    const int index = GetSelectedRouteIndex();
    if (index < 0)
        return;
    std::unique_ptr<CCompRouteDBRec> route = RouteCopy(index);
    if (!route) {
        MdnMessageBox(2383, MB_ICONERROR, 4192);
        return;
    }
    ExportPlan(*route);
}

void CRouteViewPage::ExportPlan(const CCompRouteDBRec& route)
{
    if (m_pUserCfg)
        ExportFlightPlan(route, *m_pUserCfg, this);
}

// Created on first use and then kept, so that preparing, printing and ending a job work on the
// same object. It stays null without a user configuration, which is why the print handlers test
// it.
CRoutePrint* CRouteViewPage::GetRoutePrint()
{
    if (!m_pRoutePrint && m_pUserCfg)
        m_pRoutePrint = std::make_unique<CRoutePrint>(*m_pUserCfg, this);
    return m_pRoutePrint.get();
}

// One unreadable route cancels the whole job. The printer object receives the copies for good, so
// later changes in the document do not reach a job already prepared.
bool CRouteViewPage::OnPreparePrinting(CPrintInfo* info)
{
    CRoutePrint* printer = GetRoutePrint();
    const std::vector<int> rows = GetSelectedRows();
    if (!printer || rows.empty())
        return false;
    std::vector<std::unique_ptr<CCompRouteDBRec>> copies;
    for (int row : rows) {
        std::unique_ptr<CCompRouteDBRec> route = RouteCopy(RouteIndexAt(row));
        if (!route)
            return false;
        copies.push_back(std::move(route));
    }
    return printer->Prepare(info, std::move(copies));
}

void CRouteViewPage::OnBeginPrinting(QPainter* dc, CPrintInfo* info)
{
    if (CRoutePrint* printer = GetRoutePrint())
        printer->OnBeginPrinting(dc, info);
}

void CRouteViewPage::OnPrint(QPainter* dc, CPrintInfo* info)
{
    if (CRoutePrint* printer = GetRoutePrint())
        printer->OnPrint(dc, info);
}

void CRouteViewPage::OnEndPrinting(QPainter* dc, CPrintInfo* info)
{
    if (CRoutePrint* printer = GetRoutePrint())
        printer->OnEndPrinting(dc, info);
}

// The path is returned in the file system's own encoding, not necessarily UTF-8. False means that
// the user cancelled, and path is then unchanged.
bool CRouteViewPage::AskImportPath(std::string& path)
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QStringLiteral("*.*"),
                                                      QStringLiteral("All Files (*.*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (file.isEmpty())
        return false;
    path = QFile::encodeName(file).toStdString();
    return true;
}

void CRouteViewPage::OnImportRoutes()
{
    IRouteDocument* doc = RouteDocument();
    std::string path;
    if (!doc || !doc->GetRouteDatabaseSet() || !AskImportPath(path))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The import writes straight into the database set, so the document has to be told, but only
    // if routes were really added.
    if (ImportRoutesFile(path, *doc->GetRouteDatabaseSet()).added > 0)
        doc->RouteDataChanged();
    RefreshRouteList();
    // Each override cursor needs its own restore; the wait cursor would otherwise stay for the
    // whole application.
    QApplication::restoreOverrideCursor();
}

// Prints one row or more per selected route: the identifier in the first column, the elements in
// the columns after it. Positions are in device units, and newPage must move the device on to a
// fresh page. False means that newPage failed and the rest was not printed.
bool CRouteViewPage::PrintRouteList(QPainter& dc, int width, int height, const std::function<bool()>& newPage)
{
    IRouteDocument* doc = RouteDocument();
    const QFontMetrics fm(dc.font());
    // The width of eight wide letters sets the column. The lower limit of 1 keeps the division
    // below from dividing by zero.
    const int cx = std::max(1, fm.horizontalAdvance(QStringLiteral("WWWWWWWW")));
    const int cy = fm.height();
    // The identifier's column is counted too: with a width of 1240 and cx of 80 there are 15
    // columns, which leaves 14 elements per row. The minimum of 2 leaves room for at least one.
    const int columns = std::max(2, (width - 40) / cx);
    const int step = cy + 40;
    const int rowsPerPage = std::max(2, (height - 40) / step - 1);
    const int flags = Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextDontClip;
    QRect cell(40, 40, cx, cy + 40);
    // The cell is captured by reference, so each call draws wherever the cell has been moved to.
    const auto draw = [&](const std::string& text) { dc.drawText(cell, flags, FromUtf8(text)); };
    const std::vector<int> rows = GetSelectedRows();
    if (rows.empty()) {
        dc.drawText(QRect(0, 0, width - 40, height - 40), flags, QStringLiteral("No routes selected."));
        return true;
    }
    draw("Route ID");
    cell.translate(0, step + 40);
    // Counts the row slots of the page, slot 0 being the heading's. After a page break, slot n
    // starts at 40 + n * step.
    int n = 1;
    for (int row : rows) {
        const int i = RouteIndexAt(row);
        CBaseDBRec* raw = nullptr;
        const int got = doc && i >= 0 ? doc->GetRoute(i, &raw) : -1;
        std::unique_ptr<CBaseDBRec> copy(raw);
        const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
        if (got >= 0 && route) {
            const std::string id =
                TrimRightCopy(i < static_cast<int>(m_ids.size()) ? m_ids[static_cast<std::size_t>(i)] : "");
            draw(id.empty() ? "<No ID>:" : id + ":");
            cell.moveLeft(cell.left() + cx);
            int c = 1;
            for (int k = 0; k < route->GetElementCount(); ++k) {
                draw(TrimRightCopy(route->GetElementAt(k)->GetID()));
                if (++c == columns) {
                    // A full row: on under the first column, indented by one.
                    c = 1;
                    cell.moveLeft(cx + 40);
                    if (++n < rowsPerPage) {
                        cell.translate(0, step);
                    } else {
                        if (!newPage())
                            return false;
                        // A route broken across pages goes on in slot 0 at the very top, while a
                        // new route after a break starts in slot 1, one step lower. Counter and
                        // cell must be set together, or the page would be filled too far or too
                        // little.
                        n = 0;
                        cell.moveTop(40);
                    }
                } else {
                    cell.moveLeft(cell.left() + cx);
                }
            }
        }
        // Runs for an unreadable route as well, which therefore takes up an empty row.
        cell.moveLeft(40);
        if (++n < rowsPerPage) {
            cell.translate(0, step);
        } else {
            if (!newPage())
                return false;
            n = 1;
            cell.moveTop(step + 40);
        }
    }
    return true;
}

namespace {
// The plain list on a paged device: 10 point text in the page's font.
bool PrintListOn(CRouteViewPage& page, QPagedPaintDevice& device, const char* face)
{
    QPainter dc;
    if (!dc.begin(&device)) {
        MdnMessageBox("Error printing", MB_ICONERROR | MB_YESNO);
        return false;
    }
    QFont font(QString::fromLatin1(face));
    font.setPointSize(10);
    // The font must be set before the list is printed, because PrintRouteList measures its columns
    // and rows with the painter's font.
    dc.setFont(font);
    const bool done = page.PrintRouteList(dc, device.width(), device.height(), [&device] {
        if (device.newPage())
            return true;
        MdnMessageBox("Error printing", MB_ICONERROR | MB_YESNO);
        return false;
    });
    // The painter is ended while the device still exists; for a PDF this also completes the
    // output.
    dc.end();
    return done;
}
}  // namespace

bool CRouteViewPage::PrintRouteListToPdf(const std::string& path)
{
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setTitle(QStringLiteral("MDN Route Printing"));
    // Set before painting begins, as the page size in device units follows from it. At 150 dots
    // per inch the 40-unit inset is about 0.27 inch.
    pdf.setResolution(150);
    return PrintListOn(*this, pdf, PrintFont());
}

bool CRouteViewPage::AskPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

// Returning true marks a command as handled; what is not known here goes to the base class. The
// print button prints the plain list through PrintListOn and does not use CRoutePrint, which
// serves OnPreparePrinting and the handlers after it.
bool CRouteViewPage::OnCommand(int id, int code)
{
    if (id == IDC_LIST && code == LBN_SELCHANGE) {
        UpdateRouteButtons();
        return true;
    }
    // Handled without action: calling OnEditRoute here as well would open the editor twice for one
    // double click.
    if (id == IDC_LIST && code == LBN_DBLCLK)
        return true;  // the double click is connected to Edit itself
    if (code != BN_CLICKED)
        return CTabViewPage::OnCommand(id, code);
    IRouteDocument* doc = RouteDocument();
    switch (id) {
        case IDC_NEW:
            OnNewRoute();
            return true;
        case IDC_EDIT:
            OnEditRoute();
            return true;
        case IDC_DELETE:
            OnDeleteRoutes();
            return true;
        case IDC_COPY:
            OnCopyRoute();
            return true;
        case IDC_IMPORT:
            OnImportRoutes();
            return true;
        case IDC_SAVE:
            if (doc)
                doc->SaveDatabase();
            return true;
        case IDC_EXPORT:
            if (doc)
                doc->ExportDatabase();
            return true;
        case IDC_PRINT: {
            QPrinter printer(QPrinter::HighResolution);
            printer.setDocName(QStringLiteral("MDN Route Printing"));
            if (AskPrinter(printer))
                PrintListOn(*this, printer, PrintFont());
            return true;
        }
        case IDC_PREDICT:
            OnPredictGps();
            return true;
        case IDC_EXPORT_PLAN:
            OnExportFlightPlan();
            return true;
        case IDC_ROUTE:
            return true;
        default:
            return CTabViewPage::OnCommand(id, code);
    }
}

void CRouteViewPage::OnPageChar(unsigned ch, unsigned, unsigned)
{
    if (ch == 8 || ch == 46)
        OnDeleteRoutes();
}

void CRouteViewPage::resizeEvent(QResizeEvent* event)
{
    CTabViewPage::resizeEvent(event);
    StretchListToPage(List());
}

// Three consecutive button ids stand for the three sort modes, so 1205 sorts by mode 1. The ids
// and the sort constants must keep the same order.
bool CCompRouteViewPage::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && id >= 1204 && id <= 1206) {
        SortBy(id - 1204);
        return true;
    }
    return CRouteViewPage::OnCommand(id, code);
}

CRouteDlg* CCompRouteViewPage::NewEditor()
{
    return new CCompanyRouteDlg(this);
}

// The memory figure is worked out from the navigation set and the route set together. Without a
// route set the application's system type is used instead of the set's own.
std::string CCompRouteViewPage::StatusLine() const
{
    IRouteDocument* doc = RouteDocument();
    const int count = doc ? doc->GetRouteCount() : 0;
    const int max = doc ? doc->GetMaxRoutes() : kCompanyMaxRoutes;
    CUserDBSet* set = doc ? doc->GetRouteDatabaseSet() : nullptr;
    const double used = CCompanyDBSet::FmsMemoryUsedPercent(
        GetAppState().GetNavDatabaseSet(), set, set ? set->GetSystemType() : GetAppState().GetSystemType());
    return FormatString("%d Routes (%d Max)        FMS Memory Used: %.1f%% ", count, max, used);
}

CRouteDlg* CPilotRouteViewPage::NewEditor()
{
    return new CPilotRouteDlg(this);
}

// Seven stored routes with a limit of 100 read "7 Pilot Routes (100 Maximum)". Without a document
// the count is 0.
std::string CPilotRouteViewPage::StatusLine() const
{
    IRouteDocument* doc = RouteDocument();
    return FormatString("%d Pilot Routes (%d Maximum)", doc ? doc->GetRouteCount() : 0,
                        doc ? doc->GetMaxRoutes() : kPilotMaxRoutes);
}

// The two keys are used up here and not passed on to the base class. OnDeleteRoutes still asks
// before anything is removed.
void CPilotRouteViewPage::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        OnDeleteRoutes();
        return;
    }
    CRouteViewPage::keyReleaseEvent(event);
}
