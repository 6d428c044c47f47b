#pragma once

#include <string>

#include "flightplan/PrintPage.h"

class CFlightPlanInfo;

// One pilot-log page of a route (pageInRoute from 1): title, dates and
// page number; on the first page the header block (speeds and fuel, ATIS,
// clearance, times); the column heading and the page's leg lines.
void LayoutPilotLogPage(const CFlightPlanInfo& record, int pageInRoute, const CPageGeometry& geometry,
                        const IPrintMetrics& metrics, const std::string& navDateText,
                        const std::string& todayText, CPrintPage& page);

// The column heading of the leg lines.
inline constexpr const char* kPilotLogHeading =
    " ID                         "
    "Course   "
    "Distance   "
    "Rem Dist   "
    "ETE     "
    "Fuel    "
    "Latitude        "
    "Longitude";
