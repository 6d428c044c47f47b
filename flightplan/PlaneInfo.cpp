/*
 * Binds aircraft storage names to positions: name k belongs to constant k of Value, so both lists
 * must change together and in the same order.
 */
#include "flightplan/PlaneInfo.h"

CPlaneInfo::CPlaneInfo()
    : CSlotStore("Plane Information", "Last Plane Index", "Plane ",
                 {"Plane Make", "Plane Speed Ind", "Plane TAS", "Plane Color", "Plane Type Flight",
                  "Plane Type Aircraft", "Plane Wake", "Plane Equipment", "Plane Equipment2",
                  "Plane Altitude", "Plane Level Ind", "Plane Other", "Plane Remarks", "Plane Fuel Hrs",
                  "Plane Fuel Mins", "Plane VFR", "Plane IFR", "Plane DVFR"})
{
}
