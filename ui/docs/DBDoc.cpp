/*
 * Joins an open company or pilot database to its window: it reads and edits records, asks before
 * unsaved work is lost, and loads, saves and exports the set. The public record calls pass a
 * member type number to a few shared helpers, which work on m_pDatabaseSet; adding or replacing a
 * record marks the document changed and normally refreshes the view. Saving asks for a folder,
 * writes the set and takes the folder over once the files are in place. Exporting chooses a drive,
 * shows the update report, splits the set into disks and writes them in order, with m_exportChosen
 * carrying the identity of the chosen folder between the steps.
 */
#include "ui/docs/DBDoc.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "DATABASE/NAVDB/JeppAirwayRec.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/KeptFolderTexts.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MDIFrameWnd.h"
#include "settings/UserCfg.h"
#include "ui/BusyScope.h"
#include "ui/ExportDrive.h"
#include "ui/InsertDiskDialog.h"
#include "ui/SelectFolder.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/UpdateReport.h"
#include "ui/views/TabbedView.h"

namespace {
constexpr const char* kSrc = "DBDoc";
// Shared by all documents of the process, so a size set through SetExportDiskBytes applies to
// later exports of company and pilot sets alike.
std::uint64_t g_diskBytes = kExportDiskBytes;

// True for T and for classes derived from it. As a plain function template it can also be handed
// to GetRecordOf as the class check.
template <class T>
bool IsA(const CBaseDBRec& rec)
{
    return dynamic_cast<const T*>(&rec) != nullptr;
}
}  // namespace

CDBDoc::CDBDoc() = default;

CDBDoc::~CDBDoc()
{
    m_pDatabaseSet = nullptr;
}

QWidget* CDBDoc::MainWindow()
{
    IDocHost* host = GetDocHost();
    return host ? reinterpret_cast<QWidget*>(host->GetFrame()) : nullptr;
}

bool CDBDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

// Empties the set but leaves the set object attached, so the document can be filled again.
void CDBDoc::DeleteContents()
{
    if (m_pDatabaseSet)
        m_pDatabaseSet->RemoveAll();
}

// Returns true when the caller may go on and drop the document, false when it must stay open.
// Cancel, or closing the box in another way, falls to the default branch and counts as staying.
bool CDBDoc::SaveModified()
{
    if (IsModified()) {
        switch (MdnMessageBox(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION, 4098)) {
            case IDYES:
                SaveDatabase();
                // The flag, not a return value, tells whether the save worked: a save that failed
                // or was cancelled leaves the document modified, and the document then stays open.
                return !IsModified();
            case IDNO:
                SetModifiedFlag(false);
                return true;
            default:
                return false;
        }
    }
    // Reached only when there are no unsaved edits, so the user gets one question at most. A
    // converted set that was also edited is covered by the first question.
    if (m_bConverted) {
        switch (MdnMessageBox(IDS_SAVE_CONVERTED, MB_YESNOCANCEL | MB_ICONQUESTION, 4098)) {
            case IDYES:
                SaveDatabase();
                return !m_bConverted;
            case IDNO:
                m_bConverted = false;
                return true;
            default:
                return false;
        }
    }
    return true;
}

bool CDBDoc::DoFileSave()
{
    SaveDatabase();
    return !IsModified();
}

void CDBDoc::SetDatabasePath(const std::string& folder)
{
    if (m_pDatabaseSet)
        m_pDatabaseSet->SetPath(folder);
}

// Null when there is no frame yet, and also when the frame's view is not a CTabbedView, since
// qobject_cast then yields null.
CTabbedView* CDBDoc::GetFirstView() const
{
    CMDIChildWnd* frame = GetFrame();
    return frame ? qobject_cast<CTabbedView*>(frame->GetView()) : nullptr;
}

void CDBDoc::UpdateAllViews()
{
    if (CTabbedView* view = GetFirstView())
        view->OnUpdate();
}

// Edits go through here so that the modified flag and the set's modification time move together.
void CDBDoc::MarkChanged()
{
    SetModifiedFlag(true);
    if (m_pDatabaseSet)
        m_pDatabaseSet->TouchModificationTime();
}

