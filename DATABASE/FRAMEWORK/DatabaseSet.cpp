/*
 * Keeps an ordered list of owned database members and passes record requests on to them, chosen
 * either by type code or by the first part of a key, which is the member's index in the list. Keys
 * therefore hold good only while the members keep their places. Other methods probe files on disk,
 * reading type codes, checksums and lengths at offsets that depend on m_nSystemType, so the system
 * type has to be set before a file is examined. Folder search and the lookups by ident or by
 * distance build on the same list. Many of the listing methods only write a log entry and give
 * back nothing.
 */
#include "DATABASE/FRAMEWORK/DatabaseSet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <queue>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/NearestCandidates.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/DbLatLon.h"
#include "foundation/DoubleArray.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/File.h"
#include "platform/core/FolderListing.h"

namespace {
constexpr const char* kSrc = "DATABASE\\DBSET";

// The big-endian header length of a member file (offset 4 in system type 3, else 2).
std::uint16_t ReadHeaderLength(CFile& file, int systemType)
{
    unsigned char b[2];
    file.Seek(systemType == 3 ? 4 : 2, CFile::begin);
    if (file.Read(b, 2) != 2)
        throw CFileException(CFileException::endOfFile, file.GetFilePath());
    return GetBE16(b);
}

// Treats a short read as an exception, so callers can decode the buffer without checking a count.
// The methods that call it catch CFileException and return statusDatabaseFailed.
void ReadExactAt(CFile& file, std::uint64_t offset, unsigned char* buf, std::size_t n)
{
    file.Seek(static_cast<std::int64_t>(offset), CFile::begin);
    if (file.Read(buf, n) != n)
        throw CFileException(CFileException::endOfFile, file.GetFilePath());
}
}  // namespace

IMPLEMENT_DYNCREATE(CDatabaseSet, CObject)

CDatabaseSet::~CDatabaseSet()
{
    m_members.clear();
}

// Logs only: nothing is written to or read from the archive.
void CDatabaseSet::Serialize(CArchive&)
{
    MDN_LOG(kSrc, "Can't serilalize.... ", 1);
}

void CDatabaseSet::RemoveAll()
{
    // Erasing from the front destroys the members in the order they were added, which clear() does
    // not promise.
    while (!m_members.empty())
        m_members.erase(m_members.begin());
    m_members.shrink_to_fit();
    // Type 4 matches neither checksum branch for header files in VerifyOpenFile; the other readers
    // here treat it like the types that are not 3.
    m_nSystemType = 4;
}

// Takes ownership and returns the index that keys use as their first part. The pointer must not be
// null, because loops such as those in GetTotalHeaderSize and GetFileNames dereference each
// member.
int CDatabaseSet::AddDatabase(std::unique_ptr<CBaseDatabase> db)
{
    m_members.push_back(std::move(db));
    return static_cast<int>(m_members.size()) - 1;
}

// Rejects a path outside the set's naming before opening it. The version argument is written only
// when the result is statusOK.
int CDatabaseSet::ReadFileVersion(const std::string& path, std::uint8_t& version)
{
    if (!IsSetFilePath(path)) {
        MDN_ASSERT(kSrc, false);
        return statusDatabaseFailed;
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return statusDatabaseFailed;
    return ReadOpenFileVersion(file, version);
}

int CDatabaseSet::ReadOpenFileVersion(CFile& file, std::uint8_t& version)
{
    if (!IsSetFilePath(file.GetFilePath())) {
        MDN_ASSERT(kSrc, false);
        return statusDatabaseFailed;
    }
    std::uint16_t type = 0;
    const int status = ReadOpenTypeCode(file, type);
    // The version joins the low nibbles of the two type bytes, the high byte's nibble first. Type
    // 0x0203 gives 2 * 16 + 3 = 35, or 0x23; the upper nibble of each byte is ignored.
    if (status == statusOK)
        version = static_cast<std::uint8_t>(((type >> 8) & 0x0F) * 16 + (type & 0x0F));
    return status;
}

// Unlike ReadFileVersion, this accepts a path of any name, since it makes no IsSetFilePath check.
int CDatabaseSet::ReadFileTypeCode(const std::string& path, std::uint16_t& type)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return statusDatabaseFailed;
    return ReadOpenTypeCode(file, type);
}

