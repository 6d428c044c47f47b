/*
 * Keeps a sorted set of alignment points on top of the general point database, adding the record
 * form, the capacity and separate distance searches. The system type chooses between the short and
 * the long record, and SetSystemType also passes it to a setting shared by all alignment records,
 * which consult it when copied or decoded. It therefore has to be set before records are loaded or
 * added.
 */
#include "DATABASE/POINTS/AlignmentDB.h"

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\ALIGNMENTDB";
}

IMPLEMENT_DYNCREATE(CAlignmentDB, CSortedPointDB)

CAlignmentDB::CAlignmentDB()
{
    SetTypeName("Alignment");
    SetDBType(0);
    SetMaxRecords(kCapacity);
    SetHeaderSize(16);
    SetRecordLength(CAlignmentRec::kShortLength);
}

CAlignmentDB::~CAlignmentDB()
{
    CAlignmentDB::RemoveAll();
}

// The setting is global, not per database: the last database to apply its type decides for every
// alignment record.
void CAlignmentDB::ApplyFormatType() const
{
    SetAlignmentFormatType(m_nSystemType);
}

int CAlignmentDB::GetFormLength() const
{
    return m_nSystemType == 2 || m_nSystemType == 3 ? CAlignmentRec::kLongLength
                                                    : CAlignmentRec::kShortLength;
}

// An unknown type is still stored and applied; only the record length stays as it was.
void CAlignmentDB::SetSystemType(int type)
{
    m_nSystemType = type;
    ApplyFormatType();
    const bool known = type >= 0 && type <= 3;
    MDN_ASSERT(kSrc, known);
    if (known)
        SetRecordLength(GetFormLength());
    SetHeaderSize(16);
}

void CAlignmentDB::Serialize(CArchive& ar)
{
    m_nCapacity = kCapacity;
    m_nPadByte = 0;
    m_nHeaderLength = 16;
    CBaseDatabase::Serialize(ar);
    // Set again so that the capacity is 100 whatever the base class left in it.
    m_nCapacity = kCapacity;
    // One length serves both directions and is captured by value, so every record of a pass has
    // the same form.
    const int length = GetFormLength();
    const auto encode = [length](const CAlignmentRec& rec, unsigned char* p) { rec.Encode(p, length); };
    const auto decode = [length](CAlignmentRec& rec, const unsigned char* p) { rec.Decode(p, length); };
    if (ar.IsStoring())
        StorePointRecords<CAlignmentRec>(ar, length, encode);
    else
        LoadPointRecords<CAlignmentRec>(ar, length, decode, nullptr, nullptr);
}

// A record of another class gives null instead of a sliced copy. The caller receives a bare
// pointer to a new object.
CUserPointRec* CAlignmentDB::NewPointCopy(const CBaseDBRec& rec) const
{
    if (const auto* point = dynamic_cast<const CAlignmentRec*>(&rec))
        return new CAlignmentRec(*point);
    return nullptr;
}

// Whatever out held before is destroyed. The returned pointer is only a view and lasts as long as
// out keeps the record.
CAlignmentRec* CAlignmentDB::CreateRecord(std::unique_ptr<CAlignmentRec>& out)
{
    out = std::make_unique<CAlignmentRec>(m_nRecordLength, this);
    return out.get();
}

int CAlignmentDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() >= kCapacity, 0);
}

// A binary search, so it depends on the identifier order that sorted adding keeps.
int CAlignmentDB::FindIdent(const std::string& id, int first, int last) const
{
    return BinarySearchByIdent(id, first, last);
}

// Leaves texts and keys as they are, without clearing them.
void CAlignmentDB::ListWithinDistance(const CLatOrLon&, const CLatOrLon&, const CVkrDatabaseKey&, double,
                                      CStringArray&, CKeyList&) const
{
}

void CAlignmentDB::ListNearest(const CLatOrLon&, const CLatOrLon&, const CVkrDatabaseKey&, CDoubleArray&,
                               CKeyList&) const
{
}

void CAlignmentDB::ListAlignmentWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                               const CVkrDatabaseKey& keyTemplate, double distance,
                                               CStringArray& texts, CKeyList& keys) const
{
    // The class name is required: a plain call would reach the empty override above and find
    // nothing.
    CSortedPointDB::ListWithinDistance(lat, lon, keyTemplate, distance, texts, keys);
}

void CAlignmentDB::ListNearestAlignment(const CLatOrLon& lat, const CLatOrLon& lon,
                                        const CVkrDatabaseKey& keyTemplate, CDoubleArray& distances,
                                        CKeyList& keys) const
{
    CSortedPointDB::ListNearest(lat, lon, keyTemplate, distances, keys);
}

int CAlignmentDB::ListUpdateReport(CJepUpdateList& list)
{
    return AddReportLines(list, kAlignmentPrefix);
}

void CAlignmentDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(kNavPointMask);
}
