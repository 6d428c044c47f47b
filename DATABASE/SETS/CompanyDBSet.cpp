/*
 * Reads, checks, edits and saves a company folder: one header file and up to seven member
 * databases, where file indexes 0 to 4 are the routes and their element databases, 5 the airports
 * and 6 the waypoints. A load takes the mode from the header, reads the members, links the routes
 * and checks routes and points against the navigation data. The state at that check is kept in
 * m_checked, so that after a save and read-back earlier results can be used again. Keys of this
 * set carry kindCompany; lookups that it does not answer itself go to the navigation set m_pJep.
 */
#include "DATABASE/SETS/CompanyDBSet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/NavLoadCount.h"
#include "DATABASE/SETS/CompanyMembers.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/SetFiles.h"
#include "platform/core/AppState.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\COMPSET";

// The files of a company folder: the header first, then the members in file order.
constexpr const char* kFileNames[] = {"HDRUSRDB", "CROUTE",   "CRTEREF1", "CRTEREF2",
                                      "CRTEREF3", "CRTEREF4", "AIRPORT",  "WPT"};
// Entry i goes with kMemberTypes[i] and with kFileNames[i + 1], one further on because the header
// comes first there. The three tables must be changed together.
constexpr const char* kMemberClasses[] = {"CCompRouteDB",        "CCompRteReferenceDB", "CCompRteReferenceDB",
                                          "CCompRteReferenceDB", "CCompRteReferenceDB", "CCompanyAirportDB",
                                          "CCompanyWaypointDB"};
constexpr std::uint16_t kMemberTypes[] = {496, 497, 498, 499, 500, 178, 215};
// File numbers of members added to a set after its creation.
constexpr int kAddedRouteNumber = 110;
constexpr int kAddedAirportNumber = 115;
constexpr int kAddedWaypointNumber = 116;
constexpr int kMemberHeaderSize = 16;

bool IsElementType(std::uint16_t type)
{
    return type >= 497 && type <= 500;
}

std::string NumberedName(const char* base, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s.%03d", base, number);
    return text;
}

// The mode a system type in force loads a header mode in; -1 refused.
int LoadModeFor(int headerMode, int systemType)
{
    // A set of an older mode loads under a newer system type (mode 2 under type 4 stays 2), but
    // not the reverse: mode 3 under type 2 gives -1. Header mode 4, the answer for an unreadable
    // header, is refused as well.
    if (headerMode < 0 || headerMode > 3 || systemType < headerMode || systemType > 4)
        return -1;
    return headerMode;
}
}  // namespace

IMPLEMENT_DYNCREATE(CCompanyDBSet, CUserDBSet)

CCompanyDBSet::CCompanyDBSet()
{
    m_strRegion1.clear();
    m_strRegion2.clear();
    if (m_pJep) {
        StampFromNavSet(m_pJep);
        // GetUserDBFileType recognises cycles from 101 up, so a set stamped lower could not be
        // loaded again.
        MDN_ASSERT(kSrc, m_nCycle > 100);
    }
    m_nHeaderLength = kHeaderLength;
    m_nFormatByte = 9;
    MDN_ASSERT(kSrc, GetAppState().GetSystemType() < 5);
}

CCompanyDBSet::~CCompanyDBSet()
{
    DropMembers();
}

int CCompanyDBSet::GetFileIndexOfType(std::uint16_t type) const
{
    for (int i = 0; i < kMemberCount; ++i)
        if (kMemberTypes[i] == type)
            return i;
    return -1;
}

const char* CCompanyDBSet::GetMemberBaseName(int fileIndex)
{
    return fileIndex >= 0 && fileIndex < kMemberCount ? kFileNames[fileIndex + 1] : nullptr;
}

int CCompanyDBSet::GetMemberIndexOfFileName(const std::string& name)
{
    if (!IsSetMemberName(ESetFiles::company, name))
        return -1;
    const std::string base = SetFileBase(name);
    for (int i = 0; i < kMemberCount; ++i)
        if (base == kFileNames[i + 1])
            return i;
    return -1;
}

// The room that the navigation set and the company set share, in bytes. An unknown type gives 0,
// which FmsMemoryUsedPercent and GetRouteBudgetBytes turn into 0 percent and no budget.
int CCompanyDBSet::GetMaxAvailBytes(int systemType)
{
    switch (systemType) {
        case 4:
            return 0x19F3000;
        case 2:
        case 3:
            return 0xCF9800;
        case 0:
        case 1:
            return 0x37E400;
        default:
            MDN_LOG(kSrc, " Getting Max Avail Bytes failed..", 1);
            return 0;
    }
}

double CCompanyDBSet::FmsMemoryUsedPercent(CDatabaseSet* nav, CDatabaseSet* set, int systemType)
{
    const int avail = GetMaxAvailBytes(systemType);
    if (avail <= 0)
        return 0.0;
    // A missing set counts as 0 bytes. With system type 0 there are 3,662,848 bytes, so sets of
    // 1,831,424 bytes together give 50.0.
    return (static_cast<double>(nav ? nav->GetTotalHeaderSize() : 0) +
            static_cast<double>(set ? set->GetTotalHeaderSize() : 0)) /
           static_cast<double>(avail) * 100.0;
}

int CCompanyDBSet::GetRouteBudgetBytes() const
{
    const int navBytes = m_pJep ? m_pJep->GetTotalHeaderSize() : 0;
    // The inner clamp counts a negative navigation size as 0, and the outer one leaves 0 when the
    // navigation set is larger than the room. Type 2 with 10,000,000 navigation bytes leaves
    // 3,604,864.
    return std::max(0, GetMaxAvailBytes(GetAppState().GetSystemType()) - std::max(0, navBytes));
}

