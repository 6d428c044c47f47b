/*
 * Exports one route as flight plan files into a folder the user picks. The route is converted
 * first, so that one without usable lines is turned down before any question; then the target is
 * asked for, checked and written. Each step that fails or is cancelled returns false before the
 * export path is changed.
 */
#include "ui/print/FlightPlanExportDlg.h"

#include <QWidget>

#include "DATABASE/SETS/ExportDisks.h"
#include "flightplan/FlightPlanExport.h"
#include "foundation/KeptFolderTexts.h"
#include "platform/core/AppState.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MDIFrameWnd.h"
#include "settings/UserCfg.h"
#include "ui/BusyScope.h"
#include "ui/ExportDrive.h"

bool ExportFlightPlan(const CCompRouteDBRec& route, CUserCfg& cfg, QWidget* parent,
                      const FlightPlanDriveQuestion& askDrive)
{
    CFlightPlanExport fpl(route, nullptr);
    if (!fpl.HasLines()) {
        // Procedures and gaps alone make no flight plan.
        MdnMessageBox("The route has no waypoint or airport to export as a flight plan.",
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    std::string folder = OfferedExportFolder(&cfg);
    bool exportFolder = false;
    bool keepOpen = false;  // no effect on a route export
    if (askDrive
            ? !askDrive(folder, exportFolder)
            : !AskExportDrive(parent, folder, GetAppState().GetSystemType(), folder, exportFolder, keepOpen))
        return false;
    {
        // The disk's folder as chosen, held while the disk is checked.
        CFolderIdentity chosen = CFolderIdentity::Take(ExportTargetFolder(folder, exportFolder));
        if (!CheckExportDiskFolder(parent, &cfg, folder, exportFolder, chosen))
            return false;
    }
    CFlightPlanExport::Status status = CFlightPlanExport::statusWriteFailed;
    {
        // The inner block ends the busy notice before a message box can open; status is declared
        // outside it to carry the result out.
        CBusyScope busy("One Moment Please..\nExporting Data", parent ? parent->window() : nullptr);
        status = fpl.Write(ExportTargetFolder(folder, exportFolder));
    }
    if (status != CFlightPlanExport::statusOK) {
        MdnMessageBox(ExportFailedText(fpl.GetSet().GetDiskRefusal()), MB_OK | MB_ICONWARNING, 4105);
        return false;
    }
    // Keeps the folder as chosen, not the result of ExportTargetFolder, which is worked out anew
    // from folder and exportFolder on each export.
    cfg.m_strExportPath = folder;
    ShowStatusMessage("Flight plan exported to " + ExportTargetFolder(folder, exportFolder));
    return true;
}
