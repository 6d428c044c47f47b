#pragma once

// The library's one static engine state: satellite tables, run settings,
// the solution of the current step and the exclusion table.

#include <cstdint>

#include "navorix/Matrix.h"
#include "navorix/Navorix.h"
#include "navorix/orbit/SatelliteOrbit.h"

namespace navorix {

inline constexpr int kGpsSlots = 32;
inline constexpr int kGlonassSlots = 24;
inline constexpr int kSbasSlots = 19;
inline constexpr int kMaxSolution = 24;  // rows of the geometry matrix
// The exclusion table covers every satellite a solution can hold (models
// with GPS and GLONASS reach 24); the result block shows the first 12.
inline constexpr int kExclusionEntries = kMaxSolution;

struct SatelliteSlot {
    std::int32_t id;  // 0 = not taking part in the current step
    float elevation;  // degrees
    float azimuth;    // degrees
    SatelliteState state;
    ConvertedRecord record;  // its id is the permanent id the slot is restored from
};

struct SolutionRecord {
    std::int32_t satellites;
    std::int32_t gps, glonass, sbas;
    std::int32_t minForDetection;
    std::int32_t columns;
    double gdop, pdop, hdop, vdop, tdop;
    std::int32_t dopValid;
    double sigma;
    double detectionSlope;
    std::int32_t detectionIndex, detectionValid;
    double horizontalSlope;
    std::int32_t horizontalIndex, horizontalValid;
    double verticalSlope;
    std::int32_t verticalIndex, verticalValid;
    double horizontalScale, verticalScale;
    float slopeLevel;  // metres
    std::int32_t slopeLevelValid;
    double biasLevel;  // metres
    std::int32_t biasLevelValid;
    double reportedLevel;  // nm
    std::int32_t reportedValid;
    std::int32_t criticalId;
    std::int32_t rowIds[kMaxSolution];  // satellite id of each geometry row
};

struct ExclusionEntry {
    std::int32_t id;
    float biasLevel;  // nm
    std::int32_t biasFlag;
    float slopeLevel;  // nm
    std::int32_t slopeFlag;
};

struct ExclusionTable {
    std::int32_t count;
    std::int32_t started, done, available;
    ExclusionEntry entries[kExclusionEntries];
};

// Receiver of one step.
struct ReceiverRecord {
    double gpsTime;
    double glonassTime;
    double latitude, longitude, altitude;
    double sinLat, cosLat, sinLon, cosLon;
    double pos[3];
    double east[3], north[3], up[3];
};

// One satellite's row of the weighted geometry before normalising: its
// slot, weight and weighted east, north, up, GPS clock, GLONASS clock.
struct GeometryRow {
    const SatelliteSlot* slot;
    double v[5];
    float w;
    std::int32_t id;
    bool glonass;
};
inline constexpr int kGeometryCandidates = kGpsSlots + kSbasSlots + kGlonassSlots;

// Matrices and vectors of one evaluation.
struct IntegrityWork {
    Matrix gt, normal, cov, work, k, kt;
    Vector column, unit, bias, error;
};

struct EngineState {
    std::int32_t receiverModel = 0;
    std::int32_t errorModel = 2;
    std::int32_t maskAngle = 5;
    SatelliteSlot gps[kGpsSlots];
    SatelliteSlot glo[kGlonassSlots];
    SatelliteSlot sbas[kSbasSlots];
    SolutionRecord solution, solution2;
    ExclusionTable exclusion;
    Matrix geometry, geometry2;
    IntegrityWork work;
    std::int32_t gpsUsed[kMaxSolution], gloUsed[kMaxSolution], sbasUsed[kMaxSolution];
    std::int32_t gpsUsedCount, gloUsedCount, sbasUsedCount;
    ReceiverRecord receiver;  // of the current step
    // The rows of the step's satellites, in geometry order; the exclusion
    // subsets are built from them.
    GeometryRow rows[kGeometryCandidates];
    int rowCount;
};

EngineState& Engine();

// Replaces every slot of the three tables; 1 when any satellite was accepted.
std::int32_t InitIntegrityEngine(const ConvertedRecord* gpsConverted, const ConvertedRecord* gloConverted,
                                 const ConvertedRecord* sbasConverted, std::int32_t mode,
                                 std::int32_t errorModel, std::int32_t maskAngle);
void ResetSolution(SolutionRecord& s);
void ResetExclusionTable();

// One step (0 or 2).
std::int32_t ComputePosition(ReceiverRecord& rx, std::int32_t rollovers, std::int32_t week,
                             std::int32_t gpsExcluded, std::int32_t gloExcluded, std::int32_t sbasExcluded,
                             double alertLimit, PredictionResultBlock* result);

// Fills the result block from the solution and the exclusion table.
void FillResultBlock(PredictionResultBlock& result, double alertLimit);

void SetReceiverPosition(ReceiverRecord& rx, double gpsTime, double glonassTime, double latitude,
                         double longitude, double altitude);
void LookAngles(const ReceiverRecord& rx, SatelliteState& s);
// The time a satellite's signal left it: the receiver time of its
// constellation less the nominal transit time. Week alignment and
// propagation both use it.
double EmissionTime(const ReceiverRecord& rx, const ConvertedRecord& r);
std::int32_t SatellitePositionAt(const ReceiverRecord& rx, SatelliteState& s, ConvertedRecord& r);

// Weights of one satellite (elevation and azimuth in radians).
float SbasModelWeight(const ReceiverRecord& rx, double elevation, double azimuth, std::int32_t id,
                      std::int32_t errorModel);
float ElevationModelWeight(int elevationDegrees, std::int32_t id, std::int32_t errorModel);
float UraMetres(int index);

// Builds the weighted geometry of the satellites whose slot id is set.
void BuildGeometryMatrix(SolutionRecord& sol, Matrix& g);
// The same in two halves: the rows of the satellites whose slot id is set
// (GPS, SBAS, GLONASS, each in slot order), then the matrix of those rows
// less the one of slot `left` (none when null).
int CollectGeometryRows(GeometryRow* rows);
void FillGeometryMatrix(SolutionRecord& sol, Matrix& g, const GeometryRow* rows, int count,
                        const SatelliteSlot* left);

// Integrity (0, 11 or 12).
int ComputeProtectionLevels(SolutionRecord& sol, const Matrix& g, IntegrityWork& w);
std::int32_t ExclusionAnalysis(double alertLimit);
void SatelliteDetails(std::int32_t id, int k, float& elevation, float& azimuth, float& ratio);

// Heap sort of slot indices, highest elevation first.
using SlotComparator = int (*)(int a, int b);
void HeapSortIndices(int* list, int count, SlotComparator compare);
int CompareGpsElevation(int a, int b);
int CompareGlonassElevation(int a, int b);
int CompareSbasElevation(int a, int b);

// Table values of the integrity computation, by n - nmin (0 to 19).
float DetectionFactor(int k);
float ThresholdFactor(int k);
float ThresholdSmall(int k);
float ThresholdLarge(int k);

// The library's debug output (defaults to standard error).
using DebugSink = void (*)(const char* text);
void SetDebugSink(DebugSink sink);
void DebugOutput(const char* text);

}  // namespace navorix