int CDatabaseSet::ReadOpenTypeCode(CFile& file, std::uint16_t& type)
{
    try {
        const std::uint16_t h = ReadHeaderLength(file, m_nSystemType);
        unsigned char b[2];
        // The type code sits 8 bytes past the header and is stored low byte first, while the
        // header length is big-endian: bytes 0x12 0x03 give 0x0312. The unsigned 8 keeps the sum
        // from wrapping at 16 bits. When a read fails, type keeps its former value.
        ReadExactAt(file, h + 8u, b, 2);
        type = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    } catch (const CFileException&) {
        return statusDatabaseFailed;
    }
    return statusOK;
}

int CDatabaseSet::VerifyFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return statusDatabaseFailed;
    return VerifyOpenFile(file);
}

// A set header file is checked here as a whole. For a member file only the stored checksums are
// gathered here, and CBaseDatabase::VerifyMemberFile does the comparison. A file that is too short
// gives statusDatabaseFailed, while a mismatch gives statusChecksum.
int CDatabaseSet::VerifyOpenFile(CFile& file)
{
    try {
        const std::uint64_t length = file.GetLength();
        if (IsSetHeaderPath(GetSetFiles(), file.GetFilePath())) {
            unsigned char b[4];
            if (m_nSystemType >= 0 && m_nSystemType <= 2) {
                ReadExactAt(file, 2, b, 2);
                const std::uint16_t stored = GetBE16(b);
                file.Seek(4, CFile::begin);
                // The stored word is the two's complement of the byte sum that starts at offset 4,
                // so both add up to zero in 16 bits: a sum of 0x12345 needs 0xDCBB, as 0x2345 +
                // 0xDCBB = 0x10000. FileByteChecksum reads at most 5,120 bytes for a nonzero
                // length, so later bytes do not count. With exactly 4 bytes in the file, length 0
                // means "to the end", which sums nothing.
                const std::uint32_t sum =
                    FileByteChecksum(file, length > 4 ? static_cast<long>(length - 4) : 0);
                return static_cast<std::uint16_t>(stored + sum) == 0 ? statusOK : statusChecksum;
            }
            if (m_nSystemType == 3) {
                ReadExactAt(file, 0, b, 4);
                file.Seek(4, CFile::begin);
                // The CRC covers everything after its own four bytes. A file of just those four
                // bytes has CRC 0 and passes only if they hold zero.
                const std::uint32_t crc = FileCrc32Q(file, length > 4 ? length - 4 : 0);
                return crc == GetBE32(b) ? statusOK : statusChecksum;
            }
            // Any other system type has no checksum rule for its header file, so the file is
            // accepted unchecked and only the log tells of it.
            MDN_LOG(kSrc, "Assertion failed! ", 1);
            return statusOK;
        }
        const std::uint16_t h = ReadHeaderLength(file, m_nSystemType);
        unsigned char b[16];
        std::uint16_t headerSum = 0;
        std::uint32_t fileCRC = 0, headerCRC = 0;
        // Type 3 keeps the file CRC at offset 0 and the header CRC at offset 10, around the header
        // length at offset 4. The other types have one 16-bit sum at offset 0. Values that the
        // type does not have are passed on as 0.
        if (m_nSystemType == 3) {
            ReadExactAt(file, 0, b, 14);
            fileCRC = GetBE32(b);
            headerCRC = GetBE32(b + 10);
        } else {
            ReadExactAt(file, 0, b, 2);
            headerSum = GetBE16(b);
        }
        // The data checksum is the last four bytes of the 16-byte block that starts where the
        // header ends, that is at h + 12.
        ReadExactAt(file, h, b, 16);
        const std::uint32_t dataChecksum = GetBE32(b + 12);
        const int result = CBaseDatabase::VerifyMemberFile(file, m_nSystemType, h, headerSum, dataChecksum,
                                                           fileCRC, headerCRC);
        // Every result other than loadOK becomes statusChecksum, so the member's more exact reason
        // is lost here.
        return result == CBaseDatabase::loadOK ? statusOK : statusChecksum;
    } catch (const CFileException&) {
        return statusDatabaseFailed;
    }
}

