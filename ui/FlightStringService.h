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

    // A target over the open pilot database, null when none is open; made
    // for each call and dropped when it returns.
    using TargetSource = std::function<std::unique_ptr<IFPlanTarget>()>;

    explicit CFlightStringService(TargetSource source, QObject* parent = nullptr);
    ~CFlightStringService() override;

    // Puts the object and the service name on a bus; false when either is taken.
    bool Register(QDBusConnection connection);

public Q_SLOTS:
    Q_SCRIPTABLE short SaveFPlanString(const QString& text);

private:
    TargetSource m_source;
    QString m_connectionName;
};
