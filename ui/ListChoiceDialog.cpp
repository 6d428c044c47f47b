/*
 * Lets the user pick one row from a list, with a description of the current row shown below it.
 * SetRows supplies tab-separated rows and their descriptions, matched by index, and OnInitDialog
 * builds the list from them. Rows go in unsorted, so an item's position in the list is also its
 * index in both arrays and the value OnOK leaves in m_nSelected.
 */
#include "ui/ListChoiceDialog.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/ListColumns.h"

namespace {
const CDialogTemplate kTemplate{
    CListChoiceDialog::IDD,
    "Results",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    236,
    170,
    {
        {ControlKind::ListView, CListChoiceDialog::IDC_LIST, "", 7, 7, 222, 86},
        {ControlKind::LText, CListChoiceDialog::IDC_INFO, "", 7, 98, 222, 46, CtlSunken | CtlNoPrefix},
        {ControlKind::DefPushButton, IDOK, "OK", 122, 150, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 179, 150, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);

// Tab stops of the rows, in dialog units.
constexpr int kStop1 = 90;
constexpr int kStop2 = 115;
}  // namespace

CListChoiceDialog::CListChoiceDialog(QWidget* parent) : CDialog(IDD, parent) {}

CListChoiceDialog::~CListChoiceDialog() = default;

// Has to be called before the dialog is initialised, as the list is filled only then.
void CListChoiceDialog::SetRows(const CStringArray& rows, const CStringArray& descriptions)
{
    m_rows = rows;
    m_descriptions = descriptions;
}

bool CListChoiceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_strCaption.empty())
        setWindowTitle(FromUtf8(m_strCaption));
    auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    if (!list)
        return true;
    list->setHeaderHidden(true);
    list->setColumnCount(3);
    list->setColumnWidth(0, Units().ToPixelsX(kStop1));
    // The stops are positions, not widths: the second column gets 115 - 90 = 25 units.
    list->setColumnWidth(1, Units().ToPixelsX(kStop2 - kStop1));
    for (const std::string& row : m_rows) {
        QStringList cells = FromUtf8(row).split(QLatin1Char('\t'));
        // Further tabs are folded into the third column: five fields a, b, c, d, e become a, b and
        // "c d e".
        while (cells.size() > 3) {
            cells[2] += QLatin1Char(' ') + cells[3];
            cells.removeAt(3);
        }
        list->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    FitColumnsToContent(list);
    // Makes the first row current, so that OK pressed straight away has a row to return.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    SetKeyboardFocus(list);
    return true;
}

bool CListChoiceDialog::OnCommand(int id, int code)
{
    if (id == IDC_LIST && code == LBN_SELCHANGE) {
        const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
        // Without a current row this is -1. That, or a row beyond the end of the descriptions,
        // clears the text instead of reading outside the array.
        const int row = list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
        SetDlgItemText(IDC_INFO, row >= 0 && row < static_cast<int>(m_descriptions.size())
                                     ? m_descriptions[static_cast<std::size_t>(row)]
                                     : std::string());
        return true;
    }
    if (id == IDC_LIST && code == LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CListChoiceDialog::OnOK()
{
    const auto* list = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    m_nSelected = list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    // With no current row, as in an empty list, OK ends as Cancel; the base class OnOK is reached
    // only with a valid index.
    if (m_nSelected < 0) {
        EndDialog(IDCANCEL);
        return;
    }
    CDialog::OnOK();
}
