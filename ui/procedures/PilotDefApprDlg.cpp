/*
 * Runs the dialog that creates or edits a pilot-defined approach, working directly on the caller's
 * CPilotApproachData. Fields are mostly taken when they lose the focus after a change: airport,
 * runway, type and facility come first and unlock the FAF, EOA, course, distance, angle and
 * altitudes. The handlers pass values to m_rules, which works on the same data, then show the
 * resulting texts and refresh the leg list. Insert, Edit and Delete use the list editor m_legs
 * together with the leg dialogs. Done takes pending numbers and closes only if the rules accept
 * the approach.
 */
#include "ui/procedures/PilotDefApprDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <cctype>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/PROCEDURES/LegFieldRules.h"
#include "DATABASE/PROCEDURES/LegRepairs.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/SidStarRules.h"
#include "foundation/EntryFilters.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "ui/ListColumns.h"
#include "ui/procedures/ApproachSegmentSelectDlg.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegSelectDlg.h"
#include "ui/procedures/PilotApproachLegSDDlg.h"
#include "ui/procedures/ProcEditDoc.h"

namespace {
using D = CPilotDefApprDlg;
using L = CPilotSSALegObject;
using A = CPilotApproachLegObject;
constexpr int kNone = L::kNoAltitude;
// The two fix masks differ in the one bit 0x800, which the search for a typed identifier includes
// and the choice of nearby lists does not.
constexpr std::uint32_t kFixSearchMask = 0x6C0081F;
constexpr std::uint32_t kFixListMask = 0x6C0001F;
constexpr std::uint32_t kFacilityMask = 2053;
constexpr std::uint16_t kPilotApproachType = 238;
// Item data of the list's own rows.
constexpr int kHeaderRow = -1, kEoaRow = -2;

// clang-format off
const CDialogTemplate kTemplate{
    D::IDD, "Pilot Defined Approach", DlgCaption | DlgSysMenu | DlgModalFrame, "MS Sans Serif", 8, 458, 253,
    {
        {ControlKind::LText, -1, "Airport", 8, 9, 34, 8},
        {ControlKind::Edit, D::IDC_AIRPORT, "", 44, 7, 40, 12},
        {ControlKind::PushButton, D::IDC_PLAIN_NAME, "Plain Name Search", 88, 6, 72, 14},
        {ControlKind::LText, -1, "Runway", 8, 27, 34, 8},
        {ControlKind::Edit, D::IDC_RUNWAY, "", 44, 25, 40, 12},
        {ControlKind::PushButton, D::IDC_RUNWAY_LIST, "List", 88, 24, 30, 14},
        {ControlKind::LText, -1, "Approach Type", 8, 45, 56, 8},
        {ControlKind::ComboBox, D::IDC_TYPE, "", 66, 43, 52, 13},
        {ControlKind::LText, -1, "Facility", 8, 63, 34, 8},
        {ControlKind::Edit, D::IDC_FACILITY, "", 44, 61, 40, 12, CtlDisabled},
        {ControlKind::PushButton, D::IDC_FACILITY_LIST, "List", 88, 60, 30, 14},
        {ControlKind::LText, D::IDC_FREQ, "Freq:  n MHz", 122, 63, 80, 8},
        {ControlKind::LText, -1, "FAF", 170, 9, 20, 8},
        {ControlKind::Edit, D::IDC_FAF, "", 194, 7, 40, 12},
        {ControlKind::PushButton, D::IDC_FAF_LIST, "List", 238, 6, 30, 14},
        {ControlKind::ComboBox, D::IDC_FAF_CONSTRAINT, "", 272, 7, 50, 13},
        {ControlKind::Edit, D::IDC_FAF_ALT, "", 326, 7, 32, 12, CtlNumber},
        {ControlKind::LText, D::IDC_FAF_FT, "ft", 361, 9, 10, 8},
        {ControlKind::LText, -1, "EOA", 170, 27, 20, 8},
        {ControlKind::Edit, D::IDC_EOA, "", 194, 25, 40, 12},
        {ControlKind::PushButton, D::IDC_EOA_LIST, "List", 238, 24, 30, 14},
        {ControlKind::ComboBox, D::IDC_EOA_CONSTRAINT, "", 272, 25, 50, 13},
        {ControlKind::Edit, D::IDC_EOA_ALT, "", 326, 25, 32, 12, CtlNumber},
        {ControlKind::LText, D::IDC_EOA_FT, "ft", 361, 27, 10, 8},
        {ControlKind::LText, -1, "Transition", 170, 45, 40, 8},
        {ControlKind::ComboBox, D::IDC_TRANSITION, "", 212, 43, 54, 13, CtlEditable},
        {ControlKind::LText, -1, "FPA (FAF-EOA)", 272, 45, 52, 8},
        {ControlKind::Edit, D::IDC_FPA, "", 326, 43, 40, 12, CtlNumber},
        {ControlKind::GroupBox, D::IDC_GROUP, "Previous Leg to EOA", 374, 2, 80, 74},
        {ControlKind::LText, D::IDC_COURSE_LABEL, "InBnd Course", 380, 16, 56, 8},
        {ControlKind::Edit, D::IDC_COURSE, "", 380, 26, 40, 12, CtlNumber},
        {ControlKind::LText, D::IDC_COURSE_UNIT, "T", 424, 28, 10, 8},
        {ControlKind::LText, -1, "Distance", 380, 44, 40, 8},
        {ControlKind::Edit, D::IDC_DISTANCE, "", 380, 54, 40, 12, CtlNumber},
        {ControlKind::ListView, D::IDC_LIST, "", 8, 82, 442, 142},
        {ControlKind::PushButton, D::IDC_INSERT, "Insert", 8, 231, 50, 14},
        {ControlKind::PushButton, D::IDC_EDIT, "Edit", 62, 231, 50, 14},
        {ControlKind::PushButton, D::IDC_DELETE, "Delete", 116, 231, 50, 14},
        {ControlKind::PushButton, D::IDC_DONE, "Done", 346, 231, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 400, 231, 50, 14},
    },
};
// clang-format on
const CDialogTemplateRegistration kRegistration(kTemplate);

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Gives null both for a null leg and for a leg that is not an approach leg, so callers need a
// single test.
A* AsA(L* leg)
{
    return dynamic_cast<A*>(leg);
}
}  // namespace

// The approach must not be null, as it is dereferenced here, and must outlive the dialog. The
// hooks call back into this object and use m_rules, which exists only from OnInitDialog on, so the
// leg list must not be refreshed before then.
CPilotDefApprDlg::CPilotDefApprDlg(int mode, CPilotApproachData* approach, QWidget* parent)
    : CProcDialog(IDD, parent), m_nMode(mode), m_pData(approach), m_legs(*this, m_pDoc, *approach, [this] {
          CLegListEditor::SHooks hooks;
          hooks.parts = [this] { return LegListParts(); };
          hooks.courseDistance = [this](const L& from, const L& to, double& course, double& distance) {
              return m_rules->LegCourseDistance(from, to, course, distance);
          };
          // With true bearings this answers false without asking the rules, so no variation is
          // applied.
          hooks.magVar = [this](double& variation) {
              return m_bMagnetic && m_rules->GetApproachMagVar(variation);
          };
          // Transition and missed approach rows keep the list editor's own columns.
          hooks.adjustColumns = [this](int segment, const L& leg, CLegListEditor::SColumns& columns) {
              if (segment == segFinal)
                  FinalLegColumns(leg, columns);
          };
          hooks.adjacentSegmentsOnly = true;
          hooks.noPathFromIf = true;
          hooks.overflyMark = true;
          return hooks;
      }())
{
    // Read once, so the bearing reference stays the same while the dialog is open.
    m_bMagnetic = GetAppState().IsMagnetic();
}

CPilotDefApprDlg::~CPilotDefApprDlg() = default;

