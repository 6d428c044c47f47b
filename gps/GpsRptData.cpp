/*
 * Collects a finished prediction into a report, stores and reloads it as a binary file, and words
 * its values for display. SetPrediction and the loading half of Serialize both fill the same
 * members, and the text methods only read them. Speeds, oceanic flags and lines run in parallel,
 * with the lines shifted by one for the header. ToBytes and WriteFile use the storing half of
 * Serialize; ReadFile uses the loading half on a temporary report.
 */
#include "gps/GpsRptData.h"

#include <cstdio>

#include "foundation/GenStr.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRouteWpt.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveString.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Clock.h"
#include "platform/core/MemFile.h"
#include "platform/core/StringTable.h"

namespace {

// Entries 8 and 9 are format strings: OutageText passes two numbers to 8 and one to 9, so a
// changed text must keep the same conversions.
const CStringTableBlock kStrings{
    {8, "%d hours %d minutes"},
    {9, "1 hour %d minutes"},
    {32788, "Waypoint\tSpeed\tOceanic/Remote"},
    {2229, "Yes"},
    {2230, "No"},
    {2232, "Yes"},
    {2233, "No"},
};

// Every entry of the waypoint table takes at least this many bytes: speed,
// flag and an empty text's length byte.
constexpr std::uint64_t kMinEntryBytes = 4;

// Appends what an archive writes to a byte vector.
class CByteSink : public CFile {
public:
    // Only a reference is kept, so the vector must outlive the sink and the archive that writes to
    // it.
    explicit CByteSink(std::vector<unsigned char>& out) : m_out(out) {}
    bool IsOpen() const override { return true; }
    void Write(const void* buffer, std::size_t count) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        m_out.insert(m_out.end(), p, p + count);
    }
    void Flush() override {}
    void Close() override {}
    std::uint64_t GetLength() const override { return m_out.size(); }

private:
    std::vector<unsigned char>& m_out;
};

std::string ReasonText(const CArchiveException& e)
{
    switch (e.m_cause) {
        case CArchiveException::endOfFile:
            return "it ends before its last field";
        case CArchiveException::badIndex:
            return "a count or a text length is out of range";
        default:
            return "its contents cannot be read";
    }
}

}  // namespace

std::string GpsReportHeaderLine()
{
    return LoadString(32788);
}

// The line list stays empty here, even without the header, until SetPrediction or a load fills it.
CGpsRptData::CGpsRptData() : m_timeDeparture(GetClock().Now()), m_timeCreated(GetClock().Now()) {}

void CGpsRptData::SetPrediction(CGpsPredictionInput& input, CGpsPredictionResults& results)
{
    // The results hold seconds and the report whole minutes, so 180 becomes 3.
    m_nDetectionOutage = static_cast<std::int32_t>(results.m_nDetectionOutage / 60);
    m_nExclusionOutage = static_cast<std::int32_t>(results.m_nExclusionOutage / 60);
    m_nNavigationOutage = static_cast<std::int32_t>(results.m_nNavigationOutage / 60);
    m_timeDeparture = input.GetStartTime();
    m_timeCreated = CTime(GetClock().Now());
    m_strRouteName = input.GetRouteName();
    m_nExcludedMask = static_cast<std::int32_t>(input.GetExcludedMask());
    m_dRouteSpacing = input.GetRouteSpacing();
    m_nReceiverType = input.GetReceiverType();
    m_fWorstProtectionLevel = results.m_fWorstProtectionLevel;
    const std::string almanac = input.GetAlmanacFileName();
    // The file name without its folder (either separator).
    const std::size_t slash = almanac.find_last_of("\\/");
    // The last separator of either kind counts: "data\old/week.alm" becomes "week.alm".
    m_strAlmanacFile = slash == std::string::npos ? almanac : almanac.substr(slash + 1);
    m_strReserved.clear();

    m_speeds.clear();
    m_oceanic.clear();
    // Restarting with just the header keeps waypoint i at m_lines[i + 1], also when a report is
    // filled a second time.
    m_lines.assign(1, GpsReportHeaderLine());
    const int n = input.GetWaypointCount();
    for (int i = 0; i < n; ++i) {
        const CGpsRouteWpt& w = input.GetWaypoint(i);
        m_oceanic.push_back(static_cast<std::uint8_t>(w.m_bOceanic));
        m_speeds.push_back(static_cast<std::uint16_t>(w.m_nGroundSpeed));
        // The untrimmed ident is used, so a leading blank stays in the column. The last waypoint
        // starts no leg and therefore shows neither speed nor flag.
        m_lines.push_back(WaypointLine(w.m_strIdent, w.m_nGroundSpeed, w.m_bOceanic != 0, i == n - 1));
    }
    // Evaluate writes the verdict into results, so it must run before m_bCleared is copied; this
    // is also why results is not const.
    results.Evaluate(m_dRouteSpacing);
    m_bCleared = static_cast<std::uint8_t>(results.m_bCleared);
}

