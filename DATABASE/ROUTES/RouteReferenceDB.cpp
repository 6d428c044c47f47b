/*
 * Keeps the numbered records of a route reference database and moves them to and from an archive.
 * Record 0, the header, lives in the base class's store; element n lives in m_elements at n - 1
 * with a flag telling whether the database must delete it. Loading makes owned elements,
 * TakeRecord hands them out, and FreeAllElements deletes those left over. AddRecord with a pointer
 * lists elements that stay owned elsewhere, for writing. The company form stores the records in
 * use, the pilot form fills its whole capacity with a chain of free records.
 */
#include "DATABASE/ROUTES/RouteReferenceDB.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "DATABASE/ROUTES/RouteRefDBFreeRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/Progress.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEREFDB";
constexpr int kHeaderLength = 16;
}  // namespace

IMPLEMENT_DYNAMIC(CRouteReferenceDB, CBaseDatabase)
IMPLEMENT_DYNCREATE(CCompRteReferenceDB, CRouteReferenceDB)
IMPLEMENT_DYNCREATE(CPilotRteReferenceDB, CRouteReferenceDB)

CRouteReferenceDB::CRouteReferenceDB(std::uint16_t dbType, int capacity, int systemType)
    : m_nFullCapacity(capacity)
{
    MDN_ASSERT(kSrc, systemType >= 0 && systemType <= 3);
    // The header appended at the end of this constructor must become record 0, so the store has to
    // start empty.
    MDN_ASSERT(kSrc, Store().Size() == 0);
    m_nSystemType = systemType;
    m_nHeaderLength = kHeaderLength;
    // Set before ResetHeaderRecord, which builds the header to this length.
    SetRecordLength(GetRouteElementLength());
    SetDBType(dbType);
    SetMaxRecords(capacity);
    ResetHeaderRecord();
}

// The store deletes record 0.
CRouteReferenceDB::~CRouteReferenceDB()
{
    DropElements();
}

void CRouteReferenceDB::DropElements()
{
    // The list is emptied before the deletes start, so it holds no pointer to a deleted element.
    // Unowned elements are dropped from the list but not deleted.
    CElements elements = std::move(m_elements);
    m_elements.clear();
    for (const CElement& element : elements)
        if (element.owned)
            delete element.rec;
}

int CRouteReferenceDB::AppendOwned(std::unique_ptr<CRouteRefDBRec> element)
{
    // Released after push_back: if growing the list throws, the unique_ptr still owns the element
    // and frees it.
    m_elements.push_back({element.get(), true});
    element.release();
    // The count includes the header: with a header and two elements, a third makes the count 4 and
    // gets number 3.
    return GetRecordCount() - 1;
}

int CRouteReferenceDB::GetRecordCount() const
{
    return static_cast<int>(Store().Size() + m_elements.size());
}

CBaseDBRec* CRouteReferenceDB::GetRecordPtr(int index) const
{
    // Numbers from 1 up come from m_elements and may give null for an element already taken; the
    // rest go to the base class.
    if (index >= 1)
        return GetElementAt(index);
    return CBaseDatabase::GetRecordPtr(index);
}

CBaseDBRec* CRouteReferenceDB::GetAt(int index) const
{
    if (index >= 1)
        return GetElementAt(index);
    return CBaseDatabase::GetAt(index);
}

bool CRouteReferenceDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 1)
        return CBaseDatabase::GetRecordCopy(index, out);
    const CRouteRefDBRec* element = GetElementAt(index);
    // Both a number out of range and an emptied place end here, with out unchanged.
    if (!element)
        return false;
    out = std::make_unique<CRouteRefDBRec>(*element);
    return true;
}

