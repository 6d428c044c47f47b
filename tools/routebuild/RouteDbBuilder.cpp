/*
 * Turns lines of route text into route records and adds them to the route database of a
 * CRouteFileSet. BuildRoutes splits the text into lines, BuildRoute turns one line's tokens into
 * elements, and FindPoint and AddProcedure resolve identifiers to keys through the set. The set
 * must therefore have its navigation data before a route is built. BuildManyRoutes skips the text
 * and fills the database with random points in bulk.
 */
#include "RouteDbBuilder.h"

#include <map>
#include <random>
#include <sstream>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteProcedureLookup.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "RouteFileSet.h"

namespace {
// Keeps empty parts, since callers read them by position: "A//B" gives "A", "" and "B". An empty
// text gives no parts.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    // getline reports no empty part after a final separator, so it is added here: "A/" gives "A"
    // and "".
    if (!text.empty() && text.back() == sep)
        parts.emplace_back();
    return parts;
}

// An unknown word gives -1, the value FindPoint also uses when no kind was written.
int KindOfWord(const std::string& word)
{
    static const std::map<std::string, int> kinds = {{"NAV", 1}, {"AIR", 2}, {"NDB", 3},
                                                     {"ENR", 4}, {"TER", 5}, {"ILS", 12}};
    const auto it = kinds.find(word);
    return it == kinds.end() ? -1 : it->second;
}

// The values are compared with the area bits of a key type, so they must stay within kNavAreaMask.
// An unknown word gives -1, which FindPoint takes as no area.
int AreaOfWord(const std::string& word)
{
    static const std::map<std::string, int> areas = {
        {"USA", 0xA0}, {"CAN", 0x20}, {"EUR", 0x30}, {"PAC", 0x40}, {"LAM", 0x50},
        {"SAM", 0x60}, {"AFR", 0x70}, {"MES", 0x80}, {"SPA", 0x90}, {"EEU", 0x10}};
    const auto it = areas.find(word);
    return it == areas.end() ? -1 : it->second;
}

// IDENT[/KIND][@AREA]: the first matching point.
CVkrDatabaseKey FindPoint(CRouteFileSet& set, const std::string& token)
{
    std::string ident = token;
    int kind = -1, area = -1;
    // The area is cut off first, so it must be written after the kind. ABC/NDB@EUR leaves ABC/NDB
    // here, and the next step splits that into ABC and kind 3.
    if (const std::size_t at = ident.find('@'); at != std::string::npos) {
        area = AreaOfWord(ident.substr(at + 1));
        ident.erase(at);
    }
    if (const std::size_t slash = ident.find('/'); slash != std::string::npos) {
        kind = KindOfWord(ident.substr(slash + 1));
        ident.erase(slash);
    }
    CStringArray names;
    CKeyList keys;
    // CRouteFileSet asks its own members before the navigation set.
    set.ListMatchingKeys(ident, 0x81F | 0x6000000 | 0x1C00000, names, keys);
    for (int i = 0; i < keys.GetSize(); ++i) {
        const std::uint16_t type = set.GetKeyType(*keys[i]);
        // Types 215 and 241 pass whatever kind was asked for, but the area test below still
        // applies to them.
        if (kind >= 0 && (type & kNavKindMask) != kind && type != 215 && type != 241)
            continue;
        if (area >= 0 && (type & kNavAreaMask) != area)
            continue;
        return *keys[i];
    }
    return NullRouteKey();
}

// The downcast relies on the CRouteFileSet constructor, which makes member 0 a CPilotRouteDB
// exactly when IsPilot() is true.
std::unique_ptr<CCompRouteDBRec> NewRoute(CRouteFileSet& set)
{
    CCompRouteDB& db = set.Routes();
    if (set.IsPilot())
        return static_cast<CPilotRouteDB&>(db).CreatePilotRecord();
    return db.CreateRecord();
}

