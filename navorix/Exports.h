#pragma once

// Declarations of the library's exports, for the library itself and for
// tests that link its engine directly. The program looks them up by name.

#include "navorix/Navorix.h"

extern "C" {
std::int32_t fnIniWAAS_10(const AlmanacRecord* gpsRecords, std::int32_t gpsCount, std::int32_t rollovers,
                          const AlmanacRecord* gloRecords, std::int32_t gloCount,
                          const AlmanacRecord* sbasRecords, std::int32_t sbasCount, std::int32_t mode,
                          std::int32_t errorModel, std::int32_t maskAngle);
std::int32_t fnComputePos(double time, std::int32_t rollovers, std::int32_t week, double latitude,
                          double longitude, double altitude, std::int32_t gpsExcluded,
                          std::int32_t gloExcluded, std::int32_t sbasExcluded, void* result);
void AAAAfn();
}
