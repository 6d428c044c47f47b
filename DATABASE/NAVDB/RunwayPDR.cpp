/*
 * Holds an airport's runway list and reads, writes, searches and edits it. The runways lie either
 * in the list's own vector or in a block that belongs to the database; m_pRunways and m_nRunways
 * describe them in both cases, so lookups need not know which. Changes go through OwnRunways
 * first, which moves a borrowed list into the vector. There are two ways in: ReadList decodes from
 * an archive, while CheckKept validates bytes in memory and MakeFrom then builds from them without
 * checking again.
 */
#include "DATABASE/NAVDB/RunwayPDR.h"

#include <cstring>
#include <new>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RUNWAYPDR";
constexpr int kRunway = CRunwayDescriptor::kLength;
// Descriptors decoded per archive read.
constexpr int kChunk = 64;
}  // namespace

IMPLEMENT_DYNCREATE(CRunwayPDR, CProceduralDataRecord)

CRunwayPDR::CRunwayPDR(const CRunwayPDR& other)
    : CProceduralDataRecord(other), m_owned(other.begin(), other.end())
{
    m_pRunways = m_owned.data();
    m_nRunways = static_cast<int>(m_owned.size());
}

void CRunwayPDR::OwnRunways()
{
    if (!m_bBorrowed)
        return;
    // The copy must come before m_pRunways is redirected, since begin and end read that pointer.
    // The count stays the same.
    m_owned.assign(begin(), end());
    m_pRunways = m_owned.data();
    m_bBorrowed = false;
}

void CRunwayPDR::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const int h = GetHeaderLength();
        unsigned char b[kRunway * kChunk];
        // The length written is computed from the current count, not taken from m_nRecordLength,
        // which AddRunway and RemoveRunway do not update.
        WriteHeader(ar, h, GetPackedLength());
        const auto total = static_cast<std::size_t>(m_nRunways);
        std::size_t i = 0;
        while (i < total) {
            std::size_t n = 0;
            // Fills the buffer with up to 64 runways per write: 150 go out as 64, 64 and 22, and
            // an empty list writes only its header.
            for (; n < kChunk && i < total; ++n, ++i)
                m_pRunways[i].Pack(b + n * kRunway);
            ar.Write(b, n * kRunway);
        }
        return;
    }
    ReadList(ar, nullptr);
}

void CRunwayPDR::ReadInto(CArchive& ar, TRecordBlock<CRunwayDescriptor>& room)
{
    ReadList(ar, &room);
}

namespace {
bool RunwayListLength(int length, int header)
{
    // With a 5-byte header, length 39 passes: 34 bytes are 2 runways. A length shorter than a
    // header of 5 or 6 bytes fails too, as the negative remainder is not zero.
    return (length - header) % kRunway == 0;
}
}  // namespace

// The caller's pointer moves only on success; when an exception is thrown it still points at the
// start of this list.
int CRunwayPDR::CheckKept(const unsigned char*& bytes, const unsigned char* end, int h,
                          const CRunwayDescriptor::CPositionCheck& positions)
{
    // The checks of reading a list (ReadHeader, then the runways), on the bytes.
    if (end - bytes < h)
        throw CArchiveException(CArchiveException::endOfFile);
    const int length = GetBE16(bytes);
    if (!RunwayListLength(length, h) || length < h || !IsAirportTypeCode(bytes[2])) {
        ErrLog().CheckAssert(kSrc, __LINE__, false);
        throw CArchiveException(CArchiveException::badIndex);
    }
    const int count = (length - h) / kRunway;
    const std::size_t size = static_cast<std::size_t>(length);
    // Must precede the position check, which reads all the runways the length promises.
    if (static_cast<std::size_t>(end - bytes) < size)
        throw CArchiveException(CArchiveException::endOfFile);
    positions.Check(bytes + h, count);
    bytes += size;
    return count;
}

// Relies on CheckKept having accepted these bytes: neither the length nor the airport type is
// tested here, and Unpack is told to skip its position check.
const unsigned char* CRunwayPDR::MakeFrom(const unsigned char* bytes, int h, CRunwayDescriptor* room)
{
    m_nRecordLength = GetBE16(bytes);
    m_nAirportType = bytes[2];
    m_nAirportIndex = GetBE16(bytes + 3);
    // Only the 6-byte header has this byte; with 5 bytes, offset 5 is already the first runway.
    if (h == 6)
        m_nExtraByte = bytes[5];
    bytes += h;
    const int count = (m_nRecordLength - h) / kRunway;
    m_owned.clear();
    m_bBorrowed = true;
    m_pRunways = room;
    m_nRunways = count;
    for (int i = 0; i < count; ++i, bytes += kRunway) {
        // Constructs in raw storage, so room must have space for count descriptors and must
        // outlive the list's use of them. Nothing here destroys them.
        CRunwayDescriptor& runway = *::new (static_cast<void*>(room + i)) CRunwayDescriptor();
        runway.SetOwner(m_pOwner);
        runway.Unpack(bytes, false);
    }
    return bytes;
}

