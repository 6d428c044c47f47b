#pragma once

#include <cstdint>
#include <string>

// The rules of the runway definition fields, without a window.

// A designator of one digit, or a digit and a letter, gets a leading "0"
// ("9" gives "09", "7R" gives "07R"); any other text is returned unchanged.
std::string NormalizeRunwayDesignator(const std::string& designator);
// A single letter, or 01 to 36 optionally followed by one letter.
bool IsValidRunwayDesignator(const std::string& designator);
// Degrees / 360 x 65536, truncated toward zero, kept to 16 bits (360 gives 0).
std::uint16_t RunwayHeadingWord(double degrees);
// The word back in degrees, rounded to one decimal (16384 gives 90.0).
double RunwayHeadingDegrees(std::uint16_t word);
// Feet + 1500, kept to 16 bits.
std::uint16_t RunwayElevationWord(int feet);
