/*
 * Edits one procedure leg in a dialog whose visible fields depend on the leg type. The constructor
 * copies the leg into m_leg; OnInitDialog then fills the lists, ShowFields picks the controls and
 * LoadLeg writes the values, in that order. From there m_leg is the working state: leaving an
 * entry runs OnKillFocus, which checks the text and stores it, while buttons and lists go through
 * OnCommand. Fixes are held as database keys, found by LookUp or ChooseFromNearby. OnOkButton
 * checks the visible entries again before it closes the dialog.
 */
#include "ui/procedures/LegInputDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cctype>
#include <functional>
#include <utility>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/PROCEDURES/LegFieldRules.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "foundation/EntryFilters.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "ui/procedures/LegPicture.h"
#include "ui/procedures/ProcEditDoc.h"

namespace {
using D = CLegInputDlg;
using L = CPilotSSALegObject;
constexpr int kNone = L::kNoAltitude;
// The three masks differ in a few bits: the fix list has 0x8000000 and 0x4000 on top of the arc
// list, and the typed search has 0x800 on top of it.
constexpr std::uint32_t kSearchMask = 0x6C0081F;
constexpr std::uint32_t kFixListMask = 0xEC0401F;
constexpr std::uint32_t kArcListMask = 0x6C0001F;
const char kInvalidEntry[] = "Invalid Entry";

// Builds the full set of controls, whatever the leg type. ShowFields later hides the rows a type
// does not use, so a control added here also needs a show call there, or it appears for leg types
// that have no use for it.
std::vector<CControlTemplate> LegInputControls()
{
    // clang-format off
    return {
        {ControlKind::LText, D::IDC_FROMFIX_LABEL, "From Fix", 8, 10, 50, 8},
        {ControlKind::Edit, D::IDC_FROMFIX, "", 62, 8, 44, 12, CtlDisabled},
        {ControlKind::LText, D::IDC_FIX_LABEL, "Fix", 8, 26, 50, 8},
        {ControlKind::Edit, D::IDC_FIX, "", 62, 24, 44, 12},
        {ControlKind::PushButton, D::IDC_FIX_LIST, "List", 110, 23, 28, 14},
        {ControlKind::CheckBox, D::IDC_OVERFLY, "Overfly Fix ", 142, 25, 60, 10},
        {ControlKind::LText, D::IDC_NAVAID_LABEL, "NAVAID", 8, 42, 50, 8},
        {ControlKind::Edit, D::IDC_NAVAID, "", 62, 40, 44, 12},
        {ControlKind::PushButton, D::IDC_NAVAID_LIST, "List", 110, 39, 28, 14},
        {ControlKind::LText, D::IDC_ARC_LABEL, "Arc Center Fix:", 8, 58, 52, 8},
        {ControlKind::Edit, D::IDC_ARC, "", 62, 56, 44, 12},
        {ControlKind::PushButton, D::IDC_ARC_LIST, "List", 110, 55, 28, 14},
        {ControlKind::LText, D::IDC_COURSE_LABEL, "Course:", 8, 74, 50, 8},
        {ControlKind::Edit, D::IDC_COURSE, "", 62, 72, 44, 12, CtlNumber},
        {ControlKind::LText, D::IDC_COURSE_UNIT, "T", 109, 74, 10, 8},
        {ControlKind::LText, D::IDC_RADIAL_LABEL, "Radial:", 8, 90, 50, 8},
        {ControlKind::Edit, D::IDC_RADIAL, "", 62, 88, 44, 12, CtlNumber},
        {ControlKind::LText, D::IDC_DIST_LABEL, "Dist:", 8, 106, 52, 8},
        {ControlKind::Edit, D::IDC_DIST, "", 62, 104, 44, 12, CtlNumber},
        {ControlKind::LText, D::IDC_RNP_LABEL, "RNP:", 8, 122, 50, 8},
        {ControlKind::Edit, D::IDC_RNP, "", 62, 120, 44, 12, CtlNumber},
        {ControlKind::LText, D::IDC_HOLD_LABEL, "Hold Length:", 8, 138, 52, 8},
        {ControlKind::Edit, D::IDC_HOLD, "", 62, 136, 44, 12, CtlNumber},
        {ControlKind::ComboBox, D::IDC_HOLD_UNIT, "", 110, 135, 50, 13},
        {ControlKind::LText, D::IDC_ALT_LABEL, "Altitude", 8, 155, 50, 8},
        {ControlKind::ComboBox, D::IDC_ALT_CONSTRAINT, "", 62, 153, 62, 13},
        {ControlKind::Edit, D::IDC_ALT1, "", 130, 153, 40, 12, CtlNumber},
        {ControlKind::Edit, D::IDC_ALT2, "", 174, 153, 40, 12, CtlNumber},
        {ControlKind::LText, D::IDC_SPEED_LABEL, "Speed:", 8, 172, 50, 8},
        {ControlKind::ComboBox, D::IDC_SPEED_CONSTRAINT, "", 62, 170, 62, 13},
        {ControlKind::Edit, D::IDC_SPEED, "", 130, 170, 40, 12, CtlNumber},
        {ControlKind::LText, D::IDC_PICTURE, "", 210, 8, 100, 70, CtlSunken},
        {ControlKind::GroupBox, D::IDC_TURN_GROUP, "Turn Direction", 210, 84, 100, 56},
        {ControlKind::RadioButton, D::IDC_LEFT, "Left", 220, 97, 60, 10, CtlGroup},
        {ControlKind::RadioButton, D::IDC_RIGHT, "Right", 220, 110, 60, 10},
        {ControlKind::RadioButton, D::IDC_NONE, "None", 220, 123, 60, 10},
        {ControlKind::PushButton, D::IDC_OK, "OK", 206, 186, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 260, 186, 50, 14},
    };
    // clang-format on
}

// One template per leg type with a template of its own; all share the controls.
const std::vector<CDialogTemplate>& LegInputTemplates()
{
    // Built once, on the first call, so the static registration below can use it during startup.
    // The vector does not change afterwards, which keeps references to its elements valid.
    static const std::vector<CDialogTemplate> templates = [] {
        std::vector<CDialogTemplate> t;
        for (int code = 0; code < kLegTypeCount; ++code) {
            // LegTypeOfTemplate skips the same types, so a template id found there belongs to a
            // template made here.
            if (LegTypeInfo(code).buttonId == 0)
                continue;
            t.push_back({static_cast<unsigned>(LegTemplateForType(code)), "Leg Input",
                         DlgCaption | DlgSysMenu | DlgModalFrame, "MS Sans Serif", 8, 318, 208,
                         LegInputControls()});
        }
        return t;
    }();
    return templates;
}

struct SRegisterTemplates {
    SRegisterTemplates()
    {
        // A static vector, so the registrations outlive this constructor instead of ending with
        // it.
        static std::vector<CDialogTemplateRegistration> registrations;
        for (const CDialogTemplate& t : LegInputTemplates())
            registrations.emplace_back(t);
    }
} const kRegisterTemplates;

int LegTypeOfTemplate(unsigned templateId)
{
    // Searches the type table backwards from template to type; the first match wins. An unknown
    // template gives IF, the same type the constructor falls back on for its template.
    for (int code = 0; code < kLegTypeCount; ++code)
        if (LegTypeInfo(code).buttonId != 0 && LegTemplateForType(code) == static_cast<int>(templateId))
            return code;
    return L::IF;
}

// The keys of a leg that name records of a pilot database moved up by a new record.
void ShiftLegKeys(L& leg, const CVkrDatabaseKey& newKey)
{
    // With a new record at part 1 = 5, keys at 5 and 7 of the same kind and part 0 become 6 and 8,
    // while a key at 4 stays. Null keys are skipped, among them the one LookUp has just cleared
    // for the entry being filled.
    for (CVkrDatabaseKey* key : {&leg.fixKey, &leg.navaidKey, &leg.arcCenterKey, &leg.fromFixKey})
        if (key->m_nKind == newKey.m_nKind && !key->IsNull(0) && !key->IsNull(1) &&
            key->m_nPart[0] == newKey.m_nPart[0] && key->m_nPart[1] >= newKey.m_nPart[1])
            ++key->m_nPart[1];
}

}  // namespace

