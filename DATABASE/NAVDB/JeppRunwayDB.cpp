#include "DATABASE/NAVDB/JeppRunwayDB.h"

#include <algorithm>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RUNWAYDB";
constexpr int kProgressStep = 80;
constexpr std::size_t kSearchTextWidth = 20;
// The shortest runway list: a header without runways.
constexpr std::uint64_t kMinListBytes = 5;
}  // namespace

IMPLEMENT_DYNCREATE(CJeppRunwayDB, CJeppProceduralDB)

CJeppRunwayDB::CJeppRunwayDB()
{
    SetTypeName("Runway DB");
}

CJeppRunwayDB::~CJeppRunwayDB()
{
    CJeppRunwayDB::RemoveAll();
}

void CJeppRunwayDB::InvalidateIndexes() const
{
    m_runningEnd.clear();
    m_identIndex.clear();
    m_bIdentIndexBuilt = false;
}

void CJeppRunwayDB::RemoveAll()
{
    m_nListRunways = 0;
    CBaseDatabase::RemoveAll();
    InvalidateIndexes();
}

void CJeppRunwayDB::SetDatabaseSet(CDatabaseSet* set)
{
    CJeppProceduralDB::SetDatabaseSet(set);
    InvalidateIndexes();
}

void CJeppRunwayDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreInOwnGroup(ar);
        return;
    }
    CBaseDatabase::Serialize(ar);
    LoadLists(ar, nullptr, nullptr);
}

void CJeppRunwayDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                int* cancel)
{
    if (ar.IsStoring())
        return;
    CBaseDatabase::Serialize(ar);
    LoadLists(ar, fileProgress, cancel);
}

void CJeppRunwayDB::LoadLists(CArchive& ar, FileProgressFn progress, int* cancel)
{
    const int count = m_nRecordCount;
    RemoveAll();
    m_nRecordCount = 0;
    const CFile* file = ar.GetFile();
    if (!file) {
        // Lists from an archive without a file are made as they are read.
        auto& lists = FillRecords();
        lists.reserve(static_cast<std::size_t>(count));
        TRecordBlock<CRunwayPDR>& block = NewEmptyRecordBlock<CRunwayPDR>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            CRunwayPDR& list = block.Emplace();
            list.SetOwner(this);
            list.Serialize(ar);
            lists.push_back(&list);
            m_nRecordCount = static_cast<std::uint16_t>(i + 1);
            if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressStep,
                         progress, cancel))
                return;
        }
        if (progress)
            progress(100);
        return;
    }
    // Every list takes at least a header: a count the file cannot hold is
    // refused before anything is allocated.
    const std::uint64_t length = file->GetLength();
    if (count * kMinListBytes > length)
        throw CArchiveException(CArchiveException::badIndex);
    // No list may claim more runways than the rest of the file holds (17 bytes each).
    const auto offset = static_cast<std::uint64_t>(GetDataOffset());
    const std::size_t room =
        length > offset ? static_cast<std::size_t>((length - offset) / CRunwayDescriptor::kLength) : 0;
    const std::uint64_t dataBytes = length > offset ? length - offset : 0;
    // The lists are kept as they lie in the file (a copy when it is not in memory).
    const std::shared_ptr<const unsigned char> shared =
        ReadKeptBytes(ar, static_cast<std::size_t>(dataBytes));
    const unsigned char* kept = shared.get();
    const unsigned char* keptEnd = kept + dataBytes;
    CRunwayPDR scratch;
    scratch.SetOwner(this);
    m_nListHeaderLength = scratch.GetHeaderLength();
    for (int i = 0; i < count; ++i) {
        const int runways = CRunwayPDR::CheckKept(kept, keptEnd, m_nListHeaderLength);
        m_nListRunways += static_cast<std::size_t>(runways);
        if (m_nListRunways > room)
            throw CArchiveException(CArchiveException::badIndex);
        m_nRecordCount = static_cast<std::uint16_t>(i + 1);
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressStep, progress,
                     cancel)) {
            Store().Pack(shared, m_nRecordCount, 0, &MakeLists, this);
            return;
        }
    }
    Store().Pack(shared, m_nRecordCount, 0, &MakeLists, this);
    if (progress)
        progress(100);
}

void CJeppRunwayDB::MakeLists(void* ctx)
{
    auto& db = *static_cast<CJeppRunwayDB*>(ctx);
    CRecordStore& store = db.Store();
    const std::size_t count = store.Size();
    const unsigned char* p = store.Bytes();
    TRecordBlock<CRunwayPDR>& block = db.NewEmptyRecordBlock<CRunwayPDR>(count);
    TRecordBlock<CRunwayDescriptor>& runways = db.NewEmptyRecordBlock<CRunwayDescriptor>(db.m_nListRunways);
    auto& lists = store.Fill();
    lists.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CRunwayPDR& list = block.Emplace();
        list.SetOwner(&db);
        p = list.MakeFrom(p, db.m_nListHeaderLength, runways);
        lists.push_back(&list);
    }
    // The lists own their runways now: the checked bytes are no longer needed.
    store.DropBytes();
    db.m_nListRunways = 0;
}

