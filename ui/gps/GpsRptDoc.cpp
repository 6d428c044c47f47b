/*
 * Ties the report data to its view and to files on disk. New or loaded data goes into the base
 * class first, then the modified flag is set or cleared, then the view is told to take the data
 * again. The view is optional, and the document does not own it.
 */
#include "ui/gps/GpsRptDoc.h"

#include <filesystem>

#include "platform/core/MessageBox.h"
#include "settings/UserCfg.h"
#include "ui/gps/GpsFileDialog.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsRptView.h"

void CGpsRptDoc::SetPrediction(CGpsPredictionInput& input, CGpsPredictionResults& results)
{
    CGpsRptData::SetPrediction(input, results);
    SetModifiedFlag(true);
    UpdateAllViews();
}

CGpsRptDoc::~CGpsRptDoc()
{
    if (m_pView)
        m_pView->DocumentGone();
}

void CGpsRptDoc::UpdateAllViews()
{
    if (m_pView)
        m_pView->OnUpdate();
}

bool CGpsRptDoc::OnOpenDocument(const std::string& path)
{
    std::string error;
    if (!ReadFile(path, error)) {
        MdnMessageBox(error, MB_OK | MB_ICONERROR);
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    UpdateAllViews();
    return true;
}

bool CGpsRptDoc::DoFileSave()
{
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    GpsFileDialogRequest request;
    request.save = true;
    request.filter = "GPS Prediction(*.GPS) |*.GPS|All Files(*.*) |*.*||";
    request.defaultExt = "GPS";
    request.fileName = GetTitle();
    if (cfg) {
        const std::string last = cfg->GetGpsFilePath();
        // "/data/Gps/a.GPS" gives the folder "/data/Gps"; a bare "a.GPS" gives none, and the
        // dialog is then left its own starting folder.
        const std::size_t slash = last.find_last_of('/');
        request.folder = slash == std::string::npos ? std::string() : last.substr(0, slash);
        // The reports' folder (Gps/ under the root until another is used)
        // is made when missing: the dialog would start elsewhere.
        std::error_code ec;
        // Only absolute folders are made. The error code keeps a failure from throwing, and the
        // dialog opens all the same.
        if (!request.folder.empty() && request.folder[0] == '/' &&
            !std::filesystem::is_directory(request.folder, ec))
            std::filesystem::create_directories(request.folder, ec);
    }
    const std::string path = GpsFileDialog(request);
    if (path.empty())
        return false;
    std::string error;
    if (!WriteFile(path, error)) {
        MdnMessageBox(error, MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only after a successful write: a cancelled or failed save keeps the old path, the
    // modified flag and the remembered setting.
    SetPathName(path);
    SetModifiedFlag(false);
    if (cfg)
        cfg->SetGpsFilePath(path);
    return true;
}
