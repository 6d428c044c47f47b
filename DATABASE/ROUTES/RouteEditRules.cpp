/*
 * Carries out route edits on the element list: room checks, deletions, changes of departure and
 * arrival procedures, and new entry and exit fixes for an airway. Each insertion or deletion
 * shifts the later indexes and may take neighbours along, so elements are found again by
 * identifier or by address after a change. ApplyDeparture rehearses on a copy before it touches
 * the route, while ApplyArrival works on the route directly and reports the first problem. The
 * check functions and ApplyAirwayEdit return 0 or the id of the message to show.
 */
#include "DATABASE/ROUTES/RouteEditRules.h"

#include <algorithm>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteBuilder.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/StringTable.h"

namespace {
constexpr const char* kSrc = "DATABASE\\ROUTES\\EDITRULES";

const CStringTableBlock kStrings{
    {IDS_RTE_DB_FULL, "The route database is full"},
    {IDS_RTE_MAX_LEGS, "This route has reached the maximum number of legs"},
    {IDS_RTE_NEED_REFERENCE, "You must insert a reference point"},
    {IDS_RTE_ID_NOT_FOUND, "The requested ID was not found"},
    {IDS_RTE_CREATE_WAYPOINT, "The Specified ID was not found would you like to create a waypoint?"},
    {IDS_RTE_NO_NAVAIDS, "Navaids, NDBs and Airports are not valid at the selected point in the route."},
    {IDS_RTE_DEL_AIRWAY_ENTRY,
     "You are about to remove the entry to an airway. \nThe airway will also be removed."},
    {IDS_RTE_DEL_SID_TRANS,
     "You are about to remove an enroute transition from a SID. \nThis will cause a *NO LINK* message to "
     "appear."},
    {IDS_RTE_DEL_STAR_TRANS,
     "You are about to remove an enroute transition from a STAR. \nThis will cause a *NO LINK* message to "
     "appear."},
    {IDS_RTE_DEL_ORIGIN, "You are about to remove an airport with a SID. The SID will also be removed."},
    {IDS_RTE_DEL_DEST,
     "You are about to remove an airport with a STAR or Approach. The STAR or Approach will also be "
     "removed."},
    {IDS_RTE_TRANS_EXCEED, "The chosen transitions exceed the maximum number of legs for this route"},
    {IDS_AWY_NEED_FIXES, "You must specify waypoints to enter and exit the airway"},
    {IDS_AWY_SAME_FIX, "You cannot enter and exit the airway at the same point"},
    {IDS_AWY_TOO_LONG, "The chosen entry and exit points exceed the maximum number of legs for this route"},
};

// Gives kElemNone wherever the route has no element, which lets callers probe places such as d - 2
// or i + 1 without a test of their own.
int TypeAt(const CCompRouteDBRec& route, int index)
{
    const CRouteRefDBRec* e = route.GetElementAt(index);
    return e ? e->GetElementType() : kElemNone;
}

// Where an element stands in the route now, -1 when it is gone.
int IndexOfElement(const CCompRouteDBRec& route, const CRouteRefDBRec* element)
{
    // Only addresses are compared, so two elements with the same identifier are not confused and a
    // pointer to a deleted element is not followed.
    for (int i = 0; i < route.GetElementCount(); ++i)
        if (route.GetElementAt(i) == element)
            return i;
    return -1;
}

// The element at index when it has the text, else the first one that has it.
int Confirm(const CCompRouteDBRec& route, int index, const std::string& ident)
{
    // The index is tried first so that, in a route holding the same identifier twice, the
    // occurrence the user picked wins over the first one. The result is -1 when neither way finds
    // it.
    return ElementHasIdent(route, index, ident) ? index : FindElementByIdent(route, ident);
}

// Takes the origin or destination role away but leaves the element in the route. An index without
// an element does nothing, so the -1 of a failed search may be passed.
void Revert(CCompRouteDBRec& route, int index, bool origin)
{
    if (CRouteRefDBRec* e = route.GetElementAt(index)) {
        if (origin)
            e->SetOrigAirport(false);
        else
            e->SetDestAirport(false);
    }
}

void Delete(CCompRouteDBRec& route, int index)
{
    // The range test lets callers pass neighbour indexes that may fall off either end of the
    // route.
    if (index >= 0 && index < route.GetElementCount())
        route.DeleteElement(index);
}
}  // namespace