bool CJeppRunwayDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= m_nRecordCount)
        return false;
    out = std::make_unique<CRunwayPDR>(*GetRunwayList(index));
    return true;
}

CBaseDBRec* CJeppRunwayDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    if (const auto* list = dynamic_cast<const CRunwayPDR*>(&rec))
        return new CRunwayPDR(*list);
    return CJeppProceduralDB::NewRecordCopy(rec);
}

int CJeppRunwayDB::AddRunwayList(const CRunwayPDR& list)
{
    if (m_nRecordCount == 0xFFFF)
        return -1;
    auto copy = std::make_unique<CRunwayPDR>(list);
    copy->SetOwner(this);
    for (int i = 0; i < copy->GetRunwayCount(); ++i)
        copy->GetRunway(i)->SetOwner(this);
    InvalidateIndexes();
    CheckCount(__LINE__);
    ChangeRecords().push_back(copy.release());
    ++m_nRecordCount;
    CheckCount(__LINE__);
    return m_nRecordCount - 1;
}

CProceduralDataRecord* CJeppRunwayDB::pGetPDR(int) const
{
    MDN_LOG(kSrc, "pGetPDR failed", 1);
    return nullptr;
}

CBaseDBRec* CJeppRunwayDB::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(1))
        return nullptr;
    if (key.IsNull(2)) {
        if (key.m_nFlag == CVkrDatabaseKey::flagRunwayRunningNumber)
            return GetRunwayByFlatIndex(key);
        MDN_ASSERT(kSrc, key.m_nPart[1] >= 0 && key.m_nPart[1] < m_nRecordCount);
        return RecordAt(key.m_nPart[1]);
    }
    return RecordAt(key.m_nPart[1])->GetElement(key);
}

CBaseDBRec* CJeppRunwayDB::GetRunwayByFlatIndex(const CVkrDatabaseKey& key) const
{
    const int n = key.m_nPart[1];
    if (n < 0)
        return nullptr;
    const auto& lists = Records();
    if (m_runningEnd.size() != lists.size()) {
        m_runningEnd.clear();
        m_runningEnd.reserve(lists.size());
        int total = 0;
        for (const CBaseDBRec* rec : lists) {
            total += static_cast<const CRunwayPDR*>(rec)->GetRunwayCount();
            m_runningEnd.push_back(total);
        }
    }
    // The first list whose running total passes n holds the runway.
    const auto it = std::upper_bound(m_runningEnd.begin(), m_runningEnd.end(), n);
    if (it == m_runningEnd.end())
        return nullptr;
    const int list = static_cast<int>(it - m_runningEnd.begin());
    const int before = list == 0 ? 0 : m_runningEnd[static_cast<std::size_t>(list - 1)];
    CVkrDatabaseKey local = key;
    local.m_nPart[1] = list;
    local.m_nPart[2] = n - before;
    local.m_nFlag = 0;
    return GetRunwayList(list)->GetElement(local);
}

int CJeppRunwayDB::FindAirportIndexByIdent(const std::string& ident) const
{
    if (!m_bIdentIndexBuilt) {
        // One pass over the lists (one airport copy each), kept until the
        // lists or the set change.
        m_identIndex.clear();
        m_identIndex.reserve(static_cast<std::size_t>(m_nRecordCount));
        for (int i = 0; i < m_nRecordCount; ++i) {
            std::string id = GetRunwayList(i)->GetAirportIdent(m_pDBSet);
            TrimTrailingSpaces(id);
            m_identIndex.emplace_back(std::move(id), i);
        }
        std::sort(m_identIndex.begin(), m_identIndex.end());
        m_bIdentIndexBuilt = true;
    }
    const auto it = std::lower_bound(m_identIndex.begin(), m_identIndex.end(), std::make_pair(ident, -1));
    return it != m_identIndex.end() && it->first == ident ? it->second : -1;
}

void CJeppRunwayDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                     CStringArray& texts, CKeyList& keys) const
{
    const int i = FindAirportIndexByIdent(id);
    if (i < 0)
        return;
    std::string text = GetTypeName() + " " + GetRunwayList(i)->GetAirportIdent(m_pDBSet);
    if (text.size() < kSearchTextWidth)
        text.resize(kSearchTextWidth, ' ');
    CVkrDatabaseKey key = keyTemplate;
    key.m_nPart[1] = i;
    key.m_nKind = CVkrDatabaseKey::kindNavigation;
    texts.push_back(text);
    keys.Add(key);
}
