/*
 * Runs the dialog that defines a point by typed latitude and longitude, by radial and distance
 * from one reference, or by the crossing of radials from two. Edit changes arrive in OnCommand,
 * which reads the edits through UpdateData and has m_place compute the point; ShowPosition then
 * writes it back. Each reference lives twice, as database values in a RefState and in radians in
 * m_place, and TakeReference copies the first to the second. m_bInitialising and m_bFilling keep
 * the code's own writes to the edits from being handled as typing. Position data must be set
 * before the dialog is shown, since OnInitDialog derives the radials from it.
 */
#include "ui/points/WaypointDlg.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "foundation/Pi.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StringTable.h"
#include "platform/qt/KeyboardFocus.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/controls/DataFilterEdit.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/points/PlainNameSearchDlg.h"

namespace {
constexpr const char* kSrc = "WAYPTDLG";

const CStringTableBlock kStrings{
    {2333, "The requested ID was not found"},
    {3427, "The ID you have chosen has already been used."},
};

// The static texts carry id -1 because no code addresses them; the edits need their ids for
// attaching, reading and change messages.
void AppendDefinedWaypoint(std::vector<CControlTemplate>& c, const char* group)
{
    c.push_back({ControlKind::GroupBox, -1, group, 4, 2, 167, 60});
    c.push_back({ControlKind::LText, -1, "Waypoint ID:", 10, 15, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_IDENT, "", 64, 13, 40, 12});
    c.push_back({ControlKind::LText, -1, "Latitude:", 10, 30, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LAT, "", 64, 28, 72, 12, CtlNumber});
    c.push_back({ControlKind::LText, -1, "Longitude:", 10, 45, 50, 8});
    c.push_back({ControlKind::Edit, CWaypointDlg::IDC_LON, "", 64, 43, 72, 12, CtlNumber});
}

// Builds the layout shared by the waypoint and alignment point dialogs, which differ in id,
// caption and group title but use the same control ids.
CDialogTemplate MakeWaypointTemplate(unsigned id, const char* caption, const char* group)
{
    CDialogTemplate t{id, caption, DlgCaption | DlgSysMenu | DlgModalFrame, "MS Sans Serif", 8, 175, 217, {}};
    AppendDefinedWaypoint(t.controls, group);
    // The group above spans y 2 to 62, so the reference controls start at 66.
    AppendReferenceControls(t.controls, 66);
    return t;
}

const CDialogTemplate kWaypointTemplate =
    MakeWaypointTemplate(597, "Waypoint Definition", "Defined Waypoint");
// Objects at namespace scope in one source file are initialised in the order they are written, so
// each template has to stand above its registration.
const CDialogTemplateRegistration kWaypointReg(kWaypointTemplate);
const CDialogTemplate kAlignmentTemplate =
    MakeWaypointTemplate(602, "Alignment Point Definition", "Defined Alignment Point");
const CDialogTemplateRegistration kAlignmentReg(kAlignmentTemplate);

const CDialogTemplate kInfoTemplate{
    598,
    "Waypoint Info",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    188,
    74,
    {
        {ControlKind::LText, CWayptInfo::IDC_TEXT, "", 7, 7, 174, 40, CtlNoPrefix},
        {ControlKind::DefPushButton, IDOK, "OK", 69, 53, 50, 14},
    }};
const CDialogTemplateRegistration kInfoReg(kInfoTemplate);

// Gives a default-constructed key when the search is cancelled; OnSearchReference tests for that
// with IsNull.
CVkrDatabaseKey RunPlainNameSearch(QWidget* parent, int kindMask)
{
    CPlainNameSearchDlg dlg(parent);
    dlg.m_nKindMask = kindMask;
    if (dlg.DoModal() != IDOK)
        return CVkrDatabaseKey();
    return dlg.GetSelectedKey();
}
}  // namespace

// OnSearchReference picks its point through this pointer, so another search can be put in place
// without changing the dialog.
CVkrDatabaseKey (*CWaypointDlg::s_pickPlainName)(QWidget*, int) = RunPlainNameSearch;

