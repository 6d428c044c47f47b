#include "app/MdnApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "app/DesktopHandler.h"
#include "app/MainFrame.h"
#include "app/PrintCommands.h"
#include "app/QuietEnd.h"
#include "app/Resource.h"
#include "app/Splash.h"
#include "foundation/CommandLineInt.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "gps/Almanac.h"
#include "gps/PredictionLibrary.h"
#include "platform/core/FolderLock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Progress.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/Version.h"
#include "platform/qt/Document.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/MultiDocTemplate.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowPlacement.h"
#include "settings/UserCfg.h"
#include "ui/AboutBoxPlus.h"
#include "ui/FlightStringService.h"
#include "ui/JepNavData.h"
#include "ui/SplashDlg.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocCommands.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/print/PrintFileDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/setup/PreferencesDlg.h"
#include "ui/setup/PropertySheet.h"
#include "ui/setup/SetupWizards.h"

namespace {
constexpr const char* kSrc = "MDN";

// Start-up notes on standard error, off unless asked for
// (QT_LOGGING_RULES="mdn.startup.info=true"): where the prediction library
// and the manual were found, and that the main window is up.
Q_LOGGING_CATEGORY(lcStartup, "mdn.startup", QtWarningMsg)

void ReportStartup(const std::string& rootFolder)
{
    if (!lcStartup().isInfoEnabled())
        return;
    CPredictionLibrary library;
    if (library.Load())
        qCInfo(lcStartup, "prediction library: %s", library.GetPath().c_str());
    else
        qCWarning(lcStartup, "prediction library not found: %s", library.GetErrorText().c_str());
    const std::string manual = CMainFrame::FindManual(rootFolder);
    if (!manual.empty())
        qCInfo(lcStartup, "manual: %s", manual.c_str());
    else
        qCWarning(lcStartup, "manual not found: %s", CMainFrame::kManualName);
    qCInfo(lcStartup, "started");
}

// Where the settings live: the registry root and the application's key.
constexpr const char* kRegistryKey = "KRVC";

const CStringTableBlock kStrings{
    {IDS_APP_NAME, "Meridane 25"},
    {IDS_RESUME_SETUP, "The setup wizard was not successfully completed - Would you like to resume?"},
    {IDS_DATABASE_MISSING, "The selected database is missing. Check source."},
    {IDS_INVALID_PATH, "The selected path is not valid"},
    {IDS_INCOMPATIBLE_NAVDB, "Nav Database version is incompatible with current FMS mode."},
    {IDS_UNABLE_TO_LOAD_NAVDB, "Unable to load Nav Database"},
};

CMdnApp* s_pApp = nullptr;

// The frame's place and size when the settings hold none: 100, 50, 840, 530.
constexpr int kDefaultLeft = 100, kDefaultTop = 50, kDefaultRight = 840, kDefaultBottom = 530;

// Window places and sizes from the settings are held to +-kFarOff pixels.
constexpr long long kFarOff = 1 << 20;

// The wizard state once the setup wizard has been completed.
constexpr int kSetupCompleted = 9;
// Where problem reports go.
constexpr const char* kSupportAddress = "support@meridane.example";
// The status bar while the desktop is asked for a program to open a link.
constexpr const char* kAskingForBrowser = "Asking the desktop for a web browser...";
constexpr const char* kAskingForMailer = "Asking the desktop for an email program...";

// The system type a navigation set of group g is loaded with while system
// type t is in force; -1 when the group does not suit the type.
int LoadSystemType(int group, int systemType)
{
    switch (group) {
        case 0:
            return systemType == 0 || systemType == 1 ? systemType : -1;
        case 1:
            return systemType == 1 ? 1 : -1;
        case 2:
            return systemType == 2 ? 2 : -1;
        case 3:
            return systemType == 3 || systemType == 4 ? 3 : -1;
        default:
            return -1;
    }
}

// Sets a flag for the lifetime of the scope.
class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
};

// Restores the arrow cursor when start-up leaves early.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { Restore(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore()
    {
        if (m_bOn)
            QApplication::restoreOverrideCursor();
        m_bOn = false;
    }

private:
    bool m_bOn = true;
};
}  // namespace

CMdnApp* GetMdnApp()
{
    return s_pApp;
}

CMdnApp::CMdnApp()
    : m_pAlmanac(std::make_unique<CAlmanac>()),
      m_pUserCfg(std::make_unique<CUserCfg>()),
      m_pJepDBSet(std::make_unique<CJeppesenDBSet>()),
      m_strRootPath(DefaultRootFolder())
{
    MDN_ASSERT(kSrc, s_pApp == nullptr);
    s_pApp = this;
    m_pPrevAppState = SetAppState(this);
    m_pPrevDocHost = SetDocHost(this);
    // The application's name, which message boxes carry as their caption.
    QCoreApplication::setApplicationName(FromUtf8(LoadString(IDS_APP_NAME)));
    m_bClockOk = GetCurrentTimeChecked(m_timeNow);
}

