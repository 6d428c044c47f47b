#include "DATABASE/SETS/DiskSetImport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <system_error>

#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "foundation/SetFiles.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/FolderLock.h"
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

// A header file is read whole; the longest is the company one.
constexpr std::uint64_t kMaxHeaderBytes = 4096;

ESetFiles KindOf(bool company)
{
    return company ? ESetFiles::company : ESetFiles::pilot;
}

bool IsHeaderName(const std::string& name, bool company)
{
    return IsSetHeaderName(KindOf(company), name);
}

// The disk's listed names (upper-cased) and their names as on disk.
void ListDisk(const std::string& folder, const std::vector<std::string>& names,
              std::vector<std::string>& upper, std::vector<std::string>& actual)
{
    std::vector<std::string> allUpper, allActual;
    ListFiles(folder, "*.*", &allUpper, &allActual);
    for (std::size_t i = 0; i < allUpper.size(); ++i)
        if (std::find(names.begin(), names.end(), allUpper[i]) != names.end()) {
            upper.push_back(allUpper[i]);
            actual.push_back(allActual[i]);
        }
}

// The header file among a disk's names (upper-cased, and as on disk), as
// the open of a set folder takes it (as on disk); empty when none.
std::string HeaderAmong(const std::vector<std::string>& upper, const std::vector<std::string>& actual,
                        bool company)
{
    const std::size_t at = FindSetHeader(KindOf(company), upper);
    return at < upper.size() ? actual[at] : std::string();
}

// The header file of a disk, as the open of a set folder takes it (as on
// disk); empty when none.
std::string FindHeader(const std::string& folder, const std::vector<std::string>& names, bool company)
{
    std::vector<std::string> upper, actual;
    ListDisk(folder, names, upper, actual);
    return HeaderAmong(upper, actual, company);
}

