/*
 * Brings stored user data back in line with the navigation database after its points have moved or
 * changed. RepairUpdateItem picks a repair by the item's type code: pilot points, procedure
 * references or route elements. Each repair works on a copy of the record and hands it to the set
 * with a replace call, so a repair given up midway leaves the stored record alone. CRouteRepairs
 * gathers the route repairs of several items on one copy per route, and nothing reaches the set
 * until Store is called. StoreEditedPoint serves manual edits instead: it replaces the point,
 * finds its new index and then re-points the routes and references that used the old identifier.
 */
#include "DATABASE/UPDATE/AutoRepair.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "DATABASE/COMMON/JepUpdateListRec.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefDBRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MessageBox.h"

namespace {
constexpr const char* kSrc = "JEPUPDLG";
constexpr unsigned kStoreHelpId = 4143;

// Type codes of the user databases. An item carries one in dbType, and the same code selects the
// database in FindDatabase, GetRecordCopy and ReplaceRecord.
enum : std::uint16_t {
    kCompanyAirport = 178,
    kCompanyWaypoint = 215,
    kPilotAirport = 226,
    kPilotWaypoint = 241,
    kPilotAlignment = 242,
    kPilotSid = 234,
    kPilotStar = 235,
    kPilotApproach = 238,
    kPilotRunway = 239,
    kPilotRoute = 244,
    kApproachRef = 245,
    kSidRef = 246,
    kStarRef = 247,
    kRunwayRef = 248,
    kCompanyRoute = 496,
};

// One reference of a user point as its record holds it.
struct Ref {
    std::string ident;  // trailing blanks removed
    CDbLatLon lat, lon;
    double magVar = 0.0;
    // Zero also stands for a point that FindRefType could not find.
    std::uint16_t type = 0;
};

// The point's references: 0, 1 or 2.
int GetRefs(const CUserPointRec& point, Ref& r1, Ref& r2)
{
    // Exactly five characters are taken from each buffer, so no terminator is relied on; "ABC"
    // padded with two blanks becomes "ABC" after the trim.
    char id1[5], id2[5];
    if (point.GetReferences(id1, r1.lat, r1.lon, r1.magVar, r1.type, id2, r2.lat, r2.lon, r2.magVar,
                            r2.type)) {
        r1.ident = TrimRightCopy(std::string(id1, 5));
        r2.ident = TrimRightCopy(std::string(id2, 5));
        return 2;
    }
    // Reached when the record does not give two references; the single read then fills r1 afresh
    // and r2 must not be used.
    if (point.GetReference(id1, r1.lat, r1.lon, r1.magVar, r1.type)) {
        r1.ident = TrimRightCopy(std::string(id1, 5));
        return 1;
    }
    return 0;
}

// Writes back what GetRefs read, so count must be the value it returned. With a count of 0 the
// record is left untouched. The type codes go in as one byte each.
void StoreRefs(CUserPointRec& point, int count, const Ref& r1, const Ref& r2)
{
    if (count == 2) {
        point.SetReferences(r1.ident, r1.lat, r1.lon, r2.ident, r2.lat, r2.lon, r1.magVar, r2.magVar,
                            static_cast<std::uint8_t>(r1.type), static_cast<std::uint8_t>(r2.type));
    } else if (count == 1) {
        point.ClearRefLinks();
        point.SetReference(r1.ident, r1.lat, r1.lon, r1.magVar, static_cast<std::uint8_t>(r1.type));
    }
}

// The type code of the point a reference names now in the set (its own
// members first, then the navigation database); 0 when none.
std::uint16_t FindRefType(const CUserDBSet& set, const Ref& ref)
{
    // The lookup goes by identifier and position together, so the position in the reference must
    // still be that of the point.
    const CVkrDatabaseKey key = set.FindKey(ref.ident, ref.lat, ref.lon, kPointRefMask, 0);
    if (key.IsNull(0))
        return 0;
    // The kind of the key tells which set it belongs to, and only that set can turn it into a type
    // code.
    if (key.m_nKind == CVkrDatabaseKey::kindPilot)
        return set.GetKeyType(key);
    const CDatabaseSet* nav = NavSetOf(&set);
    return nav ? nav->GetKeyType(key) : 0;
}

// The default text covers company waypoints and also any code without a case of its own.
const char* StoreFailedText(std::uint16_t type)
{
    switch (type) {
        case kPilotWaypoint:
            return "MDN was unable to store to the Pilot Waypoint Database";
        case kPilotAirport:
            return "MDN was unable to store to the Pilot Airport Database";
        case kPilotAlignment:
            return "MDN was unable to store to the Pilot Alignment Database";
        case kCompanyAirport:
            return "MDN was unable to store to the Company Airport Database";
        default:
            return "MDN was unable to store to the Company Waypoint Database";
    }
}

// The index of the record with an identifier in a point database kept in
// identifier order; -1 when none.
int FindPointIndex(const CBaseDatabase& db, const std::string& id)
{
    CStringArray ids;
    db.GetIDList(ids);
    // The binary search needs the list in ascending order and gives the first entry not less than
    // id, which need not be equal. With ABC and DEF in the list, DEF gives 1, while CCC also lands
    // on 1 but fails the comparison and gives -1.
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    return it != ids.end() && *it == id ? static_cast<int>(it - ids.begin()) : -1;
}

// Re-points the routes (and pilot references) that used a point's former
// identifier to the record at index.
void RelinkUsers(CUserDBSet& set, std::uint16_t type, const std::string& formerId, int index)
{
    CBaseDatabase* db = nullptr;
    if (type == kCompanyWaypoint || type == kCompanyAirport) {
        if (set.FindDatabase(kCompanyRoute, db))
            if (auto* routes = dynamic_cast<CCompRouteDB*>(db)) {
                if (type == kCompanyWaypoint)
                    routes->RefreshWaypointElements(formerId, index);
                else
                    routes->RefreshAirportElements(formerId, index);
            }
        // Company points end here: the procedure and runway references are refreshed for pilot
        // points alone.
        return;
    }
    if (set.FindDatabase(kPilotRoute, db))
        if (auto* routes = dynamic_cast<CPilotRouteDB*>(db)) {
            // Any type other than waypoint and alignment point is taken as an airport here, so
            // callers must pass one of the point codes.
            if (type == kPilotWaypoint)
                routes->RefreshWaypointElements(formerId, index);
            else if (type == kPilotAlignment)
                routes->RefreshAlignmentElements(formerId, index);
            else
                routes->RefreshAirportElements(formerId, index);
        }
    // The procedure references (and, for an airport, the runway
    // references), then their databases resolve their links again.
    const struct {
        std::uint16_t refType, ownerType;
    } refs[] = {{kApproachRef, kPilotApproach},
                {kSidRef, kPilotSid},
                {kStarRef, kPilotStar},
                {kRunwayRef, kPilotRunway}};
    // Each pass refills the reference slots first and relinks the owning database afterwards, so
    // that the owner resolves its links against slots that already hold the new index.
    for (const auto& r : refs) {
        // Runway entries refer to an airport, so a changed waypoint or alignment point cannot
        // affect them.
        if (r.refType == kRunwayRef && type != kPilotAirport)
            continue;
        CBaseDatabase* refDb = nullptr;
        auto* slots = set.FindDatabase(r.refType, refDb) ? dynamic_cast<CPilotRefDB*>(refDb) : nullptr;
        if (!slots)
            continue;
        const int refilled = type == kPilotWaypoint    ? slots->RefreshPilotWaypointRefs(formerId, index)
                             : type == kPilotAlignment ? slots->RefreshPilotAlignmentRefs(formerId, index)
                                                       : slots->RefreshPilotAirportRefs(formerId, index);
        // The owner is relinked only when at least one slot was refilled; with none changed its
        // links still hold.
        CBaseDatabase* owner = nullptr;
        if (refilled > 0 && set.FindDatabase(r.ownerType, owner) && owner)
            owner->RelinkRecords(&set);
    }
}

// Procedure reference repair: the airport of a procedure record or runway
// entry, or the fix of a procedure leg, moved to the nearest point of its
// identifier in the pilot set (its own points and the navigation database).
bool RepairProcedureReference(CUserDBSet& set, const CJepUpdateListRec& item, std::uint32_t mask)
{
    const auto type = static_cast<std::uint16_t>(item.dbType);
    std::unique_ptr<CBaseDBRec> copy;
    try {
        // Runway entries are read and written through the reference record calls, the other types
        // through the plain record calls. The read here and the replace below must choose the same
        // way, since both use the same index.
        const bool got = type == kPilotRunway ? set.GetReferenceRecordCopy(type, item.recIndex, copy)
                                              : set.GetRecordCopy(type, item.recIndex, copy);
        if (!got)
            copy.reset();
    } catch (const CInvalidArgException&) {
        // A rejected index is treated like a missing record: the empty copy fails the cast below,
        // which logs and returns false.
        copy.reset();
    }
    auto* ref = dynamic_cast<CPilotRefDBRec*>(copy.get());
    if (!ref) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    // The copy takes the status from the item, not from the stored record, before Repair runs on
    // it.
    ref->SetUpdateStatus(item.status);
    if (!ref->Repair(0, &set, mask))
        return false;
    bool stored = false;
    try {
        stored = type == kPilotRunway ? set.ReplaceReferenceRecord(type, item.recIndex, *ref)
                                      : set.ReplaceRecord(type, item.recIndex, *ref);
    } catch (const CInvalidArgException&) {
        stored = false;
    }
    if (!stored)
        return false;
    // The replaced record has new references, so its database resolves its links again; this
    // happens only after a successful store.
    CBaseDatabase* db = nullptr;
    if (set.FindDatabase(type, db) && db)
        db->RelinkRecords(&set);
    return true;
}
}  // namespace

