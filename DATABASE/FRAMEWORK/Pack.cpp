/*
 * Converts between the packed bytes of navigation records and the texts, angles, dates and numbers
 * the program works with. Most routines come in pairs, and both halves must agree on bit
 * positions, scale and offset. The six-bit text routines share StartBit and SixBitFieldChars, and
 * several numeric encoders go through TruncateFieldValue so that decoding and encoding again keeps
 * the word. A packed date runs from PackedDateToTime through YearFromYearWord to DayOfYearToTime,
 * which keeps its last result per thread.
 */
#include "DATABASE/FRAMEWORK/Pack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Pi.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MessageBox.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PACK";

// Short fields carry their unused bits in front: five characters take 30 of 32 bits, six take 36
// of 40. Other lengths start at bit 0 and leave any rest at the end.
int StartBit(int length)
{
    return length == 4 ? 2 : length == 5 ? 4 : 0;
}

// Codes 0 to 63 stand for the characters from blank to '_', so 'A' gives 33. The mask folds
// everything else into that range: 'a' gets the code of '!'.
unsigned char SixBit(char c)
{
    return static_cast<unsigned char>((static_cast<unsigned char>(c) - 32) & 0x3F);
}

// Writes the six bits v at bit offset bit (0 = MSB of byte 0).
void PutBits6(unsigned char* buf, int bit, unsigned char v)
{
    // The bits are ORed in, so the buffer must be zeroed first. At bit 6 the shift is 6: the top
    // two bits of v end byte 0 and the other four begin byte 1.
    const int byte = bit >> 3;
    const int shift = bit & 7;                                            // bits already used in this byte
    const unsigned int w = static_cast<unsigned int>(v) << (10 - shift);  // 16-bit window
    buf[byte] = static_cast<unsigned char>(buf[byte] | (w >> 8));
    // With a shift of 2 or less the six bits end inside this byte, and the next one, perhaps past
    // the field, is not touched.
    if (shift > 2)
        buf[byte + 1] = static_cast<unsigned char>(buf[byte + 1] | (w & 0xFF));
}

unsigned char GetBits6(const unsigned char* buf, int bit)
{
    const int byte = bit >> 3;
    const int shift = bit & 7;
    unsigned int w = static_cast<unsigned int>(buf[byte]) << 8;
    if (shift > 2)
        w |= buf[byte + 1];
    return static_cast<unsigned char>((w >> (10 - shift)) & 0x3F);
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int year, int month0)
{
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && IsLeap(year) ? 29 : len[month0];
}
}  // namespace

int SixBitFieldChars(int length)
{
    if (length == 4)
        return 5;
    if (length == 5)
        return 6;
    // Whole characters only: 6 bytes give 8 characters, 8 bytes give 10 with four bits left over.
    return length > 0 ? length * 8 / 6 : 0;
}

int PackSixBitString(std::string_view text, unsigned char* buffer, int length)
{
    MDN_ASSERT(kSrc, length > 0 && buffer != nullptr);
    if (length <= 0 || !buffer)
        return 1;
    MDN_ASSERT(kSrc, length >= 4);
    // Longer text is cut. Shorter text leaves zero bits, which unpack as blanks.
    const std::size_t n =
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(SixBitFieldChars(length)));
    if (length <= 8) {
        // Whole field in one accumulator, first byte in the top bits (a
        // save packs an identifier an element).
        std::uint64_t acc = 0;
        // For 4 bytes this starts at 24 and steps through 18, 12 and 6 to 0, so the fifth
        // character ends on the last bit.
        int shift = 8 * length - StartBit(length) - 6;
        for (std::size_t i = 0; i < n; ++i, shift -= 6)
            acc |= std::uint64_t{SixBit(text[i])} << shift;
        for (int i = length - 1; i >= 0; --i, acc >>= 8)
            buffer[i] = static_cast<unsigned char>(acc);
        return 1;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    int bit = StartBit(length);
    for (std::size_t i = 0; i < n; ++i, bit += 6)
        PutBits6(buffer, bit, SixBit(text[i]));
    return 1;
}

