/*
 * Edits one pilot SID or STAR directly in the caller's procedure object, while the runway and
 * enroute combo boxes choose which transitions are on show. SegmentList turns a segment and the
 * current combo choices into a leg list, and inserting, editing and deleting work on that list and
 * finish with RefreshLegList. Typed entries are processed when the focus leaves them, and an
 * identifier is accepted only after an airport, because it is checked per airport. OnDone drops
 * empty transitions and closes the dialog only if an airport, an identifier and some content
 * remain.
 */
#include "ui/procedures/PilotDefSidStarDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/PROCEDURES/LegRepairs.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotSSADB.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "ui/ListColumns.h"
#include "ui/procedures/DuplicateSegmentIDOptionDlg.h"
#include "ui/procedures/PilotSidStarSegmentSelectDlg.h"
#include "ui/procedures/ProcEditDoc.h"

namespace {
using D = CPilotDefSidStarDlg;
using L = CPilotSSALegObject;
constexpr std::uint16_t kPilotSidType = 234, kPilotStarType = 235;

// Of the two combo boxes only the enroute one is editable: its names can be typed and create
// transitions, while a runway can only be picked from the airport's list.
const CDialogTemplate kTemplate{
    D::IDD,
    "",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    470,
    250,
    {
        {ControlKind::LText, -1, "Airport", 8, 10, 30, 8},
        {ControlKind::Edit, D::IDC_AIRPORT, "", 42, 8, 44, 12},
        {ControlKind::PushButton, D::IDC_PLAIN_NAME, "Plain Name Search", 92, 7, 76, 14},
        {ControlKind::LText, -1, "Identifier", 180, 10, 36, 8},
        {ControlKind::Edit, D::IDC_IDENT, "", 220, 8, 50, 12},
        {ControlKind::LText, -1, "Runway", 8, 30, 30, 8},
        {ControlKind::ComboBox, D::IDC_RUNWAY, "", 42, 28, 60, 13},
        {ControlKind::LText, -1, "Enroute", 180, 30, 36, 8},
        {ControlKind::ComboBox, D::IDC_ENROUTE, "", 220, 28, 60, 13, CtlEditable},
        {ControlKind::ListView, D::IDC_LIST, "List1", 8, 48, 454, 170},
        {ControlKind::PushButton, D::IDC_INSERT, "Insert", 8, 226, 50, 14},
        {ControlKind::PushButton, D::IDC_EDIT, "Edit", 64, 226, 50, 14},
        {ControlKind::PushButton, D::IDC_DELETE, "Delete", 120, 226, 50, 14},
        {ControlKind::PushButton, D::IDC_DONE, "Done", 356, 226, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 412, 226, 50, 14},
    },
};
// Has to stay below kTemplate: objects of one source file are initialized in the order they are
// defined, and the registration takes the template.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Removes trailing spaces only, so "ABC  " becomes "ABC" but a leading space stays. A text of
// spaces alone ends empty.
std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Everything that is neither runway nor common gives "E", Seg::none included, so pass it only the
// segments SegmentAt returns.
const char* Marker(ESidStarSeg seg)
{
    return seg == ESidStarSeg::runway ? "R" : seg == ESidStarSeg::common ? "C" : "E";
}
}  // namespace

CPilotDefSidStarDlg::CPilotDefSidStarDlg(int mode, CPilotSidStarData* procedure, QWidget* parent)
    : CProcDialog(IDD, parent), m_nMode(mode), m_pData(procedure), m_legs(*this, m_pDoc, *procedure, [this] {
          // The hooks capture the dialog and look at it when they are called, so each call sees
          // the current combo choices and document. They must not run during construction:
          // SegmentAt calls IsSid, which is pure virtual until the subclass is built.
          CLegListEditor::SHooks hooks;
          hooks.parts = [this] {
              std::vector<CLegListEditor::SPart> parts;
              // The parts are listed in display order, top to bottom. A transition that is not
              // selected still gets its part, with null legs.
              for (int p = 0; p < 3; ++p) {
                  CLegListEditor::SPart part;
                  part.segment = static_cast<int>(SegmentAt(p));
                  part.marker = Marker(SegmentAt(p));
                  part.legs = SegmentList(SegmentAt(p));
                  parts.push_back(std::move(part));
              }
              return parts;
          };
          // False means that no variation applies: the application is not set to magnetic, there
          // is no document, or the airport has no variation to give.
          hooks.magVar = [this](double& variation) {
              return m_bMagnetic && m_pDoc && m_pDoc->Points().GetMagVar(m_pData->airportKey, variation);
          };
          return hooks;
      }())
{
    m_bMagnetic = GetAppState().IsMagnetic();
}

