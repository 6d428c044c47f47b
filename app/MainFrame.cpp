/*
 * Builds the main window and keeps its menus, status panes and title in step with what the
 * application has loaded. Create runs first and sets up the menus, keys, toolbar, panes and the
 * handlers that grey commands; the application then adds its own command handlers and reports
 * dates, cycle and system type through the setters. The navigation database flag is shared:
 * SetNavDbDate stores it, and the update handler of the information command reads it. The manual
 * is looked up in several folders and opened once the desktop has answered. Closing the window
 * passes through the application's exit, which closes the window a second time.
 */
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QUrl>

#include "app/DesktopHandler.h"
#include "app/MdnApp.h"
#include "app/Resource.h"
#include "app/WmCloseFilter.h"
#include "foundation/ErrLog.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Images.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"

namespace {
constexpr const char* kSrc = "MAINFRM";

// In a command's text the part before the line break is the status prompt and the part after it
// the tooltip. The two ID_UPDATE_NAV entries have no line break and so hold a prompt only.
const CStringTableBlock kStrings{
    {IDS_MAINFRAME_TITLE, "Meridane 25.8"},
    {IDS_GPS_PANE, "GPS: "},
    {IDS_NAVDB_PANE, "Nav Database: "},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    // Status prompts and tooltips of the commands.
    {ID_FILE_NEW_COMPANY, "Create a new company database\n New Company DB"},
    {ID_FILE_OPEN_COMPANY, "Open an existing company database\n Open Company DB"},
    {ID_DATABASE_IMPORT_COMPANY, "Import a company database from a disk set\n Import Company DB"},
    {ID_FILE_NEW_PILOT, "Create a new pilot database\n New Pilot DB"},
    {ID_FILE_OPEN_PILOT, "Open an existing pilot database\n Open Pilot DB"},
    {ID_DATABASE_IMPORT_PILOT, "Import a pilot database from a disk set\n Import Pilot DB"},
    {ID_FILE_OPEN_GPS, "Open an existing GPS Prediction Report.\n Open GPS Report"},
    {ID_FILE_CLOSE, "Close the active document\n Close"},
    {ID_FILE_SAVE, "Save the active document\n Save"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\n Save As"},
    {ID_FILE_EXPORT, "Export the database to a removable disk\n Export"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\n Print Setup"},
    {ID_FILE_PRINT, "Print the active document\n Print"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\n Print Preview"},
    {ID_PRINT_ROUTES_COMPANY, "Write the routes of the company database to a text file\n Print Routes"},
    {ID_PRINT_ROUTES_PILOT, "Write the routes of the pilot database to a text file\n Print Routes"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\n Exit"},
    {ID_DATABASE_SETUP,
     "Install a navigation database or change the FMS software version\n Setup Nav Database"},
    {ID_DATABASE_NAV_INFO, "Show the facts of the loaded navigation database\n Nav Database Info"},
    {ID_DATABASE_UPDATE_JEPP, "Install a new navigation database cycle\n Update Nav Database"},
    {ID_UPDATE_NAV_COMPANY, "Close Company Data Window To Update Nav Database"},
    {ID_UPDATE_NAV_PILOT, "Close Pilot Database to update Nav Database"},
    {ID_SATELLITES_EXCLUDE, "Exclude satellites from GPS predictions\n Exclude Satellites"},
    {ID_DATABASE_SELECT_ALMANAC, "Select a GPS almanac file\n Select GPS Almanac"},
    {ID_DATABASE_DOWNLOAD_ALMANAC, "Open the GPS almanac download site\n Download GPS Almanac"},
    {ID_OPTIONS_PREFERENCES, "Change the preferences\n Preferences"},
    {ID_OPTIONS_FLIGHT, "Change the flight options\n Flight Options"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\n Toggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\n Toggle StatusBar"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\n Cascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as tiles, each with room for its controls\n Tile Windows"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\n Arrange Icons"},
    {ID_HELP_MANUAL, "Open the user's manual\n Help"},
    {ID_HELP_TOOLBAR, "Open the user's manual\n Help"},
    {ID_HELP_REPORT_BUG, "Report a problem by mail\n Report a Bug"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\n About"},
};

// Items the menus share.
const CMenuItemTemplate kSep{nullptr, 0, {}};
// An item is a label, a command number and its sub-items. A popup has the number 0 and sub-items;
// a command has a number and an empty list. The items are shared by several menus, so a changed
// label changes in each menu that lists it.
const CMenuItemTemplate kNewCompany{"New Company Database...", ID_FILE_NEW_COMPANY, {}};
const CMenuItemTemplate kOpenCompany{"Open &Company Database...", ID_FILE_OPEN_COMPANY, {}};
const CMenuItemTemplate kImportCompany{"&Import Company Database...", ID_DATABASE_IMPORT_COMPANY, {}};
const CMenuItemTemplate kNewPilot{"New Pilot Database...", ID_FILE_NEW_PILOT, {}};
const CMenuItemTemplate kOpenPilot{"Open &Pilot Database...", ID_FILE_OPEN_PILOT, {}};
const CMenuItemTemplate kImportPilot{"&Import Pilot Database...", ID_DATABASE_IMPORT_PILOT, {}};
const CMenuItemTemplate kOpenGps{"Open &GPS Report...", ID_FILE_OPEN_GPS, {}};
// The database views name it so as well.
const CMenuItemTemplate kExport{"&Export...", ID_FILE_EXPORT, {}};
const CMenuItemTemplate kClose{"&Close", ID_FILE_CLOSE, {}};
const CMenuItemTemplate kSave{"&Save", ID_FILE_SAVE, {}};
const CMenuItemTemplate kSaveAs{"Save &As...", ID_FILE_SAVE_AS, {}};
const CMenuItemTemplate kPrint{"&Print", ID_FILE_PRINT, {}};
const CMenuItemTemplate kPrintPreview{"Print Pre&view", ID_FILE_PRINT_PREVIEW, {}};
const CMenuItemTemplate kPrintSetup{"P&rint Setup...", ID_FILE_PRINT_SETUP, {}};
const CMenuItemTemplate kExit{"E&xit", ID_APP_EXIT, {}};
const CMenuItemTemplate kNavInfo{"Nav &Database Info...", ID_DATABASE_NAV_INFO, {}};
// Create greys the first two while the GPS type in the settings is 0; the download gets no such
// rule there.
const CMenuItemTemplate kSatellites{"&Satellites",
                                    0,
                                    {{"&Exclude...", ID_SATELLITES_EXCLUDE, {}},
                                     {"Select &GPS Almanac...", ID_DATABASE_SELECT_ALMANAC, {}},
                                     {"&Download GPS Almanac...", ID_DATABASE_DOWNLOAD_ALMANAC, {}}}};
const CMenuItemTemplate kPreferences{"&Preferences...", ID_OPTIONS_PREFERENCES, {}};
const CMenuItemTemplate kFlightOptions{"&Flight Options...", ID_OPTIONS_FLIGHT, {}};
// The report menu uses this popup too, where an update handler in Create greys Preferences. The
// GPS definition menu lists Flight Options alone instead.
const CMenuItemTemplate kOptions{"&Options", 0, {kPreferences, kFlightOptions}};
const CMenuItemTemplate kViewToolbar{"&Toolbar", ID_VIEW_TOOLBAR, {}};
const CMenuItemTemplate kViewStatusBar{"&Status Bar", ID_VIEW_STATUS_BAR, {}};
const CMenuItemTemplate kCascade{"&Cascade", ID_WINDOW_CASCADE, {}};
const CMenuItemTemplate kTile{"&Tile", ID_WINDOW_TILE_HORZ, {}};
const CMenuItemTemplate kView{"&View", 0, {kViewToolbar, kViewStatusBar, kSep, kCascade, kTile}};
// The F1 in the label is text; the key is bound in the accelerator list in Create, so a change of
// key has to be made in both places.
const CMenuItemTemplate kHelp{"&Help",
                              0,
                              {{"&MDN Help\tF1", ID_HELP_MANUAL, {}},
                               {"&Report a bug...", ID_HELP_REPORT_BUG, {}},
                               kSep,
                               {"&About Mdn...", ID_APP_ABOUT, {}}}};

// No document.
const CMenuTemplate kMenuMain{IDR_MAINFRAME,
                              {{"&File",
                                0,
                                {kNewCompany, kOpenCompany, kImportCompany, kSep, kNewPilot, kOpenPilot,
                                 kImportPilot, kSep, kOpenGps, kSep, kPrintSetup, kSep, kExit}},
                               {"&Nav Database",
                                0,
                                {{"Setup Nav Database/Change QDL...", ID_DATABASE_SETUP, {}},
                                 kNavInfo,
                                 {"Update Nav Database...", ID_DATABASE_UPDATE_JEPP, {}}}},
                               kSatellites,
                               kOptions,
                               kView,
                               kHelp}};

// GPS prediction report.
const CMenuTemplate kMenuGpsReport{
    IDR_GPSRPTTYPE,
    {{"&File",
      0,
      {kNewCompany, kOpenCompany, kSep, kNewPilot, kOpenPilot, kImportPilot, kSep, kOpenGps, kClose, kSave,
       kSaveAs, kSep, kPrint, kPrintPreview, kPrintSetup, kSep, kExit}},
     kOptions,
     {"&View",
      0,
      {kViewToolbar, kViewStatusBar, kSep, kCascade, kTile, {"&Arrange Icons", ID_WINDOW_ARRANGE, {}}}},
     kHelp}};

// Company database.
const CMenuTemplate kMenuCompany{
    IDR_COMPDBTYPE,
    {{"&File", 0, {kNewCompany,   kOpenCompany, kImportCompany,
                   kExport,       kClose,       kSave,
                   kSaveAs,       kSep,         kNewPilot,
                   kOpenPilot,    kImportPilot, kSep,
                   kOpenGps,      kSep,         kPrint,
                   kPrintPreview, kPrintSetup,  {"Print Routes to File...", ID_PRINT_ROUTES_COMPANY, {}},
                   kSep,          kExit}},
     {"&Nav Database", 0, {kNavInfo, {"&Update Nav Database...", ID_UPDATE_NAV_COMPANY, {}}}},
     kSatellites,
     kOptions,
     kView,
     kHelp}};

// GPS prediction definition.
const CMenuTemplate kMenuGpsDef{IDR_GPSDEFTYPE,
                                {{"&File",
                                  0,
                                  {kNewCompany, kOpenCompany, kSep, kNewPilot, kOpenPilot, kImportPilot, kSep,
                                   kOpenGps, kClose, kPrintSetup, kSep, kExit}},
                                 kSatellites,
                                 {"&Options", 0, {kFlightOptions}},
                                 kView,
                                 kHelp}};

// Pilot database.
const CMenuTemplate kMenuPilot{
    IDR_PILOTDBTYPE,
    {{"&File", 0, {kNewCompany,   kOpenCompany, kImportCompany,
                   kSep,          kNewPilot,    kOpenPilot,
                   kExport,       kImportPilot, kClose,
                   kSave,         kSaveAs,      kSep,
                   kOpenGps,      kSep,         kPrint,
                   kPrintPreview, kPrintSetup,  {"Print Routes to File...", ID_PRINT_ROUTES_PILOT, {}},
                   kSep,          kExit}},
     {"&Nav Database", 0, {kNavInfo, {"&Update Nav Database...", ID_UPDATE_NAV_PILOT, {}}}},
     kSatellites,
     kOptions,
     kView,
     kHelp}};

// The setting "Disable Data" of the application's settings; 0 without them.
int DisableDataSetting()
{
    // Asked again at each update of a command, so a changed setting shows at the next update
    // without a restart. The 0 returned without an application or settings greys nothing.
    const CUserCfg* cfg = GetMdnApp() ? GetMdnApp()->pGetUserCfg() : nullptr;
    return cfg ? cfg->m_nDisableData : 0;
}

// Indexed by system type, 0 to 4. ModelIndicatorTitle checks that range with written-out numbers,
// so an entry added or removed here needs the check changed with it. The leading blank separates
// the suffix from the program's name.
const char* const kModelSuffix[] = {
    " (FMS QDL 211/311-213/313)",  " (FMS QDL 214/314)",          " (FMS QDL 411/511)",
    " (FMS QDL 412/512, 413/513)", " (FMS QDL 610/710, 611/711)",
};
}  // namespace

const char* const CMainFrame::kManualName = "MDN_25_8_Users_Manual.html";
// PREFIX/share/doc/mdn beside PREFIX/bin.
const char* const CMainFrame::kInstalledManualFolder = "../share/doc/mdn";

// Leaves the frame bare: Create adds the menus, toolbar and panes and has to run before the
// setters are used.
CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The application was given a plain pointer to the filter, and m_wmClose is destroyed only
    // after this body, so the application lets go of it first. When a filter was installed, the
    // application object must still exist here.
    if (m_wmClose)
        QCoreApplication::instance()->removeNativeEventFilter(m_wmClose.get());
}

bool CMainFrame::Create()
{
    // The window manager's close while a dialog is open: as the close box.
    m_wmClose = CWmCloseFilter::ForX11(this, [this] { close(); });
    // The filter may be null, and then nothing is installed; the destructor makes the same check,
    // so installing and removing stay paired.
    if (m_wmClose)
        QCoreApplication::instance()->installNativeEventFilter(m_wmClose.get());
    // The program's icon for every window: document windows and dialogs too.
    const QIcon icon(LoadIcon(IDI_MAINFRAME));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    // Each menu is handed over once under its resource number. That number is what GetShownMenu is
    // compared with below, and IDR_MAINFRAME is the menu for when no document is open.
    for (const CMenuTemplate* menu : {&kMenuMain, &kMenuGpsReport, &kMenuCompany, &kMenuGpsDef, &kMenuPilot})
        AddMenu(*menu);
    SetDefaultMenu(IDR_MAINFRAME);
    // Ctrl+O opens a GPS report, not a company or pilot database. Keys are tied to command numbers
    // and not to functions, so the application can set handlers for these commands after Create
    // has returned.
    SetAccelerators({
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW_COMPANY},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN_GPS},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
        {QKeySequence(Qt::Key_F1), ID_HELP_MANUAL},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), ID_CONTEXT_HELP},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
    });
    CreateToolBar({ID_FILE_OPEN_PILOT, ID_FILE_OPEN_COMPANY, ID_FILE_OPEN_GPS, 0, ID_FILE_SAVE, ID_FILE_PRINT,
                   0, ID_APP_ABOUT, ID_HELP_TOOLBAR},
                  LoadBitmap(IDB_TOOLBAR), QSize(16, 15));
    // These texts hold the panes until SetGpsAlmanacDate, SetNavDbDate and SetCycleText replace
    // them. The panes start greyed to agree with the three flags, which start false.
    SetIndicators({{ID_INDICATOR_GPS, "GPS: 00/00/00"},
                   {ID_INDICATOR_NAVDB, "Nav Database:   00/00/00"},
                   {ID_INDICATOR_CYCLE, "CYCLE: 0000"}});
    EnablePane(ID_INDICATOR_GPS, false);
    EnablePane(ID_INDICATOR_NAVDB, false);
    EnablePane(ID_INDICATOR_CYCLE, false);

    // F1 goes to OnHelp. The toolbar button is a separate command whose handler
    // CMdnApp::RegisterCommands sets after Create, so Shift+F1 below is passed on by command
    // number and finds that handler when the key is pressed.
    SetCommandHandler(ID_HELP_MANUAL, [this] { OnHelp(); });
    // Shift+F1 is the context help of the toolbar button; F6 and Shift+F6
    // go to the next and the previous window.
    SetCommandHandler(ID_CONTEXT_HELP, [this] { ExecuteCommand(ID_HELP_TOOLBAR); });
    SetCommandHandler(ID_NEXT_PANE, [this] { MdiArea()->activateNextSubWindow(); });
    SetCommandHandler(ID_PREV_PANE, [this] { MdiArea()->activatePreviousSubWindow(); });
    // The report window's Options menu has Preferences greyed.
    SetUpdateHandler(ID_OPTIONS_PREFERENCES, [this](CCmdUI& ui) {
        // The Options popup is shared between menus, so the item is greyed by the menu on show and
        // not left out. The update handlers in Create only disable; none of them enables a
        // command, so several conditions cannot undo one another.
        if (GetShownMenu() == IDR_GPSRPTTYPE)
            ui.Enable(false);
    });
    // The information dialog needs a loaded navigation database.
    SetUpdateHandler(ID_DATABASE_NAV_INFO, [this](CCmdUI& ui) {
        // SetNavDbDate sets this flag and then calls UpdateCommandUI, so the command follows a
        // load or a failed load at once.
        if (!m_bNavDbPane)
            ui.Enable(false);
    });
    // "Disable Data": 1 pilot, 2 company, 3 both. GPS work needs a receiver type.
    for (const unsigned id : {ID_FILE_NEW_COMPANY, ID_FILE_OPEN_COMPANY, ID_DATABASE_IMPORT_COMPANY})
        SetUpdateHandler(id, [](CCmdUI& ui) {
            const int disable = DisableDataSetting();
            if (disable == 2 || disable == 3)
                ui.Enable(false);
        });
    // With a setting of 2 these pilot commands are left alone while the company commands above are
    // greyed; 3 greys both groups and 0 neither.
    for (const unsigned id : {ID_FILE_NEW_PILOT, ID_FILE_OPEN_PILOT, ID_DATABASE_IMPORT_PILOT})
        SetUpdateHandler(id, [](CCmdUI& ui) {
            const int disable = DisableDataSetting();
            if (disable == 1 || disable == 3)
                ui.Enable(false);
        });
    for (const unsigned id : {ID_SATELLITES_EXCLUDE, ID_DATABASE_SELECT_ALMANAC, ID_FILE_OPEN_GPS})
        SetUpdateHandler(id, [](CCmdUI& ui) {
            const CUserCfg* cfg = GetMdnApp() ? GetMdnApp()->pGetUserCfg() : nullptr;
            // Without an application or settings the commands are left as they are; only a type
            // that was read and is 0 greys them.
            if (cfg && cfg->GetGpsType() == 0)
                ui.Enable(false);
        });
    // A title to start with: type 3 gives "Meridane 25.8 (FMS QDL 412/512, 413/513)".
    // CMdnApp::InitInstance replaces it with the configured system type before the window is
    // shown.
    SetModelIndicator(3, "");
    return true;
}

void CMainFrame::SetGpsAlmanacDate(bool flag, const CTime& time)
{
    m_bGpsPane = flag;
    // A time of 0 stands for no date: the pane keeps the text it had, and only the flag decides
    // whether it is greyed. %x writes the date in the form of the current locale.
    if (time.GetTime() != 0)
        SetPaneText(ID_INDICATOR_GPS, LoadString(IDS_GPS_PANE) + time.Format("%x"));
    EnablePane(ID_INDICATOR_GPS, flag);
    UpdateCommandUI();
}

void CMainFrame::SetNavDbDate(bool flag, const CTime& time)
{
    m_bNavDbPane = flag;
    if (time.GetTime() != 0) {
        // A database whose expiration time equals the present moment still counts as valid. The
        // comparison is made once per call, so the label stays as it was judged until the next
        // call.
        const bool valid = time.GetTime() >= GetClock().Now();
        SetPaneText(ID_INDICATOR_NAVDB,
                    (valid ? LoadString(IDS_NAVDB_PANE) : std::string("NavDB EXPIRED:")) + time.Format("%x"));
    }
    // After a failed load the application passes false and a time of 0, which greys the pane with
    // the previous date still in it, and UpdateCommandUI then greys the information command.
    EnablePane(ID_INDICATOR_NAVDB, flag);
    UpdateCommandUI();
}

void CMainFrame::SetCycleText(bool flag, const std::string& text)
{
    m_bCyclePane = flag;
    // Only the first four characters are shown: "2504 EUROPE" gives "Cycle: 2504". A shorter or
    // empty text is allowed. Unlike the date panes, this one is rewritten even when the flag is
    // false, so a failed load leaves "Cycle: " without a number.
    SetPaneText(ID_INDICATOR_CYCLE, "Cycle: " + text.substr(0, 4));
    EnablePane(ID_INDICATOR_CYCLE, flag);
}

// Touches no window, so the title can be worked out without a frame. Type 1 with the text "
// EUROPE  " gives "Meridane 25.8 (FMS QDL 214/314)  EUROPE"; the blanks in front of the text are
// kept as the gap after the suffix.
std::string CMainFrame::ModelIndicatorTitle(int systemType, const std::string& text)
{
    std::string suffix;
    if (systemType >= 0 && systemType <= 4) {
        suffix = kModelSuffix[systemType];
    } else {
        // A type outside the table is logged and still gives a usable title, so the array is never
        // read out of range.
        MDN_LOG(kSrc, "Setting model indicator failed..", 1);
        suffix = " (Not Valid Nav DB)";
    }
    // Region names come padded with blanks; a title has none at its end.
    std::string title = LoadString(IDS_MAINFRAME_TITLE) + suffix + text;
    // When the last character is not a blank, the erase starts at the end and removes nothing. If
    // there were only blanks, the search would give npos, and npos + 1 is 0, which empties the
    // string without a special case.
    title.erase(title.find_last_not_of(' ') + 1);
    return title;
}

void CMainFrame::SetModelIndicator(int systemType, const std::string& text)
{
    setWindowTitle(FromUtf8(ModelIndicatorTitle(systemType, text)));
}

std::string CMainFrame::FindManual(const std::string& rootFolder)
{
    // The program's folder is turned into file name bytes, the form in which the other overload
    // decodes its paths again, so names outside ASCII survive the round trip.
    return FindManual(rootFolder, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}

std::string CMainFrame::FindManual(const std::string& rootFolder, const std::string& programFolder)
{
    // The root folder's copy first, then the one beside the program (a
    // build), then the installed one.
    for (const std::string& path : {JoinPath(rootFolder, kManualName), JoinPath(programFolder, kManualName),
                                    JoinPath(JoinPath(programFolder, kInstalledManualFolder), kManualName)}) {
        // The path is tidied as text: with the program in /opt/mdn/bin, the installed copy becomes
        // /opt/mdn/share/doc/mdn/ and the manual's name, with no "bin/.." left in the message a
        // user may see.
        const QString name = QDir::cleanPath(QFile::decodeName(path.c_str()));
        // A folder that happens to bear the manual's name does not count, and the search goes on
        // to the next place.
        if (QFileInfo(name).isFile())
            return QFile::encodeName(name).toStdString();
    }
    return {};
}

std::function<bool()> CMainFrame::s_hasHtmlViewer;

namespace {

// The last step for both ways of asking in StartHelpViewer. Either the desktop accepts the file
// and the result is true, or the box tells the user where the file is and the result is false.
bool OpenManual(const std::string& manual, bool viewer)
{
    // Without a viewer openUrl is not tried, since its success does not prove that a program was
    // found. fromLocalFile keeps characters such as # in a folder name part of the path; parsed as
    // a plain link they would cut it short.
    if (viewer && QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(manual.c_str()))))
        return true;
    MdnMessageBox(
        "The user's manual could not be opened: no program to show HTML files is set up on "
        "this desktop.\nOpen the file yourself: " +
            manual,
        MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace

bool CMainFrame::StartHelpViewer(const std::string& rootFolder, CMDIFrameWnd* frame)
{
    // The desktop's handler opens the file itself: no command line, no shell.
    const std::string manual = FindManual(rootFolder);
    // Checked before the desktop is asked, so a missing manual is reported at once and with its
    // own message.
    if (manual.empty()) {
        MdnMessageBox(std::string("The user's manual ") + kManualName + " could not be found.",
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    // When this is set, the answer is there immediately and the result tells whether the manual
    // opened. Otherwise true says only that the question was put.
    if (s_hasHtmlViewer)
        return OpenManual(manual, s_hasHtmlViewer());
    // The path is captured by copy because the answer comes from the event loop, after this
    // function and its local string are gone. Nobody waits for the result of OpenManual then; its
    // message box is what reports a failure.
    AskDesktopHandler(frame, "text/html", "Asking the desktop for a program for HTML files...",
                      [manual](bool viewer) { OpenManual(manual, viewer); });
    return true;
}

void CMainFrame::OnHelp()
{
    // Passing this frame puts the waiting text in its status bar and ties the question to it: if
    // the frame closes first, no answer arrives.
    StartHelpViewer(MdnRootPath(), this);
}

// Runs twice in a normal exit. The first close is refused and turned into an exit request; when
// the documents have been dealt with, the application queues another close of this frame, which is
// let through. If the user cancels, the application is no longer exiting, so a later close asks
// again.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    CMdnApp* app = GetMdnApp();
    // Worked out anew for each close. Without an application there is nobody to ask about unsaved
    // work, so the window simply closes.
    m_bClose = !app || app->IsExiting();
    if (m_bClose) {
        CMDIFrameWnd::closeEvent(event);
        return;
    }
    // Exit asks about unsaved work first and closes the window again itself.
    event->ignore();
    // The exit may be put off until a start-up, a load, a running command or an open dialog has
    // ended, so the window can still be open and in use after this returns.
    app->RequestExit();
}