// A set header file carries no length to compare and gets statusOK before any attempt to open it,
// so this does not prove that the file exists.
int CDatabaseSet::CheckFileLength(const std::string& path)
{
    if (IsSetHeaderPath(GetSetFiles(), path))
        return statusOK;
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return statusDatabaseFailed;
    return CheckOpenFileLength(file);
}

int CDatabaseSet::CheckOpenFileLength(CFile& file)
{
    if (IsSetHeaderPath(GetSetFiles(), file.GetFilePath()))
        return statusOK;
    try {
        // The length check uses a fixed prefix of 16 or 8 bytes, not the header length stored in
        // the file. The big-endian value 4 bytes past that prefix must equal the file's size
        // without the prefix: a type 3 file of 1,016 bytes must store 1,000.
        const std::uint64_t fileHeader = m_nSystemType == 3 ? 16 : 8;
        unsigned char b[4];
        ReadExactAt(file, fileHeader + 4, b, 4);
        const std::uint64_t length = file.GetLength();
        // The first comparison keeps the unsigned subtraction from wrapping.
        return length >= fileHeader && GetBE32(b) == length - fileHeader ? statusOK : statusDatabaseFailed;
    } catch (const CFileException&) {
        return statusDatabaseFailed;
    }
}

// Does nothing and reports success, so statusOK from here does not mean that a member was loaded.
// SaveToPath behaves the same way.
int CDatabaseSet::eLoadFromPath(const std::string&)
{
    return statusOK;
}

int CDatabaseSet::SaveToPath(const std::string&)
{
    return statusOK;
}

// Asserts on an index outside the list and then returns null. The set keeps ownership of the
// member.
CBaseDatabase* CDatabaseSet::GetDatabase(int index) const
{
    const bool inside = index >= 0 && index < GetDatabaseCount();
    MDN_ASSERT(kSrc, inside);
    return inside ? m_members[static_cast<std::size_t>(index)].get() : nullptr;
}

// Same lookup without the assertion, for callers to whom an index out of range is an ordinary
// case, such as GetKeyType with an arbitrary key.
CBaseDatabase* CDatabaseSet::GetDatabaseAt(int index) const
{
    return index >= 0 && index < GetDatabaseCount() ? m_members[static_cast<std::size_t>(index)].get()
                                                    : nullptr;
}

// Null means that no member has the type. The methods that forward by type turn this into false,
// -1, null or an output argument left as it was.
CBaseDatabase* CDatabaseSet::FirstOfType(std::uint16_t type) const
{
    const auto found = FindOfType(m_members, type);
    return found == m_members.end() ? nullptr : found->get();
}

void CDatabaseSet::GetIDList(std::uint16_t type, CStringArray& list) const
{
    if (CBaseDatabase* db = FirstOfType(type))
        db->GetIDList(list);
}

void CDatabaseSet::GetTypeName(std::uint16_t type, std::string& name) const
{
    if (CBaseDatabase* db = FirstOfType(type))
        name = db->GetTypeName();
}

bool CDatabaseSet::GetRecordCopy(std::uint16_t type, int index, std::unique_ptr<CBaseDBRec>& out) const
{
    CBaseDatabase* db = FirstOfType(type);
    return db && db->GetRecordCopy(index, out);
}

bool CDatabaseSet::GetReferenceRecordCopy(std::uint16_t type, int index,
                                          std::unique_ptr<CBaseDBRec>& out) const
{
    CBaseDatabase* db = FirstOfType(type);
    return db && db->GetReferenceRecordCopy(index, out);
}

// The first key part picks the member and the second the record inside it; the remaining parts are
// not used.
bool CDatabaseSet::GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const
{
    if (key.IsNull(0))
        return false;
    CBaseDatabase* db = GetDatabase(key.m_nPart[0]);
    return db && db->GetRecordCopy(key.m_nPart[1], out);
}

bool CDatabaseSet::ReplaceRecord(std::uint16_t type, int index, const CBaseDBRec& rec)
{
    CBaseDatabase* db = FirstOfType(type);
    return db && db->ReplaceRecord(index, rec);
}

bool CDatabaseSet::ReplaceReferenceRecord(std::uint16_t type, int index, const CBaseDBRec& rec)
{
    CBaseDatabase* db = FirstOfType(type);
    return db && db->ReplaceReferenceRecord(index, rec);
}

