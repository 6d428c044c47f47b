/*
 * Turns the outages into the cleared flag: spacing 60 allows 51 whole minutes of exclusion outage,
 * and 52 fails.
 */
#include "gps/GpsPredictionResults.h"

void CGpsPredictionResults::Evaluate(double routeSpacing)
{
    m_bCleared = 1;
    if (routeSpacing * 6.0 / 7.0 < static_cast<double>(m_nExclusionOutage / 60) ||
        m_nNavigationOutage / 60 > 1)
        m_bCleared = 0;
}
