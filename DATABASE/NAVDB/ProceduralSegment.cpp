/*
 * Reads and writes the header of one procedure segment, keeps the list of its legs, and turns the
 * segment into texts and leg-list rows. The high four bits of the route type, together with the
 * owner's group, decide the header layout, so the owner has to be set before the header is
 * measured, unpacked or packed. UnpackHeader fills the fields from bytes and PackHeader writes
 * them back in the same order, spare bits and raw block bytes included. Legs arrive as references
 * or as owned objects, and both kinds share one list that the lookups and the row builder walk.
 */
#include "DATABASE/NAVDB/ProceduralSegment.h"

#include <algorithm>
#include <cstring>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/ProceduralLegRecord.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCSEG";
}  // namespace

IMPLEMENT_DYNCREATE(CProceduralSegment, CBaseDBRec)

CProceduralSegment::~CProceduralSegment()
{
    // The references go first because the owned legs are destroyed after this body; the list then
    // never holds pointers to freed legs.
    m_legs.RemoveAll();
}

bool CProceduralSegment::IsNameForm(std::uint8_t routeType, int group)
{
    // The low four bits play no part in the layout: 0x63 and 0x60 give the same form.
    const int nibble = routeType & 0xF0;
    return nibble == 0x60 || nibble == 0x80 || (nibble == 0x90 && IsProcGroup23(group));
}

int CProceduralSegment::GetHeaderLengthForType(std::uint8_t routeType, int group)
{
    const bool g23 = IsProcGroup23(group);
    // In groups 2 and 3 an approach takes type, transition code, flag and the 20-byte block, 1 + 1
    // + 1 + 20 = 23, which is kMaxHeaderLength. Other groups store just the first two bytes.
    if ((routeType & 0xF0) == 0x70)
        return g23 ? 3 + kApproachBlockLength : 2;
    // The name form is the type byte plus four name bytes, and a flag byte in groups 2 and 3.
    // These sums must stay in step with the offsets used by UnpackHeader and PackHeader.
    if (IsNameForm(routeType, group))
        return g23 ? 6 : 5;
    return g23 ? 3 : 2;
}

int CProceduralSegment::GetHeaderLength(const unsigned char* bytes) const
{
    return GetHeaderLengthForType(bytes[0], GetGroup());
}

void CProceduralSegment::SetTransitionField(const std::string& name)
{
    CopyToFixedField(name, m_transition, 5);
}

// Both pointers must supply the full 4 and 15 bytes. The suffix is left alone, so in group 3 a
// suffix that is not blank still replaces the first byte of C on packing.
void CProceduralSegment::SetApproachBlock(const unsigned char* a, std::uint8_t b, const unsigned char* c)
{
    std::memcpy(m_blockA, a, kBlockALength);
    m_nBlockB = b;
    std::memcpy(m_blockC, c, kBlockCLength);
}

// Expects a segment not yet tied to a record, and as many bytes as GetHeaderLength reports, since
// no length is checked here.
void CProceduralSegment::UnpackHeader(const unsigned char* bytes, CProceduralDataRecord* record)
{
    MDN_ASSERT(kSrc, m_pRecord == nullptr);
    m_pRecord = record;
    const int group = GetGroup();
    const bool g23 = IsProcGroup23(group);
    m_nRouteType = bytes[0];
    std::memset(m_transition, 0, sizeof m_transition);
    m_nNameSpare = 0;
    int at;
    if (IsNameForm(m_nRouteType, group)) {
        UnpackSixBit4To5(bytes + 1, m_transition);
        // Five 6-bit characters fill 30 of the 32 bits; the two left over are kept in place so
        // that PackHeader can restore them.
        m_nNameSpare = static_cast<std::uint8_t>(bytes[1] & 0xC0);
        at = 5;
    } else {
        m_transition[0] = static_cast<char>(bytes[1]);
        at = 2;
    }
    // Cleared before the early returns below, so fields the layout lacks hold defaults.
    m_nFlag = 0;
    std::memset(m_blockA, 0, sizeof m_blockA);
    m_nBlockB = 0;
    std::memset(m_blockC, 0, sizeof m_blockC);
    m_cSuffix = ' ';
    if (!g23)
        return;
    m_nFlag = bytes[at++];
    if ((m_nRouteType & 0xF0) != 0x70)
        return;
    // Block layout: A in bytes 0-3, B in byte 4, C in bytes 5-19.
    const unsigned char* block = bytes + at;
    std::memcpy(m_blockA, block, kBlockALength);
    m_nBlockB = block[4];
    // Group 3 names the suffix letter in the first byte of C; the rest of C
    // is kept all the same, so that the block is written back as read.
    std::memcpy(m_blockC, block + 5, kBlockCLength);
    if (group == 3)
        m_cSuffix = static_cast<char>(block[5]);
}

