/*
 * Reads a Yuma-style text almanac of satellite orbits, checks each field against a range, and
 * turns its week and time of applicability into calendar time. ReadFile resets the object, lets
 * ParseYuma fill the satellite store line by line through CLineReader, and returns the status
 * packed with the last satellite ID read. The time functions work from the first stored satellite
 * only, and add the 1024-week rollovers derived from a given date. The text functions at the end
 * turn the packed result into a message.
 */
#include "gps/Almanac.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/Clock.h"

namespace {

constexpr const char* kSrc = "GPS\\ALMANAC";
constexpr std::int64_t kSecondsPerWeek = 604800;
constexpr int kLineChars = 255;  // at most 254 characters and the terminating zero
constexpr const char* kFormatError = "Error in format of Gps or Glonass Almanac";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [blanks] [-] digits [. digits] [(E|e) [+|-] digits] [blanks], then the end
// of the text or a control character.
bool IsRealNumber(const char* p)
{
    while (IsBlank(*p))
        ++p;
    if (*p == '-')
        ++p;
    // A digit must come first, so "+5" and ".5" are refused, as is "5." further down.
    if (!IsDigit(*p))
        return false;
    while (IsDigit(*p))
        ++p;
    if (*p == '.') {
        ++p;
        if (!IsDigit(*p))
            return false;
        while (IsDigit(*p))
            ++p;
    }
    if (*p == 'E' || *p == 'e') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!IsDigit(*p))
            return false;
        while (IsDigit(*p))
            ++p;
    }
    while (IsBlank(*p))
        ++p;
    // A control character may end the number because fgets leaves the newline in the line, and a
    // file with CR LF endings may leave a carriage return before it.
    return *p == '\0' || std::iscntrl(static_cast<unsigned char>(*p));
}

bool IsUnsignedNumber(const char* p)
{
    if (!IsRealNumber(p))
        return false;
    // The bounds are those of an unsigned 32-bit integer, so a negative number is refused before
    // ToUnsigned could wrap it.
    const double v = StrToDouble(p);
    return v >= 0.0 && v <= 4294967295.0;
}

// The unsigned integer after a "Q": [blanks] [-] digits; a minus is skipped.
bool ReadUnsignedAfterQ(const char* p, std::int32_t& value)
{
    while (IsBlank(*p))
        ++p;
    if (*p == '-')
        ++p;
    if (!IsDigit(*p))
        return false;
    value = static_cast<std::int32_t>(std::strtoul(p, nullptr, 10));
    return true;
}

std::uint32_t ToUnsigned(const char* p)
{
    // Conversion stops at the decimal point: "405504.0000" gives 405504.
    return static_cast<std::uint32_t>(std::strtoul(p, nullptr, 10));
}

// Holds one line at a time and does not own the file; ReadFile closes it. A line longer than the
// buffer arrives in several pieces, each counting as a line.
class CLineReader {
public:
    // The empty line lets Contains be called before anything was read.
    explicit CLineReader(std::FILE* fp) : m_fp(fp) { m_line[0] = '\0'; }
    bool Next() { return std::fgets(m_line, kLineChars, m_fp) != nullptr; }
    const char* Line() const { return m_line; }
    bool Contains(const char* text) const { return std::strstr(m_line, text) != nullptr; }

    // A labelled line: its value follows the first ':', or the first ')'.
    // Fails at the end of the file, without either, or when the value is
    // not a number.
    const char* Labelled()
    {
        if (!Next())
            return nullptr;
        // The colon is tried first because a label may hold parentheses of its own, as in "SQRT(A)
        // (m 1/2):"; taking the ')' there would find no number.
        const char* v = std::strchr(m_line, ':');
        if (!v)
            v = std::strchr(m_line, ')');
        if (!v || !IsRealNumber(v + 1))
            return nullptr;
        // The pointer leads into the line buffer and holds only until the next line is read.
        return v + 1;
    }

private:
    std::FILE* m_fp;
    char m_line[kLineChars];
};

// One row of the range table: where the value goes, what it may be, and which status reports a
// failure.
struct RealField {
    double AlmanacRecord::*field;
    double low, high;  // inclusive
    bool lowOpen;      // the low bound itself is refused
    std::int32_t status;
};

