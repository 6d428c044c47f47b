#include "foundation/Geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "foundation/LatOrLon.h"
#include "foundation/MagVarTables.h"
#include "foundation/Pi.h"
#include "platform/core/Clock.h"
#include "platform/core/Time.h"

namespace {
constexpr const char* kSrc = "EARTH";

constexpr double kTwoPi = 2 * kPi;
constexpr double kHalfPi = kPi / 2;

// WGS-84. a = 3443.918466522678 nm; b = a (1 - f) = 3432.3716599596 nm.
constexpr double kMetresPerNm = 1852.0;
constexpr double kA = 3443.918466522678 * kMetresPerNm;  // 6378137 m
constexpr double kF = 1.0 / 298.257223563;
constexpr double kR = 0.9966471893352525;      // 1 - f
constexpr double kB = kA * kR;                 // metres, inverse problem
constexpr double kBNm = 3432.3716599596;       // nautical miles, direct problem
constexpr double kEp2 = 0.006739496742276474;  // second eccentricity squared
constexpr double kE2 = 0.006694379991013;      // first eccentricity squared
constexpr double kOneMinusE2 = 0.993305620008987;

// Both ellipsoidal iterations stop when the angle changes by at most this
// (radians; about 0.03 mm on the ground) or after kMaxRounds rounds. Near
// antipodal points the inverse iteration may not settle; an iteration that
// has not settled by then is solved by GeographicLib instead (Karney's
// method, accurate to nanometres everywhere).
constexpr double kEps = 5e-12;
constexpr int kMaxRounds = 99;

// Below this the auxiliary-sphere separation cannot give a direction
// (points within a ten-millionth of a millimetre, or exactly antipodal).
constexpr double kTinySigma = 1e-14;

// Sphere used by the intersection.
constexpr double kSphereRadius = 6366707.019493714;
constexpr double kInvSphereRadius = 1.5706706731410437e-7;

// Magnetic model: reference radius; latitudes 60 S to 73 N, both included.
constexpr double kMagReferenceRadiusKm = 6371.2;
constexpr double kMagSouth = -1.0471975512529335;
constexpr double kMagNorth = 1.2740903540244024;

// The series of the distance along the auxiliary sphere: X, C and D of the
// survey routines, for cos^2 of the azimuth at the equator.
struct SeriesTerms {
    double c;
    double d;
};
SeriesTerms Series(double c2a)
{
    double x = std::sqrt(kEp2 * c2a + 1.0) + 1.0;
    x = (x - 2.0) / x;
    return {(x * x / 4.0 + 1.0) / (1.0 - x), (0.375 * x * x - 1.0) * x};
}

// tan() of a latitude a hair above half pi (a packed 90 degrees unpacks to
// 1.5707963268794003) is large and negative and would put the point at the
// other pole.
double ClampLat(double lat)
{
    if (lat > kHalfPi)
        return kHalfPi;
    if (lat < -kHalfPi)
        return -kHalfPi;
    return lat;
}

constexpr double kExactDegPerRad = 57.295779513082320877;

const GeographicLib::Geodesic& Wgs84()
{
    return GeographicLib::Geodesic::WGS84();
}

// Steps below this (radians) are taken by series: their first left-out
// terms stay below 1e-19.
constexpr double kSmallStep = 1e-2;

// sin and cos of an angle, moved on by a step d to the angle `to`.
void RotateSinCos(double& s, double& c, double d, double to)
{
    if (!(std::fabs(d) < kSmallStep)) {
        s = std::sin(to);
        c = std::cos(to);
        return;
    }
    const double d2 = d * d;
    // sin d and cos d - 1, to the terms of degree 7 and 8 (3 and 4 when
    // d is below 1e-4).
    double sd, cd1;
    if (std::fabs(d) < 1e-4) {
        sd = d * (1.0 - d2 * (1.0 / 6.0));
        cd1 = d2 * (-0.5 + d2 * (1.0 / 24.0));
    } else {
        sd = d * (1.0 + d2 * (-1.0 / 6.0 + d2 * (1.0 / 120.0 + d2 * (-1.0 / 5040.0))));
        cd1 = d2 * (-0.5 + d2 * (1.0 / 24.0 + d2 * (-1.0 / 720.0 + d2 * (1.0 / 40320.0))));
    }
    const double sn = s + (s * cd1 + c * sd);
    c = c + (c * cd1 - s * sd);
    s = sn;
}

// The angle of (cosine c, sine s) from that of (cp, sp), which is a: a plus
// the small angle between the two, whatever the vectors' lengths.
double AdvanceAngle(double a, double sp, double cp, double s, double c)
{
    const double cross = s * cp - c * sp, dot = c * cp + s * sp;
    if (!(dot > 0.0) || !(std::fabs(cross) < kSmallStep * dot))
        return std::atan2(s, c);
    const double t = cross / dot, t2 = t * t;
    // atan t to the term of degree 9 (5 when t is below 1e-4).
    if (std::fabs(t) < 1e-4)
        return a + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * 0.2));
    return a + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * (0.2 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0)))));
}

