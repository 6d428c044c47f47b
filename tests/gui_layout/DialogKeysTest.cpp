// Keys in every dialog template of the program, built by the generic
// builder: Enter on a focused push button presses that button (drawn as
// text or as a picture), Enter elsewhere the default button, Enter in a
// multi-line edit is a new line, Escape cancels.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "LayoutCheck.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogTemplate.h"
#include "ui/controls/ButtonPlus.h"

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

bool Usable(const CControlTemplate& c)
{
    return !(c.style & (CtlHidden | CtlDisabled));
}

bool IsPushButton(const CControlTemplate& c)
{
    return (c.kind == ControlKind::PushButton || c.kind == ControlKind::DefPushButton) && Usable(c) &&
           c.id >= 0;
}

// The button Enter presses where the focus is on no button: none when the
// template has no usable default button.
std::vector<int> DefaultPress(const CDialogTemplate& t)
{
    for (const CControlTemplate& c : t.controls)
        if (c.kind == ControlKind::DefPushButton && Usable(c))
            return {c.id};
    return {};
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
        // In a one-line edit: the default button; in a multi-line one a new line.
        for (const CControlTemplate& c : t->controls) {
            if (c.kind != ControlKind::Edit || !Usable(c) || (c.style & CtlReadOnly))
                continue;
            SCOPED_TRACE(::testing::Message() << "edit " << c.id);
            const auto dlg = Open(*t);
            QWidget* edit = dlg->GetDlgItem(c.id);
            edit->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(dlg->focusWidget(), edit);
            QTest::keyClick(edit, enter.key, enter.modifiers);
            if (auto* lines = qobject_cast<QPlainTextEdit*>(edit)) {
                EXPECT_TRUE(dlg->pressed.empty());
                EXPECT_EQ(lines->toPlainText(), QStringLiteral("\n"));
                EXPECT_TRUE(dlg->isVisible());
            } else {
                EXPECT_EQ(dlg->pressed, DefaultPress(*t));
                ExpectEndOf(*dlg, DefaultPress(*t).empty() ? 0 : DefaultPress(*t).front());
            }
        }
    }
    // Escape cancels wherever the focus is.
    for (const CControlTemplate& c : t->controls) {
        if (!IsPushButton(c) && !(c.kind == ControlKind::Edit && Usable(c)))
            continue;
        SCOPED_TRACE(::testing::Message() << "Escape at " << c.id);
        const auto dlg = Open(*t);
        QWidget* focus = dlg->GetDlgItem(c.id);
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(dlg->pressed, std::vector<int>{IDCANCEL});
        ExpectEndOf(*dlg, IDCANCEL);
    }
}

INSTANTIATE_TEST_SUITE_P(All, TemplateKeys, ::testing::ValuesIn(AllTemplateIds()),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return "Template" + std::to_string(param.param);
                         });

}  // namespace
