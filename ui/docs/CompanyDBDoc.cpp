#include "ui/docs/CompanyDBDoc.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MDIFrameWnd.h"
#include "settings/UserCfg.h"
#include "ui/DBTitleDialog.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/UpdateReport.h"
#include "ui/views/TabbedView.h"

namespace {
constexpr const char* kSrc = "CMPDBDOC";
constexpr unsigned kNewCompanyCommand = 57600;

// The text after the last '/' of a folder; empty when there is none.
std::string LastName(const std::string& folder)
{
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    const std::size_t slash = f.find_last_of('/');
    return slash == std::string::npos ? std::string() : f.substr(slash + 1);
}
}  // namespace

CCompanyDBDoc::CCompanyDBDoc()
{
    m_pDatabaseSet = &m_set;
    m_nKeyKind = 2;
    m_nWaypointType = CCompanyDBSet::typeWaypoint;
    m_nAirportType = CCompanyDBSet::typeAirport;
}

CCompanyDBDoc::~CCompanyDBDoc()
{
    m_pDatabaseSet = nullptr;
}

CCompRouteDB* CCompanyDBDoc::RouteDB() const
{
    CBaseDatabase* db = nullptr;
    return m_set.FindDatabase(CCompanyDBSet::typeRoute, db) ? dynamic_cast<CCompRouteDB*>(db) : nullptr;
}

int CCompanyDBDoc::LoadDatabase(const std::string& folder)
{
    int status = 0;
    {
        CBusyScope busy("One Moment Please..\nLoading Data");
        m_set.SetNavSet(CUserDBSet::GetAppNavSet());
        status = m_set.eLoadFromPath(folder);
    }
    if (status != 0)
        return status;
    const int age = m_set.CompareNavDBDate();
    if (age > 0)
        MdnMessageBox(IDS_NEWER_NAVDB, MB_OK, 4148);
    else if (age < 0)
        MdnMessageBox(IDS_OLDER_NAVDB, MB_OK, 4149);
    if (age != 0)
        SetModifiedFlag(true);
    UpdateDocumentTitle();
    UpdateAllViews();
    m_bRenamed = false;
    return 0;
}

int CCompanyDBDoc::CreateNewSet(const std::string& folder)
{
    m_set.SetNavSet(CUserDBSet::GetAppNavSet());
    const int status = m_set.eCreateNew(folder);
    UpdateAllViews();
    return status;
}

void CCompanyDBDoc::ShowUpdateReport()
{
    RunUpdateReport(m_set, *this);
    UpdateAllViews();
}

int CCompanyDBDoc::SaveToFolder(const std::string& folder)
{
    int result = 1;
    {
        CBusyScope busy("One Moment Please..\nSaving Data");
        // Written beside the folder and put in place only when complete;
        // the set is then the one read back from the folder.
        result = m_set.SaveSetToFolder(folder);
    }
    UpdateAllViews();
    return result;
}

void CCompanyDBDoc::EnsureTitle()
{
    if (m_set.GetTitle().empty())
        m_set.SetTitle("COMPANY DATA");
}

void CCompanyDBDoc::UpdateDocumentTitle()
{
    std::string title = LoadString(IDS_COMPANY_TITLE);
    const std::string name = LastName(m_set.GetPath());
    if (!name.empty())
        title += " - " + name;
    SetTitle(title);
}

bool CCompanyDBDoc::IsRouteDataWithinCapacity() const
{
    return !RouteDB() || m_set.GetRouteMemorySize() >= m_set.GetStoredSetSize();
}

void CCompanyDBDoc::SaveDatabase()
{
    if (RunUpdateReport(m_set, *this) != IDOK) {
        MdnMessageBox(IDS_COMPANY_NOT_SAVED, MB_OK | MB_ICONERROR, 4188);
        return;
    }
    if (m_set.GetPath().empty() || m_bRenamed || m_bConverted || m_bImported) {
        SaveDatabaseAs();
        return;
    }
    CTabbedView* view = GetFirstView();
    const int page = view ? view->GetActivePageIndex() : -1;
    EnsureTitle();
    if (SaveToFolder(m_set.GetPath()) != 0) {
        MdnMessageBox(IDS_UNABLE_TO_SAVE, MB_OK, 4100);
    } else {
        SetModifiedFlag(false);
        UpdateAllViews();
    }
    if ((view = GetFirstView()) && page >= 0)
        view->ActivatePage(page);
}

void CCompanyDBDoc::SaveDatabaseAs()
{
    if (RunUpdateReport(m_set, *this) != IDOK) {
        MdnMessageBox(IDS_COMPANY_NOT_SAVED, MB_OK | MB_ICONERROR, 4188);
        return;
    }
    EnsureTitle();
    IDocHost* host = GetDocHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    std::string start = m_set.GetPath();
    if (start.size() < 3 && cfg)
        start = cfg->GetCompanyDBPath();
    std::string folder;
    if (!AskSaveFolder(start, "Save Company Data As", folder))
        return;
    if (SaveToFolder(folder) != 0) {
        MdnMessageBox(IDS_UNABLE_TO_SAVE, MB_OK, 4100);
        return;
    }
    SetModifiedFlag(false);
    m_bImported = false;
    m_bConverted = false;
    m_set.SetPath(folder);
    if (cfg)
        cfg->SetCompanyDBPath(folder);
    if (const std::string name = LastName(folder); !name.empty())
        m_set.SetTitle(name.substr(0, CCompanyDBSet::kTitleWidth));
    UpdateDocumentTitle();
    UpdateAllViews();
}

