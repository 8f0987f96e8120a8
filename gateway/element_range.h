// The range of a matrix's elements: finiteness and binary exponent, and power-of-two scaling.
#ifndef KESTRUN_GATEWAY_ELEMENT_RANGE_H
#define KESTRUN_GATEWAY_ELEMENT_RANGE_H

namespace kestrun::gateway {

// Largest magnitudes from 2^-safe_exponent_limit up to below 2^safe_exponent_limit
// are solved as given; others are scaled by a power of two first.
inline constexpr int safe_exponent_limit = 500;

struct element_range {
  bool finite = true;  // no NaN and no Inf among the elements
  bool zero = true;    // every element is +0 or -0 (then `exponent` is 0)
  // E with the largest magnitude in [2^E, 2^(E+1)); meaningful when finite and not zero.
  int exponent = 0;
};

// The range of `count` doubles, in one pass over their high 32-bit words
// (sign, exponent and the leading 20 fraction bits); a second pass only when
// every element is below 2^-1022 in magnitude. Example: {3.0, -0.25} gives
// finite, not zero, exponent 1.
element_range range_of(const double* values, int count);

// The exponent k that brings the largest magnitude of `range` into [1, 2)
// when it lies outside [2^-safe_exponent_limit, 2^safe_exponent_limit); 0 when
// it lies inside, or every element is zero. Requires a finite range.
inline int scaling_exponent(const element_range& range) {
  if (range.zero ||
      (range.exponent >= -safe_exponent_limit && range.exponent < safe_exponent_limit)) {
    return 0;
  }
  return -range.exponent;
}

// The range of the elements of two matrices together.
inline element_range joint_range(const element_range& first, const element_range& second) {
  if (first.zero || second.zero) {
    return first.zero ? second : first;
  }
  return {.finite = first.finite && second.finite,
          .zero = false,
          .exponent = first.exponent > second.exponent ? first.exponent : second.exponent};
}

// 2^exponent; 0 below the subnormal range, Inf above the double range.
double power_of_two(int exponent);

// values[k] := 2^exponent · values[k] for k < count (exact unless the result
// leaves the normal range of doubles).
void scale_by_power_of_two(double* values, int count, int exponent);

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_ELEMENT_RANGE_H