bool CRouteReferenceDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 1)
        return CBaseDatabase::ReplaceRecord(index, rec);
    const auto* from = dynamic_cast<const CRouteRefDBRec*>(&rec);
    if (!from || index >= GetRecordCount())
        return false;
    // Copied before the old element is deleted, so rec may be the very element being replaced.
    auto copy = std::make_unique<CRouteRefDBRec>(*from);
    copy->SetOwner(this);
    CElement& element = m_elements[static_cast<std::size_t>(index - 1)];
    // An unowned element stays with its owner; the place itself becomes owned from here on.
    if (element.owned)
        delete element.rec;
    element = {copy.release(), true};
    NoteRecordsChanged();
    return true;
}

bool CRouteReferenceDB::DeleteRecord(int index)
{
    if (index < 1)
        return CBaseDatabase::DeleteRecord(index);
    if (index >= GetRecordCount())
        return false;
    const auto at = m_elements.begin() + (index - 1);
    const CElement element = *at;
    // Later elements move down by one: after deleting 2, the former 3 is 2. Numbers held by a
    // caller must be looked up again.
    m_elements.erase(at);
    if (element.owned)
        delete element.rec;
    NoteRecordsChanged();
    return true;
}

int CRouteReferenceDB::AddRecord(const CBaseDBRec& rec)
{
    const auto* from = dynamic_cast<const CRouteRefDBRec*>(&rec);
    // The header counts towards the capacity: with a capacity of 100 the last number given is 99.
    if (!from || GetRecordCount() >= m_nCapacity)
        return -1;
    auto copy = std::make_unique<CRouteRefDBRec>(*from);
    copy->SetOwner(this);
    const int index = AppendOwned(std::move(copy));
    NoteRecordsChanged();
    return index;
}

int CRouteReferenceDB::Append(std::unique_ptr<CBaseDBRec> rec)
{
    // The first record of an empty store becomes record 0 and belongs to the base class.
    if (Store().Size() == 0)
        return CBaseDatabase::Append(std::move(rec));
    auto* element = dynamic_cast<CRouteRefDBRec*>(rec.get());
    if (!element)
        return -1;
    // Ownership moves once the cast has succeeded; on the failing path above, rec still deletes
    // the record.
    rec.release();
    const int index = AppendOwned(std::unique_ptr<CRouteRefDBRec>(element));
    NoteRecordsChanged();
    return index;
}

void CRouteReferenceDB::ResetHeaderRecord()
{
    auto header = std::make_unique<CRouteRefDBFreeRec>(GetRecordLength());
    MDN_ASSERT(kSrc,
               header->m_nFreeCount == 0 && header->m_nDBType == 0xFFFF && header->m_nNextFree == 0xFFFF);
    // The store must be empty at this point, or the header would not be record 0.
    ChangeRecords().Append(std::move(header));
}

void CRouteReferenceDB::RemoveAll()
{
    DropElements();
    ChangeRecords().Truncate(0);
    SetMaxRecords(m_nFullCapacity);
    ResetHeaderRecord();
}

void CRouteReferenceDB::SetSystemType(int type)
{
    m_nSystemType = type;
    if (type >= 0 && type <= 3)
        m_nHeaderLength = kHeaderLength;
}

int CRouteReferenceDB::GetDataOffset() const
{
    // Gives the offset just past the records, for example 240 bytes beyond the base offset for 10
    // records of 24. ReadRecords calls the base version to get where they begin.
    return CBaseDatabase::GetDataOffset() + GetRecordCount() * m_nRecordLength;
}

CRouteRefDBFreeRec* CRouteReferenceDB::GetHeaderRecord() const
{
    const auto& records = Records();
    return records.empty() ? nullptr : static_cast<CRouteRefDBFreeRec*>(RecordToHandOut(0));
}

