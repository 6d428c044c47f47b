#include "DATABASE/SETS/DiskSetImport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <system_error>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"

namespace {
constexpr const char* kSrc = "MDNAPP";

enum : unsigned {
    IDS_DATABASE_MISSING_SOURCE = 2292,
    IDS_INVALID_COMPANY = 2303,
    IDS_BAD_EXPIRATION = 2309,
    IDS_UNABLE_TO_COPY = 2310,
    IDS_INCOMPATIBLE_01 = 2312,
    IDS_UNREADABLE_HEADER = 2313,
    IDS_UNABLE_TO_CLEAR = 2342,
    IDS_HEADER_ERROR = 2363,
    IDS_WRONG_DISK = 2368,
    IDS_NOT_PILOT_DISK = 2396,
    IDS_INVALID_PILOT = 2421,
    IDS_INCOMPATIBLE_2 = 2424,
    IDS_NOT_COMPANY_DISK = 2425,
    IDS_INCOMPATIBLE_34 = 2430,
};

const CStringTableBlock kStrings{
    {IDS_DATABASE_MISSING_SOURCE, "The selected database is missing. Check source."},
    {IDS_INVALID_COMPANY, "This is not a valid company database"},
    {IDS_BAD_EXPIRATION, "The expiration date on this disk is not valid"},
    {IDS_UNABLE_TO_COPY, "Unable To Copy File: "},
    {IDS_INCOMPATIBLE_01, "Nav Database version is incompatible with current FMS mode."},
    {IDS_UNREADABLE_HEADER, "Unable to read header file"},
    {IDS_UNABLE_TO_CLEAR, "Unable to clear destination directory"},
    {IDS_HEADER_ERROR, "Error Reading Header File"},
    {IDS_WRONG_DISK, "This is not the correct disk - Check disk order and retry."},
    {IDS_NOT_PILOT_DISK, "Not A Pilot Database disk"},
    {IDS_INVALID_PILOT, "This is not a valid Pilot Database"},
    {IDS_INCOMPATIBLE_2, "Nav Database version is incompatible with current FMS mode."},
    {IDS_NOT_COMPANY_DISK, "Not A Company Database disk"},
    {IDS_INCOMPATIBLE_34, "Nav Database version is incompatible with current FMS mode."},
};

// Every member file has a 16-byte file header; its database header gives
// the length of the rest.
constexpr std::uint64_t kMemberFileHeader = 16;
// The most a member can describe: 16-bit record count and length.
constexpr std::uint64_t kMaxMemberBytes = kMemberFileHeader + 16 + std::uint64_t{0xFFFF} * 0xFFFF;
// A header file is read whole; the longest is the company one.
constexpr std::uint64_t kMaxHeaderBytes = 4096;

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string StripSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsHeaderName(const std::string& upper, bool company)
{
    return upper == "HDRUSRDB.000" || (company && upper == "HDR.000");
}

// The header file among a disk's listed names (as on disk); empty when none.
std::string FindHeader(const std::string& folder, const std::vector<std::string>& names, bool company)
{
    std::vector<std::string> upper, actual;
    ListFiles(folder, "*.*", &upper, &actual);
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (IsHeaderName(upper[i], company) && std::find(names.begin(), names.end(), upper[i]) != names.end())
            return actual[i];
    return {};
}

bool ReadSmallFile(const std::string& path, std::uint64_t limit, std::vector<unsigned char>& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    try {
        const std::uint64_t length = file.GetLength();
        if (length > limit) {
            file.Abort();
            return false;
        }
        bytes.resize(static_cast<std::size_t>(length));
        const bool read = file.Read(bytes.data(), bytes.size()) == bytes.size();
        file.Close();
        return read;
    } catch (const CFileException&) {
        file.Abort();
        return false;
    }
}

// Reads the header record fields an import checks.
template <class Set>
bool ReadDiskHeader(const std::string& folder, const std::string& name, int systemType, CDiskHeader& out)
{
    Set set;
    set.SetSystemType(systemType);
    CStringArray names{name};
    set.SetPath(StripSlash(folder));
    if (set.eLoadHeaderFile(names) != 0)
        return false;
    // The bytes checked are those kept: a file changed since is refused.
    if (!ReadSmallFile(JoinPath(folder, name), kMaxHeaderBytes, out.bytes))
        return false;
    out.date = set.GetExpirationDate().GetTime();
    out.diskCount = set.GetDiskByte() & 0x0F;
    out.diskNumber = set.GetDiskByte() >> 4;
    out.formatCode = set.GetFormatByte();
    out.version = set.GetCycle();
    out.modified = set.GetModificationTime().GetTime();
    out.contentMask = set.GetContentMask();
    out.fileName = name;
    out.mode = systemType;
    return out.bytes.size() > 11 && out.bytes[10] == set.GetDiskByte();
}

// The member number of a numbered file name (".001" -> 1).
int NumberOf(const std::string& name)
{
    const std::size_t n = name.size();
    return (name[n - 3] - '0') * 100 + (name[n - 2] - '0') * 10 + (name[n - 1] - '0');
}

std::string BaseOf(const std::string& upper)
{
    return upper.substr(0, upper.find('.'));
}

// One accepted disk: its folder, listing and header.
struct CDisk {
    std::string folder;
    std::vector<std::string> upper, actual, others;
    CDiskHeader header;
};

class CImport {
public:
    CImport(bool company, int systemType, std::string source, IDiskImportUi& ui)
        : m_company(company), m_systemType(systemType), m_source(std::move(source)), m_ui(ui)
    {
    }

