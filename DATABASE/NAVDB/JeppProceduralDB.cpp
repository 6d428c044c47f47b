/*
 * Gives databases of variable-length procedural records their storing, loading and key lookup.
 * Storing first totals the packed lengths of the records, because the file length can't be derived
 * from a record count, and then lets each record write itself. ReadProceduralFile works the other
 * way round: headers, a plausibility test of the count, one block of empty records, then each
 * record parses itself in file order. Lookups narrow a key step by step, from airport to record
 * index here, and from there to procedure, segment and leg inside the record.
 */
#include "DATABASE/NAVDB/JeppProceduralDB.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/ProceduralLegRecord.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCDB";
}

IMPLEMENT_DYNCREATE(CJeppProceduralDB, CBaseDatabase)

CJeppProceduralDB::CJeppProceduralDB()
{
    SetTypeName("Procedural DB");
}

CJeppProceduralDB::~CJeppProceduralDB()
{
    CBaseDatabase::RemoveAll();
}

void CJeppProceduralDB::SetFileLength(std::uint32_t length)
{
    // Callers pass the bytes of the records only: packed lengths of 40 and 60 give a sum of 100
    // and a file length of 116.
    m_nFileLength = length + 16;
}

std::uint32_t CJeppProceduralDB::ComputeFileLength()
{
    // The file length comes from the records' packed lengths (SetFileLength).
    return m_nFileLength;
}

void CJeppProceduralDB::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        MDN_LOG(kSrc, "Loading failed !!! ", 1);
        return;
    }
    const auto& records = Records();
    std::uint32_t sum = 0;
    for (const CBaseDBRec* rec : records)
        if (const auto* pdr = dynamic_cast<const CProceduralDataRecord*>(rec))
            sum += pdr->GetPackedLength();
    // Must come before the headers are written, since ComputeFileLength only hands back the value
    // stored here.
    SetFileLength(sum);
    CBaseDatabase::Serialize(ar);
    for (CBaseDBRec* rec : records)
        rec->Serialize(ar);
}

// Has to stay a lower bound: ReadProceduralFile multiplies it by the record count and refuses a
// file with less room, so a term set too high would reject good files.
std::size_t CJeppProceduralDB::MinRecordLength(int group)
{
    const int recordHeader = IsProcGroup23(group) ? 6 : 5;
    const int segmentHeader = CProceduralSegment::GetHeaderLengthForType(0, group);
    return static_cast<std::size_t>(recordHeader + CPDRProcedure::GetHeaderLengthForGroup(group) +
                                    segmentHeader + CProceduralLegRecord::MinPackedLength(group));
}

void CJeppProceduralDB::StoreInOwnGroup(CArchive& ar)
{
    if (m_nSystemType < 0 || m_nSystemType > 3)
        m_nSystemType = 2;
    // The qualified call bypasses virtual dispatch. A derived Serialize that stores through this
    // method, as the runway database's does, would otherwise call itself without end.
    CJeppProceduralDB::Serialize(ar);
}

void CJeppProceduralDB::NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records)
{
    CProceduralDataRecord* block = NewRecordBlock<CProceduralDataRecord>(count);
    records.resize(count);
    // Handing out pointers rather than the block lets an override use a larger record class, which
    // indexing through a base pointer would step through wrongly.
    for (std::size_t i = 0; i < count; ++i)
        records[i] = &block[i];
}

void CJeppProceduralDB::ReadProceduralFile(CArchive& ar, int kind, int progressStep, FileProgressFn progress,
                                           int* cancel)
{
    CBaseDatabase::Serialize(ar);
    if (ar.IsStoring())
        return;
    const auto count = static_cast<std::uint16_t>(LoadedRecordCount());
    // Every record takes some bytes: a count the file cannot hold is corrupt.
    if (const CFile* file = ar.GetFile()) {
        const std::uint64_t length = file->GetLength();
        const auto offset = static_cast<std::uint64_t>(GetDataOffset());
        // Unsigned subtraction would wrap to a huge number if the data offset lay past the end of
        // the file, so that case counts as no room.
        const std::uint64_t available = length > offset ? length - offset : 0;
        if (static_cast<std::uint64_t>(count) * MinRecordLength(m_nSystemType) > available) {
            MDN_ASSERT(kSrc, false);
            throw CArchiveException(CArchiveException::badIndex);
        }
    }
    // Old records are dropped only after the count has passed, so a refused count leaves them in
    // place.
    CBaseDatabase::RemoveAll();
    ReserveRecords(count);
    std::vector<CProceduralDataRecord*> records;
    NewProceduralRecords(count, records);
    // An override of the hook may deliver too few records, and the loop below indexes up to count.
    if (records.size() < count)
        throw CArchiveException(CArchiveException::badIndex);
    const int step = progressStep > 0 ? progressStep : 1;
    for (int i = 0; i < count; ++i) {
        CProceduralDataRecord* rec = records[static_cast<std::size_t>(i)];
        rec->SetProcKind(kind);
        rec->SetOwner(this);
        rec->Serialize(ar);
        // Appended only once it has been read, so a record whose reading throws never joins the
        // list. On cancel the records read so far, this one included, stay and 100 percent is not
        // reported.
        AppendFromBlock(*rec);
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), step, progress, cancel))
            return;
    }
    if (progress)
        progress(100);
}