void CRouteReferenceDB::FreeAllElements()
{
    CRecordChange records = ChangeRecords();
    if (m_nSystemType < 0 || m_nSystemType > 3)
        return;
    if (records.Empty()) {
        ResetHeaderRecord();
        return;
    }
    // The free chain and whatever else no route took: every element this
    // database still owns, each deleted once. The routes hold the
    // elements now; the room for them is not kept.
    records.Truncate(1);
    // Elements handed out by TakeRecord have left a null, unowned place behind, so they survive
    // this.
    DropElements();
    m_elements.shrink_to_fit();
    // 0xFFFF ends the free chain, as in the last free record of a pilot file.
    GetHeaderRecord()->m_nNextFree = 0xFFFF;
}

int CRouteReferenceDB::AddRecord(CRouteRefDBRec* element)
{
    CRecordChange records = ChangeRecords();
    if (records.Empty())
        ResetHeaderRecord();
    // Listed as not owned: the caller must keep the element alive while it is listed, since
    // WriteElements uses the pointer.
    m_elements.push_back({element, false});
    NoteRecordsChanged();
    return GetRecordCount() - 1;
}

void CRouteReferenceDB::ReserveElements(int count)
{
    // The count is room for further elements, not a total; a negative one counts as 0.
    m_elements.reserve(m_elements.size() + static_cast<std::size_t>(std::max(count, 0)));
}

CRouteRefDBRec* CRouteReferenceDB::GetElementAt(int recordNumber) const
{
    if (recordNumber < 1 || static_cast<std::size_t>(recordNumber) > m_elements.size())
        return nullptr;
    return m_elements[static_cast<std::size_t>(recordNumber - 1)].rec;
}

CRouteRefDBRec* CRouteReferenceDB::TakeRecord(int recordNumber)
{
    // The record number stays, empty: the element is its route's from now on.
    if (recordNumber < 1 || static_cast<std::size_t>(recordNumber) > m_elements.size())
        return nullptr;
    CElement& element = m_elements[static_cast<std::size_t>(recordNumber - 1)];
    // A second take of the same number, or an element owned elsewhere, gives null. On success the
    // caller has to delete the element.
    if (!element.owned)
        return nullptr;
    element.owned = false;
    return std::exchange(element.rec, nullptr);
}

void CRouteReferenceDB::ReadRecords(CArchive& ar, int maxRecords)
{
    CRecordChange records = ChangeRecords();
    const int count = LoadedRecordCount();
    const int length = m_nRecordLength;
    // Everything is checked before the old records are dropped, so a refused count or length
    // leaves the elements as they were.
    bool fits = count >= 1 && count <= maxRecords && length == CRouteRefDBRec::kStoredLength;
    if (fits) {
        if (const CFile* file = ar.GetFile()) {
            const std::uint64_t size = file->GetLength();
            const auto offset = static_cast<std::uint64_t>(CBaseDatabase::GetDataOffset());
            // size >= offset comes first because the unsigned subtraction would wrap. A count of
            // 1000 needs 24000 bytes after the offset. An archive without a file skips this test.
            fits = size >= offset && static_cast<std::uint64_t>(count) * length <= size - offset;
        }
    }
    if (!fits)
        throw CArchiveException(CArchiveException::badIndex);
    records.Truncate(0);
    DropElements();
    m_elements.reserve(static_cast<std::size_t>(count - 1));
    auto header = std::make_unique<CRouteRefDBFreeRec>(length);
    CRouteRefDBFreeRec& headerRead = *header;
    // The store owns the header before it is read, so a failed read leaks nothing; the reference
    // taken above stays valid after the move.
    records.Append(std::move(header));
    headerRead.Serialize(ar);
    for (int i = 1; i < count; ++i) {
        // Tens of thousands of elements: the splash, when up, shows them going.
        StepFileProgress(static_cast<std::size_t>(i), static_cast<std::size_t>(count), 4096);
        auto element = std::make_unique<CRouteRefDBRec>(length, CRouteRefDBRec::CToRead{});
        CRouteRefDBRec& read = *element;
        // Listed before it is read: if Serialize throws, the database owns the element and deletes
        // it later.
        AppendOwned(std::move(element));
        read.Serialize(ar);
    }
    // The capacity field is the file's count; the database holds its full capacity again.
    SetMaxRecords(m_nFullCapacity);
}