bool CDatabaseSet::DeleteRecord(std::uint16_t type, int index)
{
    CBaseDatabase* db = FirstOfType(type);
    return db && db->DeleteRecord(index);
}

int CDatabaseSet::AddRecord(std::uint16_t type, const CBaseDBRec& rec)
{
    CBaseDatabase* db = FirstOfType(type);
    return db ? db->AddRecord(rec) : -1;
}

// The returned record stays with its member and is not a copy. A key with a null second part is
// passed on without the range check, leaving the member to decide what it names.
CBaseDBRec* CDatabaseSet::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return nullptr;
    CBaseDatabase* db = GetDatabase(key.m_nPart[0]);
    if (!db)
        return nullptr;
    // Keys are built from references read in files: a record index past the
    // member's records names nothing (a runway's running number is checked
    // by its member).
    if (!key.IsNull(1) && key.m_nFlag != CVkrDatabaseKey::flagRunwayRunningNumber &&
        (key.m_nPart[1] < 0 || key.m_nPart[1] >= db->GetKeyIndexEnd()))
        return nullptr;
    return db->GetRecord(key);
}

CBaseDBRec* CDatabaseSet::GetRecordPtr(std::uint16_t type, int index) const
{
    CBaseDatabase* db = FirstOfType(type);
    return db ? db->GetRecordPtr(index) : nullptr;
}

// The member argument is overwritten even on failure, when it becomes null.
bool CDatabaseSet::FindDatabase(std::uint16_t type, CBaseDatabase*& member) const
{
    member = FirstOfType(type);
    return member != nullptr;
}

// Skips empty slots, and the first member wins if several share the type.
int CDatabaseSet::IndexOfType(std::uint16_t type) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i] && m_members[i]->GetDBType() == type)
            return static_cast<int>(i);
    return -1;
}

// The first part becomes -1 if no member has the type. The kind follows from the type's second
// nibble: 226 is 0xE2 and gives kindPilot, 178 is 0xB2 and gives kindCompany, and 0x05 gives
// kindNavigation.
CVkrDatabaseKey CDatabaseSet::MakeKey(std::uint16_t type, int recordIndex, int subIndex) const
{
    const int nibble = (type >> 4) & 0xF;
    const int kind = nibble == 0xE || nibble == 0xF   ? CVkrDatabaseKey::kindPilot
                     : nibble == 0xB || nibble == 0xD ? CVkrDatabaseKey::kindCompany
                                                      : CVkrDatabaseKey::kindNavigation;
    // Cuts an index to 16 bits and maps 0xFFFF to -1, so both -1 and 65535 come out as -1, while
    // 65541 (0x10005) comes out as 5.
    const auto part16 = [](int v) {
        const int w = v & 0xFFFF;
        return w == 0xFFFF ? -1 : w;
    };
    return CVkrDatabaseKey(IndexOfType(type), part16(recordIndex), part16(subIndex), -1, -1, kind);
}

// Returns 0 for a null key or for an index past the list.
std::uint16_t CDatabaseSet::GetKeyType(const CVkrDatabaseKey& key) const
{
    const CBaseDatabase* db = key.IsNull(0) ? nullptr : GetDatabaseAt(key.m_nPart[0]);
    return db ? db->GetDBType() : 0;
}

std::uint16_t CDatabaseSet::GetDatabaseType(int index) const
{
    const CBaseDatabase* db = GetDatabase(index);
    return db ? db->GetDBType() : 0;
}

// Translates a type code into one bit of the mask. The nine listed codes own bits 22 to 30; they
// all lie in the ranges that the default branch refuses, so they must be matched before it.
bool CDatabaseSet::IsTypeInMask(std::uint16_t type, std::uint32_t mask) const
{
    int bit = -1;
    switch (type) {
        case 241:
            bit = 22;
            break;
        case 226:
            bit = 23;
            break;
        case 242:
            bit = 24;
            break;
        case 215:
            bit = 25;
            break;
        case 178:
            bit = 26;
            break;
        case 239:
            bit = 27;
            break;
        case 238:
            bit = 28;
            break;
        case 234:
            bit = 29;
            break;
        case 235:
            bit = 30;
            break;
        default: {
            const int low = type & 0xFF;
            if ((low >= 0xB0 && low <= 0xBF) || low >= 0xD0)
                return false;
            // Keeps the low nibble and bit 8. Types 0x05 and 0x15 both give kind 5 and so bit 4,
            // mask 0x10. With bit 8 set the value is at least 256 and matches nothing. Kinds 0 and
            // 13 have no bit either.
            const int kind = type & 0x10F;
            if (kind >= 1 && kind <= 12)
                bit = kind - 1;
            else if (kind == 14)
                bit = 12;
            else if (kind == 15)
                bit = 14;
        }
    }
    // The test for a negative bit comes first because shifting by -1 is undefined.
    return bit >= 0 && (mask & (1u << bit)) != 0;
}

