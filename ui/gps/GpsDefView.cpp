/*
 * Runs the form that prepares a GPS RAIM prediction for a route. SetRoute copies the route, sets
 * its ground speeds and builds the prediction input over that copy; FillView and FillList show the
 * result. List edits change the copy in m_pRoute and rebuild the rows, with m_rowMap leading from
 * a row back to its waypoint. The departure and the route spacing, which is twice the RNP, reach
 * the input on Report, which checks the entries and the almanac before it runs the engine.
 * SetRoute has to succeed before Report can do anything.
 */
#include "ui/gps/GpsDefView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTimeEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/EntryFilters.h"
#include "foundation/GenStr.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Document.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/ListColumns.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsProgressDlg.h"
#include "ui/gps/WptOptionDlg.h"

namespace {

// The LText entries for the waypoints, date, time and RNP only reserve place and id; OnInitDialog
// puts the Qt controls there.
const CDialogTemplate kTemplate{
    CGpsDefView::IDD,
    "",
    DlgChild,
    "MS Sans Serif",
    8,
    // Wider than the classic 292 units: the desktop's fonts need the room,
    // the list all its columns.
    394,
    166,
    {
        {ControlKind::LText, CGpsDefView::IDC_WAYPOINTS, "", 7, 7, 250, 110},
        {ControlKind::PushButton, CGpsDefView::IDC_LEG_OPTIONS, "Leg Options..", 7, 121, 60, 14, CtlDisabled},
        {ControlKind::PushButton, CGpsDefView::IDC_TOGGLE_OCEANIC, "Toggle Oceanic", 72, 121, 60, 14,
         CtlDisabled},
        {ControlKind::GroupBox, -1, "FMS/Receiver Type", 264, 3, 124, 24},
        {ControlKind::LText, CGpsDefView::IDC_RECEIVER, "Type of GPS", 270, 13, 114, 10, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Departure &Date", 264, 29, 124, 26},
        {ControlKind::LText, CGpsDefView::IDC_DATE, "", 270, 39, 80, 12},
        {ControlKind::GroupBox, -1, "UTC Departure &Time", 264, 57, 124, 26},
        {ControlKind::LText, CGpsDefView::IDC_TIME, "", 270, 67, 80, 12},
        {ControlKind::GroupBox, -1, "RNP Option(Route Spacing)", 264, 85, 124, 30},
        {ControlKind::LText, -1, "RNP -", 269, 98, 22, 10},
        {ControlKind::LText, CGpsDefView::IDC_RNP, "", 292, 96, 44, 12},
        {ControlKind::LText, CGpsDefView::IDC_SPACING, "(Custom)", 338, 98, 46, 10},
        {ControlKind::DefPushButton, CGpsDefView::IDC_REPORT, "Report", 292, 121, 44, 14},
        {ControlKind::PushButton, CGpsDefView::IDC_CLOSE, "&Close", 344, 121, 44, 14},
        {ControlKind::PushButton, CGpsDefView::IDC_HELP, "&Help", 344, 140, 44, 14, CtlHidden},
        {ControlKind::LText, -1,
         "You should check the most recent Notice Advisory to Navstar Users\n(NANU) and Notice to Airmen "
         "(NOTAM) for satellite outage information.",
         7, 140, 311, 22},
    },
};
// This has to stay below kTemplate: objects of one source file are constructed in order, and the
// registration needs the finished template.
const CDialogTemplateRegistration kRegistration(kTemplate);

// An RNP as listed in the box and the spacing label shown beside it, twice the RNP: 0.3 goes with
// 0.6 nm.
struct RnpItem {
    const char* text;
    const char* label;
};
// Order matters. OnRnpChosen uses the position to find the label, and FillView selects position 6
// for RNP 30.
const RnpItem kRnpItems[] = {{"0.3", "(0.6 nm)"}, {"1", "(2.0 nm)"},   {"2", "(4.0 nm)"},   {"4", "(8.0 nm)"},
                             {"5", "(10.0 nm)"},  {"10", "(20.0 nm)"}, {"30", "(60.0 nm)"}, {"", "(Custom)"}};

// The limits named here are those set in RnpInRange; change both together.
constexpr const char* kRnpRangeText = "Enter RNP value between 0.01 and 99.99";

std::string SpacingLabel(double spacing)
{
    return FormatString("(%.2f nm)", spacing);
}

// Hemisphere, degrees and minutes with the minutes rounded to tenths.
std::string DegMinText(double radians, bool longitude)
{
    char letter = 0;
    int degrees = 0;
    double minutes = 0.0;
    if (longitude)
        CLon(radians).GetDegMin(letter, degrees, minutes);
    else
        CLat(radians).GetDegMin(letter, degrees, minutes);
    // Minutes above 59.9 are carried into the degrees so that the text cannot read 60.0: 45
    // degrees 59.97 minutes becomes 46 00.0.
    if (minutes > 59.9) {
        minutes = 0.0;
        ++degrees;
    }
    const std::string hemisphere(1, letter);
    // The longest text, such as W 123 45.6, takes 10 characters and the terminator.
    char text[13];
    if (longitude)
        FormatBytes(text, sizeof text, "%s %03d %04.1f", hemisphere.c_str(), degrees, minutes);
    else
        FormatBytes(text, sizeof text, "%s %02d %04.1f", hemisphere.c_str(), degrees, minutes);
    return text;
}

}  // namespace

CGpsDefView::CGpsDefView(CDocument& document, QWidget* parent) : CDialog(IDD, parent), m_document(document)
{
    // The labels are filled before Create, so OnRnpChosen has them from the first signal on.
    for (const RnpItem& item : kRnpItems)
        m_rnpLabels.push_back(item.label);
    Create();
}

CGpsDefView::~CGpsDefView() = default;

QSize CGpsDefView::sizeHint() const
{
    // Template units can be turned into pixels only once the dialog exists; until then the base
    // class answers.
    if (!IsCreated())
        return CDialog::sizeHint();
    return QSize(Units().ToPixelsX(kTemplate.cx), Units().ToPixelsY(kTemplate.cy));
}

std::string CGpsDefView::LatText(double radians)
{
    return DegMinText(radians, false);
}

std::string CGpsDefView::LonText(double radians)
{
    return DegMinText(radians, true);
}

QTreeWidget* CGpsDefView::List() const
{
    return GetDlgItemAs<QTreeWidget>(IDC_WAYPOINTS);
}
QComboBox* CGpsDefView::RnpBox() const
{
    return GetDlgItemAs<QComboBox>(IDC_RNP);
}
QDateEdit* CGpsDefView::DatePicker() const
{
    return GetDlgItemAs<QDateEdit>(IDC_DATE);
}
QTimeEdit* CGpsDefView::TimePicker() const
{
    return GetDlgItemAs<QTimeEdit>(IDC_TIME);
}

bool CGpsDefView::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    SubclassDlgItem(IDC_WAYPOINTS, list);
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // Clicking a row that is already selected changes no selection, yet the leg buttons may have
    // been turned off since by the focus moving to another field. The click signal turns them on
    // again.
    connect(list, &QTreeWidget::itemClicked, this, [this] { OnSelectionChanged(); });