void CCompanyDBSet::SetSystemType(int type)
{
    m_nSystemType = type;
    m_nCompanyMode = MemberSystemType(type);
    for (const auto& m : m_members)
        if (m)
            m->SetSystemType(m_nCompanyMode);
    // GetUserDBFileType reads this byte back to tell mode 0 (7) from mode 1 (9), whose cycle
    // ranges are the same.
    m_nFormatByte = m_nCompanyMode == 0 ? 7 : 9;
}

// Header record.

void CCompanyDBSet::Serialize(CArchive& ar)
{
    // The system type picks the layout, so it must be set before a header is read or written: type
    // 3 uses m_nCRC, types 0 to 2 use m_nByteSum, and any other type transfers nothing.
    if (m_nSystemType == 3)
        SerializeHeaderMode3(ar);
    else if (m_nSystemType >= 0 && m_nSystemType <= 2)
        SerializeHeader(ar);
}

void CCompanyDBSet::SerializeHeaderMode3(CArchive& ar)
{
    SerializeHeaderRecord(ar, m_nCRC, &m_strTitle, EHeaderRules::company);
}

void CCompanyDBSet::SerializeHeader(CArchive& ar)
{
    SerializeHeaderRecord(ar, m_nByteSum, &m_strTitle, EHeaderRules::company);
}

// Tells the mode of a header file from its first 12 bytes: the cycle at bytes 4 and 5, the file
// length at 6 to 9 and the format at 11. The stored and the real length must both equal
// kHeaderLength. The cycle then picks the mode, so 702 gives 2 and 1204 gives 3; only cycles 101
// to 500 need the format byte to decide. A file that cannot be read or does not fit gives 4.
int CCompanyDBSet::GetUserDBFileType(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 4;
    unsigned char b[12];
    std::uint64_t length = 0;
    try {
        length = file.GetLength();
        if (file.Read(b, sizeof b) != sizeof b)
            return 4;
    } catch (const CFileException&) {
        return 4;
    }
    // The format byte tells the kind; the disk byte beside it is the
    // number of an export's disk and says nothing about the format.
    const std::uint8_t format = b[11];
    if ((format != 7 && format != 9) || length != kHeaderLength || GetBE32(b + 6) != length)
        return 4;
    const std::uint16_t cycle = GetBE16(b + 4);
    if (cycle >= 101 && cycle <= 500)
        return format == 7 ? 0 : 1;
    if (cycle >= 501 && cycle <= 1000)
        return 2;
    if (cycle >= 1001 && cycle <= 2000)
        return 3;
    MDN_ASSERT(kSrc, false);
    return 4;
}

int CCompanyDBSet::eSaveHeaderFile(const std::string& folder)
{
    m_strHeaderFile = kHeaderFileName;
    CJeppesenDBSet* jep = GetAppNavSet();
    StampFromNavSet(jep ? jep : m_pJep);
    m_strCreator = kCreatorText;
    m_strVersion = kVersionText;
    // Sets m_nContentMask and removes empty members from the set itself, so member indexes and
    // pointers taken before this call may no longer hold.
    SetDbTypes(-1, -1);
    MDN_ASSERT(kSrc, m_nSystemType != 4);
    return WriteHeaderFile(JoinPath(folder, kHeaderFileName));
}

int CCompanyDBSet::eLoadHeaderFile(CStringArray& names)
{
    const std::size_t at = FindSetHeader(ESetFiles::company, names);
    if (at == names.size())
        return statusNoHeader;
    m_strHeaderFile = names[at];
    const std::string path = PathOf(names[at]);
    const int mode = GetUserDBFileType(path);
    // Set before the header is read, since Serialize picks its layout by this type.
    m_nSystemType = mode;
    if (mode == 1 && m_nCompanyMode == 0)
        return statusNewerVersion;
    // No layout to read a record in (the file is no company header).
    if (mode == 4)
        return statusInvalidHeaderFile;
    return ReadHeaderFile(path);
}

// Members.

std::unique_ptr<CBaseDatabase> CCompanyDBSet::NewMember(int fileIndex, int systemType) const
{
    // Makes an empty member with its type, mode and owning set in place before a file is read into
    // it. The caller gets null when the class is unknown and must test for it; InsertMember
    // accepts null.
    auto db = CreateObjectAs<CBaseDatabase>(kMemberClasses[fileIndex]);
    if (!db) {
        MDN_LOG(kSrc, std::string("No database class ") + kMemberClasses[fileIndex], 1);
        return nullptr;
    }
    db->SetDBType(kMemberTypes[fileIndex]);
    db->SetSystemType(systemType);
    db->SetDatabaseSet(const_cast<CCompanyDBSet*>(this));
    return db;
}

void CCompanyDBSet::InsertMember(std::size_t position, std::unique_ptr<CBaseDatabase> db,
                                 const std::string& fileName)
{
    if (!db)
        return;
    db->SetFileName(fileName);
    position = std::min(position, m_members.size());
    m_members.insert(m_members.begin() + static_cast<std::ptrdiff_t>(position), std::move(db));
}

