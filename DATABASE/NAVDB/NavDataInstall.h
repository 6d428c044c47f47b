#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DiskSeries.h"
#include "platform/core/Time.h"

// Installation of a navigation database cycle from a distribution: one
// folder a disk, each with a header file ("HDR...") and data files. The
// header tells the disk's place in the set, the cycle, the expiry date and
// how many files the disk must hold.

// The fields of a disk's header file the installation uses.
struct CNavDiskHeader {
    CTime expiry;
    int diskCount = 0;   // byte 10, low four bits
    int diskNumber = 0;  // byte 10, high four bits, from 1
    int format = 0;      // byte 11: 0 standard (extended disks follow), 1 extended, 8 last
    int cycle = 0;
    int layout = 0;  // the group whose layout the header was read in (3: the CRC one)
    // The files the disk must hold besides "magvardb.fsc": the bits set in
    // the areas-covered mask times those set in the file-kinds mask, and
    // the header. The masks are only counted, never read bit by bit.
    unsigned fileCount = 0;
};

// The protected folder of a system type under the root folder (relative,
// ending in '/'); empty for an unknown type.
std::string NavInstallFolderOf(int systemType);
// "FMS QDL 211/311-213/313" ... ; "Unknown FMS" for an unknown type.
std::string NavInstallSystemText(int systemType);
// Whether a cycle lies in the system type's range.
bool NavCycleFitsSystemType(int cycle, int systemType);
// Whether a header group (0, 2, 3, or 4 when not identified) suits a system type.
bool NavGroupFitsSystemType(int group, int systemType);

// What the copy reports and asks while it runs: the progress window and
// the disk prompts.
class INavInstallUi : public IDiskPrompt {
public:
    virtual ~INavInstallUi() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetStatus3(const std::string& text) = 0;
    // The upper bar counts 100 units a disk, the lower one the files of a disk.
    virtual void ShowDiskProgress(unsigned total) = 0;
    virtual void SetDiskProgress(int done) = 0;
    virtual void ShowFileProgress(unsigned total) = 0;
    virtual void SetFileProgress(int done) = 0;
    // Polled before each disk and each file.
    virtual bool IsCancelled() = 0;
};

// Checks the header file of a disk folder (absolute, ending in '/') from
// its listing (names as on disk): present, of this system, of a group the
// system type accepts, readable, and with the file count its masks ask for.
// Shows the failure's message; true and the header fields when it passes.
bool CheckNavDiskHeader(const std::string& folder, const std::vector<std::string>& names, int systemType,
                        CNavDiskHeader& header);

// Copies a distribution starting at the disk folder source into the
// destination folder (absolute), prompting for further disks. The new
// cycle is put together beside the destination and verified disk by disk
// and file by file; only when every disk has been copied, no two of its
// files share a type code (a file of no region may come on several disks,
// as the same file) and the cycle loads does it replace the
// numbered database files of the destination in one step (other files
// there stay). A failure or a cancel leaves the destination as it was.
// The source folder becomes the application's "Update Source"
// (IAppState::SetUpdateSource). Shows the failure's message; true when
// installed. With chosen, the destination as taken at the user's choice
// (ImportDiskSeries).
bool CopyNavDatabase(const std::string& source, const std::string& destination, int systemType,
                     INavInstallUi& ui, const CFolderIdentity* chosen = nullptr);
