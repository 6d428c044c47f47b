/*
 * Connects the company set with the document commands and the pages. The set is a member, and the
 * base class reaches it through m_pDatabaseSet. Saving and exporting both run the update report
 * first and stop unless it returns IDOK; a save then writes to the set's own folder or goes
 * through Save As. Exporting puts the set into its file shape for a while and must restore it
 * afterwards. The route and point calls mostly pass straight to the set or its route database.
 */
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
#include "ui/BusyScope.h"
#include "ui/DBTitleDialog.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/UpdateReport.h"
#include "ui/views/TabbedView.h"

namespace {
}  // namespace

CCompanyDBDoc::CCompanyDBDoc()
{
    m_pDatabaseSet = &m_set;
    m_nKeyKind = 2;
    m_nWaypointType = CCompanyDBSet::typeWaypoint;
    m_nAirportType = CCompanyDBSet::typeAirport;
    m_nRouteType = CCompanyDBSet::typeRoute;
    m_nRouteCapacity = CCompRouteDB::kCapacity;
}

CCompanyDBDoc::~CCompanyDBDoc()
{
    // m_set is destroyed before the base class destructor runs, so the base must not keep pointing
    // at it.
    m_pDatabaseSet = nullptr;
}

// On a failed load the title, the views and m_bRenamed are left as they were.
int CCompanyDBDoc::LoadDatabase(const std::string& folder)
{
    if (const int status = LoadSetFrom(folder); status != 0)
        return status;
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

CSaveResult CCompanyDBDoc::SaveToFolder(const std::string& folder)
{
    // The inner block ends the busy display before ShowSaved reports the result. The views are
    // refreshed whatever the result is.
    CSaveResult result;
    {
        CBusyScope busy("One Moment Please..\nSaving Data", CDBDoc::MainWindow());
        // Written beside the folder and put in place only when complete;
        // the set is then the one read back from the folder.
        result = m_set.SaveSetToFolder(folder);
    }
    ShowSaved(result, folder);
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
    SetTitleFromPath(IDS_COMPANY_TITLE);
}

bool CCompanyDBDoc::IsRouteDataWithinCapacity()
{
    if (!RouteDB())
        return true;
    // The set as its files will be written, not a folder saved before.
    PrepareCompanyExport(m_set);
    // Measured between prepare and restore, because the sizes have to be those of the export
    // shape. Leaving out the restore would leave the open document in that shape.
    const std::uint64_t bytes = ExportedSetBytes(ExportMembersOf(m_set, true), m_set.GetHeaderLength());
    RestoreCompanyMembers(m_set);
    // A negative size is raised to 0 before the cast; -1 would otherwise become the largest 64-bit
    // number and every set would fit. An exact fit passes.
    return static_cast<std::uint64_t>(std::max(m_set.GetRouteMemorySize(), 0)) >= bytes;
}

void CCompanyDBDoc::SaveDatabase()
{
    if (RunUpdateReport(m_set, *this) != IDOK) {
        MdnMessageBox(IDS_COMPANY_NOT_SAVED, MB_OK | MB_ICONERROR, 4188);
        return;
    }
    // Any of these means there is no folder that may simply be overwritten. An import, for
    // instance, opens with an empty path and m_bImported set.
    if (m_set.GetPath().empty() || m_bRenamed || m_bConverted || m_bImported) {
        SaveDatabaseAs();
        return;
    }
    CTabbedView* view = GetFirstView();
    const int page = view ? view->GetActivePageIndex() : -1;
    EnsureTitle();
    const CSaveResult saved = SaveToFolder(m_set.GetPath());
    if (saved.Saved()) {
        SetModifiedFlag(false);
        UpdateAllViews();
    } else {
        ShowNotSaved(saved);
    }
    // The view is fetched again instead of reusing the pointer from before the save. Page -1 means
    // there was no view, so nothing is activated.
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
    std::string folder;
    // Returning here leaves the remembered folder and the title unchanged.
    if (!SaveSetAs(cfg ? cfg->GetCompanyDBPath() : std::string(), "Save Company Data As", folder))
        return;
    if (cfg)
        cfg->SetCompanyDBPath(folder);
    // The title follows the chosen folder's name, cut to the title's width; an empty name keeps
    // the present title.
    if (const std::string name = FolderName(folder); !name.empty())
        m_set.SetTitle(name.substr(0, CCompanyDBSet::kTitleWidth));
    UpdateDocumentTitle();
    UpdateAllViews();
}

void CCompanyDBDoc::SetDatabaseTitle()
{
    DBTitleDialog dlg(MainWindow());
    dlg.m_strTitle = m_set.GetTitle();
    if (dlg.DoModal() != IDOK)
        return;
    m_set.SetTitle(dlg.m_strTitle);
    // Sends the next SaveDatabase through Save As.
    m_bRenamed = true;
}

void CCompanyDBDoc::ExcludeSatellites()
{
    if (IDocHost* host = GetDocHost())
        host->ExcludeSatellites();
}

void CCompanyDBDoc::ExportDatabase()
{
    // Checked before the title is filled in or the report runs, so a set that is too large is
    // refused without changing it.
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
    // Runs whatever RunExport did, as each prepare needs its restore; the views are refreshed only
    // after it, so they show the restored set.
    RestoreCompanyMembers(m_set);
    UpdateAllViews();
}

int CCompanyDBDoc::WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                             const CFolderIdentity* chosen)
{
    return m_set.eSaveToDisk(folder, first, last, disk, diskCount, chosen);
}

void CCompanyDBDoc::NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    // Cleared first, so that the caller can't mistake an old record for a new one.
    rec.reset();
    m_set.CreateRouteRecord(rec);
}

void CCompanyDBDoc::RefreshRoutes()
{
    if (CCompRouteDB* db = RouteDB())
        db->CheckAgainstNavDB();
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
    // -1 means that there is no route database to relink.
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
    // Both are needed: the lookup has to succeed and the pointer it gives has to be non-null.
    return m_set.FindDatabase(CCompanyDBSet::typeWaypoint, db) && db;
}
