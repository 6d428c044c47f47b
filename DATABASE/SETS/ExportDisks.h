#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCompanyDBSet;
class CDatabaseSet;
class CFolderIdentity;

// The split of a user set's member files over the disks of an export. A disk
// holds at most kExportDiskBytes of member files (its header file is not
// counted); members go on in the set's order, each member whole on one disk.

inline constexpr std::uint64_t kExportDiskBytes = 1'440'000;
// The header's disk byte keeps the disk number and the count in four bits each.
inline constexpr int kMaxExportDisks = 15;

// A member to export: its index in the set and its file size (member header
// plus file). A member withPrevious goes on the disk of the member before
// it (the route reference database with the routes).
struct CExportMember {
    int index;
    std::uint64_t size;
    bool withPrevious = false;
};

// One disk: the members it receives, by set index in set order, and their bytes.
struct CExportDisk {
    std::vector<int> members;
    std::uint64_t bytes = 0;

    // The inclusive range of set indexes; -1 for a disk without members.
    int First() const { return members.empty() ? -1 : members.front(); }
    int Last() const { return members.empty() ? -1 : members.back(); }
};

// The members of a set in the order they are exported. With bDropEmpty
// members without records are left out before the split, so that every
// member with data reaches exactly one disk whatever the header write drops
// later. A pilot route reference database right after the routes is tied to
// them.
std::vector<CExportMember> ExportMembersOf(const CDatabaseSet& set, bool bDropEmpty);

// The bytes a set's export writes: the header file and the members given.
std::uint64_t ExportedSetBytes(const std::vector<CExportMember>& members, std::uint64_t headerBytes);

// Splits members over disks: a running total starts at 0 on disk 1; a member
// (with the members tied to it) joins the current disk while the total
// stays within diskBytes, otherwise it starts the next disk. A member of
// diskBytes or more is logged and placed all the same (alone on its disk
// unless it comes first). No members give one disk without members (the
// header file alone).
std::vector<CExportDisk> SplitIntoDisks(const std::vector<CExportMember>& members,
                                        std::uint64_t diskBytes = kExportDiskBytes);

// The header's disk byte of disk n of N: n x 16 + N, 0 for a single disk;
// -1 when n is not in 1..N or N is beyond kMaxExportDisks (the byte cannot
// hold it).
int ExportDiskByte(int disk, int diskCount);

// Gives a user set's header file the disk byte of a set held on one medium
// (0), its checksum recomputed (crc: CRC-32Q, system type 3; otherwise the
// negated byte sum). False when the file is not a header whose checksum
// holds, or cannot be rewritten.
bool SetSingleMediumDiskByte(const std::string& path, bool crc);

// The folder a disk's files go to: the chosen folder, or its "KRVC" folder
// for an export for use in VRNL.
std::string ExportTargetFolder(const std::string& folder, bool exportFolder);

// Whether the folder lies on a floppy disk drive (the file system mounted
// from a /dev/fd device).
bool IsFloppyDrive(const std::string& folder);

// Whether the folder lies on removable media: the block device it is
// mounted from is removable or hot-pluggable (USB, MMC/SD cards, floppy).
bool IsRemovableMedia(const std::string& folder);
// Replaces the test above (tests); an empty function restores it.
void SetRemovableMediaProbe(std::function<bool(const std::string&)> probe);

// Whether a folder is where a removable medium is mounted when one is in,
// with none in now: nothing is mounted on it (mounts: the system's mount
// table) and it is a mount point of the file-system table (fstab) or lies
// directly in a media folder (/media, /media/USER, /run/media/USER, /mnt).
// Only the texts are read, not the folder.
bool IsEmptyMediaMountFolder(const std::string& folder, const std::string& mounts, const std::string& fstab);

// What a folder chosen as the drive of an export is: ready (it can be
// entered and lies on removable media); notReady (a media mount folder
// without its medium, a folder that cannot be entered, or a missing folder
// on removable media); notRemovable (a fixed disk's folder).
enum class EExportDrive { ready, notReady, notRemovable };
EExportDrive ExportDriveState(const std::string& folder);

// The check of a disk's folder before a disk of an export is written,
// through the folder the choice holds: chosen is the identity of
// ExportTargetFolder(folder, exportFolder) taken when the drive was chosen.
// A read-only or too small disk is refused; with exportFolder a missing
// "KRVC" is made in the drive folder held (chosen then identifies the
// folder made); a folder holding files is cleared through its descriptor
// (ClearExportFolder), without exportFolder only where agreeToClear says
// so. Where the folder at the target's name is not the one chosen (a link,
// another folder, nothing), or a folder not there at the choice is there
// now, nothing is made or removed and the message says what stands there.
// Every descriptor it takes is let go as it returns; false with the
// message shown.
bool PrepareExportFolder(const std::string& folder, bool exportFolder, CFolderIdentity& chosen,
                         const std::function<bool()>& agreeToClear);

// A company set in the shape its files take, before an export is split:
// the route elements written into their element members and the members
// without records dropped (what a save does), so that the split sees every
// member with data and the disks' writes drop nothing more.
void PrepareCompanyExport(CCompanyDBSet& set);
// Gives a company set back the empty members an export dropped.
void RestoreCompanyMembers(CCompanyDBSet& set);
