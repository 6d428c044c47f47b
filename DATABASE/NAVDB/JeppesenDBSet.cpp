/*
 * Loads, checks, queries and rewrites a folder of navigation files as one database set. OpenFolder
 * lists the folder and reads the header, whose group decides the header layout and the kind of
 * checksum. CheckAllFiles then goes over all listed files before the first member is decoded, and
 * approaches, SIDs and STARs are loaded ahead of the other members. Queries address a record by a
 * key whose part 0 is the member's index in m_members, so the order of the members must not change
 * while keys are in use.
 */
#include "DATABASE/NAVDB/JeppesenDBSet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/COMMON/RouteElementBody.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "DATABASE/NAVDB/JeppApproachDB.h"
#include "DATABASE/NAVDB/JeppPlainNameDB.h"
#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/JeppSidDB.h"
#include "DATABASE/NAVDB/JeppStarDB.h"
#include "DATABASE/NAVDB/NavLoadCount.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/BulkScope.h"
#include "platform/core/File.h"
#include "platform/core/MemFile.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JEPDBSET";
constexpr std::size_t kHeaderBuffer = 4096;
constexpr std::size_t kShortHeader = 48;
constexpr std::size_t kLongHeader = 60;
constexpr int kMinimumFiles = 5;

// Accepts both kinds of slash; a name without one comes back whole.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Byte sum or CRC-32Q of a file from its current position to the end, in blocks.
std::uint32_t RestOfFileChecksum(CFile& file, bool crc)
{
    // Room for the rest as the length gives it, up to a block; not zeroed.
    const std::uint64_t position = file.GetPosition(), length = file.GetLength();
    // The extra byte lets the first read come back short when the file fits, so no second read is
    // needed: 56 bytes left give a buffer of 57. The clamp keeps the size between 1 byte and 64
    // KiB, and longer files go round the loop several times.
    const std::size_t size = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(length > position ? length - position + 1 : 1, 1, 64 * 1024));
    const auto buf = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::uint32_t value = 0;
    for (;;) {
        // A read shorter than the buffer marks the end. When the rest is an exact multiple of the
        // buffer size, one more read returns 0 bytes, which leaves the sum as it is.
        const std::size_t n = file.Read(buf.get(), size);
        value = crc ? Crc32QUpdate(value, buf.get(), n) : value + ByteSum(buf.get(), n);
        if (n < size)
            return value;
    }
}

void Report(TotalProgressFn totalProgress, int counter, std::size_t total)
{
    // A total of 0 would divide by zero, so nothing is reported then. The percentage is cut, not
    // rounded: 3 of 8 gives 37.
    if (totalProgress && total > 0)
        totalProgress(static_cast<int>(counter * 100 / static_cast<long long>(total)));
}

void Report(StatusStrFn status, const char* prefix, const std::string& name)
{
    if (status)
        status((prefix + name).c_str(), 0);
}

// A null pointer means that the caller offers no way to cancel.
bool Cancelled(const int* cancel)
{
    return cancel && *cancel != 0;
}

// Indexed by the region number in bits 4 to 7 of a type code, so the order of the entries is
// fixed.
constexpr const char* kRegionNames[] = {
    "None",        "Africa",  "Canada",        "Eastern Europe", "Europe",        "Latin America",
    "Middle East", "Pacific", "South America", "South Pacific",  "United States",
};
constexpr const char* kAreaNames[] = {"XXX", "AFR", "CAN", "EEU", "EUR", "LAM",
                                      "MES", "PAC", "SAM", "SPA", "USA"};
}  // namespace

IMPLEMENT_DYNCREATE(CJeppesenDBSet, CDatabaseSet)

CJeppesenDBSet::CJeppesenDBSet()
{
    ResetHeaderFields();
}

// Sets the values of a set without a header. The cycle 0xFFFF is what GetNavExpirationDate takes
// as "no header read". The group in m_nSystemType is not among the fields reset here.
void CJeppesenDBSet::ResetHeaderFields()
{
    m_nHeaderByteSum = 0;
    m_nHeaderCRC = 0;
    m_nCycle = 0xFFFF;
    m_nReserved = 0;
    m_nDiskFormat = 0xFFFF;
    m_strRegion1.assign(12, ' ');
    m_strRegion2.assign(12, ' ');
    m_nAreasCovered = 0;
    m_nFileKinds = 0;
    m_timeExpiration = CTime();
    m_timeSecond = CTime();
    m_strRevision = " ";
    m_strSpecial.assign(11, ' ');
    m_group2Tail.fill(' ');
}

// Header file.

void CJeppesenDBSet::Serialize(CArchive& ar)
{
    // The group must be known before this is called, since the layout follows from it. With a
    // group outside 0 to 3 neither direction touches the archive.
    const int group = m_nSystemType;
    if (group < 0 || group > 3)
        return;
    // Group 3 has a CRC in front and a full 60-byte record; the lower groups have a byte sum in
    // front and share the first 48 bytes.
    const bool longLayout = group == 3;
    unsigned char b[kLongHeader] = {};
    if (ar.IsStoring()) {
        // Bytes 0 to 3 hold the checksum of all that follows. The value put here is provisional:
        // WriteHeaderFile computes the real one from the written file and overwrites these bytes.
        PutBE32(longLayout ? m_nHeaderCRC : m_nHeaderByteSum, b);
        PutBE16(m_nCycle, b + 4);
        PutBE32(m_nReserved, b + 6);
        PutBE16(m_nDiskFormat, b + 10);
        CopyToFixedField(m_strRegion1, reinterpret_cast<char*>(b + 12), 12);
        CopyToFixedField(m_strRegion2, reinterpret_cast<char*>(b + 24), 12);
        PutBE32(m_nAreasCovered, b + 36);
        PutBE32(m_nFileKinds, b + 40);
        std::uint16_t day = 0, year = 0;
        TimeToPackedDate(m_timeExpiration, day, year);
        PutBE16(day, b + 44);
        PutBE16(year, b + 46);
        // One character is all the file holds of the revision; an empty text is stored as a space.
        b[48] = static_cast<unsigned char>(m_strRevision.empty() ? ' ' : m_strRevision[0]);
        if (longLayout)
            CopyToFixedField(m_strSpecial, reinterpret_cast<char*>(b + 49), 11);
        else
            std::memcpy(b + 49, m_group2Tail.data(), m_group2Tail.size());
        // Written at the length identification expects of the group: a group-0
        // file has no revision byte, a group-2 file carries the 11 bytes too.
        ar.Write(b, group <= 1 ? kShortHeader : kLongHeader);
        return;
    }
    // For groups 0 to 2 only the 48 bytes common to them are asked for here. The revision and the
    // tail are tried for separately below, because a group-0 file ends before them.
    ar.ReadExact(b, longLayout ? kLongHeader : kShortHeader);
    (longLayout ? m_nHeaderCRC : m_nHeaderByteSum) = GetBE32(b);
    m_nCycle = GetBE16(b + 4);
    m_nReserved = GetBE32(b + 6);
    m_nDiskFormat = GetBE16(b + 10);
    BytesToString(b + 12, 12, m_strRegion1);
    BytesToString(b + 24, 12, m_strRegion2);
    m_nAreasCovered = GetBE32(b + 36);
    m_nFileKinds = GetBE32(b + 40);
    // The day of the year comes from bytes 44 and 45, the year from 46 and 47. A day that the year
    // does not have raises an exception, which ReadHeaderFile catches.
    m_timeExpiration = PackedDateToTime(GetBE16(b + 44), GetBE16(b + 46));
    if (longLayout) {
        m_strRevision.assign(1, static_cast<char>(b[48]));
        BytesToString(b + 49, 11, m_strSpecial);
    } else if (ar.Read(b + 48, 1) == 1) {
        // Absent from a 48-byte file: the revision keeps its default.
        m_strRevision.assign(1, static_cast<char>(b[48]));
        // A 60-byte group-2 file: the rest is kept as it is, not read as text.
        if (group == 2 && ar.Read(b + 49, 11) == 11)
            std::memcpy(m_group2Tail.data(), b + 49, m_group2Tail.size());
    }
}