int CCompanyDBSet::eCreateNew(const std::string& folder)
{
    CStringArray names;
    FindFiles(names, folder, "*.*");
    for (const auto& name : names)
        for (const char* file : kFileNames) {
            // A Mac's companion names the file it stands beside.
            if (IsCompanionFileName(name))
                break;
            const std::size_t at = name.find(file);
            if (at != std::string::npos && at > 0)
                return statusConflict;
        }
    m_strHeaderFile = kHeaderFileName;
    m_members.clear();
    const int mode = m_nCompanyMode;
    // The routes and their four element databases are made in every mode; only the route database
    // itself gets the budget. File numbers run from CROUTE.001 to CRTEREF4.005.
    for (int i = 0; i < 5; ++i) {
        auto db = NewMember(i, mode);
        if (db && i == 0)
            CompanyMembers::SetRouteBudget(*db, GetRouteBudgetBytes(), mode);
        InsertMember(m_members.size(), std::move(db), NumberedName(kFileNames[i + 1], i + 1));
    }
    // System type 4 shows the airport and waypoint pages too.
    const int systemType = GetAppState().GetSystemType();
    if (systemType >= 1 && systemType <= 4)
        for (int i = 5; i < kMemberCount; ++i)
            InsertMember(m_members.size(), NewMember(i, mode), NumberedName(kFileNames[i + 1], i + 1));
    return statusOK;
}

// Returns 0 when the set already has the type and 1 otherwise, even if no member could be made, so
// callers look the member up again.
int CCompanyDBSet::AddMissingDatabase(std::uint16_t type)
{
    if (FirstOfType(type))
        return 0;
    const int order = GetFileIndexOfType(type);
    // Keeps the members in file order: the new one goes behind the last member whose file index is
    // not higher. With routes and elements at 0 to 4 and waypoints at 5, airports go in at
    // position 5 and the waypoints move to 6.
    std::size_t position = 0;
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i] && GetFileIndexOfType(m_members[i]->GetDBType()) <= order)
            position = i + 1;
    const int memberType = MemberSystemType(m_nSystemType);
    if (type == typeRoute) {
        for (int i = 0; i < 5; ++i) {
            auto db = NewMember(i, memberType);
            if (db && i == 0)
                CompanyMembers::SetRouteBudget(*db, GetRouteBudgetBytes(), m_nCompanyMode);
            if (!db)
                continue;
            InsertMember(position++, std::move(db), NumberedName(kFileNames[i + 1], kAddedRouteNumber + i));
        }
    } else if (type == typeAirport) {
        InsertMember(position, NewMember(5, memberType), NumberedName(kFileNames[6], kAddedAirportNumber));
    } else if (type == typeWaypoint) {
        InsertMember(position, NewMember(6, memberType), NumberedName(kFileNames[7], kAddedWaypointNumber));
    }
    return 1;
}

void CCompanyDBSet::SetMemberFileName(int index, int number)
{
    if (index < 0 || index >= GetDatabaseCount()) {
        MDN_ASSERT(kSrc, false);
        return;
    }
    CBaseDatabase& db = *m_members[static_cast<std::size_t>(index)];
    const char* base = GetMemberBaseName(GetFileIndexOfType(db.GetDBType()));
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    if (base && m_nSystemType >= 0 && m_nSystemType <= 3)
        db.SetFileName(std::string(base) + "." + text);
    else
        db.SetFileName(text);
}

// Loading.

int CCompanyDBSet::eLoadFromPath(const std::string& named)
{
    CStringArray names;
    m_strFailedFile.clear();
    // The set keeps a whole path: its saves write where it names.
    const std::string path = IsRelativePath(named) ? WholePath(named) : named;
    if (path.empty() && !named.empty())
        return statusInvalidPath;
    m_openedFolder = CFolderIdentity::Take(path);
    const int listed = ListFolder(path, names);
    m_strPath = path;
    if (listed != statusOK)
        return listed;
    // The header is read before RemoveNonUserFilenames, which would drop its name from the list.
    const int header = eLoadHeaderFile(names);
    if (header != statusOK)
        return header;
    RemoveNonUserFilenames(names);
    return eLoadDatabaseFiles(names);
}

void CCompanyDBSet::RemoveNonUserFilenames(CStringArray& names)
{
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return GetMemberIndexOfFileName(n) < 0; }),
                names.end());
}

