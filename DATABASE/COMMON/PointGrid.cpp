#include "DATABASE/COMMON/PointGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>
#include <queue>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "foundation/DbLatLon.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"

namespace {
constexpr int kRows = 180;
constexpr int kCols = 360;
constexpr double kPi = std::numbers::pi;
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

// The geocentric latitudes of the rows' edges (edge r at r - 90 degrees).
const std::array<double, kRows + 1>& RowEdges()
{
    static const std::array<double, kRows + 1> edges = [] {
        std::array<double, kRows + 1> e{};
        for (int r = 0; r <= kRows; ++r)
            e[static_cast<std::size_t>(r)] = Geocentric((r - 90) * kDeg);
        return e;
    }();
    return edges;
}

// The longitude gap between lon and a column's span, 0 to pi.
double ColGap(double lon, int col)
{
    const double centre = (col - 180 + 0.5) * kDeg;
    return std::max(0.0, std::fabs(std::remainder(lon - centre, 2 * kPi)) - 0.5 * kDeg);
}

double ChordBound(double angle)
{
    return 2 * kSemiMinor * std::sin(std::min(angle, kPi) / 2);
}

// The least distance from the point (geocentric latitude psi) to a span of
// geocentric latitudes [lo, hi] at a longitude gap: b times the chord
// sqrt(2 - 2 cos t) of the least angle t.
double SpanBound(double sinPsi, double cosPsi, double lo, double hi, double gap)
{
    const double a = sinPsi;
    const double b = cosPsi * std::cos(gap);
    // a sin(p) + b cos(p) is the cosine of the angle; its largest value on
    // [lo, hi] is at its peak atan2(a, b) when inside, else at an end.
    const double peak = std::atan2(a, b);
    double c = 0;
    if (peak >= lo && peak <= hi)
        c = std::hypot(a, b);
    else
        c = std::max(a * std::sin(lo) + b * std::cos(lo), a * std::sin(hi) + b * std::cos(hi));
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

struct Waiting {
    double bound;
    int index;
    double lat, lon;
    bool operator>(const Waiting& o) const { return bound > o.bound; }
};

void SinCos(double x, double& s, double& c)
{
    s = std::sin(x);
    c = std::cos(x);
}

std::int32_t Packed24(const unsigned char* b)
{
    std::int32_t v = (std::int32_t{b[0]} << 16) | (std::int32_t{b[1]} << 8) | b[2];
    return v & 0x800000 ? v - 0x1000000 : v;
}

constexpr std::uint16_t kNoCell = 0xFFFF;
static_assert(kRows * kCols < kNoCell);

// The cells of records being built, by record index (reused).
std::vector<std::uint16_t>& CellScratch(std::size_t count)
{
    thread_local std::vector<std::uint16_t> cells;
    cells.resize(count);
    return cells;
}
}  // namespace

void CPointGrid::FindExtent(const CBaseDatabase& db)
{
    const unsigned char* packed = m_pPacked;
    const std::size_t stride = m_nStride;
    Extent e;
    e.known = true;
    e.version = db.GetRecordsVersion();
    e.count = db.GetRecordCount();
    double latMin = HUGE_VAL, latMax = -HUGE_VAL, lonMin = HUGE_VAL, lonMax = -HUGE_VAL;
    if (packed) {
        // The radians grow with the stored values: the extremes of the
        // values give those of the records' radians.
        constexpr std::int32_t kQuarter = 1 << 22;
        std::int32_t lat0 = INT32_MAX, lat1 = INT32_MIN, lon0 = INT32_MAX, lon1 = INT32_MIN;
        for (int i = 0; i < e.count; ++i) {
            const unsigned char* b = packed + static_cast<std::size_t>(i) * stride;
            const std::int32_t lat = Packed24(b + 4), lon = Packed24(b + 7);
            if (lat < -kQuarter || lat > kQuarter) {
                e.stray = true;
                continue;
            }
            lat0 = std::min(lat0, lat);
            lat1 = std::max(lat1, lat);
            lon0 = std::min(lon0, lon);
            lon1 = std::max(lon1, lon);
        }
        const auto radians = [](std::int32_t v) {
            const unsigned char b[3] = {static_cast<unsigned char>(v >> 16),
                                        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
            CDbLatLon value;
            value.SetBytes(b);
            return value.GetRadians();
        };
        if (lat0 <= lat1) {
            latMin = radians(lat0);
            latMax = radians(lat1);
            lonMin = radians(lon0);
            lonMax = radians(lon1);
        }
    } else {
        for (int i = 0; i < e.count; ++i) {
            double lat = 0, lon = 0;
            if (!db.GetRecordPosition(i, lat, lon))
                continue;
            if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon)) {
                e.stray = true;
                continue;
            }
            latMin = std::min(latMin, lat);
            latMax = std::max(latMax, lat);
            lonMin = std::min(lonMin, lon);
            lonMax = std::max(lonMax, lon);
        }
    }
    e.latMin = latMin;
    e.latMax = latMax;
    e.lonMin = lonMin;
    e.lonMax = lonMax;
    m_extent = e;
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
        // Rows nearest first; in a row the cell of least longitude gap is
        // the first one east or west of the point's column.
        const std::array<double, kRows + 1>& edges = RowEdges();
        const int row0 = RowOf(lat);
        const int col0 = ColOf(lon);
        double least = HUGE_VAL;
        for (int d = 0; d < kRows; ++d) {
            bool nearer = false;
            for (const int side : {-1, 1}) {
                const int row = row0 + side * d;
                if (row < 0 || row >= kRows || (d == 0 && side > 0))
                    continue;
                const double lo = edges[std::size_t(row)], hi = edges[std::size_t(row) + 1];
                if (ChordBound(psi < lo ? lo - psi : psi > hi ? psi - hi : 0.0) >= least)
                    continue;
                nearer = true;
                if (m_rowFirst[std::size_t(row)] == m_rowFirst[std::size_t(row) + 1])
                    continue;
                const std::span<const Cell> cells = RowCells(row);
                const auto begin = cells.begin(), end = cells.end() - 1;
                auto east =
                    std::lower_bound(begin, end, col0, [](const Cell& c, int col) { return c.col < col; });
                const auto west = east == begin ? end - 1 : east - 1;
                if (east == end)
                    east = begin;
                for (const auto cell : {east, west})
                    least = std::min(least, SpanBound(sinPsi, cosPsi, lo, hi, ColGap(lon, cell->col)));
            }
            if (!nearer)
                break;
        }
        return least;
    }
    if (!m_extent.known || m_extent.version != db.GetRecordsVersion() ||
        m_extent.count != db.GetRecordCount())
        FindExtent(db);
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
    return SpanBound(sinPsi, cosPsi, Geocentric(m_extent.latMin), Geocentric(m_extent.latMax), gap);
}

