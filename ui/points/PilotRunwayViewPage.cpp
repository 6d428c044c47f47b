/*
 * Shows pilot runways as a chain of three controls: the selected airport fills the runway list,
 * and the selected runway fills the details text. Rows in both lists are used directly as database
 * indexes, so the lists must keep the database's order. New, Edit and Delete change the data
 * through the runway document, then rebuild the lists from the database. List changes made by code
 * are silent, so each step calls the next selection handler itself.
 */
#include "ui/points/PilotRunwayViewPage.h"

#include <QListWidget>
#include <QResizeEvent>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/LatOrLon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "ui/points/RunwayDlg.h"
#include "ui/points/RunwayDocument.h"

namespace {
using P = CPilotRunwayViewPage;
// Edit and Delete start disabled until UpdateButtons finds a selected runway. The lists end at 21
// + 158 = 179 of 190 units, and the remaining 11 are the margin that resizeEvent keeps.
const CDialogTemplate kTemplate{
    P::IDD,
    "",
    DlgChild | DlgDisabled,
    "MS Sans Serif",
    8,
    271,
    190,
    {
        {ControlKind::LText, -1, "Airport", 11, 9, 60, 8},
        {ControlKind::ListBox, P::IDC_AIRPORTS, "", 10, 21, 64, 158},
        {ControlKind::LText, -1, "Runways", 81, 9, 40, 8},
        {ControlKind::ListBox, P::IDC_RUNWAYS, "", 80, 21, 40, 158},
        {ControlKind::LText, P::IDC_DETAILS, "", 128, 21, 136, 56, CtlNoPrefix},
        {ControlKind::PushButton, P::IDC_NEW, "New...", 128, 90, 59, 14},
        {ControlKind::PushButton, P::IDC_EDIT, "Edit...", 128, 107, 59, 14, CtlDisabled},
        {ControlKind::PushButton, P::IDC_DELETE, "Delete", 128, 124, 59, 14, CtlDisabled},
    },
};
// Must follow kTemplate: objects in one source file are initialised in order of definition.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Removes blanks at the end only. List texts and the ident looked up in OnNewRunway both pass
// through here, otherwise the exact match there would miss padded idents.
std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

void Fill(QListWidget* list, const CStringArray& texts)
{
    // Blocked so that clearing and filling do not fire selection handlers on a half-built list;
    // the caller runs the handler afterwards.
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& t : texts)
        list->addItem(FromUtf8(TrimRight(t)));
}

// Silently selects a row; one outside the list, such as row 0 of an empty list, clears the
// selection instead.
void Select(QListWidget* list, int row)
{
    const QSignalBlocker block(list);
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else
        list->setCurrentRow(-1);
}
}  // namespace

CPilotRunwayViewPage::CPilotRunwayViewPage(DocumentFactory factory)
    : CTabViewPage(IDD, IDS_CAPTION), m_factory(std::move(factory))
{
    m_bPrintSupport = true;
}

CPilotRunwayViewPage::~CPilotRunwayViewPage() = default;

IRunwayDocument* CPilotRunwayViewPage::Document()
{
    // Made on first use and then kept. If there is no factory, or it returns null, the result is
    // null and the next call tries again, so callers have to test it.
    if (!m_pDocument && m_factory)
        m_pDocument = m_factory(GetDocument());
    return m_pDocument.get();
}

// Null when there is no document, when the set has no runway database, or when the database found
// is of another type.
CPilotRunwayDB* CPilotRunwayViewPage::RunwayDB()
{
    IRunwayDocument* doc = Document();
    CBaseDatabase* db = nullptr;
    if (!doc || !doc->GetPilotSet().FindDatabase(CPilotDBSet::typeRunway, db))
        return nullptr;
    return dynamic_cast<CPilotRunwayDB*>(db);
}

QListWidget* CPilotRunwayViewPage::List(int id) const
{
    return GetDlgItemAs<QListWidget>(id);
}

bool CPilotRunwayViewPage::OnInitDialog()
{
    CTabViewPage::OnInitDialog();
    UpdateButtons();
    return true;
}

void CPilotRunwayViewPage::OnUpdatePage()
{
    RefreshAirports();
}

void CPilotRunwayViewPage::OnPageChar(unsigned ch, unsigned, unsigned)
{
    // Both codes take the same path as the Delete button, with its in-use check and its question.
    if (ch == 8 || ch == 46)
        OnDeleteRunway();
}