// Keys of the document's own kind are looked up in its own set, and keys of another kind in the
// application's navigation set. A key of the own kind that is not found is not retried in the
// navigation set. The result is null when the set needed is not there.
CBaseDBRec* CDBDoc::GetRecord(const CVkrDatabaseKey& key) const
{
    if (!m_pDatabaseSet)
        return nullptr;
    if (key.m_nKind == m_nKeyKind)
        return m_pDatabaseSet->GetRecord(key);
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    return nav ? nav->GetRecord(key) : nullptr;
}

void CDBDoc::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray* texts,
                              CKeyList* keys) const
{
    if (m_pDatabaseSet && texts && keys)
        m_pDatabaseSet->ListMatchingKeys(id, mask, *texts, *keys);
}

// Lists the matches as ListMatchingKeys does, adds the distance from the given position to each
// text where a record with a position is found, and sorts texts and keys together, nearest first.
void CDBDoc::ListMatchingKeysByDistance(const std::string& id, std::uint32_t mask, const CLatOrLon& lat,
                                        const CLatOrLon& lon, CStringArray* texts, CKeyList* keys) const
{
    if (!texts || !keys)
        return;
    ListMatchingKeys(id, mask, texts, keys);
    // Both arrays are indexed side by side below, so the shorter one sets the limit. Entries past
    // it keep their place and text.
    const std::size_t n = std::min<std::size_t>(texts->size(), static_cast<std::size_t>(keys->GetSize()));
    std::vector<double> dist(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const CBaseDBRec* rec = GetRecord(*keys->GetAt(static_cast<int>(i)));
        // The distance stays 0.0 for these entries, which is what puts them ahead in the sort. A
        // key whose record is not found is treated the same way.
        if (!rec || IsA<CJeppAirwayRec>(*rec))
            continue;  // airways first, their text unchanged
        double course = 0;
        // The distance comes back in metres and is shown in nautical miles of 1852 m: 18520
        // becomes "  10.0nm", padded to six characters so that the figures line up.
        GetCourseDistanceLatLon(lat, lon, rec->GetLat(), rec->GetLon(), course, dist[i]);
        (*texts)[i] += FormatString("\t %6.1fnm", dist[i] / 1852.0);
    }
    // Nearest first; equal distances keep their list order.
    std::vector<std::size_t> order(n);
    // Sorting an index list instead of the arrays keeps text and key paired. With distances 300, 0
    // and 120 the order becomes 1, 2, 0.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return dist[a] < dist[b]; });
    // The sorted entries are gathered in copies first, because writing straight into the arrays
    // would overwrite entries still to be read.
    CStringArray sortedTexts;
    std::vector<CVkrDatabaseKey> sortedKeys;
    for (std::size_t i : order) {
        sortedTexts.push_back((*texts)[i]);
        sortedKeys.push_back(*keys->GetAt(static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        (*texts)[i] = sortedTexts[i];
        keys->SetAt(static_cast<int>(i), sortedKeys[i]);
    }
}

// Finds the member database of a type in the set. Type 0 stands for no member and gives null, as
// does a type the set does not know.
CBaseDatabase* CDBDoc::MemberOf(std::uint16_t type) const
{
    CBaseDatabase* db = nullptr;
    if (!m_pDatabaseSet || type == 0 || !m_pDatabaseSet->FindDatabase(type, db))
        return nullptr;
    return db;
}

void CDBDoc::ListIDs(std::uint16_t type, CStringArray* out) const
{
    if (m_pDatabaseSet && out)
        m_pDatabaseSet->GetIDList(type, *out);
}

// Returns 1 and hands the caller its own copy of the record, or returns 0 and leaves *rec
// untouched. Changing the copy does not change the set; ReplaceRecordOf writes it back.
int CDBDoc::GetRecordOf(std::uint16_t type, int index, CBaseDBRec** rec,
                        bool (*isClass)(const CBaseDBRec&)) const
{
    std::unique_ptr<CBaseDBRec> copy;
    if (!rec || !m_pDatabaseSet || !m_pDatabaseSet->GetRecordCopy(type, index, copy) || !copy)
        return 0;
    MDN_ASSERT(kSrc, isClass(*copy));
    // The record from an earlier call is freed here, so *rec must be null or a heap record the
    // caller owns when it comes in. An uninitialised pointer would be deleted. Ownership of the
    // new copy passes to the caller.
    delete *rec;
    *rec = copy.release();
    return 1;
}

bool CDBDoc::ReplaceRecordOf(std::uint16_t type, int index, const CBaseDBRec& rec)
{
    if (!m_pDatabaseSet)
        return false;
    const bool ok = m_pDatabaseSet->ReplaceRecord(type, index, rec);
    MarkChanged();
    UpdateAllViews();
    return ok;
}

// Unlike adding and replacing, this does not refresh the view.
bool CDBDoc::DeleteRecordOf(std::uint16_t type, int index)
{
    if (!m_pDatabaseSet)
        return false;
    MarkChanged();
    return m_pDatabaseSet->DeleteRecord(type, index);
}

// Returns what the set's AddRecord gave, or -1 when there is no set.
int CDBDoc::AddRecordOf(std::uint16_t type, const CBaseDBRec& rec, bool updateViews)
{
    if (!m_pDatabaseSet)
        return -1;
    const int index = m_pDatabaseSet->AddRecord(type, rec);
    MarkChanged();
    if (updateViews)
        UpdateAllViews();
    return index;
}

std::uint16_t CDBDoc::GetMaxOf(std::uint16_t type) const
{
    const CBaseDatabase* db = MemberOf(type);
    // The limit is clamped before it is narrowed: 70000 gives 65535, where a bare cast would wrap
    // to 4464. A missing member gives 0.
    return db ? static_cast<std::uint16_t>(std::clamp(db->GetMaxRecords(), 0, 0xFFFF)) : 0;
}

void CDBDoc::GetWaypointIDList(CStringArray* out) const
{
    ListIDs(m_nWaypointType, out);
}

int CDBDoc::GetWaypoint(int index, CBaseDBRec** rec) const
{
    return GetRecordOf(m_nWaypointType, index, rec, IsA<CWaypointRec>);
}

bool CDBDoc::DeleteWaypoint(int index)
{
    return DeleteRecordOf(m_nWaypointType, index);
}

int CDBDoc::AddWaypoint(const CBaseDBRec& rec)
{
    return AddRecordOf(m_nWaypointType, rec, true);
}

// For callers that add several waypoints in a row: the document is marked changed, but the view
// shows the new records only after a later UpdateAllViews.
int CDBDoc::AddWaypointQuiet(const CBaseDBRec& rec)
{
    return AddRecordOf(m_nWaypointType, rec, false);
}

std::uint16_t CDBDoc::GetMaxWaypoints() const
{
    return GetMaxOf(m_nWaypointType);
}

namespace {
// The alignment type is the same for all documents, whereas the waypoint, airport, route, runway,
// approach, SID and STAR types come from the document's own fields.
constexpr std::uint16_t kAlignmentType = 242;
}

void CDBDoc::GetAlignmentIDList(CStringArray* out) const
{
    ListIDs(kAlignmentType, out);
}

int CDBDoc::GetAlignment(int index, CBaseDBRec** rec) const
{
    return GetRecordOf(kAlignmentType, index, rec, IsA<CAlignmentRec>);
}

bool CDBDoc::DeleteAlignment(int index)
{
    return DeleteRecordOf(kAlignmentType, index);
}

int CDBDoc::AddAlignment(const CBaseDBRec& rec)
{
    return AddRecordOf(kAlignmentType, rec, true);
}

std::uint16_t CDBDoc::GetMaxAlignments() const
{
    return GetMaxOf(kAlignmentType);
}

void CDBDoc::GetAirportIDList(CStringArray* out) const
{
    ListIDs(m_nAirportType, out);
}

int CDBDoc::GetAirport(int index, CBaseDBRec** rec) const
{
    return GetRecordOf(m_nAirportType, index, rec, IsA<CAirportRec>);
}

bool CDBDoc::DeleteAirport(int index)
{
    return DeleteRecordOf(m_nAirportType, index);
}

int CDBDoc::AddAirport(const CBaseDBRec& rec)
{
    return AddRecordOf(m_nAirportType, rec, true);
}

std::uint16_t CDBDoc::GetMaxAirports() const
{
    return GetMaxOf(m_nAirportType);
}

void CDBDoc::GetRouteIDList(CStringArray* out) const
{
    ListIDs(m_nRouteType, out);
}

int CDBDoc::GetRoute(int index, CBaseDBRec** rec) const
{
    return GetRecordOf(m_nRouteType, index, rec, IsA<CCompRouteDBRec>);
}

bool CDBDoc::ReplaceRoute(int index, const CBaseDBRec& rec)
{
    return ReplaceRecordOf(m_nRouteType, index, rec);
}

bool CDBDoc::DeleteRoute(int index)
{
    return DeleteRecordOf(m_nRouteType, index);
}

int CDBDoc::AddRoute(const CBaseDBRec& rec)
{
    return AddRecordOf(m_nRouteType, rec, true);
}

// Null both when the set has no route member and when that member is of another class, so callers
// must test the result.
CCompRouteDB* CDBDoc::RouteDB() const
{
    return dynamic_cast<CCompRouteDB*>(MemberOf(m_nRouteType));
}

int CDBDoc::GetRouteCount() const
{
    const CCompRouteDB* db = RouteDB();
    return db ? db->GetRecordCount() : 0;
}

// Without a route database this falls back to the document's own route capacity, not to 0 as
// GetMaxOf does.
int CDBDoc::GetMaxRoutes() const
{
    const CCompRouteDB* db = RouteDB();
    return db ? db->GetMaxRecords() : m_nRouteCapacity;
}

// Appends to the three arrays in step, so that one position describes one route in all of them.
// They are not cleared first.
void CDBDoc::GetRouteSummaries(CStringArray* ids, CStringArray* origins, CStringArray* destinations) const
{
    const CCompRouteDB* db = RouteDB();
    if (!db || !ids || !origins || !destinations)
        return;
    for (int i = 0; i < db->GetRecordCount(); ++i) {
        const CCompRouteDBRec* route = db->GetRoute(i);
        // Skipped in all three arrays at once, which keeps them aligned. Positions after a skipped
        // route are then lower than its record index.
        if (!route)
            continue;
        ids->push_back(route->GetName(0));
        origins->push_back(route->GetFirstIdent());
        destinations->push_back(route->GetLastIdent());
    }
}

CBaseDatabase* CDBDoc::GetRunwayDB() const
{
    return MemberOf(m_nRunwayType);
}

CBaseDatabase* CDBDoc::GetApproachDB() const
{
    return MemberOf(m_nApproachType);
}

CBaseDatabase* CDBDoc::GetSidDB() const
{
    return MemberOf(m_nSidType);
}

CBaseDatabase* CDBDoc::GetStarDB() const
{
    return MemberOf(m_nStarType);
}

// Returns 0 when the set was loaded. Without a set the result is 1, and otherwise a failed load
// passes on its own status.
int CDBDoc::LoadSetFrom(const std::string& folder)
{
    if (!m_pDatabaseSet)
        return 1;
    int status = 0;
    {
        // The inner block ends the busy notice as soon as the load returns.
        CBusyScope busy("One Moment Please..\nLoading Data", CDBDoc::MainWindow());
        m_pDatabaseSet->SetNavSet(CUserDBSet::GetAppNavSet());
        status = m_pDatabaseSet->eLoadFromPath(folder);
    }
    if (status != 0)
        return status;
    // A difference in either direction marks the document modified, so closing it asks to save
    // even if the user edited nothing.
    if (m_pDatabaseSet->CompareNavDBDate() != 0)
        SetModifiedFlag(true);
    return 0;
}

// The sign of the comparison picks the text: positive for a newer navigation database, negative
// for an older one. Equal dates, or no set, show nothing.
void CDBDoc::ShowNavDateNotice() const
{
    const int age = m_pDatabaseSet ? m_pDatabaseSet->CompareNavDBDate() : 0;
    if (age > 0)
        MdnMessageBox(IDS_NEWER_NAVDB, MB_OK, 4148);
    else if (age < 0)
        MdnMessageBox(IDS_OLDER_NAVDB, MB_OK, 4149);
}

// The last part of the path, without a trailing slash: "/data/ACME" gives "ACME". A path with no
// '/' gives an empty name, and SetTitleFromPath then shows the title alone.
std::string CDBDoc::FolderName(const std::string& folder)
{
    const std::string f = StripSlash(folder);
    const std::size_t slash = f.find_last_of('/');
    return slash == std::string::npos ? std::string() : f.substr(slash + 1);
}

void CDBDoc::SetTitleFromPath(unsigned titleId)
{
    std::string title = LoadString(titleId);
    if (const std::string name = m_pDatabaseSet ? FolderName(m_pDatabaseSet->GetPath()) : std::string();
        !name.empty())
        title += " - " + name;
    SetTitle(title);
}

void CDBDoc::ShowUpdateReport()
{
    if (m_pDatabaseSet)
        RunUpdateReport(*m_pDatabaseSet, *this);
    UpdateAllViews();
}

// Asks until a usable folder is chosen or the user cancels. On true the folder exists. On false,
// folder may already hold a choice that was turned down, so callers must not use it. A non-empty
// holdingSets names a folder that may not itself be chosen.
bool CDBDoc::AskSaveFolder(const std::string& startFolder, const std::string& title, std::string& folder,
                           const std::string& holdingSets)
{
    CSelectFolder browser(startFolder, title, true);
    const auto same = [](const std::string& a, const std::string& b) {
        // Compared as normalised paths, so "/data/./sets" and "/data/sets/" count as the same
        // folder. The comparison is on the text alone and does not follow links.
        return std::filesystem::path(StripSlash(a)).lexically_normal() ==
               std::filesystem::path(StripSlash(b)).lexically_normal();
    };
    for (;;) {
        if (!browser.DoModal(MainWindow()))
            return false;
        folder = FolderOfChosenPath(browser.GetFolder());
        if (!holdingSets.empty() && same(folder, holdingSets)) {
            MdnMessageBox(
                "Type a name for the new database: its folder is made in the folder shown, beside the "
                "other databases.",
                MB_OK | MB_ICONINFORMATION);
            continue;
        }
        std::vector<std::string> names;
        // Asked before the folder is made, and any answer but Yes goes back to the browser. A
        // folder that is missing or empty raises no question.
        if (ListFiles(folder, "*.*", &names) && !names.empty() &&
            MdnMessageBox("Files exist at save location. Do you want to overwrite?", MB_YESNO) != IDYES)
            continue;
        if (!MakeDirectoryPath(folder)) {
            MdnMessageBox("Unable to create path " + folder, MB_OK);
            continue;
        }
        return true;
    }
}

namespace {
// Where a new set's Save As starts: in the folder that holds the last set,
// beside it, so that a name typed there makes no set inside a set. The
// last set's folder itself only while it is still empty or not made (the
// first set's place).
std::string BesideLastSet(const std::string& lastSet)
{
    const std::filesystem::path last(StripSlash(lastSet));
    std::error_code ec;
    // The error_code forms do not throw. A path that cannot be examined counts as not existing,
    // and the last set's folder is then offered as it is.
    if (!std::filesystem::exists(last, ec) ||
        (std::filesystem::is_directory(last, ec) && std::filesystem::is_empty(last, ec) && !ec))
        return lastSet;
    // With files in "/data/ACME" the browser starts in "/data". A path without a parent is offered
    // unchanged.
    return last.has_parent_path() ? last.parent_path().string() : lastSet;
}
}  // namespace

// Returns true once the files are in the chosen folder, even if they could not be read back; the
// modified flag then tells the two cases apart. On false the set keeps its modified, imported and
// converted flags.
bool CDBDoc::SaveSetAs(const std::string& configuredFolder, const std::string& title, std::string& folder)
{
    if (!m_pDatabaseSet)
        return false;
    std::string start = m_pDatabaseSet->GetPath();
    std::string holdingSets;
    // A path shorter than three characters, such as an empty one, counts as no folder yet, and the
    // start is then taken from the configured folder. A set that has a folder starts there.
    if (start.size() < 3 && !configuredFolder.empty()) {
        start = BesideLastSet(configuredFolder);
        // The parent folder is barred as a target only when the start was moved up to it. When the
        // configured folder itself is offered, it may be chosen.
        if (start != configuredFolder)
            holdingSets = start;
    }
    if (!AskSaveFolder(start, title, folder, holdingSets))
        return false;
    // The save goes only into the folder chosen here.
    m_pDatabaseSet->ChooseFolder(folder);
    // Files in place but not read back: the folder is the set's from now
    // on, and the edits stay unsaved until a save reads back.
    const CSaveResult saved = SaveToFolder(folder);
    if (!saved.Saved())
        ShowNotSaved(saved);
    if (!saved.commit.InPlace())
        return false;
    SetModifiedFlag(!saved.Saved());
    m_bImported = false;
    m_bConverted = false;
    m_pDatabaseSet->SetPath(folder);
    return true;
}

// The cases are tested in a fixed order: files in place but not read back, then a refusal with its
// reason, then a plain failure, and last a failure that left kept files the user must be told
// about. The first that fits gives the one message shown.
void CDBDoc::ShowNotSaved(const CSaveResult& saved)
{
    if (saved.commit.InPlace()) {
        MdnMessageBox(LoadString(IDS_SAVED_NOT_READ_BACK) + RefusalNotice(saved.commit.refusal),
                      MB_OK | MB_ICONWARNING, 4100);
        return;
    }
    if (!saved.refusal.empty()) {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_SAVE) + RefusalNotice(saved.refusal), MB_OK | MB_ICONWARNING,
                      4100);
        return;
    }
    if (saved.commit.kept.empty()) {
        MdnMessageBox(IDS_UNABLE_TO_SAVE, MB_OK, 4100);
        return;
    }
    MdnMessageBox(LoadString(IDS_UNABLE_TO_SAVE) + KeptFilesNotice(saved.commit, EKeptBy::save),
                  MB_OK | MB_ICONWARNING, 4100);
}