    bool Run(const std::string& destination);

private:
    bool CheckHeader(CDisk& disk)
    {
        return m_company ? CheckCompanyDiskHeader(disk.folder, disk.upper, m_systemType, disk.header)
                         : CheckPilotDiskHeader(disk.folder, disk.upper, disk.header);
    }
    // Lists the disk in the source folder; false after "Unable To Read".
    bool ListDisk(CDisk& disk)
    {
        disk.folder = WithSlash(m_source);
        if (ListFiles(disk.folder, "*.*", &disk.upper, &disk.actual, &disk.others))
            return true;
        MdnMessageBox("Unable To Read " + disk.folder, MB_OK);
        return false;
    }
    bool FirstDisk(CDisk& disk);
    bool NextDisk(int k, CDisk& disk);
    bool CopyDisk(int k, const CDisk& disk);
    bool Fail(int k, const std::string& path, const std::string& why)
    {
        MdnMessageBox(
            LoadString(IDS_UNABLE_TO_COPY) + path + "\n" + FormatString("Disk %d of %d: ", k, m_count) + why,
            MB_OK, 4122);
        return false;
    }
    bool CheckAnnounced();
    bool VerifyStaged(const std::string& stage);

    bool m_company;
    int m_systemType;
    std::string m_source;
    IDiskImportUi& m_ui;
    CDiskHeader m_first;
    int m_count = 1;
    std::string m_stage, m_target;
    // Member base name -> the disk it came from; the next member number.
    std::map<std::string, int> m_members;
    int m_number = 1;
};

bool CImport::FirstDisk(CDisk& disk)
{
    for (bool asked = false;; asked = true) {
        if (asked && !m_ui.PromptForDisk("Please Insert Disk in Drive:", m_source))
            return false;
        if (!ListDisk(disk))
            continue;
        m_ui.SourceRead(disk.folder);
        CDiskHeader& h = disk.header;
        if (!CheckHeader(disk)) {
            MdnMessageBox(IDS_HEADER_ERROR, MB_OK | MB_ICONERROR, 4180);
            continue;
        }
        MDN_ASSERT(kSrc, (h.diskCount == 0) == (h.diskNumber == 0));
        if (h.diskCount == 0 || h.diskNumber == 0)
            h.diskCount = h.diskNumber = 1;
        const bool formatOk = m_company ? (h.formatCode == 7 || h.formatCode == 9) : h.formatCode == 2;
        if (!formatOk) {
            MdnMessageBox(m_company ? IDS_NOT_COMPANY_DISK : IDS_NOT_PILOT_DISK, MB_OK,
                          m_company ? unsigned{IDS_NOT_COMPANY_DISK} : 4185u);
            continue;
        }
        if (h.version < 101 || h.version > 2000) {
            MdnMessageBox(m_company ? IDS_INVALID_COMPANY : IDS_INVALID_PILOT, MB_OK, 4108);
            continue;
        }
        if (h.diskNumber != 1) {
            MdnMessageBox(IDS_WRONG_DISK, MB_OK, 4161);
            continue;
        }
        m_first = h;
        m_count = h.diskCount;
        return true;
    }
}

bool CImport::NextDisk(int k, CDisk& disk)
{
    for (;;) {
        if (!m_ui.PromptForDisk(FormatString("Please Insert Standard Disk %d of %d in drive:", k, m_count),
                                m_source))
            return false;
        if (!ListDisk(disk))
            continue;
        if (!CheckHeader(disk)) {
            MdnMessageBox(IDS_HEADER_ERROR, MB_OK | MB_ICONERROR, 4180);
            continue;
        }
        const CDiskHeader& h = disk.header;
        if (h.date != m_first.date) {
            MdnMessageBox(IDS_BAD_EXPIRATION, MB_OK, 4121);
            continue;
        }
        if (h.diskNumber != k || h.diskCount != m_count || !IsSameDiskSeries(m_first, h)) {
            MdnMessageBox(IDS_WRONG_DISK, MB_OK, 4161);
            continue;
        }
        return true;
    }
}

// Checks and copies the members of an accepted disk into the stage,
// numbered on from the disks before it; disk 1 gives the header.
bool CImport::CopyDisk(int k, const CDisk& disk)
{
    // A member that is no file (a folder, a pipe, a dangling link) never arrives.
    for (const std::string& name : disk.others)
        if (IsNumberedDatabaseFile(name))
            return Fail(k, disk.folder + name, "not a readable file");
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < disk.upper.size(); ++i) {
        if (IsHeaderName(disk.upper[i], m_company)) {
            if (k == 1 && disk.actual[i] == m_first.fileName)
                members.insert(members.begin(), i);
            continue;
        }
        if (IsNumberedDatabaseFile(disk.upper[i]))
            members.push_back(i);
    }
    // The file order of the disk: its member numbers.
    const bool headerFirst = !members.empty() && IsHeaderName(disk.upper[members.front()], m_company);
    std::stable_sort(
        members.begin() + (headerFirst ? 1 : 0), members.end(),
        [&](std::size_t a, std::size_t b) { return NumberOf(disk.upper[a]) < NumberOf(disk.upper[b]); });
    const int mode = m_first.mode;
    for (const std::size_t i : members) {
        const std::string& name = disk.actual[i];
        const std::string from = disk.folder + name;
        const bool header = IsHeaderName(disk.upper[i], m_company);
        std::string stagedName = name;
        if (!header) {
            const std::string base = BaseOf(disk.upper[i]);
            if (!m_members.emplace(base, k).second)
                return Fail(k, from,
                            FormatString("%s came on disk %d already", base.c_str(), m_members[base]));
            stagedName = base + FormatString(".%03d", m_number++);
            // What a member reader refuses is not copied: a file of another
            // length than its header gives, or beyond what it can describe.
            std::vector<unsigned char> head;
            CFile file;
            std::uint64_t length = 0;
            bool readable = file.Open(from, CFile::modeRead);
            try {
                if (readable) {
                    length = file.GetLength();
                    head.resize(32);
                    readable = file.Read(head.data(), head.size()) == head.size();
                    file.Close();
                }
            } catch (const CFileException&) {
                file.Abort();
                readable = false;
            }
            if (!readable)
                return Fail(k, from, "not a readable file");
            if (length > kMaxMemberBytes || length != kMemberFileHeader + GetBE32(head.data() + 20))
                return Fail(k, from,
                            FormatString("%llu bytes, not the length its header gives",
                                         static_cast<unsigned long long>(length)));
        }
        const std::string staged = JoinPath(m_stage, stagedName);
        std::string why;
        if (!StageDiskFile(from, staged, header ? kMaxHeaderBytes : kMaxMemberBytes, why))
            return Fail(k, from, why);
        m_ui.SourceRead(disk.folder);
        if (header)
            continue;
        // The copy is checked, not the source: it is what will be opened.
        std::unique_ptr<CUserDBSet> check = m_company ? std::unique_ptr<CUserDBSet>(new CCompanyDBSet)
                                                      : std::unique_ptr<CUserDBSet>(new CPilotDBSet);
        check->SetSystemType(mode);
        if (mode > 3 || check->VerifyFile(staged) != 0)
            return Fail(k, from, "its checksum fails");
    }
    return true;
}