unsigned CheckInsertionRoom(int elementLimit, int elementCount, int legRows)
{
    // A limit of 0 means no limit. With a limit of 50, a count of 49 still passes and 50 is
    // refused; this message takes precedence when the leg rows are full too.
    if (elementLimit != 0 && elementCount >= elementLimit)
        return IDS_RTE_DB_FULL;
    if (legRows >= kRouteMaxLegRows)
        return IDS_RTE_MAX_LEGS;
    return 0;
}

unsigned CheckListRoom(int elementLimit, int elementCount, int legRows, int listRows)
{
    if (const unsigned id = CheckInsertionRoom(elementLimit, elementCount, legRows))
        return id;
    // A list of one row or none has no point to refer to. The room messages come first, since a
    // reference point would not help a full route.
    return listRows <= 1 ? static_cast<unsigned>(IDS_RTE_NEED_REFERENCE) : 0u;
}

std::uint32_t GetInsertIdMask(const CCompRouteDBRec& route, int index, std::uint32_t userPointBits)
{
    std::uint32_t mask = route.GetAllowedTypes(index);
    if (mask & CCompRouteDBRec::kMaskVor)
        mask |= userPointBits;
    // The airway bits are removed last, so they are gone even if userPointBits contained them.
    return mask & ~static_cast<std::uint32_t>(CCompRouteDBRec::kMaskAirways);
}

bool CanInsertNavaids(const CCompRouteDBRec& route, int index)
{
    const std::uint32_t all = 0x1 | 0x2 | 0x4;
    // All three kinds must be allowed together; a place that takes only some of them gives false.
    return (route.GetAllowedTypes(index) & all) == all;
}

bool GetPrecedingFix(const CCompRouteDBRec& route, const CRouteElList& list, int a, std::string& ident,
                     CLatOrLon& lat, CLatOrLon& lon)
{
    // The outputs are written only through take, so a false result leaves the caller's values as
    // they were.
    const int n = route.GetElementCount();
    if (n < 1 || a < 1)
        return false;
    // An insertion place beyond the end is treated as the end: with n = 3, a = 7 becomes 3 and the
    // element at index 2 is used.
    a = std::min(a, n);
    const CRouteRefDBRec* element = route.GetElementAt(a - 1);
    const auto take = [&](const std::string& id, const CLatOrLon& la, const CLatOrLon& lo) {
        ident = id;
        lat = la;
        lon = lo;
        return true;
    };
    switch (element->GetElementType()) {
        case kElemWaypoint:
        case kElemOrigin:
        case kElemDest:
            return take(element->GetID(), element->GetLat(), element->GetLon());
        case kElemSid: {
            // The SID's last positioned row, at any level: a link mark or a
            // transition heading after it carries no position.
            if (const CRouteElListRec* top = list.GetElementRow(a - 1)) {
                if (const CRouteElListRec* last = top->GetLastDescendant()) {
                    const int first = list.IndexOf(top, top->GetIndex());
                    // Runs from the last row below the SID up to, but not including, its top row.
                    // A failed IndexOf for the top row gives a negative first and ends the loop at
                    // once.
                    for (int i = list.IndexOf(last, last->GetIndex()); i > first && first >= 0; --i) {
                        const CRouteElListRec* row = list.GetAt(i);
                        if (row->HasPosition())
                            return take(row->GetIdent(), row->GetLat(), row->GetLon());
                    }
                }
            }
            // When the SID shows no positioned row, the element in front of it, its airport,
            // stands in.
            if (const CRouteRefDBRec* airport = route.GetElementAt(a - 2))
                return take(airport->GetID(), airport->GetLat(), airport->GetLon());
            return false;
        }
        case kElemAirway: {
            // After another airway the row of element a-1 stands for the
            // earlier airway's first fix; its exit is what the lookup wants,
            // so the airway's own exit row serves both cases.
            const CRouteElListRec* top = nullptr;
            // The level test comes first, so seen grows on top rows only. With levels 0, 1, 0, 1,
            // 1 and a = 2, top is row 2 and its last descendant is row 4, the exit.
            for (int i = 0, seen = 0; i < list.GetSize(); ++i)
                if (list.GetAt(i)->GetLevel() == 0 && seen++ == a - 1) {
                    top = list.GetAt(i);
                    break;
                }
            const CRouteElListRec* exit = top ? top->GetLastDescendant() : nullptr;
            if (exit && exit->HasPosition())
                return take(exit->GetIdent(), exit->GetLat(), exit->GetLon());
            return false;
        }
        default:
            return false;
    }
}

