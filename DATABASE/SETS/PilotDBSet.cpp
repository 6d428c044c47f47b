/*
 * Keeps a pilot's own navigation data as one ordered list of member databases and creates, loads,
 * links, saves and exports that list as numbered files beside a header. A table of types, base
 * names and classes drives nearly all of it; m_nSystemType, the set's mode from 0 to 3, chooses
 * which rows of the table apply. A load reads the header, matches the files to members, fills the
 * gaps with empty members and only then links records across members. A save runs the reverse,
 * storing references and route elements back into their members before files are written. Record
 * edits and key lookups find their member by type or by its index in the list, so steps that
 * insert or drop members change what an index means.
 */
#include "DATABASE/SETS/PilotDBSet.h"

#include <algorithm>
#include <cstdio>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "DATABASE/POINTS/PilotAirportDB.h"
#include "DATABASE/POINTS/PilotAlgnRefDB.h"
#include "DATABASE/POINTS/PilotAlignmentDB.h"
#include "DATABASE/POINTS/PilotAptRefDB.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/SETS/CompanyMembers.h"
#include "DATABASE/SETS/PilotMembers.h"
#include "foundation/ErrLog.h"
#include "foundation/SetFiles.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTSET";

// The members, in the order of the mode-2/3 file table (file number = row + 1).
struct SMemberRow {
    // Base name of the member's file, without the number. Loading compares it for equality, so
    // "WPT" does not claim a file whose base is "WPTREF".
    const char* name;
    std::uint16_t type;
    // Looked up by name at run time through CreateObjectAs, so a misspelt or unregistered class
    // shows only when a member is made, not at build time.
    const char* className;
    int createExtension;  // file number of a member added after creation
};
// The row position carries meaning: AIRPORT is row 4 and therefore file number 5 in modes 2 and 3.
// Moving or adding a row means changing kRowCount and the index lists below with it, as they refer
// to rows by number. Each data row is directly followed by the row of its reference partner.
constexpr SMemberRow kRows[] = {
    {"WPT", 241, "CPilotWaypointDB", 108},     {"WPTREF", 501, "CPilotWptRefDB", 109},
    {"ALNMNT", 242, "CPilotAlignmentDB", 106}, {"ALNREF", 502, "CPilotAlgnRefDB", 107},
    {"AIRPORT", 226, "CPilotAirportDB", 112},  {"APTREF", 503, "CPilotAptRefDB", 113},
    {"RWY", 239, "CPilotRunwayDB", 116},       {"RWYREF", 248, "CPilotRunwayRefDB", 117},
    {"ROUTE", 244, "CPilotRouteDB", 110},      {"RTEREF", 253, "CPilotRteReferenceDB", 111},
    {"APPR", 238, "CPilotApproachDB", 114},    {"APPRREF", 245, "CPilotApproachRefDB", 115},
    {"SID", 234, "CPilotSidDB", 118},          {"SIDREF", 246, "CPilotSidRefDB", 119},
    {"STAR", 235, "CPilotStarDB", 120},        {"STARREF", 247, "CPilotStarRefDB", 121},
};
constexpr int kRowCount = 16;
// Rows of the mode-0/1 file table (no point reference databases).
constexpr int kRows01[] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Positions in kRows01 are the member indices of modes 0 and 1, less one. AIRPORT is row 4 of
// kRows but stands third here, so its index is 3, not 5.
constexpr int kRowCount01 = 13;
// Members of an empty set, in their order.
constexpr int kEmptyRows23[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7, 12, 13, 14, 15};
// Just the points and routes: WPT, ALNMNT, AIRPORT, ROUTE and RTEREF. Runways and procedures join
// an empty set of these modes when CreateDatabase is first asked for them.
constexpr int kEmptyRows01[] = {0, 2, 4, 8, 9};
// The FMS file order (the route reference database follows the routes).
constexpr std::uint16_t kOrder01[] = {241, 242, 226, 239, 248, 244, 238, 245, 234, 246, 235, 247, 0xFFFF};
// The lists end at 0xFFFF, which WriteFilesInOrder tests for instead of taking a length. Type 253
// is left out on purpose: it is written as part of the step for 244, and naming it here too would
// write it twice.
constexpr std::uint16_t kOrder23[] = {241, 501, 242, 502, 226, 503, 239, 248,
                                      244, 238, 245, 234, 246, 235, 247, 0xFFFF};

// Returns the row in kRows, or -1 for a type outside the table. Callers have to test for -1 before
// they index kRows.
int RowOfType(std::uint16_t type)
{
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].type == type)
            return i;
    return -1;
}

// Separates reference members from members that hold data of their own. DropEmptyMembers relies on
// it to leave a reference in place until its data member goes.
bool IsRefType(std::uint16_t type)
{
    return type == 501 || type == 502 || type == 503 || type == 248 || type == 253 || type == 245 ||
           type == 246 || type == 247;
}

// Pads to at least three digits: base "WPT" and number 1 give "WPT.001", and 112 gives ".112". The
// buffer holds the dot, the longest int and the terminator.
std::string Numbered(const std::string& base, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, ".%03d", number);
    return base + text;
}

// A set loads under its own system type or a later one, up to 4. A mode 2 set thus loads under 2,
// 3 and 4 but is refused under 1.
bool LoadsUnder(int mode, int systemType)
{
    return mode >= 0 && mode <= 3 && systemType >= mode && systemType <= 4 && (mode != 3 || systemType >= 3);
}
}  // namespace

IMPLEMENT_DYNCREATE(CPilotDBSet, CUserDBSet)

CPilotDBSet::CPilotDBSet()
{
    m_nHeaderLength = kHeaderLength;
    m_nFormatByte = 2;
    m_nCycle = 0;
    m_strRegion1.clear();
    m_strRegion2.clear();
    // The document links the navigation set before every create or load.
    m_pJep = nullptr;
}

CPilotDBSet::~CPilotDBSet()
{
    // Members keep a pointer back to this set, given by NewMember, so they are dropped while the
    // set still exists.
    DropMembers();
}

void CPilotDBSet::Serialize(CArchive& ar)
{
    // The check value handed to the header depends on the mode: the CRC in mode 3, the byte sum in
    // the others.
    SerializeHeaderRecord(ar, m_nSystemType == 3 ? m_nCRC : m_nByteSum, nullptr, EHeaderRules::pilot);
}

// Tables.

int CPilotDBSet::FileNumberOfType(std::uint16_t type) const
{
    // Uses the full table whatever the mode, so the result also serves as a sort rank.
    // CreateDatabase compares these ranks to find the place of a new member. Unknown types give
    // -1.
    const int row = RowOfType(type);
    return row < 0 ? -1 : row + 1;
}

std::uint32_t CPilotDBSet::ContentBitOfType(std::uint16_t type)
{
    // Only types that hold data of their own have a bit. Zero for references and unknown types is
    // part of the contract: DropEmptyMembers branches on it to decide whether a member's record
    // count matters.
    switch (type) {
        case 241:
            return 0x01;
        case 242:
            return 0x02;
        case 226:
            return 0x04;
        case 239:
            return 0x08;
        case 244:
            return 0x10;
        case 238:
            return 0x20;
        case 234:
            return 0x40;
        case 235:
            return 0x80;
        default:
            return 0;
    }
}

