/*
 * Holds a route database and its reference files as one database set and hands other questions to
 * a navigation set. Member 0 is the route database, the reference files follow, and databases
 * added later come last, an order that the accessors, Save and Load depend on. The kind stored in
 * a key tells whether it belongs here or to the navigation set. Before writing, Save spreads route
 * elements over the reference files, and Load links them again after reading.
 */
#include "RouteFileSet.h"

#include <filesystem>

#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/RouteReferenceDB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "platform/core/Paths.h"

namespace {
CVkrDatabaseKey Null()
{
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}
}  // namespace

// nav is kept as a plain pointer and may be null, in which case forwarded questions get empty
// answers. If given, it must outlive this set.
CRouteFileSet::CRouteFileSet(CDatabaseSet* nav, bool pilot, int systemType)
    : m_pNav(nav),
      m_bPilot(pilot),
      m_nOwnKind(pilot ? CVkrDatabaseKey::kindPilot : CVkrDatabaseKey::kindCompany)
{
    SetSystemType(systemType);
    std::unique_ptr<CCompRouteDB> routes =
        pilot ? std::make_unique<CPilotRouteDB>(systemType) : std::make_unique<CCompRouteDB>();
    routes->SetSystemType(systemType);
    routes->SetFileName(pilot ? "ROUTE" : "CROUTE");
    routes->SetDatabaseSet(this);
    // Must be the first member added, because Routes() casts member 0 without a check.
    AddDatabase(std::move(routes));
    for (int i = 0; i < RefFileCount(); ++i) {
        std::unique_ptr<CRouteReferenceDB> refs;
        if (pilot) {
            refs = std::make_unique<CPilotRteReferenceDB>(systemType);
            refs->SetFileName("RTEREF");
        } else {
            refs = std::make_unique<CCompRteReferenceDB>(systemType);
            // Company reference files differ in type and name by their index: i = 2 gives
            // kFirstType + 2 and CRTEREF3, stored as member 3.
            refs->SetDBType(static_cast<std::uint16_t>(CCompRteReferenceDB::kFirstType + i));
            refs->SetFileName("CRTEREF" + std::to_string(i + 1));
        }
        refs->SetSystemType(systemType);
        refs->SetDatabaseSet(this);
        AddDatabase(std::move(refs));
    }
}

CCompRouteDB& CRouteFileSet::Routes() const
{
    return *static_cast<CCompRouteDB*>(m_members[0].get());
}

// The reference files start at member 1, so the index is shifted by one. An index out of range
// gives null, which also keeps databases added later from being cast to the wrong class.
CRouteReferenceDB* CRouteFileSet::RefFile(int i) const
{
    return i >= 0 && i < RefFileCount() ? static_cast<CRouteReferenceDB*>(m_members[1 + i].get()) : nullptr;
}

// The new member lands behind the route and reference files. Save, Load and FileNames stop before
// it, so its contents are not stored with the routes.
int CRouteFileSet::AddOwnDatabase(std::unique_ptr<CBaseDatabase> db)
{
    db->SetDatabaseSet(this);
    return AddDatabase(std::move(db));
}

std::vector<std::string> CRouteFileSet::FileNames() const
{
    std::vector<std::string> names;
    // <= takes in the route file besides the reference files. The number is the member index plus
    // one, so CROUTE gets 1 and CRTEREF1 gets 2, matching what Save passes to SaveFile.
    for (int i = 0; i <= RefFileCount(); ++i)
        names.push_back(CBaseDatabase::MemberFileName(m_members[i]->GetFileName(), i + 1));
    return names;
}

bool CRouteFileSet::Save(const std::string& folder, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Save and Load both set this from the set's own system type before touching any data, so they
    // work under the same setting.
    SetRouteSystemType(GetSystemType());
    // Has to come before the loop, since the reference files receive their elements here. If it
    // fails, no member file has been written.
    if (!Routes().DistributeElements(this)) {
        error = "the route elements do not fit the reference files";
        return false;
    }
    for (int i = 0; i <= RefFileCount(); ++i) {
        if (m_members[i]->SaveFile(folder, i + 1) != 0) {
            error = "cannot write " + CBaseDatabase::MemberFileName(m_members[i]->GetFileName(), i + 1);
            return false;
        }
    }
    // The reference files refer to the routes' elements only while they are written.
    for (int i = 0; i < RefFileCount(); ++i)
        RefFile(i)->FreeAllElements();
    return true;
}

// Returns at the first member that fails, leaving those before it loaded.
int CRouteFileSet::Load(const std::string& folder)
{
    SetRouteSystemType(GetSystemType());
    const std::vector<std::string> names = FileNames();
    for (int i = 0; i <= RefFileCount(); ++i) {
        const int status =
            m_members[i]->LoadFileSerialize(JoinPath(folder, names[static_cast<std::size_t>(i)]));
        if (status != CBaseDatabase::loadOK)
            return status;
    }
    // Linking needs the routes and all reference files in memory, so it waits until the loop is
    // done.
    return Routes().LinkElements(this) ? CBaseDatabase::loadOK : CBaseDatabase::loadFailed;
}