// An unregistered template id is replaced by the IF template before the base is built, so the base
// gets an id that follows from a leg type. previous, next and doc are kept as plain pointers and
// must outlive the dialog; doc may be null, and the lookups then do nothing.
CLegInputDlg::CLegInputDlg(unsigned templateId, const CVkrDatabaseKey& airportKey,
                           const CPilotSSALegObject& leg, const CPilotSSALegObject* previous,
                           const CPilotSSALegObject* next, IProcEditDoc* doc, const std::string& fromFixText,
                           QWidget* parent)
    : CProcDialog(FindDialogTemplate(templateId) ? templateId : LegTemplateForType(L::IF), parent),
      m_pPrevious(previous),
      m_pNext(next),
      m_pDoc(doc),
      m_airportKey(airportKey),
      m_fromFixText(fromFixText)
{
    (void)LegInputTemplates();
    // Edits go to this copy, so cancelling leaves the leg that was passed in as it was.
    m_leg.Assign(leg);
    // The template follows the leg type; a leg without one of its own keeps its type.
    if (LegTemplateForType(m_leg.legType) != static_cast<int>(GetTemplateId()))
        m_leg.legType = static_cast<std::uint8_t>(LegTypeOfTemplate(GetTemplateId()));
}

bool CLegInputDlg::ApproachTierB() const
{
    // Needs m_nSystemType, which OnInitDialog sets, so the answer means nothing before that. In
    // this mode the constraint list has a single item and no "None".
    return m_nApproachFixMode && m_nSystemType == 2;
}

