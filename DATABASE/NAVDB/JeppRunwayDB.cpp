#include "DATABASE/NAVDB/JeppRunwayDB.h"

#include <algorithm>
#include <new>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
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
// Lists made 32 at a time at their first reading: a list and its runways
// are some 170 bytes, so that the first list read touches two pages.
constexpr unsigned kListChunkShift = 5;

// The airport types lists name, each once, as they are met.
void NoteType(std::vector<std::uint8_t>& types, std::uint8_t type)
{
    if (std::find(types.begin(), types.end(), type) == types.end())
        types.push_back(type);
}

// The lists' airports (type << 16 | record) noted one list after the
// other: whether they are in airport order, and the airport and start of
// every step-th list.
struct ListOrder {
    std::vector<std::uint64_t> steps;
    std::uint32_t last = 0;
    bool ordered = true;
    std::size_t step;
    std::size_t toNextStep = 0;

    ListOrder(std::size_t count, std::size_t every) : step(every) { steps.reserve(count / every + 1); }
    // The next list's airport and start.
    void Note(std::uint32_t airport, std::uint32_t start)
    {
        ordered &= airport >= last;
        last = airport;
        if (toNextStep == 0) [[unlikely]] {
            steps.push_back(std::uint64_t{airport} << 32 | start);
            toNextStep = step;
        }
        --toNextStep;
    }
};
}  // namespace

IMPLEMENT_DYNCREATE(CJeppRunwayDB, CJeppProceduralDB)

CJeppRunwayDB::CStoredLists::CStoredLists(const CJeppRunwayDB& db)
    : m_db(&db),
      m_bytes(db.Store().Bytes()),
      m_count(db.Store().Size()),
      m_headerLength(static_cast<std::uint32_t>(db.m_nListHeaderLength))
{
}

std::uint32_t CJeppRunwayDB::CStoredLists::ListBytes(const unsigned char* bytes, std::uint32_t h)
{
    const std::uint32_t length = GetBE16(bytes);
    return h + (length - h) / CRunwayDescriptor::kLength * CRunwayDescriptor::kLength;
}

std::uint32_t CJeppRunwayDB::CStoredLists::Airport(std::size_t i) const
{
    if (m_bytes)
        return AirportAt(m_bytes + m_db->ListStartOffsets()[i]);
    return ListAirport(i);
}

std::uint32_t CJeppRunwayDB::CStoredLists::ListAirport(std::size_t i) const
{
    const CRunwayPDR* list = m_db->GetRunwayList(static_cast<int>(i));
    return std::uint32_t{list->GetAirportType()} << 16 | list->GetAirportIndex();
}

struct CJeppRunwayDB::ListStarts {
    std::vector<std::uint32_t> offsets;
};

// Runways before each list plus its own: the running numbers.
struct CJeppRunwayDB::RunningEnds {
    std::vector<int> ends;
};

struct CJeppRunwayDB::AirportIndex {
    std::vector<std::uint64_t> lists;
    std::vector<std::uint64_t> steps;
    bool inAirportOrder = false;
};

struct CJeppRunwayDB::AirportTypes {
    std::vector<std::uint8_t> types;
};

const TDerivedKey<CJeppRunwayDB::ListStarts> CJeppRunwayDB::kListStarts{"runway list starts"};
const TDerivedKey<CJeppRunwayDB::AirportTypes> CJeppRunwayDB::kAirportTypes{"airport types named"};

CJeppRunwayDB::CJeppRunwayDB()
{
    SetTypeName("Runway DB");
}

CJeppRunwayDB::~CJeppRunwayDB()
{
    CJeppRunwayDB::RemoveAll();
}

