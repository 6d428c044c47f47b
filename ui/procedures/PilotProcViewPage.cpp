/*
 * Shows a pilot database as two lists, airports and the procedures of the selected airport, and
 * runs the editing dialogs on them. The base page handles selection, buttons and the order of
 * refreshes, while the approach and SID/STAR pages supply the database and the new, edit and
 * delete steps. Row numbers serve directly as record and procedure indexes, so the lists must keep
 * the database's order. Editing works on a local copy that reaches the document only after the
 * dialog ends with OK. List changes made by the code are silent, so each one needs an explicit
 * follow-up call.
 */
#include "ui/procedures/PilotProcViewPage.h"

#include <QListWidget>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>

#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Document.h"
#include "platform/qt/QtText.h"
#include "ui/procedures/PilotDefApprDlg.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/procedures/ProcPageDocument.h"

namespace {
enum : int { IDC_AIRPORT_LABEL = 1595, IDC_PROCEDURE_LABEL = 1596 };

// Below the lists, in dialog units.
constexpr int kBottomMargin = 11;

// The three page templates differ in ids and the procedure label only.
CDialogTemplate PageTemplate(unsigned id, const char* label, int list, int newId, int editId, int deleteId)
{
    // The lists end at 21 + 158 = 179 of the page's 190 units, which leaves the 11 units of
    // kBottomMargin. Change the two together.
    return CDialogTemplate{
        id,
        "",
        DlgChild | DlgDisabled,
        "MS Sans Serif",
        8,
        271,
        190,
        {
            {ControlKind::LText, IDC_AIRPORT_LABEL, "Airport", 10, 9, 60, 8},
            {ControlKind::ListBox, CPilotProcViewPage::IDC_AIRPORTS, "", 10, 21, 64, 158},
            {ControlKind::LText, IDC_PROCEDURE_LABEL, label, 82, 9, 80, 8},
            {ControlKind::ListBox, list, "", 82, 21, 86, 158},
            {ControlKind::PushButton, newId, "New...", 176, 22, 59, 14},
            {ControlKind::PushButton, editId, "Edit...", 176, 39, 59, 14},
            {ControlKind::PushButton, deleteId, "Delete", 176, 56, 59, 14},
        },
    };
}

using AP = CPilotApproachViewPage;
using SS = CPilotSidStarViewPage;
const CDialogTemplate kApproachTemplate =
    PageTemplate(AP::IDD, "Approaches", AP::IDC_PROCEDURES, AP::IDC_NEW, AP::IDC_EDIT, AP::IDC_DELETE);
const CDialogTemplate kSidTemplate = PageTemplate(CPilotSidViewPage::IDD, "SIDs", SS::IDC_PROCEDURES,
                                                  SS::IDC_NEW, SS::IDC_EDIT, SS::IDC_DELETE);
const CDialogTemplate kStarTemplate = PageTemplate(CPilotStarViewPage::IDD, "STARs", SS::IDC_PROCEDURES,
                                                   SS::IDC_NEW, SS::IDC_EDIT, SS::IDC_DELETE);
// The registrations come after the templates they take, since objects in one file are initialized
// in order of definition.
const CDialogTemplateRegistration kApproachRegistration(kApproachTemplate);
const CDialogTemplateRegistration kSidRegistration(kSidTemplate);
const CDialogTemplateRegistration kStarRegistration(kStarTemplate);

// Caption strings of the three tabs.
enum : unsigned { IDS_APPROACHES = 61236, IDS_SIDS = 61237, IDS_STARS = 61238 };

// Replaces the texts without signalling, so the caller has to update whatever depends on the
// selection. A row past the end selects nothing: asking for row 2 of two texts leaves no current
// row.
void Refill(QListWidget* list, const CStringArray& texts, int select)
{
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& text : texts)
        list->addItem(FromUtf8(text));
    if (select >= 0 && select < list->count())
        list->setCurrentRow(select);
}

// Qt can have a current row that is not selected, so both are required. Returns -1 for that case,
// for an empty selection and for a null list.
int Selection(const QListWidget* list)
{
    if (!list)
        return -1;
    const int row = list->currentRow();
    return row >= 0 && list->currentItem() && list->currentItem()->isSelected() ? row : -1;
}

