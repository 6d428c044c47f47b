/*
 * Lets the user tick the satellites to leave out, working on a private set that reaches the
 * settings on OK. The set is copied in when the dialog is constructed, shown as selected rows,
 * read back from the rows and then stored. Row numbers and satellite numbers differ, so the table
 * filled while the list is built links the two in both directions.
 */
#include "ui/gps/SatBlackballDlg.h"

#include <QApplication>
#include <QListWidget>

#include "foundation/GenStr.h"
#include "gps/Almanac.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/controls/CheckedListBox.h"

namespace {

// The IDC_SATELLITES label just reserves the place; OnInitDialog puts the list there.
const CDialogTemplate kTemplate{
    CSatBlackballDlg::IDD,
    "Exclude Satellites",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    186,
    160,
    {
        {ControlKind::LText, -1, "&Satellites", 7, 7, 60, 8},
        {ControlKind::LText, CSatBlackballDlg::IDC_SATELLITES, "", 7, 18, 110, 100},
        {ControlKind::DefPushButton, IDOK, "OK", 129, 18, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 129, 36, 50, 14},
        {ControlKind::PushButton, CSatBlackballDlg::IDC_NONE, "&None", 129, 54, 50, 14},
        {ControlKind::PushButton, CSatBlackballDlg::IDC_HELP, "&Help", 129, 72, 50, 14, CtlHidden},
        {ControlKind::LText, -1,
         "(An \"x\" means that the satellite is excluded) Satellites not appearing have been excluded "
         "automatically.",
         7, 124, 172, 30},
    },
};
// Must stay below kTemplate: objects in one source file are initialised in the order they are
// defined.
const CDialogTemplateRegistration kRegistration(kTemplate);

}  // namespace

CSatBlackballDlg::CSatBlackballDlg(CUserCfg* cfg, const CAlmanac* almanac, QWidget* parent)
    : CDialog(IDD, parent), m_pCfg(cfg), m_pAlmanac(almanac)
{
    if (m_pCfg)
        m_set = m_pCfg->m_SatBlackball;
}

QListWidget* CSatBlackballDlg::List() const
{
    return GetDlgItemAs<QListWidget>(IDC_SATELLITES);
}

bool CSatBlackballDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A selected satellite shows a ticked box, never a highlighted row.
    auto* list = new CCheckedListBox;
    SubclassDlgItem(IDC_SATELLITES, list);
    m_nRows = 0;
    // Rows skip absent satellites: with PRNs 1, 3 and 4, row 1 stands for PRN 3. The table has
    // kSatellites entries, so it cannot overflow.
    for (int id = 1; id <= CSatBlackball::kSatellites; ++id) {
        if (!m_pAlmanac || !m_pAlmanac->HasPrn(id))
            continue;
        m_rowIds[m_nRows++] = id;
        list->addItem(FromUtf8(FormatString("GPS PRN - %2d", id)));
    }
    ShowSet();
    return true;
}

void CSatBlackballDlg::ShowSet()
{
    QListWidget* list = List();
    if (!list || m_nRows == 0)
        return;
    list->setUpdatesEnabled(false);
    // Flags count from 0 and satellites from 1, so PRN 3 uses flag 2.
    for (int row = 0; row < m_nRows; ++row)
        list->item(row)->setSelected(m_set.GetFlag(m_rowIds[row] - 1) != 0);
    list->setUpdatesEnabled(true);
    list->scrollToTop();
    // NoUpdate makes the first row current without selecting it, which would exclude that
    // satellite.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void CSatBlackballDlg::TakeSet()
{
    QListWidget* list = List();
    if (!list || m_nRows == 0)
        return;
    // Satellites without a row keep the flag they had.
    for (int row = 0; row < m_nRows; ++row)
        m_set.SetFlag(m_rowIds[row] - 1, list->item(row)->isSelected() ? 1 : 0);
}

bool CSatBlackballDlg::OnCommand(int id, int code)
{
    if (id == IDC_NONE && code == BN_CLICKED) {
        // Clears the flags of unlisted satellites too, but in the copy: Cancel still leaves the
        // settings alone.
        m_set.SetAll(0);
        ShowSet();
        if (QListWidget* list = List())
            SetKeyboardFocus(list);
        return true;
    }
    if (id == IDC_HELP)
        return true;
    return CDialog::OnCommand(id, code);
}

void CSatBlackballDlg::OnOK()
{
    // The rows are read first, as ticks made by hand are not in m_set until now.
    TakeSet();
    if (m_pCfg) {
        m_pCfg->m_SatBlackball = m_set;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pCfg->LoadSave(1);
        QApplication::restoreOverrideCursor();
    }
    CDialog::OnOK();
}