// Every member the header announces has come.
bool CImport::CheckAnnounced()
{
    for (const std::string& base : AnnouncedMembers(m_company, m_first.contentMask))
        if (!m_members.count(base)) {
            MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, base) + "\n" +
                              FormatString("The header announces %s; none of the %d disks holds it.",
                                           base.c_str(), m_count),
                          MB_OK, 4122);
            return false;
        }
    return true;
}

// The staged set opens as the open command will open it.
bool CImport::VerifyStaged(const std::string& stage)
{
    std::string error;
    if (m_company) {
        CCompanyDBSet set;
        const CCompanyOpenResult result = OpenCompanyFolder(set, stage, m_systemType);
        if (!result.opened)
            error = result.error;
    } else {
        CPilotDBSet set;
        const int mode = GetPilotHeaderFileMode(JoinPath(stage, m_first.fileName));
        set.SetSystemType(mode);
        set.SetNavSet(CUserDBSet::GetAppNavSet());
        const int status = mode == 4 ? CDatabaseSet::statusInvalidHeaderFile : set.eLoadFromPath(stage);
        if (status != 0)
            error = set.GetLoadStatusText(status);
    }
    if (error.empty())
        return true;
    MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + m_target + "\n" + error, MB_OK, 4122);
    return false;
}