bool CPilotDefSidStarDlg::OnInitDialog()
{
    setWindowTitle(FromUtf8(Caption()));
    FilterEdit(IDC_AIRPORT, kLettersDigits, 5);
    FilterEdit(IDC_IDENT, kLettersDigits, 6);
    FilterEdit(IDC_ENROUTE, kLettersDigits, 5);
    {
        // Adding the first item to an empty combo box makes it current and signals a change.
        // Blocked here, because OnCommand would answer with a list refresh before the columns are
        // set up.
        const QSignalBlocker b1(Combo(IDC_RUNWAY)), b2(Combo(IDC_ENROUTE));
        Combo(IDC_RUNWAY)->addItem("N/A");
        Combo(IDC_ENROUTE)->addItem("N/A");
        SetCurSel(IDC_RUNWAY, 0);
        SetCurSel(IDC_ENROUTE, 0);
    }
    SetUpLegListColumns();
    List()->setSelectionMode(QAbstractItemView::SingleSelection);
    WatchFocus({IDC_AIRPORT, IDC_IDENT, IDC_ENROUTE});
    // Mode 1 edits a stored procedure: its airport and identifier are shown but locked, so the
    // checks made on entry are not needed again. In mode 0 everything starts blank with the focus
    // on the airport.
    if (m_nMode == 1) {
        if (m_pDoc)
            SetDlgItemText(IDC_AIRPORT, m_pDoc->Points().GetIdent(m_pData->airportKey));
        SetDlgItemText(IDC_IDENT, m_pData->ident);
        FillRunways();
        {
            const QSignalBlocker block(Combo(IDC_ENROUTE));
            // The names follow "N/A" in vector order, so transition i sits at combo index i + 1.
            // EnrouteTransition depends on this.
            for (const auto& t : m_pData->enrouteTransitions)
                Combo(IDC_ENROUTE)->addItem(FromUtf8(t->ident));
            SetCurSel(IDC_ENROUTE, 0);
        }
        EnableItem(IDC_AIRPORT, false);
        EnableItem(IDC_IDENT, false);
        EnableItem(IDC_PLAIN_NAME, false);
    }
    RefreshLegList();
    if (m_nMode == 0)
        FocusItem(IDC_AIRPORT);
    return CProcDialog::OnInitDialog();
}

// The position must be 0, 1 or 2; it indexes the tables unchecked. Position 0 is the runway
// segment for a SID and the enroute segment for a STAR.
D::Seg CPilotDefSidStarDlg::SegmentAt(int position) const
{
    static const Seg sid[] = {Seg::runway, Seg::common, Seg::enroute};
    static const Seg star[] = {Seg::enroute, Seg::common, Seg::runway};
    return IsSid() ? sid[position] : star[position];
}

// Matches by name and not by index, since the combo box lists the airport's runways and not just
// those with a transition. Null therefore means either "N/A" or a runway without legs so far;
// InsertLeg tells them apart by the combo index.
CPilotSSATrans* CPilotDefSidStarDlg::RunwayTransition() const
{
    const int sel = GetCurSel(IDC_RUNWAY);
    if (sel <= 0)
        return nullptr;
    const std::string name = ToUtf8(Combo(IDC_RUNWAY)->itemText(sel));
    for (const auto& t : m_pData->runwayTransitions)
        if (t->ident == name)
            return t.get();
    return nullptr;
}

// Goes by index: combo index 1 is the first transition. The upper bound keeps a combo box that
// holds more names than the vector from reading past its end.
CPilotSSATrans* CPilotDefSidStarDlg::EnrouteTransition() const
{
    const int sel = GetCurSel(IDC_ENROUTE);
    if (sel <= 0 || sel > static_cast<int>(m_pData->enrouteTransitions.size()))
        return nullptr;
    return m_pData->enrouteTransitions[static_cast<std::size_t>(sel - 1)].get();
}

