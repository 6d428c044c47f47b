/*
 * Builds a pilot route in a CPilotDBSet one element at a time. BeginRoute makes an empty route
 * record, the Add methods turn names into database keys and insert them as elements, and the route
 * then ends in CommitRoute, which stores it in the set, or in DiscardRoute. Order matters, since a
 * SID, airway, STAR or approach is worked out from the last element: a SID needs the origin there,
 * a STAR or approach the destination. Waypoints created on the way enter the set at once and are
 * remembered in m_made, so that dropping the route can delete them again.
 */
#include "DATABASE/SETS/PilotFPlanTarget.h"

#include <algorithm>
#include <limits>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/ProceduralLegRecord.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "platform/core/Exceptions.h"

namespace {
const char* const kSrc = "DATABASE\\FPLANTARGET";

// Kind masks of the lookups: navigation airports; VHF navaids, airports,
// NDBs and enroute waypoints; VHF navaids and enroute waypoints.
constexpr std::uint32_t kMaskNavAirports = 0x2;
constexpr std::uint32_t kMaskNavPoints = 0xF;
constexpr std::uint32_t kMaskAirwayFixes = 0x9;
// Member kinds added to an airport's region nibble.
constexpr std::uint16_t kSidKind = 10, kStarKind = 11, kApproachKind = 14;

// Both sides are right-trimmed, so a padded "ABC  " equals "ABC"; case and leading blanks still
// count.
bool SameIdent(const std::string& a, const std::string& b)
{
    return TrimRightCopy(a) == TrimRightCopy(b);
}

// The geodesy call also gives a course, which is not used here.
double Distance(const CLatOrLon& lat1, const CLatOrLon& lon1, const CBaseDBRec& rec)
{
    double course = 0, distance = 0;
    GetCourseDistanceLatLon(lat1, lon1, rec.GetLat(), rec.GetLon(), course, distance);
    return distance;
}
}  // namespace

// The set is held by reference and must outlive this object, because the destructor may still
// delete waypoints from it. The callback may be empty; CommitRoute tests it.
CPilotFPlanTarget::CPilotFPlanTarget(CPilotDBSet& set, std::function<void()> changed)
    : m_set(set), m_changed(std::move(changed))
{
}

// CommitRoute empties m_pRecord, so a stored route and its waypoints survive the destruction of
// this object.
CPilotFPlanTarget::~CPilotFPlanTarget()
{
    // A route still under construction is dropped with what it made.
    if (m_pRecord)
        DiscardRoute();
}

int CPilotFPlanTarget::GetRouteCount() const
{
    CBaseDatabase* db = nullptr;
    return m_set.FindDatabase(CPilotDBSet::typeRoute, db) && db ? db->GetRecordCount() : 0;
}

// The default limit applies both without a route member and when the member reports no positive
// limit.
int CPilotFPlanTarget::GetMaxRoutes() const
{
    CBaseDatabase* db = nullptr;
    if (m_set.FindDatabase(CPilotDBSet::typeRoute, db) && db && db->GetMaxRecords() > 0)
        return db->GetMaxRecords();
    return kDefaultMaxRoutes;
}

bool CPilotFPlanTarget::BeginRoute()
{
    if (m_pRecord)
        DiscardRoute();
    // Stays -1 until CommitRoute puts the stored record's index here.
    m_nAddedRoute = -1;
    m_pRecord = m_set.NewRouteRecord();
    // m_pRoute is a typed view into m_pRecord and owns nothing. The cast of a null record is null
    // as well, so the one test below covers a record that could not be made and one of another
    // type.
    m_pRoute = dynamic_cast<CCompRouteDBRec*>(m_pRecord.get());
    if (!m_pRoute) {
        m_pRecord.reset();
        return false;
    }
    return true;
}

void CPilotFPlanTarget::SetRouteName(const std::string& name)
{
    // An empty name leaves the record's name alone; a name of ten characters keeps its first
    // eight.
    if (m_pRoute && !name.empty())
        m_pRoute->SetName(name.substr(0, 8));
}

int CPilotFPlanTarget::GetElementCount() const
{
    return m_pRoute ? m_pRoute->GetElementCount() : 0;
}