    auto* date = new QDateEdit;
    date->setCalendarPopup(true);
    SubclassDlgItem(IDC_DATE, date);
    auto* time = new QTimeEdit;
    SubclassDlgItem(IDC_TIME, time);
    auto* rnp = new QComboBox;
    rnp->setEditable(true);
    // Typed values must not become list items, or the positions would no longer match m_rnpLabels.
    rnp->setInsertPolicy(QComboBox::NoInsert);
    SubclassDlgItem(IDC_RNP, rnp);
    // Both activated and textEdited come only from the user's actions, so FillView can set the box
    // without running these handlers.
    connect(rnp, &QComboBox::activated, this, [this](int index) { OnRnpChosen(index); });
    connect(rnp->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { OnRnpEdited(text); });
    // The filter lets eventFilter see the focus move into these fields.
    for (QWidget* w : std::initializer_list<QWidget*>{date, time, rnp, rnp->lineEdit()})
        w->installEventFilter(this);
    return true;
}

// Takes a private copy of the route and shows it. Returns 1 when the form is ready, or 0 when
// there is no host or loaded almanac; in that case only m_nWaypoints has changed, and an earlier
// route and input stay in place.
int CGpsDefView::SetRoute(const CGpsRoute& route)
{
    m_nWaypoints = route.GetWaypointCount();
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CAlmanac* almanac = nullptr;
    if (!host || !host->GetLoadedAlmanac(almanac) || !almanac)
        return 0;
    m_pCfg = host->GetUserCfg();
    auto copy = std::make_unique<CGpsRoute>(route);
    // One speed goes to the whole copy, replacing what the route brought along: the user's flight
    // speed, or 400 without settings. OnLegOptions can then change it leg by leg.
    const int speed = m_pCfg ? m_pCfg->m_nFlightSpeed : 400;
    for (int i = 0; i < copy->GetWaypointCount(); ++i)
        copy->GetWaypoint(i).m_nGroundSpeed = speed;
    CTime now;
    GetCurrentTimeChecked(now);
    m_timeDeparture = now;
    // The input holds a plain pointer to the route, so the old input goes before the assignment
    // below destroys the old route.
    m_pInput.reset();
    m_pRoute = std::move(copy);
    m_pInput = std::make_unique<CGpsPredictionInput>(
        m_pRoute.get(), almanac, m_pCfg ? &m_pCfg->m_SatBlackball : nullptr, m_timeDeparture,
        m_pCfg ? m_pCfg->m_dRouteSpacing : 60.0, m_pCfg ? m_pCfg->GetGpsType() : 0);
    // Start time and spacing are read back so that the form shows the values the input holds.
    m_timeDeparture = m_pInput->GetStartTime();
    m_dRouteSpacing = m_pInput->GetRouteSpacing();
    FillView();
    return 1;
}

