#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"

class CBaseDatabase;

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
// edges. The build notes each record's 1-degree row in one pass over the
// latitudes (it waits on memory; the side is chosen after it, from a
// sample of the records it brought near) and lays the records out by row,
// the rows noted then dropped; a row sorts its records into its cells by
// their longitudes when a search first reaches it, so that a search pays
// for the rows it visits. The grid keeps 2 bytes a record and 4 a cell in
// use, made at its first search or bound: a member whose nearest lists are
// never asked holds a null pointer.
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
    CPointGrid(const CPointGrid&) {}
    CPointGrid& operator=(const CPointGrid& other)
    {
        if (this != &other)
            m_tables.reset();
        return *this;
    }
    // The grid moves; the one moved from is built again at its next search.
    CPointGrid(CPointGrid&& other) noexcept = default;
    CPointGrid& operator=(CPointGrid&& other) noexcept = default;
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
    // position: once the grid is built, from the blocks of 10 degrees that
    // hold records (whole bands of latitude for rows not yet sorted into
    // cells), and the records' extent where it is known; before, from the
    // extent, found in one pass over their positions. 0 when the point or a
    // record lies outside the grid.
    double NearestBound(const CBaseDatabase& db, double lat, double lon);

    // Databases of this many records first try their bound from kSamples
    // records spread over them.
    static constexpr int kSampledFrom = 512;
    static constexpr int kSamples = 64;

    // Whether the grid answers for the database's records as they are.
    bool IsCurrent(const CBaseDatabase& db) const;
    // The side of the cells of the grid as built (degrees); 0 before.
    int CellDegrees() const;

private:
    // The cells, the rows and the records' extent (PointGrid.cpp), made at
    // the first search or bound.
    class CTables;
    struct CTablesDelete {
        void operator()(CTables* tables) const noexcept;
    };
    std::unique_ptr<CTables, CTablesDelete> m_tables;
    CTables& Tables();
};