// Tells the group from the file length, the cycle number and the format byte. A 48-byte file of
// format 8 and cycle 305 is group 0; a 60-byte file of format 8 is group 2 at cycle 905 and group
// 3 at cycle 1105. Group 1 is not returned from here, although the header methods accept it.
int CJeppesenDBSet::IdentifyNavDbGroup(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return kNoGroup;
    try {
        const std::uint32_t length = static_cast<std::uint32_t>(file.GetLength());
        // Zeroed first, so that a file of fewer than 12 bytes leaves defined values; its length
        // then matches neither rule.
        unsigned char b[12] = {};
        file.Read(b, sizeof b);
        const std::uint16_t cycle = GetBE16(b + 4);
        // The low byte of the big-endian disk format that Serialize keeps at bytes 10 and 11.
        const unsigned char format = b[11];
        if (length == kShortHeader && (format == 0 || format == 1 || format == 8))
            return cycle >= 101 && cycle <= 500 ? 0 : kNoGroup;
        if (length == kLongHeader && format == 8) {
            if (cycle >= 501 && cycle <= 1000)
                return 2;
            if (cycle >= 1001 && cycle <= 2000)
                return 3;
        }
        MDN_ASSERT(kSrc, false);
        return kNoGroup;
    } catch (const CFileException&) {
        return kNoGroup;
    }
}

// FindSetHeader answers with a position outside the list when there is no header; callers here get
// -1 instead.
int CJeppesenDBSet::FindHeaderFile(const CStringArray& names)
{
    const std::size_t at = FindSetHeader(ESetFiles::navigation, names);
    return at < names.size() ? static_cast<int>(at) : -1;
}

// Works on a set of its own, so nothing loaded elsewhere is disturbed and the upper-cased names
// can still be turned into real paths. The header path is handed out as soon as a header is found,
// even when its group then proves to be unknown.
int CJeppesenDBSet::IdentifyNavDbFolder(const std::string& folder, std::string* headerPath)
{
    CStringArray names;
    CJeppesenDBSet set;
    if (set.ListFolder(folder, names) != statusOK)
        return kNoGroup;
    const int index = FindHeaderFile(names);
    if (index < 0)
        return kNoGroup;
    const std::string path = set.PathOf(names[static_cast<std::size_t>(index)]);
    if (headerPath)
        *headerPath = path;
    return IdentifyNavDbGroup(path);
}

int CJeppesenDBSet::ReadHeaderFile(const CStringArray& names)
{
    const int index = FindHeaderFile(names);
    if (index < 0)
        return statusNoHeader;
    // Kept so that GetFileKind can tell the header from the members by its name.
    m_strHeaderName = names[static_cast<std::size_t>(index)];
    m_strHeaderFile = PathOf(m_strHeaderName);
    CFile file;
    if (!file.Open(m_strHeaderFile, CFile::modeRead))
        return statusCannotRead;
    try {
        // A group that is already valid is taken as it stands; only a value outside 0 to 3 is
        // replaced by what the file itself shows.
        if (m_nSystemType < 0 || m_nSystemType > 3) {
            m_nSystemType = IdentifyNavDbGroup(m_strHeaderFile);
            if (m_nSystemType == kNoGroup) {
                file.Abort();
                return statusInvalidHeader;
            }
        }
        {
            // The archive buffers its reads, so its scope ends before the file is positioned again
            // for the checksum.
            CArchive ar(&file, CArchive::load, kHeaderBuffer);
            Serialize(ar);
        }
        // The checksum does not cover its own four bytes.
        file.Seek(4, CFile::begin);
        bool good;
        // Group 3 compares the CRC directly. The other groups store the negated byte sum, so that
        // the stored value and the sum of the rest add up to 0 in 32 bits: a sum of 0x1000 is
        // stored as 0xFFFFF000.
        if (m_nSystemType == 3)
            good = RestOfFileChecksum(file, true) == m_nHeaderCRC;
        else
            good = 0u - RestOfFileChecksum(file, false) == m_nHeaderByteSum;
        file.Close();
        return good ? statusOK : statusChecksum;
    } catch (const CFileException&) {
        MDN_LOG(kSrc, "file exception happens ", 1);
    } catch (const CArchiveException&) {
        MDN_LOG(kSrc, " archive exception happened...", 1);
    } catch (const CNotSupportedException&) {
        // An expiration day the year does not have.
        MDN_LOG(kSrc, " archive exception happened...", 1);
    }
    // Only the catch blocks lead here; a checksum that does not match is reported as
    // statusChecksum above.
    file.Abort();
    return statusInvalidHeaderFile;
}

// Returns 0 when the new header is in place, 4 when the writing could not start (unknown group, no
// path, temporary not opened) and 5 when writing or renaming failed. The target is not written to
// directly, so a failure before the rename leaves the old header as it was.
int CJeppesenDBSet::WriteHeaderFile()
{
    if (m_nSystemType < 0 || m_nSystemType > 3 || m_strHeaderFile.empty())
        return 4;
    // Written beside the target and renamed over it.
    RemoveStaleTemporaries(m_strHeaderFile);
    const std::string temp = TemporaryPathFor(m_strHeaderFile);
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeReadWrite))
        return 4;
    try {
        {
            // The first pass writes the whole header with whatever checksum the fields hold. It is
            // closed explicitly, so that a failure to write out its buffer shows inside this try
            // block.
            CArchive ar(&file, CArchive::store, kHeaderBuffer);
            Serialize(ar);
            ar.Close();
        }
        file.Flush();
        file.Seek(4, CFile::begin);
        std::uint32_t value;
        // Taken from the bytes read back from the file, starting at byte 4 as ReadHeaderFile does.
        // The field is updated along with the file, so that the set in memory agrees with what is
        // on disk.
        if (m_nSystemType == 3)
            value = m_nHeaderCRC = RestOfFileChecksum(file, true);
        else
            value = m_nHeaderByteSum = 0u - RestOfFileChecksum(file, false);
        unsigned char b[4];
        PutBE32(value, b);
        // Only the four checksum bytes are overwritten; the rest of the header stays as the
        // archive wrote it.
        file.Seek(0, CFile::begin);
        file.Write(b, 4);
        file.Flush();
        file.Close();
    } catch (const CFileException&) {
        MDN_LOG(kSrc, "CFileException ", 1);
        file.Abort();
        std::remove(temp.c_str());
        return 5;
    } catch (const CArchiveException&) {
        MDN_LOG(kSrc, "CArchiveException ", 1);
        file.Abort();
        std::remove(temp.c_str());
        return 5;
    }
    return CommitTemporary(temp, m_strHeaderFile) ? 0 : 5;
}

// Fits any text into the fixed tail: longer input is cut, and shorter input is filled up with
// spaces so that nothing of an earlier tail remains.
void CJeppesenDBSet::SetGroup2Tail(const std::string& bytes)
{
    const std::size_t n = std::min(bytes.size(), m_group2Tail.size());
    std::memcpy(m_group2Tail.data(), bytes.data(), n);
    std::fill(m_group2Tail.begin() + static_cast<std::ptrdiff_t>(n), m_group2Tail.end(), ' ');
}

// Header facts.

bool CJeppesenDBSet::GetNavExpirationDate(CTime& date) const
{
    // On false the caller's date is left untouched.
    if (m_nSystemType < 0 || m_nSystemType > 3 || m_nCycle == 0xFFFF)
        return false;
    date = m_timeExpiration;
    return true;
}

bool CJeppesenDBSet::IsExpired() const
{
    // The stored moment is compared with the clock, so the set counts as expired as soon as that
    // moment has passed.
    return m_timeExpiration < CTime::GetCurrentTime();
}

