/*
 * Offers the stored nav database or a new one and, on Finish, installs the new one into the folder
 * of the chosen system type. OnSetActive works out that destination, describes what is stored
 * there, sets up the controls and proposes a source folder, falling back to example data.
 * OnWizardFinish reads the source again, copies if needed through CSplashInstallUi, and only then
 * records the destination in the settings and saves them. Example folder and disk prompter can be
 * replaced through static functions, whose values are shared by all pages of the process.
 */
#include "ui/setup/SetupLoadJepPage.h"

#include <QCoreApplication>
#include <QFile>
#include <cctype>
#include <filesystem>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/NavDataInstall.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/Paths.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/BusyScope.h"
#include "ui/InsertDiskDialog.h"
#include "ui/SelectFolder.h"
#include "ui/SplashDlg.h"

namespace {
constexpr const char* kSrc = "SetupLoadJepPage";
constexpr unsigned kProductBitmap = 134;

const CDialogTemplate kLoadTemplate{
    CSetupLoadJepPage::IDD,
    "",
    DlgChild,
    "MS Sans Serif",
    8,
    270,
    200,
    {
        {ControlKind::Bitmap, CSetupLoadJepPage::IDC_BITMAP, "", 7, 7, 0, 0, 0, kProductBitmap},
        {ControlKind::LText, CSetupLoadJepPage::IDC_INTRO,
         "Before you can create or edit Company or Pilot Data, MDN needs to load the Nav Database into "
         "memory.",
         95, 8, 168, 30},
        {ControlKind::GroupBox, CSetupLoadJepPage::IDC_CURRENT_GROUP, "", 95, 40, 168, 62},
        {ControlKind::RadioButton, CSetupLoadJepPage::IDC_USE_STORED, "Use Stored Nav Database", 102, 50, 150,
         10, CtlGroup},
        {ControlKind::LText, CSetupLoadJepPage::IDC_STORED_TEXT, "", 112, 62, 148, 36},
        {ControlKind::RadioButton, CSetupLoadJepPage::IDC_LOAD_NEW, "Load New Nav Database", 102, 106, 150,
         10},
        {ControlKind::GroupBox, CSetupLoadJepPage::IDC_SOURCE_GROUP, "Source", 95, 118, 168, 34},
        {ControlKind::Edit, CSetupLoadJepPage::IDC_SOURCE, "", 102, 131, 110, 13},
        {ControlKind::PushButton, CSetupLoadJepPage::IDC_BROWSE, "Browse...", 216, 130, 42, 14},
        {ControlKind::LText, CSetupLoadJepPage::IDC_SOURCE_TEXT,
         "Please indicate the source disk or directory.", 95, 156, 168, 16},
        {ControlKind::LText, CSetupLoadJepPage::IDC_WARNING,
         "Warning: All files in \"Destination\" disk will be deleted.", 95, 176, 168, 18},
    },
};
const CDialogTemplateRegistration kRegistration(kLoadTemplate);

// Holds the replacement prompter set through SetDiskPrompter. While it tests false, PromptForDisk
// asks through CInsertDiskDialog instead.
CSetupLoadJepPage::DiskPrompter& Prompter()
{
    static CSetupLoadJepPage::DiskPrompter prompter;
    return prompter;
}

// The copy's progress window: a splash of its own, the disk prompts, and
// the busy window while the install waits for the destination's lock.
class CSplashInstallUi : public INavInstallUi {
public:
    explicit CSplashInstallUi(QWidget* parent) : m_splash(&m_nCancel, parent)
    {
        m_splash.Create();
        m_splash.show();
    }
    ~CSplashInstallUi() override { m_splash.DestroyWindow(); }