// Reads satellites from the first line on (steps after the first line).
// noHeader: a line with "almanac" that is no header (a 'Q' without a
// frequency after it, or neither a 'Q' nor a '*'); sawId: an "ID:" line was read after a header.
void ParseYuma(CLineReader& in, AlmanacRecord* sats, std::int32_t& count, std::int32_t& status,
               std::uint32_t& lastId, bool& noHeader, bool& sawId)
{
    // The rows stand in the order of the lines in the file, since the loop below reads one line
    // for each row. Moving a row would check a value against the wrong range.
    static const RealField kFields[] = {
        {&AlmanacRecord::inclination, -1.1388, 1.1388, false, CAlmanac::kBadInclination},
        {&AlmanacRecord::rateOfRightAscension, -1.1921e-7, 1.1921e-7, false,
         CAlmanac::kBadRateOfRightAscension},
        {&AlmanacRecord::sqrtA, 0.0, 8192.0, true, CAlmanac::kBadSqrtA},
        {&AlmanacRecord::rightAscension, -6.283185307179586, 6.283185307179586, false,
         CAlmanac::kBadRightAscension},
        {&AlmanacRecord::argumentOfPerigee, -6.283185307179586, 6.283185307179586, false,
         CAlmanac::kBadArgumentOfPerigee},
        {&AlmanacRecord::meanAnomaly, -6.283185307179586, 6.283185307179586, false,
         CAlmanac::kBadMeanAnomaly},
        {&AlmanacRecord::af0, -0.00097656, 0.00097656, false, CAlmanac::kBadAf0},
        {&AlmanacRecord::af1, -3.72529e-9, 3.72529e-9, false, CAlmanac::kBadAf1},
    };
    // A satellite beyond the store is read into a spare record, so
    // nothing is written past the end; counting it is refused.
    AlmanacRecord spare{};
    for (;;) {
        // The current line is tested before another is read, so a header that ReadFile already
        // fetched is not lost. After a finished satellite this skips from its week line to the
        // next header.
        while (!in.Contains("almanac"))
            if (!in.Next())
                return;
        // From the first header on, running out of lines at a header or ID search returns with
        // this status; satellites counted before then are kept.
        status = CAlmanac::kRead;
        AlmanacRecord& rec = count < CAlmanac::kMaxSatellites ? sats[count] : spare;
        const bool stars = std::strchr(in.Line(), '*') != nullptr;
        if (const char* q = std::strchr(in.Line(), 'Q')) {
            if (!ReadUnsignedAfterQ(q + 1, rec.frequencyChannel)) {
                // A 'Q' of a word ("QZSS"), starred or not: no Glonass header.
                noHeader = true;
                status = CAlmanac::kBadFrequency;
                return;
            }
        } else if (!stars) {
            noHeader = true;
            status = CAlmanac::kBadFrequency;
            return;
        } else {
            rec.frequencyChannel = 0;
        }

        if (!in.Next())
            return;
        // The ID line may follow the header directly or after one other line.
        if (!in.Contains("ID:") && (!in.Next() || !in.Contains("ID:")))
            return;
        sawId = true;
        // The line is known to hold "ID:", so the search for the colon cannot come back empty.
        const char* v = std::strchr(in.Line(), ':') + 1;
        if (!IsUnsignedNumber(v)) {
            status = CAlmanac::kBadId;
            return;
        }
        const std::uint32_t id = ToUnsigned(v);
        rec.id = static_cast<std::int32_t>(id);
        if (id < 1 || id > 32) {
            status = CAlmanac::kBadId;
            return;
        }
        // Set only after the range check, so lastId is 0 until a valid ID was read and from 1 to
        // 32 afterwards.
        lastId = id;

        v = in.Labelled();
        if (!v || !IsUnsignedNumber(v)) {
            status = CAlmanac::kBadHealth;
            return;
        }
        rec.health = static_cast<std::int32_t>(ToUnsigned(v));
        // An unhealthy satellite is not counted, so the next one reuses its record. The 11 lines
        // skipped are the eccentricity, the time of applicability, the eight table fields and the
        // week.
        if (rec.health != 0) {
            rec.id = 0;
            for (int i = 0; i < 11; ++i)
                if (!in.Next())
                    return;
            continue;
        }

        v = in.Labelled();
        if (!v) {
            status = CAlmanac::kBadEccentricity;
            return;
        }
        rec.eccentricity = StrToDouble(v);
        if (!(rec.eccentricity >= 0.0 && rec.eccentricity <= 0.03125)) {
            status = CAlmanac::kBadEccentricity;
            return;
        }
        v = in.Labelled();
        if (!v || !IsUnsignedNumber(v)) {
            status = CAlmanac::kBadToa;
            return;
        }
        rec.toa = static_cast<double>(ToUnsigned(v));
        // The limit lies below the 604800 seconds of a week, so the time stays inside the week it
        // is given with.
        if (rec.toa > 602112.0) {
            status = CAlmanac::kBadToa;
            return;
        }
        for (const RealField& f : kFields) {
            v = in.Labelled();
            if (!v) {
                status = f.status;
                return;
            }
            const double x = StrToDouble(v);
            rec.*f.field = x;
            const bool lowOk = f.lowOpen ? x > f.low : x >= f.low;
            if (!(lowOk && x <= f.high)) {
                status = f.status;
                return;
            }
        }
        v = in.Labelled();
        if (!v || !IsUnsignedNumber(v)) {
            status = CAlmanac::kBadWeek;
            return;
        }
        // Keeps the low ten bits, so a full week number and a broadcast one come out alike: 2238
        // becomes 190. The rollovers are added back later by ComputeRolloverWeeks.
        rec.week = static_cast<std::int32_t>(ToUnsigned(v) & 1023u);

        // Checked only after all fields were read, so a bad field in a surplus satellite is
        // reported as such first, and an unhealthy surplus satellite is skipped without an error.
        if (count >= CAlmanac::kMaxSatellites) {
            status = CAlmanac::kOutOfRange;
            return;
        }
        ++count;
    }
}

}  // namespace

