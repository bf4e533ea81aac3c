#pragma once
// Python's round() for doubles: ties go to the even digit, judged on the exact
// binary value of the double, so round(2.675, 2) is 2.67 (2.675 is stored as
// 2.67499999...) while round(0.125, 2) is 0.12 (an exact tie).

namespace zel::pyround {

// round(x, ndigits). ndigits may be negative (round(1250.0, -2) == 1200.0).
// NaN and infinities come back unchanged; a result too large for a double
// (only possible for ndigits < 0 near the top of the range) raises ValueError.
double round_half_even(double x, int ndigits);

// round(x) without ndigits, as a double. NaN and infinities come back unchanged.
double round_half_even(double x);

}  // namespace zel::pyround