std::uint16_t CPilotDBSet::RefTypeOf(std::uint16_t type)
{
    // Pairs each data type with the member that holds its references. Zero means there is no
    // partner, which is also the answer for a reference type itself; CreateDatabase refuses to
    // create on its own a type that gets zero here.
    switch (type) {
        case 241:
            return 501;
        case 242:
            return 502;
        case 226:
            return 503;
        case 239:
            return 248;
        case 244:
            return 253;
        case 238:
            return 245;
        case 234:
            return 246;
        case 235:
            return 247;
        default:
            return 0;
    }
}

int CPilotDBSet::MemberIndexOfFileName(const std::string& name) const
{
    // Returns a 1-based index, or the "no member" value of the table in use, which callers must
    // compare against the same table. With base "AIRPORT" the answer is 5 in modes 2 and 3 and 3
    // in modes 0 and 1. A mode outside 0 to 3 matches nothing.
    const bool full = m_nSystemType == 2 || m_nSystemType == 3;
    const int none = full ? kNoMember23 : kNoMember01;
    // Only the set's files are members: a file kept beside the set under a
    // member's base name (WPT.TXT, ROUTE.BAK) is not.
    if (!IsSetMemberName(ESetFiles::pilot, name) || m_nSystemType < 0 || m_nSystemType > 3)
        return none;
    const std::string base = SetFileBase(name);
    const int count = full ? kRowCount : kRowCount01;
    for (int i = 0; i < count; ++i)
        if (base == kRows[full ? i : kRows01[i]].name)
            return i + 1;
    return none;
}

void CPilotDBSet::SetMemberFileName(int index, int number)
{
    if (index < 0 || index >= GetDatabaseCount()) {
        MDN_ASSERT(kSrc, false);
        return;
    }
    CBaseDatabase& db = *m_members[static_cast<std::size_t>(index)];
    const std::uint16_t type = db.GetDBType();
    std::string base;
    // The base stays empty when the type has no row or when a point reference meets mode 0 or 1.
    // The name would then be the bare number, such as ".002", which is why PrepareMembers removes
    // point references in those modes before a save.
    const int row = RowOfType(type);
    if (row >= 0 && m_nSystemType >= 0 && m_nSystemType <= 3 &&
        (m_nSystemType >= 2 || (type != 501 && type != 502 && type != 503)))
        base = kRows[row].name;
    db.SetFileName(Numbered(base, number));
}

// Members.

std::unique_ptr<CBaseDatabase> CPilotDBSet::NewMember(int row, int systemType)
{
    // Returns a member that the caller owns and that is not yet in m_members; InsertMember or
    // LoadFileList places it. The row must be valid, since it is used as an index without a check.
    auto db = CreateObjectAs<CBaseDatabase>(kRows[row].className);
    if (!db) {
        // Kept as an empty member of its type so that the set's order holds;
        // a file of it cannot be read (the load fails).
        MDN_LOG(kSrc, std::string("No database class ") + kRows[row].className, 1);
        db = CreateObjectAs<CBaseDatabase>("CBaseDatabase");
        if (!db)
            db = std::make_unique<CBaseDatabase>();
    }
    db->SetDBType(kRows[row].type);
    db->SetSystemType(systemType);
    db->SetDatabaseSet(this);
    // Reference members start from an initialised empty state. The route reference is excepted
    // here; its elements are handled with the routes, through CompanyMembers.
    if (IsRefType(kRows[row].type) && kRows[row].type != typeRouteRef)
        PilotMembers::InitEmptyRef(*db);
    return db;
}

void CPilotDBSet::InsertMember(std::size_t position, std::unique_ptr<CBaseDatabase> db,
                               const std::string& fileName)
{
    db->SetFileName(fileName);
    // A position past the end appends. Members at or after the position move up by one, so an
    // index taken earlier, such as m_nPart[0] of a key, may now name a neighbour. Pointers to the
    // databases stay valid because only the owning pointers move.
    position = std::min(position, m_members.size());
    m_members.insert(m_members.begin() + static_cast<std::ptrdiff_t>(position), std::move(db));
}

int CPilotDBSet::CreateEmptySet(const std::string& folder, int mode)
{
    // A set that has not been linked yet falls back to the application's navigation set, and its
    // stamp is taken before any member is created. Without either, the stamp is left as it was.
    if (!m_pJep)
        m_pJep = GetAppNavSet();
    if (m_pJep) {
        StampFromNavSet(m_pJep);
        MDN_ASSERT(kSrc, m_nCycle > 100);
    }
    // The mode already stored in the set selects the member list, while the mode argument is what
    // CreateEmptySetOf stores afterwards. A stored mode outside 0 to 3 creates nothing, and the
    // return value is still 0.
    switch (m_nSystemType) {
        case 3:
            CreateEmptySetMode3(folder, mode);
            break;
        case 2:
            CreateEmptySetMode2(folder, mode);
            break;
        case 0:
        case 1:
            CreateEmptySetMode01(folder, mode);
            break;
        default:
            break;
    }
    return 0;
}

int CPilotDBSet::CreateEmptySetOf(const std::string& folder, int mode, const int* rows, int count,
                                  int systemType)
{
    m_nSystemType = mode;
    if (!folder.empty()) {
        CStringArray names;
        FindFiles(names, folder, "*.*");
    }
    m_strHeaderFile = kHeaderFileName;
    // Destroys whatever the set held. NewMember passes this set to the new databases, so the list
    // starts clean before the first of them is added.
    m_members.clear();
    for (int i = 0; i < count; ++i) {
        const int row = rows[i];
        // Numbers follow the position in the list, not the row. In modes 2 and 3 RWY is row 6 but
        // eleventh in kEmptyRows23, so an empty set names it "RWY.011".
        InsertMember(m_members.size(), NewMember(row, systemType), Numbered(kRows[row].name, i + 1));
    }
    return 0;
}

int CPilotDBSet::CreateEmptySetMode3(const std::string& folder, int mode)
{
    return CreateEmptySetOf(folder, mode, kEmptyRows23, kRowCount, 3);
}

int CPilotDBSet::CreateEmptySetMode2(const std::string& folder, int mode)
{
    return CreateEmptySetOf(folder, mode, kEmptyRows23, kRowCount, 2);
}

int CPilotDBSet::CreateEmptySetMode01(const std::string& folder, int mode)
{
    MDN_ASSERT(kSrc, mode == 0 || mode == 1);
    // The 5 is the length of kEmptyRows01 and has to change with that array.
    return CreateEmptySetOf(folder, mode, kEmptyRows01, 5, mode == 1 ? 1 : 0);
}