// The numbers are those of GetDeleteCascade. A result of 0 means the deletion needs no question.
unsigned GetDeleteQuestion(int cascade)
{
    switch (cascade) {
        case 1:
            return IDS_RTE_DEL_AIRWAY_ENTRY;
        case 4:
            return IDS_RTE_DEL_ORIGIN;
        case 5:
            return IDS_RTE_DEL_DEST;
        default:
            return 0;
    }
}

void DeleteRouteElement(CCompRouteDBRec& route, int i)
{
    const int count = route.GetElementCount();
    MDN_ASSERT(kSrc, i >= 0 && i < count);
    if (i < 0 || i >= count)
        return;
    // Read before anything changes, because clearing an airport role or deleting the element would
    // alter the neighbourhood the answer depends on.
    const int cascade = route.GetDeleteCascade(i);
    switch (TypeAt(route, i)) {
        case kElemSid:
            // The airport in front of a SID is origin only on behalf of that SID, so it becomes an
            // ordinary point again.
            Revert(route, i - 1, true);
            break;
        case kElemStar:
            // An approach directly behind the STAR, or one place further, still needs the
            // destination, so the airport keeps its role then.
            if (TypeAt(route, i + 1) != kElemApproach) {
                if (i + 2 >= count)
                    Revert(route, i + 1, false);
                else if (TypeAt(route, i + 2) != kElemApproach)
                    Revert(route, i + 2, false);
            }
            break;
        case kElemApproach:
            // A STAR one or two places before the approach still leads to the destination; only
            // without one does the airport behind lose its role.
            if (i - 1 >= 0 && TypeAt(route, i - 1) != kElemStar &&
                (i - 2 < 0 || TypeAt(route, i - 2) != kElemStar))
                Revert(route, i + 1, false);
            break;
        default:
            break;
    }
    route.DeleteElement(i);
    // A destination taken with its approach leaves the GAP and the STAR
    // that led to that approach: they go too, but only a real GAP.
    if (cascade == 5 && i - 3 >= 0 && TypeAt(route, i - 3) == kElemStar && TypeAt(route, i - 2) == kElemGap) {
        // With STAR 4, GAP 5, approach 6 and destination 7, the deletion of 7 took 6 along and
        // left 4 and 5. The higher index goes first so that the lower one stays valid.
        route.DeleteElement(i - 2);
        route.DeleteElement(i - 3);
    }
}

std::unique_ptr<CCompRouteDBRec> CopyRoute(const CCompRouteDBRec& route)
{
    // The copy must have the same dynamic type; copying a pilot route as a company route would
    // lose its pilot part and its own rules.
    if (const auto* pilot = dynamic_cast<const CPilotRouteDBRec*>(&route))
        return std::make_unique<CPilotRouteDBRec>(*pilot);
    return std::make_unique<CCompRouteDBRec>(route);
}

int FindElementByIdent(const CCompRouteDBRec& route, const std::string& ident)
{
    for (int i = 0; i < route.GetElementCount(); ++i)
        if (ElementHasIdent(route, i, ident))
            return i;
    return -1;
}

bool ElementHasIdent(const CCompRouteDBRec& route, int index, const std::string& ident)
{
    const CRouteRefDBRec* e = route.GetElementAt(index);
    // Trailing blanks are removed on both sides, since identifiers from records and from the edit
    // fields may be padded differently.
    return e && TrimRightCopy(e->GetID()) == TrimRightCopy(ident);
}

