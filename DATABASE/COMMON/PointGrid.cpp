#include "DATABASE/COMMON/PointGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>
#include <queue>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "foundation/DbLatLon.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "foundation/Pi.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/BulkScope.h"

namespace {
// The 1-degree cells; a grid of k-degree cells has kRows / k rows.
constexpr int kRows = 180;
constexpr int kCols = 360;
constexpr double kHalfPi = kPi / 2;
constexpr double kDeg = kPi / 180;
// WGS-84 semi-minor axis and 1 - e^2.
constexpr double kSemiMinor = 6356752.314245179;
constexpr double kOneMinusE2 = 0.99330562000985867;
// Far above the ellipsoidal solution's error and the rounding of the bounds.
constexpr double kSlack = 1.0;  // metres
// The same for the bound from a record's direction (rounding well under 1 m).
constexpr double kRecordSlack = 10.0;

double Geocentric(double lat)
{
    return std::atan2(kOneMinusE2 * std::sin(lat), std::cos(lat));
}

int RowOf(double lat)
{
    return std::clamp(static_cast<int>(std::floor(lat / kDeg + 90.0)), 0, kRows - 1);
}

int ColOf(double lon)
{
    if (!(lon >= -kPi && lon <= kPi))
        lon = std::remainder(lon, 2 * kPi);
    return std::clamp(static_cast<int>(std::floor(lon / kDeg + 180.0)), 0, kCols - 1);
}

// A geocentric latitude with its sine and cosine.
struct Psi {
    double psi = 0, sin = 0, cos = 0;
    Psi() = default;
    explicit Psi(double p) : psi(p), sin(std::sin(p)), cos(std::cos(p)) {}
};

// The geocentric latitudes of the rows' edges (edge r at r - 90 degrees).
const std::array<Psi, kRows + 1>& RowEdges()
{
    static const std::array<Psi, kRows + 1> edges = [] {
        std::array<Psi, kRows + 1> e{};
        for (int r = 0; r <= kRows; ++r)
            e[static_cast<std::size_t>(r)] = Psi(Geocentric((r - 90) * kDeg));
        return e;
    }();
    return edges;
}

double ChordBound(double angle)
{
    return 2 * kSemiMinor * std::sin(std::min(angle, kPi) / 2);
}

// The least distance from the point (geocentric latitude psi) to a span of
// geocentric latitudes [lo, hi] at a longitude gap: b times the chord
// sqrt(2 - 2 cos t) of the least angle t.
double SpanBound(double sinPsi, double cosPsi, const Psi& lo, const Psi& hi, double gap)
{
    const double a = sinPsi;
    const double b = cosPsi * std::cos(gap);
    // a sin(p) + b cos(p) is the cosine of the angle; its largest value on
    // [lo, hi] is at its peak atan2(a, b) when inside (where the slope
    // a cos(p) - b sin(p) turns from rising to falling), else at an end.
    double c = 0;
    if (a * lo.cos - b * lo.sin >= 0 && a * hi.cos - b * hi.sin <= 0)
        c = std::hypot(a, b);
    else
        c = std::max(a * lo.sin + b * lo.cos, a * hi.sin + b * hi.cos);
    return kSemiMinor * std::sqrt(std::max(0.0, 2 - 2 * std::min(c, 1.0)));
}

struct Step {
    double bound;
    int row;
    int kind;  // kindRow, kindEast, kindWest
    int dir;   // kindRow: the next row's direction (0 both); else the cell
    int steps;
    bool operator>(const Step& o) const { return bound > o.bound; }
};
constexpr int kindRow = 0;
constexpr int kindEast = 1;
constexpr int kindWest = 2;

void SinCos(double x, double& s, double& c)
{
    s = std::sin(x);
    c = std::cos(x);
}

// A stored latitude or longitude value v is v * 180 / 2^23 degrees;
// latitudes beyond a quarter turn lie beyond the poles.
constexpr std::int32_t kQuarterValue = 1 << 22;
constexpr std::int64_t kHalfValue = 1 << 23;

// Whether a stored latitude lies within a quarter turn.
bool InCells(std::int32_t lat)
{
    return static_cast<std::uint32_t>(lat + kQuarterValue) <= static_cast<std::uint32_t>(2 * kQuarterValue);
}

// What the build notes of a record: its 1-degree row; kRows at the north
// pole itself (bucketed at the end of the last row), kNoRow beyond the poles.
constexpr std::uint8_t kNoRow = kRows + 1;

// The 1-degree row of a stored latitude (or kRows, kNoRow) and the column
// of a stored longitude, found exactly in integers: a record on a cell's
// edge may go to either side.
std::uint32_t RowOfValue(std::int32_t lat)
{
    const auto above = static_cast<std::uint32_t>(lat + kQuarterValue);
    return above <= static_cast<std::uint32_t>(2 * kQuarterValue) ? (above * kRows) >> 23 : kNoRow;
}
std::uint32_t ColOfValue(std::int32_t lon)
{
    // A 24-bit longitude lies below the last column's end.
    return static_cast<std::uint32_t>(((lon + kHalfValue) * kCols) >> 24);
}

// A stored value in radians, as the record gives it.
double ValueRadians(std::int32_t v)
{
    return CDbLatLon::RadiansOf(v);
}

// The least and greatest stored latitude and longitude values of every
// step-th record.
std::array<std::int32_t, 4> ValueBox(const CStoredRecords& records, std::size_t step)
{
    std::int32_t lat0 = INT32_MAX, lat1 = INT32_MIN, lon0 = INT32_MAX, lon1 = INT32_MIN;
    records.ForEachPosition(
        [&](std::size_t, CStoredPosition p) {
            lat0 = std::min(lat0, p.lat);
            lat1 = std::max(lat1, p.lat);
            lon0 = std::min(lon0, p.lon);
            lon1 = std::max(lon1, p.lon);
        },
        step);
    return {lat0, lat1, lon0, lon1};
}

// A point on the ellipsoid in earth-centred coordinates (metres). The
// straight line between two is never longer than the path along the
// ellipsoid: its length is a lower bound of their distance.
constexpr double kSemiMajor = 6378137.0;
constexpr double kE2 = 1 - kOneMinusE2;
struct Ecef {
    double x, y, z;
    Ecef(double lat, double lon)
    {
        double sinLat = 0, cosLat = 0, sinLon = 0, cosLon = 0;
        SinCos(lat, sinLat, cosLat);
        SinCos(lon, sinLon, cosLon);
        const double nu = kSemiMajor / std::sqrt(1 - kE2 * sinLat * sinLat);
        x = nu * cosLat * cosLon;
        y = nu * cosLat * sinLon;
        z = nu * kOneMinusE2 * sinLat;
    }
    double Chord(const Ecef& o) const
    {
        const double dx = x - o.x, dy = y - o.y, dz = z - o.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// An upper bound of the distance of two points a chord apart. A geodesic
// bends no more than the ellipsoid's sharpest normal section, whose radius
// is never below the meridian's at the equator, a (1 - e^2); a curve of
// length s that bends no more than a circle of radius R spans a chord of at
// least 2 R sin(s / 2 R) (Schur), so s <= 2 R asin(chord / 2 R). Plus the
// slack of the solution and the rounding. Beyond 2 R: none.
constexpr double kLeastRadius = 6335439.327;
double UpperBound(double chord)
{
    const double half = chord / (2 * kLeastRadius);
    return half < 1 ? 2 * kLeastRadius * std::asin(half) * (1 + 1e-12) + kRecordSlack : HUGE_VAL;
}

// The distance from (lat, lon) to record i; false for a record without a
// position, one consider refuses, or one at no distance (NaN: a nearest
// list never takes it).
bool RecordDistance(const CBaseDatabase& db, int i, double lat, double lon, PointFilterFn consider,
                    double& distance)
{
    double recLat = 0, recLon = 0;
    if (!db.GetRecordPosition(i, recLat, recLon) || (consider && !consider(*db.GetRecordPtr(i))))
        return false;
    double course = 0;
    GetCourseDistance(lat, lon, recLat, recLon, course, distance);
    return !std::isnan(distance);
}

constexpr std::size_t kCells = static_cast<std::size_t>(kRows) * kCols;
constexpr std::size_t kCellWords = (kCells + 63) / 64;
// Records sampled for the side of the cells.
constexpr std::size_t kSideSamples = 512;

// The sides (degrees) a grid may take, finest first: divisors of 180.
constexpr int kSides[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30};
// The records a cell in use should hold on average.
constexpr double kPerCell = 4.0;

// The side of the cells for records found ratio to a used 1-degree cell,
// in a sample of one record in every scale (1: all of them). The records
// are taken as spread at random over some area at a density of lambda a
// cell: a sample's ratio is then m(lambda / scale), m(x) = x / (1 -
// exp(-x)), which grows with x from 1 at 0, and cells of k degrees in use
// hold m(lambda k^2) records on average. The side is the finest k where
// that reaches kPerCell, that is where lambda k^2 reaches the density d of
// m(d) = kPerCell, that is where the ratio reaches m(d / (k^2 scale)). A
// sample's few repeated cells make lambda uncertain: it is taken as no
// less than least, the density of the records spread over every cell.
int CellSide(double ratio, double scale, double least)
{
    const auto mean = [](double x) { return x < 1e-9 ? 1.0 : x / -std::expm1(-x); };
    static const double density = [&] {
        // m(d) lies between d and d + 1.
        double lo = kPerCell - 1, hi = kPerCell;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (mean(mid) < kPerCell ? lo : hi) = mid;
        }
        return hi;
    }();
    for (const int k : kSides)
        if (least * k * k >= density || ratio >= mean(density / (k * k * scale)))
            return k;
    return kSides[std::size(kSides) - 1];
}

}  // namespace

class CPointGrid::CTables {
public:
    bool Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                    PointFilterFn consider, std::vector<std::pair<int, double>>& out);
    void UpperBounds(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                     PointFilterFn consider, std::vector<double>& out);
    double NearestBound(const CBaseDatabase& db, double lat, double lon);
    bool IsCurrent(const CBaseDatabase& db) const;
    int CellDegrees() const { return m_bBuilt ? m_nDeg : 0; }

private:
    struct Cell {
        std::uint16_t col;
        std::uint16_t first;  // into m_index; the next cell's first ends it
    };
    // Positions come from CBaseDatabase::StoredRecords, so that a database
    // that keeps its records' bytes makes no record for them.
    void Build(const CBaseDatabase& db);
    // Lays the records out by 1-degree row in m_index, strays last.
    void Bucket(std::span<const std::uint8_t> rowOf, const std::array<std::uint16_t, kNoRow + 1>& perRow);
    // The side of the cells (degrees) for the records.
    static int ChooseSide(const CStoredRecords& records);
    // Sorts a row's records into its cells, at the row's first search, by
    // the columns of their positions.
    void SortRow(const CStoredRecords& records, int row);
    // The cells of a sorted row by column, with an end entry.
    std::span<const Cell> RowCells(int row) const
    {
        const auto r = static_cast<std::size_t>(row);
        return {m_cells.data() + m_rowStart[r], m_rowCellCount[r]};
    }
    bool RowSorted(int row) const { return m_rowCellCount[static_cast<std::size_t>(row)] != 0; }
    int RowOfLat(double lat) const;
    int ColOfLon(double lon) const;
    // The longitude gap between lon and a column's span, 0 to pi.
    double ColGap(double lon, int col) const;

