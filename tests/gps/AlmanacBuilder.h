#pragma once

// Almanacs for tests and benchmarks, made from small readable descriptions:
// a satellite is a list of named values, an almanac a list of satellites,
// written as YUMA text or handed over as the library's records.

#include <optional>
#include <string>
#include <vector>

#include "navorix/Navorix.h"

struct YumaSatellite {
    enum Field {
        kId,
        kHealth,
        kEcc,
        kToa,
        kIncl,
        kRate,
        kSqrtA,
        kRa,
        kArgP,
        kMean,
        kAf0,
        kAf1,
        kWeek,
        kFields
    };

    int id = 1;
    int health = 0;
    double e = 0.005;
    double toa = 503808.0;
    double incl = 0.9599;  // 55 degrees
    double rate = -8.0e-9;
    double sqrtA = 5153.6;
    double ra = 0.0;
    double argP = 0.0;
    double mean = 0.0;
    double af0 = 0.0;
    double af1 = 0.0;
    int week = 38;
    std::optional<int> glonassChannel;  // writes "Q<n>" in the header

    // A field written as given instead of from the value.
    std::optional<std::string> text[kFields];
    YumaSatellite& Set(Field f, std::string value)
    {
        text[f] = std::move(value);
        return *this;
    }

    AlmanacRecord ToRecord() const;
};

// YUMA text of the satellites, in order.
std::string YumaText(const std::vector<YumaSatellite>& sats);

// A full GPS constellation: six planes, ids 1 to count (at most 32).
std::vector<YumaSatellite> GpsConstellation(int count = 31, int week = 38, double toa = 503808.0);
// A full GLONASS constellation: three planes of eight, slots 1 to 24,
// frequency channels in the headers.
std::vector<YumaSatellite> GlonassConstellation(int week = 38, double toa = 503808.0);

std::vector<AlmanacRecord> ToRecords(const std::vector<YumaSatellite>& sats);
