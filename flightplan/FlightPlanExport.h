#pragma once

#include <string>

#include "DATABASE/SETS/FlightPlanDBSet.h"
#include "platform/core/StringArray.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CLatOrLon;

// One route turned into an FMS flight plan: a waypoint line per point of the
// route (airports and waypoints as they stand, airways by their fixes;
// SIDs, STARs, approaches and GAPs give none), written as the flight-plan
// set HDRFPLAN.000 + FPLWPTS.001. Asking for the disk is the caller's.
class CFlightPlanExport {
public:
    // What Write reports.
    enum Status {
        statusOK = 0,
        statusWriteFailed = 1,  // a file could not be written
        statusNoLines = 2,      // the route has no point that gives a line
    };

    // Builds the lines of the route at once (airways expanded against the
    // set; null: the set the route resolves in). The route is not kept.
    CFlightPlanExport(const CCompRouteDBRec& route, CDatabaseSet* navSet);
    CFlightPlanExport(const CFlightPlanExport&) = delete;
    CFlightPlanExport& operator=(const CFlightPlanExport&) = delete;

    // IDENT (blank-filled to 5), compact latitude and longitude, ",,,,,,,\r\n".
    static std::string WaypointLine(const std::string& ident, const CLatOrLon& lat, const CLatOrLon& lon);

    const CStringArray& GetLines() const { return m_astrLines; }
    bool HasLines() const { return !m_astrLines.empty(); }
    CFlightPlanDBSet& GetSet() { return m_set; }

    // Writes both files into the folder (disk 1 of 1). A route without lines
    // writes nothing.
    Status Write(const std::string& folder);

private:
    void BuildWaypointLines(const CCompRouteDBRec& route, CDatabaseSet* navSet);
    // Adds a point's line unless it repeats the point before it.
    void AddPoint(const std::string& ident, const CLatOrLon& lat, const CLatOrLon& lon,
                  std::string& previous);

    CFlightPlanDBSet m_set;
    CStringArray m_astrLines;
};
