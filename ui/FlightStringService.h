#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class IFPlanTarget;

// The flight-plan string method offered to other programs on the session
// bus: SaveFPlanString takes the tagged text and answers the result code of
// CFPlanString::Build, built into the open pilot database's route list.
// A call that arrives while the program is busy (a command runs or a dialog
// is open) is answered once that has ended, from the outermost event loop;
// kBusy only when the wait passes the limit.
class CFlightStringService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Mdn.FlightString")
public:
    static constexpr const char* kServiceName = "Mdn.FlightString";
    static constexpr const char* kObjectPath = "/Mdn/FlightString";
    static constexpr const char* kInterfaceName = "Mdn.FlightString";
    // No pilot database open: no route record can be had.
    static constexpr short kNoPilotDatabase = 512;
    // The program stayed busy (a dialog open or a command running) longer
    // than the wait limit, or exited meanwhile: nothing built; the caller
    // may try again.
    static constexpr short kBusy = 513;
    // How long a call waits for the program to be free: below the bus's
    // usual reply timeout (25 s), so that the caller gets kBusy, not a
    // timeout of its own.
    static constexpr int kWaitLimitMs = 20000;

    // A target over the open pilot database, null when none is open; made
    // for each call and dropped when it returns.
    using TargetSource = std::function<std::unique_ptr<IFPlanTarget>()>;

    explicit CFlightStringService(TargetSource source, QObject* parent = nullptr);
    ~CFlightStringService() override;

    // Makes a new connection to the bus in place of a lost one.
    using ConnectionSource = std::function<QDBusConnection()>;

    // Puts the object and the service name on a bus; false when either is
    // taken. With a source, a connection lost later is replaced by one from
    // it and the method offered there again (tried again every few seconds
    // while the bus cannot be reached).
    bool Register(QDBusConnection connection, ConnectionSource reconnect = {});

    // Whether the program is inside a command or a dialog now; a call that
    // arrives then (from that command's nested event loop) waits until it is
    // not, at most the wait limit.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    void SetWaitLimit(int ms) { m_waitLimitMs = ms; }
    // Calls waiting for the program to be free.
    int WaitingCalls() const { return static_cast<int>(m_waiting.size()); }

public Q_SLOTS:
    Q_SCRIPTABLE short SaveFPlanString(const QString& text);

private Q_SLOTS:
    void OnDisconnected();

private:
    struct WaitingCall {
        QDBusMessage call;
        QString connection;
        QString text;
        QDeadlineTimer deadline;
    };

    void Restore();
    short Build(const QString& text);
    void CheckWaiting();
    void BuildWaiting();
    static void Answer(const WaitingCall& waiting, short result);

    TargetSource m_source;
    std::function<bool()> m_busy;
    int m_waitLimitMs = kWaitLimitMs;
    std::deque<WaitingCall> m_waiting;
    QTimer m_waitTimer;
    bool m_bBuildPosted = false;
    ConnectionSource m_reconnect;
    QString m_connectionName;
    bool m_retrying = false;
};
