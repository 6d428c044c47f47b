#include "ui/print/FlightPlanExportDlg.h"

#include <QFileDialog>
#include <filesystem>

#include "flightplan/FlightPlanExport.h"
#include "platform/core/MessageBox.h"
#include "settings/UserCfg.h"

bool ExportFlightPlan(const CCompRouteDBRec& route, CUserCfg& cfg, QWidget* parent,
                      const std::function<bool(std::string& folder)>& askFolder)
{
    CFlightPlanExport fpl(route, nullptr);
    if (!fpl.HasLines()) {
        // Procedures and gaps alone make no flight plan.
        MdnMessageBox("The route has no waypoint or airport to export as a flight plan.",
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    std::string folder = cfg.m_strExportPath;
    for (;;) {
        if (askFolder) {
            if (!askFolder(folder))
                return false;
        } else {
            const QString chosen = QFileDialog::getExistingDirectory(
                parent, QStringLiteral("Please insert a disk into the drive"),
                QString::fromStdString(folder));
            if (chosen.isEmpty())
                return false;
            folder = chosen.toStdString();
        }
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            break;
        MdnMessageBox("Drive not ready", MB_OK | MB_ICONWARNING, 4102);
    }
    const CFlightPlanExport::Status status = fpl.Write(folder);
    if (status != CFlightPlanExport::statusOK) {
        MdnMessageBox("Unable to Export. Check to see if disk is write-protected.", MB_OK | MB_ICONWARNING,
                      4105);
        return false;
    }
    cfg.m_strExportPath = folder;
    return true;
}
