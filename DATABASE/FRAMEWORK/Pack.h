#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "foundation/Rounding.h"
#include "platform/core/Time.h"

// Field codecs of the FMS formats: six-bit identifiers, angle words, packed
// dates, runway designator bytes, altitude and thousandths words. Argument
// checks log an assertion line and go on.

// Six-bit identifiers. A field of 4 bytes holds 5 characters (2 spare bits in
// front), 5 bytes hold 6 (4 spare bits), n other bytes hold floor(8n/6).
int PackSixBitString(std::string_view text, unsigned char* buffer, int length);
// How many characters a packed field of that many bytes holds.
int SixBitFieldChars(int length);
// Unpacks a field packed by PackSixBitString (no trimming).
std::string UnpackSixBitString(const unsigned char* buffer, int length);
void PackSixBit5To4(const char* chars, unsigned char* out);
void UnpackSixBit4To5(const unsigned char* in, char* chars);
// The five characters of a four-byte field as the key of
// CBaseDatabase::IdentKey (six bits a character, blank padded).
inline std::uint32_t SixBitIdentKey(const unsigned char* in)
{
    return (std::uint32_t{in[0]} << 24 | std::uint32_t{in[1]} << 16 | std::uint32_t{in[2]} << 8 | in[3]) &
           0x3FFFFFFFu;
}
void PackSixBit6To5(const char* chars, unsigned char* out);
void UnpackSixBit5To6(const unsigned char* in, char* chars);

// Blank-padded fixed text fields: the file holds code page 1252, a field of
// length bytes that many characters; the texts are UTF-8.
void CopyToFixedField(std::string_view text, char* buffer, int length);
void BytesToString(const unsigned char* bytes, int length, std::string& text);
void TrimTrailingSpaces(std::string& text);

// Angle word: v / 32767 x pi radians.
double SemicircleToRadians(std::int16_t word);
std::int16_t RadiansToSemicircle(double radians);
std::string SemicircleToHeadingText(std::int16_t word);

// Ten-bit angle: v x pi / 1022 radians in the first byte and the top two
// bits of the second; a third byte of zero follows.
void Pack10BitAngle(double radians, unsigned char* buffer);
double Unpack10BitAngle(const unsigned char* buffer);

std::uint16_t DoubleToThousandths(double value);
double ThousandthsToDouble(std::uint16_t word);

// Altitude word: feet + 1500.
std::string AltitudeCodeToText(std::uint16_t word);

// Runway designator byte: number x 4 + suffix (C 1, L 2, R 3).
unsigned char RunwayTextToCode(std::string_view text);
std::string RunwayCodeToText(unsigned char code);

// Packed dates: year word (two-digit year << 8) and 0-based day word;
// day word 0xFFFF means now. PackedDateToTime throws
// CNotSupportedException for a day the year does not have.
void TimeToPackedDate(const CTime& time, std::uint16_t& dayWord, std::uint16_t& yearWord);
CTime PackedDateToTime(std::uint16_t dayWord, std::uint16_t yearWord);
CTime DayOfYearToTime(int day, int year);
// The four-digit year of a year word (77-99 -> 19xx, 0-37 -> 20xx, else 2035).
int YearFromYearWord(std::uint16_t yearWord);

// Current time with the PC-clock check: outside the years 1970-2037 tells
// the user and answers 1 January 2030 12:00 local time and false.
bool GetCurrentTimeChecked(CTime& time);

// Navigation record fields.
// Truncates a scaled field value toward zero; a value within a rounding
// error (a thousandth of a unit) of a whole number counts as that number, so
// that a decoded field encodes to the same bits again.
std::int32_t TruncateFieldValue(double value);
// Frequency byte of a VHF navaid or ILS: 108 + code / 20 MHz.
double NavaidFrequencyMHz(std::uint8_t code);
// Three bytes: 10-bit declination (x pi / 1022 radians, stored as a float),
// then 14-bit elevation (feet + 1500).
void UnpackDeclinationElevation(const unsigned char* bytes, float& declination, std::int32_t& elevation);
void PackDeclinationElevation(double declination, std::int32_t elevation, unsigned char* bytes);
// Four bytes of an ILS record: 12-bit course (x 360 / 4096 degrees), 10-bit
// glide-slope angle (x 9.99 / 1024 degrees), 10-bit declination (x pi / 1024 radians).
void UnpackIlsAngles(const unsigned char* bytes, double& course, double& glideSlope, double& declination);
void PackIlsAngles(double course, double glideSlope, double declination, unsigned char* bytes);