// A longer ident is not cut: "KSFO" gains 11 blanks, while one of 17 characters stays whole and
// pushes its columns along.
std::string CGpsRptData::WaypointLine(const std::string& ident, int speed, bool oceanic, bool last)
{
    std::string line = ident;
    if (line.size() < 15)
        line.append(15 - line.size(), ' ');
    if (last)
        return line + "\t                    \t   ";
    return line +
           FormatString(oceanic ? "\t%3d knots           \tyes" : "\t%3d knots           \t no", speed);
}

// The order and width of the fields are the file format. The storing and loading halves must
// change together, or existing files become unreadable.
void CGpsRptData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nDetectionOutage << m_nExclusionOutage << m_nNavigationOutage;
        ar << static_cast<std::int64_t>(m_timeDeparture.GetTime())
           << static_cast<std::int64_t>(m_timeCreated.GetTime());
        WriteArchiveString(ar, m_strRouteName);
        WriteArchiveString(ar, m_strAlmanacFile);
        WriteArchiveString(ar, m_strReserved);
        ar << m_nExcludedMask << m_nReserved << m_dRouteSpacing << m_bCleared
           << static_cast<std::uint16_t>(m_nReceiverType) << m_fWorstProtectionLevel;
        // The lines hold the header first; the file one line per waypoint.
        const std::size_t n = m_speeds.size();
        // The speeds decide the number of entries; the other two lists follow it.
        ar << static_cast<std::int32_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The vectors are public and may differ in length, so a missing flag is written as 0
            // and a missing line as an empty text instead of reading past the end.
            ar << m_speeds[i] << (i < m_oceanic.size() ? m_oceanic[i] : std::uint8_t{0});
            WriteArchiveString(ar, i + 1 < m_lines.size() ? m_lines[i + 1] : std::string());
        }
        return;
    }

    // Without a file the bound is 0, and any waypoint count above zero is refused below.
    const std::uint64_t fileBytes = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    std::int64_t departure = 0, created = 0;
    std::uint16_t receiver = 0;
    ar >> m_nDetectionOutage >> m_nExclusionOutage >> m_nNavigationOutage >> departure >> created;
    m_timeDeparture = CTime(departure);
    m_timeCreated = CTime(created);
    m_strRouteName = ReadArchiveString(ar, fileBytes);
    m_strAlmanacFile = ReadArchiveString(ar, fileBytes);
    m_strReserved = ReadArchiveString(ar, fileBytes);
    // The receiver type takes 16 bits in the file, so it is read into a 16-bit local and widened
    // afterwards.
    ar >> m_nExcludedMask >> m_nReserved >> m_dRouteSpacing >> m_bCleared >> receiver >>
        m_fWorstProtectionLevel;
    m_nReceiverType = receiver;
    std::int32_t n = 0;
    ar >> n;
    // Checked before the reserve calls, so that a damaged count cannot ask for huge amounts of
    // memory. A file of 100 bytes allows at most 25 entries.
    if (n < 0 || static_cast<std::uint64_t>(n) > fileBytes / kMinEntryBytes)
        throw CArchiveException(CArchiveException::badIndex);
    m_speeds.clear();
    m_oceanic.clear();
    m_lines.assign(1, GpsReportHeaderLine());
    m_speeds.reserve(static_cast<std::size_t>(n));
    m_oceanic.reserve(static_cast<std::size_t>(n));
    m_lines.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint16_t speed = 0;
        std::uint8_t oceanic = 0;
        ar >> speed >> oceanic;
        m_speeds.push_back(speed);
        m_oceanic.push_back(oceanic);
        m_lines.push_back(ReadArchiveString(ar, fileBytes));
    }
}

