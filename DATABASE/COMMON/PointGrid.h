#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"

class CBaseDatabase;

// An index of a point database's records by 1-degree cells of latitude and
// longitude, for the nearest lists, built at the first search and again
// after the records change (CBaseDatabase::GetRecordsVersion).
//
// The search visits cells nearest first by a lower bound of the distance to
// anything in them: the chord through the ellipsoid is never longer than the
// path along it, and two points at geocentric angle t are at least
// 2 b sin(t / 2) apart (b the semi-minor axis). It stops when the next
// cell's bound exceeds the n-th smallest distance found (or the caller's
// last entry), so every record that can reach the list is among the ones
// visited; they are then merged in index order, as a scan would.
class CPointGrid {
public:
    // Databases with fewer records are scanned.
    static constexpr int kMinRecords = 256;

    // The records that can reach a nearest list of n entries whose last
    // entry is limit, with their distances (GetCourseDistance), in index
    // order. False when the point lies outside the grid (the caller scans).
    // Building while a database is read: Begin with the record count, Place
    // every record as it is read, Finish once the database holds them. A
    // search after anything else changed the records builds it again.
    void Begin(int count);
    void Place(int index, double lat, double lon);
    void Finish(const CBaseDatabase& db);

    bool Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                    PointFilterFn consider, std::vector<std::pair<int, double>>& out);

private:
    struct Cell {
        std::uint16_t col;
        std::uint32_t first;  // into m_index; the next cell's first ends it
    };
    // Record positions come from CBaseDatabase::GetRecordPosition, so that
    // a database that keeps its records' bytes makes no record for it.
    void Build(const CBaseDatabase& db);

    bool m_bBuilt = false;
    std::uint32_t m_nVersion = 0;
    int m_nCount = 0;
    std::vector<std::uint32_t> m_rowStart;  // 181 entries into m_cells
    std::vector<Cell> m_cells;              // non-empty cells by row, then column; one end entry
    std::vector<std::uint16_t> m_index;     // record indexes by cell, ascending in each
    std::vector<std::uint32_t> m_cellOf;    // while building: the cell of each record
    std::vector<std::uint16_t> m_stray;     // records without a cell (latitude beyond the poles, NaN)
};