void CDBDoc::ShowSaved(const CSaveResult& saved, const std::string& folder) const
{
    if (saved.Saved())
        ShowStatusMessage("Saved to " + folder);
    // Saved, with what an undo that failed left where the user must look.
    if (saved.Saved() && !saved.commit.refusal.empty())
        MdnMessageBox("The database was saved to " + folder + "." + RefusalNotice(saved.commit.refusal),
                      MB_OK | MB_ICONWARNING, 4100);
    ShowKeptAfterCommit(folder, saved.commit);
}

// Export.

std::vector<CExportDisk> CDBDoc::SplitExport() const
{
    if (!m_pDatabaseSet)
        return std::vector<CExportDisk>(1);
    return SplitIntoDisks(ExportMembersOf(*m_pDatabaseSet, DropsEmptyMembersOnExport()), g_diskBytes);
}

// Zero restores the default size.
void CDBDoc::SetExportDiskBytes(std::uint64_t bytes)
{
    g_diskBytes = bytes ? bytes : kExportDiskBytes;
}

// An empty folder means the first question of an export, which offers the configured folder. Later
// rounds pass in the previous choice and are offered that instead.
bool CDBDoc::SelectExportDrive(std::string& folder, bool& exportFolder)
{
    IDocHost* host = GetDocHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    return AskExportDrive(MainWindow(), folder.empty() ? OfferedExportFolder(cfg) : folder,
                          host ? host->GetSystemType() : 0, folder, exportFolder, m_bKeepExportOpen);
}