// Writes up to 23 bytes without a bounds check; the caller provides the room.
int CProceduralSegment::PackHeader(unsigned char* out) const
{
    const int group = GetGroup();
    const bool g23 = IsProcGroup23(group);
    int at = 0;
    out[at++] = m_nRouteType;
    if (IsNameForm(m_nRouteType, group)) {
        PackSixBitString(std::string_view(m_transition, 5), out + at, 4);
        // Must follow the packing, which writes this byte.
        out[at] = static_cast<unsigned char>(out[at] | m_nNameSpare);
        at += 4;
    } else {
        out[at++] = static_cast<unsigned char>(m_transition[0]);
    }
    if (!g23)
        return at;
    out[at++] = m_nFlag;
    if ((m_nRouteType & 0xF0) != 0x70)
        return at;
    std::memcpy(out + at, m_blockA, kBlockALength);
    at += kBlockALength;
    out[at++] = m_nBlockB;
    std::memcpy(out + at, m_blockC, kBlockCLength);
    // Group 3: the suffix letter in the first byte of C; a blank suffix
    // (none given) leaves the byte as read.
    if (group == 3 && m_cSuffix != ' ')
        out[at] = static_cast<unsigned char>(m_cSuffix);
    at += kBlockCLength;
    return at;
}

// Meant to be called once, while the count is still zero; AppendLeg does not change the count.
void CProceduralSegment::SetLegCount(int count)
{
    MDN_ASSERT(kSrc, m_nLegCount == 0);
    MDN_ASSERT(kSrc, count >= 0 && count <= 255);
    m_nLegCount = static_cast<std::uint8_t>(std::clamp(count, 0, 255));
}

CProceduralLegRecord* CProceduralSegment::GetLeg(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < m_nLegCount);
    MDN_ASSERT(kSrc, m_pRecord != nullptr);
    return m_legs.GetAt(index);
}

void CProceduralSegment::AppendLeg(CProceduralLegRecord* leg)
{
    m_legs.Add(leg);
}

void CProceduralSegment::AdoptLeg(std::unique_ptr<CProceduralLegRecord> leg)
{
    // The pointer has to be taken before the move empties leg.
    m_legs.Add(leg.get());
    m_ownedLegs.push_back(std::move(leg));
    m_nLegCount = static_cast<std::uint8_t>(std::min(m_legs.GetSize(), 255));
}

void CProceduralSegment::RemoveLeg(int index)
{
    CProceduralLegRecord* leg = GetLeg(index);
    m_legs.RemoveAt(index);
    // Legs owned by the record are not found here and merely leave the list. After the erase, leg
    // may point to freed memory.
    const auto owned =
        std::find_if(m_ownedLegs.begin(), m_ownedLegs.end(), [leg](const auto& p) { return p.get() == leg; });
    if (owned != m_ownedLegs.end())
        m_ownedLegs.erase(owned);
    if (m_nLegCount > 0)
        --m_nLegCount;
}

