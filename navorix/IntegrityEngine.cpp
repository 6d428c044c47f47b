/*
 * Holds the one engine state and runs a prediction step over it. A step places the satellites,
 * keeps the highest ones above the mask within the receiver's channels, weights their directions
 * into a geometry matrix and passes that on for protection levels and exclusion.
 * InitIntegrityEngine must fill the slots first. A slot's record lasts from step to step, while
 * its id is cleared to drop the satellite from the current step and restored from the record at
 * the next. Because the functions work on shared state, steps must run one after another.
 */
#include "navorix/IntegrityEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace navorix {

namespace {

// While this is null, DebugOutput falls back to StderrSink.
DebugSink s_debugSink = nullptr;

void StderrSink(const char* text)
{
    // Adds a line end only when the text lacks one. The length test comes first so that an empty
    // text does not read before its start.
    const std::size_t n = std::strlen(text);
    std::fprintf(stderr, "%s%s", text, n > 0 && text[n - 1] == '\n' ? "" : "\n");
}

// Copies acceptable records into the slots and counts them. A record needs the expected kind, a
// non-zero id and health 0, and for GLONASS a frequency channel of at most 10. A null array
// empties the whole constellation.
void InitSlots(SatelliteSlot* slots, int count, const ConvertedRecord* converted, std::int32_t kind,
               bool glonass, int& accepted)
{
    for (int k = 0; k < count; ++k) {
        SatelliteSlot& slot = slots[k];
        slot.elevation = 0.0f;
        slot.azimuth = 0.0f;
        // Clears what earlier steps left in the state, so that nothing derived from a former
        // almanac is carried over.
        std::memset(&slot.state, 0, sizeof slot.state);
        const ConvertedRecord* r = converted ? &converted[k] : nullptr;
        const bool ok = r && r->kind == kind && r->id != 0 && r->health == 0 &&
                        (!glonass || r->glo.frequencyChannel <= 10.0);
        if (ok) {
            slot.id = r->id;
            slot.record = *r;
            slot.record.present = 1;
            // Forces the constants derived from the elements to be computed again for the new
            // record.
            slot.record.recompute = 1;
            ++accepted;
        } else {
            slot.id = 0;
            std::memset(&slot.record, 0, sizeof slot.record);
            slot.record.present = 0;
            // The kind is kept even in an empty slot, because EmissionTime chooses the transit
            // time by it.
            slot.record.kind = kind;
            slot.record.id = 0;
        }
    }
}

}  // namespace

EngineState& Engine()
{
    // Built on first use, zeroed, and shared by the whole process.
    static EngineState s_state{};
    return s_state;
}

void SetDebugSink(DebugSink sink)
{
    s_debugSink = sink;
    SetMatrixMessageSink(sink);
}

void DebugOutput(const char* text)
{
    (s_debugSink ? s_debugSink : StderrSink)(text);
}

// Each non-null array must hold as many entries as its constellation has slots. The settings are
// stored even when no satellite is accepted, in which case the result is 0.
std::int32_t InitIntegrityEngine(const ConvertedRecord* gpsConverted, const ConvertedRecord* gloConverted,
                                 const ConvertedRecord* sbasConverted, std::int32_t mode,
                                 std::int32_t errorModel, std::int32_t maskAngle)
{
    EngineState& e = Engine();
    e.receiverModel = mode;
    e.errorModel = errorModel;
    e.maskAngle = maskAngle;
    int accepted = 0;
    InitSlots(e.gps, kGpsSlots, gpsConverted, kGpsAlmanac, false, accepted);
    InitSlots(e.glo, kGlonassSlots, gloConverted, kGlonassAlmanac, true, accepted);
    InitSlots(e.sbas, kSbasSlots, sbasConverted, kSbasAlmanac, false, accepted);
    return accepted > 0 ? 1 : 0;
}

// Clears the computed figures of a failed step but keeps the satellite counts and the detection
// minimum, so the result block can still report how many satellites there were.
void ResetSolution(SolutionRecord& s)
{
    SolutionRecord kept{};
    kept.satellites = s.satellites;
    kept.gps = s.gps;
    kept.glonass = s.glonass;
    kept.sbas = s.sbas;
    kept.minForDetection = s.minForDetection;
    s = kept;
}

