/*
 * Turns almanac records into working records and computes from them Earth-fixed satellite
 * positions in metres for GPS, GLONASS and SBAS. A converter fills the elements and sets
 * recompute; PropagateSatellite then picks the model by kind and writes the position to the state.
 * The Kepler models derive their constants on first use, store them in the state and clear
 * recompute in the record, so a record and its state must stay paired. AlignGpsAlmanacWeek moves a
 * GPS almanac by whole weeks and has to run before the propagation that relies on it.
 */
#include "navorix/orbit/SatelliteOrbit.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace navorix {

namespace {

// Limit on the last change of E, in radians. At an orbit radius of 26,600 km, 1e-8 rad is about
// 0.27 m along the orbit.
constexpr double kKeplerTolerance = 1e-8;
constexpr int kKeplerMaxIterations = 50;  // e <= 0.03 converges in a handful

// Saturating truncation toward zero (a record from outside may hold anything).
std::int32_t TruncToInt32(double v)
{
    // NaN fails both range tests below, and casting it or an out-of-range value to an integer is
    // undefined behaviour.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Clears every byte, so a converter sets just the fields its kind needs.
ConvertedRecord EmptyRecord()
{
    ConvertedRecord r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// E - e sin E = M by Newton's method.
double SolveKeplerNewton(double M, double e)
{
    double E = M;
    // With M = 1 and e = 0.01 the first pass gives about 1.00846 and the third changes E by less
    // than the tolerance. A NaN never meets the tolerance, so the iteration cap is what ends the
    // loop then.
    for (int i = 0; i < kKeplerMaxIterations; ++i) {
        const double En = E + (M - (E - e * std::sin(E))) / (1.0 - e * std::cos(E));
        const double d = std::fabs(En - E);
        E = En;
        if (d <= kKeplerTolerance)
            break;
    }
    return E;
}

// Node and plane rotation shared by the GPS kinds.
void RotateToEarthFixed(SatelliteState& s, double r, double u, double ci, double si, double node)
{
    // Position in the orbital plane, with u measured from the ascending node. It is tilted by the
    // inclination and then turned by the node's Earth-fixed longitude.
    const double xp = r * std::cos(u);
    const double yp = r * std::sin(u);
    const double cO = std::cos(node), sO = std::sin(node);
    s.pos[0] = xp * cO - yp * ci * sO;
    s.pos[1] = xp * sO + yp * ci * cO;
    s.pos[2] = yp * si;
}

// For an inclination that changes with time, where caching its sine and cosine would gain nothing.
void RotateToEarthFixed(SatelliteState& s, double r, double u, double i, double node)
{
    RotateToEarthFixed(s, r, u, std::cos(i), std::sin(i), node);
}

// The sine and cosine of a fixed inclination, kept in the state between
// steps.
void CacheInclination(SatelliteState& s, double i)
{
    // The exact comparison is intended: a different inclination refreshes the cache by itself,
    // without the record's recompute flag.
    if (s.inclinationCached && s.cachedInclination == i)
        return;
    s.cosInclination = std::cos(i);
    s.sinInclination = std::sin(i);
    s.cachedInclination = i;
    s.inclinationCached = 1;
}

}  // namespace

// Brings an angle into [-pi, pi): 3.5 pi becomes -0.5 pi, and pi itself becomes -pi. The floor
// removes all the turns at once; the loops correct what rounding leaves at the edges.
double ReduceAngle(double a)
{
    if (!std::isfinite(a))
        return a;
    if (a >= kPi || a < -kPi)
        a -= kTwoPi * std::floor((a + kPi) / kTwoPi);
    while (a >= kPi)
        a -= kTwoPi;
    while (a < -kPi)
        a += kTwoPi;
    return a;
}

// Number of whole weeks to take off tk so that it lies within half a week of zero, both ends
// included. 400000 s gives 1 and wraps to -204800 s; 302400 s gives 0. AlignGpsAlmanacWeek uses
// the same count, so the two must agree on the boundary.
double WeeksToWrap(double tk)
{
    constexpr double half = 302400.0, week = 604800.0;
    if (!std::isfinite(tk))
        return 0.0;
    if (tk > half)
        return std::ceil((tk - half) / week);
    if (tk < -half)
        return -std::ceil((-half - tk) / week);
    return 0.0;
}

double WrapWeek(double tk)
{
    if (!std::isfinite(tk))
        return tk;
    return tk - 604800.0 * WeeksToWrap(tk);
}

ConvertedRecord ConvertGpsRecord(const AlmanacRecord& a)
{
    ConvertedRecord r = EmptyRecord();
    r.present = 1;
    r.kind = kGpsAlmanac;
    r.id = a.id;
    r.health = a.health;
    // Makes the next propagation rebuild the constants in the state, which may still belong to an
    // earlier record.
    r.recompute = 1;
    r.gps.week = a.week;
    r.gps.toa = TruncToInt32(a.toa);
    r.gps.e = a.eccentricity;
    r.gps.sqrtA = a.sqrtA;
    r.gps.omega = a.argumentOfPerigee;
    r.gps.M0 = a.meanAnomaly;
    r.gps.Omega0 = a.rightAscension;
    r.gps.OmegaDot = a.rateOfRightAscension;
    // Stored as an offset from the reference inclination; GpsAlmanacPosition adds the same
    // constant back.
    r.gps.deltaI = a.inclination - kGpsInclinationRef;
    r.gps.af0 = a.af0;
    r.gps.af1 = a.af1;
    return r;
}

ConvertedRecord ConvertGlonassRecord(const AlmanacRecord& a, std::int32_t rollovers)
{
    ConvertedRecord r = EmptyRecord();
    r.present = 1;
    r.kind = kGlonassAlmanac;
    // Slots 1 to 24 become ids 33 to 56, clear of the GPS ids 1 to 32.
    r.id = a.id + 32;
    r.health = a.health != 0 ? 1 : 0;
    r.recompute = 1;
    const std::int32_t toa = TruncToInt32(a.toa);
    r.glo.frequencyChannel = a.frequencyChannel;
    r.glo.e = a.eccentricity;
    r.glo.deltaI = a.inclination - kGlonassInclinationRef;
    r.glo.omega = a.argumentOfPerigee;
    r.glo.clock = a.af0;
    const double sma = a.sqrtA * a.sqrtA;
    const double T = kTwoPi * std::sqrt(sma * sma * sma / kMuGlonass);
    // The period is kept as its difference from 12 hours: a semi-major axis of 25,510 km gives
    // about 40,549 s, so roughly -2,650 s. GlonassAlmanacPosition adds the 43200 back and recovers
    // the axis from the period.
    r.glo.deltaT = T - 43200.0;
    // This becomes the reference time of the propagation, which puts the satellite at its
    // ascending node at that moment. toa must therefore be a time of node passage.
    const GlonassTime g = GpsToGlonassTime({GpsSeconds(rollovers, a.week, toa), 0.0});
    r.glo.N = g.dayNumber;
    r.glo.tLambda = g.timeOfDay;
    // Turns the node from its value at the start of the week into the Earth-fixed longitude at
    // toa.
    r.glo.lambda = ReduceAngle(a.rightAscension - toa * kOmegaEarth);
    r.glo.deltaTDot = 0.0;
    return r;
}

ConvertedRecord ConvertSbasRecord(const AlmanacRecord& a)
{
    ConvertedRecord r = EmptyRecord();
    r.present = 1;
    r.kind = kSbasAlmanac;
    r.id = a.id;
    r.health = a.health;
    r.recompute = 1;
    r.sbas.week = a.week;
    r.sbas.toa = TruncToInt32(a.toa);
    // A geostationary satellite is a fixed point on the equatorial plane, hence zero height and
    // velocity. At 42,164 km a float resolves 4 m.
    const double radius = a.sqrtA * a.sqrtA;
    r.sbas.x = static_cast<float>(radius * std::cos(a.meanAnomaly));
    r.sbas.y = static_cast<float>(radius * std::sin(a.meanAnomaly));
    r.sbas.z = 0.0f;
    r.sbas.vx = r.sbas.vy = r.sbas.vz = 0.0f;
    return r;
}

// Runs once per record, until recompute is set again. Code that changes the elements later must
// set the flag or update the state itself.
void PrepareGpsAlmanac(SatelliteState& s, ConvertedRecord& r)
{
    if (r.recompute != 1)
        return;
    const GpsAlmanacElements& g = r.gps;
    s.A = g.sqrtA * g.sqrtA;
    s.n = std::sqrt(kMuGps) / (s.A * g.sqrtA);
    s.sqrt1mE2 = std::sqrt(1.0 - g.e * g.e);
    s.correctedNode = g.Omega0 - g.toa * kOmegaEarth;
    s.correctedRate = g.OmegaDot - kOmegaEarth;
    r.recompute = 0;
}

int GpsAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatelliteAlm;
    PrepareGpsAlmanac(s, r);
    const GpsAlmanacElements& g = r.gps;
    // Assumes the toa nearest to t, at most half a week away; AlignGpsAlmanacWeek makes the
    // elements match that choice.
    const double tk = WrapWeek(t - g.toa);
    const double M = s.n * tk + g.M0;
    const double E = SolveKeplerNewton(M, g.e);
    // atan2 keeps the quadrant. The common divisor 1 - e cos E is positive for e < 1 and can be
    // left out.
    const double v = std::atan2(s.sqrt1mE2 * std::sin(E), std::cos(E) - g.e);
    const double u = v + g.omega;
    const double radius = s.A * (1.0 - g.e * std::cos(E));
    const double i = g.deltaI + kGpsInclinationRef;
    const double node = s.correctedNode + s.correctedRate * tk;
    CacheInclination(s, i);
    RotateToEarthFixed(s, radius, u, s.cosInclination, s.sinInclination, node);
    return kPropOk;
}

// Moves the elements by k whole weeks while toa stays the same. The updated week makes a repeated
// call for the same time find k = 0, so the shift is not applied twice.
void AlignGpsAlmanacWeek(SatelliteState& s, ConvertedRecord& r, double t, std::int32_t rollovers,
                         std::int32_t week)
{
    if (r.kind != kGpsAlmanac || r.id == 0 || !std::isfinite(t))
        return;
    // s.n is needed for the shift below.
    PrepareGpsAlmanac(s, r);
    GpsAlmanacElements& g = r.gps;
    const std::int32_t currentWeek = week & 1023;
    const std::int32_t almWeek = g.week & 1023;
    // The 10-bit weeks may lie on either side of a rollover. With rollovers 2, current week 3 and
    // almanac week 1020, the almanac belongs to rollover 1 and is 2051 - 2044 = 7 weeks old.
    std::int32_t almRollovers = rollovers;
    if (currentWeek - almWeek > 512)
        ++almRollovers;
    else if (almWeek - currentWeek > 512)
        --almRollovers;
    // The weeks from the almanac's week to the week t counts from, plus the
    // weeks the propagation will wrap off t - toa: the record then lies in
    // the week the propagation assumes, whatever side of the half-week
    // boundary t falls on.
    const double wrapped = WeeksToWrap(t - g.toa);
    if (std::fabs(wrapped) > 1.0e6)
        return;  // twenty thousand years: not a time of this almanac
    // Example in one week: t = 500000 and toa = 61440 differ by 438560 s, which the propagation
    // wraps to -166240 s. k = 1 moves M0 on by 604800 s of motion, and the sum is again 438560 s.
    const std::int64_t k = (static_cast<std::int64_t>(rollovers) * 1024 + currentWeek) -
                           (static_cast<std::int64_t>(almRollovers) * 1024 + almWeek) +
                           static_cast<std::int64_t>(wrapped);
    if (k == 0)
        return;
    const double D = static_cast<double>(k * kSecondsPerWeek);
    // The second modulo handles negative sums: week 0 with k = -1 gives 1023.
    g.week = static_cast<std::int32_t>(((almWeek + k) % 1024 + 1024) % 1024);
    g.M0 += s.n * D;
    g.Omega0 += (g.OmegaDot - kOmegaEarth) * D;
    g.af0 += g.af1 * D;
    // recompute is already cleared, so the propagation would go on using the old node.
    s.correctedRate = g.OmegaDot - kOmegaEarth;
    s.correctedNode = g.Omega0 - g.toa * kOmegaEarth;
}

int GpsEphemerisPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatellite;
    const GpsEphemerisElements& g = r.gpsEph;
    if (r.recompute == 1) {
        s.A = g.sqrtA * g.sqrtA;
        s.n = std::sqrt(kMuGps) / (s.A * g.sqrtA) + g.deltaN;
        s.sqrt1mE2 = std::sqrt(1.0 - g.e * g.e);
        s.correctedNode = g.Omega0 - g.toe * kOmegaEarth;
        s.correctedRate = g.OmegaDot - kOmegaEarth;
        r.recompute = 0;
    }
    const double tk = WrapWeek(t - g.toe);
    const double M = s.n * tk + g.M0;
    const double E = SolveKeplerNewton(M, g.e);
    const double v = std::atan2(s.sqrt1mE2 * std::sin(E), std::cos(E) - g.e);
    const double phi = v + g.omega;
    const double s2 = std::sin(2.0 * phi), c2 = std::cos(2.0 * phi);
    // The harmonic corrections vary with twice the argument of latitude and adjust the angle, the
    // radius and the inclination.
    const double u = phi + g.Cus * s2 + g.Cuc * c2;
    const double radius = s.A * (1.0 - g.e * std::cos(E)) + g.Crs * s2 + g.Crc * c2;
    const double i = g.i0 + g.Cis * s2 + g.Cic * c2 + g.IDOT * tk;
    RotateToEarthFixed(s, radius, u, i, s.correctedNode + s.correctedRate * tk);
    return kPropOk;
}

