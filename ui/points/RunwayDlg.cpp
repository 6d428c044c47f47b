/*
 * Lets the user define a runway at an airport, with its position, heading, length and elevation.
 * The airport text is resolved to m_key, TakeAirport copies that airport's identifier and
 * variation from its record, and UpdateData(true) turns the controls into members and the
 * descriptor m_desc. CRunwayDlg holds the layout, the transfer of values and the order of checks
 * on OK. CPRunwayDlg gives the lookups, the test for a free runway name and the creation of a new
 * airport, working on the pilot set of its document. m_bFilling, m_bInitialising and
 * m_bCheckDesignator steer how change and focus events are handled.
 */
#include "ui/points/RunwayDlg.h"

#include <QLineEdit>
#include <cstdio>
#include <cstdlib>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/RunwayEntry.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "ui/controls/DataFilterEdit.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/PointDocument.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"
#include "ui/points/RunwayDocument.h"

namespace {
// Navigation and pilot airports.
constexpr std::uint32_t kAirportMask = 0x800002;

// The position edits carry the CWaypointDlg ids, so the base class can handle them as its own. The
// runway group ends at 33 + 77 = 110, and the reference controls are appended from 111; a taller
// group needs that start moved too.
CDialogTemplate MakeRunwayTemplate()
{
    using R = CRunwayDlg;
    CDialogTemplate t{
        R::IDD, "Runway Definition", DlgCaption | DlgSysMenu | DlgModalFrame, "MS Sans Serif", 8, 175, 262,
        {}};
    auto& c = t.controls;
    c.push_back({ControlKind::GroupBox, -1, "Airport ID:", 4, 2, 167, 29});
    c.push_back({ControlKind::Edit, R::IDC_AIRPORT, "", 10, 13, 40, 12});
    c.push_back({ControlKind::PushButton, R::IDC_VERIFY_AIRPORT, "Verify Id...", 56, 12, 44, 14});
    c.push_back({ControlKind::PushButton, R::IDC_SEARCH_AIRPORT, "Search...", 104, 12, 40, 14});
    c.push_back({ControlKind::GroupBox, -1, "Defined Runway", 4, 33, 167, 77});
    c.push_back({ControlKind::LText, R::IDC_RUNWAY_LABEL, "Runway:", 10, 45, 38, 8});
    c.push_back({ControlKind::Edit, R::IDC_RUNWAY, "", 50, 43, 24, 12});
    c.push_back({ControlKind::LText, -1, "Latitude:", 10, 58, 38, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LAT, "", 50, 56, 72, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "Longitude:", 10, 71, 38, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LON, "", 50, 69, 72, 12, CtlNumber});
    c.push_back({ControlKind::LText, R::IDC_HEADING_LABEL, "Heading:", 10, 84, 38, 8});
    c.push_back({ControlKind::Edit, R::IDC_HEADING, "", 50, 82, 30, 12, CtlNumber});
    c.push_back({ControlKind::LText, R::IDC_DEGREE, kDegreeSign, 82, 84, 6, 8});
    c.push_back({ControlKind::LText, R::IDC_LENGTH_LABEL, "Length:", 96, 84, 28, 8});
    c.push_back({ControlKind::Edit, R::IDC_LENGTH, "", 124, 82, 30, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "ft", 156, 84, 10, 8});
    c.push_back({ControlKind::LText, -1, "Elevation:", 10, 97, 38, 8});
    c.push_back({ControlKind::Edit, R::IDC_ELEVATION, "", 50, 95, 30, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "ft", 82, 97, 10, 8});
    AppendReferenceControls(c, 111);
    return t;
}
// Must stay above kRegistration, which is built from it: objects at namespace scope in one source
// file are initialised in the order of their definitions.
const CDialogTemplate kTemplate = MakeRunwayTemplate();
const CDialogTemplateRegistration kRegistration(kTemplate);

// A kind that is neither pilot nor company falls to the navigation set. The result can be null,
// and callers test it before use.
const CDatabaseSet* AppSetOfKind(int kind)
{
    const IAppState& app = GetAppState();
    switch (kind) {
        case CVkrDatabaseKey::kindPilot:
            return app.GetCurrentPilotSet();
        case CVkrDatabaseKey::kindCompany:
            return app.GetCurrentCompanySet();
        default:
            return app.GetNavDatabaseSet();
    }
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
}  // namespace

CRunwayDlg::CRunwayDlg(QWidget* parent) : CWaypointDlg(parent, IDD)
{
    m_bQuietNotFound = true;
    m_bRef1EnablesOK = true;
    m_bRefChangeEnablesOK = false;
    // Both references start as changed, so OnOK verifies them even when the user has not touched
    // them, unless the mark has been cleared by then.
    m_ref1.changed = m_ref2.changed = true;
}

// Opens an existing runway. Its name lives in m_strDesignator, so the base class gets an empty
// identifier and just the position.
CRunwayDlg::CRunwayDlg(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway, QWidget* parent)
    : CRunwayDlg(parent)
{
    m_bEditing = true;
    m_key = airportKey;
    m_desc = runway;
    const SRunwayFields f = RunwayFieldsOf(runway);
    m_strDesignator = f.designator;
    m_nElevation = f.elevation;
    m_nLength = f.length;
    m_dHeading = f.heading;
    SetIdentAndPosition(std::string(), f.lat, f.lon);
}

// Opens a new runway at a given airport. The airport controls are locked in OnInitDialog, but the
// runway name stays editable. An empty designator is not written to m_desc.
CRunwayDlg::CRunwayDlg(const CVkrDatabaseKey& airportKey, const std::string& designator, QWidget* parent)
    : CRunwayDlg(parent)
{
    m_bFixedAirport = true;
    m_key = airportKey;
    m_strDesignator = NormalizeRunwayDesignator(designator);
    if (!m_strDesignator.empty())
        m_desc.SetDesignator(m_strDesignator);
    m_nElevation = 1500;
}

CRunwayDlg::~CRunwayDlg() = default;

// Gives null for a null key or when the application has no set of the key's kind. CPRunwayDlg
// replaces this with its document's set, so go through this method instead of reading a set
// directly.
const CBaseDBRec* CRunwayDlg::GetAirportRecord(const CVkrDatabaseKey& key) const
{
    const CDatabaseSet* set = AppSetOfKind(key.m_nKind);
    return set && !key.IsNull(0) ? set->GetRecord(key) : nullptr;
}

std::uint16_t CRunwayDlg::GetKeyType(const CVkrDatabaseKey& key) const
{
    const CDatabaseSet* set = AppSetOfKind(key.m_nKind);
    return set ? set->GetKeyType(key) : 0;
}

// Needs m_key set beforehand. Without a record the old identifier and variation stay, and a record
// without a variation leaves m_dAirportMagVar as it was. Only members change here, not the airport
// control.
void CRunwayDlg::TakeAirport()
{
    const CBaseDBRec* rec = GetAirportRecord(m_key);
    if (!rec)
        return;
    m_strAirportIdent = TrimRight(rec->GetID());
    double variation = 0.0;
    if (rec->GetMagVar(variation))
        m_dAirportMagVar = variation;
}

void CRunwayDlg::ShowAirportIdent(const std::string& ident)
{
    // Without this mark the change event would reach the IDC_AIRPORT case of OnCommand, which
    // clears m_key, and the airport just found would be lost.
    m_bFilling = true;
    SetDlgItemText(IDC_AIRPORT, ident);
    m_bFilling = false;
    m_strAirportIdent = ident;
}

// Key and text are dropped together, so no key stays behind an empty airport field.
void CRunwayDlg::ClearAirportField()
{
    m_key = CVkrDatabaseKey();
    ShowAirportIdent(std::string());
    FocusControl(IDC_AIRPORT);
}

bool CRunwayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // WM_ENTER_AIRPORT is handled in OnDialogMessage, which does the same two steps as the Verify
    // button.
    AttachIdentEdit(IDC_AIRPORT, 5, WM_ENTER_AIRPORT);
    AttachIdentEdit(IDC_RUNWAY, 3, WM_NEXTDLGCTL);
    AttachNumberEdit(IDC_HEADING, 0, 360, false);
    AttachNumberEdit(IDC_LENGTH, 0, 32766, true);
    AttachNumberEdit(IDC_ELEVATION, -1500, 64034, true);
    SetUpEdits();
    WatchFocus(IDC_RUNWAY);
    WatchFocus(IDC_HEADING);
    CenterWindow();
    m_place.magnetic = GetAppState().IsMagnetic();
    m_bInitialising = true;
    if (m_bEditing || m_bFixedAirport) {
        for (int id : {IDC_AIRPORT, IDC_VERIFY_AIRPORT, IDC_SEARCH_AIRPORT})
            EnableControl(id, false);
    }
    // The pilot ValidateIdent accepts an edited runway without testing its name, which relies on
    // this field staying locked.
    if (m_bEditing)
        EnableControl(IDC_RUNWAY, false);
    // Must come before UpdateData(false), which writes the airport identifier taken here into its
    // control.
    TakeAirport();
    // A runway keeps no references: the reference groups start empty.
    EnableOK(false);
    m_bInitialising = false;
    UpdateData(false);
    return true;
}