bool CDBDoc::CheckExportDisk(const std::string& folder, bool exportFolder)
{
    IDocHost* host = GetDocHost();
    return CheckExportDiskFolder(MainWindow(), host ? host->GetUserCfg() : nullptr, folder, exportFolder,
                                 m_exportChosen);
}

// Makes sure the right disk is in place before it is written. The first disk was already chosen
// and its identity taken in RunExport, so it goes straight to the check at the end. For later
// disks the folder changes only once a drive has been accepted.
bool CDBDoc::PrepareExportDisk(std::string& folder, int disk, int diskCount, bool exportFolder)
{
    // Every disk is held to the drive rules of the first; a refused drive
    // asks for the disk again.
    IDocHost* host = GetDocHost();
    const int systemType = host ? host->GetSystemType() : 0;
    std::string drive = folder;
    // The last disk's folder is let go before the next disk is asked for:
    // its drive must be free to be unmounted.
    if (disk > 1)
        m_exportChosen = CFolderIdentity();
    // The disk number does not change inside, so for later disks this runs until a drive is
    // accepted or the user cancels.
    while (disk > 1) {
        if (!CInsertDiskDialog::AskForDisk(
                MainWindow(), FormatString("Insert Disk %d of %d", disk, diskCount), drive, exportFolder))
            return false;
        if (AcceptExportDrive(drive, systemType)) {
            folder = drive;
            // The identity is taken anew because the next disk is another folder to be held to,
            // even when the drive path is the same.
            m_exportChosen = CFolderIdentity::Take(ExportTargetFolder(folder, exportFolder));
            break;
        }
    }
    return CheckExportDisk(folder, exportFolder);
}

