/*
 * Turns a line-based text into pilot procedures and runways and adds them to the databases of a
 * set. BuildPilotProcedures splits a line into words and hands them to ParseLine, which opens a
 * procedure, selects a segment, adds a leg or stores a runway. They share one State: the procedure
 * being built and a pointer to the leg list that takes the next leg. A procedure reaches its
 * database only in Flush, which runs before the next procedure or runway and once after the last
 * line. Errors travel as std::invalid_argument and become the error text at the top.
 */
#include "PilotProcBuilder.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "foundation/Pi.h"

namespace {
constexpr double kRad = kPi / 180.0;
// The position in the table is the stored leg type, so the order must stay: IF is 14, TF 16, RF
// 24. The empty entries keep the places of 17 and 23, which have no mnemonic here.
constexpr const char* kLegNames[25] = {"AF", "CA", "CD", "CF", "CI", "CR", "DF", "FA", "FC",
                                       "FD", "FM", "HA", "HF", "HM", "IF", "PI", "TF", "",
                                       "VA", "VD", "VI", "VM", "VR", "",   "RF"};

// getline yields no part for an empty text or after a trailing separator, so "250:" gives one part
// while ":at" gives an empty part and "at". The part counts tested by the callers depend on this.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// Succeeds only if strtod consumes the whole text. The value is written even on failure: "12x"
// returns false and leaves 12.
bool Number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

template <class T>
T& Require(T* p, const char* what)
{
    if (!p)
        throw std::invalid_argument(what);
    return *p;
}

// The procedure being described and the leg list lines go to.
struct State {
    CDatabaseSet& set;
    const PilotPointResolver& resolve;
    // At most one of sidStar and approach is set, because ParseLine flushes before it creates
    // either.
    std::unique_ptr<CPilotSidStarData> sidStar;
    std::unique_ptr<CPilotApproachData> approach;
    std::uint16_t sidStarType = 0;
    // Points into the current procedure and owns nothing. It is null until a segment line selects
    // a list, and again after Flush.
    CPilotLegList* legs = nullptr;
};

// An empty resolver function is treated as an unknown point; calling it would throw
// std::bad_function_call, which BuildPilotProcedures does not catch.
CVkrDatabaseKey Resolve(const State& s, const std::string& name)
{
    CVkrDatabaseKey key;
    if (!s.resolve || !s.resolve(name, key))
        throw std::invalid_argument("unknown point " + name);
    return key;
}

// A pointer left null and a database of another class end in the same exception, since
// dynamic_cast gives null for both.
template <class DB>
DB& Member(CDatabaseSet& set, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    set.FindDatabase(type, db);
    return Require(dynamic_cast<DB*>(db), "the set has no database for it");
}

// Stores the procedure described so far.
void Flush(State& s)
{
    int result = 0;
    // SIDs and STARs go through the same database class; sidStarType, 234 or 235, picks which
    // database receives the procedure.
    if (s.sidStar)
        result = Member<CPilotSidDB>(s.set, s.sidStarType).AddProcedure(*s.sidStar);
    else if (s.approach)
        result = Member<CPilotApproachDB>(s.set, 238).AddProcedure(*s.approach);
    // The legs pointer must go together with the procedure it points into, or a later leg line
    // would write to freed memory.
    s.sidStar.reset();
    s.approach.reset();
    s.legs = nullptr;
    if (result < 0)
        throw std::invalid_argument("procedure refused: " + std::to_string(result));
}

void ParseLeg(State& s, const std::vector<std::string>& words)
{
    // Between a procedure line and its first segment line there is no list to add to, so a leg
    // there is an error.
    if (!s.legs || words.size() < 2)
        throw std::invalid_argument("a leg outside a segment");
    std::unique_ptr<CPilotSSALegObject> leg;
    if (s.approach)
        leg = std::make_unique<CPilotApproachLegObject>();
    else
        leg = std::make_unique<CPilotSSALegObject>();
    // Null for a SID or STAR leg. The fields guarded by appr below then fall through to the
    // "unknown leg field" error.
    auto* appr = dynamic_cast<CPilotApproachLegObject*>(leg.get());
    int type = -1;
    for (int t = 0; t < 25; ++t)
        if (words[1] == kLegNames[t] && *kLegNames[t])
            type = t;
    if (type < 0)
        throw std::invalid_argument("unknown leg type " + words[1]);
    leg->legType = static_cast<std::uint8_t>(type);
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        const std::string key = words[i].substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : words[i].substr(eq + 1);
        double v = 0;
        // A word without "=" names the fix, so a point called "true" or "overfly" cannot be given
        // this way.
        if (eq == std::string::npos && key != "true" && key != "overfly") {
            leg->fixKey = Resolve(s, key);
        } else if (key == "true") {
            leg->trueCourse = 0x40;
        } else if (key == "overfly") {
            leg->overfly = 1;
        } else if (key == "navaid") {
            leg->navaidKey = Resolve(s, value);
        } else if (key == "center") {
            leg->arcCenterKey = Resolve(s, value);
        } else if ((key == "crs" || key == "rad" || key == "vpa") && Number(value, v)) {
            (key == "crs" ? leg->course : key == "rad" ? leg->radial : leg->verticalAngle) = v * kRad;
            if (key == "vpa")
                leg->hasVerticalAngle = 1;
        } else if ((key == "dist" || key == "rnp") && Number(value, v)) {
            (key == "dist" ? leg->distance : leg->rnp) = v;
        } else if (key == "alt" || key == "fl") {
            // KIND:A1[:A2], where "alt" marks the values as feet and "fl" leaves the unit bits 0.
            // alt=6:5000:7000 stores kind 6, 5000 with 0x80 and 7000 with 0x40; fl=3:350 stores
            // 350 with 0.
            const auto parts = Split(value, ':');
            double kind = 0, a1 = 0, a2 = 0;
            if (parts.size() < 2 || !Number(parts[0], kind) || !Number(parts[1], a1) ||
                (parts.size() > 2 && !Number(parts[2], a2)))
                throw std::invalid_argument("bad altitude " + value);
            leg->altConstraint = static_cast<std::uint8_t>(kind);
            leg->altitude1 = static_cast<int>(a1);
            leg->altitude1InFeet = key == "alt" ? 0x80 : 0;
            if (parts.size() > 2) {
                leg->altitude2 = static_cast<int>(a2);
                leg->altitude2InFeet = key == "alt" ? 0x40 : 0;
            }
        } else if (key == "speed") {
            const auto parts = Split(value, ':');
            double kts = 0;
            if (parts.size() != 2 || !Number(parts[0], kts))
                throw std::invalid_argument("bad speed " + value);
            leg->speed = static_cast<int>(kts);
            leg->speedPresent = 0x80;
            // These are the constraint kinds 3, 1 and 2 shifted left by 5, the same bits
            // ProcSection.cpp writes for its speed field.
            leg->speedConstraint = parts[1] == "at" ? 0x60 : parts[1] == "above" ? 0x20 : 0x40;
        } else if (key == "turn") {
            leg->turnDirection = value == "L" ? 8 : 16;
        } else if (key == "hold") {
            const auto parts = Split(value, ':');
            if (parts.size() != 2 || !Number(parts[0], leg->holdLength))
                throw std::invalid_argument("bad hold " + value);
            leg->holdLengthUnit = parts[1] == "min" ? 32 : 0;
        } else if (appr && key == "role") {
            appr->fixRole = value == "FAF" ? 1 : value == "SD" ? 2 : value == "EOA" ? 3 : 0;
        } else if (appr && key == "faf") {
            appr->fafKind = value == "coords" ? 0 : 4;
        } else if (appr && key == "eoa") {
            appr->eoaKind = value == "coords" ? 1 : value == "fix" ? 2 : 0;
        } else if (appr && key == "at") {
            const auto parts = Split(value, ',');
            double lat = 0, lon = 0;
            if (parts.size() != 2 || !Number(parts[0], lat) || !Number(parts[1], lon))
                throw std::invalid_argument("bad position " + value);
            // The text gives degrees but CDbLatLon is built from radians, hence kRad.
            appr->pointLat = CDbLatLon(lat * kRad);
            appr->pointLon = CDbLatLon(lon * kRad);
        } else if (appr && key == "name") {
            appr->pointName = value;
        } else {
            throw std::invalid_argument("unknown leg field " + words[i]);
        }
    }
    s.legs->push_back(std::move(leg));
}