// Leaves count and started alone; the callers set those themselves.
void ResetExclusionTable()
{
    ExclusionTable& t = Engine().exclusion;
    t.done = 0;
    t.available = 0;
    std::memset(t.entries, 0, sizeof t.entries);
}

// ---------------------------------------------------------------------------
// Receiver and look angles.

void SetReceiverPosition(ReceiverRecord& rx, double gpsTime, double glonassTime, double latitude,
                         double longitude, double altitude)
{
    // Angles are radians, altitude metres above the ellipsoid. The derived sines, position and
    // local axes must be refreshed together through this function, since LookAngles reads them
    // without checking.
    rx.gpsTime = gpsTime;
    rx.glonassTime = glonassTime;
    rx.latitude = latitude;
    rx.longitude = longitude;
    rx.altitude = altitude;
    rx.sinLat = std::sin(latitude);
    rx.cosLat = std::cos(latitude);
    rx.sinLon = std::sin(longitude);
    rx.cosLon = std::cos(longitude);
    // WGS-84: a = 6378137 m, e^2 = 0.006694379991013.
    const double N = 6378137.0 / std::sqrt(1.0 - 0.006694379991013 * rx.sinLat * rx.sinLat);
    // N is the ellipsoid's radius of curvature in the east-west direction. At latitude and
    // longitude 0 it is 6378137, so x is 6378137 plus altitude. The factor on the polar axis is 1
    // - e^2.
    rx.pos[0] = (N + altitude) * rx.cosLat * rx.cosLon;
    rx.pos[1] = (N + altitude) * rx.cosLat * rx.sinLon;
    rx.pos[2] = (0.993305620008987 * N + altitude) * rx.sinLat;
    // Unit vectors of the local east, north and up directions in Earth-fixed axes. East follows
    // the circle of latitude and so has no polar part.
    rx.east[0] = -rx.sinLon;
    rx.east[1] = rx.cosLon;
    rx.east[2] = 0.0;
    rx.north[0] = -rx.sinLat * rx.cosLon;
    rx.north[1] = -rx.sinLat * rx.sinLon;
    rx.north[2] = rx.cosLat;
    rx.up[0] = rx.cosLat * rx.cosLon;
    rx.up[1] = rx.cosLat * rx.sinLon;
    rx.up[2] = rx.sinLat;
}

void LookAngles(const ReceiverRecord& rx, SatelliteState& s)
{
    // Saved before either exit, so the previous value is kept even when no angle can be computed.
    s.previousElevation = s.elevation;
    // A position within a metre of the Earth's centre on every axis has no meaningful local
    // horizon. The angles become zero, while range and line of sight keep their old values.
    if (std::fabs(rx.pos[0]) <= 1.0 && std::fabs(rx.pos[1]) <= 1.0 && std::fabs(rx.pos[2]) <= 1.0) {
        s.east = s.north = s.up = 0.0;
        s.azimuth = s.elevation = 0.0;
        return;
    }
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = s.pos[i] - rx.pos[i];
    s.range = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        s.los[i] = s.range > 0.0 ? d[i] / s.range : 0.0;
    auto dot = [&](const double* v) { return s.los[0] * v[0] + s.los[1] * v[1] + s.los[2] * v[2]; };
    s.east = dot(rx.east);
    s.north = dot(rx.north);
    s.up = dot(rx.up);
    // Counted from north towards east, from -pi to pi, so a satellite due west gives -pi/2 and not
    // 270 degrees.
    s.azimuth = std::atan2(s.east, s.north);
    // Rounding can push the up component just past one, where asin would return NaN, hence the
    // limits.
    s.elevation = std::asin(std::fmax(-1.0, std::fmin(1.0, s.up)));
}

double EmissionTime(const ReceiverRecord& rx, const ConvertedRecord& r)
{
    // Takes a fixed transit time per system off the reception time instead of iterating on the
    // range. GLONASS records are evaluated on the GLONASS time scale.
    switch (r.kind) {
        case kGlonassEphemeris:
        case kGlonassAlmanac:
            return rx.glonassTime - kTransitGlonass;
        case kSbasNavigation:
        case kSbasAlmanac:
            return rx.gpsTime - kTransitSbas;
        default:
            return rx.gpsTime - kTransitGps;
    }
}

