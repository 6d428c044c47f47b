/*
 * Shows a list of search results in a dialog and leaves the chosen row's index in m_nSelection.
 * Construction only stores pointers to the caller's arrays, so these must outlive the dialog.
 * OnInitDialog and ShowKind both go through Fill, which rebuilds the list from the current pair
 * m_pIds and m_pDistances. OnCommand switches the pair on a radio click and closes the dialog on
 * Select or a double click, after ReadSelection has turned the selected row into an index.
 */
#include "ui/controls/ListResultDlg.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
const CDialogTemplate kListResultTemplate{
    CListResultDlg::IDD,
    "List",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    230,
    160,
    {
        {ControlKind::LText, -1, "Search Results:", 7, 5, 100, 8},
        {ControlKind::ListView, CListResultDlg::IDC_LIST, "", 7, 15, 160, 138},
        {ControlKind::RadioButton, CListResultDlg::IDC_AIRPORTS, "Airports", 173, 15, 52, 10, CtlGroup},
        {ControlKind::RadioButton, CListResultDlg::IDC_NDBS, "NDBs", 173, 28, 52, 10},
        {ControlKind::RadioButton, CListResultDlg::IDC_INTERSECT, "Intersect", 173, 41, 52, 10},
        {ControlKind::RadioButton, CListResultDlg::IDC_VORPLT, "VOR/PLT", 173, 54, 52, 10},
        {ControlKind::RadioButton, CListResultDlg::IDC_RUNWAYS, "Runways", 173, 67, 52, 10},
        {ControlKind::DefPushButton, CListResultDlg::IDC_SELECT, "Select", 173, 120, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 173, 139, 50, 14},
    },
};
// Must stay below kListResultTemplate: objects in one source file are initialized in order of
// definition, and this one takes the template.
const CDialogTemplateRegistration kRegistration(kListResultTemplate);
// Same order as m_kindIds and m_kindDist: position k here is kind k + 1, so IDC_VORPLT at position
// 3 is kind 4.
constexpr int kRadios[5] = {CListResultDlg::IDC_AIRPORTS, CListResultDlg::IDC_NDBS,
                            CListResultDlg::IDC_INTERSECT, CListResultDlg::IDC_VORPLT,
                            CListResultDlg::IDC_RUNWAYS};
}  // namespace

// m_nKind stays 0 here, so Fill uses the two-column layout and GetKind tells the caller that no
// kind was chosen.
CListResultDlg::CListResultDlg(const CStringArray* ids, const CStringArray* distances, QWidget* parent)
    : CDialog(IDD, parent), m_pIds(ids), m_pDistances(distances), m_bSeveral(false)
{
}

// Starts on kind 1, with the current pair already set to the airports. The runways get a null
// distance list, as they have none.
CListResultDlg::CListResultDlg(const CStringArray* airportIds, const CStringArray* airportDist,
                               const CStringArray* ndbIds, const CStringArray* ndbDist,
                               const CStringArray* intIds, const CStringArray* intDist,
                               const CStringArray* vorIds, const CStringArray* vorDist,
                               const CStringArray* runwayIds, QWidget* parent)
    : CDialog(IDD, parent),
      m_pIds(airportIds),
      m_pDistances(airportDist),
      m_bSeveral(true),
      m_kindIds{airportIds, ndbIds, intIds, vorIds, runwayIds},
      m_kindDist{airportDist, ndbDist, intDist, vorDist, nullptr},
      m_nKind(1)
{
}

CListResultDlg::~CListResultDlg() = default;

bool CListResultDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(FromUtf8(m_strTitle));
    m_nSelection = -1;
    // In the one-kind form m_bSeveral is false, which disables all five buttons and so keeps
    // ShowKind from pointing at the null entries of m_kindIds.
    for (int k = 0; k < 5; ++k) {
        const bool has = m_bSeveral && m_kindIds[k] && !m_kindIds[k]->empty();
        GetDlgItem(kRadios[k])->setEnabled(has);
    }
    if (m_bSeveral)
        CheckDlgButton(IDC_AIRPORTS, 1);
    if (auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST))
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
    Fill();
    CenterWindow();
    return true;
}

void CListResultDlg::Fill()
{
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    if (!list)
        return;
    list->clear();
    const bool runways = m_nKind == 5;
    list->setColumnCount(runways ? 1 : 2);
    list->setHeaderLabels(runways ? QStringList{QStringLiteral("ID")}
                                  : QStringList{QStringLiteral("ID"), QStringLiteral("Distance")});
    list->header()->resizeSection(0, Units().ToPixelsX(50));
    const std::size_t n = m_pIds ? m_pIds->size() : 0;
    // Distances are shown only when there is exactly one for each identifier; 4 identifiers with 3
    // distances leave the whole column blank instead of pairing rows wrongly.
    const bool withDistances = !runways && m_pDistances && m_pDistances->size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        // Constructing the item with the list as parent appends it and gives the list ownership,
        // so row i stays identifier i and clear() deletes it.
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, FromUtf8((*m_pIds)[i]));
        if (withDistances)
            row->setText(1, FromUtf8((*m_pDistances)[i]));
    }
    if (n == 0) {
        new QTreeWidgetItem(list, QStringList{FromUtf8(kNoneFound)});
        // The disabled state is also the mark ReadSelection tests, so that the kNoneFound row
        // can't be returned as result 0.
        list->setEnabled(false);
    } else {
        list->setEnabled(true);
        SetKeyboardFocus(list);
    }
}

void CListResultDlg::ShowKind(int kind)
{
    m_nKind = kind;
    m_pIds = m_kindIds[kind - 1];
    m_pDistances = m_kindDist[kind - 1];
    Fill();
}

void CListResultDlg::ReadSelection()
{
    const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    m_nSelection = -1;
    if (!list || !list->isEnabled())
        return;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty())
        m_nSelection = list->indexOfTopLevelItem(selected.front());
}

bool CListResultDlg::OnCommand(int id, int code)
{
    for (int k = 0; k < 5; ++k)
        if (id == kRadios[k] && code == BN_CLICKED) {
            ShowKind(k + 1);
            return true;
        }
    // Select without a usable row ends as Cancel, while a double click without one leaves the
    // dialog open. In both cases m_nSelection is -1.
    if ((id == IDC_SELECT && code == BN_CLICKED) || (id == IDC_LIST && code == LBN_DBLCLK)) {
        ReadSelection();
        if (m_nSelection >= 0)
            EndDialog(IDOK);
        else if (id == IDC_SELECT)
            EndDialog(IDCANCEL);
        return true;
    }
    return CDialog::OnCommand(id, code);
}