int CPilotDBSet::CreateDatabase(std::uint16_t type)
{
    // Returns 0 only when the member is already there. Every other path returns 1, including the
    // one for a type that cannot be created, so a caller has to look the member up afterwards to
    // know that it exists.
    if (Member(type))
        return 0;
    const int number = FileNumberOfType(type);
    std::size_t position = 0;
    // Finds the place after the last member whose file number is not higher. In an empty mode 0
    // set the numbers are 1, 3, 5, 9 and 10; a runway has 7, so it goes to position 3, between
    // AIRPORT and ROUTE, as "RWY.116".
    for (std::size_t j = 0; j < m_members.size(); ++j)
        if (FileNumberOfType(m_members[j]->GetDBType()) <= number)
            position = j + 1;
    const int row = RowOfType(type);
    const std::uint16_t refType = RefTypeOf(type);
    if (row < 0 || refType == 0)
        return 1;
    const int systemType = MemberSystemType(m_nSystemType);
    InsertMember(position, NewMember(row, systemType), Numbered(kRows[row].name, kRows[row].createExtension));
    // Routes always have their elements; the others their references in modes 2 and 3.
    if (type == typeRoute || m_nSystemType == 2 || m_nSystemType == 3) {
        const int refRow = RowOfType(refType);
        // The partner goes directly behind its data member, the same neighbourhood as in kRows.
        // The position is still right because the data member was inserted at it a moment ago.
        InsertMember(position + 1, NewMember(refRow, systemType),
                     Numbered(kRows[refRow].name, kRows[refRow].createExtension));
    }
    return 1;
}

// Loading.

int CPilotDBSet::eLoadFromPath(const std::string& path)
{
    CStringArray names;
    // Cleared at the start so that a name left by an earlier failed load is not reported for this
    // one.
    m_strFailedFile.clear();
    m_openedFolder = CFolderIdentity::Take(path);
    ListFolder(path, names);
    m_strPath = path;
    // The header has to come first: a set without a readable one is given up before its member
    // files are looked at, and its status goes back to the caller unchanged.
    const int header = eLoadHeaderFile(names);
    if (header != statusOK)
        return header;
    return eLoadDatabaseFiles(names);
}

int CPilotDBSet::eLoadHeaderFile(CStringArray& names)
{
    const std::size_t at = FindSetHeader(ESetFiles::pilot, names);
    if (at == names.size())
        return statusNoHeader;
    // The name as found on disk is kept, so that eSaveHeaderFile writes back under it and falls
    // back to the standard name only when none is known.
    m_strHeaderFile = names[at];
    return ReadHeaderFile(PathOf(names[at]));
}

int CPilotDBSet::eLoadDatabaseFiles(CStringArray& names)
{
    const int systemType = GetAppState().GetSystemType();
    // Tested before any member file is opened. It also rejects modes outside 0 to 3, which is why
    // the default case below meets only modes 0 and 1.
    if (!LoadsUnder(m_nSystemType, systemType)) {
        MDN_LOG(kSrc, "Pilot set of a later format than the system type", 1);
        return statusDatabaseFailed;
    }
    switch (m_nSystemType) {
        case 3:
            return LoadFileListMode3(names, 3);
        case 2:
            return LoadFileListMode2(names, 2);
        default:
            return LoadFileListMode01(names, m_nSystemType);
    }
}

int CPilotDBSet::LoadFileListMode3(CStringArray& names, int mode)
{
    return LoadFileList(names, mode, true);
}

int CPilotDBSet::LoadFileListMode2(CStringArray& names, int mode)
{
    const int status = LoadFileList(names, mode, true);
    const int systemType = GetAppState().GetSystemType();
    // Approaches of a mode 2 set are converted when the application runs as system type 3 or 4.
    // This happens only after LoadFileList has succeeded, because the conversion also gets the set
    // and so works on linked members.
    if (status == statusOK && (systemType == 3 || systemType == 4))
        if (CBaseDatabase* approaches = Member(typeApproach))
            PilotMembers::ConvertApproaches(*approaches, *this, true);
    return status;
}

int CPilotDBSet::LoadFileListMode01(CStringArray& names, int mode)
{
    const int status = LoadFileList(names, mode, false);
    const int systemType = GetAppState().GetSystemType();
    // Same step as for mode 2, but the last argument is false, as these modes load without the
    // point reference members.
    if (status == statusOK && (systemType == 3 || systemType == 4))
        if (CBaseDatabase* approaches = Member(typeApproach))
            PilotMembers::ConvertApproaches(*approaches, *this, false);
    return status;
}

int CPilotDBSet::LoadFileList(CStringArray& names, int mode, bool fullTable)
{
    // The old members go first, and the new ones are gathered in a local list until every file has
    // been read. A failed file therefore leaves the set empty, not half filled.
    m_members.clear();
    const int count = fullTable ? kRowCount : kRowCount01;
    const int none = fullTable ? kNoMember23 : kNoMember01;
    // Turns a 1-based member index into a row of kRows. In modes 0 and 1 index 3 leads through
    // kRows01[2] to row 4, the airports.
    const auto rowOf = [fullTable](int index) { return fullTable ? index - 1 : kRows01[index - 1]; };

    // One file a member: with two, which one holds the set is a guess.
    std::vector<int> fileOf(static_cast<std::size_t>(count), -1);
    // First pass: only names are matched, with nothing opened yet. A conflict is thus found before
    // any file is read. Names that belong to no member are passed over.
    for (std::size_t n = 0; n < names.size(); ++n) {
        const int index = MemberIndexOfFileName(names[n]);
        if (index < 1 || index >= none)
            continue;
        // A reference into fileOf, so the assignment at the end of the loop records this file as
        // the member's. It holds -1 until a first file has claimed the place.
        int& seen = fileOf[static_cast<std::size_t>(index - 1)];
        if (seen >= 0) {
            m_strFailedFile = DiskNamePair(names[static_cast<std::size_t>(seen)], names[n]);
            MDN_LOG(kSrc, "Two files of one member: " + m_strFailedFile, 1);
            return statusConflict;
        }
        seen = static_cast<int>(n);
    }

    std::vector<std::unique_ptr<CBaseDatabase>> places(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int file = fileOf[static_cast<std::size_t>(i)];
        if (file < 0)
            continue;
        const std::string& name = names[static_cast<std::size_t>(file)];
        const int row = rowOf(i + 1);
        // NewMember would quietly supply a plain CBaseDatabase for a missing class. That will do
        // for a member without a file, but it cannot read one, so the class is tested here before
        // the load.
        if (!CreateObjectAs<CBaseDatabase>(kRows[row].className)) {
            MDN_LOG(kSrc, "No database class to read " + name, 1);
            return statusDatabaseFailed;
        }
        auto db = NewMember(row, mode);
        if (db->LoadFileSerialize(PathOf(name)) != CBaseDatabase::loadOK) {
            MDN_LOG(kSrc, "Pilot member file failed: " + name, 1);
            m_strFailedFile = DiskName(name);
            return statusDatabaseFailed;
        }
        // Set again after the load, so that the type follows the table row and the back pointer
        // names this set whatever reading the file did to them.
        db->SetDBType(kRows[row].type);
        db->SetDatabaseSet(this);
        places[static_cast<std::size_t>(i)] = std::move(db);
    }
    // Every place is filled, with or without a file, so a loaded set has 16 members in modes 2 and
    // 3 and 13 in modes 0 and 1, each at its table position. The empty file name marks a member
    // that did not come from disk.
    for (int i = 0; i < count; ++i) {
        auto& place = places[static_cast<std::size_t>(i)];
        if (!place) {
            place = NewMember(rowOf(i + 1), mode);
            place->SetFileName({});
        }
        m_members.push_back(std::move(place));
    }
    // Linking needs the complete list, since members look each other up through the set. When it
    // fails, all members are removed so that no half-linked set stays behind.
    if (!LinkMembers(fullTable)) {
        RemoveAll();
        return statusDatabaseFailed;
    }
    return statusOK;
}