void CCompanyDBDoc::NewDatabase()
{
    // The application's New Company Database command.
    if (IDocHost* host = GetDocHost(); host && host->GetFrame())
        host->GetFrame()->ExecuteCommand(kNewCompanyCommand);
}

void CCompanyDBDoc::SetDatabaseTitle()
{
    DBTitleDialog dlg(MainWindow());
    dlg.m_strTitle = m_set.GetTitle();
    if (dlg.DoModal() != IDOK)
        return;
    m_set.SetTitle(dlg.m_strTitle);
    m_bRenamed = true;
}

void CCompanyDBDoc::ExcludeSatellites()
{
    if (IDocHost* host = GetDocHost())
        host->ExcludeSatellites();
}

void CCompanyDBDoc::ExportDatabase()
{
    if (!IsRouteDataWithinCapacity()) {
        MdnMessageBox(IDS_ROUTE_CAPACITY, MB_OK, 4097);
        return;
    }
    EnsureTitle();
    if (RunUpdateReport(m_set, *this) != IDOK) {
        MdnMessageBox(IDS_COMPANY_NOT_EXPORTED, MB_OK | MB_ICONERROR, 4189);
        return;
    }
    // The set in the shape its files take (elements in their files, members
    // without records left out) so that the split sees every member with data.
    PrepareCompanyExport(m_set);
    RunExport();
    RestoreCompanyMembers(m_set);
    UpdateAllViews();
}

int CCompanyDBDoc::WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount)
{
    return m_set.eSaveToDisk(folder, first, last, disk, diskCount);
}

void CCompanyDBDoc::GetRouteIDList(CStringArray* list) const
{
    if (list)
        m_set.GetIDList(CCompanyDBSet::typeRoute, *list);
}

int CCompanyDBDoc::GetRoute(int index, CBaseDBRec** rec) const
{
    std::unique_ptr<CBaseDBRec> copy;
    if (!rec || !m_set.GetRecordCopy(CCompanyDBSet::typeRoute, index, copy) || !copy)
        return 0;
    MDN_ASSERT(kSrc, dynamic_cast<CCompRouteDBRec*>(copy.get()) != nullptr);
    delete *rec;
    *rec = copy.release();
    return 1;
}

bool CCompanyDBDoc::ReplaceRoute(int index, const CBaseDBRec& rec)
{
    const bool ok = m_set.ReplaceRecord(CCompanyDBSet::typeRoute, index, rec);
    MarkChanged();
    UpdateAllViews();
    return ok;
}

bool CCompanyDBDoc::DeleteRoute(int index)
{
    MarkChanged();
    return m_set.DeleteRecord(CCompanyDBSet::typeRoute, index);
}

int CCompanyDBDoc::AddRoute(const CBaseDBRec& rec)
{
    const int index = m_set.AddRecord(CCompanyDBSet::typeRoute, rec);
    UpdateAllViews();
    MarkChanged();
    return index;
}

void CCompanyDBDoc::NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    rec.reset();
    m_set.CreateRouteRecord(rec);
}

int CCompanyDBDoc::GetRouteCount() const
{
    const CCompRouteDB* db = RouteDB();
    return db ? db->GetRecordCount() : 0;
}

int CCompanyDBDoc::GetMaxRoutes() const
{
    const CCompRouteDB* db = RouteDB();
    return db ? db->GetMaxRecords() : CCompRouteDB::kCapacity;
}

void CCompanyDBDoc::RefreshRoutes()
{
    if (CCompRouteDB* db = RouteDB())
        db->CheckAgainstNavDB();
}

void CCompanyDBDoc::GetRouteSummaries(CStringArray* ids, CStringArray* origins,
                                      CStringArray* destinations) const
{
    const CCompRouteDB* db = RouteDB();
    if (!db || !ids || !origins || !destinations)
        return;
    for (int i = 0; i < db->GetRecordCount(); ++i) {
        const CCompRouteDBRec* route = db->GetRoute(i);
        if (!route)
            continue;
        ids->push_back(route->GetName(0));
        origins->push_back(route->GetFirstIdent());
        destinations->push_back(route->GetLastIdent());
    }
}

void CCompanyDBDoc::NewWaypointRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    rec.reset();
    m_set.CreateWaypointRecord(rec);
}

void CCompanyDBDoc::NewAirportRecord(std::unique_ptr<CAirportRec>& rec)
{
    rec.reset();
    m_set.CreateAirportRecord(rec);
}

bool CCompanyDBDoc::IsIdentifierFree(const std::string& id) const
{
    return m_set.IsIdentifierFree(id);
}

int CCompanyDBDoc::RelinkRoutesToWaypoint(const std::string& id, int recordIndex)
{
    CCompRouteDB* db = RouteDB();
    return db ? db->RefreshWaypointElements(id, recordIndex) : -1;
}

int CCompanyDBDoc::RelinkRoutesToAirport(const std::string& id, int recordIndex)
{
    return m_set.RelinkRoutesToAirport(id, recordIndex);
}

bool CCompanyDBDoc::IsWaypointInRoutes(int index, const CBaseDBRec& rec, CStringArray* names) const
{
    return m_set.FindRoutesUsingPoint(index, rec, names);
}

bool CCompanyDBDoc::IsAirportInRoutes(int index, const CBaseDBRec& rec, CStringArray* names) const
{
    return m_set.FindRoutesUsingPoint(index, rec, names);
}

bool CCompanyDBDoc::HasWaypointDB() const
{
    CBaseDatabase* db = nullptr;
    return m_set.FindDatabase(CCompanyDBSet::typeWaypoint, db) && db;
}
