// The application's part of the GPS prediction: the prediction windows'
// templates and commands, the almanac selection and the host the windows
// ask for settings, almanac and report windows.

#include <cstdint>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "app/MainFrame.h"
#include "app/MdnApp.h"
#include "app/Resource.h"
#include "foundation/GenStr.h"
#include "gps/Almanac.h"
#include "gps/GpsRoute.h"
#include "gps/gui/GpsFileDialog.h"
#include "gps/gui/GpsPrediction.h"
#include "gps/gui/GpsPredictionHost.h"
#include "gps/gui/GpsWindows.h"
#include "gps/gui/SatBlackballDlg.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"

namespace {

class CMdnGpsHost : public IGpsPredictionHost {
public:
    explicit CMdnGpsHost(CMdnApp& app) : m_app(app) {}
    CUserCfg* GetUserCfg() override { return m_app.pGetUserCfg(); }
    int GetLoadedAlmanac(CAlmanac*& almanac) override { return m_app.bGetAlmanac(almanac); }
    int SelectAlmanac() override { return m_app.SelectAlmanac(); }
    void CreateNewGpsReportDoc(CGpsPredictionInput& input, CGpsPredictionResults& results) override
    {
        m_app.CreateNewGpsReportDoc(&input, &results);
    }
    QWidget* GetMainWindow() override { return m_app.GetMainFrame(); }

private:
    CMdnApp& m_app;
};

}  // namespace

void CMdnApp::CreateGpsTemplates()
{
    m_pGpsReportTemplate = MakeGpsReportTemplate();
    m_pGpsDefTemplate = MakeGpsDefTemplate();
    m_pGpsHost = std::make_unique<CMdnGpsHost>(*this);
    SetGpsPredictionHost(m_pGpsHost.get());
    SetGpsDefinitionOpener([this](const CGpsRoute& route) { CreateNewGpsDefVw(&route); });
}

void CMdnApp::RemoveGpsHost()
{
    if (!m_pGpsHost)
        return;
    SetGpsDefinitionOpener(nullptr);
    if (GetGpsPredictionHost() == m_pGpsHost.get())
        SetGpsPredictionHost(nullptr);
    m_pGpsHost.reset();
}

void CMdnApp::RegisterGpsCommands()
{
    CMainFrame* frame = m_pMainFrame.get();
    frame->SetCommandHandler(ID_DATABASE_SELECT_ALMANAC, [this] { SelectAlmanac(); });
    frame->SetCommandHandler(ID_SATELLITES_EXCLUDE, [this] { OnSatellitesExclude(); });
    if (m_pGpsReportTemplate)
        frame->SetCommandHandler(ID_FILE_OPEN_GPS, [this] { OnGPSFileOpen(); });
    RegisterGpsPrintCommands(*frame);
}

int CMdnApp::SelectAlmanac()
{
    GpsFileDialogRequest request;
    request.filter = "Almanac Files (*.alm;*.txt)|*.alm;*.txt|All Files (*.*)|*.*||";
    request.defaultExt = "*.txt";
    const std::string current = m_pUserCfg->GetAlmanacFileName();
    const std::size_t slash = current.find_last_of('/');
    if (slash != std::string::npos)
        request.folder = current.substr(0, slash);
    const std::string path = GpsFileDialog(request);
    if (path.empty())
        return 0;
    const std::uint32_t result = m_pAlmanac->ReadFile(path);
    if ((result & 0xFFFF) != 0) {
        std::string text = GetAlmanacStatusText(static_cast<std::int32_t>(result & 0xFFFF));
        if (result >> 16)
            text += FormatString(" in GPS PRN - %d", static_cast<int>(result >> 16));
        MdnMessageBox(text);
        m_bAlmanacLoaded = false;
        return 0;
    }
    CTime now;
    GetCurrentTimeChecked(now);
    const CTime reference = m_pAlmanac->GetReferenceTime(now);
    if (m_pMainFrame)
        m_pMainFrame->SetGpsAlmanacDate(true, reference);
    m_pUserCfg->m_strAlmanacFileName = path;
    m_bAlmanacLoaded = true;
    m_pUserCfg->m_SatBlackball.SetAll(0);
    return 1;
}

void CMdnApp::CreateNewGpsDefVw(const CGpsRoute* route)
{
    if (!m_pGpsDefTemplate || !route)
        return;
    ::CreateNewGpsDefVw(m_pGpsDefTemplate.get(), m_pMainFrame.get(), *route);
}

void CMdnApp::CreateNewGpsReportDoc(CGpsPredictionInput* input, CGpsPredictionResults* results)
{
    if (input && results)
        ::CreateNewGpsReportDoc(m_pGpsReportTemplate.get(), m_pMainFrame.get(), *input, *results);
}

void CMdnApp::OnGPSFileOpen()
{
    ::OnGPSFileOpen(m_pGpsReportTemplate.get(), m_pMainFrame.get());
}

void CMdnApp::OnSatellitesExclude()
{
    CSatBlackballDlg dlg(m_pUserCfg.get(), m_pAlmanac.get(), m_pMainFrame.get());
    dlg.DoModal();
}
