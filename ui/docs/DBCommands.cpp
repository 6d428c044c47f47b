#include "ui/docs/DBCommands.h"

#include <optional>

#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/SetFiles.h"
#include "platform/core/File.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/FolderLock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "ui/BusyScope.h"
#include "ui/FileCopyDlg.h"
#include "ui/InsertDiskDialog.h"
#include "ui/SelectFolder.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/views/TabVwMDIChildWnd.h"

namespace {
constexpr const char* kSrc = "MDNAPP";
enum : unsigned { IDR_COMPDBTYPE = 4, IDR_PILOTDBTYPE = 7 };

int SystemType()
{
    IDocHost* host = GetDocHost();
    return host ? host->GetSystemType() : 0;
}

CUserCfg* Cfg()
{
    IDocHost* host = GetDocHost();
    return host ? host->GetUserCfg() : nullptr;
}

CMDIFrameWnd* Frame()
{
    IDocHost* host = GetDocHost();
    return host ? host->GetFrame() : nullptr;
}

bool RequireNav()
{
    IDocHost* host = GetDocHost();
    return host && host->RequireNavDatabase();
}

// Why a company or pilot database could not be opened: one look for both kinds.
void OpenRefused(const std::string& text, unsigned helpId)
{
    MdnMessageBox(text, MB_OK | MB_ICONERROR, helpId);
}

// A chosen path that is no folder to read is told before an open set is
// asked about or closed: nothing is saved for an open that cannot be.
bool PathFoundBeforeAsking(const std::string& chosen)
{
    const std::string refusal = ChosenPathRefusal(chosen);
    if (!refusal.empty())
        OpenRefused(refusal, 4107);
    return refusal.empty();
}

template <class Doc>
Doc* FirstDocument(CMultiDocTemplate* docTemplate)
{
    if (!docTemplate)
        return nullptr;
    for (CDocument* d : docTemplate->GetDocuments())
        if (auto* doc = dynamic_cast<Doc*>(d))
            return doc;
    return nullptr;
}

template <class Doc>
Doc* NewDocument(CMultiDocTemplate* docTemplate, bool visible = true)
{
    return docTemplate ? dynamic_cast<Doc*>(docTemplate->OpenDocumentFile(Frame(), "", visible)) : nullptr;
}

}  // namespace

std::unique_ptr<CMultiDocTemplate> MakeCompanyTemplate()
{
    return std::make_unique<CMultiDocTemplate>(
        IDR_COMPDBTYPE, "\nCompany Database\nCompany Database",
        [] { return std::unique_ptr<CDocument>(std::make_unique<CCompanyDBDoc>()); },
        [](CDocument& doc) -> QWidget* {
            return new CCompDbView(dynamic_cast<CCompanyDBDoc*>(&doc), SystemType());
        },
        [] { return static_cast<CMDIChildWnd*>(new CTabVwMDIChildWnd); });
}

std::unique_ptr<CMultiDocTemplate> MakePilotTemplate()
{
    return std::make_unique<CMultiDocTemplate>(
        IDR_PILOTDBTYPE, "\nPilot Database\nPilot Database\n\n\nMdn.FlightString\nMdn FlightString",
        [] { return std::unique_ptr<CDocument>(std::make_unique<CPilotDBDoc>()); },
        [](CDocument& doc) -> QWidget* {
            return new CPilotDbView(dynamic_cast<CPilotDBDoc*>(&doc), SystemType());
        },
        [] { return static_cast<CMDIChildWnd*>(new CTabVwMDIChildWnd); });
}

CCompanyDBDoc* GetCompanyDocument()
{
    IDocHost* host = GetDocHost();
    return host ? FirstDocument<CCompanyDBDoc>(host->GetCompanyTemplate()) : nullptr;
}

CPilotDBDoc* GetPilotDocument()
{
    IDocHost* host = GetDocHost();
    return host ? FirstDocument<CPilotDBDoc>(host->GetPilotTemplate()) : nullptr;
}

namespace {
// Closes an open document after its save question; false when the user keeps it.
bool CloseAsking(CDBDoc* doc)
{
    if (!doc)
        return true;
    if (!doc->SaveModified())
        return false;
    doc->CloseDocument();
    return true;
}
}  // namespace