namespace {
// The SID details: runway and transition into the new SID at s, the
// departure point made origin. kEditLegLimit takes the SID out again.
int ApplySidDetails(CCompRouteDBRec& route, int s, int d, const CDepartureEdit& edit)
{
    CRouteRefDBRec* sid = route.GetElementAt(s);
    if (!sid)
        return kEditRefused;
    sid->SetCompletionRequest(0);
    if (auto* body = dynamic_cast<CRouteSidStarBody*>(sid->GetBody())) {
        body->SetRunway(edit.m_strRunway);
        body->SetTransition(edit.m_strTransition);
    }
    // Inserting the SID may have moved the departure point, so its old place is tried first, then
    // the one behind, then the whole route.
    if (!ElementHasIdent(route, d, edit.m_strDepart))
        d = ElementHasIdent(route, d + 1, edit.m_strDepart) ? d + 1
                                                            : FindElementByIdent(route, edit.m_strDepart);
    CRouteRefDBRec* airport = route.GetElementAt(d);
    // Without a departure point in the route the SID stays, and there is no role to set.
    if (!airport)
        return kEditDone;
    // An airport cannot stay destination while it becomes origin, so the arrival procedures in
    // front of it go first. With STAR 3, approach 4 and airport 5, deleting 4 leaves the STAR at
    // 3, which is d - 2.
    if (airport->GetElementType() == kElemDest) {
        const int before = TypeAt(route, d - 1);
        // Two places before the airport as it stood: after an approach went,
        // the STAR in front of it.
        if (before == kElemApproach || before == kElemStar)
            Delete(route, d - 1);
        if (TypeAt(route, d - 2) == kElemStar)
            Delete(route, d - 2);
        airport->SetDestAirport(false);
    }
    airport->SetOrigAirport(true);
    // The count is taken only now because it must include the SID's details and the new role. The
    // SID is found by address, as the deletions above may have moved it.
    if (route.GetTotalWaypointCount() > CCompRouteDBRec::kMaxPoints) {
        airport->SetOrigAirport(false);
        Delete(route, IndexOfElement(route, sid));
        return kEditLegLimit;
    }
    return kEditDone;
}

int InsertSid(CCompRouteDBRec& route, int d, const CDepartureEdit& edit)
{
    // A SID belongs directly behind its airport: an airport at 0 puts it at 1.
    const int s = d + 1;
    if (route.InsertElement(edit.m_sidKey, s) < 0)
        return kEditRefused;
    return ApplySidDetails(route, s, d, edit);
}

int RunDeparture(CCompRouteDBRec& route, const CDepartureEdit& edit)
{
    // A null SID key asks for removal of the old SID only.
    const bool chosen = !edit.m_sidKey.IsNull(0);
    int d = Confirm(route, edit.m_nDepartIndex, edit.m_strDepart);
    // Without an old departure there is no SID to take out first.
    if (edit.m_strOldDepart.empty())
        return chosen ? InsertSid(route, d, edit) : kEditDone;
    // The index is compared as well as the identifier, because the same airport may occur twice in
    // the route.
    const bool moved =
        TrimRightCopy(edit.m_strDepart) != TrimRightCopy(edit.m_strOldDepart) || d != edit.m_nOldDepartIndex;
    if (moved || !chosen) {
        const int old = Confirm(route, edit.m_nOldDepartIndex, edit.m_strOldDepart);
        if (old >= 0 && TypeAt(route, old + 1) == kElemSid) {
            Delete(route, old + 1);
            // A SID deleted in front of the new departure shifts it down: old airport 0, SID 1 and
            // d = 4 give d = 3.
            if (old < d)
                --d;
        }
        Revert(route, old, true);
        if (!chosen)
            return kEditDone;
        // The cascade of the deletion may have moved more than one element, so the index is
        // checked against the identifier once more.
        d = Confirm(route, d, edit.m_strDepart);
        return InsertSid(route, d, edit);
    }
    // The departure is unchanged, so its SID is exchanged in place and the airport keeps its role
    // in between.
    const int s = d + 1;
    if (TypeAt(route, s) == kElemSid)
        Delete(route, s);
    return InsertSid(route, d, edit);
}
}  // namespace

int ApplyDeparture(CCompRouteDBRec& route, const CDepartureEdit& edit)
{
    if (edit.m_strDepart.empty())
        return kEditDone;
    // Tried on a copy first, so that a refusal leaves the route (and its old SID) alone.
    if (!edit.m_sidKey.IsNull(0)) {
        // Only an insertion can be refused, so a mere removal needs no rehearsal. A leg limit met
        // on the copy does not stop here; the run on the route meets it again and returns it.
        std::unique_ptr<CCompRouteDBRec> trial = CopyRoute(route);
        if (RunDeparture(*trial, edit) == kEditRefused)
            return kEditRefused;
    }
    return RunDeparture(route, edit);
}

namespace {
// The working state of one arrival edit. Its steps hand indexes to each other through a, p and o,
// so each insertion and deletion has to bring them up to date before the next step.
struct ArrivalRun {
    CCompRouteDBRec& route;
    const CArrivalEdit& edit;
    // The arrival airport's index, -1 when it is not found.
    int a;
    // Where the procedure was last inserted, or where the next one is to go.
    int p;
    // The index of the old destination.
    int o;
    int result = kEditDone;

    // Keeps the first problem; a later success or a second problem does not replace it.
    void Note(int r)
    {
        if (r != kEditDone && result == kEditDone)
            result = r;
    }