// Whether a disk offered to the pilot import holds a company database: no
// pilot header, and a header the company classifier recognises. Taken
// from the disk's listing.
bool HoldsCompanyDatabase(const CSeriesDisk& disk)
{
    const std::string pilot = HeaderAmong(disk.upper, disk.names, false);
    if (!pilot.empty() && GetPilotHeaderFileMode(JoinPath(disk.at, pilot)) != 4)
        return false;
    const std::string company = HeaderAmong(disk.upper, disk.names, true);
    return !company.empty() && CCompanyDBSet::GetUserDBFileType(JoinPath(disk.at, company)) != 4;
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

struct MemberBit {
    std::uint32_t mask;
    const char* base;
    const char* ref;  // its reference member, or null
    int refFrom;      // the lowest mode that writes the reference member; 4: none required
};

// File order. The company set has no reference members. A pilot set of
// mode 0 or 1 has no point reference members; its runway and procedure
// reference members come when the set has them.
constexpr MemberBit kCompanyBits[] = {{0x02, "CROUTE", nullptr, 4},   {0x04, "CRTEREF1", nullptr, 4},
                                      {0x08, "CRTEREF2", nullptr, 4}, {0x10, "CRTEREF3", nullptr, 4},
                                      {0x20, "CRTEREF4", nullptr, 4}, {0x40, "AIRPORT", nullptr, 4},
                                      {0x80, "WPT", nullptr, 4}};
constexpr MemberBit kPilotBits[] = {{0x01, "WPT", "WPTREF", 2},     {0x02, "ALNMNT", "ALNREF", 2},
                                    {0x04, "AIRPORT", "APTREF", 2}, {0x08, "RWY", "RWYREF", 2},
                                    {0x10, "ROUTE", "RTEREF", 0},   {0x20, "APPR", "APPRREF", 2},
                                    {0x40, "SID", "SIDREF", 2},     {0x80, "STAR", "STARREF", 2}};
constexpr const char* kPointRefs[] = {"WPTREF", "ALNREF", "APTREF"};

std::span<const MemberBit> BitsOf(bool company)
{
    return company ? std::span<const MemberBit>(kCompanyBits) : std::span<const MemberBit>(kPilotBits);
}

bool IsPointRef(const char* base)
{
    return std::any_of(std::begin(kPointRefs), std::end(kPointRefs),
                       [&](const char* ref) { return std::string(ref) == base; });
}

// The member a member comes with: its reference member (second: true, it
// is the main one) or the member it refers to; empty when none.
std::pair<std::string, bool> PartnerOf(bool company, const std::string& base)
{
    for (const MemberBit& bit : BitsOf(company)) {
        if (bit.ref && base == bit.base)
            return {bit.ref, false};
        if (bit.ref && base == bit.ref)
            return {bit.base, true};
    }
    return {};
}

// The base names of every member a set of the header's content mask and
// mode may have, in file order: the announced ones and the reference
// members it may have with them.
std::vector<std::string> FileOrderOf(bool company, std::uint32_t contentMask, int mode)
{
    std::vector<std::string> bases;
    for (const MemberBit& bit : BitsOf(company))
        if (contentMask & bit.mask) {
            bases.emplace_back(bit.base);
            if (bit.ref && IsMemberOfSet(company, contentMask, mode, bit.ref))
                bases.emplace_back(bit.ref);
        }
    return bases;
}

// The checks of CheckCompanyDiskHeader and CheckPilotDiskHeader of the
// header file named header (as on disk; empty when none) in folder.
bool CheckCompanyHeader(const std::string& folder, const std::string& header, int systemType,
                        CDiskHeader& out)
{
    MDN_LOG(kSrc, "Checking Company data header..", 2);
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

bool CheckPilotHeader(const std::string& folder, const std::string& header, CDiskHeader& out)
{
    MDN_LOG(kSrc, "Checking Pilot data header..", 2);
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

// What a user set's disk series has of its own: its header checks, its
// members, its texts.
class CUserSetKind : public IDiskSeriesKind {
public:
    CUserSetKind(bool company, int systemType, IDiskImportUi& ui)
        : m_company(company), m_systemType(systemType), m_ui(ui)
    {
    }

    std::string PromptFor(int, int k, int count) override
    {
        return k == 1 ? std::string("Please Insert Disk in Drive:")
                      : FormatString("Please Insert Standard Disk %d of %d in drive:", k, count);
    }
    EDiskCheck Unreadable(int, int, const std::string& folder) override
    {
        MdnMessageBox("Unable To Read " + folder, MB_OK);
        return EDiskCheck::askAgain;
    }
    void Listed(int, int k, const CSeriesDisk& disk) override
    {
        if (k == 1)
            m_ui.SourceRead(disk.folder);
    }
    EDiskCheck CheckDisk(int, int k, CSeriesDisk& disk) override;
    void Staging(const std::string&, const std::string& target) override { m_target = target; }
    ESetFiles GetSetFiles() const override { return KindOf(m_company); }
    // The set's files: its header and the members the header and the mode give.
    bool IsSetFile(const std::string& upperName) override
    {
        return IsHeaderName(upperName, m_company) || IsOwnMember(upperName);
    }
    bool FilesOf(int, int k, const CSeriesDisk& disk, std::vector<CStagedFile>& files) override;
    std::string CheckStaged(const CStagedFile& file, const std::string& staged) override
    {
        if (!file.member)
            return {};
        // The copy is checked, not the source: it is what will be opened.
        std::unique_ptr<CUserDBSet> check = m_company ? std::unique_ptr<CUserDBSet>(new CCompanyDBSet)
                                                      : std::unique_ptr<CUserDBSet>(new CPilotDBSet);
        check->SetSystemType(m_first.mode);
        return m_first.mode > 3 || check->VerifyFile(staged) != 0 ? "its checksum fails" : "";
    }
    void FileStaged(int, int, const CSeriesDisk& disk) override { m_ui.SourceRead(disk.folder); }
    void CopyFailed(int, int k, int count, const std::string& from, const std::string&,
                    const std::string& why) override
    {
        MdnMessageBox(
            LoadString(IDS_UNABLE_TO_COPY) + from + "\n" + FormatString("Disk %d of %d: ", k, count) + why,
            MB_OK, 4122);
    }
    bool Complete(const std::string& stage) override;
    // The numbered files left out as no member of the set ("Disk k of n: name").
    const std::vector<std::string>& Ignored() const { return m_ignored; }
    void StageFailed(const std::string& refusal) override
    {
        // Refused as a save is, with its icon.
        MdnMessageBox(LoadString(IDS_UNABLE_TO_CLEAR) + RefusalNotice(refusal), MB_OK | MB_ICONWARNING, 4154);
    }
    void CommitFailed(const CCommitOutcome& outcome) override
    {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, m_first.fileName) +
                          KeptFilesNotice(outcome, EKeptBy::save),
                      MB_OK, 4122);
    }

private:
    bool IsOwnMember(const std::string& upperName) const
    {
        return IsSetMemberName(KindOf(m_company), upperName) &&
               IsMemberOfSet(m_company, m_first.contentMask, m_first.mode, SetFileBase(upperName));
    }
    // Read in the disk's folder held, the header as its listing names it.
    bool CheckHeader(const CSeriesDisk& disk, CDiskHeader& header)
    {
        const std::string name = HeaderAmong(disk.upper, disk.names, m_company);
        return m_company ? CheckCompanyHeader(disk.at, name, m_systemType, header)
                         : CheckPilotHeader(disk.at, name, header);
    }
    bool CheckAnnounced();
    bool NumberInFileOrder(const std::string& stage);
    bool VerifyStaged(const std::string& stage);

    bool m_company;
    int m_systemType;
    IDiskImportUi& m_ui;
    CDiskHeader m_first;
    int m_count = 1;
    std::string m_target;
    // Every member the set may have, in file order.
    std::vector<std::string> m_order;
    // Member base name -> the disk it first came from and its staged name.
    std::map<std::string, std::pair<int, std::string>> m_members;
    // The members in the order they first came, with their disks.
    std::vector<std::pair<std::string, int>> m_arrivals;
    std::vector<std::string> m_ignored;
};

EDiskCheck CUserSetKind::CheckDisk(int, int k, CSeriesDisk& disk)
{
    // A company disk offered to the pilot import: one message that says so.
    if (!m_company && HoldsCompanyDatabase(disk)) {
        MdnMessageBox(LoadString(IDS_NOT_PILOT_DISK) +
                          "\nThis is a Company Database disk: import it with Import Company Database.",
                      MB_OK, 4185);
        return EDiskCheck::askAgain;
    }
    // A header given as a link is not read: said as such.
    if (const std::string link = HeaderLinkText(disk, KindOf(m_company)); !link.empty()) {
        MdnMessageBox(link, MB_OK | MB_ICONERROR, 4180);
        return EDiskCheck::askAgain;
    }
    CDiskHeader h;
    if (!CheckHeader(disk, h)) {
        MdnMessageBox(IDS_HEADER_ERROR, MB_OK | MB_ICONERROR, 4180);
        return EDiskCheck::askAgain;
    }
    if (k == 1) {
        MDN_ASSERT(kSrc, (h.diskCount == 0) == (h.diskNumber == 0));
        if (h.diskCount == 0 || h.diskNumber == 0)
            h.diskCount = h.diskNumber = 1;
        const bool formatOk = m_company ? (h.formatCode == 7 || h.formatCode == 9) : h.formatCode == 2;
        if (!formatOk) {
            MdnMessageBox(m_company ? IDS_NOT_COMPANY_DISK : IDS_NOT_PILOT_DISK, MB_OK,
                          m_company ? unsigned{IDS_NOT_COMPANY_DISK} : 4185u);
            return EDiskCheck::askAgain;
        }
        if (h.version < 101 || h.version > 2000) {
            MdnMessageBox(m_company ? IDS_INVALID_COMPANY : IDS_INVALID_PILOT, MB_OK, 4108);
            return EDiskCheck::askAgain;
        }
        if (h.diskNumber != 1) {
            MdnMessageBox(IDS_WRONG_DISK, MB_OK, 4161);
            return EDiskCheck::askAgain;
        }
        m_first = h;
        m_count = h.diskCount;
        m_order = FileOrderOf(m_company, h.contentMask, h.mode);
    } else {
        if (h.date != m_first.date) {
            MdnMessageBox(IDS_BAD_EXPIRATION, MB_OK, 4121);
            return EDiskCheck::askAgain;
        }
        if (h.diskNumber != k || h.diskCount != m_count || !IsSameDiskSeries(m_first, h)) {
            MdnMessageBox(IDS_WRONG_DISK, MB_OK, 4161);
            return EDiskCheck::askAgain;
        }
    }
    disk.number = k;
    disk.count = m_count;
    return EDiskCheck::accepted;
}

// The members of a taken disk, each staged numbered by its place in the
// set's file order, whatever disk it comes on; disk 1 gives the header.
bool CUserSetKind::FilesOf(int, int k, const CSeriesDisk& disk, std::vector<CStagedFile>& files)
{
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < disk.upper.size(); ++i) {
        if (IsHeaderName(disk.upper[i], m_company)) {
            if (k == 1 && disk.names[i] == m_first.fileName)
                members.insert(members.begin(), i);
            else if (disk.upper[i] != UpperAscii(m_first.fileName))
                m_ignored.push_back(FormatString("Disk %d of %d: ", k, m_count) + disk.names[i]);
            continue;
        }
        if (IsOwnMember(disk.upper[i]))
            members.push_back(i);
        else if (IsSetFileName(disk.upper[i]))
            m_ignored.push_back(FormatString("Disk %d of %d: ", k, m_count) + disk.names[i]);
    }
    // The file order of the disk: its member numbers.
    const bool headerFirst = !members.empty() && IsHeaderName(disk.upper[members.front()], m_company);
    std::stable_sort(members.begin() + (headerFirst ? 1 : 0), members.end(),
                     [&](std::size_t a, std::size_t b) {
                         return SetFileNumber(disk.upper[a]) < SetFileNumber(disk.upper[b]);
                     });
    for (const std::size_t i : members) {
        CStagedFile file;
        file.name = disk.names[i];
        file.member = !IsHeaderName(disk.upper[i], m_company);
        file.limit = file.member ? kMaxMemberFileBytes : kMaxHeaderBytes;
        file.crcLayout = m_first.mode == 3;
        file.stagedName = file.name;
        if (file.member) {
            // A member given again keeps the name of its first copy; the
            // importer takes it only when the bytes are the same.
            const std::string base = SetFileBase(disk.upper[i]);
            const auto [at, fresh] = m_members.emplace(base, std::make_pair(k, std::string()));
            if (fresh) {
                const auto place = std::find(m_order.begin(), m_order.end(), base) - m_order.begin();
                at->second.second = base + FormatString(".%03d", static_cast<int>(place) + 1);
                m_arrivals.emplace_back(base, k);
            }
            file.stagedName = at->second.second;
        }
        files.push_back(file);
    }
    return true;
}

