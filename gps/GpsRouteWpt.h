#pragma once

#include <cstdint>
#include <string>

#include "foundation/LatOrLon.h"
#include "platform/core/RuntimeClass.h"

// One waypoint of a GPS prediction route: where it is, the ground speed of
// the leg that starts here and whether that leg is flown in oceanic/remote
// airspace (and so predicted).
class CGpsRouteWpt : public CObject {
public:
    CGpsRouteWpt() = default;
    CGpsRouteWpt(const CGpsRouteWpt&) = default;
    CGpsRouteWpt& operator=(const CGpsRouteWpt&) = default;

    // The ident without surrounding white space; "blank" when that is empty.
    std::string GetIdent() const;
    // Initial course (rad) and distance (m) to the next waypoint.
    void CourseDistanceTo(const CGpsRouteWpt& next, double& course, double& distance) const;

    std::string m_strIdent;  // as taken from the route, untrimmed
    CLat m_lat;
    CLon m_lon;
    std::int32_t m_bOceanic = 1;
    std::int32_t m_nGroundSpeed = 0;  // knots
};
