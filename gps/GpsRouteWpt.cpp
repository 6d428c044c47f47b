/*
 * Trims idents for display and measures the leg to the next waypoint from coordinates in radians.
 */
#include "gps/GpsRouteWpt.h"

#include "foundation/Geodesy.h"

std::string CGpsRouteWpt::GetIdent() const
{
    const char* const kSpace = " \t\r\n\f\v";
    const std::size_t first = m_strIdent.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return "blank";
    // A non-blank character exists here; " AB " has first 1 and last 2, so two characters are
    // kept.
    const std::size_t last = m_strIdent.find_last_not_of(kSpace);
    return m_strIdent.substr(first, last - first + 1);
}

void CGpsRouteWpt::CourseDistanceTo(const CGpsRouteWpt& next, double& course, double& distance) const
{
    GetCourseDistance(m_lat.GetRadians(), m_lon.GetRadians(), next.m_lat.GetRadians(),
                      next.m_lon.GetRadians(), course, distance);
}
