#pragma once

// The program's own RAIM check for GPS alone, used by the receiver types
// that do not use the prediction library: where every satellite is, which
// (at most 12, above 2 degrees) a receiver uses, and whether navigation,
// fault detection and fault exclusion are available, with the horizontal
// protection level (HIL) in nautical miles.

#include <cstdint>

#include "navorix/orbit/SatelliteOrbit.h"

class CAlmanac;

// Almanac elements of the satellites, entry k for satellite k+1 (id 0 =
// none), in the GPS almanac form of the orbit code. referenceWeek is the
// 10-bit week the step times count from (the almanac's week).
struct CRaimSatelliteTable {
    navorix::ConvertedRecord entries[32];
    std::int32_t referenceWeek;
};

// One step: time (seconds from the start of the reference week; may exceed
// a week or be negative), position; the rest is derived by the computation.
struct CRaimStep {
    double time;
    double latitude, longitude;  // rad
    double height;               // m above the ellipsoid
    double sinLat, cosLat, sinLon, cosLon;
    double ecef[3];
    double north[3], east[3], up[3];
};

enum : std::int32_t {
    kRaimNavigation = 1,
    kRaimDetection = 2,
    kRaimExclusion = 4,
};

struct CRaimResult {
    std::int32_t flags;  // kRaimNavigation | kRaimDetection | kRaimExclusion
    float hil;           // nm; 16.0 when not computed
};

// 0 when a pointer is null (nothing done), else 1 with the result filled.
// Bit p-1 of excludeMask set: satellite p is not used.
int ComputeRaimAvailability(CRaimStep* step, CRaimSatelliteTable* table, std::uint32_t excludeMask,
                            CRaimResult* result);

// Where the last computation placed satellite prn (1-32): Earth-fixed at the
// moment of reception (metres); false when it was not computed.
bool GetRaimSatellitePosition(int prn, double position[3]);

// Fills the table from the almanac's valid records (recompute set, so the
// derived constants follow a new almanac).
void BuildRaimSatelliteTable(const CAlmanac& almanac, CRaimSatelliteTable& table);

// Single-precision matrices of at most 12 x 12.
struct CRaimMatrix {
    std::int32_t rows;
    std::int32_t cols;
    float a[12 * 12];
};
struct CRaimVector {
    std::int32_t length;
    float v[12];
};
struct CRaimInverseWork {
    CRaimMatrix lu;
    std::int32_t perm[12];
    CRaimVector unit, column;
};

void MatrixInit(CRaimMatrix& m, int rows, int cols);
void UnitVector(CRaimVector& v, int n, int k);
void MatrixCopy(CRaimMatrix& dst, const CRaimMatrix& src);
void MatrixTranspose(CRaimMatrix& dst, const CRaimMatrix& src);
void MatrixMultiply(CRaimMatrix& dst, const CRaimMatrix& a, const CRaimMatrix& b);
// 1, or 0 when the matrix is singular.
int MatrixInverse(CRaimMatrix& dst, const CRaimMatrix& src, CRaimInverseWork& work);

// The HIL factor by number of satellites in the geometry (5 to 12).
float RaimFactor(int satellites);
