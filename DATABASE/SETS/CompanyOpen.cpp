/*
 * Turns a chosen folder or file path into a loaded company set, and words the refusals for paths
 * and folders that cannot be opened. OpenCompanyFolder goes in stages: whole path, folder lock,
 * listing, header, load, date comparison, change of mode. The first stage that fails returns at
 * once with its error text and leaves opened false. Notices travel back in the result for the
 * caller to show. The text builders take the kind of set from the caller, so they serve pilot sets
 * as well.
 */
#include "DATABASE/SETS/CompanyOpen.h"

#include <filesystem>

#include "DATABASE/SETS/CompanyDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "foundation/SetFiles.h"
#include "platform/core/FolderListing.h"
#include "platform/core/FolderLock.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\COMPOPEN";

// Mode 3 serves two system types, so the target alone cannot pick the words: system type 4 gives
// the 610/710 text, another the 412/512 one. Targets 0 and 4 give no text, so a set can be marked
// converted with an empty notice.
const char* ConversionNotice(int target, int systemType)
{
    switch (target) {
        case 1:
            return "Database converted to 214/314 format.";
        case 2:
            return "Database converted to 411/511 format.";
        case 3:
            return systemType == 4 ? "Database converted to 610/710, 611/711 format."
                                   : "Database converted to 412/512-413/513 format.";
        default:
            return "";
    }
}

}  // namespace

std::string PathNotValidText(const std::string& folder)
{
    // A private folder of another account is no invalid path.
    if (std::string denied = FolderNotReadableText(folder); !denied.empty())
        return denied;
    return "The selected path is not valid\n\nNo folder can be read at " + folder +
           ".\n\nChoose the set's own folder, or one of its files. A name typed in the chooser is looked "
           "for inside the folder the chooser shows.";
}

std::string NoSetInFolderText(const std::string& refusal, const std::string& kind, const std::string& folder)
{
    return refusal + "\n\nNo " + kind + " database is in " + folder +
           ". Choose the set's own folder, or one of its files." + KeptPreviousNotice(folder, EKeptBy::save);
}

std::string OtherKindInFolderText(const std::string& refusal, bool company, const std::string& folder)
{
    // With company true the text says the folder holds a pilot database and points to Open Pilot
    // Database; with false the two words change places.
    const char* const kind = company ? "company" : "pilot";
    const char* const other = company ? "pilot" : "company";
    return refusal + "\n\nThe folder " + folder + " holds a " + other + " database, not a " + kind +
           " database. Open it with Open " + (company ? "Pilot" : "Company") + " Database, or choose a " +
           kind + " set's own folder, or one of its files.";
}

std::string ChosenPathRefusal(const std::string& chosen)
{
    // Where no whole path can be made, the path as typed is used instead, so the refusal still has
    // a folder to name.
    const std::string whole = chosen.empty() ? chosen : WholePath(chosen);
    const std::string folder = FolderOfChosenPath(whole.empty() ? chosen : whole);
    CStringArray names;
    const int listed = CDatabaseSet::FindFiles(names, folder, "*.*");
    // An empty folder passes, because it can be read. That it holds no set is found by the open,
    // which has its own words for it.
    return listed == CDatabaseSet::statusOK || listed == CDatabaseSet::statusNoFiles
               ? std::string()
               : PathNotValidText(folder);
}

int CompanyModeOfSystemType(int systemType)
{
    if (systemType >= 0 && systemType <= 2)
        return systemType;
    // System types 3 and 4 become one mode here, which is why ConversionNotice is given the system
    // type as well. Negative values fail the test above and end at 4, as 5 and higher do.
    return systemType == 3 || systemType == 4 ? 3 : 4;
}