CMdnApp::~CMdnApp()
{
    MDN_ASSERT(kSrc, GetSplash() == nullptr);
    DestroySplash();
    StopFlightStringService();
    RemoveGpsHost();
    m_registeredTemplates.clear();
    SetDocHost(m_pPrevDocHost);
    m_pGpsReportTemplate.reset();
    m_pCompanyTemplate.reset();
    m_pPilotTemplate.reset();
    m_pGpsDefTemplate.reset();
    m_pMainFrame.reset();
    if (m_pSettingsStore)
        SetProfileStore(m_pPrevSettingsStore);
    SetAppState(m_pPrevAppState);
    if (s_pApp == this)
        s_pApp = nullptr;
}

std::string CMdnApp::GetRootPath() const
{
    if (m_bSettingsLoaded && !m_pUserCfg->GetRootPath().empty())
        return m_pUserCfg->GetRootPath();
    return m_strRootPath;
}

int CMdnApp::Run(const std::vector<std::string>& args)
{
    int rc = 0;
    // The program ends through E&xit (OnExit) only: Qt closes a dialog when
    // it ends and quits after the last window that counts for it, so a box
    // answered while no other window counted would end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The loop runs only while the main frame is up: a frame closed during
    // start-up would leave the program running without a window.
    if (InitInstance(args) && m_pMainFrame && m_pMainFrame->isVisible() && !m_bExiting)
        rc = QApplication::exec();
    const int exitRc = ExitInstance();
    return rc != 0 ? rc : exitRc;
}

bool CMdnApp::InitInstance(const std::vector<std::string>& args)
{
    MDN_LOG(kSrc, "InitInstance", 2);
    // A PC clock out of range: no log, no settings, no splash, no frame.
    if (!m_bClockOk)
        return true;

    CCommandLineInt cmdInfo(m_strRootPath);
    cmdInfo.ParseCommandLine(args);
    if (cmdInfo.m_nLevel >= 1 && cmdInfo.m_nLevel <= 5) {
        ErrLog().Open(m_strRootPath);
        ErrLog().WriteHeader();
        ErrLog().SetLevel(cmdInfo.m_nLevel);
    }

    // The settings' home: one file under the user's configuration folder.
    m_pSettingsStore = std::make_unique<CSettingsStore>();
    const std::string storePath = CSettingsStore::FilePathFor(kRegistryKey, LoadString(IDS_APP_NAME));
    m_pSettingsStore->Open(storePath);
    m_pPrevSettingsStore = SetProfileStore(m_pSettingsStore.get());
    ReportSettingsFile();

    {
        // A close of the main window from here on waits for the loads to unwind.
        CFlagScope starting(m_bStarting);
        CreateSplash();
        if (!GetSplash()) {
            MDN_LOG(kSrc, "No Splash Dlg.", 1);
            return false;
        }
        GetSplash()->SetStatusText("Initializing Data...");
        CWaitCursor waitCursor;

        m_pUserCfg->LoadSave(0);
        m_bSettingsLoaded = true;
        m_nSystemType = m_pUserCfg->m_nProgramMode;
        m_astrNavFolders = m_pUserCfg->GetNavFolders();
        if (m_astrNavFolders.size() > static_cast<std::size_t>(CUserCfg::kSlots))
            m_astrNavFolders.resize(CUserCfg::kSlots);

        if (!CreateDocTemplates()) {
            DestroySplash();
            return false;
        }

        m_pMainFrame = std::make_unique<CMainFrame>();
        if (!m_pMainFrame->Create()) {
            m_pMainFrame.reset();
            DestroySplash();
            return false;
        }
        RegisterCommands();
        StartFlightStringService();
        // Until a navigation database is loaded the title names the system type only.
        m_pMainFrame->SetModelIndicator(m_nSystemType, "  ");
        PlaceMainFrame();
        m_pMainFrame->show();
        m_pMainFrame->setEnabled(false);
        GetSplash()->raise();
        GetSplash()->repaint();

        StartupLoadAlmanac();
        // A close waits for the step under way; nothing new starts after it.
        if (!m_bCloseRequested)
            StartupLoadJeppesen();
        if (!m_bCloseRequested)
            StartupLoadUser();

        waitCursor.Restore();
        m_pMainFrame->setEnabled(true);
        m_pMainFrame->UpdateCommandUI();
        DestroySplash();

        if (!m_bCloseRequested)
            RunSetupWizardHook();
    }

    // The main window was closed while starting: end as E&xit ends.
    if (m_bCloseRequested) {
        m_bCloseRequested = false;
        OnExit();
        if (m_bExiting) {
            m_pMainFrame->close();
            return false;
        }
    }
    ReportStartup(GetRootPath());
    return true;
}