    // A record that may reach the list: the lower bound of its distance.
    struct Near {
        double lower;
        int index;
        double lat, lon;
    };
    // The cells nearest first, up to where none can hold a record of the
    // list: the records outside the cells with their distances (strays),
    // those within with the lower bound (near), the n smallest upper bounds
    // (upper, largest on top). Returns the bound no record of the list
    // passes: limit, or the n-th upper bound when below it.
    double Search(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                  PointFilterFn consider, std::vector<std::pair<int, double>>& strays,
                  std::vector<Near>& near, std::priority_queue<double>& upper);

    // The extent of the records' positions (radians), for NearestBound.
    struct Extent {
        bool known = false;
        std::uint32_t version = 0;
        int count = 0;
        bool stray = false;  // a record outside the grid
        double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    };
    void FindExtent(const CBaseDatabase& db);
    bool ExtentIsCurrent(const CBaseDatabase& db) const;
    // The bound the extent gives (HUGE_VAL: no record with a position).
    double ExtentBound(double sinPsi, double cosPsi, double lon) const;

    Extent m_extent;
    bool m_bBuilt = false;
    std::uint32_t m_nVersion = 0;
    int m_nCount = 0;
    int m_nDeg = 1;  // the cells' side in degrees
    int m_nRows = 0, m_nCols = 0;
    // The parts below in one block (few pages touched, present in one step
    // where the block is large; large ones share huge pages).
    CBulkBytes m_block;
    // The records by 1-degree row, ascending in each (the north pole's after
    // the last row's); a sorted row's by column.
    std::span<std::uint16_t> m_index;
    std::span<std::uint16_t> m_stray;  // the end of m_index: records without a cell (beyond the poles, NaN)
    // Where each 1-degree row's records start in m_index; strays, then the end.
    std::array<std::uint16_t, kRows + 2> m_rowFirst{};
    // The sorted rows' cells in use, each row's with an end entry, in the
    // order the rows were sorted.
    std::vector<Cell> m_cells;
    std::array<std::uint32_t, kRows> m_rowStart{};      // where a sorted row's cells start
    std::array<std::uint16_t, kRows> m_rowCellCount{};  // its cells with the end entry; 0 unsorted
    // The blocks of kBlockDeg degrees that the cells in use of each row
    // overlap (bit c: longitudes from c * kBlockDeg - 180; all of them for
    // a row with records not yet sorted into cells), and of each band of
    // latitude, for NearestBound: a few rows to walk wherever the point lies.
    static constexpr int kBlockDeg = 10;
    static constexpr std::uint64_t kAllBlocks = (std::uint64_t{1} << (kCols / kBlockDeg)) - 1;
    std::array<std::uint64_t, kRows> m_rowBlocks{};
    std::array<std::uint64_t, kRows / kBlockDeg> m_blocks{};
    // Marks the bands that rows first to last overlap, from the rows' blocks.
    void MarkBands(int first, int last);
};