void CGpsDefView::FillView()
{
    SetDlgItemText(IDC_RECEIVER, GetReceiverTypeName(m_pCfg ? m_pCfg->GetGpsType() : 0));
    FillList();

    QDateEdit* date = DatePicker();
    QTimeEdit* time = TimePicker();
    if (date) {
        // The last date stays inside 32-bit seconds since 1970, which run out in January 2038.
        date->setDateRange(QDate(1970, 1, 2), QDate(2037, 12, 31));
        date->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    }

    m_dRouteSpacing = m_pInput ? m_pInput->GetRouteSpacing() : m_dRouteSpacing;
    if (QComboBox* rnp = RnpBox()) {
        rnp->clear();
        for (const RnpItem& item : kRnpItems)
            rnp->addItem(QString::fromLatin1(item.text));
        // On the first fill the remembered text is empty, so the box shows half the spacing: 4.0
        // gives 2.00. On a later fill, a remembered text that does not double to the input's
        // spacing gives way to the listed RNP 30.
        if (!m_strRnpText.empty() && 2.0 * StrToDouble(m_strRnpText.c_str()) != m_dRouteSpacing) {
            m_dRouteSpacing = 60.0;
            // Position 6 is the 30 entry of kRnpItems, which belongs to the 60 nm set above.
            rnp->setCurrentIndex(6);
        } else {
            m_strRnpText = FormatString("%.2f", m_dRouteSpacing / 2.0);
            // No list entry is current while the box shows a number of its own.
            rnp->setCurrentIndex(-1);
            rnp->setEditText(FromUtf8(m_strRnpText));
        }
    }
    SetDlgItemText(IDC_SPACING, SpacingLabel(m_dRouteSpacing));
    if (time) {
        time->setDisplayFormat(QStringLiteral("HH':'mm' UTC'"));
        time->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
    // The departure is shown and typed in UTC, whatever the machine's zone.
    const std::tm tm = m_timeDeparture.GetGmtTm();
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    if (date)
        date->setDate(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    if (time)
        time->setTime(QTime(tm.tm_hour, tm.tm_min));
    EnableLegButtons(false);
}

void CGpsDefView::FillList()
{
    QTreeWidget* list = List();
    if (!list || !m_pRoute)
        return;
    // The columns are set up once; clearing the list below removes the rows but keeps the header.
    if (!m_bColumnsMade) {
        list->setColumnCount(5);
        list->setHeaderLabels({QStringLiteral("Wpt ID"), QStringLiteral("Latitude"),
                               QStringLiteral("Longitude"), QStringLiteral("Ground Speed"),
                               QStringLiteral("Oceanic/Remote")});
        const int widths[5] = {55, 80, 80, 85, 100};
        for (int c = 0; c < 5; ++c)
            list->setColumnWidth(c, widths[c]);
        m_bColumnsMade = true;
    }
    list->clear();
    const int n = m_pRoute->GetWaypointCount();
    // One slot per waypoint is enough, since rows can only be fewer. Neighbours with the same
    // identifier share a row: A, B, B, C gives three rows and the map 0, 1, 3, -1.
    m_rowMap.assign(static_cast<std::size_t>(n), -1);
    std::string lastIdent;
    QTreeWidgetItem* lastRow = nullptr;
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        CGpsRouteWpt& w = m_pRoute->GetWaypoint(i);
        const std::string ident = w.GetIdent();
        // Only neighbours are merged, so an identifier that returns later in the route gets a new
        // row. Testing lastRow makes the first waypoint open a row even if its identifier is
        // empty.
        if (!lastRow || ident != lastIdent) {
            auto* row = new QTreeWidgetItem(list);
            row->setText(0, FromUtf8(ident));
            row->setText(1, FromUtf8(LatText(w.m_lat.GetRadians())));
            row->setText(2, FromUtf8(LonText(w.m_lon.GetRadians())));
            row->setText(3, QString::number(static_cast<std::uint32_t>(w.m_nGroundSpeed)));
            row->setText(4, w.m_bOceanic ? QStringLiteral("Yes") : QStringLiteral("No"));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(4, Qt::AlignCenter);
            m_rowMap[static_cast<std::size_t>(rows++)] = i;
            lastRow = row;
            lastIdent = ident;
        }
        // No leg starts at the last waypoint, so its row shows neither speed nor oceanic state.
        // When it shares a row with its neighbour, lastRow is that shared row. Its flag is cleared
        // too, except when the whole route makes a single row.
        if (i == n - 1) {
            lastRow->setText(3, QString());
            lastRow->setText(4, QString());
            if (rows > 1)
                w.m_bOceanic = 0;
        }
    }
    FitColumnsToContent(list);
    // Rebuilding has dropped the selection, so there is no leg for the buttons to work on.
    EnableLegButtons(false);
}

void CGpsDefView::EnableLegButtons(bool enable)
{
    if (QWidget* b = GetDlgItem(IDC_LEG_OPTIONS))
        b->setEnabled(enable);
    if (QWidget* b = GetDlgItem(IDC_TOGGLE_OCEANIC))
        b->setEnabled(enable);
}

void CGpsDefView::OnSelectionChanged()
{
    QTreeWidget* list = List();
    if (!list)
        return;
    int first = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->isSelected()) {
            first = r;
            break;
        }
    // With nothing selected the buttons keep their state.
    if (first < 0)
        return;
    // The first selected row decides. If it is the last row there is no leg after it, and both
    // buttons go off.
    EnableLegButtons(first != list->topLevelItemCount() - 1);
}