void CMdnApp::ReportSettingsFile()
{
    const CSettingsStore& store = *m_pSettingsStore;
    if (store.ReadFailed()) {
        MDN_LOG(kSrc, "Settings could not be read from " + store.GetFilePath(), 1);
        MdnMessageBox("The settings file " + store.GetFilePath() +
                          " could not be read.\nThe program starts with its default settings and leaves "
                          "that file unchanged.",
                      MB_OK | MB_ICONWARNING);
        return;
    }
    if (store.GetSkippedLines() == 0)
        return;
    for (const CSettingsStore::SkippedLine& line : store.GetSkippedLineTexts())
        MDN_LOG(kSrc, "Settings line " + std::to_string(line.number) + " skipped: " + line.text, 1);
    qWarning(
        "%d unreadable line(s) of %s skipped; the file as it was is kept as %s when the settings are "
        "saved.",
        store.GetSkippedLines(), store.GetFilePath().c_str(), store.GetBackupPath().c_str());
}

bool CMdnApp::CreateDocTemplates()
{
    m_pCompanyTemplate = MakeCompanyTemplate();
    m_pPilotTemplate = MakePilotTemplate();
    CreateGpsTemplates();
    return true;
}

void CMdnApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate)
{
    if (docTemplate)
        m_registeredTemplates.push_back(std::move(docTemplate));
}

void CMdnApp::PlaceMainFrame()
{
    const CUserCfg::WindowRect classic{kDefaultLeft, kDefaultTop, kDefaultRight, kDefaultBottom};
    CUserCfg::WindowRect rect = classic;
    CUserCfg::WindowRect stored;
    // A stored rectangle without a positive width and height is no use.
    if (m_pUserCfg->GetWindowRect(stored) && stored.right > stored.left && stored.bottom > stored.top)
        rect = stored;
    if (rect == classic) {
        // No place of the user's yet: one that suits the screen.
        const QRect first = FirstPlacement(QSize(kDefaultRight - kDefaultLeft, kDefaultBottom - kDefaultTop));
        m_pMainFrame->move(first.topLeft());
        m_pMainFrame->resize(first.size());
        return;
    }
    // Numbers from the file held to a range no screen exceeds; a place on a
    // screen that is no longer there (or too large a size) is brought back
    // onto a screen the user sees.
    const auto bound = [](long long v) { return static_cast<int>(std::clamp(v, -kFarOff, kFarOff)); };
    const QRect placed = KeepOnScreen(QRect(QPoint(bound(rect.left), bound(rect.top)),
                                            QSize(bound(static_cast<long long>(rect.right) - rect.left),
                                                  bound(static_cast<long long>(rect.bottom) - rect.top))));
    m_pMainFrame->move(placed.topLeft());
    m_pMainFrame->resize(placed.size());
}

void CMdnApp::StoreWindowRect()
{
    const QPoint pos = m_pMainFrame->pos();
    const QSize size = m_pMainFrame->size();
    m_pUserCfg->SetWindowRect({pos.x(), pos.y(), pos.x() + size.width(), pos.y() + size.height()});
}

void CMdnApp::RunSetupWizardHook()
{
    const int state = m_pUserCfg->m_nFirstExecution;
    if (state >= kSetupCompleted)
        return;
    if (state <= 0) {
        FirstExecutionSetup();
        return;
    }
    if (MdnMessageBox(IDS_RESUME_SETUP, MB_ICONQUESTION | MB_YESNO, 4175) == IDYES)
        FirstExecutionSetup();
    else
        m_pUserCfg->Reset();
}

void CMdnApp::FirstExecutionSetup()
{
    MDN_LOG(kSrc, "FirstExecutionSetup", 2);
    CUserCfg& cfg = *m_pUserCfg;
    cfg.LoadSave(1);
    int systemType = m_nSystemType;
    if (RunSetupWizard(&cfg, m_astrNavFolders, m_pMainFrame.get(), &systemType) != ID_WIZFINISH) {
        // What the pages stored is dropped.
        cfg.LoadSave(0);
        return;
    }
    cfg.m_nDisableData = 0;
    CreateSplash();
    if (GetSplash()) {
        GetSplash()->SetCancelText("&Cancel Load");
        GetSplash()->SetStatusText("Checking New Navigation Data...");
    }
    if (m_pMainFrame)
        m_pMainFrame->setEnabled(false);
    {
        CWaitCursor waitCursor;
        m_nSystemType = systemType;
        cfg.SetProgramMode(systemType);
        cfg.m_bLoadNav = 1;
        if (StartupLoadJeppesen()) {
            cfg.m_nFirstExecution = kSetupCompleted;
            cfg.LoadSave(1);
            const std::string folder = cfg.GetNavDataPath();
            m_astrNavFolders.erase(std::remove(m_astrNavFolders.begin(), m_astrNavFolders.end(), folder),
                                   m_astrNavFolders.end());
            m_astrNavFolders.insert(m_astrNavFolders.begin(), folder);
            if (m_astrNavFolders.size() > static_cast<std::size_t>(CUserCfg::kSlots))
                m_astrNavFolders.resize(CUserCfg::kSlots);
        }
    }
    if (m_pMainFrame) {
        m_pMainFrame->setEnabled(true);
        m_pMainFrame->UpdateCommandUI();
    }
    DestroySplash();
}

