/*
 * Holds one process-wide host pointer, null until set; the host is not owned or deleted here.
 */
#include "ui/gps/GpsPredictionHost.h"

namespace {
IGpsPredictionHost* g_pHost = nullptr;
}

IGpsPredictionHost* GetGpsPredictionHost()
{
    return g_pHost;
}

IGpsPredictionHost* SetGpsPredictionHost(IGpsPredictionHost* host)
{
    IGpsPredictionHost* previous = g_pHost;
    g_pHost = host;
    return previous;
}