int CCompanyDBSet::eLoadDatabaseFiles(CStringArray& names)
{
    // Only the valid flag falls: layout, points and route states of the last check stay in
    // m_checked, because CheckBesideCommit compares the members read back with them.
    m_checked.valid = false;
    m_members.clear();
    const int systemType = GetAppState().GetSystemType();
    const int mode = LoadModeFor(m_nSystemType, systemType);
    if (mode < 0) {
        MDN_LOG(kSrc, "Formatting DataBase Failed!! ", 1);
        return statusDatabaseFailed;
    }
    // Mode 0 has no company points: its airport and waypoint files are
    // not loaded.
    const auto loaded = [mode](int index) { return index >= 0 && (mode != 0 || index < 5); };
    // One file a member: two files of one member leave no way to tell
    // which holds the set.
    int fileOf[kMemberCount];
    std::fill(std::begin(fileOf), std::end(fileOf), -1);
    // This pass opens no file, so a conflict is found before anything is read. fileOf keeps the
    // place in names, which lets the message name both files.
    for (std::size_t n = 0; n < names.size(); ++n) {
        const int index = GetMemberIndexOfFileName(names[n]);
        if (!loaded(index))
            continue;
        if (fileOf[index] >= 0) {
            m_strFailedFile = DiskNamePair(names[static_cast<std::size_t>(fileOf[index])], names[n]);
            MDN_LOG(kSrc, "Two files of one member: " + m_strFailedFile, 1);
            return statusConflict;
        }
        fileOf[index] = static_cast<int>(n);
    }
    // Must come before the members are made: the element layout in force is shared by the process
    // and not held per set.
    CompanyMembers::SetRouteElementSystemType(mode);
    const int budgetMode = m_nCompanyMode <= 3 ? m_nCompanyMode : mode;

    // Files are placed by member index, so m_members comes out in file order however the folder
    // was listed.
    std::unique_ptr<CBaseDatabase> places[kMemberCount];
    for (const auto& name : names) {
        const int index = GetMemberIndexOfFileName(name);
        if (!loaded(index))
            continue;
        auto db = NewMember(index, mode);
        const int status = db ? db->LoadFileSerialize(PathOf(name)) : CBaseDatabase::loadFailed;
        if (status != CBaseDatabase::loadOK) {
            m_strFailedFile = DiskName(name);
            // One failed file ends the load with no members at all; m_strFailedFile tells which it
            // was.
            RemoveAll();
            return status == 1                  ? statusCancelled
                   : status == 2 || status == 3 ? statusCannotRead
                                                : statusDatabaseFailed;
        }
        if (index == 0)
            CompanyMembers::SetRouteBudget(*db, GetRouteBudgetBytes(), budgetMode);
        db->SetHeaderSize(kMemberHeaderSize);
        db->SetDatabaseSet(this);
        db->SetDBType(kMemberTypes[index]);
        places[index] = std::move(db);
    }
    // Completion with empty members.
    if (systemType >= 1 && systemType <= 4)
        for (int i = 5; i < kMemberCount; ++i)
            if (!places[i] && (places[i] = NewMember(i, mode)))
                places[i]->SetFileName(NumberedName(kFileNames[i + 1], i + 1));
    // The && chain makes a member only for an empty place, and sets the budget only when that new
    // member is the route database.
    for (int i = 0; i < 5; ++i)
        if (!places[i] && (places[i] = NewMember(i, mode)) && i == 0)
            CompanyMembers::SetRouteBudget(*places[i], GetRouteBudgetBytes(), budgetMode);
    // Places still empty are skipped, so a position in m_members is not a file index;
    // GetFileIndexOfType converts by type.
    for (auto& place : places)
        if (place)
            m_members.push_back(std::move(place));

    if (CBaseDatabase* routes = Member(typeRoute)) {
        // Linking is given the whole set, so it follows the filling of m_members. A failure
        // empties the set.
        if (!CompanyMembers::LinkRoutes(*routes, *this)) {
            RemoveAll();
            return statusDatabaseFailed;
        }
        if (!m_bDeferChecks) {
            CompanyMembers::CheckRoutes(*routes);
            m_nRoutesChecked = routes->GetRecordCount();
        }
    }
    if (m_bDeferChecks)
        return statusOK;
    std::vector<char> airportsInNav, waypointsInNav;
    if (CBaseDatabase* airports = Member(typeAirport))
        CompanyMembers::CheckPointIdents(*airports, &airportsInNav);
    if (CBaseDatabase* waypoints = Member(typeWaypoint))
        CompanyMembers::CheckPointIdents(*waypoints, &waypointsInNav);
    // Comes last, so the record versions taken include whatever changes the checks themselves
    // made.
    RecordChecks(std::move(airportsInNav), std::move(waypointsInNav));
    return statusOK;
}

void CCompanyDBSet::RemoveAll()
{
    m_checked.valid = false;
    CUserDBSet::RemoveAll();
}

void CCompanyDBSet::TouchModificationTime()
{
    // IsAsChecked compares this count, so a touched set no longer passes as checked.
    ++m_nEdits;
    CUserDBSet::TouchModificationTime();
}

// Gathers what the check results depend on: the navigation sets and their load count, the system
// types, the edit count, and the route and point members by address and version. The address shows
// a replaced member, the version a changed one.
CCompanyDBSet::CCheckedState CCompanyDBSet::CurrentCheckedState() const
{
    CCheckedState state;
    const IAppState& app = GetAppState();
    // Route elements of the pilot area are checked against the pilot set
    // open at the time, whose changes the set does not see.
    state.valid = app.GetCurrentPilotSet() == nullptr;
    state.nav = NavSetOf(this);
    state.appNav = app.GetNavDatabaseSet();
    state.navLoads = NavigationLoadCount();
    state.edits = m_nEdits;
    state.systemType = m_nSystemType;
    state.appSystemType = app.GetSystemType();
    const std::uint16_t types[] = {typeRoute, typeAirport, typeWaypoint};
    for (std::size_t i = 0; i < 3; ++i)
        if (const CBaseDatabase* db = Member(types[i])) {
            state.members[i] = db;
            state.versions[i] = db->GetRecordsVersion();
        }
    return state;
}

bool CCompanyDBSet::IsSameCheckSetting(const CCheckedState& now) const
{
    // Edits and members are left out: these are the outside conditions under which an old result
    // still holds for a record that did not change. The load count notices navigation data loaded
    // again at the same address.
    return m_checked.valid && now.valid && now.nav == m_checked.nav && now.appNav == m_checked.appNav &&
           now.navLoads == m_checked.navLoads && now.systemType == m_checked.systemType &&
           now.appSystemType == m_checked.appSystemType;
}

bool CCompanyDBSet::IsAsChecked() const
{
    const CCheckedState now = CurrentCheckedState();
    return IsSameCheckSetting(now) && now.edits == m_checked.edits &&
           std::equal(std::begin(now.members), std::end(now.members), std::begin(m_checked.members)) &&
           std::equal(std::begin(now.versions), std::end(now.versions), std::begin(m_checked.versions));
}

// Can be true after edits too, as long as the outside conditions hold; results for unchanged
// records may then be used again.
bool CCompanyDBSet::MayKeepChecks() const
{
    return IsSameCheckSetting(CurrentCheckedState());
}