// On failure the old direction stays in the state, but valid is cleared, and CollectGeometryRows
// then skips the satellite.
std::int32_t SatellitePositionAt(const ReceiverRecord& rx, SatelliteState& s, ConvertedRecord& r)
{
    const int rc = PropagateSatellite(s, r, EmissionTime(rx, r));
    if (rc != kPropOk) {
        s.valid = 0;
        return rc;
    }
    LookAngles(rx, s);
    s.valid = 1;
    return kPropOk;
}

// ---------------------------------------------------------------------------
// Error models.

float UraMetres(int index)
{
    static const float kUra[15] = {2.0f,  2.828f, 4.0f,   5.657f, 8.0f,    11.314f, 16.0f,  32.0f,
                                   64.0f, 128.0f, 256.0f, 512.0f, 1024.0f, 2048.0f, 4096.0f};
    // Out-of-range indices use the nearest end: -1 gives 2 m and 20 gives 4096 m.
    if (index < 0)
        index = 0;
    return kUra[index > 14 ? 14 : index];
}

namespace {
// Index 7 means 32 m for the large error model. The small one uses 5.657 m, or 16 m for
// identifiers from 120 up.
int UraIndex(std::int32_t id, std::int32_t errorModel)
{
    if (id >= 120)
        return errorModel == 0 ? 7 : 6;
    return errorModel == 0 ? 7 : 3;
}
}  // namespace

// Returns one over the root sum square of four error parts in metres: range accuracy, troposphere,
// ionosphere and airborne receiver. Elevation and azimuth are radians, unlike the degrees kept in
// the slot.
float SbasModelWeight(const ReceiverRecord& rx, double elevation, double azimuth, std::int32_t id,
                      std::int32_t errorModel)
{
    constexpr double kPiD = std::numbers::pi;
    const double ura = UraMetres(UraIndex(id, errorModel));
    // Troposphere, elevation at least 2 degrees.
    const double et = std::fmax(elevation, 0.03490658503988659);
    const double etDeg = et * 180.0 / kPiD;
    // Close to 1 overhead, so the part is 0.12 m there. At 2 degrees the mapping is about 17.6,
    // raised by the factor 1.06 below 4 degrees, which gives about 2.2 m.
    double mapping = 1.001 / std::sqrt(0.002001 + std::sin(et) * std::sin(et));
    if (etDeg < 4.0)
        mapping *= 1.0 + 0.015 * (4.0 - etDeg) * (4.0 - etDeg);
    const double sigmaTropo = 0.12 * mapping;
    // Ionosphere (no corrections), pierce point in semicircles.
    const double latSc = rx.latitude / kPiD, lonSc = rx.longitude / kPiD;
    // Earth angle between receiver and pierce point, in semicircles. It is almost zero overhead
    // and about 0.077, or 14 degrees, at 5 degrees elevation.
    const double psi = 0.0137 / (elevation / kPiD + 0.11) - 0.022;
    double phiI = latSc + psi * std::cos(azimuth);
    // Holding the latitude within 0.416 semicircles, about 75 degrees, keeps the cosine in the
    // longitude formula away from zero.
    if (phiI > 0.416)
        phiI = 0.416;
    if (phiI < -0.416)
        phiI = -0.416;
    const double lambdaI = lonSc + psi * std::sin(azimuth) / std::cos(phiI * kPiD);
    const double phiM = phiI + 0.064 * std::cos((lambdaI - 1.617) * kPiD);
    const double absM = std::fabs(phiM) * 180.0;
    // Vertical error in metres by geomagnetic latitude: 9 up to 20 degrees, 4.5 up to 55 and 6
    // beyond.
    const double tauVert = absM <= 20.0 ? 9.0 : (absM <= 55.0 ? 4.5 : 6.0);
    // Slant factor for a thin shell 350 km up. The ratio stays below one, so the root is real; the
    // factor grows from 1 overhead to about 3.1 at the horizon.
    const double ratio = 6378.1363 * std::cos(elevation) / 6728.1363;
    const double sigmaIono = tauVert / std::sqrt(1.0 - ratio * ratio);
    // Airborne receiver: C/N0 estimated from the elevation.
    const double eDeg = std::fmax(0.0, elevation * 180.0 / kPiD);
    // Gives 30 at the horizon and about 44 overhead, cut to whole numbers, so the weight moves in
    // small steps with elevation.
    const double r = 9.4868 - std::sqrt(eDeg);
    const double cn0 = std::trunc(45.0 - r * r / 6.0);
    // Multipath error in metres, 0.66 at the horizon and falling towards 0.13 with height.
    const double mp = 0.13 + 0.53 * std::exp(-eDeg / 10.0);
    const bool sbas = id >= 120;
    double c = cn0 + 3.8;
    if (c < 30.0)
        c = 30.0;
    const double cMax = sbas ? 53.5 : 48.0;
    if (c > cMax)
        c = cMax;
    const double noise2 = sbas ? 0.9216 + 2277.7560335 * std::pow(10.0, -c / 10.0)
                               : 0.0196 + 108.66662960375001 * std::pow(10.0, -c / 10.0);
    const double cap = sbas ? 1.8 : 0.36;
    // The noise part is limited to 0.36 m, or 1.8 m for SBAS, before the multipath is added.
    const double sigmaAir = std::sqrt(noise2 + 0.000729) > cap ? std::sqrt(cap * cap + mp * mp)
                                                               : std::sqrt(mp * mp + noise2 + 0.000729);
    const double sigma2 = ura * ura + sigmaTropo * sigmaTropo + sigmaIono * sigmaIono + sigmaAir * sigmaAir;
    return static_cast<float>(1.0 / std::sqrt(sigma2));
}