bool CPilotDBSet::LinkMembers(bool withRefs)
{
    // A placeholder of class CBaseDatabase casts to null here and is skipped by the tests below. A
    // missing class is thus not an error for linking by itself.
    auto* waypoints = dynamic_cast<CPilotWaypointDB*>(Member(typeWaypoint));
    auto* alignments = dynamic_cast<CPilotAlignmentDB*>(Member(typeAlignment));
    auto* airports = dynamic_cast<CPilotAirportDB*>(Member(typeAirport));
    if (withRefs) {
        const auto* wptRefs = dynamic_cast<const CPilotWptRefDB*>(Member(typeWaypointRef));
        const auto* alnRefs = dynamic_cast<const CPilotAlgnRefDB*>(Member(typeAlignmentRef));
        const auto* aptRefs = dynamic_cast<const CPilotAptRefDB*>(Member(typeAirportRef));
        // References are resolved before the points are checked against the navigation data. A
        // pair is tested only when both halves exist, and the first one that fails stops the whole
        // link.
        if ((waypoints && wptRefs && !waypoints->ResolveRefLinks(*wptRefs)) ||
            (alignments && alnRefs && !alignments->ResolveRefLinks(*alnRefs)) ||
            (airports && aptRefs && !airports->ResolveRefLinks(*aptRefs))) {
            MDN_LOG(kSrc, "Pilot point references do not resolve", 1);
            return false;
        }
    }
    if (waypoints)
        waypoints->CheckAgainstNavDB();
    if (alignments)
        alignments->CheckAgainstNavDB();
    if (airports)
        airports->CheckAgainstNavDB();
    // Runways and procedures come after the points, because their references may lead to pilot
    // points that have to be settled by then.
    for (const std::uint16_t type : {typeRunway, typeApproach, typeSid, typeStar}) {
        CBaseDatabase* db = Member(type);
        if (!db)
            continue;
        db->RelinkRecords(this);
        // Modes 0 and 1 skip the images, and runways do without them in every mode. The images are
        // attached after the records have been relinked.
        if (withRefs && type != typeRunway)
            if (const CBaseDatabase* refs = Member(RefTypeOf(type)))
                PilotMembers::AttachRefImages(*db, *refs);
    }
    if (CBaseDatabase* routes = Member(typeRoute)) {
        // The system type is not an argument of LinkRoutes, so it has to be set just before the
        // call. PrepareMembers does the same before it distributes the routes.
        CompanyMembers::SetRouteElementSystemType(MemberSystemType(m_nSystemType));
        if (!CompanyMembers::LinkRoutes(*routes, *this)) {
            MDN_LOG(kSrc, "Pilot route elements do not chain", 1);
            return false;
        }
        CompanyMembers::CheckRoutes(*routes);
    }
    return true;
}

void CPilotDBSet::RemoveNonUserFilenames(CStringArray& names)
{
    if (m_nSystemType < 0 || m_nSystemType > 3)
        return;
    const bool full = m_nSystemType >= 2;
    // Keeps a name when it contains a base name anywhere, a looser test than the exact match in
    // MemberIndexOfFileName. In mode 1 "WPTREF.002" is kept because it contains "WPT". The
    // comparison is case-sensitive.
    const auto isUser = [full](const std::string& name) {
        if (name.find("HDRUSRDB") != std::string::npos)
            return true;
        for (int i = 0; i < (full ? kRowCount : kRowCount01); ++i)
            if (name.find(kRows[full ? i : kRows01[i]].name) != std::string::npos)
                return true;
        return false;
    };
    names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return !isUser(n); }),
                names.end());
}

void CPilotDBSet::GetJepUpdateList(CJepUpdateList& list)
{
    // Report lines are collected in a fixed order: routes, then points, then runways and
    // procedures. Members that the set does not have add nothing.
    if (CBaseDatabase* routes = Member(typeRoute))
        CompanyMembers::AddRouteReportLines(*routes, list);
    for (const std::uint16_t type : {typeWaypoint, typeAirport, typeAlignment})
        if (CBaseDatabase* points = Member(type))
            CompanyMembers::AddPointReportLines(*points, list);
    for (const std::uint16_t type : {typeRunway, typeApproach, typeSid, typeStar})
        if (CBaseDatabase* db = Member(type))
            PilotMembers::AddReportLines(*db, *this, list);
}

// Saving.

void CPilotDBSet::SetDbTypes(int first, int last)
{
    // Rebuilds the content mask and destroys the empty members in the range, since no list is
    // passed to keep them. Called with -1 and -1 it covers the whole set.
    DropEmptyMembers(first, last, nullptr);
}

void CPilotDBSet::DropEmptyMembers(int first, int last, std::vector<std::unique_ptr<CBaseDatabase>>* kept)
{
    // The mask is built anew from the members in the range alone. The end is exclusive, and a
    // negative or too large value stands for the end of the list.
    m_nContentMask = 0;
    const auto count = [this] { return static_cast<int>(m_members.size()); };
    if (last < 0 || last > count())
        last = count();
    first = std::max(first, 0);
    const auto drop = [&](int index) {
        // Moving the owning pointer keeps the database at its address. EndExport depends on that,
        // because it recognises members by address.
        if (kept)
            kept->push_back(std::move(m_members[static_cast<std::size_t>(index)]));
        m_members.erase(m_members.begin() + index);
        // The range shrinks with each removal, so the loops neither run past the list nor reach
        // members that were outside the range.
        --last;
    };
    int b = first;
    while (b < last) {
        const CBaseDatabase& db = *m_members[static_cast<std::size_t>(b)];
        // Copied out because drop(b) may destroy the database that db refers to, while the type is
        // still needed to find its reference partner.
        const std::uint16_t type = db.GetDBType();
        const std::uint32_t bit = ContentBitOfType(type);
        if (bit != 0) {
            if (db.GetRecordCount() > 0) {
                m_nContentMask |= bit;
                ++b;
                continue;
            }
            drop(b);
            const std::uint16_t refType = RefTypeOf(type);
            // The partner may stand on either side. With WPT empty, WPTREF, AIRPORT with 3 records
            // and APTREF, both waypoint members go, b stays 0 and now means AIRPORT, and the mask
            // ends as 0x04.
            for (int j = first; j < last;) {
                if (m_members[static_cast<std::size_t>(j)]->GetDBType() == refType) {
                    drop(j);
                    // A partner removed in front of b shifts the rest down by one. Without the
                    // step back, the member that moved into b's place would be skipped.
                    if (j < b)
                        --b;
                } else {
                    ++j;
                }
            }
        } else if (IsRefType(type)) {
            // A reference is kept here even when it has no records; it leaves only together with
            // its data member.
            ++b;
        } else {
            drop(b);
        }
    }
}

