/*
 * Shows a set of approaches in a sortable list and reports which one was chosen. The texts stay in
 * m_columns in their original order, while m_order maps each list row to an index there; sorting
 * replaces m_order and refills the rows. The information text and the result both go through that
 * map, so m_nResult is an index into the original order, not a row number.
 */
#include "ui/routes/RouteApproachSelect.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "platform/core/AppState.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
const CDialogTemplate kTemplate{
    CRouteApproachSelect::IDD,
    "Approach Select",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    211,
    233,
    {
        {ControlKind::ListView, CRouteApproachSelect::IDC_LIST, "", 7, 7, 197, 90},
        {ControlKind::GroupBox, -1, "Selected Approach Info", 7, 100, 197, 54},
        {ControlKind::LText, CRouteApproachSelect::IDC_INFO, "", 12, 110, 187, 40, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Legend", 7, 157, 197, 50},
        {ControlKind::LText, -1, "W - SBAS Approved", 12, 167, 90, 8},
        {ControlKind::LText, -1, "D - DME Required", 12, 176, 90, 8},
        {ControlKind::LText, -1, "% - User Defined", 12, 185, 90, 8},
        {ControlKind::LText, -1, "G - GPS Sensor Retained", 12, 194, 90, 8},
        {ControlKind::LText, -1, "APR - GPS Approved", 108, 167, 90, 8},
        {ControlKind::LText, -1, "REQ - GPS Required", 108, 176, 90, 8},
        {ControlKind::LText, -1, "ADV - Advanced", 108, 185, 90, 8},
        {ControlKind::LText, -1, "MI - Multiple Indicator", 108, 194, 90, 8},
        {ControlKind::DefPushButton, IDOK, "OK", 97, 212, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 154, 212, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

// Chooses the wider column layout when the dialog is not detailed; false without a navigation set.
bool NavSetIsType3()
{
    const CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    return nav && nav->GetSystemType() == 3;
}
}  // namespace

CRouteApproachSelect::CRouteApproachSelect(QWidget* parent) : CDialog(IDD, parent) {}

CRouteApproachSelect::~CRouteApproachSelect() = default;

bool CRouteApproachSelect::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    struct Col {
        const char* name;
        int percent;
    };
    // Widths are percentages of the list's width: in the short layout a list 200 wide gets columns
    // of 70, 70 and 40.
    std::vector<Col> cols;
    if (m_bDetailed)
        cols = {{"Type", 14}, {"Runway", 18}, {"WDG%", 17}, {"GPS", 15}, {"Adv", 15}, {"MI", 12}};
    else if (NavSetIsType3())
        cols = {{"Type", 17}, {"Runway", 20}, {"WDG%", 17}, {"GPS", 15}, {"Adv", 15}};
    else
        cols = {{"Type", 35}, {"Runway", 35}, {"WDG%", 20}};
    QStringList headers;
    for (const Col& c : cols)
        headers << QString::fromLatin1(c.name);
    list->setColumnCount(static_cast<int>(cols.size()));
    list->setHeaderLabels(headers);
    for (std::size_t i = 0; i < cols.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), list->width() * cols[i].percent / 100);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByListColumn(c); });
    // Must be set before FillRows and any header click, since both use it to match cells to the
    // headers chosen above. Rows start out sorted by type.
    m_bLongForm = NavSetIsType3() || m_bDetailed;
    m_order = SortOrderByColumn(m_columns[kType], Count());
    FillRows();
    return true;
}

// Translates a list column to its text column: 3 is kGps in the long form, 2 is kMarks in the
// short one. A column outside the table in use sorts by type.
void CRouteApproachSelect::SortByListColumn(int listColumn)
{
    static const Column kLong[] = {kType, kRunway, kMarks, kGps, kAdv};
    static const Column kShort[] = {kType, kRunway, kMarks};
    Column column = kType;
    if (m_bLongForm && listColumn >= 0 && listColumn < 5)
        column = kLong[listColumn];
    else if (!m_bLongForm && listColumn >= 0 && listColumn < 3)
        column = kShort[listColumn];
    m_order = SortOrderByColumn(m_columns[column], Count());
    FillRows();
}

