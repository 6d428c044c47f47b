#include "DATABASE/NAVDB/NavDataInstall.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "foundation/SetFiles.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/MemFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/StringTable.h"

namespace {
constexpr const char* kSrc = "SetupLoadJepPage";

enum : unsigned {
    IDS_NAVDB_MISSING = 2292,
    IDS_NAVDB_INCOMPATIBLE = 2294,
    IDS_NOT_STANDARD_DISK = 2307,
    IDS_DATABASE_EXPIRES = 2308,
    IDS_EXPIRY_NOT_VALID = 2309,
    IDS_UNABLE_TO_COPY = 2310,
    IDS_NOT_EXTENDED_DISK = 2311,
    IDS_INCOMPATIBLE_GROUP = 2312,
    IDS_UNABLE_TO_READ_HEADER = 2313,
    IDS_UNABLE_TO_CLEAR = 2342,
    IDS_OTHER_SYSTEM_DISK = 2346,
    IDS_ERROR_READING_HEADER = 2363,
    IDS_WRONG_DISK = 2368,
    IDS_INCOMPATIBLE_GROUP3 = 2424,
    IDS_INCOMPATIBLE_GROUP4 = 2430,
};

const CStringTableBlock kStrings{
    {IDS_NAVDB_MISSING, "The selected database is missing. Check source."},
    {IDS_NAVDB_INCOMPATIBLE, "Nav Database version is incompatible with current FMS mode."},
    {IDS_NOT_STANDARD_DISK, "This is not a Nav Database Standard disk"},
    {IDS_DATABASE_EXPIRES, "The Database you have chosen expires: "},
    {IDS_EXPIRY_NOT_VALID, "The expiration date on this disk is not valid"},
    {IDS_UNABLE_TO_COPY, "Unable To Copy File: "},
    {IDS_NOT_EXTENDED_DISK, "This is not a Nav Database Extended disk"},
    {IDS_INCOMPATIBLE_GROUP, "Nav Database version is incompatible with current FMS mode."},
    {IDS_UNABLE_TO_READ_HEADER, "Unable to read header file"},
    {IDS_UNABLE_TO_CLEAR, "Unable to clear destination directory"},
    {IDS_OTHER_SYSTEM_DISK,
     "This disk was created for a different system.  \nYou must select the corresponding system type to "
     "use."},
    {IDS_ERROR_READING_HEADER, "Error Reading Header File"},
    {IDS_WRONG_DISK, "This is not the correct disk - Check disk order and retry."},
    {IDS_INCOMPATIBLE_GROUP3, "Nav Database version is incompatible with current FMS mode."},
    {IDS_INCOMPATIBLE_GROUP4, "Nav Database version is incompatible with current FMS mode."},
};

constexpr const char* kFileCountMismatch =
    "Number of files does not match header file. Check source directory.";

struct SystemRow {
    const char* folder;
    const char* text;
    int firstCycle;
    int lastCycle;
};

constexpr SystemRow kSystems[] = {
    {"NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXA/", "FMS QDL 211/311-213/313", 101, 500},
    {"NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXB/", "FMS QDL 214/314", 101, 500},
    {"NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXC/", "FMS QDL 411/511", 501, 1000},
    {"NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXD/", "FMS QDL 412/512-413/513", 1001, 1500},
    {"NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXE/", "FMS QDL 610/710-611/711", 1501, 2000},
};

const SystemRow* RowOf(int systemType)
{
    return systemType >= 0 && systemType <= 4 ? &kSystems[systemType] : nullptr;
}

bool IsMagVarFile(const std::string& name)
{
    return UpperAscii(name) == "MAGVARDB.FSC";
}

// The files a disk gives, counted and copied: all but "magvardb.fsc", the
// companions a Mac leaves beside each file and its Finder's ".DS_Store".
bool IsDistributionFile(const std::string& name)
{
    return !IsMagVarFile(name) && !IsCompanionFileName(name) && !IsFinderFileName(name);
}

// The count of a disk's files does not match its header's: the message,
// with the counts and the files the header cannot stand for (none of a
// set's numbered names).
std::string FileCountMismatch(const std::vector<std::string>& names, std::size_t expected)
{
    std::vector<std::string> counted;
    std::copy_if(names.begin(), names.end(), std::back_inserter(counted), IsDistributionFile);
    std::string text =
        FormatString("%s\n\nThe header gives %u files; the folder holds %u.", kFileCountMismatch,
                     static_cast<unsigned>(expected), static_cast<unsigned>(counted.size()));
    std::string unexpected;
    for (const auto& name : counted)
        if (!IsSetFileName(name))
            unexpected += "\n" + name;
    if (!unexpected.empty())
        text += " Not expected:" + unexpected;
    return text;
}

void Warn(unsigned id)
{
    MdnMessageBox(id, MB_OK | MB_ICONWARNING);
}

// The string of a group the system type refuses.
unsigned IncompatibleGroupString(int group, int systemType)
{
    if (group == CJeppesenDBSet::kNoGroup && systemType <= 3)
        return IDS_INCOMPATIBLE_GROUP4;
    if (group == 3 && systemType <= 2)
        return IDS_INCOMPATIBLE_GROUP3;
    return IDS_INCOMPATIBLE_GROUP;
}

// The header layouts by file length: 48 or 49 bytes the short one (group
// 0, the revision byte optional), 60 bytes the long one.
constexpr std::uint64_t kShortHeaderBytes = 48;
constexpr std::uint64_t kLongHeaderBytes = 60;

// Reads the header fields; false when the file cannot be opened or read.
bool ReadDiskHeader(const std::string& path, int group, CNavDiskHeader& header)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    try {
        CJeppesenDBSet set;
        // An unidentified header (system type 4 takes any) is read in the
        // layout of its length; a length of neither layout is no header.
        int layout = group;
        if (group == CJeppesenDBSet::kNoGroup) {
            const std::uint64_t length = file.GetLength();
            if (length == kLongHeaderBytes)
                layout = 3;
            else if (length == kShortHeaderBytes || length == kShortHeaderBytes + 1)
                layout = 0;
            else
                layout = CJeppesenDBSet::kNoGroup;
        }
        if (layout < 0 || layout > 3) {
            file.Abort();
            return false;
        }
        set.SetSystemType(layout);
        {
            CArchive ar(&file, CArchive::load);
            set.Serialize(ar);
        }
        // The checksum covers the file from byte 4: a header that fails it
        // is refused before anything of its disk is copied.
        const std::uint64_t length = file.GetLength();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
        file.Seek(0, CFile::begin);
        const bool read =
            length >= 4 && length <= 4096 && file.Read(bytes.data(), bytes.size()) == bytes.size();
        file.Close();
        if (!read || (layout == 3 ? Crc32Q(bytes.data() + 4, bytes.size() - 4) != set.m_nHeaderCRC
                                  : 0u - ByteSum(bytes.data() + 4, bytes.size() - 4) != set.m_nHeaderByteSum))
            return false;
        header.cycle = set.m_nCycle;
        header.layout = layout;
        header.format = set.m_nDiskFormat & 0xFF;
        const int disk = (set.m_nDiskFormat >> 8) & 0xFF;
        header.diskCount = disk & 0x0F;
        header.diskNumber = disk >> 4;
        header.expiry = set.GetExpirationDate();
        const unsigned expected =
            static_cast<unsigned>(std::popcount(set.m_nAreasCovered) * std::popcount(set.m_nFileKinds)) + 1;
        header.fileCount = expected;
        return true;
    } catch (const CFileException&) {
    } catch (const CArchiveException&) {
    } catch (const CNotSupportedException&) {
    } catch (const std::exception&) {
    }
    file.Abort();
    return false;
}

