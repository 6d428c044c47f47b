#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Time.h"

class CArchive;
class CGpsPredictionInput;
class CGpsPredictionResults;

// The report of one finished GPS prediction: the longest outages, the
// worst protection level, the verdict and the facts it was computed from;
// the contents of a prediction report document and of its *.GPS file.
class CGpsRptData {
public:
    // Current time from the clock for departure and created.
    CGpsRptData();

    // Fills the report from a finished prediction; created := now.
    void SetPrediction(CGpsPredictionInput& input, CGpsPredictionResults& results);

    // Writes or reads the *.GPS file body (little-endian). Reading bounds
    // every count and length by what the archive's file holds; a bad file
    // throws CArchiveException, the members then being unspecified.
    void Serialize(CArchive& ar);
    // Whole-file forms: false with a message for the user on failure. The
    // writer goes through a temporary file renamed into place; the reader
    // leaves the report as it was when the file is refused.
    bool ReadFile(const std::string& path, std::string& error);
    // The largest file ReadFile accepts: far above what any route's report
    // takes.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
    bool WriteFile(const std::string& path, std::string& error) const;
    // The file's bytes.
    std::vector<unsigned char> ToBytes() const;

    // Texts.
    std::string GetDetectionOutageText() const { return OutageText(m_nDetectionOutage); }
    std::string GetExclusionOutageText() const { return OutageText(m_nExclusionOutage); }
    std::string GetNavigationOutageText() const { return OutageText(m_nNavigationOutage); }
    std::string GetDepartureText() const;
    std::string GetCreatedText() const;
    std::string GetExcludedText() const;
    std::string GetSpacingText() const;
    // "Yes" when the "Selective Availability Flag" setting is 0 or less.
    static std::string GetSaText(int saOffSetting);
    std::string GetClearedText() const;
    std::string GetReceiverText() const;
    std::string GetHilText() const;
    // m minutes as "%d hours %d minutes", or "1 hour %d minutes" for 60-119.
    static std::string OutageText(std::int32_t minutes);
    // A waypoint line: the ident padded to 15 characters, then the speed
    // and the oceanic flag (blank columns for the last waypoint).
    static std::string WaypointLine(const std::string& ident, int speed, bool oceanic, bool last);

    std::int32_t m_nDetectionOutage = 150;  // minutes
    std::int32_t m_nExclusionOutage = 0;
    std::int32_t m_nNavigationOutage = 0;
    float m_fWorstProtectionLevel = 0.0f;  // nm
    CTime m_timeDeparture;
    CTime m_timeCreated;
    std::string m_strRouteName = "NO ID";
    std::string m_strAlmanacFile = "NO ALM";
    std::string m_strReserved;
    std::int32_t m_nExcludedMask = 0;
    std::int32_t m_nReserved = 0;
    double m_dRouteSpacing = 60.0;
    std::vector<std::uint16_t> m_speeds;
    std::vector<std::uint8_t> m_oceanic;
    // The header line, then one line per waypoint.
    std::vector<std::string> m_lines;
    std::uint8_t m_bCleared = 0;
    std::int32_t m_nReceiverType = 5;
};

// The report's header line (not stored in the file).
std::string GpsReportHeaderLine();