    // Details of the procedure just inserted at p; star: a STAR, else an approach.
    int Details(bool star)
    {
        CRouteRefDBRec* proc = route.GetElementAt(p);
        if (!proc)
            return kEditRefused;
        proc->SetCompletionRequest(0);
        if (star) {
            if (auto* body = dynamic_cast<CRouteSidStarBody*>(proc->GetBody())) {
                body->SetRunway(edit.m_strRunway);
                body->SetTransition(edit.m_strStarTransition);
            }
        } else if (auto* body = dynamic_cast<CRouteApproachBody*>(proc->GetBody())) {
            body->SetRunway(edit.m_strRunway);
            body->SetTransition(edit.m_strApproachTransition);
        }
        int at = a;
        // Inserting a STAR can leave the airport one place further back, so that place is tried
        // before the whole route is searched.
        if (!ElementHasIdent(route, at, edit.m_strArrive))
            at = star && ElementHasIdent(route, at + 1, edit.m_strArrive)
                     ? at + 1
                     : FindElementByIdent(route, edit.m_strArrive);
        CRouteRefDBRec* airport = route.GetElementAt(at);
        if (!airport)
            return kEditDone;
        const bool wasDest = airport->GetElementType() == kElemDest;
        bool made = false;
        // An approach sets the destination role in any case, a STAR only where it is missing. The
        // flag made records this, so that a STAR over the limit does not take away a role the
        // airport already had.
        if (!star || !wasDest) {
            if (airport->GetElementType() == kElemOrigin) {
                // An airport that stops being origin cannot keep its SID, which must go before the
                // role changes.
                if (TypeAt(route, at + 1) == kElemSid)
                    Delete(route, at + 1);
                airport->SetOrigAirport(false);
            }
            airport->SetDestAirport(true);
            made = true;
        }
        if (route.GetTotalWaypointCount() > CCompRouteDBRec::kMaxPoints) {
            if (made)
                airport->SetDestAirport(false);
            // Both indexes are looked up by address, since deleting the SID or the procedure may
            // have shifted them.
            Delete(route, IndexOfElement(route, proc));
            a = IndexOfElement(route, airport);
            return kEditLegLimit;
        }
        a = IndexOfElement(route, airport);
        return kEditDone;
    }

    void Insert(const CVkrDatabaseKey& key, int at, bool star)
    {
        // A null key means no procedure was chosen, which is not a problem to note.
        if (key.IsNull(0))
            return;
        if (route.InsertElement(key, at) < 0) {
            Note(kEditRefused);
            return;
        }
        // The procedure goes in at or before the airport and pushes it back: with a = 5 and at =
        // 5, p is 5 and a becomes 6. Details relies on both values.
        p = at;
        ++a;
        Note(Details(star));
    }

    // The old destination loses its role (and, when asked, its procedures).
    void RevertOld(bool dropProcedures)
    {
        o = Confirm(route, o, edit.m_strOldArrive);
        Revert(route, o, false);
        if (!dropProcedures || o < 0)
            return;
        // The order is STAR, approach, airport, so the approach has to go before the STAR becomes
        // the neighbour. With o = 6 and a = 9, both deletions leave o = 4 and a = 7.
        for (int kind : {kElemApproach, kElemStar}) {
            if (o >= 1 && TypeAt(route, o - 1) == kind) {
                Delete(route, o - 1);
                if (a > o)
                    --a;
                --o;
            }
        }
    }

