// Keys in every dialog template of the program, built by the generic
// builder: Enter on a focused push button presses that button (drawn as
// text or as a picture), Enter elsewhere the default button (without one,
// the dialog's OK command), Enter in a multi-line edit is a new line,
// Escape cancels. The same for each control of the program's own in the
// dialogs that put it in place of a template's control.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "FocusFrame.h"
#include "LayoutCheck.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/KeyboardFocus.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/controls/CheckedListBox.h"
#include "ui/controls/DataFilterEdit.h"
#include "ui/controls/DialogMessage.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/SearchStringEdit.h"
#include "ui/controls/SelectOnTypeCombo.h"
#include "ui/gps/SatBlackballDlg.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/WaypointDlg.h"
#include "ui/procedures/PilotDefApprDlg.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RteAwyPropDlg.h"
#include "ui/routes/RteListCtrl.h"

namespace {

// A dialog that notes every button it is told of; OK and Cancel end it.
class CKeyProbe : public CDialog {
public:
    explicit CKeyProbe(const CDialogTemplate& t) : CDialog(t) {}
    std::vector<int> pressed;

protected:
    bool OnCommand(int id, int code) override
    {
        if (code == BN_CLICKED)
            pressed.push_back(id);
        return CDialog::OnCommand(id, code);
    }
};

std::unique_ptr<CKeyProbe> Open(const CDialogTemplate& t)
{
    auto dlg = std::make_unique<CKeyProbe>(t);
    EXPECT_TRUE(dlg->Create());
    dlg->setEnabled(true);
    dlg->show();
    dlg->activateWindow();
    QApplication::processEvents();
    return dlg;
}

// Gives the control the focus; the widget that has it (an editable combo
// box's edit field, for one).
QWidget* FocusOn(CKeyProbe& dlg, QWidget* control)
{
    control->setFocus(Qt::TabFocusReason);
    QWidget* focus = dlg.focusWidget();
    EXPECT_TRUE(focus == control || control->isAncestorOf(focus));
    return focus ? focus : control;
}

bool Usable(const CControlTemplate& c)
{
    return !(c.style & (CtlHidden | CtlDisabled));
}

bool IsPushButton(const CControlTemplate& c)
{
    return (c.kind == ControlKind::PushButton || c.kind == ControlKind::DefPushButton) && Usable(c) &&
           c.id >= 0;
}

// A control the user can put the focus on.
bool TakesTheFocus(const CControlTemplate& c)
{
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return IsPushButton(c);
        case ControlKind::Edit:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
        case ControlKind::ListView:
            return Usable(c);
        default:
            return false;
    }
}

// The command Enter gives where the focus is on no button: the default
// button's, or OK (the dialog's OnOK) when the template has none; nothing
// when its default button cannot be used.
std::vector<int> DefaultPress(const CDialogTemplate& t)
{
    for (const CControlTemplate& c : t.controls)
        if (c.kind == ControlKind::DefPushButton)
            return Usable(c) ? std::vector<int>{c.id} : std::vector<int>{};
    return {IDOK};
}

// The dialog ends as OK or Cancel ends it, or stays open.
void ExpectEndOf(const CKeyProbe& dlg, int pressed)
{
    if (pressed == IDOK || pressed == IDCANCEL) {
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), pressed);
    } else {
        EXPECT_TRUE(dlg.isVisible());
    }
}

class TemplateKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(TemplateKeys, EnterPressesTheFocusedButtonElseTheDefault)
{
    const CDialogTemplate* t = FindDialogTemplate(GetParam());
    ASSERT_NE(t, nullptr);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } enters[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                  {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& enter : enters) {
        SCOPED_TRACE(enter.name);
        for (const CControlTemplate& c : t->controls) {
            if (!IsPushButton(c))
                continue;
            // As the template draws it, and as a picture button in its place.
            for (const bool picture : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "button " << c.id << " \"" << (c.text ? c.text : "")
                                                  << "\"" << (picture ? " as a picture" : ""));
                const auto dlg = Open(*t);
                if (picture) {
                    ASSERT_TRUE(dlg->SubclassDlgItem(c.id, new CButtonPlus));
                }
                QWidget* button = dlg->GetDlgItem(c.id);
                button->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(dlg->focusWidget(), button);
                QTest::keyClick(button, enter.key, enter.modifiers);
                EXPECT_EQ(dlg->pressed, std::vector<int>{c.id});
                ExpectEndOf(*dlg, c.id);
            }
        }
        // In a one-line edit, a list, a combo box, a check box or a radio
        // button: the default button; in a multi-line edit a new line.
        for (const CControlTemplate& c : t->controls) {
            if (!TakesTheFocus(c) || IsPushButton(c) || (c.style & CtlReadOnly))
                continue;
            SCOPED_TRACE(::testing::Message() << "control " << c.id);
            const auto dlg = Open(*t);
            QWidget* control = dlg->GetDlgItem(c.id);
            QTest::keyClick(FocusOn(*dlg, control), enter.key, enter.modifiers);
            if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
                EXPECT_TRUE(dlg->pressed.empty());
                EXPECT_EQ(lines->toPlainText(), QStringLiteral("\n"));
                EXPECT_TRUE(dlg->isVisible());
            } else {
                EXPECT_EQ(dlg->pressed, DefaultPress(*t));
                ExpectEndOf(*dlg, DefaultPress(*t).empty() ? 0 : DefaultPress(*t).front());
            }
        }
    }
    // A box without a control to focus (a splash) keeps Enter.
    if (std::none_of(t->controls.begin(), t->controls.end(), TakesTheFocus)) {
        const auto dlg = Open(*t);
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        EXPECT_TRUE(dlg->pressed.empty());
        EXPECT_TRUE(dlg->isVisible());
    }
    // Escape cancels wherever the focus is.
    for (const CControlTemplate& c : t->controls) {
        if (!TakesTheFocus(c))
            continue;
        SCOPED_TRACE(::testing::Message() << "Escape at " << c.id);
        const auto dlg = Open(*t);
        QTest::keyClick(FocusOn(*dlg, dlg->GetDlgItem(c.id)), Qt::Key_Escape);
        EXPECT_EQ(dlg->pressed, std::vector<int>{IDCANCEL});
        ExpectEndOf(*dlg, IDCANCEL);
    }
}

// A dialog that opens on a radio group has the focus, framed, on the group's
// checked button, whichever it is: Space keeps that choice, Enter presses
// the default button.
TEST_P(TemplateKeys, OpenedOnARadioGroupTheCheckedButtonHasTheFocus)
{
    const CDialogTemplate* t = FindDialogTemplate(GetParam());
    ASSERT_NE(t, nullptr);
    auto dlg = std::make_unique<CKeyProbe>(*t);
    ASSERT_TRUE(dlg->Create());
    dlg->setEnabled(true);
    auto* first = qobject_cast<QRadioButton*>(FocusWithin(dlg.get()));
    if (!first || !first->group())
        return;
    QAbstractButton* checked = nullptr;
    for (QAbstractButton* b : first->group()->buttons())
        if (b != first && b->isEnabled() && b->isVisibleTo(dlg.get()))
            checked = b;
    if (!checked)
        return;
    checked->setChecked(true);
    dlg->show();
    dlg->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(dlg->focusWidget(), checked);
    EXPECT_TRUE(ShowsFocusFrame(checked));
    QTest::keyClick(checked, Qt::Key_Space);
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(first->isChecked());
    dlg->pressed.clear();
    QTest::keyClick(checked, Qt::Key_Return);
    EXPECT_EQ(dlg->pressed, DefaultPress(*t));
}

