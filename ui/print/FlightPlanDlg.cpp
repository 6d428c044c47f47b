/*
 * Lays out and runs a dialog that completes an FAA form from the plan data it is given, a store of
 * pilots and a store of aircraft. The id tables tie fields to plan members and to store keys, so
 * that showing and reading back walk the same tables. OnInitDialog fills the lists and fields, and
 * OnCommand refills the pilot or aircraft part when another name is picked. OnOK checks the number
 * boxes, copies the fields into the plan and hands the typed names with their values to the
 * stores.
 */
#include "ui/print/FlightPlanDlg.h"

#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "foundation/ErrLog.h"
#include "platform/core/MessageBox.h"
#include "settings/FlightPlanInfo.h"
#include "ui/print/DialogFields.h"

namespace {
using D = CFlightPlanDlg;

// Controls with the id -1 are labels and group boxes that the code does not address. The five
// edits with CtlNumber are the ones listed in kNumberBoxes and given the limit 0 in kLimits, so a
// new number field needs an entry in each place. A doubled ampersand shows as one, while the
// single one in "&Help" marks the access key.
const CDialogTemplate kTemplate{
    D::IDD,
    "FAA Flight Plan Data",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    // Wider than the classic 369 units: the desktop's fonts need the room.
    385,
    235,
    {
        {ControlKind::GroupBox, -1, "Aircraft", 5, 4, 235, 83},
        {ControlKind::CheckBox, D::IDC_VFR, "VFR", 13, 20, 30, 10},
        {ControlKind::CheckBox, D::IDC_IFR, "IFR", 44, 20, 27, 10},
        {ControlKind::CheckBox, D::IDC_DVFR, "DVFR", 72, 20, 35, 10},
        {ControlKind::LText, -1, "Aircraft Id:", 10, 37, 38, 8},
        {ControlKind::ComboBox, D::IDC_AIRCRAFT, "", 49, 35, 57, 105, CtlEditable},
        {ControlKind::LText, -1, "A/C Type", 10, 54, 38, 8},
        {ControlKind::Edit, D::IDC_TYPE, "", 49, 52, 57, 12},
        {ControlKind::LText, -1, "Color:", 10, 71, 38, 8},
        {ControlKind::Edit, D::IDC_COLOR, "", 49, 69, 57, 12},
        {ControlKind::LText, -1, "Fuel On Board:", 110, 21, 62, 8},
        {ControlKind::Edit, D::IDC_FUEL_HRS, "", 174, 19, 16, 12, CtlNumber},
        {ControlKind::LText, -1, ":", 192, 21, 4, 8},
        {ControlKind::Edit, D::IDC_FUEL_MINS, "", 199, 19, 16, 12, CtlNumber},
        {ControlKind::LText, -1, "True Airspeed:", 110, 37, 62, 8},
        {ControlKind::Edit, D::IDC_TAS, "", 174, 35, 38, 12},
        {ControlKind::LText, -1, "(KTS)", 214, 37, 22, 8},
        {ControlKind::LText, -1, "Cruising Altitude:", 110, 54, 62, 8},
        {ControlKind::Edit, D::IDC_ALTITUDE, "", 174, 52, 38, 12},
        {ControlKind::LText, -1, "Home Base:", 110, 70, 62, 8},
        {ControlKind::Edit, D::IDC_HOME_BASE, "", 174, 68, 38, 12},
        {ControlKind::GroupBox, -1, "Route:", 5, 92, 235, 50},
        {ControlKind::Edit, D::IDC_ROUTE, "", 10, 103, 224, 34, CtlMultiline},
        {ControlKind::GroupBox, -1, "Departure:", 5, 145, 109, 83},
        {ControlKind::LText, -1, "From:", 10, 161, 50, 8},
        {ControlKind::Edit, D::IDC_FROM, "", 69, 159, 40, 13},
        {ControlKind::LText, -1, "Time (UTC):", 10, 184, 50, 8},
        {ControlKind::Edit, D::IDC_TIME, "", 69, 182, 40, 13},
        {ControlKind::LText, -1, "Number Aboard:", 10, 207, 57, 8},
        {ControlKind::Edit, D::IDC_ABOARD, "", 69, 205, 40, 13, CtlNumber},
        {ControlKind::GroupBox, -1, "Destination:", 117, 145, 123, 83},
        {ControlKind::LText, -1, "To:", 123, 160, 50, 8},
        {ControlKind::Edit, D::IDC_TO, "", 182, 158, 42, 13},
        {ControlKind::LText, -1, "Alternate Airport(s):", 123, 172, 100, 8},
        {ControlKind::Edit, D::IDC_ALTERNATE, "", 149, 182, 77, 13},
        {ControlKind::LText, -1, "Est. Time Enroute:", 123, 207, 64, 8},
        {ControlKind::Edit, D::IDC_ENROUTE_HRS, "", 188, 205, 16, 12, CtlNumber},
        {ControlKind::LText, -1, ":", 206, 207, 4, 8},
        {ControlKind::Edit, D::IDC_ENROUTE_MINS, "", 212, 205, 16, 12, CtlNumber},
        {ControlKind::GroupBox, -1, "Pilot:", 244, 4, 135, 83},
        {ControlKind::LText, -1, "Name:", 249, 16, 32, 8},
        {ControlKind::ComboBox, D::IDC_PILOT, "", 282, 14, 91, 98, CtlEditable},
        {ControlKind::LText, -1, "Address:", 249, 35, 32, 8},
        {ControlKind::Edit, D::IDC_ADDRESS1, "", 282, 33, 91, 13},
        {ControlKind::Edit, D::IDC_ADDRESS2, "", 282, 49, 91, 13},
        {ControlKind::LText, -1, "Phone:", 249, 68, 32, 8},
        {ControlKind::Edit, D::IDC_PHONE, "", 282, 66, 91, 13},
        {ControlKind::LText, -1, "Contact && Phone:      ", 244, 95, 135, 8},
        {ControlKind::Edit, D::IDC_CONTACT, "", 244, 105, 135, 13},
        {ControlKind::LText, -1, "Remarks:", 244, 123, 135, 8},
        {ControlKind::Edit, D::IDC_REMARKS, "", 244, 133, 135, 75, CtlMultiline},
        {ControlKind::DefPushButton, IDOK, "OK", 244, 214, 39, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 292, 214, 39, 14},
        {ControlKind::PushButton, D::IDC_HELP, "&Help", 340, 214, 39, 14, CtlHidden},
    },
};
// Constructed from kTemplate during static initialization, so it has to stay below it: objects of
// one source file are initialized in the order of their definitions.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Field limits (the number boxes have none: see kNumberBoxes); every field types capitals.
const std::pair<int, int> kLimits[] = {
    {D::IDC_AIRCRAFT, 10}, {D::IDC_TYPE, 20},      {D::IDC_COLOR, 20},      {D::IDC_FUEL_HRS, 0},
    {D::IDC_FUEL_MINS, 0}, {D::IDC_TAS, 10},       {D::IDC_ALTITUDE, 5},    {D::IDC_HOME_BASE, 10},
    {D::IDC_ROUTE, 250},   {D::IDC_FROM, 50},      {D::IDC_TIME, 50},       {D::IDC_ABOARD, 0},
    {D::IDC_TO, 50},       {D::IDC_ALTERNATE, 10}, {D::IDC_ENROUTE_HRS, 0}, {D::IDC_ENROUTE_MINS, 0},
    {D::IDC_PILOT, 30},    {D::IDC_ADDRESS1, 30},  {D::IDC_ADDRESS2, 30},   {D::IDC_PHONE, 20},
    {D::IDC_CONTACT, 50},  {D::IDC_REMARKS, 0},
};
// The form's number boxes: the digits each holds, minutes 0 to 59 (stored
// ones checked too; a stored number aboard may be the ICAO form's "TBN").
const CNumberBox kNumberBoxes[] = {
    {D::IDC_FUEL_HRS, 99, "Fuel On Board hours"},
    {D::IDC_FUEL_MINS, 59, "Fuel On Board minutes", true},
    {D::IDC_ABOARD, 999, "Number Aboard"},
    {D::IDC_ENROUTE_HRS, 99, "Est. Time Enroute hours"},
    {D::IDC_ENROUTE_MINS, 59, "Est. Time Enroute minutes", true},
};

// The plan data members the dialog exchanges with its fields.
const std::pair<int, std::string CFlightPlanInfoFields::*> kBound[] = {
    {D::IDC_HOME_BASE, &CFlightPlanInfoFields::m_strHomeBase},
    {D::IDC_ROUTE, &CFlightPlanInfoFields::m_strRoute},
    {D::IDC_FROM, &CFlightPlanInfoFields::m_strDeparturePoint},
    {D::IDC_TIME, &CFlightPlanInfoFields::m_strDepartureTime},
    {D::IDC_ABOARD, &CFlightPlanInfoFields::m_strPassengers},
    {D::IDC_TO, &CFlightPlanInfoFields::m_strDestination},
    {D::IDC_ALTERNATE, &CFlightPlanInfoFields::m_strAltDestination},
    {D::IDC_ENROUTE_HRS, &CFlightPlanInfoFields::m_strEnrouteHours},
    {D::IDC_ENROUTE_MINS, &CFlightPlanInfoFields::m_strEnrouteMins},
    {D::IDC_CONTACT, &CFlightPlanInfoFields::m_strDestContact},
};

// The aircraft values the dialog shows, by field.
const std::pair<int, int> kPlaneFields[] = {
    {D::IDC_TYPE, CPlaneInfo::kMake},
    {D::IDC_REMARKS, CPlaneInfo::kRemarks},
    {D::IDC_TAS, CPlaneInfo::kTas},
    {D::IDC_ALTITUDE, CPlaneInfo::kAltitude},
    {D::IDC_COLOR, CPlaneInfo::kColor},
    {D::IDC_FUEL_HRS, CPlaneInfo::kFuelHrs},
    {D::IDC_FUEL_MINS, CPlaneInfo::kFuelMins},
};
// Apart from kPlaneFields because these are check boxes: their values are kept as "X" or an empty
// text and need translating both ways, in ShowAircraft and in OnOK.
const std::pair<int, int> kMarkFields[] = {
    {D::IDC_VFR, CPlaneInfo::kVfr}, {D::IDC_IFR, CPlaneInfo::kIfr}, {D::IDC_DVFR, CPlaneInfo::kDvfr}};

std::string Mark(int checked)
{
    // Any nonzero check state becomes "X". ShowAircraft ticks a box only for exactly this text, so
    // the two have to agree.
    return checked ? "X" : "";
}
}  // namespace

