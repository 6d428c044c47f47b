/*
 * Turns a weighted geometry matrix into dilution figures and horizontal protection levels, then
 * repeats the work with one satellite at a time left out. The covariance and slope pass comes
 * first; the level functions then read the slopes, the row index of the worst satellite and the
 * gain matrix it left in the work area. The exclusion pass sends the rows kept in the engine state
 * down the same path, but writes to a second solution and geometry so that the full solution stays
 * intact. Levels are metres here and become nautical miles when stored in the exclusion table. The
 * engine state and its work area are shared, so two computations must not overlap.
 */
#include <cmath>
#include <cstring>

#include "navorix/IntegrityEngine.h"

namespace navorix {

namespace {

constexpr double kMetresToNm = 0.0005399568034557236;
// Stored in place of a level that could not be computed, with its valid flag set to 0. Callers
// must test the flag, since the number alone looks like a real, very large level.
constexpr float kNoLevel = 29632.0f;  // 16 nm

// By n - nmin: detection factor, threshold factor, thresholds in metres for
// the small (flag non-zero) and the large (flag 0) error model.
const float kA[20] = {3.9879f, 3.1009f, 2.7052f, 2.4694f, 2.3088f, 2.1905f, 2.0988f,
                      2.0251f, 1.9642f, 1.9128f, 1.8687f, 1.8303f, 1.7964f, 1.7663f,
                      1.7394f, 1.715f,  1.6928f, 1.6726f, 1.654f,  1.6368f};
const float kB[20] = {8.1937f, 8.4788f,  8.6877f,  8.8599f,  9.0093f, 9.1425f, 9.2637f,
                      9.3753f, 9.4791f,  9.5764f,  9.6681f,  9.7551f, 9.8379f, 9.9169f,
                      9.9926f, 10.0654f, 10.1354f, 10.2028f, 10.268f, 10.331f};
const float kC[20] = {114.712f, 118.703f, 121.628f, 124.039f, 126.055f, 127.995f, 129.692f,
                      131.254f, 132.707f, 134.069f, 135.354f, 136.571f, 137.73f,  137.7f,
                      137.7f,   137.7f,   137.7f,   137.7f,   137.7f,   137.7f};
const float kD[20] = {263.399f, 272.95f, 279.917f, 285.636f, 290.606f, 295.022f, 299.031f,
                      302.721f, 306.15f, 309.362f, 312.389f, 315.257f, 317.984f, 318.0f,
                      318.0f,   318.0f,  318.0f,   318.0f,   318.0f,   318.0f};

// Limits the table position to 0 to 19, so small or large counts take the nearest end entry. Seven
// satellites with a detection minimum of 5 give index 2, thus 2.7052 from kA.
int TableIndex(int k)
{
    return k < 0 ? 0 : (k > 19 ? 19 : k);
}

// The work areas keep their capacity and type; every use sets the shape.
void InitWork(IntegrityWork& w)
{
    // Later calls find the areas ready and leave here, which saves the set-up for every subset of
    // the exclusion analysis. The gain matrix has one column per satellite, so 24 also limits the
    // rows of a geometry.
    if (w.gt.capacity == 24 * 24 && w.gt.elementType == kDouble && w.normal.capacity == 24 * 24 &&
        w.normal.elementType == kDouble && w.cov.capacity == 24 * 24 && w.cov.elementType == kDouble &&
        w.work.capacity == 24 * 24 && w.work.elementType == kDouble && w.k.capacity == 24 * 24 &&
        w.k.elementType == kDouble && w.column.capacity == 24 && w.column.elementType == kDouble &&
        w.unit.capacity == 24 && w.unit.elementType == kDouble)
        return;
    MatInit(w.gt, 24, 24, kDouble, 0, 0);
    MatInit(w.normal, 24, 24, kDouble, 0, 0);
    MatInit(w.cov, 24, 24, kDouble, 0, 0);
    MatInit(w.work, 24, 24, kDouble, 0, 0);
    MatInit(w.k, 24, 24, kDouble, 0, 0);
    VecInit(w.column, 24, kDouble, 0);
    VecInit(w.unit, 24, kDouble, 0);
}

// Element (i, j) of the residual projection S = I - G K. Only its diagonal
// and one column are read, so only those are formed; the sum runs in the
// order of the full product, giving the same value to the last bit.
double ResidualProjection(const Matrix& g, const Matrix& k, std::uint32_t i, std::uint32_t j)
{
    // Row i of G times column j of K. K must come from this same G, otherwise the result is not a
    // residual projection.
    const double* gi = g.d + g.rowStart[i];
    double sum = 0.0;
    for (std::uint32_t c = 0; c < g.cols; ++c)
        sum += gi[c] * k.d[k.rowStart[c] + j];
    return (i == j ? 1.0 : 0.0) - sum;
}

// N = G^T G. Each element is the sum, in row order, of the products of two
// columns of G; N(j, i) has the same products in the same order, so only
// the upper triangle is summed.
int NormalMatrix(Matrix& normal, const Matrix& g)
{
    // Used just for shapes or element types that the fixed-size CovarianceT does not take.
    const std::uint32_t n = g.rows, m = g.cols;
    if (MatSetShape(normal, m, m) != kMatOk)
        return kMatShape;
    for (std::uint32_t i = 0; i < m; ++i)
        for (std::uint32_t j = i; j < m; ++j) {
            double sum = 0;
            for (std::uint32_t k = 0; k < n; ++k) {
                const double* gk = g.d + g.rowStart[k];
                sum += gk[i] * gk[j];
            }
            normal.d[normal.rowStart[i] + j] = sum;
            normal.d[normal.rowStart[j] + i] = sum;
        }
    return kMatOk;
}

// C = (G^T G)^-1 into w.cov for a geometry of M columns: the same
// operations in the same order as NormalMatrix and MatInverse (row
// pre-pivoting, Crout, one solve per unit vector, the product check), on
// fixed-size arrays.
template <int M>
int CovarianceT(const Matrix& g, IntegrityWork& w)
{
    const std::uint32_t n = g.rows;
    // The sums of the upper triangle run side by side, each in row order.
    double normal[M][M] = {};
    // The satellites form the outer loop here, so each element still adds its products in row
    // order and rounds the same way as in NormalMatrix.
    for (std::uint32_t k = 0; k < n; ++k) {
        const double* gk = g.d + g.rowStart[k];
        for (int i = 0; i < M; ++i)
            for (int j = i; j < M; ++j)
                normal[i][j] += gk[i] * gk[j];
    }
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < i; ++j)
            normal[i][j] = normal[j][i];
    double a[M][M];
    int perm[M];
    for (int i = 0; i < M; ++i) {
        perm[i] = i;
        for (int j = 0; j < M; ++j)
            a[i][j] = normal[i][j];
    }
    // Rows are exchanged before the elimination, judged on the values as they stand. A pivot that
    // cancels to zero during the elimination is not seen here; the product check at the end has to
    // catch it.
    for (int i = 0; i + 1 < M; ++i) {
        int best = i;
        double bestMag = std::fabs(a[i][i]);
        for (int r = i + 1; r < M; ++r) {
            const double mag = std::fabs(a[r][i]);
            if (mag > bestMag) {
                bestMag = mag;
                best = r;
            }
        }
        if (bestMag == 0)
            return kMatSingular;
        if (best != i) {
            for (int c = 0; c < M; ++c) {
                const double t = a[i][c];
                a[i][c] = a[best][c];
                a[best][c] = t;
            }
            // perm remembers which original row now stands at position i, so that the right-hand
            // sides can be exchanged in the same way later.
            const int t = perm[i];
            perm[i] = perm[best];
            perm[best] = t;
        }
    }
    if (a[M - 1][M - 1] == 0)
        return kMatSingular;
    // Factors in place, column by column: the upper part with the diagonal first, then the lower
    // part divided by the pivot. The lower factor has an implied diagonal of ones. Each step reads
    // elements finished earlier, so the loops cannot be reordered freely.
    for (int i = 0; i < M; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = a[j][i];
            for (int k = 0; k < j; ++k)
                sum -= a[j][k] * a[k][i];
            a[j][i] = sum;
        }
        for (int j = i + 1; j < M; ++j) {
            double sum = a[j][i];
            for (int k = 0; k < i; ++k)
                sum -= a[j][k] * a[k][i];
            a[j][i] = sum / a[i][i];
        }
    }
    // Column c of the inverse solves for unit vector c; the columns go
    // side by side so that their divisions overlap.
    double inv[M][M];
    // Forward substitution. The unit vector is permuted through perm, and no division is needed
    // because the lower factor's diagonal is one.
    for (int r = 0; r < M; ++r)
        for (int c = 0; c < M; ++c) {
            double sum = perm[r] == c ? 1.0 : 0.0;
            for (int k = 0; k < r; ++k)
                sum -= a[r][k] * inv[k][c];
            inv[r][c] = sum;
        }
    // Back substitution from the last row up, since each row needs the solved rows below it.
    for (int r = M; r-- > 0;)
        for (int c = 0; c < M; ++c) {
            double sum = inv[r][c];
            for (int k = r + 1; k < M; ++k)
                sum -= a[r][k] * inv[k][c];
            inv[r][c] = sum / a[r][r];
        }
    // Adds up how far normal times inv is from the identity. The limit is 0.16 for four columns
    // and 0.25 for five. Not-finite values need their own test because a comparison with NaN is
    // false and would let them pass.
    double distance = 0.0;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < M; ++j) {
            double sum = 0;
            for (int k = 0; k < M; ++k)
                sum += normal[i][k] * inv[k][j];
            distance += i == j ? std::fabs(sum - 1.0) : std::fabs(sum);
        }
    if (IsNotFinite(distance) || distance > 0.01 * M * M)
        return kMatSingular;
    MatSetShape(w.cov, M, M);
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < M; ++j)
            w.cov.d[w.cov.rowStart[i] + j] = inv[i][j];
    return kMatOk;
}

