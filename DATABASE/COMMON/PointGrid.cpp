#include "DATABASE/COMMON/PointGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <queue>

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

// The 1-degree cell of stored values (the latitude within a quarter turn),
// found exactly in integers: a record on a cell's edge may go to either side.
std::uint32_t CellOfValues(std::int64_t lat, std::int64_t lon)
{
    const auto row = std::min<std::int64_t>(((lat + kQuarterValue) * kRows) >> 23, kRows - 1);
    // A 24-bit longitude lies below the last column's end.
    const auto col = ((lon + kHalfValue) * kCols) >> 24;
    return static_cast<std::uint32_t>(row * kCols + col);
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

constexpr std::uint16_t kNoCell = 0xFFFF;
constexpr std::size_t kCells = static_cast<std::size_t>(kRows) * kCols;
static_assert(kCells < kNoCell);

// The cells of records being built, by record index (reused).
std::vector<std::uint16_t>& CellScratch(std::size_t count)
{
    thread_local std::vector<std::uint16_t> cells;
    cells.resize(count);
    return cells;
}

// Records per cell and the cells in use as bits, zero between builds.
// From calloc: pages a build never reaches are never touched.
struct CellCounts {
    std::uint32_t* counts = static_cast<std::uint32_t*>(std::calloc(kCells, sizeof(std::uint32_t)));
    std::uint64_t* used = static_cast<std::uint64_t*>(std::calloc((kCells + 63) / 64, sizeof(std::uint64_t)));
    CellCounts()
    {
        if (!counts || !used)
            throw std::bad_alloc();
    }
    ~CellCounts()
    {
        std::free(counts);
        std::free(used);
    }
    CellCounts(const CellCounts&) = delete;
    CellCounts& operator=(const CellCounts&) = delete;
};

CellCounts& CountScratch()
{
    thread_local CellCounts scratch;
    return scratch;
}

// The sides (degrees) a grid may take, finest first: divisors of 180.
constexpr int kSides[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30};
// The records a cell in use should hold on average.
constexpr double kPerCell = 4.0;

// The side of the cells for count records found in used 1-degree cells.
// The records are taken as spread at random over some area at a density
// of lambda a cell: count / used is then m(lambda) = lambda / (1 -
// exp(-lambda)), which grows with lambda from 1 at 0, and cells of k
// degrees in use hold m(lambda k^2) records on average. The side is the
// finest k where that reaches kPerCell, that is where lambda k^2 reaches
// the density d of m(d) = kPerCell, that is where count / used reaches
// m(d / k^2).
int CellSide(std::size_t count, std::size_t used)
{
    const double ratio = used == 0 ? kPerCell : static_cast<double>(count) / static_cast<double>(used);
    if (ratio >= kPerCell)
        return 1;
    const auto mean = [](double lambda) { return lambda < 1e-9 ? 1.0 : lambda / -std::expm1(-lambda); };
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
        if (ratio >= mean(density / (k * k)))
            return k;
    return kSides[std::size(kSides) - 1];
}
}  // namespace

CPointGrid& CPointGrid::operator=(CPointGrid&& other) noexcept
{
    if (this == &other)
        return *this;
    m_extent = other.m_extent;
    m_bBuilt = std::exchange(other.m_bBuilt, false);
    m_nVersion = other.m_nVersion;
    m_nCount = other.m_nCount;
    m_nDeg = other.m_nDeg;
    m_nRows = other.m_nRows;
    m_nCols = other.m_nCols;
    m_block = std::move(other.m_block);
    m_rowCells = std::exchange(other.m_rowCells, {});
    m_cells = std::exchange(other.m_cells, {});
    m_index = std::exchange(other.m_index, {});
    m_stray = std::exchange(other.m_stray, {});
    m_blocks = other.m_blocks;
    m_bBlocks = other.m_bBlocks;
    return *this;
}

int CPointGrid::RowOfLat(double lat) const
{
    return RowOf(lat) / m_nDeg;
}

