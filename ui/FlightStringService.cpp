#include "ui/FlightStringService.h"

#include "DATABASE/SETS/FPlanString.h"
#include "platform/qt/QtText.h"

CFlightStringService::CFlightStringService(TargetSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
}

CFlightStringService::~CFlightStringService()
{
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection connection(m_connectionName);
    connection.unregisterObject(kObjectPath);
    connection.unregisterService(kServiceName);
}

bool CFlightStringService::Register(QDBusConnection connection)
{
    if (!connection.isConnected() ||
        !connection.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!connection.registerService(kServiceName)) {
        connection.unregisterObject(kObjectPath);
        return false;
    }
    m_connectionName = connection.name();
    return true;
}

short CFlightStringService::SaveFPlanString(const QString& text)
{
    const std::unique_ptr<IFPlanTarget> target = m_source ? m_source() : nullptr;
    if (!target)
        return kNoPilotDatabase;
    CFPlanString plan;
    return static_cast<short>(plan.Build(ToCp1252(text), *target));
}
