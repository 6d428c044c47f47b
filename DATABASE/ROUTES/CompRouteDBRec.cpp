/*
 * Holds one company route as an ordered list of owned elements, stores its fixed-length header,
 * edits the list under the insertion rules, and resolves, checks and lists its elements. Loading
 * reads the header alone; the elements arrive later and are then reached by index. What an airway
 * or procedure means depends on its neighbours, so checking, point counting and list building
 * first find its reference key from the elements around it. Edits go through insertion, which
 * counts the points again with the new element in place and undoes itself when the limit is
 * passed. A replacement also notes the old element's state, which the deferred check uses to tell
 * what changed.
 */
#include "DATABASE/ROUTES/CompRouteDBRec.h"

#include <algorithm>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\COMPROUTE";
constexpr int kIdentWidth = 8;
}  // namespace

IMPLEMENT_DYNCREATE(CCompRouteDBRec, CBaseDBRec)

// clang-format off
const std::uint32_t CCompRouteDBRec::kInsertionRules[9][9] = {
    // none     airport  SID  waypoint airway  GAP     STAR     approach dest.
    {0x81F,  0x91F,  0, 0x91F, 0, 0x91F, 0xD1F, 0x91F, 0},       // none
    {0xA1F,  0x1E1F, 0, 0xA1F, 0, 0x81F, 0xA1F, 0xE1F, 0},       // airport
    {0x91F,  0x1D1F, 0, 0x91F, 0, 0x91F, 0x91F, 0x91F, 0},       // SID
    {0x91F,  0x1D1F, 0, 0x91F, 0, 0x91F, 0x91F, 0xD1F, 0},       // waypoint
    {0x91F,  0x1D1F, 0, 0x91F, 0, 0x91F, 0x91F, 0xD1F, 0},       // airway
    {0x81F,  0x1C1F, 0, 0x81F, 0, 0x81F, 0x81F, 0xC1F, 0},       // GAP
    {0,      0,      0, 0,     0, 0,     0,     0,     0x1000},  // STAR
    {0,      0,      0, 0,     0, 0,     0,     0,     0},       // approach
    {0x91F,  0x91F,  0, 0x91F, 0, 0x91F, 0,     0,     0},       // dest.
};
// clang-format on

CCompRouteDBRec::CCompRouteDBRec() : CBaseDBRec(kRecordLength) {}

// The length is narrowed to one byte, so a caller's record length must not exceed 255.
CCompRouteDBRec::CCompRouteDBRec(int recordLength, CBaseDatabase* owner)
    : CBaseDBRec(static_cast<std::uint8_t>(recordLength), owner)
{
}

// A deep copy: every element is cloned, so the two routes can be edited apart. The notes on
// replaced elements (m_pReplaced) are not carried over, so a copy cannot tell which elements were
// replaced since the last check.
CCompRouteDBRec::CCompRouteDBRec(const CCompRouteDBRec& other)
    : CBaseDBRec(other),
      m_strIdent(other.m_strIdent),
      m_nFirstType(other.m_nFirstType),
      m_nFirstRecord(other.m_nFirstRecord),
      m_nKept(other.m_nKept),
      m_nStoredCount(other.m_nStoredCount),
      m_bLinked(other.m_bLinked)
{
    m_elements.reserve(other.m_elements.size());
    for (const auto& element : other.m_elements)
        m_elements.push_back(std::make_unique<CRouteRefDBRec>(*element));
}

CCompRouteDBRec::~CCompRouteDBRec() = default;

// Stores or loads the header: identifier in bytes 0-7, the link to the first element as two
// big-endian words at 8 and 10, a kept byte at 12 and the element count at 13. The elements
// themselves are not in this record; the database moves them to and from the reference files.
void CCompRouteDBRec::Serialize(CArchive& ar)
{
    MDN_ASSERT(kSrc, m_nRecType != 0);
    unsigned char b[kRecordLength] = {};
    if (ar.IsStoring()) {
        CopyToFixedField(m_strIdent, reinterpret_cast<char*>(b), kIdentWidth);
        PutBE16(m_nFirstType, b + 8);
        PutBE16(m_nFirstRecord, b + 10);
        b[12] = m_nKept;
        // A route loaded but not yet linked has no elements, so its count is written back as read:
        // 12 read is 12 written. Once linked, an empty list means an empty route and 0 is written.
        b[13] =
            m_elements.empty() && !m_bLinked ? m_nStoredCount : static_cast<std::uint8_t>(m_elements.size());
        ar.Write(b, sizeof b);
        return;
    }
    ar.ReadExact(b, sizeof b);
    BytesToString(b, kIdentWidth, m_strIdent);
    m_nFirstType = GetBE16(b + 8);
    m_nFirstRecord = GetBE16(b + 10);
    m_nKept = b[12];
    m_nStoredCount = b[13];
    // After a load the route has no elements and counts as unlinked until its chain is moved in,
    // whatever it held before.
    m_elements.clear();
    m_bLinked = 0;
}