float ElevationModelWeight(int elevationDegrees, std::int32_t id, std::int32_t errorModel)
{
    constexpr double kDegToRad = std::numbers::pi / 180.0;
    // Also covers negative elevations, and keeps the sine in the divisor well above zero.
    const int e = elevationDegrees < 5 ? 5 : elevationDegrees;
    const double ura = UraMetres(UraIndex(id, errorModel));
    // At 30 degrees this is about 2.09 m; with a range accuracy of 32 m the weight comes to about
    // 0.031.
    const double m = 1.0458689159999999 / std::sin(e * kDegToRad);
    double sigma2 = ura * ura + m * m;
    if (sigma2 < 4.0)
        sigma2 = 4.0;
    return static_cast<float>(1.0 / std::sqrt(sigma2));
}

// ---------------------------------------------------------------------------
// Sorting.

namespace {
// Puts the higher satellite first and never returns 0: two equal elevations give 1 in either
// order. A sort must therefore ask both ways round to recognise a tie.
int CompareSlots(const SatelliteSlot* slots, int a, int b)
{
    return slots[a].elevation > slots[b].elevation ? -1 : 1;
}
}  // namespace

int CompareGpsElevation(int a, int b)
{
    return CompareSlots(Engine().gps, a, b);
}
int CompareGlonassElevation(int a, int b)
{
    return CompareSlots(Engine().glo, a, b);
}
int CompareSbasElevation(int a, int b)
{
    return CompareSlots(Engine().sbas, a, b);
}

// Sorts the slot indices in place. The comparator is asked in both directions, so equal satellites
// count as neither later nor earlier; their final order is not defined by the elevation.
void HeapSortIndices(int* list, int count, SlotComparator compare)
{
    // Max-heap on "comes later", so the list ends in comparator order.
    auto later = [&](int x, int y) { return compare(list[x], list[y]) > 0 && compare(list[y], list[x]) < 0; };
    // Moves an entry down until neither child comes later than it; end marks the part still in the
    // heap.
    auto sift = [&](int root, int end) {
        for (;;) {
            int child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && later(child + 1, child))
                ++child;
            if (!later(child, root))
                return;
            const int t = list[root];
            list[root] = list[child];
            list[child] = t;
            root = child;
        }
    };
    for (int i = count / 2 - 1; i >= 0; --i)
        sift(i, count);
    // Moves the latest entry behind the shrinking heap each time. Slots 0, 1 and 2 at 10, 50 and
    // 30 degrees end as 1, 2, 0.
    for (int end = count - 1; end > 0; --end) {
        const int t = list[0];
        list[0] = list[end];
        list[end] = t;
        sift(0, end);
    }
}