int CPilotDBSet::eSaveHeaderFile(const std::string& folder)
{
    m_nHeaderLength = kHeaderLength;
    m_nFormatByte = 2;
    m_nContentMask = 0;
    // The linked navigation set has precedence, with the application's own as fallback. The stamp
    // is taken anew at each save, so the header follows the navigation data in use now.
    StampFromNavSet(m_pJep ? m_pJep : GetAppNavSet());
    m_strCreator = kCreatorText;
    m_strVersion = kVersionText;
    // Has to run before the header is written, as it fills the mask that was just zeroed. It also
    // changes the set: empty members are destroyed, so member indices from before the call may no
    // longer fit.
    SetDbTypes(-1, -1);
    MDN_ASSERT(kSrc, m_nSystemType != 4);
    if (m_strHeaderFile.empty())
        m_strHeaderFile = kHeaderFileName;
    return WriteHeaderFile(JoinPath(folder, m_strHeaderFile));
}

bool CPilotDBSet::PrepareMembers()
{
    if (CBaseDatabase* routes = Member(typeRoute)) {
        CompanyMembers::SetRouteElementSystemType(MemberSystemType(m_nSystemType));
        // The routes' elements live in a member of their own and have to be distributed into it
        // before it is written. A failure ends the preparation, and the save functions then write
        // no member file.
        if (!CompanyMembers::DistributeRoutes(*routes, *this))
            return false;
    }
    // Modes 0 and 1 have no file for the point reference databases (a set
    // given such a mode after loading in a newer one): they are not written
    // as files without a name.
    if (m_nSystemType == 0 || m_nSystemType == 1)
        std::erase_if(m_members, [](const std::unique_ptr<CBaseDatabase>& db) {
            const std::uint16_t type = db->GetDBType();
            return type == typeWaypointRef || type == typeAlignmentRef || type == typeAirportRef;
        });
    const int systemType = GetAppState().GetSystemType();
    bool stored = true;
    for (const std::uint16_t type : {typeAirport, typeWaypoint, typeAlignment}) {
        // The index is looked up afresh for each type, because earlier rounds may have inserted a
        // reference member and shifted the list.
        const int at = IndexOfType(type);
        if (at < 0)
            continue;
        const std::uint16_t refType = RefTypeOf(type);
        if (!Member(refType)) {
            // A missing reference member is created only when both the application and the set are
            // of a kind that has one. In modes 0 and 1 the points are written without it.
            if (systemType < 2 || systemType > 4 || m_nSystemType == 0 || m_nSystemType == 1)
                continue;
            const int row = RowOfType(refType);
            // Placed directly behind its points and named with the creation number, for example
            // "APTREF.113". The save functions renumber it later.
            InsertMember(static_cast<std::size_t>(at) + 1, NewMember(row, systemType == 2 ? 2 : 3),
                         Numbered(kRows[row].name, kRows[row].createExtension));
        }
        CBaseDatabase* points = Member(type);
        CBaseDatabase* refs = Member(refType);
        // The class of the points decides which reference class applies; a placeholder matches
        // none and is skipped. Once one store has failed, the && keeps the later ones from
        // running, and the function reports failure.
        if (auto* w = dynamic_cast<CPilotWaypointDB*>(points))
            stored = stored && w->StoreRefImages(*static_cast<CPilotWptRefDB*>(refs));
        else if (auto* a = dynamic_cast<CPilotAirportDB*>(points))
            stored = stored && a->StoreRefImages(*static_cast<CPilotAptRefDB*>(refs));
        else if (auto* l = dynamic_cast<CPilotAlignmentDB*>(points))
            stored = stored && l->StoreRefImages(*static_cast<CPilotAlgnRefDB*>(refs));
    }
    if (!stored)
        MDN_LOG(kSrc, "Point reference images do not fit their file", 1);
    return stored;
}

bool CPilotDBSet::PrepareExport()
{
    // Undoes an export still open. Otherwise the snapshot below would be taken from a list already
    // reduced, and the dropped members would lose their places.
    EndExport();
    // Comes before the snapshot so that reference members added by the preparation are part of the
    // remembered order. The export view is built even if this fails, so EndExport is needed after
    // either result.
    const bool prepared = PrepareMembers();
    m_maskBeforeExport = m_nContentMask;
    for (const auto& member : m_members)
        m_orderBeforeExport.push_back(member.get());
    // The empty members are handed to m_droppedByExport and not destroyed, so the user's set can
    // be put together again after the export.
    DropEmptyMembers(-1, -1, &m_droppedByExport);
    const int routes = IndexOfType(typeRoute);
    const int elements = IndexOfType(typeRouteRef);
    // Route elements must directly follow their routes in the exported list. They are taken out
    // and put back in only when they stand elsewhere.
    if (routes >= 0 && elements >= 0 && elements != routes + 1) {
        std::unique_ptr<CBaseDatabase> moved = std::move(m_members[static_cast<std::size_t>(elements)]);
        m_members.erase(m_members.begin() + elements);
        // Looked up again after the erase. With elements at 2 and routes at 5, the routes slide to
        // 4 and the elements have to go in at 5.
        const int at = IndexOfType(typeRoute) + 1;
        m_members.insert(m_members.begin() + at, std::move(moved));
    }
    return prepared;
}

void CPilotDBSet::EndExport()
{
    // An empty order means no export is open, which makes a second call harmless.
    if (m_orderBeforeExport.empty())
        return;
    std::vector<std::unique_ptr<CBaseDatabase>> left = std::move(m_members);
    for (auto& member : m_droppedByExport)
        left.push_back(std::move(member));
    m_droppedByExport.clear();
    m_members.clear();
    // Restores the old order by address, from the remaining and the dropped members together. The
    // remembered pointers are only compared, never followed, so a member destroyed in the meantime
    // is simply not found.
    for (const CBaseDatabase* was : m_orderBeforeExport) {
        const auto it =
            std::find_if(left.begin(), left.end(), [was](const auto& m) { return m.get() == was; });
        if (it != left.end()) {
            m_members.push_back(std::move(*it));
            left.erase(it);
        }
    }
    // A member the export added stays, after the others.
    for (auto& member : left)
        m_members.push_back(std::move(member));
    m_orderBeforeExport.clear();
    m_nContentMask = m_maskBeforeExport;
}