int CDatabaseSet::GetDatabaseHeaderSize(int index) const
{
    const CBaseDatabase* db = GetDatabase(index);
    return db ? db->GetDataOffset() : 0;
}

// Adds the set's own header size to the data offset of each member.
int CDatabaseSet::GetTotalHeaderSize()
{
    int total = GetHeaderSize();
    for (const auto& m : m_members)
        total += m->GetDataOffset();
    return total;
}

// Appends in member order; names already in the list stay.
void CDatabaseSet::GetFileNames(CStringArray& names) const
{
    for (const auto& m : m_members)
        names.push_back(m->GetFileName());
}

// The code is the index into the table, so the texts must stay in the order of the status values.
// The upper bound of 13 has to change along with the table.
std::string CDatabaseSet::GetLoadStatusText(int code) const
{
    static const char* const kTexts[] = {
        "OK",
        "The Path is invalid",
        "Invalid Drive",
        "Invalid Directory",
        "Unable to load - No Database Files Found",
        "Unable to find Header file",
        "Unable to read file",
        "Header file checksum failed",
        "Unable to load - File Conflict",
        "Unable to load - Invalid Header File",
        "Unable to load - Database Failed",
        "Database Load Cancelled",
        "Invalid header file",
        "Database is newer version than Nav Db",
    };
    const bool inside = code >= 0 && code <= 13;
    MDN_ASSERT(kSrc, inside);
    return inside ? kTexts[code] : std::string();
}

std::string CDatabaseSet::GetDBTypeString(std::uint16_t) const
{
    MDN_LOG(kSrc, "Can't get DB type string... ", 1);
    return {};
}

std::string CDatabaseSet::GetRegionString(std::uint16_t) const
{
    MDN_LOG(kSrc, "Can't get DB type string... ", 1);
    return {};
}

// For callers that need only the names; the directory entries are dropped.
int CDatabaseSet::FindFiles(CStringArray& names, const std::string& folder, const std::string& pattern)
{
    std::vector<std::filesystem::directory_entry> entries;
    return FindFiles(names, folder, pattern, entries);
}

// Appends the matching file names to names, sorted and in upper case. The entries argument
// receives the whole folder listing with the names as they are on disk, including folders and
// files that do not match, which lets a caller get back to the real spelling.
int CDatabaseSet::FindFiles(CStringArray& names, const std::string& folder, const std::string& pattern,
                            std::vector<std::filesystem::directory_entry>& entries)
{
    entries.clear();
    if (folder.empty())
        return statusInvalidPath;
    std::string dir = folder;
    // Removes one trailing separator, but leaves a path that is only "/" intact.
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    std::error_code ec;
    // The overload with an error code returns false on failure instead of throwing.
    if (!std::filesystem::is_directory(dir, ec))
        return statusInvalidDirectory;
    // "*.*" matches every name, with or without a dot.
    const std::string glob = pattern == "*.*" ? "*" : pattern;
    std::vector<std::string> found;
    bool any = false;
    // A folder that cannot be read to its end is no folder to load.
    if (!ListFolderEntries(dir, entries, ec))
        return statusCannotRead;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Temporaries of saves in progress (or killed) are no data files.
        if (IsTemporaryName(name) || fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        // Set before the folder test, so a pattern that matches only subfolders gives statusOK
        // with no name added. statusNoFiles means that nothing matched at all.
        any = true;
        std::error_code fec;
        if (entry.is_directory(fec))
            continue;
        found.push_back(UpperText(name));
    }
    if (!any)
        return statusNoFiles;
    // Only the new names are sorted; entries that the caller already had stay in front of them.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return statusOK;
}