CAlmanac::CAlmanac() : m_nStatus(kNotLoaded), m_nCount(0), m_nRolloverWeeks(0), m_sats{} {}

std::uint32_t CAlmanac::ReadFile(const std::string& path)
{
    // The state is cleared before opening, so when the file cannot be opened the status stays
    // kNotLoaded with a count of 0.
    m_nStatus = kNotLoaded;
    m_nCount = 0;
    m_nRolloverWeeks = 0;
    m_bFormatFailed = false;
    m_strFileName = path;
    std::uint32_t lastId = 0;

    if (std::FILE* fp = std::fopen(path.c_str(), "r")) {
        CLineReader in(fp);
        if (!in.Next()) {
            m_nStatus = kReadFailure;
            m_bFormatFailed = !std::ferror(fp);  // empty
        } else {
            bool noHeader = false, sawId = false;
            ParseYuma(in, m_sats, m_nCount, m_nStatus, lastId, noHeader, sawId);
            // The same status can mean an unopened file or one without any header, so this flag
            // tells them apart. A device error is kept out of it; otherwise it is set when no
            // header was found, a header was malformed, or no ID line followed.
            m_bFormatFailed =
                !std::ferror(fp) && (m_nStatus == kNotLoaded || noHeader || (m_nStatus == kRead && !sawId));
        }
        std::fclose(fp);
    }

    const CTime now(GetClock().Now());
    // Must follow the parsing, because the rollover count looks at the week of the first
    // satellite.
    SetRolloverWeeks(now);
    // Past this year the result reports a bad week whatever the file held, while m_nStatus keeps
    // the status of the parsing.
    if (now.GetGmtTm().tm_year + 1900 > 2090)
        return (lastId << 16) + kBadWeek;
    // The ID sits in the high 16 bits and the status in the low 16: ID 7 with status 5 gives 7 x
    // 65536 + 5 = 458757.
    return (lastId << 16) + static_cast<std::uint32_t>(m_nStatus);
}

std::int32_t CAlmanac::GetWeek() const
{
    return IsLoaded() ? m_sats[0].week : -1;
}

const AlmanacRecord& CAlmanac::GetSatelliteRecord(int index, AlmanacRecord& out) const
{
    const bool ok = index >= 0 && index < CAlmanac::kMaxSatellites;
    MDN_ASSERT(kSrc, ok);
    // The caller gets a copy in its own record, and the returned reference is to that record; an
    // index out of range yields a zeroed one.
    out = ok ? m_sats[index] : AlmanacRecord{};
    return out;
}

int CAlmanac::HasPrn(std::int32_t id) const
{
    MDN_ASSERT(kSrc, id >= 1 && id <= 32);
    // Only counted satellites are searched, so one marked unhealthy in the file is not found.
    for (int i = 0; i < m_nCount; ++i)
        if (m_sats[i].id == id)
            return 1;
    return 0;
}

bool CAlmanac::SetRolloverWeeks(const CTime& time)
{
    bool yearOk = true;
    m_nRolloverWeeks = ComputeRolloverWeeks(time, yearOk);
    return yearOk;
}