void CJeppRunwayDB::RemoveAll()
{
    m_nListRunways = 0;
    CBaseDatabase::RemoveAll();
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
    const int count = LoadedRecordCount();
    RemoveAll();
    const CFile* file = ar.GetFile();
    if (!file) {
        // Lists from an archive without a file are made as they are read.
        CRecordChange lists = FillRecords();
        lists.Reserve(static_cast<std::size_t>(count));
        TRecordBlock<CRunwayPDR>& block = NewEmptyRecordBlock<CRunwayPDR>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            CRunwayPDR& list = block.Emplace();
            list.SetOwner(this);
            list.Serialize(ar);
            lists.AppendFromBlock(list);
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
    // The airport types the lists name, noted as they are checked: a search
    // by airport identifier asks those members first and walks the lists'
    // headers only on a hit.
    std::vector<std::uint8_t> types;
    int lastType = -1;
    const auto pack = [&](std::size_t lists) {
        Store().Pack(shared, lists, 0, &ViewLists, this);
        // New records: nothing is derived from them yet.
        const bool seeded = Store().Seed(kAirportTypes, AirportTypes{std::move(types)});
        MDN_ASSERT(kSrc, seeded);
    };
    // The runways' positions through one view of the kept bytes.
    const CRunwayDescriptor::CPositionCheck positions(kept, static_cast<std::size_t>(dataBytes));
    for (int i = 0; i < count; ++i) {
        const unsigned char* list = kept;
        const int runways = CRunwayPDR::CheckKept(kept, keptEnd, m_nListHeaderLength, positions);
        if (list[2] != lastType) [[unlikely]] {
            lastType = list[2];
            NoteType(types, list[2]);
        }
        m_nListRunways += static_cast<std::size_t>(runways);
        if (m_nListRunways > room)
            throw CArchiveException(CArchiveException::badIndex);
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressStep, progress,
                     cancel)) {
            // A cancelled load keeps the lists checked so far.
            pack(static_cast<std::size_t>(i) + 1);
            return;
        }
    }
    pack(static_cast<std::size_t>(count));
    if (progress)
        progress(100);
}

const std::vector<std::uint32_t>& CJeppRunwayDB::ListStartOffsets() const
{
    return Store()
        .Derived(kListStarts,
                 [this](ListStarts& made) {
                     const std::size_t count = Store().Size();
                     const unsigned char* bytes = Store().Bytes();
                     const auto h = static_cast<std::uint32_t>(m_nListHeaderLength);
                     made.offsets.resize(count + 1);
                     std::uint32_t at = 0;
                     for (std::size_t i = 0; i < count; ++i) {
                         made.offsets[i] = at;
                         at += CStoredLists::ListBytes(bytes + at, h);
                     }
                     made.offsets[count] = at;
                 })
        .offsets;
}

std::size_t CJeppRunwayDB::RunwaysBefore(const std::vector<std::uint32_t>& starts, std::size_t index) const
{
    return (starts[index] - index * static_cast<std::size_t>(m_nListHeaderLength)) /
           CRunwayDescriptor::kLength;
}

void CJeppRunwayDB::ViewLists(void* ctx)
{
    auto& db = *static_cast<CJeppRunwayDB*>(ctx);
    // Room only, for the lists and after them their runways (one
    // allocation): no list is built, and no page touched, before its first
    // reading. Runways need no destruction.
    static_assert(kRecordFreedWithBlock<CRunwayDescriptor>);
    static_assert(alignof(CRunwayDescriptor) <= BulkMemory::kAlignment);
    db.Store().ViewLazily<CRunwayPDR>(
        db.Store().Size(),
        [&db](CRunwayPDR& list, std::size_t i, void* runways) {
            const std::vector<std::uint32_t>& starts = db.ListStartOffsets();
            list.SetOwner(&db);
            list.MakeFrom(db.Store().Bytes() + starts[i], db.m_nListHeaderLength,
                          static_cast<CRunwayDescriptor*>(runways) + db.RunwaysBefore(starts, i));
        },
        kListChunkShift, RecordRoom::kTouchedInChunks, db.m_nListRunways * sizeof(CRunwayDescriptor));
}

