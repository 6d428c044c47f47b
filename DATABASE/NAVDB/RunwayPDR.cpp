#include "DATABASE/NAVDB/RunwayPDR.h"

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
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

CRunwayPDR::CRunwayPDR(const CRunwayPDR& other) : CProceduralDataRecord(other), m_runways(other.m_runways) {}

void CRunwayPDR::Serialize(CArchive& ar)
{
    const int h = GetHeaderLength();
    unsigned char b[kRunway * kChunk];
    if (ar.IsStoring()) {
        WriteHeader(ar, h, GetPackedLength());
        std::size_t i = 0;
        while (i < m_runways.size()) {
            std::size_t n = 0;
            for (; n < kChunk && i < m_runways.size(); ++n, ++i)
                m_runways[i].Pack(b + n * kRunway);
            ar.Write(b, n * kRunway);
        }
        return;
    }
    ReadHeader(ar, h, [](int length, int header) { return (length - header) % kRunway == 0; });
    const int count = (m_nRecordLength - h) / kRunway;
    m_runways.clear();
    m_runways.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count;) {
        const int n = std::min(kChunk, count - i);
        ar.ReadExact(b, static_cast<std::size_t>(n) * kRunway);
        for (int k = 0; k < n; ++k, ++i) {
            CRunwayDescriptor& runway = m_runways[static_cast<std::size_t>(i)];
            runway.SetOwner(m_pOwner);
            runway.Unpack(b + k * kRunway);
        }
    }
}

std::uint16_t CRunwayPDR::GetPackedLength() const
{
    return static_cast<std::uint16_t>(m_runways.size() * kRunway +
                                      static_cast<std::size_t>(GetHeaderLength()));
}

CRunwayDescriptor* CRunwayPDR::GetRunway(int index) const
{
    const bool inside = index >= 0 && index < GetRunwayCount();
    MDN_ASSERT(kSrc, inside);
    if (!inside)
        throw CInvalidArgException();
    return &m_runways[static_cast<std::size_t>(index)];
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
    if ((m_runways.size() + 1) * kRunway + 6 > 0xFFFF)
        return false;
    m_runways.push_back(runway);
    m_runways.back().SetOwner(m_pOwner);
    return true;
}

bool CRunwayPDR::RemoveRunway(int index)
{
    if (index < 0 || index >= GetRunwayCount())
        return false;
    m_runways.erase(m_runways.begin() + index);
    return true;
}

std::string CRunwayPDR::GetInfo(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(2) || !key.IsNull(3))
        return {};
    const int index = key.m_nPart[2];
    const bool inside = index >= 0 && index < GetRunwayCount();
    MDN_ASSERT(kSrc, inside);
    if (!inside)
        return {};
    const CRunwayDescriptor& runway = m_runways[static_cast<std::size_t>(index)];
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
        const auto code =
            static_cast<std::uint8_t>(code16 ? *code16 : static_cast<unsigned char>((*text)[0]));
        for (int i = 0; i < GetRunwayCount(); ++i) {
            if (m_runways[static_cast<std::size_t>(i)].GetDesignatorCode() == code) {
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
    for (const CRunwayDescriptor& runway : m_runways)
        names.push_back(runway.GetDesignatorText());
}

CBaseDBRec* CRunwayPDR::GetElement(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(2) || !key.IsNull(3))
        return nullptr;
    return GetRunway(key.m_nPart[2]);
}

std::string CRunwayPDR::GetAirportIdent(const CDatabaseSet* set) const
{
    CBaseDatabase* db = nullptr;
    if (!set || !set->FindDatabase(m_nAirportType, db) || !db)
        return {};
    std::unique_ptr<CBaseDBRec> copy;
    if (!db->GetRecordCopy(m_nAirportIndex, copy) || !copy)
        return {};
    return copy->GetID();
}