void CPointGrid::CTablesDelete::operator()(CTables* tables) const noexcept
{
    delete tables;
}

CPointGrid::CTables& CPointGrid::Tables()
{
    if (!m_tables)
        m_tables.reset(new CTables);
    return *m_tables;
}

namespace {
// Whether a grid answers for the point and the list (else the caller scans).
bool Searchable(const CBaseDatabase& db, double lat, double lon, int n)
{
    return std::fabs(lat) <= kHalfPi && std::isfinite(lon) && n > 0 &&
           db.GetRecordCount() <= CPointGrid::kMaxRecords;
}
}  // namespace

bool CPointGrid::Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                            PointFilterFn consider, std::vector<std::pair<int, double>>& out)
{
    out.clear();
    return Searchable(db, lat, lon, n) && Tables().Candidates(db, lat, lon, n, limit, consider, out);
}

bool CPointGrid::UpperBounds(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                             PointFilterFn consider, std::vector<double>& out)
{
    if (!Searchable(db, lat, lon, n))
        return false;
    Tables().UpperBounds(db, lat, lon, n, limit, consider, out);
    return true;
}

double CPointGrid::NearestBound(const CBaseDatabase& db, double lat, double lon)
{
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon))
        return 0;
    return Tables().NearestBound(db, lat, lon);
}

