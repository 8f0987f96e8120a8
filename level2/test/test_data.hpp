// Reproducible test data for the kernel tests: a deterministic generator of
// single-precision values with full mantissas (the same sequence in every
// build), bit-pattern comparison and hashing of float arrays.
#ifndef KESTRUN_LEVEL2_TEST_TEST_DATA_HPP
#define KESTRUN_LEVEL2_TEST_TEST_DATA_HPP

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace kestrun::level2::test {

// 64-bit linear congruential generator; values depend only on the seed.
class test_random {
 public:
  explicit test_random(std::uint64_t seed) : state_(seed * 2 + 1) {}

  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 32);
  }

  // Uniform in [-1, 1) with 24 significant bits; exactly zero one time in eight
  // (so that zero-element skips are taken).
  float value() {
    const std::uint32_t r = next();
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
};

inline std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Bit-for-bit equality of two arrays (NaN equals the same NaN, -0 differs from +0).
inline bool same_bits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Index of the first element whose bits differ, or -1.
inline long first_difference(std::span<const float> a, std::span<const float> b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (bits_of(a[i]) != bits_of(b[i])) {
      return static_cast<long>(i);
    }
  }
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// FNV-1a over the bit patterns of the elements, continuing from `hash`.
inline std::uint64_t hash_bits(std::span<const float> values,
                               std::uint64_t hash = 14695981039346656037ULL) {
  for (float v : values) {
    std::uint32_t bits = bits_of(v);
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