void Pz90ToWgs84(const double in[3], double out[3])
{
    constexpr double dx = 0.0, dy = 0.0, dz = 4.0, scale = 0.0;
    constexpr double rx = 0.0, ry = 0.0, rz = -3e-6;
    // Copies the input first, so in and out may be the same array. The rotation moves a point
    // 25,500 km from the axis by about 76 m.
    const double X = in[0], Y = in[1], Z = in[2];
    out[0] = (1.0 + scale) * (X + rz * Y - ry * Z) + dx;
    out[1] = (1.0 + scale) * (Y - rz * X + rx * Z) + dy;
    out[2] = (1.0 + scale) * (Z + ry * X - rx * Y) + dz;
}

int GlonassAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatelliteGlo;
    const GlonassAlmanacElements& g = r.glo;
    if (r.recompute == 1) {
        s.period = g.deltaT + 43200.0;
        s.n = kTwoPi / s.period;
        s.A = std::cbrt(kMuGlonass / (s.n * s.n));
        s.inclination = g.deltaI + kGlonassInclinationRef;
        s.sqrt1mE2 = std::sqrt(1.0 - g.e * g.e);
        // Slow drift of node and perigee due to the Earth's oblateness. The perigee term changes
        // sign near 63.4 degrees of inclination, where 5 cos² i = 1.
        const double c = std::pow(6378136.0 / s.A, 3.5) * 1.0100285023148147e-6;
        const double ci = std::cos(s.inclination);
        s.correctedRate = -2.0 * c * ci;
        s.perigeeRate = c * (5.0 * ci * ci - 1.0);
        r.recompute = 0;
    }
    // t counts seconds from the start of day 1 of a four-year cycle of 1461 days. A difference
    // beyond half a cycle means the cycle turned over: day 1 against N = 1461 gives -1460 days,
    // corrected to +1.
    double dt = t - (g.N - 1.0) * 86400.0 - g.tLambda;
    if (dt > 63115200.0)
        dt -= 126230400.0;
    else if (dt < -63115200.0)
        dt += 126230400.0;
    const double L = (s.correctedRate - kOmegaEarthGlonass) * dt + g.lambda;
    const double w = s.perigeeRate * dt + g.omega;
    const double e = g.e;
    // Time from perigee to the node angle w, so that dt can count from the node. For w = 1.5 pi
    // and e = 0 the arctangent gives -pi/2, a quarter period too early; adding the period gives
    // three quarters.
    const double Ew = 2.0 * std::atan(std::sqrt((1.0 - e) / (1.0 + e)) * std::tan(w / 2.0));
    double tw = (Ew - e * std::sin(Ew)) / s.n;
    if (w >= kPi)
        tw += s.period;
    const double M = (dt - tw) * s.n;
    double E = M;
    // Plain substitution: each pass shrinks the error by about the factor e.
    for (int it = 0; it < kKeplerMaxIterations; ++it) {
        const double En = M + e * std::sin(E);
        const double d = std::fabs(En - E);
        E = En;
        if (d <= kKeplerTolerance)
            break;
    }
    const double x = s.A * (std::cos(E) - e);
    const double y = s.A * s.sqrt1mE2 * std::sin(E);
    const double cL = std::cos(L), sL = std::sin(L), cw = std::cos(w), sw = std::sin(w);
    const double ci = std::cos(s.inclination), si = std::sin(s.inclination);
    // Earth-fixed unit vectors towards perigee and 90 degrees ahead of it in the orbital plane.
    const double P[3] = {cL * cw - sL * sw * ci, sL * cw + cL * sw * ci, sw * si};
    const double Q[3] = {-cL * sw - sL * cw * ci, -sL * sw + cL * cw * ci, cw * si};
    const double pz[3] = {x * P[0] + y * Q[0], x * P[1] + y * Q[1], x * P[2] + y * Q[2]};
    Pz90ToWgs84(pz, s.pos);
    return kPropOk;
}