bool FindNearestNavPoint(const CDatabaseSet* nav, const std::string& id, CDbLatLon& lat, CDbLatLon& lon,
                         std::uint16_t& type, std::uint32_t mask)
{
    if (!nav)
        return false;
    CStringArray texts;
    CKeyList keys;
    nav->ListMatchingKeys(id, mask, texts, keys);
    // best points into the navigation set while further records are fetched, so those records must
    // stay valid throughout the loop.
    const CBaseDBRec* best = nullptr;
    CVkrDatabaseKey bestKey;
    double bestDistance = 0.0;
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* rec = nav->GetRecord(*keys.GetAt(i));
        // The key list may hold other identifiers than the one asked for, so each record is
        // compared in full.
        if (!rec || rec->GetID() != id)
            continue;
        double course = 0.0, distance = 0.0;
        GetCourseDistance(lat.GetRadians(), lon.GetRadians(), rec->GetLat().GetRadians(),
                          rec->GetLon().GetRadians(), course, distance);
        // The strict comparison keeps the earlier record on a tie: distances of 12, 5 and 5 select
        // the second record.
        if (!best || distance < bestDistance) {
            best = rec;
            bestKey = *keys.GetAt(i);
            bestDistance = distance;
        }
    }
    if (!best)
        return false;
    // lat and lon are the origin of every distance above, so they may be overwritten only once the
    // loop is done.
    best->GetDbLat(lat);
    best->GetDbLon(lon);
    type = nav->GetKeyType(bestKey);
    return true;
}

