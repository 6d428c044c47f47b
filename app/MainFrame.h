#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Time.h"
#include "platform/qt/MDIFrameWnd.h"

// The program's main window: menus by active document, toolbar, the GPS
// almanac, navigation database and cycle panes, the title naming the FMS
// software generation, and the help command.
class CWmCloseFilter;

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds menus, toolbar and status bar. False when the frame cannot be made.
    bool Create();

    // Pane flags: a pane whose flag is 0 is shown greyed with its last text.
    void SetGpsAlmanacDate(bool flag, const CTime& time);
    void SetNavDbDate(bool flag, const CTime& time);
    void SetCycleText(bool flag, const std::string& text);
    bool GetGpsPaneFlag() const { return m_bGpsPane; }
    bool GetNavDbPaneFlag() const { return m_bNavDbPane; }
    bool GetCyclePaneFlag() const { return m_bCyclePane; }

    // Title: "Meridane 25.8", the generation of the system type, the text;
    // without blanks at the end.
    void SetModelIndicator(int systemType, const std::string& text);
    static std::string ModelIndicatorTitle(int systemType, const std::string& text);

    // Opens the user's manual with the desktop's handler; when it cannot (no
    // manual, no program for HTML files) a message box names the file. The
    // desktop is asked for a program without holding the window
    // (AskDesktopHandler, its status shown in frame's status bar): then the
    // result is true and the manual opens, or the box comes, with the answer.
    static bool StartHelpViewer(const std::string& rootFolder, CMDIFrameWnd* frame = nullptr);
    // Tests put their own answer whether the desktop has a program for HTML
    // files, given at once; empty: the desktop is asked.
    static std::function<bool()> s_hasHtmlViewer;
    // The manual's path: in the root folder, else beside the program, else
    // where an installed program keeps it (kInstalledManualFolder, relative
    // to the program's folder); empty when none has it.
    static std::string FindManual(const std::string& rootFolder);
    static std::string FindManual(const std::string& rootFolder, const std::string& programFolder);
    static const char* const kManualName;
    static const char* const kInstalledManualFolder;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnHelp();

    bool m_bGpsPane = false;
    bool m_bNavDbPane = false;
    bool m_bCyclePane = false;
    bool m_bClose = false;
    std::unique_ptr<CWmCloseFilter> m_wmClose;
};