// Appends a SID, STAR or approach of the given airport. parts holds the token word, the name and
// up to two more fields, and missing ones count as empty. On failure error is set and the route is
// unchanged.
bool AddProcedure(CRouteFileSet& set, CCompRouteDBRec& route, int kind, const CVkrDatabaseKey& airport,
                  const std::vector<std::string>& parts, std::string& error)
{
    // The procedure type joins the airport's area bits with the procedure kind, so the procedure
    // is looked for in the airport's own region.
    const std::uint16_t type = static_cast<std::uint16_t>((set.GetKeyType(airport) & kNavAreaMask) | kind);
    std::string name = parts.size() > 1 ? parts[1] : "";
    // Tokens are split at white space, so a blank inside a name can only be written as '_'.
    for (char& c : name)
        if (c == '_')
            c = ' ';
    const CVkrDatabaseKey proc = BuildProcedureKey(&set, type, airport, name);
    if (proc.IsNull(0)) {
        error = "no procedure " + name;
        return false;
    }
    // Created only after the key is known to be good, and no return lies between here and
    // AppendElement, so no element is left behind.
    auto* element = new CRouteRefDBRec(&set, proc);
    const std::string runway = parts.size() > 2 ? parts[2] : "";
    const std::string transition = parts.size() > 3 ? parts[3] : "";
    // The body class, not the kind argument, decides how the remaining fields are read.
    if (auto* sidStar = dynamic_cast<CRouteSidStarBody*>(element->GetBody())) {
        sidStar->SetRunway(runway);
        sidStar->SetTransition(transition);
    } else if (auto* approach = dynamic_cast<CRouteApproachBody*>(element->GetBody())) {
        approach->SetTransition(runway);  // APPR:IDENT/TRANS
    }
    element->SetCompletionRequest(0);
    route.AppendElement(element);
    return true;
}
}  // namespace

// Works in two passes because a STAR or approach stands before its airport: in "KJFK STAR:ARRV1
// KLAX" the STAR needs KLAX, which comes later. The first pass finds the airports, the second
// appends elements in token order. Returns null with error set at the first token that fails.
std::unique_ptr<CCompRouteDBRec> BuildRoute(const std::string& name, const std::string& tokens,
                                            CRouteFileSet& set, std::string& error)
{
    std::vector<std::string> words;
    {
        std::istringstream in(tokens);
        std::string w;
        while (in >> w)
            words.push_back(w);
    }
    auto route = NewRoute(set);
    route->SetName(name);
    // The airports the procedures hang on: the first and the last point.
    CVkrDatabaseKey origin = NullRouteKey(), destination = NullRouteKey();
    for (const std::string& w : words) {
        if (w.find(':') != std::string::npos || w.find('.') != std::string::npos || w == "GAP")
            continue;
        // w[0] exists because >> never yields an empty word.
        const std::string id = w[0] == '*' ? w.substr(1) : w;
        const CVkrDatabaseKey key = FindPoint(set, id);
        // A point that is not found gives type 0 here and is reported in the second pass. The
        // destination is overwritten by each further airport, so the last one stays, and a single
        // airport serves as both.
        if ((set.GetKeyType(key) & kNavKindMask) == kKindAirport) {
            if (origin.IsNull(0))
                origin = key;
            destination = key;
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        // The star is removed before the token is examined and has an effect on points only.
        const bool overfly = !w.empty() && w[0] == '*';
        if (overfly)
            w.erase(0, 1);
        if (w == "GAP") {
            // A gap is an element with a null key.
            route->AppendElement(new CRouteRefDBRec(&set, NullRouteKey()));
            continue;
        }
        if (const std::size_t colon = w.find(':'); colon != std::string::npos) {
            // The word goes back in front to give the layout AddProcedure reads: STAR:ARRV1//KEKEE
            // becomes "STAR", "ARRV1", "", "KEKEE", with an empty runway. The colon is tested
            // before the dot, so a procedure name may contain a dot.
            std::vector<std::string> parts = Split(w.substr(colon + 1), '/');
            parts.insert(parts.begin(), w.substr(0, colon));
            const std::string what = parts[0];
            bool ok;
            if (what == "SID")
                ok = AddProcedure(set, *route, kKindSid, origin, parts, error);
            else if (what == "STAR")
                ok = AddProcedure(set, *route, kKindStar, destination, parts, error);
            else if (what == "APPR")
                ok = AddProcedure(set, *route, kKindApproach, destination, parts, error);
            else {
                error = "unknown token " + w;
                ok = false;
            }
            if (!ok)
                return nullptr;
            continue;
        }
        if (const std::size_t dot = w.find('.'); dot != std::string::npos) {
            const std::string airway = w.substr(0, dot);
            CStringArray names;
            CKeyList keys;
            set.ListMatchingKeys(airway, 0x100, names, keys);
            if (keys.IsEmpty()) {
                error = "no airway " + airway;
                return nullptr;
            }
            // The first matching airway is taken. The cast below is unchecked and needs the mask
            // above to let through only keys whose body is a CRouteAirwayBody.
            auto* element = new CRouteRefDBRec(&set, *keys[0]);
            // J80.ABC passes ABC on as text; whether the fix lies on the airway is not examined
            // here.
            static_cast<CRouteAirwayBody*>(element->GetBody())->SetExitFix(w.substr(dot + 1));
            element->SetCompletionRequest(0);
            route->AppendElement(element);
            continue;
        }
        const CVkrDatabaseKey key = FindPoint(set, w);
        if (key.IsNull(0)) {
            error = "no point " + w;
            return nullptr;
        }
        auto* element = new CRouteRefDBRec(&set, key);
        element->SetOverfly(overfly ? 1 : 0);
        // The marks go by position among all words, procedures and gaps included. A lone airport
        // is marked as origin only, and an airport elsewhere in the line gets neither mark.
        if (element->GetElementType() == kElemOrigin) {
            if (i == 0)
                element->SetOrigAirport(true);
            else if (i + 1 == words.size())
                element->SetDestAirport(true);
        }
        route->AppendElement(element);
    }
    return route;
}

// Stops at the first bad line, and routes added from earlier lines stay in the database. Blank and
// comment lines count towards the reported line number.
bool BuildRoutes(const std::string& text, CRouteFileSet& set, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line.erase(0, start);
        const std::size_t colon = line.find(':');
        // rfind with position 0 matches only at the start of the line. The prefix also puts any
        // colon at index 6 or later, so colon - 6 below cannot wrap.
        if (line.rfind("route ", 0) != 0 || colon == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected route NAME: TOKENS";
            return false;
        }
        // The first colon ends the name and later ones belong to tokens. In "route A1: KJFK" the
        // colon is at 8, so two characters from index 6 give A1.
        std::string name = line.substr(6, colon - 6);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::string why;
        auto route = BuildRoute(name, line.substr(colon + 1), set, why);
        if (!route) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        const int added = set.Routes().AddRecord(*route);
        if (added < 0) {
            error = "line " + std::to_string(number) + ": the route database refuses the route (" +
                    std::to_string(added) + ")";
            return false;
        }
    }
    return true;
}