bool RepairPilotPoint(CUserDBSet& set, std::uint16_t type, int recIndex)
{
    std::unique_ptr<CBaseDBRec> copy;
    if (!set.GetRecordCopy(type, recIndex, copy) || !copy) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    auto* point = dynamic_cast<CUserPointRec*>(copy.get());
    if (!point)
        return false;
    Ref r1, r2;
    const int count = GetRefs(*point, r1, r2);
    // The status is the record's own, not that of the update item. In every branch the copy is
    // then stored again, even if nothing in it changed, as for status 1 with no references.
    switch (point->GetUpdateStatus()) {
        case 1: {
            const CDatabaseSet* nav = NavSetOf(&set);
            bool found =
                count > 0 && FindNearestNavPoint(nav, r1.ident, r1.lat, r1.lon, r1.type, kPointRefMask);
            // Both references must be found. If the first was and the second was not, r1 already
            // holds the moved position, but it is a local value and is dropped when the links are
            // cleared.
            if (count == 2)
                found = FindNearestNavPoint(nav, r2.ident, r2.lat, r2.lon, r2.type, kPointRefMask) && found;
            if (found)
                StoreRefs(*point, count, r1, r2);
            else if (count > 0)
                point->ClearRefLinks();
            break;
        }
        case 6:
        case 7:
            if (count > 0) {
                // Identifier and position stay as they were and only the type code is renewed. A
                // point that is not found gives 0, and that 0 is stored.
                r1.type = FindRefType(set, r1);
                if (count == 2)
                    r2.type = FindRefType(set, r2);
                StoreRefs(*point, count, r1, r2);
            }
            break;
        default:
            point->ClearRefLinks();
            break;
    }
    // The database keeps the record as it was when the copy is refused.
    return set.ReplaceRecord(type, recIndex, *point);
}

