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
class CStoredRecords;

// An index of a point database's records by cells of latitude and
// longitude, for the nearest lists, built at the first search and again
// after the records change (CBaseDatabase::GetRecordsVersion). It holds
// record indexes only; positions are read from the database
// (CBaseDatabase::StoredRecords: read in place from the stored bytes where
// the database keeps them, so that no record is made to index them).
//
// Cells are k degrees on a side, k a divisor of 180, chosen at each build
// so that the cells in use hold several records each on average: 1 degree
// for records close together, coarser for few records spread wide (the
// number of 1-degree cells that every record, or for many records a sample
// of them, falls in tells which). The edges of every grid lie on 1-degree
// edges. The build notes only each record's 1-degree row, in one pass over
// the latitudes (it waits on memory: the side is chosen after it, from
// records it brought near); a row of cells gathers its records and sorts
// them into its cells when a search first reaches it, so that a search
// pays for the rows it visits. The grid keeps 3 bytes a record and 4 a
// cell in use.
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
    // position: once the grid is built, from the blocks of kBlockDeg
    // degrees that hold records (whole bands of latitude for rows not yet
    // sorted into cells), and the records' extent where it is known; before,
    // from the extent, found in one pass over their positions. 0 when the
    // point or a record lies outside the grid.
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
    // The rows of 1-degree cells; a grid of k-degree cells has kMaxRows / k.
    static constexpr int kMaxRows = 180;
    // Records sampled for the side of the cells.
    static constexpr std::size_t kSideSamples = 512;

    struct Cell {
        std::uint16_t col;
        std::uint16_t first;  // into m_index; the next cell's first ends it
    };
    // Positions come from CBaseDatabase::StoredRecords, so that a database
    // that keeps its records' bytes makes no record for them.
    void Build(const CBaseDatabase& db);
    // The side of the cells for the records (degrees).
    static int ChooseSide(const CStoredRecords& records, std::size_t count);
    // Sorts a row's records into its cells, at the row's first search.
    void SortRow(const CBaseDatabase& db, int row);
    // The want records of 1-degree rows first to first + rows - 1 (kMaxRows:
    // beyond the poles), ascending, to out.
    void FindRows(std::uint8_t first, std::uint8_t rows, std::size_t want, std::uint16_t* out) const;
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
    std::span<std::uint16_t> m_index;  // the sorted rows' records, row by row, by column, ascending in each
    std::span<std::uint16_t> m_stray;  // records without a cell (latitude beyond the poles, NaN)
    std::span<std::uint8_t> m_rowOf;   // each record's 1-degree row (kMaxRows for a stray)
    std::size_t m_indexUsed = 0;       // the entries of m_index the sorted rows fill
    // The sorted rows' cells in use, each row's with an end entry, in the
    // order the rows were sorted.
    std::vector<Cell> m_cells;
    std::array<std::uint32_t, kMaxRows> m_rowStart{};      // where a sorted row's cells start
    std::array<std::uint16_t, kMaxRows> m_rowCellCount{};  // its cells with the end entry; 0 unsorted
    std::array<std::uint16_t, kMaxRows> m_rowRecords{};    // the records of each row
    // The blocks of kBlockDeg degrees the cells in use overlap, bits per
    // band of latitude (bit c: longitudes from c * kBlockDeg - 180), for
    // NearestBound (marked at its first call after a build or a row's sort):
    // a few rows to walk wherever the point lies.
    static constexpr int kBlockDeg = 10;
    std::array<std::uint64_t, 180 / kBlockDeg> m_blocks{};
    bool m_bBlocks = false;  // m_blocks marked since the build or the last sort
    void MarkBlocks();
};
