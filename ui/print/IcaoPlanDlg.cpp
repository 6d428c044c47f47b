/*
 * Lays out and runs a dialog for the ICAO form, including its supplementary part with toggle
 * buttons. OnInitDialog fills it in layers: fixed defaults first, then the values of the selected
 * aircraft, then what the plan data know where the aircraft has nothing of its own. List fields
 * show texts such as "N - KNOTS" while stored values may be just the letter, and two helpers
 * translate between them. OnOK checks the number boxes, gathers the texts, updates the pilot and
 * aircraft stores and has the plan filled from the same texts.
 */
#include "ui/print/IcaoPlanDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <cctype>

#include "flightplan/PilotInfo.h"
#include "flightplan/PlanDetails.h"
#include "flightplan/PlaneInfo.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "settings/FlightPlanInfo.h"
#include "ui/print/DialogFields.h"

namespace {
using D = CIcaoPlanDlg;

// Aircraft, speed unit, level kind and pilot are editable lists and take free text; flight rules,
// type of flight and wake category offer only their entries. The sixteen buttons with plain
// numbers are the flags of kFlagButtons, made into toggles by OnInitDialog. The eight edits with
// CtlNumber match the entries of kNumberBoxes.
const CDialogTemplate kTemplate{
    D::IDD,
    "ICAO Flight Plan Data",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    420,
    362,
    {
        {ControlKind::LText, -1, "7. Aircraft Identification", 22, 4, 83, 8},
        {ControlKind::ComboBox, D::IDC_AIRCRAFT, "", 22, 14, 57, 44, CtlEditable},
        {ControlKind::LText, -1, "8. Flight Rules", 106, 4, 80, 8},
        {ControlKind::ComboBox, D::IDC_RULES, "", 106, 14, 103, 58},
        {ControlKind::LText, -1, "Type of Flight", 211, 4, 80, 8},
        {ControlKind::ComboBox, D::IDC_FLIGHT_TYPE, "", 211, 14, 125, 67},
        {ControlKind::LText, -1, "9. Number", 22, 31, 37, 8},
        {ControlKind::Edit, D::IDC_NUMBER, "", 22, 41, 23, 12, CtlNumber},
        {ControlKind::LText, -1, "Type of aircraft", 61, 31, 52, 8},
        {ControlKind::Edit, D::IDC_TYPE, "", 61, 41, 41, 12},
        {ControlKind::LText, -1, "Wake Turbulence Cat:", 118, 31, 75, 8},
        {ControlKind::ComboBox, D::IDC_WAKE, "", 113, 41, 60, 50},
        {ControlKind::LText, -1, "10. Equipment", 201, 31, 50, 8},
        {ControlKind::Edit, D::IDC_EQUIPMENT, "", 201, 41, 47, 12},
        {ControlKind::LText, -1, "/", 252, 43, 5, 8},
        {ControlKind::Edit, D::IDC_EQUIPMENT2, "", 259, 41, 20, 12},
        {ControlKind::LText, -1, "13. Departure Aerodrome", 284, 31, 88, 8},
        {ControlKind::Edit, D::IDC_FROM, "", 284, 41, 40, 12},
        {ControlKind::LText, -1, "Time (UTC)", 374, 31, 40, 8},
        {ControlKind::Edit, D::IDC_TIME, "", 374, 41, 40, 12},
        {ControlKind::LText, -1, "15. Cruising Speed", 22, 60, 70, 8},
        {ControlKind::Edit, D::IDC_TAS, "", 22, 70, 42, 12, CtlNumber},
        {ControlKind::ComboBox, D::IDC_SPEED_UNIT, "", 68, 70, 75, 39, CtlEditable},
        {ControlKind::LText, -1, "Level", 147, 60, 30, 8},
        {ControlKind::Edit, D::IDC_LEVEL, "", 147, 70, 32, 12},
        {ControlKind::ComboBox, D::IDC_LEVEL_KIND, "", 185, 70, 91, 56, CtlEditable},
        {ControlKind::LText, -1, "Route", 22, 86, 40, 8},
        {ControlKind::Edit, D::IDC_ROUTE, "", 22, 96, 384, 27, CtlMultiline},
        {ControlKind::LText, -1, "16. Destination Aerodrome", 22, 132, 94, 8},
        {ControlKind::Edit, D::IDC_TO, "", 22, 142, 42, 13},
        {ControlKind::LText, -1, "Total EET \nHr.       Min.", 118, 124, 60, 16},
        {ControlKind::Edit, D::IDC_ENROUTE_HRS, "", 118, 142, 16, 13, CtlNumber},
        {ControlKind::Edit, D::IDC_ENROUTE_MINS, "", 141, 142, 16, 13, CtlNumber},
        {ControlKind::LText, -1, "ALTN Aerodrome", 183, 132, 60, 8},
        {ControlKind::Edit, D::IDC_ALTERNATE, "", 183, 142, 44, 13},
        {ControlKind::LText, -1, "2nd ALTN Aerodrome", 260, 132, 74, 8},
        {ControlKind::Edit, D::IDC_ALTERNATE2, "", 260, 142, 46, 13},
        {ControlKind::LText, -1, "18. Other Information", 22, 159, 80, 8},
        {ControlKind::Edit, D::IDC_OTHER, "", 22, 169, 359, 12},
        {ControlKind::LText, -1,
         "--------------------------  SUPPLEMENTARY INFORMATION(not to be transmitted in FPL Messages)  "
         "-----------------------------",
         10, 185, 400, 8},
        {ControlKind::LText, -1, "19.", 10, 216, 12, 8},
        {ControlKind::LText, -1, "Endurance \n     Hr.        Min.", 37, 196, 60, 16},
        {ControlKind::LText, -1, "E /", 24, 216, 12, 8},
        {ControlKind::Edit, D::IDC_FUEL_HRS, "", 37, 214, 20, 12, CtlNumber},
        {ControlKind::Edit, D::IDC_FUEL_MINS, "", 62, 214, 20, 12, CtlNumber},
        {ControlKind::LText, -1, "Persons On Board", 145, 204, 64, 8},
        {ControlKind::LText, -1, "---> P /", 112, 216, 30, 8},
        {ControlKind::Edit, D::IDC_ABOARD, "", 145, 214, 32, 12},
        {ControlKind::LText, -1, "Emergency Radio", 278, 196, 80, 8},
        {ControlKind::LText, -1, "UHF", 278, 205, 20, 8},
        {ControlKind::LText, -1, "VHF", 305, 205, 20, 8},
        {ControlKind::LText, -1, "ELBA", 332, 205, 20, 8},
        {ControlKind::PushButton, 1411, "U", 278, 214, 20, 14},
        {ControlKind::PushButton, 1412, "V", 305, 214, 20, 14},
        {ControlKind::PushButton, 1413, "E", 332, 214, 20, 14},
        {ControlKind::LText, -1, "Survival Equipment", 33, 232, 80, 8},
        {ControlKind::LText, -1, "Polar", 63, 241, 29, 8},
        {ControlKind::LText, -1, "Desert", 93, 241, 29, 8},
        {ControlKind::LText, -1, "Maritime", 123, 241, 31, 8},
        {ControlKind::LText, -1, "Jungle", 157, 241, 31, 8},
        {ControlKind::PushButton, 1415, "S", 33, 250, 20, 14},
        {ControlKind::PushButton, 1416, "P", 63, 250, 20, 14},
        {ControlKind::PushButton, 1417, "D", 95, 250, 20, 14},
        {ControlKind::PushButton, 1420, "M", 127, 250, 20, 14},
        {ControlKind::PushButton, 1421, "J", 159, 250, 20, 14},
        {ControlKind::LText, -1, "Jackets", 225, 232, 60, 8},
        {ControlKind::LText, -1, "Light", 252, 241, 25, 8},
        {ControlKind::LText, -1, "Fluores", 279, 241, 25, 8},
        {ControlKind::LText, -1, "UHF", 306, 241, 25, 8},
        {ControlKind::LText, -1, "VHF", 333, 241, 25, 8},
        {ControlKind::PushButton, 1414, "J", 225, 250, 20, 14},
        {ControlKind::PushButton, 1418, "L", 252, 250, 20, 14},
        {ControlKind::PushButton, 1422, "F", 279, 250, 20, 14},
        {ControlKind::PushButton, 1423, "U", 306, 250, 20, 14},
        {ControlKind::PushButton, 1419, "V", 333, 250, 20, 14},
        {ControlKind::LText, -1, "Dinghies", 31, 276, 40, 8},
        {ControlKind::PushButton, 1425, "D", 31, 286, 20, 14},
        {ControlKind::LText, -1, "Number", 73, 276, 30, 8},
        {ControlKind::Edit, D::IDC_DINGHY_NUM, "", 73, 286, 25, 12, CtlNumber},
        {ControlKind::LText, -1, "Capacity", 116, 276, 30, 8},
        {ControlKind::Edit, D::IDC_DINGHY_CAPACITY, "", 116, 286, 29, 13, CtlNumber},
        {ControlKind::LText, -1, "Cover", 168, 276, 30, 8},
        {ControlKind::PushButton, 1424, "C", 168, 287, 20, 14},
        {ControlKind::LText, -1, "Colour", 205, 276, 30, 8},
        {ControlKind::Edit, D::IDC_DINGHY_COLOUR, "", 205, 286, 141, 13},
        {ControlKind::LText, -1, "Aircraft Colour and Markings", 25, 305, 120, 8},
        {ControlKind::LText, -1, "A /", 10, 317, 14, 8},
        {ControlKind::Edit, D::IDC_COLOUR, "", 25, 315, 154, 13},
        {ControlKind::LText, -1, "Remarks", 225, 305, 40, 8},
        {ControlKind::PushButton, 1430, "N", 205, 315, 18, 14},
        {ControlKind::Edit, D::IDC_REMARKS, "", 225, 315, 187, 13},
        {ControlKind::LText, -1, "Pilot-In-Command", 26, 332, 80, 8},
        {ControlKind::LText, -1, "C /", 10, 344, 14, 8},
        {ControlKind::ComboBox, D::IDC_PILOT, "", 26, 342, 95, 71, CtlEditable},
        {ControlKind::DefPushButton, IDOK, "OK", 255, 342, 44, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 308, 342, 44, 14},
        {ControlKind::PushButton, D::IDC_HELP, "&Help", 360, 342, 44, 14, CtlHidden},
    },
};
// Has to stay below kTemplate, which it is constructed from during static initialization.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Field limits (the number boxes have none: see kNumberBoxes).
const std::pair<int, int> kLimits[] = {
    {D::IDC_AIRCRAFT, 20},      {D::IDC_NUMBER, 0},     {D::IDC_TYPE, 4},
    {D::IDC_WAKE, 20},          {D::IDC_EQUIPMENT, 8},  {D::IDC_EQUIPMENT2, 1},
    {D::IDC_FROM, 50},          {D::IDC_TIME, 50},      {D::IDC_TAS, 0},
    {D::IDC_SPEED_UNIT, 20},    {D::IDC_LEVEL, 5},      {D::IDC_LEVEL_KIND, 20},
    {D::IDC_ROUTE, 250},        {D::IDC_TO, 50},        {D::IDC_ENROUTE_HRS, 0},
    {D::IDC_ENROUTE_MINS, 0},   {D::IDC_ALTERNATE, 10}, {D::IDC_ALTERNATE2, 10},
    {D::IDC_OTHER, 200},        {D::IDC_FUEL_HRS, 0},   {D::IDC_FUEL_MINS, 0},
    {D::IDC_ABOARD, 3},         {D::IDC_DINGHY_NUM, 0}, {D::IDC_DINGHY_CAPACITY, 0},
    {D::IDC_DINGHY_COLOUR, 12}, {D::IDC_COLOUR, 50},    {D::IDC_REMARKS, 50},
    {D::IDC_PILOT, 30},
};
// The form's number boxes: the digits each holds, minutes 0 to 59 (stored
// ones checked too). Persons on board is none: the form takes "TBN" there.
const CNumberBox kNumberBoxes[] = {
    {D::IDC_NUMBER, 99, "Number of aircraft"},   {D::IDC_TAS, 9999, "Cruising Speed"},
    {D::IDC_ENROUTE_HRS, 99, "Total EET hours"}, {D::IDC_ENROUTE_MINS, 59, "Total EET minutes", true},
    {D::IDC_FUEL_HRS, 99, "Endurance hours"},    {D::IDC_FUEL_MINS, 59, "Endurance minutes", true},
    {D::IDC_DINGHY_NUM, 99, "Dinghies Number"},  {D::IDC_DINGHY_CAPACITY, 999, "Dinghies Capacity"},
};

// Plan members exchanged as plain text in both directions: ShowPlanFields on opening,
// ReadPlanFields on OK. The other form fields reach the plan through CIcaoFieldTexts, m_extra or
// the pilot name.
const std::pair<int, std::string CFlightPlanInfoFields::*> kBound[] = {
    {D::IDC_FROM, &CFlightPlanInfoFields::m_strDeparturePoint},
    {D::IDC_TIME, &CFlightPlanInfoFields::m_strDepartureTime},
    {D::IDC_ROUTE, &CFlightPlanInfoFields::m_strRoute},
    {D::IDC_TO, &CFlightPlanInfoFields::m_strDestination},
    {D::IDC_ENROUTE_HRS, &CFlightPlanInfoFields::m_strEnrouteHours},
    {D::IDC_ENROUTE_MINS, &CFlightPlanInfoFields::m_strEnrouteMins},
    {D::IDC_ALTERNATE, &CFlightPlanInfoFields::m_strAltDestination},
    {D::IDC_ALTERNATE2, &CFlightPlanInfoFields::m_strAlt2Destination},
    {D::IDC_ABOARD, &CFlightPlanInfoFields::m_strPassengers},
};

// The aircraft values shown in edit fields, and those in list fields.
const std::pair<int, int> kPlaneEdits[] = {
    {D::IDC_TYPE, CPlaneInfo::kTypeAircraft},     {D::IDC_EQUIPMENT, CPlaneInfo::kEquipment},
    {D::IDC_EQUIPMENT2, CPlaneInfo::kEquipment2}, {D::IDC_TAS, CPlaneInfo::kTas},
    {D::IDC_LEVEL, CPlaneInfo::kAltitude},        {D::IDC_OTHER, CPlaneInfo::kOther},
    {D::IDC_COLOUR, CPlaneInfo::kColor},          {D::IDC_REMARKS, CPlaneInfo::kRemarks},
    {D::IDC_FUEL_HRS, CPlaneInfo::kFuelHrs},      {D::IDC_FUEL_MINS, CPlaneInfo::kFuelMins},
};
// Apart from kPlaneEdits because showing these needs a search in the list's entries, and because
// ShowAircraft may leave them alone when the aircraft has no value.
const std::pair<int, int> kPlaneLists[] = {
    {D::IDC_FLIGHT_TYPE, CPlaneInfo::kTypeFlight},
    {D::IDC_WAKE, CPlaneInfo::kWake},
    {D::IDC_SPEED_UNIT, CPlaneInfo::kSpeedInd},
    {D::IDC_LEVEL_KIND, CPlaneInfo::kLevelInd},
};

// Shows a stored list value: the entry with that text or, for a value
// kept as its code ("L"), the entry of that code; any other text as it is.
void ShowListValue(CDialog& dlg, int id, const std::string& value)
{
    // An empty value, or an id that is no combo box, goes straight to SetDlgItemText; there is
    // nothing to search for.
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    if (!combo || value.empty()) {
        dlg.SetDlgItemText(id, value);
        return;
    }
    // The entries are stored in capitals by Upper, and the startsWith test below tells capitals
    // from small letters, so the value is raised first.
    const QString text = FromUtf8(UpperText(value));
    // Tries the whole text first, and findText gives -1 when no entry matches. The loop then runs
    // only for a single letter: "N" equals no speed unit but begins "N - KNOTS", which gives index
    // 1. Level kinds have no " - " after their first letter, so a lone letter finds none of them
    // here; SelectCode does.
    int found = combo->findText(text, Qt::MatchFixedString);
    for (int i = 0; found < 0 && i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(text.left(1) + QStringLiteral(" - ")) && text.size() == 1)
            found = i;
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        dlg.SetDlgItemText(id, value);
}

// Selects the first entry of a list that starts with the code letter.
void SelectCode(CDialog& dlg, int id, char code)
{
    // Compares the first letter alone, so it also works for lists without the " - " form: 'F'
    // selects "FLIGHT LEVEL" and 'A' selects "ALTITUDE IN FEET". This relies on the first letters
    // within a list being different. Without a match the selection stays.
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    if (!combo)
        return;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    const QChar letter = QChar::fromLatin1(static_cast<char>(std::toupper(static_cast<unsigned char>(code))));
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(letter)) {
            combo->setCurrentIndex(i);
            return;
        }
}