// Lookups and listings.

CVkrDatabaseKey CDatabaseSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                      std::uint32_t mask, std::uint16_t type) const
{
    CVkrDatabaseKey result;
    result.SetNull();
    // The template gives the member its own index in the set, the value that GetRecord expects in
    // the first part of a key.
    const auto templateFor = [](int index) {
        return CVkrDatabaseKey(index, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    };
    // A nonzero type asks just the first member of that type and ignores the mask. If there is no
    // such member, the null key is returned.
    if (type != 0) {
        const int index = IndexOfType(type);
        if (index < 0)
            return result;
        return m_members[static_cast<std::size_t>(index)]->FindKey(id, lat, lon, templateFor(index));
    }
    // Without a type, members are asked in list order and the first hit ends the search, so the
    // order of the members decides which one wins when several know the ident.
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (!IsTypeInMask(m_members[i]->GetDBType(), mask))
            continue;
        const CVkrDatabaseKey key = m_members[i]->FindKey(id, lat, lon, templateFor(static_cast<int>(i)));
        if (!key.IsNull(0))
            return key;
    }
    return result;
}

void CDatabaseSet::ListMatchingKeysByDistance(const std::string& id, std::uint32_t mask, const CLatOrLon& lat,
                                              const CLatOrLon& lon, CStringArray& texts, CKeyList& keys) const
{
    ListMatchingKeys(id, mask, texts, keys);
    // Everything the two lists hold after the call above is measured. If their lengths differ,
    // only the common part is handled, and the rest stays unmeasured and unsorted.
    const std::size_t n = std::min<std::size_t>(texts.size(), static_cast<std::size_t>(keys.GetSize()));
    std::vector<double> dist(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const CBaseDBRec* rec = GetRecord(*keys.GetAt(static_cast<int>(i)));
        double course = 0, d = 0;
        // A key without a record keeps distance 0, so it is shown as 0.0nm and sorts to the front.
        if (rec)
            GetCourseDistanceLatLon(lat, lon, rec->GetLat(), rec->GetLon(), course, d);
        dist[i] = d;
        // Distances are in metres and 1,852 of them make a nautical mile, so 18,520 is shown as
        // 10.0nm.
        texts[i] += FormatString("\t %6.1fnm", d / 1852.0);
    }
    // Selection sort by distance; a later entry wins only when strictly nearer.
    for (std::size_t p = 0; p + 1 < n; ++p) {
        // Finds the nearest of the entries after p. The swap moves entry p far back, so equal
        // distances can change order: 5a, 5b, 3 becomes 3, 5b, 5a.
        std::size_t best = p + 1;
        for (std::size_t j = p + 2; j < n; ++j)
            if (dist[j] < dist[best])
                best = j;
        if (dist[best] < dist[p]) {
            std::swap(dist[p], dist[best]);
            std::swap(texts[p], texts[best]);
            // The key is copied first because the next line overwrites its place. Distances, texts
            // and keys have to move together, since they are matched by index alone.
            const CVkrDatabaseKey kp = *keys.GetAt(static_cast<int>(p));
            keys.SetAt(static_cast<int>(p), *keys.GetAt(static_cast<int>(best)));
            keys.SetAt(static_cast<int>(best), kp);
        }
    }
}

// Logs and leaves both lists as they are; ListMatchingKeysInDatabase and the procedure and airway
// listings below do likewise with their output arguments.
void CDatabaseSet::ListMatchingKeys(const std::string&, std::uint32_t, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "ListMatchingKeys ", 1);
}

void CDatabaseSet::FindMatchingIdents(const CIdentAsks& asks, std::uint32_t mask,
                                      std::vector<char>& found) const
{
    // Each ident is looked up through ListMatchingKeys with the same mask, so a match here follows
    // the same rules as a listing.
    asks.AskEach(found, [&](const std::string& id, CStringArray& texts, CKeyList& keys) {
        ListMatchingKeys(id, mask, texts, keys);
    });
}

void CDatabaseSet::ListMatchingKeysInDatabase(const std::string&, const CVkrDatabaseKey&, CStringArray&,
                                              CKeyList&) const
{
    MDN_LOG(kSrc, " Cant; ListMatchingKeys", 1);
}

