// Finiteness and binary exponent of a matrix's elements, and exact scaling by powers of two.
#include "gateway/element_range.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrun::gateway {
namespace {

constexpr std::uint32_t magnitude_bits = 0x7fffffffu;   // the high word without its sign
constexpr std::uint32_t non_finite_from = 0x7ff00000u;  // all exponent bits set: Inf or NaN
constexpr std::uint32_t normal_from = 0x00100000u;      // the smallest normal exponent
constexpr int exponent_bias = 1023;

std::uint32_t high_word(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<std::uint32_t>(bits >> 32) & magnitude_bits;
}

// The range of elements that are all subnormal or zero.
element_range range_of_tiny(const double* values, int count) {
  double largest = 0.0;
  for (int k = 0; k < count; ++k) {
    largest = std::fmax(largest, std::fabs(values[k]));
  }
  element_range range;
  if (largest > 0.0) {
    range.zero = false;
    range.exponent = std::ilogb(largest);
  }
  return range;
}

}  // namespace

element_range range_of(const double* values, int count) {
  // For magnitudes, the order of the high words is the order of the values;
  // every Inf and NaN lies above every finite value.
  std::uint32_t largest = 0;
  for (int k = 0; k < count; ++k) {
    const std::uint32_t word = high_word(values[k]);
    largest = word > largest ? word : largest;
  }
  if (largest >= non_finite_from) {
    return {.finite = false, .zero = false, .exponent = 0};
  }
  if (largest < normal_from) {
    return range_of_tiny(values, count);
  }
  return {
      .finite = true, .zero = false, .exponent = static_cast<int>(largest >> 20) - exponent_bias};
}

void scale_by_power_of_two(double* values, int count, int exponent) {
  for (int k = 0; k < count; ++k) {
    values[k] = std::ldexp(values[k], exponent);
  }
}

void divide_and_scale_by_power_of_two(double* values, int count, double divisor, int exponent) {
  // divisor = fraction·2^e with fraction in [1, 2): dividing by the fraction
  // never enlarges a value, and the power of two is applied last.
  int divisor_exponent = 0;
  const double fraction = 2.0 * std::frexp(divisor, &divisor_exponent);
  const int total_exponent = exponent - divisor_exponent + 1;
  for (int k = 0; k < count; ++k) {
    values[k] = std::ldexp(values[k] / fraction, total_exponent);
  }
}

}  // namespace kestrun::gateway
