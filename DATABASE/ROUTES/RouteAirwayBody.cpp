/*
 * Handles a route element that follows an airway from the fix of the element before to a stored
 * exit fix. FindAirway turns the entry key and nav type into an airway key, and leg counting, row
 * building and the navigation database check all start from it. The three list methods put a top
 * row in the list, let AddAirwayRows fill in the fixes, cut them down to the flown part and end
 * with FinishRow. The leg count is cached for one entry fix and dropped when the airway or exit
 * changes. CheckAgainstNavDB only reports that an airway is found in another area; UpdateData
 * changes the nav type.
 */
#include "DATABASE/ROUTES/RouteAirwayBody.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEAWY";
constexpr int kFieldWidth = 5;
// The area is the second-lowest hex digit of a nav type, so steps of 0x10 visit ten areas.
constexpr int kFirstArea = 0x10, kLastArea = 0xA0;

// The identifier a row names as an airway entry: an airway element's row
// ("AIRWAY . EXIT") enters at its exit fix.
std::string EntryName(const std::string& ident)
{
    // "V12 . ABC" gives "ABC"; a plain identifier has no separator and comes back whole.
    const std::size_t dot = ident.find(" . ");
    return dot == std::string::npos ? ident : ident.substr(dot + 3);
}

// The identifiers of an airway's fixes, in airway order.
std::vector<std::string> FixIdents(CDatabaseSet* set, const CVkrDatabaseKey& airwayKey)
{
    CKeyList keys;
    set->ListAirwayElements(airwayKey, keys);
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(keys.GetSize()));
    // Fixes without a record are skipped, so positions in the result count only the fixes that
    // were found.
    for (int i = 0; i < keys.GetSize(); ++i)
        if (const CBaseDBRec* rec = set->GetRecord(*keys[i]))
            ids.push_back(rec->GetID());
    return ids;
}

// The first match counts when an identifier occurs twice; -1 means it is absent.
int IndexOf(const std::vector<std::string>& ids, const std::string& id)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int>(i);
    return -1;
}
}  // namespace

IMPLEMENT_DYNCREATE(CRouteAirwayBody, CRouteElementBody)

CRouteAirwayBody::CRouteAirwayBody(const CRouteAirwayBody& other)
    : CRouteElementBody(), m_strAirway(other.m_strAirway), m_strExitFix(other.m_strExitFix)
{
    // The cached leg count, entry fix and lookup counter are not copied, so a copy works out its
    // legs afresh.
    std::memcpy(m_reserved, other.m_reserved, sizeof m_reserved);
}

std::unique_ptr<CRouteElementBody> CRouteAirwayBody::Clone() const
{
    return std::make_unique<CRouteAirwayBody>(*this);
}

void CRouteAirwayBody::Serialize(CArchive& ar)
{
    // Layout: airway in bytes 0 to 4, exit fix in 5 to 9, then six reserved bytes that are written
    // back as they were read.
    unsigned char b[kStoredLength] = {};
    if (ar.IsStoring()) {
        CopyToFixedField(m_strAirway, reinterpret_cast<char*>(b), kFieldWidth);
        CopyToFixedField(m_strExitFix, reinterpret_cast<char*>(b + 5), kFieldWidth);
        std::memcpy(b + 10, m_reserved, sizeof m_reserved);
        ar.Write(b, sizeof b);
        return;
    }
    ar.ReadExact(b, sizeof b);
    BytesToString(b, kFieldWidth, m_strAirway);
    BytesToString(b + 5, kFieldWidth, m_strExitFix);
    std::memcpy(m_reserved, b + 10, sizeof m_reserved);
    // The cached count belonged to the strings just replaced.
    m_nLegCount = -1;
}

std::string CRouteAirwayBody::GetDescription() const
{
    // EntryName splits on this same separator to find the exit fix, so both must change together.
    return m_strAirway + " . " + m_strExitFix;
}

std::string CRouteAirwayBody::GetIdent() const
{
    return TrimRightCopy(m_strAirway);
}

std::string CRouteAirwayBody::GetExitFix() const
{
    return TrimRightCopy(m_strExitFix);
}

void CRouteAirwayBody::SetAirway(const std::string& airway)
{
    // The comparison includes trailing blanks, and an equal value keeps the cached leg count.
    if (airway == m_strAirway)
        return;
    m_strAirway = airway;
    m_nLegCount = -1;
}