// The returned reference stays good while the list grows, because the legs sit in a heap object of
// which the list holds only the pointer.
CPilotLegList& NewTransition(CPilotTransList& list, const std::string& ident)
{
    auto t = std::make_unique<CPilotSSATrans>();
    t->ident = ident;
    list.push_back(std::move(t));
    return list.back()->legs;
}

// Needs at least one word. Segment words are accepted only inside a procedure of the right sort;
// elsewhere they fall through to "unknown item".
void ParseLine(State& s, const std::vector<std::string>& w)
{
    const std::string& what = w[0];
    if (what == "sid" || what == "star") {
        Flush(s);
        if (w.size() != 3)
            throw std::invalid_argument(what + " AIRPORT NAME");
        s.sidStar = std::make_unique<CPilotSidStarData>();
        s.sidStar->airportKey = Resolve(s, w[1]);
        s.sidStar->ident = w[2];
        s.sidStarType = what == "sid" ? 234 : 235;
    } else if (what == "approach") {
        Flush(s);
        if (w.size() < 2)
            throw std::invalid_argument("approach AIRPORT ...");
        s.approach = std::make_unique<CPilotApproachData>();
        s.approach->airportKey = Resolve(s, w[1]);
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            const std::string key = w[i].substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : w[i].substr(eq + 1);
            double v = 0;
            if (key == "type" && Number(value, v))
                s.approach->approachType = static_cast<std::uint8_t>(v);
            else if (key == "runway")
                s.approach->runwayIdent = value;
            else if (key == "facility")
                s.approach->facilityKey = Resolve(s, value);
            else if (key == "adv")
                s.approach->advanced = 1;
            else if (key == "fafalt")
                s.approach->fafAltitudeEntered = 1;
            else
                throw std::invalid_argument("unknown approach field " + w[i]);
        }
    } else if (what == "rwy" && s.sidStar && w.size() == 2) {
        s.legs = &NewTransition(s.sidStar->runwayTransitions, w[1]);
    } else if (what == "common" && s.sidStar) {
        // The common segment uses the procedure's own list, so a second "common" line continues
        // it, whereas "rwy" and "enroute" start a new transition each time.
        s.legs = &s.sidStar->legs;
    } else if (what == "enroute" && s.sidStar && w.size() == 2) {
        s.legs = &NewTransition(s.sidStar->enrouteTransitions, w[1]);
    } else if (what == "final" && s.approach) {
        s.legs = &s.approach->legs;
    } else if (what == "trans" && s.approach && w.size() == 2) {
        s.legs = &NewTransition(s.approach->approachTransitions, w[1]);
    } else if (what == "missed" && s.approach && w.size() == 2) {
        s.legs = &NewTransition(s.approach->missedApproaches, w[1]);
    } else if (what == "leg") {
        ParseLeg(s, w);
    } else if (what == "runway") {
        // A runway line closes the open procedure, so legs after it need a new procedure and
        // segment first.
        Flush(s);
        double lat = 0, lon = 0;
        if (w.size() < 5 || !Number(w[3], lat) || !Number(w[4], lon))
            throw std::invalid_argument("runway AIRPORT DESIGNATOR LAT LON");
        CRunwayDescriptor rwy;
        rwy.SetDesignator(w[2]);
        rwy.SetLatitude(CDbLatLon(lat * kRad));
        rwy.SetLongitude(CDbLatLon(lon * kRad));
        // Set before the optional fields are read, so that length= can replace it.
        rwy.SetLength(CRunwayDescriptor::kNoLength);
        for (std::size_t i = 5; i < w.size(); ++i) {
            double v = 0;
            // Elevation is stored with an offset of 1500 to keep values below sea level positive:
            // elev=-10 becomes 1490.
            if (w[i].rfind("elev=", 0) == 0 && Number(w[i].substr(5), v))
                rwy.SetElevationWord(static_cast<std::uint16_t>(v + 1500));
            else if (w[i].rfind("length=", 0) == 0 && Number(w[i].substr(7), v))
                rwy.SetLength(static_cast<std::uint16_t>(v));
            else
                throw std::invalid_argument("unknown runway field " + w[i]);
        }
        const int result = Member<CPilotRunwayDB>(s.set, 239).AddRunway(Resolve(s, w[1]), rwy);
        if (result < 0)
            throw std::invalid_argument("runway refused: " + std::to_string(result));
    } else {
        throw std::invalid_argument("unknown item " + what);
    }
}
}  // namespace

bool BuildPilotProcedures(const std::string& text, CDatabaseSet& pilotSet, const PilotPointResolver& resolve,
                          std::string& error)
{
    // Procedures and runways stored before a bad line stay in the set; a false return does not
    // undo them.
    State s{pilotSet, resolve, nullptr, nullptr, 0, nullptr};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            std::vector<std::string> words;
            std::istringstream ws(line.substr(0, line.find('#')));
            for (std::string w; ws >> w;)
                words.push_back(w);
            if (!words.empty())
                ParseLine(s, words);
        }
        ++number;
        Flush(s);
    } catch (const std::invalid_argument& e) {
        error = "line " + std::to_string(number) + ": " + e.what();
        return false;
    }
    return true;
}