bool CLegInputDlg::OnInitDialog()
{
    // Read first: the list contents, the speed row, ApproachTierB and CourseText depend on these
    // two values.
    m_nSystemType = GetAppState().GetSystemType();
    m_bMagnetic = GetAppState().IsMagnetic();
    // Filling the lists is no choice of the pilot's.
    const QSignalBlocker blockConstraint(Combo(IDC_ALT_CONSTRAINT));
    // The blockers last until this method returns, so they also cover the list selections LoadLeg
    // makes.
    const QSignalBlocker blockUnit(Combo(IDC_HOLD_UNIT));
    const QSignalBlocker blockSpeed(Combo(IDC_SPEED_CONSTRAINT));
    for (int id : {IDC_FIX, IDC_FROMFIX, IDC_NAVAID, IDC_ARC})
        FilterEdit(id, kLettersDigits, 5);
    // No length limit where a range is checked: a number typed too long is
    // refused, not cut.
    FilterEdit(IDC_ALT1, std::string(kDigitsMinus) + "FL", kUnlimited);
    FilterEdit(IDC_ALT2, std::string(kDigitsMinus) + "FL", kUnlimited);
    FilterEdit(IDC_SPEED, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_COURSE, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_RADIAL, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_DIST, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_RNP, kDigitsPoint, kUnlimited, false);
    FilterEdit(IDC_HOLD, kDigitsPoint, kUnlimited, false);

    QComboBox* constraint = Combo(IDC_ALT_CONSTRAINT);
    // The items differ by mode, so a position has no fixed meaning: "At" is at position 1 in the
    // full list but at position 0 when it is the single item. LoadLeg and OnConstraintChange
    // therefore go by text outside tier B.
    if (!m_nApproachFixMode) {
        for (const char* text : {"None", "At", "At/Above", "At/Below", "Between"})
            constraint->addItem(text);
    } else if (m_nSystemType == 2) {
        constraint->addItem(m_nAtOnly ? "At" : "At/Above");
    } else if (m_nSystemType == 3 || m_nSystemType == 4) {
        constraint->addItem("None");
        constraint->addItem("At");
        if (!m_nEndOfApproach)
            constraint->addItem("At/Above");
    }
    Combo(IDC_HOLD_UNIT)->addItem("nm");
    Combo(IDC_HOLD_UNIT)->addItem("minutes");

    if (m_nSystemType == 4) {
        QComboBox* speed = Combo(IDC_SPEED_CONSTRAINT);
        for (const char* text : {"None", "At", "At/Above", "At/Below"})
            speed->addItem(text);
        if (m_leg.speedPresent & 0x80) {
            SetDlgItemText(IDC_SPEED, FormatString("%d", m_leg.speed));
            // Turns the stored code into a list position: 0x60 is "At", 0x20 "At/Above", 0x40
            // "At/Below". kKinds in OnCommand does the reverse, so the two must change together.
            const int pos = m_leg.speedConstraint == 0x60   ? 1
                            : m_leg.speedConstraint == 0x20 ? 2
                            : m_leg.speedConstraint == 0x40 ? 3
                                                            : 0;
            // An unknown code is shown as "None", and the present flag is cleared so that the leg
            // agrees with the list.
            if (pos == 0)
                m_leg.speedPresent = 0;
            speed->setCurrentIndex(pos);
            ShowItem(IDC_SPEED, pos != 0);
        } else {
            speed->setCurrentIndex(0);
            ShowItem(IDC_SPEED, false);
            SetDlgItemText(IDC_SPEED, "");
        }
    } else {
        for (int id : {IDC_SPEED_LABEL, IDC_SPEED_CONSTRAINT, IDC_SPEED})
            ShowItem(id, false);
    }
    // Must come before LoadLeg, because it can give a leg with a fixed altitude row a constraint
    // that LoadLeg then shows.
    ShowFields();
    LoadLeg();
    // Called by hand because the list signals are blocked. It sets the constraint to the single
    // item's kind: a stored 1 becomes 3 when the list offers "At/Above".
    if (ApproachTierB())
        OnConstraintChange();
    if (auto* picture = GetDlgItemAs<QLabel>(IDC_PICTURE))
        picture->setPixmap(LegPicture(m_leg.legType, picture->size()));
    // Disabling the entry also takes it out of the missing-key check in OnOkButton, which skips
    // disabled entries.
    if (m_bFixLocked) {
        EnableItem(IDC_FIX, false);
        EnableItem(IDC_FIX_LIST, false);
    }
    WatchFocus({IDC_FIX, IDC_NAVAID, IDC_ARC, IDC_ALT1, IDC_ALT2, IDC_COURSE, IDC_RADIAL, IDC_DIST, IDC_RNP,
                IDC_HOLD, IDC_SPEED});
    return CProcDialog::OnInitDialog();
}

void CLegInputDlg::ShowFields()
{
    // The field table drives the whole layout: a null label hides its row, and flags decide the
    // rest. The OK checks look at visibility and enabling, so what is set here also decides what
    // gets checked there.
    const SLegInputFields f = LegInputFields(m_leg.legType);
    const auto show = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            ShowItem(id, on);
    };
    show({IDC_FIX_LABEL, IDC_FIX, IDC_FIX_LIST, IDC_OVERFLY}, f.fix);
    SetDlgItemText(IDC_FIX_LABEL, f.fixLabel);
    show({IDC_FROMFIX_LABEL, IDC_FROMFIX}, f.fromFix);
    SetDlgItemText(IDC_FROMFIX_LABEL, "Fix");
    show({IDC_NAVAID_LABEL, IDC_NAVAID, IDC_NAVAID_LIST}, f.navaid);
    show({IDC_ARC_LABEL, IDC_ARC, IDC_ARC_LIST}, f.arcCenter);
    SetDlgItemText(IDC_ARC_LABEL, "Arc Center Fix");
    show({IDC_COURSE_LABEL, IDC_COURSE, IDC_COURSE_UNIT}, f.courseLabel != nullptr);
    if (f.courseLabel)
        SetDlgItemText(IDC_COURSE_LABEL, f.courseLabel);
    SetDlgItemText(IDC_COURSE_UNIT, m_bMagnetic ? std::string(kDegreeSign) : "T");
    show({IDC_RADIAL_LABEL, IDC_RADIAL}, f.radialLabel != nullptr);
    if (f.radialLabel)
        SetDlgItemText(IDC_RADIAL_LABEL, f.radialLabel);
    show({IDC_DIST_LABEL, IDC_DIST}, f.distanceLabel != nullptr);
    if (f.distanceLabel)
        SetDlgItemText(IDC_DIST_LABEL, f.distanceLabel);
    // A computed distance can be read but not typed, and OnOkButton does not check it.
    EnableItem(IDC_DIST, !f.distanceComputed);
    show({IDC_RNP_LABEL, IDC_RNP}, f.rnp);
    show({IDC_HOLD_LABEL, IDC_HOLD, IDC_HOLD_UNIT}, f.hold);
    show({IDC_TURN_GROUP, IDC_LEFT, IDC_RIGHT, IDC_NONE}, f.turn != SLegInputFields::turnHidden);
    // Where a turn is required, "None" can't be picked, in line with the final turn check in
    // OnOkButton.
    EnableItem(IDC_NONE, f.turn != SLegInputFields::turnRequired);
    show({IDC_ALT_LABEL, IDC_ALT_CONSTRAINT}, true);
    EnableItem(IDC_ALT_CONSTRAINT, f.altitude != SLegInputFields::altitudeFixed);
    // The list is disabled here, so a leg without a constraint could never get one from the user,
    // and its altitude entry would stay hidden. Kind 3 is "At/Above".
    if (f.altitude == SLegInputFields::altitudeFixed && m_leg.altConstraint == 0)
        m_leg.altConstraint = 3;
}