std::vector<unsigned char> CGpsRptData::ToBytes() const
{
    std::vector<unsigned char> bytes;
    CByteSink sink(bytes);
    CArchive ar(&sink, CArchive::store);
    // Casting const away is permissible because the storing half of Serialize only reads the
    // members.
    const_cast<CGpsRptData*>(this)->Serialize(ar);
    // The archive is closed before the bytes are returned, so nothing it still holds can reach the
    // sink too late.
    ar.Close();
    return bytes;
}

bool CGpsRptData::WriteFile(const std::string& path, std::string& error) const
{
    const std::vector<unsigned char> bytes = ToBytes();
    if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
        error = "Unable to save the GPS prediction file " + path + ".";
        return false;
    }
    return true;
}

bool CGpsRptData::ReadFile(const std::string& path, std::string& error)
{
    CMemFile file;
    // Set before Open so that the limit of 16 MiB is already in force when the file is brought in.
    file.SetSizeLimit(kMaxFileBytes);
    if (!file.Open(path)) {
        error = "Unable to open the GPS prediction file " + path + ".";
        return false;
    }
    // Loading goes into a separate report that is moved over this one only after success, because
    // a load that throws leaves its target half filled.
    CGpsRptData read;
    try {
        CArchive ar(&file, CArchive::load);
        read.Serialize(ar);
    } catch (const CArchiveException& e) {
        error = "The file " + path + " is not a valid GPS prediction file: " + ReasonText(e) + ".";
        return false;
    } catch (const CFileException&) {
        error = "Unable to read the GPS prediction file " + path + ".";
        return false;
    }
    *this = std::move(read);
    return true;
}

// 59 gives "0 hours 59 minutes", 75 gives "1 hour 15 minutes" and 150 gives "2 hours 30 minutes".
std::string CGpsRptData::OutageText(std::int32_t minutes)
{
    if (minutes < 60 || minutes >= 120)
        return FormatString(LoadString(8).c_str(), minutes / 60, minutes % 60);
    return FormatString(LoadString(9).c_str(), minutes % 60);
}

std::string CGpsRptData::GetDepartureText() const
{
    return m_timeDeparture.Format("%x %X  UTC");
}

std::string CGpsRptData::GetCreatedText() const
{
    return m_timeCreated.FormatGmt("%x %X") + " GMT";
}

// The mask is tested as unsigned because satellite 32 occupies the sign bit. Mask 5 gives " 1, 3":
// every entry brings its own leading blank and trailing comma.
std::string CGpsRptData::GetExcludedText() const
{
    if (m_nExcludedMask == 0)
        return "None";
    std::string text;
    for (int p = 1; p <= 32; ++p)
        if (static_cast<std::uint32_t>(m_nExcludedMask) & (1u << (p - 1)))
            text += FormatString(" %d,", p);
    // Drops the final comma. The text cannot be empty here, since the loop covers all 32 bits and
    // the mask is not zero.
    text.pop_back();
    return text;
}

std::string CGpsRptData::GetSpacingText() const
{
    return FormatString("%.2f nm", m_dRouteSpacing);
}

std::string CGpsRptData::GetSaText(int saOffSetting)
{
    return LoadString(saOffSetting <= 0 ? 2232 : 2233);
}

std::string CGpsRptData::GetClearedText() const
{
    return LoadString(m_bCleared ? 2229 : 2230);
}

std::string CGpsRptData::GetReceiverText() const
{
    return GetReceiverTypeName(m_nReceiverType);
}

std::string CGpsRptData::GetHilText() const
{
    return FormatString("%.2f nm", static_cast<double>(m_fWorstProtectionLevel));
}
