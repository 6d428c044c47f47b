#include "platform/qt/MessagePump.h"

#include <QCoreApplication>

void PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
