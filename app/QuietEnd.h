#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/core/MessageBox.h"

// The end of the program that asks nothing (SIGTERM: a desktop's logout, a
// kill). From its construction every message box answers unseen, as its
// Cancel would (else No, Abort, OK); every open menu and modal window closes
// as Cancel closes it, innermost first, whatever its own Cancel would ask;
// each step runs from the event loop, nested ones included, so that the
// code that opened a window goes on as after a Cancel. Once no window is
// left, tryExit is called, again and again until it says the exit is under
// way (it waits itself for a running command or long work).
class CQuietEnd : public QObject, private IMessageBoxHandler {
    Q_OBJECT
public:
    explicit CQuietEnd(std::function<bool()> tryExit);
    ~CQuietEnd() override;

    // The answer of a box of these flags (MB_...) when nobody is asked.
    static int QuietAnswer(unsigned flags);
    // Closes the innermost menu or modal window; false when none is open.
    static bool CloseInnermostWindow();

private:
    void Step();
    int Show(const std::string& text, const std::string& caption, unsigned flags, unsigned helpId) override;

    std::function<bool()> m_tryExit;
    IMessageBoxHandler* m_pPrev;
    QTimer m_timer;
};
