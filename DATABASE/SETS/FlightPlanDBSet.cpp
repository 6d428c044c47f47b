/*
 * Builds the two files of a flight-plan export in memory, a 64-byte header and a waypoint file
 * holding the text lines, and writes them to a folder. Both writers check the system type and the
 * line list before they call their build method, which fills in the checksums and keeps them in
 * members. The system type picks the framing: type 3 is protected by CRC-32Q, the lower types by
 * negated byte sums. The line list is borrowed, so it must be set before a write and stay alive
 * through it.
 */
#include "DATABASE/SETS/FlightPlanDBSet.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Paths.h"

namespace {
const char* const kSrc = "FplDBSet";

constexpr std::size_t kDataHeaderLength = 16;
constexpr std::uint16_t kCycleType3 = 201;
constexpr std::uint16_t kCycleOther = 1;

// The file layout of a system type: 3 for types 3 and 4, 0 for 0 to 2.
int LayoutOf(int systemType)
{
    return systemType >= 3 ? 3 : 0;
}

// Seconds since local midnight; -1 for each part that cannot be converted.
std::int32_t SecondsOfDay(const CTime& time)
{
    // 01:02:03 gives 3723. When the conversion throws, all three parts stay at -1 and the result
    // is -3661.
    int hour = -1, minute = -1, second = -1;
    try {
        const std::tm tm = time.GetLocalTm();
        hour = tm.tm_hour;
        minute = tm.tm_min;
        second = tm.tm_sec;
    } catch (...) {
    }
    return hour * 3600 + minute * 60 + second;
}
}  // namespace

IMPLEMENT_DYNCREATE(CFlightPlanDBSet, CUserDBSet)

CFlightPlanDBSet::CFlightPlanDBSet()
{
    // Nothing of a navigation set goes into a flight plan.
    m_pJep = nullptr;
    const int appType = GetAppState().GetSystemType();
    // Types 3 and 4 both become 3, which keeps the set within the 0 to 3 that Serialize and the
    // writers accept.
    m_nSystemType = appType <= 1 ? 0 : (appType == 2 ? 2 : 3);
    m_nCycle = 0;
    m_nHeaderLength = kHeaderLength;
    m_nFormatByte = 3;
    m_nContentMask = 0;
}

CFlightPlanDBSet::~CFlightPlanDBSet() = default;

std::string CFlightPlanDBSet::WaypointFilePath(const std::string& folder, int number)
{
    std::string name = kWaypointFileName;
    // Number 1 gives FPLWPTS.001; zero or a negative number gives the bare name.
    if (number > 0) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".%03d", number);
        name += ext;
    }
    return JoinPath(folder, name);
}

// The build methods do not check these limits themselves. The line count is stored in 16 bits, so
// 65,536 lines would be recorded as 0.
bool CFlightPlanDBSet::HasUsableLines() const
{
    if (!m_pLines || m_pLines->empty() || m_pLines->size() > kMaxLines)
        return false;
    for (const std::string& line : *m_pLines)
        if (line.size() > kMaxLineLength)
            return false;
    return true;
}

// Needs room for 64 bytes at b. It writes the members as they stand, so the caller sets them
// first.
void CFlightPlanDBSet::BuildHeaderRecord(unsigned char* b) const
{
    std::memset(b, 0, kHeaderLength);
    PutBE32(LayoutOf(m_nSystemType) == 3 ? m_nCRC : m_nByteSum, b);
    PutBE16(m_nCycle, b + 4);
    PutBE32(m_nHeaderLength, b + 6);
    b[10] = m_nDiskByte;
    b[11] = m_nFormatByte;
    CopyToFixedField(m_strCreator, reinterpret_cast<char*>(b + 12), 14);
    CopyToFixedField(m_strVersion, reinterpret_cast<char*>(b + 26), 14);
    // The route's ends are named by the first five characters of the first and last line; with a
    // single line both are the same.
    const std::string first = m_pLines && !m_pLines->empty() ? m_pLines->front().substr(0, 5) : std::string();
    const std::string last = m_pLines && !m_pLines->empty() ? m_pLines->back().substr(0, 5) : std::string();
    CopyToFixedField(first, reinterpret_cast<char*>(b + 40), 5);
    CopyToFixedField(last, reinterpret_cast<char*>(b + 45), 5);
    CopyToFixedField("", reinterpret_cast<char*>(b + 50), 6);
    std::uint16_t day = 0, year = 0;
    TimeToPackedDate(m_timeExpiration, day, year);
    PutBE16(day, b + 56);
    PutBE16(year, b + 58);
    PutBE32(static_cast<std::uint32_t>(SecondsOfDay(m_timeModified)), b + 60);
}

void CFlightPlanDBSet::Serialize(CArchive& ar)
{
    if (!ar.IsStoring() || m_nSystemType < 0 || m_nSystemType > 3)
        return;
    unsigned char b[kHeaderLength];
    // No checksum is computed here: the one written matches the record only if BuildHeaderFile ran
    // after the last change to a header field.
    BuildHeaderRecord(b);
    ar.Write(b, sizeof b);
}

