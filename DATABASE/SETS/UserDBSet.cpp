#include "DATABASE/SETS/UserDBSet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/SETS/CompanyMembers.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "foundation/SetFiles.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/Cp1252.h"
#include "platform/core/DestroyAside.h"
#include "platform/core/File.h"
#include "platform/core/FolderListing.h"
#include "platform/core/MemFile.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\USERSET";
constexpr std::size_t kHeaderBuffer = 4096;
constexpr std::size_t kShortHeader = 80;
constexpr std::size_t kLongHeader = 104;
// A header file is a few dozen bytes; anything longer is not one.
constexpr std::uint64_t kMaxHeaderFile = 4096;
constexpr std::uint32_t kSecondsPerDay = 86400;

// A text field as stored: its characters up to the first zero, at most the
// width.
std::string FieldText(const unsigned char* bytes, std::size_t width)
{
    const auto* text = reinterpret_cast<const char*>(bytes);
    return Cp1252ToUtf8(std::string_view(text, strnlen(text, width)));
}

void PutText(const std::string& text, unsigned char* field, int width)
{
    CopyToFixedField(text, reinterpret_cast<char*>(field), width);
}

// The packed date of a time, or day word 0xFFFF kept as read.
CTime DecodeDate(std::uint16_t day, std::uint16_t year)
{
    try {
        return PackedDateToTime(day, year);
    } catch (const CNotSupportedException&) {
        throw CArchiveException(CArchiveException::badSchema);
    }
}
}  // namespace

IMPLEMENT_DYNCREATE(CUserDBSet, CDatabaseSet)

CUserDBSet::CUserDBSet() : m_pJep(GetAppNavSet())
{
    if (m_pJep) {
        m_strRegion1 = m_pJep->GetRegionName1();
        m_strRegion2 = m_pJep->GetRegionName2();
        m_timeSecond = m_pJep->GetSecondDate();
        m_timeExpiration = m_pJep->GetExpirationDate();
    }
    m_timeModified = CTime::GetCurrentTime();
}

CUserDBSet::~CUserDBSet()
{
    DropMembers();
}

CJeppesenDBSet* CUserDBSet::GetAppNavSet()
{
    CDatabaseSet* set = GetAppState().GetNavDatabaseSet();
    return set && set->IsKindOf(RUNTIME_CLASS(CJeppesenDBSet)) ? static_cast<CJeppesenDBSet*>(set) : nullptr;
}

CDatabaseSet* CUserDBSet::GetNavSet() const
{
    return m_pJep;
}

void CUserDBSet::SetRegionNames(const std::string& region1, const std::string& region2)
{
    m_strRegion1 = region1;
    m_strRegion2 = region2;
}

int CUserDBSet::MemberSystemType(int type)
{
    if (type >= 0 && type <= 3)
        return type;
    MDN_ASSERT(kSrc, false);
    return 4;
}

// Header record.

void CUserDBSet::Serialize(CArchive& ar)
{
    SerializeHeaderRecord(ar, m_nByteSum, nullptr, EHeaderRules::base);
}

void CUserDBSet::SerializeHeaderRecord(CArchive& ar, std::uint32_t& checksum, std::string* title,
                                       EHeaderRules rules)
{
    const std::size_t length = title ? kLongHeader : kShortHeader;
    // Offset of the content mask: the title moves the tail by 24 bytes.
    const std::size_t tail = title ? 88 : 64;
    unsigned char b[kLongHeader] = {};
    if (ar.IsStoring()) {
        if (rules == EHeaderRules::company)
            MDN_ASSERT(kSrc, m_nSystemType == 3 ? m_nCycle > 1000 : m_nCycle > 100);
        else if (rules == EHeaderRules::base)
            MDN_ASSERT(kSrc, m_nCycle > 100 && m_nCycle <= 1000);
        PutBE32(checksum, b);
        PutBE16(m_nCycle, b + 4);
        PutBE32(m_nHeaderLength, b + 6);
        b[10] = m_nDiskByte;
        b[11] = m_nFormatByte;
        PutText(m_strCreator, b + 12, 14);
        PutText(m_strVersion, b + 26, 14);
        PutText(m_strRegion1, b + 40, 12);
        PutText(m_strRegion2, b + 52, 12);
        if (title)
            PutText(*title, b + 64, 24);
        PutBE32(m_nContentMask, b + tail);
        std::uint16_t day = 0, year = 0;
        TimeToPackedDate(m_timeExpiration, day, year);
        PutBE16(day, b + tail + 4);
        PutBE16(year, b + tail + 6);
        TimeToPackedDate(m_timeModified, day, year);
        PutBE16(day, b + tail + 8);
        PutBE16(year, b + tail + 10);
        const std::tm tm = m_timeModified.GetLocalTm();
        PutBE32(static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec), b + tail + 12);
        ar.Write(b, length);
        return;
    }

    ar.ReadExact(b, length);
    const std::uint16_t cycle = GetBE16(b + 4);
    const std::uint8_t format = b[11];
    switch (rules) {
        case EHeaderRules::base:
            MDN_ASSERT(kSrc, m_nCycle <= 1000);
            if (cycle < 101 || format != 2)
                throw CArchiveException(CArchiveException::badSchema);
            break;
        case EHeaderRules::company:
            MDN_ASSERT(kSrc, m_nSystemType == 3 ? cycle > 1000 : cycle > 100);
            MDN_ASSERT(kSrc, format == 7 || format == 9);
            break;
        case EHeaderRules::pilot:
            MDN_ASSERT(kSrc, format == 2);
            break;
    }
    // Dates first: a value the calendar cannot hold fails the read before
    // any field changes.
    const std::uint16_t expDay = GetBE16(b + tail + 4);
    CTime expiration = m_timeExpiration;
    if (expDay != 0xFFFF || rules == EHeaderRules::company)
        expiration = DecodeDate(expDay, GetBE16(b + tail + 6));
    const std::uint32_t seconds = GetBE32(b + tail + 12);
    if (seconds >= kSecondsPerDay)
        throw CArchiveException(CArchiveException::badSchema);
    const std::tm date = DecodeDate(GetBE16(b + tail + 8), GetBE16(b + tail + 10)).GetLocalTm();
    const CTime modified(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, static_cast<int>(seconds / 3600),
                         static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));

    checksum = GetBE32(b);
    m_nCycle = cycle;
    m_nHeaderLength = GetBE32(b + 6);
    m_nDiskByte = b[10];
    m_nFormatByte = format;
    m_strCreator = FieldText(b + 12, 14);
    m_strVersion = FieldText(b + 26, 14);
    m_strRegion1 = FieldText(b + 40, 12);
    m_strRegion2 = FieldText(b + 52, 12);
    if (title)
        *title = FieldText(b + 64, 24);
    m_nContentMask = GetBE32(b + tail);
    m_timeExpiration = expiration;
    if (modified != m_timeModified)
        m_timeStampClock = CTime();  // not a stamp this set made
    m_timeModified = modified;
    m_bStampWritten = true;  // the time is that of a file
}