int CPilotDBSet::eSaveDatabaseFiles(const std::string& folder)
{
    // Runs before the loop, as it can add or remove members and so change the count and the
    // numbers. The loop writes empty members too, and each file number is the position plus one.
    if (!PrepareMembers())
        return 1;
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        SetMemberFileName(i, i + 1);
        if (SaveMemberFile(*m_members[static_cast<std::size_t>(i)], folder, i + 1) != 0)
            return 1;
    }
    return 0;
}

int CPilotDBSet::eSaveDatabaseFiles(const std::string& folder, int first, int last)
{
    if (!PrepareMembers())
        return 1;
    // Counts written files, not positions. With members 0 to 3 and member 1 empty, the others get
    // 1, 2 and 3. The numbering starts at 1 even when first is greater than 0, and last is
    // inclusive.
    int number = 1;
    for (int b = std::max(first, 0); b <= last && b < GetDatabaseCount(); ++b) {
        CBaseDatabase& db = *m_members[static_cast<std::size_t>(b)];
        if (db.GetRecordCount() == 0)
            continue;
        SetMemberFileName(b, number);
        if (SaveMemberFile(db, folder, number) != 0)
            return 1;
        ++number;
    }
    return 0;
}

int CPilotDBSet::eExportDatabaseFiles(const std::string& folder, int first, int last)
{
    if (!PrepareMembers())
        return 1;
    // An empty set, or a start beyond its end, has nothing to write and counts as success.
    const CBaseDatabase* at = GetDatabaseAt(std::max(first, 0));
    if (!at)
        return 0;
    // The file order follows the system type of the first member in the range and not the mode of
    // the set.
    switch (at->GetSystemType()) {
        case 3:
            return WriteFilesMode3(folder, first, last);
        case 2:
            return WriteFilesMode2(folder, first, last);
        default:
            return WriteFilesMode01(folder, first, last);
    }
}

int CPilotDBSet::WriteFilesInOrder(const std::string& folder, const std::uint16_t* order, int first, int last)
{
    // Only the members first to last are written (one disk of an export);
    // the numbers run over the whole order, so that the files of all disks
    // are named as those of one disk would be.
    first = std::max(first, 0);
    last = std::min(last, GetDatabaseCount() - 1);
    int number = 1;
    const auto write = [&](int position) {
        // The number is used up before the range is tested. If five members are due in order at
        // positions 0 to 4 and the range is 3 to 4, the two files written get numbers 4 and 5.
        // Types that are absent use no number.
        const int n = number++;
        if (position < first || position > last)
            return true;
        SetMemberFileName(position, n);
        return SaveMemberFile(*m_members[static_cast<std::size_t>(position)], folder, n) == 0;
    };
    for (; *order != 0xFFFF; ++order) {
        const int position = IndexOfType(*order);
        if (position < 0)
            continue;
        if (!write(position))
            return 1;
        // Route elements are written with the next number after their routes, or pass the range
        // test on their own, since a range may end between the two.
        if (*order == typeRoute) {
            const int elements = IndexOfType(typeRouteRef);
            if (elements >= 0 && !write(elements))
                return 1;
        }
    }
    return 0;
}

int CPilotDBSet::WriteFilesMode01(const std::string& folder, int first, int last)
{
    return WriteFilesInOrder(folder, kOrder01, first, last);
}

int CPilotDBSet::WriteFilesMode2(const std::string& folder, int first, int last)
{
    return WriteFilesInOrder(folder, kOrder23, first, last);
}

int CPilotDBSet::WriteFilesMode3(const std::string& folder, int first, int last)
{
    return WriteFilesInOrder(folder, kOrder23, first, last);
}

// Key routing.

bool CPilotDBSet::GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const
{
    // A null key clears the result, so a caller does not go on with an old record. Pilot keys are
    // answered by this set and all other kinds by the linked navigation set; without one the
    // answer is false.
    if (key.IsNull(0)) {
        out.reset();
        return false;
    }
    if (key.m_nKind == CVkrDatabaseKey::kindPilot)
        return CDatabaseSet::GetRecordCopyByKey(key, out);
    return m_pJep && m_pJep->GetRecordCopyByKey(key, out);
}

CBaseDBRec* CPilotDBSet::GetRecord(const CVkrDatabaseKey& key) const
{
    return GetRecordRouted(key, CVkrDatabaseKey::kindPilot);
}

CVkrDatabaseKey CPilotDBSet::MakeKey(std::uint16_t type, int recordIndex, int subIndex) const
{
    // Tests bits 4 to 7 of the type, which are 0xE or 0xF for every type in kRows: 226 is 0xE2,
    // 241 is 0xF1 and 501 is 0x1F5. Those get a key into this set, and other types take the route
    // of the base class.
    const int nibble = (type >> 4) & 0xF;
    if (nibble == 0xE || nibble == 0xF)
        return CDatabaseSet::MakeKey(type, recordIndex, subIndex);
    return CUserDBSet::MakeKey(type, recordIndex, subIndex);
}

CVkrDatabaseKey CPilotDBSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                     std::uint32_t mask, std::uint16_t type) const
{
    return FindOwnKey(id, lat, lon, mask, type, CVkrDatabaseKey::kindPilot);
}

void CPilotDBSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                   CKeyList& keys) const
{
    ListOwnMatchingKeys(id, mask, texts, keys, CVkrDatabaseKey::kindPilot);
}

void CPilotDBSet::ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                             CDoubleArray& distances, CKeyList& keys) const
{
    ListOwnNearby(lat, lon, mask, distances, keys, CVkrDatabaseKey::kindPilot);
}

void CPilotDBSet::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (key.m_nKind != CVkrDatabaseKey::kindPilot) {
        CUserDBSet::GetProceduralKey(what, key);
        return;
    }
    // A null pilot key asks which member to start from: the answer in m_nPart[0] is the index of
    // the wanted type, or -1 if it is absent or no type was given. A key already filled is passed
    // on to the member that its first part names.
    if (key.IsNull(0)) {
        const auto* type = std::get_if<std::uint16_t>(&what);
        key.m_nPart[0] = type ? IndexOfType(*type) : -1;
        return;
    }
    if (const CBaseDatabase* db = GetDatabaseAt(key.m_nPart[0]))
        db->GetProceduralKey(what, key);
    else
        key.SetNull();
}

void CPilotDBSet::GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const
{
    if (key.m_nKind != CVkrDatabaseKey::kindPilot) {
        CUserDBSet::GetRouteDisplayRec(row, key);
        return;
    }
    // When the index names no member, the row is left as the caller passed it.
    if (CBaseDatabase* db = GetDatabaseAt(key.m_nPart[0]))
        db->GetRouteDisplayRec(row, key);
}

// Services of the document.

CBaseDatabase* CPilotDBSet::MemberForAdding(std::uint16_t type)
{
    // Creates the member on first use, together with its reference partner where the mode asks for
    // one. The insertion can shift member indices. The result may be null, so callers have to test
    // it.
    if (!Member(type) && CreateDatabase(type) == 0) {
        MdnMessageBox("Error, Duplicate Database Error Attempted", MB_OK);
        return nullptr;
    }
    return Member(type);
}

