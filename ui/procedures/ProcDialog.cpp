/*
 * Gives the procedure editors' dialogs access to their controls by id, input filters, a notice
 * when an entry is left, and the leg list. A control that does not exist is skipped or answered
 * with null, false or -1. WatchFocus records which widget belongs to which id, and eventFilter
 * uses that map to call OnKillFocus, so the controls must exist before they are watched. Leg list
 * notifications pass through OnLegListCommand to the virtual leg methods. RunModal is the common
 * way to run a dialog, with a replaceable runner.
 */
#include "ui/procedures/ProcDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QValidator>

#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/controls/ListCtrlEx.h"

const char kLettersDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The sets limit the characters, not their order: "5--" passes this one.
const char kDigitsMinus[] = "0123456789-";
const char kDigitsPoint[] = "0123456789.";

namespace {
// Admits only the given characters; letters turn upper case as they are typed.
class CCharFilter : public QValidator {
public:
    CCharFilter(const std::string& allowed, bool upper, QObject* parent)
        : QValidator(parent), m_allowed(QString::fromLatin1(allowed.c_str())), m_bUpper(upper)
    {
    }
    State validate(QString& input, int&) const override
    {
        // Upper case comes before the test, so the allowed set must hold the capitals. With
        // kLetters, "ab1" becomes "AB1" and is refused for its digit.
        if (m_bUpper)
            input = input.toUpper();
        for (QChar c : input)
            if (!m_allowed.contains(c))
                return Invalid;
        return Acceptable;
    }

private:
    QString m_allowed;
    bool m_bUpper;
};
}  // namespace

QLineEdit* CProcDialog::Edit(int id) const
{
    if (auto* edit = GetDlgItemAs<QLineEdit>(id))
        return edit;
    // An editable combo box answers with its inner line edit, so the text helpers work on both
    // kinds of control; one that is not editable gives null.
    if (auto* combo = GetDlgItemAs<QComboBox>(id))
        return combo->lineEdit();
    return nullptr;
}

QComboBox* CProcDialog::Combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

bool CProcDialog::IsModified(int id) const
{
    const QLineEdit* edit = Edit(id);
    return edit && edit->isModified();
}

void CProcDialog::SetModified(int id, bool modified)
{
    if (QLineEdit* edit = Edit(id))
        edit->setModified(modified);
}

void CProcDialog::LimitText(int id, int maxChars)
{
    if (QLineEdit* edit = Edit(id))
        edit->setMaxLength(maxChars);
}

void CProcDialog::FilterEdit(int id, const std::string& allowed, int maxChars, bool upperCase)
{
    if (QLineEdit* edit = Edit(id)) {
        edit->setMaxLength(maxChars);
        // The edit is the validator's parent and deletes it; setValidator alone takes no
        // ownership.
        edit->setValidator(new CCharFilter(allowed, upperCase, edit));
    }
}

void CProcDialog::EnableItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void CProcDialog::ShowItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

bool CProcDialog::IsItemEnabled(int id) const
{
    const QWidget* w = GetDlgItem(id);
    return w && w->isEnabled();
}

bool CProcDialog::IsItemVisible(int id) const
{
    const QWidget* w = GetDlgItem(id);
    // Tests the control's own hidden state, because isVisible would also be false while the dialog
    // itself is not yet shown.
    return w && !w->isHidden();
}

void CProcDialog::FocusItem(int id)
{
    if (QWidget* w = GetDlgItem(id))
        SetKeyboardFocus(w);
}

void CProcDialog::SelectAllText(int id)
{
    if (QLineEdit* edit = Edit(id))
        edit->selectAll();
}

int CProcDialog::GetCurSel(int id) const
{
    const QComboBox* combo = Combo(id);
    return combo ? combo->currentIndex() : -1;
}

void CProcDialog::SetCurSel(int id, int index)
{
    if (QComboBox* combo = Combo(id))
        combo->setCurrentIndex(index);
}

void CProcDialog::OnKillFocus(int) {}

void CProcDialog::WatchFocus(std::initializer_list<int> ids)
{
    for (int id : ids) {
        QWidget* w = GetDlgItem(id);
        if (!w)
            continue;
        w->installEventFilter(this);
        m_watched[w] = id;
        // The inner line edit is watched under the combo box's id, so leaving either one reaches
        // OnKillFocus with the same id.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
            combo->lineEdit()->installEventFilter(this);
            m_watched[combo->lineEdit()] = id;
        }
    }
}

void CProcDialog::OnOK()
{
    // The dialog stays open. Moving the focus also makes a watched entry take its value through
    // OnKillFocus.
    ShowFocusFrame(this);
    focusNextChild();
}

bool CProcDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !m_bInKillFocus) {
        const auto it = m_watched.find(watched);
        if (it != m_watched.end()) {
            // A message box shown while leaving takes the focus again: no second round.
            m_bInKillFocus = true;
            OnKillFocus(it->second);
            m_bInKillFocus = false;
        }
    }
    return CDialog::eventFilter(watched, event);
}

namespace {
ModalRunner& Runner()
{
    // A local static is built on first use, so the order of static initialisation does not matter.
    static ModalRunner s_runner;
    return s_runner;
}
}  // namespace

ModalRunner SetModalRunner(ModalRunner runner)
{
    // The former runner is returned so that it can be put back; installing an empty one makes
    // RunModal use DoModal again.
    ModalRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int RunModal(CDialog& dlg)
{
    if (Runner())
        return Runner()(dlg);
    return dlg.DoModal();
}

QTreeWidget* CProcDialog::List() const
{
    return GetDlgItemAs<QTreeWidget>(IDC_LEG_LIST);
}

void CProcDialog::SetUpLegListColumns()
{
    static const char* const kColumns[] = {"Seg",      "Leg Type",  "Path",    "Ident",
                                           "Latitude", "Longitude", "Alt Con", "Altitude"};
    static const int kWidths[] = {35, 100, 110, 60, 95, 95, 50, 75};
    // The leg list is driven from the editor's buttons and keys.
    if (!qobject_cast<CListCtrlEx*>(List()))
        SubclassDlgItem(IDC_LEG_LIST, new CListCtrlEx);
    QTreeWidget* list = List();
    if (!list)
        return;
    // The count here, the loop below and both tables must change together.
    list->setColumnCount(8);
    QStringList headers;
    for (const char* c : kColumns)
        headers << c;
    list->setHeaderLabels(headers);
    for (int i = 0; i < 8; ++i)
        list->setColumnWidth(i, kWidths[i]);
}

void CProcDialog::SelectRow(int row)
{
    QTreeWidget* list = List();
    // topLevelItem gives null for a row out of range, so -1 leaves the selection as it is.
    if (QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

int CProcDialog::SelectedRow() const
{
    QTreeWidget* list = List();
    const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

bool CProcDialog::OnLegListCommand(int id, int code)
{
    // No selection is checked here, so EditLeg and DeleteLeg must cope with a SelectedRow() of -1.
    if (id == IDC_LEG_LIST && code == LBN_DBLCLK) {
        EditLeg();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
        case IDC_LEG_INSERT:
            InsertLeg();
            return true;
        case IDC_LEG_EDIT:
            EditLeg();
            return true;
        case IDC_LEG_DELETE:
            DeleteLeg();
            return true;
        default:
            return false;
    }
}