// K = C G^T into w.k, as MatMultiply forms it from C and G^T.
template <int M>
void GainT(const Matrix& g, IntegrityWork& w)
{
    // Needs the covariance CovarianceT has just stored. Column j of the result tells how an error
    // on satellite j moves the east, north, up and clock solution.
    const std::uint32_t n = g.rows;
    MatSetShape(w.k, M, n);
    for (int i = 0; i < M; ++i) {
        const double* ci = w.cov.d + w.cov.rowStart[i];
        double* ki = w.k.d + w.k.rowStart[i];
        for (std::uint32_t j = 0; j < n; ++j) {
            const double* gj = g.d + g.rowStart[j];
            double sum = 0;
            for (int c = 0; c < M; ++c)
                sum += ci[c] * gj[c];
            ki[j] = sum;
        }
    }
}

// Covariance, DOPs and, with enough satellites, the three slopes.
int ComputeDopAndBothSlopes(SolutionRecord& sol, const Matrix& g, IntegrityWork& w)
{
    InitWork(w);
    const std::uint32_t n = g.rows, m = g.cols;
    // Four or five columns of doubles take the fixed-size route; anything else goes through the
    // general matrix functions.
    const bool fixed = (m == 4 || m == 5) && g.elementType == kDouble;
    int rc;
    if (m == 4 && fixed) {
        rc = CovarianceT<4>(g, w);
    } else if (m == 5 && fixed) {
        rc = CovarianceT<5>(g, w);
    } else {
        // The transpose is made only on this route. MatMultiply needs it again for the gain below,
        // whereas GainT reads G directly.
        rc = MatTranspose(w.gt, g);
        if (rc == 0)
            rc = NormalMatrix(w.normal, g);
        if (rc == 0)
            rc = MatInverse(w.cov, w.normal, w.work, w.column, w.unit);
    }
    // A singular matrix becomes code 11 and other matrix errors pass through unchanged;
    // ComputeProtectionLevels later folds them into 11.
    if (rc != 0)
        return rc == kMatSingular ? 11 : rc;
    // A negative variance can only come from a numerically bad inverse, and its square root would
    // be NaN, so the geometry is refused with code 12.
    for (std::uint32_t i = 0; i < 4 && i < m; ++i)
        if (MatGet(w.cov, i, i) < 0.0)
            return 12;
    const double c00 = MatGet(w.cov, 0, 0), c11 = MatGet(w.cov, 1, 1), c22 = MatGet(w.cov, 2, 2);
    sol.dopValid = 1;
    sol.hdop = std::sqrt(c00 + c11);
    sol.vdop = std::sqrt(c22);
    sol.pdop = std::sqrt(sol.hdop * sol.hdop + sol.vdop * sol.vdop);
    // With two clocks the time figure combines both clock variances.
    sol.tdop = m == 5 ? std::sqrt(MatGet(w.cov, 3, 3) + MatGet(w.cov, 4, 4)) : std::sqrt(MatGet(w.cov, 3, 3));
    sol.gdop = std::sqrt(sol.pdop * sol.pdop + sol.tdop * sol.tdop);
    // Too few rows for detection is not an error. The dilution figures are valid, the slopes stay
    // unset, and the level functions then store the no-level value. Four satellites with a minimum
    // of 5 end here.
    if (static_cast<std::int32_t>(n) < sol.minForDetection)
        return 0;

    // K = C G^T (rows east, north, up, clocks); S = I - G K, element by element.
    if (m == 4 && fixed)
        GainT<4>(g, w);
    else if (m == 5 && fixed)
        GainT<5>(g, w);
    else if ((rc = MatMultiply(w.k, w.cov, w.gt)) != 0)
        return rc;
    // The number of surplus measurements: 7 satellites with a minimum of 5 give 3, which is 7 rows
    // less 4 unknowns.
    const double dof = static_cast<double>(static_cast<std::int32_t>(n) - sol.minForDetection + 1);
    bool first = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        // A lone GLONASS satellite in a two-clock geometry is the only row that fixes its own
        // clock. Its residual is therefore zero whatever its error, and the divisions by sii below
        // would break down, so it is left out of the slopes.
        if (sol.glonass == 1 && MatGet(g, i, 3) == 0.0)
            continue;
        const double k0 = MatGet(w.k, 0, i), k1 = MatGet(w.k, 1, i), k2 = MatGet(w.k, 2, i);
        const double sii = ResidualProjection(g, w.k, i, i);
        const double h2 = k0 * k0 + k1 * k1;
        // Squared slopes are compared here and the roots taken after the loop. The detection slope
        // also contains the surplus count, which the horizontal and vertical slopes do not.
        const double det = h2 * dof / (sii > 0.9999999 ? 0.9999999 : sii);
        const double hor = h2 / sii;
        const double ver = k2 * k2 / sii;
        // The first accepted row is stored whatever its value, and equal values keep the earlier
        // row.
        if (first || det > sol.detectionSlope) {
            sol.detectionSlope = det;
            sol.detectionIndex = static_cast<std::int32_t>(i);
        }
        if (first || hor > sol.horizontalSlope) {
            sol.horizontalSlope = hor;
            sol.horizontalIndex = static_cast<std::int32_t>(i);
        }
        if (first || ver > sol.verticalSlope) {
            sol.verticalSlope = ver;
            sol.verticalIndex = static_cast<std::int32_t>(i);
        }
        first = false;
    }
    // When no row was accepted, the valid flags stay as they were and no root is taken.
    if (!first) {
        sol.detectionSlope = std::sqrt(sol.detectionSlope);
        sol.horizontalSlope = std::sqrt(sol.horizontalSlope);
        sol.verticalSlope = std::sqrt(sol.verticalSlope);
        sol.detectionValid = sol.horizontalValid = sol.verticalValid = 1;
    }
    return 0;
}