    void Run()
    {
        const bool star = !edit.m_starKey.IsNull(0);
        const bool approach = !edit.m_approachKey.IsNull(0);
        a = Confirm(route, a, edit.m_strArrive);
        p = a;
        if (edit.m_strOldArrive.empty()) {
            // No arrival procedure before: approach, then the STAR before it.
            Insert(edit.m_approachKey, a, false);
            // After the approach, p is its index, so the STAR lands in front of it. From a = 5 the
            // result is STAR 5, approach 6, airport 7; without an approach p is still the
            // airport's index.
            Insert(edit.m_starKey, p, true);
            return;
        }
        const bool moved = TrimRightCopy(edit.m_strArrive) != TrimRightCopy(edit.m_strOldArrive) || o != a;
        if (moved) {
            // The old destination is cleared before anything is inserted, which frees its points
            // for the new procedures and leaves a single destination.
            RevertOld(true);
            a = Confirm(route, a, edit.m_strArrive);
            p = a;
            Insert(edit.m_approachKey, a, false);
            Insert(edit.m_starKey, p, true);
            return;
        }
        // The same airport: replace the approach, then the STAR.
        p = a - 1;
        if (TypeAt(route, p) == kElemApproach) {
            Delete(route, p);
            --a;
            if (approach) {
                // Deleting the approach moved the airport to p, so inserting at p puts the new
                // approach directly in front of it.
                Insert(edit.m_approachKey, p, false);
            } else {
                --o;
                o = Confirm(route, o, edit.m_strOldArrive);
                // The role goes with the approach. If a STAR is inserted further down, Details
                // gives it back.
                Revert(route, o, false);
            }
        } else if (approach) {
            // The place of the airport itself is used, so an existing STAR stays in front of the
            // new approach.
            Insert(edit.m_approachKey, a, false);
        }
        // The approach step may have changed the neighbours, so the airport and the place before
        // it are determined afresh.
        a = Confirm(route, a, edit.m_strArrive);
        p = a - 1;
        if (TypeAt(route, p) == kElemStar) {
            Delete(route, p);
            --a;
            if (star) {
                Insert(edit.m_starKey, p, true);
            } else {
                o = Confirm(route, o - 1, edit.m_strOldArrive);
                Revert(route, o, false);
            }
        } else if (p - 1 >= 0 && TypeAt(route, p - 1) == kElemStar) {
            --p;
            Delete(route, p);
            --a;
            if (star) {
                Insert(edit.m_starKey, p, true);
            } else {
                o = Confirm(route, o - 1, edit.m_strOldArrive);
                // An approach still in front of the airport keeps it destination after the STAR
                // has gone.
                if (TypeAt(route, o - 1) != kElemApproach)
                    Revert(route, o, false);
            }
        } else if (star) {
            // There was no STAR, so the new one goes in front of the approach, or directly in
            // front of the airport when there is none.
            if (TypeAt(route, p) == kElemApproach) {
                if (p > 0)
                    Insert(edit.m_starKey, p, true);
            } else {
                Insert(edit.m_starKey, a, true);
            }
        }
    }
};
}  // namespace

int ApplyArrival(CCompRouteDBRec& route, const CArrivalEdit& edit)
{
    if (edit.m_strArrive.empty())
        return kEditDone;
    // The braces fill the members in the order of their declaration, so reordering a, p and o in
    // the struct would silently swap these indexes.
    ArrivalRun run{route, edit, edit.m_nArriveIndex, edit.m_nArriveIndex, edit.m_nOldArriveIndex};
    run.Run();
    return run.result;
}

// Turns a leg row into an element index by counting top rows before it. With levels 0, 0, 1, 1, 0,
// row 3 lies in element 1, row 4 starts element 2, and row 5, the end, gives 3, the place for
// appending.
int ElementIndexOfLegRow(const CRouteElList& list, int legRow)
{
    const int end = std::clamp(legRow, 0, list.GetSize());
    int elements = 0;
    for (int i = 0; i < end; ++i)
        if (list.GetAt(i)->GetLevel() == 0)
            ++elements;
    // A row inside an element belongs to it (its top row counted already).
    if (end < list.GetSize() && list.GetAt(end)->GetLevel() != 0 && elements > 0)
        --elements;
    return elements;
}

CVkrDatabaseKey GetAirwayKey(CDatabaseSet* nav, const CCompRouteDBRec& route, int index)
{
    const CRouteRefDBRec* element = route.GetElementAt(index);
    if (!nav || !element || element->GetStoredElementType() != kElemAirway || !element->GetBody())
        return NullRouteKey();
    const std::string airway = element->GetBody()->GetIdent();
    const CVkrDatabaseKey ref = route.GetProcedureReferenceKey(nav, index);
    CDbLatLon refType, refRecord;
    // The lookup takes the reference fix as two words, its type and its record number, which
    // identify one fix where a bare identifier could match several.
    refType.SetWord(nav->GetKeyType(ref));
    refRecord.SetWord(static_cast<std::uint16_t>(ref.m_nPart[1]));
    CVkrDatabaseKey key =
        nav->FindKey(airway, refType, refRecord, CCompRouteDBRec::kMaskAirways, element->GetNavType());
    if (!key.IsNull(0))
        return key;
    // The entry is where the element before ends: an airway's exit fix, else its identifier.
    const CRouteRefDBRec* before = route.GetElementAt(index - 1);
    std::string entry;
    if (before)
        entry = before->GetStoredElementType() == kElemAirway && before->GetBody()
                    ? before->GetBody()->GetExitFix()
                    : TrimRightCopy(before->GetID());
    // This slower search is used only after the lookup through the reference fix failed; it tries
    // the other areas and needs both identifiers.
    return FindAirwayByFixes(nav, element->GetNavType(), refType, refRecord, airway, entry,
                             element->GetBody()->GetExitFix());
}

