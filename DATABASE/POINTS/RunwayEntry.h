#pragma once

#include <cstdint>
#include <string>

#include "foundation/DbLatLon.h"

class CRunwayDescriptor;

// The rules of the runway definition fields, without a window.

// A designator of one digit, or a digit and a letter, gets a leading "0"
// ("9" gives "09", "7R" gives "07R"); any other text is returned unchanged.
std::string NormalizeRunwayDesignator(const std::string& designator);
// A single letter, or 01 to 36 optionally followed by L, C or R (the only
// suffixes the designator byte can hold).
bool IsValidRunwayDesignator(const std::string& designator);
// Degrees / 360 x 65536, truncated toward zero, kept to 16 bits (360 gives 0).
std::uint16_t RunwayHeadingWord(double degrees);
// The word back in degrees, rounded to one decimal (16384 gives 90.0).
double RunwayHeadingDegrees(std::uint16_t word);
// Feet + 1500, kept to 16 bits.
std::uint16_t RunwayElevationWord(int feet);

// What the runway definition dialog edits: elevation and length in feet,
// heading in degrees.
struct SRunwayFields {
    std::string designator;
    CDbLatLon lat, lon;
    int elevation = 0;
    int length = 0;
    double heading = 0.0;
};
// Into the descriptor: position, designator (only when not empty), the
// elevation word, the heading word with its present flag, the length.
void FillRunwayDescriptor(const SRunwayFields& fields, CRunwayDescriptor& desc);
// Back out of a descriptor: the designator without "RW", elevation word -
// 1500, heading to one decimal, no length (0xFFFF) as 0.
SRunwayFields RunwayFieldsOf(const CRunwayDescriptor& desc);
