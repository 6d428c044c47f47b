/*
 * Judges, for one receiver place and time, whether the satellites in view allow navigation, fault
 * detection and fault exclusion. BuildRaimSatelliteTable turns an almanac into a table slotted by
 * satellite number. ComputeRaimAvailability then locates each satellite present, picks the usable
 * ones and derives PDOP and a horizontal limit through the small float matrix routines. Positions
 * and intermediate matrices live in one static work area, so steps must run one at a time, and
 * GetRaimSatellitePosition answers for the latest step.
 */
#include "gps/RaimComputation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "foundation/Geodesy.h"
#include "gps/Almanac.h"

using navorix::ConvertedRecord;
using navorix::SatelliteState;

namespace {

constexpr double kSpeedOfLight = 299792458.0;  // m/s
constexpr double kNominalRange = 26559800.0;   // m, a GPS satellite at the zenith
// The bounds are the nominal range plus and minus a quarter: 26559800 x 1.25 and x 0.75.
constexpr double kMaxRange = 33199750.0;
constexpr double kMinRange = 19919850.0;
constexpr double kRangeTolerance = 0.5;             // m
constexpr int kLightTimeIterations = 10;            // converges in two or three
constexpr double kMaskAngle = 0.03490658503988659;  // 2 degrees
constexpr int kMaxUsed = 12;

// One per table entry, kept for the whole run (derived orbit constants).
struct CRaimPosition {
    std::int32_t id;
    std::int32_t computed;
    float elevation;  // rad
    SatelliteState orbit;
    double position[3];  // m, Earth-fixed at reception
    double los[3];
    double east, north, up;
    double range;
};

// The matrices of one geometry: h has a row per satellite, ht is its transpose, n is ht x h, g the
// inverse of n, s is g x ht and p is h x s. Each new geometry overwrites them.
struct CRaimWork {
    CRaimPosition positions[32];
    CRaimMatrix h, ht, n, g, s, p;
    CRaimInverseWork inverse;
};

CRaimWork& Work()
{
    static CRaimWork s_work{};
    return s_work;
}

// Elements are packed row by row using the current column count, so rows and cols must be set
// before any element is addressed.
float& At(CRaimMatrix& m, int i, int j)
{
    return m.a[i * m.cols + j];
}
float At(const CRaimMatrix& m, int i, int j)
{
    return m.a[i * m.cols + j];
}

void ReceiverGeometry(CRaimStep& s)
{
    GeodeticPoint p;
    p.lat = s.latitude;
    p.lon = s.longitude;
    p.height = s.height;
    GeoComputeSinCos(p);
    GeoToEcef(p);
    GeoComputeLocalAxes(p);
    s.sinLat = p.sinLat;
    s.cosLat = p.cosLat;
    s.sinLon = p.sinLon;
    s.cosLon = p.cosLon;
    std::copy(std::begin(p.ecef), std::end(p.ecef), s.ecef);
    std::copy(std::begin(p.north), std::end(p.north), s.north);
    std::copy(std::begin(p.east), std::end(p.east), s.east);
    std::copy(std::begin(p.up), std::end(p.up), s.up);
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Position at the moment of emission: iterates the light time until the
// range changes by at most half a metre. Step times count from the
// reference week: the record is moved to the week of the emission time
// first (it stays moved), so that steps days or weeks after the almanac
// see the satellite where it is, on either side of the half-week boundary.
void LocateSatellite(const CRaimStep& step, ConvertedRecord& entry, std::int32_t referenceWeek,
                     CRaimPosition& pos)
{
    pos.id = entry.id;
    pos.range = kNominalRange;
    if (pos.range > kMaxRange || pos.range < kMinRange)
        pos.range = kNominalRange;
    for (int it = 0; it < kLightTimeIterations; ++it) {
        const double b = pos.range;
        const double tau = b / kSpeedOfLight;
        navorix::AlignGpsAlmanacWeek(pos.orbit, entry, step.time - tau, 0, referenceWeek);
        navorix::GpsAlmanacPosition(pos.orbit, entry, step.time - tau);
        // Earth rotation during the signal's flight.
        const double a = -navorix::kOmegaEarth * tau;
        const double x = pos.orbit.pos[0], y = pos.orbit.pos[1];
        const double sat[3] = {x * std::cos(a) - y * std::sin(a), y * std::cos(a) + x * std::sin(a),
                               pos.orbit.pos[2]};
        for (int k = 0; k < 3; ++k) {
            pos.position[k] = sat[k];
            pos.los[k] = sat[k] - step.ecef[k];
        }
        // The length must be taken before the line of sight is scaled to a unit vector, which the
        // dot products below rely on.
        pos.range = std::sqrt(Dot(pos.los, pos.los));
        for (double& c : pos.los)
            c /= pos.range;
        if (std::fabs(pos.range - b) <= kRangeTolerance)
            break;
    }
    pos.east = Dot(pos.los, step.east);
    pos.north = Dot(pos.los, step.north);
    pos.up = Dot(pos.los, step.up);
    // The up component is the sine of the elevation. Rounding can push it slightly beyond 1, where
    // asin would return NaN, hence the clamp.
    pos.elevation = static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, pos.up))));
    pos.computed = 1;
}

