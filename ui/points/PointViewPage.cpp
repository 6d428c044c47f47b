/*
 * Shows the user points of one kind as a tab page and lets the user add, edit, delete, import and
 * print them. The kind picks a table of control and message ids, so the same code serves
 * waypoints, airports and alignments. List rows are in database order and a row number is used
 * directly as record index, so RefreshList has to follow each change of the database. Selecting
 * from code is done with signals blocked, and callers then run OnSelchangeList to bring
 * description and buttons into line.
 */
#include "ui/points/PointViewPage.h"

#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QPaintDevice>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "foundation/GenStr.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StringTable.h"
#include "platform/core/Time.h"
#include "platform/qt/Document.h"
#include "platform/qt/QtText.h"
#include "ui/points/WaypointDlg.h"

namespace {
// The values are positional and must follow the member order of CPointPageInfo. 2404, 2403 and
// 2405 are the texts in kStrings for a refused edit, a refused delete and a failed read, in that
// order.
const CPointPageInfo kWaypointPage{EPointKind::waypoint,
                                   CPointViewPage::IDD_WAYPOINT_PAGE,
                                   CPointViewPage::IDS_WAYPOINTS,
                                   1166,
                                   1201,
                                   1171,
                                   1167,
                                   1168,
                                   1169,
                                   1027,
                                   2404,
                                   4199,
                                   2403,
                                   4198,
                                   2405,
                                   4200};
const CPointPageInfo kAirportPage{EPointKind::airport,
                                  CPointViewPage::IDD_AIRPORT_PAGE,
                                  CPointViewPage::IDS_AIRPORTS,
                                  1235,
                                  1230,
                                  1234,
                                  1231,
                                  1232,
                                  1233,
                                  0,
                                  2416,
                                  4210,
                                  2415,
                                  4209,
                                  2417,
                                  4211};
// The texts are not numbered in the order of the other two tables: 2420 is the refused edit, 2418
// the refused delete and 2419 the failed read.
const CPointPageInfo kAlignmentPage{EPointKind::alignment,
                                    CPointViewPage::IDD_ALIGNMENT_PAGE,
                                    CPointViewPage::IDS_ALIGNMENTS,
                                    1237,
                                    1236,
                                    1241,
                                    1238,
                                    1240,
                                    1239,
                                    0,
                                    2420,
                                    4214,
                                    2418,
                                    4213,
                                    2419,
                                    4215};

// One page template: list, count line, description, the buttons.
CDialogTemplate MakePageTemplate(const CPointPageInfo& p, const char* countText)
{
    // Edit and Delete start disabled because nothing is selected yet. The count text is a
    // placeholder that RefreshList replaces.
    CDialogTemplate t{p.templateId, "", DlgChild | DlgDisabled, "MS Sans Serif", 8, 271, 190, {}};
    t.controls = {
        {ControlKind::LText, p.count, countText, 11, 9, 250, 8, CtlNoPrefix},
        {ControlKind::ListBox, p.list, "", 10, 21, 70, 158},
        {ControlKind::PushButton, p.newButton, "New...", 90, 21, 55, 14},
        {ControlKind::PushButton, p.editButton, "Edit...", 90, 38, 55, 14, CtlDisabled},
        {ControlKind::PushButton, p.deleteButton, "Delete", 90, 55, 55, 14, CtlDisabled},
        {ControlKind::LText, p.description, "", 90, 95, 175, 84, CtlNoPrefix},
    };
    // An import button id of 0 means that the page has no such button. OnCommand tests for 0 as
    // well.
    if (p.importButton)
        t.controls.push_back({ControlKind::PushButton, p.importButton, "Import...", 90, 72, 55, 14});
    return t;
}
// Registered templates must outlive the registry.
const CDialogTemplate kWaypointTemplate = MakePageTemplate(kWaypointPage, "200 Waypoints (200 Max):");
const CDialogTemplate kAirportTemplate = MakePageTemplate(kAirportPage, "100 Airports (100 Max):");
const CDialogTemplate kAlignmentTemplate = MakePageTemplate(kAlignmentPage, "100 Alignments (100 Max):");
// Objects at file level are built in the order they are defined here, so the page tables must stay
// above the templates and the templates above these registrations.
const CDialogTemplateRegistration kWaypointRegistration(kWaypointTemplate);
const CDialogTemplateRegistration kAirportRegistration(kAirportTemplate);
const CDialogTemplateRegistration kAlignmentRegistration(kAlignmentTemplate);

const CStringTableBlock kStrings{
    {2403, "Unable to delete, Waypoint is in use"},  {2404, "Unable to edit, Waypoint is in use"},
    {2405, "Unable to retrieve Waypoint"},           {2415, "Unable to delete, airport is in use"},
    {2416, "Unable to edit, Airport is in use"},     {2417, "Unable to retrieve Airport"},
    {2418, "Unable to delete, Alignment is in use"}, {2419, "Unable to retrieve Alignment"},
    {2420, "Unable to edit, Alignment is in use"},
};

// Tab stops of the printed rows, device units from the left edge.
constexpr int kTabStops[] = {250, 1000, 2000, 2500, 3000};

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}
}  // namespace