// Puts list entries in capitals. ShowListValue and SelectCode both compare with capital letters,
// so entries added without this could be missed.
std::vector<std::string> Upper(std::initializer_list<const char*> texts)
{
    std::vector<std::string> out;
    for (const char* t : texts)
        out.push_back(UpperText(t));
    return out;
}
}  // namespace

// Position f belongs to m_extra.m_anFlags[f], both on opening and on OK. The ids are in the order
// of the template, not ascending: 1414 comes at position 8, after 1421. Moving an entry would tie
// stored flags to other buttons.
const int CIcaoPlanDlg::kFlagButtons[CFlightPlanExtraInfo::kFlagCount] = {
    1411, 1412, 1413, 1415, 1416, 1417, 1420, 1421, 1414, 1418, 1422, 1423, 1419, 1425, 1424, 1430};

// The plan is kept by reference and changed in OnOK, so it has to outlive the dialog. The
// supplementary data are worked on through m_extra and assigned back to the plan there.
CIcaoPlanDlg::CIcaoPlanDlg(CFlightPlanInfo& plan, QWidget* parent)
    : CPlanDetailsDlg(IDD, parent), m_plan(plan), m_extra(plan.m_ExtraInfo)
{
}

// With all false, a list field whose stored value is empty keeps what it shows; OnInitDialog uses
// this to preserve its defaults. With all true, an empty value is shown as well, so that a newly
// picked aircraft does not inherit the entries of the one before. The slot has to be 0 or more.
void CIcaoPlanDlg::ShowAircraft(int slot, bool all)
{
    SetDlgItemText(IDC_AIRCRAFT, m_planes.GetName(slot));
    // Comes before the type fallback below, since IDC_TYPE is one of these fields and would
    // otherwise be overwritten again.
    ShowDetailFields(kPlaneEdits, m_planes, slot);
    // An aircraft stored from the FAA form has its type there only.
    if (m_planes.GetValue(CPlaneInfo::kTypeAircraft, slot).empty())
        SetDlgItemText(IDC_TYPE, IcaoAircraftTypeOf(m_planes.GetValue(CPlaneInfo::kMake, slot)));
    for (const auto& [id, key] : kPlaneLists) {
        const std::string& value = m_planes.GetValue(key, slot);
        if (all || !value.empty())
            ShowListValue(*this, id, value);
    }
}

