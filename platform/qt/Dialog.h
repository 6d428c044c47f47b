#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MessageBox.h"  // IDOK, IDCANCEL
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogUnits.h"

// Notification codes given to CDialog::OnCommand with the control id.
enum : int {
    BN_CLICKED = 0,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    CBN_SELCHANGE = 1,
    CBN_EDITCHANGE = 5,
    EN_CHANGE = 0x300,
};

// A dialog built from its template (DialogTemplate.h): one generic builder
// makes the controls at their dialog-unit positions; a derived class holds
// the behaviour (OnInitDialog, OnOK, OnCancel, OnCommand by control id).
// Controls are found by id, by the dialog and by tests.
class CDialog : public QDialog {
    Q_OBJECT
public:
    // The template registered under the id, or the template given. The
    // window and its controls are built by DoModal or Create.
    explicit CDialog(unsigned templateId, QWidget* parent = nullptr);
    explicit CDialog(const CDialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; returns the result given to EndDialog
    // (IDOK, IDCANCEL, ...), or -1 when there is no template.
    virtual int DoModal();
    // Builds the dialog modeless and initialises it; it is shown at once when
    // the template is visible. False when there is no template.
    bool Create();
    bool IsCreated() const { return m_bBuilt; }
    // Ends a modal run with the result, or hides a modeless dialog.
    void EndDialog(int result);
    // Hides a modeless dialog for good (no Cancel processing); the owner
    // deletes the object.
    void DestroyWindow();

    unsigned GetTemplateId() const { return m_template ? m_template->id : 0; }
    // The template the dialog is built from; null when there is none.
    const CDialogTemplate* GetTemplate() const { return m_template; }
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // Texts of static texts, buttons, group boxes and edits (UTF-8).
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    // Check boxes and radio buttons: 1 checked, 0 not.
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    // The same for file and folder paths, kept in the file system's encoding.
    void SetDlgItemPath(int id, const std::string& path);
    std::string GetDlgItemPath(int id) const;
    // Replaces control id by a control of a class of the caller's (the new
    // control takes its place, geometry, state and id); the dialog owns it.
    // False when the dialog has no control of that id.
    bool SubclassDlgItem(int id, QWidget* control);

    const CDialogUnits& Units() const { return *m_units; }

    // Enter (Return, or Enter of the keypad) in the window of dialog: a
    // push button of that window with the focus is pressed, as a click
    // would; true then. False for another key or another focus, which is
    // left to the default button. Used by every dialog and wizard.
    static bool PressFocusedButton(QWidget& dialog, const QKeyEvent& event);
    // Whether the template or the dialog names a default push button. Enter
    // on a control other than a push button presses it; without one Enter
    // on a control runs OnOK.
    bool HasDefaultButton() const;

protected:
    // Called once the controls exist, before the dialog is shown.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // A notification from control id; true when handled. IDOK and IDCANCEL
    // go to OnOK and OnCancel.
    virtual bool OnCommand(int id, int code);

    // Centres the window on its parent's window, or on the screen without a parent.
    void CenterWindow();
    // Takes the Close command away from the window's title bar.
    void RemoveCloseCommand();

    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A dialog window frames its focused control from the start: the user
    // sees what Enter acts on (platform/qt/KeyboardFocus.h); a modal one
    // takes the keyboard.
    void showEvent(QShowEvent* event) override;

private:
    struct Control {
        int id;
        ControlKind kind;
        unsigned style;
        QWidget* widget;
    };

    bool Build();
    QWidget* MakeControl(const CControlTemplate& t);
    void Connect(int id, QWidget* widget);
    void ApplyTabOrder();
    Control* FindControl(int id);
    const Control* FindControl(int id) const;

    const CDialogTemplate* m_template;
    std::unique_ptr<CDialogUnits> m_units;
    std::vector<Control> m_controls;
    bool m_bBuilt = false;
    bool m_bEnded = false;
    bool m_bNoClose = false;
    class QButtonGroup* m_radioGroup = nullptr;
};