namespace {
// A storing archive's file that keeps what is written in memory.
class CByteImage : public CFile {
public:
    std::vector<unsigned char> m_bytes;
    bool IsOpen() const override { return true; }
    void Write(const void* buffer, std::size_t count) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        m_bytes.insert(m_bytes.end(), p, p + count);
    }
    void Close() override {}
    void Abort() noexcept override {}
    void Flush() override {}
};
}  // namespace

int CUserDBSet::WriteHeaderFile(const std::string& path)
{
    if (m_nSystemType < 0 || m_nSystemType > 3) {
        // No record layout: writing would leave a file of a checksum alone.
        MDN_ASSERT(kSrc, false);
        return 1;
    }
    CByteImage image;
    try {
        CArchive ar(&image, CArchive::store, kHeaderBuffer);
        Serialize(ar);
        ar.Close();
    } catch (const CArchiveException&) {
        return 1;
    }
    std::vector<unsigned char>& b = image.m_bytes;
    if (b.size() < 4)
        return 1;
    std::uint32_t value;
    if (m_nSystemType == 3) {
        value = Crc32Q(b.data() + 4, b.size() - 4);
        m_nCRC = value;
    } else {
        value = 0u - ByteSum(b.data() + 4, b.size() - 4);
        m_nByteSum = value;
    }
    PutBE32(value, b.data());
    return PutHeaderFile(path, b);
}

int CUserDBSet::PutHeaderFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    RemoveStaleTemporaries(path);
    const std::string temp = TemporaryPathFor(path);
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite))
        return 1;
    try {
        file.Write(bytes.data(), bytes.size());
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        std::remove(temp.c_str());
        return 1;
    }
    return CommitTemporary(temp, path) ? 0 : 1;
}

int CUserDBSet::ReadHeaderFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return statusInvalidHeaderFile;
    try {
        const std::uint64_t length = file.GetLength();
        if (length < 4 || length > kMaxHeaderFile)
            return statusInvalidHeaderFile;
        {
            CArchive ar(&file, CArchive::load, kHeaderBuffer);
            Serialize(ar);
        }
        file.Seek(4, CFile::begin);
        bool good;
        if (m_nSystemType == 3)
            good = FileCrc32Q(file, static_cast<std::size_t>(length - 4)) == m_nCRC;
        else
            good = m_nByteSum + FileByteChecksum(file, 0) == 0;
        return good ? statusOK : statusChecksum;
    } catch (const CFileException&) {
        return statusInvalidHeaderFile;
    } catch (const CArchiveException&) {
        return statusInvalidHeaderFile;
    }
}

void CUserDBSet::StampFromNavSet(const CJeppesenDBSet* jep)
{
    if (!jep)
        return;
    m_nCycle = jep->GetCycle();
    m_strRegion1 = jep->GetRegionName1();
    m_strRegion2 = jep->GetRegionName2();
    m_timeExpiration = jep->GetExpirationDate();
    m_timeSecond = jep->GetSecondDate();
}

// Folder listing.

