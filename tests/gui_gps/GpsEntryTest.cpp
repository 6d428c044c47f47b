/*
 * Checks the replaceable callback behind PredictAlongRoute: a call reaches it only while one is
 * installed and the route has a waypoint, and nullptr removes it again.
 */
#include <gtest/gtest.h>
#include <string>

#include "gps/GpsRoute.h"
#include "ui/gps/GpsPrediction.h"

TEST(GpsEntry, PredictAlongRouteGoesToTheInstalledOpener)
{
    CGpsRoute route;
    route.SetName("R1");
    PredictAlongRoute(route);  // nothing installed: nothing happens
    EXPECT_FALSE(CanPredictAlongRoute());

    std::string seen;
    int calls = 0;
    SetGpsDefinitionOpener([&](const CGpsRoute& r) {
        seen = r.GetName();
        ++calls;
    });
    EXPECT_TRUE(CanPredictAlongRoute());
    PredictAlongRoute(route);  // no waypoint: nothing to define
    EXPECT_EQ(calls, 0);
    route.AddWaypoint("A", CLat(0.0), CLon(0.0), 1);
    PredictAlongRoute(route);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "R1");
    // The opener captures seen and calls by reference, so it goes before they do.
    SetGpsDefinitionOpener(nullptr);
    EXPECT_FALSE(CanPredictAlongRoute());
}