namespace {
// The route element repair on a copy of the route: an airway's entry fix
// from the element before it, the element updated automatically, then
// the route's check (all of it, or only what the update may have changed
// when the copy was checked before). False without the element.
bool RepairElementOf(CCompRouteDBRec& route, int elementIndex, CDatabaseSet* nav, bool checkedBefore)
{
    CRouteRefDBRec* element = route.GetElementAt(elementIndex);
    if (!element)
        return false;
    // The first element has no predecessor to take an entry fix from, so an airway at index 0
    // keeps the one it has.
    if (element->GetStoredElementType() == kElemAirway && elementIndex > 0 && element->GetBody()) {
        CRouteRefDBRec* before = route.GetElementAt(elementIndex - 1);
        std::string entry = before->GetID();
        // After a plain element the entry is that element's identifier: behind waypoint ABC the
        // airway is entered at ABC. After another airway it is the fix where that airway is left,
        // since an airway's own identifier names no fix. If the exit cannot be resolved, or there
        // is no navigation set, the entry becomes empty.
        if (before->GetStoredElementType() == kElemAirway) {
            entry.clear();
            const CVkrDatabaseKey beforeEntry = route.GetProcedureReferenceKey(nav, elementIndex - 1);
            const CVkrDatabaseKey exit = nav ? before->GetExitKey(nav, beforeEntry) : NullRouteKey();
            if (const CBaseDBRec* fix = nav && !exit.IsNull(0) ? nav->GetRecord(exit) : nullptr)
                entry = fix->GetID();
        }
        // Must come before ApplyUpdate, so that the update runs with the entry given by the
        // present neighbour.
        element->GetBody()->SetEntryFix(entry);
    }
    element->ApplyUpdate(0, nav);
    if (checkedBefore)
        route.CheckAfterChangeOf(nav, elementIndex);
    else
        route.CheckAgainstNavDB(nav);
    return true;
}

// Meaningful only after the update and the route check have run, since it reads the status they
// leave on the element.
bool IsElementRepaired(const CCompRouteDBRec& route, int elementIndex)
{
    const CRouteRefDBRec* after = route.GetElementAt(elementIndex);
    return after && after->GetUpdateStatus() == 0;
}
}  // namespace

bool RepairRouteElement(CUserDBSet& set, std::uint16_t type, int recIndex, int elementIndex)
{
    std::unique_ptr<CBaseDBRec> copy;
    if (!set.GetRecordCopy(type, recIndex, copy) || !copy) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        return false;
    }
    auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
    if (!route || !RepairElementOf(*route, elementIndex, NavSetOf(&set), false))
        return false;
    if (!set.ReplaceRecord(type, recIndex, *route))
        return false;
    // By now the route is stored, so false here means that the element still carries a status, not
    // that the set is unchanged.
    return IsElementRepaired(*route, elementIndex);
}

// Must agree with the switch in RepairUpdateItem: the codes listed here are those it does not pass
// to RepairRouteElement, and negative codes are refused in both.
bool IsRouteRepair(const CJepUpdateListRec& item)
{
    switch (item.dbType) {
        case kCompanyAirport:
        case kCompanyWaypoint:
        case kPilotAirport:
        case kPilotWaypoint:
        case kPilotAlignment:
        case kPilotSid:
        case kPilotStar:
        case kPilotApproach:
        case kPilotRunway:
        case kApproachRef:
        case kSidRef:
        case kStarRef:
        case kRunwayRef:
            return false;
        default:
            return item.dbType >= 0;
    }
}

// The set is held by reference and must outlive this object.
CRouteRepairs::CRouteRepairs(CUserDBSet& set) : m_set(set) {}

// Copies not yet stored are discarded; the repairs take effect only through Store.
CRouteRepairs::~CRouteRepairs() = default;