// Turns a stored angle in radians into the degrees shown, switching between true and magnetic when
// storage and display differ. The variation comes from the fix or, if that key is null, the
// navaid. With a variation of 10 degrees, a course stored as true 90 shows as 80.00 in magnetic
// mode, and a magnetic 80 shows as 90.00 in true mode. Without a record or a variation the value
// is shown unconverted.
std::string CLegInputDlg::CourseText(double value) const
{
    double variation = 0.0;
    const CVkrDatabaseKey& key = m_leg.fixKey.IsNull(0) ? m_leg.navaidKey : m_leg.fixKey;
    const CBaseDBRec* rec = m_pDoc ? m_pDoc->GetRecord(key) : nullptr;
    if (m_bMagnetic && m_leg.trueCourse == 0x40 && rec && rec->GetMagVar(variation))
        value -= variation;
    else if (!m_bMagnetic && m_leg.trueCourse == 0 && rec && rec->GetMagVar(variation))
        value += variation;
    double deg = value * kDegPerRad;
    // Subtracting the variation can go below zero: 5 minus 10 gives -5, shown as 355.00.
    while (deg < 0.0)
        deg += 360.0;
    return FormatString("%.2f", deg);
}

// Copies m_leg into the controls and, on the way, tidies values the dialog can't show, so m_leg
// may differ from the leg passed in even if nothing is typed.
void CLegInputDlg::LoadLeg()
{
    const SLegInputFields f = LegInputFields(m_leg.legType);
    if (f.courseLabel)
        SetDlgItemText(IDC_COURSE, CourseText(m_leg.course));
    if (f.radialLabel)
        SetDlgItemText(IDC_RADIAL, CourseText(m_leg.radial));

    // The constraint list position of the leg's kind.
    QComboBox* constraint = Combo(IDC_ALT_CONSTRAINT);
    int position = -1;
    if (ApproachTierB()) {
        // Both kinds select the single item; OnConstraintChange then settles which of them
        // applies.
        if (m_leg.altConstraint == 1 || m_leg.altConstraint == 3)
            position = 0;
    } else {
        // Indexed by constraint kind: 3 gives "At/Above", 6 "Between". Kinds 2 and 4 have no text,
        // and like kinds above 6 they end at position -1.
        static const char* const kTexts[] = {"None", "At", "", "At/Above", "", "At/Below", "Between"};
        const char* text = m_leg.altConstraint <= 6 ? kTexts[m_leg.altConstraint] : "";
        position = *text ? constraint->findText(text) : -1;
    }
    constraint->setCurrentIndex(position);
    // When nothing can be selected the leg counts as unconstrained here, which hides both altitude
    // entries and drops both values below.
    const int kind = position < 0 ? 0 : m_leg.altConstraint;
    ShowItem(IDC_ALT1, kind != 0);
    ShowItem(IDC_ALT2, kind == 6);
    if (kind == 0)
        m_leg.altitude1 = kNone;
    if (kind != 6)
        m_leg.altitude2 = kNone;
    SetDlgItemText(IDC_ALT1, FormatAltitudeValue(m_leg.altitude1, m_leg.altitude1InFeet != 0));
    SetDlgItemText(IDC_ALT2, FormatAltitudeValue(m_leg.altitude2, m_leg.altitude2InFeet != 0));

    SetDlgItemText(IDC_DIST, FormatString("%.1f", m_leg.distance));
    SetDlgItemText(IDC_HOLD, FormatString("%.1f", m_leg.holdLength));
    SetCurSel(IDC_HOLD_UNIT, m_leg.holdLengthUnit == L::kHoldMinutes ? 1 : 0);
    SetDlgItemText(IDC_RNP, m_leg.rnp > 0.0 ? FormatString("%.2f", m_leg.rnp) : "");
    CheckDlgButton(IDC_OVERFLY, m_leg.overfly ? 1 : 0);
    // 24 is 8 + 16, left and right together. It becomes 0, so neither of those buttons is checked
    // and a type that needs a turn must get one before OK.
    if (m_leg.turnDirection == 24)
        m_leg.turnDirection = 0;
    CheckDlgButton(IDC_LEFT, m_leg.turnDirection == 8);
    CheckDlgButton(IDC_RIGHT, m_leg.turnDirection == 16);

    const auto ident = [this](const CVkrDatabaseKey& key) {
        return m_pDoc ? m_pDoc->Points().GetIdent(key) : std::string();
    };
    // Without a key the entry shows the text handed to the dialog instead of an ident.
    SetDlgItemText(IDC_FIX, m_leg.fixKey.IsNull(0) ? m_fixText : ident(m_leg.fixKey));
    SetDlgItemText(IDC_FROMFIX, m_leg.fromFixKey.IsNull(0) ? m_fromFixText : ident(m_leg.fromFixKey));
    SetDlgItemText(IDC_NAVAID, ident(m_leg.navaidKey));
    SetDlgItemText(IDC_ARC, ident(m_leg.arcCenterKey));
    // Overwrites the distance shown above: for an RF leg this row holds the radius, worked out
    // from the fix and the arc center.
    if (m_leg.legType == L::RF && !m_leg.fixKey.IsNull(0) && !m_leg.arcCenterKey.IsNull(0))
        SetDlgItemText(IDC_DIST, FormatString("%.1f", ComputeArcRadius()));
}

