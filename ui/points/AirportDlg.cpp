/*
 * Extends the waypoint dialog with an airport's elevation and magnetic variation. Identifier,
 * position and reference points are left to the base class, and each override here adds its own
 * part to the base call. The variation has no control: it comes from the caller and is worked out
 * again from the position whenever the controls are read. Edits of the elevation are stored as
 * they are typed, so the getters return members without reading the controls.
 */
#include "ui/points/AirportDlg.h"

#include <QLineEdit>
#include <cstdlib>

#include "foundation/Geodesy.h"
#include "ui/controls/DoubleFilterEdit.h"

namespace {
CDialogTemplate MakeAirportTemplate()
{
    CDialogTemplate t{CAirportDlg::IDD,
                      "Airport Definition",
                      DlgCaption | DlgSysMenu | DlgModalFrame,
                      "MS Sans Serif",
                      8,
                      175,
                      234,
                      {}};
    auto& c = t.controls;
    c.push_back({ControlKind::GroupBox, -1, "Defined Airport", 4, 2, 167, 77});
    c.push_back({ControlKind::LText, -1, "Airport ID:", 10, 15, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_IDENT, "", 64, 13, 40, 12});
    c.push_back({ControlKind::LText, -1, "Latitude:", 10, 30, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LAT, "", 64, 28, 72, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "Longitude:", 10, 45, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LON, "", 64, 43, 72, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "Elevation:", 10, 62, 50, 8});
    c.push_back({ControlKind::Edit, CAirportDlg::IDC_ELEVATION, "", 64, 60, 36, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "ft", 104, 62, 12, 8});
    // The group box ends at 2 + 77 = 79, so 83 leaves a gap of four units.
    AppendReferenceControls(c, 83);
    return t;
}
// Built at start-up by the function above, and needed complete by the registration on the next
// line.
const CDialogTemplate kTemplate = MakeAirportTemplate();
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CAirportDlg::CAirportDlg(QWidget* parent) : CWaypointDlg(parent, IDD) {}

CAirportDlg::~CAirportDlg() = default;

void CAirportDlg::SetAirportData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
                                 int elevation, float magVar)
{
    // Leaves the reference points as they are; SetData sets those too. The controls are not
    // touched here.
    SetIdentAndPosition(ident, lat, lon);
    m_nElevation = elevation;
    m_fMagVar = magVar;
}

void CAirportDlg::SetData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon, int elevation,
                          float magVar, const std::string& ref1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                          const std::string& ref2, const CDbLatLon& lat2, const CDbLatLon& lon2, double var1,
                          double var2, std::uint16_t type1, std::uint16_t type2)
{
    CWaypointDlg::SetData(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    m_nElevation = elevation;
    m_fMagVar = magVar;
}

void CAirportDlg::GetAirportData(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, int& elevation,
                                 float& magVar) const
{
    GetIdentAndPosition(ident, lat, lon);
    elevation = m_nElevation;
    // May differ from the value passed in, as UpdateData replaces it.
    magVar = m_fMagVar;
}

void CAirportDlg::GetResult(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, int& elevation, float& magVar,
                            std::string& ref1, CDbLatLon& lat1, CDbLatLon& lon1, std::string& ref2,
                            CDbLatLon& lat2, CDbLatLon& lon2, double& var1, double& var2,
                            std::uint16_t& type1, std::uint16_t& type2) const
{
    CWaypointDlg::GetResult(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    elevation = m_nElevation;
    magVar = m_fMagVar;
}

bool CAirportDlg::OnInitDialog()
{
    if (auto* edit = AttachNumberEdit(IDC_ELEVATION, -1500, 14882, true))
        (void)edit;
    WatchFocus(IDC_ELEVATION);
    return CWaypointDlg::OnInitDialog();
}

void CAirportDlg::UpdateData(bool save)
{
    // The base class goes first, since the variation below is computed from its m_dLat and m_dLon.
    CWaypointDlg::UpdateData(save);
    if (save) {
        const std::string text = GetDlgItemText(IDC_ELEVATION);
        // Text without a leading number, such as "" or "-", gives 0.
        m_nElevation = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
        double variation = m_fMagVar;
        // When no variation can be computed, the previous one stays.
        if (GetMagneticVariation(m_dLat, m_dLon, variation))
            m_fMagVar = static_cast<float>(variation);
        return;
    }
    // Writing the text can raise EN_CHANGE; the flag makes OnCommand ignore it, or a half-filled
    // dialog would be read back into the members.
    m_bFilling = true;
    SetDlgItemText(IDC_ELEVATION, std::to_string(m_nElevation));
    m_bFilling = false;
}

void CAirportDlg::OnFocusGained(int id)
{
    // Moving on to the elevation is a point at which the identifier gets checked, before the base
    // class handles the focus.
    if (id == IDC_ELEVATION)
        ValidateIdent();
    CWaypointDlg::OnFocusGained(id);
}

bool CAirportDlg::OnCommand(int id, int code)
{
    if (id == IDC_ELEVATION && code == EN_CHANGE) {
        if (m_bFilling || m_bInitialising)
            return true;
        // An emptied field is set to zero before UpdateData reads it. That call stores all fields
        // and renews the variation, not just the elevation.
        SetEmptyNumberToZero(IDC_ELEVATION);
        UpdateData(true);
        EnableOK(true);
        return true;
    }
    return CWaypointDlg::OnCommand(id, code);
}