const CPointPageInfo& CPointViewPage::InfoOf(EPointKind kind)
{
    // Waypoint leaves the switch and shares the final return, so the function has a result for a
    // value outside the enumeration too.
    switch (kind) {
        case EPointKind::airport:
            return kAirportPage;
        case EPointKind::alignment:
            return kAlignmentPage;
        case EPointKind::waypoint:
            break;
    }
    return kWaypointPage;
}

CPointViewPage::CPointViewPage(EPointKind kind)
    : CTabViewPage(InfoOf(kind).templateId, InfoOf(kind).captionId), m_info(InfoOf(kind))
{
}

CPointViewPage::~CPointViewPage() = default;

IPointDocument* CPointViewPage::PointDocument() const
{
    // An override takes precedence over the view's document. Without one the result is null
    // outside a tabbed view or when the document does not implement IPointDocument, so callers
    // test for null.
    if (m_pDocOverride)
        return m_pDocOverride;
    return GetTabbedView() ? dynamic_cast<IPointDocument*>(GetDocument()) : nullptr;
}

QListWidget* CPointViewPage::List() const
{
    // Null until the page's controls exist, which lets an update that arrives early pass without
    // effect.
    return IsCreated() ? GetDlgItemAs<QListWidget>(m_info.list) : nullptr;
}

bool CPointViewPage::OnInitDialog()
{
    CTabViewPage::OnInitDialog();
    EnableEditDelete(false);
    return true;
}

void CPointViewPage::OnInitialUpdatePage()
{
    RefreshList();
}

void CPointViewPage::OnUpdatePage()
{
    RefreshList();
}

void CPointViewPage::EnableEditDelete(bool enable)
{
    for (int id : {m_info.editButton, m_info.deleteButton})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(enable);
}

// Rebuilds the rows from the document and keeps the selected row number, not the selected point.
// If row 4 was selected and only four rows remain, SelectIndex finds 4 out of range, and the
// selection, description and buttons are cleared.
void CPointViewPage::RefreshList()
{
    QListWidget* list = List();
    if (!list)
        return;
    CStringArray ids;
    if (IPointDocument* doc = PointDocument())
        doc->GetPointIDList(m_info.kind, &ids);
    const int selection = GetSelectedIndex();
    {
        // Clearing and filling would otherwise raise selection changes and read records while the
        // list is half built. The inner scope ends the blocking once the rows are in.
        const QSignalBlocker block(list);
        list->clear();
        for (const std::string& id : ids)
            list->addItem(FromUtf8(id));
    }
    SetDlgItemText(m_info.count, CountLine(static_cast<int>(ids.size())));
    SelectIndex(selection);
    // With nothing selected before, description and buttons are left as they are, so a caller that
    // clears the selection updates them itself.
    if (selection != -1)
        OnSelchangeList();
}

