/*
 * Finds a waypoint's position from one reference by radial and distance, or from two references by
 * crossing radials. Radials are held in true degrees; ToTrue and ToDisplayed convert to and from
 * the displayed value, and the geodesy calls take radians and metres. PlaceByIntersection first
 * checks the separation of the references, then the radials, and fills the distance when both
 * pass. The radial check can write lat and lon even when it fails, so PlaceByIntersection clears
 * them afterwards.
 */
#include "DATABASE/POINTS/WaypointPlacement.h"

#include <cmath>
#include <cstdio>

#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"
#include "platform/core/StringTable.h"

namespace {
const CStringTableBlock kStrings{
    {3421, "Reference points are at the same location"},
    {3422, "Reference points are greater than 200nm apart"},
    {3423, "Reference points are too close together"},
    {3424, "Radials are equal"},
    {3425, "Radials are opposite"},
    {3426, "Radial #2 must be between %05.1f%s and %05.1f%s"},
};

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kMetresPerNm = 1852.0;
constexpr double kReachNm = 200.0;

double Wrap360(double degrees)
{
    // Corrects by one turn at most, enough for a radial within 0 to 360 shifted by a variation.
    if (degrees < 0.0)
        degrees += 360.0;
    else if (degrees >= 360.0)
        degrees -= 360.0;
    return degrees;
}

double WrapTwoPi(double radians)
{
    radians = std::fmod(radians, kTwoPi);
    return radians < 0.0 ? radians + kTwoPi : radians;
}
}  // namespace

std::string CWaypointPlacement::Text(unsigned stringId)
{
    return LoadString(stringId);
}

double CWaypointPlacement::TrueRadial(double fromLat, double fromLon, double toLat, double toLon)
{
    double course = 0.0, metres = 0.0;
    GetCourseDistance(fromLat, fromLon, toLat, toLon, course, metres);
    double degrees = course * kDegPerRad;
    if (degrees < 0.0)
        degrees += 360.0;
    return degrees >= 360.0 ? degrees - 360.0 : degrees;
}

double CWaypointPlacement::ToTrue(double displayed, double magVar, bool magnetic)
{
    // magVar is in radians. With a variation of +10 degrees a displayed 355 gives 365, wrapped to
    // 5; ToDisplayed takes 5 back to 355.
    return Wrap360(magnetic ? displayed + magVar * kDegPerRad : displayed);
}

double CWaypointPlacement::ToDisplayed(double trueRadial, double magVar, bool magnetic)
{
    return Wrap360(magnetic ? trueRadial - magVar * kDegPerRad : trueRadial);
}

void CWaypointPlacement::PlaceByRadialDistance()
{
    ComputeDestination(ref1.lat, ref1.lon, lat, lon, radial1 * kRadPerDeg, distance * kMetresPerNm);
    computed = true;
}

unsigned CWaypointPlacement::CheckReferenceSeparation() const
{
    // The result 0 also covers a reference not yet set, so callers need their own test for that.
    if (!ref1.set || !ref2.set)
        return 0;
    if (ref1.lat == ref2.lat && ref1.lon == ref2.lon)
        return 3421;
    double course = 0.0, metres = 0.0;
    GetCourseDistance(ref1.lat, ref1.lon, ref2.lat, ref2.lon, course, metres);
    if (metres > kReachNm * kMetresPerNm)
        return 3422;
    if (metres < 10.0)
        return 3423;
    return 0;
}

bool CWaypointPlacement::WithinReach(double radial2True, double& outLat, double& outLon) const
{
    ComputeIntersection(ref1.lat, ref1.lon, radial1 * kRadPerDeg, ref2.lat, ref2.lon,
                        radial2True * kRadPerDeg, outLat, outLon);
    double course = 0.0, d1 = 0.0, d2 = 0.0;
    GetCourseDistance(ref1.lat, ref1.lon, outLat, outLon, course, d1);
    GetCourseDistance(ref2.lat, ref2.lon, outLat, outLon, course, d2);
    return d1 / kMetresPerNm < kReachNm && d2 / kMetresPerNm < kReachNm;
}