void CRouteAirwayBody::SetExitFix(const std::string& fix)
{
    if (fix == m_strExitFix)
        return;
    m_strExitFix = fix;
    m_nLegCount = -1;
}

CVkrDatabaseKey CRouteAirwayBody::GetEntryKey(CDatabaseSet*, const CVkrDatabaseKey& entryKey, std::uint16_t)
{
    return entryKey;
}

CVkrDatabaseKey CRouteAirwayBody::GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey&, std::uint16_t navType)
{
    // The key passed on names just the member of navType; the airway and its fixes are taken from
    // this body.
    if (!set)
        return NullRouteKey();
    return set->GetAirwayExitKey(set->MakeKey(navType, 0xFFFF, 0xFFFF), *this);
}

CVkrDatabaseKey CRouteAirwayBody::FindAirway(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                             std::uint16_t navType) const
{
    // Both parts are needed, because the second part of the entry key goes into the search below.
    if (!set || entryKey.IsNull(0) || entryKey.IsNull(1))
        return NullRouteKey();
    // These two hold no position here: they carry the type and the second part of the entry key as
    // the search arguments of FindKey.
    CDbLatLon lat, lon;
    lat.SetWord(set->GetKeyType(entryKey));
    lon.SetWord(static_cast<std::uint16_t>(entryKey.m_nPart[1]));
    return set->FindKey(GetIdent(), lat, lon, 0, navType);
}

bool CRouteAirwayBody::ContainsFixes(CDatabaseSet* set, const CVkrDatabaseKey& airwayKey,
                                     const std::string& entryIdent, const std::string& exitIdent)
{
    if (!set || airwayKey.IsNull(0))
        return false;
    CKeyList keys;
    set->ListAirwayElements(airwayKey, keys);
    // The exit is trimmed here, but entryIdent is compared exactly as passed.
    const std::string exit = TrimRightCopy(exitIdent);
    bool entrySeen = false, exitSeen = false;
    // The order of the fixes does not matter, so an airway flown backwards passes too, and one fix
    // may serve as both entry and exit. The loop ends once both are seen.
    for (int i = 0; i < keys.GetSize() && !(entrySeen && exitSeen); ++i) {
        const CBaseDBRec* rec = set->GetRecord(*keys[i]);
        if (!rec)
            continue;
        const std::string id = rec->GetID();
        entrySeen = entrySeen || id == entryIdent;
        exitSeen = exitSeen || id == exit;
    }
    return entrySeen && exitSeen;
}

int CRouteAirwayBody::GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType)
{
    MDN_ASSERT(kSrc, !entryKey.IsNull(0));
    if (!set || entryKey.IsNull(0))
        return 0;
    const CBaseDBRec* entry = set->GetRecord(entryKey);
    if (!entry)
        return 0;
    const std::string entryIdent = entry->GetID();
    // The count holds for one entry identifier. A different element before this one forces a new
    // lookup, as does -1, which the setters, Serialize and UpdateData store.
    if (m_nLegCount != -1 && entryIdent == m_strEntryFix)
        return m_nLegCount;
    m_strEntryFix = entryIdent;
    ++m_nLookups;
    const CVkrDatabaseKey airway = FindAirway(set, entryKey, navType);
    if (airway.IsNull(0))
        return 0;
    const std::vector<std::string> ids = FixIdents(set, airway);
    // With fixes A, B, C, D, entering at B and leaving at D gives 3 - 1 = 2 legs; the absolute
    // value makes D to B give 2 as well.
    const int i1 = IndexOf(ids, entryIdent);
    const int i2 = IndexOf(ids, GetExitFix());
    // A fix that is not on the airway gives no legs (not a count from -1).
    m_nLegCount = i1 < 0 || i2 < 0 ? 0 : std::abs(i2 - i1);
    return m_nLegCount;
}

int CRouteAirwayBody::AddAirwayRows(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                    const std::string& entryIdent, std::uint16_t navType, CRouteElList& list,
                                    int top)
{
    const CVkrDatabaseKey airway = FindAirway(set, entryKey, navType);
    if (airway.IsNull(0))
        return -1;
    std::unique_ptr<CBaseDBRec> copy;
    if (!set->GetRecordCopyByKey(airway, copy) || !copy)
        return -1;
    // The rows get a changed copy of the key; the lookup above needed the airway key with its
    // first part intact.
    CVkrDatabaseKey rowKey = airway;
    rowKey.m_nPart[0] = 0;
    rowKey.m_nKind = CVkrDatabaseKey::kindNavigation;
    copy->GetRouteDisplayRec(set, *list.GetAt(top), rowKey);
    // The search must follow the filling of the rows. A -1 from here comes after the airway was
    // found, when its rows may already be in the list, so callers mark the top row unavailable.
    return list.FindRowByIdent(EntryName(entryIdent), top);
}