// ---------------------------------------------------------------------------
// Geometry.

int CollectGeometryRows(GeometryRow* rows)
{
    // The caller's array must have room for every usable slot. The rows come out as GPS, SBAS,
    // GLONASS, and this order becomes the row order of the geometry matrix.
    EngineState& e = Engine();
    int n = 0;
    auto take = [&](const SatelliteSlot& slot, bool glonass) {
        // Skips slots dropped by KeepFirst, satellites whose propagation failed and unhealthy
        // ones.
        if (slot.id == 0 || !slot.state.valid || slot.record.health != 0)
            return;
        GeometryRow& r = rows[n++];
        // The row points into the engine state rather than copying the slot, which lets the
        // exclusion analysis name a satellite by address.
        r.slot = &slot;
        r.v[0] = slot.state.east;
        r.v[1] = slot.state.north;
        r.v[2] = slot.state.up;
        r.v[3] = glonass ? 0.0 : 1.0;
        r.v[4] = glonass ? 1.0 : 0.0;
        // Model 0 weights with radian angles from the state, model 4 uses the same 1/33 for each
        // satellite, and the others use the slot's elevation cut to whole degrees, so 12.9 counts
        // as 12.
        if (e.receiverModel == 0)
            r.w = SbasModelWeight(e.receiver, slot.state.elevation, slot.state.azimuth, slot.record.id,
                                  e.errorModel);
        else if (e.receiverModel == 4)
            r.w = 1.0f / 33.0f;
        else
            r.w = ElevationModelWeight(static_cast<int>(slot.elevation), slot.record.id, e.errorModel);
        // The clock entries are scaled as well, so the one that was 1 now holds the weight itself.
        for (double& x : r.v)
            x *= r.w;
        r.id = slot.id;
        r.glonass = glonass;
    };
    for (const SatelliteSlot& s : e.gps)
        take(s, false);
    for (const SatelliteSlot& s : e.sbas)
        take(s, false);
    for (const SatelliteSlot& s : e.glo)
        take(s, true);
    return n;
}

void FillGeometryMatrix(SolutionRecord& sol, Matrix& g, const GeometryRow* rows, int count,
                        const SatelliteSlot* left)
{
    // Builds matrix and counts from ready rows, leaving out the one whose slot is left; null
    // leaves out none. Reusing the rows spares the exclusion analysis a new weight computation for
    // each subset.
    const EngineState& e = Engine();
    const GeometryRow* used[kMaxSolution];
    int n = 0, nGps = 0, nGlo = 0, nSbas = 0;
    double sumW2 = 0.0;
    for (int i = 0; i < count && n < kMaxSolution; ++i) {
        const GeometryRow& r = rows[i];
        if (r.slot == left)
            continue;
        used[n++] = &r;
        sumW2 += static_cast<double>(r.w) * r.w;
        if (r.glonass)
            ++nGlo;
        else if (r.slot >= e.sbas && r.slot < e.sbas + kSbasSlots)
            ++nSbas;
        else
            ++nGps;
    }

    // Scales the weights so that their mean square is one. Eight satellites at 1/33 give 33, which
    // turns the rows back into plain unit directions and the dilution figures into unweighted
    // ones.
    const float v = n > 0 ? static_cast<float>(std::sqrt(n / sumW2)) : 0.0f;
    // A second clock is solved only when GLONASS is mixed with another system: 6 GPS and 2 GLONASS
    // give five columns, 8 GLONASS alone give four.
    const std::uint32_t cols = (nGlo > 0 && (nGps > 0 || nSbas > 0)) ? 5 : 4;
    MatInit(g, kMaxSolution, 5, kDouble, static_cast<std::uint32_t>(n), cols);
    for (int i = 0; i < n; ++i) {
        const GeometryRow& r = *used[i];
        double x[5];
        for (int j = 0; j < 5; ++j)
            x[j] = r.v[j] * v;
        double* out = g.d + g.rowStart[i];
        out[0] = x[0];
        out[1] = x[1];
        out[2] = x[2];
        if (cols == 5) {
            out[3] = x[3];
            out[4] = x[4];
        } else {
            // One clock: GLONASS-only rows carry their clock weight in column 3.
            out[3] = r.glonass ? x[4] : x[3];
        }
        // Ties each matrix row to its satellite, so that a slope's row index can be turned into an
        // identifier.
        sol.rowIds[i] = r.id;
    }
    sol.columns = static_cast<std::int32_t>(cols);
    // Model 0 takes its sigma from the satellite weights; the others use a fixed 33 or 14 m.
    if (e.receiverModel == 0)
        sol.sigma = v;
    else
        sol.sigma = e.errorModel == 0 ? 33.0 : 14.0;
    // Fewer rows than unknowns cannot be solved, so the total becomes 0 while the counts per
    // system keep their values. Four satellites with two clocks are such a case.
    sol.satellites = n >= static_cast<int>(cols) ? n : 0;
    sol.gps = nGps;
    sol.glonass = nGlo;
    sol.sbas = nSbas;
}