bool CPointGrid::IsCurrent(const CBaseDatabase& db) const
{
    return m_tables && m_tables->IsCurrent(db);
}

int CPointGrid::CellDegrees() const
{
    return m_tables ? m_tables->CellDegrees() : 0;
}

int CPointGrid::CTables::RowOfLat(double lat) const
{
    return RowOf(lat) / m_nDeg;
}

int CPointGrid::CTables::ColOfLon(double lon) const
{
    return ColOf(lon) / m_nDeg;
}

double CPointGrid::CTables::ColGap(double lon, int col) const
{
    const double half = 0.5 * m_nDeg * kDeg;
    const double centre = (col * m_nDeg - 180) * kDeg + half;
    return std::max(0.0, std::fabs(std::remainder(lon - centre, 2 * kPi)) - half);
}

void CPointGrid::CTables::FindExtent(const CBaseDatabase& db)
{
    Extent e;
    e.known = true;
    e.version = db.GetRecordsVersion();
    e.count = db.GetRecordCount();
    double latMin = HUGE_VAL, latMax = -HUGE_VAL, lonMin = HUGE_VAL, lonMax = -HUGE_VAL;
    // The radians grow with the stored values: the extremes of the values
    // give those of the records' radians. Strays are taken in too: one
    // shows in the latitudes' extremes, and with one the extent is not used.
    const auto [lat0, lat1, lon0, lon1] = ValueBox(db.StoredRecords(), 1);
    e.stray = lat0 <= lat1 && (!InCells(lat0) || !InCells(lat1));
    if (lat0 <= lat1) {
        latMin = ValueRadians(lat0);
        latMax = ValueRadians(lat1);
        lonMin = ValueRadians(lon0);
        lonMax = ValueRadians(lon1);
    }
    e.latMin = latMin;
    e.latMax = latMax;
    e.lonMin = lonMin;
    e.lonMax = lonMax;
    m_extent = e;
}

bool CPointGrid::CTables::ExtentIsCurrent(const CBaseDatabase& db) const
{
    return m_extent.known && m_extent.version == db.GetRecordsVersion() &&
           m_extent.count == db.GetRecordCount();
}