// A key names its member by position, so a set whose layout changed has other keys for the same
// records. CheckBesideCommit then checks all routes.
std::vector<std::uint16_t> CCompanyDBSet::MemberLayout() const
{
    std::vector<std::uint16_t> types;
    for (const auto& m : m_members)
        types.push_back(m ? m->GetDBType() : 0);
    return types;
}

// Takes identifier and position of each point for later comparison. One record that does not fit
// (missing, too long, with a NUL, or out of order) makes the whole result unusable, and the
// comparisons built on it then give nothing to reuse. Equal identifiers in a row are accepted. A
// missing database gives a usable list of no points.
CCompanyDBSet::CPointsSeen CCompanyDBSet::SeePoints(const CBaseDatabase* db)
{
    CPointsSeen seen;
    const int count = db ? db->GetRecordCount() : 0;
    seen.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const CBaseDBRec* rec = db->GetRecordPtr(i);
        if (!rec)
            return {};
        // The position as the record gives it (the searches' too).
        CDbLatLon lat, lon;
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        const std::string id = rec->GetID();
        CPointSeen point;
        if (id.size() > sizeof point.ident || id.find('\0') != std::string::npos)
            return {};
        std::memcpy(point.ident, id.data(), id.size());
        lat.GetBytes(point.lat);
        lon.GetBytes(point.lon);
        // The identifiers in byte order (as the searches take them).
        if (!seen.points.empty() &&
            std::memcmp(point.ident, seen.points.back().ident, sizeof point.ident) < 0)
            return {};
        seen.points.push_back(point);
    }
    seen.usable = true;
    return seen;
}

// Compares the lists place by place, not by identifier, because a point that moved to another
// record index also has another key. Before A, B and now A, X, B: place 1 lists B and X, place 2
// lists B again. False means that the lists cannot be compared and changed must not be used.
bool CCompanyDBSet::AddChangedIdents(const CPointsSeen& before, const CPointsSeen& now,
                                     std::vector<std::string>& changed)
{
    if (!before.usable || !now.usable)
        return false;
    const auto add = [&changed](const CPointSeen& point) {
        const auto* id = reinterpret_cast<const char*>(point.ident);
        changed.emplace_back(id, static_cast<std::size_t>(std::find(id, id + sizeof point.ident, '\0') - id));
    };
    const std::size_t count = std::max(before.points.size(), now.points.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CPointSeen* a = i < before.points.size() ? &before.points[i] : nullptr;
        const CPointSeen* b = i < now.points.size() ? &now.points[i] : nullptr;
        if (a && b && *a == *b)
            continue;
        if (a)
            add(*a);
        if (b)
            add(*b);
    }
    return true;
}

// Carries the answers of the last identifier test over to the new list: 1 for found, 3 for tested
// and not found, 0 for not tested yet. With A found and C not found before, the new list A, B, C
// gives 1, 0, 3. An empty result means that nothing is known.
std::vector<char> CCompanyDBSet::KnownInNav(const CPointsSeen& before, const CPointsSeen& now)
{
    std::vector<char> known;
    if (!before.usable || !now.usable || before.inNav.size() != before.points.size())
        return known;
    // Both sorted by identifier: one walk.
    known.reserve(now.points.size());
    std::size_t b = 0;
    for (const CPointSeen& point : now.points) {
        int order = 1;
        // b does not move past a match, so several points of one identifier all take the answer of
        // the first. When the old list runs out, order is left at 1 or below 0 and the point
        // counts as not tested.
        while (b < before.points.size() &&
               (order = std::memcmp(before.points[b].ident, point.ident, sizeof point.ident)) < 0)
            ++b;
        const char found = order == 0 ? before.inNav[b] : 2;
        known.push_back(found == 1 ? 1 : found == 0 ? 3 : 0);
    }
    return known;
}

void CCompanyDBSet::RecordChecks(CPointsSeen airports, CPointsSeen waypoints)
{
    std::vector<std::uint16_t> layout = MemberLayout();
    // This replaces m_checked whole, so the layout, points and route states have to be filled in
    // after it.
    m_checked = CurrentCheckedState();
    m_checked.layout = std::move(layout);
    m_checked.airports = std::move(airports);
    m_checked.waypoints = std::move(waypoints);
    if (CBaseDatabase* routes = Member(typeRoute))
        m_checked.routeStates = CompanyMembers::TakeCheckedRouteStates(*routes);
}

void CCompanyDBSet::RecordChecks(std::vector<char> airportsInNav, std::vector<char> waypointsInNav)
{
    CPointsSeen airports = SeePoints(Member(typeAirport));
    CPointsSeen waypoints = SeePoints(Member(typeWaypoint));
    airports.inNav = std::move(airportsInNav);
    waypoints.inNav = std::move(waypointsInNav);
    RecordChecks(std::move(airports), std::move(waypoints));
}

// The points as the route and point checks after an edited set's
// read-back saw them, and how many routes were checked.
struct CCompanyDBSet::CFoundBeside : CDeferredFound {
    CPointsSeen airports;
    CPointsSeen waypoints;
    int routesChecked = 0;
};

