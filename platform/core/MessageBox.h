#pragma once

#include <string>

// Message boxes as core code asks for them. The GUI installs a handler that
// shows a real box; tests install one that records boxes and answers from a
// script. Texts are UTF-8, as everywhere in the program.

// Buttons (low nibble) and icons, as the original flags.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class IMessageBoxHandler {
public:
    virtual ~IMessageBoxHandler() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags,
                     unsigned helpId) = 0;
};

// Installs a handler; null restores the default. Returns the previous one.
IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler);

// Shows a box through the handler in force. Without a GUI the default
// handler writes the text to standard error and answers the default button.
int MdnMessageBox(const std::string& text, unsigned flags = MB_OK, unsigned helpId = 0,
                  const std::string& caption = std::string());
// The same with the text of a string-table number (platform/core/StringTable.h).
int MdnMessageBox(unsigned stringId, unsigned flags = MB_OK, unsigned helpId = 0);

// The answer a box gets when nobody can be asked: the default button.
int DefaultMessageBoxAnswer(unsigned flags);