// Saving runs the base class first, because the variation and the descriptor below use the
// position. The numbers are read leniently: an empty length gives 0. m_desc is filled anew from
// the members on each save, so changes belong in the members, not in the descriptor.
void CRunwayDlg::UpdateData(bool save)
{
    CWaypointDlg::UpdateData(save);
    if (save) {
        m_strAirportIdent = GetDlgItemText(IDC_AIRPORT);
        m_strDesignator = GetDlgItemText(IDC_RUNWAY);
        m_nElevation = static_cast<int>(std::strtol(GetDlgItemText(IDC_ELEVATION).c_str(), nullptr, 10));
        m_nLength = static_cast<int>(std::strtol(GetDlgItemText(IDC_LENGTH).c_str(), nullptr, 10));
        m_dHeading = std::atof(GetDlgItemText(IDC_HEADING).c_str());
        // Starts from the present value, which therefore stays when no variation is found for the
        // position.
        double variation = m_fMagVar;
        if (GetMagneticVariation(m_dLat, m_dLon, variation))
            m_fMagVar = static_cast<float>(variation);
        SRunwayFields f;
        f.designator = m_strDesignator;
        f.lat = m_dbLat;
        f.lon = m_dbLon;
        f.elevation = m_nElevation;
        f.length = m_nLength;
        f.heading = m_dHeading;
        FillRunwayDescriptor(f, m_desc);
        return;
    }
    // Keeps OnCommand from reading back a half-filled dialog: the change of the airport text would
    // clear m_key and overwrite m_strDesignator with the old runway text before it is shown.
    m_bFilling = true;
    char heading[32];
    // The text has one decimal while the edit's m_dValue is set from m_dHeading itself: 93.46
    // shows as 93.5.
    std::snprintf(heading, sizeof heading, "%.1f", m_dHeading);
    SetDlgItemText(IDC_AIRPORT, m_strAirportIdent);
    SetDlgItemText(IDC_RUNWAY, m_strDesignator);
    SetDlgItemText(IDC_HEADING, heading);
    SetDlgItemText(IDC_LENGTH, std::to_string(m_nLength));
    SetDlgItemText(IDC_ELEVATION, std::to_string(m_nElevation));
    if (auto* edit = GetDlgItemAs<CDoubleFilterEdit>(IDC_HEADING))
        edit->m_dValue = m_dHeading;
    if (auto* edit = GetDlgItemAs<CDoubleFilterEdit>(IDC_LENGTH))
        edit->m_dValue = m_nLength;
    if (auto* edit = GetDlgItemAs<CDoubleFilterEdit>(IDC_ELEVATION))
        edit->m_dValue = m_nElevation;
    m_bFilling = false;
}