bool CPointGrid::IsCurrent(const CBaseDatabase& db) const
{
    return m_bBuilt && m_nVersion == db.GetRecordsVersion() && m_nCount == db.GetRecordCount();
}

void CPointGrid::Build(const CBaseDatabase& db)
{
    const int count = db.GetRecordCount();
    std::vector<std::uint16_t>& cellOf = CellScratch(static_cast<std::size_t>(std::max(count, 0)));
    if (m_pPacked) {
        // A value v is v * 180 / 2^23 degrees: the cell is found exactly in
        // integers (a record on a cell's edge may go to either side of it).
        constexpr std::int64_t kQuarter = 1 << 22, kHalf = 1 << 23;
        for (int i = 0; i < count; ++i) {
            const unsigned char* b = m_pPacked + static_cast<std::size_t>(i) * m_nStride;
            const std::int64_t lat = Packed24(b + 4), lon = Packed24(b + 7);
            if (lat < -kQuarter || lat > kQuarter) {
                cellOf[static_cast<std::size_t>(i)] = kNoCell;
                continue;
            }
            const auto row = std::min<std::int64_t>(((lat + kQuarter) * kRows) >> 23, kRows - 1);
            const auto col = std::min<std::int64_t>(((lon + kHalf) * kCols) >> 24, kCols - 1);
            cellOf[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(row * kCols + col);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            double lat = 0, lon = 0;
            const bool inside =
                db.GetRecordPosition(i, lat, lon) && std::fabs(lat) <= kHalfPi && std::isfinite(lon);
            cellOf[static_cast<std::size_t>(i)] =
                inside ? static_cast<std::uint16_t>(RowOf(lat) * kCols + ColOf(lon)) : kNoCell;
        }
    }
    Index(db, cellOf);
}

void CPointGrid::Index(const CBaseDatabase& db, const std::vector<std::uint16_t>& cellOf)
{
    m_nCount = db.GetRecordCount();
    m_nVersion = db.GetRecordsVersion();
    m_bBuilt = true;
    m_stray.clear();
    // Records per cell, then where each cell starts (zero between builds),
    // and the cells in use as bits, found in order without a sort.
    constexpr std::size_t kCells = static_cast<std::size_t>(kRows) * kCols;
    thread_local std::vector<std::uint32_t> counts(kCells, 0);
    thread_local std::vector<std::uint64_t> used((kCells + 63) / 64, 0);
    std::size_t cellsUsed = 0;
    for (std::size_t i = 0; i < cellOf.size(); ++i) {
        const std::uint16_t cell = cellOf[i];
        if (cell == kNoCell) {
            m_stray.push_back(static_cast<std::uint16_t>(i));
        } else if (counts[cell]++ == 0) {
            used[cell / 64] |= std::uint64_t{1} << (cell % 64);
            ++cellsUsed;
        }
    }
    // Each row's cells by column, then its end entry.
    m_cells.clear();
    m_cells.reserve(cellsUsed + kRows);
    m_rowCells.assign(kRows, {});
    m_rowFirst.assign(kRows + 1, 0);
    std::uint32_t at = 0;
    int row = 0;
    m_rowCells[0].first = 0;
    const auto closeRow = [&] {
        m_cells.push_back({0, at});
        RowCellsAt& cells = m_rowCells[static_cast<std::size_t>(row)];
        cells.size = static_cast<std::uint32_t>(m_cells.size()) - cells.first;
        ++row;
        m_rowFirst[static_cast<std::size_t>(row)] = at;
        if (row < kRows)
            m_rowCells[static_cast<std::size_t>(row)].first = static_cast<std::uint32_t>(m_cells.size());
    };
    for (std::size_t w = 0; w < used.size(); ++w) {
        for (std::uint64_t bits = used[w]; bits != 0; bits &= bits - 1) {
            const auto cell =
                static_cast<std::uint16_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            while (row < cell / kCols)
                closeRow();
            m_cells.push_back({static_cast<std::uint16_t>(cell % kCols), at});
            const std::uint32_t n = counts[cell];
            counts[cell] = at;
            at += n;
        }
        used[w] = 0;
    }
    while (row < kRows)
        closeRow();
    m_index.assign(at, 0);
    for (std::size_t i = 0; i < cellOf.size(); ++i)
        if (const std::uint16_t cell = cellOf[i]; cell != kNoCell)
            m_index[counts[cell]++] = static_cast<std::uint16_t>(i);
    // Back to zero for the next build.
    for (std::size_t r = 0; r < kRows; ++r) {
        const RowCellsAt& cells = m_rowCells[r];
        for (std::uint32_t c = 0; c + 1 < cells.size; ++c)
            counts[r * kCols + m_cells[cells.first + c].col] = 0;
    }
}

std::span<const CPointGrid::Cell> CPointGrid::RowCells(int row) const
{
    const RowCellsAt& at = m_rowCells[static_cast<std::size_t>(row)];
    return {m_cells.data() + at.first, at.size};
}

bool CPointGrid::Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                            PointFilterFn consider, std::vector<std::pair<int, double>>& out)
{
    out.clear();
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon) || n <= 0)
        return false;
    if (!IsCurrent(db))
        Build(db);

    // The n smallest distances so far (largest on top).
    std::priority_queue<double> best;
    const auto visit = [&](int i, double recLat, double recLon) {
        if (consider && !consider(*db.GetRecordPtr(i)))
            return;
        double course = 0, distance = 0;
        GetCourseDistance(lat, lon, recLat, recLon, course, distance);
        if (std::isnan(distance))
            return;  // a nearest list never takes it
        out.emplace_back(i, distance);
        if (best.size() < static_cast<std::size_t>(n))
            best.push(distance);
        else if (distance < best.top()) {
            best.pop();
            best.push(distance);
        }
    };
    const auto threshold = [&] {
        return best.size() == static_cast<std::size_t>(n) ? std::min(limit, best.top()) : limit;
    };
    for (const std::uint16_t i : m_stray) {
        double recLat = 0, recLon = 0;
        if (db.GetRecordPosition(i, recLat, recLon))
            visit(i, recLat, recLon);
    }

    const double psi = Geocentric(lat);
    const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    const double px = cosPsi * std::cos(lon), py = cosPsi * std::sin(lon), pz = sinPsi;
    const int row0 = RowOf(lat);
    const int col0 = ColOf(lon);
    const std::array<double, kRows + 1>& edges = RowEdges();
    const auto rowBound = [&](int row) {
        const double lo = edges[std::size_t(row)], hi = edges[std::size_t(row) + 1];
        return ChordBound(psi < lo ? lo - psi : psi > hi ? psi - hi : 0.0);
    };
    const auto cellAt = [&](int row, int cell) -> const Cell& {
        return m_cells[m_rowCells[std::size_t(row)].first + std::size_t(cell)];
    };
    const auto cellBound = [&](int row, int cell) {
        return SpanBound(sinPsi, cosPsi, edges[std::size_t(row)], edges[std::size_t(row) + 1],
                         ColGap(lon, cellAt(row, cell).col));
    };
    // Offsets of a cell east (0 to 179) or west (1 to 180) of the point's column.
    const auto eastOffset = [&](int row, int cell) { return (cellAt(row, cell).col - col0 + kCols) % kCols; };
    const auto westOffset = [&](int row, int cell) { return (col0 - cellAt(row, cell).col + kCols) % kCols; };
    // Cells of a row already visited (made): the end entry excluded.
    const auto cellsIn = [&](int row) { return static_cast<int>(m_rowCells[std::size_t(row)].size) - 1; };

    std::priority_queue<Step, std::vector<Step>, std::greater<>> queue;
    // Records of visited cells by their bound, nearest first.
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> waiting;
    // Queues the cell a cursor stands on, when it is still on its side.
    const auto pushCell = [&](int row, int kind, int cell, int steps) {
        if (steps >= cellsIn(row))
            return;
        const int offset = kind == kindEast ? eastOffset(row, cell) : westOffset(row, cell);
        if (kind == kindEast ? offset >= kCols / 2 : offset == 0 || offset > kCols / 2)
            return;
        queue.push({cellBound(row, cell), row, kind, cell, steps});
    };
    const auto openRow = [&](int row) {
        if (m_rowFirst[std::size_t(row)] == m_rowFirst[std::size_t(row) + 1])
            return;
        const std::span<const Cell> cells = RowCells(row);
        const int end = static_cast<int>(cells.size()) - 1;
        int east = 0;
        while (east < end && cells[std::size_t(east)].col < col0)
            ++east;
        const int west = east == 0 ? end - 1 : east - 1;
        pushCell(row, kindEast, east == end ? 0 : east, 0);
        pushCell(row, kindWest, west, 0);
    };
    queue.push({rowBound(row0), row0, kindRow, 0, 0});
    for (;;) {
        const double cellNext = queue.empty() ? HUGE_VAL : queue.top().bound;
        if (!waiting.empty() && waiting.top().bound <= cellNext) {
            // Nothing nearer can wait in a cell not visited yet.
            const Waiting w = waiting.top();
            if (w.bound > threshold() + kRecordSlack)
                break;
            waiting.pop();
            visit(w.index, w.lat, w.lon);
            continue;
        }
        if (queue.empty() || cellNext > threshold() + kSlack) {
            // No cell left that can hold a record of the list; what waits
            // is still looked at up to the threshold.
            if (waiting.empty() || waiting.top().bound > threshold() + kRecordSlack)
                break;
            std::priority_queue<Step, std::vector<Step>, std::greater<>>().swap(queue);
            continue;
        }
        const Step step = queue.top();
        queue.pop();
        if (step.kind == kindRow) {
            openRow(step.row);
            for (const int dir : {1, -1}) {
                const int row = step.row + dir;
                if ((step.dir == 0 || step.dir == dir) && row >= 0 && row < kRows)
                    queue.push({rowBound(row), row, kindRow, dir, 0});
            }
            continue;
        }
        const Cell* cells = m_cells.data() + m_rowCells[std::size_t(step.row)].first;
        const auto c = static_cast<std::size_t>(step.dir);
        const double keep = threshold() + kRecordSlack;
        for (std::uint32_t k = cells[c].first; k < cells[c + 1].first; ++k) {
            double recLat = 0, recLon = 0;
            if (!db.GetRecordPosition(m_index[k], recLat, recLon))
                continue;
            // The chord between the geocentric directions, times b, bounds
            // the distance.
            double sinLat = 0, cosLat = 0, sinLon = 0, cosLon = 0;
            SinCos(recLat, sinLat, cosLat);
            SinCos(recLon, sinLon, cosLon);
            const double z = kOneMinusE2 * sinLat;
            const double r = std::sqrt(cosLat * cosLat + z * z);
            const double cosRec = cosLat / r;
            const double dx = px - cosRec * cosLon, dy = py - cosRec * sinLon, dz = pz - z / r;
            const double bound = kSemiMinor * std::sqrt(dx * dx + dy * dy + dz * dz);
            if (bound <= keep)
                waiting.push({bound, m_index[k], recLat, recLon});
        }
        const int count = cellsIn(step.row);
        int next = step.dir + (step.kind == kindEast ? 1 : -1);
        if (next == count)
            next = 0;
        else if (next < 0)
            next = count - 1;
        pushCell(step.row, step.kind, next, step.steps + 1);
    }
    // Records beyond the n-th smallest (or the caller's last entry) cannot
    // reach the list: n others of this database, or all of its entries, are nearer.
    const double last = threshold();
    std::erase_if(out, [last](const auto& c) { return !(c.second <= last); });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}