int CPointGrid::ColOfLon(double lon) const
{
    return ColOf(lon) / m_nDeg;
}

double CPointGrid::ColGap(double lon, int col) const
{
    const double half = 0.5 * m_nDeg * kDeg;
    const double centre = (col * m_nDeg - 180) * kDeg + half;
    return std::max(0.0, std::fabs(std::remainder(lon - centre, 2 * kPi)) - half);
}

void CPointGrid::FindExtent(const CBaseDatabase& db)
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

bool CPointGrid::ExtentIsCurrent(const CBaseDatabase& db) const
{
    return m_extent.known && m_extent.version == db.GetRecordsVersion() &&
           m_extent.count == db.GetRecordCount();
}

double CPointGrid::NearestBound(const CBaseDatabase& db, double lat, double lon)
{
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon))
        return 0;
    const double psi = Geocentric(lat);
    const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    if (IsCurrent(db)) {
        if (!m_stray.empty())
            return 0;
        if (!m_bBlocks)
            MarkBlocks();
        // Bands of blocks nearest first; in a band the block of least
        // longitude gap is the first one east or west of the point's.
        constexpr int kBands = kRows / kBlockDeg, kBlockCols = kCols / kBlockDeg;
        constexpr std::uint64_t kAll = (std::uint64_t{1} << kBlockCols) - 1;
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
                const std::uint64_t turned = ((bits >> col0) | (bits << (kBlockCols - col0))) & kAll;
                const int east = (col0 + std::countr_zero(turned)) % kBlockCols;
                const int west = (col0 + 63 - std::countl_zero(turned)) % kBlockCols;
                for (const int col : {east, west})
                    least = std::min(least, SpanBound(sinPsi, cosPsi, lo, hi, gap(col)));
            }
            if (!nearer)
                break;
        }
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

void CPointGrid::MarkBlocks()
{
    // The blocks each cell in use overlaps (its own block when the side
    // divides kBlockDeg); once for the cells of a row in one block.
    const auto deg = static_cast<std::size_t>(m_nDeg);
    m_blocks.fill(0);
    for (std::size_t row = 0; row < static_cast<std::size_t>(m_nRows); ++row) {
        const std::span<const Cell> cells = RowCells(static_cast<int>(row));
        const std::size_t band0 = row * deg / kBlockDeg, band1 = (row * deg + deg - 1) / kBlockDeg;
        std::uint64_t bits = 0;
        for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
            const std::size_t first = cells[c].col * deg / kBlockDeg;
            const std::size_t last = (cells[c].col * deg + deg - 1) / kBlockDeg;
            bits |= ((std::uint64_t{2} << (last - first)) - 1) << first;
        }
        for (std::size_t band = band0; band <= band1; ++band)
            m_blocks[band] |= bits;
    }
    m_bBlocks = true;
}

bool CPointGrid::IsCurrent(const CBaseDatabase& db) const
{
    return m_bBuilt && m_nVersion == db.GetRecordsVersion() && m_nCount == db.GetRecordCount();
}

// Calls f(i, cell) for every record: its 1-degree cell, or kNoCell.
template <class F>
void ForEachCell(const CBaseDatabase& db, F&& f)
{
    db.StoredRecords().ForEachPosition([&f](std::size_t i, CStoredPosition p) {
        if (InCells(p.lat)) [[likely]]
            f(i, CellOfValues(p.lat, p.lon));
        else
            f(i, std::uint32_t{kNoCell});
    });
}

