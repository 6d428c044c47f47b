/*
 * Binds pilot storage names to positions, which must follow Value's order.
 */
#include "flightplan/PilotInfo.h"

CPilotInfo::CPilotInfo()
    : CSlotStore("Pilot Information", "Last Pilot Index", "Pilot ",
                 {"Pilot Address 1", "Pilot Address 2", "Pilot Phone"})
{
}