// Mode 0 starts a new approach with the later fields locked. Any other mode fills the entries from
// the existing data and locks airport, runway and type, which may no longer change.
bool CPilotDefApprDlg::OnInitDialog()
{
    m_nSystemType = GetAppState().GetSystemType();
    // Lets the rules work without a document; being static, it outlives the rules object that is
    // given a reference to it.
    static CSetPointLookup s_noPoints(nullptr);
    m_rules = std::make_unique<CApproachRules>(*m_pData, m_pDoc ? m_pDoc->Points() : s_noPoints, TierB(),
                                               m_bMagnetic);
    FilterEdit(IDC_AIRPORT, kLettersDigits, 5);
    FilterEdit(IDC_RUNWAY, kLettersDigits, 3);
    FilterEdit(IDC_FACILITY, kLetters, 4);
    FilterEdit(IDC_FAF, kLettersDigits, 5);
    FilterEdit(IDC_EOA, kLettersDigits, 5);
    // The number entries have no length limit: a long number stays as typed and is refused.
    FilterEdit(IDC_FAF_ALT, kDigitsMinus, kUnlimited, false);
    FilterEdit(IDC_EOA_ALT, kDigitsMinus, kUnlimited, false);
    FilterEdit(IDC_TRANSITION, kLettersDigits, 5);
    // Parentheses are let through because ReadFpa takes "(3.0)" as a climb.
    FilterEdit(IDC_FPA, std::string(kDigitsMinus) + ".()", kUnlimited, false);
    FilterEdit(IDC_COURSE, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_DISTANCE, kDigitsPoint, kUnlimited, false);
    {
        // A QComboBox selects its first item as it is added. Unblocked, that change would be
        // reported while the dialog is still half filled.
        const QSignalBlocker b1(Combo(IDC_TYPE)), b2(Combo(IDC_FAF_CONSTRAINT)),
            b3(Combo(IDC_EOA_CONSTRAINT)), b4(Combo(IDC_TRANSITION));
        for (const char* name : kApproachTypeNames)
            Combo(IDC_TYPE)->addItem(name);
        Combo(IDC_FAF_CONSTRAINT)->addItem("At");
        Combo(IDC_EOA_CONSTRAINT)->addItem("At");
        // Other code tests these positions by number: for the FAF 0 is At, 1 At/Above and 2 None;
        // for the EOA 0 is At and 1 None. Under Tier B position 0 is the only one, so a new item
        // must not shift the others.
        if (!TierB()) {
            Combo(IDC_FAF_CONSTRAINT)->addItem("At/Above");
            Combo(IDC_FAF_CONSTRAINT)->addItem("None");
            Combo(IDC_EOA_CONSTRAINT)->addItem("None");
        }
        // "N/A" holds item 0, so transition i of the data sits at item i + 1. SelectedTransition
        // and OnTransitionEntry count on this offset.
        Combo(IDC_TRANSITION)->addItem("N/A");
        SetCurSel(IDC_TRANSITION, 0);
        SetCurSel(IDC_FAF_CONSTRAINT, 0);
        SetCurSel(IDC_EOA_CONSTRAINT, 0);
    }
    SetDlgItemText(IDC_COURSE_LABEL, "InBnd Course");
    SetDlgItemText(IDC_COURSE_UNIT, m_bMagnetic ? std::string(kDegreeSign) : "T");
    if (TierB()) {
        EnableItem(IDC_EOA, false);
        EnableItem(IDC_EOA_LIST, false);
    }
    SetUpLegListColumns();
    WatchFocus({IDC_AIRPORT, IDC_RUNWAY, IDC_FACILITY, IDC_FAF, IDC_EOA, IDC_COURSE, IDC_DISTANCE, IDC_FPA,
                IDC_FAF_ALT, IDC_EOA_ALT, IDC_TRANSITION, IDC_TYPE});
    // The filter sees the combo gain the focus, which is when its free types are worked out again.
    Combo(IDC_TYPE)->installEventFilter(this);

    if (m_nMode == 0) {
        m_pData->approachType = 1;
        SetCurSel(IDC_TYPE, 0);
        UpdateFacilityFields();
        EnableApproachFields(false);
        FocusItem(IDC_AIRPORT);
        m_rules->fpaEntered = 0;
    } else {
        SetDlgItemText(IDC_AIRPORT, GetKeyText(m_pData->airportKey));
        CollectDefinedTypes();
        SetDlgItemText(IDC_RUNWAY, m_pData->runwayIdent);
        if (m_pDoc && m_pDoc->GetSet()) {
            SPointList runways;
            BuildRunwayList(*m_pDoc->GetSet(), GetKeyText(m_pData->airportKey), runways);
            // The runway key is looked up again by its identifier. ChooseFacility and ChooseFix do
            // nothing while it is null.
            for (std::size_t i = 0; i < runways.names.size(); ++i)
                if (runways.names[i] == m_pData->runwayIdent)
                    m_pData->runwayKey = runways.keys[i];
        }
        for (auto& leg : m_pData->legs) {
            A* a = AsA(leg.get());
            if (!a)
                continue;
            // Kind 1 shows the computed point, such as "MA27L"; kind 2 the identifier of its fix,
            // or of its navaid when there is no fix key; any other kind shows the runway, such as
            // "RW27L".
            if (a->fixRole == A::roleEOA) {
                SetDlgItemText(IDC_EOA, a->eoaKind == 1 ? "MA" + a->pointName
                                        : a->eoaKind == 2
                                            ? GetKeyText(a->fixKey.IsNull(0) ? a->navaidKey : a->fixKey)
                                            : "RW" + m_pData->runwayIdent);
                m_rules->fpaEntered = a->hasVerticalAngle;
            } else if (a->fixRole == A::roleFAF) {
                // With neither key the FAF is a computed point, known by its name alone.
                if (a->fixKey.IsNull(0) && a->navaidKey.IsNull(0)) {
                    SetDlgItemText(IDC_FAF, "FAF" + a->pointName);
                    if (!a->pointName.empty())
                        a->fafKind = 0;
                } else {
                    const std::string text = GetKeyText(a->fixKey.IsNull(0) ? a->navaidKey : a->fixKey);
                    SetDlgItemText(IDC_FAF, text);
                    // Five characters are compared: for the point name "27L" a text beginning
                    // "FAF27" keeps the stored kind, while any other identifier is marked as kind
                    // 4, a FAF at an existing fix.
                    if (text.substr(0, 5) != "FAF" + a->pointName.substr(0, 2))
                        a->fafKind = 4;
                }
            }
        }
        SetDlgItemText(IDC_FACILITY, GetKeyText(m_pData->facilityKey));
        ShowPreviousLegToEoa();
        {
            // An unblocked change would lead to OnTypeChange, which empties the facility entry
            // filled just above.
            const QSignalBlocker block(Combo(IDC_TYPE));
            SetCurSel(IDC_TYPE, ApproachTypeIndexForCode(m_pData->approachType));
        }
        UpdateFacilityFields();
        ShowFacilityFrequency();
        for (int id : {IDC_AIRPORT, IDC_PLAIN_NAME, IDC_RUNWAY, IDC_RUNWAY_LIST, IDC_TYPE})
            EnableItem(id, false);
        if (IsItemEnabled(IDC_FACILITY))
            FocusItem(IDC_FACILITY);
        const QSignalBlocker block(Combo(IDC_TRANSITION));
        for (const auto& t : m_pData->approachTransitions)
            Combo(IDC_TRANSITION)->addItem(FromUtf8(t->ident));
        SetCurSel(IDC_TRANSITION, 0);
        // If neither the altitude nor the angle is marked as entered, the altitude is declared the
        // entered one, and this is settled before the angle is computed from the data.
        if (!m_pData->fafAltitudeEntered && !m_rules->fpaEntered)
            m_pData->fafAltitudeEntered = 1;
        ShowFpa(m_rules->ComputeFpa());
        RefreshLegList();
        ShowFafAltitude();
        ShowEoaAltitude();
    }
    if (m_nMode == 0)
        RefreshLegList();
    return CProcDialog::OnInitDialog();
}

// Where IsNull(2) holds the key names a point and its own identifier is returned. Otherwise it is
// read as a runway record, so an ID of "27L " gives "RW27L". A null key, a missing document or a
// record that is not found gives an empty text.
std::string CPilotDefApprDlg::GetKeyText(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0) || !m_pDoc)
        return {};
    if (key.IsNull(2))
        return m_pDoc->Points().GetIdent(key);
    const CBaseDBRec* rec = m_pDoc->GetRecord(key);
    return rec ? "RW" + Trim(rec->GetID()) : std::string();
}

// Switches the fields that follow the facility, and Done with them, so an approach cannot be
// finished while they are locked. Under Tier B the EOA entry and its list are left alone and keep
// the disabled state set at the start.
void CPilotDefApprDlg::EnableApproachFields(bool enable)
{
    for (int id : {IDC_FAF, IDC_FAF_LIST, IDC_COURSE, IDC_DISTANCE, IDC_FPA, IDC_FAF_ALT, IDC_EOA_ALT,
                   IDC_FAF_CONSTRAINT, IDC_EOA_CONSTRAINT, IDC_DONE})
        EnableItem(id, enable);
    if (!TierB()) {
        EnableItem(IDC_EOA, enable);
        EnableItem(IDC_EOA_LIST, enable);
    }
}

// Type 10 takes no facility, so its facility entry is locked and the later fields open at once.
// For other types the later fields are not touched here; locking them is the caller's part.
void CPilotDefApprDlg::UpdateFacilityFields()
{
    const bool gws = m_pData->approachType == 10;
    EnableItem(IDC_FACILITY, !gws);
    EnableItem(IDC_FACILITY_LIST, !gws);
    if (gws)
        EnableApproachFields(true);
}

void CPilotDefApprDlg::ShowFacilityFrequency()
{
    if (m_pData->facilityKey.IsNull(0) || !m_pDoc)
        return;
    const CBaseDBRec* rec = m_pDoc->GetRecord(m_pData->facilityKey);
    // A record that is not a navaid gives no number, and the label then shows just the unit.
    const auto* navaid = dynamic_cast<const CJeppBaseNavaidRec*>(rec);
    SetDlgItemText(IDC_FREQ, "Freq: " + (navaid ? navaid->GetFrequencyText() : std::string()) + " MHz");
}

void CPilotDefApprDlg::ShowPreviousLegToEoa()
{
    double course = 0.0, distance = 0.0;
    bool magKnown = false;
    if (!m_rules->PreviousLegToEoa(course, distance, magKnown)) {
        // When the rules give no result, the texts are cleared only with fewer than two legs.
        // Otherwise they stay, so that a course typed before its distance is not wiped.
        if (m_pData->legs.size() < 2) {
            SetDlgItemText(IDC_COURSE, "");
            SetDlgItemText(IDC_DISTANCE, "");
        }
        return;
    }
    // Even with magnetic bearings the unit falls back to "T" when the variation is not known,
    // because the course shown is then a true one.
    if (m_bMagnetic)
        SetDlgItemText(IDC_COURSE_UNIT, magKnown ? std::string(kDegreeSign) : "T");
    SetDlgItemText(IDC_COURSE_LABEL, "InBnd Course");
    SetDlgItemText(IDC_COURSE, FormatString("%.1f", course));
    SetDlgItemText(IDC_DISTANCE, FormatString("%.1f", distance));
    if (TierB())
        SetDlgItemText(IDC_GROUP, "FAF to EOA");
}