bool CJeppRunwayDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= GetRecordCount())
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
    if (GetRecordCount() == 0xFFFF)
        return -1;
    auto copy = std::make_unique<CRunwayPDR>(list);
    copy->SetOwner(this);
    for (int i = 0; i < copy->GetRunwayCount(); ++i)
        copy->GetRunway(i)->SetOwner(this);
    ChangeRecords().Append(std::move(copy));
    return GetRecordCount() - 1;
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
        MDN_ASSERT(kSrc, key.m_nPart[1] >= 0 && key.m_nPart[1] < GetRecordCount());
        return RecordAt(key.m_nPart[1]);
    }
    return RecordAt(key.m_nPart[1])->GetElement(key);
}

CBaseDBRec* CJeppRunwayDB::GetRunwayByFlatIndex(const CVkrDatabaseKey& key) const
{
    const int n = key.m_nPart[1];
    if (n < 0)
        return nullptr;
    // Of these records: a list replaced by one of another runway count
    // moves every later running number.
    static constexpr TDerivedKey<RunningEnds> kRunningEnds{"running runway ends"};
    const std::vector<int>& ends =
        Store()
            .Derived(kRunningEnds,
                     [this](RunningEnds& made) {
                         const auto lists = Records();
                         made.ends.reserve(lists.size());
                         int total = 0;
                         for (const CBaseDBRec* rec : lists) {
                             total += static_cast<const CRunwayPDR*>(rec)->GetRunwayCount();
                             made.ends.push_back(total);
                         }
                     })
            .ends;
    // The first list whose running total passes n holds the runway.
    const auto it = std::upper_bound(ends.begin(), ends.end(), n);
    if (it == ends.end())
        return nullptr;
    const int list = static_cast<int>(it - ends.begin());
    const int before = list == 0 ? 0 : ends[static_cast<std::size_t>(list - 1)];
    CVkrDatabaseKey local = key;
    local.m_nPart[1] = list;
    local.m_nPart[2] = n - before;
    local.m_nFlag = 0;
    return GetRunwayList(list)->GetElement(local);
}

const CJeppRunwayDB::AirportIndex& CJeppRunwayDB::Airports() const
{
    static constexpr TDerivedKey<AirportIndex> kAirports{"lists by airport"};
    return Store().Derived(kAirports, [this](AirportIndex& index) {
        const CStoredLists lists = StoredLists();
        const std::size_t count = lists.Size();
        // One walk over the lists (their headers while they are stored,
        // which also gives where they start, kept for making them) tells
        // whether they are in airport order; then every kAirportStep-th of
        // them is all the search needs.
        ListOrder order(count, kAirportStep);
        std::vector<std::uint32_t> starts(lists.Stored() ? count + 1 : 0);
        const std::uint32_t end =
            lists.Walk(0, 0, [&](std::size_t i, std::uint32_t airport, std::uint32_t at) {
                if (!starts.empty())
                    starts[i] = at;
                if (order.ordered)
                    order.Note(airport, at);
                return true;
            });
        if (!starts.empty()) {
            starts[count] = end;
            // Not kept when the first reading of a list made them already:
            // from the same bytes, the same offsets.
            static_cast<void>(Store().Seed(kListStarts, ListStarts{std::move(starts)}));
        }
        if (order.ordered) {
            index.inAirportOrder = true;
            index.steps = std::move(order.steps);
            index.steps.shrink_to_fit();
            return;
        }
        // Else (airport type << 16 | airport record, list) of every list, sorted.
        index.lists.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            index.lists.push_back(std::uint64_t{lists.Airport(i)} << 32 | i);
        std::sort(index.lists.begin(), index.lists.end());
    });
}

const std::vector<std::uint8_t>& CJeppRunwayDB::AirportTypesNamed() const
{
    // A load from a file notes them as it checks the lists.
    return Store()
        .Derived(kAirportTypes,
                 [this](AirportTypes& made) {
                     StoredLists().Walk(0, 0, [&made](std::size_t, std::uint32_t airport, std::uint32_t) {
                         NoteType(made.types, static_cast<std::uint8_t>(airport >> 16));
                         return true;
                     });
                 })
        .types;
}