void CMdnApp::OnDatabaseUpdateJepp()
{
    MDN_LOG(kSrc, "OnDatabaseUpdateJepp", 2);
    // Not while a company or pilot database is open: their checks and
    // points rest on the loaded cycle.
    if ((m_pCompanyTemplate && !m_pCompanyTemplate->GetDocuments().empty()) ||
        (m_pPilotTemplate && !m_pPilotTemplate->GetDocuments().empty()))
        return;
    CUserCfg& cfg = *m_pUserCfg;
    // The load page reads the settings again from the store: what this run
    // changed (the folders last used, the options) is written first.
    cfg.LoadSave(1);
    if (m_pMainFrame) {
        // What the last command did is past: the pane says what this one does, or nothing.
        m_pMainFrame->SetMessageText("");
        m_pMainFrame->setEnabled(false);
    }
    if (RunUpdateWizard(&cfg, m_astrNavFolders, m_pMainFrame.get()) == ID_WIZFINISH) {
        CreateSplash();
        if (GetSplash()) {
            GetSplash()->SetCancelText("&Cancel Load");
            GetSplash()->SetStatusText("Checking New Navigation Data...");
        }
        CWaitCursor waitCursor;
        const int loadNav = cfg.m_bLoadNav;
        cfg.m_bLoadNav = 1;
        StartupLoadJeppesen();
        cfg.m_bLoadNav = loadNav;
        DestroySplash();
        if (m_pMainFrame && m_bNavDbLoaded)
            m_pMainFrame->SetMessageText("Nav Database cycle " +
                                         m_pJepDBSet->GetHeaderFileTitle().substr(0, 4) + " loaded");
    }
    if (m_pMainFrame) {
        m_pMainFrame->setEnabled(true);
        m_pMainFrame->UpdateCommandUI();
    }
}

void CMdnApp::OnOptionsPreferences()
{
    MDN_LOG(kSrc, "OnOptionsPreferences", 2);
    CPreferencesDlg dialog(m_pUserCfg.get(), m_pMainFrame.get());
    dialog.DoModal();
}

int CMdnApp::SelectAlmanac()
{
    MDN_LOG(kSrc, "SelectAlmanac", 2);
    // The almanac in use, else its folder; else (and on a first start) the
    // almanacs' folder Gps/ under the root folder, made when missing: the
    // dialog would start in whatever folder it showed last.
    namespace fs = std::filesystem;
    std::string start = m_pUserCfg->GetAlmanacFileName();
    std::error_code ec;
    if (!fs::is_regular_file(start, ec)) {
        const fs::path folder = fs::path(start).parent_path();
        if (start.empty() || start[0] != '/' || !fs::is_directory(folder, ec)) {
            start = m_pUserCfg->GetRootPath() + "Gps";
            fs::create_directories(start, ec);
        } else {
            start = folder.string();
        }
    }
    const QString chosen = QFileDialog::getOpenFileName(m_pMainFrame.get(), "Select GPS Almanac",
                                                        QFile::decodeName(start.c_str()),
                                                        "Almanac Files (*.alm *.txt);;All Files (*)");
    if (chosen.isEmpty())
        return 0;
    return ReadSelectedAlmanac(QFile::encodeName(chosen).toStdString());
}

int CMdnApp::ReadSelectedAlmanac(const std::string& path)
{
    // Read aside: what was loaded before stays until a new almanac has
    // read, for the windows that use it hold the application's object.
    CAlmanac read;
    const std::uint32_t result = read.ReadFile(path);
    if ((result & 0xFFFF) != 0 || !read.IsLoaded()) {
        std::string text = GetAlmanacReadFailureText(read, result);
        if (m_pAlmanac->IsLoaded())
            text += "\nThe almanac in use is kept.";
        MdnMessageBox(text, MB_OK);
        return 0;
    }
    *m_pAlmanac = read;
    if (m_pMainFrame)
        m_pMainFrame->SetGpsAlmanacDate(true, m_pAlmanac->GetReferenceTime(m_timeNow));
    m_pUserCfg->m_strAlmanacFileName = path;
    m_bAlmanacLoaded = true;
    m_pUserCfg->m_SatBlackball.SetAll(0);
    return 1;
}

