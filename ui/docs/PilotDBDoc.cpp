/*
 * Carries out the pilot database window's work on the pilot set embedded in the document. Loading,
 * saving and exporting go through shared steps of the document base, which reaches the set through
 * the pointer and type codes given to it in the constructor. Record and procedure calls from the
 * pages and editors are passed to the set or its route database. A procedure edit goes through one
 * helper that runs it, marks the document changed and refreshes the views.
 */
#include "ui/docs/PilotDBDoc.h"

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/AlignmentDB.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "foundation/ErrLog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MDIFrameWnd.h"
#include "settings/UserCfg.h"
#include "ui/BusyScope.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDbView.h"
#include "ui/docs/UpdateReport.h"

namespace {
constexpr const char* kSrc = "PILDBDOC";
}  // namespace

CPilotDBDoc::CPilotDBDoc()
{
    // The set is a member and is built after the base, so the base can learn its address and type
    // codes only here.
    m_pDatabaseSet = &m_set;
    m_nKeyKind = 1;
    m_nWaypointType = CPilotDBSet::typeWaypoint;
    m_nAirportType = CPilotDBSet::typeAirport;
    m_nRunwayType = CPilotDBSet::typeRunway;
    m_nApproachType = CPilotDBSet::typeApproach;
    m_nSidType = CPilotDBSet::typeSid;
    m_nStarType = CPilotDBSet::typeStar;
    m_nRouteType = CPilotDBSet::typeRoute;
    m_nRouteCapacity = 100;
}

CPilotDBDoc::~CPilotDBDoc()
{
    // The embedded set is destroyed before the base destructor runs, so the base must not be left
    // with a pointer to it.
    m_pDatabaseSet = nullptr;
}

CPilotRouteDB* CPilotDBDoc::RouteDB() const
{
    // This hides the base method rather than overriding it, so the call has to be qualified or it
    // would call itself. A call through a CDBDoc pointer gets the base version.
    return dynamic_cast<CPilotRouteDB*>(CDBDoc::RouteDB());
}

int CPilotDBDoc::PilotModeOfSystemType(int systemType)
{
    if (systemType >= 0 && systemType <= 2)
        return systemType;
    if (systemType == 3 || systemType == 4)
        return 3;
    // Negative values end here too: -1 gives 4 just as 5 does.
    MDN_LOG(kSrc, "Failed Formatting FMS mode!", 1);
    return 4;
}

int CPilotDBDoc::LoadDatabase(const std::string& folder)
{
    // A nonzero status leaves before the title and the views are refreshed.
    if (const int status = LoadSetFrom(folder); status != 0)
        return status;
    UpdateTitle();
    UpdateAllViews();
    return 0;
}

int CPilotDBDoc::CreateNewSet(const std::string& folder)
{
    m_set.SetNavSet(CUserDBSet::GetAppNavSet());
    IDocHost* host = GetDocHost();
    // Without a host the system type counts as 0, which gives mode 0.
    const int mode = PilotModeOfSystemType(host ? host->GetSystemType() : 0);
    const int status = m_set.CreateEmptySet(folder, mode);
    UpdateAllViews();
    return status;
}

CSaveResult CPilotDBDoc::SaveToFolder(const std::string& folder)
{
    // The report informs; the save goes on whatever its outcome.
    RunUpdateReport(m_set, *this);
    // Declared outside the inner block so that the busy display ends before ShowSaved, which may
    // put up a note.
    CSaveResult result;
    {
        CBusyScope busy("One Moment Please..\nSaving Data", CDBDoc::MainWindow());
        result = m_set.SaveSetToFolder(folder);
    }
    ShowSaved(result, folder);
    UpdateAllViews();
    return result;
}

void CPilotDBDoc::UpdateTitle()
{
    SetTitleFromPath(IDS_PILOT_TITLE);
}

