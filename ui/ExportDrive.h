#pragma once

#include <string>

class CFolderIdentity;
class CUserCfg;
class QWidget;

// The "drive" of an export to removable disks (a folder the user picks on a
// mounted stick or card), shared by the database exports and the flight-plan
// export.

// The "Insert Disk" dialog with its options shown, from the start folder,
// until a usable drive is chosen: a folder AcceptExportDrive refuses asks
// again (an empty text the dialog itself refuses). False on Cancel; exportFolder and keepOpen come from the
// boxes.
bool AskExportDrive(QWidget* parent, const std::string& startFolder, int systemType, std::string& folder,
                    bool& exportFolder, bool& keepOpen);

// Whether a folder can be the drive of a disk of an export, with the
// message when it cannot: a folder not on removable media is refused ("You
// must select a removable type disk drive"), a mount folder without its
// medium or a folder that cannot be entered is "Drive not ready", a floppy
// is refused in system types 2 to 4.
bool AcceptExportDrive(const std::string& folder, int systemType);

// The folder an export offers first: the last one an export or import
// used, never the program's data folder (the settings' root) or a folder
// inside it.
std::string OfferedExportFolder(const CUserCfg* cfg);

// Whether the folder can take a disk of an export, with its messages
// (PrepareExportFolder through chosen, the identity of the disk's folder
// taken at the choice): a read-only or too small disk is refused; with
// exportFolder the folder "KRVC" is made; a target holding files is
// cleared, without exportFolder only after the user agreed.
bool CheckExportDiskFolder(QWidget* parent, CUserCfg* cfg, const std::string& folder, bool exportFolder,
                           CFolderIdentity& chosen);
