#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/AppState.h"
#include "platform/core/Time.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/DocHost.h"

class CAlmanac;
class CFlightStringService;
class CGpsPredictionInput;
class CGpsPredictionResults;
class CGpsRoute;
class IGpsPredictionHost;
class CJeppesenDBSet;
class CMainFrame;
class CQuietEnd;
class CMultiDocTemplate;
class CSettingsStore;
class CUserCfg;
class QPrinter;

// The one application object: owns the navigation database set, the
// settings, the almanac and the document templates for the whole run;
// start-up (clock check, command line, settings, splash, main frame,
// start-up loads, setup wizard), the application-level commands it owns so
// far, and shut-down. It answers core code's questions about the loaded
// data (IAppState) while it exists.
class CMdnApp : public IAppState, public IDocHost {
public:
    // Creates the empty almanac, the settings at their defaults and the
    // empty navigation set, and checks the PC clock (years 1970-2037); a
    // clock out of range is told to the user and the program then ends
    // without a main window.
    CMdnApp();
    ~CMdnApp() override;
    CMdnApp(const CMdnApp&) = delete;
    CMdnApp& operator=(const CMdnApp&) = delete;

    // The whole run: InitInstance, the event loop while the main frame is
    // up, ExitInstance. Returns the program's exit code.
    int Run(const std::vector<std::string>& args);
    // The start-up sequence with the program's parameters (without the
    // program name). False ends the program; true without a main frame too.
    // A close of the main window during start-up ends it after the loads
    // have unwound, with false.
    bool InitInstance(const std::vector<std::string>& args);
    // After the event loop: writes the settings back when they were loaded
    // (never over a settings file that could not be read); returns the
    // program's exit code.
    int ExitInstance();

    // E&xit: asks about and closes the documents, keeps the window's place,
    // empties the navigation set, then closes the main window and ends the
    // loop. While start-up or a navigation load runs, the exit follows once
    // it has ended.
    void OnExit();
    // A request to end from outside a command (the window's close button, a
    // signal): during start-up as OnExit; while a command runs or a dialog is
    // open, once it has ended (it may hold the documents the exit closes, or
    // be a load whose result it stores); else at once.
    void RequestExit();
    // The end asked for by a signal (a desktop's logout, a kill): nothing
    // is asked, every window closes as its Cancel would, then the program
    // ends as E&xit ends once no command, dialog or long work runs, with
    // unsaved changes left unsaved and the settings kept.
    void EndOnSignal();
    bool IsEndingOnSignal() const { return m_pQuietEnd != nullptr; }
    bool IsExiting() const { return m_bExiting; }
    // A navigation database load is under way.
    bool IsLoadingNavDb() const { return m_bNavLoading; }

    // Start-up loads, as the settings ask for them.
    void StartupLoadAlmanac();
    // 1 when a navigation database is loaded afterwards, else 0. Also the
    // routine every later reload of the navigation database goes through.
    // (The company and pilot databases of the last run are opened after it
    // once those documents exist.)
    int StartupLoadJeppesen();

    // The setup wizard (first run, and "Setup Nav Database/Change QDL...").
    virtual void FirstExecutionSetup();
    // "Update Nav Database...": the update wizard, then the reload.
    void OnDatabaseUpdateJepp();
    void OnOptionsPreferences();
    // "Select GPS Almanac...": 1 when an almanac was loaded.
    int SelectAlmanac();
    // Reads the chosen file into the almanac; 1 when it loaded. A file that
    // does not load is named in a message and leaves the almanac as it was.
    int ReadSelectedAlmanac(const std::string& path);
    void OnDownloadAlmanac();
    void OnReportBug();
    // "Print Routes to File...": kind 0 company, 1 pilot.
    void OnPrintRoutesToFile(int kind);
    // The problem report's mail link, percent-encoded; the navigation set may be null.
    static std::string BuildProblemReportLink(int systemType, const CJeppesenDBSet* navSet);

    // The navigation set; null while no navigation database is loaded.
    CJeppesenDBSet* pGetJep() const;
    CUserCfg* pGetUserCfg() const;
    // The almanac, loaded or not.
    CAlmanac* pGetAlmanac() const;
    // 1 and the almanac when it holds a loaded almanac, else 0.
    int bGetAlmanac(CAlmanac*& almanac) const;

    // GPS prediction: the definition window for a route (the caller keeps
    // its route), a report window for a finished prediction, File > Open of
    // *.GPS files and the satellite exclusion dialog.
    void CreateNewGpsDefVw(const CGpsRoute* route);
    void CreateNewGpsReportDoc(CGpsPredictionInput* input, CGpsPredictionResults* results);
    void OnGPSFileOpen();
    void OnSatellitesExclude();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    // The program root folder ("Mdn Root"): error log, navigation data,
    // manual. Until the settings are loaded, the default root folder.
    std::string GetRootPath() const override;
    // The root used until the settings are loaded (the error log's folder).
    void SetRootPath(const std::string& path) { m_strRootPath = path; }
    bool SettingsLoaded() const { return m_bSettingsLoaded; }

