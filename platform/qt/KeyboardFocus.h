#pragma once

#include <QtCore/qnamespace.h>

class QButtonGroup;
class QWidget;

// Focus the user sees. Qt's styles frame the focused control (a button, a
// drop-down list, a list's current row) only in a window whose focus has
// moved by the keyboard. Where the program puts the focus (a dialog's first
// control, Enter moving on, a filled list, a window opened in front) it goes
// through these, so that the control Enter acts on is framed as after Tab.

// Has the window frame its focused control from now on, and redraws it
// (before a focus change of Qt's own, e.g. focusNextChild).
void ShowFocusFrame(QWidget* window);
// Gives the control the focus as Tab (or the reason's key) would, framed.
void SetKeyboardFocus(QWidget* control, Qt::FocusReason reason = Qt::TabFocusReason);
// A window the user opened: in front and with the keyboard (the window
// manager's focus too, not only raised), the focus on control when given.
// Given while the window is not active (a dialog just closed over it), the
// focus is where the keyboard goes once it is.
void TakeKeyboard(QWidget* window, QWidget* control = nullptr);
// After a dialog over window closed: the focus on control (else where it
// was) at once, and window activated again once the dialog is gone (queued:
// a window manager may still name the closed dialog active), unless another
// modal window stands by then.
void TakeKeyboardBack(QWidget* window, QWidget* control = nullptr);
// The control of within that has the focus, else its first that Tab reaches;
// null when none.
QWidget* FocusWithin(QWidget* within);
// Where a focus meant for control goes: a radio button of a group stands for
// the group's checked button (Space and Enter then keep the choice shown),
// when that one can take it; any other control for itself.
QWidget* GroupFocus(QWidget* control);
// Tab enters the group on its checked button, also one the program checked
// after the group had the focus (Qt keeps the tab stop on the button that
// last had the focus).
void TabStopOnChecked(QButtonGroup* group);