void CPointGrid::Build(const CBaseDatabase& db)
{
    m_bBuilt = false;
    const auto count = static_cast<std::size_t>(std::max(db.GetRecordCount(), 0));
    std::vector<std::uint16_t>& cellOf = CellScratch(count);
    // The records into 1-degree cells, whose number in use chooses the
    // side, then into cells of that side: the cell of every record, the
    // records per cell (zero between builds) and the cells in use as bits.
    CellCounts& scratch = CountScratch();
    std::uint32_t* const counts = scratch.counts;
    std::uint64_t* const used = scratch.used;
    // Marks a cell in use and counts the cells marked, without a branch.
    std::size_t cellsUsed = 0;
    const auto mark = [used, &cellsUsed](std::uint32_t cell) {
        std::uint64_t& word = used[cell / 64];
        const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
        cellsUsed += (word & bit) == 0;
        word |= bit;
    };
    std::size_t strays = 0;
    ForEachCell(db, [&](std::size_t i, std::uint32_t cell) {
        cellOf[i] = static_cast<std::uint16_t>(cell);
        if (cell == kNoCell) [[unlikely]]
            ++strays;
        else
            mark(cell);
    });
    m_nDeg = CellSide(count - strays, cellsUsed);
    m_nRows = kRows / m_nDeg;
    m_nCols = kCols / m_nDeg;
    if (m_nDeg == 1) {
        for (const std::uint16_t cell : cellOf)
            if (cell != kNoCell)
                ++counts[cell];
    } else {
        // The cells of k degrees from the rows and columns of 1 degree (k
        // divides 180 and 360).
        std::array<std::uint16_t, kRows> rowStart{};
        std::array<std::uint16_t, kCols> colOf{};
        for (int r = 0; r < kRows; ++r)
            rowStart[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(r / m_nDeg * m_nCols);
        for (int c = 0; c < kCols; ++c)
            colOf[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(c / m_nDeg);
        for (std::uint16_t& cell : cellOf) {
            if (cell == kNoCell)
                continue;
            cell = static_cast<std::uint16_t>(rowStart[cell / kCols] + colOf[cell % kCols]);
            ++counts[cell];
        }
        // The cells in use from their counts, a word of bits at a time: no
        // mark for each record, whose store would wait on the count's.
        const auto cells = static_cast<std::size_t>(m_nRows * m_nCols);
        const std::size_t words = (cells + 63) / 64;
        cellsUsed = 0;
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t bits = 0;
            for (std::size_t b = 0, first = w * 64; b < 64 && first + b < cells; ++b)
                bits |= std::uint64_t{counts[first + b] != 0} << b;
            used[w] = bits;
            cellsUsed += static_cast<std::size_t>(std::popcount(bits));
        }
        std::fill_n(used + words, (kCells + 63) / 64 - words, 0);
    }
    Lay(db, cellOf, strays, cellsUsed);
}

void CPointGrid::Lay(const CBaseDatabase& db, const std::vector<std::uint16_t>& cellOf, std::size_t strays,
                     std::size_t cellsUsed)
{
    CellCounts& scratch = CountScratch();
    std::uint32_t* const counts = scratch.counts;
    std::uint64_t* const used = scratch.used;
    const auto rows = static_cast<std::size_t>(m_nRows), cols = static_cast<std::size_t>(m_nCols);
    const std::size_t words = (rows * cols + 63) / 64;

    // One block: row starts, cells (each row with an end entry), records.
    const std::size_t cellCount = cellsUsed + rows;
    const std::size_t bytes =
        (rows + 1) * sizeof(std::uint32_t) + cellCount * sizeof(Cell) + cellOf.size() * sizeof(std::uint16_t);
    m_block.reset();
    try {
        // Small grids share pages with the large ones.
        const BulkMemory::CSmallInRegions small;
        m_block = MakeBulkBytes(bytes);
    } catch (...) {
        // The counts back to zero for the next build.
        std::fill_n(counts, rows * cols, 0);
        std::fill_n(used, words, 0);
        throw;
    }
    BulkMemory::Prefault(m_block.get(), bytes);
    unsigned char* p = m_block.get();
    m_rowCells = {reinterpret_cast<std::uint32_t*>(p), rows + 1};
    p += m_rowCells.size_bytes();
    m_cells = {reinterpret_cast<Cell*>(p), cellCount};
    p += m_cells.size_bytes();
    m_index = {reinterpret_cast<std::uint16_t*>(p), cellOf.size() - strays};
    m_stray = {m_index.data() + m_index.size(), strays};

    std::uint16_t at = 0;
    std::size_t cell = 0;
    std::size_t row = 0;
    m_rowCells[0] = 0;
    const auto closeRow = [&] {
        m_cells[cell++] = {0, at};
        m_rowCells[++row] = static_cast<std::uint32_t>(cell);
    };
    // A cell in use: its entry, and its count turned into where it starts.
    const auto take = [&](std::size_t c) {
        while (row < c / cols)
            closeRow();
        m_cells[cell++] = {static_cast<std::uint16_t>(c % cols), at};
        const std::uint32_t n = counts[c];
        counts[c] = at;
        at = static_cast<std::uint16_t>(at + n);
    };
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = used[w]; bits != 0; bits &= bits - 1)
            take(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        used[w] = 0;
    }
    while (row < rows)
        closeRow();
    std::size_t stray = 0;
    for (std::size_t i = 0; i < cellOf.size(); ++i) {
        if (const std::uint16_t c = cellOf[i]; c != kNoCell)
            m_index[counts[c]++] = static_cast<std::uint16_t>(i);
        else
            m_stray[stray++] = static_cast<std::uint16_t>(i);
    }
    // Back to zero for the next build.
    for (std::size_t r = 0; r < rows; ++r) {
        const std::span<const Cell> rowCells = RowCells(static_cast<int>(r));
        for (std::size_t c = 0; c + 1 < rowCells.size(); ++c)
            counts[r * cols + rowCells[c].col] = 0;
    }
    m_nCount = db.GetRecordCount();
    m_nVersion = db.GetRecordsVersion();
    m_bBlocks = false;
    m_bBuilt = true;
}

