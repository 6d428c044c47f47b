/*
 * Loads, stores and searches the airways of one region, and joins an airway's records across
 * regions through the owning set. Loading unpacks the records into one block whose fixes sit in a
 * single shared pool, so the two must be filled and dropped together. Identifier searches start
 * with a binary search and walk on over equal identifiers, which needs the records sorted by their
 * 5-character field. Searches by fix use a sorted index of fix references instead. Joined copies
 * own their fixes and leave the stored records alone.
 */
#include "DATABASE/NAVDB/JeppAirwayDB.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JEPPAWY";
constexpr int kProgressInterval = 80;
// The low four bits of an airway member's type code; the region goes above them, so region 2 gives
// 2 * 16 + 9 = 41.
constexpr std::uint16_t kAirwayKind = 9;

// The identifier as a blank-padded 5-character field; false when it cannot fit.
bool IdentField(const std::string& id, char (&field)[5])
{
    // A longer identifier is refused rather than cut, since its first five characters could match
    // a different airway: "ABCDEF" would find "ABCDE".
    if (id.size() > sizeof field)
        return false;
    CopyToFixedField(id, field, sizeof field);
    return true;
}

CVkrDatabaseKey NullKey()
{
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}
}  // namespace

IMPLEMENT_DYNCREATE(CJeppAirwayDB, CBaseDatabase)

CJeppAirwayDB::CJeppAirwayDB()
{
    SetTypeName("Airway");
}

CJeppAirwayDB::~CJeppAirwayDB()
{
    // Members are destroyed before the base class, so without this call the pool would go while
    // records still point into it.
    CJeppAirwayDB::RemoveAll();
}

void CJeppAirwayDB::RemoveAll()
{
    // Records go first because loaded ones view their fixes inside m_fixPool; freeing the pool
    // first would leave them with dangling pointers.
    CBaseDatabase::RemoveAll();
    m_fixPool.reset();
}

CBaseDBRec* CJeppAirwayDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    if (const auto* airway = dynamic_cast<const CJeppAirwayRec*>(&rec))
        return new CJeppAirwayRec(*airway);
    return CBaseDatabase::NewRecordCopy(rec);
}

std::uint64_t CJeppAirwayDB::GetRecordBytes() const
{
    // Sums in 64 bits, so the total cannot wrap before Serialize checks it against the 32-bit
    // length field.
    std::uint64_t total = 0;
    for (const CBaseDBRec* rec : Records())
        total += static_cast<const CJeppAirwayRec*>(rec)->GetPackedLength(m_nSystemType);
    return total;
}

void CJeppAirwayDB::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The length is set before the base class call, since ComputeFileLength only returns the
    // stored value. In a group other than 3, a single airway of 4 fixes packs to 6 + 4 * 3 = 18
    // bytes, and the file length is 34.
    const std::uint64_t bytes = GetRecordBytes();
    if (bytes + 16 > std::numeric_limits<std::uint32_t>::max())
        throw CArchiveException(CArchiveException::generic);
    m_nFileLength = static_cast<std::uint32_t>(bytes + 16);
    CBaseDatabase::Serialize(ar);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bytes));
    unsigned char* p = buffer.data();
    for (const CBaseDBRec* rec : Records()) {
        const auto* airway = static_cast<const CJeppAirwayRec*>(rec);
        if (!airway->Pack(p, m_nSystemType))
            throw CArchiveException(CArchiveException::generic);
        p += airway->GetPackedLength(m_nSystemType);
    }
    ar.Write(buffer.data(), buffer.size());
}

void CJeppAirwayDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                int* cancel)
{
    CBaseDatabase::Serialize(ar);
    if (ar.IsStoring()) {
        MDN_LOG(kSrc, "IsStoring failed... ", 1);
        return;
    }
    ReadRecords(ar, fileProgress, cancel);
}