// Takes the selected constraint into m_leg and shows as many altitude entries as it needs: none
// for 0, two for 6, otherwise one. The first altitude survives a change between constraints and is
// dropped for "None".
void CLegInputDlg::OnConstraintChange()
{
    const int position = GetCurSel(IDC_ALT_CONSTRAINT);
    int kind = 0;
    if (ApproachTierB()) {
        kind = position == 0 ? (m_nAtOnly ? 1 : 3) : 0;
    } else if (position >= 0) {
        const std::string text = ToUtf8(Combo(IDC_ALT_CONSTRAINT)->itemText(position));
        kind = text == "At" ? 1 : text == "At/Above" ? 3 : text == "At/Below" ? 5 : text == "Between" ? 6 : 0;
    }
    m_leg.altConstraint = static_cast<std::uint8_t>(kind);
    ShowItem(IDC_ALT1, kind != 0);
    ShowItem(IDC_ALT2, kind == 6);
    // The second altitude is cleared on each change, even to "Between", so OnOkButton asks for it
    // until it is typed.
    m_leg.altitude2 = kNone;
    SetDlgItemText(IDC_ALT2, "");
    if (kind == 0) {
        m_leg.altitude1 = kNone;
        SetDlgItemText(IDC_ALT1, "");
    }
}

// Common end of a failed check: shows the message, then either clears the entry or selects its
// text for retyping, and puts the focus back there. m_leg is not touched, so it keeps the last
// accepted value.
void CLegInputDlg::Refuse(int id, const std::string& message, const std::string& caption, bool warning,
                          bool empty)
{
    MdnMessageBox(message, warning ? MB_OK | MB_ICONWARNING : MB_OK, 0, caption);
    if (empty)
        SetDlgItemText(id, "");
    else
        SelectAllText(id);
    FocusItem(id);
}

// Checks one altitude entry, compares it with the other one if that is visible, and stores value
// and unit. An empty entry stores kNone, which OnOkButton refuses when two altitudes are needed.
void CLegInputDlg::OnAltitudeEntry(int id)
{
    const bool first = id == IDC_ALT1;
    int& value = first ? m_leg.altitude1 : m_leg.altitude2;
    std::uint8_t& unit = first ? m_leg.altitude1InFeet : m_leg.altitude2InFeet;
    // The feet flag has a different bit for each altitude, 0x80 for the first and 0x40 for the
    // second, so a unit can't be copied from one to the other as it stands.
    const std::uint8_t feetFlag = first ? 0x80 : 0x40;
    const std::string text = GetDlgItemText(id);
    if (text.empty()) {
        value = kNone;
        return;
    }
    // The first altitude has no meaning without a constraint. Tier B is left out because its list
    // offers no "None".
    if (first && !ApproachTierB() && m_leg.altConstraint == 0) {
        MdnMessageBox("Please select Alt Constraint first before setting Altitude.");
        SetDlgItemText(id, "");
        FocusItem(IDC_ALT_CONSTRAINT);
        return;
    }
    const bool flAllowed = IsItemEnabled(IDC_ALT_CONSTRAINT) && !m_nApproachFixMode;
    const SAltitudeEntry entry = CheckLegAltitudeEntry(text, flAllowed);
    if (entry.status == SAltitudeEntry::refused) {
        // The text stays as typed, selected; OK checks it again.
        Refuse(id, entry.refusal.message, entry.refusal.caption, entry.refusal.warning, false);
        // OnKillFocus cleared this flag before the call. Setting it again makes OnOkButton repeat
        // the check and tells it that the entry was refused.
        SetModified(id, true);
        return;
    }
    if (entry.shownText != text)
        SetDlgItemText(id, entry.shownText);
    // Ceiling (first) above floor (second).
    const int otherId = first ? IDC_ALT2 : IDC_ALT1;
    // The other entry is parsed from its text, not taken from m_leg, so the comparison uses what
    // is on the screen. A hidden entry gets a default result instead of a check.
    const SAltitudeEntry other =
        IsItemVisible(otherId) ? CheckLegAltitudeEntry(GetDlgItemText(otherId), flAllowed) : SAltitudeEntry();
    if (other.status == SAltitudeEntry::taken) {
        const SAltitudeEntry& a1 = first ? entry : other;
        const SAltitudeEntry& a2 = first ? other : entry;
        switch (CheckAltitudeOrder(a1.value, a1.inFeet, a2.value, a2.inFeet)) {
            // Both texts, values and units change places. The values come from the parsed entries,
            // so overwriting m_leg loses nothing, and the flags are rebuilt with each altitude's
            // own bit.
            case EAltitudeOrder::exchange:
                SetDlgItemText(IDC_ALT1, a2.shownText);
                SetDlgItemText(IDC_ALT2, a1.shownText);
                m_leg.altitude1 = a2.value;
                m_leg.altitude1InFeet = a2.inFeet ? 0x80 : 0;
                m_leg.altitude2 = a1.value;
                m_leg.altitude2InFeet = a1.inFeet ? 0x40 : 0;
                return;
            case EAltitudeOrder::equal:
                Refuse(id, EqualAltitudeMessage(first), kInvalidEntry, true, true);
                return;
            case EAltitudeOrder::ok:
                break;
        }
    }
    value = entry.value;
    unit = entry.inFeet ? feetFlag : 0;
}

// Accepts 0 to 360 and refuses, say, 361 with a message. Empty text passes and leaves typed as it
// was, so a caller that stores the number must test for empty text first, as OnCourseEntry does.
bool CLegInputDlg::CourseEntryInRange(int id, double& typed)
{
    const std::string text = GetDlgItemText(id);
    if (text.empty())
        return true;
    CDoubleFilter range;
    range.m_dMin = 0;
    range.m_dMax = 360;
    if (range.IsComplete(text, typed))
        return true;
    Refuse(id, range.RangeText(), kInvalidEntry, true, false);
    return false;
}