// One row per satellite: its direction in east, north and up, and a 1 for the receiver clock. The
// used array holds table indices, whereas skip is a position within used; -1 skips none.
void BuildH(CRaimMatrix& h, const int* used, int n, int skip)
{
    CRaimWork& w = Work();
    MatrixInit(h, skip >= 0 ? n - 1 : n, 4);
    int row = 0;
    for (int i = 0; i < n; ++i) {
        if (i == skip)
            continue;
        const CRaimPosition& p = w.positions[used[i]];
        At(h, row, 0) = static_cast<float>(p.east);
        At(h, row, 1) = static_cast<float>(p.north);
        At(h, row, 2) = static_cast<float>(p.up);
        At(h, row, 3) = 1.0f;
        ++row;
    }
}

// G = (H^T H)^-1 and PDOP; false when H^T H is singular.
bool GeometryAndPdop(float& pdop)
{
    CRaimWork& w = Work();
    MatrixTranspose(w.ht, w.h);
    MatrixMultiply(w.n, w.ht, w.h);
    if (!MatrixInverse(w.g, w.n, w.inverse))
        return false;
    // Only the three position terms are summed; the clock term at (3, 3) is left out. Should
    // rounding make the sum negative, the root is NaN and the callers' limit tests reject it.
    const float sum = At(w.g, 0, 0) + At(w.g, 1, 1) + At(w.g, 2, 2);
    pdop = std::sqrt(sum);
    return true;
}

// Largest slope of the geometry in H whose inverse is in G.
float LargestSlope()
{
    CRaimWork& w = Work();
    // Relies on GeometryAndPdop having just run for the same H, because both g and ht are taken
    // from it.
    MatrixMultiply(w.s, w.g, w.ht);
    MatrixMultiply(w.p, w.h, w.s);
    const int m = w.h.rows;
    float best = 0.0f;
    for (int i = 0; i < m; ++i) {
        float p = At(w.p, i, i);
        // A value near 1 means the other satellites can hardly check this one. The cap keeps the
        // divisor below above zero and yields a very large slope instead.
        if (p > 0.9999999f)
            p = 0.9999999f;
        const float s0 = At(w.s, 0, i), s1 = At(w.s, 1, i);
        // Rows 0 and 1 are east and north, so only horizontal error counts. The factor m - 4 is
        // the number of spare satellites and is at least 1 for the calls made here. Squares are
        // compared, and one root is taken at the end.
        const float slope2 = (s0 * s0 + s1 * s1) * static_cast<float>(m - 4) / (1.0f - p);
        if (i == 0 || slope2 > best)
            best = slope2;
    }
    return std::sqrt(best);
}

// Dividing by 1852 turns metres into nautical miles. Five satellites with slope 10 give 131.6 x 10
// x 1.7 / 1852, about 1.21 nm.
float Hil(int satellites, float slope)
{
    const float fs = RaimFactor(satellites) * slope;
    return static_cast<float>(static_cast<double>(fs) * static_cast<double>(1.7f) / 1852.0);
}

}  // namespace

float RaimFactor(int satellites)
{
    // Indexed by satellite count minus 5, so 9 satellites give 76.2; counts outside 5 to 12 take
    // the nearest end.
    static const float kFactor[8] = {131.6f, 102.3f, 89.3f, 81.5f, 76.2f, 72.3f, 69.3f, 66.8f};
    if (satellites < 5)
        satellites = 5;
    if (satellites > 12)
        satellites = 12;
    return kFactor[satellites - 5];
}

// Satellites below the mask angle or excluded by the mask are reported too, since all table
// entries are located. On false the output array is left untouched.
bool GetRaimSatellitePosition(int prn, double position[3])
{
    if (prn < 1 || prn > 32)
        return false;
    const CRaimPosition& p = Work().positions[prn - 1];
    if (p.id != prn || !p.computed)
        return false;
    std::copy(std::begin(p.position), std::end(p.position), position);
    return true;
}

void MatrixInit(CRaimMatrix& m, int rows, int cols)
{
    m.rows = rows;
    m.cols = cols;
    for (int i = 0; i < rows * cols; ++i)
        m.a[i] = 0.0f;
}