std::vector<unsigned char> CFlightPlanDBSet::BuildHeaderFile()
{
    m_nHeaderLength = kHeaderLength;
    m_nFormatByte = 3;
    m_nContentMask = 1;
    // These members must be set before BuildHeaderRecord reads them, or the record would carry the
    // old values.
    m_timeExpiration = m_timeSecond = CTime::GetCurrentTime();
    m_strHeaderFile = kHeaderFileName;
    m_nCycle = LayoutOf(m_nSystemType) == 3 ? kCycleType3 : kCycleOther;
    std::vector<unsigned char> file(kHeaderLength);
    // The checksum put in at this point is still the previous one. That does no harm, because the
    // new one is taken from byte 4 on and then replaces bytes 0 to 3.
    BuildHeaderRecord(file.data());
    if (LayoutOf(m_nSystemType) == 3) {
        m_nCRC = Crc32Q(file.data() + 4, file.size() - 4);
        PutBE32(m_nCRC, file.data());
    } else {
        // Negated so that the stored value and the sum of the bytes after it add up to 0 in 32
        // bits: a sum of 1000 is stored as 0xFFFFFC18.
        m_nByteSum = 0u - ByteSum(file.data() + 4, file.size() - 4);
        PutBE32(m_nByteSum, file.data());
    }
    return file;
}

int CFlightPlanDBSet::eSaveHeaderFile(const std::string& folder)
{
    MDN_ASSERT(kSrc, m_nSystemType != 4);
    if (m_nSystemType < 0 || m_nSystemType > 3)
        return 1;
    if (!HasUsableLines()) {
        // The header names the route's first and last point: no lines, no header.
        MDN_ASSERT(kSrc, false);
        return 1;
    }
    return PutHeaderFile(JoinPath(folder, kHeaderFileName), BuildHeaderFile());
}

std::vector<unsigned char> CFlightPlanDBSet::BuildWaypointFile()
{
    const bool type3 = LayoutOf(m_nSystemType) == 3;
    m_nWptFileCrc = m_nDataHeaderCrc = m_nDataChecksum = 0;
    m_nWptHeaderLength = type3 ? 16 : 8;
    const std::size_t h = m_nWptHeaderLength;
    std::size_t textBytes = 0;
    if (m_pLines)
        for (const std::string& line : *m_pLines)
            textBytes += line.size();
    m_nLineCount = static_cast<std::uint16_t>(m_pLines ? m_pLines->size() : 0);
    m_nTypeCode = kTypeCode;

    // The vector starts zeroed, so header bytes that are not set below are 0 in the file and in
    // the checksums.
    std::vector<unsigned char> file(h + kDataHeaderLength);
    file.reserve(h + kDataHeaderLength + textBytes);
    unsigned char* b = file.data();
    if (type3) {
        PutBE16(16, b + 4);
    } else {
        PutBE16(m_nWptHeaderSum, b);
        PutBE16(8, b + 2);
    }
    unsigned char* d = b + h;
    PutBE16(m_nLineCount, d);
    // The length counts the data header and the text but not the file header before them: two
    // lines of 30 bytes give 16 + 60 = 76.
    PutBE32(static_cast<std::uint32_t>(kDataHeaderLength + textBytes), d + 4);
    // Stored low byte first, unlike the other numbers in these headers.
    PutLE16(m_nTypeCode, d + 8);
    if (m_pLines)
        for (const std::string& line : *m_pLines)
            file.insert(file.end(), line.begin(), line.end());

    // Each checksum covers bytes that are final when it is taken: the data
    // checksum lies inside the data header CRC, both inside the file CRC.
    b = file.data();
    d = b + h;
    // Takes the first 12 bytes of the data header and all the text, leaving out the checksum's own
    // four bytes at 12.
    m_nDataChecksum = 0u - (ByteSum(d, 12) + ByteSum(d + kDataHeaderLength, textBytes));
    PutBE32(m_nDataChecksum, d + 12);
    if (type3) {
        m_nDataHeaderCrc = Crc32Q(d, kDataHeaderLength);
        PutBE32(m_nDataHeaderCrc, b + 10);
        // Starts behind its own four bytes and takes in the data header CRC at 10, so it has to be
        // computed last.
        m_nWptFileCrc = Crc32Q(b + 4, file.size() - 4);
        PutBE32(m_nWptFileCrc, b);
    } else {
        // Covers just the rest of the 8-byte file header, as the text is already under the data
        // checksum. The one nonzero byte there is the length 8, so the sum stored is 0xFFF8.
        m_nWptHeaderSum = static_cast<std::uint16_t>(0u - ByteSum(b + 2, h - 2));
        PutBE16(m_nWptHeaderSum, b);
    }
    return file;
}

int CFlightPlanDBSet::WriteWaypointFile(const std::string& folder, int number)
{
    if (m_nSystemType < 0 || m_nSystemType > 3 || !HasUsableLines())
        return 1;
    const std::vector<unsigned char> file = BuildWaypointFile();
    return WriteFileAtomically(WaypointFilePath(folder, number), file.data(), file.size()) ? 0 : 1;
}

// The member range is ignored, since the set has no members and its lines always go into one file.
int CFlightPlanDBSet::eExportDatabaseFiles(const std::string& folder, int, int)
{
    if (WriteWaypointFile(folder, 1) == 0)
        return 0;
    std::error_code ec;
    // The error code overload keeps a header that is absent or cannot be removed from throwing;
    // the export is reported as failed either way.
    std::filesystem::remove(JoinPath(folder, kHeaderFileName), ec);
    return 1;
}