int CUserDBSet::ListFolder(const std::string& folder, CStringArray& names, const std::string& realFolder)
{
    m_realPaths.clear();
    const int listed = FindFiles(names, folder, "*.*");
    if (listed != statusOK)
        return listed;
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    if (!ListFolderEntries(folder, entries, ec))
        return statusCannotRead;
    std::set<std::string> bases;
    for (const auto& name : names)
        bases.insert(SetFileBase(name));
    bool folders = false;
    // Names that differ only in case keep the order of their names.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::string real = entry.path().filename().string();
        const std::string upper = UpperAscii(real);
        m_realPaths.emplace(upper, JoinPath(realFolder.empty() ? folder : realFolder, real));
        // A folder under a data file's name where no file of its name is
        // there is listed too: as a member it fails to load, and the set is
        // refused rather than opened without it. Beside a file of its name
        // it is no file of the set.
        std::error_code typeError;
        if (IsSetFileName(upper) && !IsTemporaryName(real) && entry.is_directory(typeError) &&
            !bases.count(SetFileBase(upper))) {
            names.push_back(upper);
            folders = true;
        }
    }
    if (folders)
        std::sort(names.begin(), names.end());
    return statusOK;
}

std::string CUserDBSet::PathOf(const std::string& name) const
{
    const auto it = m_realPaths.find(name);
    return it != m_realPaths.end() ? it->second : JoinPath(m_strPath, name);
}

std::string CUserDBSet::DiskName(const std::string& name, std::size_t nth) const
{
    auto [it, end] = m_realPaths.equal_range(name);
    for (; it != end; ++it, --nth)
        if (nth == 0)
            return std::filesystem::path(it->second).filename().string();
    return name;
}

std::string CUserDBSet::DiskNamePair(const std::string& first, const std::string& second) const
{
    return DiskName(first) + " and " + DiskName(second, first == second ? 1 : 0);
}

// Key routing.

bool CUserDBSet::GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const
{
    if (key.IsNull(0) || key.m_nKind == CVkrDatabaseKey::kindPilot ||
        key.m_nKind == CVkrDatabaseKey::kindCompany)
        return CDatabaseSet::GetRecordCopyByKey(key, out);
    return m_pJep && m_pJep->GetRecordCopyByKey(key, out);
}

CBaseDBRec* CUserDBSet::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.m_nKind == CVkrDatabaseKey::kindPilot)
        return GetRecordRouted(key, CVkrDatabaseKey::kindPilot);
    return GetRecordRouted(key, CVkrDatabaseKey::kindCompany);
}

CBaseDBRec* CUserDBSet::GetRecordRouted(const CVkrDatabaseKey& key, int ownKind) const
{
    if (key.IsNull(0))
        return nullptr;
    if (key.m_nKind == ownKind)
        return CDatabaseSet::GetRecord(key);
    return m_pJep ? m_pJep->GetRecord(key) : nullptr;
}

CVkrDatabaseKey CUserDBSet::MakeKey(std::uint16_t type, int recordIndex, int subIndex) const
{
    if (m_pJep)
        return m_pJep->MakeKey(type, recordIndex, subIndex);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

std::uint16_t CUserDBSet::GetKeyType(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(0))
        return 0;
    if (key.m_nKind == CVkrDatabaseKey::kindNavigation)
        return m_pJep ? m_pJep->GetKeyType(key) : 0;
    const CBaseDatabase* db = GetDatabaseAt(key.m_nPart[0]);
    return db ? db->GetDBType() : 0;
}

int CUserDBSet::GetHeaderSize() const
{
    MDN_LOG(kSrc, "GetHeaderSize ", 1);
    return 0;
}

void CUserDBSet::SetSystemType(int type)
{
    m_nSystemType = type;
    const int memberType = MemberSystemType(type);
    for (const auto& m : m_members)
        if (m)
            m->SetSystemType(memberType);
}

std::string CUserDBSet::GetRegionString(std::uint16_t type) const
{
    if ((type >= 0xE0 && type <= 0xEF) || (type >= 0xF0 && type <= 0xFF))
        return "Pilot Region";
    return m_pJep ? m_pJep->GetRegionString(type) : std::string();
}

// Queries the navigation set answers.

CVkrDatabaseKey CUserDBSet::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                    std::uint32_t mask, std::uint16_t type) const
{
    if (m_pJep)
        return m_pJep->FindKey(id, lat, lon, mask, type);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

void CUserDBSet::ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                  CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListMatchingKeys(id, mask, texts, keys);
}

void CUserDBSet::ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key,
                                            CStringArray& texts, CKeyList& keys) const
{
    if (key.m_nKind == CVkrDatabaseKey::kindPilot || key.m_nKind == CVkrDatabaseKey::kindCompany) {
        if (const CBaseDatabase* db = GetDatabaseAt(key.m_nPart[0]))
            db->ListMatchingKeys(id, key, texts, keys);
        return;
    }
    if (m_pJep)
        m_pJep->ListMatchingKeysInDatabase(id, key, texts, keys);
}

void CUserDBSet::GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (m_pJep)
        m_pJep->GetProceduralKey(what, key);
    else
        key.SetNull();
}

void CUserDBSet::ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                CKeyList& keys, CStringArray& names3, CStringArray& names4) const
{
    if (m_pJep)
        m_pJep->ListApproaches(memberKey, airportKey, runwayCode, names1, names2, keys, names3, names4);
}