void CDatabaseSet::GetProceduralKey(const ProcKeyWhat&, CVkrDatabaseKey&) const
{
    MDN_LOG(kSrc, "Can't GetProceduralKey ", 1);
}

void CDatabaseSet::ListApproaches(const CVkrDatabaseKey&, const CVkrDatabaseKey&, std::uint8_t, CStringArray&,
                                  CStringArray&, CKeyList&, CStringArray&, CStringArray&) const
{
    MDN_LOG(kSrc, "Can't ListApproaches ", 1);
}

void CDatabaseSet::ListApproaches(const CVkrDatabaseKey&, const CVkrDatabaseKey&, std::uint8_t, CStringArray&,
                                  CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListApproaches ", 1);
}

void CDatabaseSet::ListApproachTrans(const CVkrDatabaseKey&, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListApproachTrans ", 1);
}

void CDatabaseSet::ListSIDs(const CVkrDatabaseKey&, const CVkrDatabaseKey&, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListSIDs ", 1);
}

void CDatabaseSet::ListSTARs(const CVkrDatabaseKey&, const CVkrDatabaseKey&, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListSTARs ", 1);
}

void CDatabaseSet::ListEnrouteTrans(const CVkrDatabaseKey&, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListEnrouteTrans ", 1);
}

void CDatabaseSet::ListRunwayTrans(const CVkrDatabaseKey&, CStringArray&) const
{
    MDN_LOG(kSrc, "Can't ListRunwayTrans ", 1);
}

void CDatabaseSet::ListAirways(const CVkrDatabaseKey&, CStringArray&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListAirways ", 1);
}

void CDatabaseSet::ListAirwayElements(const CVkrDatabaseKey&, CKeyList&) const
{
    MDN_LOG(kSrc, "Can't ListAirwayElements ", 1);
}

