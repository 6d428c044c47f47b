/*
 * Stores user waypoints as records of one of two lengths and reads them back. Kind and system type
 * together decide the length, so a derived class sets its kind first, and the system type must fit
 * the file before Serialize runs. Serialize handles the headers and the capacity, then
 * SerializeRecords picks the matching encoder or decoder. Adding and identifier tests rest on the
 * sorted point base, with NewPointCopy making copies of the right record class.
 */
#include "DATABASE/POINTS/WaypointDB.h"

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\WAYPOINTDB";
}

IMPLEMENT_DYNCREATE(CWaypointDB, CSortedPointDB)

CWaypointDB::CWaypointDB()
{
    SetTypeName("Waypoint");
    SetDBType(0);
    SetMaxRecords(kCapacity);
    SetHeaderSize(16);
    SetRecordLength(CWaypointRec::kShortLength);
    GetCurrentTimeChecked(m_timeFile);
}

CWaypointDB::~CWaypointDB()
{
    CWaypointDB::RemoveAll();
}

void CWaypointDB::ApplyFormatType() const
{
    SetWaypointFormatType(m_nSystemType);
}

int CWaypointDB::GetFormLength() const
{
    // A company database in type 2 or 3 still uses the short form.
    const bool longForm = m_nKind == kindPilot && (m_nSystemType == 2 || m_nSystemType == 3);
    return longForm ? CWaypointRec::kLongLength : CWaypointRec::kShortLength;
}

void CWaypointDB::SetSystemType(int type)
{
    m_nSystemType = type;
    // Runs before the type is tested, so an unknown type is passed on too, while the record length
    // stays as it was.
    ApplyFormatType();
    const bool known = (type == 0 || type == 1) || ((type == 2 || type == 3) && m_nKind != kindBase);
    MDN_ASSERT(kSrc, known);
    if (known)
        SetRecordLength(GetFormLength());
    GetCurrentTimeChecked(m_timeFile);
    SetHeaderSize(16);
}

void CWaypointDB::Serialize(CArchive& ar)
{
    m_nPadByte = 0;
    m_nHeaderLength = 16;
    // A stored company file carries its record count as its capacity.
    m_nCapacity =
        m_nKind == kindCompany && ar.IsStoring() ? static_cast<std::uint16_t>(GetRecordCount()) : kCapacity;
    CBaseDatabase::Serialize(ar);
    // Sets the working limit again once the header has gone through: AddRecord compares against
    // m_nCapacity, so a company set stored with 37 records would otherwise count as full at 37.
    if (m_nKind == kindCompany)
        m_nCapacity = 5000;
    else
        m_nCapacity = kCapacity;
    SerializeRecords(ar);
}

void CWaypointDB::SerializeRecords(CArchive& ar)
{
    // Taken from kind and system type rather than from the record length in the header just read.
    const int length = GetFormLength();
    const bool longForm = length == CWaypointRec::kLongLength;
    if (ar.IsStoring()) {
        if (longForm)
            StorePointRecords<CWaypointRec>(
                ar, length, [](const CWaypointRec& rec, unsigned char* p) { rec.EncodeLong(p); });
        else
            StorePointRecords<CWaypointRec>(
                ar, length, [](const CWaypointRec& rec, unsigned char* p) { rec.EncodeShort(p); });
        return;
    }
    MDN_ASSERT(kSrc, Store().Size() == 0);
    if (longForm)
        LoadPointRecords<CWaypointRec>(
            ar, length, [](CWaypointRec& rec, const unsigned char* p) { rec.DecodeLong(p); }, nullptr,
            nullptr);
    else
        LoadPointRecords<CWaypointRec>(
            ar, length, [](CWaypointRec& rec, const unsigned char* p) { rec.DecodeShort(p); }, nullptr,
            nullptr);
}

CUserPointRec* CWaypointDB::NewPointCopy(const CBaseDBRec& rec) const
{
    // A record of another class gives null; otherwise the new object passes to the caller.
    if (const auto* waypoint = dynamic_cast<const CWaypointRec*>(&rec))
        return new CWaypointRec(*waypoint);
    return nullptr;
}

void CWaypointDB::CreateRecord(std::unique_ptr<CWaypointRec>& out)
{
    out = std::make_unique<CWaypointRec>(m_nRecordLength, this);
}

int CWaypointDB::AddRecord(const CBaseDBRec& rec)
{
    return AddSorted(rec, GetRecordCount() >= m_nCapacity, 0);
}

bool CWaypointDB::GetRecordCopyAt(std::uint16_t index, std::unique_ptr<CBaseDBRec>& out) const
{
    return GetRecordCopy(index, out);
}

int CWaypointDB::ListUpdateReport(CJepUpdateList& list)
{
    return AddReportLines(list, kUserWaypointPrefix);
}

void CWaypointDB::CheckIdentsAgainstNavDB()
{
    CheckIdents(kNavPointMask);
}

void CWaypointDB::CheckIdentsKnowing(std::vector<char>& inNav)
{
    CheckIdents(kNavPointMask, &inNav);
}
