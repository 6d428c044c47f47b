#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"
#include "platform/core/StringArray.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CDbLatLon;

// The first airway named airwayId, searched area by area (1 to 10: the area
// nibble of navType replaced), that the navigation set finds for the
// reference pair (the entry fix's type code and record number packed in
// the two words) and whose fixes include both identifiers; a null key when
// none does. Shared by the route editor and the route text import.
CVkrDatabaseKey FindAirwayByFixes(CDatabaseSet* nav, std::uint16_t navType, const CDbLatLon& refType,
                                  const CDbLatLon& refRecord, const std::string& airwayId,
                                  const std::string& entryId, const std::string& exitId);

// Turns the tokens of one route line of a text import into the elements of
// a route: each token becomes one element (a point, an airway with the next
// token as its exit fix, a procedure) found in the user set's own points
// and the navigation database, nearest to the end of the element before it,
// or a GAP element when nothing fits. The first two tokens are skipped.
//
// Sound forms: an airway token without a token after it becomes a GAP; an
// element the route refuses becomes a GAP, and when the route refuses that
// too (point or element limit) building stops and the remaining tokens are
// counted as dropped; every element is appended, so the element index
// always matches the element count.
class CRouteBuilder {
public:
    // tokens: owned by the caller; the builder removes tokens from it.
    explicit CRouteBuilder(CStringArray* tokens);
    ~CRouteBuilder();
    CRouteBuilder(const CRouteBuilder&) = delete;
    CRouteBuilder& operator=(const CRouteBuilder&) = delete;

    // The user set whose own points are offered besides the navigation
    // database's (company or pilot set; not owned). Without one the route's
    // own set is asked.
    void SetSet(CDatabaseSet* set) { m_pSet = set; }
    CDatabaseSet* GetSet() const { return m_pSet; }

    // Fill an empty route from the tokens. False, the route untouched, when
    // fewer than two tokens are there (the line has no route part). Pilot:
    // "DCT" tokens make no element and pilot points are offered.
    bool BuildCompanyRoute(CCompRouteDBRec* route);
    bool BuildPilotRoute(CCompRouteDBRec* route);

    // The fix where the route's n-th element (from 1) ends: points their own
    // position, a SID the last positioned leg of its expansion (else the
    // element before it), an airway its exit fix; false for other kinds,
    // an empty route or n out of range.
    bool GetElementEndFix(int n, std::string& ident, CLat& lat, CLon& lon);
    // The navigation airway of the airway element at index (GetAirwayKey of
    // the route editor's rules: through the entry fix, else by both fix
    // identifiers with FindAirwayByFixes); a null key when neither finds
    // one. A null entry fix leaves key unchanged.
    void ResolveAirwayKey(int index, CVkrDatabaseKey& key);

    // Empties the token list and forgets the route.
    void Reset();
    // Tokens left unused because the route was full.
    int GetDroppedTokens() const { return m_nDropped; }

private:
    bool Build(CCompRouteDBRec* route, bool pilot);
    // Appends a GAP; false when the route refuses it.
    bool AppendGap();
    CDatabaseSet* LookupSet() const;

    CStringArray* m_pTokens;
    CCompRouteDBRec* m_pRoute = nullptr;
    CRouteElList m_legList;
    CDatabaseSet* m_pSet = nullptr;
    int m_nDropped = 0;
};