namespace {

// Equations of motion of a GLONASS satellite in PZ-90 (state: x, y, z, vx, vy, vz).
bool GlonassDerivatives(const double y[6], const double acc[3], double d[6])
{
    const double r2 = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
    // Written as a negation so that NaN is rejected too.
    if (!(r2 >= 1.0))
        return false;  // "Radius too small": the record is unusable
    const double r = std::sqrt(r2);
    const double m = kMuGlonass / (r2 * r);
    const double k = -2.6332775766458304e25 / (r2 * r2 * r);
    const double q = 5.0 * y[2] * y[2] / r2;
    d[0] = y[3];
    d[1] = y[4];
    d[2] = y[5];
    // Oblateness, central gravity, centrifugal and Coriolis terms, then acc, held constant over
    // the whole arc. The frame turns about z, so the z equation has no rotation terms.
    d[3] = k * (1.0 - q) * y[0] - m * y[0] + 5.3174941173225e-9 * y[0] + 0.0001458423 * y[4] + acc[0];
    d[4] = k * (1.0 - q) * y[1] - m * y[1] + 5.3174941173225e-9 * y[1] - 0.0001458423 * y[3] + acc[1];
    d[5] = k * (3.0 - q) * y[2] - m * y[2] + acc[2];
    return true;
}

// Classic fourth-order Runge-Kutta step. out is written only after all four stages have succeeded.
bool Rk4Step(const double y[6], const double acc[3], double h, double out[6])
{
    double k1[6], k2[6], k3[6], k4[6], t[6];
    if (!GlonassDerivatives(y, acc, k1))
        return false;
    for (int i = 0; i < 6; ++i)
        t[i] = y[i] + 0.5 * h * k1[i];
    if (!GlonassDerivatives(t, acc, k2))
        return false;
    for (int i = 0; i < 6; ++i)
        t[i] = y[i] + 0.5 * h * k2[i];
    if (!GlonassDerivatives(t, acc, k3))
        return false;
    for (int i = 0; i < 6; ++i)
        t[i] = y[i] + h * k3[i];
    if (!GlonassDerivatives(t, acc, k4))
        return false;
    for (int i = 0; i < 6; ++i)
        out[i] = y[i] + h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    return true;
}

}  // namespace

int GlonassEphemerisPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatelliteAlm;
    const GlonassEphemerisElements& g = r.gloEph;
    double dt = t - ((g.NT - 1.0) * 86400.0 + g.tb);
    if (dt > 63115200.0)
        dt -= 126230400.0;
    else if (dt < -63115200.0)
        dt += 126230400.0;
    if (std::fabs(dt) > 1800.0)
        return kPropTooFar;
    double y[6] = {g.pos[0], g.pos[1], g.pos[2], g.vel[0], g.vel[1], g.vel[2]};
    if ((y[0] == 0.0 && y[1] == 0.0 && y[2] == 0.0) || (y[3] == 0.0 && y[4] == 0.0 && y[5] == 0.0))
        return kPropZeroState;

    double x = 0.0;
    double h = dt >= 0.0 ? 30.0 : -30.0;
    int steps = 0;
    while ((dt >= 0.0 && x < dt) || (dt < 0.0 && x > dt)) {
        if (++steps > 10000)
            return kPropTooManySteps;
        // Shortens the last step so that the integration ends at dt.
        if ((dt >= 0.0 && x + h > dt) || (dt < 0.0 && x + h < dt))
            h = dt - x;
        double d0[6];
        if (!GlonassDerivatives(y, g.acc, d0))
            return kPropRadiusTooSmall;
        double scale[6];
        // Relative error scale; the tiny constant prevents division by zero.
        for (int i = 0; i < 6; ++i)
            scale[i] = std::fabs(y[i]) + std::fabs(h * d0[i]) + 1e-30;
        double halves[6], full[6], mid[6], err = 0.0;
        for (;;) {
            if (x + h == x)
                return kPropNoSatellite;  // step underflow
            // Two half steps against one full step give the error estimate. y is untouched until a
            // step is accepted, so each retry starts from the same state.
            if (!Rk4Step(y, g.acc, h / 2.0, mid) || !Rk4Step(mid, g.acc, h / 2.0, halves) ||
                !Rk4Step(y, g.acc, h, full))
                return kPropRadiusTooSmall;
            err = 0.0;
            for (int i = 0; i < 6; ++i)
                err = std::fmax(err, std::fabs((halves[i] - full[i]) / scale[i]));
            err /= 1e-4;
            if (err <= 1.0)
                break;
            // An error of 16 times the tolerance cuts a 30 s step to 0.9 * 30 / 2 = 13.5 s. h
            // keeps its sign, so backward integration works the same way.
            h = 0.9 * h * std::pow(err, -0.25);
        }
        x += h;
        // The factor is about 1/15: a fourth-order half step pair has a sixteenth of the full
        // step's error, so this cancels the leading error term.
        for (int i = 0; i < 6; ++i)
            y[i] = halves[i] + (halves[i] - full[i]) * 0.06666666;
        // Growth is capped at 4, close to what the formula gives at 0.0006, so the switch is
        // nearly smooth.
        const double next = err > 0.0006 ? 0.9 * h * std::pow(err, -0.2) : 4.0 * h;
        if (std::fabs(next) <= 0.1 && !((dt >= 0.0 && x >= dt) || (dt < 0.0 && x <= dt)))
            return kPropBadKind;
        h = next;
    }
    Pz90ToWgs84(y, s.pos);
    // Beyond 17 minutes the position is still filled in, but the code tells the caller so.
    return std::fabs(dt) > 1020.0 ? kPropFar : kPropOk;
}

int SbasNavigationPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatellite;
    const SbasNavigationElements& g = r.sbasNav;
    const double tk = WrapWeek(t - g.t0);
    for (int i = 0; i < 3; ++i)
        s.pos[i] = g.pos[i] + g.vel[i] * tk + 0.5 * g.acc[i] * tk * tk;
    return kPropOk;
}

// Records from ConvertSbasRecord have zero velocity, so their position is the same at every finite
// t.
int SbasAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t)
{
    if (r.id == 0)
        return kPropNoSatelliteAlm;
    const SbasAlmanacElements& g = r.sbas;
    const double tk = WrapWeek(t - g.toa);
    s.pos[0] = g.x + g.vx * tk;
    s.pos[1] = g.y + g.vy * tk;
    s.pos[2] = g.z + g.vz * tk;
    return kPropOk;
}

int PropagateSatellite(SatelliteState& s, ConvertedRecord& r, double t)
{
    switch (r.kind) {
        case kGpsEphemeris:
            return GpsEphemerisPosition(s, r, t);
        case kGpsAlmanac:
            return GpsAlmanacPosition(s, r, t);
        case kGlonassEphemeris:
            return GlonassEphemerisPosition(s, r, t);
        case kGlonassAlmanac:
            return GlonassAlmanacPosition(s, r, t);
        case kSbasNavigation:
            return SbasNavigationPosition(s, r, t);
        case kSbasAlmanac:
            return SbasAlmanacPosition(s, r, t);
        // An unknown kind leaves the state's position as it was.
        default:
            return kPropBadKind;
    }
}

}  // namespace navorix