void CPilotDefApprDlg::ShowFafAltitude()
{
    const A* faf = m_rules->FindFaf();
    const int position = m_rules->FafConstraintPosition();
    {
        // Blocked so that showing a value does not act as a choice by the user, which would move
        // the focus and refresh the list. The rules are told of the position directly instead.
        const QSignalBlocker block(Combo(IDC_FAF_CONSTRAINT));
        SetCurSel(IDC_FAF_CONSTRAINT, position);
    }
    m_rules->SelectFafConstraint(position);
    const bool shown = !(position == 2);
    ShowItem(IDC_FAF_ALT, shown);
    ShowItem(IDC_FAF_FT, shown);
    SetDlgItemText(IDC_FAF_ALT, faf ? ApproachAltitudeText(faf->altitude1, faf->altitude1InFeet != 0) : "");
}

void CPilotDefApprDlg::ShowEoaAltitude()
{
    const A* eoa = m_rules->FindEoa();
    const int position = m_rules->EoaConstraintPosition();
    // A negative position means there is nothing to select; the combo and the rules then keep
    // their state, and the altitude field stays visible.
    if (position >= 0) {
        {
            const QSignalBlocker block(Combo(IDC_EOA_CONSTRAINT));
            SetCurSel(IDC_EOA_CONSTRAINT, position);
        }
        m_rules->SelectEoaConstraint(position);
    }
    const bool shown = !(position == 1 && !TierB());
    ShowItem(IDC_EOA_ALT, shown);
    ShowItem(IDC_EOA_FT, shown);
    SetDlgItemText(IDC_EOA_ALT, eoa ? ApproachAltitudeText(eoa->altitude1, eoa->altitude1InFeet != 0) : "");
}

// No text means that the angle is to stay as shown; an empty text, by contrast, clears it.
void CPilotDefApprDlg::ShowFpa(const std::optional<std::string>& text)
{
    if (text)
        SetDlgItemText(IDC_FPA, *text);
}

// Collects the types the navigation database already has for this airport and runway, from the
// document's navigation set if there is one and else from the application's. The result is cleared
// first, so a missing set or record leaves no type marked as taken.
void CPilotDefApprDlg::CollectDefinedTypes()
{
    m_definedTypes.clear();
    const CDatabaseSet* set = m_pDoc ? m_pDoc->GetSet() : nullptr;
    const CDatabaseSet* nav = set && set->GetNavSet() ? set->GetNavSet() : GetAppState().GetNavDatabaseSet();
    if (const auto* jep = dynamic_cast<const CJeppesenDBSet*>(nav))
        if (const CProceduralDataRecord* rec = jep->FindApproachRecord(m_pData->airportKey))
            CollectDefinedApproachTypes(m_pData->runwayIdent, m_definedTypes, *rec);
}

// Rebuilds the type combo, telling the rule function which types exist already for the runway.
// With afterRunway set, an empty result also clears the runway and offers to pick another.
// ChooseRunway leads back here through AcceptRunway, and that circle ends when a runway has a free
// type or the user declines.
void CPilotDefApprDlg::RefillApproachTypes(bool afterRunway)
{
    std::vector<std::uint8_t> pilotTypes;
    if (const CDatabaseSet* set = m_pDoc ? m_pDoc->GetSet() : nullptr)
        for (int i = 0; i < set->GetDatabaseCount(); ++i)
            if (const auto* db = dynamic_cast<const CPilotSSADB*>(set->GetDatabase(i));
                db && db->GetDBType() == kPilotApproachType)
                if (const CProceduralDataRecord* rec = db->FindAirportRecord(m_pData->airportKey))
                    CollectDefinedApproachTypes(m_pData->runwayIdent, pilotTypes, *rec);
    // Two sources count as taken: the navigation types cached by CollectDefinedTypes and the pilot
    // databases, which are read afresh on each call.
    const auto defined = [&](std::uint8_t code) {
        return std::find(m_definedTypes.begin(), m_definedTypes.end(), code) != m_definedTypes.end() ||
               std::find(pilotTypes.begin(), pilotTypes.end(), code) != pilotTypes.end();
    };
    QComboBox* combo = Combo(IDC_TYPE);
    const SApproachTypeList list = ::RefillApproachTypes(combo->currentIndex(), combo->count(), defined);
    {
        const QSignalBlocker block(combo);
        combo->clear();
        for (const std::string& name : list.names)
            combo->addItem(FromUtf8(name));
        combo->setCurrentIndex(list.selection);
    }
    // The runway identifier is dropped before the question, so declining leaves no runway chosen.
    if (afterRunway && list.selection < 0) {
        SetDlgItemText(IDC_RUNWAY, "");
        FocusItem(IDC_RUNWAY);
        m_pData->runwayIdent.clear();
        if (MdnMessageBox(
                "No approaches can be defined for this runway.\nSelect another runway from the runway List?",
                MB_YESNO | MB_ICONQUESTION, 0, "All Approach Types Defined") == IDYES)
            ChooseRunway();
    }
}

// What depended on the old airport goes first: later fields are locked, nearby lists emptied and
// the key set to null. An empty or refused text therefore leaves the approach without an airport
// rather than with the previous one.
void CPilotDefApprDlg::OnAirportEntry()
{
    EnableApproachFields(false);
    // The nearby lists are built around the airport, so they are useless for another one.
    for (SPointList& list : m_nearby)
        list.Clear();
    m_pData->airportKey.SetNull();
    const std::string text = UpperText(GetDlgItemText(IDC_AIRPORT));
    if (text.empty() || !m_pDoc)
        return;
    CVkrDatabaseKey chosen;
    std::string created;
    if (!m_legs.ChooseAirport(text, chosen, created)) {
        SetDlgItemText(IDC_AIRPORT, "");
        FocusItem(IDC_AIRPORT);
        return;
    }
    // If an airport was created on the way, its identifier replaces the typed text.
    if (!created.empty())
        SetDlgItemText(IDC_AIRPORT, created);
    m_pData->airportKey = chosen;
    SetDlgItemText(IDC_RUNWAY, "");
    FocusItem(IDC_RUNWAY);
    // Built ahead of use; ChooseFix builds whichever of its lists is still missing.
    if (m_pDoc->GetSet() && !m_nearby[0].built)
        BuildNearbyList(*m_pDoc->GetSet(), chosen, kNearbyMasks[0], m_nearby[0]);
}

// Takes a runway only if the name matches an entry of the airport's list exactly: "9" does not
// find "09". False means not found, which OnRunwayEntry answers with an offer to create the
// runway.
bool CPilotDefApprDlg::AcceptRunway(const std::string& name)
{
    if (!m_pDoc || !m_pDoc->GetSet())
        return false;
    SPointList runways;
    BuildRunwayList(*m_pDoc->GetSet(), GetKeyText(m_pData->airportKey), runways);
    for (std::size_t i = 0; i < runways.names.size(); ++i) {
        if (runways.names[i] != name)
            continue;
        SetDlgItemText(IDC_RUNWAY, name);
        // Stored before the two type steps below, since both read the runway identifier from the
        // data.
        m_pData->runwayIdent = name;
        m_pData->runwayKey = runways.keys[i];
        CollectDefinedTypes();
        SetCurSel(IDC_TYPE, 0);
        RefillApproachTypes(true);
        // No type is free, and RefillApproachTypes has dealt with the runway entry already. The
        // answer is still true, because the runway exists and must not be offered for creation.
        if (GetCurSel(IDC_TYPE) < 0)
            return true;
        ShowPreviousLegToEoa();
        SetDlgItemText(IDC_EOA, m_rules->SetEoaToRunway());
        ShowFpa(m_rules->ComputeFpa());
        RefreshLegList();
        ShowEoaAltitude();
        // The code comes from the displayed name, since the refilled combo need not keep the
        // positions of the fixed name table.
        m_pData->approachType = ApproachTypeCodeForName(ToUtf8(Combo(IDC_TYPE)->currentText()));
        UpdateFacilityFields();
        SetDlgItemText(IDC_FACILITY, "");
        FocusItem(IDC_TYPE);
        if (!m_nearby[1].built)
            BuildNearbyList(*m_pDoc->GetSet(), m_pData->airportKey, kNearbyMasks[1], m_nearby[1]);
        return true;
    }
    return false;
}

