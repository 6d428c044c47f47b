/*
 * Consumes a token list from the front and appends the matching elements to a route, so the
 * element order follows the token order. Build asks GetElementEndFix where the last element ends,
 * lists candidates for the next token by distance from there and inserts the first one. An airway
 * also takes the following token as its exit fix and is then settled through ResolveAirwayKey. The
 * methods share the current route, the caller's token list and m_legList, a scratch list refilled
 * for each SID expansion.
 */
#include "DATABASE/ROUTES/RouteBuilder.h"

#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEBUILD";
constexpr std::uint16_t kCompanyWaypointType = 215;
constexpr std::uint32_t kCompanyPointMask = 0x6000000;
constexpr std::uint32_t kPilotPointMask = 0xC00000;

}  // namespace

CVkrDatabaseKey FindAirwayByFixes(CDatabaseSet* nav, std::uint16_t navType, const CDbLatLon& refType,
                                  const CDbLatLon& refRecord, const std::string& airwayId,
                                  const std::string& entryId, const std::string& exitId)
{
    if (!nav)
        return NullRouteKey();
    // Only bits 4 to 7 of the type change: 0x0432 with area 10 becomes 0x04A2. The area must stay
    // below 16 or it would spill into the next nibble.
    for (int area = 1; area <= 10; ++area) {
        const auto type = static_cast<std::uint16_t>((navType & 0xFF0F) | (area << 4));
        const CVkrDatabaseKey key = nav->FindKey(airwayId, refType, refRecord, 0, type);
        // A name match alone is not enough, since the same airway name can occur in several areas;
        // both fixes must lie on the airway before the search stops.
        if (!key.IsNull(0) && CRouteAirwayBody::ContainsFixes(nav, key, entryId, exitId))
            return key;
    }
    return NullRouteKey();
}

CRouteBuilder::CRouteBuilder(CStringArray* tokens) : m_pTokens(tokens) {}

CRouteBuilder::~CRouteBuilder()
{
    // This empties the caller's token array once more, so that array must outlive the builder.
    Reset();
}

void CRouteBuilder::Reset()
{
    // The array is emptied but not freed. The lookup set and the dropped count keep their values.
    if (m_pTokens)
        m_pTokens->clear();
    m_pRoute = nullptr;
    m_legList.DeleteAllRows();
}

CDatabaseSet* CRouteBuilder::LookupSet() const
{
    if (m_pSet)
        return m_pSet;
    return m_pRoute ? m_pRoute->GetRouteSet() : nullptr;
}

bool CRouteBuilder::BuildCompanyRoute(CCompRouteDBRec* route)
{
    return Build(route, false);
}

bool CRouteBuilder::BuildPilotRoute(CCompRouteDBRec* route)
{
    return Build(route, true);
}

bool CRouteBuilder::AppendGap()
{
    // Inserting at the element count means appending; a negative result is the route's refusal.
    // m_pRoute must be set before the call.
    return m_pRoute->InsertGap(m_pRoute->GetElementCount()) >= 0;
}

bool CRouteBuilder::Build(CCompRouteDBRec* route, bool pilot)
{
    m_nDropped = 0;
    // Exactly two tokens pass this test and give an unchanged route with a true result, because
    // the loop below then finds nothing to do.
    if (!route || !m_pTokens || m_pTokens->size() < 2) {
        MDN_LOG(kSrc, "Route line without route part", 2);
        return false;
    }
    m_pRoute = route;
    CStringArray& tokens = *m_pTokens;
    tokens.erase(tokens.begin(), tokens.begin() + 2);
    CDatabaseSet* set = LookupSet();
    CBaseDatabase* companyWaypoints = nullptr;
    // Company points are offered only when the set really has a database of that type; a pilot
    // route skips the search altogether.
    const bool offerCompanyPoints =
        !pilot && set && set->FindDatabase(kCompanyWaypointType, companyWaypoints);

    while (!tokens.empty()) {
        const std::string token = tokens.front();
        tokens.erase(tokens.begin());
        // In a company route the same token is looked up like any other identifier.
        if (pilot && token == "DCT")
            continue;
        // Elements are always appended: the index is the element count.
        const int i = route->GetElementCount();
        // The mask limits the search to the kinds the route accepts at this place. User points are
        // added only where VORs are allowed, as both can serve as plain fixes.
        std::uint32_t mask = route->GetAllowedTypes(i);
        if (mask & CCompRouteDBRec::kMaskVor)
            mask |= pilot ? kPilotPointMask : offerCompanyPoints ? kCompanyPointMask : 0;

        CStringArray texts;
        CKeyList keys;
        std::string fixId;
        CLat lat;
        CLon lon;
        if (set) {
            // GetElementEndFix counts from 1, so i names the last element already there: with
            // three elements i is 3 and the element at index 2 is meant. For the first token it
            // fails and the candidates come without distance order.
            if (GetElementEndFix(i, fixId, lat, lon))
                set->ListMatchingKeysByDistance(token, mask, lat, lon, texts, keys);
            else
                set->ListMatchingKeys(token, mask, texts, keys);
        }

        bool placed = false;
        if (keys.GetSize() > 0 && route->InsertElement(*keys.GetAt(0), i) >= 0) {
            placed = true;
            CRouteRefDBRec* element = route->GetElementAt(i);
            if (element && element->GetStoredElementType() == kElemAirway) {
                if (tokens.empty()) {
                    // No exit fix: the airway cannot be flown.
                    route->DeleteElement(i);
                    placed = false;
                } else {
                    // The exit fix has to be stored before the airway is resolved, because the
                    // search by fix identifiers reads it from the body.
                    if (auto* body = dynamic_cast<CRouteAirwayBody*>(element->GetBody()))
                        body->SetExitFix(tokens.front());
                    tokens.erase(tokens.begin());
                    // The key starts as the match found by name, which stays in force when
                    // ResolveAirwayKey has no reference fix to work with.
                    CVkrDatabaseKey key = *keys.GetAt(0);
                    ResolveAirwayKey(i, key);
                    // Both the airway token and its exit token are used up by now, so the pair
                    // leaves a single GAP.
                    if (key.IsNull(0)) {
                        route->DeleteElement(i);
                        placed = false;
                    } else {
                        const CDatabaseSet* nav = NavSetOf(set);
                        // The resolved airway may lie in another area than the first match, and
                        // the element's type must follow it or later lookups would search the
                        // wrong area.
                        const std::uint16_t type = nav ? nav->GetKeyType(key) : element->GetNavType();
                        if (type != element->GetNavType())
                            element->SetNavType(type);
                        element->SetCompletionRequest(0);
                    }
                }
            }
        }
        if (!placed && !AppendGap()) {
            // The route takes nothing more.
            m_nDropped = 1 + static_cast<int>(tokens.size());
            tokens.clear();
            MDN_LOG(kSrc, "Route full: tokens dropped", 2);
            break;
        }
    }
    return true;
}