// Gives the four characters in front of the extension, in capitals: navdata1.dat gives ATA1. A
// name without a dot gives its first four characters.
std::string CJeppesenDBSet::GetHeaderFileTitle() const
{
    const std::string name = UpperText(BaseName(m_strHeaderFile));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name.substr(0, 4);
    return name.substr(dot >= 4 ? dot - 4 : 0, 4);
}

// Takes the number of a bit, 0 to 10, not a mask; any other number gives an empty string.
std::string CJeppesenDBSet::GetAreaName(int bit)
{
    const bool inside = bit >= 0 && bit <= 10;
    MDN_ASSERT(kSrc, inside);
    return inside ? kAreaNames[bit] : std::string();
}

std::string CJeppesenDBSet::GetRegionString(std::uint16_t type) const
{
    // The region is bits 4 to 7 of the type code, so 0x51 gives entry 5, Latin America. The low
    // bits, which give the kind of file, play no part.
    return IsRegionNone(type) ? "None" : kRegionNames[(type & 0xF0) >> 4];
}

// Expects one category bit as the search masks use it, such as 512 for SIDs, and not a member's
// type code. Several bits together match no case and give an empty string.
std::string CJeppesenDBSet::GetDBTypeString(std::uint16_t type) const
{
    switch (type) {
        case 1:
            return "VOR Navaids";
        case 2:
            return "Airports";
        case 4:
            return "NDBs";
        case 8:
            return "Enroute Wpts";
        case 16:
            return "Terminal Wpts";
        case 256:
            return "Airways";
        case 512:
            return "SIDs";
        case 1024:
            return "STARs";
        case 2048:
            return "ILSs";
        case 4096:
            return "Approaches";
        case 16384:
            return "Runways";
        default:
            return {};
    }
}

// Kinds 0 to 15 index the table, so a label's place is its kind number. SBAS lies outside the
// table and is answered on its own; unknown kinds give an empty text, not null.
const char* CJeppesenDBSet::GetKindLabel(int kind)
{
    static const char* const kLabels[] = {"HDR",   "NAV", "AIR", "NDB",  "ENR", "TER", "NAVNM", "APTNM",
                                          "NDBNM", "AWY", "SID", "STAR", "ILS", "ENC", "APPR",  "RWY"};
    if (kind >= 0 && kind <= 15)
        return kLabels[kind];
    return kind == kindSbas ? "SBAS" : "";
}

// LoadMember creates the member by this name, so each text must match a class registered for
// dynamic creation. The three plain name kinds share one class. Null means that the kind has no
// database, as for the header.
const char* CJeppesenDBSet::GetKindClassName(int kind)
{
    switch (kind) {
        case kindNavaid:
            return "CJeppNavaidDB";
        case kindAirport:
            return "CJeppAirportDB";
        case kindNdb:
            return "CJeppNdbDB";
        case kindEnroute:
            return "CJeppEnrouteDB";
        case kindTerminal:
            return "CJeppTerminalDB";
        case kindNavaidName:
        case kindAirportName:
        case kindNdbName:
            return "CJeppPlainNameDB";
        case kindAirway:
            return "CJeppAirwayDB";
        case kindSid:
            return "CJeppSidDB";
        case kindStar:
            return "CJeppStarDB";
        case kindIls:
            return "CJeppIlsDB";
        case kindApproach:
            return "CJeppApproachDB";
        case kindRunway:
            return "CJeppRunwayDB";
        case kindSbas:
            return "CJeppSbasDB";
        default:
            return nullptr;
    }
}

// Says whether the type mask leaves a kind out, for loading and for saving alike. Point files and
// airways cannot be left out, while a kind not listed here counts as skipped whatever the mask
// says.
bool CJeppesenDBSet::IsKindSkipped(int kind) const
{
    switch (kind) {
        case kindNavaid:
        case kindAirport:
        case kindNdb:
        case kindEnroute:
        case kindTerminal:
        case kindAirway:
            return false;
        case kindNavaidName:
        case kindAirportName:
        case kindNdbName:
            return (m_nTypeMask & skipPlainNames) != 0;
        case kindSid:
            return (m_nTypeMask & skipSids) != 0;
        case kindStar:
            return (m_nTypeMask & skipStars) != 0;
        case kindIls:
        case kindApproach:
        case kindSbas:
            return (m_nTypeMask & skipIlsApproaches) != 0;
        // Runways are left out only when SIDs, STARs and approaches are all left out. With just
        // one or two of these bits set the runway file is still loaded.
        case kindRunway: {
            constexpr std::uint32_t all = skipSids | skipStars | skipIlsApproaches;
            return (m_nTypeMask & all) == all;
        }
        default:
            return true;
    }
}

bool CJeppesenDBSet::IsTypeLeftOutAtLoad(std::uint16_t type) const
{
    // Region numbers end at 10, so bits above 0xA0 belong to no region. A type that a loaded
    // member has was plainly not left out.
    if ((type & 0xF0) > 0xA0 || IndexOfType(type) >= 0)
        return false;
    const int kind = KindOfType(type);
    // The class name is asked for first because IsKindSkipped is true for unknown kinds as well,
    // and those are not missing on account of the mask.
    return GetKindClassName(kind) && IsKindSkipped(kind);
}

// Looks at the header name first, then at the kinds already found, and reads the file's version
// byte only when both fail. An unreadable file, or a version not below kindNone, gives kindNone,
// which no load pass treats as a member.
int CJeppesenDBSet::GetFileKind(const std::string& fileName)
{
    const std::string name = BaseName(fileName);
    // The header file is no member, whatever its bytes look like.
    if (!m_strHeaderName.empty() && name == m_strHeaderName)
        return kindHeader;
    const auto known = m_kinds.find(name);
    if (known != m_kinds.end())
        return known->second;
    std::uint8_t version = 0;
    int kind = kindNone;
    if (ReadFileVersion(PathOf(fileName), version) == statusOK && version < kindNone)
        kind = version;
    // Only names of the current listing are remembered; others are read again at each call.
    if (m_paths.count(name))
        m_kinds.emplace(name, kind);
    return kind;
}

// Called by CheckAllFiles while a file's bytes are open in memory, which spares GetFileKind from
// opening the same file again during the load.
void CJeppesenDBSet::RememberFileKind(const std::string& fileName, CFile& file)
{
    const std::string name = BaseName(fileName);
    if ((!m_strHeaderName.empty() && name == m_strHeaderName) || m_kinds.count(name) || !m_paths.count(name))
        return;
    // As GetFileKind finds it, from the bytes at hand.
    std::uint8_t version = 0;
    int kind = kindNone;
    if (ReadOpenFileVersion(file, version) == statusOK && version < kindNone)
        kind = version;
    m_kinds.emplace(name, kind);
}

// A path from the root is used as it is. A listed name gives the place where the file really is,
// with its real capitals; any other name is simply joined to the folder, or returned alone when no
// folder has been listed.
std::string CJeppesenDBSet::PathOf(const std::string& name) const
{
    if (!name.empty() && name.front() == '/')
        return name;
    const auto it = m_paths.find(name);
    if (it != m_paths.end())
        return it->second;
    return m_strFolder.empty() ? name : JoinPath(m_strFolder, name);
}