void CPilotDBDoc::SaveDatabase()
{
    const std::string folder = m_set.GetPath();
    // A converted or imported set asks for a folder even when it already has one, so Save does not
    // write straight over that folder.
    if (folder.empty() || m_bConverted || m_bImported) {
        SaveDatabaseAs();
        return;
    }
    auto* view = qobject_cast<CPilotDbView*>(GetFirstView());
    // Remembered because saving refreshes the views. -1 means there is no pilot view to ask.
    const int route = view ? view->GetSelectedRoute() : -1;
    const CSaveResult saved = SaveToFolder(folder);
    // The modified flag is cleared only on a good save. After a failed one the document keeps it,
    // so closing still asks.
    if (saved.Saved()) {
        SetModifiedFlag(false);
        UpdateAllViews();
    } else {
        ShowNotSaved(saved);
    }
    // The view is fetched again instead of reusing the earlier pointer, since the save can show
    // messages in between and the window may have changed.
    if ((view = qobject_cast<CPilotDbView*>(GetFirstView())) && route >= 0)
        view->SelectRoute(route);
}

void CPilotDBDoc::SaveDatabaseAs()
{
    IDocHost* host = GetDocHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    std::string folder;
    // On Cancel or a failed write the configured path and the title stay as they were.
    if (!SaveSetAs(cfg ? cfg->GetPilotDBPath() : std::string(), "Save Pilot Data As", folder))
        return;
    // The folder just written becomes the configured pilot path, the one handed to SaveSetAs the
    // next time.
    if (cfg)
        cfg->SetPilotDBPath(folder);
    UpdateTitle();
    UpdateAllViews();
}

void CPilotDBDoc::ExportDatabase()
{
    // The split sees the members as the disks will hold them: the empty
    // ones dropped first (a reference database goes with the database it
    // serves, whatever its own count), the route reference database after
    // the routes.
    m_set.PrepareExport();
    // Must stay between PrepareExport and EndExport, because it splits and writes the members as
    // PrepareExport left them.
    RunExport();
    // Written or not, the set and its pages stay as they were.
    m_set.EndExport();
    UpdateAllViews();
}

int CPilotDBDoc::WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                           const CFolderIdentity* chosen)
{
    // The same set later gives the reason for a refused write through GetDiskRefusal.
    return m_set.eExportToDisk(folder, first, last, disk, diskCount, chosen);
}

template <class DB, class Rec>
void CPilotDBDoc::NewRecordOf(std::uint16_t type, std::unique_ptr<CBaseDBRec>& rec)
{
    // From here on each early way out leaves rec null, so callers can test it to see whether a
    // record was made.
    rec.reset();
    // Makes the member when it is missing. The lookup below, not this call's result, decides
    // whether to go on.
    m_set.CreateDatabase(type);
    CBaseDatabase* db = nullptr;
    if (!m_set.FindDatabase(type, db))
        return;
    if (auto* member = dynamic_cast<DB*>(db)) {
        // CreateRecord fills a pointer of the concrete record type, so the record is made in one
        // and then moved into the base pointer.
        std::unique_ptr<Rec> made;
        member->CreateRecord(made);
        rec = std::move(made);
    }
}

void CPilotDBDoc::NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    rec.reset();
    // The set makes route and waypoint records itself. Alignment and airport records go through
    // NewRecordOf.
    rec = m_set.NewRouteRecord();
}

void CPilotDBDoc::NewWaypointRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    rec.reset();
    rec = m_set.NewWaypointRecord();
}

void CPilotDBDoc::NewAlignmentRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    NewRecordOf<CAlignmentDB, CAlignmentRec>(CPilotDBSet::typeAlignment, rec);
}

void CPilotDBDoc::NewAirportRecord(std::unique_ptr<CBaseDBRec>& rec)
{
    NewRecordOf<CAirportDB, CAirportRec>(CPilotDBSet::typeAirport, rec);
}

