/*
 * Keeps the header of one SID, STAR or approach and answers questions about its segments: names,
 * display texts, lists of transitions and key lookups. Owner and kind must be set before
 * UnpackHeader, because the kind picks the form of the header and the owner's group its length. An
 * approach takes its runway and suffix from its first segment of route type 0x7x, not from the
 * header. Lookups fill or follow key part 3, the segment's index, and hand deeper parts on to the
 * segment.
 */
#include "DATABASE/NAVDB/PDRProcedure.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/ProceduralLegRecord.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCEDURE";

struct ApproachTypeTexts {
    const char* typeText;
    const char* shortText;
    const char* infoLine;
};

// Indexed by the low five bits of the approach type byte. Codes 6 to 8 share the same ILS texts,
// so a text can't be turned back into its code.
constexpr ApproachTypeTexts kTypes[17] = {
    {"--- ", "---", ""},
    {"VOR ", "VOR", "\nType: VOR"},
    {"VFR ", "VFR", "\nType: VFR"},
    {"NDB ", "NDB", "\nType: NDB"},
    {"RNV ", "RNV", "\nType: RNAV"},
    {"TCN ", "TCN", "\nType: TACAN"},
    {"ILS ", "ILS", "\nType: ILS "},
    {"ILS ", "ILS", "\nType: ILS "},
    {"ILS ", "ILS", "\nType: ILS "},
    {"ILS ", "ILS", "\nType: ILS Pilot Defined"},
    {"GWS ", "GWS", "\nType: GWS"},
    {"LOC ", "LOC", "\nType: Localizer"},
    {"BC ", "BC ", "\nType: Back Course"},
    {"LOR ", "LOR", "\nType: Loran C"},
    {"GPS ", "GPS", "\nType: GPS"},
    {"DGPS ", "", "\nType: DGPS"},
    {"GLS ", "GLS", "\nType: GLS"},
};

const ApproachTypeTexts& TypeTexts(int code)
{
    static constexpr ApproachTypeTexts none = {"", "", ""};
    // The five-bit code runs to 31 but the table ends at 16, so codes 17 to 31 get empty texts.
    return code >= 0 && code < 17 ? kTypes[code] : none;
}

std::string TrimRight(std::string s)
{
    TrimTrailingSpaces(s);
    return s;
}
}  // namespace

IMPLEMENT_DYNCREATE(CPDRProcedure, CBaseDBRec)

CPDRProcedure::~CPDRProcedure()
{
    m_segments.RemoveAll();
}

void CPDRProcedure::SetProcedureKind(int kind)
{
    MDN_ASSERT(kSrc, m_nKind == kindNotSet);
    m_nKind = kind;
}

void CPDRProcedure::SetName(const std::string& name)
{
    m_strName = name.substr(0, 6);
    m_strName.resize(6, ' ');
}

void CPDRProcedure::UnpackHeader(const unsigned char* bytes, CProceduralDataRecord* record)
{
    MDN_ASSERT(kSrc, m_pRecord == nullptr);
    m_pRecord = record;
    if (m_nKind == kindSidStar) {
        m_strName = UnpackSixBitString(bytes, 5);
        // Six characters of six bits fill 36 of the 40 bits, which leaves the high four bits of
        // the first byte. A first byte of 0xA3 gives a spare of 0xA0.
        m_nNameSpare = static_cast<std::uint8_t>(bytes[0] & 0xF0);
    } else {
        m_nFacilityType = bytes[0];
        m_nFacilityIndex = GetBE16(bytes + 1);
        m_nApproachType = bytes[3];
        m_nApproachFlags = bytes[4];
    }
    // Outside groups 2 and 3 the header ends after five bytes and byte 5 already belongs to the
    // first segment, so it is not read here.
    m_nExtFlags = IsProcGroup23(ProcGroupOf(m_pOwner)) ? bytes[5] : 0;
}