bool CGpsDefView::eventFilter(QObject* watched, QEvent* event)
{
    QComboBox* rnp = RnpBox();
    // Entering the date, time or RNP field turns the leg buttons off until a row is selected or
    // clicked again.
    if (event->type() == QEvent::FocusIn)
        EnableLegButtons(false);
    if (event->type() == QEvent::FocusOut && rnp && watched == rnp->lineEdit()) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        // The drop-down list taking the focus is no leaving.
        if (focus->reason() != Qt::PopupFocusReason)
            OnRnpLeave();
    }
    return CDialog::eventFilter(watched, event);
}

void CGpsDefView::OnRnpChosen(int index)
{
    // Only the label changes here. The spacing itself is taken from the box's text later, at the
    // latest by OnReport.
    if (index >= 0 && index < static_cast<int>(m_rnpLabels.size()))
        SetDlgItemText(IDC_SPACING, m_rnpLabels[static_cast<std::size_t>(index)]);
}

// The RNP as typed, when it is a number from 0.01 to 99.99.
bool CGpsDefView::RnpInRange(double& rnp) const
{
    // Without a box the answer is false, so callers that can do without one test RnpBox first. The
    // parsed number comes back in rnp.
    const QComboBox* box = RnpBox();
    CDoubleFilter range;
    range.m_dMin = 0.01;
    range.m_dMax = 99.99;
    return box && range.IsComplete(ToUtf8(box->currentText()), rnp);
}

