#pragma once

#include <cstdint>

#include "platform/core/RuntimeClass.h"

// What a GPS prediction found: the longest outages (seconds, whole minutes
// x 60), the worst horizontal protection level and whether the flight is
// cleared for oceanic/remote operation.
class CGpsPredictionResults : public CObject {
public:
    // Cleared unless the exclusion outage in whole minutes exceeds route
    // spacing x 6 / 7 or the navigation outage exceeds one minute; the
    // detection outage takes no part.
    void Evaluate(double routeSpacing);

    std::int64_t m_nExclusionOutage = 0;
    std::int64_t m_nDetectionOutage = 0;
    std::int64_t m_nNavigationOutage = 0;
    std::int32_t m_bCleared = 0;
    float m_fWorstProtectionLevel = 0.0f;  // nm
};
