/*
 * Holds one region's part of an airway, with its identifier, altitude class, continuation byte and
 * fixes, and converts it to and from the packed form. The fixes live in one of two places: after
 * UnpackShared they sit in a pool the caller owns, after a copy or an addition in the record's own
 * vector. The methods that add fixes call MakeOwned first to move from the one to the other, and
 * readers go through Fixes(). A fix is only a reference, so display looks its record up in the
 * set.
 */
#include "DATABASE/NAVDB/JeppAirwayRec.h"

#include <algorithm>
#include <cstring>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JEPPAWY";
}  // namespace

IMPLEMENT_DYNCREATE(CJeppAirwayRec, CBaseDBRec)

CJeppAirwayRec::CJeppAirwayRec() : CBaseDBRec(kRecType) {}

CJeppAirwayRec::CJeppAirwayRec(const CJeppAirwayRec& other)
    : CBaseDBRec(other),
      m_nLeadByte(other.m_nLeadByte),
      m_nContinuation(other.m_nContinuation),
      m_nAltClass(other.m_nAltClass)
{
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    // The copy gets its own fixes, so it may outlive the pool that other views.
    const auto fixes = other.Fixes();
    m_fixes.assign(fixes.begin(), fixes.end());
}

CJeppAirwayRec& CJeppAirwayRec::operator=(const CJeppAirwayRec& other)
{
    if (this == &other)
        return *this;
    CBaseDBRec::operator=(other);
    m_nLeadByte = other.m_nLeadByte;
    m_nContinuation = other.m_nContinuation;
    m_nAltClass = other.m_nAltClass;
    std::memcpy(m_szIdent, other.m_szIdent, sizeof m_szIdent);
    const auto fixes = other.Fixes();
    std::vector<CJeppAirwayFix> copy(fixes.begin(), fixes.end());
    m_fixes = std::move(copy);
    m_pShared = nullptr;
    m_nShared = 0;
    return *this;
}

int CJeppAirwayRec::PeekFixCount(const unsigned char* p, std::size_t avail, int group)
{
    // A count is one byte, so -1 cannot be taken for one, while 0 is a valid count. In group 3 the
    // lead byte comes first and moves the count to offset 1.
    if (avail < static_cast<std::size_t>(HeaderLength(group)))
        return -1;
    return p[group == 3 ? 1 : 0];
}

void CJeppAirwayRec::UnpackShared(const unsigned char* p, int group, CJeppAirwayFix* fixes)
{
    // The caller must provide the whole packed record at p and room for its fixes in the pool, and
    // keep the pool alive while the record views it.
    if (group == 3) {
        m_nLeadByte = *p++;
    } else {
        m_nLeadByte = 0;
    }
    const int count = *p++;
    m_nContinuation = *p++;
    unsigned char ident[4];
    std::memcpy(ident, p, 4);
    // The identifier's five 6-bit characters fill 30 of the 32 bits, and the altitude class takes
    // the top two. Those must be cleared before unpacking or they would spoil the identifier: 0x85
    // splits into class 0x80 and identifier bits 0x05.
    m_nAltClass = static_cast<std::uint8_t>(ident[0] & 0xC0);
    ident[0] &= 0x3F;
    UnpackSixBit4To5(ident, m_szIdent);
    p += 4;
    for (int i = 0; i < count; ++i) {
        CJeppAirwayFix& fix = fixes[i];
        fix.m_nRef = CJeppAirwayFix::MakeRef(p[0], GetBE16(p + 1));
        if (group == 3) {
            fix.m_nWord1 = GetBE16(p + 3);
            fix.m_nWord2 = GetBE16(p + 5);
            p += 7;
        } else {
            fix.m_nWord1 = fix.m_nWord2 = 0;
            p += 3;
        }
    }
    m_fixes.clear();
    m_pShared = fixes;
    m_nShared = static_cast<std::size_t>(count);
}

bool CJeppAirwayRec::Pack(unsigned char* p, int group) const
{
    const auto fixes = Fixes();
    // The count is stored in one byte. The check runs before anything is written, so a refusal
    // leaves the buffer untouched; a long joined copy can reach it.
    if (fixes.size() > kMaxStoredFixes) {
        MDN_LOG(kSrc, "Airway has too many fixes to store: " + GetID(), 1);
        return false;
    }
    if (group == 3)
        *p++ = m_nLeadByte;
    *p++ = static_cast<unsigned char>(fixes.size());
    *p++ = m_nContinuation;
    PackSixBit5To4(m_szIdent, p);
    p[0] = static_cast<unsigned char>((p[0] & 0x3F) | (m_nAltClass & 0xC0));
    p += 4;
    for (const CJeppAirwayFix& fix : fixes) {
        *p++ = fix.GetTypeCode();
        PutBE16(fix.GetRecordIndex(), p);
        p += 2;
        if (group == 3) {
            PutBE16(fix.m_nWord1, p);
            PutBE16(fix.m_nWord2, p + 2);
            p += 4;
        }
    }
    return true;
}