double CPointGrid::CTables::NearestBound(const CBaseDatabase& db, double lat, double lon)
{
    const double psi = Geocentric(lat);
    const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    if (IsCurrent(db)) {
        if (!m_stray.empty())
            return 0;
        // Bands of blocks nearest first; in a band the block of least
        // longitude gap is the first one east or west of the point's.
        constexpr int kBands = kRows / kBlockDeg, kBlockCols = kCols / kBlockDeg;
        const int band0 = RowOf(lat) / kBlockDeg;
        const int col0 = ColOf(lon) / kBlockDeg;
        const auto gap = [lon](int col) {
            const double half = 0.5 * kBlockDeg * kDeg;
            const double centre = (col * kBlockDeg - 180) * kDeg + half;
            return std::max(0.0, std::fabs(std::remainder(lon - centre, 2 * kPi)) - half);
        };
        const auto& edges = RowEdges();
        double least = HUGE_VAL;
        for (int d = 0; d < kBands; ++d) {
            bool nearer = false;
            for (const int side : {-1, 1}) {
                const int band = band0 + side * d;
                if (band < 0 || band >= kBands || (d == 0 && side > 0))
                    continue;
                const Psi& lo = edges[static_cast<std::size_t>(band * kBlockDeg)];
                const Psi& hi = edges[static_cast<std::size_t>((band + 1) * kBlockDeg)];
                if (ChordBound(psi < lo.psi ? lo.psi - psi : psi > hi.psi ? psi - hi.psi : 0.0) >= least)
                    continue;
                nearer = true;
                const std::uint64_t bits = m_blocks[static_cast<std::size_t>(band)];
                if (bits == 0)
                    continue;
                // The bits turned so that the point's block is bit 0.
                const std::uint64_t turned = ((bits >> col0) | (bits << (kBlockCols - col0))) & kAllBlocks;
                const int east = (col0 + std::countr_zero(turned)) % kBlockCols;
                const int west = (col0 + 63 - std::countl_zero(turned)) % kBlockCols;
                for (const int col : {east, west})
                    least = std::min(least, SpanBound(sinPsi, cosPsi, lo, hi, gap(col)));
            }
            if (!nearer)
                break;
        }
        // Rows not yet sorted mark whole bands: the extent, where a search
        // before the build found it, may bound further.
        if (ExtentIsCurrent(db) && !m_extent.stray)
            least = std::max(least, ExtentBound(sinPsi, cosPsi, lon));
        return least;
    }
    if (!ExtentIsCurrent(db)) {
        // Where a sample of the stored positions already surrounds the
        // point, so does the extent, and the bound is the one the extent
        // gives: found without the pass over every position (the build
        // that follows makes its own).
        if (db.GetRecordCount() >= kSampledFrom) {
            const auto count = static_cast<std::size_t>(db.GetRecordCount());
            const auto [lat0, lat1, lon0, lon1] = ValueBox(db.StoredRecords(), count / kSamples);
            // Inside by a margin far above the rounding of the geocentric
            // latitudes: the peak of SpanBound lies inside either span.
            constexpr double kMargin = 1e-9;
            const double lo = Geocentric(ValueRadians(lat0)), hi = Geocentric(ValueRadians(lat1));
            if (InCells(lat0) && InCells(lat1) && psi > lo + kMargin && psi < hi - kMargin &&
                lon > ValueRadians(lon0) && lon < ValueRadians(lon1))
                return SpanBound(sinPsi, cosPsi, Psi(lo), Psi(hi), 0);
        }
        FindExtent(db);
    }
    if (m_extent.stray)
        return 0;
    return ExtentBound(sinPsi, cosPsi, lon);
}

double CPointGrid::CTables::ExtentBound(double sinPsi, double cosPsi, double lon) const
{
    if (m_extent.latMin > m_extent.latMax)
        return HUGE_VAL;  // no record with a position
    // The longitude gap to the span [lonMin, lonMax] (0 inside it).
    double gap = 0;
    if (lon < m_extent.lonMin || lon > m_extent.lonMax) {
        const auto around = [](double d) { return std::fabs(std::remainder(d, 2 * kPi)); };
        gap = std::min(around(lon - m_extent.lonMin), around(lon - m_extent.lonMax));
    }
    return SpanBound(sinPsi, cosPsi, Psi(Geocentric(m_extent.latMin)), Psi(Geocentric(m_extent.latMax)), gap);
}

void CPointGrid::CTables::MarkBands(int first, int last)
{
    const int band0 = first * m_nDeg / kBlockDeg, band1 = (last * m_nDeg + m_nDeg - 1) / kBlockDeg;
    for (int band = band0; band <= band1; ++band) {
        std::uint64_t bits = 0;
        const int row1 = std::min((band * kBlockDeg + kBlockDeg - 1) / m_nDeg, m_nRows - 1);
        for (int row = band * kBlockDeg / m_nDeg; row <= row1; ++row)
            bits |= m_rowBlocks[static_cast<std::size_t>(row)];
        m_blocks[static_cast<std::size_t>(band)] = bits;
    }
}

bool CPointGrid::CTables::IsCurrent(const CBaseDatabase& db) const
{
    return m_bBuilt && m_nVersion == db.GetRecordsVersion() && m_nCount == db.GetRecordCount();
}

