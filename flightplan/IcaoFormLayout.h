#pragma once

#include "flightplan/PrintPage.h"

class CFlightPlanInfo;

// Picture ids of the ICAO form.
enum : int {
    kBitmapEmblem = 205,   // shield
    kBitmapChevron = 206,  // double chevron: an item or line ends here
    kBitmapBars = 207,     // three bars, after the chevron
    kBitmapArrow = 208,    // the form goes on on the same line
};

// The ICAO flight plan form (items 3 to 18 and the supplementary item 19),
// bilingual labels, filled from a route's record. Rows are in units of a
// sixth of an inch, columns in the label font's average character width.
void LayoutIcaoForm(const CFlightPlanInfo& record, const CPageGeometry& geometry,
                    const IPrintMetrics& metrics, CPrintPage& page);

// Where a row of the form lies: the integer part of u x f.
int IcaoRowY(int u, double f);