bool CDBCommands::CloseCurrentCompany()
{
    return CloseAsking(GetCompanyDocument());
}

bool CDBCommands::CloseCurrentPilot()
{
    return CloseAsking(GetPilotDocument());
}

void CDBCommands::OnFileNewCompanyDB()
{
    MDN_LOG(kSrc, "Creating new Company database..", 2);
    if (!RequireNav() || !CloseCurrentCompany())
        return;
    IDocHost* host = GetDocHost();
    const std::string folder = Cfg() ? Cfg()->GetCompanyDBPath() : std::string();
    const int mode = CompanyModeOfSystemType(SystemType());
    auto* doc = NewDocument<CCompanyDBDoc>(host->GetCompanyTemplate());
    if (!doc)
        return;
    doc->SetTitle(LoadString(IDS_COMPANY_TITLE));
    doc->GetSet().SetSystemType(mode);
    doc->GetSet().SetSetKind(mode);
    if (doc->CreateNewSet(folder) != 0) {
        doc->CloseDocument();
        MdnMessageBox(IDS_UNABLE_TO_LOAD_COMPANY, MB_OK | MB_ICONERROR, 4112);
    }
}

void CDBCommands::OnFileNewPilotDB()
{
    MDN_LOG(kSrc, "Creating new pilot Database..", 2);
    if (!RequireNav() || !CloseCurrentPilot())
        return;
    IDocHost* host = GetDocHost();
    const std::string folder = Cfg() ? Cfg()->GetPilotDBPath() : std::string();
    const int mode = CPilotDBDoc::PilotModeOfSystemType(SystemType());
    auto* doc = NewDocument<CPilotDBDoc>(host->GetPilotTemplate());
    if (!doc)
        return;
    doc->SetTitle(LoadString(IDS_PILOT_TITLE));
    doc->GetSet().SetSystemType(mode);
    doc->GetSet().SetSetKind(mode);
    if (doc->CreateNewSet(folder) != 0) {
        doc->CloseDocument();
        MdnMessageBox("Unable to create the new pilot database set", MB_OK | MB_ICONERROR, 4112);
    }
}

void CDBCommands::OnFileOpenCompDB()
{
    MDN_LOG(kSrc, "OnFileOpenCompDB", 2);
    CSelectFolder browser(Cfg() ? Cfg()->GetCompanyDBPath() : std::string(), "Open Company Database", false);
    if (!browser.DoModal(CDBDoc::MainWindow()))
        return;
    // Recorded as the last set by the open only when it opened: a new set
    // is offered a place beside it (CDBDoc::SaveSetAs).
    OpenCompanyDatabase(FolderOfChosenPath(browser.GetFolder()));
}

void CDBCommands::OnFileOpenPilotDB()
{
    MDN_LOG(kSrc, "OnFileOpenPilotDB", 2);
    CSelectFolder browser(Cfg() ? Cfg()->GetPilotDBPath() : std::string(), "Open Pilot Database", false);
    if (!browser.DoModal(CDBDoc::MainWindow()))
        return;
    OpenPilotDatabase(FolderOfChosenPath(browser.GetFolder()));
}

bool CDBCommands::OpenCompanyDatabase(const std::string& chosen)
{
    if (!RequireNav())
        return false;
    CCompanyDBDoc* previous = GetCompanyDocument();
    if (previous && !PathFoundBeforeAsking(chosen))
        return false;
    if (previous && !previous->SaveModified())
        return false;
    IDocHost* host = GetDocHost();
    // Its window shows once it holds the set, before any note about it.
    auto* doc = NewDocument<CCompanyDBDoc>(host->GetCompanyTemplate(), false);
    if (!doc)
        return false;
    const int systemType = SystemType();
    CCompanyOpenResult result;
    {
        CBusyScope busy("One Moment Please..\nLoading Data", CDBDoc::MainWindow());
        result = OpenCompanyFolder(doc->GetSet(), chosen, systemType);
    }
    if (!result.opened) {
        doc->CloseDocument();
        OpenRefused(result.error, result.errorHelpId);
        return false;
    }
    if (previous)
        previous->CloseDocument();
    if (!result.dateNotice.empty())
        doc->SetModifiedFlag(true);
    doc->m_bRenamed = false;
    doc->UpdateDocumentTitle();
    if (result.converted)
        doc->m_bConverted = true;
    if (m_bImportOpen) {
        m_bImportOpen = false;
        doc->SetDatabasePath("");
        doc->m_bImported = true;
        doc->SetModifiedFlag(true);
    } else if (Cfg()) {
        Cfg()->SetCompanyDBPath(result.folder);
    }
    doc->UpdateAllViews();
    CMultiDocTemplate::ShowFrame(Frame(), *doc);
    if (!result.dateNotice.empty())
        MdnMessageBox(result.dateNotice, MB_OK, result.dateNoticeHelpId);
    if (result.converted)
        MdnMessageBox(result.conversionNotice, MB_OK | MB_ICONINFORMATION, 0);
    doc->ShowUpdateReport();
    return true;
}