// Each control of the program's own, in a dialog that puts it in place of a
// template's control, set up as that dialog sets it up. Enter and keypad
// Enter give the dialog's command of Enter unless the control keeps Enter
// for itself; Escape cancels.
TEST(CustomControlKeys, EnterGivesTheDialogsCommandEscapeCancels)
{
    // Enter bound as the point dialogs bind it: the next control, or a
    // message of the dialog's own; Escape closes.
    const auto boundEdit = [](CDataEntryEdit* edit, unsigned enterMessage) {
        edit->AddKeyMessage(VK_RETURN, enterMessage, 0, 0);
        edit->AddKeyMessage(VK_ESCAPE, WM_CLOSE, 0, 0);
        return edit;
    };
    const struct {
        const char* name;
        unsigned templateId;
        int id;
        std::function<QWidget*()> make;
        bool keepsEnter;
    } cases[] = {
        {"entry fix list", CRteAwyPropDlg::IDD, CRteAwyPropDlg::IDC_ENTRY,
         [] { return new CSelectOnTypeCombo; }, false},
        {"exit fix list", CRteAwyPropDlg::IDD, CRteAwyPropDlg::IDC_EXIT,
         [] { return new CSelectOnTypeCombo; }, false},
        {"satellite list", CSatBlackballDlg::IDD, CSatBlackballDlg::IDC_SATELLITES,
         [] { return new CCheckedListBox; }, false},
        {"approach leg list", CPilotDefApprDlg::IDD, CProcDialog::IDC_LEG_LIST,
         [] { return new CListCtrlEx; }, false},
        {"SID/STAR leg list", CPilotDefSidStarDlg::IDD, CProcDialog::IDC_LEG_LIST,
         [] { return new CListCtrlEx; }, false},
        {"latitude", CWaypointDlg::IDD, CWaypointDlg::IDC_LAT, [] { return new CLatLonEdit; }, false},
        {"longitude", CWaypointDlg::IDD, CWaypointDlg::IDC_LON, [] { return new CLatLonEdit; }, false},
        {"unbound filter edit", CWaypointDlg::IDD, CWaypointDlg::IDC_IDENT,
         [] { return new CDataFilterEdit; }, false},
        {"reference identifier", CWaypointDlg::IDD, CWaypointDlg::IDC_REF1,
         [&] { return boundEdit(new CDataFilterEdit, WM_USER + 10); }, true},
        {"radial", CWaypointDlg::IDD, CWaypointDlg::IDC_RADIAL1,
         [&] { return boundEdit(new CDoubleFilterEdit, WM_NEXTDLGCTL); }, true},
        {"route list", CRouteDlg::IDD, CRouteDlg::IDC_LIST, [] { return new CRteListCtrl; }, true},
        {"name search", CPlainNameSearchDlg::IDD, CPlainNameSearchDlg::IDC_SEARCH_TEXT,
         [] { return new CSearchStringEdit; }, true},
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const auto& c : cases) {
        const CDialogTemplate* t = FindDialogTemplate(c.templateId);
        ASSERT_NE(t, nullptr) << c.name;
        for (const auto& key : keys) {
            SCOPED_TRACE(::testing::Message() << key.name << " in the " << c.name);
            const auto dlg = Open(*t);
            ASSERT_TRUE(dlg->SubclassDlgItem(c.id, c.make()));
            dlg->GetDlgItem(c.id)->setEnabled(true);  // as its dialog enables it in use
            QTest::keyClick(FocusOn(*dlg, dlg->GetDlgItem(c.id)), key.key, key.modifiers);
            QApplication::processEvents();  // a bound key's message
            if (key.key == Qt::Key_Escape) {
                EXPECT_EQ(dlg->pressed, std::vector<int>{IDCANCEL});
                ExpectEndOf(*dlg, IDCANCEL);
            } else if (c.keepsEnter) {
                EXPECT_TRUE(dlg->pressed.empty());
                EXPECT_TRUE(dlg->isVisible());
            } else {
                EXPECT_EQ(dlg->pressed, DefaultPress(*t));
                ExpectEndOf(*dlg, DefaultPress(*t).empty() ? 0 : DefaultPress(*t).front());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, TemplateKeys, ::testing::ValuesIn(AllTemplateIds()),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return "Template" + std::to_string(param.param);
                         });

}  // namespace