int CPDRProcedure::PackHeader(unsigned char* out) const
{
    if (m_nKind == kindSidStar) {
        std::string name = m_strName.substr(0, 6);
        name.resize(6, ' ');
        PackSixBitString(name, out, 5);
        // The spare bits in front of the name go back as they were read.
        out[0] = static_cast<unsigned char>(out[0] | m_nNameSpare);
    } else {
        out[0] = m_nFacilityType;
        PutBE16(m_nFacilityIndex, out + 1);
        out[3] = m_nApproachType;
        out[4] = m_nApproachFlags;
    }
    if (!IsProcGroup23(ProcGroupOf(m_pOwner)))
        return 5;
    out[5] = m_nExtFlags;
    return 6;
}

std::uint8_t CPDRProcedure::GetFacilityTypeCode() const
{
    MDN_ASSERT(kSrc, m_nKind == kindApproach);
    return m_nFacilityType;
}

std::uint16_t CPDRProcedure::GetFacilityIndex() const
{
    MDN_ASSERT(kSrc, m_nKind == kindApproach);
    return m_nFacilityIndex;
}

std::uint8_t CPDRProcedure::GetApproachTypeByte() const
{
    MDN_ASSERT(kSrc, m_nKind == kindApproach);
    return m_nApproachType;
}

std::uint8_t CPDRProcedure::GetApproachFlagByte() const
{
    MDN_ASSERT(kSrc, m_nKind == kindApproach);
    return m_nApproachFlags;
}

std::string CPDRProcedure::GetName() const
{
    MDN_ASSERT(kSrc, m_nKind == kindSidStar);
    return m_strName;
}

CDatabaseSet* CPDRProcedure::GetSet() const
{
    return m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
}

CProceduralSegment* CPDRProcedure::GetSegment(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < m_nSegmentCount);
    return m_segments.GetAt(index);
}

// Finds the segment that supplies an approach's runway, suffix and route type, known by a 7 in the
// high half of its route type. Without one the callers return zero.
const CProceduralSegment* CPDRProcedure::FirstApproachSegment() const
{
    for (int i = 0; i < m_segments.GetSize(); ++i)
        if ((m_segments.GetAt(i)->GetRouteType() & 0xF0) == 0x70)
            return m_segments.GetAt(i);
    return nullptr;
}

std::uint8_t CPDRProcedure::GetApproachRunwayCode() const
{
    const CProceduralSegment* seg = FirstApproachSegment();
    return seg ? seg->GetTransitionCode() : 0;
}

char CPDRProcedure::GetApproachSuffix() const
{
    const CProceduralSegment* seg = FirstApproachSegment();
    return seg ? seg->GetApproachSuffix() : '\0';
}

std::uint8_t CPDRProcedure::GetApproachRouteType() const
{
    const CProceduralSegment* seg = FirstApproachSegment();
    return seg ? seg->GetRouteType() : 0;
}

std::string CPDRProcedure::GetApproachRunwayText() const
{
    // A SID or STAR can serve several runways through its transitions, so it has no single runway
    // text.
    if (m_nKind == kindSidStar)
        return {};
    return RunwayCodeToText(GetApproachRunwayCode());
}

// A segment is available when each leg that names a fix has a fix key whose part 0 is not null,
// and there is a database set. Legs with fix type 0 are passed over, so a segment made of such
// legs alone is available even without a set.
bool CPDRProcedure::IsSegmentAvailable(int index) const
{
    const CProceduralSegment* seg = GetSegment(index);
    const CDatabaseSet* set = GetSet();
    const auto& legs = seg->GetLegList();
    for (int i = 0; i < legs.GetSize(); ++i) {
        const CProceduralLegRecord* leg = legs.GetAt(i);
        if (leg->GetFixTypeCode() == 0)
            continue;
        if (!set || leg->GetRawFixKey().IsNull(0))
            return false;
    }
    return true;
}