void CRouteReferenceDB::WriteElements(CArchive& ar, int first, int end) const
{
    for (int i = first; i < end; ++i) {
        // The end number is exclusive. A place without an element still gets a record, so those
        // after it keep their numbers in the file.
        CRouteRefDBRec* element = i >= 1 ? GetElementAt(i) : nullptr;
        MDN_ASSERT(kSrc, element != nullptr);
        if (element) {
            element->Serialize(ar);
        } else {
            CRouteRefDBRec empty(m_nRecordLength);
            empty.Serialize(ar);
        }
    }
}

CCompRteReferenceDB::CCompRteReferenceDB(int systemType)
    : CRouteReferenceDB(kFirstType, kCapacity, systemType)
{
    SetTypeName("Company Route Reference");
    SetRecordLength(CRouteRefDBRec::kStoredLength);
    GetHeaderRecord()->m_nNextFree = 0xFFFF;
}

void CCompRteReferenceDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The capacity field written by the base carries the record count, header included, which
        // ReadRecords needs on loading. The full capacity is restored right after.
        SetMaxRecords(GetRecordCount());
        SetRecordLength(CRouteRefDBRec::kStoredLength);
        CBaseDatabase::Serialize(ar);
        SetMaxRecords(kCapacity);
        // Record 0 goes out as a fresh header, whatever the one in memory holds.
        CRouteRefDBFreeRec header(GetRecordLength());
        header.Serialize(ar);
        WriteElements(ar, 1, GetRecordCount());
        return;
    }
    CBaseDatabase::Serialize(ar);
    // Record 0 and one record for each of the most elements a file holds.
    ReadRecords(ar, kCapacity + 1);
}

CPilotRteReferenceDB::CPilotRteReferenceDB() : CPilotRteReferenceDB(GetRouteSystemType())
{
    MDN_LOG("DATABASE\\RTEREFDB", " CPilotRteReferenceDB constructor", 1);
}

CPilotRteReferenceDB::CPilotRteReferenceDB(int systemType) : CRouteReferenceDB(kType, kCapacity, systemType)
{
    SetTypeName("Pilot Route Reference");
    MDN_ASSERT(kSrc, GetRecordCount() != 0);
    GetHeaderRecord()->m_nNextFree = 0xFFFF;
}

void CPilotRteReferenceDB::Serialize(CArchive& ar)
{
    m_nHeaderLength = kHeaderLength;
    MDN_ASSERT(kSrc, m_nSystemType >= 0 && m_nSystemType <= 3);
    if (ar.IsStoring()) {
        const auto inUse = static_cast<std::uint16_t>(GetRecordCount());
        SetMaxRecords(kCapacity);
        CBaseDatabase::Serialize(ar);
        CRouteRefDBFreeRec header(GetRecordLength());
        header.m_nDBType = kType;
        // The count includes the header, so it is also the first free number: with nine elements
        // it is 10, records 1 to 9 are in use and the chain starts at 10.
        header.m_nNextFree = inUse;
        header.m_nFreeCount = static_cast<std::uint16_t>(kCapacity - inUse);
        header.Serialize(ar);
        WriteElements(ar, 1, inUse);
        for (int i = inUse; i < kCapacity; ++i) {
            // Free record i names i + 1 and the last one holds 0xFFFF. The same object is reused,
            // so type and free count repeat those of record 0.
            header.m_nNextFree = i + 1 < kCapacity ? static_cast<std::uint16_t>(i + 1) : 0xFFFF;
            header.Serialize(ar);
        }
        return;
    }
    CBaseDatabase::Serialize(ar);
    // The free records are read as elements too and stay owned by the database until
    // FreeAllElements or a later clearing deletes them.
    ReadRecords(ar, kCapacity);
}
