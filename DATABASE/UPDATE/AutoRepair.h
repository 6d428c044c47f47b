#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class CBaseDBRec;
class CDatabaseSet;
class CDbLatLon;
class CJepUpdateListRec;
class CUserDBSet;

// The repairs of update items: a new navigation database moved, renamed or
// reclassified points that user data refer to; a repair brings a record's
// references in line with the navigation database and stores it back. A
// record is only ever replaced in place: when the repaired or edited copy
// cannot be stored, the record stays as it was.

// Category masks of the reference lookups.
constexpr std::uint32_t kPointRefMask = 0x1C0081F;    // references of pilot points
constexpr std::uint32_t kAirportRefMask = 0x4800002;  // airport of a procedure record or runway entry
constexpr std::uint32_t kFixRefMask = 0x340001D;      // fix of a procedure leg

// The navigation point named id (exactly, case-sensitive) over the mask
// nearest to lat/lon, at any distance (the first of equal distances wins).
// True and lat, lon and type (the type code of its key) overwritten when
// one exists; false, nothing changed, otherwise or without nav.
bool FindNearestNavPoint(const CDatabaseSet* nav, const std::string& id, CDbLatLon& lat, CDbLatLon& lon,
                         std::uint16_t& type, std::uint32_t mask);

// The repair of one item by its kind (dbType):
//   178, 215           none (company points carry only status 4): false
//   226, 241, 242      pilot point update, repair mode
//   234, 235, 238, 239 procedure reference repair, airport mask
//   245 to 248         procedure reference repair, fix mask
//   any other (244, 496 routes) route element repair
// True when the record was repaired and stored again. The automatic repair
// runs it for statuses 1, 6 and 7; the Repair button for any status.
bool RepairUpdateItem(CUserDBSet& set, const CJepUpdateListRec& item);

// Pilot point update, repair mode (type 241 waypoint, 242 alignment point,
// 226 airport) of record recIndex, by the record's own status: 1 moves the
// references to the nearest navigation point of their identifier (both
// removed when one is not found); 6 and 7 take the type code of the point
// found again; any other status removes the references. False when the
// record does not exist or the repaired copy could not be stored.
bool RepairPilotPoint(CUserDBSet& set, std::uint16_t type, int recIndex);

// Route element repair of element elementIndex of route recIndex in the
// route database of type 244 or 496: an airway's entry fix is set from the
// element before it, the element updated automatically, the route checked
// again and stored in place.
bool RepairRouteElement(CUserDBSet& set, std::uint16_t type, int recIndex, int elementIndex);

// Whether the item's repair is the route element repair.
bool IsRouteRepair(const CJepUpdateListRec& item);

// The route element repairs of one walk over the report's items, each
// route copied once: every repair of a route works on its copy, the first
// followed by the route's whole check, each later one by the check of what
// it changed (CCompRouteDBRec::CheckAfterChangeOf), and Store puts each
// repaired copy in place of its route. In a set as its checks left it
// (CUserDBSet::AreChecksCurrent: a company set opened, nothing changed
// since) a route's copy already holds what a whole check gives, and its
// first repair too is followed by the check of what it changed. The routes end as the repairs one
// by one, each on a fresh copy checked whole and stored, leave them. That
// needs that no other repair of the walk changes what a route's check
// reads, and none does. The check reads the route's own elements, the
// navigation set (NavSetOf), the company points and, for the pilot area,
// the pilot set open. No repair writes the navigation set or a company
// point; a route's repairs store only that route; the procedure reference
// repairs only their reference records, which the check does not read.
// The pilot point repairs do write pilot point records, but only their
// references and their type codes, never a point's identifier, position
// or index, by which the check finds a point and which it compares.
class CRouteRepairs {
public:
    explicit CRouteRepairs(CUserDBSet& set);
    ~CRouteRepairs();
    CRouteRepairs(const CRouteRepairs&) = delete;
    CRouteRepairs& operator=(const CRouteRepairs&) = delete;

    // The repair of item's element on its route's copy.
    void Repair(const CJepUpdateListRec& item);
    // Stores the repaired routes; the number of repairs that left their
    // element without a status in the routes stored.
    int Store();

private:
    struct Route {
        std::unique_ptr<CBaseDBRec> copy;
        bool checked = false;  // an element repaired and the copy checked
        int repaired = 0;
    };
    CUserDBSet& m_set;
    std::map<std::pair<std::uint16_t, int>, Route> m_routes;
};

// Edit mode of a user point (pilot 241, 242, 226; company 215, 178): stores
// edited in place of record recIndex and re-points everything that used
// the former identifier (routes; in a pilot set also the procedure and
// runway references) to the new index. When the edited copy cannot be
// stored, the original stays where it was, the user is told ("MDN was
// unable to store to the Pilot Waypoint Database" and its siblings) and
// nothing is re-pointed. The new index, or -1.
int StoreEditedPoint(CUserDBSet& set, std::uint16_t type, int recIndex, const CBaseDBRec& edited);
