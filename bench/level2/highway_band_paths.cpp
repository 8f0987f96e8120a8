// The Highway renderings of highway_band_paths.hpp. Highway compiles a file
// once per target by including it again (foreach_target.h): only the AVX2
// pass defines the renderings, the entry points below are compiled once
// (HWY_ONCE) and call them statically.
#include "highway_band_paths.hpp"

#include <algorithm>
#include <cstddef>

// Every target except AVX2 and the scalar fallback, which Highway always
// compiles.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (~(HWY_AVX2 | HWY_EMU128 | HWY_SCALAR))
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/level2/highway_band_paths.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrun::bench::HWY_NAMESPACE {
#if HWY_TARGET == HWY_AVX2

namespace hn = hwy::HWY_NAMESPACE;
using index = std::ptrdiff_t;
using lanes_tag = hn::FixedTag<float, 8>;
using lane_vector = hn::Vec<lanes_tag>;
using lane_mask = hn::Mask<lanes_tag>;
constexpr int lanes = 8;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
constexpr bool is_zero(float value) { return value == 0.0f; }
#pragma GCC diagnostic pop

// The lanes i with first <= i <= last.
inline lane_mask lanes_between(index first, index last) {
  const lanes_tag d;
  const auto low = static_cast<std::size_t>(std::clamp<index>(first, 0, lanes));
  const auto end = static_cast<std::size_t>(std::clamp<index>(last + 1, 0, lanes));
  return hn::AndNot(hn::FirstN(d, low), hn::FirstN(d, end));
}

// sgbmv "N" by rows: an m-by-n band matrix with kl sub- and ku
// super-diagonals, element (r, c) from 0 at a[c*lda + ku + r - c].
struct general_band {
  const float* a;
  index m, n, kl, ku, lda;
};

// Steps k_begin .. k_end-1 of `blocks` blocks of eight rows: at step k block
// b takes the column whose elements start at column[b], multiplier
// alpha*xs[k + b*lanes]; masked: only the lanes `inside` take part.
template <int blocks, bool masked, bool may_skip>
inline void add_steps(lane_vector (&sums)[blocks], const float* (&column)[blocks], index step,
                      const float* xs, lane_vector alphas, lane_mask inside, index k_begin,
                      index k_end) {
  const lanes_tag d;
  for (index k = k_begin; k < k_end; ++k) {
    for (int b = 0; b < blocks; ++b) {
      const float* x_c = xs + k + b * lanes;
      const float* elements = column[b];
      column[b] += step;
      if (may_skip && is_zero(*x_c)) {
        continue;
      }
      const lane_vector scale = hn::Mul(alphas, hn::Set(d, *x_c));
      if constexpr (masked) {
        const lane_vector terms = hn::Mul(scale, hn::MaskedLoad(inside, d, elements));
        sums[b] = hn::IfThenElse(inside, hn::Add(sums[b], terms), sums[b]);
      } else {
        sums[b] = hn::Add(sums[b], hn::Mul(scale, hn::LoadU(d, elements)));
      }
    }
  }
}

// Lanes t < rows with k - width <= t <= k.
inline lane_mask lanes_inside(index k, index width, int rows) {
  return lanes_between(k - width, std::min<index>(k, rows - 1));
}

// Rows r .. r + blocks*lanes - 1 (the first `rows` when blocks is 1), steps
// k_begin .. k_end-1, from y and back into it.
template <int blocks, bool may_skip>
inline void add_row_blocks(const general_band& band, float alpha, const float* x, float* y, index r,
                           int rows, index k_begin, index k_end) {
  const lanes_tag d;
  const index width = band.kl + band.ku;
  const index step = band.lda - 1;
  const lane_mask rows_inside = lanes_inside(lanes - 1, lanes, rows);
  lane_vector sums[blocks];
  const float* column[blocks];
  for (int b = 0; b < blocks; ++b) {
    sums[b] = hn::MaskedLoad(rows_inside, d, y + r + b * lanes);
    column[b] = band.a + (r - band.kl + k_begin + b * lanes) * step + band.ku + r + b * lanes;
  }
  const lane_vector alphas = hn::Set(d, alpha);
  const float* xs = x + r - band.kl;
  const index whole_begin =
      std::min(k_end, std::max<index>(k_begin, rows == lanes ? lanes - 1 : k_end));
  const index whole_end = std::max(whole_begin, std::min(k_end, width + 1));
  for (index k = k_begin; k < whole_begin; ++k) {
    add_steps<blocks, true, may_skip>(sums, column, step, xs, alphas, lanes_inside(k, width, rows),
                                      k, k + 1);
  }
  add_steps<blocks, false, may_skip>(sums, column, step, xs, alphas, rows_inside, whole_begin,
                                     whole_end);
  for (index k = whole_end; k < k_end; ++k) {
    add_steps<blocks, true, may_skip>(sums, column, step, xs, alphas, lanes_inside(k, width, rows),
                                      k, k + 1);
  }
  for (int b = 0; b < blocks; ++b) {
    if (rows == lanes) {
      hn::StoreU(sums[b], d, y + r + b * lanes);
    } else {
      hn::BlendedStore(sums[b], rows_inside, d, y + r + b * lanes);
    }
  }
}

// Position of the first zero among x[from] .. x[n-1], or n.
inline index first_zero(const float* x, index from, index n) {
  while (from < n && !is_zero(x[from])) {
    ++from;
  }
  return from;
}

// y := beta*y + alpha*A*x with unit increments, for alpha != 0 and beta
// other than 0 and 1: the work of sgbmv_ "N" on such a call.
inline void general_band_product(int m, int n, int kl, int ku, float alpha, const float* a, int lda,
                                 const float* x, float beta, float* y) {
  for (int i = 0; i < m; ++i) {
    y[i] = beta * y[i];
  }
  const general_band band{a, m, n, kl, ku, lda};
  constexpr int tile_rows = 4 * lanes;
  const index steps = band.kl + band.ku + lanes;
  const index last_inner = std::min(band.m - 1, band.n - 1 - band.ku);
  index zero = -1;
  index r = 0;
  while (r < band.m) {
    if (r >= band.kl && r + tile_rows - 1 <= last_inner) {
      if (zero < r - band.kl) {
        zero = first_zero(x, r - band.kl, band.n);
      }
      if (zero <= r + tile_rows - 1 + band.ku) {
        add_row_blocks<4, true>(band, alpha, x, y, r, lanes, 0, steps);
      } else {
        add_row_blocks<4, false>(band, alpha, x, y, r, lanes, 0, steps);
      }
      r += tile_rows;
    } else {
      const index k_begin = std::max<index>(0, band.kl - r);
      const index k_end = std::min(steps, band.n + band.kl - r);
      const int rows = static_cast<int>(std::min<index>(lanes, band.m - r));
      add_row_blocks<1, true>(band, alpha, x, y, r, rows, k_begin, std::max(k_begin, k_end));
      r += lanes;
    }
  }
}

// stbmv "L","N" by the window: a lower triangular band of order n with k
// off-diagonals, element (i, c) from 0 at a[c*lda + i - c]. The window of the
// group at g holds rows g + 8v .. g + 8v + 7 in vector v.
struct lower_band {
  const float* a;
  index n, k, lda;

  static index base(index g, int v) { return g + lanes * v; }
  bool fits(index g, int vectors) const { return g >= 0 && base(g, vectors) + lanes <= n; }
};

// Window vectors 0 .. vectors take column c's terms, w[v] -= m*a; vector 0
// and those from first_masked on take only the lanes reached.
template <int vectors, int first_masked>
inline void update_window(lane_vector (&w)[vectors + 1], const float* column, lane_vector m,
                          const lane_mask (&reached)[vectors + 1]) {
  const lanes_tag d;
#pragma GCC unroll 16
  for (int v = 0; v <= vectors; ++v) {
    const float* elements = column + v * lanes;
    if (v >= 1 && v < first_masked) {
      w[v] = hn::Sub(w[v], hn::Mul(m, hn::LoadU(d, elements)));
    } else {
      const lane_vector loaded = hn::MaskedLoad(reached[v], d, elements);
      w[v] = hn::Sub(w[v], hn::IfThenElseZero(reached[v], hn::Mul(m, loaded)));
    }
  }
}

// Columns [first, end) one at a time, the last first.
inline void lower_product_one_at_a_time(const lower_band& band, float* x, bool unit, index first,
                                        index end) {
  for (index j = end - 1; j >= first; --j) {
    if (is_zero(x[j])) {
      continue;
    }
    const float* column = band.a + j * band.lda - j;
    const float xj = x[j];
    for (index i = j + 1; i <= std::min(end - 1, j + band.k); ++i) {
      x[i] = x[i] + xj * column[i];
    }
    if (!unit) {
      x[j] = xj * column[j];
    }
  }
}

// The groups from the last one whose window fits down to column 0, after the
// columns past them one at a time; the window's vector furthest from the
// group is stored as it moves.
template <int vectors, int first_masked>
void lower_product_groups(const lower_band band, float* x, bool unit) {
  const lanes_tag d;
  const index lda = band.lda;
  const float* const a = band.a;
  index count = 0;
  while (band.fits(count * lanes, vectors)) {
    ++count;
  }
  if (count == 0) {
    lower_product_one_at_a_time(band, x, unit, 0, band.n);
    return;
  }
  const index g_first = (count - 1) * lanes;
  const index g_end = -lanes;
  lower_product_one_at_a_time(band, x, unit, g_first + lanes, band.n);

  lane_mask reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      reached[t][v] = lanes_between(t + 1 - lanes * v, t + band.k - lanes * v);
    }
  }
  lane_vector w[vectors + 1];
  for (int v = 1; v <= vectors; ++v) {
    w[v] = hn::LoadU(d, x + lower_band::base(g_first, v));
  }
  for (index g = g_first; g != g_end; g -= lanes) {
    const auto column = [&](int t) { return a + (g + t) * lda - t; };
    float own[lanes];
    float m[lanes];
    bool all_active = true;
    for (int t = 0; t < lanes; ++t) {
      const float value = x[g + t];
      const bool active = !is_zero(value);
      all_active = all_active && active;
      own[t] = active && !unit ? value * column(t)[t] : value;
      m[t] = -value;
    }
    w[0] = hn::LoadU(d, own);
    if (all_active) {
#pragma GCC unroll 8
      for (int t = lanes - 1; t >= 0; --t) {
        update_window<vectors, first_masked>(w, column(t), hn::Set(d, m[t]), reached[t]);
      }
    } else {
      for (int t = lanes - 1; t >= 0; --t) {
        if (!is_zero(m[t])) {
          update_window<vectors, first_masked>(w, column(t), hn::Set(d, m[t]), reached[t]);
        }
      }
    }
    hn::StoreU(w[vectors], d, x + lower_band::base(g, vectors));
#pragma GCC unroll 8
    for (int v = vectors; v > 0; --v) {
      w[v] = w[v - 1];
    }
  }
  for (int v = 1; v <= vectors; ++v) {
    hn::StoreU(w[v], d, x + lower_band::base(g_end, v));
  }
}