void CRunwayDlg::OnFocusGained(int id)
{
    if (id == IDC_HEADING)
        ValidateIdent();
    CWaypointDlg::OnFocusGained(id);
}

void CRunwayDlg::OnFocusLost(int id)
{
    // A mark that is used up once: set here and in OnOK, cleared by the pilot ValidateIdent, which
    // runs when the heading field gains focus.
    if (id == IDC_RUNWAY)
        m_bCheckDesignator = true;
    CWaypointDlg::OnFocusLost(id);
}

bool CRunwayDlg::OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_ENTER_AIRPORT) {
        UpdateData(true);
        ResolveAirport();
        return true;
    }
    return CWaypointDlg::OnDialogMessage(message, wParam, lParam);
}

bool CRunwayDlg::OnCommand(int id, int code)
{
    if (m_bFilling && code == EN_CHANGE)
        return true;
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_AIRPORT:
                // Another identifier: the airport found for the old one no longer holds.
                m_key = CVkrDatabaseKey();
                UpdateData(true);
                // Text alone is enough to enable OK. The key is still null at this point, and OnOK
                // resolves it.
                EnableOK(!m_strAirportIdent.empty());
                return true;
            case IDC_RUNWAY:
                UpdateData(true);
                EnableOK(true);
                return true;
            case IDC_ELEVATION:
            case IDC_HEADING:
            case IDC_LENGTH:
                if (m_bInitialising)
                    return true;
                SetEmptyNumberToZero(id);
                UpdateData(true);
                EnableOK(true);
                return true;
            default:
                break;
        }
    }
    if (code == BN_CLICKED) {
        if (id == IDC_VERIFY_AIRPORT) {
            UpdateData(true);
            ResolveAirport();
            return true;
        }
        if (id == IDC_SEARCH_AIRPORT) {
            OnSearchAirport();
            return true;
        }
    }
    return CWaypointDlg::OnCommand(id, code);
}