// Without an airport a runway has no meaning, so both texts are cleared. Otherwise the text goes
// through AcceptRunway, and a runway not found can be created and is then accepted by the same
// steps.
void CPilotDefApprDlg::OnRunwayEntry()
{
    std::string text = UpperText(GetDlgItemText(IDC_RUNWAY));
    if (m_pData->airportKey.IsNull(0)) {
        SetDlgItemText(IDC_AIRPORT, "");
        SetDlgItemText(IDC_RUNWAY, "");
        return;
    }
    if (text.empty()) {
        EnableApproachFields(false);
        return;
    }
    m_definedTypes.clear();
    SetCurSel(IDC_TYPE, 0);
    // A single character gets a leading zero, so "9" is looked up as "09".
    if (text.size() == 1)
        text = "0" + text;
    if (AcceptRunway(text))
        return;
    std::string designator = text;
    // The conditions run in order: question, creation, acceptance. If any of them fails, the entry
    // is cleared and gets the focus again.
    if (MdnMessageBox("The runway was not found. Would you like to create a runway?",
                      MB_YESNO | MB_ICONQUESTION) == IDYES &&
        m_pDoc && m_pDoc->CreateRunway(m_pData->airportKey, designator) && AcceptRunway(designator))
        return;
    SetDlgItemText(IDC_RUNWAY, "");
    FocusItem(IDC_RUNWAY);
}

// Picks from a newly built list; a choice outside it, as after a cancel, changes nothing. The
// chosen name goes through AcceptRunway like a typed one.
void CPilotDefApprDlg::ChooseRunway()
{
    if (m_pData->airportKey.IsNull(0) || !m_pDoc || !m_pDoc->GetSet())
        return;
    SPointList runways;
    BuildRunwayList(*m_pDoc->GetSet(), GetKeyText(m_pData->airportKey), runways);
    const int choice = m_pDoc->ChooseFromList("Runways", runways.names, CStringArray(runways.names.size()));
    if (choice < 0 || choice >= static_cast<int>(runways.names.size()))
        return;
    AcceptRunway(runways.names[static_cast<std::size_t>(choice)]);
}

void CPilotDefApprDlg::OnTypeChange()
{
    if (m_pData->airportKey.IsNull(0)) {
        SetDlgItemText(IDC_AIRPORT, "");
        FocusItem(IDC_AIRPORT);
        return;
    }
    if (GetDlgItemText(IDC_RUNWAY).empty()) {
        FocusItem(IDC_RUNWAY);
        return;
    }
    // Locked first for every type, because the facility chosen for the old type no longer counts
    // as entered.
    EnableApproachFields(false);
    SetDlgItemText(IDC_FACILITY, "");
    m_pData->approachType = ApproachTypeCodeForName(ToUtf8(Combo(IDC_TYPE)->currentText()));
    UpdateFacilityFields();
    // Types 2 and 10 can go on without a facility; the others stay locked until a valid one is
    // chosen.
    if (m_pData->approachType == 2 || m_pData->approachType == 10)
        EnableApproachFields(true);
    ShowFpa(m_rules->ComputeFpa());
    RefreshLegList();
}

void CPilotDefApprDlg::OnFacilityEntry()
{
    // The old key is dropped before the text is read, so an empty entry means no facility.
    m_pData->facilityKey.SetNull();
    if (m_pData->approachType != 2 && m_pData->approachType != 10)
        EnableApproachFields(false);
    if (GetDlgItemText(IDC_RUNWAY).empty()) {
        FocusItem(IDC_RUNWAY);
        EnableItem(IDC_FACILITY, false);
        EnableItem(IDC_FACILITY_LIST, false);
        return;
    }
    const std::string text = UpperText(GetDlgItemText(IDC_FACILITY));
    if (text.empty() || !m_pDoc)
        return;
    CStringArray texts;
    CKeyList keys;
    m_pDoc->ListMatchingKeys(text, kFacilityMask, texts, keys);
    if (keys.GetSize() == 0) {
        MdnMessageBox("ID not found.");
        SetDlgItemText(IDC_FACILITY, "");
        FocusItem(IDC_FACILITY);
        return;
    }
    // The sort must come before Describe and the choice: texts, descriptions and keys are matched
    // by row, and the chosen row then indexes the sorted keys.
    SortKeysByDistance(m_pDoc->Points(), m_pData->airportKey, keys, texts);
    const int choice = m_pDoc->ChooseFromList(FormatString("Results %3d found", keys.GetSize()), texts,
                                              m_pDoc->Describe(keys));
    if (choice < 0 || choice >= keys.GetSize()) {
        SetDlgItemText(IDC_FACILITY, "");
        FocusItem(IDC_FACILITY);
        return;
    }
    EnableApproachFields(true);
    FocusItem(IDC_FAF);
    m_pData->facilityKey = *keys.GetAt(choice);
    // Without a database set the class flags are 0, and the check below decides on that.
    const std::uint8_t flags =
        m_pDoc->GetSet() ? FacilityClassFlags(*m_pDoc->GetSet(), m_pData->facilityKey) : 0;
    // A facility of the wrong class takes back what was just done: text, unlocked fields and key.
    if (!IsFacilityClassValid(m_pData->approachType, flags)) {
        MdnMessageBox("Incorrect Facility Type.");
        SetDlgItemText(IDC_FACILITY, "");
        FocusItem(IDC_FACILITY);
        EnableApproachFields(false);
        m_pData->facilityKey.SetNull();
        return;
    }
    ShowFacilityFrequency();
}

// Offers the nearby facilities that suit the approach type, so unlike OnFacilityEntry no class
// check is needed after the choice. A zero mask means that the type has no facilities to list.
void CPilotDefApprDlg::ChooseFacility()
{
    if (m_pData->airportKey.IsNull(0) || m_pData->runwayKey.IsNull(0) || !m_pDoc || !m_pDoc->GetSet())
        return;
    const std::uint32_t mask = FacilityCategoryMask(m_pData->approachType);
    if (!mask)
        return;
    SPointList all, valid;
    BuildNearbyList(*m_pDoc->GetSet(), m_pData->airportKey, mask, all);
    valid.built = true;
    // Names, distances and keys are filtered side by side, so that one row number fits all three.
    for (std::size_t i = 0; i < all.keys.size(); ++i)
        if (IsFacilityClassValid(m_pData->approachType, FacilityClassFlags(*m_pDoc->GetSet(), all.keys[i]))) {
            valid.names.push_back(all.names[i]);
            valid.distances.push_back(all.distances[i]);
            valid.keys.push_back(all.keys[i]);
        }
    int source = -1, row = -1;
    if (!m_pDoc->ChooseNearby(GetKeyText(m_pData->airportKey), {&valid}, {"Facilities"}, source, row) ||
        row < 0 || row >= static_cast<int>(valid.keys.size()))
        return;
    SetDlgItemText(IDC_FACILITY, valid.names[static_cast<std::size_t>(row)]);
    m_pData->facilityKey = valid.keys[static_cast<std::size_t>(row)];
    EnableApproachFields(true);
    FocusItem(IDC_FAF);
    ShowFacilityFrequency();
}