void CMdnApp::OnDownloadAlmanac()
{
    // Only web addresses are handed to the desktop.
    const std::string site = m_pUserCfg->GetGpsSite();
    const QUrl url(QString::fromStdString(site));
    const bool web = url.isValid() && (url.scheme() == "http" || url.scheme() == "https");
    const auto unable = [site] {
        MdnMessageBox(site.empty() ? std::string("Unable to open GPS Download Site")
                                   : "Unable to open GPS Download Site\n" + site,
                      MB_OK | MB_ICONWARNING);
    };
    if (!web) {
        unable();
        return;
    }
    // The desktop's launcher counts as success whether or not a browser
    // opens: ask first, and name the address so that it can be typed in.
    AskDesktopCanOpenLink(m_pMainFrame.get(), url.scheme().toStdString(), kAskingForBrowser,
                          [url, unable](bool can) {
                              if (!can || !QDesktopServices::openUrl(url))
                                  unable();
                          });
}

std::string CMdnApp::BuildProblemReportLink(int systemType, const CJeppesenDBSet* navSet)
{
    static const char* const kSystems[] = {"FMS QDL 211/311-213/313", "FMS QDL 214/314", "FMS QDL 411/511",
                                           "FMS QDL 412/512-413/513", "FMS QDL: 610/710-611/711"};
    std::string body = systemType >= 0 && systemType <= 4 ? kSystems[systemType] : "";
    body += " Navdata:";
    if (navSet)
        body +=
            navSet->GetHeaderFileTitle() + " " + navSet->GetRegionName1() + navSet->GetRegionName2() + " ";
    body += "\nSteps to replicate error:";
    const auto encoded = [](const std::string& text) {
        return QUrl::toPercentEncoding(FromUtf8(text)).toStdString();
    };
    return std::string("mailto:") + kSupportAddress +
           "?subject=" + encoded(std::string("MDN ") + kProgramVersion + " BUG Report") +
           "&body=" + encoded(body);
}

void CMdnApp::OnPrintRoutesToFile(int kind)
{
    // The routes of the open document of the kind.
    const CBaseDatabase* routes = nullptr;
    CMultiDocTemplate* docTemplate = kind ? m_pPilotTemplate.get() : m_pCompanyTemplate.get();
    if (docTemplate && !docTemplate->GetDocuments().empty()) {
        if (auto* document = dynamic_cast<CDBDoc*>(docTemplate->GetDocuments().front()))
            routes = document->RouteDB();
    }
    CPrintFileDlg dialog(kind, m_pMainFrame.get());
    dialog.SetRouteDatabase(routes);
    dialog.DoModal();
}

void CMdnApp::OnReportBug()
{
    MdnMessageBox("Please be detailed. You may include suggestions and any other feedback.", MB_OK);
    const QUrl link = QUrl::fromEncoded(
        QByteArray::fromStdString(BuildProblemReportLink(m_pUserCfg->m_nProgramMode, pGetJep())),
        QUrl::StrictMode);
    AskDesktopCanOpenLink(m_pMainFrame.get(), "mailto", kAskingForMailer, [link](bool can) {
        if (!can || !QDesktopServices::openUrl(link))
            MdnMessageBox(std::string("Unable to launch email program. Send report to ") + kSupportAddress,
                          MB_OK | MB_ICONWARNING);
    });
}

int CMdnApp::ExitInstance()
{
    MDN_LOG(kSrc, "ExitInstance", 2);
    DestroySplash();
    StopFlightStringService();
    // Settings that were never read are not written over.
    if (m_bSettingsLoaded) {
        m_bSettingsLoaded = false;
        if (ProfileStore().ReadFailed())  // told at start-up
            MDN_LOG(kSrc, "Settings not saved: " + ProfileStore().GetFilePath() + " could not be read", 1);
        else if (!m_pUserCfg->LoadSave(1))
            MdnMessageBox("The settings could not be saved to " + ProfileStore().GetFilePath() + ".",
                          MB_OK | MB_ICONWARNING);
    }
    return 0;
}

void CMdnApp::StartupLoadAlmanac()
{
    if (!m_pUserCfg->m_bLoadAlmanac)
        return;
    MDN_LOG(kSrc, "StartupLoadAlmanac", 2);
    if (GetSplash())
        GetSplash()->SetStatusText("Loading Almanac...");
    const std::string file = m_pUserCfg->GetAlmanacFileName();
    const std::uint32_t result = m_pAlmanac->ReadFile(file);
    // As a selection: a file without a healthy satellite loads nothing. A
    // file chosen once that holds none now is said, as a selection says it;
    // other faults of the file stay unsaid at start-up.
    if ((result & 0xFFFF) != 0 || !m_pAlmanac->IsLoaded()) {
        m_bAlmanacLoaded = false;
        if ((result & 0xFFFF) == CAlmanac::kRead && !m_pAlmanac->FormatFailed())
            MdnMessageBox(
                GetAlmanacReadFailureText(*m_pAlmanac, result) + "\n" + file +
                    "\n\nChoose another almanac with Select GPS Almanac... in the Satellites menu, or "
                    "turn off \"Load Almanac Data at Startup\" in Preferences under the Options menu.",
                MB_OK | MB_ICONWARNING);
        return;
    }
    const CTime reference = m_pAlmanac->GetReferenceTime(m_timeNow);
    if (m_pMainFrame)
        m_pMainFrame->SetGpsAlmanacDate(true, reference);
    m_bAlmanacLoaded = true;
}