bool CRouteBuilder::GetElementEndFix(int n, std::string& ident, CLat& lat, CLon& lon)
{
    if (!m_pRoute || n < 1)
        return false;
    const int count = m_pRoute->GetElementCount();
    MDN_ASSERT(kSrc, n <= count);
    if (n > count)
        return false;
    const CRouteRefDBRec* element = m_pRoute->GetElementAt(n - 1);
    if (!element)
        return false;
    CDatabaseSet* set = LookupSet();
    switch (element->GetElementType()) {
        case kElemOrigin:
        case kElemWaypoint:
        case kElemDest:
            ident = element->GetID();
            lat = element->GetLat();
            lon = element->GetLon();
            return true;
        case kElemSid: {
            // The SID's rows: its top row (the n-th of level 0) and the rows
            // below it up to the next top row.
            m_legList.DeleteAllRows();
            if (set)
                m_pRoute->BuildElList(set, m_legList, 0);
            // With n = 2 and row levels 0, 0, 1, 1, 0, top becomes 1 and end becomes 4, so rows 2
            // and 3 are searched.
            int top = -1, end = m_legList.GetSize();
            for (int r = 0, seen = 0; r < m_legList.GetSize(); ++r) {
                if (m_legList.GetAt(r)->GetLevel() != 0)
                    continue;
                if (seen == n - 1)
                    top = r;
                else if (seen == n) {
                    end = r;
                    break;
                }
                ++seen;
            }
            const int last = end - 1;
            if (top >= 0 && last > top) {
                const int level = m_legList.GetAt(last)->GetLevel();
                // The search runs backwards and stays on the level of the last row, so it stops at
                // the first row of another level.
                for (int r = last; r > top; --r) {
                    const CRouteElListRec* row = m_legList.GetAt(r);
                    if (row->GetLevel() != level)
                        break;
                    if (row->HasPosition()) {
                        ident = row->GetIdent();
                        lat = row->GetLat();
                        lon = row->GetLon();
                        return true;
                    }
                }
            }
            MDN_ASSERT(kSrc, n >= 2);
            // Without a positioned row the element before the SID answers, normally its airport.
            // The recursion ends because n falls each time.
            return n >= 2 && GetElementEndFix(n - 1, ident, lat, lon);
        }
        case kElemAirway: {
            if (!set)
                return false;
            CDatabaseSet* nav = NavSetOf(set);
            CRouteRefDBRec* airway = m_pRoute->GetElementAt(n - 1);
            const CVkrDatabaseKey ref = m_pRoute->GetProcedureReferenceKey(nav, n - 1);
            const CVkrDatabaseKey exit = nav ? airway->GetExitKey(nav, ref) : NullRouteKey();
            const CBaseDBRec* rec = nav && !exit.IsNull(0) ? nav->GetRecord(exit) : nullptr;
            if (!rec)
                return false;
            ident = rec->GetID();
            lat = rec->GetLat();
            lon = rec->GetLon();
            return true;
        }
        default:
            return false;
    }
}

void CRouteBuilder::ResolveAirwayKey(int index, CVkrDatabaseKey& key)
{
    if (!m_pRoute)
        return;
    const CRouteRefDBRec* element = m_pRoute->GetElementAt(index);
    if (!element || element->GetStoredElementType() != kElemAirway)
        return;
    CDatabaseSet* nav = NavSetOf(LookupSet());
    if (!nav || m_pRoute->GetProcedureReferenceKey(nav, index).IsNull(0))
        return;
    // The key is overwritten even by a null result, which Build takes as the sign to remove the
    // airway.
    key = GetAirwayKey(nav, *m_pRoute, index);
}