// Rebuilds the rows in m_order. It also edits the stored marks of some approaches, so a later sort
// by that column works on the edited text. Running it again changes nothing more.
void CRouteApproachSelect::FillRows()
{
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    if (!list)
        return;
    const QSignalBlocker block(list);
    list->clear();
    const std::size_t n = m_columns[kType].size();
    // A column with fewer texts than there are types counts as absent and gives blank cells, which
    // keeps the indexing below in range.
    const auto has = [&](Column c) { return m_columns[c].size() >= n; };
    for (int p : m_order) {
        const std::size_t i = static_cast<std::size_t>(p);
        QStringList cells;
        const std::string& type = m_columns[kType][i];
        cells << FromUtf8(type);
        if (m_bLongForm) {
            // An ILS approach loses the letter G from its marks, in the stored text as well as in
            // the cell: "WG" becomes "W".
            if (has(kMarks) && type == "ILS") {
                std::string kept;
                for (char c : m_columns[kMarks][i])
                    if (c != 'G')
                        kept += c;
                m_columns[kMarks][i] = kept;
            }
            for (Column c : {kRunway, kMarks, kGps, kAdv, kMi})
                cells << (has(c) ? FromUtf8(m_columns[c][i]) : QString());
        } else {
            cells << (has(kRunway) ? FromUtf8(m_columns[kRunway][i]) : QString());
            QString marks = has(kMarks) ? FromUtf8(m_columns[kMarks][i]) : QString();
            // The short form has no GPS column, so either status is reduced to G in the cell
            // alone; the stored text keeps APR or REQ.
            if (marks == QLatin1String("APR") || marks == QLatin1String("REQ"))
                marks = QStringLiteral("G");
            // Comes after the replacement so that it overrides it: GPS and ILS rows show no marks,
            // and their stored marks are emptied too.
            if (type == "GPS" || type == "ILS") {
                marks.clear();
                if (has(kMarks))
                    m_columns[kMarks][i].clear();
            }
            cells << marks;
        }
        list->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    // Fetched on the first fill only, and only if no descriptions are there yet. They follow the
    // order of m_pKeys, which has to match that of the other columns. A key without a record adds
    // an empty text to hold its place.
    if (m_columns[kDescription].empty() && m_pSet && m_pKeys)
        for (int k = 0; k < m_pKeys->GetSize(); ++k) {
            const CBaseDBRec* rec = m_pSet->GetRecord(*(*m_pKeys)[k]);
            m_columns[kDescription].push_back(rec ? rec->GetInfo(*(*m_pKeys)[k]) : std::string());
        }
    list->setEnabled(n > 0);
    if (n > 0)
        SetKeyboardFocus(list);
}

bool CRouteApproachSelect::OnCommand(int id, int code)
{
    if (id == IDC_LIST && code == LBN_SELCHANGE) {
        const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
        const int row = list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
        // The description is found through the original index, so it stays with its approach after
        // sorting; with no current row the text is emptied.
        const int p =
            row >= 0 && row < static_cast<int>(m_order.size()) ? m_order[static_cast<std::size_t>(row)] : -1;
        SetDlgItemText(IDC_INFO, p >= 0 && p < static_cast<int>(m_columns[kDescription].size())
                                     ? m_columns[kDescription][static_cast<std::size_t>(p)]
                                     : std::string());
        return true;
    }
    if (id == IDC_LIST && code == LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CRouteApproachSelect::OnOK()
{
    const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    // A current item that is not selected does not count as a choice. The dialog then still closes
    // with OK and m_nResult keeps its earlier value, which a caller has to allow for.
    const int row = list && list->currentItem() && list->currentItem()->isSelected()
                        ? list->indexOfTopLevelItem(list->currentItem())
                        : -1;
    if (row >= 0 && row < static_cast<int>(m_order.size()))
        m_nResult = m_order[static_cast<std::size_t>(row)];
    CDialog::OnOK();
}