std::string CRouteAirwayBody::KeepEntryToExit(CRouteElList& list, int top, int entryRow,
                                              const std::string& entryIdent)
{
    CRouteElListRec& row = *list.GetAt(top);
    // This extends the text that GetRouteDisplayRec left in the row, so it must be read before
    // FinishRow sets the final text.
    std::string info = row.GetInfoText() + "\nFrom: " + entryIdent + "\nTo: " + m_strExitFix;
    const int exitRow = list.FindRowByIdent(GetExitFix(), top);
    // Without an exit row there is no range to keep, so the rows are left untrimmed and the
    // element is marked unavailable.
    if (exitRow < 0) {
        info += "\nAirway Exit Unavailable";
        row.SetUnavailable(1);
    } else {
        list.KeepRowsBetween(entryRow, exitRow);
    }
    return info;
}

void CRouteAirwayBody::FinishRow(CRouteElListRec& top, std::uint16_t navType, const std::string& info,
                                 int childLimit)
{
    // Runs last, since it replaces the key, text and identifier that filling the rows may have set
    // on the top row.
    top.SetChildLimit(childLimit);
    top.SetNavType(navType);
    top.SetKey(NullRouteKey());
    top.SetInfoText(info);
    top.SetIdent(GetDescription());
    top.SetPositionValid(0);
    // This flips the state rather than setting it, so FinishRow may run only once for a row.
    if (m_bExpanded)
        top.ToggleExpanded();
}

void CRouteAirwayBody::AppendToElList(CDatabaseSet* set, int, std::uint16_t navType,
                                      const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus)
{
    navType = AirwayNavType(navType);
    // The size before AddRow is the index of the new row, and top - 1 is the element before it.
    const int top = list.GetSize();
    CRouteElListRec& row = *list.AddRow(0);
    std::string info;
    // A status already known to be bad skips the lookup: the row gets a text and no fixes.
    // Statuses other than the two named here are marked unavailable as well.
    if (updateStatus != 0) {
        info = "Airway: " + m_strAirway;
        if (updateStatus == CRouteRefDBRec::statusGone)
            info += "\nAirway unavailable in current Nav Database";
        else if (updateStatus == CRouteRefDBRec::statusUnverified)
            info += "\nUnable to verify this airway in the current Nav Database";
        row.SetUnavailable(1);
    } else {
        const std::string entryIdent = top > 0 ? TrimRightCopy(list.GetIdentAt(top - 1)) : std::string();
        CVkrDatabaseKey key = entryKey;
        if (key.m_nKind == CVkrDatabaseKey::kindPilot && !key.IsNull(0)) {
            // A pilot point joins an airway where a navigation point of the same place does.
            CDatabaseSet* pilot = GetAppState().GetCurrentPilotSet();
            CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
            const CBaseDBRec* rec = pilot ? pilot->GetRecord(key) : nullptr;
            // Cleared first, so that a pilot point without a record or a matching navigation point
            // ends up as "not found" below.
            key.SetNull();
            if (rec && (nav || set)) {
                CDbLatLon lat, lon;
                rec->GetDbLat(lat);
                rec->GetDbLon(lon);
                // The application's navigation set is preferred; the set passed in serves when
                // there is none.
                key = (nav ? nav : set)->FindKey(rec->GetID(), lat, lon, 0xFFFFFFFFu, 0);
            }
        }
        const int entryRow = key.IsNull(0) ? -1 : AddAirwayRows(set, key, entryIdent, navType, list, top);
        if (entryRow >= 0) {
            info = KeepEntryToExit(list, top, entryRow, entryIdent);
        } else {
            // Not found: marked for purging as the in-place forms do.
            info = "Airway: " + m_strAirway + "\nAirway Unavailable in current Nav Database";
            row.SetUnavailable(1);
        }
    }
    // A stretch of 2 legs has 3 fixes, hence the limit of one more than the legs. A count not yet
    // worked out (-1) gives 0.
    FinishRow(row, navType, info, m_nLegCount + 1);
}