// The four records of the former listing are cleared before anything can fail, so a failed listing
// leaves no names of another folder behind. The names handed out are in capitals and must go
// through PathOf before a file is opened.
int CJeppesenDBSet::ListFolder(const std::string& folder, CStringArray& names)
{
    m_paths.clear();
    m_listedFiles.clear();
    m_strFolderMember.clear();
    m_kinds.clear();
    CStringArray all;
    std::vector<std::filesystem::directory_entry> entries;
    const int listed = FindFiles(all, folder, "*.*", entries);
    if (listed != statusOK)
        return listed;
    // The set's files (IsSetFileName); other files kept beside a cycle
    // (notes, temporaries of other programs, companions) are no part of it.
    std::copy_if(all.begin(), all.end(), std::back_inserter(names),
                 [](const std::string& name) { return IsSetFileName(name); });
    // Returns before m_strFolder is set, so a folder without files of the set is not taken over.
    if (names.empty())
        return statusNoFiles;
    m_strFolder = folder;
    // The listing upper-cases the names; keep where each file really is.
    // A folder under a member's name (the least such name): the set cannot
    // be read whole. The listing knows the entries' types.
    for (const auto& entry : entries) {
        const std::string real = entry.path().filename().string();
        if (IsTemporaryName(real))
            continue;
        std::string upper = UpperText(real);
        std::error_code tec;
        // Keeping the least name makes the logged folder the same whatever order the directory is
        // read in.
        if (IsSetFileName(upper) && entry.is_directory(tec) &&
            (m_strFolderMember.empty() || upper < m_strFolderMember))
            m_strFolderMember = upper;
        // CheckAllFiles opens the names collected here through OpenListed; other names go through
        // the plain Open.
        if (entry.is_regular_file(tec))
            m_listedFiles.insert(upper);
        // The name is moved from here, so this has to stay the last use of it. When two real names
        // differ only in capitals, the first one listed is kept.
        m_paths.emplace(std::move(upper), JoinPath(folder, real));
    }
    return statusOK;
}

// Load sequence.

namespace {
std::atomic<std::uint64_t> g_navLoads{0};
}  // namespace

// Counts the calls of OpenFolder, so checks by VerifyFolder and header-only loads raise the number
// as full loads do, even when they fail.
std::uint64_t NavigationLoadCount()
{
    return g_navLoads.load();
}

// Empties the set before it looks at the new folder: after a failure neither members nor header
// values of the former set remain. LoadDirectory and VerifyFolder both start here.
int CJeppesenDBSet::OpenFolder(const std::string& folder, CStringArray& names)
{
    ++g_navLoads;
    RemoveAll();
    ResetHeaderFields();
    m_strHeaderName.clear();
    m_strFolder.clear();
    m_paths.clear();
    m_listedFiles.clear();
    m_strFolderMember.clear();
    m_kinds.clear();
    // A path of one character, such as the root alone, is refused.
    if (folder.size() < 2)
        return statusInvalidPath;
    const int listed = ListFolder(folder, names);
    if (listed != statusOK)
        return listed;
    SetPath(folder);
    return ReadHeaderFile(names);
}

// Runs the whole load: open and header, expiry message, checks, then the members. Each step
// returns its own status, and the set holds members only when the result is statusOK.
int CJeppesenDBSet::LoadDirectory(const std::string& folder, FileProgressFn fileProgress,
                                  TotalProgressFn totalProgress, StatusStrFn status, int* cancel,
                                  bool headerOnly)
{
    CStringArray names;
    const int header = OpenFolder(folder, names);
    if (header != statusOK)
        return header;
    // The header fields are filled at this point. The tests on the folder's members come later, so
    // the header can be read from a folder that could not be loaded whole.
    if (headerOnly)
        return statusOK;
    if (!m_strFolderMember.empty()) {
        MDN_LOG(kSrc, "A member is a folder: " + m_strFolderMember, 1);
        return statusDatabaseFailed;
    }
    if (status) {
        const std::string text =
            std::string(IsExpired() ? "Nav Database EXPIRED: " : "Nav Database Expires: ") +
            m_timeExpiration.FormatEnglish("%B %d %Y");
        status(text.c_str(), 1);
    }
    // The header is among the names, so the least accepted folder has the header and four more
    // files.
    if (names.size() < static_cast<std::size_t>(kMinimumFiles))
        return statusNoFiles;
    // Makes CheckAllFiles keep the bytes of each file in m_loadFiles for LoadMember. The flag and
    // the map are both reset after the load, which also frees the bytes of files that were checked
    // but not loaded, such as skipped kinds.
    m_bKeepLoadFiles = true;
    // The small files' bytes and blocks go with the large ones' pages.
    const BulkMemory::CSmallInRegions small;
    const int loaded = LoadAllFiles(names, fileProgress, totalProgress, status, cancel);
    m_bKeepLoadFiles = false;
    m_loadFiles.clear();
    return loaded;
}

// Checks the files as a load would, but decodes no member. The set is empty afterwards whatever
// the result, so members loaded into the same object earlier are gone.
int CJeppesenDBSet::VerifyFolder(const std::string& folder)
{
    CStringArray names;
    int result = OpenFolder(folder, names);
    if (result != statusOK)
        return result;
    if (!m_strFolderMember.empty()) {
        MDN_LOG(kSrc, "A member is a folder: " + m_strFolderMember, 1);
        RemoveAll();
        return statusDatabaseFailed;
    }
    int counter = 0;
    result = CheckAllFiles(names, nullptr, nullptr, nullptr, counter);
    RemoveAll();
    return result;
}

// Checks all files first, then loads approaches, SIDs and STARs in passes of their own, and the
// remaining files last. Each pass takes its files out of the list, so the final loop does not load
// them a second time.
int CJeppesenDBSet::LoadAllFiles(CStringArray& names, FileProgressFn fileProgress,
                                 TotalProgressFn totalProgress, StatusStrFn status, int* cancel)
{
    // Taken before the passes shorten the list, so the final loop reports against all files: with
    // 20 files, 3 of them loaded by the passes, it starts at 4 of 20, or 20 percent.
    const std::size_t total = names.size();
    int counter = 0;
    int result = CheckAllFiles(names, totalProgress, status, cancel, counter);
    if (result != statusOK)
        return result;
    // Checking and loading each report their own run of percentages, so the count starts again.
    counter = 0;
    if (!(m_nTypeMask & skipIlsApproaches)) {
        result = LoadApproachFiles(names, fileProgress, totalProgress, status, cancel, counter);
        if (result != statusOK)
            return result;
    }
    if (!(m_nTypeMask & skipSids)) {
        result = LoadSidFiles(names, fileProgress, totalProgress, status, cancel, counter);
        if (result != statusOK)
            return result;
    }
    if (!(m_nTypeMask & skipStars)) {
        result = LoadStarFiles(names, fileProgress, totalProgress, status, cancel, counter);
        if (result != statusOK)
            return result;
    }
    for (const std::string& name : names) {
        ++counter;
        Report(totalProgress, counter, total);
        Report(status, "Loading Database File: ", name);
        // Files whose pass was left out by the mask are still in the list. They are counted and
        // reported here but not loaded, and so is the header file.
        const int kind = GetFileKind(name);
        const int loaded =
            IsKindSkipped(kind) ? 0 : LoadMember(kind, name, fileProgress, totalProgress, status, cancel);
        // Asked before the result is looked at, so a load that stopped because of the cancel is
        // reported as cancelled and not as failed.
        if (Cancelled(cancel)) {
            RemoveAll();
            return statusCancelled;
        }
        if (loaded != 0) {
            RemoveAll();
            return statusDatabaseFailed;
        }
    }
    return statusOK;
}

// Opens each file, tests its checksum and then its length, and notes its kind. The first failure
// empties the set and ends the run, so no member is built from a folder that is only partly good.
int CJeppesenDBSet::CheckAllFiles(const CStringArray& names, TotalProgressFn totalProgress,
                                  StatusStrFn status, int* cancel, int& counter)
{
    // Used for one file after another when the bytes need not be kept, as in VerifyFolder.
    CMemFile scratch;
    for (const std::string& name : names) {
        // One read of the whole file for both checks and its kind; during a
        // load the bytes stay for the member's load.
        std::unique_ptr<CMemFile> kept = m_bKeepLoadFiles ? std::make_unique<CMemFile>() : nullptr;
        CMemFile& file = kept ? *kept : scratch;
        const std::string path = PathOf(name);
        // A file that cannot be opened is reported in the same way as one whose checksum does not
        // match.
        if (!(m_listedFiles.count(name) ? file.OpenListed(path) : file.Open(path)) ||
            VerifyOpenFile(file) != statusOK) {
            RemoveAll();
            return statusChecksum;
        }
        if (CheckOpenFileLength(file) != statusOK) {
            RemoveAll();
            return statusFileLength;
        }
        // Has to happen before the file is closed, since the kind is read from the open bytes.
        RememberFileKind(name, file);
        file.Close();
        // LoadMember takes the closed file out of the map again and calls Reopen on it.
        if (kept)
            m_loadFiles[name] = std::move(kept);
        ++counter;
        Report(totalProgress, counter, names.size());
        Report(status, "Checking CRCs: ", name);
        if (Cancelled(cancel)) {
            RemoveAll();
            return statusCancelled;
        }
    }
    return statusOK;
}