void CPilotRunwayViewPage::UpdateButtons()
{
    QListWidget* runways = List(IDC_RUNWAYS);
    if (!runways)
        return;
    const bool selected = runways->count() > 0 && runways->currentRow() >= 0;
    for (int id : {IDC_EDIT, IDC_DELETE})
        if (QWidget* b = GetDlgItem(id))
            b->setEnabled(selected);
}

// Rebuilds the page from the database while keeping the airport row number. Without a database the
// details are cleared but the lists stay as they are.
void CPilotRunwayViewPage::RefreshAirports()
{
    QListWidget* airports = List(IDC_AIRPORTS);
    if (!airports)
        return;
    SetDlgItemText(IDC_DETAILS, std::string());
    CPilotRunwayDB* db = RunwayDB();
    if (!db)
        return;
    CStringArray idents;
    db->ListAirportIdents(idents);
    // Read before Fill, which clears the list and its current row. With nothing selected, the
    // first airport is taken.
    int selection = airports->currentRow();
    if (selection < 0)
        selection = 0;
    Fill(airports, idents);
    Select(airports, selection);
    OnSelchangeAirportList();
}

void CPilotRunwayViewPage::OnSelchangeAirportList()
{
    QListWidget* airports = List(IDC_AIRPORTS);
    QListWidget* runways = List(IDC_RUNWAYS);
    if (!airports || !runways)
        return;
    CStringArray names;
    CPilotRunwayDB* db = RunwayDB();
    const int entry = airports->currentRow();
    // With no valid airport, names stays empty and the runway list is emptied.
    if (db && entry >= 0 && entry < db->GetRecordCount())
        db->ListRunwayNames(entry, names);
    Fill(runways, names);
    Select(runways, 0);
    OnSelchangeRunwayList();
}

bool CPilotRunwayViewPage::Selection(int& entry, int& runway)
{
    CPilotRunwayDB* db = RunwayDB();
    QListWidget* airports = List(IDC_AIRPORTS);
    QListWidget* runways = List(IDC_RUNWAYS);
    if (!db || !airports || !runways)
        return false;
    entry = airports->currentRow();
    runway = runways->currentRow();
    // The order matters: GetEntry is reached only after the entry has been checked against the
    // record count.
    return entry >= 0 && entry < db->GetRecordCount() && runway >= 0 &&
           runway < db->GetEntry(entry)->GetRunwayCount();
}

void CPilotRunwayViewPage::OnSelchangeRunwayList()
{
    // Comes before the selection test so that the buttons are also disabled when no runway is
    // selected.
    UpdateButtons();
    int entry = -1, runway = -1;
    if (!Selection(entry, runway))
        return;
    CRunwayDescriptor desc;
    RunwayDB()->CopyRunwayTo(entry, runway, desc);
    std::string text = desc.GetID() + "\n";
    text += "Lat: " + desc.GetLat().GetString() + "\n";
    text += "Lon: " + desc.GetLon().GetString() + "\n";
    text += "Elevation: " + desc.GetElevationText() + "\n";
    text += "Heading: " + desc.GetHeadingText() + "\n";
    text += "Length: " + desc.GetLengthText() + "\n";
    SetDlgItemText(IDC_DETAILS, text);
}

// Used after New and Edit. The airport handler selects runway 0 first, then the last row replaces
// it, so with three runways row 2 ends up selected. An entry of -1 leaves the runway list empty.
void CPilotRunwayViewPage::SelectLastRunwayOf(int entry)
{
    QListWidget* airports = List(IDC_AIRPORTS);
    QListWidget* runways = List(IDC_RUNWAYS);
    if (!airports || !runways)
        return;
    Select(airports, entry);
    OnSelchangeAirportList();
    Select(runways, runways->count() - 1);
    OnSelchangeRunwayList();
}