// Stores a valid course or radial in radians. Empty or refused text leaves the old value in the
// leg.
void CLegInputDlg::OnCourseEntry(int id)
{
    double typed = 0.0;
    if (GetDlgItemText(id).empty() || !CourseEntryInRange(id, typed))
        return;
    const double degrees = NormaliseCourseDegrees(typed);
    (id == IDC_COURSE ? m_leg.course : m_leg.radial) = degrees * kRadPerDeg;
    // The typed number is taken in the mode the dialog displays. One flag serves both course and
    // radial, so it applies to the two of them together.
    m_leg.trueCourse = m_bMagnetic ? 0 : 0x40;
    if (degrees != typed)
        SetDlgItemText(id, FormatString("%.2f", degrees));
}

// Returns a pointer into m_leg, so writing through it changes the leg. Ids other than the three
// fix entries give null, which the lookups take as nothing to do.
CVkrDatabaseKey* CLegInputDlg::EntryKey(int id)
{
    switch (id) {
        case IDC_FIX:
            return &m_leg.fixKey;
        case IDC_NAVAID:
            return &m_leg.navaidKey;
        case IDC_ARC:
            return &m_leg.arcCenterKey;
        default:
            return nullptr;
    }
}

// Measures from the fix to the arc center and changes the leg as well as returning the result.
// Both keys should be set before the call.
double CLegInputDlg::ComputeArcRadius()
{
    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0, course = 0.0, distance = 0.0;
    if (m_pDoc) {
        m_pDoc->Points().GetPosition(m_leg.fixKey, lat1, lon1);
        m_pDoc->Points().GetPosition(m_leg.arcCenterKey, lat2, lon2);
    }
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    // Metres to nautical miles: 3704 gives 2.0. The radius is kept in m_leg.radial, not in
    // m_leg.distance.
    m_leg.radial = distance / 1852.0;
    return m_leg.radial;
}

void CLegInputDlg::ShowArcRadius()
{
    if (m_leg.arcCenterKey.IsNull(0)) {
        SetDlgItemText(IDC_ARC, "");
        SetDlgItemText(IDC_DIST, "");
        return;
    }
    SetDlgItemText(IDC_DIST, FormatString("%.2f", ComputeArcRadius()));
}