void CJeppAirwayDB::ReadRecords(CArchive& ar, FileProgressFn fileProgress, int* cancel)
{
    const int count = LoadedRecordCount();
    const std::uint32_t fileLength = m_nFileLength;
    RemoveAll();
    if (fileLength < 16)
        throw CArchiveException(CArchiveException::badIndex);
    // The record area is read in one piece; its stated size is checked
    // against the file before anything is allocated for it.
    const std::uint64_t bytes = fileLength - 16u;
    const std::uint64_t fileSize = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    const std::uint64_t dataOffset = static_cast<std::uint64_t>(GetDataOffset());
    // The first test keeps the unsigned subtraction in the second from wrapping round to a huge
    // size.
    if (fileSize < dataOffset || bytes > fileSize - dataOffset)
        throw CArchiveException(CArchiveException::endOfFile);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bytes));
    ar.ReadExact(buffer.data(), buffer.size());

    // First walk: how many records fit and how many fixes they hold. A
    // record that does not fit ends the reading; the records before it stay.
    const int group = m_nSystemType;
    const std::size_t header = static_cast<std::size_t>(CJeppAirwayRec::HeaderLength(group));
    const std::size_t fixLength = static_cast<std::size_t>(CJeppAirwayRec::FixLength(group));
    std::size_t offset = 0, totalFixes = 0;
    int fitting = 0;
    // The offset never passes the end of the buffer, so the remaining size cannot wrap. In a group
    // other than 3, a record of 5 fixes takes 6 + 5 * 3 = 21 bytes; with 20 left the walk stops
    // before it.
    for (; fitting < count; ++fitting) {
        const int n = CJeppAirwayRec::PeekFixCount(buffer.data() + offset, buffer.size() - offset, group);
        if (n < 0)
            break;
        const std::size_t length = header + static_cast<std::size_t>(n) * fixLength;
        if (length > buffer.size() - offset)
            break;
        offset += length;
        totalFixes += static_cast<std::size_t>(n);
    }
    if (fitting < count)
        MDN_LOG(kSrc, "Airway record does not fit; reading stops", 2);

    // The pool is allocated once at its full size, because each record keeps a raw pointer into
    // it; growing it later would break them.
    m_fixPool = std::make_unique<CJeppAirwayFix[]>(totalFixes);
    CJeppAirwayRec* block = NewRecordBlock<CJeppAirwayRec>(static_cast<std::size_t>(fitting));
    CRecordChange list = FillRecords();
    list.Reserve(static_cast<std::size_t>(fitting));
    offset = 0;
    std::size_t fixAt = 0;
    for (int i = 0; i < fitting; ++i) {
        // Progress is measured against the stated count, not the number that fits. A cancel drops
        // the records and the pool together, so the database ends up empty rather than half
        // loaded.
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressInterval,
                     fileProgress, cancel)) {
            RemoveAll();
            break;
        }
        CJeppAirwayRec& rec = block[i];
        // The first walk checked that this record fits; UnpackShared itself does no bounds check.
        // The two positions then move on by the sizes counted there.
        rec.UnpackShared(buffer.data() + offset, group, m_fixPool.get() + fixAt);
        rec.SetOwner(this);
        offset += rec.GetPackedLength(group);
        fixAt += static_cast<std::size_t>(rec.GetFixCount());
        list.AppendFromBlock(rec);
    }
    if (fileProgress)
        fileProgress(100);
}

int CJeppAirwayDB::FindFirstIdent(const std::string& id) const
{
    char field[5];
    if (!IdentField(id, field))
        return -1;
    const auto less = [](const CBaseDBRec* rec, const char* key) {
        return std::memcmp(static_cast<const CJeppAirwayRec*>(rec)->GetIdentField(), key, 5) < 0;
    };
    const auto& records = Records();
    // lower_bound gives the first position not less than the field, so among equal identifiers the
    // lowest index wins. It compares raw bytes of the padded field ("J5" is followed by three
    // blanks), and the records must be in that same order.
    const auto it = std::lower_bound(records.begin(), records.end(), static_cast<const char*>(field), less);
    if (it == records.end() ||
        std::memcmp(static_cast<const CJeppAirwayRec*>(*it)->GetIdentField(), field, 5))
        return -1;
    return static_cast<int>(it - records.begin());
}

