// The "N" forms of the triangular band products and solves with unit
// increment, column after column with the rows they update held in 256-bit
// vectors (the vector layer's f32x8), for processors with AVX2: the "N" forms
// of stbmv and stbsv.
//
// The columns go in the one-column loop's order (plain_form_blocks.hpp) in
// groups of eight, g .. g+7. The window holds the rows next to the group on
// the side of its off-diagonals, eight per vector: vector 0 the group's own
// rows g .. g+7, vector v the rows g+8v .. (lower band) or g-8v .. (upper
// band), as many vectors as cover the band. Each column adds (or subtracts)
// m·a(i, c) into the window's rows lane by lane, so every element takes its
// terms in column order, each sum rounded to single precision; the window
// stays in registers while it moves by eight rows per group, and the band is
// read column after column, in address order. Lanes outside a column's band
// are masked: their elements are not read, and their term is turned into +0,
// which subtracting leaves every value as it is (signed zeros, infinities,
// NaN); the products subtract the term of -m, which is the sum of the term of
// m bit for bit.
//
// Products ("U","N", columns 1 to n; "L","N", columns n down to 1): every
// multiplier is the original x(c) (no earlier column changes it), so the
// group's own rows start as x(i)·a(i, i) and take the later columns in
// vectors too; the vector furthest
// from the group holds rows that no later column reaches, and is stored when
// the window moves. Solves: the group's own rows are solved element by
// element (each multiplier and zero skip depends on the group's earlier
// columns), then the group's columns update the other vectors; the group's
// own vector leaves the window as the solved x.
//
// The window must lie inside the matrix: the solves run the groups from the
// first column on while it does and finish the remaining columns one at a
// time; the products run the first columns one at a time, then the groups
// up to the last column.
#ifndef KESTRUN_LEVEL2_INTERNAL_BAND_COLUMNS_WIDE_HPP
#define KESTRUN_LEVEL2_INTERNAL_BAND_COLUMNS_WIDE_HPP

#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/plain_form_blocks.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

namespace band_columns_detail {

// A triangular band of order n with k off-diagonals; element (i, c), from 0,
// at a[c*lda + (upper ? k : 0) + i - c].
template <bool upper>
struct window_band {
  const float* a;
  index n, k, lda;

  // First row of window vector v of the group at g.
  static index base(index g, int v) { return upper ? g - eight_lanes * v : g + eight_lanes * v; }