int CPointViewPage::GetSelectedIndex() const
{
    QListWidget* list = List();
    if (!list)
        return -1;
    // The selection is read, not the current row, because clearing the selection leaves the list's
    // current row in place and a point would still seem chosen.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void CPointViewPage::SelectIndex(int index)
{
    QListWidget* list = List();
    if (!list)
        return;
    // With signals blocked the list does not report this selection, so the description does not
    // change until OnSelchangeList is called. An index out of range, such as -1, just clears the
    // selection.
    const QSignalBlocker block(list);
    list->clearSelection();
    if (index >= 0 && index < list->count()) {
        list->setCurrentRow(index);
        list->item(index)->setSelected(true);
        list->scrollToItem(list->item(index));
    }
}

bool CPointViewPage::SelectIdent(const std::string& ident)
{
    QListWidget* list = List();
    if (!list)
        return false;
    // Blanks and case are ignored, so "abc " finds the row "ABC". This finds a point again after a
    // store, when its index may have changed. Without a match the selection stays as it was.
    const QString wanted = FromUtf8(Trimmed(ident)).trimmed();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            SelectIndex(i);
            return true;
        }
    return false;
}

std::string CPointViewPage::Description(const CBaseDBRec& rec) const
{
    // Each record type is asked for its own description, and a record of another type gives its
    // general information text.
    if (const auto* airport = dynamic_cast<const CAirportRec*>(&rec))
        return airport->GetDescription();
    if (const auto* alignment = dynamic_cast<const CAlignmentRec*>(&rec))
        return alignment->GetDescription();
    if (const auto* waypoint = dynamic_cast<const CWaypointRec*>(&rec))
        return waypoint->GetDescription();
    return rec.GetInfo();
}

void CPointViewPage::OnSelchangeList()
{
    QListWidget* list = List();
    if (!list)
        return;
    const int i = GetSelectedIndex();
    std::string text;
    if (i >= 0 && i < list->count()) {
        CBaseDBRec* raw = nullptr;
        IPointDocument* doc = PointDocument();
        const int got = doc ? doc->GetPoint(m_info.kind, i, &raw) : 0;
        // GetPoint hands over a copy that the caller must delete, so it is put under an owner
        // before the result is looked at.
        std::unique_ptr<CBaseDBRec> rec(raw);
        text =
            got > 0 && rec ? Description(*rec) : "Unable to retrieve " + std::string(PointNoun(m_info.kind));
    }
    SetDlgItemText(m_info.description, text);
    // The buttons follow the selection and not the read. A point that cannot be read keeps them
    // enabled, and the edit and delete handlers report the failure when used.
    EnableEditDelete(i >= 0);
}

bool CPointViewPage::IsInUse(int index, const CBaseDBRec& rec) const
{
    IPointDocument* doc = PointDocument();
    // The names of the users are not needed here, hence the null list.
    return doc && doc->IsPointInUse(m_info.kind, index, rec, nullptr);
}

std::string CPointViewPage::DialogIdent(const CWaypointDlg& dlg)
{
    std::string ident;
    CDbLatLon lat, lon;
    dlg.GetIdentAndPosition(ident, lat, lon);
    return ident;
}

int CPointViewPage::RunDialog(CWaypointDlg& dlg)
{
    return dlg.DoModal();
}

void CPointViewPage::OnNewPoint()
{
    IPointDocument* doc = PointDocument();
    if (!doc)
        return;
    std::unique_ptr<CWaypointDlg> dlg = MakeDialog(nullptr);
    if (!dlg)
        return;
    std::string ident;
    // The same dialog object runs again after each failed store, until a store succeeds or the
    // user cancels.
    while (RunDialog(*dlg) == IDOK) {
        ident = DialogIdent(*dlg);
        std::unique_ptr<CBaseDBRec> rec;
        doc->NewPointRecord(m_info.kind, rec);
        // Stands as the general failure when the document cannot make a record, so that case also
        // gets a message and another turn of the dialog.
        int result = -1;
        if (rec) {
            ReadDialog(*dlg, *rec);
            result = doc->AddPoint(m_info.kind, *rec);
        }
        if (result >= 0)
            break;
        ShowPointStoreMessage(*doc, m_info.kind, result);
    }
    RefreshList();
    // The identifier of the last attempt is kept even when the user then cancels. After a store
    // refused because the name was taken, this selects the listed point that has that name, if
    // there is one.
    if (!ident.empty() && SelectIdent(ident))
        OnSelchangeList();
}

