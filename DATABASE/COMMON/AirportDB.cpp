#include "DATABASE/COMMON/AirportDB.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "foundation/DoubleArray.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\AIRPORTDB";
constexpr int kProgressStep = 80;
}  // namespace

IMPLEMENT_DYNCREATE(CAirportDB, CBaseDatabase)

CAirportDB::CAirportDB()
{
    SetTypeName("Airport");
    SetDBType(0);
    SetMaxRecords(100);
    SetHeaderSize(16);
    SetRecordLength(CAirportRec::kShortLength);
}

CAirportDB::~CAirportDB()
{
    CAirportDB::RemoveAll();
}

void CAirportDB::ApplyFormatType() const
{
    SetAirportFormatType(m_nSystemType);
}

int CAirportDB::GetFormLength() const
{
    const bool longForm = m_nKind == kindPilot && (m_nSystemType == 2 || m_nSystemType == 3);
    return longForm ? CAirportRec::kLongLength : CAirportRec::kShortLength;
}

void CAirportDB::SetSystemType(int type)
{
    m_nSystemType = type;
    ApplyFormatType();
    SetRecordLength(GetFormLength());
    // Navigation airport files keep the file-header length of their group.
    if (m_nKind != kindNavigation)
        SetHeaderSize(16);
}

void CAirportDB::Serialize(CArchive& ar)
{
    ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
}

void CAirportDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                             StatusStrFn status, int* cancel)
{
    m_nPadByte = 0;
    if (m_nKind != kindNavigation)
        m_nHeaderLength = 16;
    // A stored company file carries its record count as its capacity.
    m_nCapacity = m_nKind == kindCompany && ar.IsStoring() ? m_nRecordCount : 100;
    CBaseDatabase::Serialize(ar);
    if (m_nKind == kindCompany)
        m_nCapacity = 100;
    SerializeRecords(ar, fileProgress, totalProgress, status, cancel);
}

void CAirportDB::SerializeRecords(CArchive& ar, FileProgressFn, TotalProgressFn, StatusStrFn, int*)
{
    if (ar.IsStoring())
        StoreRecords(ar);
    else
        LoadRecords(ar, nullptr, nullptr);
}

void CAirportDB::LoadRecords(CArchive& ar, FileProgressFn progress, int* cancel)
{
    ApplyFormatType();
    const int count = m_nRecordCount;
    MDN_ASSERT(kSrc, m_records.empty());
    if (!m_records.empty()) {
        RemoveAll();
        m_nRecordCount = static_cast<std::uint16_t>(count);
    }
    const int length = GetFormLength();
    const bool longForm = length == CAirportRec::kLongLength;
    if (longForm)
        MDN_ASSERT(kSrc, GetAirportFormatType() == m_nSystemType);
    // The records are read at the form's length: a header that gives
    // another record length describes a file this database would not write
    // back the same, so it is refused as corrupt.
    if (m_nRecordLength != length) {
        MDN_ASSERT(kSrc, false);
        throw CArchiveException(CArchiveException::badIndex);
    }

    // All record bytes first (in place when the file is in memory): a file
    // too short for its count fails here, before anything is built.
    std::vector<unsigned char> scratch;
    const unsigned char* bytes =
        ar.ReadBlock(static_cast<std::size_t>(count) * static_cast<std::size_t>(length), scratch);

    m_nRecordCount = 0;
    m_records.reserve(static_cast<std::size_t>(count));
    TRecordBlock<CAirportRec>& block = NewEmptyRecordBlock<CAirportRec>(static_cast<std::size_t>(count));
    const unsigned char* p = bytes;
    for (int i = 0; i < count; ++i, p += length) {
        CAirportRec& rec = block.Emplace();
        rec.SetOwner(this);
        rec.SetRecType(static_cast<std::uint8_t>(length));
        if (longForm) {
            rec.DecodeLong(p);
        } else {
            rec.DecodeShort(p);
        }
        m_records.push_back(&rec);
        m_nRecordCount = static_cast<std::uint16_t>(i + 1);
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressStep, progress,
                     cancel)) {
            RemoveAll();
            break;
        }
    }
    if (progress)
        progress(100);
}

void CAirportDB::StoreRecords(CArchive& ar)
{
    ApplyFormatType();
    const int length = GetFormLength();
    const bool longForm = length == CAirportRec::kLongLength;
    std::vector<unsigned char> bytes(m_records.size() * static_cast<std::size_t>(length));
    unsigned char* p = bytes.data();
    for (CBaseDBRec* base : m_records) {
        auto* rec = static_cast<CAirportRec*>(base);
        rec->SetRecType(static_cast<std::uint8_t>(length));
        if (longForm) {
            rec->EncodeLong(p);
        } else {
            rec->EncodeShort(p);
        }
        p += length;
    }
    if (!bytes.empty())
        ar.Write(bytes.data(), bytes.size());
}

