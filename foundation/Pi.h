#pragma once

// Pi as the system takes it throughout, to 15 significant digits
// (3.2e-15 below pi). Twice and half of it are exact in binary:
// 6.28318530717958 and 1.570796326794895.
inline constexpr double kPi = 3.14159265358979;
static_assert(2 * kPi == 6.28318530717958 && kPi / 2 == 1.570796326794895);