int CPointGrid::CTables::ChooseSide(const CStoredRecords& records)
{
    // Every record's 1-degree cell for few records, else every step-th's.
    const std::size_t count = records.Size();
    const std::size_t step = std::max<std::size_t>(1, (count + kSideSamples - 1) / kSideSamples);
    std::array<std::uint64_t, kCellWords> used{};
    const std::size_t sampled = (count + step - 1) / step;
    std::size_t inCells = 0, cellsUsed = 0;
    records.ForEachPosition(
        [&](std::size_t, CStoredPosition p) {
            const std::uint32_t row = RowOfValue(p.lat);
            if (row == kNoRow)
                return;
            ++inCells;
            const std::uint32_t cell = std::min<std::uint32_t>(row, kRows - 1) * kCols + ColOfValue(p.lon);
            std::uint64_t& word = used[cell / 64];
            const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
            cellsUsed += (word & bit) == 0;
            word |= bit;
        },
        step);
    const double ratio =
        cellsUsed == 0 ? kPerCell : static_cast<double>(inCells) / static_cast<double>(cellsUsed);
    if (step == 1)
        return CellSide(ratio, 1.0, 0.0);
    return CellSide(ratio, static_cast<double>(count) / static_cast<double>(sampled),
                    static_cast<double>(count) / static_cast<double>(kCells));
}

void CPointGrid::CTables::Build(const CBaseDatabase& db)
{
    m_bBuilt = false;
    const CStoredRecords records = db.StoredRecords();
    const auto count = static_cast<std::size_t>(std::max(db.GetRecordCount(), 0));
    // One block: the records' indexes by row.
    m_block.reset();
    m_cells.clear();
    {
        // Small grids share pages with the large ones.
        const BulkMemory::CSmallInRegions small;
        m_block = MakeBulkBytes(std::max<std::size_t>(count * 2, 1));
    }
    BulkMemory::Prefault(m_block.get(), count * 2);
    // The 1-degree row of every record, in one pass over the latitudes,
    // kept only to bucket; a row of k degrees holds k rows of them. The
    // side is chosen after it.
    const auto rowOf = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(count, 1));
    std::array<std::uint16_t, kNoRow + 1> perRow{};
    records.ForEachPosition([&, rows = rowOf.get()](std::size_t i, CStoredPosition p) {
        const std::uint32_t row = RowOfValue(p.lat);
        rows[i] = static_cast<std::uint8_t>(row);
        ++perRow[row];
    });
    m_nDeg = ChooseSide(records);
    m_nRows = kRows / m_nDeg;
    m_nCols = kCols / m_nDeg;
    const auto deg = static_cast<std::size_t>(m_nDeg);
    m_index = {reinterpret_cast<std::uint16_t*>(m_block.get()), count};
    Bucket({rowOf.get(), count}, perRow);
    m_stray = m_index.subspan(m_rowFirst[kRows]);
    m_rowCellCount.fill(0);
    for (std::size_t r = 0; r < static_cast<std::size_t>(m_nRows); ++r)
        m_rowBlocks[r] = m_rowFirst[(r + 1) * deg] != m_rowFirst[r * deg] ? kAllBlocks : 0;
    MarkBands(0, m_nRows - 1);
    m_nCount = db.GetRecordCount();
    m_nVersion = db.GetRecordsVersion();
    m_bBuilt = true;
}

void CPointGrid::CTables::Bucket(std::span<const std::uint8_t> rowOf,
                                 const std::array<std::uint16_t, kNoRow + 1>& perRow)
{
    static_assert(kMaxRecords <= UINT16_MAX);
    std::array<std::uint16_t, kNoRow + 1> next{};
    std::uint16_t at = 0;
    for (std::size_t r = 0; r <= kNoRow; ++r) {
        next[r] = at;
        at = static_cast<std::uint16_t>(at + perRow[r]);
    }
    std::copy_n(next.begin(), kRows, m_rowFirst.begin());
    // The records at the north pole end the last row.
    m_rowFirst[kRows] = next[kNoRow];
    m_rowFirst[kRows + 1] = at;
    std::uint16_t* const index = m_index.data();
    const std::size_t count = rowOf.size();
    const auto put = [&](std::size_t i) { index[next[rowOf[i]]++] = static_cast<std::uint16_t>(i); };
    std::size_t i = 0;
    // Four records a step: the loop's own work is a good part of the bucketing.
    for (; i + 4 <= count; i += 4) {
        put(i);
        put(i + 1);
        put(i + 2);
        put(i + 3);
    }
    for (; i < count; ++i)
        put(i);
}