void CGpsDefView::OnRnpEdited(const QString&)
{
    // A text that is no RNP yet stays as typed; leaving the box or Report refuses it.
    double rnp = 0.0;
    if (!RnpInRange(rnp))
        return;
    // Typing 5 shows 10.00 nm and stores 10. A text out of range, such as 100, leaves the label
    // and the spacing at the last accepted value.
    SetDlgItemText(IDC_SPACING, SpacingLabel(2.0 * rnp));
    m_dRouteSpacing = 2.0 * rnp;
}

// Accepts the RNP in the box and returns true, or shows the permitted range, selects the text,
// returns the focus to the box and answers false. Without a box there is nothing to refuse.
bool CGpsDefView::OnRnpLeave()
{
    QComboBox* box = RnpBox();
    if (!box)
        return true;
    double rnp = 0.0;
    if (!RnpInRange(rnp)) {
        MdnMessageBox(kRnpRangeText, MB_OK | MB_ICONERROR);
        box->lineEdit()->selectAll();
        box->lineEdit()->setModified(true);
        SetKeyboardFocus(box);
        return false;
    }
    SetDlgItemText(IDC_SPACING, SpacingLabel(2.0 * rnp));
    m_dRouteSpacing = 2.0 * rnp;
    return true;
}

bool CGpsDefView::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return CDialog::OnCommand(id, code);
    switch (id) {
        case IDC_REPORT:
            OnReport();
            return true;
        case IDC_LEG_OPTIONS:
            OnLegOptions();
            return true;
        case IDC_TOGGLE_OCEANIC:
            OnToggleOceanic();
            return true;
        case IDC_CLOSE:
            // After the button's own handler: the window goes with the
            // document. Dropped if the window is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The document is asked only while its window still holds it.
                    CMDIChildWnd* child = nullptr;
                    // The view may sit several widgets deep, so the parents are climbed until an
                    // MDI child window turns up.
                    for (QWidget* w = parentWidget(); w && !child; w = w->parentWidget())
                        child = qobject_cast<CMDIChildWnd*>(w);
                    if (!child || child->GetDocument() != &m_document)
                        return;
                    // The window can go away while SaveModified runs. QPointer becomes null when
                    // its object is destroyed, so window and document are both checked again
                    // before closing.
                    QPointer<CMDIChildWnd> guard(child);
                    if (m_document.SaveModified() && guard && guard->GetDocument() == &m_document)
                        m_document.OnCloseDocument();
                },
                Qt::QueuedConnection);
            return true;
        case IDC_HELP:
            // The Help button is hidden in the template; a click is taken as handled and does
            // nothing.
            return true;
        default:
            return CDialog::OnCommand(id, code);
    }
}

void CGpsDefView::OnToggleOceanic()
{
    QTreeWidget* list = List();
    if (!list || !m_pRoute)
        return;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        // The size test keeps the row inside m_rowMap before it is used as an index.
        if (!list->topLevelItem(r)->isSelected() || r >= static_cast<int>(m_rowMap.size()))
            continue;
        const int i = m_rowMap[static_cast<std::size_t>(r)];
        if (i < 0)
            continue;
        CGpsRouteWpt& w = m_pRoute->GetWaypoint(i);
        // Each selected row flips on its own, so a mixed selection swaps its states and does not
        // become uniform.
        w.m_bOceanic = w.m_bOceanic ? 0 : 1;
        const std::string ident = w.GetIdent();
        // Waypoints merged into the row take the same flag, as OnReport and the prediction input
        // work on the whole route and not on the rows. The run ends at the first other identifier.
        for (int k = i + 1; k < m_pRoute->GetWaypointCount() && m_pRoute->GetWaypoint(k).GetIdent() == ident;
             ++k)
            m_pRoute->GetWaypoint(k).m_bOceanic = w.m_bOceanic;
    }
    FillList();
}