    void SetStatus(const std::string& text) override
    {
        // The copy is called directly from the page, so messages are pumped here to let the splash
        // repaint and take a click while it runs.
        m_splash.SetStatusText(text);
        m_splash.PumpMessages();
    }
    void SetStatus3(const std::string& text) override { m_splash.SetStatusText3(text); }
    void ShowDiskProgress(unsigned total) override { m_splash.ShowTotalProgress(total); }
    void SetDiskProgress(int done) override { m_splash.SetTotalProgress(done); }
    // A total of 0 is raised to 1, so that an empty file does not give the bar an empty range.
    void ShowFileProgress(unsigned total) override { m_splash.ShowFileProgress(total == 0 ? 1 : total); }
    void SetFileProgress(int done) override { m_splash.SetFileProgress(done); }
    bool IsCancelled() override
    {
        // Pumped before the flag is read, so that a cancel still waiting in the queue counts at
        // this very call.
        m_splash.PumpMessages();
        return m_nCancel != 0;
    }
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        if (Prompter())
            return Prompter()(prompt, folder);
        return CInsertDiskDialog::AskForDisk(&m_splash, prompt, folder);
    }

private:
    // The order of these members matters: the splash takes the address of m_nCancel, and m_waits
    // that of the splash, so each is built after, and destroyed before, what it points to.
    int m_nCancel = 0;
    CSplashDlg m_splash;
    // A wait for another writer of the destination shows over the window.
    CBusyScope m_waits{CBusyScope::WhileWaiting{}, &m_splash};
};

// The text of a stored database's group.
std::string GroupText(int group, int systemType)
{
    // The group alone does not tell type 4 apart, so the page's own type decides first: group 2
    // reads 610/710 for type 4 but 411/511 for the others.
    if (systemType == 4 && group != CJeppesenDBSet::kNoGroup)
        return " FMS QDL 610/710-611/711";
    switch (group) {
        case 0:
        case 1:
            return " FMS QDL 211/311-214/314";
        case 2:
            return " FMS QDL 411/511";
        case 3:
            return " FMS QDL 412/512-413/513";
        // ReadStoredText compares with this exact text, leading space included, to reject a
        // database; change both together.
        default:
            return " Unknown";
    }
}
}  // namespace

namespace {
// An empty folder means no override, so SetExampleFolder with an empty string brings back the
// program's own lookup.
std::string& ExampleOverride()
{
    static std::string s_folder;
    return s_folder;
}

// Beside the program (a build tree), else where an installed program has
// them (PREFIX/share/mdn/example-nav beside PREFIX/bin).
std::string ExampleBaseFor(const std::string& programDir)
{
    // The result may name a folder that does not exist, as only the first place is tested;
    // ExampleFolderIn makes the final check. The path is normalised because IsExampleFolder
    // compares folders as text, where a leftover ".." would spoil the match.
    const std::string beside = WithSlash(programDir) + "example-nav";
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec))
        return WithSlash(beside);
    const std::filesystem::path installed =
        std::filesystem::path(WithSlash(programDir) + CSetupLoadJepPage::kInstalledExampleFolder)
            .lexically_normal();
    return WithSlash(installed.string());
}

// Prefers the type's own subfolder and then the base itself; an empty result means there are no
// example data. The range test guards the array index, and the error_code overloads make an
// unreadable path count as absent instead of throwing.
std::string ExampleFolderIn(const std::string& base, int systemType)
{
    std::error_code ec;
    if (systemType >= 0 && systemType <= 4) {
        const std::string own = base + CSetupLoadJepPage::kExampleTypeFolders[systemType];
        if (std::filesystem::is_directory(own, ec))
            return WithSlash(own);
    }
    // A single distribution for every type.
    return std::filesystem::is_directory(base, ec) ? base : std::string();
}

std::string ExampleBase()
{
    if (!ExampleOverride().empty())
        return WithSlash(ExampleOverride());
    return ExampleBaseFor(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}
}  // namespace

std::string CSetupLoadJepPage::ExampleFolder(int systemType)
{
    return ExampleFolderIn(ExampleBase(), systemType);
}

std::string CSetupLoadJepPage::InstalledExampleFolder(const std::string& programDir, int systemType)
{
    return ExampleFolderIn(ExampleBaseFor(programDir), systemType);
}