// Lays out everything from the first reference down to the buttons, relative to y. With y = 66 the
// second group starts at 130, the status line at 190 and the buttons at 200; they end at 214,
// inside the dialog height of 217. A taller group here needs a taller template.
void AppendReferenceControls(std::vector<CControlTemplate>& c, int y)
{
    using W = CWaypointDlg;
    c.push_back({ControlKind::GroupBox, -1, "Reference Waypoint:", 4, y, 167, 62});
    c.push_back({ControlKind::Edit, W::IDC_REF1, "", 10, y + 12, 36, 12});
    c.push_back({ControlKind::PushButton, W::IDC_VERIFY1, "Verify Id...", 49, y + 11, 44, 14});
    c.push_back({ControlKind::PushButton, W::IDC_SEARCH1, "Search...", 96, y + 11, 40, 14});
    c.push_back({ControlKind::PushButton, W::IDC_INFO1, "INFO1", 139, y + 11, 28, 14});
    c.push_back({ControlKind::LText, W::IDC_REF1_POS, "", 10, y + 28, 156, 8, CtlNoPrefix});
    c.push_back({ControlKind::LText, -1, "Radial:", 10, y + 44, 26, 8});
    // Radial and distance start disabled because they mean nothing until the first reference has
    // been found.
    c.push_back({ControlKind::Edit, W::IDC_RADIAL1, "", 38, y + 42, 36, 12, CtlDisabled | CtlNumber});
    c.push_back({ControlKind::LText, -1, "Distance:", 84, y + 44, 34, 8});
    c.push_back({ControlKind::Edit, W::IDC_DISTANCE, "", 120, y + 42, 36, 12, CtlDisabled | CtlNumber});
    const int y2 = y + 64;
    c.push_back({ControlKind::GroupBox, -1, "Second Reference:", 4, y2, 167, 58});
    c.push_back({ControlKind::Edit, W::IDC_REF2, "", 10, y2 + 12, 36, 12, CtlDisabled});
    c.push_back({ControlKind::PushButton, W::IDC_VERIFY2, "Verify Id...", 49, y2 + 11, 44, 14, CtlDisabled});
    c.push_back({ControlKind::PushButton, W::IDC_SEARCH2, "Search...", 96, y2 + 11, 40, 14, CtlDisabled});
    c.push_back({ControlKind::PushButton, W::IDC_INFO2, "INFO2", 139, y2 + 11, 28, 14});
    c.push_back({ControlKind::LText, W::IDC_REF2_POS, "", 10, y2 + 28, 156, 8, CtlNoPrefix});
    c.push_back({ControlKind::LText, -1, "Radial:", 10, y2 + 44, 26, 8});
    c.push_back({ControlKind::Edit, W::IDC_RADIAL2, "", 38, y2 + 42, 36, 12, CtlDisabled | CtlNumber});
    const int y3 = y2 + 60;
    c.push_back({ControlKind::CText, W::IDC_STATUS, "", 4, y3, 167, 8, CtlNoPrefix});
    c.push_back({ControlKind::DefPushButton, IDOK, "OK", 36, y3 + 10, 48, 14, CtlDisabled});
    c.push_back({ControlKind::PushButton, IDCANCEL, "Cancel", 92, y3 + 10, 48, 14});
}

CWaypointDlg::CWaypointDlg(QWidget* parent, unsigned templateId) : CDialog(templateId, parent) {}

CWaypointDlg::~CWaypointDlg() = default;

// Cuts the identifier to five characters, the same limit the ident edit gets, and keeps the
// position both in database form and in radians. The two forms have to be changed together, as
// ShowPosition and UpdateData also do.
void CWaypointDlg::SetIdentAndPosition(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon)
{
    m_strIdent = ident.substr(0, 5);
    m_dbLat = lat;
    m_dbLon = lon;
    m_dLat = lat.GetRadians();
    m_dLon = lon.GetRadians();
}

// Prepares the dialog for an existing point and has to run before it is shown, because
// OnInitDialog chooses its case by which reference identifiers are filled. The references are not
// marked as set here; that happens in TakeReference, after the look-up has succeeded.
void CWaypointDlg::SetData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
                           const std::string& ref1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                           const std::string& ref2, const CDbLatLon& lat2, const CDbLatLon& lon2, double var1,
                           double var2, std::uint16_t type1, std::uint16_t type2)
{
    SetIdentAndPosition(ident, lat, lon);
    m_ref1.ident = ref1;
    m_ref1.lat = lat1;
    m_ref1.lon = lon1;
    m_ref1.type = type1;
    m_ref2.ident = ref2;
    m_ref2.lat = lat2;
    m_ref2.lon = lon2;
    m_ref2.type = type2;
    m_place.ref1.lat = lat1.GetRadians();
    m_place.ref1.lon = lon1.GetRadians();
    m_place.ref1.magVar = var1;
    m_place.ref2.lat = lat2.GetRadians();
    m_place.ref2.lon = lon2.GetRadians();
    m_place.ref2.magVar = var2;
    // The placement starts at the stored point, from which OnInitDialog measures radials and
    // distance.
    m_place.lat = m_dStartLat = m_dLat;
    m_place.lon = m_dStartLon = m_dLon;
}

void CWaypointDlg::GetIdentAndPosition(std::string& ident, CDbLatLon& lat, CDbLatLon& lon) const
{
    ident = m_strIdent;
    lat = m_dbLat;
    lon = m_dbLon;
}

void CWaypointDlg::GetResult(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, std::string& ref1,
                             CDbLatLon& lat1, CDbLatLon& lon1, std::string& ref2, CDbLatLon& lat2,
                             CDbLatLon& lon2, double& var1, double& var2, std::uint16_t& type1,
                             std::uint16_t& type2) const
{
    GetIdentAndPosition(ident, lat, lon);
    ref1 = m_ref1.ident;
    lat1 = m_ref1.lat;
    lon1 = m_ref1.lon;
    ref2 = m_ref2.ident;
    lat2 = m_ref2.lat;
    lon2 = m_ref2.lon;
    var1 = m_place.ref1.magVar;
    var2 = m_place.ref2.magVar;
    type1 = m_ref1.type;
    type2 = m_ref2.type;
}

