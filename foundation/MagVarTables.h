#pragma once

// Coefficients of the built-in magnetic variation model, degrees 1 to 8,
// orders 0 to n, in that order: main field g and h (nanotesla) and their
// secular variations (nanotesla per century) at epoch 2010.0, scaled for a
// Gauss-normalised recursion and negated (see tools/magvar).
constexpr int kMagMaxDegree = 8;
constexpr int kMagTerms = 44;
constexpr int kMagEpochYear = 2010;

extern const double kMagG[kMagTerms];
extern const double kMagH[kMagTerms];
extern const double kMagGPerCentury[kMagTerms];
extern const double kMagHPerCentury[kMagTerms];
