#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/SETS/UserDBSet.h"
#include "platform/core/StringArray.h"

// The flight-plan set: one route carried to the FMS on a removable disk as
// the 64-byte header file HDRFPLAN.000 and the waypoint file FPLWPTS.001,
// one text line per waypoint, framed by the FMS file and data headers. The
// set is write-only: it is made for one export, given its lines and written
// through eExportToDisk; it has no members and is never loaded.
class CFlightPlanDBSet : public CUserDBSet {
    DECLARE_DYNCREATE(CFlightPlanDBSet)
public:
    static constexpr const char* kHeaderFileName = "HDRFPLAN.000";
    static constexpr const char* kWaypointFileName = "FPLWPTS";
    static constexpr int kHeaderLength = 64;
    static constexpr std::uint8_t kTypeCode = 250;
    // The longest waypoint line (line end included).
    static constexpr std::size_t kMaxLineLength = 256;
    // Waypoint lines the data header's count holds.
    static constexpr std::size_t kMaxLines = 0xFFFF;

    // System type from the application's (0 or 1 -> 0, 2 -> 2, 3 or 4 -> 3);
    // no navigation set; the time of day of the header is now.
    CFlightPlanDBSet();
    ~CFlightPlanDBSet() override;

    // Storing writes the 64-byte header with the current checksum member
    // (system types 0 to 3; nothing otherwise); loading reads nothing.
    void Serialize(CArchive& ar) override;
    ESetFiles GetSetFiles() const override { return ESetFiles::flightPlan; }

    // Writes HDRFPLAN.000 into the folder: 0 written, 1 failed (also when
    // there is no waypoint line to name the route's ends).
    int eSaveHeaderFile(const std::string& folder) override;
    // Writes FPLWPTS.001 into the folder: 0 written, 1 failed. A failure
    // removes the header file of the same export, so that no header claims
    // a waypoint file that is not there.
    int eExportDatabaseFiles(const std::string& folder, int first, int last) override;

    // The waypoint lines, each with its "\r\n" (not owned; set before writing).
    void SetLineList(const CStringArray* lines) { m_pLines = lines; }
    const CStringArray* GetLineList() const { return m_pLines; }

    // The file images as they are written (checksums included).
    std::vector<unsigned char> BuildHeaderFile();
    std::vector<unsigned char> BuildWaypointFile();

    std::uint32_t GetWaypointFileCrc() const { return m_nWptFileCrc; }
    std::uint16_t GetWaypointHeaderSum() const { return m_nWptHeaderSum; }
    std::uint32_t GetDataHeaderCrc() const { return m_nDataHeaderCrc; }
    std::uint32_t GetDataChecksum() const { return m_nDataChecksum; }

    // The path of the waypoint file with that extension number in a folder.
    static std::string WaypointFilePath(const std::string& folder, int number);

private:
    // The 64 header bytes with the checksum member in bytes 0 to 3.
    void BuildHeaderRecord(unsigned char* b) const;
    // Whether there is a line list that the files can hold.
    bool HasUsableLines() const;
    int WriteWaypointFile(const std::string& folder, int number);

    std::uint32_t m_nWptFileCrc = 0;
    std::uint16_t m_nWptHeaderSum = 0;
    std::uint16_t m_nWptHeaderLength = 0;
    std::uint32_t m_nDataHeaderCrc = 0;
    std::uint16_t m_nLineCount = 0;
    std::uint8_t m_nTypeCode = 0;
    std::uint32_t m_nDataChecksum = 0;
    const CStringArray* m_pLines = nullptr;
};
