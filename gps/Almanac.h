#pragma once

#include <cstdint>
#include <string>

#include "navorix/Navorix.h"
#include "platform/core/Time.h"

// The satellite almanac every GPS prediction uses: up to 32 healthy
// satellites read from a YUMA text file (GPS, or GLONASS in the same form),
// the file's name, the status of the last read and the GPS week rollovers
// that precede the records' 10-bit week numbers.
class CAlmanac {
public:
    static constexpr int kMaxSatellites = 32;

    // Status codes of a read.
    enum Status : std::int32_t {
        kRead = 0,
        kNotLoaded = 1,
        kReadFailure = 2,
        kBadFrequency = 3,
        kBadId = 4,
        kBadHealth = 5,
        kBadEccentricity = 6,
        kBadToa = 7,
        kBadInclination = 8,
        kBadRateOfRightAscension = 9,
        kBadSqrtA = 10,
        kBadRightAscension = 11,
        kBadArgumentOfPerigee = 12,
        kBadMeanAnomaly = 13,
        kBadAf0 = 14,
        kBadAf1 = 15,
        kBadWeek = 16,
        kOutOfRange = 17,  // also: more healthy satellites than the store holds
    };

    CAlmanac();

    // Reads a YUMA file, replacing the contents. Low 16 bits: the status
    // (also kept); high 16 bits: the id of the last "ID:" line that passed.
    std::uint32_t ReadFile(const std::string& path);

    bool IsLoaded() const { return m_nStatus == kRead && m_nCount > 0; }
    // The last read opened its file and found it in no almanac's format:
    // nothing at all, no line with "almanac", such a line that is no header
    // (a 'Q' without a frequency after it, starred or not, or neither a 'Q'
    // nor a '*'), or headers without any "ID:" line (a web page saved as the
    // almanac, say).
    bool FormatFailed() const { return m_bFormatFailed; }
    std::int32_t GetStatus() const { return m_nStatus; }
    // Week of record 0 when loaded, else -1.
    std::int32_t GetWeek() const;
    std::int32_t GetSatelliteCount() const { return m_nCount; }
    // Copies record index (0-31) into out and returns it; a bad index is
    // logged and gives an empty record.
    const AlmanacRecord& GetSatelliteRecord(int index, AlmanacRecord& out) const;
    // The valid records, in file order (GetSatelliteCount of them).
    const AlmanacRecord* GetRecords() const { return m_sats; }
    int HasPrn(std::int32_t id) const;
    std::string GetFileName() const { return m_strFileName; }
    std::int32_t GetRolloverWeeks() const { return m_nRolloverWeeks; }

    // Sets the rollover weeks for the time; false when its year is after 2090.
    bool SetRolloverWeeks(const CTime& time);
    // The rollover weeks for the time by the same rule, the almanac left
    // alone; yearOk := false when the year is after 2090.
    std::int32_t ComputeRolloverWeeks(const CTime& time, bool& yearOk) const;
    // Sets the rollover weeks for the time, then gives the time of
    // applicability of record 0 (the GPS epoch when not loaded).
    CTime GetReferenceTime(const CTime& time);
    // The time of applicability without the rollover weeks; 0 when not loaded.
    CTime GetRawReferenceTime() const;

    // 1980-01-06 00:00:00 through the local-time conversion.
    static CTime GpsEpoch();

    // The "GPS Exclude" setting text of an excluded-satellite mask (bit p-1 =
    // satellite p), written as a signed number, and the mask read back.
    static std::string ExcludeMaskToText(std::uint32_t mask);
    static std::uint32_t ExcludeMaskFromText(const std::string& text);

private:
    std::int32_t m_nStatus;
    bool m_bFormatFailed = false;
    std::string m_strFileName;
    std::int32_t m_nCount;
    std::int32_t m_nRolloverWeeks;
    AlmanacRecord m_sats[kMaxSatellites];
};

// The text of a read status (below 18).
std::string GetAlmanacStatusText(std::int32_t status);

// What to tell the user of a read (its ReadFile result) that loaded
// nothing: the status text, followed by " in GPS PRN - %d" when the
// result names a satellite; for a file in no almanac's format
// (FormatFailed) "Error in format of Gps or Glonass Almanac" (the status
// text would say it could not be opened, or name a Glonass frequency), for
// one without a healthy satellite "The almanac file holds no healthy
// satellite.". The reader itself shows nothing.
std::string GetAlmanacReadFailureText(const CAlmanac& almanac, std::uint32_t result);