int CJeppesenDBSet::LoadApproachFiles(CStringArray& names, FileProgressFn fileProgress,
                                      TotalProgressFn totalProgress, StatusStrFn status, int* cancel,
                                      int& counter)
{
    // The counter is shared by the three passes and the final loop, so progress carries on from
    // one to the next.
    return LoadProcedurePass(kindApproach, names, fileProgress, totalProgress, status, cancel, counter);
}

int CJeppesenDBSet::LoadSidFiles(CStringArray& names, FileProgressFn fileProgress,
                                 TotalProgressFn totalProgress, StatusStrFn status, int* cancel, int& counter)
{
    return LoadProcedurePass(kindSid, names, fileProgress, totalProgress, status, cancel, counter);
}

int CJeppesenDBSet::LoadStarFiles(CStringArray& names, FileProgressFn fileProgress,
                                  TotalProgressFn totalProgress, StatusStrFn status, int* cancel,
                                  int& counter)
{
    return LoadProcedurePass(kindStar, names, fileProgress, totalProgress, status, cancel, counter);
}

// Loads the files of one kind and removes their names from the list. It returns after a cancel or
// a failed member with the set emptied.
int CJeppesenDBSet::LoadProcedurePass(int kind, CStringArray& names, FileProgressFn fileProgress,
                                      TotalProgressFn totalProgress, StatusStrFn status, int* cancel,
                                      int& counter)
{
    // The index advances only past names that stay. An erased name is replaced at the same
    // position by the next one, which would be missed if the index moved on too.
    for (std::size_t i = 0; i < names.size();) {
        int loaded = 0;
        if (GetFileKind(names[i]) == kind) {
            // Out of all the files of the folder: the names still listed and
            // those the passes took out, so that the count never passes 100.
            ++counter;
            // With 20 files the first hit counts 1 of 20 + 0, the second 2 of 19 + 1, so the total
            // stays 20 and the reports are 5 and 10 percent.
            Report(totalProgress, counter, names.size() + static_cast<std::size_t>(counter - 1));
            Report(status, "Loading Database File: ", names[i]);
            loaded = LoadMember(kind, names[i], fileProgress, totalProgress, status, cancel);
            // The load above uses the name by reference to the list entry, so the entry may only
            // go after it. It goes even when the load failed, in which case the whole set is
            // dropped below.
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
        if (Cancelled(cancel)) {
            RemoveAll();
            return statusCancelled;
        }
        if (loaded != 0) {
            RemoveAll();
            return statusDatabaseFailed;
        }
    }
    return statusOK;
}

// Creates the database for a file's kind, fills it and adds it to the set. A result of 0 means
// loaded or nothing to load; the callers treat anything else as a failed set.
int CJeppesenDBSet::LoadMember(int kind, const std::string& name, FileProgressFn fileProgress,
                               TotalProgressFn totalProgress, StatusStrFn status, int* cancel)
{
    const char* className = GetKindClassName(kind);
    if (!className)
        return 0;
    std::unique_ptr<CBaseDatabase> db = CreateObjectAs<CBaseDatabase>(className);
    if (!db)
        return 0;  // that kind's database is not part of this build
    // Both are set before decoding starts, so that the member can use its set and its group while
    // it reads.
    db->SetDatabaseSet(this);
    db->SetSystemType(m_nSystemType);
    CBaseDatabase* member = db.get();
    // Decoded and verified from the bytes the checking pass read, or from a
    // fresh read when the file changed since; a file that cannot be read
    // goes to LoadFile, which fails on it as it always has.
    std::unique_ptr<CMemFile> file;
    if (const auto kept = m_loadFiles.find(name); kept != m_loadFiles.end()) {
        // The bytes are taken out of the map, so this member alone holds them from here on.
        file = std::move(kept->second);
        m_loadFiles.erase(kept);
    }
    const std::string path = PathOf(name);
    const bool open = file ? file->Reopen() : (file = std::make_unique<CMemFile>())->Open(path);
    const int loaded = open ? member->LoadOpenFile(*file, fileProgress, totalProgress, status, cancel)
                            : member->LoadFile(path, fileProgress, totalProgress, status, cancel);
    // Frees the file's bytes before the next member is loaded, so the memory held by the checking
    // pass shrinks as the load goes on.
    file.reset();
    // The member joins the set even when its load failed; the callers then empty the set, which
    // removes it again.
    AddDatabase(std::move(db));
    return loaded;
}

// Rewriting.

int CJeppesenDBSet::SaveToPath(const std::string& folder)
{
    // The header's name comes from the set's last header path, so a set that has read no header
    // cannot be saved. The result is 0 on success, 4 when the save could not begin and 5 when the
    // commit failed; otherwise it is the code of WriteHeaderFile or SaveMemberFiles.
    const std::string name = BaseName(m_strHeaderFile);
    if (name.empty())
        return 4;
    // The whole set goes into a folder beside the target, swapped in when
    // every file is written: an interrupted save leaves the old set or the
    // new one, never a mix. The target's member files belong to the set;
    // its other files and its folders stay. A member's name the folder does
    // not hold (one in a kept folder) is the set's too.
    CAtomicFolderWriter writer(folder, [&folder](const std::string& entry) {
        std::error_code ec;
        const std::string path = JoinPath(folder, entry);
        // The status is taken without following links, so a link to nowhere counts as present: it
        // is neither a regular file nor absent, and is therefore not treated as the set's own.
        return IsSetFileName(entry) && (std::filesystem::is_regular_file(path, ec) ||
                                        !std::filesystem::exists(std::filesystem::symlink_status(path, ec)));
    });
    writer.SetSetKeys([](const std::string& entry) { return IsSetHeaderName(ESetFiles::navigation, entry); });
    if (!writer.Begin()) {
        if (!writer.GetRefusal().empty())
            MDN_LOG(kSrc, writer.GetRefusal(), 1);
        return 4;
    }
    // WriteHeaderFile writes to the path in m_strHeaderFile, so that path points into the stage
    // folder while the files are written.
    m_strHeaderFile = JoinPath(writer.GetStagePath(), name);
    int result = WriteHeaderFile();
    if (result == 0)
        result = SaveMemberFiles(writer.GetStagePath());
    // Set back before the result is looked at, so that no way out of this method leaves the path
    // pointing into the stage folder.
    m_strHeaderFile = JoinPath(writer.GetTargetPath(), name);
    if (result != 0) {
        writer.Abandon();
        return result;
    }
    const CCommitOutcome outcome = writer.Commit();
    // Both committed results count as success, and a kept copy of the former files is only logged.
    // The two others end in 5.
    switch (outcome.result) {
        case ECommit::committed:
            return 0;
        case ECommit::committedPreviousKept:
            MDN_LOG(kSrc, "The previous files are kept in " + outcome.kept, 1);
            return 0;
        case ECommit::previousKeptNoSet:
            MDN_LOG(kSrc,
                    "The previous files could not be put back in place; they are kept in " + outcome.kept, 1);
            return 5;
        case ECommit::unchanged:
            break;
    }
    return 5;
}

// Goes on after a member that could not be saved, so one failure does not keep the others from
// being tried. The result is 1 if at least one failed.
int CJeppesenDBSet::SaveMemberFiles(const std::string& folder)
{
    int result = 0;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        CBaseDatabase* member = m_members[i].get();
        // The kind comes from the member's own type code (what its file holds).
        // SBAS members are written too, so that a rewritten folder keeps them.
        const int kind = KindOfType(member->GetDBType());
        if (IsKindSkipped(kind))
            continue;
        // The number passed is the member's index plus 1, so skipped members leave gaps: if the
        // second of three is skipped, the numbers are 1 and 3.
        if (member->SaveFile(folder, static_cast<int>(i) + 1) != 0)
            result = 1;
    }
    return result;
}