// Sets up an upper-case edit for letters and digits. Return sends enterMessage, which lets the
// reference edits start a verification while the ident edit just moves on; Escape closes the
// dialog. Returns null when the control cannot be attached.
CDataFilterEdit* CWaypointDlg::AttachIdentEdit(int id, int maxLength, unsigned enterMessage)
{
    auto* edit = AttachDlgItem<CDataFilterEdit>(this, id, kSrc);
    if (!edit)
        return nullptr;
    edit->m_filter.m_bLetters = true;
    edit->m_filter.m_bDigits = true;
    edit->m_bUpperCase = true;
    edit->AddKeyMessage(VK_RETURN, enterMessage, 0, 0);
    edit->AddKeyMessage(VK_ESCAPE, WM_CLOSE, 0, 0);
    edit->setMaxLength(maxLength);
    return edit;
}

// Return moves to the next control here, so a number needs no message of its own: its change
// handler has already dealt with the value.
CDoubleFilterEdit* CWaypointDlg::AttachNumberEdit(int id, double min, double max, bool integers)
{
    auto* edit = AttachDlgItem<CDoubleFilterEdit>(this, id, kSrc);
    if (!edit)
        return nullptr;
    edit->m_range.m_dMin = min;
    edit->m_range.m_dMax = max;
    edit->m_range.m_bIntegersOnly = integers;
    edit->AddKeyMessage(VK_RETURN, WM_NEXTDLGCTL, 0, 0);
    edit->AddKeyMessage(VK_ESCAPE, WM_CLOSE, 0, 0);
    return edit;
}

// Routes the focus events of one control through eventFilter. A control that is not watched this
// way gives no OnFocusGained or OnFocusLost from there.
void CWaypointDlg::WatchFocus(int id)
{
    if (QWidget* w = GetDlgItem(id))
        w->installEventFilter(this);
}

bool CWaypointDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The dialog id is read from a property of the widget; a watched object without it is
        // passed over. The event still goes to the base class, so the edit gets its normal focus
        // handling.
        const QVariant id = watched->property("mdnDlgId");
        if (id.isValid()) {
            if (event->type() == QEvent::FocusIn)
                OnFocusGained(id.toInt());
            else
                OnFocusLost(id.toInt());
        }
    }
    return CDialog::eventFilter(watched, event);
}

// Attaches all edits except the identifier, which OnInitDialog attaches itself. Radials are
// limited to 0 to 360 and the distance to 200 nautical miles.
void CWaypointDlg::SetUpEdits()
{
    m_pLatEdit = AttachDlgItem<CLatLonEdit>(this, IDC_LAT, kSrc);
    m_pLonEdit = AttachDlgItem<CLatLonEdit>(this, IDC_LON, kSrc);
    if (m_pLatEdit) {
        m_pLatEdit->SetPrecision(3);
        m_pLatEdit->SetLatitude(m_dLat);
    }
    if (m_pLonEdit) {
        m_pLonEdit->SetPrecision(3);
        m_pLonEdit->SetLongitude(m_dLon);
    }
    m_pRef1Edit = AttachIdentEdit(IDC_REF1, 5, WM_ENTER_REF1);
    m_pRef2Edit = AttachIdentEdit(IDC_REF2, 5, WM_ENTER_REF2);
    m_pRadial1Edit = AttachNumberEdit(IDC_RADIAL1, 0, 360, false);
    m_pRadial2Edit = AttachNumberEdit(IDC_RADIAL2, 0, 360, false);
    m_pDistanceEdit = AttachNumberEdit(IDC_DISTANCE, 0, 200, false);
    CButtonPlus::Subclass(*this, IDC_INFO1, kBitmapInfo, "Reference Waypoint Info");
    CButtonPlus::Subclass(*this, IDC_INFO2, kBitmapInfo, "Second Reference Info");
    WatchFocus(IDC_REF1);
}