// Every member the header announces for the set's mode has come. A missing
// member is named with the disk its partner came on (a reference member
// follows its member in every export), or the two disks it may have been
// on where the partner ends or starts a disk.
bool CUserSetKind::CheckAnnounced()
{
    for (const std::string& base : AnnouncedMembers(m_company, m_first.contentMask, m_first.mode)) {
        if (m_members.count(base))
            continue;
        std::string disks = "1";
        const auto partnerOf = PartnerOf(m_company, base);
        const std::string& partner = partnerOf.first;
        const bool isMain = partnerOf.second;
        const auto at = std::find_if(m_arrivals.begin(), m_arrivals.end(),
                                     [&](const auto& arrival) { return arrival.first == partner; });
        if (!partner.empty() && at != m_arrivals.end()) {
            const int d = at->second;
            const bool last = at + 1 == m_arrivals.end() || (at + 1)->second != d;
            const bool first = at == m_arrivals.begin() || (at - 1)->second != d;
            if (isMain && last && d < m_count)
                disks = FormatString("%d or %d", d, d + 1);
            else if (!isMain && first && d > 1)
                disks = FormatString("%d or %d", d - 1, d);
            else
                disks = std::to_string(d);
        }
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, base) + "\n" +
                          FormatString("Disk %s of %d: %s is missing. The header announces it; none of the "
                                       "%d disks holds it.",
                                       disks.c_str(), m_count, base.c_str(), m_count),
                      MB_OK, 4122);
        return false;
    }
    return true;
}