int CJeppAirwayDB::FindJoiningRecord(const char* ident, std::uint32_t ref, bool matchFirst) const
{
    const std::string id(ident, 5);
    int i = FindFirstIdent(id);
    if (i < 0)
        return -1;
    // Several records may share the identifier when an airway enters the region more than once;
    // the junction fix picks the right one. A record without fixes cannot join, and front() on it
    // would be undefined.
    for (; i < GetRecordCount(); ++i) {
        const CJeppAirwayRec* rec = GetAirway(i);
        if (std::memcmp(rec->GetIdentField(), ident, 5) != 0)
            break;
        const auto fixes = rec->Fixes();
        if (fixes.empty())
            continue;
        if ((matchFirst ? fixes.front() : fixes.back()).m_nRef == ref)
            return i;
    }
    return -1;
}

std::unique_ptr<CJeppAirwayRec> CJeppAirwayDB::GetJoinedCopy(int index, bool* complete) const
{
    if (complete)
        *complete = true;
    const CJeppAirwayRec* source = GetAirway(index);
    if (!source)
        return nullptr;
    auto copy = std::make_unique<CJeppAirwayRec>(*source);
    const CDatabaseSet* set = m_pDBSet;
    if (!set)
        return copy;

    // Records already in the chain (member, record): meeting one again is a
    // cycle. So the walk ends after at most every airway record of the set.
    std::set<std::pair<const CJeppAirwayDB*, int>> visited{{this, index}};
    // Shared by both directions, so a cycle met going forward also skips the backward walk.
    bool broken = false;
    for (const bool forward : {true, false}) {
        const CJeppAirwayRec* current = source;
        while (!broken) {
            const int region = forward ? current->GetRegionAfter() : current->GetRegionBefore();
            if (region == 0)
                break;
            const int member = set->IndexOfType(static_cast<std::uint16_t>(region * 16 + kAirwayKind));
            if (member < 0)
                break;
            const auto* db = dynamic_cast<const CJeppAirwayDB*>(set->GetDatabaseAt(member));
            MDN_ASSERT(kSrc, db != nullptr);
            const auto fixes = current->Fixes();
            if (!db || fixes.empty())
                break;
            // Going forward, the next record must begin with the last fix of this one; going
            // backward, it must end with the first.
            const std::uint32_t junction = forward ? fixes.back().m_nRef : fixes.front().m_nRef;
            const int found = db->FindJoiningRecord(current->GetIdentField(), junction, forward);
            if (found < 0)
                break;
            if (!visited.emplace(db, found).second) {
                MDN_LOG(kSrc, "Airway continuation chain is a cycle: " + source->GetID(), 1);
                broken = true;
                break;
            }
            const CJeppAirwayRec* next = db->GetAirway(found);
            // Only a record that names a region on the side the walk came from adds its fixes;
            // otherwise they are left out, but the walk still goes on from it. The fixes go in
            // whole: A B C followed by C D gives A B C C D, with the junction twice.
            if (forward && next->GetRegionBefore() != 0)
                copy->AppendFixes(next->Fixes());
            else if (!forward && next->GetRegionAfter() != 0)
                copy->PrependFixes(next->Fixes());
            current = next;
        }
    }
    if (complete)
        *complete = !broken;
    return copy;
}

bool CJeppAirwayDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < GetRecordCount());
    auto copy = GetJoinedCopy(index);
    if (!copy)
        return false;
    out = std::move(copy);
    return true;
}

