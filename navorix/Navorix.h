#pragma once

// The records that cross between the main program and the prediction
// library, and the library's exported functions. Plain C layout,
// little-endian, fixed sizes (checked below).

#include <cstddef>
#include <cstdint>

// One satellite of an almanac (96 bytes). GLONASS and SBAS satellites are
// carried in the same form as GPS ones.
struct AlmanacRecord {
    std::int32_t id;      // GPS PRN 1-32, GLONASS slot 1-24, SBAS PRN 120-137; 0 = empty
    std::int32_t health;  // 0 = healthy
    double eccentricity;
    double toa;                     // time of applicability, seconds of the GPS week
    double inclination;             // rad
    double rateOfRightAscension;    // rad/s
    double sqrtA;                   // sqrt(m)
    double rightAscension;          // rad, at the start of the week
    double argumentOfPerigee;       // rad
    double meanAnomaly;             // rad (SBAS: longitude of the geostationary satellite)
    double af0;                     // s
    double af1;                     // s/s
    std::int32_t week;              // 10-bit GPS week of toa
    std::int32_t frequencyChannel;  // GLONASS frequency channel; 0 for GPS
};

static_assert(sizeof(AlmanacRecord) == 96);
static_assert(offsetof(AlmanacRecord, health) == 4);
static_assert(offsetof(AlmanacRecord, eccentricity) == 8);
static_assert(offsetof(AlmanacRecord, toa) == 16);
static_assert(offsetof(AlmanacRecord, inclination) == 24);
static_assert(offsetof(AlmanacRecord, rateOfRightAscension) == 32);
static_assert(offsetof(AlmanacRecord, sqrtA) == 40);
static_assert(offsetof(AlmanacRecord, rightAscension) == 48);
static_assert(offsetof(AlmanacRecord, argumentOfPerigee) == 56);
static_assert(offsetof(AlmanacRecord, meanAnomaly) == 64);
static_assert(offsetof(AlmanacRecord, af0) == 72);
static_assert(offsetof(AlmanacRecord, af1) == 80);
static_assert(offsetof(AlmanacRecord, week) == 88);
static_assert(offsetof(AlmanacRecord, frequencyChannel) == 92);

// One exclusion entry of the result block: the subset that leaves one
// satellite out.
struct ExclusionResultEntry {
    std::int32_t present;
    std::int32_t id;
    float protectionLevel;  // nm
    float elevation;        // degrees
    float azimuth;          // degrees
    float sigmaRatio;
};
static_assert(sizeof(ExclusionResultEntry) == 24);

inline constexpr int kResultExclusionEntries = 12;

// The block fnComputePos fills for every step (352 bytes; the bytes at
// 40-51 are never written).
struct PredictionResultBlock {
    std::int32_t navigationAvailable;
    std::int32_t detectionAvailable;
    std::int32_t exclusionAvailable;
    std::int32_t satellites;
    std::int32_t gpsSatellites;
    std::int32_t glonassSatellites;
    std::int32_t sbasSatellites;
    std::int32_t protectionComputed;
    std::int32_t criticalId;
    float protectionLevel;  // nm
    std::uint8_t unused[12];
    ExclusionResultEntry entries[kResultExclusionEntries];
    std::int32_t worstFound;
    std::int32_t worstId;
    float worstLevel;  // nm
};

static_assert(sizeof(PredictionResultBlock) == 352);
static_assert(offsetof(PredictionResultBlock, exclusionAvailable) == 8);
static_assert(offsetof(PredictionResultBlock, satellites) == 12);
static_assert(offsetof(PredictionResultBlock, sbasSatellites) == 24);
static_assert(offsetof(PredictionResultBlock, protectionComputed) == 28);
static_assert(offsetof(PredictionResultBlock, criticalId) == 32);
static_assert(offsetof(PredictionResultBlock, protectionLevel) == 36);
static_assert(offsetof(PredictionResultBlock, entries) == 52);
static_assert(offsetof(PredictionResultBlock, worstFound) == 340);
static_assert(offsetof(PredictionResultBlock, worstId) == 344);
static_assert(offsetof(PredictionResultBlock, worstLevel) == 348);

// The exports, as the program looks them up by name.
extern "C" {
typedef std::int32_t (*FnIniWAAS10)(const AlmanacRecord* gpsRecords, std::int32_t gpsCount,
                                    std::int32_t rollovers, const AlmanacRecord* gloRecords,
                                    std::int32_t gloCount, const AlmanacRecord* sbasRecords,
                                    std::int32_t sbasCount, std::int32_t mode, std::int32_t errorModel,
                                    std::int32_t maskAngle);
typedef std::int32_t (*FnComputePos)(double time, std::int32_t rollovers, std::int32_t week, double latitude,
                                     double longitude, double altitude, std::int32_t gpsExcluded,
                                     std::int32_t gloExcluded, std::int32_t sbasExcluded, void* result);
typedef void (*FnAAAA)();
}

// File name of the library and the names of its exports.
inline constexpr const char* kNavorixFileName = "libnavorix.so";
inline constexpr const char* kNavorixIniName = "fnIniWAAS_10";
inline constexpr const char* kNavorixComputeName = "fnComputePos";
inline constexpr const char* kNavorixNoOpName = "AAAAfn";