// The index returned is valid for m_names, m_keys and m_order alike. The comparison is exact and
// the names are stored without trailing blanks, so the caller must trim its text.
int CAirwayFixes::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

CAirwayFixes ListAirwayFixes(CDatabaseSet* nav, const CVkrDatabaseKey& airwayKey)
{
    CAirwayFixes fixes;
    if (!nav || airwayKey.IsNull(0))
        return fixes;
    CKeyList keys;
    nav->ListAirwayElements(airwayKey, keys);
    for (int i = 0; i < keys.GetSize(); ++i) {
        MDN_ASSERT(kSrc, !keys[i]->IsNull(0));
        const CBaseDBRec* rec = nav->GetRecord(*keys[i]);
        if (!rec)
            continue;
        const std::string id = TrimRightCopy(rec->GetID());
        // Only neighbours with the same identifier are merged; a fix met again further along is
        // listed twice.
        if (!fixes.m_names.empty() && fixes.m_names.back() == id)
            continue;
        fixes.m_names.push_back(id);
        fixes.m_keys.push_back(*keys[i]);
        // Keeps the position in the full list. Fixes A, B, B, C give the names A, B, C with
        // positions 0, 1, 3, so leg counts still include the merged entry.
        fixes.m_order.push_back(i);
    }
    return fixes;
}

std::string GetAirwayEntryIdent(CDatabaseSet* nav, const CCompRouteDBRec& route, int index)
{
    CRouteRefDBRec* before = route.GetElementAt(index - 1);
    if (!before)
        return std::string();
    switch (before->GetStoredElementType()) {
        case kElemSid: {
            const CRouteRefDBRec* airport = route.GetElementAt(index - 2);
            if (!nav || !airport)
                return std::string();
            // A SID ends at its own last fix, so its exit key is asked for, starting from a key
            // built with the type of the airport in front of it.
            const CVkrDatabaseKey exit =
                before->GetExitKey(nav, nav->MakeKey(airport->GetNavType(), 0xFFFF, 0xFFFF));
            const CBaseDBRec* rec = exit.IsNull(0) ? nullptr : nav->GetRecord(exit);
            return rec ? TrimRightCopy(rec->GetID()) : std::string();
        }
        case kElemAirway:
            return before->GetBody() ? before->GetBody()->GetExitFix() : std::string();
        default:
            return TrimRightCopy(before->GetID());
    }
}

