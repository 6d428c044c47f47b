/*
 * Starts the application, owns its main frame and printer, and ends it. The constructor publishes
 * the object through a static pointer and checks the clock; InitInstance then opens the log if
 * asked, shows the splash, builds the frame and takes the splash down again. Commands reach the
 * object through handlers registered on the frame. OnExit queues the close, and ExitInstance
 * belongs after the event loop.
 */
#include "app/gui/MdnApp.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include "DATABASE/Pack.h"
#include "app/CommandLineInt.h"
#include "app/ErrLog.h"
#include "app/gui/MainFrame.h"
#include "app/gui/Resource.h"
#include "app/gui/Splash.h"
#include "app/gui/SplashDlg.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtText.h"

namespace {
constexpr const char* kSrc = "MDN";

const CStringTableBlock kStrings{
    {IDS_APP_NAME, "Meridane 25"},
};

CMdnApp* s_pApp = nullptr;

// The frame's place and size when the settings hold none: 100, 50, 840, 530.
constexpr int kDefaultLeft = 100, kDefaultTop = 50, kDefaultRight = 840, kDefaultBottom = 530;
}  // namespace

CMdnApp* GetMdnApp()
{
    return s_pApp;
}

std::string MdnRootPath()
{
    // Usable before the application object exists and after it is gone, with the default folder as
    // the answer.
    return s_pApp ? s_pApp->GetRootPath() : DefaultRootFolder();
}

CMdnApp::CMdnApp() : m_strRootPath(DefaultRootFolder())
{
    MDN_ASSERT(kSrc, s_pApp == nullptr);
    s_pApp = this;
    // The application's name, which message boxes carry as their caption.
    QCoreApplication::setApplicationName(FromCp1252(LoadString(IDS_APP_NAME)));
    m_bClockOk = GetCurrentTimeChecked(m_timeNow);
}

CMdnApp::~CMdnApp()
{
    MDN_ASSERT(kSrc, GetSplash() == nullptr);
    // Destroyed while s_pApp is still set, so code run by the frame's teardown can still reach the
    // application.
    m_pMainFrame.reset();
    if (s_pApp == this)
        s_pApp = nullptr;
}

// With a bad clock the result is true but GetMainFrame() stays null, so the caller must check
// both.
bool CMdnApp::InitInstance(const std::vector<std::string>& args)
{
    MDN_LOG(kSrc, "InitInstance", 2);
    // A PC clock out of range: no log, no splash, no frame.
    if (!m_bClockOk)
        return true;

    CCommandLineInt cmdInfo;
    cmdInfo.ParseCommandLine(args);
    // Only levels 1 to 5 open the log; 0 or 6, for instance, leaves it unopened here.
    if (cmdInfo.m_nLevel >= 1 && cmdInfo.m_nLevel <= 5) {
        ErrLog().Open(m_strRootPath);
        ErrLog().WriteHeader();
        ErrLog().SetLevel(cmdInfo.m_nLevel);
    }
    CreateSplash();
    if (!GetSplash()) {
        MDN_LOG(kSrc, "No Splash Dlg.", 1);
        return false;
    }
    GetSplash()->SetStatusText("Initializing Data...");
    // Override cursors stack, so each way out below has to restore this one.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_pMainFrame = std::make_unique<CMainFrame>();
    if (!m_pMainFrame->Create()) {
        m_pMainFrame.reset();
        QApplication::restoreOverrideCursor();
        DestroySplash();
        return false;
    }
    RegisterCommands();
    // With the default corners this gives a frame 740 wide and 480 high at 100, 50.
    m_pMainFrame->move(kDefaultLeft, kDefaultTop);
    m_pMainFrame->resize(kDefaultRight - kDefaultLeft, kDefaultBottom - kDefaultTop);
    m_pMainFrame->show();
    // Visible but closed to input until start-up is done.
    m_pMainFrame->setEnabled(false);
    GetSplash()->raise();
    GetSplash()->repaint();

    // Nothing is loaded yet: the title names the system type only.
    m_pMainFrame->SetModelIndicator(m_nSystemType, "  ");

    QApplication::restoreOverrideCursor();
    m_pMainFrame->setEnabled(true);
    DestroySplash();
    return true;
}

int CMdnApp::ExitInstance()
{
    MDN_LOG(kSrc, "ExitInstance", 2);
    // Does nothing after a normal start, which has already removed the splash; the destructor
    // asserts that none is left.
    DestroySplash();
    return 0;
}

void CMdnApp::RegisterCommands()
{
    CMainFrame* frame = m_pMainFrame.get();
    frame->SetCommandHandler(ID_APP_EXIT, [this] { OnExit(); });
    // The root path is read when the command runs, so a later SetRootPath takes effect.
    frame->SetCommandHandler(ID_HELP_TOOLBAR, [this] { CMainFrame::StartHelpViewer(m_strRootPath); });
    frame->SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

void CMdnApp::OnExit()
{
    m_bExiting = true;
    MDN_LOG(kSrc, "MDN app is exiting..", 2);
    if (!m_pMainFrame) {
        QCoreApplication::quit();
        return;
    }
    // Close the frame once this command has returned, then end the loop.
    CMainFrame* frame = m_pMainFrame.get();
    // The frame is the context object: if it is destroyed first, Qt drops the queued call, and the
    // quit in it too.
    QMetaObject::invokeMethod(
        frame,
        [frame] {
            frame->close();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void CMdnApp::OnFilePrintSetup()
{
    // Created on first use and then kept, so that the settings chosen last to the next time.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_pPrinter.get(), m_pMainFrame.get());
    dialog.exec();
}