CVkrDatabaseKey CJeppAirwayDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                       const CVkrDatabaseKey& keyTemplate) const
{
    const std::uint16_t type = lat.GetWord();
    const std::uint16_t recordIndex = lon.GetWord();
    // A fix reference holds its type code in one byte, so a larger word cannot name a fix and the
    // search goes to the base class.
    if (type <= 0xFF) {
        const int first = FindFirstIdent(id);
        for (int i = first; i >= 0 && i < GetRecordCount(); ++i) {
            const CJeppAirwayRec* rec = GetAirway(i);
            // Equal identifiers stand side by side, so the first different one ends the search. A
            // -1 from FindFirstIdent never enters the loop.
            if (rec->GetID() != id)
                break;
            if (rec->ContainsFix(static_cast<std::uint8_t>(type), recordIndex)) {
                CVkrDatabaseKey key = keyTemplate;
                key.m_nPart[1] = i;
                return key;
            }
        }
    }
    return CBaseDatabase::FindKey(id, lat, lon, keyTemplate);
}

void CJeppAirwayDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                     CStringArray& names, CKeyList& keys) const
{
    const int first = FindFirstIdent(id);
    for (int i = first; i >= 0 && i < GetRecordCount(); ++i) {
        const std::string recId = GetAirway(i)->GetID();
        if (recId != id)
            break;
        std::string name = "Airway " + recId;
        if (name.size() < 20)
            name.resize(20, ' ');
        names.push_back(std::move(name));
        CVkrDatabaseKey key = keyTemplate;
        key.m_nPart[1] = i;
        keys.Add(key);
    }
}

const std::vector<std::pair<std::uint32_t, std::uint16_t>>& CJeppAirwayDB::FixIndex() const
{
    using FixList = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
    static constexpr TDerivedKey<FixList> kFixIndex{"airways by fix"};
    return Store().Derived(kFixIndex, [this](FixList& index) {
        const auto records = Records();
        std::size_t total = 0;
        for (const CBaseDBRec* rec : records)
            total += static_cast<std::size_t>(static_cast<const CJeppAirwayRec*>(rec)->GetFixCount());
        index.reserve(total);
        for (std::size_t i = 0; i < records.size(); ++i)
            for (const CJeppAirwayFix& fix : static_cast<const CJeppAirwayRec*>(records[i])->Fixes())
                index.emplace_back(fix.m_nRef, static_cast<std::uint16_t>(i));
        // Sorting puts equal pairs together for unique to drop, so an airway that passes a fix
        // twice is listed once. It also gives the order ForEachAirwayAtFix searches in.
        std::sort(index.begin(), index.end());
        index.erase(std::unique(index.begin(), index.end()), index.end());
    });
}

template <class Fn>
void CJeppAirwayDB::ForEachAirwayAtFix(const CVkrDatabaseKey& fixKey, Fn fn) const
{
    if (!m_pDBSet || fixKey.IsNull(1))
        return;
    const std::uint16_t type = m_pDBSet->GetKeyType(fixKey);
    const int recordIndex = fixKey.m_nPart[1];
    // Values too large for the parts of a reference are turned away, since the casts below would
    // cut them: record 65537 would be looked up as record 1.
    if (type > 0xFF || recordIndex < 0 || recordIndex > 0xFFFF)
        return;
    const std::uint32_t ref =
        CJeppAirwayFix::MakeRef(static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(recordIndex));
    const auto& index = FixIndex();
    // Record index 0 is the lowest, so the search lands on the first pair of this fix. With pairs
    // (r, 2), (r, 7), (s, 1) and ref r, fn gets 2 and then 7.
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(ref, std::uint16_t{0}));
    for (; it != index.end() && it->first == ref; ++it)
        fn(static_cast<int>(it->second));
}