std::int32_t CAlmanac::ComputeRolloverWeeks(const CTime& time, bool& yearOk) const
{
    // Each entry is the month before the ten-bit GPS week number starts again from 0, as it did in
    // August 1999 and April 2019.
    static const struct {
        int year, month;
    } kRollovers[] = {{1999, 7}, {2019, 3}, {2038, 10}, {2058, 6}, {2078, 1}};
    yearOk = true;
    const std::time_t t = static_cast<std::time_t>(time.GetTime());
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return 0;
    const int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
    const std::int32_t week = GetWeek();
    std::int32_t weeks = 0;
    // In a rollover year the month alone cannot decide, so a week of 1000 or more is taken as one
    // from before the restart. In April 2019 week 1 gets 2048 added and week 1015 only 1024; from
    // 2020 on both entries count whatever the week.
    for (const auto& r : kRollovers)
        if (year > r.year || (year == r.year && month >= r.month && week < 1000))
            weeks += 1024;
    yearOk = year <= 2090;
    return weeks;
}

CTime CAlmanac::GpsEpoch()
{
    return CTime::FromUtc(1980, 1, 6, 0, 0, 0);
}

CTime CAlmanac::GetReferenceTime(const CTime& time)
{
    // Refreshes the stored rollover count for the given date, so this call changes the object,
    // unlike GetRawReferenceTime.
    SetRolloverWeeks(time);
    if (!IsLoaded())
        return GpsEpoch();
    // Week 190 with 2048 rollover weeks is week 2238; with 405504 seconds into the week that is
    // 2238 x 604800 + 405504 = 1353947904 seconds after the epoch.
    return GpsEpoch() + (static_cast<std::int64_t>(m_sats[0].week) + m_nRolloverWeeks) * kSecondsPerWeek +
           static_cast<std::int64_t>(m_sats[0].toa);
}

CTime CAlmanac::GetRawReferenceTime() const
{
    // Without data this gives time 0, not the GPS epoch that GetReferenceTime returns.
    if (!IsLoaded())
        return CTime(0);
    return GpsEpoch() + static_cast<std::int64_t>(m_sats[0].week) * kSecondsPerWeek +
           static_cast<std::int64_t>(m_sats[0].toa);
}

std::string CAlmanac::ExcludeMaskToText(std::uint32_t mask)
{
    char text[16];
    // The mask is written as a signed number, so one with the top bit set comes out negative: all
    // 32 bits set gives "-1". strtoul accepts the minus and wraps it, so ExcludeMaskFromText
    // restores the same bits.
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(mask));
    return text;
}

std::uint32_t CAlmanac::ExcludeMaskFromText(const std::string& text)
{
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::string GetAlmanacStatusText(std::int32_t status)
{
    // The status is the index into this table, so the order of the texts must follow the status
    // values.
    static const char* const kTexts[18] = {
        "The almanac file was successfully read.",                     // 2200
        "It doesn't exist, or you don't have permission to read it.",  // 2202
        "An operating system read failure occurred.",                  // 2203
        "It contains an invalid Glonass frequency.",                   // 2220
        "It contains an invalid ID entry.",                            // 2204
        "It contains an invalid health entry.",                        // 2205
        "It contains an invalid eccentricity entry.",                  // 2206
        "It contains an invalid time of applicability entry.",         // 2207
        "It contains an invalid orbital inclination entry",            // 2208
        "It contains an invalid rate of right ascen entry",            // 2209
        "It contains an invalid SQRT(A) entry",                        // 2210
        "It contains an invalid right ascen at TOA entry",             // 2211
        "It contains an invalid argument of perigee entry",            // 2212
        "It contains an invalid mean anom entry",                      // 2213
        "It contains an invalid Af0 entry",                            // 2214
        "It contains an invalid Af1 entry",                            // 2215
        "It contains an invalid week entry",                           // 2216
        "It contains an out of range value",                           // 2217
    };
    // A status outside the table is asserted and then shown as "ERROR" instead of being used as an
    // index.
    const bool ok = status >= 0 && status < 18;
    MDN_ASSERT(kSrc, ok);
    if (status == 0)
        return kTexts[0];
    return std::string("The file could not be opened.  ") + (ok ? kTexts[status] : "ERROR");  // 2201
}

std::string GetAlmanacReadFailureText(const CAlmanac& almanac, std::uint32_t result)
{
    // The format flag goes first, since a file without a header carries kNotLoaded, whose text
    // would speak of a missing file or permission.
    if (almanac.FormatFailed())
        return kFormatError;
    const auto status = static_cast<std::int32_t>(result & 0xFFFF);
    // Meant for a caller that found nothing usable although the parsing succeeded, as when each
    // satellite was marked unhealthy.
    if (status == CAlmanac::kRead)
        return "The almanac file holds no healthy satellite.";
    std::string text = GetAlmanacStatusText(status);
    // The satellite is named only when an ID was read before the failure; 0 in the high half means
    // there was none.
    if (result >> 16)
        text += FormatString(" in GPS PRN - %d", static_cast<int>(result >> 16));
    return text;
}
