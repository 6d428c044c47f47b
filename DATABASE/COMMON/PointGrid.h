#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <queue>
#include <span>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"
#include "platform/core/BulkMemory.h"

class CBaseDatabase;

// An index of a point database's records by cells of latitude and
// longitude, for the nearest lists, built at the first search and again
// after the records change (CBaseDatabase::GetRecordsVersion). It holds
// record indexes only; positions are read from the database. The build
// sorts the records into their cells by counting, in one pass over the
// positions (CBaseDatabase::StoredRecords: read in place from the stored
// bytes where the database keeps them, so that no record or position is
// made to sort them into cells) and one over their cells.
//
// Cells are k degrees on a side, k a divisor of 180, chosen at each build
// so that the cells in use hold several records each on average: 1 degree
// for records close together, coarser for few records spread wide (the
// number of 1-degree cells in use tells which). The edges of every grid
// lie on 1-degree edges. The grid keeps 2 bytes a record and 4 a cell in
// use, in one block.
//
// The search visits cells nearest first by a lower bound of the distance to
// anything in them: the chord through the ellipsoid is never longer than the
// path along it, and two points at geocentric angle t are at least
// 2 b sin(t / 2) apart (b the semi-minor axis). It stops when the next
// cell's bound exceeds the n-th smallest upper bound found (or the caller's
// last entry), so every record that can reach the list is among the ones
// visited. Each record of a visited cell has a lower bound, the straight
// line to it, and an upper bound from it (UpperBound in the source); the
// n-th smallest upper bound limits the search before any exact solution,
// and the exact distance is computed only for records whose lower bound
// does not pass it (about n of them). The ones that can reach the list are
// then merged in index order, as a scan would.
class CPointGrid {
public:
    CPointGrid() = default;
    // A copy is built again at its first search.
    CPointGrid(const CPointGrid&) : CPointGrid() {}
    CPointGrid& operator=(const CPointGrid& other)
    {
        if (this != &other)
            *this = CPointGrid(other);
        return *this;
    }
    // The grid moves; the one moved from is built again at its next search.
    CPointGrid(CPointGrid&& other) noexcept { *this = std::move(other); }
    CPointGrid& operator=(CPointGrid&& other) noexcept;
    ~CPointGrid() = default;

    // Databases with fewer records are scanned. Smaller members keep a grid
    // too: its bound passes over them when they lie far from the point.
    static constexpr int kMinRecords = 16;
    // Record indexes are kept in 16 bits: databases with more records are
    // scanned (Candidates answers false).
    static constexpr int kMaxRecords = 65535;

    // The records that can reach a nearest list of n entries whose last
    // entry is limit, with their distances (GetCourseDistance), in index
    // order. False when the point lies outside the grid, the database has
    // more than kMaxRecords records, or a bound failed (the caller scans).
    // The grid is built at the first search, and again after the records
    // changed, from CBaseDatabase::GetRecordPosition.
    bool Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                    PointFilterFn consider, std::vector<std::pair<int, double>>& out);

    // Upper bounds of the distances of the n nearest records (fewer when
    // there are fewer; none above limit), appended to out; no exact
    // solution but for records outside the cells. False as Candidates.
    bool UpperBounds(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                     PointFilterFn consider, std::vector<double>& out);

    // A lower bound of the distance from the point to every record with a
    // position: from the blocks of kBlockDeg degrees that hold records when
    // the grid is built (a bound a block's size below the cells', found in
    // a few steps), else from the records' extent, found in one pass over
    // their positions. 0 when the point or a record lies outside the grid.
    double NearestBound(const CBaseDatabase& db, double lat, double lon);

    // Databases of this many records first try their bound from kSamples
    // records spread over them.
    static constexpr int kSampledFrom = 512;
    static constexpr int kSamples = 64;

    // Whether the grid answers for the database's records as they are.
    bool IsCurrent(const CBaseDatabase& db) const;
    // The side of the cells of the grid as built (degrees); 0 before.
    int CellDegrees() const { return m_bBuilt ? m_nDeg : 0; }

private:
    struct Cell {
        std::uint16_t col;
        std::uint16_t first;  // into m_index; the next cell's first ends it
    };
    // Positions come from CBaseDatabase::GetRecordPosition, so that a
    // database that keeps its records' bytes makes no record for them.
    void Build(const CBaseDatabase& db);
    // Lays out the cells in use (marked as bits) and sorts the records into
    // them by counting, all rows at once, from the cell of each record
    // (kNoCell: none, strays of them) and the records each cell holds.
    void Lay(const CBaseDatabase& db, const std::vector<std::uint16_t>& cellOf, std::size_t strays,
             std::size_t cellsUsed);
    // The cells of a row by column, with an end entry.
    std::span<const Cell> RowCells(int row) const
    {
        const std::uint32_t at = m_rowCells[static_cast<std::size_t>(row)];
        return {m_cells.data() + at, m_rowCells[static_cast<std::size_t>(row) + 1] - at};
    }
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

    // The extent of the records' positions (radians), for NearestBound
    // before the grid is built.
    struct Extent {
        bool known = false;
        std::uint32_t version = 0;
        int count = 0;
        bool stray = false;  // a record outside the grid
        double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    };
    void FindExtent(const CBaseDatabase& db);
    bool ExtentIsCurrent(const CBaseDatabase& db) const;

    Extent m_extent;
    bool m_bBuilt = false;
    std::uint32_t m_nVersion = 0;
    int m_nCount = 0;
    int m_nDeg = 1;  // the cells' side in degrees
    int m_nRows = 0, m_nCols = 0;
    // The parts below in one block (few pages touched, present in one step
    // where the block is large; large ones share huge pages).
    CBulkBytes m_block;
    std::span<std::uint32_t> m_rowCells;  // rows + 1 entries into m_cells: where each row's cells start
    std::span<Cell> m_cells;              // the cells in use, row after row, each row with an end entry
    std::span<std::uint16_t> m_index;     // record indexes by row, then column, ascending in each
    std::span<std::uint16_t> m_stray;     // records without a cell (latitude beyond the poles, NaN)
    // The blocks of kBlockDeg degrees the cells in use overlap, bits per
    // band of latitude (bit c: longitudes from c * kBlockDeg - 180), for
    // NearestBound (marked at its first call after a build): a few rows to
    // walk wherever the point lies.
    static constexpr int kBlockDeg = 10;
    std::array<std::uint64_t, 180 / kBlockDeg> m_blocks{};
    bool m_bBlocks = false;  // m_blocks marked since the build
    void MarkBlocks();
};
