/*
 * Rounds to a number of decimals by scaling, adding a half and truncating.
 */
#include "foundation/Rounding.h"

#include <cmath>
#include <cstdint>

double RoundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double t = std::trunc(value * scale + 0.5);
    // Written as a negation so that NaN also gives 0.
    if (!(t >= -9.2e18 && t <= 9.2e18))
        return 0;
    const auto u = static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
    return u / scale;
}