// The plan is held by reference and written in OnOK, so it has to outlive the dialog. The fields
// are filled in OnInitDialog, not here.
CFlightPlanDlg::CFlightPlanDlg(CFlightPlanInfo& plan, QWidget* parent)
    : CPlanDetailsDlg(IDD, parent), m_plan(plan)
{
}

// The slot is not checked here; both callers pass only slots of 0 or more. OnOK reads the same
// four fields back.
void CFlightPlanDlg::ShowPilot(int slot)
{
    SetDlgItemText(IDC_PILOT, m_pilots.GetName(slot));
    SetDlgItemText(IDC_ADDRESS1, m_pilots.GetValue(CPilotInfo::kAddress1, slot));
    SetDlgItemText(IDC_ADDRESS2, m_pilots.GetValue(CPilotInfo::kAddress2, slot));
    SetDlgItemText(IDC_PHONE, m_pilots.GetValue(CPilotInfo::kPhone, slot));
}

void CFlightPlanDlg::ShowAircraft(int slot)
{
    SetDlgItemText(IDC_AIRCRAFT, m_planes.GetName(slot));
    ShowDetailFields(kPlaneFields, m_planes, slot);
    // Sets all three boxes, not just the marked ones: going from an aircraft stored with IFR to
    // one without it has to untick IDC_IFR.
    for (const auto& [id, key] : kMarkFields)
        CheckDlgButton(id, m_planes.GetValue(key, slot) == "X");
}