CWaypointPlacement::Check CWaypointPlacement::CheckRadialIntersection()
{
    Check check;
    if (!ref1.set || !ref2.set)
        return check;
    if (radial2 == radial1) {
        check.stringId = 3424;
        check.status = Text(3424);
        return check;
    }
    // An exact comparison: 30 and 210 match, since 210 + 180 leaves 30.
    if (radial1 == std::fmod(radial2 + 180.0, 360.0)) {
        check.stringId = 3425;
        check.status = Text(3425);
        check.warningBox = true;
        return check;
    }

    // The radials from reference 2 that meet radial 1 lie between the
    // course to reference 1 (b) and radial 1 itself (a), on the side where
    // a is less than half a turn from b.
    double course = 0.0, metres = 0.0;
    GetCourseDistance(ref2.lat, ref2.lon, ref1.lat, ref1.lon, course, metres);
    const double bTrue = WrapTwoPi(course);
    const double aTrue = WrapTwoPi(radial1 * kRadPerDeg);
    // The clockwise turn from b to a. With b = 270 and a = 0 degrees, c is 90 and the sector runs
    // from 270 to 0; with a = 180, c is 270, so the sector lies on the other side, from 180 to
    // 270, again 90 wide.
    const double c = WrapTwoPi(aTrue - bTrue);
    const double shift = magnetic ? ref2.magVar : 0.0;
    const double a = aTrue - shift;
    const double b = bTrue - shift;
    const bool clockwise = c < kPi;  // from b to a
    double low = 0.0, high = 0.0, width = 0.0;
    if (c > kPi) {
        low = a;
        high = b;
        width = kTwoPi - c;
    } else if (c < kPi) {
        low = b;
        high = a;
        width = c;
    }
    if (low < 0.0)
        low += kTwoPi;
    if (high < 0.0)
        high += kTwoPi;
    double lowDeg = low * kDegPerRad;
    double highDeg = high * kDegPerRad;
    double widthDeg = width * kDegPerRad;
    // Low rounds up and high rounds down, so the bounds shown stay inside the sector; 1e-9 keeps
    // an exact tenth from moving a step. 45.23 and 80.78 become 45.3 and 80.7, and the width drops
    // from 35.55 to 35.4.
    const double lowRounded = std::ceil(lowDeg * 10.0 - 1e-9) / 10.0;
    const double highRounded = std::floor(highDeg * 10.0 + 1e-9) / 10.0;
    widthDeg -= (lowRounded - lowDeg) + (highDeg - highRounded);
    lowDeg = lowRounded;
    highDeg = highRounded;

    // Narrow both ends in tenths of a degree until their intersections lie
    // within reach of both references; stop when the sector is used up.
    const double varDeg = shift * kDegPerRad;
    // The value -1 keeps both loops from running when rounding has used up the width.
    const int steps = widthDeg >= 0.0 ? static_cast<int>(std::floor(widthDeg * 10.0 + 1e-6)) : -1;
    double pLat = 0.0, pLon = 0.0;
    int i = 0;
    // varDeg is added back because WithinReach takes true radials.
    while (i <= steps && !WithinReach(lowDeg + i * 0.1 + varDeg, pLat, pLon))
        ++i;
    int j = 0;
    // The steps already taken at the low end come off the limit here.
    while (j <= steps - i && !WithinReach(highDeg - j * 0.1 + varDeg, pLat, pLon))
        ++j;
    lowDeg += i * 0.1;
    highDeg -= j * 0.1;
    if (lowDeg >= 360.0)
        lowDeg -= 360.0;
    if (highDeg < 0.0)
        highDeg += 360.0;
    check.sectorLow = lowDeg;
    check.sectorHigh = highDeg;

    // Called for its outputs too: it stores the intersection in the members lat and lon.
    const bool reach = WithinReach(radial2, lat, lon);
    bool inside = false;
    if (c != kPi) {
        const double r2 = WrapTwoPi(radial2 * kRadPerDeg);
        // Measured from b towards a on the unrounded true sector, with both ends excluded. With b
        // = 270, c = 90 and radial 2 at 300, off is 30, below the span of 90.
        const double off = clockwise ? WrapTwoPi(r2 - bTrue) : WrapTwoPi(bTrue - r2);
        const double span = clockwise ? c : kTwoPi - c;
        inside = off > 0.0 && off < span;
    }
    if (inside && reach) {
        check.ok = true;
        return check;
    }
    char buf[96];
    const CClassicNumbers classic;
    std::snprintf(buf, sizeof buf, Text(3426).c_str(), lowDeg, kDegreeSign, highDeg, kDegreeSign);
    check.stringId = 3426;
    check.status = buf;
    return check;
}

bool CWaypointPlacement::PlaceByIntersection()
{
    if (CheckReferenceSeparation() == 0 && CheckRadialIntersection().ok) {
        double course = 0.0, metres = 0.0;
        // Measured from reference 1, so radial1 and distance describe the point just as in
        // placement by radial and distance.
        GetCourseDistance(ref1.lat, ref1.lon, lat, lon, course, metres);
        distance = metres / kMetresPerNm;
        computed = true;
        return true;
    }
    lat = lon = 0.0;
    computed = false;
    return false;
}