void CRunwayPDR::ReadList(CArchive& ar, TRecordBlock<CRunwayDescriptor>* room)
{
    const int h = GetHeaderLength();
    ReadHeader(ar, h, &RunwayListLength);
    const int count = (m_nRecordLength - h) / kRunway;
    // The list is emptied before anything else can throw, so a failure below does not leave the
    // old runways or a dangling pointer behind.
    m_owned.clear();
    m_pRunways = nullptr;
    m_nRunways = 0;
    m_bBorrowed = room != nullptr;
    if (room) {
        // Compared against the space left before the first runway is built, so a list that does
        // not fit leaves the block untouched.
        if (static_cast<std::size_t>(count) > room->Capacity() - room->Built())
            throw CArchiveException(CArchiveException::badIndex);
        // Taken before the first Emplace: the list starts at the next free slot and counts on its
        // runways being built one after another from there.
        m_pRunways = room->Data() + room->Built();
    } else {
        m_owned.resize(static_cast<std::size_t>(count));
        m_pRunways = m_owned.data();
    }
    unsigned char b[kRunway * kChunk];
    for (int i = 0; i < count;) {
        const int n = std::min(kChunk, count - i);
        ar.ReadExact(b, static_cast<std::size_t>(n) * kRunway);
        for (int k = 0; k < n; ++k, ++i) {
            CRunwayDescriptor& runway = room ? room->Emplace() : m_pRunways[i];
            runway.SetOwner(m_pOwner);
            runway.Unpack(b + k * kRunway);
            // Raised after each decoded runway, so if a later read throws, the count covers only
            // runways that were filled in.
            m_nRunways = i + 1;
        }
    }
}

std::uint16_t CRunwayPDR::GetPackedLength() const
{
    return static_cast<std::uint16_t>(static_cast<std::size_t>(m_nRunways) * kRunway +
                                      static_cast<std::size_t>(GetHeaderLength()));
}

CRunwayDescriptor* CRunwayPDR::GetRunway(int index) const
{
    const bool inside = index >= 0 && index < GetRunwayCount();
    MDN_ASSERT(kSrc, inside);
    if (!inside)
        throw CInvalidArgException();
    return m_pRunways + index;
}

std::string CRunwayPDR::GetProcID(int index) const
{
    return GetRunway(index)->GetDesignatorText();
}

void CRunwayPDR::CopyRunwayTo(int index, CRunwayDescriptor& target) const
{
    target.Copy(*GetRunway(index));
}

bool CRunwayPDR::AddRunway(const CRunwayDescriptor& runway)
{
    // Reckons with the longer header of 6 bytes whatever the system type, which caps the list at
    // 3854 runways: 3854 x 17 + 6 = 65524, and one more would give 65541.
    if ((static_cast<std::size_t>(m_nRunways) + 1) * kRunway + 6 > 0xFFFF)
        return false;
    OwnRunways();
    m_owned.push_back(runway);
    // The copy arrives with the source's owner, so it has to be set again.
    m_owned.back().SetOwner(m_pOwner);
    // The vector may have moved its storage; pointers handed out by GetRunway earlier may no
    // longer be valid.
    m_pRunways = m_owned.data();
    m_nRunways = static_cast<int>(m_owned.size());
    return true;
}

// Later runways move down by one, so keys whose part 2 lies beyond index then name a different
// runway.
bool CRunwayPDR::RemoveRunway(int index)
{
    if (index < 0 || index >= GetRunwayCount())
        return false;
    OwnRunways();
    m_owned.erase(m_owned.begin() + index);
    m_pRunways = m_owned.data();
    m_nRunways = static_cast<int>(m_owned.size());
    return true;
}

std::string CRunwayPDR::GetInfo(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(2) || !key.IsNull(3))
        return {};
    const int index = key.m_nPart[2];
    const bool inside = index >= 0 && index < GetRunwayCount();
    MDN_ASSERT(kSrc, inside);
    // Unlike GetRunway, a bad index in the key yields an empty text here rather than an exception.
    if (!inside)
        return {};
    const CRunwayDescriptor& runway = m_pRunways[index];
    return "Runway: " + runway.GetID() + "\nLat: " + runway.GetLat().GetString() +
           "\nLon: " + runway.GetLon().GetString();
}

void CRunwayPDR::FindProcedureKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (!key.IsNull(2))
        return;
    const auto* code16 = std::get_if<std::uint16_t>(&what);
    const auto* text = std::get_if<std::string>(&what);
    if (code16 || (text && !text->empty())) {
        // Only the low byte of a 16-bit code counts: 0x018A searches for 0x8A.
        const auto code =
            static_cast<std::uint8_t>(code16 ? *code16 : static_cast<unsigned char>((*text)[0]));
        for (int i = 0; i < GetRunwayCount(); ++i) {
            if (m_pRunways[i].GetDesignatorCode() == code) {
                key.m_nPart[2] = i;
                break;
            }
        }
    } else {
        key.m_nPart[2] = GetRunwayCount() - 1;
    }
    if (key.IsNull(2))
        key.SetNull();
}

void CRunwayPDR::ListRunwayTransitionNames(int, CStringArray& names) const
{
    // Names are added in list order, with an empty one for code 0, so positions match part 2 of
    // the key if names was empty before.
    for (const CRunwayDescriptor& runway : *this)
        names.push_back(runway.GetDesignatorText());
}

CBaseDBRec* CRunwayPDR::GetElement(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(2) || !key.IsNull(3))
        return nullptr;
    // A key of the wrong depth gives null, but an index outside the list throws from GetRunway.
    return GetRunway(key.m_nPart[2]);
}

std::string CRunwayPDR::GetAirportIdent(const CDatabaseSet* set) const
{
    CBaseDatabase* db = nullptr;
    if (!set || !set->FindDatabase(m_nAirportType, db) || !db)
        return {};
    // The stored record's identifier: no copy made for it.
    const CBaseDBRec* rec = db->GetRecordPtr(m_nAirportIndex);
    return rec ? rec->GetID() : std::string();
}
