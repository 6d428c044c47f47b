/*
 * Turns a line-based text into records of a company set, which the caller must already have given
 * its system type and created. BuildCompanySet reads each line's first word and hands the rest of
 * the stream to AddPoint or AddRoute, while a title is set directly. Both helpers make their
 * record through the set, or resolve it against the set, and then add it, passing any reason for
 * failure back through a string. The first bad line ends the build, and items from earlier lines
 * stay in the set.
 */
#include "CompanySetBuilder.h"

#include <memory>
#include <sstream>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "foundation/DbLatLon.h"

namespace {
constexpr double kDeg = 0.017453292519943295;

// "airport" or "waypoint": identifier, latitude, longitude.
bool AddPoint(const std::string& kind, std::istringstream& in, CCompanyDBSet& set, std::string& why)
{
    std::string id;
    double lat = 0, lon = 0;
    // Extraction stops after the longitude, so further text on the line is ignored.
    if (!(in >> id >> lat >> lon)) {
        why = kind + " needs an identifier, a latitude and a longitude";
        return false;
    }
    std::unique_ptr<CUserPointRec> rec;
    std::uint16_t type;
    if (kind == "airport") {
        std::unique_ptr<CAirportRec> airport;
        set.CreateAirportRecord(airport);
        rec = std::move(airport);
        type = CCompanyDBSet::typeAirport;
    } else {
        std::unique_ptr<CBaseDBRec> waypoint;
        set.CreateWaypointRecord(waypoint);
        // The cast yields null for a missing record or one of another type. Ownership moves only
        // when it succeeds, so release() must follow the check; otherwise waypoint still deletes
        // the record.
        rec.reset(dynamic_cast<CWaypointRec*>(waypoint.get()));
        if (rec)
            waypoint.release();
        type = CCompanyDBSet::typeWaypoint;
    }
    if (!rec) {
        why = "no " + kind + " database";
        return false;
    }
    rec->SetIdent(id);
    // Positions are stored in radians: 40.5 degrees becomes about 0.70686.
    rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
    const int added = set.AddRecord(type, *rec);
    if (added < 0) {
        why = kind + " " + id + " refused (" + std::to_string(added) + ")";
        return false;
    }
    return true;
}

// "route NAME: elements" in the tokens of the route builder. The elements
// name navigation points, airways and procedures, whose keys the company
// set answers as the builder's route file set does.
bool AddRoute(std::istringstream& in, CCompanyDBSet& set, std::string& why)
{
    std::string rest;
    std::getline(in >> std::ws, rest);
    // Only the first colon splits: "R1: KNAV KBTH" gives the name "R1" and the elements " KNAV
    // KBTH".
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) {
        why = "route needs NAME: and its elements";
        return false;
    }
    CRouteFileSet resolver(set.GetNavSet(), false, set.GetCompanyMode());
    std::unique_ptr<CCompRouteDBRec> route =
        BuildRoute(rest.substr(0, colon), rest.substr(colon + 1), resolver, why);
    if (!route)
        return false;
    // Brings the route members back when they were dropped.
    std::unique_ptr<CBaseDBRec> made;
    // The record made here is discarded; the call matters for its effect on the set, so it must
    // precede AddRecord.
    set.CreateRouteRecord(made);
    const int added = set.AddRecord(CCompanyDBSet::typeRoute, *route);
    if (added < 0) {
        why = "route refused (" + std::to_string(added) + ")";
        return false;
    }
    return true;
}
}  // namespace

bool BuildCompanySet(const std::string& text, CCompanyDBSet& set, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the text's own lines, starting at 1.
        ++number;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        std::string why;
        bool ok = false;
        if (word == "title") {
            std::string rest;
            std::getline(in >> std::ws, rest);
            set.SetTitle(rest);
            ok = true;
        } else if (word == "airport" || word == "waypoint") {
            ok = AddPoint(word, in, set, why);
        } else if (word == "route") {
            ok = AddRoute(in, set, why);
        } else {
            why = "unknown item " + word;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}