// "NAV USA", "SBAS": the kind and the area a type code names.
std::string TypeText(std::uint16_t type)
{
    const int kind = CJeppesenDBSet::KindOfType(type);
    const int area = (type >> 4) & 15;
    const std::string label = CJeppesenDBSet::GetKindLabel(kind);
    return (label.empty() ? "kind " + std::to_string(kind) : label) +
           (area >= 1 && area <= 10 ? " " + CJeppesenDBSet::GetAreaName(area) : "");
}

}  // namespace

std::string NavInstallFolderOf(int systemType)
{
    const SystemRow* row = RowOf(systemType);
    return row ? row->folder : "";
}

std::string NavInstallSystemText(int systemType)
{
    const SystemRow* row = RowOf(systemType);
    return row ? row->text : "Unknown FMS";
}

bool NavCycleFitsSystemType(int cycle, int systemType)
{
    const SystemRow* row = RowOf(systemType);
    return row && cycle >= row->firstCycle && cycle <= row->lastCycle;
}

bool NavGroupFitsSystemType(int group, int systemType)
{
    switch (systemType) {
        case 0:
        case 1:
            return group == 0;
        case 2:
            return group == 0 || group == 2;
        case 3:
            return group == 0 || group == 2 || group == 3;
        case 4:
            return true;
        default:
            return false;
    }
}

