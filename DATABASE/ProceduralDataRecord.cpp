/*
 * Reads and writes a procedure record as a short big-endian header followed by a body of packed
 * bytes. The header holds the total length, the airport's type and index and, for system types 2
 * and 3, one extra byte. On loading, the header is checked first, then the body is read and
 * BuildProcedures works from it; storing writes the packed bytes as they are. The owner database
 * decides the header length and leads to the set that makes the airport key, so it must be
 * assigned before serializing.
 */
#include "DATABASE/ProceduralDataRecord.h"

#include "DATABASE/BaseDatabase.h"
#include "DATABASE/DatabaseSet.h"
#include "DATABASE/Port.h"
#include "app/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCDATAREC";
}

IMPLEMENT_DYNCREATE(CProceduralDataRecord, CBaseDBRec)

CProceduralDataRecord::CProceduralDataRecord(const CProceduralDataRecord& other)
    : CBaseDBRec(other),
      m_nProcKind(other.m_nProcKind),
      m_nRecordLength(other.m_nRecordLength),
      m_nAirportType(other.m_nAirportType),
      m_nAirportIndex(other.m_nAirportIndex),
      m_nExtraByte(other.m_nExtraByte)
{
}

// Accepts any code with low digit 2, such as 0x02 or 0xF2, and the range 0xF5 to 0xF8.
bool CProceduralDataRecord::IsAirportTypeCode(std::uint8_t code)
{
    return (code & 0x0F) == 2 || (code >= 0xF5 && code <= 0xF8);
}

int CProceduralDataRecord::GetHeaderLength() const
{
    MDN_ASSERT(kSrc, m_pOwner != nullptr);
    const int type = m_pOwner ? m_pOwner->GetSystemType() : 0;
    return type == 2 || type == 3 ? 6 : 5;
}

void CProceduralDataRecord::ReadHeader(CArchive& ar, int headerLength,
                                       bool (*checkLength)(int length, int headerLength))
{
    unsigned char b[6];
    ar.ReadExact(b, 2);
    m_nRecordLength = GetBE16(b);
    // The length is checked before more is read, and a null checkLength skips the test.
    if (checkLength && !checkLength(m_nRecordLength, headerLength)) {
        MDN_ASSERT(kSrc, false);
        throw CArchiveException(CArchiveException::badIndex);
    }
    // The buffer is reused, so b[0] is now the header's third byte.
    ar.ReadExact(b, static_cast<std::size_t>(headerLength - 2));
    m_nAirportType = b[0];
    if (!IsAirportTypeCode(m_nAirportType)) {
        MDN_ASSERT(kSrc, false);
        throw CArchiveException(CArchiveException::badIndex);
    }
    m_nAirportIndex = GetBE16(b + 1);
    if (headerLength == 6)
        m_nExtraByte = b[3];
}

void CProceduralDataRecord::WriteHeader(CArchive& ar, int headerLength, std::uint16_t length)
{
    unsigned char b[6];
    m_nRecordLength = length;
    PutBE16(length, b);
    b[2] = m_nAirportType;
    PutBE16(m_nAirportIndex, b + 3);
    b[5] = m_nExtraByte;
    // All six bytes are prepared, but a 5-byte header leaves the extra byte out.
    ar.Write(b, static_cast<std::size_t>(headerLength));
}

void CProceduralDataRecord::Serialize(CArchive& ar)
{
    const int h = GetHeaderLength();
    if (ar.IsStoring()) {
        WriteHeader(ar, h, GetPackedLength());
        if (!m_packed.empty())
            ar.Write(m_packed.data(), m_packed.size());
        return;
    }
    // The stored length counts the header, so a smaller value would make the subtraction below
    // negative and the cast to size_t huge. A length of 105 with a 5-byte header leaves 100 body
    // bytes; a length equal to the header gives an empty body.
    ReadHeader(ar, h, [](int length, int header) { return length >= header; });
    m_packed.resize(static_cast<std::size_t>(m_nRecordLength - h));
    if (!m_packed.empty())
        ar.ReadExact(m_packed.data(), m_packed.size());
    BuildProcedures();
}

std::uint16_t CProceduralDataRecord::GetPackedLength() const
{
    return static_cast<std::uint16_t>(m_packed.size() + static_cast<std::size_t>(GetHeaderLength()));
}

std::string CProceduralDataRecord::GetProcID(int) const
{
    return CBaseDBRec::GetProcID();
}

void CProceduralDataRecord::FindProcedureKey(const char*, CVkrDatabaseKey& key) const
{
    key.SetNull();
}

void CProceduralDataRecord::ListRunwayTransitionNames(int, CStringArray&) const
{
    MDN_ASSERT(kSrc, m_nProcKind == kindSidStar);
}

CBaseDBRec* CProceduralDataRecord::GetElement(const CVkrDatabaseKey&) const
{
    return nullptr;
}

// The key is null while the record has no owner or its owner belongs to no set.
CVkrDatabaseKey CProceduralDataRecord::GetAirportKey() const
{
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    if (!set) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    return set->MakeKey(m_nAirportType, m_nAirportIndex, 0xFFFF);
}