void BuildGeometryMatrix(SolutionRecord& sol, Matrix& g)
{
    // Uses its own rows, so those stored in the engine for the exclusion analysis are not
    // disturbed.
    GeometryRow rows[kGeometryCandidates];
    const int count = CollectGeometryRows(rows);
    FillGeometryMatrix(sol, g, rows, count, nullptr);
}

// ---------------------------------------------------------------------------
// The step.

namespace {

void SelectConstellation(SatelliteSlot* slots, int count, std::uint32_t mask, bool gps,
                         std::int32_t rollovers, std::int32_t week, int* visible, int& nVisible,
                         SlotComparator compare)
{
    // Places the satellites and lists the slots at or above the mask, highest first. A masked slot
    // is simply not listed and may still hold an old valid state; KeepFirst must follow to clear
    // its id.
    EngineState& e = Engine();
    nVisible = 0;
    for (int k = 0; k < count; ++k) {
        if (k < 32 && ((mask >> k) & 1u))
            continue;
        SatelliteSlot& slot = slots[k];
        // The week has to be aligned before the propagation, which counts time from the almanac's
        // reference.
        if (gps && slot.record.present && slot.record.id != 0)
            AlignGpsAlmanacWeek(slot.state, slot.record, EmissionTime(e.receiver, slot.record), rollovers,
                                week);
        if (SatellitePositionAt(e.receiver, slot.state, slot.record) != kPropOk)
            continue;
        // The slot keeps degrees for the mask, the sorting and the details, while its state stays
        // in radians.
        slot.elevation = static_cast<float>(slot.state.elevation * 57.29577951);
        slot.azimuth = static_cast<float>(slot.state.azimuth * 57.29577951);
        if (slot.elevation >= static_cast<float>(e.maskAngle))
            visible[nVisible++] = k;
    }
    if (nVisible > 1)
        HeapSortIndices(visible, nVisible, compare);
}

void KeepFirst(SatelliteSlot* slots, int count, const int* visible, int used)
{
    // Only the id is cleared, not the record, so the satellite can return in the next step. The
    // array allows at most 32 slots per constellation.
    bool keep[32] = {};
    for (int i = 0; i < used; ++i)
        keep[visible[i]] = true;
    for (int k = 0; k < count; ++k)
        if (!keep[k])
            slots[k].id = 0;
}

int Min(int a, int b)
{
    return a < b ? a : b;
}

}  // namespace