CProceduralDataRecord* CJeppProceduralDB::FindRecordAt(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    return dynamic_cast<CProceduralDataRecord*>(RecordToHandOut(static_cast<std::size_t>(index)));
}

CProceduralDataRecord* CJeppProceduralDB::RecordAt(int index) const
{
    CProceduralDataRecord* pdr = FindRecordAt(index);
    if (!pdr)
        throw CInvalidArgException();
    return pdr;
}

CProceduralDataRecord* CJeppProceduralDB::pGetPDR(int index) const
{
    MDN_ASSERT(kSrc, index >= 0);
    MDN_ASSERT(kSrc, index < GetRecordCount());
    return RecordAt(index);
}

CBaseDBRec* CJeppProceduralDB::GetRecord(const CVkrDatabaseKey& key) const
{
    // A key read from a file may name a record that does not exist: not found.
    CProceduralDataRecord* rec = key.IsNull(1) ? nullptr : FindRecordAt(key.m_nPart[1]);
    // With no procedure part the key means the whole record; otherwise the record resolves the
    // remaining parts.
    if (!rec || key.IsNull(2))
        return rec;
    return rec->GetElement(key);
}

// A linear search, so the cost grows with the record count; if two records name the same airport,
// the lower index wins.
int CJeppProceduralDB::FindRecordIndexByAirport(std::uint16_t typeCode, std::uint16_t recordIndex) const
{
    const auto& records = Records();
    for (int i = 0; i < GetRecordCount(); ++i) {
        const auto* pdr = dynamic_cast<const CProceduralDataRecord*>(records[static_cast<std::size_t>(i)]);
        if (pdr && pdr->GetAirportType() == typeCode && pdr->GetAirportIndex() == recordIndex)
            return i;
    }
    return -1;
}

int CJeppProceduralDB::FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const
{
    const CDatabaseSet* set = GetDatabaseSet();
    const std::uint16_t type = set ? set->GetKeyType(airportKey) : 0;
    const int index = airportKey.IsNull(1)
                          ? -1
                          : FindRecordIndexByAirport(type, static_cast<std::uint16_t>(airportKey.m_nPart[1]));
    // A hit changes part 1 alone and keeps the caller's other parts; a miss nulls the whole key.
    if (index > -1)
        key.m_nPart[1] = index;
    else
        key.SetNull();
    return index;
}

void CJeppProceduralDB::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    // A part 1 of -1 asks for the airport's record, which only an airport key can answer. Once
    // part 1 is filled in, a further call searches inside that record.
    if (key.m_nPart[1] == -1) {
        if (const auto* airportKey = std::get_if<CVkrDatabaseKey>(&what)) {
            FindAirportRecordKey(*airportKey, key);
        } else {
            MDN_ASSERT(kSrc, false);
            key.SetNull();
        }
        return;
    }
    if (const CProceduralDataRecord* rec = FindRecordAt(key.m_nPart[1]))
        rec->FindProcedureKey(what, key);
    else
        key.SetNull();
}

bool CJeppProceduralDB::IsProcedureAvailable(const CProceduralDataRecord* record, int procedureIndex) const
{
    const CPDRProcedure* proc = record->GetProcedure(procedureIndex);
    const auto& segments = proc->GetSegmentList();
    for (int s = 0; s < segments.GetSize(); ++s) {
        const auto& legs = segments.GetAt(s)->GetLegList();
        for (int l = 0; l < legs.GetSize(); ++l) {
            const CProceduralLegRecord* leg = legs.GetAt(l);
            // A leg with fix type 0 names no fix and can't rule the procedure out, and a procedure
            // without legs counts as available.
            if (leg->GetFixTypeCode() != 0 && leg->GetRawFixKey().IsNull(0))
                return false;
        }
    }
    return true;
}

int CJeppProceduralDB::ListProcedures(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                      CStringArray& names, CKeyList& keys) const
{
    CVkrDatabaseKey k = key;
    const int index = FindAirportRecordKey(airportKey, k);
    if (index < 0)
        return -1;
    const CProceduralDataRecord* rec = pGetPDR(index);
    // RecordAt throws rather than returning null, but pGetPDR is virtual and the runway database's
    // override returns null.
    if (!rec)
        return -1;
    int listed = 0;
    for (int i = 0; i < rec->GetProcedureCount(); ++i) {
        if (!IsProcedureAvailable(rec, i))
            continue;
        names.push_back(GetTypeName() + "  " + rec->GetProcedure(i)->GetID());
        // The key takes the procedure's own index, not its place in the list: if procedure 1 of 0
        // to 2 is unavailable, the keys hold 0 and 2 and the result is 2. An airport whose
        // procedures are all unavailable gives 0, not -1.
        k.m_nPart[2] = i;
        keys.Add(k);
        ++listed;
    }
    return listed;
}
