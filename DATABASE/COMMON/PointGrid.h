#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"

class CBaseDatabase;

// An index of a point database's records by 1-degree cells of latitude and
// longitude, for the nearest lists, built at the first search and again
// after the records change (CBaseDatabase::GetRecordsVersion). It holds
// record indexes only; positions are read from the database. The build
// sorts the records into their cells by counting, in two passes over the
// positions (stored bytes where the database keeps them).
//
// The search visits cells nearest first by a lower bound of the distance to
// anything in them: the chord through the ellipsoid is never longer than the
// path along it, and two points at geocentric angle t are at least
// 2 b sin(t / 2) apart (b the semi-minor axis). It stops when the next
// cell's bound exceeds the n-th smallest distance found (or the caller's
// last entry), so every record that can reach the list is among the ones
// visited. Records of visited cells wait, by the same kind of bound, until
// nothing nearer is left: the exact distance is computed only for those
// whose bound does not pass the n-th smallest. The ones that can reach the
// list are then merged in index order, as a scan would.
class CPointGrid {
public:
    // Databases with fewer records are scanned.
    static constexpr int kMinRecords = 256;

    // The records that can reach a nearest list of n entries whose last
    // entry is limit, with their distances (GetCourseDistance), in index
    // order. False when the point lies outside the grid (the caller scans).
    // The grid is built at the first search, and again after the records
    // changed, from CBaseDatabase::GetRecordPosition.
    bool Candidates(const CBaseDatabase& db, double lat, double lon, int n, double limit,
                    PointFilterFn consider, std::vector<std::pair<int, double>>& out);

    // A lower bound of the distance from the point to every record with a
    // position: from the cells when the grid is built, else from the
    // records' extent, found in one pass over their positions (packed as
    // as UsePacked names them). 0 when the point or a record lies
    // outside the grid.
    double NearestBound(const CBaseDatabase& db, double lat, double lon);

    // Whether the grid answers for the database's records as they are.
    bool IsCurrent(const CBaseDatabase& db) const;
    // Where the next calls read the records' positions: records kept as
    // bytes, stride bytes apart, each with its latitude and longitude as
    // 24-bit big-endian fractions of a half turn at offsets 4 and 7 (as
    // CPackedLatLon stores them), so that no record or position is made
    // to sort them into cells; null: CBaseDatabase::GetRecordPosition. A
    // database that keeps such bytes names them before every call.
    void UsePacked(const unsigned char* bytes, std::size_t stride)
    {
        m_pPacked = bytes;
        m_nStride = stride;
    }

private:
    struct Cell {
        std::uint16_t col;
        std::uint32_t first;  // into m_index; the next cell's first ends it
    };
    // Positions come from CBaseDatabase::GetRecordPosition, so that a
    // database that keeps its records' bytes makes no record for them.
    void Build(const CBaseDatabase& db);
    // Sorts the records into their cells (kNoCell: none) by counting, all
    // rows at once.
    void Index(const CBaseDatabase& db, const std::vector<std::uint16_t>& cellOf);
    // The cells of a row by column, with an end entry.
    std::span<const Cell> RowCells(int row) const;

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

    Extent m_extent;
    const unsigned char* m_pPacked = nullptr;
    std::size_t m_nStride = 0;
    bool m_bBuilt = false;
    std::uint32_t m_nVersion = 0;
    int m_nCount = 0;
    std::vector<std::uint32_t> m_rowFirst;  // 181 entries into m_index: where each row's records start
    struct RowCellsAt {
        std::uint32_t first = UINT32_MAX;  // into m_cells; none until the row's first visit
        std::uint32_t size = 0;            // with the end entry
    };
    std::vector<RowCellsAt> m_rowCells;  // per row
    std::vector<Cell> m_cells;           // the cells of the rows visited, row after row
    std::vector<std::uint16_t> m_index;  // record indexes by row, then column, ascending in each
    std::vector<std::uint16_t> m_stray;  // records without a cell (latitude beyond the poles, NaN)
};
