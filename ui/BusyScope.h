#pragma once

#include <memory>
#include <string>

class CSmallSplash;
class QWidget;

// The main window's busy state during a load, save or export: the small
// splash over the main window with the text, the wait cursor and the main
// window disabled; all undone at the end of the scope.
class CBusyScope {
public:
    // main: the program's main window (may be null).
    CBusyScope(const std::string& text, QWidget* main);
    ~CBusyScope();
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    std::unique_ptr<CSmallSplash> m_splash;
    QWidget* m_main;
};
