// The application's part of the GPS prediction: the prediction windows'
// templates and commands, and the host the windows ask for settings,
// almanac, almanac selection and report windows.

#include <cstdint>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "app/MainFrame.h"
#include "app/MdnApp.h"
#include "app/Resource.h"
#include "foundation/GenStr.h"
#include "gps/Almanac.h"
#include "gps/GpsRoute.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "ui/gps/GpsFileDialog.h"
#include "ui/gps/GpsPrediction.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsWindows.h"
#include "ui/gps/SatBlackballDlg.h"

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
    // Opened as a command is, after the handler that asked for it: a page
    // that takes the focus on its way out would put its window back on top.
    SetGpsDefinitionOpener([this](const CGpsRoute& route) {
        if (m_pMainFrame)
            m_pMainFrame->PostCall([this, route] { CreateNewGpsDefVw(&route); });
    });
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
    frame->SetCommandHandler(ID_SATELLITES_EXCLUDE, [this] { OnSatellitesExclude(); });
    if (m_pGpsReportTemplate)
        frame->SetCommandHandler(ID_FILE_OPEN_GPS, [this] { OnGPSFileOpen(); });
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
    // Only the almanac's satellites are listed: without one there is
    // nothing to choose from.
    CAlmanac* almanac = nullptr;
    while (!bGetAlmanac(almanac))
        if (!AskForAlmanac([this] { return SelectAlmanac(); }))
            return;
    CSatBlackballDlg dlg(m_pUserCfg.get(), m_pAlmanac.get(), m_pMainFrame.get());
    dlg.DoModal();
}