double CPointGrid::Search(const CBaseDatabase& db, double lat, double lon, int n, double limit,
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
        return m_cells[m_rowCells[std::size_t(row)] + std::size_t(cell)];
    };
    const auto cellBound = [&](int row, int cell) {
        return SpanBound(sinPsi, cosPsi, edge(row), edge(row + 1), ColGap(lon, cellAt(row, cell).col));
    };
    // Offsets of a cell east (0 to cols / 2 - 1) or west (1 to cols / 2)
    // of the point's column.
    const auto eastOffset = [&](int row, int cell) { return (cellAt(row, cell).col - col0 + cols) % cols; };
    const auto westOffset = [&](int row, int cell) { return (col0 - cellAt(row, cell).col + cols) % cols; };
    // Cells of a row in use: the end entry excluded.
    const auto cellsIn = [&](int row) {
        return static_cast<int>(m_rowCells[std::size_t(row) + 1] - m_rowCells[std::size_t(row)]) - 1;
    };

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
    const auto openRow = [&](int row) {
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
    // A grid that is current indexes every record: each one has a position.
    const CStoredRecords stored = db.StoredRecords();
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
        const Cell* cells = m_cells.data() + m_rowCells[std::size_t(step.row)];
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

bool CPointGrid::UpperBounds(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                             PointFilterFn consider, std::vector<double>& out)
{
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon) || n <= 0 || db.GetRecordCount() > kMaxRecords)
        return false;
    if (!IsCurrent(db))
        Build(db);
    std::vector<std::pair<int, double>> strays;
    std::vector<Near> near;
    std::priority_queue<double> upper;
    Search(db, lat, lon, n, limit, consider, strays, near, upper);
    for (; !upper.empty(); upper.pop())
        if (upper.top() <= limit)
            out.push_back(upper.top());
    return true;
}

bool CPointGrid::Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                            PointFilterFn consider, std::vector<std::pair<int, double>>& out)
{
    out.clear();
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon) || n <= 0 || db.GetRecordCount() > kMaxRecords)
        return false;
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
