/*
 * Holds procedure records, writes them to an archive and resolves keys to them. A lookup runs in
 * two steps on the same key: GetProceduralKey with an airport key fills in part 1, then with a
 * name it lets that record complete the key. GetRecord turns the key into a record or an element
 * of it.
 */
#include "DATABASE/JeppProceduralDB.h"

#include "DATABASE/DatabaseSet.h"
#include "app/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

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

void CJeppProceduralDB::Serialize(CArchive& ar)
{
    // A loading archive is only logged and left unread, so the records stay as they were.
    if (!ar.IsStoring()) {
        MDN_LOG(kSrc, "Loading failed !!! ", 1);
        return;
    }
    // The packed lengths are summed first because the file length is set before the base class
    // serializes; the records follow in index order.
    std::uint32_t sum = 0;
    for (const CBaseDBRec* rec : m_records)
        sum += static_cast<const CProceduralDataRecord*>(rec)->GetPackedLength();
    SetFileLength(sum);
    CBaseDatabase::Serialize(ar);
    for (CBaseDBRec* rec : m_records)
        rec->Serialize(ar);
}

CProceduralDataRecord* CJeppProceduralDB::RecordAt(int index) const
{
    // The negative test must precede the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= m_nRecordCount || static_cast<std::size_t>(index) >= m_records.size())
        throw CInvalidArgException();
    return static_cast<CProceduralDataRecord*>(m_records[static_cast<std::size_t>(index)]);
}

CProceduralDataRecord* CJeppProceduralDB::pGetPDR(int index) const
{
    MDN_ASSERT(kSrc, index >= 0);
    MDN_ASSERT(kSrc, index < m_nRecordCount);
    return RecordAt(index);
}

// A null part 1 gives nullptr, but an index out of range throws from RecordAt.
CBaseDBRec* CJeppProceduralDB::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(1))
        return nullptr;
    CProceduralDataRecord* rec = RecordAt(key.m_nPart[1]);
    if (key.IsNull(2))
        return rec;
    return rec->GetElement(key);
}

// Linear search: the first record matching both type and index wins, and -1 means none.
int CJeppProceduralDB::FindRecordIndexByAirport(std::uint16_t type, std::uint16_t index) const
{
    for (int i = 0; i < m_nRecordCount; ++i) {
        const auto* rec = static_cast<const CProceduralDataRecord*>(m_records[static_cast<std::size_t>(i)]);
        if (rec->GetAirportType() == type && rec->GetAirportIndex() == index)
            return i;
    }
    return -1;
}

// On success only part 1 of key changes; on failure all five parts become -1.
int CJeppProceduralDB::FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const
{
    const std::uint16_t type = m_pDBSet ? m_pDBSet->GetKeyType(airportKey) : 0;
    const int index = airportKey.IsNull(1)
                          ? -1
                          : FindRecordIndexByAirport(type, static_cast<std::uint16_t>(airportKey.m_nPart[1]));
    if (index > -1)
        key.m_nPart[1] = index;
    else
        key.SetNull();
    return index;
}

void CJeppProceduralDB::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (key.IsNull(1)) {
        if (const auto* airportKey = std::get_if<CVkrDatabaseKey>(&what)) {
            FindAirportRecordKey(*airportKey, key);
            return;
        }
    } else if (const auto* name = std::get_if<std::string>(&what)) {
        RecordAt(key.m_nPart[1])->FindProcedureKey(name->c_str(), key);
        return;
    }
    // Reached when what does not suit the key's state, such as a name before a record is chosen.
    MDN_ASSERT(kSrc, false);
    key.SetNull();
}
