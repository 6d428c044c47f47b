#pragma once

// Satellite orbits from almanacs: the converted satellite records, their
// propagation to an Earth-fixed position and the GPS week alignment.
// Units: metres, seconds, radians; positions WGS-84 Earth-fixed.

#include <cstdint>

#include "navorix/Navorix.h"
#include "navorix/orbit/TimeScales.h"

namespace navorix {

// Earth gravitational constants and rotation rates.
inline constexpr double kMuGps = 3.986005e14;
inline constexpr double kMuGlonass = 3.9860044e14;
inline constexpr double kOmegaEarth = 7.2921151467e-5;                // GPS kinds, conversions
inline constexpr double kOmegaEarthGlonass = 7.292115e-5;             // GLONASS almanac propagation
inline constexpr double kGpsInclinationRef = 0.9424777960769379;      // 0.3 pi
inline constexpr double kGlonassInclinationRef = 1.0995574287564276;  // 63 degrees
inline constexpr double kTwoPi = 6.2831853072;
inline constexpr double kPi = 3.1415926536;
// Nominal signal transit times subtracted from the receiver time.
inline constexpr double kTransitGps = 0.06731857143651025;
inline constexpr double kTransitGlonass = 0.06371074218284704;
inline constexpr double kTransitSbas = 0.13687569151589532;

enum RecordKind : std::int32_t {
    kGpsEphemeris = 0,
    kGpsAlmanac = 1,
    kGlonassEphemeris = 2,
    kGlonassAlmanac = 3,
    kSbasNavigation = 4,
    kSbasAlmanac = 5,
};

// Codes of PropagateSatellite (0 = position computed).
enum PropagationCode : std::int32_t {
    kPropOk = 0,
    kPropNoSatellite = 1,  // GPS ephemeris, SBAS navigation; GLONASS ephemeris: step underflow
    kPropBadKind = 2,      // GLONASS ephemeris: step below 0.1 s
    kPropTooManySteps = 3,
    kPropNoSatelliteAlm = 4,  // GPS almanac, GLONASS ephemeris, SBAS almanac
    kPropTooFar = 5,
    kPropFar = 6,
    kPropZeroState = 7,
    kPropRadiusTooSmall = 8,  // GLONASS ephemeris: the orbit fell into the Earth's centre
    kPropNoSatelliteGlo = 9,
};

struct GpsAlmanacElements {
    std::int32_t week;  // 10 bits
    std::int32_t toa;   // whole seconds of the week
    double e, sqrtA, omega, M0, Omega0, OmegaDot, deltaI, af0, af1;
};

struct GlonassAlmanacElements {
    double frequencyChannel;
    double e;
    double deltaI;   // inclination - 63 degrees
    double lambda;   // longitude of the ascending node, rad
    double N;        // day within the four-year interval, 1-based
    double tLambda;  // time of day of the node crossing, s
    double omega;
    double deltaT;  // draconic period - 43200 s
    double deltaTDot;
    double clock;
};

struct SbasAlmanacElements {
    std::int32_t week;
    std::int32_t toa;
    float x, y, z;
    float vx, vy, vz;
};

struct GpsEphemerisElements {
    double toe, sqrtA, e, M0, deltaN, omega, Omega0, OmegaDot, i0, IDOT, Cuc, Cus, Crc, Crs, Cic, Cis;
};

struct GlonassEphemerisElements {
    double NT;                      // day number of the reference epoch
    double tb;                      // time of day of the reference epoch, s
    double pos[3], vel[3], acc[3];  // PZ-90
};

struct SbasNavigationElements {
    double t0;
    double pos[3], vel[3], acc[3];
};

struct ConvertedRecord {
    std::int32_t present;
    std::int32_t kind;
    std::int32_t id;  // GPS 1-32, GLONASS slot + 32, SBAS 120-137; 0 = none
    std::int32_t health;
    std::int32_t recompute;
    union {
        GpsAlmanacElements gps;
        GlonassAlmanacElements glo;
        SbasAlmanacElements sbas;
        GpsEphemerisElements gpsEph;
        GlonassEphemerisElements gloEph;
        SbasNavigationElements sbasNav;
    };
};

// Per satellite: derived orbit constants, the position, and the look angles
// from the receiver.
struct SatelliteState {
    // Derived constants.
    double A;              // semi-major axis
    double n;              // mean motion
    double sqrt1mE2;       // sqrt(1 - e^2)
    double correctedNode;  // Omega0 - toa x omega_e (GPS); lambda (GLONASS)
    double correctedRate;  // OmegaDot - omega_e (GPS); node rate (GLONASS)
    double inclination;    // GLONASS
    double perigeeRate;    // GLONASS
    double period;         // GLONASS draconic period
    // Sine and cosine of a fixed inclination (GPS almanac), and the angle.
    double cachedInclination, sinInclination, cosInclination;
    std::int32_t inclinationCached;
    // Result.
    double pos[3];
    // Look angles.
    double los[3];
    double east, north, up;
    double range;
    double azimuth, elevation, previousElevation;
    std::int32_t valid;
};

// Conversion of the input records (at initialisation).
ConvertedRecord ConvertGpsRecord(const AlmanacRecord& r);
ConvertedRecord ConvertGlonassRecord(const AlmanacRecord& r, std::int32_t rollovers);
ConvertedRecord ConvertSbasRecord(const AlmanacRecord& r);

// Reduces an angle by whole turns into [-pi, pi).
double ReduceAngle(double a);
// tk wrapped into [-302400, 302400] by whole weeks (both ends kept), and
// the number of weeks that takes off (WrapWeek(tk) = tk - weeks x 604800).
double WrapWeek(double tk);
double WeeksToWrap(double tk);

int GpsEphemerisPosition(SatelliteState& s, ConvertedRecord& r, double t);
int GpsAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t);
int GlonassEphemerisPosition(SatelliteState& s, ConvertedRecord& r, double t);
int GlonassAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t);
int SbasNavigationPosition(SatelliteState& s, ConvertedRecord& r, double t);
int SbasAlmanacPosition(SatelliteState& s, ConvertedRecord& r, double t);
int PropagateSatellite(SatelliteState& s, ConvertedRecord& r, double t);

// Computes the derived constants of a GPS almanac record when it asks for it.
void PrepareGpsAlmanac(SatelliteState& s, ConvertedRecord& r);

// Moves a GPS almanac record by whole weeks so that propagating it to t
// (seconds from the start of the 10-bit week of the given rollover; the
// signal's emission time, the same t the propagation gets) wraps tk by
// the same weeks the record was moved: the two agree at the half-week
// boundary.
void AlignGpsAlmanacWeek(SatelliteState& s, ConvertedRecord& r, double t, std::int32_t rollovers,
                         std::int32_t week);

// PZ-90 to WGS-84.
void Pz90ToWgs84(const double in[3], double out[3]);

}  // namespace navorix