void CRunwayDlg::OnSearchAirport()
{
    if (!GetAppState().GetNavDatabaseSet()) {
        MdnMessageBox(CPlainNameSearchDlg::kNoNavDatabaseText, MB_OK | MB_ICONWARNING);
        return;
    }
    // A null key means nothing was picked, and the airport entered before stays untouched.
    const CVkrDatabaseKey key = s_pickPlainName(this, 64);
    if (key.IsNull(0))
        return;
    const std::uint16_t type = GetKeyType(key);
    const int low = type & 0xFF;
    const CBaseDBRec* rec = GetAirportRecord(key);
    // Types whose low four bits are 2 pass: 178 is 0xB2 and 226 is 0xE2, while 0xB1 would be
    // refused.
    if (!rec || !(low == 178 || low == 226 || (type & 0x0F) == 2)) {
        MdnMessageBox("Selection is not an airport.", MB_OK | MB_ICONWARNING);
        return;
    }
    ShowAirportIdent(TrimRight(rec->GetID()));
    m_key = key;
    TakeAirport();
    EnableOK(true);
    FocusControl(IDC_RUNWAY);
}

// Writes the normalised name back into the control before reading, so that m_strDesignator, m_desc
// and the screen agree on the form that is tested. The write is skipped when nothing differs.
bool CRunwayDlg::ValidateRunwayDesignator()
{
    const std::string normalised = NormalizeRunwayDesignator(GetDlgItemText(IDC_RUNWAY));
    if (normalised != GetDlgItemText(IDC_RUNWAY)) {
        m_bFilling = true;
        SetDlgItemText(IDC_RUNWAY, normalised);
        m_bFilling = false;
    }
    UpdateData(true);
    return IsValidRunwayDesignator(m_strDesignator);
}