CCompanyOpenResult OpenCompanyFolder(CCompanyDBSet& set, const std::string& folder, int systemType)
{
    MDN_LOG(kSrc, "Opening company database", 2);
    CCompanyOpenResult result;
    // The set keeps a whole path: its saves write where it names.
    const std::string whole = folder.empty() ? folder : WholePath(folder);
    // An empty argument is not refused here but goes on to the checks below.
    if (!folder.empty() && whole.empty()) {
        result.folder = folder;
        result.error = RelativeFolderRefusal(folder);
        result.errorHelpId = 4107;
        return result;
    }
    // A chosen file stands for its folder; a dot in a folder's name is no file.
    std::error_code ec;
    // The error code keeps a missing path from throwing. Such a path counts as a folder and is
    // left to the later checks; a path to a file WPT.002 in a folder SETS gives SETS.
    result.folder = std::filesystem::is_regular_file(whole, ec)
                        ? std::filesystem::path(whole).parent_path().string()
                        : whole;

    // A save of the folder ends before it is read.
    const CFolderReadLock hold(result.folder);
    // The lock is held until the function returns, so it covers the header checks and the load.
    // This refusal sets no help id, so errorHelpId stays 0.
    if (hold.Refused()) {
        result.error = hold.GetRefusal();
        return result;
    }
    CStringArray names;
    // An empty folder is a folder without a header.
    const int listed = CDatabaseSet::FindFiles(names, result.folder, "*.*");
    if (listed != CDatabaseSet::statusOK && listed != CDatabaseSet::statusNoFiles) {
        result.error = PathNotValidText(result.folder);
        result.errorHelpId = 4107;
        return result;
    }
    // The header the load takes.
    const std::size_t at = FindSetHeader(ESetFiles::company, names);
    // An index at or past the end of the list means no header was found.
    const std::string header = at < names.size() ? names[at] : std::string();
    if (header.empty()) {
        result.error =
            NoSetInFolderText("MDN was unable to find a Company Database", "company", result.folder);
        result.errorHelpId = 4113;
        return result;
    }
    // The listing upper-cases names; the header of a folder written
    // elsewhere may be in lower case.
    std::string headerPath = JoinPath(result.folder, header);
    std::vector<std::filesystem::directory_entry> entries;
    if (!ListFolderEntries(result.folder, entries, ec)) {
        result.error = set.GetLoadStatusText(CDatabaseSet::statusCannotRead);
        result.errorHelpId = 4150;
        return result;
    }
    // Without a match the joined path from above stands. If several names differ only in case, the
    // last one listed is taken.
    for (const auto& entry : entries)
        if (UpperAscii(entry.path().filename().string()) == header)
            headerPath = entry.path().string();
    // A header this account may not read is no invalid one.
    result.error = UnreadableHeaderText(headerPath);
    // Empty text means the header can be read, and it leaves error empty as a successful open
    // requires.
    if (!result.error.empty()) {
        result.errorHelpId = 4150;
        return result;
    }
    result.fileType = CCompanyDBSet::GetUserDBFileType(headerPath);
    // Mode 4 means the header was not recognised. The folder is said to hold a pilot set only if
    // the pilot test does recognise it; if neither does, the load below decides.
    if (result.fileType == 4 && GetPilotHeaderFileMode(headerPath) != 4) {
        result.error = OtherKindInFolderText(set.GetLoadStatusText(CDatabaseSet::statusInvalidHeaderFile),
                                             true, result.folder);
        result.errorHelpId = 4150;
        return result;
    }
    // System type 0 takes no set of modes 1 to 3. Other system types let a higher mode through: a
    // mode 3 set under system type 1 is loaded and converted to mode 1.
    if (result.fileType >= 1 && result.fileType <= 3 && systemType == 0) {
        result.error = "Company database is not compatible with this Nav database";
        result.errorHelpId = 4150;
        return result;
    }

    set.SetNavSet(CUserDBSet::GetAppNavSet());
    // The load must run in the file's own mode, so the mode of the system type is set only after
    // it.
    set.SetSystemType(result.fileType);
    const int status = set.eLoadFromPath(result.folder);
    if (status != CDatabaseSet::statusOK) {
        result.error = set.GetLoadFailureText(status);
        result.errorHelpId = 4150;
        return result;
    }
    // A difference in date does not stop the open: above 0 is newer, below 0 older, and 0 leaves
    // the notice empty.
    const int age = set.CompareNavDBDate();
    if (age > 0) {
        result.dateNotice = "The selected database was created with newer Nav Database";
        result.dateNoticeHelpId = 4148;
    } else if (age < 0) {
        result.dateNotice = "The selected database was created with older Nav Database";
        result.dateNoticeHelpId = 4149;
    }
    const int target = CompanyModeOfSystemType(systemType);
    // A mode 1 file under system type 4 has target 3 and is marked converted; a mode 3 file under
    // system type 3 or 4 is not.
    if (result.fileType != target) {
        result.converted = true;
        result.conversionNotice = ConversionNotice(target, systemType);
    }
    set.SetSystemType(target);
    set.SetSetKind(result.fileType);
    // Routes left out do not fail the open. A caller that needs the whole set must test this
    // count, as the disk import does with its staged copy.
    result.routesLeftOut = set.GetRoutesLeftOut();
    result.opened = true;
    return result;
}
