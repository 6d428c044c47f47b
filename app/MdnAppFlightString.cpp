#include <QApplication>
#include <QDBusConnection>
#include <cstdlib>

#include "DATABASE/SETS/PilotFPlanTarget.h"
#include "app/MainFrame.h"
#include "app/MdnApp.h"
#include "foundation/ErrLog.h"
#include "ui/FlightStringService.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/PilotDBDoc.h"

namespace {
const char* const kSrc = "MDNAPP";
// The application's own connection to the session bus.
const char* const kConnectionName = "mdn-flightstring";
}  // namespace

bool CMdnApp::StartFlightStringService()
{
    StopFlightStringService();
    // Without a session bus there is nobody to offer the method to.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        MDN_LOG(kSrc, "No session bus: flight-plan string method not offered", 2);
        return false;
    }
    const auto connect = [] {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    };
    // Each call builds into the pilot database open at that moment; the
    // target is dropped when the call returns.
    auto service = std::make_unique<CFlightStringService>([]() -> std::unique_ptr<IFPlanTarget> {
        CPilotDBDoc* doc = GetPilotDocument();
        if (!doc)
            return nullptr;
        return std::make_unique<CPilotFPlanTarget>(doc->GetSet(), [doc] {
            doc->MarkChanged();
            doc->UpdateAllViews();
        });
    });
    service->SetBusyCheck([this] {
        return m_bStarting || m_bNavLoading || QApplication::activeModalWidget() != nullptr ||
               (m_pMainFrame && (m_pMainFrame->IsCommandRunning() || !m_pMainFrame->isEnabled()));
    });
    // A lost connection is replaced by a new one.
    if (!service->Register(connect(), connect)) {
        MDN_LOG(kSrc, "Flight-plan string method could not be offered on the session bus", 1);
        QDBusConnection::disconnectFromBus(kConnectionName);
        return false;
    }
    m_pFlightString = std::move(service);
    return true;
}

void CMdnApp::StopFlightStringService()
{
    if (!m_pFlightString)
        return;
    m_pFlightString.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
}