// Null means that no list exists for the segment at present, and callers must test for it. The
// pointer stays valid while transitions are added, because the vector holds them through
// unique_ptr and moves only those pointers when it grows.
CPilotLegList* CPilotDefSidStarDlg::SegmentList(Seg seg) const
{
    switch (seg) {
        case Seg::common:
            return &m_pData->legs;
        case Seg::runway: {
            CPilotSSATrans* t = RunwayTransition();
            return t ? &t->legs : nullptr;
        }
        case Seg::enroute: {
            CPilotSSATrans* t = EnrouteTransition();
            return t ? &t->legs : nullptr;
        }
        default:
            return nullptr;
    }
}

void CPilotDefSidStarDlg::RefreshLegList()
{
    m_legs.Refresh();
}

// Leaves "N/A" selected, so no runway transition is shown until a runway is picked again. Signals
// are blocked, and a caller that needs the leg list updated must refresh it afterwards.
void CPilotDefSidStarDlg::FillRunways()
{
    QComboBox* combo = Combo(IDC_RUNWAY);
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem("N/A");
    if (m_pDoc && m_pDoc->GetSet()) {
        SPointList runways;
        BuildRunwayList(*m_pDoc->GetSet(), m_pDoc->Points().GetIdent(m_pData->airportKey), runways);
        for (const std::string& name : runways.names)
            combo->addItem(FromUtf8(name));
    }
    combo->setCurrentIndex(0);
}

void CPilotDefSidStarDlg::SetAirport(const CVkrDatabaseKey& key)
{
    m_pData->airportKey = key;
    FillRunways();
    FocusItem(IDC_IDENT);
    SelectAllText(IDC_IDENT);
    RefreshLegList();
}

void CPilotDefSidStarDlg::OnAirportEntry()
{
    // The identifier and the key are cleared before the lookup. The identifier was checked against
    // the former airport only, and a lookup that fails or is cancelled must leave a null key,
    // which OnDone refuses.
    SetDlgItemText(IDC_IDENT, "");
    m_pData->ident.clear();
    m_pData->airportKey.SetNull();
    const std::string text = UpperText(GetDlgItemText(IDC_AIRPORT).substr(0, 5));
    if (text.empty() || !m_pDoc)
        return;
    CVkrDatabaseKey chosen;
    std::string created;
    if (!m_legs.ChooseAirport(text, chosen, created)) {
        SetDlgItemText(IDC_AIRPORT, "");
        FocusItem(IDC_AIRPORT);
        return;
    }
    if (!created.empty())
        SetDlgItemText(IDC_AIRPORT, created);
    SetAirport(chosen);
}

void CPilotDefSidStarDlg::OnPlainNameSearch()
{
    CVkrDatabaseKey key;
    if (!m_pDoc || !m_pDoc->PlainNameSearch(64, key) || key.IsNull(0))
        return;
    const CDatabaseSet* set = m_pDoc->GetSet();
    const std::uint16_t type = set ? set->GetKeyType(key) : 0;
    // Types 178 and 226 pass for any kind of key; other types need a navigation key whose low four
    // bits are 2. Type 18 (0x12), for example, passes with a navigation key and is refused
    // otherwise.
    const bool airport =
        type == 178 || type == 226 || (key.m_nKind == CVkrDatabaseKey::kindNavigation && (type & 0xF) == 2);
    if (!airport) {
        MdnMessageBox("Selection is not an airport.");
        return;
    }
    SetDlgItemText(IDC_AIRPORT, m_pDoc->Points().GetIdent(key));
    m_pData->airportKey = key;
    FillRunways();
    RefreshLegList();
}

void CPilotDefSidStarDlg::OnIdentifierEntry()
{
    const std::string text = UpperText(Trim(GetDlgItemText(IDC_IDENT).substr(0, 6)));
    // An unchanged identifier is not checked again, so passing through the field brings no second
    // database search.
    if (text.empty() || text == m_pData->ident)
        return;
    if (m_pData->airportKey.IsNull(0)) {
        MdnMessageBox("Airport not valid.");
        SetDlgItemText(IDC_IDENT, "");
        FocusItem(IDC_AIRPORT);
        return;
    }
    CheckIdentifier(text);
}