// Rebuilds radials and distance from the stored point, then looks the references up again. The
// edits and m_place.magnetic must be ready first, because restoring a reference already writes a
// position and moves the focus.
bool CWaypointDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pIdentEdit = AttachIdentEdit(IDC_IDENT, 5, WM_NEXTDLGCTL);
    SetUpEdits();
    WatchFocus(IDC_IDENT);
    CenterWindow();
    m_place.magnetic = GetAppState().IsMagnetic();
    m_bInitialising = true;

    const bool two = !m_ref1.ident.empty() && !m_ref2.ident.empty();
    const bool one = !m_ref1.ident.empty();
    if (two) {
        // Both radials are measured before either reference is restored. RestoreReference1 finds
        // no second reference set yet and places the point by radial and distance, so a radial
        // measured after it would start from a moved point. RestoreReference2 then brings the
        // point back by intersection.
        m_place.radial1 = CWaypointPlacement::TrueRadial(m_place.ref1.lat, m_place.ref1.lon, m_dLat, m_dLon);
        m_place.radial2 =
            CWaypointPlacement::TrueRadial(m_place.ref2.lat, m_place.ref2.lon, m_place.lat, m_place.lon);
        RestoreReference1();
        RestoreReference2();
        EnableControl(IDC_RADIAL1, true);
        EnableControl(IDC_DISTANCE, true);
        EnableRef2Group(true);
        EnableOK(true);
    } else if (one) {
        double course = 0.0, metres = 0.0;
        GetCourseDistance(m_place.ref1.lat, m_place.ref1.lon, m_place.lat, m_place.lon, course, metres);
        m_place.radial1 =
            CWaypointPlacement::TrueRadial(m_place.ref1.lat, m_place.ref1.lon, m_place.lat, m_place.lon);
        // Metres to nautical miles: 18520 m gives 10.0.
        m_place.distance = metres / 1852.0;
        RestoreReference1();
        EnableControl(IDC_RADIAL1, true);
        EnableControl(IDC_DISTANCE, true);
        EnableRef2Group(true);
    } else {
        EnableOK(false);
    }
    // From here on typing counts. The fill below sends its own change messages, but m_bFilling
    // makes OnCommand drop them.
    m_bInitialising = false;
    UpdateData(false);
    return true;
}

// Moves data from the edits to the members (save) or back. Members hold true radials while the
// edits show them magnetic or true according to m_place.magnetic, so both directions convert with
// the variation of the radial's own reference. A reference's magVar must therefore be current
// before either call.
void CWaypointDlg::UpdateData(bool save)
{
    if (save) {
        m_strIdent = GetDlgItemText(IDC_IDENT);
        m_ref1.ident = GetDlgItemText(IDC_REF1);
        m_ref2.ident = GetDlgItemText(IDC_REF2);
        if (m_pRadial1Edit)
            m_place.radial1 =
                CWaypointPlacement::ToTrue(m_pRadial1Edit->GetValue(), m_place.ref1.magVar, m_place.magnetic);
        if (m_pRadial2Edit)
            m_place.radial2 =
                CWaypointPlacement::ToTrue(m_pRadial2Edit->GetValue(), m_place.ref2.magVar, m_place.magnetic);
        if (m_pDistanceEdit)
            m_place.distance = m_pDistanceEdit->GetValue();
        // Both position edits are needed; with one of them missing the old position is kept whole.
        if (m_pLatEdit && m_pLonEdit) {
            m_dLat = m_pLatEdit->GetLatitude();
            m_dLon = m_pLonEdit->GetLongitude();
            m_dbLat = CDbLatLon(m_dLat);
            m_dbLon = CDbLatLon(m_dLon);
        }
        return;
    }
    m_bFilling = true;
    // Shows one decimal and gives the edit the value of that text, so the two agree: 123.456
    // becomes "123.5" and 123.5. The member keeps 123.456 until the next save reads the edit.
    auto setNumber = [](CDoubleFilterEdit* edit, double value) {
        if (!edit)
            return;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", value);
        edit->setText(QString::fromLatin1(buf));
        edit->m_dValue = std::atof(buf);
    };
    SetDlgItemText(IDC_IDENT, m_strIdent);
    SetDlgItemText(IDC_REF1, m_ref1.ident);
    SetDlgItemText(IDC_REF2, m_ref2.ident);
    setNumber(m_pRadial1Edit,
              CWaypointPlacement::ToDisplayed(m_place.radial1, m_place.ref1.magVar, m_place.magnetic));
    setNumber(m_pRadial2Edit,
              CWaypointPlacement::ToDisplayed(m_place.radial2, m_place.ref2.magVar, m_place.magnetic));
    setNumber(m_pDistanceEdit, m_place.distance);
    if (m_pLatEdit && m_pLonEdit) {
        m_pLatEdit->SetLatitude(m_dLat);
        m_pLonEdit->SetLongitude(m_dLon);
    }
    m_bFilling = false;
    // The edits show their values rounded; the members keep the true ones.
}

void CWaypointDlg::EnableOK(bool enable)
{
    EnableControl(IDOK, enable);
}