void CPointViewPage::OnEditPoint()
{
    IPointDocument* doc = PointDocument();
    const int index = GetSelectedIndex();
    if (!doc || index < 0)
        return;
    CBaseDBRec* raw = nullptr;
    const int got = doc->GetPoint(m_info.kind, index, &raw);
    std::unique_ptr<CBaseDBRec> original(raw);
    // The first copy now belongs to original. Without this reset a failed first read could leave
    // both owners holding the same pointer, which would then be deleted twice.
    raw = nullptr;
    if (got > 0 && original)
        doc->GetPoint(m_info.kind, index, &raw);
    // A second, separate copy: the dialog's result goes into this one, while the original stays
    // unchanged for putting back.
    std::unique_ptr<CBaseDBRec> edited(raw);
    if (!original || !edited) {
        MdnMessageBox(m_info.idsRetrieve, MB_ICONERROR, m_info.helpRetrieve);
        SelectIndex(index);
        OnSelchangeList();
        return;
    }
    // Checked before the point leaves the database, so a refused edit changes nothing.
    if (IsInUse(index, *original)) {
        MdnMessageBox(m_info.idsEditInUse, MB_ICONWARNING, m_info.helpEditInUse);
        return;
    }
    std::unique_ptr<CWaypointDlg> dlg = MakeDialog(original.get());
    if (!dlg)
        return;
    // Out of the database while the dialog runs, so that the identifier
    // check does not find the point itself; the original stays here until
    // the edited copy is stored.
    doc->DeletePoint(m_info.kind, index);
    // Stays empty on Cancel, which tells the code below to go back to the old row instead of
    // looking for a name.
    std::string ident;
    if (RunDialog(*dlg) == IDOK) {
        ReadDialog(*dlg, *edited);
        ident = DialogIdent(*dlg);
        // When the store fails the original has been put back if possible, so its name is the one
        // to look for.
        if (StoreEditedPoint(*doc, m_info.kind, *edited, *original) < 0)
            ident = original->GetID();
    } else {
        RestorePoint(*doc, m_info.kind, *original);
    }
    RefreshList();
    if (!ident.empty()) {
        // RefreshList has kept the old row number, which may now belong to another point. If the
        // wanted one is not listed, it is better to select nothing.
        if (!SelectIdent(ident))
            SelectIndex(-1);
    } else {
        // The original has its old identifier and the database is sorted by it, so a restored
        // point is back at the same index.
        SelectIndex(index);
    }
    OnSelchangeList();
}

void CPointViewPage::OnDeletePoint()
{
    QListWidget* list = List();
    IPointDocument* doc = PointDocument();
    if (!list || !doc || list->count() == 0)
        return;
    const int index = GetSelectedIndex();
    if (index >= 0) {
        // The name is taken from the list for the question, before the row can go.
        const std::string ident = ToUtf8(list->item(index)->text());
        CBaseDBRec* raw = nullptr;
        const int got = doc->GetPoint(m_info.kind, index, &raw);
        std::unique_ptr<CBaseDBRec> rec(raw);
        if (got <= 0 || !rec) {
            // Without the record its users cannot be checked: nothing goes.
            MdnMessageBox(m_info.idsRetrieve, MB_ICONERROR, m_info.helpRetrieve);
            return;
        }
        // Use is tested before the user is asked, so the question appears only for a point that
        // can be removed.
        if (IsInUse(index, *rec)) {
            MdnMessageBox(m_info.idsDeleteInUse, MB_ICONWARNING, m_info.helpDeleteInUse);
            return;
        }
        if (MdnMessageBox("Delete " + std::string(PointNoun(m_info.kind)) + " " + ident + "?", MB_OKCANCEL) ==
            IDOK)
            doc->DeletePoint(m_info.kind, index);
        // Cleared before the refresh, which would otherwise carry the row number over to the next
        // point. This also runs when the user answers Cancel. The early returns above leave the
        // selection in place.
        SelectIndex(-1);
        SetDlgItemText(m_info.description, "");
        RefreshList();
    }
    OnSelchangeList();
}