void CUserDBSet::ListApproaches(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                                std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListApproaches(memberKey, airportKey, runwayCode, names, keys);
}

void CUserDBSet::ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListApproachTrans(procKey, names, keys);
}

void CUserDBSet::ListSIDs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                          CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListSIDs(memberKey, airportKey, names, keys);
}

void CUserDBSet::ListSTARs(const CVkrDatabaseKey& memberKey, const CVkrDatabaseKey& airportKey,
                           CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListSTARs(memberKey, airportKey, names, keys);
}

void CUserDBSet::ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListEnrouteTrans(procKey, names, keys);
}

void CUserDBSet::ListRunwayTrans(const CVkrDatabaseKey& procKey, CStringArray& names) const
{
    if (m_pJep)
        m_pJep->ListRunwayTrans(procKey, names);
}

void CUserDBSet::ListAirways(const CVkrDatabaseKey& fixKey, CStringArray& names, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListAirways(fixKey, names, keys);
}

void CUserDBSet::ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListAirwayElements(airwayKey, keys);
}

CVkrDatabaseKey CUserDBSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                             const CRouteElementBody& airwayBody) const
{
    if (m_pJep)
        return m_pJep->GetAirwayExitKey(airwayMemberKey, airwayBody);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

CVkrDatabaseKey CUserDBSet::GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                             const std::string& airwayId, const std::string& entryId,
                                             const std::string& exitId) const
{
    if (m_pJep)
        return m_pJep->GetAirwayExitKey(airwayMemberKey, airwayId, entryId, exitId);
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

void CUserDBSet::ListNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                            CDoubleArray& distances, CKeyList& keys) const
{
    if (m_pJep)
        m_pJep->ListNearby(lat, lon, mask, distances, keys);
}

std::string CUserDBSet::GetApproachRunwayIDStrForStar(std::string& text, const CVkrDatabaseKey& starKey,
                                                      const CVkrDatabaseKey& approachMemberKey,
                                                      const std::string& approachName) const
{
    if (m_pJep)
        return m_pJep->GetApproachRunwayIDStrForStar(text, starKey, approachMemberKey, approachName);
    return {};
}

void CUserDBSet::GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) const
{
    if (m_pJep)
        m_pJep->GetRouteDisplayRec(row, key);
}

// Lookups over the own members.

CVkrDatabaseKey CUserDBSet::FindOwnKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                       std::uint32_t mask, std::uint16_t type, int kind) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        const CBaseDatabase& db = *m_members[static_cast<std::size_t>(i)];
        if (type != 0 ? db.GetDBType() != type : !IsTypeInMask(db.GetDBType(), mask))
            continue;
        CVkrDatabaseKey key = db.FindKey(id, lat, lon, CVkrDatabaseKey(i, -1, -1, -1, -1, kind));
        if (!key.IsNull(0)) {
            key.m_nKind = kind;
            return key;
        }
    }
    CVkrDatabaseKey key = CUserDBSet::FindKey(id, lat, lon, mask, type);
    if (!key.IsNull(0))
        key.m_nKind = CVkrDatabaseKey::kindNavigation;
    return key;
}

void CUserDBSet::ListOwnMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                     CKeyList& keys, int kind) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (IsTypeInMask(m_members[static_cast<std::size_t>(i)]->GetDBType(), mask))
            ListMatchingKeysInDatabase(id, CVkrDatabaseKey(i, -1, -1, -1, -1, kind), texts, keys);
    CUserDBSet::ListMatchingKeys(id, mask, texts, keys);
}

void CUserDBSet::ListOwnNearby(const CLatOrLon& lat, const CLatOrLon& lon, std::uint32_t mask,
                               CDoubleArray& distances, CKeyList& keys, int kind) const
{
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        const CBaseDatabase& db = *m_members[static_cast<std::size_t>(i)];
        if (IsTypeInMask(db.GetDBType(), mask))
            db.ListNearest(lat, lon, CVkrDatabaseKey(i, -1, -1, -1, -1, kind), distances, keys);
    }
    CUserDBSet::ListNearby(lat, lon, mask, distances, keys);
}

// Loading and saving.

int CUserDBSet::eLoadFromPath(const std::string&)
{
    MDN_LOG(kSrc, "eLoadFromPath ", 1);
    return statusOK;
}

int CUserDBSet::GetRoutesLeftOut() const
{
    int leftOut = 0;
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (const CBaseDatabase* db = GetDatabase(i))
            leftOut += CompanyMembers::RoutesLeftOut(*db);
    return leftOut;
}

int CUserDBSet::SaveToPath(const std::string& path)
{
    m_bStampWritten = true;
    const int header = eSaveHeaderFile(path);
    if (header != 0)
        return header;
    return eSaveDatabaseFiles(path);
}