// Queries.

namespace {
// Category mask bits of the procedure members.
constexpr std::uint32_t kMaskSids = 512;
constexpr std::uint32_t kMaskStars = 1024;
constexpr std::uint32_t kMaskApproaches = 4096;

// A key with nothing but part 0 set stands for a whole member; the record and the parts below it
// are -1, meaning none.
CVkrDatabaseKey MemberKey(int index)
{
    return CVkrDatabaseKey(index, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
}

// The total size (low 32 bits of each file's length) of the files of a
// folder; 0 when any of them cannot be opened. Real names are used, so that
// files whose names are not in capitals are counted too.
int FolderFileBytes(const std::string& folder)
{
    CStringArray names;
    std::vector<std::filesystem::directory_entry> entries;
    if (CDatabaseSet::FindFiles(names, folder, "*.*", entries) != CDatabaseSet::statusOK)
        return 0;
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        std::error_code fec;
        // Folders and temporary files do not count towards the size.
        if (entry.is_directory(fec) || IsTemporaryName(entry.path().filename().string()))
            continue;
        CFile file;
        if (!file.Open(entry.path().string(), CFile::modeRead))
            return 0;
        try {
            // Only the low 32 bits are added, so a file of 4 GiB and 10 bytes counts as 10.
            total += file.GetLength() & 0xFFFFFFFFu;
        } catch (const CFileException&) {
            return 0;
        }
    }
    // The sum is kept in 64 bits and capped only here, so many files together cannot make the
    // result wrap round to a negative number.
    return total > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(total);
}

}  // namespace

// The size of all files in the navigation folder kept in the application state, not of the header
// alone. The folder this set was loaded from does not matter.
int CJeppesenDBSet::GetTotalHeaderSize()
{
    return FolderFileBytes(GetAppState().GetStoredNavDataPath());
}

// The same count for the stored company database folder.
int CJeppesenDBSet::GetCompanyFolderSize()
{
    return FolderFileBytes(GetAppState().GetStoredCompanyDBPath());
}

// Calls f with each member whose type falls under the mask, in the order of the list, together
// with the key of that member. The one key object is reused, so f must copy it if it wants to keep
// it.
template <class F>
void CJeppesenDBSet::ForEachMemberIn(std::uint32_t mask, F&& f) const
{
    // One member key, its part 0 set for each member (as MemberKey sets it).
    CVkrDatabaseKey member = MemberKey(0);
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (IsTypeInMask(m_members[i]->GetDBType(), mask)) {
            // Index 0xFFFF is treated as no member, in line with the 0xFFFF that MakeKey is given
            // for a part that is absent.
            member.m_nPart[0] = i == 0xFFFF ? -1 : static_cast<int>(i);
            if (const CBaseDatabase* db = GetDatabase(member.m_nPart[0]))
                f(*db, member);
        }
}

void CJeppesenDBSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                      CKeyList& keys) const
{
    const CIdentQuery query(id);
    ForEachMemberIn(mask, [&](const CBaseDatabase&, const CVkrDatabaseKey& member) {
        ListMatchingKeysInDatabase(id, member, texts, keys);
    });
}

void CJeppesenDBSet::FindMatchingIdents(const CIdentAsks& asks, std::uint32_t mask,
                                        std::vector<char>& found) const
{
    ForEachMemberIn(mask, [&](const CBaseDatabase& db, const CVkrDatabaseKey& member) {
        db.FindMatchingIdents(asks, member, found);
    });
}

void CJeppesenDBSet::FindKeysTogether(IKeyAsks& asks) const
{
    // The asks of a type go to the member CDatabaseSet::FindKey asks.
    for (std::size_t begin = 0, count = asks.Count(); begin < count;) {
        // Takes neighbouring asks of the same type as one run: types 1, 1, 2 give the runs 0 to 2
        // and 2 to 3, each end excluded. Asks that are not grouped by type are still answered,
        // only in more and shorter runs.
        const std::uint16_t type = asks.Type(begin);
        std::size_t end = begin + 1;
        while (end < count && asks.Type(end) == type)
            ++end;
        // A run of type 0, or of a type that no member has, is passed over and its asks are left
        // as they were.
        if (const int index = type != 0 ? IndexOfType(type) : -1; index >= 0)
            m_members[static_cast<std::size_t>(index)]->FindKeysTogether(
                asks, begin, end, CVkrDatabaseKey(index, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation));
        begin = end;
    }
}

int CJeppesenDBSet::IndexOfType(std::uint16_t type) const
{
    // Typed look-ups come once for every route element and point checked,
    // and a navigation set has a hundred members and more. The index is
    // made again when the list moved or changed length; a hit is checked
    // against the member itself, and a miss (rare) is answered by the scan.
    if (m_pTypeFirstOf != static_cast<const void*>(m_members.data()) ||
        m_nTypeFirstCount != m_members.size()) {
        m_typeFirst.clear();
        // Runs from the last member to the first, so when several share a type the lowest index is
        // written last and stands.
        for (std::size_t i = m_members.size(); i-- > 0;) {
            // The table holds 16-bit signed indexes. With more than 0x7FFF members it stays empty,
            // and the scan at the end answers every look-up.
            if (!m_members[i] || m_members.size() > 0x7FFF)
                continue;
            const std::uint16_t t = m_members[i]->GetDBType();
            if (t >= m_typeFirst.size())
                m_typeFirst.resize(std::size_t{t} + 1, -1);
            m_typeFirst[t] = static_cast<std::int16_t>(i);
        }
        m_pTypeFirstOf = m_members.data();
        m_nTypeFirstCount = m_members.size();
    }
    // A member exchanged in place changes neither the address nor the length of the list, so the
    // entry is believed only when the member there still has the type asked for.
    if (type < m_typeFirst.size()) {
        const int i = m_typeFirst[type];
        if (i >= 0 && static_cast<std::size_t>(i) < m_members.size() &&
            m_members[static_cast<std::size_t>(i)] &&
            m_members[static_cast<std::size_t>(i)]->GetDBType() == type)
            return i;
    }
    return CDatabaseSet::IndexOfType(type);
}

void CJeppesenDBSet::ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key,
                                                CStringArray& texts, CKeyList& keys) const
{
    if (const CBaseDatabase* db = GetDatabase(key.m_nPart[0]))
        db->ListMatchingKeys(id, key, texts, keys);
}

// Fills the key one level at a time. While part 0 is null, the value must be a type code and
// chooses the member; after that the chosen member resolves the value, as the airport and then the
// procedure name in GetApproachRunwayIDStrForStar.
void CJeppesenDBSet::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (key.IsNull(0)) {
        const auto* type = std::get_if<std::uint16_t>(&what);
        MDN_ASSERT(kSrc, type != nullptr);
        // Part 0 becomes -1, still null, when no member has the type, so callers have to test it
        // after the call.
        if (type)
            key.m_nPart[0] = IndexOfType(*type);
        return;
    }
    if (const CBaseDatabase* db = GetDatabase(key.m_nPart[0]))
        db->GetProceduralKey(what, key);
}