// Returns 1 when the disk was written and 0 when the user cancelled, the check failed or the write
// failed. WriteDisk uses the opposite sense, with 0 for success. The folder may come back changed,
// since a later disk can go to another drive.
int CDBDoc::ExportDisk(std::string& folder, int first, int last, int disk, int diskCount, bool exportFolder)
{
    if (!PrepareExportDisk(folder, disk, diskCount, exportFolder))
        return 0;
    int status = 0;
    {
        CBusyScope busy("One Moment Please..\nExporting Data", CDBDoc::MainWindow());
        status = WriteDisk(ExportTargetFolder(folder, exportFolder), first, last, disk, diskCount,
                           &m_exportChosen);
    }
    if (status == 0)
        return 1;
    MdnMessageBox(ExportFailedText(GetDiskRefusal()), MB_OK | MB_ICONWARNING, 4105);
    return 0;
}

// Runs whole exports, one after another while m_bKeepExportOpen is set. A cancel or a failure at
// any step ends the command, and disks already written stay as they are.
void CDBDoc::RunExport()
{
    std::string folder;
    bool exportFolder = false;
    do {
        if (!SelectExportDrive(folder, exportFolder))
            return;
        // Kept apart because ExportDisk may move folder to another drive for later disks. The
        // configuration and the next round use this first choice.
        const std::string chosen = folder;
        // The disk's folder, held to what it is now through the questions
        // before it is written, and let go as the export ends, however it
        // ends: the drive is free again.
        struct CLetGo {
            CFolderIdentity& held;
            ~CLetGo() { held = CFolderIdentity(); }
        } letGo{m_exportChosen};
        m_exportChosen = CFolderIdentity::Take(ExportTargetFolder(folder, exportFolder));
        ShowUpdateReport();
        // Split after the update report, so the disks are worked out from the set as the report
        // left it.
        const std::vector<CExportDisk> disks = SplitExport();
        const int count = static_cast<int>(disks.size());
        // Tested before the first disk is written, so a set that needs too many disks leaves none
        // half done.
        if (count > kMaxExportDisks) {
            MdnMessageBox(IDS_UNABLE_TO_EXPORT, MB_OK | MB_ICONWARNING, 4105);
            return;
        }
        for (int n = 1; n <= count; ++n) {
            const CExportDisk& disk = disks[static_cast<std::size_t>(n - 1)];
            // A disk without members still gets its header file.
            const int first = disk.members.empty() ? 0 : disk.First();
            // With first at 0, a last of -1 gives an empty range. A last of 0 would name the first
            // member instead.
            const int last = disk.members.empty() ? -1 : disk.Last();
            if (!ExportDisk(folder, first, last, n, count, exportFolder))
                return;
        }
        // Remembered only after the last disk was written, so a cancelled or failed export does
        // not change the folder offered next time.
        if (IDocHost* host = GetDocHost(); host && host->GetUserCfg())
            host->GetUserCfg()->m_strExportPath = chosen;
        // Built from folder, not from the first choice, because the message names where the last
        // disk went.
        const std::string target = ExportTargetFolder(folder, exportFolder);
        ShowStatusMessage(count == 1 ? "Exported to " + target
                                     : FormatString("Exported on %d disks, the last to ", count) + target);
        folder = chosen;
    } while (m_bKeepExportOpen);
}