// The set of the owning database, else the application's navigation set, so a route without an
// owner can still resolve its elements. DeleteElement and RelinkElements test the result for null.
CDatabaseSet* CCompRouteDBRec::GetRouteSet() const
{
    if (m_pOwner)
        if (CDatabaseSet* set = m_pOwner->GetDatabaseSet())
            return set;
    return GetAppState().GetNavDatabaseSet();
}

// Null past either end. A negative index also asserts, while one past the end is quiet, so callers
// may probe the element after the last. The route keeps ownership of what is returned.
CRouteRefDBRec* CCompRouteDBRec::GetElementAt(int index) const
{
    MDN_ASSERT(kSrc, index >= 0);
    if (index < 0 || index >= GetElementCount())
        return nullptr;
    return m_elements[static_cast<std::size_t>(index)].get();
}

void CCompRouteDBRec::ReserveElements(int count)
{
    // A negative count would become a huge size in the cast, hence the floor of 0.
    m_elements.reserve(static_cast<std::size_t>(std::max(count, 0)));
}

// Appends without applying the element or point limits and without setting the element's owner,
// unlike InsertElement. Answers the new element's index.
int CCompRouteDBRec::AppendElement(CRouteRefDBRec* element)
{
    // Owned from here on, also when the list cannot grow.
    std::unique_ptr<CRouteRefDBRec> owned(element);
    m_elements.push_back(std::move(owned));
    return GetElementCount() - 1;
}

// Clamps the index, so 99 in a route of 5 appends at 5. The limits on elements and points are left
// to the callers.
void CCompRouteDBRec::InsertAt(int index, std::unique_ptr<CRouteRefDBRec> element)
{
    index = std::clamp(index, 0, GetElementCount());
    m_elements.insert(m_elements.begin() + index, std::move(element));
}

// Ignores an index outside the route. The element is destroyed, so pointers to it from
// GetElementAt must not be used afterwards, and the later elements move down by one.
void CCompRouteDBRec::EraseAt(int index)
{
    if (index >= 0 && index < GetElementCount())
        m_elements.erase(m_elements.begin() + index);
}

// The element type as an index into the insertion rules. An index past the end gives GAP, not
// none, because kElemNone is outside the known range too; callers therefore test the range
// themselves and use 0 for a missing neighbour.
int CCompRouteDBRec::RuleType(int index) const
{
    const CRouteRefDBRec* element = GetElementAt(index);
    const int type = element ? element->GetElementType() : kElemNone;
    // Types the tables do not know are treated as GAPs.
    return type >= kElemOrigin && type <= kElemDest ? type : kElemGap;
}

// The identifier without its padding. With useIdents 1, a route whose identifier is blank or
// starts with a blank is named by its first and last elements run together: EDDF and KJFK give
// EDDFKJFK.
std::string CCompRouteDBRec::GetName(int useIdents) const
{
    const std::size_t blank = m_strIdent.find(' ');
    const bool noIdent = m_strIdent.substr(0, blank).empty();
    if (!m_elements.empty() && noIdent && useIdents == 1)
        return m_elements.front()->GetID() + m_elements.back()->GetID();
    return TrimBothCopy(m_strIdent);
}

std::string CCompRouteDBRec::GetFirstIdent() const
{
    return m_elements.empty() ? std::string() : m_elements.front()->GetID();
}

// An airway ends the route at its exit fix, so that fix is given instead of the airway's own
// identifier.
std::string CCompRouteDBRec::GetLastIdent() const
{
    if (m_elements.empty())
        return {};
    const CRouteRefDBRec& last = *m_elements.back();
    return last.GetStoredElementType() == kElemAirway ? last.GetBody()->GetExitFix() : last.GetID();
}

std::string CCompRouteDBRec::GetEndpointsText() const
{
    MDN_ASSERT(kSrc, !m_elements.empty());
    if (m_elements.empty())
        return "-";
    return m_elements.front()->GetID() + "-" + m_elements.back()->GetID();
}

namespace {
std::string ElementRouteText(const CRouteRefDBRec& element)
{
    if (element.GetStoredElementType() == kElemAirway)
        return element.GetID() + "." + element.GetBody()->GetExitFix();
    return element.GetID();
}
}  // namespace