int CJeppRunwayDB::FindAirportIndexByIdent(const std::string& ident) const
{
    if (ident.empty()) {
        // Lists whose airport cannot be read have no identifier.
        int found = -1;
        StoredLists().Walk(0, 0, [this, &found](std::size_t i, std::uint32_t airport, std::uint32_t) {
            CBaseDatabase* airports = nullptr;
            if (m_pDBSet && m_pDBSet->FindDatabase(static_cast<std::uint16_t>(airport >> 16), airports) &&
                airports && airports->GetRecordPtr(static_cast<int>(airport & 0xFFFF)))
                return true;
            found = static_cast<int>(i);
            return false;
        });
        return found;
    }
    std::uint32_t key = 0;
    const bool keyed = CBaseDatabase::IdentKey(ident, key);
    int first = -1;
    // The lists' airport index is made only when an airport has the identifier.
    for (const std::uint8_t type : AirportTypesNamed()) {
        CBaseDatabase* airports = nullptr;
        if (!m_pDBSet || !m_pDBSet->FindDatabase(type, airports) || !airports)
            continue;
        // The airports' identifiers as the members answer them (airports
        // still in their stored bytes are not made for it).
        const int count = airports->GetRecordCount();
        for (int a = airports->BinarySearchByIdent(ident, keyed, key, 0, count - 1);
             a >= 0 && airports->HasIdentAt(a, ident, keyed, key); ++a) {
            const int list = FindRecordIndexByAirport(type, static_cast<std::uint16_t>(a));
            if (list >= 0 && (first < 0 || list < first))
                first = list;
        }
    }
    return first;
}

int CJeppRunwayDB::FindRecordIndexByAirport(std::uint16_t typeCode, std::uint16_t recordIndex) const
{
    if (typeCode > 0xFF)
        return -1;
    const AirportIndex& index = Airports();
    const std::uint32_t wanted = std::uint32_t{typeCode} << 16 | recordIndex;
    if (index.inAirportOrder) {
        // From the last step whose airport sorts before the one wanted (or
        // the first list), the first list not before it.
        const auto step =
            std::lower_bound(index.steps.begin(), index.steps.end(), std::uint64_t{wanted} << 32);
        std::size_t i = 0;
        std::uint32_t offset = 0;
        if (step != index.steps.begin()) {
            i = static_cast<std::size_t>(step - index.steps.begin() - 1) * kAirportStep;
            offset = static_cast<std::uint32_t>(*(step - 1) & 0xFFFFFFFFu);
        }
        int found = -1;
        StoredLists().Walk(i, offset, [wanted, &found](std::size_t j, std::uint32_t airport, std::uint32_t) {
            if (airport < wanted)
                return true;
            if (airport == wanted)
                found = static_cast<int>(j);
            return false;
        });
        return found;
    }
    const std::uint64_t key = std::uint64_t{wanted} << 32;
    const auto it = std::lower_bound(index.lists.begin(), index.lists.end(), key);
    if (it == index.lists.end() || (*it >> 32) != (key >> 32))
        return -1;
    return static_cast<int>(*it & 0xFFFFFFFFu);
}

void CJeppRunwayDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                     CStringArray& texts, CKeyList& keys) const
{
    const int i = FindAirportIndexByIdent(id);
    if (i < 0)
        return;
    const CRunwayPDR* list = GetRunwayList(i);
    // An airport whose identifier is id (by its key: an airport kept as its
    // stored bytes is not made to read it) gives id as its text.
    CBaseDatabase* db = nullptr;
    std::uint32_t identKey = 0;
    const bool same = m_pDBSet && m_pDBSet->FindDatabase(list->GetAirportType(), db) && db &&
                      CBaseDatabase::IdentKey(id, identKey) &&
                      db->HasIdentAt(list->GetAirportIndex(), id, true, identKey);
    std::string text = GetTypeName() + " " + (same ? id : list->GetAirportIdent(m_pDBSet));
    if (text.size() < kSearchTextWidth)
        text.resize(kSearchTextWidth, ' ');
    CVkrDatabaseKey key = keyTemplate;
    key.m_nPart[1] = i;
    key.m_nKind = CVkrDatabaseKey::kindNavigation;
    texts.push_back(text);
    keys.Add(key);
}