int CUserDBSet::WriteDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                          bool exportOrder, const CFolderIdentity* chosen)
{
    m_strDiskRefusal.clear();
    const int newDiskByte = ExportDiskByte(disk, diskCount);
    if (newDiskByte < 0)
        return statusDatabaseFailed;
    // The disk's folder is there already (the disk check made it); a
    // folder chosen is reached through its identity alone.
    std::error_code ec;
    if (!chosen && !std::filesystem::is_directory(folder, ec)) {
        MDN_LOG(kSrc, "No such folder: " + folder, 1);
        return 1;
    }
    // The disk's set is replaced whole, as a save replaces one: the files
    // are written into a stage and put in place by the folder writer, the
    // headers last. Every numbered file of the disk goes unless the new set
    // has it, every set's header (of any kind) first; other files stay.
    CAtomicFolderWriter writer(folder, IsSetFileName, chosen);
    if (chosen)
        writer.SetOpenedAs(*chosen);
    writer.SetSetKeys(IsAnySetHeaderName);
    // The disk travels: no previous files of a failed write go with it.
    writer.SetKeepsNoPrevious(true);
    // Nothing but the set (and what the user put there) goes to the aircraft.
    writer.SetNoLockFileLeft();
    writer.SetUse(EFolderUse::exportDisk);
    if (!writer.Begin()) {
        m_strDiskRefusal = writer.GetRefusal();
        MDN_LOG(kSrc, writer.GetRefusal().empty() ? "Unable to write to " + folder : writer.GetRefusal(), 1);
        return 1;
    }
    const std::string& stage = writer.GetStagePath();
    const std::uint8_t diskByte = m_nDiskByte;
    const std::uint32_t mask = m_nContentMask;
    m_nDiskByte = static_cast<std::uint8_t>(newDiskByte);
    if (!exportOrder)
        SetDbTypes(first, last);
    m_bStampWritten = true;
    ClearFileFailure();
    // The header says what the set is before its members are written.
    int result = eSaveHeaderFile(stage);
    if (result == 0) {
        last = std::min(last, GetDatabaseCount() - 1);
        result =
            exportOrder ? eExportDatabaseFiles(stage, first, last) : eSaveDatabaseFiles(stage, first, last);
    }
    m_nDiskByte = diskByte;
    m_nContentMask = mask;
    if (result != 0) {
        // A full disk is said as such.
        m_strDiskRefusal =
            FailureText(writer.GetTargetPath(), LastFileFailure().error, "the disk was not changed");
        return result;
    }
    const CCommitOutcome outcome = writer.Commit();
    switch (outcome.result) {
        case ECommit::committed:
            return 0;
        case ECommit::committedPreviousKept:
            MDN_LOG(kSrc, "Disk written to " + folder + "; the previous files are kept in " + outcome.kept,
                    1);
            return 0;
        case ECommit::unchanged:
        case ECommit::previousKeptNoSet:
            break;
    }
    m_strDiskRefusal = outcome.refusal;
    // The disk holds no set now: the message says so, and where the
    // previous files are (the next export of the disk removes them).
    if (outcome.result == ECommit::previousKeptNoSet) {
        if (m_strDiskRefusal.empty())
            m_strDiskRefusal = "The new files could not all be put in place in " + writer.GetTargetPath() +
                               ", and the disk holds no set now. Check the disk, then try again.";
        if (!outcome.kept.empty())
            m_strDiskRefusal += KeptFilesNotice(outcome, EKeptBy::save);
    }
    MDN_LOG(kSrc,
            "Unable to put the disk's files in place in " + folder +
                (outcome.kept.empty() ? std::string() : "; the previous files are kept in " + outcome.kept) +
                RefusalNotice(outcome.refusal),
            1);
    return 1;
}

int CUserDBSet::eSaveToDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                            const CFolderIdentity* chosen)
{
    return WriteDisk(folder, first, last, disk, diskCount, false, chosen);
}

int CUserDBSet::eExportToDisk(const std::string& folder, int first, int last, int disk, int diskCount,
                              const CFolderIdentity* chosen)
{
    return WriteDisk(folder, first, last, disk, diskCount, true, chosen);
}

std::string CUserDBSet::GetLoadFailureText(int status) const
{
    std::string text = GetLoadStatusText(status);
    if (!m_strFailedFile.empty())
        text += ": " + m_strFailedFile;
    if (status == statusConflict && !m_strFailedFile.empty())
        text += "\n\nOne of the two files must be removed or renamed before the set can be opened.";
    return text;
}

int CUserDBSet::eCreateNew(const std::string&)
{
    MDN_LOG(kSrc, "eCreateNew ", 1);
    return statusOK;
}

bool CUserDBSet::IsSameNavRegion() const
{
    return m_pJep && m_strRegion1 == m_pJep->GetRegionName1() && m_strRegion2 == m_pJep->GetRegionName2();
}

bool CUserDBSet::IsSameNavCycle() const
{
    return m_pJep && m_nCycle == m_pJep->GetCycle();
}

int CUserDBSet::CompareNavDBDate() const
{
    if (!m_pJep)
        return 0;
    const CTime loaded = m_pJep->GetExpirationDate();
    return m_timeExpiration > loaded ? 1 : m_timeExpiration < loaded ? -1 : 0;
}

void CUserDBSet::RemoveNonUserFilenames(CStringArray&)
{
    MDN_LOG(kSrc, "RemoveNonUserFilenames ", 1);
}

bool CUserDBSet::HasNavHeaderFile(const CStringArray& names) const
{
    const std::size_t at = FindSetHeader(ESetFiles::navigation, names);
    return at < names.size() && IsNavCycleHeaderName(names[at]);
}

