#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/Dialog.h"

class QKeyEvent;
class QWidget;

// Messages an entry control posts to its dialog when a bound key is used.
enum : unsigned {
    WM_CLOSE = 0x0010,
    WM_NEXTDLGCTL = 0x0028,
    WM_COMMANDHELP = 0x0365,
    WM_USER = 0x0400,
};

// Virtual key numbers the key bindings use.
enum : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_PAUSE = 19,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
    VK_F1 = 0x70,
};

// The virtual key of a key event; 0 for keys no binding uses.
int VirtualKeyOf(const QKeyEvent* event);

// A dialog that takes messages of its own (WM_USER + n) from its controls.
class IDialogMessageSink {
public:
    virtual ~IDialogMessageSink() = default;
    // True when handled; otherwise the standard handling applies (next
    // control, close as Cancel, help).
    virtual bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Posts a message to the dialog of a control: handled once the event loop
// runs, and dropped when the control is gone by then.
void PostDialogMessage(QWidget* control, unsigned message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);

// Tells the user why a typed character was refused: a tip under the field
// naming what it takes (kept as the field's "mdnRefusal" property).
void ShowEntryRefusal(QWidget* control, const std::string& text);

// Puts a new control of class T in place of a dialog item; null (and a log
// line) when the dialog has no such item. The dialog owns the control.
void LogAttachFailure(const char* logSource, int id);
template <class T>
T* AttachDlgItem(CDialog* dialog, int id, const char* logSource)
{
    auto* control = new T();
    if (dialog && id != 0 && dialog->SubclassDlgItem(id, control)) {
        control->SetCtrlId(id);
        return control;
    }
    if (!dialog || id == 0)
        delete control;
    LogAttachFailure(logSource, id);
    return nullptr;
}
