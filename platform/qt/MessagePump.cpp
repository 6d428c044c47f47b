/*
 * Processes pending events on request and lets handlers ask whether they were called from there.
 */
#include "platform/qt/MessagePump.h"

#include <QCoreApplication>

namespace {
// A count, because a handled event may pump again.
int g_nPumping = 0;
}  // namespace

void PumpMessages()
{
    ++g_nPumping;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --g_nPumping;
}

bool IsPumpingMessages()
{
    return g_nPumping > 0;
}
