#pragma once

#include <vector>

#include "navorix/Navorix.h"

// The geostationary SBAS satellites the prediction library can take (PRN
// 120-137), as almanac records placed at their nominal orbital longitude;
// handed to the library for the SBAS receiver type.
const std::vector<AlmanacRecord>& SbasSatelliteRecords();