bool CSetupLoadJepPage::IsExampleFolder(const std::string& folder)
{
    // A plain, case-sensitive prefix test. The closing slash on both sides keeps a neighbour such
    // as "example-nav2/" from matching "example-nav/", while subfolders of the base do match.
    const std::string base = ExampleBase();
    return !folder.empty() && WithSlash(folder).compare(0, base.size(), base) == 0;
}

void CSetupLoadJepPage::SetExampleFolder(const std::string& folder)
{
    ExampleOverride() = folder;
}

void CSetupLoadJepPage::ShowSourceNotice()
{
    SetDlgItemText(IDC_SOURCE_TEXT, IsExampleFolder(GetDlgItemPath(IDC_SOURCE)) ? kExampleNotice : "");
}

// Gives back the prompter that was set before, so a caller can put it back when done.
CSetupLoadJepPage::DiskPrompter CSetupLoadJepPage::SetDiskPrompter(DiskPrompter prompter)
{
    DiskPrompter previous = std::move(Prompter());
    Prompter() = std::move(prompter);
    return previous;
}

CSetupLoadJepPage::CSetupLoadJepPage(CUserCfg* cfg, QWidget* parent)
    : CPropertyPage(IDD, parent), m_pUserCfg(cfg)
{
    if (m_pUserCfg) {
        // 0 loads the settings, where the 1 in OnWizardFinish saves them; the source is read only
        // after that.
        m_pUserCfg->LoadSave(0);
        m_strSource = m_pUserCfg->GetUpdateSource();
    }
}

bool CSetupLoadJepPage::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_USE_STORED:
                OnUseStored();
                return true;
            case IDC_LOAD_NEW:
                OnLoadNew();
                return true;
            case IDC_BROWSE:
                OnBrowse();
                return true;
            default:
                break;
        }
    }
    // Follows typing as well as browsing. The event is not consumed and still goes on to the base
    // class.
    if (id == IDC_SOURCE && code == EN_CHANGE)
        ShowSourceNotice();
    return CPropertyPage::OnCommand(id, code);
}

void CSetupLoadJepPage::OnUseStored()
{
    // This flag, not the radio, is what OnWizardFinish looks at, so code that checks a radio must
    // also call the matching handler, as OnSetActive does.
    m_bUseStored = true;
    for (int id : {IDC_SOURCE, IDC_BROWSE, IDC_SOURCE_GROUP})
        GetDlgItem(id)->setVisible(false);
    SetDlgItemText(IDC_WARNING, "Click Finish to Complete");
}

void CSetupLoadJepPage::OnLoadNew()
{
    m_bUseStored = false;
    for (int id : {IDC_SOURCE, IDC_BROWSE, IDC_SOURCE_GROUP})
        GetDlgItem(id)->setVisible(true);
    SetDlgItemText(IDC_WARNING, "Select source directory and click Finish to Complete");
}

void CSetupLoadJepPage::OnBrowse()
{
    // Taken from the box first, so that the browser starts from a path just typed. Cancelling
    // leaves the box as it is.
    m_strSource = GetDlgItemPath(IDC_SOURCE);
    CSelectFolder browser(m_strSource, "Select the source", false);
    if (!browser.DoModal(window()))
        return;
    m_strSource = WithSlash(browser.GetFolder());
    SetDlgItemPath(IDC_SOURCE, m_strSource);
}

// False, with the text left empty, when there is no destination, the database does not load, or
// its group is unknown. OnSetActive shows all three as "No Nav Database Stored".
bool CSetupLoadJepPage::ReadStoredText()
{
    m_strStoredText.clear();
    if (m_strDestination.empty())
        return false;
    CJeppesenDBSet set;
    set.SetSystemType(-1);
    if (set.LoadDirectory(m_strDestination, nullptr, nullptr, nullptr, nullptr, true) !=
        CJeppesenDBSet::statusOK)
        return false;
    const std::string group = GroupText(set.GetSystemType(), m_nSystemType);
    if (group == " Unknown")
        return false;
    // The c_str() pointers come from temporaries that live until this statement ends, so the calls
    // have to stay inside it.
    m_strStoredText =
        FormatString("%s\n Cycle: %s  %s\n Expires:%s", group.c_str(), set.GetHeaderFileTitle().c_str(),
                     (set.GetRegionName1() + " " + set.GetRegionName2()).c_str(),
                     set.GetExpirationDate().FormatEnglish("%A, %B %d, %Y").c_str());
    return true;
}