void CWaypointDlg::EnableControl(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

// Does nothing when the control does not exist; select applies to line edits alone and is ignored
// for other widgets.
void CWaypointDlg::FocusControl(int id, bool select)
{
    QWidget* w = GetDlgItem(id);
    if (!w)
        return;
    SetKeyboardFocus(w);
    if (select)
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
}

// Leaves the second radial out: it is enabled separately, once a second reference has been found.
void CWaypointDlg::EnableRef2Group(bool enable)
{
    EnableControl(IDC_REF2, enable);
    EnableControl(IDC_VERIFY2, enable);
    EnableControl(IDC_SEARCH2, enable);
}

std::string CWaypointDlg::PositionLine(const CDbLatLon& lat, const CDbLatLon& lon) const
{
    return " Lat: " + CLat(lat.GetRadians()).GetString() + "  Lon: " + CLon(lon.GetRadians()).GetString();
}

// Makes a computed point the dialog's result in radians, in database form and in the edits.
// m_bFilling is a plain flag and not a count, so this must not be called inside another filling
// section: it would end that section early.
void CWaypointDlg::ShowPosition(double lat, double lon)
{
    m_dLat = lat;
    m_dLon = lon;
    m_dbLat = CDbLatLon(lat);
    m_dbLon = CDbLatLon(lon);
    m_bFilling = true;
    if (m_pLatEdit)
        m_pLatEdit->SetLatitude(lat);
    if (m_pLonEdit)
        m_pLonEdit->SetLongitude(lon);
    m_bFilling = false;
}

void CWaypointDlg::SetStatus(const std::string& text)
{
    SetDlgItemText(IDC_STATUS, text);
}

// Replaces an emptied number by a selected "0", so that the next digit typed overwrites it. The
// change handlers call this before UpdateData(true), which then finds a number to read.
void CWaypointDlg::SetEmptyNumberToZero(int id)
{
    auto* edit = GetDlgItemAs<QLineEdit>(id);
    if (edit && edit->text().isEmpty()) {
        m_bFilling = true;
        edit->setText(QStringLiteral("0"));
        edit->selectAll();
        m_bFilling = false;
    }
}

void CWaypointDlg::PlaceByRadialDistance()
{
    m_place.PlaceByRadialDistance();
    ShowPosition(m_place.lat, m_place.lon);
}

// When the radials give no intersection, the shown position stays as it was.
void CWaypointDlg::PlaceByIntersection()
{
    if (m_place.PlaceByIntersection())
        ShowPosition(m_place.lat, m_place.lon);
}

// Reports a bad pair of references in the status line and in a message box, and sends the user
// back to the second one. The radial change handlers ask m_place directly instead, so this box
// does not come up while a radial is being typed.
bool CWaypointDlg::CheckReferenceSeparation()
{
    const unsigned id = m_place.CheckReferenceSeparation();
    if (id == 0)
        return true;
    const std::string text = CWaypointPlacement::Text(id);
    SetStatus(text);
    MdnMessageBox(text, MB_OK | MB_ICONWARNING);
    FocusControl(IDC_REF2);
    return false;
}

// Tells whether the two radials meet, and clears an old status when they do. With a reference
// missing the answer is false without any text, as there is nothing yet to complain about;
// otherwise the status names the problem, and m_place decides whether a box is shown too.
bool CWaypointDlg::CheckRadialIntersection()
{
    const CWaypointPlacement::Check check = m_place.CheckRadialIntersection();
    if (check.ok) {
        SetStatus(std::string());
        return true;
    }
    if (!m_place.ref1.set || !m_place.ref2.set)
        return false;
    SetStatus(check.status);
    if (check.warningBox)
        MdnMessageBox(check.status, MB_OK | MB_ICONWARNING);
    return false;
}

// Here and in PlaceRef, 1 means the first reference and any other number the second.
CWaypointDlg::RefState& CWaypointDlg::Ref(int which)
{
    return which == 1 ? m_ref1 : m_ref2;
}

CWaypointPlacement::Reference& CWaypointDlg::PlaceRef(int which)
{
    return which == 1 ? m_place.ref1 : m_place.ref2;
}

// Hands a reference to the placement. The RefState must already hold the new position, since that
// is where the radians come from; set then lets the reference take part in intersections.
void CWaypointDlg::TakeReference(int which, double var)
{
    const RefState& r = Ref(which);
    CWaypointPlacement::Reference& p = PlaceRef(which);
    p.lat = r.lat.GetRadians();
    p.lon = r.lon.GetRadians();
    p.magVar = var;
    p.set = true;
}

void CWaypointDlg::ShowReferencePosition(int which)
{
    const RefState& r = Ref(which);
    SetDlgItemText(which == 1 ? IDC_REF1_POS : IDC_REF2_POS, PositionLine(r.lat, r.lon));
}

void CWaypointDlg::EmptyReferenceEdit(int which)
{
    Ref(which).ident.clear();
    SetDlgItemText(which == 1 ? IDC_REF1 : IDC_REF2, std::string());
    FocusControl(which == 1 ? IDC_REF1 : IDC_REF2);
}

// Looks a known identifier up again, offering the stored variation and type to LookupReference. A
// reference that is no longer found is removed from its edit and never reaches the placement.
bool CWaypointDlg::RestoreReference(int which)
{
    RefState& r = Ref(which);
    double var = PlaceRef(which).magVar;
    if (!LookupReference(r.ident, r.lat, r.lon, var, r.magVarKnown, r.info, r.type)) {
        EmptyReferenceEdit(which);
        return false;
    }
    TakeReference(which, var);
    ShowReferencePosition(which);
    return true;
}

void CWaypointDlg::RestoreReference1()
{
    if (!RestoreReference(1))
        return;
    // While the dialog opens, the radial measured from the stored point must survive. Later a
    // restored reference starts at a displayed radial of 0, which is converted because m_place
    // keeps true radials.
    if (!m_bInitialising)
        m_place.radial1 = CWaypointPlacement::ToTrue(0.0, m_place.ref1.magVar, m_place.magnetic);
    if (m_place.ref2.set)
        PlaceByIntersection();
    else
        PlaceByRadialDistance();
    EnableControl(IDC_RADIAL1, true);
    EnableControl(IDC_DISTANCE, true);
    EnableRef2Group(true);
    FocusControl(IDC_RADIAL1);
}

// Outside initialisation the second radial is measured to the current point, so adding the
// reference does not by itself ask for a different place. While the dialog opens, OnInitDialog has
// already measured it and the intersection follows at once, without the checks and their boxes.
void CWaypointDlg::RestoreReference2()
{
    if (!RestoreReference(2))
        return;
    if (!m_bInitialising) {
        m_place.radial2 =
            CWaypointPlacement::TrueRadial(m_place.ref2.lat, m_place.ref2.lon, m_place.lat, m_place.lon);
        if (CheckReferenceSeparation() && CheckRadialIntersection())
            PlaceByIntersection();
    } else {
        PlaceByIntersection();
    }
    EnableControl(IDC_RADIAL2, true);
    FocusControl(IDC_RADIAL2);
}

// Searches for the typed identifier, in upper case. The results go into locals and are taken over
// after success, so a failed search leaves the position, variation and info of the old reference
// in place.
bool CWaypointDlg::FindReference(int which)
{
    RefState& r = Ref(which);
    r.ident = UpperAscii(r.ident);
    CDbLatLon lat, lon;
    double var = 0.0;
    bool known = false;
    std::string info;
    std::uint16_t type = r.type;
    if (!SearchReference(r.ident, lat, lon, var, known, info, type))
        return false;
    r.lat = lat;
    r.lon = lon;
    r.magVarKnown = known;
    r.info = info;
    r.type = type;
    TakeReference(which, var);
    return true;
}

// Resolves the first reference if its edit has changed. The result says whether OnOK may go on:
// true also for an unchanged or an empty edit, because references are optional, and false when the
// identifier was not found.
bool CWaypointDlg::VerifyReference1()
{
    if (!m_ref1.changed) {
        FocusControl(IDC_RADIAL1);
        return true;
    }
    RefState& r = m_ref1;
    if (r.ident.empty()) {
        ClearReference1();
        r.changed = false;
        return true;
    }
    if (!FindReference(1)) {
        // The quiet case empties the edit without a message and keeps the rest of the reference;
        // the normal case reports it and clears both references.
        if (m_bQuietNotFound) {
            SetDlgItemText(IDC_REF1, std::string());
            FocusControl(IDC_REF1);
            return false;
        }
        MdnMessageBox(2333, MB_OK | MB_ICONWARNING);
        ClearReference1();
        FocusControl(IDC_REF1);
        return false;
    }
    // With a distance of 0 and no second reference, the point starts on the new reference itself,
    // and the user moves it away by radial and distance.
    m_place.distance = 0.0;
    ShowReferencePosition(1);
    if (!m_bInitialising)
        m_place.radial1 = CWaypointPlacement::ToTrue(0.0, m_place.ref1.magVar, m_place.magnetic);
    // Fills the edits before placing the point, so that ShowPosition has the last word on latitude
    // and longitude.
    UpdateData(false);
    if (m_place.ref2.set)
        PlaceByIntersection();
    else
        PlaceByRadialDistance();
    EnableControl(IDC_RADIAL1, true);
    EnableControl(IDC_DISTANCE, true);
    EnableRef2Group(true);
    if (m_bRef1EnablesOK)
        EnableOK(true);
    FocusControl(IDC_RADIAL1);
    r.changed = false;
    return true;
}

// Resolves the second reference, without a test for changes: the Verify button repeats the search
// each time, while OnOK and the Enter key test the flag beforehand. An empty edit is accepted.
bool CWaypointDlg::VerifyReference2()
{
    RefState& r = m_ref2;
    if (r.ident.empty()) {
        r.changed = false;
        return true;
    }
    if (!FindReference(2)) {
        if (!m_bQuietNotFound)
            MdnMessageBox(2333, MB_OK | MB_ICONWARNING);
        EmptyReferenceEdit(2);
        return false;
    }
    if (!m_bInitialising) {
        m_place.radial2 =
            CWaypointPlacement::TrueRadial(m_place.ref2.lat, m_place.ref2.lon, m_place.lat, m_place.lon);
        // A pair that fails the separation check loses its second reference, and true lets the
        // caller go on with the first alone. The changed flag is cleared last, because emptying
        // the edit runs outside m_bFilling and can set it again.
        if (!CheckReferenceSeparation()) {
            EmptyReferenceEdit(2);
            m_place.ref2.set = false;
            EnableControl(IDC_RADIAL2, false);
            r.changed = false;
            return true;
        }
        if (!CheckRadialIntersection())
            EnableOK(false);
    }
    ShowReferencePosition(2);
    UpdateData(false);
    // Outside initialisation the radial was just measured to the current point, so there is no
    // need to move that point.
    if (m_bInitialising)
        PlaceByIntersection();
    EnableControl(IDC_RADIAL2, true);
    FocusControl(IDC_RADIAL2);
    r.changed = false;
    return true;
}

// Takes a reference from the name search instead of a typed identifier. The navigation set is
// checked before the search opens, because the chosen key is resolved in that set; a null key
// means the user cancelled.
void CWaypointDlg::OnSearchReference(int which)
{
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    if (!nav) {
        MdnMessageBox(CPlainNameSearchDlg::kNoNavDatabaseText, MB_OK | MB_ICONWARNING);
        return;
    }
    const CVkrDatabaseKey key = s_pickPlainName(this, 224);
    if (key.IsNull(0))
        return;
    const CBaseDBRec* rec = nav->GetRecord(key);
    if (!rec)
        return;
    RefState& r = Ref(which);
    rec->GetDbLat(r.lat);
    rec->GetDbLon(r.lon);
    r.info = rec->GetInfo(key);
    r.ident = rec->GetID();
    // Removes trailing blanks, so "ABC  " is kept as "ABC".
    while (!r.ident.empty() && r.ident.back() == ' ')
        r.ident.pop_back();
    double var = 0.0;
    r.magVarKnown = rec->GetMagVar(var);
    // The chosen point's kind, so that later checks look for it as what it is.
    r.type = static_cast<std::uint16_t>(nav->GetKeyType(key) & 0xFF);
    TakeReference(which, var);
    // The record is already resolved, so OnOK must not search for its identifier again.
    // UpdateData(false) below writes the edit under m_bFilling, which keeps this flag false.
    r.changed = false;
    ShowReferencePosition(which);
    // A new second reference gets the radial to the current point; a new first one keeps the
    // radial already there.
    if (which == 2)
        m_place.radial2 =
            CWaypointPlacement::TrueRadial(m_place.ref2.lat, m_place.ref2.lon, m_place.lat, m_place.lon);
    UpdateData(false);
    // A second reference alone places nothing, since its radial fixes no point.
    if (m_place.ref1.set && m_place.ref2.set)
        PlaceByIntersection();
    else if (which == 1)
        PlaceByRadialDistance();
    EnableControl(IDC_RADIAL1, true);
    EnableControl(IDC_DISTANCE, true);
    EnableRef2Group(true);
    if (which == 2)
        EnableControl(IDC_RADIAL2, true);
    FocusControl(which == 1 ? IDC_RADIAL1 : IDC_RADIAL2);
}

// Places the point anew while the first radial is typed: by radial and distance without a second
// reference, otherwise by intersection. OK is available only while the references and radials give
// a point.
void CWaypointDlg::OnRadial1Change()
{
    if (m_bInitialising)
        return;
    SetEmptyNumberToZero(IDC_RADIAL1);
    UpdateData(true);
    EnableRef2Group(true);
    if (m_ref2.ident.empty() || !m_place.ref2.set) {
        PlaceByRadialDistance();
        EnableOK(true);
        return;
    }
    if (m_place.CheckReferenceSeparation() == 0 && CheckRadialIntersection()) {
        PlaceByIntersection();
        // The distance is now a result of the intersection. Were showing it treated as typing,
        // OnDistanceChange would drop the second reference; both flags prevent that.
        m_bSuppressClearing = true;
        m_bFilling = true;
        if (m_pDistanceEdit) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", m_place.distance);
            m_pDistanceEdit->setText(QString::fromLatin1(buf));
        }
        m_bFilling = false;
        m_bSuppressClearing = false;
        EnableOK(true);
    } else {
        EnableOK(false);
    }
}