std::string UnpackSixBitString(const unsigned char* buffer, int length)
{
    std::string out;
    if (!buffer || length <= 0)
        return out;
    const int n = SixBitFieldChars(length);
    // The result has the field's full width, with the padding blanks still at its end.
    out.resize(static_cast<std::size_t>(n));
    if (length <= 8) {
        // Whole field in one accumulator, first byte in the top bits.
        std::uint64_t acc = 0;
        for (int i = 0; i < length; ++i)
            acc = (acc << 8) | buffer[i];
        const int total = 8 * length;
        int shift = total - StartBit(length) - 6;
        for (int i = 0; i < n; ++i, shift -= 6)
            out[static_cast<std::size_t>(i)] = static_cast<char>(((acc >> shift) & 0x3F) + 32);
        return out;
    }
    int bit = StartBit(length);
    for (int i = 0; i < n; ++i, bit += 6)
        out[static_cast<std::size_t>(i)] = static_cast<char>(GetBits6(buffer, bit) + 32);
    return out;
}

void PackSixBit5To4(const char* chars, unsigned char* out)
{
    // strnlen lets chars fill all five places without a terminator.
    PackSixBitString(std::string_view(chars, strnlen(chars, 5)), out, 4);
}

void UnpackSixBit4To5(const unsigned char* in, char* chars)
{
    // The loaders call this once a record: no string on the way.
    const std::uint32_t acc = (static_cast<std::uint32_t>(in[0]) << 24) |
                              (static_cast<std::uint32_t>(in[1]) << 16) |
                              (static_cast<std::uint32_t>(in[2]) << 8) | in[3];
    // Starts at 24 to skip the two unused leading bits, as StartBit(4) does. No terminator is
    // written.
    for (int i = 0, shift = 24; i < 5; ++i, shift -= 6)
        chars[i] = static_cast<char>(((acc >> shift) & 0x3F) + 32);
}

void PackSixBit6To5(const char* chars, unsigned char* out)
{
    PackSixBitString(std::string_view(chars, strnlen(chars, 6)), out, 5);
}

void UnpackSixBit5To6(const unsigned char* in, char* chars)
{
    const std::string s = UnpackSixBitString(in, 5);
    // A 5-byte field unpacks to exactly six characters; chars gets no terminator.
    std::memcpy(chars, s.data(), 6);
}

void CopyToFixedField(std::string_view text, char* buffer, int length)
{
    MDN_ASSERT(kSrc, length > 0 && buffer != nullptr);
    if (length <= 0 || !buffer)
        return;
    // Plain ASCII, as most fields are, goes in as it is.
    const bool ascii = IsAscii(text);
    // A character may take several bytes in UTF-8 but one in Cp1252, so the length in bytes is
    // applied after the conversion.
    const std::string bytes =
        ascii ? std::string() : Utf8ToCp1252(LeftChars(text, static_cast<std::size_t>(length)));
    const std::string_view field = ascii ? text : std::string_view(bytes);
    const std::size_t n = std::min<std::size_t>(field.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, field.data(), n);
    // The field is filled up with blanks and has no terminator.
    std::memset(buffer + n, ' ', static_cast<std::size_t>(length) - n);
}