namespace {
bool ChooseImportFile(QWidget* parent, std::string& path)
{
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QStringLiteral("*.*"),
                                                      QStringLiteral("All Files (*.*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // An empty name means that the user cancelled, and path is left unchanged.
    if (file.isEmpty())
        return false;
    path = QFile::encodeName(file).toStdString();
    return true;
}
}  // namespace

// A replaceable pointer, so that an import can run without showing the file dialog.
bool (*CPointViewPage::s_chooseImportFile)(QWidget*, std::string&) = ChooseImportFile;

void CPointViewPage::OnImportPoints()
{
    IPointDocument* doc = PointDocument();
    CUserDBSet* set = doc ? doc->GetPointSet() : nullptr;
    std::string path;
    // The order matters: the file dialog opens only when there is a set to import into and this is
    // the waypoint page.
    if (!set || m_info.kind != EPointKind::waypoint || !s_chooseImportFile(this, path))
        return;
    // The import writes straight into the set, past the document, which therefore has to be told
    // below that its data changed.
    const CWaypointImportResult result = ImportWaypointFilePath(path, *set);
    // Duplicates and a stopped import count as a change too. When the result shows none of the
    // three, the document is not marked as modified.
    if (result.added > 0 || result.duplicates > 0 || result.stopped)
        doc->PointDataChanged();
    RefreshList();
}

bool CPointViewPage::OnCommand(int id, int code)
{
    if (id == m_info.list) {
        if (code == LBN_SELCHANGE)
            OnSelchangeList();
        else if (code == LBN_DBLCLK)
            OnEditPoint();
        // Every notification of the list ends here, including those that do nothing, and is not
        // passed to the base class.
        return true;
    }
    if (code == BN_CLICKED) {
        if (id == m_info.newButton) {
            OnNewPoint();
            return true;
        }
        if (id == m_info.editButton) {
            OnEditPoint();
            return true;
        }
        if (id == m_info.deleteButton) {
            OnDeletePoint();
            return true;
        }
        // The first test keeps a command with id 0 from starting an import on a page without the
        // button.
        if (m_info.importButton && id == m_info.importButton) {
            OnImportPoints();
            return true;
        }
    }
    return CTabViewPage::OnCommand(id, code);
}

void CPointViewPage::OnPageChar(unsigned ch, unsigned, unsigned)
{
    // Both codes take the same path as the Delete button, with its check for use and its question.
    if (ch == 8 || ch == 46)
        OnDeletePoint();
}

void CPointViewPage::resizeEvent(QResizeEvent* event)
{
    CTabViewPage::resizeEvent(event);
    // Runs after the base class has handled the new size, and also before the controls exist, when
    // List() is null.
    StretchListToPage(List());
}

// Printing.

int CPointViewPage::PrintLinesPerPage(int pageHeight, int textHeight)
{
    // A printed line is the text height plus 10 units of spacing, the same step that OnPrint uses.
    const int line = textHeight + 10;
    // Three lines and 20 units go to the top margin, title, page number and a blank line. With a
    // height of 1000 and text of 40 a line is 50, so (1000 - 150 - 20) / 50 gives 16 rows. A very
    // low page still gets one row.
    return std::max(1, (pageHeight - 3 * line - 20) / line);
}

int CPointViewPage::PrintPageCount(int count, int lines)
{
    // Keeps the division below from dividing by zero.
    lines = std::max(1, lines);
    // Rounds up: 33 points at 16 rows need 3 pages, 32 need 2, and an empty list needs none.
    return count / lines + (count % lines ? 1 : 0);
}

std::string CPointViewPage::PrintExtraColumns(const CBaseDBRec& rec) const
{
    // Only airports have further columns. The leading tab separates them from the longitude
    // written by PrintRow.
    if (const auto* airport = dynamic_cast<const CAirportRec*>(&rec))
        return "\t" + airport->GetElevationText() + "\t" + airport->GetMagVarText();
    return std::string();
}

std::string CPointViewPage::PrintRow(int index) const
{
    IPointDocument* doc = PointDocument();
    CBaseDBRec* raw = nullptr;
    // The tests run from left to right, so GetPoint is called only with a document and an index
    // that is not negative. An empty string tells OnPrint that there is no row to draw.
    if (!doc || index < 0 || doc->GetPoint(m_info.kind, index, &raw) <= 0 || !raw) {
        // A failed call may still have handed over a record. Deleting null has no effect.
        delete raw;
        return std::string();
    }
    std::unique_ptr<CBaseDBRec> rec(raw);
    // Each tab moves to the next stop in kTabStops: identifier at 250, latitude at 1000, longitude
    // at 2000, then for airports elevation at 2500 and variation at 3000. A new column needs a
    // stop there.
    return FormatString("%3d.\t", index) + rec->GetID() + "\t" + rec->GetLat().GetString() + "\t" +
           rec->GetLon().GetString() + PrintExtraColumns(*rec);
}

std::string CPointViewPage::PrintTitle() const
{
    IPointDocument* doc = PointDocument();
    CTime now;
    GetCurrentTimeChecked(now);
    return std::string(doc ? doc->PointOwnerName() : "") + " " + PointNoun(m_info.kind) +
           " List  (printed: " + now.FormatEnglish("%B %d, %Y") + ")";
}

bool CPointViewPage::OnPreparePrinting(CPrintInfo*)
{
    return true;
}

void CPointViewPage::OnBeginPrinting(QPainter* dc, CPrintInfo* info)
{
    if (!dc || !info)
        return;
    // The job runs modally on this thread, so the main window cannot be
    // closed meanwhile; its style stays as it is.
    const int textHeight = QFontMetrics(dc->font(), dc->device()).height();
    const int lines = PrintLinesPerPage(dc->device()->height(), textHeight);
    // The rows of the list are counted, not the records, so the list must be up to date when
    // printing starts.
    const int count = List() ? List()->count() : 0;
    info->nMaxPage = static_cast<unsigned>(PrintPageCount(count, lines));
}

void CPointViewPage::OnEndPrinting(QPainter*, CPrintInfo*) {}

void CPointViewPage::DrawTabbed(QPainter* dc, int x, int y, int left, const std::string& text) const
{
    const QFontMetrics fm(dc->font(), dc->device());
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        const QString part = FromUtf8(text.substr(start, tab == std::string::npos ? tab : tab - start));
        // drawText expects the baseline, so the ascent is added to make y the top of the line.
        dc->drawText(x, y + fm.ascent(), part);
        if (tab == std::string::npos)
            return;
        const int end = x + fm.horizontalAdvance(part);
        // Used when the text already reaches past the last stop: the next part then follows after
        // one blank.
        int next = end + fm.horizontalAdvance(QLatin1Char(' '));
        // Takes the first stop beyond the end of the text just drawn. With left at 0, a part
        // ending at 200 continues at 250, and one ending at 300 skips to 1000. Stops count from
        // left, not from the indented start of the row.
        for (int stop : kTabStops)
            if (left + stop > end) {
                next = left + stop;
                break;
            }
        x = next;
        start = tab + 1;
    }
}