std::unique_ptr<CBaseDBRec> CPilotDBSet::NewRouteRecord()
{
    // Asking for a new record can already add a member to the set. If the record is not used in
    // the end, the member stays empty until DropEmptyMembers removes it at a save.
    CBaseDatabase* routes = MemberForAdding(typeRoute);
    return routes ? CompanyMembers::NewRouteRecord(*routes) : nullptr;
}

std::unique_ptr<CBaseDBRec> CPilotDBSet::NewWaypointRecord()
{
    CBaseDatabase* waypoints = MemberForAdding(typeWaypoint);
    return waypoints ? CompanyMembers::NewWaypointRecord(*waypoints) : nullptr;
}

std::unique_ptr<CBaseDBRec> CPilotDBSet::NewAirportRecord()
{
    auto* airports = dynamic_cast<CAirportDB*>(MemberForAdding(typeAirport));
    if (!airports)
        return nullptr;
    std::unique_ptr<CAirportRec> rec;
    // The member fills the pointer, and ownership passes to the caller with the return.
    airports->CreateRecord(rec);
    return rec;
}

std::unique_ptr<CBaseDBRec> CPilotDBSet::NewAlignmentRecord()
{
    auto* alignments = dynamic_cast<CAlignmentDB*>(MemberForAdding(typeAlignment));
    if (!alignments)
        return nullptr;
    std::unique_ptr<CAlignmentRec> rec;
    alignments->CreateRecord(rec);
    return rec;
}

// Procedure and runway edits.

int CPilotDBSet::AddApproach(CPilotApproachData& data)
{
    // Adding may create the member, while replacing and deleting only look for an existing one. In
    // this group of edits -1 means that no member of the right class is there; other values come
    // from the member itself.
    auto* db = dynamic_cast<CPilotApproachDB*>(MemberForAdding(typeApproach));
    return db ? db->AddProcedure(data) : -1;
}

int CPilotDBSet::ReplaceApproach(CPilotApproachData& data)
{
    auto* db = MemberAs<CPilotApproachDB>(typeApproach);
    return db ? db->ReplaceProcedure(data) : -1;
}

int CPilotDBSet::DeleteApproachAt(int record, int approach)
{
    auto* db = MemberAs<CPilotApproachDB>(typeApproach);
    return db ? static_cast<int>(db->DeleteProcedure(record, approach)) : -1;
}

int CPilotDBSet::DeleteAirportApproaches(int record)
{
    auto* db = MemberAs<CPilotApproachDB>(typeApproach);
    return db ? static_cast<int>(db->DeleteAirportProcedures(record)) : -1;
}

int CPilotDBSet::AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway)
{
    auto* db = dynamic_cast<CPilotRunwayDB*>(MemberForAdding(typeRunway));
    return db ? db->AddRunway(airportKey, runway) : -1;
}

int CPilotDBSet::ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                               const CRunwayDescriptor& desc)
{
    auto* db = MemberAs<CPilotRunwayDB>(typeRunway);
    if (!db)
        return -1;
    // The member's own answer is not passed on: 0 says only that a runway member existed. The two
    // runway deletes below work the same way.
    db->ReplaceRunway(entry, runway, airportKey, desc);
    return 0;
}

int CPilotDBSet::DeleteRunwayAt(int entry, int runway)
{
    auto* db = MemberAs<CPilotRunwayDB>(typeRunway);
    if (!db)
        return -1;
    db->DeleteRunway(entry, runway);
    return 0;
}

int CPilotDBSet::DeleteAirportRunways(int entry)
{
    auto* db = MemberAs<CPilotRunwayDB>(typeRunway);
    if (!db)
        return -1;
    db->DeleteAirportRunways(entry);
    return 0;
}

int CPilotDBSet::AddSid(CPilotSidStarData& data)
{
    auto* db = dynamic_cast<CPilotSidDB*>(MemberForAdding(typeSid));
    return db ? db->AddProcedure(data) : -1;
}

int CPilotDBSet::ReplaceSid(CPilotSidStarData& data)
{
    auto* db = MemberAs<CPilotSidDB>(typeSid);
    return db ? db->ReplaceProcedure(data) : -1;
}

int CPilotDBSet::DeleteSidAt(int record, int sid)
{
    auto* db = MemberAs<CPilotSidDB>(typeSid);
    return db ? static_cast<int>(db->DeleteProcedure(record, sid)) : -1;
}

int CPilotDBSet::DeleteAirportSids(int record)
{
    auto* db = MemberAs<CPilotSidDB>(typeSid);
    return db ? static_cast<int>(db->DeleteAirportProcedures(record)) : -1;
}

int CPilotDBSet::AddStar(CPilotSidStarData& data)
{
    auto* db = dynamic_cast<CPilotStarDB*>(MemberForAdding(typeStar));
    return db ? db->AddProcedure(data) : -1;
}

int CPilotDBSet::ReplaceStar(CPilotSidStarData& data)
{
    auto* db = MemberAs<CPilotStarDB>(typeStar);
    return db ? db->ReplaceProcedure(data) : -1;
}

int CPilotDBSet::DeleteStarAt(int record, int star)
{
    auto* db = MemberAs<CPilotStarDB>(typeStar);
    return db ? static_cast<int>(db->DeleteProcedure(record, star)) : -1;
}

int CPilotDBSet::DeleteAirportStars(int record)
{
    auto* db = MemberAs<CPilotStarDB>(typeStar);
    return db ? static_cast<int>(db->DeleteAirportProcedures(record)) : -1;
}

// Tests.

int CPilotDBSet::GetFreeRouteElements() const
{
    const CBaseDatabase* routes = Member(typeRoute);
    // Zero also covers a set without a route member, so it does not tell a full member from a
    // missing one.
    return routes ? CompanyMembers::GetFreeRouteElements(*routes) : 0;
}

bool CPilotDBSet::IsIdentifierFree(const std::string& id) const
{
    CStringArray texts;
    CKeyList keys;
    if (m_pJep)
        m_pJep->ListMatchingKeys(id, 0x81F, texts, keys);
    if (keys.GetSize() > 0)
        return false;
    ListMatchingKeys(id, maskPilotWaypoints | maskPilotAirports | maskPilotAlignment, texts, keys);
    return keys.GetSize() == 0;
}

bool CPilotDBSet::IsPointInUse(std::uint16_t type, const std::string& id, CStringArray& names) const
{
    if (IsPointInRoutes(type, id, names))
        return true;
    for (const std::uint16_t refType : {typeApproachRef, typeSidRef, typeStarRef}) {
        const auto* refs = MemberAs<CPilotRefDB>(refType);
        // The caller's list may already hold names, so only growth counts as a use. The search
        // stops at the first reference member that reports one, which means the list need not name
        // every use.
        const std::size_t before = names.size();
        if (refs && refs->CollectUses(type, id, names) && names.size() > before)
            return true;
    }
    // An airport's pilot runways hang on a runway reference to it: deleting
    // the airport would leave them dangling.
    const auto* runwayRefs = MemberAs<CPilotRefDB>(typeRunwayRef);
    const std::size_t before = names.size();
    return runwayRefs && runwayRefs->CollectUses(type, id, names, "Pilot Runway") && names.size() > before;
}

