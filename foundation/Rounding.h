#pragma once

// value x 10^decimals + 0.5, truncated to an unsigned 32-bit integer and
// divided again: meant for 0 <= value x 10^decimals < 2^32 (59.996 at two
// decimals gives 60.0). Out of range the integer wraps; beyond 64 bits it is 0.
double RoundToDecimals(double value, int decimals);