  // Whether the window of the group at g, `vectors` vectors beside its own,
  // lies inside the matrix.
  bool fits(index g, int vectors) const {
    return g >= 0 && g + eight_lanes <= n && base(g, vectors) >= 0 &&
           base(g, vectors) + eight_lanes <= n;
  }
};

// The lanes of window vector v that column g+t reaches off its diagonal:
// distance 1 .. k from it (lower: 8v + lane - t, upper: 8v + t - lane).
template <bool upper>
KESTRUN_EIGHT_LANES inline mask8 reached_lanes(index k, int t, int v) {
  const index shift = eight_lanes * v;
  return upper ? lanes_between(shift + t - k, shift + t - 1)
               : lanes_between(t + 1 - shift, t + k - shift);
}

// Window vectors from .. vectors take column g+t's terms, w[v] -= m·a, its
// elements for vector v at column + v*direction (8 or -8 rows). The vectors
// from first_masked on, and vector 0, take only the lanes reached; the others
// lie wholly inside the band of every column of a group.
template <int vectors, int from, int first_masked>
KESTRUN_EIGHT_LANES inline void update_window(f32x8 (&w)[vectors + 1], const float* column,
                                              index direction, f32x8 m,
                                              const mask8 (&reached)[vectors + 1]) {
#pragma GCC unroll 16
  for (int v = from; v <= vectors; ++v) {
    const float* elements = column + v * direction;
    if (v >= 1 && v < first_masked) {
      w[v] = sub8(w[v], mul8(m, load8(elements)));
    } else {
      const f32x8 loaded = masked_load8(elements, reached[v]);
      w[v] = sub8(w[v], keep_lanes(mul8(m, loaded), reached[v]));
    }
  }
}

template <triangular_operation operation, bool upper, int vectors, int first_masked>
KESTRUN_EIGHT_LANES void groups_of_columns(const window_band<upper> band, float* x, bool unit) {
  constexpr bool solve = operation == triangular_operation::solve;
  // Columns, and the groups, ascending for the lower solve and the upper
  // product.
  constexpr bool ascending = upper != solve;
  constexpr int lanes = eight_lanes;
  const index n = band.n;
  const index k = band.k;
  const index lda = band.lda;
  const float* const a = band.a;
  const index diagonal_row = upper ? k : 0;
  const index direction = upper ? -lanes : lanes;
  const auto t_at = [](int s) { return ascending ? s : lanes - 1 - s; };
  const index step = ascending ? lanes : -lanes;
  // The groups: the solves from the first column while the window fits, the
  // products up to the last column (from g = 0 or g = n-8) from the first
  // group whose window fits. The columns outside them form a triangle of
  // their own at the matrix's end (lower band) or start (upper band).
  index g_first = 0;
  index count = 0;
  if constexpr (solve) {
    g_first = ascending ? 0 : n - lanes;
    while (band.fits(g_first + count * step, vectors)) {
      ++count;
    }
  } else {
    const index g_last = ascending ? n - lanes : 0;
    while (band.fits(g_last - count * step, vectors)) {
      ++count;
    }
    g_first = g_last - (count - 1) * step;
  }
  // Columns [first, end) one at a time: a trailing triangle of a lower band,
  // a leading one of an upper band.
  const auto one_at_a_time = [&](index first, index end) {
    if (first >= end) {
      return;
    }
    const band_triangle part(upper, static_cast<int>(end - first), static_cast<int>(k),
                             static_cast<int>(lda));
    plain_form_one_column<operation>(part, a + first * lda, x + first, upper, unit);
  };
  const index g_end = g_first + count * step;
  if constexpr (!solve) {
    if (upper) {
      one_at_a_time(0, g_first);
    } else {
      one_at_a_time(g_first + lanes, n);
    }
  }

  mask8 reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      reached[t][v] = reached_lanes<upper>(k, t, v);
    }
  }
  using band_t = window_band<upper>;
  f32x8 w[vectors + 1];
  for (int v = solve ? 0 : 1; v <= vectors; ++v) {
    w[v] = load8(x + band_t::base(g_first, v));
  }
  for (index g = g_first; g != g_end; g += step) {
    // With ascending columns, those of a later group, ahead of the
    // processor's own prefetching: the loads of the next groups wait behind a
    // group's chain of divisions. (With descending columns it measured
    // slower.)
    const index ahead = g + prefetch_groups * step;
    if (ascending && ahead + lanes <= n) {
      const float* from = a + ahead * lda;
      for (index i = 0; i < lanes * lda; i += line_floats) {
        prefetch(from + i);
      }
    }
    // Column g+t's element of row g (where the window's vector 0 starts).
    const auto column = [&](int t) { return a + (g + t) * lda + diagonal_row - t; };
    // m[t]: column g+t's multiplier; active[t]: whether the column takes
    // part, decided on its x element before any division (a zero quotient
    // of a non-zero element still meets the column's elements).
    float m[lanes];
    bool active[lanes];
    bool all_active = true;
    if constexpr (solve) {
      float own[lanes];
      store8(own, w[0]);
#pragma GCC unroll 8
      for (int s = 0; s < lanes; ++s) {
        const int t = t_at(s);
        float value = own[t];
#pragma GCC unroll 8
        for (int earlier = 0; earlier < s; ++earlier) {
          const int u = t_at(earlier);
          if (active[u]) {
            value = chain_term<chain_sign::subtract>(value, m[u], column(u)[t]);
          }
        }
        active[t] = !is_zero(value);
        all_active = all_active && active[t];
        if (active[t] && !unit) {
          value = value / column(t)[t];
        }
        m[t] = value;
        x[g + t] = value;
      }
    } else {
      // The group's rows start from x(i)*a(i, i), or x(i) where it is zero or
      // the diagonal is a unit one, made in a vector: a vector built by eight
      // scalar stores would wait for them to reach the cache.
      const f32x8 xs = load8(x + g);
      const mask8 zeros = zero_lanes(xs);
      all_active = lane_bits(zeros) == 0;
      for (int t = 0; t < lanes; ++t) {
        m[t] = -x[g + t];
        active[t] = !is_zero(m[t]);
      }
      if (unit) {
        w[0] = xs;
      } else {
        // The diagonal of a skipped column is not read.
        const auto diagonal_of = [&](int t) { return active[t] ? column(t)[t] : 0.0f; };
        const f32x8 diagonal =
            all_active ? lanes_of(column(0)[0], column(1)[1], column(2)[2], column(3)[3],
                                  column(4)[4], column(5)[5], column(6)[6], column(7)[7])
                       : lanes_of(diagonal_of(0), diagonal_of(1), diagonal_of(2), diagonal_of(3),
                                  diagonal_of(4), diagonal_of(5), diagonal_of(6), diagonal_of(7));
        w[0] = blend(mul8(xs, diagonal), xs, zeros);
      }
    }
    if (all_active) {
#pragma GCC unroll 8
      for (int s = 0; s < lanes; ++s) {
        const int t = t_at(s);
        update_window<vectors, solve ? 1 : 0, first_masked>(w, column(t), direction,
                                                            broadcast8(m[t]), reached[t]);
      }
    } else {
      for (int s = 0; s < lanes; ++s) {
        const int t = t_at(s);
        if (active[t]) {
          update_window<vectors, solve ? 1 : 0, first_masked>(w, column(t), direction,
                                                              broadcast8(m[t]), reached[t]);
        }
      }
    }
    // Move the window by one group.
    const index next = g + step;
    if constexpr (solve) {
#pragma GCC unroll 8
      for (int v = 0; v < vectors; ++v) {
        w[v] = w[v + 1];
      }
      if (next != g_end) {
        w[vectors] = load8(x + band_t::base(next, vectors));
      }
    } else {
      store8(x + band_t::base(g, vectors), w[vectors]);
#pragma GCC unroll 8
      for (int v = vectors; v > 0; --v) {
        w[v] = w[v - 1];
      }
    }
  }
  // The rows still in the window, for the group after the last.
  for (int v = solve ? 0 : 1; v < (solve ? vectors : vectors + 1); ++v) {
    store8(x + band_t::base(g_end, v), w[v]);
  }
  if constexpr (solve) {
    if (upper) {
      one_at_a_time(0, g_end + lanes);
    } else {
      one_at_a_time(g_end, n);
    }
  }
}