std::unique_ptr<CUserDBSet::CDeferredFound> CCompanyDBSet::CheckBesideCommit(
    const std::vector<std::unique_ptr<CBaseDatabase>>& edited)
{
    // The deferred route check (CompRouteDB.h) on the identifiers of the
    // points that changed; the points' own checks read no other point.
    auto found = std::make_unique<CFoundBeside>();
    std::vector<std::string> changed;
    found->airports = SeePoints(Member(typeAirport));
    found->waypoints = SeePoints(Member(typeWaypoint));
    // Each condition is needed to reuse route results: the same members in the same places and
    // comparable point lists. If one fails, changed may be half filled, but it is then not used.
    const bool known = m_checked.layout == MemberLayout() &&
                       AddChangedIdents(m_checked.airports, found->airports, changed) &&
                       AddChangedIdents(m_checked.waypoints, found->waypoints, changed);
    if (CBaseDatabase* routes = Member(typeRoute)) {
        const auto twin = FindOfType(edited, typeRoute);
        if (known && twin != edited.end()) {
            found->routesChecked = CompanyMembers::CheckRoutesAgainst(*routes, **twin, m_checked.routeStates,
                                                                      std::move(changed));
        } else {
            CompanyMembers::CheckRoutes(*routes);
            found->routesChecked = routes->GetRecordCount();
        }
    }
    // An identifier's test reads only it: those tested at the last
    // check are not asked again.
    found->airports.inNav = KnownInNav(m_checked.airports, found->airports);
    found->waypoints.inNav = KnownInNav(m_checked.waypoints, found->waypoints);
    if (CBaseDatabase* airports = Member(typeAirport))
        CompanyMembers::CheckPointIdents(*airports, &found->airports.inNav);
    if (CBaseDatabase* waypoints = Member(typeWaypoint))
        CompanyMembers::CheckPointIdents(*waypoints, &found->waypoints.inNav);
    // m_checked is read but not changed here; FinishDeferredChecks stores what was found.
    return found;
}

void CCompanyDBSet::FinishDeferredChecks(std::vector<std::unique_ptr<CBaseDatabase>>& edited, bool asChecked,
                                         std::unique_ptr<CDeferredFound> found)
{
    if (!asChecked) {
        if (!found)
            found = CheckBesideCommit(edited);
        auto& checks = static_cast<CFoundBeside&>(*found);
        m_nRoutesChecked = checks.routesChecked;
        RecordChecks(std::move(checks.airports), std::move(checks.waypoints));
        return;
    }
    // The edited member of a type takes the place of the member read when
    // it holds the same records: the files were written from it and its
    // checks stand. The elements stay those read, emptied into the routes
    // as a load leaves them; the edited routes hold their own.
    const auto takeTwin = [&](std::uint16_t type) {
        const auto read = FindOfType(m_members, type);
        const auto twin = FindOfType(edited, type);
        if (read == m_members.end() || twin == edited.end() ||
            (*read)->GetRecordCount() != (*twin)->GetRecordCount())
            return read != m_members.end() ? read->get() : nullptr;
        read->swap(*twin);
        // Null tells the caller that there is nothing to check: the edited member was taken, or
        // the set has no such type. A member returned was kept as read and still needs its check.
        // After the swap, edited holds the member that was read.
        return static_cast<CBaseDatabase*>(nullptr);
    };
    // The routes taken keep the states their check left.
    std::vector<std::uint64_t> routeStates = std::move(m_checked.routeStates);
    m_nRoutesChecked = 0;
    CBaseDatabase* routes = takeTwin(typeRoute);
    if (routes) {
        CompanyMembers::CheckRoutes(*routes);
        m_nRoutesChecked = routes->GetRecordCount();
    }
    // The points taken keep what their identifier checks found.
    std::vector<char> airportsInNav = m_checked.airports.inNav;
    std::vector<char> waypointsInNav = m_checked.waypoints.inNav;
    if (CBaseDatabase* airports = takeTwin(typeAirport))
        CompanyMembers::CheckPointIdents(*airports, &airportsInNav);
    if (CBaseDatabase* waypoints = takeTwin(typeWaypoint))
        CompanyMembers::CheckPointIdents(*waypoints, &waypointsInNav);
    RecordChecks(std::move(airportsInNav), std::move(waypointsInNav));
    // RecordChecks has just rebuilt m_checked, so the states moved out before it are put back when
    // no route check ran.
    if (!routes)
        m_checked.routeStates = std::move(routeStates);
}

// Saving.

void CCompanyDBSet::SetDbTypes(int first, int last)
{
    // Rebuilds the content mask from the members in first to last and removes those with nothing
    // to save. Negative bounds mean the whole set; members outside the range stay and are not
    // counted in the mask.
    m_nContentMask = 0;
    first = std::max(first, 0);
    const auto count = [this] { return static_cast<int>(m_members.size()); };
    if (last < 0 || last >= count())
        last = count() - 1;
    const auto drop = [&](int index) {
        m_members.erase(m_members.begin() + index);
        --last;
    };
    int i = first;
    while (i <= last && i < count()) {
        CBaseDatabase& db = *m_members[static_cast<std::size_t>(i)];
        const std::uint16_t type = db.GetDBType();
        const bool hasRecords = db.GetRecordCount() > 0;
        if (type == typeRoute) {
            if (hasRecords) {
                m_nContentMask |= maskRoutes;
                // Each element database in the range sets its own bit, shifted by its distance
                // from typeRouteRef1, whether or not it holds records.
                for (int j = first; j <= last; ++j) {
                    const std::uint16_t t = m_members[static_cast<std::size_t>(j)]->GetDBType();
                    if (IsElementType(t))
                        m_nContentMask |= maskRouteRef1 << (t - typeRouteRef1);
                }
                ++i;
            } else {
                drop(i);
                // The element databases go with the empty route database. Dropping one before i
                // shifts the rest down, hence the step back; j stays, as the next member has moved
                // into its place. In a full set the routes and elements go from position 0, and i
                // then points at the airports.
                for (int j = first; j <= last;) {
                    if (IsElementType(m_members[static_cast<std::size_t>(j)]->GetDBType())) {
                        drop(j);
                        if (j < i)
                            --i;
                    } else {
                        ++j;
                    }
                }
            }
        } else if (type == typeAirport || type == typeWaypoint) {
            if (hasRecords) {
                m_nContentMask |= type == typeAirport ? maskAirports : maskWaypoints;
                ++i;
            } else {
                drop(i);
            }
        } else if (IsElementType(type)) {
            // Kept even without records, because a load empties the elements into the routes and
            // the save distributes them again.
            ++i;
        } else {
            drop(i);
        }
    }
}