// The checks run from number entries through airport, runway name and references to the free name.
// A failed check leaves the dialog open, mostly with the focus on the field concerned.
void CRunwayDlg::OnOK()
{
    if (!CheckNumberEntries())
        return;
    UpdateData(true);
    // An edited runway stays at its airport whatever its key resolves to.
    if (m_key.IsNull(0) && !m_bEditing) {
        ResolveAirport();
        UpdateData(true);
        if (m_key.IsNull(0) || m_strAirportIdent.empty()) {
            ResolveAirport();
            MdnMessageBox("Airport not entered", MB_OK | MB_ICONWARNING);
            FocusControl(IDC_AIRPORT, true);
            return;
        }
    }
    if (m_strDesignator.empty()) {
        MdnMessageBox("Runway not yet defined", MB_OK | MB_ICONWARNING);
        FocusControl(IDC_RUNWAY, true);
        return;
    }
    if (m_ref1.changed)
        VerifyReference1();
    if (m_ref2.changed)
        VerifyReference2();
    if (!ValidateRunwayDesignator()) {
        MdnMessageBox(kNotStandardText, MB_OK | MB_ICONWARNING);
        FocusControl(IDC_RUNWAY, true);
        return;
    }
    // Needed because the mark may already be used up: going from the runway to the heading field
    // clears it, and ValidateIdent would then refuse a good name.
    m_bCheckDesignator = true;
    if (ValidateIdent()) {
        // Last transfer before closing, so the caller finds the members and m_desc matching the
        // controls.
        UpdateData(true);
        EndDialog(IDOK);
        return;
    }
    MdnMessageBox(3427, MB_OK | MB_ICONWARNING);
    FocusControl(IDC_RUNWAY, true);
}

// With a document, keys of every kind are looked up through its pilot set; the application's sets
// serve only when there is none.
const CBaseDBRec* CPRunwayDlg::GetAirportRecord(const CVkrDatabaseKey& key) const
{
    if (!m_pDoc)
        return CRunwayDlg::GetAirportRecord(key);
    return key.IsNull(0) ? nullptr : m_pDoc->GetPilotSet().GetRecord(key);
}

// Pilot keys are answered by the pilot set, others by the navigation set attached to it, and by
// the application's sets when none is attached.
std::uint16_t CPRunwayDlg::GetKeyType(const CVkrDatabaseKey& key) const
{
    if (!m_pDoc)
        return CRunwayDlg::GetKeyType(key);
    const CPilotDBSet& set = m_pDoc->GetPilotSet();
    if (key.m_nKind == CVkrDatabaseKey::kindPilot)
        return set.GetKeyType(key);
    const CDatabaseSet* nav = set.GetNavSet();
    return nav ? nav->GetKeyType(key) : CRunwayDlg::GetKeyType(key);
}

// An edited runway passes at once, since its own name is already in use. A new one needs the mark
// and a document, and its name must be free at that airport.
bool CPRunwayDlg::ValidateIdent()
{
    if (m_bEditing)
        return true;
    if (!m_bCheckDesignator)
        return false;
    m_bCheckDesignator = false;
    UpdateData(true);
    return m_pDoc && m_pDoc->GetPilotSet().IsRunwayIdFree(m_strAirportIdent, m_strDesignator);
}

// Searching and LookupReference share the same mask and pilot set, so both cover the same kinds of
// points.
bool CPRunwayDlg::SearchReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                  bool& magVarKnown, std::string& info, std::uint16_t& type)
{
    return PointForms::SearchReference(this, m_pDoc ? &m_pDoc->GetPilotSet() : nullptr,
                                       PointForms::kPilotRefMask, ident, lat, lon, magVar, magVarKnown, info,
                                       type);
}