void CUserDBSet::TouchModificationTime()
{
    // The clock's time. A change within the second of a header written out
    // (or read) still gets a time of its own, one second later: the
    // header's time (one second) tells versions apart. The stamp is within
    // that second when it equals the clock, or is ahead of it only by the
    // seconds added here (made at a clock reading not later than now); a
    // stamp ahead of the clock for any other reason is not carried on.
    const CTime now = CTime::GetCurrentTime();
    const bool bumped = m_timeStampClock != CTime() && m_timeStampClock <= now;
    const bool sameSecond = m_timeModified == now || (m_timeModified > now && bumped);
    if (!sameSecond)
        m_timeModified = now;
    else if (m_bStampWritten)
        m_timeModified = m_timeModified + 1;
    m_timeStampClock = now;
    m_bStampWritten = false;
}

std::string CUserDBSet::GetUserDbFilename(int) const
{
    MDN_LOG(kSrc, " GetUserDbFilename", 1);
    return {};
}

void CUserDBSet::GetJepUpdateList(CJepUpdateList&)
{
    MDN_LOG(kSrc, "GetJepUpdateList ", 1);
}

void CUserDBSet::NotifyMembers()
{
    for (const auto& m : m_members)
        if (m)
            m->ReservedHook(this);
}

int CUserDBSet::eLoadHeaderFile(CStringArray&)
{
    MDN_LOG(kSrc, "eLoadHeaderFile ", 1);
    return statusOK;
}

int CUserDBSet::eSaveHeaderFile(const std::string&)
{
    MDN_LOG(kSrc, " eSaveHeaderFile", 1);
    return 0;
}

int CUserDBSet::eLoadDatabaseFiles(CStringArray&)
{
    MDN_LOG(kSrc, " eLoadDatabaseFiles", 1);
    return statusOK;
}

int CUserDBSet::eSaveDatabaseFiles(const std::string&, int, int)
{
    MDN_LOG(kSrc, "eSaveDatabaseFiles ", 1);
    return 0;
}

int CUserDBSet::eSaveDatabaseFiles(const std::string&)
{
    MDN_LOG(kSrc, "eSaveDatabaseFiles ", 1);
    return 0;
}

int CUserDBSet::eExportDatabaseFiles(const std::string&, int, int)
{
    MDN_LOG(kSrc, "eExportDatabaseFiles ", 1);
    return 0;
}

void CUserDBSet::SetDbTypes(int, int)
{
    MDN_LOG(kSrc, " SetDbTypes", 1);
}

int CUserDBSet::SaveMemberFile(CBaseDatabase& db, const std::string& folder, int number)
{
    return db.SaveFile(folder, number);
}

std::unique_ptr<CUserDBSet::CDeferredFound> CUserDBSet::CheckBesideCommit(
    const std::vector<std::unique_ptr<CBaseDatabase>>&)
{
    return nullptr;
}

void CUserDBSet::FinishDeferredChecks(std::vector<std::unique_ptr<CBaseDatabase>>&, bool,
                                      std::unique_ptr<CDeferredFound>)
{
}