// Table factor times slope times sigma times 1.7, in metres. With 7 satellites, a minimum of 5, a
// slope of 2 and a sigma of 33 this gives 2.7052 * 2 * 33 * 1.7, about 303.5 m.
void ComputeDetectionLevel(SolutionRecord& sol)
{
    const int k = TableIndex(sol.satellites - sol.minForDetection);
    if (sol.detectionValid) {
        sol.slopeLevel =
            kA[k] * static_cast<float>(sol.detectionSlope) * static_cast<float>(sol.sigma) * 1.7f;
        sol.slopeLevelValid = 1;
    } else {
        sol.slopeLevel = kNoLevel;
        sol.slopeLevelValid = 0;
    }
}

// Finds the bias on the satellite with the steepest horizontal slope that brings the residual
// length up to the threshold, then maps that bias through K to a horizontal error. It must run
// directly after the slope pass on the same geometry, because it reads w.k and horizontalIndex.
void ComputeBiasProtectionLevels(SolutionRecord& sol, const Matrix& g, const IntegrityWork& w,
                                 std::int32_t model, std::int32_t errorModel)
{
    if (!sol.horizontalValid) {
        sol.biasLevel = kNoLevel;
        sol.biasLevelValid = 0;
        return;
    }
    const int k = TableIndex(sol.satellites - sol.minForDetection);
    const std::uint32_t iH = static_cast<std::uint32_t>(sol.horizontalIndex);
    double sum = 0.0;
    for (std::uint32_t j = 0; j < g.rows; ++j) {
        const double sj = ResidualProjection(g, w.k, j, iH);
        sum += sj * sj;
    }
    // The length of column iH of S, that is, the residual caused by a bias of one on that
    // satellite. S is a symmetric projection, so this equals the root of S(iH, iH) up to rounding,
    // and the level equals horizontal slope times table threshold: 2 times 279.917 gives about 560
    // m.
    const double hScale = std::sqrt(sum);
    sol.horizontalScale = hScale;
    double threshold;
    if (model == 0)
        threshold = kB[k] * sol.sigma / hScale;
    else
        threshold = (errorModel == 0 ? kD[k] : kC[k]) / hScale;
    // d = K b with b zero except b(iH) = threshold.
    const double d0 = MatGet(w.k, 0, iH) * threshold;
    const double d1 = MatGet(w.k, 1, iH) * threshold;
    sol.biasLevel = std::sqrt(d0 * d0 + d1 * d1);
    sol.biasLevelValid = 1;
}