// Into [0, 2 pi).
double ReduceCourse(double course)
{
    if (!(course > -kTwoPi && course < kTwoPi))  // fmod would return anything else unchanged
        course = std::fmod(course, kTwoPi);
    if (course < 0)
        course += kTwoPi;
    if (course >= kTwoPi)
        course -= kTwoPi;
    return course;
}

// Into [-pi, pi).
double FoldLongitude(double lon)
{
    lon = std::fmod(lon + kPi, kTwoPi);
    if (lon < 0)
        lon += kTwoPi;
    lon -= kPi;
    if (lon >= kPi)
        lon -= kTwoPi;
    if (lon < -kPi)
        lon = -kPi;
    return lon;
}
}  // namespace

namespace {
[[gnu::tls_model("initial-exec")]] thread_local unsigned long long t_inverses = 0;
}  // namespace

unsigned long long InverseCount()
{
    return t_inverses;
}

void GetCourseDistance(double lat1, double lon1, double lat2, double lon2, double& course, double& distance)
{
    ++t_inverses;
    if (lat1 == lat2 && lon1 == lon2) {
        course = 0;
        distance = 0;
        return;
    }
    lat1 = ClampLat(lat1);
    lat2 = ClampLat(lat2);

    // Reduced latitudes.
    double tu1 = kR * std::tan(lat1);
    double tu2 = kR * std::tan(lat2);
    const double cu1 = 1.0 / std::sqrt(tu1 * tu1 + 1.0);
    const double su1 = cu1 * tu1;
    const double cu2 = 1.0 / std::sqrt(tu2 * tu2 + 1.0);
    const double s = cu1 * cu2;
    const double baz = s * tu2;
    const double faz = baz * tu1;
    const double dlon = lon2 - lon1;

    // x: longitude difference on the auxiliary sphere; y: the arc. After
    // the first round both move by little: their sines and cosines follow
    // by the angle-sum rules from short series instead of new calls.
    // Start from the longitude difference stretched by the ellipsoid's
    // east-west scale at the mean reduced latitude (exact along the
    // equator); near antipodal, from the difference itself.
    double x = dlon;
    const double dlonShort = dlon > kPi ? dlon - kTwoPi : (dlon < -kPi ? dlon + kTwoPi : dlon);
    if (std::fabs(dlonShort) < 0.9 * kPi) {
        const double cuMean = 0.5 * (cu1 + cu2);
        x += dlonShort * (1.0 / std::sqrt(1.0 - kE2 * cuMean * cuMean) - 1.0);
    }
    double sx = std::sin(x), cx = std::cos(x);
    double sy = 0, cy = 0, y = 0, c2a = 0, cz = 0, e = 0;
    bool settled = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        const double syPrev = sy, cyPrev = cy;
        tu1 = cu2 * sx;
        tu2 = baz - su1 * cu2 * cx;
        const double sy2 = tu1 * tu1 + tu2 * tu2;
        sy = std::sqrt(sy2);
        cy = s * cx + faz;
        if (sy < kTinySigma) {
            // The same point (for instance a pole given with two longitudes),
            // or exactly antipodal: every direction is then a geodesic, and
            // the shortest is the meridian through the poles, half its length.
            course = 0;
            distance = cy > 0 ? 0.0 : std::acos(-1.0) * Series(1.0).c * kB;
            return;
        }
        y = round == 0 ? std::atan2(sy, cy) : AdvanceAngle(y, syPrev, cyPrev, sy, cy);
        const double ssx = s * sx;
        const double sa = ssx / sy;
        // c2a = 1 - sa^2 from the squares, without waiting for the root.
        const double c2aNum = sy2 - ssx * ssx;
        c2a = c2aNum / sy2;
        cz = 2.0 * faz;
        if (c2a > 0)
            cz = cy - cz * sy2 / c2aNum;
        e = 2.0 * cz * cz - 1.0;
        const double c = ((4.0 - 3.0 * c2a) * kF + 4.0) * c2a * kF / 16.0;
        const double prev = x;
        x = (1.0 - c) * kF * ((e * cy * c + cz) * sy * c + y) * sa + dlon;
        if (!(std::fabs(prev - x) > kEps)) {
            settled = true;
            break;
        }
        RotateSinCos(sx, cx, x - prev, x);
    }
    if (!settled) {
        double azimuth = 0, azimuthAtEnd = 0;
        Wgs84().Inverse(lat1 * kExactDegPerRad, lon1 * kExactDegPerRad, lat2 * kExactDegPerRad,
                        lon2 * kExactDegPerRad, distance, azimuth, azimuthAtEnd);
        course = ReduceCourse(azimuth / kExactDegPerRad);
        return;
    }

    course = ReduceCourse(std::atan2(tu1, tu2));
    const auto [c, d] = Series(c2a);
    distance =
        ((((sy * sy * 4.0 - 3.0) * (1.0 - 2.0 * e) * cz * d / 6.0 - e * cy) * d / 4.0 + cz) * sy * d + y) *
        c * kB;
}