namespace {
// A file read whole into memory (no copy, nothing cleared first); false
// when it does not read.
bool ReadWholeFile(CMemFile& file, const std::string& path)
{
    try {
        file.SetSizeLimit(std::numeric_limits<std::size_t>::max() - 1);
        return file.Open(path);
    } catch (const CFileException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Every file of a folder by its name, read whole.
bool ReadFolderFiles(const std::string& folder, CFilesRead& files)
{
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    if (!ListFolderEntries(folder, entries, ec))
        return false;
    CMemFile file;
    for (const auto& entry : entries) {
        std::error_code fec;
        const std::string name = entry.path().filename().string();
        // The writer's temporaries (its mark among them) are no set file.
        if (entry.is_directory(fec) || IsTemporaryName(name))
            continue;
        if (!ReadWholeFile(file, JoinPath(folder, name)))
            return false;
        files[name] = {file.ShareData(), file.GetSize()};
    }
    return true;
}

// Whether the folder holds each of the files with the same bytes.
bool HoldsFiles(const std::string& folder, const CFilesRead& files)
{
    for (const auto& [name, expected] : files)
        if (!FileHoldsBytes(JoinPath(folder, name), expected.data.get(), expected.size))
            return false;
    return true;
}
}  // namespace

namespace {
// Why the new set could not be written into the stage for target: the
// last file error's words where it has some (a full disk).
std::string NotWrittenRefusal(const std::string& target, int error)
{
    const std::string words = FailureText(target, error, "the set there was not changed");
    if (!words.empty())
        return words;
    return "The new set could not be written for " + target +
           (error ? " (" + std::string(std::strerror(error)) + ")" : "") +
           ", so the set there was not changed. Check the disk, then try again.";
}
}  // namespace

CSaveResult CUserDBSet::SaveSetToFolder(const std::string& named)
{
    CSaveResult result;
    // The writer takes whole paths only.
    const std::string folder = IsRelativePath(named) ? WholePath(named) : named;
    if (folder.empty() && !named.empty()) {
        result.refusal = RelativeFolderRefusal(named);
        MDN_LOG(kSrc, result.refusal, 1);
        return result;
    }
    // The writer saves where a link points; the link stays. The folder
    // chosen for this save (Save As), else the one opened or last saved to,
    // is held to what it was then.
    const CFolderIdentity chosen = std::exchange(m_chosenFolder, CFolderIdentity());
    const CFolderIdentity& taken = chosen.GetPath() == StripSlash(folder) ? chosen : m_openedFolder;
    CAtomicFolderWriter swap(folder, IsSetFileName, &taken);
    swap.SetOpenedAs(taken);
    swap.SetSetKeys([kind = GetSetFiles()](const std::string& name) { return IsSetHeaderName(kind, name); });
    if (!swap.Begin()) {
        result.refusal = swap.GetRefusal();
        if (!result.refusal.empty())
            MDN_LOG(kSrc, result.refusal, 1);
        return result;
    }
    // Taken before the save drops its empty members.
    const bool asChecked = IsAsChecked();
    const bool keepChecks = asChecked || MayKeepChecks();
    // The stage's files are flushed together when the stage is committed.
    ClearFileFailure();
    if (SaveToPath(swap.GetStagePath()) != 0) {
        result.refusal = NotWrittenRefusal(swap.GetTargetPath(), LastFileFailure().error);
        MDN_LOG(kSrc, "Save failed, the saved set is kept" + RefusalNotice(result.refusal), 1);
        return result;
    }
    // The new files are read back once, into the set itself, in the mode
    // they were saved in and before they replace anything; the edited set
    // waits aside until they are in place and known to be the files read.
    CEditedState edited;
    PutEditedAside(edited);
    m_nSystemType = edited.systemType;
    // Each file is read once: the set is parsed from the bytes that are
    // compared with the files put in place.
    CFilesRead files;
    bool readOk = ReadFolderFiles(swap.GetStagePath(), files);
    if (readOk) {
        const CServeFilesRead served(swap.GetStagePath(), files);
        // A set as its checks left it is read back without them: the checks
        // would give the same results again; of an edited set only what the
        // edits may have changed is checked again (FinishDeferredChecks).
        m_bDeferChecks = keepChecks;
        readOk = eLoadFromPath(swap.GetStagePath()) == statusOK && HoldsSameRecords(edited.members);
        m_bDeferChecks = false;
    }
    // An edited set's checks read memory only: they run beside the
    // commit, which mostly waits on the disk.
    std::future<std::unique_ptr<CDeferredFound>> checking;
    if (readOk && keepChecks && !asChecked) {
        try {
            checking =
                std::async(std::launch::async, [this, &edited] { return CheckBesideCommit(edited.members); });
        } catch (const std::system_error&) {
            // No thread to be had: they run after the commit.
        }
    }
    if (!readOk) {
        TakeEditedBack(edited);
        result.refusal = "The new set written for " + swap.GetTargetPath() +
                         " could not be read back before it was put in place, so the set there was not "
                         "changed. Check the disk, then try again.";
        MDN_LOG(kSrc, "Saved files do not read back, the saved set is kept", 1);
        return result;
    }
    // The hold lasts through the read-back: no save from elsewhere comes between.
    result.commit = swap.Commit(CAtomicFolderWriter::EHold::keep);
    // The checks beside the commit end with it: what follows touches the set.
    if (checking.valid())
        checking.wait();
    switch (result.commit.result) {
        case ECommit::unchanged:
            TakeEditedBack(edited);
            result.refusal = result.commit.refusal;
            MDN_LOG(kSrc,
                    "Saved files could not replace the set, the saved set is kept" +
                        RefusalNotice(result.refusal),
                    1);
            return result;
        case ECommit::previousKeptNoSet:
            TakeEditedBack(edited);
            MDN_LOG(kSrc,
                    "Saved files could not replace the set and the previous files could not be put back; "
                    "they are kept in " +
                        result.commit.kept,
                    1);
            return result;
        case ECommit::committedPreviousKept:
            MDN_LOG(kSrc, "Saved files are in place; the previous files are kept in " + result.commit.kept,
                    1);
            break;
        case ECommit::committed:
            break;
    }
    // In place, with what the user must look at (an undo that failed).
    result.refusal = result.commit.refusal;
    if (!result.refusal.empty())
        MDN_LOG(kSrc, "Saved files are in place" + RefusalNotice(result.refusal), 1);
    if (swap.GetSetFolder().IsKnown())
        edited.openedFolder = swap.GetSetFolder();
    if (!swap.GetLeftover().empty())
        MDN_LOG(kSrc, "The previous copy of the set could not be removed: " + swap.GetLeftover(), 1);
    // Read back in the folder the commit put in place and holds, not by its
    // name, which a colleague may have changed since.
    const std::string placed =
        swap.GetHeldTargetPath().empty() ? swap.GetTargetPath() : swap.GetHeldTargetPath();
    CStringArray names;
    const bool readBack =
        HoldsFiles(placed, files) && ListFolder(placed, names, swap.GetTargetPath()) == statusOK;
    swap.EndHold();
    if (!readBack) {
        TakeEditedBack(edited);
        MDN_LOG(kSrc,
                "Saved set could not be read back from " + swap.GetTargetPath() + ", the edited set is kept",
                1);
        return result;
    }
    if (keepChecks)
        FinishDeferredChecks(edited.members, asChecked, checking.valid() ? checking.get() : nullptr);
    DestroyMembers(std::move(edited.members));
    m_strPath = StripSlash(folder);
    m_openedFolder = edited.openedFolder;
    result.readBack = true;
    return result;
}

namespace {
// Members destroyed first to last, as a load replaces them.
struct CMembersInOrder {
    std::vector<std::unique_ptr<CBaseDatabase>> members;
    explicit CMembersInOrder(std::vector<std::unique_ptr<CBaseDatabase>> m) : members(std::move(m)) {}
    CMembersInOrder(CMembersInOrder&&) = default;
    CMembersInOrder& operator=(CMembersInOrder&&) = default;
    ~CMembersInOrder()
    {
        while (!members.empty())
            members.erase(members.begin());
    }
};
}  // namespace

void CUserDBSet::DestroyMembers(std::vector<std::unique_ptr<CBaseDatabase>> members)
{
    // Members whose records are all made free only their own memory: they
    // go on another thread, so that the save returns without waiting.
    CMembersInOrder inOrder(std::move(members));
    if (std::all_of(inOrder.members.begin(), inOrder.members.end(),
                    [](const auto& m) { return !m || m->AreRecordsAllListed(); }))
        DestroyAside::Destroy(std::move(inOrder));
}

void CUserDBSet::DropMembers()
{
    // After what a save handed aside: two threads freeing at once contend
    // for the allocators, and both take longer.
    DestroyAside::Drain();
    m_members.clear();
}

void CUserDBSet::PutEditedAside(CEditedState& edited)
{
    edited.members.swap(m_members);
    edited.systemType = m_nSystemType;
    edited.path = m_strPath;
    edited.headerFile = m_strHeaderFile;
    edited.realPaths = m_realPaths;
    edited.openedFolder = m_openedFolder;
    edited.byteSum = m_nByteSum;
    edited.crc = m_nCRC;
    edited.cycle = m_nCycle;
    edited.headerLength = m_nHeaderLength;
    edited.diskByte = m_nDiskByte;
    edited.formatByte = m_nFormatByte;
    edited.creator = m_strCreator;
    edited.version = m_strVersion;
    edited.region1 = m_strRegion1;
    edited.region2 = m_strRegion2;
    edited.contentMask = m_nContentMask;
    edited.second = m_timeSecond;
    edited.expiration = m_timeExpiration;
    edited.modified = m_timeModified;
    if (const std::string* title = HeaderTitle())
        edited.title = *title;
}

void CUserDBSet::TakeEditedBack(CEditedState& edited)
{
    RemoveAll();
    m_members.swap(edited.members);
    m_nSystemType = edited.systemType;
    m_strPath = edited.path;
    m_strHeaderFile = edited.headerFile;
    m_realPaths = edited.realPaths;
    m_openedFolder = edited.openedFolder;
    m_nByteSum = edited.byteSum;
    m_nCRC = edited.crc;
    m_nCycle = edited.cycle;
    m_nHeaderLength = edited.headerLength;
    m_nDiskByte = edited.diskByte;
    m_nFormatByte = edited.formatByte;
    m_strCreator = edited.creator;
    m_strVersion = edited.version;
    m_strRegion1 = edited.region1;
    m_strRegion2 = edited.region2;
    m_nContentMask = edited.contentMask;
    m_timeSecond = edited.second;
    m_timeExpiration = edited.expiration;
    m_timeModified = edited.modified;
    if (std::string* title = HeaderTitle())
        *title = edited.title;
}

bool CUserDBSet::HoldsSameRecords(const std::vector<std::unique_ptr<CBaseDatabase>>& edited) const
{
    for (const auto& m : edited) {
        if (!m || m->GetRecordCount() == 0 || !IsRecordCountKeptByLoad(m->GetDBType()))
            continue;
        const CBaseDatabase* twin = FirstOfType(m->GetDBType());
        if (!twin || twin->GetRecordCount() != m->GetRecordCount())
            return false;
    }
    return true;
}

std::string UnreadableHeaderText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EACCES && errno != EPERM)
        return {};
    return "The header file " + path +
           " cannot be read by this account. Let every account that opens the set read its files, then try "
           "again.";
}

int GetPilotHeaderFileMode(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 4;
    unsigned char b[12];
    std::uint64_t length = 0;
    try {
        length = file.GetLength();
        if (file.Read(b, sizeof b) != sizeof b)
            return 4;
    } catch (const CFileException&) {
        return 4;
    }
    // The disk byte beside the format byte numbers an export's disks.
    if (b[11] != 2 || length != kShortHeader || GetBE32(b + 6) != length)
        return 4;
    const std::uint16_t cycle = GetBE16(b + 4);
    if (cycle >= 101 && cycle <= 500)
        return 0;
    if (cycle >= 501 && cycle <= 1000)
        return 2;
    if (cycle >= 1001 && cycle <= 2000)
        return 3;
    return 4;
}