// An index out of range gives null. Callers rely on this: on an empty route they pass counter - 1
// = -1 and test just the pointer.
CRouteRefDBRec* CPilotFPlanTarget::ElementAt(int index) const
{
    return m_pRoute && index >= 0 && index < m_pRoute->GetElementCount() ? m_pRoute->GetElementAt(index)
                                                                         : nullptr;
}

// A null key is refused before the route is touched. An index equal to the element count appends.
bool CPilotFPlanTarget::InsertAt(const CVkrDatabaseKey& key, int index)
{
    return m_pRoute && !key.IsNull(0) && m_pRoute->InsertElement(key, index) >= 0;
}

bool CPilotFPlanTarget::AddAirport(const std::string& id, bool origin)
{
    if (!m_pRoute)
        return false;
    CStringArray texts;
    CKeyList keys;
    m_set.ListMatchingKeys(id, kMaskNavAirports, texts, keys);
    const int at = GetElementCount();
    // Exactly one airport must match; with several, none is picked and the route stays as it was.
    if (keys.GetSize() != 1 || !InsertAt(*keys[0], at))
        return false;
    CRouteRefDBRec* element = ElementAt(at);
    if (origin)
        element->SetOrigAirport(true);
    else
        element->SetDestAirport(true);
    return true;
}

bool CPilotFPlanTarget::AddOrigin(const std::string& id)
{
    return AddAirport(id, true);
}

bool CPilotFPlanTarget::AddDestination(const std::string& id)
{
    return AddAirport(id, false);
}

// Gets from a route element back to the key of its airport. The position and navigation type go
// into the search with the identifier, since an identifier alone need not be unique. The key is
// null when there is no such element.
CVkrDatabaseKey CPilotFPlanTarget::AirportKeyOf(int index) const
{
    CVkrDatabaseKey key;
    key.SetNull();
    const CRouteRefDBRec* element = ElementAt(index);
    if (!element)
        return key;
    const int type = element->GetElementType();
    MDN_ASSERT(kSrc, type == kElemOrigin || type == kElemDest);
    CDbLatLon lat, lon;
    element->GetDbLat(lat);
    element->GetDbLon(lon);
    return m_set.FindKey(element->GetID(), lat, lon, 0xFFFFFFFFu, element->GetNavType());
}

// Compares the identifier of each key's record, not the list texts. Keys without a record are
// skipped, the first match wins, and a null key means none matched.
CVkrDatabaseKey CPilotFPlanTarget::FindByIdent(const CKeyList& keys, const std::string& name) const
{
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* rec = m_set.GetRecord(*keys[i]);
        if (rec && SameIdent(rec->GetID(), name))
            return *keys[i];
    }
    CVkrDatabaseKey none;
    none.SetNull();
    return none;
}

// Fills in the runway and transition of a SID or STAR element already inserted at index. A name
// not found in the procedure's lists is no failure: that field stays unset. The returned key is
// null unless the transition was found; AddSid goes on from it, AddStar does not need it.
CVkrDatabaseKey CPilotFPlanTarget::SetSidStarDetails(int index, const CVkrDatabaseKey& procKey,
                                                     const std::string& runway, const std::string& transition)
{
    CVkrDatabaseKey transKey;
    transKey.SetNull();
    auto* body = dynamic_cast<CRouteSidStarBody*>(ElementAt(index) ? ElementAt(index)->GetBody() : nullptr);
    if (!body)
        return transKey;
    if (!runway.empty()) {
        CStringArray runways;
        m_set.ListRunwayTrans(procKey, runways);
        const auto it = std::find_if(runways.begin(), runways.end(),
                                     [&runway](const std::string& r) { return SameIdent(r, runway); });
        if (it != runways.end())
            body->SetRunway(*it);
    }
    if (!transition.empty()) {
        CStringArray names;
        CKeyList keys;
        m_set.ListEnrouteTrans(procKey, names, keys);
        // Names and keys are parallel lists, so the loop stops at the end of the shorter one.
        for (std::size_t i = 0; i < names.size() && static_cast<int>(i) < keys.GetSize(); ++i) {
            if (SameIdent(names[i], transition)) {
                body->SetTransition(names[i]);
                transKey = *keys[static_cast<int>(i)];
                break;
            }
        }
    }
    return transKey;
}