bool CDBCommands::OpenPilotDatabase(const std::string& chosen)
{
    MDN_LOG(kSrc, "Open Pilot Database....", 2);
    if (!RequireNav())
        return false;
    CPilotDBDoc* previous = GetPilotDocument();
    if (previous && !PathFoundBeforeAsking(chosen))
        return false;
    if (previous && !previous->SaveModified())
        return false;
    const std::string folder = FolderOfChosenPath(chosen);
    // A save of the folder ends before it is read, the wait shown; the
    // open's own hold ends before any message, so that no save waits on it.
    std::optional<CFolderReadLock> hold;
    {
        const CBusyScope waits(CBusyScope::WhileWaiting{}, CDBDoc::MainWindow());
        hold.emplace(folder);
    }
    // The text is copied: it may be the hold's own, ended here.
    const auto refuse = [&hold](std::string text, unsigned helpId) {
        hold.reset();
        OpenRefused(text, helpId);
        return false;
    };
    if (hold->Refused())
        return refuse(std::string(hold->GetRefusal()), 0);  // a copy: refuse ends the hold
    std::vector<std::string> names, actual;
    if (!ListFiles(folder, "*.*", &names, &actual))
        return refuse(PathNotValidText(folder), 4107);
    // The header the load takes.
    const std::size_t at = FindSetHeader(ESetFiles::pilot, names);
    const std::string header = at < names.size() ? JoinPath(folder, actual[at]) : std::string();
    if (header.empty())
        return refuse(NoSetInFolderText(LoadString(IDS_NO_PILOT_DATABASE), "pilot", folder), 4113);
    // A header this account may not read is no invalid one.
    if (const std::string unreadable = UnreadableHeaderText(header); !unreadable.empty())
        return refuse(unreadable, 4150);
    const int fileType = GetPilotHeaderFileMode(header);
    if (fileType == 4 && CCompanyDBSet::GetUserDBFileType(header) != 4)
        return refuse(OtherKindInFolderText(LoadString(IDS_INVALID_PILOT), false, folder), 4115);
    if (fileType == 4)
        return refuse(LoadString(IDS_INVALID_PILOT), 4115);
    IDocHost* host = GetDocHost();
    // Its window shows once it holds the set, before any note about it.
    auto* doc = NewDocument<CPilotDBDoc>(host->GetPilotTemplate(), false);
    if (!doc)
        return false;
    doc->GetSet().SetSystemType(fileType);
    const int status = doc->LoadDatabase(folder);
    if (status != 0) {
        const std::string text = doc->GetSet().GetLoadFailureText(status);
        doc->CloseDocument();
        return refuse(text, 4150);
    }
    hold.reset();
    if (previous)
        previous->CloseDocument();
    const int systemType = SystemType();
    const int target = CPilotDBDoc::PilotModeOfSystemType(systemType) == 4
                           ? 3
                           : CPilotDBDoc::PilotModeOfSystemType(systemType);
    unsigned conversionNotice = 0;
    if (fileType != target) {
        if (target == 2)
            conversionNotice = IDS_CONVERTED_2;
        else if (target == 3)
            conversionNotice = systemType == 4 ? IDS_CONVERTED_4 : IDS_CONVERTED_3;
        doc->m_bConverted = true;
    }
    doc->GetSet().SetSystemType(target);
    doc->GetSet().SetSetKind(fileType);
    if (m_bImportOpen) {
        m_bImportOpen = false;
        doc->SetDatabasePath("");
        doc->m_bImported = true;
        doc->SetModifiedFlag(true);
    } else if (Cfg()) {
        Cfg()->SetPilotDBPath(folder);
    }
    if (Cfg())
        Cfg()->m_nLastFileType = 0;
    doc->UpdateTitle();
    doc->UpdateAllViews();
    CMultiDocTemplate::ShowFrame(Frame(), *doc);
    doc->ShowNavDateNotice();
    if (conversionNotice)
        MdnMessageBox(conversionNotice, MB_OK | MB_ICONINFORMATION, 0);
    doc->ShowUpdateReport();
    return true;
}