// Runs each time the page is shown and again after a failed copy, so everything is derived anew
// from the settings. The order counts: the type gives the destination, the destination gives the
// stored text, and that decides which choices are open.
bool CSetupLoadJepPage::OnSetActive()
{
    if (m_pUserCfg)
        m_nSystemType = m_pUserCfg->m_nProgramMode;
    const std::string relative = NavInstallFolderOf(m_nSystemType);
    m_strSystemText = NavInstallSystemText(m_nSystemType);
    std::string root = m_pUserCfg ? m_pUserCfg->GetRootPath() : "";
    if (root.empty())
        root = MdnRootPath();
    // Stays empty when the type has no install folder; OnWizardFinish then refuses to go on.
    m_strDestination = relative.empty() ? "" : WithSlash(root) + relative;
    if (m_pUserCfg && !m_strDestination.empty())
        m_pUserCfg->m_strNavDataPath = m_strDestination;

    const bool stored = ReadStoredText();
    const std::string storedText = stored ? m_strStoredText : "No Nav Database Stored";
    CPropertySheet* sheet = GetSheet();
    // Mode 0 offers the choice between stored and new data, with Back. Other modes only update:
    // the radios are hidden and the source controls always show.
    if (m_nUpdateMode == 0) {
        m_bNothingStored = !stored;
        CheckDlgButton(IDC_USE_STORED, 1);
        CheckDlgButton(IDC_LOAD_NEW, 0);
        GetDlgItem(IDC_USE_STORED)->setEnabled(true);
        OnUseStored();
        if (sheet) {
            sheet->SetTitle("Updating Nav Database and Switching QDL");
            sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        }
        SetDlgItemText(IDC_INTRO, "Switching to " + m_strSystemText + " and loading Nav Database\n");
        SetDlgItemText(IDC_SOURCE_TEXT, "");
        SetDlgItemText(IDC_STORED_TEXT, storedText);
        // With nothing stored the default is turned round: OnLoadNew undoes what OnUseStored did
        // above, shows the source controls and clears m_bUseStored, so Finish will copy.
        if (!stored) {
            GetDlgItem(IDC_USE_STORED)->setEnabled(false);
            CheckDlgButton(IDC_LOAD_NEW, 1);
            OnLoadNew();
        }
    } else {
        SetDlgItemText(IDC_INTRO, "This will update your current Nav Database for " + m_strSystemText);
        SetDlgItemText(IDC_SOURCE_TEXT, "");
        SetDlgItemText(IDC_WARNING, "Select source directory and click Finish to Complete");
        SetDlgItemText(IDC_CURRENT_GROUP, "Current Data");
        SetDlgItemText(IDC_STORED_TEXT, storedText);
        GetDlgItem(IDC_USE_STORED)->setVisible(false);
        GetDlgItem(IDC_LOAD_NEW)->setVisible(false);
        for (int id : {IDC_SOURCE, IDC_BROWSE, IDC_SOURCE_GROUP})
            GetDlgItem(id)->setVisible(true);
        if (sheet) {
            sheet->SetWizardButtons(PSWIZB_FINISH);
            sheet->SetTitle("Updating Current Nav Database.  Select Source Directory");
        }
    }

    if (m_pUserCfg) {
        // Created before m_chosenDestination is taken below, so that the identity can be that of
        // an existing folder.
        if (m_bNothingStored && !m_strDestination.empty())
            MakeDirectoryPath(m_strDestination);
        m_strSource = m_pUserCfg->GetUpdateSource();
        m_nSystemType = m_pUserCfg->m_nProgramMode;
        if (m_nSystemType >= 0 && m_nSystemType <= 4)
            m_pUserCfg->m_strNavDataPath = m_strDestination;
        else
            MDN_LOG(kSrc, "Getting FMS mode failed", 1);
    } else {
        MDN_LOG(kSrc, "No User cfg specified.", 1);
    }
    // The folder installed into is held to what it is now until the install.
    m_chosenDestination = CFolderIdentity::Take(m_strDestination);
    // A source is known once it is a folder of its own (not the program's
    // root, the first default, nor example data); else the example data of
    // the chosen system type are offered.
    std::error_code ec;
    // An example folder counts as no source of its own, so the proposal follows the type: with
    // type 1's examples stored and type 3 now chosen, those of type 3 are offered. If no examples
    // exist, the stored source stays.
    if (m_strSource.empty() || WithSlash(m_strSource) == WithSlash(root) ||
        !std::filesystem::is_directory(m_strSource, ec) || IsExampleFolder(m_strSource)) {
        const std::string example = ExampleFolder(m_nSystemType);
        if (!example.empty())
            m_strSource = example;
    }
    SetDlgItemPath(IDC_SOURCE, m_strSource);
    // IDC_SOURCE_TEXT was blanked above, so the notice is set here even if the path in the box has
    // not changed.
    ShowSourceNotice();
    return CPropertyPage::OnSetActive();
}