void CPointGrid::CTables::SortRow(const CStoredRecords& stored, int row)
{
    if (RowSorted(row))
        return;
    const auto r = static_cast<std::size_t>(row);
    const auto deg = static_cast<std::size_t>(m_nDeg);
    // The row's records, bucketed at the build, then their columns.
    const std::size_t from = m_rowFirst[r * deg], n = m_rowFirst[(r + 1) * deg] - from;
    thread_local std::vector<std::uint16_t> scratch;
    std::vector<std::uint16_t>& found = scratch;
    found.resize(std::max(found.size(), 2 * n));
    const std::span<std::uint16_t> records(found.data(), n), colOf(found.data() + n, n);
    std::copy_n(m_index.data() + from, n, records.data());
    // By counting over the row's columns, in the order bucketed in each.
    std::array<std::uint16_t, kCols> counts{};
    const auto cols = static_cast<std::int64_t>(m_nCols);
    stored.ForEachPositionOf(records, [&](std::size_t k, CStoredPosition p) {
        colOf[k] = static_cast<std::uint16_t>(((p.lon + kHalfValue) * cols) >> 24);
        ++counts[colOf[k]];
    });
    m_rowStart[r] = static_cast<std::uint32_t>(m_cells.size());
    // Room for the row's cells at most: one allocation, growing by half at least.
    const std::size_t room = m_cells.size() + std::min<std::size_t>(n, static_cast<std::size_t>(m_nCols)) + 1;
    if (room > m_cells.capacity())
        m_cells.reserve(std::max(room, m_cells.capacity() * 3 / 2));
    auto at = static_cast<std::uint16_t>(from);
    // The blocks each cell in use overlaps (its own when the side divides kBlockDeg).
    std::uint64_t blocks = 0;
    for (std::size_t c = 0; c < static_cast<std::size_t>(m_nCols); ++c) {
        if (counts[c] == 0)
            continue;
        const std::size_t first = c * deg / kBlockDeg, last = (c * deg + deg - 1) / kBlockDeg;
        blocks |= ((std::uint64_t{2} << (last - first)) - 1) << first;
        m_cells.push_back({static_cast<std::uint16_t>(c), at});
        const std::uint16_t inCell = counts[c];
        counts[c] = at;
        at = static_cast<std::uint16_t>(at + inCell);
    }
    m_cells.push_back({0, at});
    for (std::size_t k = 0; k < n; ++k)
        m_index[counts[colOf[k]]++] = records[k];
    m_rowCellCount[r] = static_cast<std::uint16_t>(m_cells.size() - m_rowStart[r]);
    m_rowBlocks[r] = blocks;
    MarkBands(row, row);
}