// Searches the navigation database first and then the pilot databases, and stores the identifier
// in the procedure only if neither has it at this airport.
void CPilotDefSidStarDlg::CheckIdentifier(const std::string& ident)
{
    const char* message = IsSid() ? "A SID with this identifier already exists at this airport."
                                  : "A STAR with this identifier already exists at this airport.";
    const CDatabaseSet* set = m_pDoc ? m_pDoc->GetSet() : nullptr;
    // The document's own navigation set takes precedence; the application's is used when the
    // document has none. A set that is not a CJeppesenDBSet is not searched.
    const CDatabaseSet* nav = set && set->GetNavSet() ? set->GetNavSet() : GetAppState().GetNavDatabaseSet();
    bool taken = false;
    if (const auto* jep = dynamic_cast<const CJeppesenDBSet*>(nav)) {
        const CProceduralDataRecord* rec =
            IsSid() ? jep->FindSidRecord(m_pData->airportKey) : jep->FindStarRecord(m_pData->airportKey);
        taken = rec && ProcedureRecordHasName(*rec, ident);
    }
    if (!taken && set) {
        const std::uint16_t type = IsSid() ? kPilotSidType : kPilotStarType;
        // The set can hold databases of several types, so only those of the matching SID or STAR
        // type are asked for the airport's record. The loop ends at the first match.
        for (int i = 0; i < set->GetDatabaseCount() && !taken; ++i) {
            const auto* db = dynamic_cast<const CPilotSSADB*>(set->GetDatabase(i));
            const CProceduralDataRecord* rec =
                db && db->GetDBType() == type ? db->FindAirportRecord(m_pData->airportKey) : nullptr;
            taken = rec && ProcedureRecordHasName(*rec, ident);
        }
    }
    if (taken) {
        MdnMessageBox(message);
        SetDlgItemText(IDC_IDENT, "");
        FocusItem(IDC_IDENT);
        return;
    }
    m_pData->ident = ident;
}

// Appends to the vector and the combo box together, which keeps their indexes one apart. The new
// name becomes the selection without a signal, so the caller refreshes the leg list.
CPilotSSATrans* CPilotDefSidStarDlg::AddEnrouteTransition(const std::string& name)
{
    m_pData->enrouteTransitions.push_back(std::make_unique<CPilotSSATrans>());
    m_pData->enrouteTransitions.back()->ident = name;
    const QSignalBlocker block(Combo(IDC_ENROUTE));
    Combo(IDC_ENROUTE)->addItem(FromUtf8(name));
    SetCurSel(IDC_ENROUTE, Combo(IDC_ENROUTE)->count() - 1);
    return m_pData->enrouteTransitions.back().get();
}

void CPilotDefSidStarDlg::OnEnrouteEntry()
{
    QComboBox* combo = Combo(IDC_ENROUTE);
    const std::string text = UpperText(ToUtf8(combo->currentText()));
    const int before = combo->currentIndex();
    if (text.empty()) {
        SetCurSel(IDC_ENROUTE, 0);
    } else if (text == "N/A") {
        SetCurSel(IDC_ENROUTE, 0);
    } else {
        // The typed text selects the whole name, else the first it begins
        // ("N" selects NORTH); "N/A" is matched whole only, or no name
        // beginning with N could be typed while there is no transition.
        const int found = FindTransitionByPrefix(m_pData->enrouteTransitions, text);
        // With transitions NORTH and SOUTH, typing "S" finds index 1 and selects combo index 2. A
        // text that matches nothing creates a transition of that name.
        if (found >= 0)
            SetCurSel(IDC_ENROUTE, found + 1);
        else
            AddEnrouteTransition(text);
    }
    if (combo->currentIndex() != before || text.empty())
        RefreshLegList();
}

CPilotSSATrans* CPilotDefSidStarDlg::EnrouteByName(std::string name, bool& intoExisting, bool& discard)
{
    intoExisting = discard = false;
    // Repeats until the name is free, the user inserts into the existing transition, or the leg is
    // discarded. A new name goes through the same test, as it may be taken too. Cancelling the
    // dialog counts as discarding.
    for (;;) {
        const int found = FindTransitionByName(m_pData->enrouteTransitions, name);
        if (found < 0)
            return AddEnrouteTransition(name);
        CDuplicateSegmentIDOptionDlg dlg(this);
        if (RunModal(dlg) != IDOK || dlg.GetOption() == CDuplicateSegmentIDOptionDlg::optionDiscard) {
            discard = true;
            return nullptr;
        }
        if (dlg.GetOption() == CDuplicateSegmentIDOptionDlg::optionInsert) {
            intoExisting = true;
            SetCurSel(IDC_ENROUTE, found + 1);
            return m_pData->enrouteTransitions[static_cast<std::size_t>(found)].get();
        }
        name = UpperText(dlg.GetNewTransitionID());
    }
}