// Turns the text of an entry into a key, from the matches found or from a waypoint created on the
// spot. The key is null whenever this returns false. An empty text just returns false; a cancelled
// choice or refused creation also clears the entry and puts the focus back.
bool CPilotDefApprDlg::SearchPoint(int entryId, CVkrDatabaseKey& key)
{
    key.SetNull();
    const std::string text = UpperText(GetDlgItemText(entryId));
    const auto fail = [&] {
        SetDlgItemText(entryId, "");
        FocusItem(entryId);
        return false;
    };
    if (text.empty() || !m_pDoc)
        return false;
    CStringArray texts;
    CKeyList keys;
    m_pDoc->ListMatchingKeys(text, kFixSearchMask, texts, keys);
    if (keys.GetSize() > 0) {
        SortKeysByDistance(m_pDoc->Points(), m_pData->airportKey, keys, texts);
        const int choice = m_pDoc->ChooseFromList(FormatString("Results %3d found", keys.GetSize()), texts,
                                                  m_pDoc->Describe(keys));
        if (choice < 0 || choice >= keys.GetSize())
            return fail();
        key = *keys.GetAt(choice);
        return true;
    }
    // Nothing matched the search, yet the identifier is in use elsewhere, so no waypoint may be
    // created under it.
    if (!m_pDoc->IsIdentifierFree(text)) {
        MdnMessageBox(3428);
        return fail();
    }
    std::string id = text;
    CVkrDatabaseKey newKey;
    if (MdnMessageBox("The waypoint was not found. Would you like to create a waypoint?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES ||
        !m_pDoc->CreateWaypoint(id, newKey))
        return fail();
    // The keys already stored in the approach are shifted before the caller stores the new one; in
    // the other order the shift would run over the new key as well.
    ShiftKeysAfterNewRecord(newKey);
    SetDlgItemText(entryId, id);
    key = newKey;
    return true;
}

// A new FAF also puts the EOA back to the runway, as ChooseFix does for a FAF from the list. Both
// points must be set before course, altitudes and angle are shown, and the list is refreshed last
// so that it shows the final legs.
void CPilotDefApprDlg::OnFafEntry()
{
    CVkrDatabaseKey key;
    if (!SearchPoint(IDC_FAF, key))
        return;
    EnableItem(IDC_FPA, true);
    SetDlgItemText(IDC_FAF, m_rules->SetFafFix(key));
    FocusItem(IDC_FAF_CONSTRAINT);
    SetDlgItemText(IDC_EOA, m_rules->SetEoaToRunway());
    ShowPreviousLegToEoa();
    ShowFafAltitude();
    ShowFpa(m_rules->ComputeFpa());
    RefreshLegList();
}

void CPilotDefApprDlg::OnEoaEntry()
{
    const std::string text = UpperText(GetDlgItemText(IDC_EOA));
    const A* eoa = m_rules->FindEoa();
    // Typing again what is already there, such as "MA27L" or "RW27L" for runway 27L, changes
    // nothing; searching for such a name would not find the computed point.
    if (eoa && ((eoa->eoaKind == 1 && text == "MA" + m_pData->runwayIdent) ||
                (eoa->eoaKind == 0 && text == "RW" + m_pData->runwayIdent)))
        return;
    for (std::size_t i = 0; i < m_pData->legs.size(); ++i)
        if (m_pData->legs[i].get() == eoa) {
            // This destroys the leg that eoa points to, so the pointer is not to be used below.
            // The old EOA is gone even when the search then fails, which is why that path
            // refreshes the list too.
            m_pData->legs.erase(m_pData->legs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    CVkrDatabaseKey key;
    if (!SearchPoint(IDC_EOA, key)) {
        RefreshLegList();
        return;
    }
    SetDlgItemText(IDC_EOA, m_rules->SetEoaToFix(key));
    ShowPreviousLegToEoa();
    ShowEoaAltitude();
    ShowFpa(m_rules->ComputeFpa());
    RefreshLegList();
    EnableItem(IDC_FPA, true);
}

// Lets the user pick the FAF or EOA from the nearby lists, then takes the same steps as the typed
// entry. Lists are built when first needed and kept until the airport changes.
void CPilotDefApprDlg::ChooseFix(bool faf)
{
    if (m_pData->airportKey.IsNull(0) || m_pData->runwayKey.IsNull(0) || !m_pDoc || !m_pDoc->GetSet())
        return;
    std::vector<const SPointList*> sources;
    std::vector<std::string> names;
    // Maps a shown list back to its place in m_nearby, since sources outside the mask are skipped.
    // Were source 1 skipped, the shown list 1 would be m_nearby[2].
    std::vector<int> used;
    for (int s = 0; s < 5; ++s) {
        if (!(kNearbyMasks[s] & kFixListMask))
            continue;
        if (!m_nearby[s].built)
            BuildNearbyList(*m_pDoc->GetSet(), m_pData->airportKey, kNearbyMasks[s], m_nearby[s]);
        sources.push_back(&m_nearby[s]);
        names.emplace_back(kNearbySourceNames[s]);
        used.push_back(s);
    }
    int source = -1, row = -1;
    if (!m_pDoc->ChooseNearby(GetKeyText(m_pData->airportKey), sources, names, source, row) || source < 0 ||
        source >= static_cast<int>(used.size()))
        return;
    const SPointList& list = m_nearby[used[static_cast<std::size_t>(source)]];
    if (row < 0 || row >= static_cast<int>(list.keys.size()))
        return;
    const CVkrDatabaseKey key = list.keys[static_cast<std::size_t>(row)];
    if (faf) {
        EnableItem(IDC_FPA, true);
        SetDlgItemText(IDC_FAF, m_rules->SetFafFix(key));
        FocusItem(IDC_FAF_CONSTRAINT);
        SetDlgItemText(IDC_EOA, m_rules->SetEoaToRunway());
        ShowPreviousLegToEoa();
        ShowFpa(m_rules->ComputeFpa());
        RefreshLegList();
        ShowFafAltitude();
    } else {
        SetDlgItemText(IDC_EOA, m_rules->SetEoaToFix(key));
        ShowPreviousLegToEoa();
        ShowFpa(m_rules->ComputeFpa());
        RefreshLegList();
        ShowEoaAltitude();
    }
}

// Gives the course in radians from the text as it stands, without a range check: "90.0" gives
// about 1.571.
double CPilotDefApprDlg::EnteredCourse() const
{
    return StrToDouble(GetDlgItemText(IDC_COURSE).c_str()) * kRadPerDeg;
}

namespace {
// The inbound course takes 0 to 360 degrees.
CDoubleFilter InboundCourseRange()
{
    CDoubleFilter range;
    range.m_dMin = 0.0;
    range.m_dMax = 360.0;
    return range;
}

// The flight path angle: a descent as a plain number, a climb in
// parentheses or after a minus sign; -15 (a climb of 15) to 45.
CDoubleFilter FpaRange()
{
    CDoubleFilter range;
    range.m_dMin = -15.0;
    range.m_dMax = 45.0;
    return range;
}

// Reads the angle as a signed number: "(3.5)" and "-3.5" both give -3.5. A negative number inside
// parentheses, such as "(-3.5)", is refused, as it would turn back into a descent. The limits are
// left to the caller.
bool ReadFpa(const std::string& text, double& angle)
{
    const bool climb = text.size() >= 2 && text.front() == '(' && text.back() == ')';
    const std::string number = climb ? text.substr(1, text.size() - 2) : text;
    CDoubleFilter any;
    if (!any.IsComplete(number, angle) || (climb && angle < 0.0))
        return false;
    if (climb)
        angle = -angle;
    return true;
}
}  // namespace

// Reports the refusal but keeps the typed text, selected for correction. Setting the modified mark
// again matters: it brings the check back on the next loss of focus, and OnDone recognises a
// refused entry by it.
void CPilotDefApprDlg::RefuseEntry(int id, const std::string& message)
{
    MdnMessageBox(message, MB_OK | MB_ICONWARNING);
    SelectAllText(id);
    FocusItem(id);
    SetModified(id, true);
}

// An empty entry passes, as it is simply not entered yet. With refuse false the check is silent,
// for looking at the field the user has not just left.
bool CPilotDefApprDlg::InboundEntryInRange(int id, bool refuse)
{
    const std::string text = GetDlgItemText(id);
    if (text.empty())
        return true;
    const CDoubleFilter range = id == IDC_COURSE ? InboundCourseRange() : LegDistanceRange();
    double value = 0.0;
    if (range.IsComplete(text, value))
        return true;
    if (refuse)
        RefuseEntry(id, range.RangeText());
    return false;
}

// Course and distance are applied as a pair, so nothing happens until both are filled. If the
// course holds a refused 361, a valid distance typed later is not applied either, and no second
// message appears for the course.
void CPilotDefApprDlg::OnInboundEntry(int id)
{
    // The other entry may still hold a refused text: nothing is taken then.
    if (!InboundEntryInRange(id, true) ||
        !InboundEntryInRange(id == IDC_COURSE ? IDC_DISTANCE : IDC_COURSE, false))
        return;
    const std::string course = GetDlgItemText(IDC_COURSE), distance = GetDlgItemText(IDC_DISTANCE);
    if (course.empty() || distance.empty())
        return;
    // The course is passed in degrees here, unlike the radians that EnteredCourse returns.
    const auto r =
        m_rules->ApplyInboundCourseDistance(StrToDouble(course.c_str()), StrToDouble(distance.c_str()));
    if (m_bMagnetic)
        SetDlgItemText(IDC_COURSE_UNIT, r.magVarKnown ? std::string(kDegreeSign) : "T");
    SetDlgItemText(IDC_COURSE_LABEL, "InBnd Course");
    // An empty text in the result means that this point's entry stays as it is.
    if (!r.fafText.empty())
        SetDlgItemText(IDC_FAF, r.fafText);
    if (!r.eoaText.empty())
        SetDlgItemText(IDC_EOA, r.eoaText);
    ShowFpa(r.fpaText);
    RefreshLegList();
    // The rules may drop stepdown fixes when the course moves; the user is told their names, such
    // as "A, B", after the list already shows the change.
    if (!r.removed.empty()) {
        std::string names;
        for (const std::string& n : r.removed)
            names += (names.empty() ? "" : ", ") + n;
        MdnMessageBox(
            "The stepdown fixes " + names + " were removed: they no longer lie on the inbound course.",
            MB_OK | MB_ICONINFORMATION);
    }
}

void CPilotDefApprDlg::OnFpaEntry()
{
    // The angle needs both the FAF and the EOA. If one is missing, the angle is cleared and locked
    // and the focus goes to the missing entry.
    if (GetDlgItemText(IDC_FAF).empty()) {
        SetDlgItemText(IDC_FPA, "");
        FocusItem(IDC_FAF);
        EnableItem(IDC_FPA, false);
        return;
    }
    if (GetDlgItemText(IDC_EOA).empty()) {
        SetDlgItemText(IDC_FPA, "");
        FocusItem(IDC_EOA);
        EnableItem(IDC_FPA, false);
        return;
    }
    const std::string typed = GetDlgItemText(IDC_FPA);
    double angle = 0.0;
    // A text that cannot be read as a number is refused here; an empty one skips both checks and
    // goes to the rules.
    if (!typed.empty() && !ReadFpa(typed, angle)) {
        RefuseEntry(IDC_FPA, FpaRange().RangeText());
        return;
    }
    // "(20)" reads as -20 and lies below -15, while 50 lies above 45, so both are refused. The
    // message says the angle is too steep and adds the limits.
    if (!typed.empty() && (angle < FpaRange().m_dMin || angle > FpaRange().m_dMax)) {
        RefuseEntry(IDC_FPA, "Angle entered is too steep.\n" + FpaRange().RangeText());
        return;
    }
    const auto r = m_rules->ApplyFpaEntry(typed);
    SetDlgItemText(IDC_FPA, r.shownText);
    if (r.status == CApproachRules::SFpaEntry::refused) {
        FocusItem(IDC_FPA);
        return;
    }
    // Both altitudes are shown again, since the rules may have changed either to fit the angle.
    if (r.refresh) {
        RefreshLegList();
        ShowFafAltitude();
        ShowEoaAltitude();
    }
}

// Hands the typed altitude to the rules for the chosen point. Any status other than the two
// refusals shows the angle, the list and both altitudes again, whichever of them was typed.
void CPilotDefApprDlg::OnAltitudeEntry(bool faf)
{
    const int id = faf ? IDC_FAF_ALT : IDC_EOA_ALT;
    const auto r = m_rules->ApplyAltitudeEntry(faf, GetDlgItemText(id));
    switch (r.status) {
        case CApproachRules::SAltitudeApply::refusedSelect:
        case CApproachRules::SAltitudeApply::refusedEmpty:
            // The text stays as typed, selected, and is checked again.
            SelectAllText(id);
            FocusItem(id);
            SetModified(id, true);
            return;
        default:
            break;
    }
    ShowFpa(r.fpaText);
    RefreshLegList();
    ShowFafAltitude();
    ShowEoaAltitude();
}

// Empty or "N/A" means no transition, a match selects an existing one, and any other text creates
// a transition with that name. The text is compared and stored in upper case.
void CPilotDefApprDlg::OnTransitionEntry()
{
    QComboBox* combo = Combo(IDC_TRANSITION);
    const std::string text = UpperText(ToUtf8(combo->currentText()));
    const int before = combo->currentIndex();
    if (text.empty() || text == "N/A") {
        SetCurSel(IDC_TRANSITION, 0);
        RefreshLegList();
        return;
    }
    // The typed text selects the whole name, else the first it begins
    // ("N" selects NORTH); "N/A" is matched whole only, or no name
    // beginning with N could be typed while there is no transition.
    const int found = FindTransitionByPrefix(m_pData->approachTransitions, text);
    if (found >= 0) {
        SetCurSel(IDC_TRANSITION, found + 1);
    } else {
        // Appended to the data and to the combo alike, which keeps item i + 1 in step with
        // transition i.
        m_pData->approachTransitions.push_back(std::make_unique<CPilotSSATrans>());
        m_pData->approachTransitions.back()->ident = text;
        const QSignalBlocker block(combo);
        combo->addItem(FromUtf8(text));
        combo->setCurrentIndex(combo->count() - 1);
    }
    // The same choice as before needs no refresh, but a new transition does, as its empty list has
    // not been shown yet.
    if (combo->currentIndex() != before || found < 0)
        RefreshLegList();
}

// Item 1 gives the first transition; "N/A", no selection or an item past the data gives null.
CPilotSSATrans* CPilotDefApprDlg::SelectedTransition() const
{
    const int sel = GetCurSel(IDC_TRANSITION);
    if (sel <= 0 || sel > static_cast<int>(m_pData->approachTransitions.size()))
        return nullptr;
    return m_pData->approachTransitions[static_cast<std::size_t>(sel - 1)].get();
}

// Gives the leg list behind a segment, or null when there is no selected transition or no missed
// approach yet. The transition depends on the combo's present choice, and of the missed approaches
// the first one is used.
CPilotLegList* CPilotDefApprDlg::SegmentList(int segment) const
{
    if (segment == segFinal)
        return &m_pData->legs;
    if (segment == segTransition) {
        CPilotSSATrans* t = SelectedTransition();
        return t ? &t->legs : nullptr;
    }
    return m_pData->missedApproaches.empty() ? nullptr : &m_pData->missedApproaches.front()->legs;
}

bool CPilotDefApprDlg::TransitionExists(const std::string& ident) const
{
    for (const auto& t : m_pData->approachTransitions)
        if (t->ident == ident)
            return true;
    return false;
}

// Describes the leg list in flying order: transition legs, a title row such as "*type 27L*", the
// final legs, the "*EOA*" row and the missed approach legs. Part lists may be null. The title
// row's item data comes back as the row index that InsertLeg tests.
std::vector<CLegListEditor::SPart> CPilotDefApprDlg::LegListParts() const
{
    const int typeIndex = GetCurSel(IDC_TYPE);
    const std::string typeName =
        typeIndex >= 0 ? ToUtf8(Combo(IDC_TYPE)->itemText(typeIndex)) : std::string(kApproachTypeNames[0]);
    std::vector<CLegListEditor::SPart> parts(5);
    parts[0].segment = segTransition;
    parts[0].marker = "T";
    parts[0].legs = SegmentList(segTransition);
    parts[1].texts = {"", "*" + typeName + " " + m_pData->runwayIdent + "*"};
    parts[1].itemData = kHeaderRow;
    parts[2].segment = segFinal;
    parts[2].marker = "C";
    parts[2].legs = &m_pData->legs;
    parts[3].texts = {"", "*EOA*"};
    parts[3].itemData = kEoaRow;
    parts[4].segment = segMissed;
    parts[4].marker = "M";
    parts[4].legs = SegmentList(segMissed);
    return parts;
}

// Replaces the columns of final legs whose points are computed, using the name and position stored
// in the leg, for example "FAF27L" or "MA27L". Legs that fit none of the cases get just their type
// text changed.
void CPilotDefApprDlg::FinalLegColumns(const CPilotSSALegObject& leg, CLegListEditor::SColumns& c) const
{
    const A* a = dynamic_cast<const A*>(&leg);
    if (!a)
        return;
    c.type = FinalLegTypeText(*a, TierB());
    const auto point = [&](const std::string& name) {
        c.ident = name + (leg.overfly ? "*" : "");
        c.lat = CLat(a->pointLat.GetRadians()).GetString();
        c.lon = CLon(a->pointLon.GetRadians()).GetString();
    };
    if (a->fixRole == A::roleEOA && a->eoaKind == 1) {
        point("MA" + a->pointName);
    } else if (a->fixRole == A::roleEOA && a->eoaKind > 2) {
        // An EOA of a kind above 2 has no point to show, so its name and position stay blank.
        c.ident.clear();
        c.lat.clear();
        c.lon.clear();
    } else if (a->fixRole == A::roleFAF && a->fafKind == 0) {
        point("FAF" + a->pointName);
    } else if (TierB() && a->fixRole == A::roleStepdown) {
        point(a->pointName);
        // point() may have added the overfly star; a Tier B stepdown shows its bare name, so the
        // identifier is written again without it.
        c.ident = a->pointName;
        c.path.clear();
    }
}

void CPilotDefApprDlg::RefreshLegList()
{
    m_legs.Refresh();
}

void CPilotDefApprDlg::ShiftKeysAfterNewRecord(const CVkrDatabaseKey& key)
{
    // Every list of the approach, not only those shown.
    m_pData->ShiftKeysAfterNewRecord(key);
}

// Supplies the text for the fix a leg starts from. A computed FAF of kind 0 has no record to start
// from, so its name is returned as text. In all other cases the text is empty and the start is
// written into the leg itself from the previous leg.
std::string CPilotDefApprDlg::FromFixText(int segment, std::size_t position,
                                          const CPilotSSALegObject* previous, CPilotSSALegObject& leg) const
{
    const A* prev = dynamic_cast<const A*>(previous);
    if (segment == segFinal && position > 0 && prev && prev->fixRole == A::roleFAF && prev->fafKind == 0)
        return "FAF" + prev->pointName;
    CLegListEditor::StartAtPreviousFix(leg, previous);
    return {};
}

// Fills a new leg with the user's input; false means that nothing is to be inserted. A Tier B
// final leg after the first position gets the stepdown dialog, and everything else goes through
// leg selection with the types allowed at that place.
bool CPilotDefApprDlg::RunLegSelect(std::size_t position, int segment, CPilotApproachLegObject& leg,
                                    const CPilotSSALegObject* previous, const CPilotSSALegObject* next)
{
    const std::string fromFix = FromFixText(segment, position, previous, leg);
    if (segment == segFinal) {
        // The first final leg has no role, and any later insertion is a stepdown. InsertLeg
        // corrects the old first leg when another one goes before it.
        leg.fixRole = position == 0 ? A::roleNone : A::roleStepdown;
        if (TierB() && position > 0) {
            CPilotApproachLegSDDlg dlg(leg, this);
            // The limit is the altitude of the leg just before, which may itself be a stepdown. If
            // that leg has no altitude, there is no limit.
            if (previous)
                dlg.m_nFafAltitudeLimit = previous->altitude1;
            if (RunModal(dlg) != IDOK)
                return false;
            // This overwrites the whole leg, so its position, name and type must be set after it.
            dlg.CopyLegTo(leg);
            if (const A* prev = dynamic_cast<const A*>(previous))
                m_rules->PlaceStepdownLeg(leg, *prev, EnteredCourse());
            leg.pointName = CApproachRules::StepdownName(leg.distance);
            leg.legType = L::CF;
            return true;
        }
    }
    // A previous type of -1 tells the offer rules that no leg comes before.
    return m_legs.SelectNewLeg(
        leg, previous, next,
        ApproachOfferedLegTypes(segment, position == 0, TierB(), previous ? previous->legType : -1), fromFix,
        segment == segFinal ? 1 : 0);
}

// Edits an existing leg with the dialog that suits it: the stepdown dialog for Tier B stepdowns,
// the leg input for the rest. FAF and EOA legs keep their fix here, as it is chosen by the entries
// at the top of the dialog.
bool CPilotDefApprDlg::RunLegInput(int segment, CPilotApproachLegObject& leg,
                                   const CPilotSSALegObject* previous, const CPilotSSALegObject* next)
{
    std::size_t position = 0;
    if (CPilotLegList* list = SegmentList(segment))
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == &leg)
                position = i;
    const std::string fromFix = FromFixText(segment, position, previous, leg);
    if (segment == segFinal && TierB() && leg.fixRole == A::roleStepdown) {
        CPilotApproachLegSDDlg dlg(leg, this);
        if (RunModal(dlg) != IDOK)
            return false;
        dlg.CopyLegTo(leg);
        if (const A* prev = dynamic_cast<const A*>(previous))
            m_rules->PlaceStepdownLeg(leg, *prev, EnteredCourse());
        leg.pointName = CApproachRules::StepdownName(leg.distance);
        return true;
    }
    const bool fixLeg = segment == segFinal && (leg.fixRole == A::roleFAF || leg.fixRole == A::roleEOA);
    A* faf = m_rules->FindFaf();
    A* eoa = m_rules->FindEoa();
    // The altitudes are noted before the input runs, because ReconcileFpa needs the old values
    // beside the edited legs.
    const int fafAltitude = faf ? faf->altitude1 : kNone, eoaAltitude = eoa ? eoa->altitude1 : kNone;
    const bool entered = m_legs.InputLeg(leg, previous, next, fromFix, [&](CLegInputDlg& dlg) {
        if (segment == segFinal)
            dlg.m_nApproachFixMode = 1;
        if (fixLeg) {
            // The locked fix is shown under its role and name, such as "FAF27L" or "MA27L".
            dlg.LockFix();
            dlg.m_nAtOnly = 1;
            dlg.m_nEndOfApproach = leg.fixRole == A::roleEOA ? 1 : 0;
            dlg.SetFixText((leg.fixRole == A::roleFAF ? "FAF" : "MA") + leg.pointName);
        }
    });
    if (entered && fixLeg)
        ShowFpa(m_rules->ReconcileFpa(faf, eoa, fafAltitude, eoaAltitude));
    return entered;
}

// Takes out the leg just added or edited when it would make a Tier B approach an advanced one. The
// leg is destroyed by the erase, so callers must not use their pointer to it afterwards.
void CPilotDefApprDlg::TakeBackAdvanced(int segment, CPilotSSALegObject* leg)
{
    if (!TierB() || m_rules->DetectAdvancedApproach() != 1)
        return;
    CPilotLegList* list = SegmentList(segment);
    for (std::size_t i = 0; list && i < list->size(); ++i)
        if ((*list)[i].get() == leg) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    m_nAdvancedRemoval = 0;
    MdnMessageBox("Advanced Approach definition detected - Leg removed", MB_OK | MB_ICONWARNING, 0,
                  "Advanced Approach Detection");
    // Run again so that the detected state matches the legs that remain.
    m_rules->DetectAdvancedApproach();
}

// Inserts before the selected leg. An end row appends to the missed approach and the title row to
// the transition. A segment that does not exist yet is built in newTrans and joins the approach
// only after the leg is accepted, so a cancel leaves no empty segment behind.
void CPilotDefApprDlg::InsertLeg()
{
    const int row = SelectedRow();
    // Insertion needs at least two final legs, an airport and a row within the list.
    if (m_pData->legs.size() < 2 || m_pData->airportKey.IsNull(0) || row < 0 ||
        row >= List()->topLevelItemCount())
        return;
    const CLegListEditor::SRow sel = m_legs.RowAt(row);
    int segment = sel.segment;
    std::size_t position = 0;
    std::unique_ptr<CPilotSSATrans> newTrans;
    CPilotLegList* list = nullptr;
    if (sel.end) {
        segment = segMissed;
        list = SegmentList(segMissed);
        if (!list) {
            newTrans = std::make_unique<CPilotSSATrans>();
            list = &newTrans->legs;
        }
        position = list->size();
    } else if (segment == segMissed || segment == segTransition) {
        list = SegmentList(segment);
        position = static_cast<std::size_t>(sel.index);
    } else if (segment == segFinal) {
        if (m_pData->legs.size() >= ApproachConst::kMaxFinalLegs) {
            MdnMessageBox("Legs in the common segment is limited to 12.");
            return;
        }
        list = &m_pData->legs;
        position = static_cast<std::size_t>(sel.index);
    } else if (sel.index == kHeaderRow) {
        segment = segTransition;
        list = SegmentList(segTransition);
        // No transition is selected, so a name is asked for first. A name already in use is
        // refused, as the user should then select that transition and insert into it.
        if (!list) {
            CApproachSegmentSelectDlg dlg(this);
            if (RunModal(dlg) != IDOK)
                return;
            if (TransitionExists(dlg.GetIdentifier())) {
                MdnMessageBox(
                    "Approach Transition already exist. Please select the transition before preceeding.");
                FocusItem(IDC_TRANSITION);
                return;
            }
            newTrans = std::make_unique<CPilotSSATrans>();
            newTrans->ident = dlg.GetIdentifier();
            list = &newTrans->legs;
        }
        position = list->size();
    }
    if (!list)
        return;
    position = std::min(position, list->size());
    L* next = position < list->size() ? (*list)[position].get() : nullptr;
    L* previous = nullptr;
    // The first missed approach leg follows on from the last final leg, not from a leg of its own
    // list.
    if (sel.end && (list->empty() || newTrans)) {
        previous = m_pData->legs.empty() ? nullptr : m_pData->legs.back().get();
    } else if (position == 0) {
        previous = m_legs.LastLegBefore(segment);
    } else {
        // A TF or RF leg needs the fix it starts from, which is taken from the leg before it at
        // position - 2; hence the test for two earlier legs.
        previous = (*list)[position - 1].get();
        // Not when the new leg goes before the last leg of its list.
        if (position + 1 != list->size() && (previous->legType == L::TF || previous->legType == L::RF) &&
            position >= 2)
            SetFromFixFromLeg(*previous, *(*list)[position - 2]);
    }
    // The rules can reject the place under Tier B before any dialog opens.
    if (TierB() && segment == segFinal && !m_rules->TierBInsertAllowed(position))
        return;
    auto leg = std::make_unique<A>();
    if (!RunLegSelect(position, segment, *leg, previous, next))
        return;
    // Constraints are adjusted in the final segment only, and before the following leg is repaired
    // to fit the new one.
    if (segment == segFinal)
        CApproachRules::CoerceFinalSegmentConstraint(*leg);
    if (next)
        RepairApproachLegAfterInsert(*leg, *next, {TierB(), m_rules->GetFafToEoaCourse(), m_bMagnetic});
    // The list holds owning pointers, so the insert moves those and not the legs; inserted, next
    // and previous stay valid.
    L* inserted = leg.get();
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(position), std::move(leg));
    if (segment == segFinal && next) {
        A* a = AsA(next);
        A* n = AsA(inserted);
        // The leg that stood first had no role, and now that another comes before it, it becomes a
        // stepdown.
        if (a && a->fixRole == A::roleNone)
            a->fixRole = A::roleStepdown;
        // An RF leg ending at the FAF or EOA fix replaces the leg that led there.
        if (a && n && (a->fixRole == A::roleFAF || a->fixRole == A::roleEOA) && n->legType == L::RF &&
            a->fixKey == n->fixKey && (a->legType == L::IF || a->legType == L::TF || a->legType == L::RF)) {
            // The role passes to the new leg before the old one is erased, so the approach does
            // not lose its FAF or EOA. After the erase next and a point to a destroyed leg.
            n->fixRole = a->fixRole;
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(position + 1));
        }
    }
    if (newTrans) {
        if (segment == segMissed) {
            m_pData->missedApproaches.push_back(std::move(newTrans));
        } else {
            // Copied first, because the move leaves newTrans null.
            const std::string ident = newTrans->ident;
            m_pData->approachTransitions.push_back(std::move(newTrans));
            const QSignalBlocker block(Combo(IDC_TRANSITION));
            Combo(IDC_TRANSITION)->addItem(FromUtf8(ident));
            // Selecting the new transition lets SegmentList find it, which TakeBackAdvanced needs
            // to remove the leg again. The blocked signal puts off the refresh until the detection
            // is done.
            SetCurSel(IDC_TRANSITION, Combo(IDC_TRANSITION)->count() - 1);
        }
    }
    m_rules->DetectAdvancedApproach();
    TakeBackAdvanced(segment, inserted);
    ShowFpa(m_rules->ComputeFpa());
    RefreshLegList();
    ShowFafAltitude();
    ShowEoaAltitude();
    // The new leg took the selected row and pushed the old one down, so this normally selects the
    // same leg as before. Several insertions in a row thus come out in flying order.
    SelectRow(row + 1);
}