// Maps an identifier to its slot: 1-32 GPS, 33-56 GLONASS, from 120 SBAS, so 40 gives glo[7]. The
// address matters, because FillGeometryMatrix finds the satellite to leave out by comparing slot
// pointers. Other identifiers give null.
SatelliteSlot* SlotOf(std::int32_t id)
{
    EngineState& e = Engine();
    if (id >= 1 && id <= 32)
        return &e.gps[id - 1];
    if (id >= 33 && id <= 56)
        return &e.glo[id - 33];
    if (id >= 120 && id - 120 < kSbasSlots)
        return &e.sbas[id - 120];
    return nullptr;
}

}  // namespace

// Like the three lookups after it, takes the satellite count less the detection minimum, not the
// count itself.
float DetectionFactor(int k)
{
    return kA[TableIndex(k)];
}
float ThresholdFactor(int k)
{
    return kB[TableIndex(k)];
}
float ThresholdSmall(int k)
{
    return kC[TableIndex(k)];
}
float ThresholdLarge(int k)
{
    return kD[TableIndex(k)];
}

// The caller must have set satellites, sigma, glonass and minForDetection. Returns 12 for a
// negative variance, 11 for other failures. A return of 0 does not promise usable levels, since
// too few satellites for detection also give 0 with the level flags clear.
int ComputeProtectionLevels(SolutionRecord& sol, const Matrix& g, IntegrityWork& w)
{
    const EngineState& e = Engine();
    const int rc = ComputeDopAndBothSlopes(sol, g, w);
    if (rc != 0) {
        sol.slopeLevel = kNoLevel;
        sol.slopeLevelValid = 0;
        sol.biasLevel = kNoLevel;
        sol.biasLevelValid = 0;
        return rc == 12 ? 12 : 11;
    }
    ComputeDetectionLevel(sol);
    ComputeBiasProtectionLevels(sol, g, w, e.receiverModel, e.errorModel);
    return 0;
}

