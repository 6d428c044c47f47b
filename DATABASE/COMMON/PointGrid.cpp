#include "DATABASE/COMMON/PointGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <queue>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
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
}  // namespace

void CPointGrid::Begin(int count)
{
    m_bBuilt = false;
    m_cellOf.assign(static_cast<std::size_t>(std::max(count, 0)), UINT32_MAX);
}

void CPointGrid::Place(int index, double lat, double lon)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_cellOf.size())
        return;
    // Latitudes beyond the poles and NaN stay without a cell.
    if (std::fabs(lat) <= kHalfPi && std::isfinite(lon))
        m_cellOf[static_cast<std::size_t>(index)] =
            static_cast<std::uint32_t>(RowOf(lat) * kCols + ColOf(lon));
}

void CPointGrid::Build(const CBaseDatabase& db)
{
    Begin(db.GetRecordCount());
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        double lat = 0, lon = 0;
        if (db.GetRecordPosition(i, lat, lon))
            Place(i, lat, lon);
    }
    Finish(db);
}

void CPointGrid::Finish(const CBaseDatabase& db)
{
    m_nCount = db.GetRecordCount();
    m_nVersion = db.GetRecordsVersion();
    m_bBuilt = static_cast<std::size_t>(m_nCount) == m_cellOf.size();
    if (!m_bBuilt) {
        m_cellOf.clear();
        return;
    }
    m_stray.clear();
    // Cells as row * kCols + col; the records sorted by row, then by column
    // within each row, each keeping index order.
    const std::vector<std::uint32_t> cellOf = std::move(m_cellOf);
    m_cellOf.clear();
    std::vector<std::uint32_t> rowStart(kRows + 1, 0);
    for (int i = 0; i < m_nCount; ++i) {
        const std::uint32_t cell = cellOf[static_cast<std::size_t>(i)];
        if (cell == UINT32_MAX)
            m_stray.push_back(static_cast<std::uint16_t>(i));
        else
            ++rowStart[cell / kCols + 1];
    }
    for (std::size_t r = 1; r < rowStart.size(); ++r)
        rowStart[r] += rowStart[r - 1];
    std::vector<std::uint16_t> byRow(rowStart.back());
    {
        std::vector<std::uint32_t> next(rowStart.begin(), rowStart.end() - 1);
        for (int i = 0; i < m_nCount; ++i)
            if (const std::uint32_t cell = cellOf[static_cast<std::size_t>(i)]; cell != UINT32_MAX)
                byRow[next[cell / kCols]++] = static_cast<std::uint16_t>(i);
    }
    m_index.assign(byRow.size(), 0);
    m_cells.clear();
    m_rowStart.assign(kRows + 1, 0);
    std::vector<std::uint32_t> colStart(kCols + 1);
    for (int row = 0; row < kRows; ++row) {
        m_rowStart[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(m_cells.size());
        const std::uint32_t begin = rowStart[static_cast<std::size_t>(row)];
        const std::uint32_t end = rowStart[static_cast<std::size_t>(row) + 1];
        if (begin == end)
            continue;
        std::fill(colStart.begin(), colStart.end(), 0);
        for (std::uint32_t k = begin; k < end; ++k)
            ++colStart[cellOf[byRow[k]] % kCols + 1];
        colStart[0] = begin;
        for (int col = 0; col < kCols; ++col) {
            const std::uint32_t n = colStart[static_cast<std::size_t>(col) + 1];
            colStart[static_cast<std::size_t>(col) + 1] = colStart[static_cast<std::size_t>(col)] + n;
            if (n > 0)
                m_cells.push_back({static_cast<std::uint16_t>(col), colStart[static_cast<std::size_t>(col)]});
        }
        for (std::uint32_t k = begin; k < end; ++k)
            m_index[colStart[cellOf[byRow[k]] % kCols]++] = byRow[k];
    }
    m_rowStart[kRows] = static_cast<std::uint32_t>(m_cells.size());
    m_cells.push_back({0, static_cast<std::uint32_t>(m_index.size())});
}

bool CPointGrid::Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                            PointFilterFn consider, std::vector<std::pair<int, double>>& out)
{
    out.clear();
    if (!(std::fabs(lat) <= kHalfPi) || !std::isfinite(lon) || n <= 0)
        return false;
    if (!m_bBuilt || m_nVersion != db.GetRecordsVersion() || m_nCount != db.GetRecordCount())
        Build(db);

    // The n smallest distances so far (largest on top).
    std::priority_queue<double> best;
    const auto visit = [&](int i, double recLat, double recLon) {
        if (consider && !consider(*db.GetRecordPtr(i)))
            return;
        double course = 0, distance = 0;
        GetCourseDistance(lat, lon, recLat, recLon, course, distance);
        out.emplace_back(i, distance);
        if (std::isnan(distance))
            return;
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
    const auto cellBound = [&](int row, int cell) {
        return SpanBound(sinPsi, cosPsi, edges[std::size_t(row)], edges[std::size_t(row) + 1],
                         ColGap(lon, m_cells[std::size_t(cell)].col));
    };
    // Offsets of a cell east (0 to 179) or west (1 to 180) of the point's column.
    const auto eastOffset = [&](int cell) { return (m_cells[std::size_t(cell)].col - col0 + kCols) % kCols; };
    const auto westOffset = [&](int cell) { return (col0 - m_cells[std::size_t(cell)].col + kCols) % kCols; };

    std::priority_queue<Step, std::vector<Step>, std::greater<>> queue;
    // Queues the cell a cursor stands on, when it is still on its side.
    const auto pushCell = [&](int row, int kind, int cell, int steps) {
        const int begin = static_cast<int>(m_rowStart[std::size_t(row)]);
        const int end = static_cast<int>(m_rowStart[std::size_t(row) + 1]);
        if (steps >= end - begin)
            return;
        const int offset = kind == kindEast ? eastOffset(cell) : westOffset(cell);
        if (kind == kindEast ? offset >= kCols / 2 : offset == 0 || offset > kCols / 2)
            return;
        queue.push({cellBound(row, cell), row, kind, cell, steps});
    };
    const auto openRow = [&](int row) {
        const int begin = static_cast<int>(m_rowStart[std::size_t(row)]);
        const int end = static_cast<int>(m_rowStart[std::size_t(row) + 1]);
        if (begin == end)
            return;
        int east = begin;
        while (east < end && m_cells[std::size_t(east)].col < col0)
            ++east;
        const int west = east == begin ? end - 1 : east - 1;
        pushCell(row, kindEast, east == end ? begin : east, 0);
        pushCell(row, kindWest, west, 0);
    };
    queue.push({rowBound(row0), row0, kindRow, 0, 0});
    while (!queue.empty()) {
        const Step step = queue.top();
        if (step.bound > threshold() + kSlack)
            break;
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
        const auto c = static_cast<std::size_t>(step.dir);
        for (std::uint32_t k = m_cells[c].first; k < m_cells[c + 1].first; ++k) {
            double recLat = 0, recLon = 0;
            if (!db.GetRecordPosition(m_index[k], recLat, recLon))
                continue;
            // The chord between the unit vectors (geocentric directions),
            // times b, bounds the distance.
            const double recPsi = Geocentric(recLat);
            const double cosRec = std::cos(recPsi);
            const double dx = px - cosRec * std::cos(recLon), dy = py - cosRec * std::sin(recLon),
                         dz = pz - std::sin(recPsi);
            if (kSemiMinor * std::sqrt(dx * dx + dy * dy + dz * dz) > threshold() + kRecordSlack)
                continue;
            visit(m_index[k], recLat, recLon);
        }
        const int begin = static_cast<int>(m_rowStart[std::size_t(step.row)]);
        const int end = static_cast<int>(m_rowStart[std::size_t(step.row) + 1]);
        int next = step.dir + (step.kind == kindEast ? 1 : -1);
        if (next == end)
            next = begin;
        else if (next < begin)
            next = end - 1;
        pushCell(step.row, step.kind, next, step.steps + 1);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}
