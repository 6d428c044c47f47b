#pragma once

// WGS-84 geodesy (Vincenty's inverse and direct solutions), course
// intersection, the built-in magnetic variation model, angle folding and the
// three-vector helpers of the satellite geometry. Radians and metres.

class CLatOrLon;

// Initial true course in [0, 2 pi) and ellipsoidal distance in metres
// (Vincenty's iteration to 5e-12 rad). Against Karney's solution
// (GeographicLib) the distance is within 0.1 mm everywhere, the course
// within 1e-9 rad on lines longer than a metre. The degenerate cases:
// - Coincident points (the same numbers): course 0, distance 0 exactly. So
//   are points whose directions differ by under 1e-14 rad (64 nm), such as
//   a pole given with two longitudes.
// - Exactly antipodal points (directions opposite to 1e-14 rad): every
//   meridian through both is shortest; course 0 (north), distance half a
//   meridian, 20003931.4586 m.
// - Nearly antipodal points where the iteration does not settle in 99
//   rounds (within a degree or so of the antipode): solved by GeographicLib
//   instead, to nanometres.
// - The poles: latitudes beyond +-pi / 2 (a packed 90 degrees unpacks to
//   1.5707963268794003) are the pole. A course from the north pole is
//   pi - (lon2 - lon1), from the south pole lon2 - lon1, as
//   ComputeDestination takes it.
// - The equator: two points on it are joined along it (course pi / 2 or
//   3 pi / 2) up to (1 - f) pi of longitude (179.4 degrees); farther apart
//   the line leaves it, over a higher latitude.
// - Longitudes may lie a turn or more off. A NaN, or an infinite
//   longitude, gives NaN; an infinite latitude is the pole.
void GetCourseDistance(double lat1, double lon1, double lat2, double lon2, double& course, double& distance);
// The calls of GetCourseDistance made on this thread so far.
unsigned long long InverseCount();
void GetCourseDistanceLatLon(const CLatOrLon& lat1, const CLatOrLon& lon1, const CLatOrLon& lat2,
                             const CLatOrLon& lon2, double& course, double& distance);
// The point reached from (lat1, lon1) along course for distance metres.
void ComputeDestination(double lat1, double lon1, double& lat2, double& lon2, double course, double distance);
// Where the course line from point 2 meets the course line from point 1.
void ComputeIntersection(double lat1, double lon1, double course1, double lat2, double lon2, double course2,
                         double& lat, double& lon);
// Magnetic variation, east positive; false (variation unchanged) outside
// 60 S to 73 N. The year comes from the clock (GetClock()).
bool GetMagneticVariation(double lat, double lon, double& variation);
bool GetMagneticVariationLatLon(const CLatOrLon& lat, const CLatOrLon& lon, double& variation);
// The model itself at geodetic latitude and longitude, height above the
// ellipsoid (metres) and a decimal year: evaluated on the geocentric
// latitude and radius, the field turned back to geodetic north. Radians,
// east positive; 0 at a pole. No latitude limits.
double MagneticDeclination(double lat, double lon, double height, double year);
// Folds an angle within 4 pi of 0 into [-pi, pi].
double NormalizeAngle(double angle);

void Vec3Subtract(double out[3], const double a[3], const double b[3]);
double Vec3Dot(const double a[3], const double b[3]);
// Divides v by its length; returns the length.
double Vec3Normalize(double v[3]);
void Vec3RotateZ(double v[3], double angle);

struct GeodeticPoint {
    double lat = 0, sinLat = 0, cosLat = 1;
    double lon = 0, sinLon = 0, cosLon = 1;
    double height = 0;           // metres above the ellipsoid
    double ecef[3] = {0, 0, 0};  // earth-centred earth-fixed, metres
    double north[3] = {0, 0, 0};
    double east[3] = {0, 0, 0};
    double up[3] = {0, 0, 0};
};

// Fills the sines and cosines from lat and lon; GeoToEcef and
// GeoComputeLocalAxes work from them.
void GeoComputeSinCos(GeodeticPoint& point);
void GeoToEcef(GeodeticPoint& point);
void GeoComputeLocalAxes(GeodeticPoint& point);