bool CImport::Run(const std::string& destination)
{
    // Each accepted disk is copied at once into a staging folder beside the
    // destination, which replaces the destination's set only when the
    // whole series is in and opens. A disk is known by its header (the
    // series it belongs to and its number), not by its folder: one drive
    // can serve every disk.
    CAtomicFolderWriter stage(StripSlash(destination),
                              [](const std::string& name) { return IsNumberedDatabaseFile(name); });
    if (!stage.Begin()) {
        MdnMessageBox(IDS_UNABLE_TO_CLEAR, MB_OK, 4154);
        return false;
    }
    m_stage = stage.GetStagePath();
    m_target = stage.GetTargetPath();
    CDisk disk;
    if (!FirstDisk(disk) || !CopyDisk(1, disk))
        return false;
    for (int k = 2; k <= m_count; ++k)
        if (!NextDisk(k, disk) || !CopyDisk(k, disk))
            return false;
    if (!CheckAnnounced())
        return false;
    // The staged set is held on one medium now; its header says so.
    const std::string header = JoinPath(m_stage, m_first.fileName);
    const bool crc =
        (m_company ? CCompanyDBSet::GetUserDBFileType(header) : GetPilotHeaderFileMode(header)) == 3;
    if (!SetSingleMediumDiskByte(header, crc)) {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, m_first.fileName), MB_OK, 4122);
        return false;
    }
    if (!VerifyStaged(m_stage))
        return false;
    if (!stage.Commit()) {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, m_first.fileName), MB_OK, 4122);
        return false;
    }
    return true;
}
}  // namespace

bool CheckCompanyDiskHeader(const std::string& folder, const std::vector<std::string>& names, int systemType,
                            CDiskHeader& out)
{
    MDN_LOG(kSrc, "Checking Company data header..", 2);
    const std::string header = FindHeader(folder, names, true);
    if (header.empty()) {
        MdnMessageBox(IDS_DATABASE_MISSING_SOURCE, MB_OK, 4106);
        return false;
    }
    const int fileType = CCompanyDBSet::GetUserDBFileType(JoinPath(folder, header));
    const int highest = systemType >= 3 ? 3 : systemType;
    if (fileType > highest) {
        const unsigned text = systemType <= 1   ? IDS_INCOMPATIBLE_01
                              : systemType == 2 ? IDS_INCOMPATIBLE_2
                                                : IDS_INCOMPATIBLE_34;
        MdnMessageBox(text, MB_OK | MB_ICONERROR, 4124);
        return false;
    }
    if (!ReadDiskHeader<CCompanyDBSet>(folder, header, fileType, out)) {
        MdnMessageBox(IDS_UNREADABLE_HEADER, MB_OK, 4125);
        return false;
    }
    return true;
}

bool CheckPilotDiskHeader(const std::string& folder, const std::vector<std::string>& names, CDiskHeader& out)
{
    MDN_LOG(kSrc, "Checking Pilot data header..", 2);
    const std::string header = FindHeader(folder, names, false);
    if (header.empty()) {
        MdnMessageBox(IDS_DATABASE_MISSING_SOURCE, MB_OK, 4106);
        return false;
    }
    const int mode = GetPilotHeaderFileMode(JoinPath(folder, header));
    if (mode == 4 || !ReadDiskHeader<CPilotDBSet>(folder, header, mode, out)) {
        MdnMessageBox(IDS_UNREADABLE_HEADER, MB_OK, 4125);
        return false;
    }
    return true;
}

bool IsSameDiskSeries(const CDiskHeader& first, const CDiskHeader& disk)
{
    if (first.bytes.size() != disk.bytes.size() || first.bytes.size() < 12)
        return false;
    for (std::size_t i = 4; i < first.bytes.size(); ++i)
        if (i != 10 && first.bytes[i] != disk.bytes[i])
            return false;
    return true;
}

std::vector<std::string> AnnouncedMembers(bool company, std::uint32_t contentMask)
{
    struct Bit {
        std::uint32_t mask;
        const char* base;
    };
    static constexpr Bit kCompany[] = {{0x02, "CROUTE"},   {0x04, "CRTEREF1"}, {0x08, "CRTEREF2"},
                                       {0x10, "CRTEREF3"}, {0x20, "CRTEREF4"}, {0x40, "AIRPORT"},
                                       {0x80, "WPT"}};
    static constexpr Bit kPilot[] = {{0x01, "WPT"},   {0x02, "ALNMNT"}, {0x04, "AIRPORT"}, {0x08, "RWY"},
                                     {0x10, "ROUTE"}, {0x20, "APPR"},   {0x40, "SID"},     {0x80, "STAR"}};
    std::vector<std::string> bases;
    for (const Bit& bit : company ? std::span<const Bit>(kCompany) : std::span<const Bit>(kPilot))
        if (contentMask & bit.mask)
            bases.emplace_back(bit.base);
    return bases;
}

bool ImportUserDiskSet(bool company, int systemType, const std::string& source,
                       const std::string& destination, IDiskImportUi& ui)
{
    if (source.empty())
        return false;
    CImport import(company, systemType, source, ui);
    return import.Run(destination);
}