void CRouteRepairs::Repair(const CJepUpdateListRec& item)
{
    const auto type = static_cast<std::uint16_t>(item.dbType);
    // Routes are keyed by type code and record index, and Store writes back by the same pair, so
    // route indexes must not shift between the first Repair and Store.
    auto at = m_routes.find({type, item.recIndex});
    if (at == m_routes.end()) {
        std::unique_ptr<CBaseDBRec> copy;
        if (!m_set.GetRecordCopy(type, item.recIndex, copy) || !copy) {
            MDN_LOG(kSrc, "Can't get DB record!", 1);
            // A failed copy leaves no entry in the map, so a later item of the same route tries
            // again.
            return;
        }
        at = m_routes.emplace(std::make_pair(type, static_cast<int>(item.recIndex)), Route{}).first;
        at->second.copy = std::move(copy);
    }
    Route& route = at->second;
    auto* rec = dynamic_cast<CCompRouteDBRec*>(route.copy.get());
    // A route as its last check left it, in a set nothing changed since,
    // needs no whole check before its first repair's.
    const bool asChecked = route.checked || m_set.AreChecksCurrent();
    if (!rec || !RepairElementOf(*rec, item.subIndex, NavSetOf(&m_set), asChecked))
        return;
    // Set only after an element was found and updated. If all items of a route name missing
    // elements, the flag stays false and Store passes over the route.
    route.checked = true;
    if (IsElementRepaired(*rec, item.subIndex))
        ++route.repaired;
}

int CRouteRepairs::Store()
{
    int repaired = 0;
    // A route refused by the set adds nothing to the count: with 3 repairs in one route and 2 in a
    // refused one, the result is 3. Routes whose elements kept a status are stored too, adding 0.
    for (auto& [where, route] : m_routes)
        if (route.checked && m_set.ReplaceRecord(where.first, where.second, *route.copy))
            repaired += route.repaired;
    // Refused copies are dropped as well, so a second call stores nothing and the object can begin
    // another walk.
    m_routes.clear();
    return repaired;
}

// The item's status is not tested here, so the caller decides which items to repair. Route items
// are stored one at a time on this path, whereas CRouteRepairs collects them.
bool RepairUpdateItem(CUserDBSet& set, const CJepUpdateListRec& item)
{
    switch (item.dbType) {
        case kCompanyAirport:
        case kCompanyWaypoint:
            return false;
        case kPilotAirport:
        case kPilotWaypoint:
        case kPilotAlignment:
            return RepairPilotPoint(set, static_cast<std::uint16_t>(item.dbType), item.recIndex);
        case kPilotSid:
        case kPilotStar:
        case kPilotApproach:
        case kPilotRunway:
            return RepairProcedureReference(set, item, kAirportRefMask);
        case kApproachRef:
        case kSidRef:
        case kStarRef:
        case kRunwayRef:
            return RepairProcedureReference(set, item, kFixRefMask);
        default:
            if (item.dbType < 0)
                return false;
            return RepairRouteElement(set, static_cast<std::uint16_t>(item.dbType), item.recIndex,
                                      item.subIndex);
    }
}

int StoreEditedPoint(CUserDBSet& set, std::uint16_t type, int recIndex, const CBaseDBRec& edited)
{
    CBaseDatabase* db = nullptr;
    std::unique_ptr<CBaseDBRec> original;
    if (!set.FindDatabase(type, db) || !db || !set.GetRecordCopy(type, recIndex, original) || !original) {
        MDN_LOG(kSrc, "Can't get DB record!", 1);
        MdnMessageBox(StoreFailedText(type), MB_OK, kStoreHelpId);
        return -1;
    }
    // Taken before the replace, because afterwards the set no longer holds the old identifier that
    // the routes and references are searched by.
    const std::string formerId = original->GetID();
    // The database puts the original back when it refuses the edited copy.
    if (!set.ReplaceRecord(type, recIndex, edited)) {
        MdnMessageBox(StoreFailedText(type), MB_OK, kStoreHelpId);
        return -1;
    }
    set.TouchModificationTime();
    // The database is kept in identifier order, so a new identifier can move the record: in a list
    // of ABC, DEF and GHI, renaming ABC to XYZ moves it from index 0 to 2. The index is therefore
    // looked up again rather than taken from recIndex.
    const int index = FindPointIndex(*db, edited.GetID());
    MDN_ASSERT(kSrc, index >= 0);
    if (index >= 0)
        RelinkUsers(set, type, formerId, index);
    return index;
}