std::unique_ptr<CPilotDefSidStarDlg> SidStarEditor(bool sid, int mode, CPilotSidStarData* data,
                                                   QWidget* parent)
{
    if (sid)
        return std::make_unique<CPilotDefSidDlg>(mode, data, parent);
    return std::make_unique<CPilotDefStarDlg>(mode, data, parent);
}

// A transition without legs counts as content here. That works because the dialog's OnDone removes
// such transitions before it ends with OK.
bool HasAnything(const CPilotSidStarData& data)
{
    return !data.legs.empty() || !data.runwayTransitions.empty() || !data.enrouteTransitions.empty();
}
}  // namespace

CPilotProcViewPage::CPilotProcViewPage(const SPageIds& ids)
    : CTabViewPage(ids.templateId, ids.captionId), m_ids(ids)
{
    m_bPrintSupport = true;
}

CPilotProcViewPage::~CPilotProcViewPage() = default;

// An override, when set, wins over the page's document. The result is null if the document does
// not implement the interface, so callers test it.
IProcPageDocument* CPilotProcViewPage::ProcDocument() const
{
    return m_pDocOverride ? m_pDocOverride : dynamic_cast<IProcPageDocument*>(GetDocument());
}

QListWidget* CPilotProcViewPage::AirportList() const
{
    return GetDlgItemAs<QListWidget>(IDC_AIRPORTS);
}

QListWidget* CPilotProcViewPage::ProcedureList() const
{
    return GetDlgItemAs<QListWidget>(m_ids.procedureList);
}

bool CPilotProcViewPage::OnInitDialog()
{
    CTabViewPage::OnInitDialog();
    // Nothing is selected yet, so Edit and Delete start disabled.
    UpdateButtons();
    return true;
}

bool CPilotProcViewPage::OnCommand(int id, int code)
{
    if (id == IDC_AIRPORTS && code == LBN_SELCHANGE) {
        OnSelchangeAirportList();
    } else if (id == m_ids.procedureList && code == LBN_SELCHANGE) {
        UpdateButtons();
    } else if (id == m_ids.procedureList && code == LBN_DBLCLK) {
        OnEdit();
    } else if (id == m_ids.newButton && code == BN_CLICKED) {
        OnNew();
    } else if (id == m_ids.editButton && code == BN_CLICKED) {
        OnEdit();
    } else if (id == m_ids.deleteButton && code == BN_CLICKED) {
        OnDelete();
    } else {
        return CTabViewPage::OnCommand(id, code);
    }
    return true;
}

void CPilotProcViewPage::OnUpdatePage()
{
    RefreshAirports();
}

void CPilotProcViewPage::OnPageChar(unsigned ch, unsigned, unsigned)
{
    // Both codes go through OnDelete, so the key asks for the same confirmation as the button.
    if (ch == 8 || ch == 46)
        OnDelete();
}

void CPilotProcViewPage::resizeEvent(QResizeEvent* event)
{
    CTabViewPage::resizeEvent(event);
    QListWidget* list = ProcedureList();
    if (!list)
        return;
    const int cy = event->size().height();
    const QRect r = list->geometry();
    // Never past the page's bottom: it keeps the airport list's margin there.
    const int room = cy - r.top() - Units().ToPixelsY(kBottomMargin);
    // The test lets through cy above 2 * top - 31, so the first height is at least 30 before room
    // limits it. With top 100, cy 500 and a margin of 20 pixels, the heights are 360 and 380, and
    // 360 is used; with top 40 they are 480 and 440, and room decides.
    if (cy - r.top() + 31 > r.top())
        list->setGeometry(r.left(), r.top(), r.width(), std::min(cy - 2 * r.top() + 60, room));
}

void CPilotProcViewPage::UpdateButtons()
{
    QListWidget* list = ProcedureList();
    if (!list)
        return;
    const bool selected = list->count() > 0 && Selection(list) >= 0;
    if (QWidget* edit = GetDlgItem(m_ids.editButton))
        edit->setEnabled(selected);
    if (QWidget* del = GetDlgItem(m_ids.deleteButton))
        del->setEnabled(selected);
}