// The order of the layers decides which value wins, as later calls overwrite earlier ones. Lists
// have to be filled before a value is looked up in them, and the aircraft has to be shown before
// the plan's codes are considered.
bool CIcaoPlanDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FitComboHeights(*this);
    LoadDetails();
    AddComboStrings(*this, IDC_RULES,
                    Upper({"I - IFR", "V - VFR", "Y - IFR changing to VFR", "Z - VFR changing to IFR"}));
    // Index 1 is "V - VFR". The lists that are not editable get their default by index, the
    // editable ones below as text.
    SetComboSelection(*this, IDC_RULES, 1);
    AddComboStrings(*this, IDC_FLIGHT_TYPE,
                    Upper({"S - Scheduled Air Service", "N - Non Scheduled Service", "G - General Aviation",
                           "M - Military", "X - Other"}));
    SetComboSelection(*this, IDC_FLIGHT_TYPE, 0);
    AddComboStrings(*this, IDC_WAKE, Upper({"H - Heavy", "M - Medium", "L - Light"}));
    SetComboSelection(*this, IDC_WAKE, 0);
    AddComboStrings(*this, IDC_SPEED_UNIT, Upper({"K - Kilometers", "N - Knots", "M - Mach"}));
    // The text goes through UpperText like the entries, so that it equals one of them.
    SetDlgItemText(IDC_SPEED_UNIT, UpperText("K - Kilometers"));
    AddComboStrings(*this, IDC_LEVEL_KIND,
                    Upper({"Flight Level", "Standard Metric", "Altitude in feet", "Metric"}));
    SetDlgItemText(IDC_LEVEL_KIND, UpperText("Flight Level"));
    // The number of aircraft is neither in kBound nor in kPlaneEdits, so it starts at 1 on each
    // opening.
    SetDlgItemText(IDC_NUMBER, "1");
    LimitFields(kLimits);
    NumberBoxes(kNumberBoxes);
    for (int id : {IDC_DINGHY_NUM, IDC_DINGHY_CAPACITY})
        if (auto* edit = GetDlgItemAs<QLineEdit>(id))
            edit->setAlignment(Qt::AlignRight);

    // Just the name is shown, since this form has no fields for the pilot's address or phone.
    if (const int slot = FillNames(IDC_PILOT, m_pilots); slot >= 0)
        SetDlgItemText(IDC_PILOT, m_pilots.GetName(slot));
    // The aircraft's list values over the defaults above.
    const int plane = FillNames(IDC_AIRCRAFT, m_planes);
    // Passing false keeps the defaults for lists the aircraft has no value for: without a stored
    // wake category, "H - HEAVY" stays for now.
    if (plane >= 0)
        ShowAircraft(plane, false);
    // Where the form's data know better than the defaults: the flight rules
    // chosen, a true airspeed kept in knots.
    if (const char rules = IcaoFlightRulesCode(m_plan))
        ShowListValue(*this, IDC_RULES, std::string(1, rules));
    // The codes confirmed before, where the aircraft has none of its own.
    const auto storedEmpty = [&](int key) { return plane < 0 || m_planes.GetValue(key, plane).empty(); };
    // A null pointer means that the aircraft has its own value, which then stands. With a plan
    // code "M" for the wake category, an aircraft storing "L" keeps "L - LIGHT", while one storing
    // nothing gets "M - MEDIUM". With no aircraft at all, the plan's codes are used for all three
    // lists.
    const std::pair<int, const std::string*> chosen[] = {
        {IDC_FLIGHT_TYPE, storedEmpty(CPlaneInfo::kTypeFlight) ? &m_plan.m_strFlightType : nullptr},
        {IDC_WAKE, storedEmpty(CPlaneInfo::kWake) ? &m_plan.m_strWakeTurbulence : nullptr},
        {IDC_LEVEL_KIND, storedEmpty(CPlaneInfo::kLevelInd) ? &m_plan.m_strLevelPrefix : nullptr},
    };
    // Null has to be tested before the text is looked at, and an empty text has no first letter to
    // pass on; in both cases the list keeps its entry.
    for (const auto& [id, code] : chosen)
        if (code && !code->empty())
            SelectCode(*this, id, (*code)[0]);
    // Without an aircraft: the type confirmed before, else the FAA form's.
    if (plane < 0)
        SetDlgItemText(IDC_TYPE, !m_plan.m_strIcaoAircraftType.empty()
                                     ? m_plan.m_strIcaoAircraftType
                                     : IcaoAircraftTypeOf(m_plan.m_strAircraftType));
    // Reads IDC_TAS, so it has to follow ShowAircraft, which fills that field. A code of 0 leaves
    // the unit shown so far; 'N' is looked up as "N" and selects "N - KNOTS".
    if (plane < 0 || m_planes.GetValue(CPlaneInfo::kSpeedInd, plane).empty())
        if (const char unit = IcaoSpeedUnitCode(m_plan, GetDlgItemText(IDC_TAS)))
            ShowListValue(*this, IDC_SPEED_UNIT, std::string(1, unit));

    // None of these fields is among those ShowAircraft sets, so plan and aircraft values do not
    // overwrite each other here.
    ShowPlanFields(kBound, m_plan);
    for (int f = 0; f < CFlightPlanExtraInfo::kFlagCount; ++f) {
        // Has to precede CheckDlgButton: a Qt push button that is not checkable ignores being
        // checked, and the stored flag would not show.
        MakeToggle(*this, kFlagButtons[f]);
        CheckDlgButton(kFlagButtons[f], m_extra.m_anFlags[f]);
    }
    SetDlgItemText(IDC_DINGHY_NUM, m_extra.m_strDinghyNum);
    SetDlgItemText(IDC_DINGHY_CAPACITY, m_extra.m_strDinghyCapacity);
    SetDlgItemText(IDC_DINGHY_COLOUR, m_extra.m_strDinghyColour);
    CenterWindow();
    return true;
}