// The splash lives as long as the local ui object, so it closes on success and failure alike. The
// leading :: below is needed, as the plain name would find this member instead of the install
// function.
bool CSetupLoadJepPage::CopyNavDatabase()
{
    CSplashInstallUi ui(window());
    const bool copied =
        ::CopyNavDatabase(m_strSource, m_strDestination, m_nSystemType, ui, &m_chosenDestination);
    // The install has ended: its destination is held no longer (the page
    // takes it again when it shows anew).
    m_chosenDestination = CFolderIdentity();
    return copied;
}

// Gives the index of the first match or -1. Case and a missing closing slash do not matter:
// "/Data/Nav" matches "/data/nav/".
int CSetupLoadJepPage::FindKnownFolder(const std::vector<std::string>& known, const std::string& folder)
{
    const auto lower = [](std::string text) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char
        // above 127 can have.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(WithSlash(folder));
    for (std::size_t i = 0; i < known.size(); ++i)
        if (lower(WithSlash(known[i])) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Called by the sheet after OnKillActive; returning false keeps the wizard open on this page.
bool CSetupLoadJepPage::OnWizardFinish()
{
    m_strSource = GetDlgItemPath(IDC_SOURCE);
    if (m_strDestination.empty()) {
        MDN_LOG(kSrc, "Getting FMS mode failed", 1);
        return false;
    }
    const std::string destination = WithSlash(m_strDestination);
    // Looked up before the copy, as it helps decide on it: stored data are used without copying
    // unless the folder is unknown and nothing was stored in it.
    const int known = FindKnownFolder(m_astrKnownFolders, destination);
    // "Load New" always copies, into a known folder or not.
    if (!m_bUseStored || (known < 0 && m_bNothingStored)) {
        if (!CopyNavDatabase()) {
            // CopyNavDatabase has let go of the destination's identity; showing the page anew
            // takes it again for the next try and reads again what is stored.
            OnSetActive();
            return false;
        }
    }
    if (m_pUserCfg) {
        if (known >= 0) {
            // The names count from 1 while the index counts from 0: known 0 gives "FMS1".
            m_pUserCfg->m_strLastNavDB = FormatString("FMS%d", known + 1);
            m_pUserCfg->SelectMruNavDatabase(known);
        } else {
            m_pUserCfg->AddNavDatabase(destination);
        }
        // Reached only when no copy was needed or the copy succeeded, so a failed install is not
        // recorded as the last database.
        m_pUserCfg->LoadSave(1);
    }
    return CPropertyPage::OnWizardFinish();
}
