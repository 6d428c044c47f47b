/*
 * Turns a route into comma-separated waypoint lines and hands them to the flight-plan set, which
 * writes the files. The constructor builds the lines once by walking the route's elements;
 * AddPoint drops a point equal to its predecessor, which is carried in one string across the
 * elements. Write exports what was built then, so a later change to the route needs a new object.
 */
#include "flightplan/FlightPlanExport.h"

#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/ErrLog.h"
#include "foundation/LatOrLon.h"

namespace {
const char* const kSrc = "FPLEXPORT";
}

CFlightPlanExport::CFlightPlanExport(const CCompRouteDBRec& route, CDatabaseSet* navSet)
{
    BuildWaypointLines(route, navSet);
}

std::string CFlightPlanExport::WaypointLine(const std::string& ident, const CLatOrLon& lat,
                                            const CLatOrLon& lon)
{
    std::string line = ident;
    // Blanks are only added; an identifier of five or more characters goes out uncut.
    if (line.size() < 5)
        line.append(5 - line.size(), ' ');
    return line + "," + CLat(lat).GetCompactString() + "," + CLon(lon).GetCompactString() + ",,,,,,,\r\n";
}

void CFlightPlanExport::AddPoint(const std::string& ident, const CLatOrLon& lat, const CLatOrLon& lon,
                                 std::string& previous)
{
    std::string filled = ident;
    if (filled.size() < 5)
        filled.append(5 - filled.size(), ' ');
    // A point that repeats the one before (an airway's entry fix after the
    // same waypoint) is written once.
    if (filled != previous)
        m_astrLines.push_back(WaypointLine(ident, lat, lon));
    // Set even when the line was skipped, and compared in filled form, so a short identifier
    // matches its blank-padded twin. A point that returns later in the route is written again.
    previous = filled;
}

void CFlightPlanExport::BuildWaypointLines(const CCompRouteDBRec& route, CDatabaseSet* navSet)
{
    m_astrLines.clear();
    std::string previous;
    // The expanded leg list, built once for the first airway: its level-0
    // rows, one per route element in element order.
    CRouteElList list;
    // Row i belongs to route element i. The pointers lead into list, so both live outside the loop
    // and serve the later airways too.
    std::vector<CRouteElListRec*> elementRows;
    bool built = false;
    for (int i = 0; i < route.GetElementCount(); ++i) {
        const CRouteRefDBRec* element = route.GetElementAt(i);
        if (!element)
            continue;
        switch (element->GetElementType()) {
            case kElemSid:
            case kElemGap:
            case kElemStar:
            case kElemApproach:
                break;
            case kElemAirway: {
                if (!built) {
                    built = true;
                    // BuildElList is not const: expand a copy.
                    CCompRouteDBRec copy(route);
                    copy.BuildElList(navSet ? navSet : route.GetRouteSet(), list, 0);
                    for (int r = 0; r < list.GetSize(); ++r)
                        if (list.GetAt(r)->GetLevel() == 0)
                            elementRows.push_back(list.GetAt(r));
                }
                // An airway without a row in the expansion gives no lines instead of reading past
                // the end.
                if (static_cast<std::size_t>(i) >= elementRows.size())
                    break;
                for (const CRouteElListRec* fix = elementRows[static_cast<std::size_t>(i)]->GetFirstChild();
                     fix; fix = fix->GetNextSibling())
                    AddPoint(fix->GetIdent(), fix->GetLat(), fix->GetLon(), previous);
                break;
            }
            default:
                AddPoint(element->GetID(), element->GetLat(), element->GetLon(), previous);
                break;
        }
    }
    // The log leaves out the two characters of the closing line break.
    for (const std::string& line : m_astrLines)
        MDN_LOG(kSrc, "Flight plan line " + line.substr(0, line.size() >= 2 ? line.size() - 2 : 0), 2);
    m_set.SetLineList(&m_astrLines);
}

CFlightPlanExport::Status CFlightPlanExport::Write(const std::string& folder)
{
    if (m_astrLines.empty())
        return statusNoLines;
    m_set.SetLineList(&m_astrLines);
    // Only a return of 0 counts as written.
    return m_set.eExportToDisk(folder, 0, 1, 1, 1) == 0 ? statusOK : statusWriteFailed;
}