void CPointViewPage::OnPrint(QPainter* dc, CPrintInfo* info)
{
    if (!dc || !info)
        return;
    const QRect& r = info->rectDraw;
    const int f = QFontMetrics(dc->font(), dc->device()).height() + 10;
    // The spacing of 10 is taken off again because PrintLinesPerPage adds it itself.
    const int n = PrintLinesPerPage(r.bottom() - r.top(), f - 10);
    const int x = r.left() + 20;
    // Paired with the restore at the end, so the black pen does not carry over to later drawing.
    dc->save();
    dc->setPen(Qt::black);
    DrawTabbed(dc, x, r.top() + 20, r.left(), PrintTitle());
    DrawTabbed(dc, x, r.top() + 20 + f, r.left(),
               FormatString("Page %u of %u", info->nCurPage, info->nMaxPage));
    const int p = static_cast<int>(info->nCurPage);
    // Title and page number take the first two lines and the third stays blank, which matches the
    // three lines that PrintLinesPerPage sets aside.
    int y = r.top() + 20 + 3 * f;
    // Pages count from 1 and records from 0: with 16 rows to a page, page 2 draws records 16 to
    // 31.
    for (int i = (p - 1) * n; i < p * n; ++i) {
        const std::string row = PrintRow(i);
        // On the last page the indexes run past the end of the database. Such a row, or one that
        // cannot be read, is left out without using up a line.
        if (row.empty())
            continue;
        DrawTabbed(dc, x, y, r.left(), row);
        y += f;
    }
    dc->restore();
}
