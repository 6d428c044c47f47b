#include "DATABASE/NAVDB/NavDataInstall.h"

#include <bit>
#include <filesystem>
#include <system_error>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/MemFile.h"
#include "platform/core/MessageBox.h"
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

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsMagVarFile(const std::string& name)
{
    return UpperAscii(name) == "MAGVARDB.FSC";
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
        file.Close();
        header.cycle = set.m_nCycle;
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

bool ListDisk(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    std::vector<std::string> upper;
    if (!ListFiles(folder, "*.*", &upper, &names)) {
        MdnMessageBox("Unable To Read " + folder, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Copies a disk's files (all but the magnetic-variation file) into the
// stage, each checked against its source's size afterwards.
enum class CopyResult { copied, failed, cancelled };

CopyResult CopyDisk(const std::string& source, const std::vector<std::string>& names,
                    const std::string& stage, const std::string& destination, INavInstallUi& ui)
{
    ui.ShowFileProgress(static_cast<unsigned>(names.size()));
    int done = 0;
    for (const std::string& name : names) {
        if (ui.IsCancelled())
            return CopyResult::cancelled;
        ui.SetFileProgress(done++);
        if (IsMagVarFile(name))
            continue;
        ui.SetStatus("Copying File: " + name);
        // What the loader would refuse is not copied.
        std::string why;
        if (!StageDiskFile(source + name, stage + "/" + name, CMemFile::kDefaultSizeLimit, why)) {
            MDN_LOG(kSrc, source + name + ": " + why, 1);
            MdnMessageBox(LoadString(IDS_UNABLE_TO_COPY) + destination + name, MB_OK | MB_ICONWARNING);
            return CopyResult::failed;
        }
    }
    ui.SetFileProgress(done);
    return CopyResult::copied;
}

// Asks for a disk until one is read and its header passes; false when
// cancelled, or (single) after the first failure.
bool PromptAndCheck(INavInstallUi& ui, const std::string& prompt, std::string& source,
                    std::vector<std::string>& names, int systemType, CNavDiskHeader& header)
{
    if (ui.IsCancelled() || !ui.PromptForDisk(prompt, source))
        return false;
    source = WithSlash(source);
    if (!ListDisk(source, names))
        return false;
    return CheckNavDiskHeader(source, names, systemType, header);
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
    // The header is the last name of the listing that begins with "HDR".
    const std::string* headerName = nullptr;
    for (const std::string& name : names)
        if (UpperAscii(name).rfind("HDR", 0) == 0)
            headerName = &name;
    if (!headerName) {
        Warn(IDS_NAVDB_MISSING);
        return false;
    }
    if (UpperAscii(*headerName).rfind("HDR_", 0) == 0) {
        Warn(IDS_OTHER_SYSTEM_DISK);
        return false;
    }
    const std::string path = WithSlash(folder) + *headerName;
    const int group = CJeppesenDBSet::IdentifyNavDbGroup(path);
    if (!NavGroupFitsSystemType(group, systemType)) {
        Warn(IncompatibleGroupString(group, systemType));
        return false;
    }
    if (!ReadDiskHeader(path, group, header)) {
        Warn(IDS_UNABLE_TO_READ_HEADER);
        return false;
    }
    std::size_t files = 0;
    for (const std::string& name : names)
        if (!IsMagVarFile(name))
            ++files;
    if (files != header.fileCount) {
        MdnMessageBox("Number of files does not match header file. Check source directory.",
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool CopyNavDatabase(const std::string& sourceFolder, const std::string& destinationFolder, int systemType,
                     INavInstallUi& ui)
{
    ui.SetStatus("Getting Filename List...");
    std::string source = WithSlash(sourceFolder);
    std::vector<std::string> names;
    if (!ListDisk(source, names))
        return false;
    GetAppState().SetUpdateSource(source);

    ui.SetStatus("Checking Header File...");
    CNavDiskHeader first;
    if (!CheckNavDiskHeader(source, names, systemType, first))
        return false;
    if (first.diskCount == 0 || first.diskNumber == 0) {
        MDN_ASSERT(kSrc, first.diskCount == first.diskNumber);
        first.diskCount = first.diskNumber = 1;
    }
    if (first.format != 0 && first.format != 8) {
        Warn(IDS_NOT_STANDARD_DISK);
        return false;
    }
    if (!NavCycleFitsSystemType(first.cycle, systemType)) {
        Warn(IDS_NAVDB_INCOMPATIBLE);
        return false;
    }
    if (first.diskNumber >= 2) {
        Warn(IDS_WRONG_DISK);
        return false;
    }
    ui.SetStatus3(LoadString(IDS_DATABASE_EXPIRES) + first.expiry.FormatEnglish("%B %d %Y"));

    const std::string destination = WithSlash(destinationFolder);
    if (!ChangeDriveDir(destination)) {
        MdnMessageBox("Unable to find directory: " + destination, MB_OK);
        return false;
    }
    // The new cycle is put together beside the destination; the numbered
    // files of the installed one go only when it is complete.
    ui.SetStatus("Preparing to Copy...");
    CAtomicFolderWriter writer(destination.substr(0, destination.size() - 1),
                               [](const std::string& name) { return IsNumberedDatabaseFile(name); });
    if (!writer.Begin()) {
        Warn(IDS_UNABLE_TO_CLEAR);
        return false;
    }
    const std::string& stage = writer.GetStagePath();

    CNavDiskHeader header = first;
    int count = first.diskCount;
    ui.ShowDiskProgress(static_cast<unsigned>(100 * count));
    for (int k = 1; k <= count; ++k) {
        if (ui.IsCancelled())
            return false;
        if (k > 1) {
            ui.SetStatus("Preparing To Copy...");
            const std::string prompt =
                FormatString("Please Insert Standard Disk %d of %d in drive:", k, count);
            if (!PromptAndCheck(ui, prompt, source, names, systemType, header))
                return false;
            if (header.expiry != first.expiry) {
                MdnMessageBox(IDS_EXPIRY_NOT_VALID, MB_OK | MB_ICONINFORMATION);
                return false;
            }
            if (header.diskNumber != k) {
                Warn(IDS_WRONG_DISK);
                return false;
            }
            // The latest header read governs the count.
            if (header.diskCount > 0)
                count = header.diskCount;
        }
        const CopyResult copied = CopyDisk(source, names, stage, destination, ui);
        if (copied != CopyResult::copied)
            return false;
        ui.SetDiskProgress(100 * k);
    }

    if (header.format != 8) {
        // Extended disks follow.
        if (!PromptAndCheck(ui, "Please Insert Extended Disk #1", source, names, systemType, header))
            return false;
        if (header.format != 1 && header.format != 8) {
            Warn(IDS_NOT_EXTENDED_DISK);
            return false;
        }
        if (header.diskNumber != 0 && header.diskNumber != 1) {
            Warn(IDS_WRONG_DISK);
            return false;
        }
        const CNavDiskHeader extended = header;
        const int extendedCount = extended.diskCount == 0 ? 1 : extended.diskCount;
        for (int k = 1; k <= extendedCount; ++k) {
            if (k > 1) {
                const std::string prompt =
                    FormatString("Please Insert Extended Disk %d of %d in drive:", k, extendedCount);
                // Asked again until a disk passes, or cancelled.
                for (;;) {
                    if (ui.IsCancelled() || !ui.PromptForDisk(prompt, source))
                        return false;
                    source = WithSlash(source);
                    if (!ListDisk(source, names))
                        continue;
                    if (!CheckNavDiskHeader(source, names, systemType, header))
                        continue;
                    if (header.expiry != extended.expiry) {
                        Warn(IDS_EXPIRY_NOT_VALID);
                        continue;
                    }
                    if (header.diskNumber != k) {
                        Warn(IDS_WRONG_DISK);
                        continue;
                    }
                    break;
                }
            }
            if (CopyDisk(source, names, stage, destination, ui) != CopyResult::copied)
                return false;
        }
    }

    if (ui.IsCancelled())
        return false;
    if (!writer.Commit()) {
        Warn(IDS_UNABLE_TO_CLEAR);
        return false;
    }
    return true;
}