void FillResultBlock(PredictionResultBlock& r, double alertLimit)
{
    EngineState& e = Engine();
    const SolutionRecord& s = e.solution;
    // Everything is cleared first, so each early return below leaves the later fields at zero.
    r.navigationAvailable = 0;
    r.detectionAvailable = 0;
    r.exclusionAvailable = 0;
    r.protectionComputed = 0;
    r.criticalId = 0;
    r.protectionLevel = 0.0f;
    r.worstFound = 0;
    r.worstId = 0;
    r.worstLevel = 0.0f;
    for (ExclusionResultEntry& x : r.entries) {
        x.present = 0;
        x.id = 0;
        x.protectionLevel = 0.0f;
    }
    r.satellites = s.satellites;
    r.gpsSatellites = s.gps;
    r.glonassSatellites = s.glonass;
    r.sbasSatellites = s.sbas;

    // Navigation needs one satellite fewer than detection and a PDOP of at most 13: with a minimum
    // of 5, four satellites can be enough.
    if (!(s.satellites >= s.minForDetection - 1 && s.dopValid && s.pdop <= 13.0))
        return;
    r.navigationAvailable = 1;
    if (!(s.satellites >= s.minForDetection && s.reportedValid))
        return;
    r.protectionComputed = 1;
    r.criticalId = s.criticalId;
    r.protectionLevel = static_cast<float>(s.reportedLevel);
    // Both sides are nautical miles, and a level equal to the limit still counts as available.
    r.detectionAvailable = alertLimit >= r.protectionLevel ? 1 : 0;
    const ExclusionTable& t = e.exclusion;
    if (!t.done)
        return;
    r.exclusionAvailable = t.available;
    float worst = 0.0f;
    // The search for the worst level covers the whole table, even the entries for which the block
    // has no room.
    for (int k = 0; k < kExclusionEntries; ++k) {
        const ExclusionEntry& x = t.entries[k];
        ExclusionResultEntry* out = k < kResultExclusionEntries ? &r.entries[k] : nullptr;
        if (x.id == 0) {
            if (out)
                *out = ExclusionResultEntry{};
            continue;
        }
        // Must match the kind of level ComputePosition reports for this receiver model.
        const float level = e.receiverModel == 4 ? x.slopeLevel : x.biasLevel;
        if (level > worst) {
            worst = level;
            r.worstFound = 1;
            r.worstId = x.id;
            r.worstLevel = level;
        }
        if (out) {
            out->present = 1;
            out->id = x.id;
            out->protectionLevel = level;
            SatelliteDetails(x.id, k, out->elevation, out->azimuth, out->sigmaRatio);
        }
    }
}

