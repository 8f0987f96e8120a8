// The band products into y with unit increments, column after column with
// the rows of y they update held in 256-bit vectors (the vector layer's
// f32x8), for processors with AVX2: sgbmv "N" and ssbmv, both triangles.
//
// The window of band_columns_wide.hpp, over y: the columns go in ascending
// order in groups of eight, g .. g+7, and the window holds the rows of y that
// the group's columns reach, eight per vector, vector 0 from row g - above;
// each column c subtracts (-alpha*x(c))·a(i, c) from them lane by lane, which
// is adding alpha*x(c)·a(i, c) bit for bit, so every y element takes its terms
// in column order; lanes outside the column's band take +0, which leaves every
// value as it is. The vector that no later column reaches is stored when the
// window moves by eight rows. sgbmv skips the columns whose x(c) is zero.
//
// The symmetric products also give each column c its own row's terms,
// y(c) + temp1·a(c, c) + alpha·temp2 with temp1 = alpha*x(c) and temp2 the
// column's dot product with x over its off-diagonal rows: in the upper band
// before the group's columns (which reach only rows above their own), in the
// lower band after them (which reach only rows below). The eight dot products
// come from the dot chains of shifted_dots_wide.hpp, their band read twice:
// the second time from the first level of cache.
#ifndef KESTRUN_LEVEL2_INTERNAL_PRODUCT_WINDOW_WIDE_HPP
#define KESTRUN_LEVEL2_INTERNAL_PRODUCT_WINDOW_WIDE_HPP

#include <algorithm>
#include <type_traits>

#include "level2/internal/band_columns_wide.hpp"
#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

namespace product_window_detail {

// A band as the window reads it: m-by-n, column c reaching rows c + lo ..
// c + hi (from 0), element (r, c) at a[c*lda + above + r - c], and the window
// of the group at g starting at row g - above. sgbmv: above = ku, lo = -ku,
// hi = kl; upper symmetric band without its diagonal: above = k, lo = -k,
// hi = -1; lower: above = 0, lo = 1, hi = k.
struct window_geometry {
  const float* a;
  index m, n, lda, above, lo, hi;

  // Rows beside the group's first that the window covers (the group's own
  // rows included) and that the columns reach.
  index cover() const { return above + std::max<index>(hi, 0); }
  index reach() const { return above + hi; }
};

// The group's own rows g .. g+7 += p, in the window's vectors from row
// `above`: one vector when above is a multiple of eight, else two, each
// taking the lanes of p that fall in it (the others take +0).
template <int vectors>
KESTRUN_EIGHT_LANES inline void add_to_own_rows(f32x8 (&w)[vectors + 1], index above, f32x8 p) {
  const int shift = static_cast<int>(above % eight_lanes);
  if (shift == 0) {
    f32x8& own = w[above == 0 ? 0 : vectors];
    own = add8(own, p);
    return;
  }
  const f32x8 minus_p = negated(p);
  const f32x8 turned = rotated_up(minus_p, shift);
  const mask8 high = lanes_between(shift, eight_lanes - 1);
  w[vectors - 1] = sub8(w[vectors - 1], keep_lanes(turned, high));
  w[vectors] = sub8(w[vectors], keep_other_lanes(turned, high));
}

// The groups g_first, g_first + 8, ... (count of them), each group's window
// inside the matrix. own_rows(g, w) gives the group's own rows their terms,
// before the columns (first) or after them.
template <int vectors, int first_masked, bool skip_zero, bool own_first, class OwnRows>
KESTRUN_EIGHT_LANES void window_groups(const window_geometry band, float alpha, const float* x,
                                       float* y, index g_first, index count, OwnRows own_rows) {
  constexpr int lanes = eight_lanes;
  const index lda = band.lda;
  const auto top = [&](index g) { return y + g - band.above; };
  mask8 reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      const index shift = t - lanes * v + band.above;
      reached[t][v] = lanes_between(shift + band.lo, shift + band.hi);
    }
  }
  f32x8 w[vectors + 1];
  for (int v = 0; v <= vectors; ++v) {
    w[v] = load8(top(g_first) + lanes * v);
  }
  const f32x8 alphas = broadcast8(alpha);
  const index g_end = g_first + count * lanes;
  for (index g = g_first; g != g_end; g += lanes) {
    // The band of a later group, ahead of the processor's own prefetching.
    const index ahead = g + prefetch_groups * lanes;
    if (ahead + lanes <= band.n) {
      const float* from = band.a + ahead * lda;
      for (index i = 0; i < lanes * lda; i += line_floats) {
        prefetch(from + i);
      }
    }
    if constexpr (own_first) {
      own_rows(g, w);
    }
    // Column g+t's element of the window's first row.
    const auto column = [&](int t) { return band.a + (g + t) * lda - t; };
    const f32x8 xs = load8(x + g);
    int zeros = 0;
    if constexpr (skip_zero) {
      zeros = lane_bits(zero_lanes(xs));
    }
    float m[lanes];
    store8(m, negated(mul8(alphas, xs)));
#pragma GCC unroll 8
    for (int t = 0; t < lanes; ++t) {
      if (zeros == 0 || (zeros & (1 << t)) == 0) {
        band_columns_detail::update_window<vectors, 0, first_masked>(w, column(t), lanes,
                                                                     broadcast8(m[t]), reached[t]);
      }
    }
    if constexpr (!own_first) {
      own_rows(g, w);
    }
    store8(top(g), w[0]);
#pragma GCC unroll 8
    for (int v = 0; v < vectors; ++v) {
      w[v] = w[v + 1];
    }
    if (g + lanes != g_end) {
      w[vectors] = load8(top(g + lanes) + lanes * vectors);
    }
  }
  for (int v = 0; v < vectors; ++v) {
    store8(top(g_end) + lanes * v, w[v]);
  }
}

