// The library's exports: plain C functions looked up by name.

#include <cstring>

#include "navorix/Exports.h"
#include "navorix/IntegrityEngine.h"

// Keeps the symbol in the library's dynamic symbol table even when the build hides symbols by
// default, so a lookup by name finds it.
#define NAVORIX_EXPORT __attribute__((visibility("default")))

using namespace navorix;

namespace {

// Converts one constellation into its working table; false (after the
// debug message) when a record's id is outside the constellation's range.
template <typename Convert>
bool ConvertAll(const AlmanacRecord* records, std::int32_t count, std::int32_t firstId, std::int32_t slots,
                ConvertedRecord* table, const char* message, Convert convert)
{
    // Slots that get no record in this call must not keep one from an earlier call. The caller's
    // table needs at least this many slots.
    std::memset(static_cast<void*>(table), 0, sizeof(ConvertedRecord) * static_cast<std::size_t>(slots));
    // A null records pointer skips the loop, which leaves an empty table and counts as success.
    for (std::int32_t i = 0; records && i < count; ++i) {
        const AlmanacRecord& r = records[i];
        if (r.id == 0)
            continue;
        if (r.id < firstId || r.id >= firstId + slots) {
            DebugOutput(message);
            return false;
        }
        // The id alone fixes the slot, whatever the order of the records: SBAS id 120 goes to slot
        // 0 and 137 to slot 17. If an id occurs twice, the later record wins.
        table[r.id - firstId] = convert(r);
    }
    return true;
}

}  // namespace

extern "C" {

NAVORIX_EXPORT std::int32_t fnIniWAAS_10(const AlmanacRecord* gpsRecords, std::int32_t gpsCount,
                                         std::int32_t rollovers, const AlmanacRecord* gloRecords,
                                         std::int32_t gloCount, const AlmanacRecord* sbasRecords,
                                         std::int32_t sbasCount, std::int32_t mode, std::int32_t errorModel,
                                         std::int32_t maskAngle)
{
    // Too many records are refused before any table is touched.
    if (gpsCount > kGpsSlots || gloCount > kGlonassSlots || sbasCount > kSbasSlots)
        return 0;
    // Static storage outlives the call and is shared by all calls. The first conversion that fails
    // ends the chain, so the tables may be partly rewritten and InitIntegrityEngine is not called.
    static ConvertedRecord gps[kGpsSlots], glo[kGlonassSlots], sbas[kSbasSlots];
    // SBAS ids run from 120 to 137.
    if (!ConvertAll(gpsRecords, gpsCount, 1, 32, gps, "Error in prn GPS# in WAAS_10.cpp",
                    [](const AlmanacRecord& r) { return ConvertGpsRecord(r); }) ||
        !ConvertAll(gloRecords, gloCount, 1, 24, glo, "Error in prn GLO# in WAAS_10.cpp",
                    [rollovers](const AlmanacRecord& r) { return ConvertGlonassRecord(r, rollovers); }) ||
        !ConvertAll(sbasRecords, sbasCount, 120, 18, sbas, "Error in prn GEO# in WAAS_10.cpp",
                    [](const AlmanacRecord& r) { return ConvertSbasRecord(r); }))
        return 0;
    return InitIntegrityEngine(gps, glo, sbas, mode, errorModel, maskAngle);
}

NAVORIX_EXPORT std::int32_t fnComputePos(double time, std::int32_t rollovers, std::int32_t week,
                                         double latitude, double longitude, double altitude,
                                         std::int32_t gpsExcluded, std::int32_t gloExcluded,
                                         std::int32_t sbasExcluded, void* result)
{
    // The braces give the fields not set below a defined value. result must point to a writable
    // PredictionResultBlock of 352 bytes.
    ReceiverRecord rx{};
    rx.gpsTime = time;
    rx.latitude = latitude;
    rx.longitude = longitude;
    rx.altitude = altitude;
    return ComputePosition(rx, rollovers, week, gpsExcluded, gloExcluded, sbasExcluded, 2.0,
                           static_cast<PredictionResultBlock*>(result));
}

NAVORIX_EXPORT void AAAAfn() {}

}  // extern "C"
