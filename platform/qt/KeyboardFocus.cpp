/*
 * Moves the keyboard focus so that its frame shows, and picks the control that should get it. The
 * focus calls meet in SetKeyboardFocus, which marks the top-level window through ShowFocusFrame
 * before setting the focus. TakeKeyboardBack does this at once and again from the event loop,
 * through TakeKeyboard.
 */
#include "platform/qt/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

void ShowFocusFrame(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (top->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    // Qt's styles read this attribute from the top-level window, so it is set there and not on the
    // control.
    top->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focus = top->focusWidget())
        focus->update();
}

void SetKeyboardFocus(QWidget* control, Qt::FocusReason reason)
{
    if (!control)
        return;
    ShowFocusFrame(control);
    control->setFocus(reason);
    // Already focused, it is drawn again with its frame.
    control->update();
}

void TakeKeyboard(QWidget* window, QWidget* control)
{
    if (!window)
        return;
    QWidget* top = window->window();
    top->raise();
    top->activateWindow();
    if (control)
        SetKeyboardFocus(control);
}

void TakeKeyboardBack(QWidget* window, QWidget* control)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (control)
        SetKeyboardFocus(control);
    // The control may be deleted before the timer fires; the QPointer then turns null and the
    // window is activated without a new focus. With top as the timer's context, the call is
    // dropped if the window itself is destroyed.
    QPointer<QWidget> focus = control ? control : FocusWithin(top);
    QTimer::singleShot(0, top, [top, focus] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!top->isVisible() || (modal && modal != top))
            return;
        TakeKeyboard(top, focus);
    });
}

QWidget* FocusWithin(QWidget* within)
{
    if (!within)
        return nullptr;
    // focusWidget may name within itself, which isAncestorOf rejects, so the search below goes on
    // to its children.
    if (QWidget* focus = within->focusWidget(); focus && within->isAncestorOf(focus))
        return focus;
    // The focus chain is a ring through the whole window, so controls outside within are passed
    // over and coming back to within ends the search.
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(within))
            return w;
    return nullptr;
}

QWidget* GroupFocus(QWidget* control)
{
    auto* radio = qobject_cast<QRadioButton*>(control);
    // A checked button, or one without a group, already stands for itself.
    if (!radio || radio->isChecked() || !radio->group())
        return control;
    QAbstractButton* checked = radio->group()->checkedButton();
    // Seen from the group's own form: a wizard's page is still hidden when
    // the focus goes into it.
    QWidget* form = radio->parentWidget() ? radio->parentWidget() : radio->window();
    if (!checked || !checked->isEnabled() || !checked->isVisibleTo(form))
        return control;
    return checked;
}

void TabStopOnChecked(QButtonGroup* group)
{
    // A change of choice signals twice, for the button going off and the one going on; only the
    // second moves the tab stop.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [group](QAbstractButton* on, bool checked) {
        // Until a button of the group had the focus each one is a tab stop
        // (the first focus of a dialog goes by the template's order).
        const QList<QAbstractButton*> buttons = group->buttons();
        if (!checked || std::all_of(buttons.begin(), buttons.end(),
                                    [](QAbstractButton* b) { return b->focusPolicy() & Qt::TabFocus; }))
            return;
        for (QAbstractButton* b : buttons) {
            // Only the Tab bit changes, so the other buttons can still take the focus by a click.
            const int policy = b == on ? b->focusPolicy() | Qt::TabFocus : b->focusPolicy() & ~Qt::TabFocus;
            b->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
        }
    });
}