// Calls body.template operator()<vectors, first_masked>() for the window of
// `wanted` vectors beside the group's own (1 to 8, the plan's), when the
// columns reach `reach` rows beyond the group's first: vector v >= 1 lies
// wholly in every column's band when 8v + 7 <= reach, so the last one or
// two vectors are masked.
template <int vectors = 1, class Body>
KESTRUN_EIGHT_LANES void with_window_vectors(int wanted, index reach, Body&& body) {
  if constexpr (vectors < window_off_diagonals_most / eight_lanes) {
    if (wanted > vectors) {
      with_window_vectors<vectors + 1>(wanted, reach, body);
      return;
    }
  }
  constexpr int last_only = vectors;
  constexpr int last_two = vectors >= 2 ? vectors - 1 : 1;
  if (eight_lanes * last_two + eight_lanes - 1 <= reach) {
    body.template operator()<vectors, last_only>();
  } else {
    body.template operator()<vectors, last_two>();
  }
}

template <triangular_operation operation, bool upper>
KESTRUN_EIGHT_LANES void triangular_window(const window_band<upper> band, int vectors, float* x,
                                           bool unit) {
  with_window_vectors(vectors, band.k, [&]<int v, int first_masked>() KESTRUN_EIGHT_LANES {
    groups_of_columns<operation, upper, v, first_masked>(band, x, unit);
  });
}

}  // namespace band_columns_detail

// The "N" forms of the triangular band kernels with unit increment, for a
// band of order n with k off-diagonals, in place by the window above with
// `vectors` window vectors beside the group's own (the plan's, which makes
// sure a group's window fits in the matrix): x := A*x (product, stbmv) or
// the solution z of A*z = x (solve, stbsv).
template <triangular_operation operation>
inline void band_plain_form_by_window(bool upper, int n, int k, const float* a, int lda,
                                      int vectors, float* x, bool unit_diagonal) {
  using namespace band_columns_detail;
  if (upper) {
    triangular_window<operation, true>(window_band<true>{a, n, k, lda}, vectors, x, unit_diagonal);
  } else {
    triangular_window<operation, false>(window_band<false>{a, n, k, lda}, vectors, x,
                                        unit_diagonal);
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BAND_COLUMNS_WIDE_HPP
