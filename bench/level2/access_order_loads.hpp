// The loads shared by the access-order passes (band_access_orders.hpp):
// lane masks, independent accumulators, and the dot forms' order of loads,
// which the windows of ssbmv also read.
#ifndef KESTRUN_BENCH_LEVEL2_ACCESS_ORDER_LOADS_HPP
#define KESTRUN_BENCH_LEVEL2_ACCESS_ORDER_LOADS_HPP

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "band_access_orders.hpp"

#define KESTRUN_BENCH_EIGHT_LANES __attribute__((target("avx2")))

namespace kestrun::bench::access_order {

using index = std::ptrdiff_t;
inline constexpr int lanes = 8;

// Eight lanes of a table of eight clear lanes, eight set and eight clear,
// from position `at`.
inline KESTRUN_BENCH_EIGHT_LANES __m256i edge_window(index at) {
  static const std::int32_t edges[3 * lanes] = {0,  0,  0,  0,  0,  0,  0,  0,   // clear
                                                -1, -1, -1, -1, -1, -1, -1, -1,  // set
                                                0,  0,  0,  0,  0,  0,  0,  0};  // clear
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edges + at));
}

// Lanes first .. last, clipped to 0 .. 7, as a mask: the lanes from `first`
// on and those up to `last`.
inline KESTRUN_BENCH_EIGHT_LANES __m256i lanes_from_to(index first, index last) {
  const index from = std::clamp<index>(first, 0, lanes);
  const index to = std::clamp<index>(last, -1, lanes - 1);
  return _mm256_and_si256(edge_window(lanes - from), edge_window(2 * lanes - 1 - to));
}

inline KESTRUN_BENCH_EIGHT_LANES void add(__m256& sum, __m256 loaded) {
  sum = _mm256_add_ps(sum, loaded);
}

inline KESTRUN_BENCH_EIGHT_LANES void add_scalar(__m128& sum, const float* p) {
  sum = _mm_add_ss(sum, _mm_load_ss(p));
}

// Scalars p[0], p[stride], .. (count of them), read one by one, into four
// accumulators in turn. (Each helper works on copies of its accumulators, so
// that they stay in registers whether it is inlined or not.)
inline KESTRUN_BENCH_EIGHT_LANES void add_scalars(const float* p, index count, __m128 (&sums)[4],
                                                  index stride = 1) {
  __m128 s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
  index i = 0;
  for (; i + 4 <= count; i += 4, p += 4 * stride) {
    add_scalar(s0, p);
    add_scalar(s1, p + stride);
    add_scalar(s2, p + 2 * stride);
    add_scalar(s3, p + 3 * stride);
  }
  for (; i < count; ++i, p += stride) {
    add_scalar(s0, p);
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

template <std::size_t count>
inline KESTRUN_BENCH_EIGHT_LANES float total(const __m256 (&sums)[count]) {
  __m256 all = _mm256_setzero_ps();
  for (const __m256& s : sums) {
    all = _mm256_add_ps(all, s);
  }
  alignas(32) float lane[lanes];
  _mm256_store_ps(lane, all);
  float sum = 0.0f;
  for (float v : lane) {
    sum += v;
  }
  return sum;
}

inline KESTRUN_BENCH_EIGHT_LANES float total(const __m128 (&sums)[4]) {
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(sums[0], sums[1]), _mm_add_ss(sums[2], sums[3])));
}

// Band rows 0 .. length-1 of groups*8 columns (descending: from the last
// down), column[c] pointing at band row 0 of column c: per group, four band
// rows at a time as two 4-by-4 blocks of four-element halves, each block
// added into its own accumulator, the rows left over gathered element by
// element into one vector.
template <int groups, bool descending>
inline KESTRUN_BENCH_EIGHT_LANES void dot_rows(const float* const* column, index length,
                                               __m256* group_sums) {
  __m256 sums[4 * groups];
  for (int i = 0; i < 4 * groups; ++i) {
    sums[i] = group_sums[i];
  }
  const auto four_rows = [&](index b) KESTRUN_BENCH_EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      for (int c = 0; c < 4; ++c) {
        add(sums[4 * g + c], _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(own[c] + b)),
                                                  _mm_loadu_ps(own[c + 4] + b), 1));
      }
    }
  };
  const auto one_row = [&](index b) KESTRUN_BENCH_EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      add(sums[4 * g], _mm256_setr_ps(own[0][b], own[1][b], own[2][b], own[3][b], own[4][b],
                                      own[5][b], own[6][b], own[7][b]));
    }
  };
  if constexpr (descending) {
    index b = length;
    for (; b % 4 != 0; --b) {
      one_row(b - 1);
    }
    for (; b > 0; b -= 4) {
      four_rows(b - 4);
    }
  } else {
    index b = 0;
    for (; b + 3 < length; b += 4) {
      four_rows(b);
    }
    for (; b < length; ++b) {
      one_row(b);
    }
  }
  for (int i = 0; i < 4 * groups; ++i) {
    group_sums[i] = sums[i];
  }
}

// Pointers to band row `row` of columns c .. c+count-1.
template <int count>
void band_columns(const band_array& band, index c, index row, const float* (&column)[count]) {
  for (int t = 0; t < count; ++t) {
    column[t] = band.a + (c + t) * band.lda + row;
  }
}

}  // namespace kestrun::bench::access_order

#endif  // KESTRUN_BENCH_LEVEL2_ACCESS_ORDER_LOADS_HPP