bool CPilotDBSet::IsPointInRoutes(std::uint16_t, const std::string& id, CStringArray& names) const
{
    // Goes by identifier alone, the point type is not used. A route with an equal identifier of
    // another point type would count as well.
    const auto* routes = MemberAs<CCompRouteDB>(typeRoute);
    const std::size_t before = names.size();
    return routes && routes->FindRoutesUsingIdent(id, names) && names.size() > before;
}

bool CPilotDBSet::IsRunwayIdFree(const std::string& airportIdent, const std::string& designator) const
{
    CStringArray texts;
    CKeyList keys;
    ListMatchingKeys(airportIdent, 0x8004000, texts, keys);
    for (int k = 0; k < keys.GetSize(); ++k) {
        std::unique_ptr<CBaseDBRec> copy;
        if (!GetRecordCopyByKey(*keys.GetAt(k), copy))
            continue;
        // A key may lead to a record that is not a runway list. The cast then gives null, and the
        // loop condition ends the inner loop at once.
        const auto* list = dynamic_cast<const CRunwayPDR*>(copy.get());
        for (int r = 0; list && r < list->GetRunwayCount(); ++r)
            if (list->GetProcID(r) == designator)
                return false;
    }
    return true;
}

bool CPilotDBSet::IsRunwayInUse(std::uint16_t, const std::string& airportIdent,
                                const std::string& runway) const
{
    if (const auto* approaches = MemberAs<CPilotApproachDB>(typeApproach))
        if (approaches->IsRunwayUsed(airportIdent, runway))
            return true;
    // One loop covers both kinds, with the STAR member seen through CPilotSidDB as well.
    for (const std::uint16_t type : {typeSid, typeStar})
        if (const auto* db = MemberAs<CPilotSidDB>(type))
            if (db->IsRunwayUsed(airportIdent, runway))
                return true;
    return false;
}

// Relinks.

int CPilotDBSet::RelinkRoutes(std::uint16_t pointType, const std::string& id, int recordIndex)
{
    auto* routes = MemberAs<CPilotRouteDB>(typeRoute);
    if (!routes)
        return -1;
    // Any type other than waypoint and alignment is treated as an airport, so callers must pass
    // only point types. Without a route member the result is -1.
    switch (pointType) {
        case typeWaypoint:
            return routes->RefreshWaypointElements(id, recordIndex);
        case typeAlignment:
            return routes->RefreshAlignmentElements(id, recordIndex);
        default:
            return routes->RefreshAirportElements(id, recordIndex);
    }
}

int CPilotDBSet::RelinkProcRefs(std::uint16_t procType, std::uint16_t pointType, const std::string& id,
                                int recordIndex)
{
    // The references are changed, not the procedures, so the partner type is looked up first.
    // Without it nothing is relinked and the result is -1.
    auto* refs = MemberAs<CPilotRefDB>(RefTypeOf(procType));
    if (!refs)
        return -1;
    int count = 0;
    switch (pointType) {
        case typeWaypoint:
            count = refs->RefreshPilotWaypointRefs(id, recordIndex);
            break;
        case typeAlignment:
            count = refs->RefreshPilotAlignmentRefs(id, recordIndex);
            break;
        default:
            count = refs->RefreshPilotAirportRefs(id, recordIndex);
            break;
    }
    // Procedures keep copies of their references. They have to be reloaded after the refresh
    // above, or they would go on showing the old point.
    if (auto* procs = MemberAs<CPilotProceduralDB>(procType))
        procs->ReloadReferenceCopies();
    return count;
}

int CPilotDBSet::RelinkRoutesToWaypoint(const std::string& id, int recordIndex)
{
    // This and the following relink functions only fix the types for the shared helpers. A result
    // of -1 means that the member to relink is missing.
    return RelinkRoutes(typeWaypoint, id, recordIndex);
}

int CPilotDBSet::RelinkRoutesToAlignment(const std::string& id, int recordIndex)
{
    return RelinkRoutes(typeAlignment, id, recordIndex);
}

int CPilotDBSet::RelinkRoutesToAirport(const std::string& id, int recordIndex)
{
    return RelinkRoutes(typeAirport, id, recordIndex);
}

int CPilotDBSet::RelinkRunwayRefsToAirport(const std::string& id, int recordIndex)
{
    // Runways have this one relink only, as they hang on an airport and on no other point.
    return RelinkProcRefs(typeRunway, typeAirport, id, recordIndex);
}

int CPilotDBSet::RelinkApproachRefsToWaypoint(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeApproach, typeWaypoint, id, recordIndex);
}

int CPilotDBSet::RelinkApproachRefsToAlignment(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeApproach, typeAlignment, id, recordIndex);
}

int CPilotDBSet::RelinkApproachRefsToAirport(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeApproach, typeAirport, id, recordIndex);
}

int CPilotDBSet::RelinkSidRefsToWaypoint(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeSid, typeWaypoint, id, recordIndex);
}

int CPilotDBSet::RelinkSidRefsToAlignment(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeSid, typeAlignment, id, recordIndex);
}

int CPilotDBSet::RelinkSidRefsToAirport(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeSid, typeAirport, id, recordIndex);
}

int CPilotDBSet::RelinkStarRefsToWaypoint(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeStar, typeWaypoint, id, recordIndex);
}

int CPilotDBSet::RelinkStarRefsToAlignment(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeStar, typeAlignment, id, recordIndex);
}

int CPilotDBSet::RelinkStarRefsToAirport(const std::string& id, int recordIndex)
{
    return RelinkProcRefs(typeStar, typeAirport, id, recordIndex);
}

int CPilotDBSet::RouteOperation(int route, int element, int mode)
{
    CBaseDatabase* db = Member(typeRoute);
    if (!db)
        return 0;
    auto* routes = dynamic_cast<CPilotRouteDB*>(db);
    MDN_ASSERT(kSrc, routes != nullptr);
    // Returns 1 only if the element was updated. A missing route member and a refused update both
    // give 0.
    return routes && routes->ApplyUpdateToElement(route, element, mode) ? 1 : 0;
}

bool CPilotDBSet::IsRecordCountKeptByLoad(std::uint16_t type) const
{
    // The eight reference types answer false, and anything else, unknown types included, answers
    // true. A new reference type has to be added here as well as in IsRefType and RefTypeOf.
    switch (type) {
        case typeWaypointRef:
        case typeAlignmentRef:
        case typeAirportRef:
        case typeRouteRef:
        case typeRunwayRef:
        case typeApproachRef:
        case typeSidRef:
        case typeStarRef:
            return false;
        default:
            return true;
    }
}