// A typed distance means placement by radial and distance from the first reference, so the second
// reference is given up.
void CWaypointDlg::OnDistanceChange()
{
    if (m_bInitialising || m_bSuppressClearing)
        return;
    SetEmptyNumberToZero(IDC_DISTANCE);
    UpdateData(true);
    PlaceByRadialDistance();
    ClearReference2();
    EnableOK(true);
}

// Unlike the first radial this has no fallback to radial and distance: without a valid
// intersection the point stays and OK is disabled.
void CWaypointDlg::OnRadial2Change()
{
    if (m_bInitialising)
        return;
    SetEmptyNumberToZero(IDC_RADIAL2);
    UpdateData(true);
    if (m_place.CheckReferenceSeparation() == 0 && CheckRadialIntersection()) {
        PlaceByIntersection();
        m_bFilling = true;
        if (m_pDistanceEdit) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", m_place.distance);
            m_pDistanceEdit->setText(QString::fromLatin1(buf));
        }
        m_bFilling = false;
        EnableOK(true);
    } else {
        EnableOK(false);
    }
}

// Also clears the second reference and locks its controls, because a second reference is used only
// together with a first.
void CWaypointDlg::ClearReference1()
{
    m_ref1 = RefState();
    SetDlgItemText(IDC_REF1, std::string());
    m_place.radial1 = 0.0;
    m_place.ref1.set = false;
    EnableControl(IDC_RADIAL1, false);
    EnableControl(IDC_DISTANCE, false);
    SetStatus(std::string());
    SetDlgItemText(IDC_REF1_POS, std::string());
    ClearReference2();
    EnableRef2Group(false);
}