std::string CJeppAirwayRec::GetID() const
{
    std::string id(m_szIdent, sizeof m_szIdent);
    TrimTrailingSpaces(id);
    return id;
}

void CJeppAirwayRec::SetID(const std::string& id)
{
    // Database searches rely on the order of this field, so a new identifier on a stored record
    // can break them.
    CopyToFixedField(id, m_szIdent, sizeof m_szIdent);
}

std::string CJeppAirwayRec::GetAltitudeText() const
{
    switch (m_nAltClass) {
        case altLow:
            return "Low Altitude ";
        case altHigh:
            return "High Altitude ";
        case altMixed:
            return "Mixed Altitude ";
        default:
            return {};
    }
}

std::string CJeppAirwayRec::GetAltitudeWord() const
{
    switch (m_nAltClass) {
        case altLow:
            return "Low";
        case altHigh:
            return "High";
        case altMixed:
            return "Mixed";
        default:
            return {};
    }
}

std::string CJeppAirwayRec::GetInfo(const CVkrDatabaseKey&) const
{
    return GetAltitudeText() + "Airway: " + GetID();
}

void CJeppAirwayRec::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey&)
{
    CRouteElListRec* row = list.AddRow(0);
    if (row)
        GetRouteDisplayRec(set, *row, CVkrDatabaseKey(0, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation));
}

void CJeppAirwayRec::GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey&)
{
    row.SetIdent(GetID());
    if (set) {
        for (const CJeppAirwayFix& fix : Fixes()) {
            const CVkrDatabaseKey key = set->MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF);
            // A fix whose database is not loaded gets no row, so there can be fewer rows than
            // fixes.
            if (key.IsNull(0))
                continue;
            CBaseDBRec* rec = set->GetRecord(key);
            // A fix is a point: a reference to an airway (this one, or one
            // that leads back to it) shows nothing rather than nesting forever.
            if (!rec || dynamic_cast<const CJeppAirwayRec*>(rec))
                continue;
            CRouteElListRec* child = row.AddChildRow();
            if (child)
                rec->GetRouteDisplayRec(set, *child, key);
        }
    }
    row.SetInfoText(GetInfo());
}

bool CJeppAirwayRec::GetFixRef(int i, std::uint8_t& typeCode, std::uint16_t& recordIndex) const
{
    MDN_ASSERT(kSrc, i >= 0);
    MDN_ASSERT(kSrc, i < GetFixCount());
    if (i < 0 || i >= GetFixCount())
        return false;
    const CJeppAirwayFix& fix = Fixes()[static_cast<std::size_t>(i)];
    typeCode = fix.GetTypeCode();
    recordIndex = fix.GetRecordIndex();
    return true;
}

bool CJeppAirwayRec::ContainsFix(std::uint8_t typeCode, std::uint16_t recordIndex) const
{
    const std::uint32_t ref = CJeppAirwayFix::MakeRef(typeCode, recordIndex);
    const auto fixes = Fixes();
    return std::any_of(fixes.begin(), fixes.end(),
                       [ref](const CJeppAirwayFix& f) { return f.m_nRef == ref; });
}

void CJeppAirwayRec::MakeOwned()
{
    if (!m_pShared)
        return;
    // Neighbouring records have their fixes in the same pool, so an addition needs a private
    // vector first; the view is dropped only after the copy.
    m_fixes.assign(m_pShared, m_pShared + m_nShared);
    m_pShared = nullptr;
    m_nShared = 0;
}

void CJeppAirwayRec::AddFix(const CJeppAirwayFix& fix)
{
    MakeOwned();
    m_fixes.push_back(fix);
}

void CJeppAirwayRec::AppendFixes(std::span<const CJeppAirwayFix> fixes)
{
    MakeOwned();
    // The span must not view this record's own vector, since inserting may move its storage.
    m_fixes.insert(m_fixes.end(), fixes.begin(), fixes.end());
}

void CJeppAirwayRec::PrependFixes(std::span<const CJeppAirwayFix> fixes)
{
    MakeOwned();
    // The block goes in front with its order kept: D E with B C prepended gives B C D E.
    m_fixes.insert(m_fixes.begin(), fixes.begin(), fixes.end());
}

void CJeppAirwayRec::ClearFixes()
{
    m_pShared = nullptr;
    m_nShared = 0;
    m_fixes.clear();
}