// Builds the leg first, then settles which segment and position it goes to, and changes the
// procedure last. Each early return drops the leg and leaves the stored legs as they were.
void CPilotDefSidStarDlg::InsertLeg()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const CLegListEditor::SRow at = m_legs.RowAt(row);
    const Seg seg = static_cast<Seg>(at.segment);
    const bool endRow = seg == Seg::none;
    CPilotLegList* selectedList = SegmentList(seg);
    // The leg in the selected row, which the new leg is to precede. It stays null on the end row
    // and wherever the row has no leg.
    CPilotSSALegObject* following =
        !endRow && selectedList && at.index < static_cast<int>(selectedList->size())
            ? (*selectedList)[static_cast<std::size_t>(at.index)].get()
            : nullptr;
    // For the end row the last leg shown.
    CPilotSSALegObject* previous = !endRow && at.index > 0
                                       ? (*selectedList)[static_cast<std::size_t>(at.index - 1)].get()
                                       : m_legs.LastLegBefore(at.segment);
    const Seg above = row > 0 ? static_cast<Seg>(m_legs.RowAt(row - 1).segment) : Seg::none;

    auto leg = std::make_unique<CPilotSSALegObject>();
    CLegListEditor::StartAtPreviousFix(*leg, previous);
    if (!m_legs.SelectNewLeg(*leg, previous, following,
                             SidStarOfferedLegTypes(row, previous ? previous->legType : -1)))
        return;

    const SSegmentChoice choice = ChooseInsertSegment(IsSid(), seg, at.index, above);
    Seg target = choice.direct;
    bool atEnd = choice.directAtEnd;
    std::string enrouteName;
    if (choice.dialog) {
        // A runway leg needs a selected runway, because a transition created for it takes its name
        // from the combo box.
        const bool runwayOk = choice.offer[0] && (RunwayTransition() || GetCurSel(IDC_RUNWAY) > 0);
        const CPilotSSATrans* enroute = EnrouteTransition();
        CPilotSidStarSegmentSelectDlg dlg(runwayOk, true, choice.offer[2], enroute ? enroute->ident : "",
                                          this);
        if (RunModal(dlg) != IDOK)
            return;
        const int code = dlg.GetSegment();
        // The index is used both for choice.atEnd and as a Seg value, so runway, common and
        // enroute must keep the values 0, 1 and 2 in the enumeration.
        const int index = code == CPilotSidStarSegmentSelectDlg::segRunway   ? 0
                          : code == CPilotSidStarSegmentSelectDlg::segCommon ? 1
                                                                             : 2;
        target = static_cast<Seg>(index);
        atEnd = choice.atEnd[index];
        enrouteName = UpperText(dlg.GetTransitionName());
    }

    CPilotLegList* list = SegmentList(target);
    // The first leg for a runway creates its transition. An enroute target without a list means
    // "N/A" is selected, and the name from the dialog then decides the transition.
    if (target == Seg::runway && !list) {
        m_pData->runwayTransitions.push_back(std::make_unique<CPilotSSATrans>());
        m_pData->runwayTransitions.back()->ident = ToUtf8(Combo(IDC_RUNWAY)->currentText());
        list = &m_pData->runwayTransitions.back()->legs;
    } else if (target == Seg::enroute && !list) {
        bool intoExisting = false, discard = false;
        CPilotSSATrans* t = EnrouteByName(enrouteName, intoExisting, discard);
        if (!t)
            return;
        list = &t->legs;
        // The leg goes to the front of the existing transition, so the leg to repair is that
        // transition's first and not the one in the selected row.
        if (intoExisting) {
            atEnd = false;
            following = list->empty() ? nullptr : list->front().get();
        }
    }
    if (!list)
        return;
    const bool sameSegment = list == selectedList;
    // The end of the list, or the selected index within the same segment, or the front of another
    // one. With index 2 selected in a list of five, the new leg becomes index 2 and the old one
    // index 3.
    std::size_t position = list->size();
    if (!atEnd) {
        position = 0;
        if (sameSegment && at.index >= 0)
            position = std::min(static_cast<std::size_t>(at.index), list->size());
    }
    // At the end of another segment the next leg is the selected one, across the segment boundary.
    // An IF leg found in a different segment is left unrepaired.
    CPilotSSALegObject* next =
        position < list->size() ? (*list)[position].get() : (sameSegment ? nullptr : following);
    if (next && (next->legType != L::IF || sameSegment))
        RepairLegAfterInsert(*leg, *next);
    // The repair has to come first, since this move empties leg.
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(position), std::move(leg));
    RefreshLegList();
    // Where the new leg takes the selected row, its former leg moves down one and stays selected,
    // so repeated inserts line up in the order they are entered.
    SelectRow(row + 1);
}