// The limit is in nautical miles. Returns 2 as soon as one subset cannot be computed, and 0
// otherwise, even when exclusion is not available; that answer is in the table.
std::int32_t ExclusionAnalysis(double alertLimit)
{
    EngineState& e = Engine();
    ExclusionTable& t = e.exclusion;
    const SolutionRecord& sol = e.solution;
    ResetExclusionTable();
    t.started = 1;
    t.done = 0;
    t.available = 1;
    // The entries run GPS, GLONASS, SBAS, while geometry rows run GPS, SBAS, GLONASS. Entry i
    // still matches row i because the channel limits in ComputePosition never admit GLONASS and
    // SBAS together; SatelliteDetails depends on this.
    const int n = e.gpsUsedCount + e.gloUsedCount + e.sbasUsedCount;
    t.count = n;
    for (int i = 0; i < n && i < kExclusionEntries; ++i) {
        std::int32_t id;
        if (i < e.gpsUsedCount)
            id = e.gpsUsed[i];
        else if (i < e.gpsUsedCount + e.gloUsedCount)
            id = e.gloUsed[i - e.gpsUsedCount];
        else
            id = e.sbasUsed[i - e.gpsUsedCount - e.gloUsedCount];
        // The subset without that satellite's slot.
        SolutionRecord& s2 = e.solution2;
        // Starts from an empty record so that no slope or valid flag of the previous subset
        // survives.
        s2 = SolutionRecord{};
        FillGeometryMatrix(s2, e.geometry2, e.rows, e.rowCount, SlotOf(id));
        // Keeps the full solution's minimum, so a subset reads the tables one entry lower: 8
        // satellites with a minimum of 5 use entry 3, their subsets entry 2.
        s2.minForDetection = sol.minForDetection;
        const int rc = ComputeProtectionLevels(s2, e.geometry2, e.work);
        if (rc != 0)
            return 2;
        // A bias flag of 0 means no level, 1 a level within the limit and 2 a level above it. Only
        // the bias level decides availability; a slope level above the limit just marks its own
        // flag.
        ExclusionEntry& x = t.entries[i];
        x.id = id;
        x.biasLevel = static_cast<float>(s2.biasLevel * kMetresToNm);
        x.biasFlag = s2.biasLevelValid;
        x.slopeLevel = static_cast<float>(s2.slopeLevel * kMetresToNm);
        x.slopeFlag = s2.slopeLevelValid;
        if (x.biasFlag == 0)
            t.available = 0;
        if (x.biasLevel > alertLimit) {
            t.available = 0;
            x.biasFlag = 2;
        }
        if (x.slopeLevel > alertLimit)
            x.slopeFlag = 2;
    }
    // Set only when every subset was computed. FillResultBlock ignores the entries until then.
    t.done = 1;
    return 0;
}