// routeCount must be positive, as it divides elementCount below. Routes added before a refused one
// stay in the database.
bool BuildManyRoutes(CRouteFileSet& set, int routeCount, int elementCount, unsigned seed, std::string& error)
{
    CDatabaseSet* nav = set.Nav();
    if (!nav || routeCount <= 0) {
        error = "no navigation set";
        return false;
    }
    // The point keys of every navaid and enroute waypoint member.
    std::vector<CVkrDatabaseKey> points;
    for (int m = 0; m < nav->GetDatabaseCount(); ++m) {
        const std::uint16_t type = nav->GetDatabaseType(m);
        const int kind = type & kNavKindMask;
        // Only the kind bits are compared, so members of every area take part.
        if (kind != kKindVhf && kind != kKindNdb && kind != kKindEnroute)
            continue;
        const CBaseDatabase* db = nav->GetDatabase(m);
        for (int r = 0; r < db->GetRecordCount(); ++r)
            points.push_back(nav->MakeKey(type, r, 0xFFFF));
    }
    if (points.empty()) {
        error = "no navigation points";
        return false;
    }
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence size - 1, which would wrap if the empty list had not been
    // turned away above.
    std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
    for (int r = 0; r < routeCount; ++r) {
        // The remainder goes to the first routes, one each: 10 elements in 3 routes give 4, 3 and
        // 3.
        const int count = elementCount / routeCount + (r < elementCount % routeCount ? 1 : 0);
        auto route = NewRoute(set);
        route->SetName("R" + std::to_string(r));
        // Points are drawn independently, so one may occur again within a route, even twice in a
        // row.
        for (int e = 0; e < count; ++e)
            route->AppendElement(new CRouteRefDBRec(&set, points[pick(random)]));
        if (set.Routes().AddRecord(*route) < 0) {
            error = "route " + std::to_string(r) + " refused";
            return false;
        }
    }
    return true;
}