int CPilotDBDoc::RelinkRoutesToWaypoint(const std::string& id, int recordIndex)
{
    CPilotRouteDB* db = RouteDB();
    // -1 tells the caller that the set has no pilot route database. Otherwise the result is that
    // of the route database.
    return db ? db->RefreshWaypointElements(id, recordIndex) : -1;
}

int CPilotDBDoc::RelinkRoutesToAlignment(const std::string& id, int recordIndex)
{
    CPilotRouteDB* db = RouteDB();
    return db ? db->RefreshAlignmentElements(id, recordIndex) : -1;
}

int CPilotDBDoc::RelinkRoutesToAirport(const std::string& id, int recordIndex)
{
    // Airports are relinked by the set as a whole, not by the route database alone as for
    // waypoints and alignments.
    return m_set.RelinkRoutesToAirport(id, recordIndex);
}

bool CPilotDBDoc::IsPointInRoutes(std::uint16_t type, const std::string& id, CStringArray* users) const
{
    // Stands in for the list when the caller passes null, because the set takes a reference. What
    // it collects is dropped on return.
    CStringArray none;
    return m_set.IsPointInRoutes(type, id, users ? *users : none);
}

bool CPilotDBDoc::IsIdentifierFree(const std::string& id) const
{
    return m_set.IsIdentifierFree(id);
}

// Procedure edits.

template <class Fn>
void CPilotDBDoc::EditProcedures(Fn&& fn)
{
    // The edit comes first so that the views redraw from the changed set. It runs before this
    // method returns, which is why callers can capture their arguments by reference.
    fn();
    MarkChanged();
    UpdateAllViews();
}

namespace {
// The built procedure reaches the set's references through the data.
void OwnSet(CPilotSSAData& data, CPilotDBSet& set)
{
    // A set already named in the data is kept; only a null one is filled in.
    if (!data.pilotSet)
        data.pilotSet = &set;
}
}  // namespace

void CPilotDBDoc::AddApproach(CPilotApproachData& data)
{
    // Done before the edit, as the set reads the data during it. The caller's data object keeps
    // the pointer afterwards.
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.AddApproach(data); });
}

void CPilotDBDoc::ReplaceApproach(CPilotApproachData& data)
{
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.ReplaceApproach(data); });
}

void CPilotDBDoc::DeleteApproachAt(int record, int approach)
{
    // Deletes pass only indexes, so there is no data to tie to the set first.
    EditProcedures([&] { m_set.DeleteApproachAt(record, approach); });
}

void CPilotDBDoc::DeleteAirportApproaches(int record)
{
    EditProcedures([&] { m_set.DeleteAirportApproaches(record); });
}

void CPilotDBDoc::AddSid(CPilotSidStarData& data)
{
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.AddSid(data); });
}

void CPilotDBDoc::ReplaceSid(CPilotSidStarData& data)
{
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.ReplaceSid(data); });
}

void CPilotDBDoc::DeleteSidAt(int record, int sid)
{
    EditProcedures([&] { m_set.DeleteSidAt(record, sid); });
}

void CPilotDBDoc::DeleteAirportSids(int record)
{
    EditProcedures([&] { m_set.DeleteAirportSids(record); });
}

void CPilotDBDoc::AddStar(CPilotSidStarData& data)
{
    // STARs use the same data type as SIDs, so only the set method called here decides which of
    // the two is stored.
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.AddStar(data); });
}

void CPilotDBDoc::ReplaceStar(CPilotSidStarData& data)
{
    OwnSet(data, m_set);
    EditProcedures([&] { m_set.ReplaceStar(data); });
}

void CPilotDBDoc::DeleteStarAt(int record, int star)
{
    EditProcedures([&] { m_set.DeleteStarAt(record, star); });
}

void CPilotDBDoc::DeleteAirportStars(int record)
{
    // Takes the record alone and covers all its STARs, where DeleteStarAt also needs the index of
    // one STAR within it.
    EditProcedures([&] { m_set.DeleteAirportStars(record); });
}