// Logs and returns a null key, so a caller can test the result with IsNull. The overload with
// idents does the same.
CVkrDatabaseKey CDatabaseSet::GetAirwayExitKey(const CVkrDatabaseKey&, const CRouteElementBody&) const
{
    MDN_LOG(kSrc, "Can't GetAirwayExitKey ", 1);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

CVkrDatabaseKey CDatabaseSet::GetAirwayExitKey(const CVkrDatabaseKey&, const std::string&, const std::string&,
                                               const std::string&) const
{
    MDN_LOG(kSrc, "Can't GetAirwayExitKey ", 1);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

// The caller sets the number of results by the size of distances: its entries and the parallel
// keys compete with the records found, and the list keeps its length. The distances must be in
// ascending order for the sorted inserts. Work goes in two passes, first collecting candidates
// from the nearest member outwards, then merging them in member order.
void CDatabaseSet::ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                              CDoubleArray& distances, CKeyList& keys) const
{
    const int n = distances.GetSize();
    // Members that name their candidates first are looked at nearest first,
    // each with the n-th smallest distance found so far, which skips the
    // far ones; the merge below then keeps member order.
    struct Candidates {
        const INearestCandidates* member = nullptr;
        bool ready = false;
        std::vector<std::pair<int, double>> records;
    };
    std::vector<Candidates> found(m_members.size());
    // The n smallest distances so far (largest on top): the list's own
    // entries, then the candidates. Nothing farther can reach the list.
    std::priority_queue<double> best;
    // If the two lists differ in length, or are empty, no candidates are collected; every slot
    // stays not ready and each member in the mask goes through ListNearest.
    if (n > 0 && keys.GetSize() == n) {
        std::vector<std::pair<double, std::size_t>> order;
        const double lat0 = lat.GetRadians(), lon0 = lon.GetRadians();
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (!IsTypeInMask(m_members[i]->GetDBType(), mask))
                continue;
            // A member that does not implement the interface gives null here and is served by
            // ListNearest in the merge.
            found[i].member = dynamic_cast<const INearestCandidates*>(m_members[i].get());
            if (found[i].member)
                order.emplace_back(found[i].member->NearestBound(lat0, lon0), i);
        }
        // At the same bound, the member of more records first: its n-th
        // distance, the limit of the others, is likely the smallest.
        std::stable_sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return m_members[a.second]->GetRecordCount() > m_members[b.second]->GetRecordCount();
        });
        // From here on the queue holds exactly n values, as each pop is paired with a push. Its
        // top is the n-th smallest distance known, and it can only shrink.
        for (int k = 0; k < n; ++k)
            best.push(distances.GetData()[k]);
        // First the members' upper bounds: the n-th smallest of them and
        // the entries limits every member's exact solutions to about the
        // records the list ends with.
        std::priority_queue<double> upper = best;
        std::vector<double> bounds;
        for (const auto& [bound, i] : order) {
            if (bound > upper.top() + 1.0)
                continue;
            bounds.clear();
            // Upper bounds go into a separate copy. Mixed into best, a record could take two of
            // the n places, once by its bound and once by its exact distance, and the limit would
            // drop too low.
            found[i].member->NearestUpperBounds(lat0, lon0, n, upper.top(), bounds);
            for (const double u : bounds)
                if (u < upper.top()) {
                    upper.pop();
                    upper.push(u);
                }
        }
        for (const auto& [bound, i] : order) {
            Candidates& c = found[i];
            const double limit = std::min(best.top(), upper.top());
            // The bound is in metres; a metre covers its rounding.
            if (bound > limit + 1.0) {
                // Ready with no records means that the member is finished: the merge adds nothing
                // for it and does not call its ListNearest.
                c.ready = true;
                continue;
            }
            // A false result leaves the member to ListNearest in the merge below.
            c.ready = c.member->NearestCandidates(lat0, lon0, n, limit, c.records);
            // With n = 3 and 10, 20, 30 in the queue, a candidate at 12 replaces 30 and the limit
            // for the next member becomes 20.
            for (const auto& record : c.records)
                if (record.second < best.top()) {
                    best.pop();
                    best.push(record.second);
                }
        }
    }
    // Goes by list index, not by bound, so that records at equal distance enter in the same order
    // as if each member had been listed in turn. The mask is tested again because slots of
    // excluded members are also not ready and would otherwise reach ListNearest.
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (!IsTypeInMask(m_members[i]->GetDBType(), mask))
            continue;
        const CVkrDatabaseKey keyTemplate(static_cast<int>(i), -1, -1, -1, -1,
                                          CVkrDatabaseKey::kindNavigation);
        const Candidates& c = found[i];
        if (!c.ready) {
            m_members[i]->ListNearest(lat, lon, keyTemplate, distances, keys);
            continue;
        }
        // As the member's ListNearest inserts them.
        const double last = best.top();
        for (const auto& [index, distance] : c.records) {
            // Written as a negation so that a NaN distance is dropped too. A distance equal to the
            // limit still goes on to the insert.
            if (!(distance <= last))
                continue;
            // Inserting 12 into 10, 20, 30 returns position 1 and makes four entries. The key goes
            // to the same position, then both lists drop index 3, which restores length n and
            // keeps them parallel. A negative position means that the distance found no place.
            const int at = distances.InsertSorted(distance);
            if (at < 0)
                continue;
            keys.InsertAt(at, c.member->NearestKey(keyTemplate, index));
            keys.RemoveAt(n);
            distances.RemoveAt(n, 1);
        }
    }
    MDN_ASSERT(kSrc, distances.GetSize() == keys.GetSize());
}

// Logs, returns an empty string and leaves the string argument unchanged.
std::string CDatabaseSet::GetApproachRunwayIDStrForStar(std::string&, const CVkrDatabaseKey&,
                                                        const CVkrDatabaseKey&, const std::string&) const
{
    MDN_LOG(kSrc, "Can't GetApproachRunwayIDStrForStar ", 1);
    return {};
}

void CDatabaseSet::GetRouteDisplayRec(CRouteElListRec&, const CVkrDatabaseKey&) const
{
    MDN_LOG(kSrc, "Can't GetRouteDisplayRec ", 1);
}

// Adds the header size to the length that the member reports. An index outside the list asserts in
// GetDatabase and gives 0.
std::uint32_t CDatabaseSet::GetDatabaseFileSize(int index) const
{
    const CBaseDatabase* db = GetDatabase(index);
    return db ? static_cast<std::uint32_t>(db->GetHeaderSize()) + db->GetFileLength() : 0;
}