    // IAppState
    bool GetNavExpirationDate(CTime& date) const override;
    CDatabaseSet* GetNavDatabaseSet() const override;
    std::string GetStoredNavDataPath() const override;
    std::string GetStoredCompanyDBPath() const override;
    void SetUpdateSource(const std::string& folder) const override;
    int GetSystemType() const override { return m_nSystemType; }
    // The sets of the open company and pilot documents.
    CDatabaseSet* GetCurrentPilotSet() const override;
    CDatabaseSet* GetCurrentCompanySet() const override;

    // IDocHost
    CMDIFrameWnd* GetFrame() const override;
    CUserCfg* GetUserCfg() const override { return pGetUserCfg(); }
    CMultiDocTemplate* GetCompanyTemplate() const override { return m_pCompanyTemplate.get(); }
    CMultiDocTemplate* GetPilotTemplate() const override { return m_pPilotTemplate.get(); }
    bool RequireNavDatabase() override;

    // New, Open and Import of the company and pilot databases.
    CDBCommands& DocCommands() { return m_docCommands; }
    void OpenCompanyDatabase(const std::string& folder) { m_docCommands.OpenCompanyDatabase(folder); }
    void OpenPilotDatabase(const std::string& folder) { m_docCommands.OpenPilotDatabase(folder); }
    // The company and pilot databases of the last run, as the settings ask.
    void StartupLoadUser();

    // The flight-plan string method on the session bus, building into the
    // open pilot database (MdnAppFlightString.cpp). False, nothing offered,
    // without a session bus or when the name is taken.
    bool StartFlightStringService();
    void StopFlightStringService();
    bool IsFlightStringServiceUp() const { return m_pFlightString != nullptr; }
    CFlightStringService* GetFlightStringService() const { return m_pFlightString.get(); }

    // Document templates, each null until its document exists: the GPS
    // prediction report (also registered with the framework), the company
    // database, the pilot database and the GPS prediction definition.
    std::unique_ptr<CMultiDocTemplate> m_pGpsReportTemplate;
    std::unique_ptr<CMultiDocTemplate> m_pCompanyTemplate;
    std::unique_ptr<CMultiDocTemplate> m_pPilotTemplate;
    std::unique_ptr<CMultiDocTemplate> m_pGpsDefTemplate;

    int m_nSystemType = 3;  // FMS system type 0-4 in force
    bool m_bAlmanacLoaded = false;
    bool m_bNavDbLoaded = false;
    // Folders of the navigation databases used in this run, newest first, at most 5.
    std::vector<std::string> m_astrNavFolders;
    CTime m_timeNow;
    bool m_bClockOk = false;
    bool m_bExiting = false;

protected:
    // Creates the templates of the documents that exist; false when the
    // first cannot be made.
    virtual bool CreateDocTemplates();
    // Templates registered with the framework (owned); the framework's
    // own New and Open know only these.
    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate);

    // The printer of Print Setup, Print and Print Preview (made on first use).
    QPrinter* Printer();

private:
    void RegisterCommands();
    // The prediction windows' templates, commands and host (MdnAppGps.cpp).
    void CreateGpsTemplates();
    void RegisterGpsCommands();
    void RemoveGpsHost();
    void OnFilePrintSetup();
    void PlaceMainFrame();
    void StoreWindowRect();
    void ReportSettingsFile();
    int LoadJeppesen();
    void ExitWhenLoadEnded();
    void RunSetupWizardHook();
    void CloseAllDocuments();
    void OnDatabaseDisplayNavData();
    // One step of EndOnSignal once no window is left; true once the exit is under way.
    bool TryQuietExit();

    std::unique_ptr<CAlmanac> m_pAlmanac;
    std::unique_ptr<IGpsPredictionHost> m_pGpsHost;
    std::unique_ptr<CUserCfg> m_pUserCfg;
    std::unique_ptr<CJeppesenDBSet> m_pJepDBSet;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_registeredTemplates;
    std::unique_ptr<CSettingsStore> m_pSettingsStore;
    CSettingsStore* m_pPrevSettingsStore = nullptr;
    const IAppState* m_pPrevAppState = nullptr;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CDBCommands m_docCommands;
    IDocHost* m_pPrevDocHost = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<CFlightStringService> m_pFlightString;
    std::unique_ptr<CQuietEnd> m_pQuietEnd;  // from EndOnSignal on
    std::string m_strRootPath;
    bool m_bSettingsLoaded = false;
    bool m_bStarting = false;        // InitInstance runs
    bool m_bNavLoading = false;      // a navigation load runs
    bool m_bCloseRequested = false;  // an exit waits for the running work to end
};

// The application object; null when none exists.
CMdnApp* GetMdnApp();
