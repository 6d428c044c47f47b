#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class IFPlanTarget;

// The flight-plan string method offered to other programs on the session
// bus: SaveFPlanString takes the tagged text and answers the result code of
// CFPlanString::Build, built into the open pilot database's route list.
class CFlightStringService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Mdn.FlightString")
public:
    static constexpr const char* kServiceName = "Mdn.FlightString";
    static constexpr const char* kObjectPath = "/Mdn/FlightString";
    static constexpr const char* kInterfaceName = "Mdn.FlightString";
    // No pilot database open: no route record can be had.
    static constexpr short kNoPilotDatabase = 512;
    // The program is busy (a dialog is open or a command runs): nothing
    // built; the caller may try again.
    static constexpr short kBusy = 513;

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
    // arrives then (from that command's nested event loop) is answered kBusy.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }

public Q_SLOTS:
    Q_SCRIPTABLE short SaveFPlanString(const QString& text);

private Q_SLOTS:
    void OnDisconnected();

private:
    void Restore();

    TargetSource m_source;
    std::function<bool()> m_busy;
    ConnectionSource m_reconnect;
    QString m_connectionName;
    bool m_retrying = false;
};