// Edits the selected leg in place. If the input is cancelled, the repair of the next leg, the
// detection and the refresh are all skipped.
void CPilotDefApprDlg::EditLeg()
{
    if (m_pData->airportKey.IsNull(0)) {
        SetDlgItemText(IDC_AIRPORT, "");
        SetDlgItemText(IDC_RUNWAY, "");
        FocusItem(IDC_AIRPORT);
        return;
    }
    const CLegListEditor::SSelected sel = m_legs.Selected();
    A* leg = AsA(sel.leg);
    if (!leg)
        return;
    const int segment = sel.at.segment;
    // As in InsertLeg, a TF or RF leg before this one first gets its start from the leg two places
    // back, which exists from index 2 on.
    if (sel.at.index >= 2 && (sel.previous->legType == L::TF || sel.previous->legType == L::RF))
        SetFromFixFromLeg(*sel.previous, *(*sel.list)[static_cast<std::size_t>(sel.at.index - 2)]);
    if (!RunLegInput(segment, *leg, sel.previous, sel.next))
        return;
    if (segment == segFinal)
        CApproachRules::CoerceFinalSegmentConstraint(*leg);
    CLegListEditor::RepairNextAfterEdit(*leg, sel.next);
    m_rules->DetectAdvancedApproach();
    // The leg may be destroyed here, so it is not used again below.
    TakeBackAdvanced(segment, leg);
    RefreshLegList();
    ShowFafAltitude();
    ShowEoaAltitude();
    SelectRow(sel.row);
}