int CCompanyDBSet::eSaveDatabaseFiles(const std::string& folder)
{
    // The elements live in the routes after a load, so they must be distributed into the element
    // databases before the files are written.
    if (CBaseDatabase* routes = Member(typeRoute))
        if (!CompanyMembers::DistributeRoutes(*routes, *this))
            return 1;
    // Empty members are written too, and the file number is the member's position plus 1. A
    // failure stops at once and leaves the files already written.
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        SetMemberFileName(i, i + 1);
        if (SaveMemberFile(*m_members[static_cast<std::size_t>(i)], folder, i + 1) != 0)
            return 1;
    }
    return 0;
}

// Unlike the save of the whole set, this one leaves out empty members and numbers the rest without
// gaps: record counts 3, 0 and 5 give files 1 and 2.
int CCompanyDBSet::eSaveDatabaseFiles(const std::string& folder, int first, int last)
{
    if (CBaseDatabase* routes = Member(typeRoute))
        if (!CompanyMembers::DistributeRoutes(*routes, *this))
            return 1;
    int number = 1;
    for (int i = std::max(first, 0); i <= last && i < GetDatabaseCount(); ++i) {
        CBaseDatabase& db = *m_members[static_cast<std::size_t>(i)];
        if (db.GetRecordCount() == 0)
            continue;
        SetMemberFileName(i, number);
        if (SaveMemberFile(db, folder, number) != 0)
            return 1;
        ++number;
    }
    return 0;
}

bool CCompanyDBSet::IsRecordCountKeptByLoad(std::uint16_t type) const
{
    // A load moves the elements into the routes, so the record count of an element database does
    // not tell what its file held.
    return !IsElementType(type);
}

// Comparisons with the application's navigation set.

bool CCompanyDBSet::IsSameNavRegion() const
{
    const CJeppesenDBSet* jep = GetAppNavSet();
    return jep && m_strRegion1 == jep->GetRegionName1() && m_strRegion2 == jep->GetRegionName2();
}

bool CCompanyDBSet::IsSameNavCycle() const
{
    const CJeppesenDBSet* jep = GetAppNavSet();
    return jep && m_nCycle == jep->GetCycle();
}

int CCompanyDBSet::CompareNavDBDate() const
{
    const CJeppesenDBSet* jep = GetAppNavSet();
    if (!jep)
        return 0;
    const CTime loaded = jep->GetExpirationDate();
    // 1 when this set expires later than the navigation data, -1 when earlier. 0 also stands for
    // no navigation set, so it does not prove equal dates.
    return m_timeExpiration > loaded ? 1 : m_timeExpiration < loaded ? -1 : 0;
}

void CCompanyDBSet::GetJepUpdateList(CJepUpdateList& list)
{
    if (CBaseDatabase* routes = Member(typeRoute))
        CompanyMembers::AddRouteReportLines(*routes, list);
    if (CBaseDatabase* waypoints = Member(typeWaypoint))
        CompanyMembers::AddPointReportLines(*waypoints, list);
    if (CBaseDatabase* airports = Member(typeAirport))
        CompanyMembers::AddPointReportLines(*airports, list);
}

// Key routing and lookups.

bool CCompanyDBSet::GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const
{
    // A null key also stays with this set; a key of any other kind is asked of m_pJep, and without
    // it the answer is false.
    if (key.IsNull(0) || key.m_nKind == CVkrDatabaseKey::kindCompany)
        return CDatabaseSet::GetRecordCopyByKey(key, out);
    return m_pJep && m_pJep->GetRecordCopyByKey(key, out);
}

CBaseDBRec* CCompanyDBSet::GetRecord(const CVkrDatabaseKey& key) const
{
    return GetRecordRouted(key, CVkrDatabaseKey::kindCompany);
}

CVkrDatabaseKey CCompanyDBSet::MakeKey(std::uint16_t type, int recordIndex, int subIndex) const
{
    // The company airports (178, 0xB2) and waypoints (215, 0xD7) fall in these ranges and go to
    // CDatabaseSet directly, past the CUserDBSet version.
    if ((type >= 0xB0 && type <= 0xBF) || (type >= 0xD0 && type <= 0xDF))
        return CDatabaseSet::MakeKey(type, recordIndex, subIndex);
    return CUserDBSet::MakeKey(type, recordIndex, subIndex);
}

void CCompanyDBSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                     CKeyList& keys) const
{
    ListOwnMatchingKeys(id, mask, texts, keys, CVkrDatabaseKey::kindCompany);
}

CVkrDatabaseKey CCompanyDBSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                       std::uint32_t mask, std::uint16_t type) const
{
    return FindOwnKey(id, lat, lon, mask, type, CVkrDatabaseKey::kindCompany);
}