void CPilotDefSidStarDlg::EditLeg()
{
    const CLegListEditor::SSelected sel = m_legs.Selected();
    if (!sel.leg)
        return;
    CLegListEditor::StartAtPreviousFix(*sel.leg, sel.previous);
    if (!m_legs.InputLeg(*sel.leg, sel.previous, sel.next))
        return;
    CLegListEditor::RepairNextAfterEdit(*sel.leg, sel.next);
    RefreshLegList();
    SelectRow(sel.row);
}

void CPilotDefSidStarDlg::DeleteLeg()
{
    const CLegListEditor::SSelected sel = m_legs.Selected();
    if (!m_legs.ConfirmAndRemove(sel))
        return;
    // The neighbours were looked up before the removal and remain valid, as only the selected leg
    // was destroyed; sel.leg must not be used here. Without a next leg there is nothing to repair.
    if (sel.next)
        RepairLegAfterDelete(sel.previous, *sel.next);
    RefreshLegList();
}

void CPilotDefSidStarDlg::OnDone()
{
    if (m_pData->airportKey.IsNull(0)) {
        MdnMessageBox("Airport not yet defined.");
        FocusItem(IDC_AIRPORT);
        return;
    }
    if (m_pData->ident.empty()) {
        MdnMessageBox("Identifier not yet defined.");
        FocusItem(IDC_IDENT);
        return;
    }
    // Done before the emptiness test, so that a procedure made only of transitions without legs
    // counts as empty.
    RemoveEmptySidStarTransitions(*m_pData);
    if (m_pData->legs.empty() && m_pData->runwayTransitions.empty() && m_pData->enrouteTransitions.empty()) {
        MdnMessageBox("This is an empty procedure.");
        // The combo box names transitions no longer there.
        const QSignalBlocker block(Combo(IDC_ENROUTE));
        while (Combo(IDC_ENROUTE)->count() > 1)
            Combo(IDC_ENROUTE)->removeItem(1);
        RefreshLegList();
        return;
    }
    EndDialog(IDOK);
}

bool CPilotDefSidStarDlg::OnCommand(int id, int code)
{
    if (code == CBN_SELCHANGE && (id == IDC_RUNWAY || id == IDC_ENROUTE)) {
        RefreshLegList();
        return true;
    }
    if (OnLegListCommand(id, code))
        return true;
    if (code != BN_CLICKED)
        return CProcDialog::OnCommand(id, code);
    switch (id) {
        case IDC_DONE:
            OnDone();
            return true;
        case IDC_PLAIN_NAME:
            OnPlainNameSearch();
            return true;
        default:
            return CProcDialog::OnCommand(id, code);
    }
}

void CPilotDefSidStarDlg::OnKillFocus(int id)
{
    // The combo box has no modified check here; OnEnrouteEntry runs on each focus loss and
    // refreshes only if the selection changed or the text is empty.
    if (id == IDC_ENROUTE) {
        OnEnrouteEntry();
        return;
    }
    if (!IsModified(id))
        return;
    // Cleared before the handler runs, because handlers show messages and move the focus; a
    // further focus loss would otherwise process the same text twice.
    SetModified(id, false);
    if (id == IDC_AIRPORT)
        OnAirportEntry();
    else if (id == IDC_IDENT)
        OnIdentifierEntry();
}