std::string CPDRProcedure::GetID() const
{
    if (m_nKind == kindSidStar)
        return TrimRight(m_strName);
    const char suffix = GetApproachSuffix();
    // The suffix shows for system type 4 alone; otherwise, or when there is none, a blank takes
    // its place. Code 1 with suffix 'A' gives "VORA" and then the runway text, without it "VOR "
    // and the runway text.
    const char c = GetAppState().GetSystemType() == 4 && suffix != '\0' ? suffix : ' ';
    return std::string(TypeTexts(GetApproachTypeCode()).shortText) + c + GetApproachRunwayText();
}

std::string CPDRProcedure::GetTypeText() const
{
    if (m_nKind == kindSidStar)
        return TrimRight(m_strName);
    return TypeTexts(GetApproachTypeCode()).typeText;
}

std::string CPDRProcedure::GetDmeText() const
{
    // The high bits of the type byte are flags beside the type code: 0xA6 is code 6 (ILS) with DME
    // (0x80) and APR (0x20).
    return (m_nApproachType & 0x80) ? "DME" : "   ";
}

std::string CPDRProcedure::GetReqAprText() const
{
    // REQ wins when both bits are set.
    if (m_nApproachType & 0x40)
        return "REQ";
    if (m_nApproachType & 0x20)
        return "APR";
    return "   ";
}

std::string CPDRProcedure::GetAdvText() const
{
    return (m_nApproachFlags & 0x04) ? "ADV" : "   ";
}

std::string CPDRProcedure::GetInfo(const CVkrDatabaseKey&) const
{
    if (m_nKind == kindSidStar)
        return (m_pOwner ? m_pOwner->GetTypeName() : std::string()) + ": " + GetID();
    std::string s;
    const CDatabaseSet* set = GetSet();
    const CBaseDBRec* facility = set ? set->GetRecordPtr(m_nFacilityType, m_nFacilityIndex) : nullptr;
    if (facility)
        s = "Approach Facility: " + facility->GetID();
    else
        s = "Approach: " + GetID();
    s += "\nRunway: " + GetApproachRunwayText();
    s += TypeTexts(GetApproachTypeCode()).infoLine;
    s += (m_nApproachFlags & 0x01) ? "\nEOA:  Missed Approach Point" : "\nEOA:  Runway";
    return s;
}

// Adds one name for each available segment whose route type has one of the two high nibbles; a
// caller after a single kind passes the same nibble twice. A name and its key are appended
// together, so equal positions match if both lists started empty.
void CPDRProcedure::ListTransitions(int nibbleA, int nibbleB, bool runwayNames, const CVkrDatabaseKey* key,
                                    CStringArray& names, CKeyList* keys) const
{
    for (int i = 0; i < m_segments.GetSize(); ++i) {
        const CProceduralSegment* seg = m_segments.GetAt(i);
        const int nibble = seg->GetRouteType() & 0xF0;
        if (nibble != nibbleA && nibble != nibbleB)
            continue;
        if (!IsSegmentAvailable(i))
            continue;
        names.push_back(runwayNames ? RunwayCodeToText(seg->GetTransitionCode()) : seg->GetTransitionName());
        if (keys && key) {
            CVkrDatabaseKey k = *key;
            // The index counts the procedure's segments, not the listed ones: if segment 0 is
            // skipped and 1 and 2 are listed, the keys carry 1 and 2, which is what GetElement
            // expects.
            k.m_nPart[3] = i;
            keys->Add(k);
        }
    }
}

void CPDRProcedure::ListRunwayTransitions(const CVkrDatabaseKey& key, CStringArray& names,
                                          CKeyList& keys) const
{
    ListTransitions(0x00, 0x10, true, &key, names, &keys);
}

void CPDRProcedure::ListEnrouteTransitions(const CVkrDatabaseKey& key, CStringArray& names,
                                           CKeyList& keys) const
{
    ListTransitions(0x60, 0x60, false, &key, names, &keys);
}

