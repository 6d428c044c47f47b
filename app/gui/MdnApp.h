#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"

class CMainFrame;
class QPrinter;

// The one application object: start-up (clock check, command line, splash,
// main frame), the application-level commands it owns so far, and shut-down.
class CMdnApp {
public:
    // Checks the PC clock (years 1970-2037); a clock out of range is told to
    // the user and the program then ends without a main window.
    CMdnApp();
    ~CMdnApp();
    CMdnApp(const CMdnApp&) = delete;
    CMdnApp& operator=(const CMdnApp&) = delete;

    // The start-up sequence with the program's parameters (without the
    // program name). False ends the program; true without a main frame too.
    bool InitInstance(const std::vector<std::string>& args);
    // After the event loop: the program's exit code.
    int ExitInstance();

    // E&xit: closes the documents, then the main window, and ends the loop.
    void OnExit();
    bool IsExiting() const { return m_bExiting; }

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    // The program root folder ("Mdn Root"): error log, navigation data, manual.
    const std::string& GetRootPath() const { return m_strRootPath; }
    void SetRootPath(const std::string& path) { m_strRootPath = path; }

    int m_nSystemType = 3;
    CTime m_timeNow;
    bool m_bClockOk = false;
    bool m_bExiting = false;

private:
    void RegisterCommands();
    void OnFilePrintSetup();

    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::string m_strRootPath;
};

// The application object; null when none exists.
CMdnApp* GetMdnApp();
// The program root folder: the application's, or the default one.
std::string MdnRootPath();
