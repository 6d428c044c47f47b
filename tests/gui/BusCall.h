#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>

#include "ui/FlightStringService.h"

// Calls the flight-plan string method through a bus and waits for its
// answer while the service, on this thread, runs: the result code, -1 when
// the call failed.
inline int CallSaveFPlanString(QDBusConnection& client, const QString& text)
{
    // A plain message: an interface object would look the service up with
    // a blocking call that the service, on this thread, could not answer.
    QDBusMessage call =
        QDBusMessage::createMethodCall(CFlightStringService::kServiceName, CFlightStringService::kObjectPath,
                                       CFlightStringService::kInterfaceName, "SaveFPlanString");
    call << text;
    QDBusPendingReply<short> reply = client.asyncCall(call, 60000);
    QDeadlineTimer guard(60000);
    while (!reply.isFinished() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!reply.isFinished() || reply.isError())
        return -1;
    return reply.value();
}