bool CPilotFPlanTarget::AddSid(const std::string& name, const std::string& transition,
                               const std::string& runway)
{
    const int counter = GetElementCount();
    const CRouteRefDBRec* origin = ElementAt(counter - 1);
    if (!origin || name.empty())
        return false;
    const CVkrDatabaseKey airport = AirportKeyOf(counter - 1);
    // The member's type code is the area part of the origin's type plus the SID kind: area bits of
    // 0x20 give 0x20 + 10 = 0x2A. The SID is thus looked up in the same area as its airport.
    const CVkrDatabaseKey member = m_set.MakeKey(
        static_cast<std::uint16_t>((origin->GetNavType() & kNavAreaMask) + kSidKind), 0xFFFF, 0xFFFF);
    if (airport.IsNull(0) || member.IsNull(0))
        return false;
    CStringArray names;
    CKeyList keys;
    m_set.ListSIDs(member, airport, names, keys);
    const CVkrDatabaseKey sid = FindByIdent(keys, name);
    if (sid.IsNull(0) || !InsertAt(sid, counter))
        return false;
    const CVkrDatabaseKey trans = SetSidStarDetails(counter, sid, runway, transition);
    // No transition given, or an unknown one: the SID stays in the route without it.
    if (trans.IsNull(0))
        return true;
    // The transition's first fix follows the SID, as the entry of what comes next.
    CVkrDatabaseKey leg = trans;
    try {
        // Replaces the transition key in leg by the key of a leg. An invalid argument exception
        // counts as having no leg, and the SID is still accepted.
        m_set.GetProceduralKey(std::monostate{}, leg);
    } catch (const CInvalidArgException&) {
        leg.SetNull();
    }
    if (leg.IsNull(0))
        return true;
    const auto* legRec = dynamic_cast<const CProceduralLegRecord*>(m_set.GetRecord(leg));
    if (legRec)
        InsertAt(legRec->GetFixKey(), GetElementCount());
    return true;
}

// Returns 1 when the new waypoint is in the route, 0 when only the insertion failed, and
// errorRoute when the waypoint could not be created or stored.
int CPilotFPlanTarget::NewWaypoint(const std::string& id, const CLat& lat, const CLon& lon)
{
    std::unique_ptr<CBaseDBRec> rec = m_set.NewWaypointRecord();
    auto* waypoint = dynamic_cast<CWaypointRec*>(rec.get());
    if (!waypoint)
        return CFPlanString::errorRoute;
    waypoint->SetIdent(id);
    waypoint->SetPosition(CDbLatLon(lat.GetRadians()), CDbLatLon(lon.GetRadians()));
    if (m_set.AddRecord(CPilotDBSet::typeWaypoint, *waypoint) < 0)
        return CFPlanString::errorRoute;
    // Noted before the insertion is tried, so that DiscardRoute removes the waypoint even when it
    // never got into the route.
    m_made.push_back({id, lat, lon});
    CDbLatLon dbLat, dbLon;
    // The position is read back from the record, so the search uses the coordinates as the record
    // holds them.
    waypoint->GetDbLat(dbLat);
    waypoint->GetDbLon(dbLon);
    const CVkrDatabaseKey key = m_set.FindKey(id, dbLat, dbLon, CDatabaseSet::maskPilotWaypoints, 0);
    return InsertAt(key, GetElementCount()) ? 1 : 0;
}

