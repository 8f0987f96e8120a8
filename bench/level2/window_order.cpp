// The column windows' access-order passes: stbmv and stbsv "N".
#include <algorithm>

#include "access_order_loads.hpp"
#include "band_access_orders.hpp"

namespace kestrun::bench {

using namespace access_order;

namespace {

// Elements of columns first .. end-1 of a triangular band that lie in rows
// first .. end-1, column after column: the columns the kernel runs one at a
// time.
KESTRUN_BENCH_EIGHT_LANES void triangle_columns(const band_array& band, index k, bool upper,
                                                index first, index end, __m128 (&sums)[4]) {
  const index diagonal_row = upper ? k : 0;
  for (index j = first; j < end; ++j) {
    const index low = upper ? std::max(first, j - k) : j;
    const index high = upper ? j : std::min(end - 1, j + k);
    add_scalars(band.a + j * band.lda + diagonal_row + low - j, high - low + 1, sums);
  }
}

// The window order with `vectors` vectors beside the group's own.
template <bool upper, bool solve, int vectors>
KESTRUN_BENCH_EIGHT_LANES float window_groups(const band_array& band, index k) {
  constexpr bool ascending = upper != solve;
  const index n = band.n;
  const index lda = band.lda;
  const index diagonal_row = upper ? k : 0;
  const index direction = upper ? -lanes : lanes;
  const index step = ascending ? lanes : -lanes;
  // Vector v >= 1 of a column is read whole for v < first_masked.
  constexpr int last_two = vectors >= 2 ? vectors - 1 : 1;
  const int first_masked = lanes * last_two + lanes - 1 <= k ? vectors : last_two;
  const auto base = [](index g, int v) { return upper ? g - lanes * v : g + lanes * v; };
  const auto fits = [&](index g) {
    return g >= 0 && g + lanes <= n && base(g, vectors) >= 0 && base(g, vectors) + lanes <= n;
  };
  const auto t_at = [](int s) { return ascending ? s : lanes - 1 - s; };
  __m128 scalars[4] = {};
  index g_first = 0;
  index count = 0;
  if constexpr (solve) {
    g_first = ascending ? 0 : n - lanes;
    while (fits(g_first + count * step)) {
      ++count;
    }
  } else {
    const index g_last = ascending ? n - lanes : 0;
    while (fits(g_last - count * step)) {
      ++count;
    }
    g_first = g_last - (count - 1) * step;
  }
  if (count == 0) {
    triangle_columns(band, k, upper, 0, n, scalars);
    return total(scalars);
  }
  const index g_end = g_first + count * step;
  if constexpr (!solve) {
    if (upper) {
      triangle_columns(band, k, upper, 0, g_first, scalars);
    } else {
      triangle_columns(band, k, upper, g_first + lanes, n, scalars);
    }
  }
  __m256i reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      const index shift = lanes * v;
      reached[t][v] = upper ? lanes_from_to(shift + t - k, shift + t - 1)
                            : lanes_from_to(t + 1 - shift, t + k - shift);
    }
  }
  __m256 sums[vectors + 1] = {};
  for (index g = g_first; g != g_end; g += step) {
    const index ahead = g + 4 * step;
    if (ascending && ahead + lanes <= n) {
      const float* from = band.a + ahead * lda;
      for (index i = 0; i < lanes * lda; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(from + i), _MM_HINT_T0);
      }
    }
    // Column g+t's element of row g.
    const auto column = [&](int t) { return band.a + (g + t) * lda + diagonal_row - t; };
    int slot = 0;
    if constexpr (solve) {
#pragma GCC unroll 8
      for (int s = 0; s < lanes; ++s) {
        const int t = t_at(s);
#pragma GCC unroll 8
        for (int earlier = 0; earlier < s; ++earlier) {
          add_scalar(scalars[slot++ % 4], column(t_at(earlier)) + t);
        }
        add_scalar(scalars[slot++ % 4], column(t) + t);
      }
    } else {
#pragma GCC unroll 8
      for (int t = 0; t < lanes; ++t) {
        add_scalar(scalars[slot++ % 4], column(t) + t);
      }
    }
#pragma GCC unroll 8
    for (int s = 0; s < lanes; ++s) {
      const int t = t_at(s);
#pragma GCC unroll 16
      for (int v = solve ? 1 : 0; v <= vectors; ++v) {
        const float* elements = column(t) + v * direction;
        if (v >= 1 && v < first_masked) {
          add(sums[v], _mm256_loadu_ps(elements));
        } else {
          add(sums[v], _mm256_maskload_ps(elements, reached[t][v]));
        }
      }
    }
  }
  if constexpr (solve) {
    if (upper) {
      triangle_columns(band, k, upper, 0, g_end + lanes, scalars);
    } else {
      triangle_columns(band, k, upper, g_end, n, scalars);
    }
  }
  return total(sums) + total(scalars);
}

// The window of ceil(k/8) vectors beside the group's own (k from 8 to 64).
template <bool upper, bool solve, int vectors = 1>
KESTRUN_BENCH_EIGHT_LANES float window_for(const band_array& band, index k) {
  if constexpr (vectors < lanes) {
    if (k > lanes * vectors) {
      return window_for<upper, solve, vectors + 1>(band, k);
    }
  }
  return window_groups<upper, solve, vectors>(band, k);
}

}  // namespace

KESTRUN_BENCH_EIGHT_LANES float window_order(const band_array& band, int k, bool upper,
                                             bool solve) {
  if (!solve) {
    return upper ? window_for<true, false>(band, k) : window_for<false, false>(band, k);
  }
  return upper ? window_for<true, true>(band, k) : window_for<false, true>(band, k);
}
}  // namespace kestrun::bench