// The groups from column g_first while their window of `vectors` vectors
// (the plan's, which makes sure at least one group's window lies inside the
// matrix) does, the columns before them by plain_columns(first, end) (from
// 0, end excluded). Returns the column after the last group.
template <bool skip_zero, bool own_first, class OwnRows, class PlainColumns>
index run_window(const window_geometry band, int vectors, float alpha, const float* x, float* y,
                 index g_first, OwnRows own_rows, PlainColumns plain_columns) {
  index g_end = 0;
  band_columns_detail::with_window_vectors(
      vectors, band.reach(), [&]<int v, int first_masked>() KESTRUN_EIGHT_LANES {
        const index rows = eight_lanes * (v + 1);
        index count = 0;
        while (g_first + (count + 1) * eight_lanes <= band.n &&
               g_first + count * eight_lanes - band.above + rows <= band.m) {
          ++count;
        }
        plain_columns(0, g_first);
        window_groups<v, first_masked, skip_zero, own_first>(band, alpha, x, y, g_first, count,
                                                             own_rows);
        g_end = g_first + count * eight_lanes;
      });
  return g_end;
}

// The own-row terms of the symmetric band's group at g (k off-diagonals,
// diagonal in array row `diagonal`): (y + temp1·a(c, c)) + alpha·temp2, the
// dot products over rows c-k .. c-1 (upper) or c+1 .. c+k (lower).
template <bool upper>
KESTRUN_EIGHT_LANES inline auto symmetric_own_rows(const float* a, index lda, index k, float alpha,
                                                   const float* x) {
  return [=](index g, auto& w) KESTRUN_EIGHT_LANES {
    constexpr int vectors = std::extent_v<std::remove_reference_t<decltype(w)>> - 1;
    const index diagonal_row = upper ? k : 0;
    const float* column[eight_lanes];
    float diagonal[eight_lanes];
    for (int t = 0; t < eight_lanes; ++t) {
      column[t] = a + (g + t) * lda + (upper ? 0 : 1);
      diagonal[t] = a[(g + t) * lda + diagonal_row];
    }
    float temp2[eight_lanes];
    store8(temp2, zero8());
    shifted_dots_detail::add_dots<1>(column, k, x + (upper ? g - k : g + 1), temp2);
    const f32x8 alphas = broadcast8(alpha);
    const f32x8 temp1 = mul8(alphas, load8(x + g));
    const index above = upper ? k : 0;
    add_to_own_rows<vectors>(w, above, mul8(temp1, load8(diagonal)));
    add_to_own_rows<vectors>(w, above, mul8(alphas, load8(temp2)));
  };
}

}  // namespace product_window_detail

// y := y + alpha*A*x for an m-by-n band matrix (kl sub-, ku super-diagonals)
// with unit increments ("N" form of sgbmv), by the window above with the
// plan's `vectors`: plain_columns(first, end) runs columns first .. end-1
// (from 0) one at a time, before and after the groups.
template <class PlainColumns>
void add_general_band_columns_by_window(const general_band band, int vectors, float alpha,
                                        const float* x, float* y, PlainColumns plain_columns) {
  using namespace product_window_detail;
  const window_geometry geometry{band.a, band.m, band.n, band.lda, band.ku, -band.ku, band.kl};
  const index g_end = run_window<true, true>(
      geometry, vectors, alpha, x, y, band.ku, [](index, auto&) {}, plain_columns);
  plain_columns(g_end, band.n);
}

// y := y + alpha*A*x for the first columns of a symmetric band matrix of order
// n with k off-diagonals (diagonal in array row k, upper, or 0, lower), unit
// increments, after the beta pass, by the window above with the plan's
// `vectors`; plain_columns(first, end) runs the one-column loop over columns
// first .. end-1 (from 0), those before the groups of the upper band. Returns
// the number of columns done, after which y holds what the one-column loop
// holds after them.
template <class PlainColumns>
index symmetric_band_by_window(bool upper, int n, int k, int vectors, float alpha, const float* a,
                               int lda, const float* x, float* y, PlainColumns plain_columns) {
  using namespace product_window_detail;
  if (upper) {
    const window_geometry geometry{a, n, n, lda, k, -index{k}, -1};
    return run_window<false, true>(geometry, vectors, alpha, x, y, k,
                                   symmetric_own_rows<true>(a, lda, k, alpha, x), plain_columns);
  }
  const window_geometry geometry{a, n, n, lda, 0, 1, k};
  return run_window<false, false>(geometry, vectors, alpha, x, y, 0,
                                  symmetric_own_rows<false>(a, lda, k, alpha, x), plain_columns);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_PRODUCT_WINDOW_WIDE_HPP