// The common start of the approach lists: checks that the key names an approach member and builds
// the key of the airport's record in it. It returns null, with recordKey untouched, when either is
// not found. An airport without approaches is an ordinary case and raises no assertion.
const CJeppApproachDB* CJeppesenDBSet::ApproachMember(const CVkrDatabaseKey& memberKey,
                                                      const CVkrDatabaseKey& airportKey,
                                                      CVkrDatabaseKey& recordKey) const
{
    const auto* approaches = dynamic_cast<const CJeppApproachDB*>(GetDatabase(memberKey.m_nPart[0]));
    MDN_ASSERT(kSrc, approaches != nullptr);
    if (!approaches)
        return nullptr;
    const int index = GetAirportRecordIndex(memberKey, airportKey);
    if (index < 0)
        return nullptr;
    recordKey = CVkrDatabaseKey(memberKey.m_nPart[0], index, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    return approaches;
}

// When the airport has no approach record the lists stay as the caller passed them; they are not
// cleared here. The same holds for the other approach lists below.
void CJeppesenDBSet::ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                    std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                    CKeyList& keys, CStringArray& names3, CStringArray& names4) const
{
    CVkrDatabaseKey key;
    if (const CJeppApproachDB* approaches = ApproachMember(memberKey, airportKey, key))
        approaches->ListApproachesWithFlags(airportKey, key, runwayCode, names1, names2, keys, names3,
                                            names4);
}

void CJeppesenDBSet::ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                    std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const
{
    CVkrDatabaseKey key;
    if (const CJeppApproachDB* approaches = ApproachMember(memberKey, airportKey, key))
        approaches->ListApproaches(airportKey, key, runwayCode, names, keys);
}

void CJeppesenDBSet::ListApproachDetails(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                         std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                         CKeyList& keys, CStringArray& names3, CStringArray& names4,
                                         CStringArray& names5, CStringArray& names6,
                                         CStringArray& names7) const
{
    CVkrDatabaseKey key;
    if (const CJeppApproachDB* approaches = ApproachMember(memberKey, airportKey, key))
        approaches->ListApproachDetails(airportKey, key, runwayCode, names1, names2, keys, names3, names4,
                                        names5, names6, names7);
}

void CJeppesenDBSet::ListApproachesMultiColumn(const CVkrDatabaseKey& memberKey,
                                               const CVkrDatabaseKey& airportKey, std::uint8_t runwayCode,
                                               CStringArray& names1, CStringArray& names2,
                                               CStringArray& names3, CKeyList& keys) const
{
    CVkrDatabaseKey key;
    if (const CJeppApproachDB* approaches = ApproachMember(memberKey, airportKey, key))
        approaches->ListApproachesMultiColumn(airportKey, key, runwayCode, names1, names2, names3, keys);
}

// Gives null both when the key finds no record and when it finds one that is not a procedure, such
// as the airport's whole record.
const CPDRProcedure* CJeppesenDBSet::ProcedureOf(const CVkrDatabaseKey& procKey) const
{
    const auto* procedure = dynamic_cast<const CPDRProcedure*>(GetRecord(procKey));
    MDN_ASSERT(kSrc, procedure != nullptr);
    return procedure;
}

void CJeppesenDBSet::ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                                       CKeyList& keys) const
{
    if (const CPDRProcedure* procedure = ProcedureOf(procKey))
        procedure->ListApproachTransitions(procKey, names, keys);
}

void CJeppesenDBSet::ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                                      CKeyList& keys) const
{
    if (const CPDRProcedure* procedure = ProcedureOf(procKey))
        procedure->ListEnrouteTransitions(procKey, names, keys);
}

// Checks for the exact kind of member. A cast to CJeppProceduralDB alone would accept a STAR
// member where SIDs are asked for.
const CJeppProceduralDB* CJeppesenDBSet::ProcedureMember(const CVkrDatabaseKey& memberKey, bool sids) const
{
    const CBaseDatabase* db = GetDatabase(memberKey.m_nPart[0]);
    const bool right = sids ? dynamic_cast<const CJeppSidDB*>(db) != nullptr
                            : dynamic_cast<const CJeppStarDB*>(db) != nullptr;
    MDN_ASSERT(kSrc, right);
    return right ? dynamic_cast<const CJeppProceduralDB*>(db) : nullptr;
}

void CJeppesenDBSet::ListSIDs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                              CStringArray& names, CKeyList& keys) const
{
    if (const CJeppProceduralDB* sids = ProcedureMember(memberKey, true))
        sids->ListProcedures(airportKey, memberKey, names, keys);
}

void CJeppesenDBSet::ListSTARs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                               CStringArray& names, CKeyList& keys) const
{
    if (const CJeppProceduralDB* stars = ProcedureMember(memberKey, false))
        stars->ListProcedures(airportKey, memberKey, names, keys);
}

// Goes from the STAR to its airport, from there to the airport's record in the approach member,
// and then to the approach of the given name, whose runway is returned as text. The text is empty
// when one of these steps finds nothing; it is given back both through the parameter and as the
// result.
std::string CJeppesenDBSet::GetApproachRunwayIDStrForStar(std::string& text, const CVkrDatabaseKey& starKey,
                                                          const CVkrDatabaseKey& approachMemberKey,
                                                          const std::string& approachName) const
{
    text.clear();
    CVkrDatabaseKey recordKey = starKey;
    // Without part 2 the key no longer means the one procedure but the airport's record that
    // contains it.
    recordKey.m_nPart[2] = -1;
    const auto* record = dynamic_cast<const CProceduralDataRecord*>(GetRecord(recordKey));
    if (!record)
        return text;
    CVkrDatabaseKey key = approachMemberKey;
    // The first call fills part 1 from the airport, the second fills part 2 from the approach
    // name. The order matters because the name is looked up within the airport's record.
    GetProceduralKey(record->GetAirportKey(), key);
    if (key.IsNull(0) || key.IsNull(1))
        return text;
    GetProceduralKey(approachName, key);
    if (key.IsNull(0) || key.IsNull(2))
        return text;
    if (const auto* procedure = dynamic_cast<const CPDRProcedure*>(GetRecord(key)))
        text = RunwayCodeToText(procedure->GetApproachRunwayCode());
    return text;
}

// Lists the runways of the procedure's airport, taken from the runway member of the same region.
// The names are appended, and nothing is added when a step of the look-up fails.
void CJeppesenDBSet::ListRunwayTrans(const CVkrDatabaseKey& procKey, CStringArray& names) const
{
    CVkrDatabaseKey recordKey = procKey;
    recordKey.m_nPart[2] = -1;
    const auto* record = dynamic_cast<const CProceduralDataRecord*>(GetRecord(recordKey));
    if (!record)
        return;
    const CVkrDatabaseKey airportKey = record->GetAirportKey();
    const std::uint16_t procType = GetKeyType(procKey);
    // The region bits of the procedure's type are joined with the runway kind, so a procedure type
    // with region bits 0x40 leads to type 0x40 + kindRunway. The two 0xFFFF leave the record and
    // the part below it unset.
    CVkrDatabaseKey runwayKey =
        MakeKey(static_cast<std::uint16_t>((procType & 0xF0) + kindRunway), 0xFFFF, 0xFFFF);
    if (runwayKey.IsNull(0))
        return;
    // Fills part 1 with the airport's record in the runway member.
    GetProceduralKey(airportKey, runwayKey);
    if (runwayKey.IsNull(0) || runwayKey.IsNull(1))
        return;
    const auto* runways = dynamic_cast<const CRunwayPDR*>(GetRecord(runwayKey));
    if (!runways)
        return;
    for (int i = 0; i < runways->GetRunwayCount(); ++i)
        names.push_back(runways->GetProcID(i));
}

void CJeppesenDBSet::ListAirways(const CVkrDatabaseKey& fixKey, CStringArray& names, CKeyList& keys) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        // The mask drops the region in bits 4 to 7, so the airway members of all regions are
        // asked. It keeps bit 8, so a type with that bit set is not mistaken for an airway with
        // the same low bits.
        if ((m_members[i]->GetDBType() & 0x10F) != kindAirway)
            continue;
        if (const auto* airways = dynamic_cast<const CJeppAirwayDB*>(m_members[i].get()))
            airways->ListAirwaysAtFix(fixKey, MemberKey(static_cast<int>(i)), names, keys);
    }
}