CVkrDatabaseKey CProceduralSegment::GetFirstFixKey() const
{
    if (m_legs.IsEmpty()) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    return m_legs.GetAt(0)->GetFixKey();
}

CVkrDatabaseKey CProceduralSegment::GetLastFixKey() const
{
    if (m_legs.IsEmpty()) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    // Only the last entry is asked, with no search backwards, so the key is null when that leg has
    // no fix.
    return m_legs.GetAt(m_legs.GetSize() - 1)->GetFixKey();
}

void CProceduralSegment::FindLegKey(const ProcKeyWhat&, CVkrDatabaseKey& key) const
{
    // -1 asks for the last leg: with 7 legs it becomes 6. With none it stays -1, which GetElement
    // answers with null.
    if (key.m_nPart[4] == -1)
        key.m_nPart[4] = m_nLegCount - 1;
}

CBaseDBRec* CProceduralSegment::GetElement(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(4) || key.m_nPart[4] < 0 || key.m_nPart[4] >= m_legs.GetSize())
        return nullptr;
    return m_legs.GetAt(key.m_nPart[4]);
}

std::string CProceduralSegment::GetTransitionName() const
{
    switch (m_nRouteType & 0xF0) {
        case 0x00:
        case 0x10:
        case 0x30:
        case 0x40:
        case 0x70:
            // These types keep a one-byte runway code in the first character of the transition
            // field.
            return RunwayCodeToText(GetTransitionCode());
        case 0x20:
        case 0x50:
        case 0x90:
            return {};
        default: {
            std::string name(m_transition, 5);
            // Trailing blanks and zeros are padding; a field of nothing else gives an empty name.
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
                name.pop_back();
            return name;
        }
    }
}

std::string CProceduralSegment::GetID() const
{
    switch (m_nRouteType & 0xF0) {
        case 0x00:
        case 0x10:
            return "Runway Trans";
        case 0x20:
            return "Common to Runway Trans";
        case 0x30:
            return "Common to single";
        case 0x40:
            return "Common to parellel";
        case 0x50:
            return "Common";
        case 0x60:
            return "Enroute Transition";
        case 0x70:
            return "Approach";
        case 0x80:
            return "Approach Transition";
        case 0x90:
            return "Missed Approach";
        default:
            return "Unassigned";
    }
}

std::string CProceduralSegment::GetInfo(const CVkrDatabaseKey&) const
{
    std::string s = GetID() + ": ";
    switch (m_nRouteType & 0xF0) {
        case 0x00:
            s += "\nRunway Transition to single";
            break;
        case 0x10:
            s += "\nRunway Trans to parallel";
            break;
        case 0x60:
        case 0x80:
            s += GetTransitionName();
            break;
        default:
            break;
    }
    return s;
}

void CProceduralSegment::GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row,
                                            const CVkrDatabaseKey& key)
{
    // Types without a row of their own hang their legs directly below the caller's row.
    CRouteElListRec* parent = &row;
    switch (m_nRouteType & 0xF0) {
        case 0x00:
        case 0x10:
        case 0x60:
        case 0x80:
        case 0x90:
            // Transitions and the missed approach get a row of their own.
            parent = row.AddChildRow();
            parent->SetIdent(GetID());
            parent->SetInfoText(GetInfo());
            parent->SetPositionValid(0);
            break;
        default:
            break;
    }
    const bool showHolds = LegListSettings().m_bShowHoldLegs != 0;
    for (int i = 0; i < m_legs.GetSize(); ++i) {
        CProceduralLegRecord* leg = m_legs.GetAt(i);
        // A continuation is tested first because its type byte does not stand for a leg to show.
        if (leg->IsContinuation())
            continue;
        const int type = leg->GetLegType();
        if (!showHolds && (type == CProceduralLegRecord::legHA || type == CProceduralLegRecord::legHF ||
                           type == CProceduralLegRecord::legHM))
            continue;
        leg->GetRouteDisplayRec(set, *parent->AddChildRow(), key);
    }
}
