#pragma once

// Pi as the system takes it throughout, to 15 significant digits
// (3.2e-15 below pi). Twice and half of it are exact in binary:
// 6.28318530717958 and 1.570796326794895.
inline constexpr double kPi = 3.14159265358979;
static_assert(2 * kPi == 6.28318530717958 && kPi / 2 == 1.570796326794895);

// Degrees a radian as the system converts angles (to 10 significant
// digits), and radians a degree as its inverse.
inline constexpr double kDegPerRad = 57.29577951;
inline constexpr double kRadPerDeg = 0.017453292520882225;
static_assert(kRadPerDeg == 1 / kDegPerRad);