void CPilotProcViewPage::RefreshAirports()
{
    QListWidget* airports = AirportList();
    IProcPageDocument* doc = ProcDocument();
    CPilotSSADB* db = doc ? Database(*doc) : nullptr;
    if (!airports || !db)
        return;
    CStringArray idents;
    db->ListAirportIdents(idents);
    // The row number is kept, not the airport, so a changed list can put another airport under the
    // selection. Without a selection the first row is taken.
    const int a = std::max(Selection(airports), 0);
    Refill(airports, idents, a);
    // Called directly because Refill blocks the signal that would otherwise bring the procedures
    // up to date.
    OnSelchangeAirportList();
}

void CPilotProcViewPage::OnSelchangeAirportList()
{
    QListWidget* airports = AirportList();
    QListWidget* procedures = ProcedureList();
    IProcPageDocument* doc = ProcDocument();
    CPilotSSADB* db = doc ? Database(*doc) : nullptr;
    if (!airports || !procedures)
        return;
    CStringArray names;
    // With no airport selected the first one's procedures are read. With no airports or no
    // database, names stays empty and the procedure list is cleared.
    if (db && airports->count() > 0)
        db->ListProcedureNames(names, std::max(Selection(airports), 0));
    const int b = std::max(Selection(procedures), 0);
    Refill(procedures, names, b);
    UpdateButtons();
}

// Moves the selection silently; an index outside the list is ignored. The procedures still belong
// to the former airport until OnSelchangeAirportList runs.
void CPilotProcViewPage::SelectAirport(int index)
{
    if (QListWidget* airports = AirportList()) {
        const QSignalBlocker block(airports);
        if (index >= 0 && index < airports->count())
            airports->setCurrentRow(index);
    }
}

void CPilotProcViewPage::SelectLastProcedure()
{
    if (QListWidget* procedures = ProcedureList()) {
        const QSignalBlocker block(procedures);
        if (procedures->count() > 0)
            procedures->setCurrentRow(procedures->count() - 1);
    }
}

void CPilotProcViewPage::OnNew()
{
    IProcPageDocument* doc = ProcDocument();
    if (!doc)
        return;
    std::string airportIdent;
    if (!RunNew(*doc, airportIdent))
        return;
    RefreshAirports();
    if (QListWidget* airports = AirportList()) {
        // The row is looked up by name, since adding a procedure can bring in a new airport and
        // shift the others. Without an exact match the selection stays where RefreshAirports put
        // it.
        const auto hits = airports->findItems(FromUtf8(airportIdent), Qt::MatchExactly);
        if (!hits.isEmpty())
            SelectAirport(airports->row(hits.front()));
    }
    // The order matters: the names are read for the airport just selected, the last procedure can
    // be chosen only once they are listed, and the buttons follow because that choice sends no
    // signal.
    OnSelchangeAirportList();
    SelectLastProcedure();
    UpdateButtons();
}

void CPilotProcViewPage::OnEdit()
{
    IProcPageDocument* doc = ProcDocument();
    if (!doc || !Database(*doc))
        return;
    // Both rows are read before the dialog runs and must be valid, as they become the indexes of
    // the procedure to replace.
    const int a = Selection(AirportList());
    const int b = Selection(ProcedureList());
    if (a < 0 || b < 0)
        return;
    if (!RunEdit(*doc, a, b))
        return;
    RefreshAirports();
    SelectAirport(a);
    OnSelchangeAirportList();
    SelectLastProcedure();
    UpdateButtons();
}

void CPilotProcViewPage::OnDelete()
{
    IProcPageDocument* doc = ProcDocument();
    QListWidget* procedures = ProcedureList();
    const int a = Selection(AirportList());
    const int b = Selection(procedures);
    if (!doc || a < 0 || b < 0)
        return;
    const std::string name = ToUtf8(procedures->item(b)->text());
    if (MdnMessageBox(std::string(m_ids.deletePrefix) + name + "?", MB_OKCANCEL) != IDOK)
        return;
    Delete(*doc, a, b);
}

// Approaches.

CPilotApproachViewPage::CPilotApproachViewPage()
    : CPilotProcViewPage(
          {IDD, IDS_APPROACHES, IDC_PROCEDURES, IDC_NEW, IDC_EDIT, IDC_DELETE, "Delete Approach "})
{
}

CPilotSSADB* CPilotApproachViewPage::Database(IProcPageDocument& doc) const
{
    return doc.ApproachDB();
}