void CPDRProcedure::ListApproachTransitions(const CVkrDatabaseKey& key, CStringArray& names,
                                            CKeyList& keys) const
{
    ListTransitions(0x80, 0x80, false, &key, names, &keys);
}

void CPDRProcedure::ListRunwayTransitionNames(CStringArray& names) const
{
    ListTransitions(0x00, 0x10, true, nullptr, names, nullptr);
}

int CPDRProcedure::FindSegmentIndex(int routeNibble, const std::string& name) const
{
    const bool runway = routeNibble == 0x00 || routeNibble == 0x10;
    // Without this an empty name would match a transition whose runway text is empty.
    if (runway && name.empty())
        return -1;
    for (int i = 0; i < m_segments.GetSize(); ++i) {
        const CProceduralSegment* seg = m_segments.GetAt(i);
        if ((seg->GetRouteType() & 0xF0) != routeNibble)
            continue;
        if (!runway) {
            if (seg->GetTransitionName() == name)
                return i;
            continue;
        }
        const std::uint8_t code = seg->GetTransitionCode();
        const std::string text = RunwayCodeToText(code);
        // A transition to a runway without suffix serves all its parallels.
        if ((code & 3) == 0 ? name.starts_with(text) : name == text)
            return i;
    }
    return -1;
}

// Fills key part 3, the segment, when it is still -1, and otherwise passes the search to that
// segment to find a leg. A failed segment search sets the key null.
void CPDRProcedure::FindSegmentKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (key.m_nPart[3] != -1) {
        GetSegment(key.m_nPart[3])->FindLegKey(what, key);
        return;
    }
    int index = -1;
    // With nothing named, the first segment of route type 0x2x to 0x5x is taken, the range between
    // the runway transitions (0x0x, 0x1x) and the enroute ones (0x6x).
    if (std::holds_alternative<std::monostate>(what)) {
        for (int i = 0; i < m_segments.GetSize() && index < 0; ++i) {
            const int nibble = m_segments.GetAt(i)->GetRouteType() & 0xF0;
            if (nibble >= 0x20 && nibble <= 0x50)
                index = i;
        }
    } else if (const auto* text = std::get_if<std::string>(&what)) {
        if (text->empty())
            throw CInvalidArgException();
        // The last character carries the route type, the rest the name: "ABC  " followed by 0x60
        // looks for transition "ABC" among the 0x6x segments. A lone 0x00 leaves an empty runway
        // name and finds nothing.
        const int nibble = static_cast<unsigned char>(text->back()) & 0xF0;
        index = FindSegmentIndex(nibble, TrimRight(text->substr(0, text->size() - 1)));
    } else {
        MDN_ASSERT(kSrc, false);
    }
    if (index >= 0)
        key.m_nPart[3] = index;
    else
        key.SetNull();
}

CBaseDBRec* CPDRProcedure::GetElement(const CVkrDatabaseKey& key) const
{
    // An index outside the list gives null here, where GetAt would throw.
    if (key.IsNull(3) || key.m_nPart[3] < 0 || key.m_nPart[3] >= m_segments.GetSize())
        return nullptr;
    CProceduralSegment* seg = m_segments.GetAt(key.m_nPart[3]);
    if (key.IsNull(4))
        return seg;
    return seg->GetElement(key);
}

void CPDRProcedure::GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key)
{
    GetRouteDisplayRec(set, *list.AddRow(0), key);
}

void CPDRProcedure::GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey&)
{
    if (m_nKind == kindSidStar) {
        row.SetIdent(GetID());
    } else {
        // Without the facility's record the approach names itself.
        const CDatabaseSet* s = set ? set : GetSet();
        const CBaseDBRec* facility = s ? s->GetRecordPtr(m_nFacilityType, m_nFacilityIndex) : nullptr;
        row.SetIdent(facility ? facility->GetID() : GetID());
    }
    row.SetPositionValid(0);
    row.SetInfoText(GetInfo());
}
