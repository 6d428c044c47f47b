#include "ui/FlightStringService.h"

#include <QTimer>
#include <climits>
#include <dlfcn.h>

#include "DATABASE/SETS/FPlanString.h"
#include "foundation/ErrLog.h"
#include "platform/qt/QtText.h"

namespace {
constexpr const char* kSrc = "FPLANSTR";
// How long a lost connection waits before the next attempt to replace it.
constexpr int kRetryMs = 2000;
// How often waiting calls look whether the program is free.
constexpr int kWaitCheckMs = 100;

// The bus library stops reading a connection while the messages it has
// handed out and not yet freed pass a limit (63 MiB), and reads on once they
// are freed. Qt frees a call's message on this object's thread, where the
// bus library cannot turn reading back on: one call that large, or a few
// large ones at once, left the connection silent for good. Lift the limits;
// what the bus queues for us is bounded by the bus itself.
void LiftReceiveLimits(const QDBusConnection& connection)
{
    using SetLimit = void (*)(void*, long);
    void* handle = connection.internalPointer();
    const auto size =
        reinterpret_cast<SetLimit>(dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    const auto fds =
        reinterpret_cast<SetLimit>(dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_unix_fds"));
    if (!handle || !size || !fds) {
        MDN_LOG(kSrc, "Receive limits of the session bus connection left as they are", 1);
        return;
    }
    size(handle, LONG_MAX);
    fds(handle, LONG_MAX);
}
}  // namespace

CFlightStringService::CFlightStringService(TargetSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
    m_waitTimer.setInterval(kWaitCheckMs);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { CheckWaiting(); });
}

CFlightStringService::~CFlightStringService()
{
    // The program exits under them: nothing built.
    for (const WaitingCall& waiting : m_waiting)
        Answer(waiting, kBusy);
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection connection(m_connectionName);
    connection.unregisterObject(kObjectPath);
    connection.unregisterService(kServiceName);
}

bool CFlightStringService::Register(QDBusConnection connection, ConnectionSource reconnect)
{
    if (!connection.isConnected() ||
        !connection.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!connection.registerService(kServiceName)) {
        connection.unregisterObject(kObjectPath);
        return false;
    }
    LiftReceiveLimits(connection);
    m_connectionName = connection.name();
    m_reconnect = std::move(reconnect);
    // The bus library's own signal when the connection is gone.
    connection.connect(QString(), "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected",
                       this, SLOT(OnDisconnected()));
    return true;
}

void CFlightStringService::OnDisconnected()
{
    // Not from within the dispatch of the lost connection.
    QTimer::singleShot(0, this, [this] { Restore(); });
}

void CFlightStringService::Restore()
{
    if (!m_connectionName.isEmpty()) {
        if (QDBusConnection(m_connectionName).isConnected())
            return;
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connectionName.clear();
        if (!m_reconnect) {
            MDN_LOG(kSrc, "Session bus connection lost: flight-plan string method no longer offered", 1);
            return;
        }
        m_retrying = false;
    }
    if (!m_reconnect)
        return;
    const ConnectionSource reconnect = m_reconnect;
    QDBusConnection connection = reconnect();
    if (Register(connection, reconnect)) {
        MDN_LOG(kSrc, "Session bus connection lost: flight-plan string method offered again on a new one", 1);
        m_retrying = false;
        return;
    }
    // Dropped, so that the next attempt makes a new connection.
    QDBusConnection::disconnectFromBus(connection.name());
    if (!m_retrying)
        MDN_LOG(kSrc,
                "Session bus connection lost: flight-plan string method not offered until the bus is back",
                1);
    m_retrying = true;
    QTimer::singleShot(kRetryMs, this, [this] { Restore(); });
}

short CFlightStringService::SaveFPlanString(const QString& text)
{
    // Not under a running command or dialog: it may be working on (or
    // closing) the very pilot database the call would build into. A bus
    // call is answered later; a direct one cannot wait.
    if ((m_busy && m_busy()) || !m_waiting.empty()) {
        if (!calledFromDBus())
            return kBusy;
        setDelayedReply(true);
        m_waiting.push_back({message(), connection().name(), text, QDeadlineTimer(m_waitLimitMs)});
        m_waitTimer.start();
        return kBusy;
    }
    return Build(text);
}

short CFlightStringService::Build(const QString& text)
{
    const std::unique_ptr<IFPlanTarget> target = m_source ? m_source() : nullptr;
    if (!target)
        return kNoPilotDatabase;
    // Every character gives at least half a byte: refused before a copy.
    if (static_cast<std::size_t>(text.size()) > 2 * CFPlanString::kMaxLength)
        return CFPlanString::errorTooLong;
    CFPlanString plan;
    return static_cast<short>(plan.Build(ToUtf8(text), *target));
}

void CFlightStringService::CheckWaiting()
{
    if (m_busy && m_busy()) {
        while (!m_waiting.empty() && m_waiting.front().deadline.hasExpired()) {
            MDN_LOG(kSrc, "Flight-plan string call waited too long for the program: answered busy", 1);
            Answer(m_waiting.front(), kBusy);
            m_waiting.pop_front();
        }
        if (m_waiting.empty())
            m_waitTimer.stop();
        return;
    }
    // This tick may come from a nested loop whose dialog has just ended:
    // the build follows from the loop that runs next.
    if (m_bBuildPosted)
        return;
    m_bBuildPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { BuildWaiting(); }, Qt::QueuedConnection);
}

void CFlightStringService::BuildWaiting()
{
    m_bBuildPosted = false;
    // In arrival order; each may have made the program busy again.
    while (!m_waiting.empty() && !(m_busy && m_busy())) {
        const WaitingCall waiting = m_waiting.front();
        m_waiting.pop_front();
        Answer(waiting, Build(waiting.text));
    }
    if (m_waiting.empty())
        m_waitTimer.stop();
}

void CFlightStringService::Answer(const WaitingCall& waiting, short result)
{
    QDBusConnection(waiting.connection).send(waiting.call.createReply(QVariant::fromValue(result)));
}