bool CPRunwayDlg::LookupReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                  bool& magVarKnown, std::string& info, std::uint16_t& type)
{
    return PointForms::LookupReference(m_pDoc ? &m_pDoc->GetPilotSet() : nullptr, PointForms::kPilotRefMask,
                                       ident, lat, lon, magVar, magVarKnown, info, type);
}

// Ends in one of three ways: a match chosen by the user, a refusal because the identifier belongs
// to another kind of point, or a newly created airport. Callers learn the outcome from m_key,
// which is cleared first so that early returns leave it null.
void CPRunwayDlg::ResolveAirport()
{
    m_key = CVkrDatabaseKey();
    // Reads the control rather than the member and keeps five characters: KDENVER becomes KDENV.
    const std::string ident = GetDlgItemText(IDC_AIRPORT).substr(0, 5);
    m_strAirportIdent = ident;
    if (ident.empty() || !m_pDoc)
        return;
    CPilotDBSet& set = m_pDoc->GetPilotSet();
    CStringArray names;
    CKeyList keys;
    set.ListMatchingKeys(ident, kAirportMask, names, keys);
    if (keys.GetSize() > 0) {
        // Even one match is offered, with its description.
        CStringArray details;
        for (int i = 0; i < keys.GetSize(); ++i) {
            const CBaseDBRec* rec = set.GetRecord(*keys.GetAt(i));
            // A missing record still adds an empty text, because the chosen index must match the
            // same position in keys.
            details.push_back(rec ? rec->GetInfo(*keys.GetAt(i)) : std::string());
        }
        char title[32];
        std::snprintf(title, sizeof title, "Results %3d found", static_cast<int>(names.size()));
        const int chosen = PointForms::ChooseResult(this, names, details, title);
        if (chosen < 0 || chosen >= keys.GetSize()) {
            ClearAirportField();
            return;
        }
        m_key = *keys.GetAt(chosen);
        TakeAirport();
        FocusControl(IDC_RUNWAY);
        return;
    }
    // No airport matched, so an identifier in use here belongs to some other point.
    if (!set.IsIdentifierFree(ident)) {
        MdnMessageBox("Waypoint is not an airport", MB_OK);
        ClearAirportField();
        return;
    }
    if (MdnMessageBox("The airport was not found. Would you like to create an airport?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        ClearAirportField();
        return;
    }
    CPAirportDlg airportDlg(this);
    airportDlg.m_pSet = &set;
    airportDlg.SetAirportData(ident, CDbLatLon(0.0), CDbLatLon(0.0), 0, 0.0f);
    if (airportDlg.DoModal() != IDOK) {
        ClearAirportField();
        return;
    }
    std::unique_ptr<CBaseDBRec> rec = set.NewAirportRecord();
    // Gives null both for a missing record and for one of another type. The record stays owned by
    // rec.
    auto* airport = dynamic_cast<CAirportRec*>(rec.get());
    if (!airport) {
        MdnMessageBox(PointStoreText("Pilot", EPointKind::airport, -1), MB_OK);
        ClearAirportField();
        return;
    }
    SetAirportFromDialog(*airport, airportDlg);
    // The name may have been changed in the airport dialog, so the field and the listing below use
    // the record's identifier, not the one first typed.
    ShowAirportIdent(TrimRight(airport->GetID()));
    const int stored = m_pDoc->AddAirport(*airport);
    if (stored < 0) {
        MdnMessageBox(PointStoreText("Pilot", EPointKind::airport, stored), MB_OK);
        ClearAirportField();
        return;
    }
    names.clear();
    keys.RemoveAll();
    // AddAirport's result serves only as a failure test, so the new key is found by listing the
    // identifier again. Without a match m_key stays null, which OnOK treats as no airport.
    set.ListMatchingKeys(m_strAirportIdent, kAirportMask, names, keys);
    if (keys.GetSize() > 0)
        m_key = *keys.GetAt(0);
    TakeAirport();
    EnableOK(true);
    FocusControl(IDC_RUNWAY);
}