int CRouteAirwayBody::PlaceInList(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                                  CRouteElList& list, int row, bool replace)
{
    navType = AirwayNavType(navType);
    // A replace may be asked for on a fix row, so this climbs to the element's own row at level 0.
    // From row 7, with rows 6 and 7 at level 1 and row 5 at level 0, it stops at 5, and 5 is what
    // the caller gets back.
    if (replace)
        while (row != 0 && list.GetAt(row)->GetLevel() > 0)
            --row;
    // As stored: the row before is an entry only from the second row on.
    const std::string entryIdent = row > 1 ? TrimRightCopy(list.GetIdentAt(row - 1)) : std::string();
    CRouteElListRec& top = replace ? *list.ReplaceRow(list.GetAt(row)) : *list.InsertRow(row);
    const int entryRow = AddAirwayRows(set, entryKey, entryIdent, navType, list, row);
    std::string info;
    if (entryRow < 0) {
        info = "Airway: " + m_strAirway + "\nAirway Unavailable in current Nav Database";
        top.SetUnavailable(1);
    } else {
        info = KeepEntryToExit(list, row, entryRow, entryIdent);
    }
    FinishRow(top, navType, info, m_nLegCount);
    return row;
}

int CRouteAirwayBody::ReplaceInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                      const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    return PlaceInList(set, navType, entryKey, list, row, true);
}

int CRouteAirwayBody::InsertInElList(CDatabaseSet* set, int, std::uint16_t navType,
                                     const CVkrDatabaseKey& entryKey, CRouteElList& list, int row)
{
    return PlaceInList(set, navType, entryKey, list, row, false);
}

int CRouteAirwayBody::CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set,
                                        const CVkrDatabaseKey& entryKey, const CRouteRefDBRec* reference,
                                        double&)
{
    // An element before this one with a bad status of its own gives no sure entry, so nothing can
    // be said about this airway.
    if (!set || !reference || reference->GetUpdateStatus() != 0)
        return CRouteRefDBRec::statusUnverified;
    const CRouteElementBody* refBody = reference->GetBody();
    // After another airway the entry is the fix where that airway ends, not the identifier of the
    // airway element.
    const std::string entryIdent = reference->GetStoredElementType() == kElemAirway && refBody
                                       ? refBody->GetExitFix()
                                       : reference->GetID();
    navType = AirwayNavType(navType);
    const CVkrDatabaseKey airway = FindAirway(set, entryKey, navType);
    if (!airway.IsNull(0) && ContainsFixes(set, airway, entryIdent, m_strExitFix))
        return CRouteRefDBRec::statusOK;
    for (int area = kFirstArea; area <= kLastArea; area += 0x10) {
        // Only the area digit changes: 0x0132 with area 0x40 becomes 0x0142. The first area whose
        // airway holds both fixes settles the result.
        const auto other = static_cast<std::uint16_t>((navType & 0xFF0F) | area);
        const CVkrDatabaseKey found = FindAirway(set, entryKey, other);
        if (!found.IsNull(0) && ContainsFixes(set, found, entryIdent, m_strExitFix))
            return CRouteRefDBRec::statusOtherArea;
    }
    return CRouteRefDBRec::statusGone;
}

void CRouteAirwayBody::UpdateData(int, std::uint16_t& navType, CDatabaseSet* set)
{
    // Trimmed before the search, since the stored strings go into it directly rather than through
    // GetIdent and GetExitFix.
    m_strAirway = TrimRightCopy(m_strAirway);
    m_strExitFix = TrimRightCopy(m_strExitFix);
    m_strEntryFix = TrimRightCopy(m_strEntryFix);
    m_nLegCount = -1;
    if (!set)
        return;
    // navType is written only when an area matches, so an unsuccessful search leaves the caller's
    // value alone. Areas without a database, or whose database is not a CJeppAirwayDB, are passed
    // over.
    for (int area = kFirstArea; area <= kLastArea; area += 0x10) {
        const auto other = static_cast<std::uint16_t>((navType & 0xFF0F) | area);
        if (other == navType)
            continue;
        CBaseDatabase* db = nullptr;
        if (!set->FindDatabase(other, db))
            continue;
        const auto* airways = dynamic_cast<const CJeppAirwayDB*>(db);
        if (!airways)
            continue;
        const CVkrDatabaseKey key = airways->FindAirwayKey(m_strAirway, m_strExitFix);
        // The key was found by airway and exit alone; this confirms that the entry fix is on the
        // same airway. A null key fails here too.
        if (ContainsFixes(set, key, m_strEntryFix, m_strExitFix)) {
            navType = other;
            return;
        }
    }
}