// Tries navigation points first, then the pilot's own waypoints, and creates a waypoint only when
// neither has the identifier. Returns 1 or 0, or NewWaypoint's error code.
int CPilotFPlanTarget::AddPoint(const std::string& id, const CLat& lat, const CLon& lon)
{
    if (!m_pRoute)
        return 0;
    CStringArray texts;
    CKeyList keys;
    m_set.ListMatchingKeys(id, kMaskNavPoints, texts, keys);
    if (keys.GetSize() > 0) {
        // The nearest match (the first of equal distances).
        int best = -1;
        double bestDistance = std::numeric_limits<double>::max();
        for (int i = 0; i < keys.GetSize(); ++i) {
            const CBaseDBRec* rec = m_set.GetRecord(*keys[i]);
            if (!rec)
                continue;
            const double d = Distance(lat, lon, *rec);
            // With distances 30, 12 and 12, best goes from 0 to 1 and stays there.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // A navigation match that is too far away ends the search with 0. Going on would create a
        // pilot waypoint with the identifier of a navigation point.
        return best >= 0 && bestDistance < kMaxPointDistance && InsertAt(*keys[best], GetElementCount()) ? 1
                                                                                                         : 0;
    }
    // Only texts needs clearing: keys is still empty, because the branch above returns on any
    // match.
    texts.clear();
    m_set.ListMatchingKeys(id, CDatabaseSet::maskPilotWaypoints, texts, keys);
    // Several pilot waypoints of that name are ambiguous and refused. A single one is reused if it
    // is near enough, otherwise refused too, so no second waypoint of the same name is made.
    if (keys.GetSize() > 1)
        return 0;
    if (keys.GetSize() == 1) {
        const CBaseDBRec* rec = m_set.GetRecord(*keys[0]);
        return rec && Distance(lat, lon, *rec) < kMaxPointDistance && InsertAt(*keys[0], GetElementCount())
                   ? 1
                   : 0;
    }
    return NewWaypoint(id, lat, lon);
}

bool CPilotFPlanTarget::AddAirway(const std::string& airway, const std::string& exitFix)
{
    const int counter = GetElementCount();
    const CRouteRefDBRec* before = ElementAt(counter - 1);
    if (!before || exitFix.empty())
        return false;
    CVkrDatabaseKey entry;
    entry.SetNull();
    const auto* airwayBody = dynamic_cast<const CRouteAirwayBody*>(before->GetBody());
    // After an airway the entry is that airway's exit fix, as the element itself is no point. For
    // A, airway X to B, then airway Y to C, the entry of Y is B. After other elements the entry is
    // the element's own point.
    if (before->GetElementType() == kElemAirway && airwayBody && !airwayBody->GetExitFix().empty()) {
        const CVkrDatabaseKey member = m_set.MakeKey(before->GetNavType(), 0xFFFF, 0xFFFF);
        if (!member.IsNull(0))
            entry = m_set.GetAirwayExitKey(member, *airwayBody);
    } else {
        CDbLatLon lat, lon;
        before->GetDbLat(lat);
        before->GetDbLon(lon);
        entry = m_set.FindKey(before->GetID(), lat, lon, kMaskAirwayFixes, 0);
    }
    if (entry.IsNull(0))
        return false;
    CStringArray names;
    CKeyList airways;
    m_set.ListAirways(entry, names, airways);
    const CVkrDatabaseKey airwayKey = FindByIdent(airways, airway);
    if (airwayKey.IsNull(0))
        return false;
    CKeyList fixes;
    m_set.ListAirwayElements(airwayKey, fixes);
    // The exit fix must lie on the airway. This is checked before the insertion, so a wrong fix
    // leaves the route unchanged.
    if (FindByIdent(fixes, exitFix).IsNull(0) || !InsertAt(airwayKey, counter))
        return false;
    if (auto* body = dynamic_cast<CRouteAirwayBody*>(ElementAt(counter)->GetBody())) {
        // The next AddAirway takes its entry from this fix; the fix gets no element of its own.
        body->SetExitFix(exitFix);
        body->SetAirway(airway);
    }
    return true;
}

bool CPilotFPlanTarget::AddStar(const std::string& name, const std::string& transition,
                                const std::string& runway)
{
    const int counter = GetElementCount();
    const CRouteRefDBRec* dest = ElementAt(counter - 1);
    if (!dest || name.empty())
        return false;
    const CVkrDatabaseKey airport = AirportKeyOf(counter - 1);
    const CVkrDatabaseKey member = m_set.MakeKey(
        static_cast<std::uint16_t>((dest->GetNavType() & kNavAreaMask) + kStarKind), 0xFFFF, 0xFFFF);
    if (airport.IsNull(0) || member.IsNull(0))
        return false;
    CStringArray names;
    CKeyList keys;
    m_set.ListSTARs(member, airport, names, keys);
    const CVkrDatabaseKey star = FindByIdent(keys, name);
    // Before the destination airport.
    if (star.IsNull(0) || !InsertAt(star, counter - 1))
        return false;
    // The transition is kept in the STAR element alone; unlike after a SID, no fix is added to the
    // route.
    SetSidStarDetails(counter - 1, star, runway, transition);
    return true;
}

// Call it after AddStar where there is a STAR, because the STAR's runway is passed on to the
// approach search.
bool CPilotFPlanTarget::AddApproach(const std::string& name, const std::string& transition)
{
    const int counter = GetElementCount();
    const CRouteRefDBRec* dest = ElementAt(counter - 1);
    if (!dest || name.empty())
        return false;
    // The runway of a STAR just before the destination (or before a GAP there).
    std::uint8_t runwayCode = 0;
    // With six elements and the destination at 5, this looks at 4, then 3. The first STAR found
    // ends the search even when it has no runway, and the code then stays 0.
    for (const int at : {counter - 2, counter - 3}) {
        const CRouteRefDBRec* e = ElementAt(at);
        if (!e || e->GetElementType() != kElemStar)
            continue;
        if (const auto* body = dynamic_cast<const CRouteSidStarBody*>(e->GetBody()))
            if (!body->GetRunway().empty())
                runwayCode = RunwayTextToCode(body->GetRunway());
        break;
    }
    const CVkrDatabaseKey airport = AirportKeyOf(counter - 1);
    const CVkrDatabaseKey member = m_set.MakeKey(
        static_cast<std::uint16_t>((dest->GetNavType() & kNavAreaMask) + kApproachKind), 0xFFFF, 0xFFFF);
    if (airport.IsNull(0) || member.IsNull(0))
        return false;
    CStringArray names;
    CKeyList keys;
    m_set.ListApproaches(member, airport, runwayCode, names, keys);
    const CVkrDatabaseKey approach = FindByIdent(keys, name);
    if (approach.IsNull(0))
        return false;
    const CRouteRefDBRec* before = ElementAt(counter - 2);
    // Decides further down whether a gap is needed; only a STAR directly in front of the
    // destination counts.
    const bool afterStar = before && before->GetElementType() == kElemStar;
    if (!InsertAt(approach, counter - 1))
        return false;
    if (transition.empty()) {
        // Without a transition the route is discontinued before the
        // approach; a STAR leads into the approach directly.
        if (!afterStar)
            m_pRoute->InsertGap(counter - 1);
        return true;
    }
    CStringArray transNames;
    CKeyList transKeys;
    m_set.ListApproachTrans(approach, transNames, transKeys);
    // Matched without regard to trailing blanks, and again the list's spelling is what gets
    // stored.
    const auto it = std::find_if(transNames.begin(), transNames.end(),
                                 [&transition](const std::string& t) { return SameIdent(t, transition); });
    if (it == transNames.end())
        return false;
    // The approach element holds its transition.
    if (auto* body = dynamic_cast<CRouteApproachBody*>(ElementAt(counter - 1)->GetBody()))
        body->SetTransition(*it);
    return true;
}

// When the set refuses the record, nothing is reset: the route is still under construction and can
// be committed again or discarded.
bool CPilotFPlanTarget::CommitRoute()
{
    if (!m_pRoute)
        return false;
    const int index = m_set.AddRecord(CPilotDBSet::typeRoute, *m_pRoute);
    if (index < 0)
        return false;
    m_nAddedRoute = index;
    // Cleared along with the record it points into, so it never dangles.
    m_pRoute = nullptr;
    m_pRecord.reset();
    // From here on the waypoints belong to the stored route; forgetting them keeps a later
    // DiscardRoute from deleting them.
    m_made.clear();
    // Called last, so the callback finds the new index set and no route under construction.
    if (m_changed)
        m_changed();
    return true;
}

// Harmless when repeated, since the pointers and m_made are empty after the first call.
void CPilotFPlanTarget::DiscardRoute()
{
    m_pRoute = nullptr;
    m_pRecord.reset();
    // The waypoints made for the route go again, the latest first.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        // Each waypoint is searched anew by identifier and position, so no record index has to
        // stay valid across other additions and deletions.
        const CVkrDatabaseKey key =
            m_set.FindKey(it->id, CDbLatLon(it->lat.GetRadians()), CDbLatLon(it->lon.GetRadians()),
                          CDatabaseSet::maskPilotWaypoints, 0);
        // Only a key of the pilot kind may go on to the deletion. A waypoint not found is logged
        // and skipped, and the rest are still removed.
        if (key.IsNull(0) || key.m_nKind != CVkrDatabaseKey::kindPilot) {
            MDN_LOG(kSrc, "Made waypoint not found: " + it->id, 1);
            continue;
        }
        m_set.DeleteRecord(CPilotDBSet::typeWaypoint, key.m_nPart[1]);
    }
    m_made.clear();
}