void GetCourseDistanceLatLon(const CLatOrLon& lat1, const CLatOrLon& lon1, const CLatOrLon& lat2,
                             const CLatOrLon& lon2, double& course, double& distance)
{
    GetCourseDistance(lat1.GetRadians(), lon1.GetRadians(), lat2.GetRadians(), lon2.GetRadians(), course,
                      distance);
}

void ComputeDestination(double lat1, double lon1, double& lat2, double& lon2, double course, double distance)
{
    MDN_ASSERT(kSrc, IsValidLatRadians(lat1));
    MDN_ASSERT(kSrc, IsValidLonRadians(lon1));
    MDN_ASSERT(kSrc, distance >= 0);

    lat1 = ClampLat(lat1);
    if (std::fabs(std::cos(lat1)) < kEps) {
        // At a pole every course is a meridian. As the inverse measures it,
        // course c leaves the north pole down longitude lon1 + pi - c and the
        // south pole up longitude lon1 + c; course 0 from the pole itself
        // gives lon1 + pi and lon1, so shift the start longitude and go on
        // with course 0.
        if (lat1 > 0) {
            lat1 = kHalfPi;
            lon1 -= course;
        } else {
            lat1 = -kHalfPi;
            lon1 += course;
        }
        course = 0;
    }

    const double sNm = distance / kMetresPerNm;
    double tu = kR * std::tan(lat1);
    const double sf = std::sin(course);
    const double cf = std::cos(course);
    double baz = 0;
    if (cf != 0)
        baz = 2.0 * std::atan2(tu, cf);
    const double cu = 1.0 / std::sqrt(tu * tu + 1.0);
    const double su = tu * cu;
    const double sa = cu * sf;
    const double c2a = 1.0 - sa * sa;
    const auto [c, d] = Series(c2a);
    tu = sNm / (kBNm * c);

    double y = tu;
    double sy = 0, cy = 0, cz = 0, e = 0;
    bool settled = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        sy = std::sin(y);
        cy = std::cos(y);
        cz = std::cos(baz + y);
        e = 2.0 * cz * cz - 1.0;
        const double prev = y;
        y = (((sy * sy * 4.0 - 3.0) * (2.0 * e - 1.0) * cz * d / 6.0 + e * cy) * d / 4.0 - cz) * sy * d + tu;
        if (!(std::fabs(y - prev) > kEps)) {
            settled = true;
            break;
        }
    }

    if (settled) {
        baz = cu * cy * cf - su * sy;
        lat2 = std::atan2(su * cy + cu * sy * cf, kR * std::sqrt(sa * sa + baz * baz));
        const double x = std::atan2(sy * sf, cu * cy - su * sy * cf);
        const double cc = ((4.0 - 3.0 * c2a) * kF + 4.0) * c2a * kF / 16.0;
        lon2 = FoldLongitude(lon1 + x - (1.0 - cc) * kF * ((e * cy * cc + cz) * sy * cc + y) * sa);
    } else {
        // The series converges for every distance; kept as a guard.
        double latDeg = 0, lonDeg = 0;
        Wgs84().Direct(lat1 * kExactDegPerRad, lon1 * kExactDegPerRad, course * kExactDegPerRad, distance,
                       latDeg, lonDeg);
        lat2 = latDeg / kExactDegPerRad;
        lon2 = FoldLongitude(lonDeg / kExactDegPerRad);
    }

    MDN_ASSERT(kSrc, IsValidLatRadians(lat2));
    MDN_ASSERT(kSrc, IsValidLonRadians(lon2));
}