void CWaypointDlg::ClearReference2()
{
    // Keeps the second reference while OnRadial1Change writes the computed distance.
    if (m_bSuppressClearing)
        return;
    m_ref2 = RefState();
    m_bFilling = true;
    SetDlgItemText(IDC_REF2, std::string());
    m_bFilling = false;
    m_place.radial2 = 0.0;
    m_place.ref2.set = false;
    EnableControl(IDC_RADIAL2, false);
    SetStatus(std::string());
    SetDlgItemText(IDC_REF2_POS, std::string());
}

void CWaypointDlg::ShowInfo(int which)
{
    const std::string& info = which == 1 ? m_ref1.info : m_ref2.info;
    if (info.empty())
        return;
    CWayptInfo dlg(info, this);
    dlg.DoModal();
}

// Handles Enter in the reference edits. The edits are read first because verification works on the
// stored identifier. Enter in an unchanged, empty second reference acts as OK, so a point can be
// finished from the keyboard without one.
bool CWaypointDlg::OnDialogMessage(unsigned message, std::uintptr_t, std::intptr_t)
{
    if (message == WM_ENTER_REF1) {
        UpdateData(true);
        if (m_ref1.changed)
            VerifyReference1();
        else
            FocusControl(IDC_RADIAL1);
        return true;
    }
    if (message == WM_ENTER_REF2) {
        UpdateData(true);
        if (m_ref2.changed)
            VerifyReference2();
        else if (!m_ref2.ident.empty())
            FocusControl(IDC_RADIAL2);
        else
            OnOK();
        return true;
    }
    return false;
}