void CGpsDefView::OnLegOptions()
{
    QTreeWidget* list = List();
    if (!list || !m_pRoute)
        return;
    // The dialog edits a single leg, so only the first selected row counts.
    int row = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->isSelected()) {
            row = r;
            break;
        }
    if (row < 0 || row >= static_cast<int>(m_rowMap.size()))
        return;
    const int i = m_rowMap[static_cast<std::size_t>(row)];
    const int n = m_pRoute->GetWaypointCount();
    // No leg starts at the last waypoint, so there is nothing to edit.
    if (i < 0 || i == n - 1)
        return;
    CGpsRouteWpt& from = m_pRoute->GetWaypoint(i);
    const std::string ident = from.GetIdent();
    // The leg ends at the next waypoint with another identifier: in A, B, B, C the leg from the
    // first B ends at C. If the rest of the route repeats the identifier, the last waypoint stands
    // as the end.
    int to = n - 1;
    for (int k = i + 1; k < n; ++k)
        if (m_pRoute->GetWaypoint(k).GetIdent() != ident) {
            to = k;
            break;
        }
    CWptOptionDlg dlg(this);
    dlg.m_nSpeed = from.m_nGroundSpeed;
    dlg.m_bOceanic = from.m_bOceanic;
    dlg.m_strFrom = ident;
    dlg.m_strTo = m_pRoute->GetWaypoint(to).GetIdent();
    int select = row;
    if (dlg.DoModal() == IDOK) {
        // Speed and flag go to the whole run merged into the row, so its hidden waypoints agree
        // with the one shown.
        for (int k = i; k < n && (k == i || m_pRoute->GetWaypoint(k).GetIdent() == ident); ++k) {
            m_pRoute->GetWaypoint(k).m_nGroundSpeed = dlg.m_nSpeed;
            m_pRoute->GetWaypoint(k).m_bOceanic = dlg.m_bOceanic;
        }
        FillList();
        // After OK the selection moves on a row, so the legs can be worked through one after
        // another; after Cancel it stays.
        select = row + 1;
    }
    if (select < list->topLevelItemCount()) {
        QTreeWidgetItem* item = list->topLevelItem(select);
        list->clearSelection();
        // FillList has turned the leg buttons off; selecting the row raises the selection signal,
        // and OnSelectionChanged sets them to suit the new row.
        item->setSelected(true);
        list->setCurrentItem(item);
        list->scrollToItem(item);
    }
    SetKeyboardFocus(list);
}