std::int32_t ComputePosition(ReceiverRecord& rx, std::int32_t rollovers, std::int32_t week,
                             std::int32_t gpsExcluded, std::int32_t gloExcluded, std::int32_t sbasExcluded,
                             double alertLimit, PredictionResultBlock* result)
{
    // Runs the complete step and returns 0, or 2 when the solution or a subset fails. The derived
    // fields of rx are overwritten as well.
    EngineState& e = Engine();
    // 1. The step instant and its GLONASS time.
    const std::int32_t week10 = week & 1023;
    const GpsInstant step = SplitSeconds(0, rx.gpsTime);
    // The GLONASS conversion needs the full GPS time, so the 10-bit week is first extended by the
    // rollover count.
    const GlonassTime glo = GpsToGlonassTime({GpsSeconds(rollovers, week10, step.seconds), step.fraction});
    // 2. Receiver.
    SetReceiverPosition(rx, rx.gpsTime, glo.seconds, rx.latitude, rx.longitude, rx.altitude);
    // Must follow SetReceiverPosition, because the selection and the weights read this copy and
    // not rx.
    e.receiver = rx;
    // 3. Slot ids back from the records.
    for (SatelliteSlot& s : e.gps)
        s.id = s.record.id;
    for (SatelliteSlot& s : e.glo)
        s.id = s.record.id;
    for (SatelliteSlot& s : e.sbas)
        s.id = s.record.id;
    // 4. Visible satellites, highest first.
    int visGps[kGpsSlots], visGlo[kGlonassSlots], visSbas[kSbasSlots];
    int nGps = 0, nGlo = 0, nSbas = 0;
    SelectConstellation(e.gps, kGpsSlots, static_cast<std::uint32_t>(gpsExcluded), true, rollovers, week10,
                        visGps, nGps, CompareGpsElevation);
    SelectConstellation(e.glo, kGlonassSlots, static_cast<std::uint32_t>(gloExcluded), false, rollovers,
                        week10, visGlo, nGlo, CompareGlonassElevation);
    SelectConstellation(e.sbas, kSbasSlots, static_cast<std::uint32_t>(sbasExcluded), false, rollovers,
                        week10, visSbas, nSbas, CompareSbasElevation);
    // 5. Channels.
    int maxGps, maxGlo, maxSbas;
    switch (e.receiverModel) {
        case 0:
            maxGps = 10, maxGlo = 0, maxSbas = 2;
            break;
        case 1:
            // Twelve shared channels, GPS first: 9 visible GPS satellites leave 3 for GLONASS.
            maxGps = Min(nGps, 12), maxGlo = 12 - maxGps, maxSbas = 0;
            break;
        case 3:
        case 4:
            maxGps = 12, maxGlo = 0, maxSbas = 0;
            break;
        default:
            maxGps = 12, maxGlo = 12, maxSbas = 0;
            break;
    }
    // Called even for systems without channels, since a count of 0 is what clears their ids.
    KeepFirst(e.gps, kGpsSlots, visGps, Min(nGps, maxGps));
    KeepFirst(e.glo, kGlonassSlots, visGlo, Min(nGlo, maxGlo));
    KeepFirst(e.sbas, kSbasSlots, visSbas, Min(nSbas, maxSbas));
    // 6. Geometry.
    SolutionRecord& sol = e.solution;
    sol = SolutionRecord{};
    // Kept in the engine because ExclusionAnalysis rebuilds its subsets from these rows.
    e.rowCount = CollectGeometryRows(e.rows);
    FillGeometryMatrix(sol, e.geometry, e.rows, e.rowCount, nullptr);
    // 7. Evaluation.
    e.gpsUsedCount = e.gloUsedCount = e.sbasUsedCount = 0;
    for (const SatelliteSlot& s : e.gps)
        if (s.id != 0)
            e.gpsUsed[e.gpsUsedCount++] = s.id;
    for (const SatelliteSlot& s : e.glo)
        if (s.id != 0)
            e.gloUsed[e.gloUsedCount++] = s.id;
    for (const SatelliteSlot& s : e.sbas)
        if (s.id != 0)
            e.sbasUsed[e.sbasUsedCount++] = s.id;
    // One more than the unknowns, four with one clock and five with two. Exclusion asks for still
    // one more, so that each subset can detect a fault by itself.
    sol.minForDetection = (e.gloUsedCount > 0 && (e.gpsUsedCount > 0 || e.sbasUsedCount > 0)) ? 6 : 5;
    std::int32_t rc = 0;
    // With exactly one satellite short of detection the step goes on, since the dilution figures
    // are enough for navigation.
    if (sol.satellites < sol.minForDetection - 1) {
        ResetSolution(sol);
        rc = 2;
    } else if (ComputeProtectionLevels(sol, e.geometry, e.work) != 0) {
        ResetSolution(sol);
        rc = 2;
    } else {
        if (sol.horizontalValid)
            sol.criticalId = sol.rowIds[sol.horizontalIndex];
        // Model 4 reports the slope level, the others the bias level, converted from metres to
        // nautical miles.
        if (e.receiverModel == 4) {
            sol.reportedLevel = sol.slopeLevel / 1852.0;
            sol.reportedValid = sol.slopeLevelValid;
        } else {
            sol.reportedLevel = sol.biasLevel / 1852.0;
            sol.reportedValid = sol.biasLevelValid;
        }
        if (!sol.horizontalValid)
            sol.reportedValid = 0;
    }
    // 8. Exclusion analysis.
    if (rc == 0 && sol.satellites > sol.minForDetection)
        rc = ExclusionAnalysis(alertLimit);
    else
        e.exclusion.done = 0;
    // 9. A failed step shows no exclusion.
    if (rc != 0) {
        // Also reached when only the exclusion analysis failed. The solution is then still intact,
        // so navigation and detection can be reported although the return value is 2.
        e.exclusion.count = 0;
        e.exclusion.started = 0;
        e.exclusion.done = 0;
        e.exclusion.available = 0;
        std::memset(e.exclusion.entries, 0, sizeof e.exclusion.entries);
    }
    // 10. Result block.
    if (result)
        FillResultBlock(*result, alertLimit);
    return rc;
}

}  // namespace navorix