void CWaypointDlg::OnFocusGained(int id)
{
    // Entering the first reference checks the identifier early; the result is not used here, and
    // OnOK checks again before closing.
    if (id == IDC_REF1)
        ValidateIdent();
}

void CWaypointDlg::OnFocusLost(int id)
{
    // OnOK sets the same flag before validating, since Enter can close the dialog without the
    // focus leaving the identifier.
    if (id == IDC_IDENT)
        m_bIdentLeft = true;
}

bool CWaypointDlg::OnCommand(int id, int code)
{
    // Has to come before the switch: without it every fill would mark references as changed and
    // recompute the point from half-filled edits.
    if (m_bFilling && code == EN_CHANGE)
        return true;
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_IDENT:
                UpdateData(true);
                EnableOK(!m_strIdent.empty());
                return true;
            case IDC_LAT:
            case IDC_LON:
                EnableOK(!m_bInitialising);
                return true;
            case IDC_REF1:
                // Typing only marks the reference; the search waits for Enter, Verify or OK, so
                // partial identifiers are not looked up.
                m_ref1.changed = true;
                if (m_bRefChangeEnablesOK)
                    EnableOK(!m_bInitialising);
                return true;
            case IDC_REF2:
                m_ref2.changed = true;
                return true;
            case IDC_RADIAL1:
                OnRadial1Change();
                return true;
            case IDC_DISTANCE:
                OnDistanceChange();
                return true;
            case IDC_RADIAL2:
                OnRadial2Change();
                return true;
            default:
                break;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_VERIFY1:
                // FindReference searches for the stored identifier, so the edit has to be read
                // before verifying. Search needs no such step, as it replaces the identifier.
                UpdateData(true);
                VerifyReference1();
                return true;
            case IDC_VERIFY2:
                UpdateData(true);
                VerifyReference2();
                return true;
            case IDC_SEARCH1:
                OnSearchReference(1);
                return true;
            case IDC_SEARCH2:
                OnSearchReference(2);
                return true;
            case IDC_INFO1:
                ShowInfo(1);
                return true;
            case IDC_INFO2:
                ShowInfo(2);
                return true;
            default:
                break;
        }
    }
    return CDialog::OnCommand(id, code);
}

bool CWaypointDlg::CheckNumberEntries()
{
    for (CLatLonEdit* edit : {m_pLatEdit, m_pLonEdit})
        if (edit && !edit->CheckEntry())
            return false;
    // Finds the number edits by type, so those a derived dialog adds are checked as well. The
    // first failing entry ends the check.
    for (auto* edit : findChildren<CDoubleFilterEdit*>())
        if (!edit->CheckEntry())
            return false;
    return true;
}

// Checks the numbers before reading them, resolves references typed but not yet verified, and
// validates the identifier last. A failure at any step leaves the dialog open.
void CWaypointDlg::OnOK()
{
    if (!CheckNumberEntries())
        return;
    UpdateData(true);
    if (m_strIdent.empty()) {
        MdnMessageBox(EmptyIdentText(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_ref1.changed && !VerifyReference1())
        return;
    if (m_ref2.changed && !VerifyReference2())
        return;
    // Verifying may have rewritten the edits and moved the point, so they are read once more
    // before the result is final.
    UpdateData(true);
    m_bIdentLeft = true;
    if (ValidateIdent()) {
        EndDialog(IDOK);
        return;
    }
    FocusControl(IDC_IDENT, true);
}

CWayptInfo::CWayptInfo(const std::string& text, QWidget* parent) : CDialog(IDD, parent), m_strText(text) {}

bool CWayptInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT, m_strText);
    return true;
}
