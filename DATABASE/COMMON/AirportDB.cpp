/*
 * Keeps airport records in their packed file form and moves them through an archive. The kind and
 * the system type together pick a 13-byte or a 22-byte form. ReadArchive prepares the header
 * fields, lets the base class serialize the headers, then hands over to SerializeRecords, which
 * branches into loading or storing. Decoding and copying also depend on a process-wide format
 * type, so SetSystemType or ApplyFormatType has to run before records are read or copied.
 */
#include "DATABASE/COMMON/AirportDB.h"

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\AIRPORTDB";
// Identifier test of company airports: navigation points plus pilot and
// company airports (the navigation set has none of the latter).
constexpr std::uint32_t kCompanyIdentMask = 0x480081F;
}  // namespace

IMPLEMENT_DYNCREATE(CAirportDB, CSortedPointDB)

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
    // Const because no member changes, yet the effect reaches beyond this object: the last
    // database to apply its type decides for the whole process.
    SetAirportFormatType(m_nSystemType);
}

int CAirportDB::GetFormLength() const
{
    // Both conditions count: a pilot database of type 3 gives 22, a company database of type 3 or
    // a pilot one of type 1 gives 13.
    const bool longForm = m_nKind == kindPilot && (m_nSystemType == 2 || m_nSystemType == 3);
    return longForm ? CAirportRec::kLongLength : CAirportRec::kShortLength;
}

void CAirportDB::SetSystemType(int type)
{
    // Must come first, since ApplyFormatType and GetFormLength both read this member.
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
    m_nCapacity = m_nKind == kindCompany && ar.IsStoring() ? static_cast<std::uint16_t>(GetRecordCount())
                                                           : std::uint16_t{100};
    // A company database of 37 records goes into this call with capacity 37 when storing and has
    // 100 again right after it.
    CBaseDatabase::Serialize(ar);
    // The capacity is the database's, whatever the file says.
    if (m_nKind != kindNavigation)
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
    const int length = GetFormLength();
    if (length == CAirportRec::kLongLength) {
        // DecodeLong itself accepts any type from 0 to 3, so this check is what notices that
        // another database has changed the shared type since.
        MDN_ASSERT(kSrc, GetAirportFormatType() == m_nSystemType);
        LoadPointRecords<CAirportRec>(
            ar, length, [](CAirportRec& rec, const unsigned char* p) { rec.DecodeLong(p); }, progress,
            cancel);
    } else {
        LoadPointRecords<CAirportRec>(
            ar, length, [](CAirportRec& rec, const unsigned char* p) { rec.DecodeShort(p); }, progress,
            cancel);
    }
}

void CAirportDB::StoreRecords(CArchive& ar)
{
    const int length = GetFormLength();
    if (length == CAirportRec::kLongLength)
        StorePointRecords<CAirportRec>(ar, length,
                                       [](const CAirportRec& rec, unsigned char* p) { rec.EncodeLong(p); });
    else
        StorePointRecords<CAirportRec>(ar, length,
                                       [](const CAirportRec& rec, unsigned char* p) { rec.EncodeShort(p); });
}

CUserPointRec* CAirportDB::NewPointCopy(const CBaseDBRec& rec) const
{
    // The copy constructor consults the shared format type, so ApplyFormatType belongs before a
    // copy that must keep its links. A record of another class gives null.
    if (const auto* airport = dynamic_cast<const CAirportRec*>(&rec))
        return new CAirportRec(*airport);
    return nullptr;
}

void CAirportDB::CreateRecord(std::unique_ptr<CAirportRec>& out)
{
    out = std::make_unique<CAirportRec>(m_nRecordLength, this);
}

int CAirportDB::ListUpdateReport(CJepUpdateList& list)
{
    return AddReportLines(list, kUserAirportPrefix);
}

void CAirportDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(m_nKind == kindCompany ? kCompanyIdentMask : kNavPointMask);
}

void CAirportDB::CheckIdentsKnowing(std::vector<char>& inNav)
{
    // Picks the mask by the same rule as CheckIdentsAgainstNavDB; change both together or the two
    // tests will disagree.
    CheckIdents(m_nKind == kindCompany ? kCompanyIdentMask : kNavPointMask, &inNav);
}
