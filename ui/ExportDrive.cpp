/*
 * Picks and checks the folder that an export to removable disks writes to. OfferedExportFolder can
 * supply the start folder, AskExportDrive repeats its dialog until AcceptExportDrive takes the
 * choice or the user cancels, and CheckExportDiskFolder prepares the chosen folder.
 */
#include "ui/ExportDrive.h"

#include <filesystem>

#include "DATABASE/SETS/ExportDisks.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "settings/UserCfg.h"
#include "ui/DiskNotEmptyDialog.h"
#include "ui/InsertDiskDialog.h"

bool AskExportDrive(QWidget* parent, const std::string& startFolder, int systemType, std::string& folder,
                    bool& exportFolder, bool& keepOpen)
{
    CInsertDiskDialog dlg(parent, true, exportFolder, keepOpen);
    dlg.m_strPrompt = "Please insert a disk into the drive";
    dlg.m_strDrive = startFolder;
    for (;;) {
        if (dlg.DoModal() != IDOK)
            return false;
        // The results are set before the drive is checked, so after a refusal and then Cancel they
        // hold the refused choice. The caller may use folder only when true is returned.
        keepOpen = dlg.m_bKeepOpen;
        exportFolder = dlg.m_bExportFolder;
        folder = dlg.GetDriveText();
        if (!AcceptExportDrive(folder, systemType))
            continue;
        return true;
    }
}

bool AcceptExportDrive(const std::string& folder, int systemType)
{
    switch (ExportDriveState(folder)) {
        case EExportDrive::notRemovable:
            MdnMessageBox("You must select a removable type disk drive", MB_OK, 4101);
            return false;
        case EExportDrive::notReady:
            MdnMessageBox("Drive not ready", MB_OK, 4102);
            return false;
        case EExportDrive::ready:
            break;
    }
    if (systemType >= 2 && systemType <= 4 && IsFloppyDrive(folder)) {
        MdnMessageBox("Floppy drive not acceptable for current database format.", MB_OK, 2435);
        return false;
    }
    return true;
}

std::string OfferedExportFolder(const CUserCfg* cfg)
{
    if (!cfg)
        return {};
    const std::string last = cfg->GetExportPath();
    const std::string root = cfg->GetRootPath();
    // Without a root there is nothing to keep out, and an empty last path is returned as it is.
    if (last.empty() || root.empty())
        return last;
    // Never the program's own data folder, nor anything inside it.
    const auto normal = [](const std::string& path) {
        std::error_code ec;
        // Links and ".." are resolved so that two spellings of one folder compare equal;
        // weakly_canonical also takes a path whose end does not exist.
        return StripSlash(std::filesystem::weakly_canonical(path, ec).string());
    };
    const std::string a = normal(last);
    const std::string b = normal(root);
    // The character after the root must be a slash: with the root "/data", "/data/nav" is inside
    // but "/database" is not. The root "/" already ends in its slash, so every longer absolute
    // path is inside it.
    const bool withinRoot =
        a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && (b == "/" || a[b.size()] == '/'));
    return withinRoot ? std::string() : last;
}

bool CheckExportDiskFolder(QWidget* parent, CUserCfg* cfg, const std::string& folder, bool exportFolder,
                           CFolderIdentity& chosen)
{
    // The warning is passed as a callback, so it is built only if PrepareExportFolder asks for
    // consent. A warning the user has turned off counts as agreement.
    return PrepareExportFolder(folder, exportFolder, chosen, [&] {
        CDiskNotEmptyDialog warning(parent, cfg);
        return warning.DoModal() == IDOK;
    });
}