bool CFlightPlanDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FitComboHeights(*this);
    LimitFields(kLimits);
    NumberBoxes(kNumberBoxes);
    // Has to come before the FillNames calls, which offer the names held in m_pilots and m_planes.
    LoadDetails();
    // With a negative slot there is no entry to show and the pilot fields stay as they are. The
    // aircraft below is treated alike.
    if (const int slot = FillNames(IDC_PILOT, m_pilots); slot >= 0)
        ShowPilot(slot);
    if (const int slot = FillNames(IDC_AIRCRAFT, m_planes); slot >= 0)
        ShowAircraft(slot);
    // kBound shares no field with the pilot and aircraft parts, so this overwrites nothing shown
    // above.
    ShowPlanFields(kBound, m_plan);
    CenterWindow();
    return true;
}

bool CFlightPlanDlg::OnCommand(int id, int code)
{
    // Only a changed selection is handled here; other notifications of the two lists go on to the
    // base class. Picking a name replaces address and phone, including text typed there but not
    // yet confirmed.
    if (code == CBN_SELCHANGE && id == IDC_PILOT) {
        if (const int slot = SelectSlot(IDC_PILOT, m_pilots); slot >= 0)
            ShowPilot(slot);
        return true;
    }
    if (code == CBN_SELCHANGE && id == IDC_AIRCRAFT) {
        if (const int slot = SelectSlot(IDC_AIRCRAFT, m_planes); slot >= 0)
            ShowAircraft(slot);
        return true;
    }
    // Counts as handled with nothing done; the button is hidden in the template too.
    if (id == IDC_HELP)
        return true;
    return CDialog::OnCommand(id, code);
}