void CJeppAirwayDB::ListAirwaysAtFix(const CVkrDatabaseKey& fixKey, const CVkrDatabaseKey& memberKey,
                                     CStringArray& names, CKeyList& keys) const
{
    ForEachAirwayAtFix(fixKey, [&](int i) {
        const CJeppAirwayRec* rec = GetAirway(i);
        CVkrDatabaseKey key = memberKey;
        key.m_nPart[1] = i;
        keys.Add(key);
        names.push_back(rec->GetAltitudeText() + rec->GetID());
    });
}

void CJeppAirwayDB::ListAirwaysAtFixWithAltitude(const CVkrDatabaseKey& fixKey,
                                                 const CVkrDatabaseKey& memberKey, CStringArray& altitudes,
                                                 CStringArray& idents, CKeyList& keys) const
{
    ForEachAirwayAtFix(fixKey, [&](int i) {
        const CJeppAirwayRec* rec = GetAirway(i);
        std::string id = rec->GetID();
        // The test stands before the pushes, so the three lists stay in step. For an identifier
        // held by several records, the first one met gives the altitude word and the key.
        if (std::find(idents.begin(), idents.end(), id) != idents.end())
            return;
        CVkrDatabaseKey key = memberKey;
        key.m_nPart[1] = i;
        keys.Add(key);
        altitudes.push_back(rec->GetAltitudeWord());
        idents.push_back(std::move(id));
    });
}

CVkrDatabaseKey CJeppAirwayDB::FindExitKey(const std::string& airwayId, const std::string& entryId,
                                           const std::string& exitId) const
{
    const CDatabaseSet* set = m_pDBSet;
    if (!set || GetRecordCount() == 0)
        return NullKey();
    // The key and the record of a fix; null record when its database is not loaded.
    const auto fixRecord = [set](const CJeppAirwayFix& fix, CVkrDatabaseKey& key) -> const CBaseDBRec* {
        key = set->MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF);
        return key.IsNull(0) ? nullptr : set->GetRecord(key);
    };
    const int first = FindFirstIdent(airwayId);
    for (int i = first; i >= 0 && i < GetRecordCount(); ++i) {
        if (GetAirway(i)->GetID() != airwayId)
            break;
        // The joined copy lets entry and exit lie in different regions. It must stay alive while
        // fixes is used, as the span views its storage.
        const auto copy = GetJoinedCopy(i);
        const auto fixes = copy->Fixes();
        bool entryFound = false;
        for (const CJeppAirwayFix& fix : fixes) {
            CVkrDatabaseKey key;
            const CBaseDBRec* rec = fixRecord(fix, key);
            if (rec && (entryId.empty() || rec->GetID() == entryId)) {
                entryFound = true;
                break;
            }
        }
        if (!entryFound)
            continue;
        // The exit may stand before the entry: look from the first fix.
        for (const CJeppAirwayFix& fix : fixes) {
            CVkrDatabaseKey key;
            const CBaseDBRec* rec = fixRecord(fix, key);
            if (rec && rec->GetID() == exitId)
                return key;
        }
    }
    return NullKey();
}

CVkrDatabaseKey CJeppAirwayDB::FindAirwayKey(const std::string& airwayId, const std::string& fixId) const
{
    const CDatabaseSet* set = m_pDBSet;
    if (!set)
        return NullKey();
    const int first = FindFirstIdent(airwayId);
    for (int i = first; i >= 0 && i < GetRecordCount(); ++i) {
        if (GetAirway(i)->GetID() != airwayId)
            break;
        const auto copy = GetJoinedCopy(i);
        for (const CJeppAirwayFix& fix : copy->Fixes()) {
            const CVkrDatabaseKey key = set->MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF);
            if (key.IsNull(0))
                continue;
            const CBaseDBRec* rec = set->GetRecord(key);
            // The key names this database's own record, even when the matching fix was joined in
            // from another region.
            if (rec && rec->GetID() == fixId)
                return set->MakeKey(GetDBType(), i, 0xFFFF);
        }
    }
    return NullKey();
}