// The members are numbered from 1 in file order, as one medium holds them:
// a reference member the set does not have (only a pilot set of mode 0 or
// 1 may lack one) leaves no gap.
bool CUserSetKind::NumberInFileOrder(const std::string& stage)
{
    int number = 1;
    for (const std::string& base : m_order) {
        const auto at = m_members.find(base);
        if (at == m_members.end())
            continue;
        const std::string name = base + FormatString(".%03d", number++);
        std::string& staged = at->second.second;
        if (staged == name)
            continue;
        // Names of other members differ in their base: no rename replaces one.
        std::error_code ec;
        std::filesystem::rename(JoinPath(stage, staged), JoinPath(stage, name), ec);
        if (ec) {
            MDN_LOG(kSrc, "Unable to rename " + JoinPath(stage, staged) + ": " + ec.message(), 1);
            MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, name), MB_OK, 4122);
            return false;
        }
        staged = name;
    }
    return true;
}

// The staged set opens as the open command will open it, and its load
// leaves no record out.
bool CUserSetKind::VerifyStaged(const std::string& stage)
{
    std::string error;
    int leftOut = 0;
    if (m_company) {
        CCompanyDBSet set;
        const CCompanyOpenResult result = OpenCompanyFolder(set, stage, m_systemType);
        if (!result.opened)
            error = result.error;
        leftOut = result.routesLeftOut;
    } else {
        CPilotDBSet set;
        const int mode = GetPilotHeaderFileMode(JoinPath(stage, m_first.fileName));
        set.SetSystemType(mode);
        set.SetNavSet(CUserDBSet::GetAppNavSet());
        const int status = mode == 4 ? CDatabaseSet::statusInvalidHeaderFile : set.eLoadFromPath(stage);
        if (status != 0)
            error = set.GetLoadStatusText(status);
        leftOut = set.GetRoutesLeftOut();
    }
    if (error.empty() && leftOut != 0)
        error = "Routes were left out while loading the copy.";
    if (error.empty())
        return true;
    MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + m_target + "\n" + error, MB_OK, 4122);
    return false;
}