void ComputeIntersection(double lat1, double lon1, double course1, double lat2, double lon2, double course2,
                         double& lat, double& lon)
{
    double c12 = 0, d12 = 0, c21 = 0, d21 = 0;
    GetCourseDistance(lat1, lon1, lat2, lon2, c12, d12);
    GetCourseDistance(lat2, lon2, lat1, lon1, c21, d21);
    const double a1 = std::fabs(NormalizeAngle(course1 - c12));
    const double a2 = std::fabs(NormalizeAngle(course2 - c21));
    const double delta = d12 * kInvSphereRadius;
    // Side from point 2 to the meeting point of the spherical triangle.
    const double t = std::atan2(std::sin(delta) * std::sin(a1),
                                std::cos(a1) * std::sin(a2) + std::cos(delta) * std::sin(a1) * std::cos(a2));
    ComputeDestination(lat2, lon2, lat, lon, course2, t * kSphereRadius);
}

double MagneticDeclination(double lat, double lon, double height, double year)
{
    const double t = (year - kMagEpochYear) / 100.0;  // centuries

    // The model is a field in geocentric spherical coordinates: the point's
    // geocentric latitude and radius on the WGS-84 ellipsoid (kilometres).
    const double sLat = std::sin(lat);
    const double cLat = std::cos(lat);
    const double rc = kA / std::sqrt(1.0 - kE2 * sLat * sLat);
    const double p = (rc + height) * cLat;
    const double zc = (rc * kOneMinusE2 + height) * sLat;
    const double radiusKm = std::sqrt(p * p + zc * zc) / 1000.0;
    const double geocentric = std::atan2(zc, p);
    const double sphi = std::sin(geocentric);
    const double cphi = std::cos(geocentric);
    if (!(cphi > 1e-12))
        return 0.0;  // a geographic pole: no north to refer to
    const double q = kMagReferenceRadiusKm / radiusKm;

    double sm[kMagMaxDegree + 1];
    double cm[kMagMaxDegree + 1];
    sm[0] = 0;
    cm[0] = 1;
    sm[1] = std::sin(lon);
    cm[1] = std::cos(lon);
    for (int m = 2; m <= kMagMaxDegree; ++m) {
        sm[m] = sm[m - 1] * cm[1] + cm[m - 1] * sm[1];
        cm[m] = cm[m - 1] * cm[1] - sm[m - 1] * sm[1];
    }

    // Gauss-normalised associated functions and their derivatives in the
    // colatitude; entries of higher order than degree stay 0.
    double pn[kMagMaxDegree + 1][kMagMaxDegree + 1] = {};
    double dp[kMagMaxDegree + 1][kMagMaxDegree + 1] = {};
    pn[0][0] = 1;

    // With the tables' negated coefficients: a = -north, b = east x cos,
    // z = -down, all in the geocentric frame.
    double a = 0, b = 0, z = 0;
    double qn = q * q;
    int k = 0;
    for (int n = 1; n <= kMagMaxDegree; ++n) {
        qn *= q;  // q^(n+2)
        for (int m = 0; m <= n; ++m, ++k) {
            if (m == n) {
                pn[n][n] = cphi * pn[n - 1][n - 1];
                dp[n][n] = cphi * dp[n - 1][n - 1] + sphi * pn[n - 1][n - 1];
            } else {
                const double kk = static_cast<double>((n - 1) * (n - 1) - m * m) /
                                  static_cast<double>((2 * n - 1) * (2 * n - 3));
                const double p2 = n >= 2 ? pn[n - 2][m] : 0.0;
                const double dp2 = n >= 2 ? dp[n - 2][m] : 0.0;
                pn[n][m] = sphi * pn[n - 1][m] - kk * p2;
                dp[n][m] = sphi * dp[n - 1][m] - cphi * pn[n - 1][m] - kk * dp2;
            }
            const double g = kMagG[k] + kMagGPerCentury[k] * t;
            const double h = kMagH[k] + kMagHPerCentury[k] * t;
            const double term = g * cm[m] + h * sm[m];
            a += dp[n][m] * term * qn;
            b -= m * (g * sm[m] - h * cm[m]) * qn * pn[n][m];
            z -= (n + 1) * term * qn * pn[n][m];
        }
    }

    // Back to geodetic north: rotate by the difference of the latitudes.
    const double psi = geocentric - lat;
    const double north = -a * std::cos(psi) + z * std::sin(psi);
    const double east = b / cphi;
    return (north == 0 && east == 0) ? 0.0 : std::atan2(east, north);
}