double CPointGrid::CTables::Search(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                                   PointFilterFn consider, std::vector<std::pair<int, double>>& strays,
                                   std::vector<Near>& near, std::priority_queue<double>& upper)
{
    const auto threshold = [&] {
        return upper.size() == static_cast<std::size_t>(n) ? std::min(limit, upper.top()) : limit;
    };
    const auto takeUpper = [&](double u) {
        if (upper.size() < static_cast<std::size_t>(n))
            upper.push(u);
        else if (u < upper.top()) {
            upper.pop();
            upper.push(u);
        }
    };
    for (const std::uint16_t i : m_stray) {
        double distance = 0;
        if (!RecordDistance(db, i, lat, lon, consider, distance))
            continue;
        strays.emplace_back(i, distance);
        takeUpper(distance);
    }

    const double psi = Geocentric(lat);
    const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    const Ecef point(lat, lon);
    const int row0 = RowOfLat(lat);
    const int col0 = ColOfLon(lon);
    const int cols = m_nCols;
    // The lower edge of a row (of m_nRows: the last row's upper edge).
    const auto edge = [&](int row) -> const Psi& {
        return RowEdges()[static_cast<std::size_t>(row * m_nDeg)];
    };
    const auto rowBound = [&](int row) {
        const double lo = edge(row).psi, hi = edge(row + 1).psi;
        return ChordBound(psi < lo ? lo - psi : psi > hi ? psi - hi : 0.0);
    };
    const auto cellAt = [&](int row, int cell) -> const Cell& {
        return m_cells[m_rowStart[std::size_t(row)] + std::size_t(cell)];
    };
    const auto cellBound = [&](int row, int cell) {
        return SpanBound(sinPsi, cosPsi, edge(row), edge(row + 1), ColGap(lon, cellAt(row, cell).col));
    };
    // Offsets of a cell east (0 to cols / 2 - 1) or west (1 to cols / 2)
    // of the point's column.
    const auto eastOffset = [&](int row, int cell) { return (cellAt(row, cell).col - col0 + cols) % cols; };
    const auto westOffset = [&](int row, int cell) { return (col0 - cellAt(row, cell).col + cols) % cols; };
    // Cells of a row in use: the end entry excluded.
    const auto cellsIn = [&](int row) { return static_cast<int>(m_rowCellCount[std::size_t(row)]) - 1; };

    std::priority_queue<Step, std::vector<Step>, std::greater<>> queue;
    // Queues the cell a cursor stands on, when it is still on its side.
    const auto pushCell = [&](int row, int kind, int cell, int steps) {
        if (steps >= cellsIn(row))
            return;
        const int offset = kind == kindEast ? eastOffset(row, cell) : westOffset(row, cell);
        if (kind == kindEast ? offset >= cols / 2 : offset == 0 || offset > cols / 2)
            return;
        queue.push({cellBound(row, cell), row, kind, cell, steps});
    };
    // A grid that is current indexes every record: each one has a position.
    const CStoredRecords stored = db.StoredRecords();
    const auto openRow = [&](int row) {
        SortRow(stored, row);
        const std::span<const Cell> cells = RowCells(row);
        const int end = static_cast<int>(cells.size()) - 1;
        int east = 0;
        while (east < end && cells[std::size_t(east)].col < col0)
            ++east;
        const int west = east == 0 ? end - 1 : east - 1;
        pushCell(row, kindEast, east == end ? 0 : east, 0);
        pushCell(row, kindWest, west, 0);
    };
    // Cells nearest first, each record with its bounds, until no cell left
    // can hold a record of the list.
    queue.push({rowBound(row0), row0, kindRow, 0, 0});
    while (!queue.empty() && queue.top().bound <= threshold() + kSlack) {
        const Step step = queue.top();
        queue.pop();
        if (step.kind == kindRow) {
            openRow(step.row);
            for (const int dir : {1, -1}) {
                const int row = step.row + dir;
                if ((step.dir == 0 || step.dir == dir) && row >= 0 && row < m_nRows)
                    queue.push({rowBound(row), row, kindRow, dir, 0});
            }
            continue;
        }
        const Cell* cells = m_cells.data() + m_rowStart[std::size_t(step.row)];
        const auto c = static_cast<std::size_t>(step.dir);
        for (std::uint32_t k = cells[c].first; k < cells[c + 1].first; ++k) {
            const int i = m_index[k];
            double recLat = 0, recLon = 0;
            stored.Radians(static_cast<std::size_t>(i), recLat, recLon);
            const double lower = point.Chord(Ecef(recLat, recLon));
            if (lower > threshold() + kSlack || (consider && !consider(*db.GetRecordPtr(i))))
                continue;
            near.push_back({lower, i, recLat, recLon});
            takeUpper(UpperBound(lower));
        }
        const int count = cellsIn(step.row);
        int next = step.dir + (step.kind == kindEast ? 1 : -1);
        if (next == count)
            next = 0;
        else if (next < 0)
            next = count - 1;
        pushCell(step.row, step.kind, next, step.steps + 1);
    }
    return threshold();
}

void CPointGrid::CTables::UpperBounds(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                                      PointFilterFn consider, std::vector<double>& out)
{
    if (!IsCurrent(db))
        Build(db);
    std::vector<std::pair<int, double>> strays;
    std::vector<Near> near;
    std::priority_queue<double> upper;
    Search(db, lat, lon, n, limit, consider, strays, near, upper);
    for (; !upper.empty(); upper.pop())
        if (upper.top() <= limit)
            out.push_back(upper.top());
}

bool CPointGrid::CTables::Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                                     PointFilterFn consider, std::vector<std::pair<int, double>>& out)
{
    if (!IsCurrent(db))
        Build(db);
    std::vector<Near> near;
    std::priority_queue<double> upper;
    const double bound = Search(db, lat, lon, n, limit, consider, out, near, upper);

    // The exact distance of those whose lower bound passes the n-th upper
    // bound; the n-th smallest of them is below it.
    std::priority_queue<double> best;
    for (const auto& c : out)
        best.push(c.second);
    while (best.size() > static_cast<std::size_t>(n))
        best.pop();
    for (const Near& r : near) {
        if (r.lower > bound + kSlack)
            continue;
        double course = 0, distance = 0;
        GetCourseDistance(lat, lon, r.lat, r.lon, course, distance);
        if (std::isnan(distance))
            continue;
        out.emplace_back(r.index, distance);
        best.push(distance);
        if (best.size() > static_cast<std::size_t>(n))
            best.pop();
    }
    // Records beyond the n-th smallest (or the caller's last entry) cannot
    // reach the list: n others of this database, or all of its entries, are nearer.
    const double last = best.size() == static_cast<std::size_t>(n) ? std::min(limit, best.top()) : limit;
    if (last > bound + kSlack) {
        // An upper bound failed (none should): the caller scans.
        out.clear();
        return false;
    }
    std::erase_if(out, [last](const auto& c) { return !(c.second <= last); });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}
