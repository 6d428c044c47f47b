#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/qt/Dialog.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

// Base of the procedure editors' dialogs: entries that take their value when
// the pilot leaves them (kill focus by control id), filtered upper-case
// entries, and the Enter key moving the focus on.
class CProcDialog : public CDialog {
public:
    using CDialog::CDialog;

    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    // The edit's modified flag (set by typing, cleared by the dialog).
    bool IsModified(int id) const;
    void SetModified(int id, bool modified);
    void LimitText(int id, int maxChars);
    // Typed characters limited to those allowed; letters become upper case.
    void FilterEdit(int id, const std::string& allowed, int maxChars, bool upperCase = true);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);
    bool IsItemEnabled(int id) const;
    bool IsItemVisible(int id) const;
    void FocusItem(int id);
    void SelectAllText(int id);
    // Combo box helpers: position of the current item (-1 none) and selecting one.
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);

    // The leg list of the procedure editors: list 1496 with the buttons
    // Insert 1027, Edit 1028 and Delete 1029 (a double click edits).
    enum : int { IDC_LEG_LIST = 1496, IDC_LEG_INSERT = 1027, IDC_LEG_EDIT = 1028, IDC_LEG_DELETE = 1029 };
    QTreeWidget* List() const;
    // The leg list made the keyboard-driven list (CListCtrlEx) with its
    // eight columns: segment, leg type, path, identifier, latitude,
    // longitude, altitude constraint and altitude.
    void SetUpLegListColumns();
    void SelectRow(int row);
    // The selected row; -1 when none.
    int SelectedRow() const;
    // The editors' commands on the selected row.
    virtual void InsertLeg() {}
    virtual void EditLeg() {}
    virtual void DeleteLeg() {}

protected:
    // Runs the leg list's command of a notification; false when it is none.
    bool OnLegListCommand(int id, int code);
    // Leaving control id (an edit or a combo box).
    virtual void OnKillFocus(int id);
    // Watches the controls whose kill focus the dialog handles.
    void WatchFocus(std::initializer_list<int> ids);
    // Enter: the focus goes to the next control.
    void OnOK() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QObject*, int> m_watched;
    bool m_bInKillFocus = false;
};

// The length of an entry without a limit of its own (QLineEdit's maximum).
constexpr int kUnlimited = 32767;

// Letter and digit sets of the filtered entries.
extern const char kLettersDigits[];
extern const char kLetters[];
extern const char kDigitsMinus[];
extern const char kDigitsPoint[];

// Runs a dialog of the editors modally. Tests install a runner that builds
// the dialog modeless, drives it by control id and answers its result.
using ModalRunner = std::function<int(CDialog& dlg)>;
ModalRunner SetModalRunner(ModalRunner runner);
int RunModal(CDialog& dlg);