int CMdnApp::StartupLoadJeppesen()
{
    const int loaded = LoadJeppesen();
    if (m_bCloseRequested && !m_bStarting)
        ExitWhenLoadEnded();
    return loaded;
}

void CMdnApp::ExitWhenLoadEnded()
{
    // After the caller has unwound; a frame gone meanwhile takes the call with it.
    const auto exit = [this] {
        if (!m_bCloseRequested)
            return;
        m_bCloseRequested = false;
        OnExit();
    };
    if (m_pMainFrame)
        QMetaObject::invokeMethod(m_pMainFrame.get(), exit, Qt::QueuedConnection);
    else
        exit();
}

int CMdnApp::LoadJeppesen()
{
    CUserCfg& cfg = *m_pUserCfg;
    if (cfg.m_bLoadNav) {
        MDN_LOG(kSrc, "StartupLoadJeppesen", 2);
        if (m_nSystemType < 0 || m_nSystemType > 4) {
            cfg.m_bLoadNav = 0;
            return 0;
        }
        const std::string folder = cfg.GetNavDataPath();
        // An install of the folder ends before it is read; the load's own
        // hold ends before any message, so that no install waits on it.
        std::optional<CFolderReadLock> hold(std::in_place, folder);
        // The text is copied: it may be the hold's own, ended here.
        const auto fail = [&hold](std::string text, unsigned helpId) {
            hold.reset();
            MdnMessageBox(text, MB_OK, helpId);
            return 0;
        };
        if (hold->Refused())
            return fail(hold->GetRefusal(), 4110);
        std::vector<std::string> names;
        if (!ChangeDriveDir(folder) || !ListFiles(folder, "*.*", &names))
            return fail(LoadString(IDS_INVALID_PATH), 4107);
        // The header file and its group by the rule the load itself uses.
        std::string headerPath;
        const int group = CJeppesenDBSet::IdentifyNavDbFolder(folder, &headerPath);
        // An update stopped part way names where the previous files are.
        if (headerPath.empty())
            return fail(LoadString(IDS_DATABASE_MISSING) + KeptPreviousNotice(folder, EKeptBy::install),
                        4106);
        if (group == CJeppesenDBSet::kNoGroup)
            return fail(LoadString(IDS_INCOMPATIBLE_NAVDB), 4108);
        const int loadType = LoadSystemType(group, m_nSystemType);
        if (loadType < 0) {
            // Installed databases of another generation are of no use now.
            cfg.ResetNavDatabases();
            return 0;
        }

        m_pJepDBSet->SetSystemType(loadType);
        m_pJepDBSet->SetTypeMask(static_cast<std::uint32_t>(cfg.m_nTypeMask));
        m_pJepDBSet->SetAreaMask(static_cast<std::uint32_t>(cfg.m_nAreaMask));
        SplashCancelFlag() = 0;
        int result;
        {
            CFlagScope loading(m_bNavLoading);
            result = m_pJepDBSet->LoadDirectory(folder, ::SetFileProgress, ::SetTotalProgress, ::SetStatusStr,
                                                &SplashCancelFlag(), false);
        }
        hold.reset();
        if (result == CDatabaseSet::statusOK) {
            if (m_pMainFrame) {
                m_pMainFrame->SetNavDbDate(true, m_pJepDBSet->GetExpirationDate());
                m_pMainFrame->SetCycleText(true, m_pJepDBSet->GetHeaderFileTitle());
            }
            m_bNavDbLoaded = true;
        } else {
            m_bNavDbLoaded = false;
            if (m_pMainFrame) {
                m_pMainFrame->SetNavDbDate(false, CTime(0));
                m_pMainFrame->SetCycleText(false, "");
            }
            if (result == CDatabaseSet::statusChecksum)
                MdnMessageBox("Database CRC/checksum failed. Database load aborted.", MB_OK, 4110);
            else if (result == CDatabaseSet::statusFileLength)
                MdnMessageBox("Database validity check failed. Database load aborted.", MB_OK, 4110);
            else
                MdnMessageBox(IDS_UNABLE_TO_LOAD_NAVDB, MB_OK, 4110);
        }
    }
    if (m_pMainFrame)
        m_pMainFrame->SetModelIndicator(m_nSystemType,
                                        "  " + m_pJepDBSet->GetRegionName1() + m_pJepDBSet->GetRegionName2());
    return m_bNavDbLoaded ? 1 : 0;
}

CJeppesenDBSet* CMdnApp::pGetJep() const
{
    if (!m_bNavDbLoaded) {
        MDN_LOG(kSrc, "pGetJep", 2);
        return nullptr;
    }
    if (!m_pJepDBSet)
        MDN_LOG(kSrc, "JepDB Set is gone", 2);
    return m_pJepDBSet.get();
}

