#include "gps/SbasSatellites.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Geostationary orbit radius, metres.
constexpr double kGeoRadius = 42164170.0;

struct SbasSlot {
    int prn;
    double longitudeDeg;  // east positive
};

// Nominal orbital slots of the SBAS satellites in service (WAAS, EGNOS,
// MSAS, GAGAN).
constexpr SbasSlot kSlots[] = {
    {123, 31.5}, {126, 25.0},   {127, 55.0},   {128, 83.0}, {129, 127.0}, {131, -117.0},
    {132, 93.5}, {133, -129.0}, {135, -125.0}, {136, 5.0},  {137, 143.0},
};

}  // namespace

const std::vector<AlmanacRecord>& SbasSatelliteRecords()
{
    static const std::vector<AlmanacRecord> records = [] {
        std::vector<AlmanacRecord> out;
        for (const SbasSlot& s : kSlots) {
            AlmanacRecord r{};
            r.id = s.prn;
            r.health = 0;
            r.sqrtA = std::sqrt(kGeoRadius);
            r.meanAnomaly = s.longitudeDeg * kPi / 180.0;
            out.push_back(r);
        }
        return out;
    }();
    return records;
}