void UnitVector(CRaimVector& v, int n, int k)
{
    v.length = n;
    for (int i = 0; i < n; ++i)
        v.v[i] = i == k ? 1.0f : 0.0f;
}

void MatrixCopy(CRaimMatrix& dst, const CRaimMatrix& src)
{
    dst.rows = src.rows;
    dst.cols = src.cols;
    std::memcpy(dst.a, src.a, sizeof(float) * static_cast<std::size_t>(src.rows * src.cols));
}

// dst must not be src, because elements would be overwritten before they are read; the same holds
// for both operands of MatrixMultiply.
void MatrixTranspose(CRaimMatrix& dst, const CRaimMatrix& src)
{
    dst.rows = src.cols;
    dst.cols = src.rows;
    for (int i = 0; i < src.rows; ++i)
        for (int j = 0; j < src.cols; ++j)
            At(dst, j, i) = At(src, i, j);
}

void MatrixMultiply(CRaimMatrix& dst, const CRaimMatrix& a, const CRaimMatrix& b)
{
    dst.rows = a.rows;
    dst.cols = b.cols;
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < b.cols; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < a.cols; ++k)
                sum += At(a, i, k) * At(b, k, j);
            At(dst, i, j) = sum;
        }
}

// Solves for one column of the inverse at a time from a factored copy of src. When it returns 0,
// dst has not been touched.
int MatrixInverse(CRaimMatrix& dst, const CRaimMatrix& src, CRaimInverseWork& work)
{
    const int n = src.rows;
    for (int i = 0; i < 12; ++i)
        work.perm[i] = i;
    MatrixCopy(work.lu, src);
    CRaimMatrix& a = work.lu;
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        float mag = std::fabs(At(a, i, i));
        for (int r = i + 1; r < n; ++r)
            if (std::fabs(At(a, r, i)) > mag) {
                mag = std::fabs(At(a, r, i));
                best = r;
            }
        if (mag == 0.0f)
            return 0;
        if (best != i) {
            for (int c = 0; c < n; ++c) {
                const float t = At(a, i, c);
                At(a, i, c) = At(a, best, c);
                At(a, best, c) = t;
            }
            // Records which source row now sits at row i; the right-hand sides must be reordered
            // the same way later.
            const int t = work.perm[i];
            work.perm[i] = work.perm[best];
            work.perm[best] = t;
        }
    }
    if (n > 0 && At(a, n - 1, n - 1) == 0.0f)
        return 0;
    // Factors in place: the upper triangle with its diagonal stays at and above the diagonal, and
    // the lower factor goes below it, its diagonal of ones not stored. The matrix 4 2 / 2 3
    // becomes 4 2 / 0.5 2, as 2 / 4 = 0.5 and 3 - 0.5 x 2 = 2.
    for (int c = 0; c < n; ++c) {
        for (int j = 0; j <= c; ++j) {
            float sum = At(a, j, c);
            for (int k = 0; k < j; ++k)
                sum -= At(a, j, k) * At(a, k, c);
            At(a, j, c) = sum;
        }
        for (int j = c + 1; j < n; ++j) {
            float sum = At(a, j, c);
            for (int k = 0; k < c; ++k)
                sum -= At(a, j, k) * At(a, k, c);
            At(a, j, c) = sum / At(a, c, c);
        }
    }
    dst.rows = n;
    dst.cols = n;
    for (int c = 0; c < n; ++c) {
        UnitVector(work.unit, n, c);
        float* x = work.column.v;
        for (int i = 0; i < n; ++i) {
            // Forward substitution, with the unit vector read through perm to match the swapped
            // rows. In the same example, column 0 gives 1 and -0.5.
            float sum = work.unit.v[work.perm[i]];
            for (int k = 0; k < i; ++k)
                sum -= At(a, i, k) * x[k];
            x[i] = sum;
        }
        // Back substitution runs from the last row up, because each row needs the results after
        // it: -0.5 / 2 = -0.25, then (1 + 2 x 0.25) / 4 = 0.375.
        for (int i = n - 1; i >= 0; --i) {
            float sum = x[i];
            for (int k = i + 1; k < n; ++k)
                sum -= At(a, i, k) * x[k];
            x[i] = sum / At(a, i, i);
        }
        for (int i = 0; i < n; ++i)
            At(dst, i, c) = x[i];
    }
    return 1;
}