void BytesToString(const unsigned char* bytes, int length, std::string& text)
{
    MDN_ASSERT(kSrc, length > 0 && bytes != nullptr);
    if (length <= 0 || !bytes) {
        text.clear();
        return;
    }
    const std::string_view field(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    // Plain ASCII, as most fields are, reuses the text's room.
    if (IsAscii(field))
        text.assign(field);
    else
        text = Cp1252ToUtf8(field);
}

void TrimTrailingSpaces(std::string& text)
{
    // The C locale's white space: blank, \t, \n, \v, \f, \r.
    std::size_t n = text.size();
    // Bytes of multi-byte UTF-8 characters lie outside these ranges whether char is signed or not,
    // so none is split.
    while (n > 0 && (text[n - 1] == ' ' || (text[n - 1] >= '\t' && text[n - 1] <= '\r')))
        --n;
    text.resize(n);
}

double SemicircleToRadians(std::int16_t word)
{
    // Full scale is 32767 for pi, so 0 and both ends of -32767 to 32767 decode symmetrically.
    const double r = word / 32767.0 * kPi;
    MDN_ASSERT(kSrc, r >= -kPi && r <= kPi);
    return r;
}

std::int16_t RadiansToSemicircle(double radians)
{
    MDN_ASSERT(kSrc, radians >= -kPi && radians <= kPi);
    // A decoded word encodes to the same word again (TruncateFieldValue);
    // NaN or far out of range gives 0.
    return static_cast<std::int16_t>(TruncateFieldValue(radians / kPi * 32767.0));
}

std::string SemicircleToHeadingText(std::int16_t word)
{
    double deg = SemicircleToRadians(word) * kDegPerRad;
    // Western angles wrap: -16384 is about -90 degrees and prints as 270.0. Word -1 lands just
    // under 360 and rounds to 360.0.
    if (deg < 0)
        deg += 360.0;
    return FormatString("%05.1f%s", deg, kDegreeSign);
}

void Pack10BitAngle(double radians, unsigned char* buffer)
{
    // A quarter turn is 511 steps, kept as ten bits in two's complement: pi/2 gives 0x1FF, stored
    // as 7F C0.
    double t = std::trunc(radians / (kPi / 2) * 511.0);
    // Written as a negated test so that NaN also ends up as 0.
    if (!(t >= -32768.0 && t <= 32767.0))
        t = 0;
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(t));
    buffer[0] = static_cast<unsigned char>((v >> 2) & 0xFF);
    buffer[1] = static_cast<unsigned char>((v & 3) << 6);
    // This byte and the low six bits of the one before are cleared, so anything else sharing the
    // three bytes must be packed afterwards.
    buffer[2] = 0;
}

double Unpack10BitAngle(const unsigned char* buffer)
{
    int v = (buffer[0] << 2) | (buffer[1] >> 6);
    // Bit 9 is the sign: 0x3FF becomes -1. The 1022 below is twice the 511 steps of a quarter
    // turn.
    if (v & 0x200)
        v -= 0x400;
    return static_cast<float>(v * kPi / 1022.0);
}

std::uint16_t DoubleToThousandths(double value)
{
    // Zero and values above 20 share the word 0xFFFF, so zero does not come back as zero:
    // ThousandthsToDouble gives 65.535 for it.
    if (value == 0.0 || value > 20.0)
        return 0xFFFF;
    // A decoded word encodes to the same word again.
    return static_cast<std::uint16_t>(TruncateFieldValue(value * 1000.0));
}

double ThousandthsToDouble(std::uint16_t word)
{
    return word / 1000.0;
}

std::string AltitudeCodeToText(std::uint16_t word)
{
    char buf[16];
    // The word is offset by 1500 to hold negative altitudes: 0 reads -1500 and 1600 reads 100.
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(word) - 1500L);
    return buf;
}