CBaseDBRec* CAirportDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    if (const auto* airport = dynamic_cast<const CAirportRec*>(&rec))
        return new CAirportRec(*airport);
    return CBaseDatabase::NewRecordCopy(rec);
}

void CAirportDB::CreateRecord(std::unique_ptr<CAirportRec>& out)
{
    out = std::make_unique<CAirportRec>(m_nRecordLength, this);
}

void CAirportDB::GetIDList(CStringArray& list) const
{
    for (int i = 0; i < m_nRecordCount; ++i)
        list.push_back(AirportAt(i)->GetID());
}

bool CAirportDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= m_nRecordCount)
        return false;
    ApplyFormatType();
    out = std::make_unique<CAirportRec>(*AirportAt(index));
    return true;
}

bool CAirportDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 0 || index >= m_nRecordCount)
        return false;
    ApplyFormatType();
    // The old record is kept aside so that a refused add can restore it.
    std::unique_ptr<CBaseDBRec> old(NewRecordCopy(*m_records[static_cast<std::size_t>(index)]));
    if (!DeleteRecord(index))
        return false;
    if (AddRecord(rec) >= 0)
        return true;
    old->SetOwner(this);
    m_records.insert(m_records.begin() + index, old.release());
    ++m_nRecordCount;
    CheckCount(__LINE__);
    return false;
}

// --- sorted identifiers ----------------------------------------------------

int CAirportDB::FindInsertIndex(const std::string& id) const
{
    int lo = 0, hi = m_nRecordCount;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (AirportAt(mid)->GetID().compare(id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_nRecordCount && AirportAt(lo)->GetID() == id ? -1 : lo;
}

bool CAirportDB::IsIdentifierFree(const std::string& id, std::uint32_t ownMask) const
{
    if (!m_pDBSet)
        return true;
    CStringArray texts;
    CKeyList keys;
    m_pDBSet->ListMatchingKeys(id, kNavPointMask, texts, keys);
    m_pDBSet->ListMatchingKeys(id, ownMask, texts, keys);
    return keys.IsEmpty();
}

int CAirportDB::AddSorted(const CBaseDBRec& rec, bool full, std::uint32_t ownMask)
{
    if (full)
        return -3;
    CheckCount(__LINE__);
    const auto* airport = dynamic_cast<const CAirportRec*>(&rec);
    if (!airport)
        return -1;
    ApplyFormatType();
    auto copy = std::make_unique<CAirportRec>(*airport);
    const std::string id = copy->GetID();
    if (!IsIdentifierFree(id, ownMask))
        return -2;
    const int at = FindInsertIndex(id);
    if (at < 0)
        return -2;
    copy->SetUpdateStatus(0);
    copy->SetOwner(this);
    try {
        m_records.insert(m_records.begin() + at, copy.get());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    copy.release();
    ++m_nRecordCount;
    CheckCount(__LINE__);
    return at;
}

// --- searches (the shared point searches over the sorted records) --------

CVkrDatabaseKey CAirportDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                    const CVkrDatabaseKey& keyTemplate) const
{
    return FindPointKey(*this, id, lat, lon, keyTemplate);
}

void CAirportDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                  CStringArray& texts, CKeyList& keys) const
{
    CVkrDatabaseKey key = keyTemplate;
    key.m_nKind = m_nKind;
    ListPointsById(*this, id, key, texts, keys, &PaddedPointText);
}

void CAirportDB::ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                    const CVkrDatabaseKey& keyTemplate, double distance, CStringArray& texts,
                                    CKeyList& keys) const
{
    ListPointsWithinDistance(*this, lat, lon, keyTemplate, distance, texts, keys, &PaddedPointText);
}

void CAirportDB::ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                             CDoubleArray& distances, CKeyList& keys) const
{
    CVkrDatabaseKey key = keyTemplate;
    key.m_nKind = m_nKind;
    ListNearestPoints(*this, lat, lon, key, distances, keys, nullptr);
}

void CAirportDB::GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key)
{
    CBaseDBRec* rec = GetRecordPtr(key.m_nPart[1]);
    if (!rec)
        throw CInvalidArgException();
    rec->GetDisplayList(m_pDBSet, list, key);
}

void CAirportDB::GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key)
{
    CBaseDBRec* rec = GetRecordPtr(key.m_nPart[1]);
    if (!rec)
        throw CInvalidArgException();
    rec->GetRouteDisplayRec(m_pDBSet, row, key);
}
