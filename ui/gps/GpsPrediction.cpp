/*
 * Passes a route to the one installed opener, and drops it silently when there is no opener or the
 * route has no waypoints.
 */
#include "ui/gps/GpsPrediction.h"

#include "gps/GpsRoute.h"

namespace {
GpsDefinitionOpener& Opener()
{
    static GpsDefinitionOpener opener;
    return opener;
}
}  // namespace

void PredictAlongRoute(const CGpsRoute& route)
{
    if (Opener() && route.GetWaypointCount() > 0)
        Opener()(route);
}

bool CanPredictAlongRoute()
{
    return static_cast<bool>(Opener());
}

void SetGpsDefinitionOpener(GpsDefinitionOpener opener)
{
    Opener() = std::move(opener);
}