// The FAF and EOA legs cannot be deleted, as the entries at the top of the dialog stand for them.
// Other legs go after a confirmation.
void CPilotDefApprDlg::DeleteLeg()
{
    const CLegListEditor::SSelected sel = m_legs.Selected();
    const A* leg = AsA(sel.leg);
    const int segment = sel.at.segment;
    if (segment == segFinal && leg && (leg->fixRole == A::roleFAF || leg->fixRole == A::roleEOA)) {
        MdnMessageBox("You cannot delete this leg.");
        return;
    }
    if (!m_legs.ConfirmAndRemove(sel))
        return;
    // The following leg is joined to the one before the gap. The last argument is true when the
    // first leg of the final or missed segment was removed.
    if (sel.next)
        RepairApproachLegAfterDelete(sel.previous, *sel.next, sel.at.index == 0 && segment != segTransition);
    RefreshLegList();
}

// Takes pending numbers first and then asks the rules to accept the whole approach. The dialog
// closes on acceptOk alone; a missing item gets the focus, and any other result refreshes the
// list.
void CPilotDefApprDlg::OnDone()
{
    // A number typed and not yet taken (or refused before) is taken as on
    // leaving its entry; a refused one keeps the dialog open.
    for (int id : {IDC_COURSE, IDC_DISTANCE, IDC_FPA, IDC_FAF_ALT, IDC_EOA_ALT}) {
        // Hidden and disabled entries are passed over, for example the FAF altitude while its
        // constraint is None.
        if (!IsItemVisible(id) || !IsItemEnabled(id) || !IsModified(id))
            continue;
        OnKillFocus(id);
        // OnKillFocus clears this mark before its check and a refusal sets it again, so a mark
        // still present here means that the value was refused.
        if (IsModified(id))
            return;
    }
    CApproachRules::SAcceptEntries entries;
    entries.fafEntryEmpty = GetDlgItemText(IDC_FAF).empty();
    entries.eoaEntryEmpty = GetDlgItemText(IDC_EOA).empty();
    switch (m_rules->Accept(entries)) {
        case CApproachRules::acceptOk:
            EndDialog(IDOK);
            return;
        case CApproachRules::needAirport:
            FocusItem(IDC_AIRPORT);
            return;
        case CApproachRules::needRunway:
            FocusItem(IDC_RUNWAY);
            return;
        case CApproachRules::needFacility:
            FocusItem(IDC_FACILITY);
            return;
        case CApproachRules::needFaf:
            FocusItem(IDC_FAF);
            return;
        case CApproachRules::needEoa:
            FocusItem(IDC_EOA);
            return;
        default:
            RefreshLegList();
            return;
    }
}