bool GetMagneticVariation(double lat, double lon, double& variation)
{
    if (!(lat >= kMagSouth && lat <= kMagNorth))
        return false;
    const int year = CTime(GetClock().Now()).GetGmtTm().tm_year + 1900;
    variation = MagneticDeclination(lat, lon, 0.0, year);
    return true;
}

bool GetMagneticVariationLatLon(const CLatOrLon& lat, const CLatOrLon& lon, double& variation)
{
    return GetMagneticVariation(lat.GetRadians(), lon.GetRadians(), variation);
}

double NormalizeAngle(double angle)
{
    if (angle > 0) {
        if (angle > kTwoPi)
            angle -= kTwoPi;
        if (angle > kPi)
            angle -= kTwoPi;
    } else {
        if (angle < -kTwoPi)
            angle += kTwoPi;
        if (angle < -kPi)
            angle += kTwoPi;
    }
    return angle;
}

void Vec3Subtract(double out[3], const double a[3], const double b[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

double Vec3Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Vec3Normalize(double v[3])
{
    const double len = std::sqrt(Vec3Dot(v, v));
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
    return len;
}

void Vec3RotateZ(double v[3], double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = v[0] * c - v[1] * s;
    const double y = v[1] * c + v[0] * s;
    v[0] = x;
    v[1] = y;
}

void GeoComputeSinCos(GeodeticPoint& point)
{
    point.sinLat = std::sin(point.lat);
    point.cosLat = std::cos(point.lat);
    point.sinLon = std::sin(point.lon);
    point.cosLon = std::cos(point.lon);
}

void GeoToEcef(GeodeticPoint& point)
{
    const double n = kA / std::sqrt(1.0 - kE2 * point.sinLat * point.sinLat);
    point.ecef[0] = (n + point.height) * point.cosLat * point.cosLon;
    point.ecef[1] = (n + point.height) * point.cosLat * point.sinLon;
    point.ecef[2] = (n * kOneMinusE2 + point.height) * point.sinLat;
}

void GeoComputeLocalAxes(GeodeticPoint& point)
{
    point.north[0] = -point.sinLat * point.cosLon;
    point.north[1] = -point.sinLat * point.sinLon;
    point.north[2] = point.cosLat;
    point.east[0] = -point.sinLon;
    point.east[1] = point.cosLon;
    point.east[2] = 0;
    point.up[0] = point.cosLat * point.cosLon;
    point.up[1] = point.cosLat * point.sinLon;
    point.up[2] = point.sinLat;
}