CUserCfg* CMdnApp::pGetUserCfg() const
{
    if (!m_pUserCfg)
        MDN_LOG(kSrc, "pGetUserCfg", 2);
    return m_pUserCfg.get();
}

CAlmanac* CMdnApp::pGetAlmanac() const
{
    if (!m_pAlmanac)
        MDN_LOG(kSrc, "pGetAlmanac", 2);
    return m_pAlmanac.get();
}

int CMdnApp::bGetAlmanac(CAlmanac*& almanac) const
{
    if (!m_pAlmanac) {
        MDN_LOG(kSrc, "bGetAlmanac", 2);
        return 0;
    }
    if (!m_pAlmanac->IsLoaded())
        return 0;
    almanac = m_pAlmanac.get();
    return 1;
}

void CMdnApp::RegisterCommands()
{
    CMainFrame* frame = m_pMainFrame.get();
    frame->SetCommandHandler(ID_APP_EXIT, [this] { OnExit(); });
    frame->SetCommandHandler(ID_HELP_TOOLBAR,
                             [this] { CMainFrame::StartHelpViewer(GetRootPath(), m_pMainFrame.get()); });
    frame->SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    RegisterPrintCommands(*frame, [this] { return Printer(); });
    frame->SetCommandHandler(ID_DATABASE_NAV_INFO, [this] { OnDatabaseDisplayNavData(); });
    frame->SetCommandHandler(ID_DATABASE_SETUP, [this] { FirstExecutionSetup(); });
    frame->SetCommandHandler(ID_DATABASE_UPDATE_JEPP, [this] { OnDatabaseUpdateJepp(); });
    frame->SetCommandHandler(ID_OPTIONS_PREFERENCES, [this] { OnOptionsPreferences(); });
    CRouteDlg::s_runPreferences = [](QWidget* parent, CUserCfg* cfg) {
        CPreferencesDlg dialog(cfg, parent);
        return dialog.DoModal() == IDOK;
    };
    frame->SetCommandHandler(ID_DATABASE_SELECT_ALMANAC, [this] { SelectAlmanac(); });
    frame->SetCommandHandler(ID_DATABASE_DOWNLOAD_ALMANAC, [this] { OnDownloadAlmanac(); });
    frame->SetCommandHandler(ID_HELP_REPORT_BUG, [this] { OnReportBug(); });
    frame->SetCommandHandler(ID_APP_ABOUT, [this] {
        CAboutBoxPlus about(m_pMainFrame.get());
        about.DoModal();
    });
    frame->SetCommandHandler(ID_OPTIONS_FLIGHT, [this] {
        MDN_LOG(kSrc, "OnOptionsFlightOptions", 2);
        CFlightOptionsDlg dialog(*m_pUserCfg, m_pMainFrame.get());
        dialog.DoModal();
    });
    frame->SetCommandHandler(ID_PRINT_ROUTES_COMPANY, [this] { OnPrintRoutesToFile(0); });
    frame->SetCommandHandler(ID_PRINT_ROUTES_PILOT, [this] { OnPrintRoutesToFile(1); });
    RegisterDocCommands(*frame, m_docCommands);
    RegisterGpsCommands();
}

CMDIFrameWnd* CMdnApp::GetFrame() const
{
    return m_pMainFrame.get();
}

CDatabaseSet* CMdnApp::GetCurrentCompanySet() const
{
    CCompanyDBDoc* doc = GetCompanyDocument();
    return doc ? &doc->GetSet() : nullptr;
}

CDatabaseSet* CMdnApp::GetCurrentPilotSet() const
{
    CPilotDBDoc* doc = GetPilotDocument();
    return doc ? &doc->GetSet() : nullptr;
}

bool CMdnApp::RequireNavDatabase()
{
    if (m_bNavDbLoaded)
        return true;
    if (MdnMessageBox(IDS_SELECT_NAV_FIRST, MB_OKCANCEL, 4111) != IDOK)
        return false;
    OnDatabaseUpdateJepp();
    return m_bNavDbLoaded;
}

void CMdnApp::StartupLoadUser()
{
    MDN_LOG(kSrc, "StartupLoadUser", 2);
    if (!m_pUserCfg)
        return;
    if (!m_bNavDbLoaded)
        return;
    if (m_pUserCfg->m_bLoadCompany && !m_pUserCfg->GetCompanyDBPath().empty())
        m_docCommands.OpenCompanyDatabase(m_pUserCfg->GetCompanyDBPath());
    if (m_pUserCfg->m_bLoadPilot && !m_pUserCfg->GetPilotDBPath().empty())
        m_docCommands.OpenPilotDatabase(m_pUserCfg->GetPilotDBPath());
}