// When the type combo gains the focus, its list is rebuilt to leave out types defined in the
// meantime. The selection can move by this, so the type code is read again and the list's title
// row refreshed. The event is still passed on.
bool CPilotDefApprDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == GetDlgItem(IDC_TYPE) &&
        !m_pData->airportKey.IsNull(0) && !GetDlgItemText(IDC_RUNWAY).empty()) {
        RefillApproachTypes(false);
        m_pData->approachType = ApproachTypeCodeForName(ToUtf8(Combo(IDC_TYPE)->currentText()));
        if (m_pData->approachType == 2 || m_pData->approachType == 10)
            EnableApproachFields(true);
        RefreshLegList();
    }
    return CProcDialog::eventFilter(watched, event);
}

// Combo changes come first, then the leg list's commands, then the dialog's own buttons; what none
// of them takes goes to the base class.
bool CPilotDefApprDlg::OnCommand(int id, int code)
{
    if (code == CBN_SELCHANGE) {
        switch (id) {
            case IDC_TYPE:
                OnTypeChange();
                return true;
            case IDC_TRANSITION:
                RefreshLegList();
                return true;
            // None hides the altitude and clears the angle, which has no FAF altitude to rest on.
            // Any other choice leads the user to the altitude field.
            case IDC_FAF_CONSTRAINT: {
                const int position = GetCurSel(IDC_FAF_CONSTRAINT);
                m_rules->SelectFafConstraint(position);
                ShowItem(IDC_FAF_ALT, position != 2);
                ShowItem(IDC_FAF_FT, position != 2);
                if (position == 2)
                    SetDlgItemText(IDC_FPA, "");
                else
                    FocusItem(IDC_FAF_ALT);
                RefreshLegList();
                return true;
            }
            case IDC_EOA_CONSTRAINT: {
                const int position = GetCurSel(IDC_EOA_CONSTRAINT);
                m_rules->SelectEoaConstraint(position);
                // At is the one EOA choice that carries an altitude, so the field shows at
                // position 0 alone.
                ShowItem(IDC_EOA_ALT, position == 0);
                ShowItem(IDC_EOA_FT, position == 0);
                if (position == 1)
                    SetDlgItemText(IDC_FPA, "");
                else
                    FocusItem(IDC_EOA_ALT);
                RefreshLegList();
                return true;
            }
            default:
                break;
        }
    }
    // Asked before the button switch below, which has no case for Insert, Edit or Delete.
    if (OnLegListCommand(id, code))
        return true;
    if (code != BN_CLICKED)
        return CProcDialog::OnCommand(id, code);
    switch (id) {
        case IDC_DONE:
            OnDone();
            return true;
        case IDC_RUNWAY_LIST:
            ChooseRunway();
            return true;
        case IDC_FACILITY_LIST:
            ChooseFacility();
            return true;
        case IDC_FAF_LIST:
            ChooseFix(true);
            return true;
        case IDC_EOA_LIST:
            ChooseFix(false);
            return true;
        case IDC_PLAIN_NAME: {
            CVkrDatabaseKey key;
            if (!m_pDoc || !m_pDoc->PlainNameSearch(64, key) || key.IsNull(0))
                return true;
            const CDatabaseSet* set = m_pDoc->GetSet();
            const std::uint16_t type = set ? set->GetKeyType(key) : 0;
            // Types 178 and 226 pass for any kind of key, while the test of the low four bits
            // counts only for navigation keys. Anything else is refused before the present airport
            // is touched.
            if (!(type == 178 || type == 226 ||
                  (key.m_nKind == CVkrDatabaseKey::kindNavigation && (type & 0xF) == 2))) {
                MdnMessageBox("Selection is not an airport.");
                return true;
            }
            // The key is known already, so the search of OnAirportEntry is not needed, but its
            // resets are: runway text, nearby lists and later fields.
            SetDlgItemText(IDC_AIRPORT, GetKeyText(key));
            m_pData->airportKey = key;
            SetDlgItemText(IDC_RUNWAY, "");
            FocusItem(IDC_RUNWAY);
            for (SPointList& list : m_nearby)
                list.Clear();
            EnableApproachFields(false);
            return true;
        }
        default:
            return CProcDialog::OnCommand(id, code);
    }
}

// Sends a field that lost the focus to its handler. Most run only after a change, so tabbing
// through the dialog does not search again or reset later fields. The transition is handled every
// time, and the type just prepares a nearby list.
void CPilotDefApprDlg::OnKillFocus(int id)
{
    if (id == IDC_TRANSITION) {
        OnTransitionEntry();
        return;
    }
    if (id == IDC_TYPE) {
        if (m_pDoc && m_pDoc->GetSet() && !m_pData->airportKey.IsNull(0) && !m_nearby[3].built)
            BuildNearbyList(*m_pDoc->GetSet(), m_pData->airportKey, kNearbyMasks[3], m_nearby[3]);
        return;
    }
    const bool modified = IsModified(id);
    if (id == IDC_RUNWAY) {
        // A runway left unchanged does nothing while it has a text. Left empty and unchanged, it
        // locks the later fields and refills the types without any search.
        if (!modified && !GetDlgItemText(IDC_RUNWAY).empty())
            return;
        SetModified(id, false);
        if (!modified) {
            EnableApproachFields(false);
            RefillApproachTypes(false);
            return;
        }
        OnRunwayEntry();
        return;
    }
    if (!modified)
        return;
    // Cleared before the handler runs, because a refusal inside it sets the mark again; clearing
    // it later would make a refused number look accepted to OnDone.
    SetModified(id, false);
    switch (id) {
        case IDC_AIRPORT:
            OnAirportEntry();
            break;
        case IDC_FACILITY:
            OnFacilityEntry();
            break;
        case IDC_FAF:
            OnFafEntry();
            break;
        case IDC_EOA:
            OnEoaEntry();
            break;
        case IDC_COURSE:
        case IDC_DISTANCE:
            OnInboundEntry(id);
            break;
        case IDC_FPA:
            OnFpaEntry();
            break;
        case IDC_FAF_ALT:
        case IDC_EOA_ALT:
            OnAltitudeEntry(id == IDC_FAF_ALT);
            break;
        default:
            break;
    }
}