// Joins the elements with hyphens and writes an airway with its exit fix after a dot, as in
// AAA-UL1.BBB-CCC. The last hyphen is taken off again; an empty route gives an empty text.
std::string CCompRouteDBRec::GetRouteString() const
{
    std::string text;
    for (const auto& element : m_elements)
        text += ElementRouteText(*element) + "-";
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string CCompRouteDBRec::GetIcaoRouteString() const
{
    std::string text;
    for (const auto& element : m_elements)
        text += ElementRouteText(*element) + "  ";
    if (!text.empty())
        text.pop_back();
    return text;
}

// The element kinds that may go in at an index. The table is entered with the type before the
// index and the type now at it, 0 standing for no neighbour: an empty route gives 0x81F, the end
// of a route after a STAR gives 0, and between a STAR and the destination it gives 0x1000.
std::uint32_t CCompRouteDBRec::GetBaseAllowedTypes(int index) const
{
    const int count = GetElementCount();
    const int before = index > 0 && index <= count ? RuleType(index - 1) : 0;
    const int at = index >= 0 && index < count ? RuleType(index) : 0;
    std::uint32_t mask = kInsertionRules[before][at];
    // Must come before the loop below: STARs are added because an approach follows the element at
    // the index, but the loop takes them out again when the route already has one.
    if (index + 2 < count && RuleType(index + 1) == kElemApproach)
        mask |= kMaskStars;
    // One SID, STAR or approach anywhere in the route rules out a second of its kind, whatever the
    // table says.
    for (int i = 0; i < count; ++i) {
        switch (RuleType(i)) {
            case kElemSid:
                mask &= ~kMaskSids;
                break;
            case kElemStar:
                mask &= ~kMaskStars;
                break;
            case kElemApproach:
                mask &= ~kMaskApproaches;
                break;
            default:
                break;
        }
    }
    return mask;
}

std::uint32_t CCompRouteDBRec::GetAllowedTypes(int index) const
{
    std::uint32_t mask = GetBaseAllowedTypes(index);
    if (mask & kMaskAirports)
        mask |= kMaskCompanyAirports;
    if (mask & kMaskVor)
        mask |= kMaskCompanyWaypoints;
    return mask;
}

// Whether anything may go in at an index, looking at the neighbours alone. Nothing goes directly
// before a SID or an airway, because both are resolved from the element in front of them and would
// lose it. Nothing goes after an approach, and after a STAR only the place before an approach is
// open.
bool CCompRouteDBRec::CanInsertAt(int index) const
{
    const int count = GetElementCount();
    if (index > count)
        return false;
    const int before = index > 0 ? RuleType(index - 1) : 0;
    const int at = index >= 0 && index < count ? RuleType(index) : 0;
    if (before == kElemStar && at != kElemApproach)
        return false;
    if (before == kElemApproach)
        return false;
    return at != kElemSid && at != kElemAirway;
}

// Makes an element from a key and puts it at the clamped index. Answers that index, or -1 with the
// route as it was when the key is null, the route is full or a waypoint would pass the point
// limit.
int CCompRouteDBRec::InsertElement(const CVkrDatabaseKey& key, int index)
{
    if (key.IsNull(0))
        return -1;
    // The stored count is one byte.
    if (GetElementCount() >= kMaxStoredElements)
        return -1;
    index = std::clamp(index, 0, GetElementCount());
    auto element = std::make_unique<CRouteRefDBRec>(GetRouteSet(), key);
    element->SetOwner(m_pOwner);
    // Read before the move below, which leaves the pointer null.
    const bool waypoint = element->GetElementType() == kElemWaypoint;
    InsertAt(index, std::move(element));
    // Counted with the waypoint in place, since it can change what its neighbours refer to and so
    // how many points they have. A total of exactly kMaxPoints is accepted.
    if (waypoint && GetTotalWaypointCount() > kMaxPoints) {
        // Undone alone: a deletion would take an airway the waypoint now enters with it.
        EraseAt(index);
        return -1;
    }
    return index;
}

int CCompRouteDBRec::InsertRecord()
{
    MDN_LOG(kSrc, "Can't Insert!!!!!!!!!!! ", 1);
    return -1;
}

int CCompRouteDBRec::InsertGap(int index)
{
    index = std::clamp(index, 0, GetElementCount());
    // A GAP has no reference key and so counts as one point, which lets the limit be tested before
    // the insertion: a total of kMaxPoints - 1 still has room for it.
    if (GetElementCount() >= kMaxStoredElements || GetTotalWaypointCount() >= kMaxPoints)
        return -1;
    InsertAt(index, std::make_unique<CRouteRefDBRec>(nullptr, NullRouteKey()));
    return index;
}

// Deletes an element together with the neighbours that make no sense without it: a SID goes with
// its origin, and a STAR and approach go with the destination. An airway loses its entry with the
// waypoint before it and is deleted too, unless another airway follows. An index outside the route
// does nothing.
void CCompRouteDBRec::DeleteElement(int index)
{
    const int count = GetElementCount();
    MDN_ASSERT(kSrc, index >= 0 && index < count);
    if (index < 0 || index >= count)
        return;
    const int type = GetElementAt(index)->GetElementType();
    const int prev = index > 0 ? RuleType(index - 1) : 0;
    const int next = index + 1 < count ? RuleType(index + 1) : 0;
    if (type == kElemOrigin && next == kElemSid) {
        // The first erasure brings the SID down to the same index, so the second one removes it.
        EraseAt(index);
        EraseAt(index);
    } else if (type == kElemDest) {
        EraseAt(index);
        // The erasures run from the highest index down, so the lower indexes stay valid. With a
        // STAR at 5, an approach at 6 and the destination at 7, deleting 7 removes 7, then 6, then
        // 5.
        const bool starTwoBefore = index >= 2 && RuleType(index - 2) == kElemStar;
        if (prev == kElemApproach) {
            EraseAt(index - 1);
            if (starTwoBefore)
                EraseAt(index - 2);
        } else if (prev == kElemStar) {
            EraseAt(index - 1);
        } else if (starTwoBefore) {
            // Another element stands between the STAR and the destination. It stays, and the STAR
            // alone is removed.
            EraseAt(index - 2);
        }
    } else if (type == kElemWaypoint && next == kElemAirway) {
        EraseAt(index);
        // The airway now has the waypoint's index. Deleting it by this method rather than by
        // EraseAt keeps a following airway connected: deleting A from A, UL1, UL2 turns UL1 into
        // its exit fix, from which UL2 is entered. The second call finds an airway, so the
        // recursion ends there.
        DeleteElement(index);
    } else if (type == kElemAirway && next == kElemAirway) {
        // The airway gives way to its exit fix.
        const CRouteRefDBRec* airway = GetElementAt(index);
        CDatabaseSet* set = GetRouteSet();
        CVkrDatabaseKey exit = NullRouteKey();
        if (set)
            exit =
                set->GetAirwayExitKey(set->MakeKey(airway->GetNavType(), 0xFFFF, 0xFFFF), *airway->GetBody());
        // With no exit key found, exit is still null and the insertion refuses it; ReplaceElement
        // then puts the airway back, and it is erased here. The airway pointer must not be used
        // after this call, as a successful replacement destroys the element.
        if (ReplaceElement(index, exit) < 0)
            EraseAt(index);
    } else {
        EraseAt(index);
    }
}

// Exchanges the element at an index for one made from the key, or answers -1 and leaves the old
// one in place. The old element is taken out before the insertion, so a route at its limits can
// still have an element replaced.
int CCompRouteDBRec::ReplaceElement(int index, const CVkrDatabaseKey& key)
{
    if (index < 0 || index >= GetElementCount())
        return -1;
    // Has to run while the old element is still in the list, since its state is read from there.
    NoteReplaced(index);
    std::unique_ptr<CRouteRefDBRec> old = std::move(m_elements[static_cast<std::size_t>(index)]);
    m_elements.erase(m_elements.begin() + index);
    const int result = InsertElement(key, index);
    if (result < 0)  // refused: the element stays
        InsertAt(index, std::move(old));
    return result;
}

// Keeps the type and state an element had before its first replacement. A later replacement at the
// same index adds nothing, because the deferred check compares with the state the last check left,
// not with a step in between. The index must name an element.
void CCompRouteDBRec::NoteReplaced(int index)
{
    if (!m_pReplaced)
        m_pReplaced = std::make_unique<std::vector<CReplaced>>();
    for (const CReplaced& replaced : *m_pReplaced)
        if (replaced.index == index)
            return;
    const CRouteRefDBRec* element = GetElementAt(index);
    m_pReplaced->push_back({index, element->GetElementType(), CCompRouteDB::ElementState(element)});
}

// Tells which neighbours are concerned if the element were deleted, as a code, without changing
// anything; 0 means no such case or an index outside. A destination gives 5 whatever stands before
// it. An airway gives 0 even before another airway, where DeleteElement puts its exit fix in its
// place.
int CCompRouteDBRec::GetDeleteCascade(int index) const
{
    const CRouteRefDBRec* element = GetElementAt(index);
    if (!element)
        return 0;
    const int type = element->GetElementType();
    const int next = index + 1 < GetElementCount() ? RuleType(index + 1) : 0;
    const int prev = index > 0 ? RuleType(index - 1) : 0;
    if (type == kElemOrigin && next == kElemSid)
        return 4;
    if (type == kElemDest)
        return 5;
    if (type == kElemWaypoint) {
        // The element after is looked at before the one in front: a waypoint between a SID and a
        // STAR gives 3, not 2.
        if (next == kElemAirway)
            return 1;
        if (next == kElemStar)
            return 3;
        if (next == kElemApproach)
            return 6;
        if (prev == kElemSid)
            return 2;
        return 0;
    }
    if (type == kElemGap && next == kElemApproach)
        return 7;
    return 0;
}

// Points every element of this navigation type and identifier at the given record and answers how
// many were replaced. Going through ReplaceElement also notes each one for the deferred check. A
// replacement, done or refused, leaves the number and order of elements unchanged, so the loop
// index stays right.
int CCompRouteDBRec::RelinkElements(std::uint16_t code, const std::string& ident, int recordIndex)
{
    CDatabaseSet* set = GetRouteSet();
    if (!set)
        return 0;
    const CVkrDatabaseKey key = set->MakeKey(code, recordIndex, 0xFFFF);
    int replaced = 0;
    for (int i = 0; i < GetElementCount(); ++i) {
        const CRouteRefDBRec* element = GetElementAt(i);
        if (element->GetNavType() == code && element->GetID() == ident && ReplaceElement(i, key) >= 0)
            ++replaced;
    }
    return replaced;
}

int CCompRouteDBRec::RelinkWaypointElements(const std::string& ident, int recordIndex)
{
    return RelinkElements(215, ident, recordIndex);
}

int CCompRouteDBRec::RelinkAirportElements(const std::string& ident, int recordIndex)
{
    return RelinkElements(178, ident, recordIndex);
}

// Adds the route's name once for each matching element, so a route that uses the identifier twice
// is listed twice. Only the elements' own identifiers are compared, not the exit fixes of airways.
// The result is 1 whether or not anything matched.
int CCompRouteDBRec::UsesIdent(const std::string& ident, CStringArray& names) const
{
    for (const auto& element : m_elements)
        if (element->GetID() == ident)
            names.push_back(GetName(0));
    return 1;
}

namespace {
// The key of a point element: same identifier, position and database.
CVkrDatabaseKey PointKey(CDatabaseSet* set, const CRouteRefDBRec& element)
{
    if (!set)
        return NullRouteKey();
    CDbLatLon lat, lon;
    element.GetDbLat(lat);
    element.GetDbLon(lon);
    return set->FindKey(element.GetID(), lat, lon, 0xFFFFFFFFu, element.GetNavType());
}
}  // namespace

// The key of the point an element is resolved from: the airport for a SID, STAR or approach, the
// entry point for an airway. The given set is searched first, then the route's own. Null for the
// other types and where the neighbour is missing or unknown to both sets.
CVkrDatabaseKey CCompRouteDBRec::GetProcedureReferenceKey(CDatabaseSet* set, int index) const
{
    const int count = GetElementCount();
    MDN_ASSERT(kSrc, index >= 0 && index < count);
    const CRouteRefDBRec* element = GetElementAt(index);
    if (!element)
        return NullRouteKey();
    CDatabaseSet* own = GetRouteSet();
    const CRouteRefDBRec* anchor = nullptr;
    switch (RuleType(index)) {
        case kElemSid:
            if (index > 0) {
                anchor = GetElementAt(index - 1);
                MDN_ASSERT(kSrc, anchor->GetElementType() == kElemOrigin);
            }
            break;
        case kElemAirway: {
            if (index == 0)
                return NullRouteKey();
            const CRouteRefDBRec* prev = GetElementAt(index - 1);
            if (prev->GetElementType() == kElemWaypoint) {
                anchor = prev;
                break;
            }
            // Entered where the airway before it leaves its airway; other
            // elements before an airway give no entry.
            if (prev->GetStoredElementType() != kElemAirway)
                return NullRouteKey();
            CVkrDatabaseKey key = NullRouteKey();
            // The first set that yields an exit fix wins. A set that has no key for the airway's
            // navigation type is passed over.
            for (CDatabaseSet* s : {set, own}) {
                if (!s || !key.IsNull(0))
                    continue;
                const CVkrDatabaseKey member = s->MakeKey(prev->GetNavType(), 0xFFFF, 0xFFFF);
                if (!member.IsNull(0))
                    key = s->GetAirwayExitKey(member, *prev->GetBody());
            }
            return key;
        }
        // The airport may stand one, two or three places after the STAR: with the STAR at 4, a GAP
        // at 5, an approach at 6 and the destination at 7, the last branch takes 7.
        case kElemStar: {
            const int next = index + 1 < count ? RuleType(index + 1) : 0;
            if (next == kElemDest || next == kElemOrigin) {
                anchor = GetElementAt(index + 1);
            } else if (index + 2 < count && RuleType(index + 2) == kElemDest) {
                anchor = GetElementAt(index + 2);
            } else if (index + 3 < count) {
                MDN_ASSERT(kSrc, RuleType(index + 2) == kElemApproach);
                anchor = GetElementAt(index + 3);
            }
            break;
        }
        case kElemApproach:
            if (index + 1 < count) {
                anchor = GetElementAt(index + 1);
                MDN_ASSERT(kSrc,
                           anchor->GetElementType() == kElemDest || anchor->GetElementType() == kElemOrigin);
            }
            break;
        default:
            return NullRouteKey();
    }
    if (!anchor)
        return NullRouteKey();
    CVkrDatabaseKey key = PointKey(set, *anchor);
    if (key.IsNull(0) && own != set)
        key = PointKey(own, *anchor);
    return key;
}

// The points an element adds to the route: its number of legs when its reference key is found,
// otherwise 1. Waypoints, airports, GAPs and unresolved procedures thus count one each.
int CCompRouteDBRec::GetElementPointCount(int index) const
{
    CDatabaseSet* own = GetRouteSet();
    CVkrDatabaseKey key = GetProcedureReferenceKey(own, index);
    if (key.IsNull(0))
        return 1;
    // The reference point was found in the pilot set. Where the navigation set has a point of the
    // same identifier and position, its key is used to ask for the legs; otherwise the pilot key
    // stays.
    if (key.m_nKind == CVkrDatabaseKey::kindPilot) {
        CDatabaseSet* pilot = GetAppState().GetCurrentPilotSet();
        CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
        if (const CBaseDBRec* rec = pilot && nav ? pilot->GetRecord(key) : nullptr) {
            CDbLatLon lat, lon;
            rec->GetDbLat(lat);
            rec->GetDbLon(lon);
            const CVkrDatabaseKey navKey = nav->FindKey(rec->GetID(), lat, lon, 0xFFFFFFFFu, 0);
            if (!navKey.IsNull(0))
                key = navKey;
        }
    }
    return GetElementAt(index)->GetNumLegs(own, key);
}

int CCompRouteDBRec::GetTotalWaypointCount() const
{
    int total = 0;
    for (int i = 0; i < GetElementCount(); ++i)
        total += GetElementPointCount(i);
    return total;
}

// The fix from which elements of one kind are looked for at an index. The result belongs to the
// route or to a database set, not to the caller. navType is written only together with a result
// that is not null.
const CBaseDBRec* CCompRouteDBRec::GetReferenceFix(std::uint32_t kindBit, int index,
                                                   std::uint16_t& navType) const
{
    const int count = GetElementCount();
    MDN_ASSERT(kSrc, count > 0 && index >= 0);
    const CRouteRefDBRec* element = nullptr;
    bool fromStart = false;
    switch (kindBit) {
        case kMaskSids:
            MDN_ASSERT(kSrc, index > 0);
            element = index > 0 ? GetElementAt(index - 1) : nullptr;
            break;
        case kMaskStars:
            // The element at the index is the one the new STAR would stand before. If that is an
            // approach, the airport is taken from behind it.
            element = GetElementAt(index);
            if (element && element->GetElementType() == kElemApproach)
                element = GetElementAt(index + 1);
            break;
        case kMaskApproaches:
            element = GetElementAt(index);
            break;
        default:
            // The nearest element before the index that is no GAP, else the first such element of
            // the route. In GAP, GAP, BBB with index 2 nothing is found backwards, so BBB is taken
            // from the front and fromStart is set.
            for (int i = std::min(index, count) - 1; i >= 0 && !element; --i)
                if (RuleType(i) != kElemGap)
                    element = GetElementAt(i);
            for (int i = 0; i < count && !element; ++i)
                if (RuleType(i) != kElemGap) {
                    element = GetElementAt(i);
                    fromStart = i > 0;
                }
            break;
    }
    if (!element)
        return nullptr;
    if (element->GetStoredElementType() == kElemAirway) {
        CDatabaseSet* set = GetRouteSet();
        // An airway found from the front lies after the index, so its exit fix would be the wrong
        // end. In that case, and where no exit fix is found, the airway element itself is returned
        // further down.
        if (fromStart || !set) {
            MDN_LOG(kSrc,
                    " a list is requested of elements that are near the beginning of an airway without an "
                    "airway entry",
                    1);
        } else {
            const CVkrDatabaseKey exit = set->GetAirwayExitKey(
                set->MakeKey(element->GetNavType(), 0xFFFF, 0xFFFF), *element->GetBody());
            if (const CBaseDBRec* rec = exit.IsNull(0) ? nullptr : set->GetRecord(exit)) {
                navType = set->GetKeyType(exit);
                return rec;
            }
        }
    }
    const auto position = [this](const CRouteRefDBRec* e) {
        for (int i = 0; i < GetElementCount(); ++i)
            if (GetElementAt(i) == e)
                return i;
        return -1;
    };
    // A SID is no point: its last fix, else its origin airport.
    if (element->GetElementType() == kElemSid) {
        const int at = position(element);
        if (CDatabaseSet* set = GetRouteSet()) {
            const CVkrDatabaseKey exit =
                const_cast<CRouteRefDBRec*>(element)->GetExitKey(set, GetProcedureReferenceKey(set, at));
            if (const CBaseDBRec* rec = exit.IsNull(0) ? nullptr : set->GetRecord(exit)) {
                navType = set->GetKeyType(exit);
                return rec;
            }
        }
        element = GetElementAt(at - 1);
        if (!element)
            return nullptr;
    }
    // Neither a STAR nor an approach is a point, so the search steps on to the airport; a STAR
    // followed by an approach takes both steps.
    if (element->GetElementType() == kElemStar)
        element = GetElementAt(position(element) + 1);
    if (element && element->GetElementType() == kElemApproach)
        element = GetElementAt(position(element) + 1);
    if (!element)
        return nullptr;
    navType = element->GetNavType();
    return element;
}

// Appends the rows of the elements from firstIndex to the end. Nothing is added when firstIndex is
// past the end, and a negative one starts at 0.
void CCompRouteDBRec::BuildElList(CDatabaseSet* set, CRouteElList& list, int firstIndex)
{
    const int count = GetElementCount();
    firstIndex = std::max(firstIndex, 0);
    if (firstIndex >= count)
        return;
    // Each element's reference key once, carried from element to element.
    CVkrDatabaseKey refKey = GetProcedureReferenceKey(set, firstIndex);
    CVkrDatabaseKey prevExit =
        firstIndex > 0 ? GetElementAt(firstIndex - 1)->GetExitKey(set, NullRouteKey()) : NullRouteKey();
    for (int e = firstIndex; e < count; ++e) {
        CRouteRefDBRec* element = GetElementAt(e);
        CVkrDatabaseKey nextRef = NullRouteKey();
        CVkrDatabaseKey nextEntry = NullRouteKey();
        if (e + 1 < count) {
            // Found one step ahead because the next element's entry key needs it, then handed on
            // as refKey, so no reference key is looked up twice.
            nextRef = GetProcedureReferenceKey(set, e + 1);
            nextEntry = GetElementAt(e + 1)->GetEntryKey(set, nextRef);
        }
        element->CheckLink(set, refKey, nextEntry, prevExit);
        element->AppendToElList(set, list, refKey);
        prevExit = element->GetExitKey(set, refKey);
        refKey = nextRef;
    }
}

namespace {
// The level-0 row of the element after the one whose top row is at row.
int NextTopRow(const CRouteElList& list, int row)
{
    int r = row + 1;
    while (r < list.GetSize() && list.GetAt(r)->GetLevel() > 0)
        ++r;
    // The list's size when no element follows, so callers compare the result with GetSize before
    // using it.
    return r;
}

int TopRowOf(const CRouteElList& list, int row)
{
    while (row > 0 && list.GetAt(row)->GetLevel() > 0)
        --row;
    return row;
}
}  // namespace

// Rebuilds the rows of one element whose top row is at row, and those of the neighbour it shares
// its reference with: the element after a SID, the element before a STAR or approach. Answers -1
// when the element or its row does not exist.
int CCompRouteDBRec::ReplaceInElList(CDatabaseSet* set, CRouteElList& list, int index, int row)
{
    const int count = GetElementCount();
    CRouteRefDBRec* element = GetElementAt(index);
    if (!element || row < 0 || row >= list.GetSize())
        return -1;
    const CVkrDatabaseKey refKey = GetProcedureReferenceKey(set, index);
    const CVkrDatabaseKey nextRef =
        index + 1 < count ? GetProcedureReferenceKey(set, index + 1) : NullRouteKey();
    const CVkrDatabaseKey nextEntry =
        index + 1 < count ? GetElementAt(index + 1)->GetEntryKey(set, nextRef) : NullRouteKey();
    const CVkrDatabaseKey prevExit =
        index > 0 ? GetElementAt(index - 1)->GetExitKey(
                        set, index > 0 ? GetProcedureReferenceKey(set, index - 1) : NullRouteKey())
                  : NullRouteKey();
    element->CheckLink(set, refKey, nextEntry, prevExit);
    const int type = element->GetElementType();
    if (type == kElemSid && index + 1 < count) {
        // The neighbour's rows lie below the SID's, so rebuilding them first does not move the
        // SID's own row.
        const int nextRow = NextTopRow(list, row);
        if (nextRow < list.GetSize())
            GetElementAt(index + 1)->ReplaceInElList(set, list, nextRow, refKey);
    } else if ((type == kElemStar || type == kElemApproach) && index > 0 && row > 0) {
        // The neighbour's own top row; this element's row follows its new rows.
        const int prevRow = TopRowOf(list, row - 1);
        GetElementAt(index - 1)->ReplaceInElList(set, list, prevRow, refKey);
        // The rows above may now be more or fewer. If the neighbour had its top row at 0 with two
        // sub-rows, this element was at 3; with four sub-rows it is at 5.
        row = NextTopRow(list, prevRow);
        if (row >= list.GetSize())
            return -1;
    }
    return element->ReplaceInElList(set, list, row, refKey);
}

// Adds the rows of an element already in the route. Unlike ReplaceInElList it leaves the
// neighbours' rows as they are and does not test row against the list.
int CCompRouteDBRec::InsertInElList(CDatabaseSet* set, CRouteElList& list, int index, int row)
{
    const int count = GetElementCount();
    CRouteRefDBRec* element = GetElementAt(index);
    if (!element)
        return -1;
    const CVkrDatabaseKey refKey = GetProcedureReferenceKey(set, index);
    const CVkrDatabaseKey nextEntry = index + 1 < count ? GetElementAt(index + 1)->GetEntryKey(
                                                              set, GetProcedureReferenceKey(set, index + 1))
                                                        : NullRouteKey();
    const CVkrDatabaseKey prevExit =
        index > 0 ? GetElementAt(index - 1)->GetExitKey(set, GetProcedureReferenceKey(set, index - 1))
                  : NullRouteKey();
    element->CheckLink(set, refKey, nextEntry, prevExit);
    return element->InsertInElList(set, list, row, refKey);
}

bool CCompRouteDBRec::IsIndependentCheck(int index) const
{
    // A waypoint's check and the look-ups of its neighbours' checks find
    // it by the same typed search; with type 0 they would search differently.
    const CRouteRefDBRec* element = GetElementAt(index);
    return element && RuleType(index) == kElemWaypoint && element->GetNavType() != 0;
}

void CCompRouteDBRec::CheckAgainstNavDB(CDatabaseSet* set)
{
    CheckElements(set, false, nullptr);
}

// For use after the independent waypoints have been checked elsewhere, since they are skipped
// here. only holds one flag per element of the route; null takes them all.
void CCompRouteDBRec::CheckDependentElements(CDatabaseSet* set, const char* only)
{
    CheckElements(set, true, only);
}

// Checks the changed element again and everything that may depend on another. In airport, SID,
// waypoint, airway, waypoint with the waypoint at 2 changed, only the last waypoint is left out,
// given that its navigation type is not 0.
void CCompRouteDBRec::CheckAfterChangeOf(CDatabaseSet* set, int changed)
{
    // No check changes an element's type or navigation type: the flags
    // may be taken before.
    std::vector<char> flags(static_cast<std::size_t>(GetElementCount()));
    for (int i = 0; i < GetElementCount(); ++i)
        flags[static_cast<std::size_t>(i)] = i == changed || !IsIndependentCheck(i);
    CheckElements(set, false, flags.data());
}

// The index of the one other element an element's check reads, or -1. For a STAR it is the first
// destination among the next three elements. The deferred check relies on this to find what must
// be checked again, so it has to agree with what CheckElements passes on.
int CCompRouteDBRec::CheckInput(int index) const
{
    const int count = GetElementCount();
    switch (index >= 0 && index < count ? RuleType(index) : kElemNone) {
        // An airway's entry key is found from the element before it too.
        case kElemSid:
        case kElemAirway:
            return index > 0 ? index - 1 : -1;
        case kElemStar:
            for (int j = index + 1; j <= index + 3 && j < count; ++j)
                if (RuleType(j) == kElemDest)
                    return j;
            return -1;
        case kElemApproach:
            return index + 1 < count ? index + 1 : -1;
        default:
            return -1;
    }
}

// A STAR's input is picked by type, so a neighbour that changes type can make another element the
// input. For the other kinds the position alone decides. kInputAfter has to cover the three places
// that CheckInput looks at.
bool CCompRouteDBRec::InputChosenByTypeOf(int index, int other) const
{
    return index >= 0 && index < GetElementCount() && RuleType(index) == kElemStar && other > index &&
           other <= index + kInputAfter;
}

// Checks in route order. A SID or airway therefore reads an element this pass has already dealt
// with, while a STAR or approach reads an airport further on that it has not reached yet.
void CCompRouteDBRec::CheckElements(CDatabaseSet* set, bool skipIndependent, const char* only)
{
    const int count = GetElementCount();
    for (int i = 0; i < count; ++i) {
        if ((only && !only[i]) || (skipIndependent && IsIndependentCheck(i)))
            continue;
        CRouteRefDBRec* element = GetElementAt(i);
        const int input = CheckInput(i);
        const CRouteRefDBRec* reference = input >= 0 ? GetElementAt(input) : nullptr;
        CVkrDatabaseKey key = NullRouteKey();
        switch (RuleType(i)) {
            case kElemSid:
                MDN_ASSERT(kSrc, reference && reference->GetElementType() == kElemOrigin);
                break;
            // Only an airway is given a key, that of its entry point. The others get a null key
            // and work from the reference element, which may be null when the neighbour is
            // missing.
            case kElemAirway:
                key = GetProcedureReferenceKey(set, i);
                break;
            case kElemStar:
                MDN_ASSERT(kSrc, reference != nullptr);
                break;
            case kElemApproach:
                MDN_ASSERT(kSrc, reference && reference->GetElementType() == kElemDest);
                break;
            default:
                break;
        }
        element->CheckAgainstNavDB(set, key, reference);
    }
}

// Adds an item for each element that has something to report, marked with the database, route and
// element it belongs to. The indexes are narrowed to 16 bits, which holds the route indexes of
// CCompRouteDB (up to 1999).
void CCompRouteDBRec::AddUpdateReportLines(int dbType, int routeIndex, CJepUpdateList& updateList)
{
    std::string description;  // the same for every item of the route
    for (int i = 0; i < GetElementCount(); ++i) {
        std::unique_ptr<CJepUpdateListRec> item = GetElementAt(i)->AddUpdateReportLine();
        if (!item)
            continue;
        item->dbType = static_cast<std::int16_t>(dbType);
        item->recIndex = static_cast<std::int16_t>(routeIndex);
        item->subIndex = static_cast<std::int16_t>(i);
        // Made when the first item turns up, so a route with nothing to report costs no text.
        if (description.empty())
            description =
                RouteReportDescription(m_elements.front()->GetID(), m_elements.back()->GetID(), GetName(0));
        item->text = RouteReportLine(description, item->text);
        updateList.AddRec(std::move(item));
    }
}