void CMdnApp::OnExit()
{
    if (m_bStarting || m_bNavLoading) {
        // The set must not be emptied under a running load, nor what the
        // start-up (its setup wizard too) stores be lost: the exit follows
        // once it has ended.
        MDN_LOG(kSrc, "Exit requested while starting or loading: after it", 2);
        m_bCloseRequested = true;
        return;
    }
    m_bExiting = true;
    MDN_LOG(kSrc, "MDN app is exiting..", 2);
    // Every report, company and pilot document is asked about unsaved
    // changes; a Cancel keeps it and the documents after it open.
    for (CMultiDocTemplate* docTemplate :
         {m_pGpsReportTemplate.get(), m_pCompanyTemplate.get(), m_pPilotTemplate.get()}) {
        if (!docTemplate)
            continue;
        for (CDocument* document : docTemplate->GetDocuments()) {
            // Ending on a signal asks nothing: what is unsaved stays unsaved.
            if (!IsEndingOnSignal() && !document->SaveModified()) {
                m_bExiting = false;
                return;
            }
            document->OnCloseDocument();
        }
    }
    if (m_pGpsDefTemplate)
        m_pGpsDefTemplate->CloseAllDocuments();
    if (m_pMainFrame)
        StoreWindowRect();
    m_pJepDBSet->RemoveAll();
    CloseAllDocuments();

    if (!m_pMainFrame) {
        QCoreApplication::quit();
        return;
    }
    // Close the frame once this command has returned, then end the loop.
    CMainFrame* frame = m_pMainFrame.get();
    QMetaObject::invokeMethod(
        frame,
        [frame] {
            frame->close();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void CMdnApp::RequestExit()
{
    // During start-up OnExit only notes the request; the start-up ends with it.
    if (m_bStarting || !m_pMainFrame ||
        (!m_pMainFrame->IsCommandRunning() && !QApplication::activeModalWidget())) {
        OnExit();
        return;
    }
    MDN_LOG(kSrc, "Exit requested while a command runs or a dialog is open: after it", 2);
    m_pMainFrame->PostCommand(ID_APP_EXIT);
}

void CMdnApp::EndOnSignal()
{
    if (m_pQuietEnd)
        return;
    MDN_LOG(kSrc, "End signal: every window closes, nothing is asked", 2);
    m_pQuietEnd = std::make_unique<CQuietEnd>([this] { return TryQuietExit(); });
}

bool CMdnApp::TryQuietExit()
{
    if (m_bExiting)
        return true;
    // A start-up or a load notes the exit and ends with it.
    if (m_bCloseRequested)
        return false;
    if (m_bStarting || m_bNavLoading) {
        OnExit();
        return false;
    }
    // The exit never runs under a command, a dialog's loop or long work:
    // they hold what it closes.
    if ((m_pMainFrame && m_pMainFrame->IsCommandRunning()) || IsPumpingMessages() ||
        QThread::currentThread()->loopLevel() > 1)
        return false;
    OnExit();
    return m_bExiting;
}

void CMdnApp::CloseAllDocuments()
{
    for (auto& docTemplate : m_registeredTemplates)
        docTemplate->CloseAllDocuments();
    for (CMultiDocTemplate* docTemplate : {m_pGpsReportTemplate.get(), m_pCompanyTemplate.get(),
                                           m_pPilotTemplate.get(), m_pGpsDefTemplate.get()})
        if (docTemplate)
            docTemplate->CloseAllDocuments();
}

void CMdnApp::OnDatabaseDisplayNavData()
{
    MDN_LOG(kSrc, "OnDatabaseDisplayNavData", 2);
    if (!pGetJep())
        return;
    CJepNavData dialog(m_pMainFrame.get());
    dialog.DoModal();
}

QPrinter* CMdnApp::Printer()
{
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_pPrinter->setResolution(600);
    }
    return m_pPrinter.get();
}

void CMdnApp::OnFilePrintSetup()
{
    QPrintDialog dialog(Printer(), m_pMainFrame.get());
    dialog.exec();
}

bool CMdnApp::GetNavExpirationDate(CTime& date) const
{
    return m_bNavDbLoaded && m_pJepDBSet->GetNavExpirationDate(date);
}

CDatabaseSet* CMdnApp::GetNavDatabaseSet() const
{
    return m_bNavDbLoaded ? m_pJepDBSet.get() : nullptr;
}

// Read from the store as it is now, not from the settings object of the run.
std::string CMdnApp::GetStoredNavDataPath() const
{
    CUserCfg cfg;
    cfg.LoadSave(0);
    return cfg.GetNavDataPath();
}

void CMdnApp::SetUpdateSource(const std::string& folder) const
{
    if (CUserCfg* cfg = pGetUserCfg())
        cfg->m_strUpdateSource = folder;
}

std::string CMdnApp::GetStoredCompanyDBPath() const
{
    CUserCfg cfg;
    cfg.LoadSave(0);
    return cfg.GetCompanyDBPath();
}
