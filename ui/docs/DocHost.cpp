/*
 * Holds the one host pointer, which is not owned here.
 */
#include "ui/docs/DocHost.h"

namespace {
IDocHost* g_host = nullptr;
}

IDocHost* GetDocHost()
{
    return g_host;
}

IDocHost* SetDocHost(IDocHost* host)
{
    IDocHost* prev = g_host;
    g_host = host;
    return prev;
}
