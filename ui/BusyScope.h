#pragma once

#include <memory>
#include <string>

#include "platform/core/FolderLock.h"

class CSmallSplash;
class QWidget;

// The main window's busy state during a load, save or export: the small
// splash over the main window with the text, the wait cursor and the main
// window disabled; all undone at the end of the scope. A wait for another
// save of a folder shows in the splash meanwhile.
class CBusyScope : private ILockWaitNotice {
public:
    // main: the program's main window (may be null).
    CBusyScope(const std::string& text, QWidget* main);
    // Busy only while a wait for another writer lasts, showing the wait's
    // text; nothing shows when there is none.
    struct WhileWaiting {};
    CBusyScope(WhileWaiting, QWidget* main);
    ~CBusyScope();
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    void Waiting(const std::string& text) override;
    void WaitOver() override;
    void Show(const std::string& text);
    void Hide();

    std::unique_ptr<CSmallSplash> m_splash;  // null while not busy
    QWidget* m_main;
    std::string m_strText;  // empty: busy only while waiting
    ILockWaitNotice* m_previousNotice;
};