unsigned char RunwayTextToCode(std::string_view text)
{
    MDN_ASSERT(kSrc, !text.empty());
    // Reads 0 past the end, so "27" needs no padding to be tested for a suffix.
    const auto at = [&](std::size_t i) -> unsigned char {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char c0 = at(0), c1 = at(1), c2 = at(2);
    if (c0 == ' ' && c1 == ' ' && c2 == ' ')
        return 0;
    unsigned char number;
    unsigned char suffixChar;
    if (c0 >= 'A' && c0 <= 'Z') {
        // Letters follow the numbers up to 36: 'A' becomes 37 and 'Z' 62, which still fits once
        // multiplied by 4.
        number = static_cast<unsigned char>(c0 - 28);
        suffixChar = c1;
    } else if (c1 == 'C' || c1 == 'L' || c1 == 'R') {
        // One digit directly before the suffix: "9L" gives number 9 and comes back as "09L".
        number = static_cast<unsigned char>(c0 - '0');
        suffixChar = c1;
    } else {
        number = static_cast<unsigned char>(10 * (c0 - '0') + (c1 - '0'));
        suffixChar = c2;
    }
    const unsigned char suffix = suffixChar == 'C' ? 1 : suffixChar == 'L' ? 2 : suffixChar == 'R' ? 3 : 0;
    // The low two bits hold the suffix: "27L" is 27 * 4 + 2 = 110. Blank text has code 0, which
    // RunwayCodeToText shows as "00".
    return static_cast<unsigned char>(number * 4 + suffix);
}

std::string RunwayCodeToText(unsigned char code)
{
    const int n = code >> 2;
    char buf[8];
    if (n <= 9)
        std::snprintf(buf, sizeof buf, "0%d", n);
    else if (n <= 36)
        std::snprintf(buf, sizeof buf, "%d", n);
    else
        std::snprintf(buf, sizeof buf, "%c", static_cast<char>(n + 28));
    std::string s = buf;
    static const char* const suffix[4] = {"", "C", "L", "R"};
    s += suffix[code & 3];
    return s;
}

int YearFromYearWord(std::uint16_t yearWord)
{
    // Only the high byte counts. 77 and up belong to the 1900s, 0 to 37 to the 2000s, and 38 to 76
    // give 2035.
    const int yy = yearWord >> 8;
    if (yy >= 77)
        return 1900 + yy;
    if (yy <= 37)
        return 2000 + yy;
    return 2035;
}

void TimeToPackedDate(const CTime& time, std::uint16_t& dayWord, std::uint16_t& yearWord)
{
    const std::tm tm = time.GetLocalTm();
    const int year = tm.tm_year + 1900;
    const int yy = (year >= 1900 && year <= 1999) ? year - 1900 : ((year % 100) + 100) % 100;
    yearWord = static_cast<std::uint16_t>(yy << 8);
    int day = 0;
    for (int m = 0; m < tm.tm_mon; ++m)
        day += MonthLength(year, m);
    // Days count from 0: January 1 is 0, and March 1 of a leap year is 31 + 29 + 1 - 1 = 60.
    dayWord = static_cast<std::uint16_t>(day + tm.tm_mday - 1);
}

CTime DayOfYearToTime(int day, int year)
{
    int d = day + 1;
    int month = 0;
    // Day 60 of 2024 starts as 61, loses 31 and 29, and ends as March 1. A day beyond the year,
    // such as 365 in a common year, runs to month 12 and is refused below.
    while (month < 12 && d > MonthLength(year, month)) {
        d -= MonthLength(year, month);
        ++month;
    }
    if (day < 0 || month >= 12)
        throw CNotSupportedException();
    // The member files of a set share their date, and each local-time
    // conversion reads the time zone again: the last one is kept while
    // the zone setting stays the same.
    struct LastDate {
        // Negative days have thrown before the lookup, so -1 cannot match a request.
        int day = -1;
        int year = 0;
        // Tells an unset TZ from one set to an empty text.
        bool zoneSet = false;
        std::string zone;
        CTime time;
    };
    thread_local LastDate last;
    const char* zone = std::getenv("TZ");
    if (last.day == day && last.year == year && last.zoneSet == (zone != nullptr) &&
        (!zone || last.zone == zone))
        return last.time;
    // Set before the values it is looked up by: if this throws, the kept entry still agrees with
    // them.
    last.time = CTime(year, month + 1, d, 0, 0, 0);
    last.day = day;
    last.year = year;
    last.zoneSet = zone != nullptr;
    last.zone = zone ? zone : "";
    return last.time;
}

CTime PackedDateToTime(std::uint16_t dayWord, std::uint16_t yearWord)
{
    // 0xFFFF in the day word stands for the current time. The result of the check can be ignored,
    // as it sets now either way.
    if (dayWord == 0xFFFF) {
        CTime now;
        GetCurrentTimeChecked(now);
        return now;
    }
    MDN_ASSERT(kSrc, dayWord < 366);
    return DayOfYearToTime(dayWord, YearFromYearWord(yearWord));
}

bool GetCurrentTimeChecked(CTime& time)
{
    const CTime now = CTime::GetCurrentTime();
    // The year is taken in UTC, so near New Year it can differ from the local one.
    const int year = now.GetGmtTm().tm_year + 1900;
    if (year >= 1970 && year <= 2037) {
        time = now;
        return true;
    }
    MdnMessageBox(
        "Check your PC time. \n MDN runs only in the range year 1970 to 2037.\n  It is possible to "
        "crash the program. \n The default time, Jan 01, 2030 will be used.",
        MB_OK | MB_ICONERROR);
    time = CTime(2030, 1, 1, 12, 0, 0);
    return false;
}

// Navigation record fields.

std::int32_t TruncateFieldValue(double value)
{
    // Decoding and scaling back can land just under the whole number: 2.9999999 must give 3, while
    // 2.998 still gives 2. The slack is in steps of the stored field and points away from zero.
    constexpr double kSlack = 1e-3;
    const double t = std::trunc(value >= 0 ? value + kSlack : value - kSlack);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0;
    return static_cast<std::int32_t>(t);
}

double NavaidFrequencyMHz(std::uint8_t code)
{
    // Steps of 0.05 MHz: code 39 is 109.95, and the highest code, 255, is 120.75.
    return 108.0 + code / 20.0;
}

void UnpackDeclinationElevation(const unsigned char* bytes, float& declination, std::int32_t& elevation)
{
    declination = static_cast<float>(Unpack10BitAngle(bytes));
    // The 14 bits after the declination, offset by 1500, span -1500 to 14883.
    elevation = (((bytes[1] & 0x3F) << 8) | bytes[2]) - 1500;
}

void PackDeclinationElevation(double declination, std::int32_t elevation, unsigned char* bytes)
{
    // Unsigned, so that the shifts and masks take the low bits of a negative value: -1 fills all
    // ten. Declination 0 with elevation 433 (1933, or 0x78D) packs to 00 07 8D.
    const auto d = static_cast<std::uint32_t>(TruncateFieldValue(declination * 1022.0 / kPi));
    const auto e = static_cast<std::uint32_t>(elevation + 1500);
    bytes[0] = static_cast<unsigned char>((d >> 2) & 0xFF);
    bytes[1] = static_cast<unsigned char>(((d & 3) << 6) | ((e >> 8) & 0x3F));
    bytes[2] = static_cast<unsigned char>(e & 0xFF);
}

void UnpackIlsAngles(const unsigned char* bytes, double& course, double& glideSlope, double& declination)
{
    // Four bytes hold 12 bits of course, 10 of glide slope and 10 of signed declination, in that
    // order.
    const int c = (bytes[0] << 4) | (bytes[1] >> 4);
    const int g = ((bytes[1] & 0x0F) << 6) | (bytes[2] >> 2);
    int d = ((bytes[2] & 3) << 8) | bytes[3];
    if (d & 0x200)
        d -= 0x400;
    course = c * 360.0 / 4096.0;
    glideSlope = g * 9.99 / 1024.0;
    // The scale here is 1024 for pi, not the 1022 of Unpack10BitAngle, so the two declination
    // fields cannot be exchanged bit for bit.
    declination = d * kPi / 1024.0;
}

void PackIlsAngles(double course, double glideSlope, double declination, unsigned char* bytes)
{
    // Course 90 gives 1024. Course 360 gives 4096, whose thirteenth bit the masks drop, so it is
    // stored as 0.
    const auto c = static_cast<std::uint32_t>(TruncateFieldValue(course / 360.0 * 4096.0));
    // A slope of 3.0 gives 307.5, cut to 307, and reads back as about 2.995.
    const auto g = static_cast<std::uint32_t>(TruncateFieldValue(glideSlope / 9.99 * 1024.0));
    const auto d = static_cast<std::uint32_t>(TruncateFieldValue(declination * 1024.0 / kPi));
    bytes[0] = static_cast<unsigned char>((c >> 4) & 0xFF);
    bytes[1] = static_cast<unsigned char>(((c & 0x0F) << 4) | ((g >> 6) & 0x0F));
    bytes[2] = static_cast<unsigned char>(((g & 0x3F) << 2) | ((d >> 8) & 3));
    bytes[3] = static_cast<unsigned char>(d & 0xFF);
}
