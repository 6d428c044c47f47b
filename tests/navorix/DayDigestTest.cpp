// Every output of a day of one-minute steps, reduced to one digest per
// receiver set-up. The expected digests were recorded from the engine as it
// computed before any speed work; a change in any bit of any step shows.

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "navorix/Exports.h"
#include "navorix/IntegrityEngine.h"

using namespace navorix;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// Seconds of the GPS week. The last step is at 503808 + 60 * 1439 = 590148, still below 604800, so
// a whole run stays within week 38.
constexpr double kStart = 503808.0;
constexpr int kSteps = 1440;

// FNV-1a, 64 bits.
struct Digest {
    // Running value that each Add continues from, so the order of the calls is part of the digest:
    // moving, adding or dropping one invalidates the recorded values.
    std::uint64_t h = 14695981039346656037ull;
    void Add(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T>
    void Add(T value)
    {
        // Picks the two-argument overload and hashes the bits as stored, so 0.0 and -0.0 differ
        // and a double counts eight bytes where a 32-bit integer counts four.
        Add(&value, sizeof value);
    }
};

// Feeds the fields one by one, which keeps padding bytes out of the digest. Each braced list must
// hold a single type to be deduced, so integers and doubles go in separate loops and slopeLevel
// goes in alone.
void AddSolution(Digest& d, const SolutionRecord& s)
{
    for (const std::int32_t v :
         {s.satellites, s.gps, s.glonass, s.sbas, s.minForDetection, s.columns, s.dopValid, s.detectionIndex,
          s.detectionValid, s.horizontalIndex, s.horizontalValid, s.verticalIndex, s.verticalValid,
          s.slopeLevelValid, s.biasLevelValid, s.reportedValid, s.criticalId})
        d.Add(v);
    for (const double v :
         {s.gdop, s.pdop, s.hdop, s.vdop, s.tdop, s.sigma, s.detectionSlope, s.horizontalSlope,
          s.verticalSlope, s.horizontalScale, s.verticalScale, s.biasLevel, s.reportedLevel})
        d.Add(v);
    d.Add(s.slopeLevel);
}

struct Config {
    const char* name;
    std::int32_t mode, errorModel, mask;
    bool glonass, sbas;
    double lat, lon;
    // Bit k leaves out GPS slot k: 1 << 4 sets bit 4, the slot of satellite 5.
    std::int32_t gpsExcluded;
    std::uint64_t expected;
};

}  // namespace

TEST(DayDigestTest, EveryOutputOfADayOfStepsIsUnchanged)
{
    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    const std::vector<AlmanacRecord> glo = ToRecords(GlonassConstellation());
    YumaSatellite geo;
    geo.sqrtA = 6493.5;
    // Three copies of one orbit; only the id and the mean anomaly differ, which spreads them along
    // it. 6493.5 squared gives a semi-major axis of about 42166 km, near geostationary.
    std::vector<AlmanacRecord> sbas(3, geo.ToRecord());
    sbas[0].id = 120;
    sbas[0].meanAnomaly = -15.5 * kDeg;
    sbas[1].id = 126;
    sbas[1].meanAnomaly = 25.0 * kDeg;
    sbas[2].id = 131;
    sbas[2].meanAnomaly = 117.0 * kDeg;

    const Config setups[] = {
        {"model 0, GPS and SBAS", 0, 2, 5, false, true, 45.0, 7.0, 0, 0xd4e469c459f2fd90},
        {"model 0, large errors", 0, 0, 5, false, true, -33.9, 151.2, 0, 0x826152e25c044a43},
        {"model 1, GPS and GLONASS", 1, 1, 5, true, false, 0.8 / kDeg, -1.2 / kDeg, 0, 0x562ea6c454bb2b1f},
        {"model 2, both constellations", 2, 0, 5, true, false, 64.1, -21.9, 0, 0x667788dd143bed7c},
        {"model 3, one satellite masked", 3, 1, 5, false, false, 45.0, 7.0, 1 << 4, 0x3abb6afaea591a69},
        {"model 3, large errors, high mask", 3, 0, 10, false, false, 78.2, 15.6, 0, 0xf4aff9f6e13e8af0},
        {"model 4, slope-based level", 4, 1, 5, false, false, 1.3, 103.9, 0, 0x47fdb0e16a5e99df},
    };
    for (const Config& u : setups) {
        SCOPED_TRACE(u.name);
        ASSERT_EQ(fnIniWAAS_10(gps.data(), 31, 2, u.glonass ? glo.data() : nullptr, u.glonass ? 24 : 0,
                               u.sbas ? sbas.data() : nullptr, u.sbas ? 3 : 0, u.mode, u.errorModel, u.mask),
                  1);
        Digest d;
        int analysed = 0;
        for (int i = 0; i < kSteps; ++i) {
            PredictionResultBlock block;
            // The whole block is hashed, including words the engine leaves unwritten, so they must
            // start at a fixed value or stack contents would enter the digest.
            std::memset(&block, 0, sizeof block);
            const std::int32_t rc = fnComputePos(kStart + 60.0 * i, 2, 38, u.lat * kDeg, u.lon * kDeg, 6096.0,
                                                 u.gpsExcluded, u.glonass ? 0 : -1, u.sbas ? 0 : -1, &block);
            d.Add(rc);
            d.Add(&block, sizeof block);
            const EngineState& e = Engine();
            AddSolution(d, e.solution);
            d.Add(e.exclusion.count);
            d.Add(e.exclusion.done);
            d.Add(e.exclusion.available);
            analysed += e.exclusion.done;
            // Covers the entire table, so what a step leaves beyond count also shows.
            for (const ExclusionEntry& x : e.exclusion.entries) {
                d.Add(x.id);
                d.Add(x.biasLevel);
                d.Add(x.biasFlag);
                d.Add(x.slopeLevel);
                d.Add(x.slopeFlag);
            }
        }
        // The exclusion analysis, the bulk of the work, runs in most steps.
        EXPECT_GT(analysed, kSteps / 2);
        EXPECT_EQ(d.h, u.expected) << std::hex << "0x" << d.h;
    }
}
