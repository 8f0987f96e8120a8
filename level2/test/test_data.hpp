// Reproducible test data for the kernel tests: a deterministic generator of
// single-precision values with full mantissas (the same sequence in every
// build), bit-pattern comparison and hashing of float arrays.
#ifndef KESTRUN_LEVEL2_TEST_TEST_DATA_HPP
#define KESTRUN_LEVEL2_TEST_TEST_DATA_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace kestrun::level2::test {

// The values a generator draws. special: besides ordinary values, a quarter
// +0.0 and a quarter -0.0 (so that zero-element skips meet both signs), and
// about one in twenty infinite or NaN, anywhere: in the columns of zero x
// elements too, where a kernel that skips a column it must not skip loses
// them.
enum class grid_values { ordinary, special };

// 64-bit linear congruential generator; values depend only on the seed (and
// the kind of values).
class test_random {
 public:
  explicit test_random(std::uint64_t seed, grid_values kind = grid_values::ordinary)
      : state_(seed * 2 + 1), kind_(kind) {}

  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 32);
  }

  // Uniform in [-1, 1) with 24 significant bits; exactly zero one time in eight
  // (so that zero-element skips are taken).
  // Special values: +0, -0, +Inf, -Inf or NaN as above, else as ordinary.
  float value() {
    const std::uint32_t r = next();
    if (kind_ == grid_values::special) {
      const std::uint32_t pick = r % 64;
      if (pick < 16) {
        return 0.0f;
      }
      if (pick < 32) {
        return -0.0f;
      }
      if (pick < 35) {
        const float special[] = {std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
        return special[pick - 32];
      }
    }
    if (r % 8 == 0) {
      return 0.0f;
    }
    return nonzero_from(r);
  }

  // As value(), never zero.
  float nonzero_value() {
    std::uint32_t r = next();
    while ((r >> 8) == (1U << 23)) {
      r = next();
    }
    return nonzero_from(r);
  }

  std::vector<float> values(std::size_t count) {
    std::vector<float> v(count);
    for (float& e : v) {
      e = value();
    }
    return v;
  }

 private:
  static float nonzero_from(std::uint32_t r) {
    const auto mantissa = static_cast<std::int32_t>(r >> 8) - (1 << 23);
    return static_cast<float>(mantissa) * 0x1p-23f;
  }

  std::uint64_t state_;
  grid_values kind_;
};

inline std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The bits of a value with every NaN made one: results that must be
// identical compare signed zeros exactly and NaN positions, not NaN payloads
// (which the order of a NaN's operands may choose).
inline std::uint32_t compared_bits(float value) {
  return std::isnan(value) ? bits_of(std::numeric_limits<float>::quiet_NaN()) : bits_of(value);
}

// Bit-for-bit equality of two arrays (NaN equals the same NaN, -0 differs from +0).
inline bool same_bits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Index of the first element whose compared bits differ (see compared_bits),
// or -1.
inline long first_difference(std::span<const float> a, std::span<const float> b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (compared_bits(a[i]) != compared_bits(b[i])) {
      return static_cast<long>(i);
    }
  }
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// FNV-1a over the compared bits of the elements (see compared_bits),
// continuing from `hash`.
inline std::uint64_t hash_bits(std::span<const float> values,
                               std::uint64_t hash = 14695981039346656037ULL) {
  for (float v : values) {
    std::uint32_t bits = compared_bits(v);
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xFFU;
      hash *= 1099511628211ULL;
    }
  }
  return hash;
}

inline float quiet_nan() { return std::numeric_limits<float>::quiet_NaN(); }

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_TEST_DATA_HPP