bool CheckNavDiskHeader(const std::string& folder, const std::vector<std::string>& names, int systemType,
                        CNavDiskHeader& header)
{
    // The header is the one the load of the installed folder takes.
    const std::size_t at = FindSetHeader(ESetFiles::navigation, names);
    if (at == names.size()) {
        Warn(IDS_NAVDB_MISSING);
        return false;
    }
    // A header named "HDR_..." belongs to another system.
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return IsSetHeaderName(ESetFiles::navigation, name) && UpperAscii(name).rfind("HDR_", 0) == 0;
        })) {
        Warn(IDS_OTHER_SYSTEM_DISK);
        return false;
    }
    const std::string path = WithSlash(folder) + names[at];
    const int group = CJeppesenDBSet::IdentifyNavDbGroup(path);
    if (!NavGroupFitsSystemType(group, systemType)) {
        Warn(IncompatibleGroupString(group, systemType));
        return false;
    }
    if (!ReadDiskHeader(path, group, header)) {
        Warn(IDS_UNABLE_TO_READ_HEADER);
        return false;
    }
    if (static_cast<std::size_t>(std::count_if(names.begin(), names.end(), IsDistributionFile)) !=
        header.fileCount) {
        MdnMessageBox(FileCountMismatch(names, header.fileCount), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

namespace {
// "Standard Disk 2 of 2".
std::string DiskName(int series, int k, int count)
{
    return FormatString("%s Disk %d of %d", series == 0 ? "Standard" : "Extended", k, count);
}

// What a navigation distribution has of its own: standard disks, then
// (unless the last standard disk says none follow) extended disks; its
// header checks and texts; the install stops at the first refused disk of
// the standard set.
class CNavDistributionKind : public IDiskSeriesKind {
public:
    CNavDistributionKind(std::string destination, int systemType, INavInstallUi& ui,
                         const CFolderIdentity* chosen)
        : m_destination(std::move(destination)), m_systemType(systemType), m_ui(ui), m_chosen(chosen)
    {
    }

    std::string PromptFor(int series, int k, int count) override
    {
        if (series == 0)
            m_ui.SetStatus("Preparing To Copy...");
        return FormatString(series == 0 ? "Please Insert Standard Disk %d of %d in drive:"
                                        : "Please Insert Extended Disk %d of %d in drive:",
                            k, count);
    }
    EDiskCheck Unreadable(int series, int k, const std::string& folder) override
    {
        MdnMessageBox("Unable To Read " + folder, MB_OK | MB_ICONWARNING);
        return series == 1 && k > 1 ? EDiskCheck::askAgain : EDiskCheck::refused;
    }
    void Listed(int series, int k, const CSeriesDisk& disk) override
    {
        if (series == 0 && k == 1) {
            GetAppState().SetUpdateSource(disk.folder);
            m_ui.SetStatus("Checking Header File...");
        }
    }
    EDiskCheck CheckDisk(int series, int k, CSeriesDisk& disk) override;
    bool Prepare() override
    {
        m_ui.SetStatus3(LoadString(IDS_DATABASE_EXPIRES) + m_first.expiry.FormatEnglish("%B %d %Y"));
        // A folder chosen is reached by the writer through what the choice
        // holds, which says what it finds there: never looked up by its
        // path again.
        if (!m_chosen && !ChangeDriveDir(m_destination)) {
            MdnMessageBox("Unable to find directory: " + m_destination, MB_OK);
            return false;
        }
        // The new cycle is put together beside the destination; the
        // numbered files of the installed one go only when it is complete.
        m_ui.SetStatus("Preparing to Copy...");
        return true;
    }
    EFolderUse GetFolderUse() const override { return EFolderUse::install; }
    ESetFiles GetSetFiles() const override { return ESetFiles::navigation; }
    bool IsSetFile(const std::string& upperName) override { return IsSetFileName(upperName); }
    bool FilesOf(int series, int k, const CSeriesDisk& disk, std::vector<CStagedFile>& files) override
    {
        m_disks.push_back({series, k, disk.count, m_last, {}});
        for (const std::string& name : disk.names) {
            if (!IsDistributionFile(name))
                continue;
            CStagedFile file;
            file.name = file.stagedName = name;
            // What the load reads as a member is checked as one.
            file.member = IsSetMemberName(ESetFiles::navigation, name);
            file.crcLayout = m_last.layout == 3;
            // What the loader would refuse is not copied.
            file.limit = CMemFile::kDefaultSizeLimit;
            files.push_back(file);
            if (file.member)
                m_disks.back().members.push_back(file.stagedName);
        }
        return true;
    }
    std::string DiskText(int series, int k, int count) override { return DiskName(series, k, count); }
    void CopyFailed(int series, int k, int count, const std::string& from, const std::string& name,
                    const std::string& why) override
    {
        MDN_LOG(kSrc, from + ": " + why, 1);
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + m_destination + name + "\n" +
                          DiskName(series, k, count) + ": " + why,
                      MB_OK | MB_ICONWARNING);
    }
    std::string NextSeries(int series, const CSeriesDisk&) override
    {
        // Extended disks follow a standard set whose last disk does not end it.
        return series == 0 && m_last.format != 8 ? "Please Insert Extended Disk #1" : "";
    }
    bool Complete(const std::string& stage) override
    {
        if (!HoldsEachFileOnce(stage))
            return false;
        // The new cycle loads, every kind of it, before it replaces anything;
        // the load checks every file as it goes.
        CJeppesenDBSet set;
        const int status = set.LoadDirectory(stage, nullptr, nullptr, nullptr, nullptr, false);
        if (status == CDatabaseSet::statusOK)
            return true;
        MDN_LOG(kSrc, "The copied cycle does not load: " + set.GetLoadStatusText(status), 1);
        MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + m_destination + "\n" + set.GetLoadStatusText(status),
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    void StageFailed(const std::string& refusal) override
    {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_CLEAR) + RefusalNotice(refusal), MB_OK | MB_ICONWARNING);
    }
    void CommitFailed(const CCommitOutcome& outcome) override
    {
        MdnMessageBox(LoadString(IDS_UNABLE_TO_CLEAR) + KeptFilesNotice(outcome, EKeptBy::install),
                      MB_OK | MB_ICONWARNING);
    }
    void SeriesStarting(int series, int count) override
    {
        if (series == 0)
            m_ui.ShowDiskProgress(static_cast<unsigned>(100 * count));
    }
    void DiskStarting(int, int, const CSeriesDisk& disk) override
    {
        const auto files = std::count_if(disk.names.begin(), disk.names.end(), IsDistributionFile);
        m_ui.ShowFileProgress(static_cast<unsigned>(files));
        m_file = 0;
    }
    void FileStarting(const CStagedFile& file) override
    {
        m_ui.SetFileProgress(m_file++);
        m_ui.SetStatus("Copying File: " + file.name);
    }
    void DiskDone(int series, int k) override
    {
        m_ui.SetFileProgress(m_file);
        if (series == 0)
            m_ui.SetDiskProgress(100 * k);
    }
    bool IsCancelled() override { return m_ui.IsCancelled(); }

private:
    // A taken disk: its header and the staged names of its data files (a
    // repeat of an earlier disk's file under that file's name).
    struct CDiskFiles {
        int series, k, count;
        CNavDiskHeader header;
        std::vector<std::string> members;
    };
    bool HoldsEachFileOnce(const std::string& stage) const;

    std::string m_destination;  // ends in '/'
    int m_systemType;
    INavInstallUi& m_ui;
    const CFolderIdentity* m_chosen;  // the destination as chosen, or none
    CNavDiskHeader m_first;           // disk 1 of the series being read
    CNavDiskHeader m_last;            // the latest disk taken
    int m_file = 0;
    std::vector<CDiskFiles> m_disks;
};

// The staged data files are distinct files, one of each type code, except
// a file of no region (an SBAS file of the whole cycle), which every disk
// may carry: a disk holds no two files of one type code, and a type code
// of two disks stands only for a file of no region, staged once when it
// comes under one name in any letter case (the stage took it again only
// with the same bytes), and under each name when the disks give it under
// names of their own (each is copied and loaded as a member). A file of a
// region belongs to one disk. Neither mask of a header is asked.
bool CNavDistributionKind::HoldsEachFileOnce(const std::string& stage) const
{
    // Type code -> the disk (index) and the staged name it came with first.
    std::map<std::uint16_t, std::pair<std::size_t, std::string>> first;
    // Upper-cased name -> the name the file has in the stage.
    std::map<std::string, std::string> staged;
    CJeppesenDBSet typeReader;
    for (std::size_t d = 0; d < m_disks.size(); ++d) {
        const CDiskFiles& disk = m_disks[d];
        typeReader.SetSystemType(disk.header.layout);
        std::vector<std::string> problems;
        std::map<std::uint16_t, std::string> own;
        for (const std::string& name : disk.members) {
            const std::string& inStage = staged.emplace(UpperAscii(name), name).first->second;
            std::uint16_t type = 0;
            if (typeReader.ReadFileTypeCode(JoinPath(stage, inStage), type) != CDatabaseSet::statusOK) {
                problems.push_back(name + " has no readable type");
                continue;
            }
            const std::string file = name + " (" + TypeText(type) + ")";
            if (const auto [mine, fresh] = own.emplace(type, name); !fresh) {
                problems.push_back(file + " is a second file of its type, beside " + mine->second);
                continue;
            }
            const auto [earlier, fresh] = first.emplace(type, std::make_pair(d, name));
            if (fresh || CJeppesenDBSet::IsRegionNone(type))
                continue;
            const CDiskFiles& other = m_disks[earlier->second.first];
            const std::string otherDisk = DiskName(other.series, other.k, other.count);
            if (UpperAscii(earlier->second.second) != UpperAscii(name))
                problems.push_back(file + " is a second file of its type, beside " + earlier->second.second +
                                   " of " + otherDisk);
            else
                problems.push_back(file + " is also on " + otherDisk +
                                   ", and a file of a region belongs to one disk only");
        }
        if (problems.empty())
            continue;
        std::string text = DiskName(disk.series, disk.k, disk.count) + ": ";
        for (std::size_t i = 0; i < problems.size(); ++i)
            text += (i ? "; " : "") + problems[i];
        MDN_LOG(kSrc, text, 1);
        MdnMessageBox(text + ". Check source directory.", MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

EDiskCheck CNavDistributionKind::CheckDisk(int series, int k, CSeriesDisk& disk)
{
    // The extended disks after the first are asked for again; every other
    // refused disk ends the install.
    const EDiskCheck refuse = series == 1 && k > 1 ? EDiskCheck::askAgain : EDiskCheck::refused;
    // A header given as a link is not read: said as such.
    if (const std::string link = HeaderLinkText(disk, ESetFiles::navigation); !link.empty()) {
        MdnMessageBox(link, MB_OK | MB_ICONWARNING);
        return refuse;
    }
    CNavDiskHeader header;
    if (!CheckNavDiskHeader(disk.at, disk.names, m_systemType, header))
        return refuse;
    if (k == 1) {
        if (series == 0) {
            if (header.diskCount == 0 || header.diskNumber == 0) {
                MDN_ASSERT(kSrc, header.diskCount == header.diskNumber);
                header.diskCount = header.diskNumber = 1;
            }
            if (header.format != 0 && header.format != 8) {
                Warn(IDS_NOT_STANDARD_DISK);
                return refuse;
            }
            if (!NavCycleFitsSystemType(header.cycle, m_systemType)) {
                Warn(IDS_NAVDB_INCOMPATIBLE);
                return refuse;
            }
            if (header.diskNumber >= 2) {
                Warn(IDS_WRONG_DISK);
                return refuse;
            }
        } else {
            if (header.format != 1 && header.format != 8) {
                Warn(IDS_NOT_EXTENDED_DISK);
                return refuse;
            }
            if (header.diskNumber != 0 && header.diskNumber != 1) {
                Warn(IDS_WRONG_DISK);
                return refuse;
            }
            if (header.diskCount == 0)
                header.diskCount = 1;
        }
        m_first = header;
    } else {
        if (header.expiry != m_first.expiry) {
            MdnMessageBox(IDS_EXPIRY_NOT_VALID, MB_OK | (series == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
            return refuse;
        }
        // A disk of another cycle belongs to another distribution.
        if (header.diskNumber != k || header.cycle != m_first.cycle) {
            Warn(IDS_WRONG_DISK);
            return refuse;
        }
        // Among the standard disks the latest header read governs the count.
        if (series == 1 || header.diskCount <= 0)
            header.diskCount = m_first.diskCount;
    }
    m_last = header;
    disk.number = k;
    disk.count = header.diskCount;
    return EDiskCheck::accepted;
}
}  // namespace

bool CopyNavDatabase(const std::string& sourceFolder, const std::string& destinationFolder, int systemType,
                     INavInstallUi& ui, const CFolderIdentity* chosen)
{
    ui.SetStatus("Getting Filename List...");
    CNavDistributionKind kind(WithSlash(destinationFolder), systemType, ui, chosen);
    const CCommitOutcome outcome =
        ImportDiskSeries(WithSlash(sourceFolder), destinationFolder, ui, kind, chosen);
    // Installed, with what the commit left where the user must look.
    ShowRefusalAfterCommit("The navigation database was installed in " + StripSlash(destinationFolder) + ".",
                           outcome);
    ShowKeptAfterCommit(StripSlash(destinationFolder), outcome);
    return outcome.InPlace();
}