bool CIcaoPlanDlg::OnCommand(int id, int code)
{
    // The slot returned is not needed, as no other field of this form depends on the pilot.
    if (code == CBN_SELCHANGE && id == IDC_PILOT) {
        SelectSlot(IDC_PILOT, m_pilots);
        return true;
    }
    if (code == CBN_SELCHANGE && id == IDC_AIRCRAFT) {
        // Passing true also empties the lists the new aircraft has no value for. A negative slot
        // leaves the form unchanged.
        if (const int slot = SelectSlot(IDC_AIRCRAFT, m_planes); slot >= 0)
            ShowAircraft(slot, true);
        return true;
    }
    if (id == IDC_HELP)
        return true;
    return CDialog::OnCommand(id, code);
}

void CIcaoPlanDlg::OnOK()
{
    // An empty endurance box leaves the plan's stored minutes to print. One
    // out of range (stored by an earlier version) is shown there to be
    // refused as the box's own; emptied there by the user, it goes.
    if (auto* mins = GetDlgItemAs<QLineEdit>(IDC_FUEL_MINS);
        mins && mins->text().isEmpty() && !FormNumberFault(m_plan.m_strFuelMins, 59, "").empty()) {
        // Qt marks a line edit as modified when the user edits it and resets the mark when its
        // text is set by code, which tells an emptied box from one that was empty all along.
        // Stored minutes of "75" with an untouched box are put into the box, and the check below
        // refuses them. Once the user has emptied that box, the next OK comes here again and
        // clears the stored value.
        if (mins->isModified())
            m_plan.m_strFuelMins.clear();
        else
            SetDlgItemText(IDC_FUEL_MINS, m_plan.m_strFuelMins);
    }
    // Has to follow the block above, which may just have put a faulty value into the box. On a
    // refusal the dialog stays open and the fields are not read.
    if (!CheckNumberBoxes(kNumberBoxes))
        return;
    ReadPlanFields(kBound, m_plan);
    for (int f = 0; f < CFlightPlanExtraInfo::kFlagCount; ++f)
        m_extra.m_anFlags[f] = IsDlgButtonChecked(kFlagButtons[f]);
    m_extra.m_strDinghyNum = GetDlgItemText(IDC_DINGHY_NUM);
    m_extra.m_strDinghyCapacity = GetDlgItemText(IDC_DINGHY_CAPACITY);
    m_extra.m_strDinghyColour = GetDlgItemText(IDC_DINGHY_COLOUR);
    // Assigned as a whole after flags and dinghy texts are read, so that the plan gets one
    // matching set.
    m_plan.m_ExtraInfo = m_extra;

    // Pilot: a new name is added (its address stays as stored); the typed name prints.
    const std::string pilot = GetDlgItemText(IDC_PILOT);
    // The empty list passes no address or phone along, as this form does not ask for them.
    ApplyTyped(m_pilots, pilot, {}, "Pilots");
    m_plan.m_strPilotName = pilot;

    // Aircraft.
    CIcaoFieldTexts f;
    // The texts are taken as the fields show them, "V - VFR" for instance and not just its letter;
    // ApplyIcaoFields gets them in this form.
    f.aircraftId = GetDlgItemText(IDC_AIRCRAFT);
    f.flightRules = GetDlgItemText(IDC_RULES);
    f.flightType = GetDlgItemText(IDC_FLIGHT_TYPE);
    f.numAircraft = GetDlgItemText(IDC_NUMBER);
    f.aircraftType = GetDlgItemText(IDC_TYPE);
    f.wake = GetDlgItemText(IDC_WAKE);
    f.equipment = GetDlgItemText(IDC_EQUIPMENT);
    f.ssr = GetDlgItemText(IDC_EQUIPMENT2);
    f.speedUnit = GetDlgItemText(IDC_SPEED_UNIT);
    f.tas = GetDlgItemText(IDC_TAS);
    f.levelKind = GetDlgItemText(IDC_LEVEL_KIND);
    f.level = GetDlgItemText(IDC_LEVEL);
    f.other = GetDlgItemText(IDC_OTHER);
    f.fuelHrs = GetDlgItemText(IDC_FUEL_HRS);
    f.fuelMins = GetDlgItemText(IDC_FUEL_MINS);
    f.colour = GetDlgItemText(IDC_COLOUR);
    f.remarks = GetDlgItemText(IDC_REMARKS);
    std::vector<std::pair<int, std::string>> values;
    // Both tables are read into one list, so that a single ApplyTyped call carries edit and list
    // values of the aircraft together.
    ReadDetailFields(kPlaneEdits, values);
    ReadDetailFields(kPlaneLists, values);
    // The result matters in one case: an empty id that removed the stored aircraft also clears the
    // id in the plan. With an empty id and any other result, the plan's id is not touched at this
    // point.
    const CPlanDetails::EResult result = ApplyTyped(m_planes, f.aircraftId, values, "Planes");
    if (f.aircraftId.empty() && result == CPlanDetails::kRemoved)
        m_plan.m_strAircraftId.clear();
    // The second argument tells whether an aircraft was named, so that ApplyIcaoFields can treat a
    // form without one differently.
    ApplyIcaoFields(f, !f.aircraftId.empty(), m_plan);
    // Follows both ApplyTyped calls, so that pilot and aircraft changes are saved together before
    // the dialog ends.
    SaveDetails();
    CDialog::OnOK();
}