bool CPilotApproachViewPage::RunNew(IProcPageDocument& doc, std::string& airportIdent)
{
    CPilotApproachData proc;
    // The indexes of -1 show that the procedure has no place in the database yet; RunEdit puts
    // real ones here.
    proc.recordIndex = -1;
    proc.procedureIndex = -1;
    proc.approachType = 255;
    CPilotDefApprDlg dlg(0, &proc, this);
    dlg.m_pDoc = doc.EditDoc();
    if (RunModal(dlg) != IDOK)
        return false;
    doc.AddApproach(proc);
    // OnNew uses this ident to find the airport's row after the refresh.
    airportIdent = doc.RecordIdent(proc.airportKey);
    return true;
}

bool CPilotApproachViewPage::RunEdit(IProcPageDocument& doc, int a, int b)
{
    CPilotApproachData proc;
    // The database is used without a null test, because OnEdit has already checked it. Cancelling
    // the dialog discards only this copy.
    doc.ApproachDB()->GetApproachData(proc, a, b);
    proc.recordIndex = a;
    proc.procedureIndex = b;
    CPilotDefApprDlg dlg(1, &proc, this);
    dlg.m_pDoc = doc.EditDoc();
    if (RunModal(dlg) != IDOK)
        return false;
    // Set again because the dialog had write access to proc, and the replacement must go to the
    // entry that was read.
    proc.recordIndex = a;
    proc.procedureIndex = b;
    doc.ReplaceApproach(proc);
    return true;
}

void CPilotApproachViewPage::Delete(IProcPageDocument& doc, int a, int b)
{
    doc.DeleteApproachAt(a, b);
}

// SIDs and STARs.

CPilotSidStarViewPage::CPilotSidStarViewPage(bool sid)
    : CPilotProcViewPage({sid ? unsigned(CPilotSidViewPage::IDD) : unsigned(CPilotStarViewPage::IDD),
                          sid ? IDS_SIDS : IDS_STARS, IDC_PROCEDURES, IDC_NEW, IDC_EDIT, IDC_DELETE,
                          sid ? "Delete SID " : "Delete STAR "}),
      m_bSid(sid)
{
}

CPilotSSADB* CPilotSidStarViewPage::Database(IProcPageDocument& doc) const
{
    return m_bSid ? doc.SidDB() : doc.StarDB();
}

bool CPilotSidStarViewPage::RunNew(IProcPageDocument& doc, std::string& airportIdent)
{
    CPilotSidStarData proc;
    proc.recordIndex = -1;
    proc.procedureIndex = -1;
    const auto dlg = SidStarEditor(m_bSid, 0, &proc, this);
    // Needed before the dialog runs: its initialization reads the airport's ident and runways
    // through this pointer.
    dlg->m_pDoc = doc.EditDoc();
    if (RunModal(*dlg) != IDOK)
        return false;
    // Guards the database against an empty procedure. The result is true either way, so OnNew
    // still refreshes the lists.
    if (HasAnything(proc)) {
        if (m_bSid)
            doc.AddSid(proc);
        else
            doc.AddStar(proc);
    }
    airportIdent = doc.RecordIdent(proc.airportKey);
    return true;
}

bool CPilotSidStarViewPage::RunEdit(IProcPageDocument& doc, int a, int b)
{
    CPilotSidStarData proc;
    // The STAR database reads its procedures as the SID database does.
    CPilotSidDB* db = m_bSid ? doc.SidDB() : doc.StarDB();
    db->GetProcedureData(proc, a, b);
    proc.recordIndex = a;
    proc.procedureIndex = b;
    const auto dlg = SidStarEditor(m_bSid, 1, &proc, this);
    dlg->m_pDoc = doc.EditDoc();
    if (RunModal(*dlg) != IDOK)
        return false;
    proc.recordIndex = a;
    proc.procedureIndex = b;
    // A procedure left without legs and transitions is deleted, not stored empty. Returning false
    // keeps OnEdit from selecting a row for it.
    if (!HasAnything(proc)) {
        Delete(doc, a, b);
        return false;
    }
    if (m_bSid)
        doc.ReplaceSid(proc);
    else
        doc.ReplaceStar(proc);
    return true;
}

void CPilotSidStarViewPage::Delete(IProcPageDocument& doc, int a, int b)
{
    if (m_bSid)
        doc.DeleteSidAt(a, b);
    else
        doc.DeleteStarAt(a, b);
}