// Import.

void CDBCommands::OnDatabaseImportCompany()
{
    MDN_LOG(kSrc, "OnDatabaseImportCompany", 2);
    ImportData(true, true);
}

void CDBCommands::OnDatabaseImportPilotData()
{
    MDN_LOG(kSrc, "OnDatabaseImportPilotData", 2);
    ImportData(false, true);
}

void CDBCommands::ImportCompanyData()
{
    MDN_LOG(kSrc, "ImportCompanyData", 2);
    ImportData(true);
}

void CDBCommands::ImportFmsPilotData()
{
    MDN_LOG(kSrc, "ImportFmsPilotData", 2);
    ImportData(false);
}

namespace {
// The import's prompts: the drive dialog, and the settings' last source.
class CImportPrompts : public IDiskImportUi {
public:
    explicit CImportPrompts(CUserCfg* cfg) : m_cfg(cfg) {}
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        return CInsertDiskDialog::AskForDisk(CDBDoc::MainWindow(), prompt, folder);
    }
    void SourceRead(const std::string& folder) override
    {
        if (m_cfg)
            m_cfg->m_strExportPath = folder;
    }

private:
    CUserCfg* m_cfg;
};
}  // namespace

void CDBCommands::ImportData(bool company, bool closeOpen)
{
    if (!RequireNav())
        return;
    CUserCfg* cfg = Cfg();
    CFileCopyDlg copy(CDBDoc::MainWindow());
    copy.m_strSourceFolder = cfg ? cfg->GetExportPath() : std::string();
    if (copy.DoModal() != IDOK)
        return;
    std::string source = copy.m_strSourceFolder;
    const std::string dest = copy.m_strDestFolder;
    if (source.empty() || !MakeDirectoryPath(dest))
        return;
    // The folder chosen, held to what it is now through the questions below
    // and the import, and let go once the import ends.
    std::optional<CFolderIdentity> chosen = CFolderIdentity::Take(dest);
    CImportPrompts prompts(cfg);
    if (closeOpen) {
        CDBDoc* open = company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
        // What would stop the import is told, and a first disk asked for
        // until one is in, before the open set is asked about or closed.
        if (open && !UserDiskImportCanStart(company, SystemType(), source, dest, prompts))
            return;
        if (!CloseAsking(open))
            return;
    }
    // The last set's folder, as a save on closing left it.
    const std::string remembered = cfg ? (company ? cfg->GetCompanyDBPath() : cfg->GetPilotDBPath()) : "";
    const auto restore = [&] {
        if (cfg)
            company ? cfg->SetCompanyDBPath(remembered) : cfg->SetPilotDBPath(remembered);
    };
    // What the last command did is past: the pane says what this one did.
    ShowStatusMessage("");
    bool imported = false;
    {
        // A wait for a save of the destination shows, as a save's wait does.
        const CBusyScope waits(CBusyScope::WhileWaiting{}, CDBDoc::MainWindow());
        imported = ImportUserDiskSet(company, SystemType(), source, dest, prompts, &*chosen);
    }
    chosen.reset();
    if (!imported)
        return;
    ShowStatusMessage(LoadString(IDS_IMPORT_COMPLETED));
    MdnMessageBox(IDS_IMPORT_COMPLETED, MB_OK | MB_ICONINFORMATION, 4186);
    m_bImportOpen = true;
    if (company)
        OpenCompanyDatabase(StripSlash(dest));
    else
        OpenPilotDatabase(StripSlash(dest));
    m_bImportOpen = false;
    restore();
}