// The window of `vectors` vectors beside the group's own that covers k
// off-diagonals, with the last one or two vectors masked.
template <int vectors>
void lower_product_window(const lower_band band, float* x, bool unit) {
  if constexpr (vectors < 8) {
    if (band.k > lanes * vectors) {
      lower_product_window<vectors + 1>(band, x, unit);
      return;
    }
  }
  constexpr int last_two = vectors >= 2 ? vectors - 1 : 1;
  if (lanes * last_two + lanes - 1 <= band.k) {
    lower_product_groups<vectors, vectors>(band, x, unit);
  } else {
    lower_product_groups<vectors, last_two>(band, x, unit);
  }
}

// x := A*x, unit increment, 8 <= k <= 64: the work of stbmv_ "L","N".
inline void lower_band_product(int n, int k, const float* a, int lda, float* x, bool unit) {
  lower_product_window<1>(lower_band{a, n, k, lda}, x, unit);
}

#endif  // HWY_TARGET == HWY_AVX2
}  // namespace kestrun::bench::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace kestrun::bench {

bool highway_band_paths_available() { return (hwy::SupportedTargets() & HWY_AVX2) != 0; }

void highway_general_band_product(int m, int n, int kl, int ku, float alpha, const float* a,
                                  int lda, const float* x, float beta, float* y) {
  N_AVX2::general_band_product(m, n, kl, ku, alpha, a, lda, x, beta, y);
}

void highway_lower_band_product(int n, int k, const float* a, int lda, float* x,
                                bool unit_diagonal) {
  N_AVX2::lower_band_product(n, k, a, lda, x, unit_diagonal);
}

}  // namespace kestrun::bench

#endif  // HWY_ONCE
