#pragma once

#include <string>

#include "flightplan/PrintPage.h"

class CFlightPlanInfo;

// The FAA domestic flight plan form with its seventeen boxes, filled from a
// route's record. Laid out in device pixels from the label font's line
// height; the form's few fixed pixel offsets are for 600 dpi and scale with
// the device's resolution.
void LayoutFaaForm(const CFlightPlanInfo& record, const CPageGeometry& geometry, const IPrintMetrics& metrics,
                   const std::string& todayText, CPrintPage& page);