// Checks the entries one by one, stores them in the input and runs the prediction; the first check
// that fails ends it. A report document is opened only if the engine finishes.
void CGpsDefView::OnReport()
{
    if (!m_pInput || !m_pRoute)
        return;
    if (QWidget* b = GetDlgItem(IDC_LEG_OPTIONS))
        b->setEnabled(false);
    // An RNP outside its range is refused as typed; nothing is stored.
    double rnp = 0.0;
    if (RnpBox() && !RnpInRange(rnp)) {
        // Called for its message and for putting the focus back; the result is known to be a
        // refusal.
        OnRnpLeave();
        return;
    }
    if (RnpBox())
        m_dRouteSpacing = 2.0 * rnp;
    // The spacing goes into the user's settings before the remaining checks, so it is kept even if
    // no report results. The next SetRoute starts from it.
    if (m_pCfg)
        m_pCfg->m_dRouteSpacing = m_dRouteSpacing;

    // A missing control gives an invalid date or time, which ends the report quietly below.
    const QDate date = DatePicker() ? DatePicker()->date() : QDate();
    const QTime time = TimePicker() ? TimePicker()->time() : QTime();
    if (!date.isValid() || !time.isValid())
        return;
    // The fields are read as UTC, matching how FillView shows them, with the seconds at zero.
    const CTime departure =
        CTime::FromUtc(date.year(), date.month(), date.day(), time.hour(), time.minute(), 0);
    // A value of -1 marks a departure that could not be turned into a time; the input still has
    // its old values here.
    if (departure.GetTime() == -1)
        return;
    m_timeDeparture = departure;
    m_pInput->SetRouteSpacing(m_dRouteSpacing);
    m_pInput->SetStartTime(departure);

    bool oceanic = false;
    // This looks at the whole route copy, including waypoints that share a row with a neighbour.
    for (int i = 0; i < m_pRoute->GetWaypointCount(); ++i)
        oceanic = oceanic || m_pRoute->GetWaypoint(i).m_bOceanic != 0;
    if (!oceanic) {
        MdnMessageBox("Must have at least one Oceanic Waypoint to compute RAIM!", MB_OK | MB_ICONWARNING);
        return;
    }
    // 199.98 is twice the largest RNP, 99.99. The test matters when there is no RNP box, since the
    // spacing has then not been through RnpInRange.
    if (m_dRouteSpacing < 0.0 || m_dRouteSpacing > 199.98) {
        MdnMessageBox("Invalid RNP Input!", MB_OK | MB_ICONWARNING);
        return;
    }
    // This comes before the run because it may put another almanac into the input and set the
    // start time again.
    if (!CheckAlmanac())
        return;

    IGpsPredictionHost* host = GetGpsPredictionHost();
    CGpsPredictionResults results;
    CGpsPredictionEngine engine;
    engine.SetSelectiveAvailabilityOff(m_pCfg ? m_pCfg->m_bSelectiveAvailability : 0);
    CGpsProgressDlg progress(host ? host->GetMainWindow() : nullptr);
    engine.SetProgress(&progress);
    // Any result other than 1 opens no report document.
    if (engine.Run(m_pInput.get(), &results) == 1 && host)
        host->CreateNewGpsReportDoc(*m_pInput, results);
}

// Makes sure the input has a loaded almanac and that the user accepts its age. Returns false when
// the user cancels or no almanac can be obtained. It uses m_pInput untested, so the caller must
// have checked it, as OnReport does.
bool CGpsDefView::CheckAlmanac()
{
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CAlmanac* almanac = m_pInput->GetAlmanac();
    if (!almanac || !almanac->IsLoaded()) {
        if (MdnMessageBox("You must specify a gps almanac", MB_OKCANCEL) != IDOK)
            return false;
        // Cleared so that the test below passes only on an almanac the host has just delivered.
        almanac = nullptr;
        if (!host || !host->SelectAlmanac() || !host->GetLoadedAlmanac(almanac) || !almanac)
            return false;
    }
    m_pInput->SetAlmanac(almanac);
    // The rollover weeks follow the almanac's week.
    m_pInput->SetStartTime(m_timeDeparture);

    CGpsPredictionEngine engine;
    std::int32_t withinFive = 0;
    // A failed age check brings the question. Cancel stops the report, No goes on with the present
    // almanac, and Yes lets the user select another.
    if (!engine.CheckAlmanacAge(almanac, m_pInput.get(), withinFive)) {
        const int answer = MdnMessageBox(
            "The Yuma GPS Almanac should be within one week of your departure date for an accurate "
            "prediction.  "
            "Do you want to select an almanac closer to your departure date?",
            MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            almanac = nullptr;
            if (!host || !host->SelectAlmanac() || !host->GetLoadedAlmanac(almanac) || !almanac)
                return false;
            m_pInput->SetAlmanac(almanac);
            // As above, the start time is set again after the almanac has changed.
            m_pInput->SetStartTime(m_timeDeparture);
            // Only withinFive is wanted from this second check, so that the last test judges the
            // new almanac. The one-week question is not repeated.
            engine.CheckAlmanacAge(almanac, m_pInput.get(), withinFive);
        }
    }
    // This also applies after No above: an almanac too far from the departure needs a separate
    // consent.
    if (!withinFive &&
        MdnMessageBox(
            "This prediction will not be accurate. \nThe Almanac is beyond 5 weeks of the departure "
            "date.\n Do you want to continue?",
            MB_OKCANCEL) != IDOK)
        return false;
    return true;
}