void CPilotRunwayViewPage::OnNewRunway()
{
    IRunwayDocument* doc = Document();
    if (!doc)
        return;
    CPRunwayDlg dlg(this);
    dlg.m_pDoc = doc;
    if (dlg.DoModal() != IDOK)
        return;
    const CVkrDatabaseKey key = dlg.GetKey();
    const int stored = doc->AddRunway(key, dlg.GetRunwayDescriptor());
    // Done before the result is tested, so the lists show the database's state whether or not the
    // runway was stored.
    RefreshAirports();
    if (stored < 0) {
        // The set refused it: say so rather than show nothing.
        MdnMessageBox(RunwayStoreMessage(stored), MB_OK | MB_ICONWARNING);
        return;
    }
    // The new runway's airport may have changed the row numbers, so its row is found again by
    // ident rather than remembered.
    const CBaseDBRec* airport = doc->GetPilotSet().GetRecord(key);
    QListWidget* airports = List(IDC_AIRPORTS);
    if (!airport || !airports)
        return;
    const QString ident = FromUtf8(TrimRight(airport->GetID()));
    const QList<QListWidgetItem*> found = airports->findItems(ident, Qt::MatchExactly);
    SelectLastRunwayOf(found.isEmpty() ? -1 : airports->row(found.front()));
}

// True means stop, and the user has already been told why. Both lists need a current item, so
// callers run Selection first and rely on || to skip this call when it fails.
bool CPilotRunwayViewPage::RefuseInUse()
{
    const std::string airport = ToUtf8(List(IDC_AIRPORTS)->currentItem()->text());
    const std::string runway = ToUtf8(List(IDC_RUNWAYS)->currentItem()->text());
    if (!Document()->GetPilotSet().IsRunwayInUse(CPilotDBSet::typeRunway, airport, runway))
        return false;
    MdnMessageBox("This runway is in use.", MB_OK | MB_ICONWARNING, 4198);
    return true;
}

void CPilotRunwayViewPage::OnEditRunway()
{
    int entry = -1, runway = -1;
    if (!Selection(entry, runway) || RefuseInUse())
        return;
    IRunwayDocument* doc = Document();
    CVkrDatabaseKey key;
    CRunwayDescriptor desc;
    RunwayDB()->GetRunway(entry, runway, key, desc);
    // The dialog works on copies of the key and descriptor, so cancelling leaves the stored runway
    // unchanged.
    CPRunwayDlg dlg(key, desc, this);
    dlg.m_pDoc = doc;
    if (dlg.DoModal() != IDOK)
        return;
    // The stored runway is replaced in one step; it stays until then.
    doc->ReplaceRunway(entry, runway, dlg.GetKey(), dlg.GetRunwayDescriptor());
    RefreshAirports();
    SelectLastRunwayOf(entry);
}

void CPilotRunwayViewPage::OnDeleteRunway()
{
    int entry = -1, runway = -1;
    if (!Selection(entry, runway) || RefuseInUse())
        return;
    const std::string designator = ToUtf8(List(IDC_RUNWAYS)->currentItem()->text());
    if (MdnMessageBox("Are you sure you want to delete runway " + designator + "?", MB_YESNO) == IDYES)
        Document()->DeleteRunwayEntry(entry, runway);
    // Runs after a No as well, which just rebuilds the same lists.
    RefreshAirports();
}

bool CPilotRunwayViewPage::OnCommand(int id, int code)
{
    switch (id) {
        case IDC_AIRPORTS:
            if (code == LBN_SELCHANGE)
                OnSelchangeAirportList();
            // List notifications count as handled even when the code is one that needs no action.
            return true;
        case IDC_RUNWAYS:
            if (code == LBN_SELCHANGE)
                OnSelchangeRunwayList();
            else if (code == LBN_DBLCLK)
                OnEditRunway();
            return true;
        case IDC_NEW:
            OnNewRunway();
            return true;
        case IDC_EDIT:
            OnEditRunway();
            return true;
        case IDC_DELETE:
            OnDeleteRunway();
            return true;
        default:
            return CTabViewPage::OnCommand(id, code);
    }
}

void CPilotRunwayViewPage::resizeEvent(QResizeEvent* event)
{
    CTabViewPage::resizeEvent(event);
    // A resize can arrive before the controls have been created.
    if (!IsCreated())
        return;
    // The lists grow with the page and keep the template's bottom margin.
    const int margin = Units().ToPixelsY(11);
    for (int id : {IDC_AIRPORTS, IDC_RUNWAYS}) {
        QListWidget* list = List(id);
        if (!list)
            continue;
        const QRect r = list->geometry();
        // Skips pages too low for a useful list. With top 40 and margin 20, a height of 400 gives
        // a list of 340, while a height of 90 would give 30, less than the top, so the old size
        // stays.
        if (height() - margin - r.top() > r.top())
            list->setGeometry(r.left(), r.top(), r.width(), height() - margin - r.top());
    }
}