unsigned ApplyAirwayEdit(CDatabaseSet* nav, CCompRouteDBRec& route, int& index, const CAirwayFixes& fixes,
                         const std::string& entry, const std::string& exit, int legBudget)
{
    if (entry.empty() || exit.empty())
        return IDS_AWY_NEED_FIXES;
    if (entry == exit)
        return IDS_AWY_SAME_FIX;
    // All tests come before the first change to the route, so the messages up to the airway check
    // leave it as it was.
    const int entryPos = fixes.Find(entry);
    const int exitPos = fixes.Find(exit);
    if (entryPos < 0 || exitPos < 0)
        return IDS_AWY_NEED_FIXES;
    // Both ends count, and the airway may be flown in either direction: positions 5 and 2 give 4
    // legs.
    const int legs = std::abs(fixes.m_order[static_cast<std::size_t>(entryPos)] -
                              fixes.m_order[static_cast<std::size_t>(exitPos)]) +
                     1;
    if (legs > legBudget)
        return IDS_AWY_TOO_LONG;
    CRouteRefDBRec* airway = route.GetElementAt(index);
    if (!airway || airway->GetStoredElementType() != kElemAirway)
        return IDS_AWY_NEED_FIXES;
    int e = index;
    const CVkrDatabaseKey entryKey = fixes.m_keys[static_cast<std::size_t>(entryPos)];

    // Entry side.
    const CRouteRefDBRec* prev = route.GetElementAt(e - 1);
    std::string prevIdent;
    if (prev)
        prevIdent = prev->GetStoredElementType() == kElemAirway && prev->GetBody()
                        ? prev->GetBody()->GetExitFix()
                        : TrimRightCopy(prev->GetID());
    // When the element in front already ends at the chosen entry, nothing has to change on this
    // side.
    if (prevIdent != entry) {
        const CRouteRefDBRec* twoBack = route.GetElementAt(e - 2);
        // The new entry is inserted as a point of its own when the element in front is not on this
        // airway, or is itself an airway that would be lost by replacing it.
        if (!prev || fixes.Find(prevIdent) < 0 || prev->GetStoredElementType() == kElemAirway) {
            if (route.InsertElement(entryKey, e) >= 0)
                ++e;
        } else if (twoBack && twoBack->GetStoredElementType() == kElemAirway && twoBack->GetBody() &&
                   twoBack->GetBody()->GetExitFix() == entry) {
            CVkrDatabaseKey joint = NullRouteKey();
            if (nav) {
                const CVkrDatabaseKey member = nav->MakeKey(twoBack->GetNavType(), 0xFFFF, 0xFFFF);
                if (!member.IsNull(0))
                    joint = nav->GetAirwayExitKey(member, *twoBack->GetBody());
            }
            // Keys are compared because equal identifiers do not prove that both airways mean the
            // same fix.
            if (joint == entryKey) {
                // The airways meet at the fix: the waypoint between them goes
                // (behind a GAP, so that the airway before stays).
                if (route.InsertGap(e) >= 0) {
                    // With the waypoint at 3 and the airway at 4, the GAP goes in at 4 and pushes
                    // the airway to 5. Deleting index 3 twice removes the waypoint and then the
                    // GAP, which leaves the airway at 3.
                    route.DeleteElement(e - 1);
                    route.DeleteElement(e - 1);
                    --e;
                }
            } else {
                route.ReplaceElement(e - 1, entryKey);
            }
        } else {
            // The point in front lies on this airway, so the entry merely moves along it and the
            // point is exchanged instead of adding another.
            route.ReplaceElement(e - 1, entryKey);
        }
    }

    // Exit side.
    airway = route.GetElementAt(e);
    const std::string oldExit = airway->GetBody() ? airway->GetBody()->GetExitFix() : std::string();
    const CRouteRefDBRec* next = route.GetElementAt(e + 1);
    if (next && oldExit != exit) {
        // An airway behind this one was entered at the old exit. Inserting that fix as a separate
        // point keeps its entry when this exit moves.
        if (next->GetStoredElementType() == kElemAirway) {
            const int at = fixes.Find(oldExit);
            if (at > 0)
                route.InsertElement(fixes.m_keys[static_cast<std::size_t>(at)], e + 1);
            else
                route.DeleteElement(e + 1);
        } else if (TrimRightCopy(next->GetID()) == exit && nav) {
            CStringArray texts;
            CKeyList keys;
            nav->ListMatchingKeysInDatabase(exit, nav->MakeKey(next->GetNavType(), 0xFFFF, 0xFFFF), texts,
                                            keys);
            MDN_ASSERT(kSrc, keys.GetSize() == 1);
            // The same identifier may belong to another point, so the following element is removed
            // only when its key equals the exit's key.
            if (keys.GetSize() >= 1 && *keys[0] == fixes.m_keys[static_cast<std::size_t>(exitPos)]) {
                // The next point repeats the new exit.
                if (route.InsertGap(e + 2) >= 0) {
                    // With the airway at 3, the repeated point is 4 and the GAP goes in at 5.
                    // Deleting index 4 twice removes the point and then the GAP, so whatever
                    // followed moves up to 4.
                    route.DeleteElement(e + 1);
                    route.DeleteElement(e + 1);
                }
            }
        }
    }
    // Written last, because the exit side above compares against the old exit fix.
    if (auto* body = dynamic_cast<CRouteAirwayBody*>(airway->GetBody()))
        body->SetExitFix(exit);
    airway->SetCompletionRequest(0);
    // The airway may have moved, so the caller must go on with this index.
    index = e;
    return 0;
}

std::vector<int> SortOrderByColumn(const std::vector<std::string>& column, int rows)
{
    std::vector<int> order(static_cast<std::size_t>(std::max(rows, 0)));
    for (int i = 0; i < rows; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // Selection sort: the smallest remaining text (the first met among
    // equals) is swapped to the front, as the lists always sorted.
    const std::size_t n = std::min(order.size(), column.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (column[static_cast<std::size_t>(order[j])] < column[static_cast<std::size_t>(order[m])])
                m = j;
        // The swap can reverse equal rows, so a stable sort would give another order: texts B, B,
        // A yield 2, 1, 0 here and not 2, 0, 1.
        std::swap(order[i], order[m]);
    }
    return order;
}