// Turns the typed ident into a key. Matches are offered in a list; with no match a navaid is
// refused, while other entries offer to create a waypoint.
void CLegInputDlg::LookUp(int id)
{
    CVkrDatabaseKey* key = EntryKey(id);
    if (!key || !m_pDoc)
        return;
    // Cleared before the search, so an abandoned lookup can't leave the key of the earlier ident
    // behind; OnOkButton then stops on the null key.
    key->SetNull();
    const std::string text = UpperText(GetDlgItemText(id).substr(0, 9));
    const bool arcRadius = id == IDC_ARC || (id == IDC_FIX && m_leg.legType == L::RF);
    if (text.empty()) {
        if (id == IDC_ARC)
            SetDlgItemText(IDC_DIST, "");
        return;
    }
    CStringArray texts;
    CKeyList keys;
    m_pDoc->ListMatchingKeys(text, kSearchMask, texts, keys);
    if (keys.GetSize() > 0) {
        // Sorts keys and texts together, nearest to the airport first. The details are collected
        // after this, so row i means the same record in all three lists.
        if (!m_airportKey.IsNull(0))
            SortKeysByDistance(m_pDoc->Points(), m_airportKey, keys, texts);
        CStringArray details;
        for (int i = 0; i < keys.GetSize(); ++i) {
            const CBaseDBRec* rec = m_pDoc->GetRecord(*keys.GetAt(i));
            details.push_back(rec ? rec->GetInfo(*keys.GetAt(i)) : std::string());
        }
        const int choice =
            m_pDoc->ChooseFromList(FormatString("Results %3d found", keys.GetSize()), texts, details);
        // A choice outside the list counts as giving up: the entry is emptied and gets the focus
        // back, and for the arc center the radius goes too.
        if (choice < 0 || choice >= keys.GetSize()) {
            SelectAllText(id);
            SetDlgItemText(id, "");
            FocusItem(id);
            if (id == IDC_ARC)
                SetDlgItemText(IDC_DIST, "");
            return;
        }
        *key = *keys.GetAt(choice);
    } else if (id == IDC_NAVAID) {
        MdnMessageBox("ID not found.");
        SetDlgItemText(id, "");
        FocusItem(id);
        return;
    } else {
        std::string newId = text;
        CVkrDatabaseKey newKey;
        if (MdnMessageBox("The waypoint was not found. Would you like to create a waypoint?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES ||
            !m_pDoc->CreateWaypoint(newId, newKey)) {
            SetDlgItemText(id, "");
            FocusItem(id);
            if (id == IDC_ARC)
                SetDlgItemText(IDC_DIST, "");
            return;
        }
        // The new record moved the later pilot records up: the leg's other keys follow.
        ShiftLegKeys(m_leg, newKey);
        // Remembers which records this dialog added to the database.
        m_createdKeys.Add(newKey);
        texts.clear();
        keys.RemoveAll();
        // Searches again under the ident CreateWaypoint left in newId, which may differ from the
        // typed one. If that finds nothing, the key from the creation is used.
        m_pDoc->ListMatchingKeys(newId, kSearchMask, texts, keys);
        *key = keys.GetSize() > 0 ? *keys.GetAt(0) : newKey;
        SetDlgItemText(id, newId);
    }
    // An RF radius depends on both the fix and the arc center, so a change to either one
    // recomputes it once the center is known.
    if (arcRadius && !m_leg.arcCenterKey.IsNull(0))
        ShowArcRadius();
}

// Fills an entry from lists of points around the airport, as the alternative to typing an ident.
// The key is null while the chooser is open and is set again by a valid pick.
void CLegInputDlg::ChooseFromNearby(int id)
{
    CVkrDatabaseKey* key = EntryKey(id);
    if (!key || !m_pDoc)
        return;
    const std::uint32_t mask = id == IDC_ARC ? kArcListMask : kFixListMask;
    std::vector<const SPointList*> sources;
    std::vector<std::string> names;
    std::vector<int> used;
    std::string title;
    const CBaseDBRec* airport = m_pDoc->GetRecord(m_airportKey);
    if (airport)
        title = airport->GetID();
    for (int s = 0; s < 5; ++s) {
        // Skips a source that shares no bit with the entry's mask.
        if (!(kNearbyMasks[s] & mask))
            continue;
        // Lists are kept in m_sources and built when first needed, so opening the chooser again
        // can reuse them. Source 4 is built from the runways of the airport's ident, the others
        // from the airport key and a mask.
        if (!m_sources[s].built && airport && m_pDoc->GetSet()) {
            if (s == 4)
                BuildRunwayList(*m_pDoc->GetSet(), title, m_sources[s]);
            else
                BuildNearbyList(*m_pDoc->GetSet(), m_airportKey, kNearbyMasks[s], m_sources[s]);
        }
        sources.push_back(&m_sources[s]);
        names.emplace_back(kNearbySourceNames[s]);
        // Maps the chooser's index back to m_sources: if source 0 was skipped, a choice of 0 means
        // used[0] = 1.
        used.push_back(s);
    }
    int source = -1, row = -1;
    key->SetNull();
    if (!m_pDoc->ChooseNearby(title, sources, names, source, row) || source < 0 ||
        source >= static_cast<int>(used.size()))
        return;
    const SPointList& list = m_sources[used[static_cast<std::size_t>(source)]];
    if (row < 0 || row >= static_cast<int>(list.keys.size()))
        return;
    *key = list.keys[static_cast<std::size_t>(row)];
    SetDlgItemText(id, list.names[static_cast<std::size_t>(row)]);
    if ((id == IDC_ARC || (id == IDC_FIX && m_leg.legType == L::RF)) && !m_leg.arcCenterKey.IsNull(0))
        ShowArcRadius();
}

// Checks and stores an entry when the focus leaves it; OnOkButton calls it too, for entries not
// yet taken. Apart from the hold length, an unmodified entry is left alone, so tabbing through
// neither repeats a search nor rounds a stored value to its shown digits.
void CLegInputDlg::OnKillFocus(int id)
{
    const bool modified = IsModified(id);
    if (id == IDC_HOLD) {  // taken at every leaving
        // The limit depends on the unit, which can change without the text being touched, so this
        // check ignores the modified flag.
        const SNumberEntry r = CheckHoldLength(m_leg.holdLengthUnit, GetDlgItemText(id));
        if (r.status == SNumberEntry::refused)
            Refuse(id, r.refusal.message, r.refusal.caption, true, false);
        else
            m_leg.holdLength = r.value;
        return;
    }
    if (!modified)
        return;
    // Cleared before the handlers run, since OnAltitudeEntry sets it again to report a refusal.
    SetModified(id, false);
    switch (id) {
        case IDC_FIX:
        case IDC_NAVAID:
        case IDC_ARC:
            LookUp(id);
            break;
        case IDC_ALT1:
        case IDC_ALT2:
            OnAltitudeEntry(id);
            break;
        case IDC_COURSE:
        case IDC_RADIAL:
            OnCourseEntry(id);
            break;
        case IDC_DIST: {
            // Distance is stored only when taken, so any other result keeps the old value. RNP and
            // speed below store the result's value whenever it is not refused.
            const SNumberEntry r = CheckLegDistance(m_leg.legType, GetDlgItemText(id));
            if (r.status == SNumberEntry::refused)
                Refuse(id, r.refusal.message, r.refusal.caption, r.refusal.warning, false);
            else if (r.status == SNumberEntry::taken)
                m_leg.distance = r.value;
            break;
        }
        case IDC_RNP: {
            const SNumberEntry r = CheckRnp(GetDlgItemText(id));
            if (r.status == SNumberEntry::refused)
                Refuse(id, r.refusal.message, r.refusal.caption, r.refusal.warning, false);
            else
                m_leg.rnp = r.value;
            break;
        }
        case IDC_SPEED: {
            const SNumberEntry r = CheckSpeed(GetDlgItemText(id));
            if (r.status == SNumberEntry::refused)
                Refuse(id, r.refusal.message, r.refusal.caption, r.refusal.warning, false);
            else
                m_leg.speed = static_cast<int>(r.value);
            break;
        }
        default:
            break;
    }
}

// Runs in stages: range checks, then storing what was typed, then the tests for missing keys,
// altitudes and turn. The first failure puts up its message or a beep and returns false with the
// dialog still open. The order matters, because the later tests read m_leg and need the stored
// values.
bool CLegInputDlg::OnOkButton()
{
    for (int id : {IDC_COURSE, IDC_RADIAL}) {
        double typed = 0.0;
        if (IsItemVisible(id) && IsItemEnabled(id) && !CourseEntryInRange(id, typed))
            return false;
    }
    // A refused entry left the leg's old value: refuse it again here.
    const int legType = m_leg.legType;
    // Pairs each entry with its check. The distance check also needs the leg type, so a lambda
    // adds it to give all three the same signature.
    const std::pair<int, std::function<SNumberEntry(const std::string&)>> checked[] = {
        {IDC_SPEED, &CheckSpeed}, {IDC_RNP, &CheckRnp}, {IDC_DIST, [legType](const std::string& text) {
                                                             return CheckLegDistance(legType, text);
                                                         }}};
    for (const auto& [id, check] : checked) {
        if (!IsItemVisible(id) || !IsItemEnabled(id))
            continue;
        const SNumberEntry r = check(GetDlgItemText(id));
        if (r.status == SNumberEntry::refused) {
            Refuse(id, r.refusal.message, r.refusal.caption, r.refusal.warning, false);
            return false;
        }
    }
    for (int id : {IDC_ALT1, IDC_ALT2}) {
        if (!IsItemVisible(id) || !IsItemEnabled(id) || !IsModified(id))
            continue;
        // OnKillFocus returns nothing, so the modified flag carries the outcome: still set
        // afterwards means the altitude was refused.
        OnKillFocus(id);
        if (IsModified(id))
            return false;
    }
    if (IsItemVisible(IDC_HOLD) && IsItemEnabled(IDC_HOLD)) {
        const SNumberEntry r = CheckHoldLength(m_leg.holdLengthUnit, GetDlgItemText(IDC_HOLD));
        if (r.status == SNumberEntry::refused) {
            Refuse(IDC_HOLD, r.refusal.message, r.refusal.caption, true, false);
            return false;
        }
    }
    // Numbers typed and not yet taken (OK pressed without leaving the entry) are
    // taken now that they passed.
    for (int id : {IDC_COURSE, IDC_RADIAL, IDC_DIST, IDC_RNP, IDC_SPEED, IDC_HOLD})
        if (IsItemVisible(id) && IsItemEnabled(id) && (IsModified(id) || id == IDC_HOLD))
            OnKillFocus(id);
    // Tests keys, not text: an ident on the screen without a resolved key is not enough. EntryKey
    // is never null for these three ids.
    for (int id : {IDC_NAVAID, IDC_FIX, IDC_ARC}) {
        if (IsItemVisible(id) && IsItemEnabled(id) && EntryKey(id)->IsNull(0)) {
            QApplication::beep();
            SelectAllText(id);
            FocusItem(id);
            return false;
        }
    }
    // The second entry is visible for "Between", which needs both values. It is tested first, so
    // with both missing the focus goes there.
    if (IsItemVisible(IDC_ALT2) && IsItemEnabled(IDC_ALT2)) {
        for (int id : {IDC_ALT2, IDC_ALT1}) {
            if ((id == IDC_ALT2 ? m_leg.altitude2 : m_leg.altitude1) == kNone) {
                MdnMessageBox("Please enter an altitude or choose a different constraint.",
                              MB_OK | MB_ICONWARNING, 0, "Invalid Altitude");
                FocusItem(id);
                return false;
            }
        }
    }
    // 8 is left and 16 is right; any other value means no turn has been chosen.
    if (LegNeedsTurnDirection(m_leg.legType) && m_leg.turnDirection != 8 && m_leg.turnDirection != 16) {
        QApplication::beep();
        MdnMessageBox("Please select a Turn Direction.");
        return false;
    }
    EndDialog(IDOK);
    return true;
}

// Handles list changes and clicks and writes the result straight into m_leg. Whatever has no case
// here, the Cancel button included, goes on to the base.
bool CLegInputDlg::OnCommand(int id, int code)
{
    if (code == CBN_SELCHANGE) {
        switch (id) {
            case IDC_ALT_CONSTRAINT:
                OnConstraintChange();
                return true;
            case IDC_HOLD_UNIT:
                // Position 1 is "minutes", from the order in which OnInitDialog adds the items.
                // The number stays as typed, with no conversion, so one that was fine in nm may be
                // too large now and is refused at once.
                m_leg.holdLengthUnit = GetCurSel(IDC_HOLD_UNIT) == 1 ? L::kHoldMinutes : 0;
                if (m_leg.holdLengthUnit == L::kHoldMinutes &&
                    StrToDouble(GetDlgItemText(IDC_HOLD).c_str()) > kMaxHoldMinutes)
                    Refuse(IDC_HOLD, "Hold Time must be within 0.0 - 99.9 minutes", kInvalidEntry, true,
                           false);
                return true;
            case IDC_SPEED_CONSTRAINT: {
                // Indexed by list position, so 2 gives 0x20. Position 0 is handled separately: it
                // also stores 0x60, the code of "At", and it is speedPresent = 0 that marks the
                // leg as having no speed.
                static const std::uint8_t kKinds[] = {0x60, 0x60, 0x20, 0x40};
                const int pos = GetCurSel(IDC_SPEED_CONSTRAINT);
                if (pos <= 0) {
                    ShowItem(IDC_SPEED, false);
                    SetDlgItemText(IDC_SPEED, "");
                    m_leg.speed = 0;
                    m_leg.speedConstraint = 0x60;
                    m_leg.speedPresent = 0;
                } else if (pos < 4) {
                    ShowItem(IDC_SPEED, true);
                    m_leg.speedConstraint = kKinds[pos];
                    m_leg.speedPresent = 0x80;
                }
                return true;
            }
            default:
                break;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_OK:
                // The result is not needed: a refused OK has already told the user, and the click
                // counts as handled either way.
                OnOkButton();
                return true;
            case IDC_LEFT:
                m_leg.turnDirection = 8;
                return true;
            case IDC_RIGHT:
                m_leg.turnDirection = 16;
                return true;
            case IDC_NONE:
                m_leg.turnDirection = 0;
                return true;
            case IDC_OVERFLY:
                m_leg.overfly = IsDlgButtonChecked(IDC_OVERFLY) ? 1 : 0;
                return true;
            case IDC_FIX_LIST:
                ChooseFromNearby(IDC_FIX);
                return true;
            case IDC_NAVAID_LIST:
                ChooseFromNearby(IDC_NAVAID);
                return true;
            case IDC_ARC_LIST:
                ChooseFromNearby(IDC_ARC);
                return true;
            default:
                break;
        }
    }
    return CProcDialog::OnCommand(id, code);
}