void BuildRaimSatelliteTable(const CAlmanac& almanac, CRaimSatelliteTable& table)
{
    // Zeroing matters beyond tidiness: id 0 is what marks a slot as empty for
    // ComputeRaimAvailability.
    std::memset(static_cast<void*>(&table), 0, sizeof table);
    const std::int32_t week = almanac.GetWeek();
    table.referenceWeek = week < 0 ? 0 : week;
    const AlmanacRecord* records = almanac.GetRecords();
    for (int i = 0; i < almanac.GetSatelliteCount(); ++i) {
        const AlmanacRecord& r = records[i];
        if (r.id < 1 || r.id > 32)
            continue;
        // Satellite p always sits in slot p - 1, which the exclusion mask and the position lookup
        // depend on. A repeated id overwrites the earlier record.
        ConvertedRecord& e = table.entries[r.id - 1];
        e.present = 1;
        e.kind = navorix::kGpsAlmanac;
        e.id = r.id;
        e.recompute = 1;
        e.health = r.health & 0xFFFF;
        e.gps.week = r.week;
        e.gps.toa = static_cast<std::int32_t>(r.toa);
        e.gps.e = r.eccentricity;
        e.gps.sqrtA = r.sqrtA;
        e.gps.omega = r.argumentOfPerigee;
        e.gps.M0 = r.meanAnomaly;
        e.gps.Omega0 = r.rightAscension;
        e.gps.OmegaDot = r.rateOfRightAscension;
        // Stores the offset from the reference inclination. A record lying x above the reference
        // gives x, and the same inclination with a minus sign gives -x.
        e.gps.deltaI = r.inclination > 0.0 ? r.inclination - navorix::kGpsInclinationRef
                                           : r.inclination + navorix::kGpsInclinationRef;
        e.gps.af0 = r.af0;
        e.gps.af1 = r.af1;
    }
}

// Returns 0 only for a null argument. Poor geometry still returns 1, so callers must read the
// flags for the outcome.
int ComputeRaimAvailability(CRaimStep* step, CRaimSatelliteTable* table, std::uint32_t excludeMask,
                            CRaimResult* result)
{
    if (!step || !table || !result)
        return 0;
    CRaimWork& w = Work();
    // This value stands whenever fewer than five satellites are usable or the geometry is
    // rejected.
    result->hil = 16.0f;
    ReceiverGeometry(*step);

    for (int k = 0; k < 32; ++k) {
        ConvertedRecord& entry = table->entries[k];
        CRaimPosition& pos = w.positions[k];
        if (entry.id == 0) {
            // Clears what an earlier step may have left, so no old position is reported for an
            // empty slot.
            pos.computed = 0;
            pos.id = 0;
            continue;
        }
        LocateSatellite(*step, entry, table->referenceWeek, pos);
    }

    int used[kMaxUsed];
    int n = 0;
    // Takes satellites in ascending number and stops at twelve. Selection rests on mask and
    // elevation; health is not tested here, so an unhealthy satellite must have its bit set in
    // excludeMask to be left out.
    for (int k = 0; k < 32 && n < kMaxUsed; ++k) {
        const CRaimPosition& p = w.positions[k];
        if (p.id != 0 && p.computed && !((excludeMask >> k) & 1u) &&
            static_cast<double>(p.elevation) >= kMaskAngle)
            used[n++] = k;
    }
    // Done before the first early return so that no verdict of a previous step survives; other
    // flag bits are kept.
    result->flags &= ~(kRaimNavigation | kRaimDetection | kRaimExclusion);
    if (n < 4)
        return 1;

    BuildH(w.h, used, n, -1);
    float pdop = 0.0f;
    const bool inverse = GeometryAndPdop(pdop);
    // Four satellites just fix position and clock. With none to spare there is nothing to check
    // against, so detection is not attempted.
    if (n == 4) {
        if (inverse && pdop <= 13.0f)
            result->flags |= kRaimNavigation;
        return 1;
    }
    // The negated comparison also rejects a NaN PDOP.
    if (!inverse || !(pdop <= 13.0f))
        return 1;
    result->flags |= kRaimNavigation;
    const float hil = Hil(n, LargestSlope());
    result->hil = hil;
    if (hil <= 4.0f)
        result->flags |= kRaimDetection;
    // Exclusion needs every set with one satellite removed to keep a solvable geometry and a limit
    // within 4 nm. With 7 satellites, seven sets of six are tried, and a single failure withdraws
    // the flag. The loop overwrites the shared matrices, so the full set's limit is stored
    // beforehand.
    if (n > 6) {
        result->flags |= kRaimExclusion;
        for (int i = 0; i < n; ++i) {
            BuildH(w.h, used, n, i);
            float subsetPdop = 0.0f;
            if (!GeometryAndPdop(subsetPdop) || !(Hil(n - 1, LargestSlope()) <= 4.0f)) {
                result->flags &= ~kRaimExclusion;
                break;
            }
        }
    }
    return 1;
}