void CCompanyDBSet::FindKeysTogether(IKeyAsks& asks) const
{
    if (!m_pJep)
        return;
    // The asks of the navigation set's types, as FindOwnKey gives them.
    class CNavAsks final : public IKeyAsks {
    public:
        CNavAsks(IKeyAsks& asks, std::vector<std::uint16_t> own) : m_asks(asks), m_own(std::move(own)) {}
        std::size_t Count() const override { return m_asks.Count(); }
        std::uint16_t Type(std::size_t ask) const override
        {
            const std::uint16_t type = m_asks.Type(ask);
            // A type that this set holds itself is shown as 0, so the navigation set does not get
            // it as one of its own types.
            return std::find(m_own.begin(), m_own.end(), type) != m_own.end() ? 0 : type;
        }
        std::uint32_t IdentKey(std::size_t ask) const override { return m_asks.IdentKey(ask); }
        void Position(std::size_t ask, CDbLatLon& lat, CDbLatLon& lon) const override
        {
            m_asks.Position(ask, lat, lon);
        }
        void Found(std::size_t ask, const CVkrDatabaseKey& key) override
        {
            CVkrDatabaseKey found = key;
            // The kind decides which set a key is asked of, so a key found there must say
            // navigation before it reaches the asker.
            found.m_nKind = CVkrDatabaseKey::kindNavigation;
            m_asks.Found(ask, found);
        }

    private:
        IKeyAsks& m_asks;
        std::vector<std::uint16_t> m_own;
    };
    // Built from the members present, so a type the set lacks is still passed on to the navigation
    // set.
    std::vector<std::uint16_t> own;
    for (int i = 0; i < GetDatabaseCount(); ++i)
        own.push_back(m_members[static_cast<std::size_t>(i)]->GetDBType());
    CNavAsks nav(asks, std::move(own));
    m_pJep->FindKeysTogether(nav);
}

void CCompanyDBSet::ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                               CDoubleArray& distances, CKeyList& keys) const
{
    ListOwnNearby(lat, lon, mask, distances, keys, CVkrDatabaseKey::kindCompany);
}

bool CCompanyDBSet::IsIdentifierFree(const std::string& id) const
{
    // An identifier is free only when neither the navigation set nor the company's own points use
    // it. Without a navigation set only the own points count.
    CStringArray texts;
    CKeyList keys;
    if (m_pJep)
        m_pJep->ListMatchingKeys(id, 0x81F, texts, keys);
    if (keys.GetSize() > 0)
        return false;
    // The own members only: maskCompanyWaypoints | maskCompanyAirports.
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (IsTypeInMask(m_members[static_cast<std::size_t>(i)]->GetDBType(), 0x6000000))
            ListMatchingKeysInDatabase(id, CVkrDatabaseKey(i, -1, -1, -1, -1, CVkrDatabaseKey::kindCompany),
                                       texts, keys);
    return keys.GetSize() == 0;
}

// Services of the document and pages.

void CCompanyDBSet::CreateRouteRecord(std::unique_ptr<CBaseDBRec>& out)
{
    out.reset();
    // Adds the database on first use. AddMissingDatabase returns 0 only when the type is already
    // there, which contradicts the missing member, hence the message. out stays null on that path
    // and when no database could be made.
    if (!Member(typeRoute) && AddMissingDatabase(typeRoute) == 0) {
        MdnMessageBox("Error, Duplicate Database Error Attempted", MB_OK);
        return;
    }
    if (CBaseDatabase* routes = Member(typeRoute))
        out = CompanyMembers::NewRouteRecord(*routes);
}

void CCompanyDBSet::CreateWaypointRecord(std::unique_ptr<CBaseDBRec>& out)
{
    out.reset();
    if (!Member(typeWaypoint) && AddMissingDatabase(typeWaypoint) == 0) {
        MdnMessageBox("Error, Duplicate Database Error Attempted", MB_OK);
        return;
    }
    if (CBaseDatabase* waypoints = Member(typeWaypoint))
        out = CompanyMembers::NewWaypointRecord(*waypoints);
}

void CCompanyDBSet::CreateAirportRecord(std::unique_ptr<CAirportRec>& out)
{
    out.reset();
    // Adding the airport database puts it before the waypoints, so their member position moves up
    // by one.
    if (!Member(typeAirport) && AddMissingDatabase(typeAirport) == 0) {
        MdnMessageBox("Error, Duplicate Database Error Attempted", MB_OK);
        return;
    }
    if (auto* airports = dynamic_cast<CAirportDB*>(Member(typeAirport)))
        airports->CreateRecord(out);
}

int CCompanyDBSet::GetFreeRouteElements() const
{
    const CBaseDatabase* routes = Member(typeRoute);
    return routes ? CompanyMembers::GetFreeRouteElements(*routes) : 0;
}

int CCompanyDBSet::GetRouteMemorySize() const
{
    const CBaseDatabase* routes = Member(typeRoute);
    return routes ? CompanyMembers::GetRouteBudget(*routes) : 0;
}

int CCompanyDBSet::GetStoredSetSize() const
{
    // The size comes from the navigation set, but only for a set that has a route database.
    return Member(typeRoute) && m_pJep ? m_pJep->GetCompanyFolderSize() : 0;
}

int CCompanyDBSet::RelinkRoutesToAirport(const std::string& id, int recordIndex)
{
    CBaseDatabase* routes = Member(typeRoute);
    return routes ? CompanyMembers::RefreshAirportElements(*routes, id, recordIndex) : -1;
}

bool CCompanyDBSet::FindRoutesUsingPoint(int, const CBaseDBRec& record, CStringArray* names) const
{
    const CBaseDatabase* routes = Member(typeRoute);
    if (!routes)
        return false;
    // Takes the names when the caller passes no list and wants only the yes or no.
    CStringArray found;
    return CompanyMembers::FindRoutesUsingIdent(*routes, record.GetID(), names ? *names : found);
}