void CJeppesenDBSet::ListAirwaysWithAltitude(const CVkrDatabaseKey& fixKey, CStringArray& altitudes,
                                             CStringArray& idents, CKeyList& keys) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        // Picks the members by the same test as ListAirways.
        if ((m_members[i]->GetDBType() & 0x10F) != kindAirway)
            continue;
        if (const auto* airways = dynamic_cast<const CJeppAirwayDB*>(m_members[i].get()))
            airways->ListAirwaysAtFixWithAltitude(fixKey, MemberKey(static_cast<int>(i)), altitudes, idents,
                                                  keys);
    }
}

// Adds the keys of the airway's fixes in the order of its record. It works on a copy that is freed
// on return, so only keys may leave this method, no pointers into the record.
void CJeppesenDBSet::ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const
{
    MDN_ASSERT(kSrc, !airwayKey.IsNull(0));
    if (airwayKey.IsNull(0))
        return;
    const CBaseDatabase* db = GetDatabase(airwayKey.m_nPart[0]);
    MDN_ASSERT(kSrc, dynamic_cast<const CJeppAirwayDB*>(db) != nullptr);
    std::unique_ptr<CBaseDBRec> copy;
    if (!db || !db->GetRecordCopy(airwayKey.m_nPart[1], copy) || !copy)
        return;
    const auto* airway = dynamic_cast<const CJeppAirwayRec*>(copy.get());
    if (!airway)
        return;
    for (const CJeppAirwayFix& fix : airway->Fixes()) {
        // A fix stores the type code and the index of its waypoint. When the type leads to no
        // member, part 0 is null and the fix is left out, so there can be fewer keys than fixes.
        const CVkrDatabaseKey key = MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF);
        if (!key.IsNull(0))
            keys.Add(key);
    }
}

CVkrDatabaseKey CJeppesenDBSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                                 const CRouteElementBody& airwayBody) const
{
    // The texts are copied so that the trailing spaces can be cut off without changing the route
    // element; the look-up then compares bare identifiers.
    std::string airwayId = airwayBody.GetIdent();
    std::string entryId = airwayBody.GetEntryFix();
    std::string exitId = airwayBody.GetExitFix();
    TrimTrailingSpaces(airwayId);
    TrimTrailingSpaces(entryId);
    TrimTrailingSpaces(exitId);
    return GetAirwayExitKey(airwayMemberKey, airwayId, entryId, exitId);
}

CVkrDatabaseKey CJeppesenDBSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                                 const std::string& airwayId, const std::string& entryId,
                                                 const std::string& exitId) const
{
    // A null member key skips GetDatabase and ends, like a member that holds no airways, in a null
    // key.
    const CBaseDatabase* db = airwayMemberKey.IsNull(0) ? nullptr : GetDatabase(airwayMemberKey.m_nPart[0]);
    const auto* airways = dynamic_cast<const CJeppAirwayDB*>(db);
    MDN_ASSERT(kSrc, airways != nullptr);
    if (!airways) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    return airways->FindExitKey(airwayId, entryId, exitId);
}

void CJeppesenDBSet::GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const
{
    // Without a member for the key the row stays as it was.
    if (CBaseDatabase* db = GetDatabase(key.m_nPart[0]))
        db->GetRouteDisplayRec(row, key);
}

void CJeppesenDBSet::GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key) const
{
    if (CBaseDatabase* db = GetDatabase(key.m_nPart[0]))
        db->GetDisplayList(list, key);
}

void CJeppesenDBSet::ListKeysInRange(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                                     double maxDistance, CStringArray& names, CKeyList& keys) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (IsTypeInMask(m_members[i]->GetDBType(), mask))
            m_members[i]->ListWithinDistance(lat, lon, MemberKey(static_cast<int>(i)), maxDistance, names,
                                             keys);
}

// Names are kept in files of their own. The name of a point has the same record index as the
// point, in the name member of the same region.
std::string CJeppesenDBSet::GetPlainName(const CVkrDatabaseKey& key) const
{
    const std::uint16_t type = GetKeyType(key);
    int nameKind = 0;
    switch (type & 0x10F) {
        case kindNavaid:
            nameKind = kindNavaidName;
            break;
        case kindAirport:
            nameKind = kindAirportName;
            break;
        case kindNdb:
            nameKind = kindNdbName;
            break;
        default:
            return {};
    }
    // Joins the point's region bits with the name kind. When the plain names were left out by the
    // type mask no member has this type, and the result is an empty text.
    const int index = IndexOfType(static_cast<std::uint16_t>((type & 0xF0) + nameKind));
    const auto* names = dynamic_cast<const CJeppPlainNameDB*>(GetDatabaseAt(index));
    return names && !key.IsNull(1) ? names->GetName(key.m_nPart[1]) : std::string();
}

// Turns an airport key into the index of that airport's record in a procedure member, or -1 when
// there is none. The search uses the airport's type code and record index, because procedure
// records refer to airports in that way and not by the position of a member.
int CJeppesenDBSet::GetAirportRecordIndex(const CVkrDatabaseKey& procMemberKey,
                                          const CVkrDatabaseKey& airportKey) const
{
    const auto* procedures = dynamic_cast<const CJeppProceduralDB*>(GetDatabase(procMemberKey.m_nPart[0]));
    MDN_ASSERT(kSrc, procedures != nullptr);
    if (!procedures || airportKey.IsNull(0) || airportKey.IsNull(1))
        return -1;
    return procedures->FindRecordIndexByAirport(GetDatabaseType(airportKey.m_nPart[0]),
                                                static_cast<std::uint16_t>(airportKey.m_nPart[1]));
}

// Searches the members under the mask, in their order, for the record of one airport; null when
// none has it. Procedure members other than those under the mask are passed over.
CProceduralDataRecord* CJeppesenDBSet::FindProcedureRecord(std::uint32_t mask,
                                                           const CVkrDatabaseKey& airportKey) const
{
    // A record's airport key is MakeKey (its airport type code, its airport
    // index, none): only a key of that form can equal it, and then the
    // record is found by its airport reference.
    if (airportKey.IsNull(0) || airportKey.IsNull(1) || airportKey.m_nFlag != 0)
        return nullptr;
    const std::uint16_t airportType = GetKeyType(airportKey);
    // Airport type codes fit in one byte. MakeKey looks a member up by type, so a key that names
    // another member of the same type cannot match and is turned down before the search.
    if (airportType == 0 || airportType > 0xFF || IndexOfType(airportType) != airportKey.m_nPart[0])
        return nullptr;
    for (const auto& member : m_members) {
        if (!IsTypeInMask(member->GetDBType(), mask))
            continue;
        const auto* procedures = dynamic_cast<const CJeppProceduralDB*>(member.get());
        if (!procedures)
            continue;
        const int index = procedures->FindRecordIndexByAirport(
            airportType, static_cast<std::uint16_t>(airportKey.m_nPart[1]));
        if (index < 0)
            continue;
        CProceduralDataRecord* record = procedures->pGetPDR(index);
        // Confirms the hit with the record's own airport key, flag included. If it differs, the
        // search goes on with the next member.
        const CVkrDatabaseKey recordAirport = record->GetAirportKey();
        if (recordAirport == airportKey && recordAirport.m_nFlag == airportKey.m_nFlag)
            return record;
    }
    return nullptr;
}

// Null also when approaches were left out of the load, since then no member falls under the mask.
CProceduralDataRecord* CJeppesenDBSet::FindApproachRecord(const CVkrDatabaseKey& airportKey) const
{
    return FindProcedureRecord(kMaskApproaches, airportKey);
}

CProceduralDataRecord* CJeppesenDBSet::FindSidRecord(const CVkrDatabaseKey& airportKey) const
{
    return FindProcedureRecord(kMaskSids, airportKey);
}

// Like the two above, this one takes the airport's key, not the key of a procedure.
CProceduralDataRecord* CJeppesenDBSet::FindStarRecord(const CVkrDatabaseKey& airportKey) const
{
    return FindProcedureRecord(kMaskStars, airportKey);
}