// k is both the exclusion entry and the row of the full geometry. An identifier outside the known
// ranges zeroes the outputs, but a slot or row that does not fit leaves them untouched.
void SatelliteDetails(std::int32_t id, int k, float& elevation, float& azimuth, float& ratio)
{
    const EngineState& e = Engine();
    const bool known = (id >= 1 && id <= 32) || (id >= 33 && id <= 56) || (id >= 120 && id <= 139);
    if (!known) {
        elevation = azimuth = ratio = 0.0f;
        return;
    }
    const SatelliteSlot* slot = SlotOf(id);
    if (!slot || slot->record.id != id || k < 0 || static_cast<std::uint32_t>(k) >= e.geometry.rows)
        return;
    // The clock column of the row: GLONASS uses its own when two clocks are solved.
    const std::uint32_t col = (id >= 33 && id <= 56 && e.geometry.cols == 5) ? 4 : 3;
    elevation = slot->elevation;
    azimuth = slot->azimuth;
    // The clock element of a row is the satellite's weight times the common scale. For receiver
    // model 0 sigma equals that scale, so the ratio is one over the weight, the satellite's own
    // error in metres.
    ratio = static_cast<float>(e.solution.sigma / MatGet(e.geometry, static_cast<std::uint32_t>(k), col));
}

}  // namespace navorix