void CFlightPlanDlg::OnOK()
{
    // Runs before anything is stored: a refusal leaves the plan as it was and the dialog open,
    // since CDialog::OnOK is not reached. Minutes of 75, for instance, exceed the 59 in
    // kNumberBoxes.
    if (!CheckNumberBoxes(kNumberBoxes))
        return;
    ReadPlanFields(kBound, m_plan);

    // Pilot: the typed values print, whatever the store could keep.
    const std::string pilot = GetDlgItemText(IDC_PILOT);
    // Read once, because the same texts go both to the pilot store and to the plan.
    const std::string a1 = GetDlgItemText(IDC_ADDRESS1), a2 = GetDlgItemText(IDC_ADDRESS2),
                      phone = GetDlgItemText(IDC_PHONE);
    ApplyTyped(m_pilots, pilot,
               {{CPilotInfo::kAddress1, a1}, {CPilotInfo::kAddress2, a2}, {CPilotInfo::kPhone, phone}},
               "Pilots");
    m_plan.m_strPilotName = pilot;
    m_plan.m_strPilotAddress1 = a1;
    m_plan.m_strPilotAddress2 = a2;
    m_plan.m_strPilotPhone = phone;

    // Aircraft.
    const std::string aircraft = GetDlgItemText(IDC_AIRCRAFT);
    // Pairs of store key and text. The marks join the edit fields' values here, so that one
    // ApplyTyped call carries the whole aircraft.
    std::vector<std::pair<int, std::string>> values;
    ReadDetailFields(kPlaneFields, values);
    for (const auto& [id, key] : kMarkFields)
        values.emplace_back(key, Mark(IsDlgButtonChecked(id)));
    ApplyTyped(m_planes, aircraft, values, "Planes");
    m_plan.m_strAircraftId = aircraft;
    // Type, colour, speed, altitude, fuel and remarks reach the plan even when no aircraft is
    // named; only the three marks below depend on the name.
    m_plan.m_strAircraftType = GetDlgItemText(IDC_TYPE);
    m_plan.m_strAircraftColor = GetDlgItemText(IDC_COLOR);
    m_plan.m_strAirspeed = GetDlgItemText(IDC_TAS);
    m_plan.m_strAltitude = GetDlgItemText(IDC_ALTITUDE);
    m_plan.m_strFuelHours = GetDlgItemText(IDC_FUEL_HRS);
    m_plan.m_strFuelMins = GetDlgItemText(IDC_FUEL_MINS);
    m_plan.m_strRemarks = GetDlgItemText(IDC_REMARKS);
    // Without an aircraft id the plan gets no marks: IFR ticked beside an empty id still leaves
    // m_strIfr empty.
    const bool named = !aircraft.empty();
    m_plan.m_strVfr = named ? Mark(IsDlgButtonChecked(IDC_VFR)) : "";
    m_plan.m_strIfr = named ? Mark(IsDlgButtonChecked(IDC_IFR)) : "";
    m_plan.m_strDvfr = named ? Mark(IsDlgButtonChecked(IDC_DVFR)) : "";
    // One save after both ApplyTyped calls, so that it covers pilots and aircraft alike, and
    // before the base class ends the dialog.
    SaveDetails();
    CDialog::OnOK();
}
