// The range of a matrix's elements: finiteness and binary exponent, and power-of-two scaling.
#ifndef KESTRUN_GATEWAY_ELEMENT_RANGE_H
#define KESTRUN_GATEWAY_ELEMENT_RANGE_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrun::gateway {

// Where the largest magnitudes of the equation as solved must lie, as
// exponents E of [2^E, 2^(E+1)), so that LAPACK's thresholds stay relative to
// the data and no intermediate result overflows or loses accuracy to
// underflow. A and B together: -500 <= E < 500 (near the lower end of the
// double range dtrsyl perturbs every divisor below about 2^-957 and the Schur
// iteration deflates below about 2^-960, whatever the size of A and B; the
// upper end keeps a wide margin for the Schur iteration's products).
inline constexpr int coefficient_exponent_low = -500;
inline constexpr int coefficient_exponent_high = 500;  // exclusive
// C, first solve: E < 1016, so that Uᵀ·C·V (at most m < 2^7 times larger
// than the largest |C|) cannot overflow; below that C is left as it is, so
// that a graded C keeps every element the unscaled solve keeps.
inline constexpr int right_hand_side_exponent_high = 1016;  // exclusive
// C, second solve, made only when the first one overflowed inside dtrsyl or
// in U·Y·Vᵀ: E < 900. An overflow there too needs |A|·|X| or |X| above
// 2^1016 for a C below 2^900: ‖X‖·(‖A‖ + ‖B‖)/‖C‖ > 2^100, an equation
// past any trust (near_singularity.h warns of it).
inline constexpr int right_hand_side_exponent_safe = 900;  // exclusive
// C: E >= -950, and E >= (exponent of A and B) - 950, so that ε·‖C‖ and
// ε·‖X‖ / 100 (‖X‖ >= ‖C‖ / (m·(‖A‖ + ‖B‖))) lie in the normal range.
inline constexpr int right_hand_side_exponent_low = -950;
inline constexpr int right_hand_side_below_coefficients = 950;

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

// The least k (in magnitude) that brings exponent + k into [low, high);
// 0 when it lies there already.
inline int least_shift_into(int exponent, int low, int high) {
  if (exponent < low) {
    return low - exponent;
  }
  if (exponent >= high) {
    return high - 1 - exponent;
  }
  return 0;
}

// The power of two 2^s by which A and B are multiplied before the solve: the
// least that brings their joint largest magnitude into the coefficient window;
// 0 inside it or when both are zero. Requires a finite range.
inline int coefficient_scaling(const element_range& joint_a_b) {
  return joint_a_b.zero ? 0
                        : least_shift_into(joint_a_b.exponent, coefficient_exponent_low,
                                           coefficient_exponent_high);
}

// The power of two 2^t by which C is multiplied before the solve, given the
// range of A and B as solved (already scaled) and the exclusive upper end
// `high` of C's window (right_hand_side_exponent_high or _safe): the least
// that brings C's largest magnitude into the window; 0 inside it or for
// C = 0. The least, so that a graded C keeps its small elements wherever
// the unscaled solve would. Requires finite ranges.
inline int right_hand_side_scaling(const element_range& c, const element_range& scaled_a_b,
                                   int high) {
  if (c.zero) {
    return 0;
  }
  int low = right_hand_side_exponent_low;
  if (!scaled_a_b.zero && scaled_a_b.exponent - right_hand_side_below_coefficients > low) {
    low = scaled_a_b.exponent - right_hand_side_below_coefficients;
  }
  return least_shift_into(c.exponent, low, high);
}

// The range of the elements after multiplying them by 2^shift (exact in the normal range).
inline element_range shifted(const element_range& range, int shift) {
  return range.zero
             ? range
             : element_range{
                   .finite = range.finite, .zero = false, .exponent = range.exponent + shift};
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
// Inline: the warning rule calls it on every solve.
inline double power_of_two(int exponent) {
  constexpr int exponent_bias = 1023;
  if (exponent < 1 - exponent_bias || exponent > exponent_bias) {
    return std::ldexp(1.0, exponent);  // subnormal, zero or infinite
  }
  const std::uint64_t bits = static_cast<std::uint64_t>(exponent + exponent_bias) << 52;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// values[k] := 2^exponent · values[k] for k < count (exact unless the result
// leaves the normal range of doubles).
void scale_by_power_of_two(double* values, int count, int exponent);

// values[k] := 2^exponent · values[k] / divisor for k < count and
// 0 < divisor <= 1, rounded once (twice where the result is subnormal)
// and without an intermediate overflow: a result beyond the double range
// becomes infinite, one below it zero. Example: {3.0} with divisor 0.75
// and exponent 1000 gives {2^1002}.
void divide_and_scale_by_power_of_two(double* values, int count, double divisor, int exponent);

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_ELEMENT_RANGE_H