// With type 0 each own member in the mask is tried, then the navigation set. A nonzero type
// overrides the mask for own members, and the first one of that type settles the answer.
CVkrDatabaseKey CRouteFileSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                       std::uint32_t mask, std::uint16_t type) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const std::uint16_t own = m_members[i]->GetDBType();
        if (type != 0 ? own != type : !IsTypeInMask(own, mask))
            continue;
        // The start key names the member by its index and leaves the other parts at -1.
        CVkrDatabaseKey key = m_members[i]->FindKey(
            id, lat, lon, CVkrDatabaseKey(static_cast<int>(i), -1, -1, -1, -1, m_nOwnKind));
        if (!key.IsNull(0)) {
            // IsOwnKey looks at the kind alone, so this stamp is what brings later questions about
            // the key back to this set.
            key.m_nKind = m_nOwnKind;
            return key;
        }
        // The member with the requested type has no such record, so neither later members nor the
        // navigation set are asked.
        if (type != 0)
            return Null();
    }
    return m_pNav ? m_pNav->FindKey(id, lat, lon, mask, type) : Null();
}

// A key of another kind goes to the navigation set, whose members are numbered separately; its
// indexes would point at the wrong member here.
CBaseDBRec* CRouteFileSet::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return nullptr;
    if (!IsOwnKey(key))
        return m_pNav ? m_pNav->GetRecord(key) : nullptr;
    return CDatabaseSet::GetRecord(key);
}

bool CRouteFileSet::GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const
{
    if (!IsOwnKey(key))
        return m_pNav && m_pNav->GetRecordCopyByKey(key, out);
    return CDatabaseSet::GetRecordCopyByKey(key, out);
}

// No key exists yet, so the type decides: a type held by a member gives an own key, any other is
// passed on.
CVkrDatabaseKey CRouteFileSet::MakeKey(std::uint16_t type, int recordIndex, int subIndex) const
{
    if (IndexOfType(type) >= 0) {
        CVkrDatabaseKey key = CDatabaseSet::MakeKey(type, recordIndex, subIndex);
        key.m_nKind = m_nOwnKind;
        return key;
    }
    return m_pNav ? m_pNav->MakeKey(type, recordIndex, subIndex) : Null();
}

// A null key has type 0, which lets BuildRoute ask for the type of a point that was not found.
std::uint16_t CRouteFileSet::GetKeyType(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return 0;
    if (!IsOwnKey(key))
        return m_pNav ? m_pNav->GetKeyType(key) : 0;
    return CDatabaseSet::GetKeyType(key);
}

// Own members come first, so a caller that takes the first match prefers them over navigation
// data.
void CRouteFileSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                     CKeyList& keys) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (IsTypeInMask(m_members[i]->GetDBType(), mask))
            m_members[i]->ListMatchingKeys(
                id, CVkrDatabaseKey(static_cast<int>(i), -1, -1, -1, -1, m_nOwnKind), texts, keys);
    if (m_pNav)
        m_pNav->ListMatchingKeys(id, mask, texts, keys);
}

void CRouteFileSet::ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key,
                                               CStringArray& texts, CKeyList& keys) const
{
    if (!IsOwnKey(key)) {
        if (m_pNav)
            m_pNav->ListMatchingKeysInDatabase(id, key, texts, keys);
        return;
    }
    // The first part of an own key is the member index. If it names no member, nothing is listed.
    if (const CBaseDatabase* db = GetDatabaseAt(key.m_nPart[0]))
        db->ListMatchingKeys(id, key, texts, keys);
}

void CRouteFileSet::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (m_pNav)
        m_pNav->GetProceduralKey(what, key);
    else
        key.SetNull();
}

// Without a navigation set the lists stay as they were passed in; the two list methods below do
// the same.
void CRouteFileSet::ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                                      CKeyList& keys) const
{
    if (m_pNav)
        m_pNav->ListApproachTrans(procKey, names, keys);
}

void CRouteFileSet::ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                                     CKeyList& keys) const
{
    if (m_pNav)
        m_pNav->ListEnrouteTrans(procKey, names, keys);
}

void CRouteFileSet::ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const
{
    if (m_pNav)
        m_pNav->ListAirwayElements(airwayKey, keys);
}

CVkrDatabaseKey CRouteFileSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                                const CRouteElementBody& airwayBody) const
{
    return m_pNav ? m_pNav->GetAirwayExitKey(airwayMemberKey, airwayBody) : Null();
}

CVkrDatabaseKey CRouteFileSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                                const std::string& airwayId, const std::string& entryId,
                                                const std::string& exitId) const
{
    return m_pNav ? m_pNav->GetAirwayExitKey(airwayMemberKey, airwayId, entryId, exitId) : Null();
}

std::string CRouteFileSet::GetRegionString(std::uint16_t type) const
{
    return m_pNav ? m_pNav->GetRegionString(type) : std::string();
}