bool CUserSetKind::Complete(const std::string& stage)
{
    if (!CheckAnnounced() || !NumberInFileOrder(stage))
        return false;
    // The staged set is held on one medium now; its header says so.
    const std::string header = JoinPath(stage, m_first.fileName);
    const bool crc =
        (m_company ? CCompanyDBSet::GetUserDBFileType(header) : GetPilotHeaderFileMode(header)) == 3;
    if (!SetSingleMediumDiskByte(header, crc)) {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + JoinPath(m_target, m_first.fileName), MB_OK, 4122);
        return false;
    }
    return VerifyStaged(stage);
}
}  // namespace

bool CheckCompanyDiskHeader(const std::string& folder, const std::vector<std::string>& names, int systemType,
                            CDiskHeader& out)
{
    return CheckCompanyHeader(folder, FindHeader(folder, names, true), systemType, out);
}

bool CheckPilotDiskHeader(const std::string& folder, const std::vector<std::string>& names, CDiskHeader& out)
{
    return CheckPilotHeader(folder, FindHeader(folder, names, false), out);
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

std::vector<std::string> AnnouncedMembers(bool company, std::uint32_t contentMask, int mode)
{
    std::vector<std::string> bases;
    for (const MemberBit& bit : BitsOf(company))
        if (contentMask & bit.mask) {
            bases.emplace_back(bit.base);
            if (bit.ref && mode >= bit.refFrom)
                bases.emplace_back(bit.ref);
        }
    return bases;
}

bool IsMemberOfSet(bool company, std::uint32_t contentMask, int mode, const std::string& base)
{
    for (const MemberBit& bit : BitsOf(company))
        if (contentMask & bit.mask) {
            if (base == bit.base)
                return true;
            if (bit.ref && base == bit.ref && (mode >= 2 || !IsPointRef(bit.ref)))
                return true;
        }
    return false;
}

bool ImportUserDiskSet(bool company, int systemType, const std::string& source,
                       const std::string& destination, IDiskImportUi& ui, const CFolderIdentity* chosen)
{
    if (source.empty())
        return false;
    CUserSetKind kind(company, systemType, ui);
    const CCommitOutcome outcome = ImportDiskSeries(source, destination, ui, kind, chosen);
    if (!outcome.InPlace())
        return false;
    // Imported, with what the commit left where the user must look.
    ShowRefusalAfterCommit("The database was imported to " + StripSlash(destination) + ".", outcome, 4186);
    ShowKeptAfterCommit(StripSlash(destination), outcome);
    if (!kind.Ignored().empty()) {
        std::string list;
        for (const std::string& line : kind.Ignored())
            list += "\n" + line;
        MdnMessageBox("These files are no member of the set and were not imported:" + list,
                      MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

bool UserDiskImportCanStart(bool company, int systemType, std::string& source, const std::string& destination,
                            IDiskImportUi& ui)
{
    if (source.empty())
        return false;
    {
        // Shared: only another writer keeps it out.
        CFolderLock probe;
        if (!probe.Acquire(destination, ELockKind::shared, std::chrono::milliseconds(0),
                           EFolderUse::import)) {
            MdnMessageBox(LoadString(IDS_UNABLE_TO_CLEAR) + RefusalNotice(probe.GetRefusal()),
                          MB_OK | MB_ICONWARNING, 4154);
            return false;
        }
    }
    // Asked for again, as the import asks, until a first disk is in.
    CUserSetKind kind(company, systemType, ui);
    return TakeFirstDisk(source, ui, kind);
}
