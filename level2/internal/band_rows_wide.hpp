// Band products in column form with unit increments, by rows and with
// 256-bit vectors (the vector layer's f32x8), for processors with AVX2:
// sgbmv "N", stbmv "U","N" and ssbmv "U".
//
// y(i) := y(i) + (alpha*x(j))*a(i, j) for every band column j with x(j) != 0,
// in ascending j, each sum rounded to single precision: the terms and their
// order are those of the column-after-column loop, so every stored y(i) is
// that loop's, bit for bit. Eight consecutive rows share one vector, lane by
// lane (IEEE operations, no fused multiply-add); at step k the block of rows
// r..r+7 takes column r-kl+k, whose elements for those rows lie consecutively
// in its band column. Lanes outside that column's band are masked: their
// elements are not read and their y values kept. Four blocks go side by side
// so that their dependent additions overlap, where all their columns lie
// inside the matrix; blocks near the matrix's ends go one at a time over the
// columns that exist, the rows past the last one masked like the band.
#ifndef KESTRUN_LEVEL2_INTERNAL_BAND_ROWS_WIDE_HPP
#define KESTRUN_LEVEL2_INTERNAL_BAND_ROWS_WIDE_HPP

#include <algorithm>

#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

namespace band_rows_detail {

// Steps k_begin .. k_end-1 of `blocks` row blocks (see add_row_blocks): block
// b's elements at step k start at column[b] (advanced by `step` per step),
// its x element is xs[k + b*lanes]. masked: only the lanes marked by `inside`
// take part. may_skip: some x elements may be zero. scaled: the multiplier of
// a column is alpha*x(c), otherwise x(c).
template <int blocks, bool masked, bool may_skip, bool scaled>
KESTRUN_EIGHT_LANES inline void add_steps(f32x8 (&sums)[blocks], const float* (&column)[blocks],
                                          index step, const float* xs, f32x8 alphas, mask8 inside,
                                          index k_begin, index k_end) {
  for (index k = k_begin; k < k_end; ++k) {
    for (int b = 0; b < blocks; ++b) {
      const float* x_c = xs + k + b * eight_lanes;
      const float* elements = column[b];
      column[b] += step;
      if (may_skip && is_zero(*x_c)) {
        continue;
      }
      f32x8 scale = broadcast8_from(x_c);
      if constexpr (scaled) {
        scale = mul8(alphas, scale);
      }
      if constexpr (masked) {
        const f32x8 terms = mul8(scale, masked_load8(elements, inside));
        sums[b] = blend(sums[b], add8(sums[b], terms), inside);
      } else {
        sums[b] = add8(sums[b], mul8(scale, load8(elements)));
      }
    }
  }
}

// Lanes t < rows with k - width <= t <= k: the rows of a block in the band of
// its column at step k.
KESTRUN_EIGHT_LANES inline mask8 lanes_inside(index k, index width, int rows) {
  return lanes_between(k - width, std::min<index>(k, rows - 1));
}

// Rows r .. r + blocks*lanes - 1 (only the first `rows` of them when blocks
// is 1), steps k_begin .. k_end-1: at step k row block b (rows r+b*lanes ..)
// takes column r-kl+k+b*lanes, whose band holds all of the block's rows for
// lanes-1 <= k <= kl+ku. The steps must name columns inside the matrix. The
// rows of block b start from start(r + b*lanes, rows, rows_inside) (see
// add_columns_by_rows) and end in y[r ..]; every x element is read before y
// is stored.
template <int blocks, bool may_skip, bool scaled, typename Start>
KESTRUN_EIGHT_LANES inline void add_row_blocks(const general_band& band, float alpha,
                                               const float* x, Start start, float* y, index r,
                                               int rows, index k_begin, index k_end) {
  const index width = band.kl + band.ku;
  const index step = band.lda - 1;
  const mask8 rows_inside = lanes_inside(eight_lanes - 1, eight_lanes, rows);
  f32x8 sums[blocks];
  const float* column[blocks];
  for (int b = 0; b < blocks; ++b) {
    sums[b] = start(r + b * eight_lanes, rows, rows_inside);
    column[b] =
        band.a + (r - band.kl + k_begin + b * eight_lanes) * step + band.ku + r + b * eight_lanes;
  }
  const f32x8 alphas = broadcast8(alpha);
  const float* xs = x + r - band.kl;
  const index whole_begin =
      std::min(k_end, std::max<index>(k_begin, rows == eight_lanes ? eight_lanes - 1 : k_end));
  const index whole_end = std::max(whole_begin, std::min(k_end, width + 1));
  for (index k = k_begin; k < whole_begin; ++k) {
    add_steps<blocks, true, may_skip, scaled>(sums, column, step, xs, alphas,
                                              lanes_inside(k, width, rows), k, k + 1);
  }
  add_steps<blocks, false, may_skip, scaled>(sums, column, step, xs, alphas, rows_inside,
                                             whole_begin, whole_end);
  for (index k = whole_end; k < k_end; ++k) {
    add_steps<blocks, true, may_skip, scaled>(sums, column, step, xs, alphas,
                                              lanes_inside(k, width, rows), k, k + 1);
  }
  // A masked store is slow on some processors: only the last block needs it.
  for (int b = 0; b < blocks; ++b) {
    if (rows == eight_lanes) {
      store8(y + r + b * eight_lanes, sums[b]);
    } else {
      masked_store8(y + r + b * eight_lanes, rows_inside, sums[b]);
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

// start(r, rows, inside) returns the starting values of rows r .. r+rows-1
// (rows <= lanes; the lanes marked by inside) as a vector, made in registers:
// a vector loaded from scalar stores would wait for them to reach the cache,
// and the block's whole chain with it. Lanes past the rows are not stored.
// skips_zero_columns: a column whose x element is zero adds nothing (the
// products in column form); otherwise every column adds its terms, so that
// an infinity or NaN in it reaches y and signed zeros come out as the column
// loop gives them (the symmetric product).
template <bool scaled, bool skips_zero_columns, typename Start>
KESTRUN_EIGHT_LANES inline void add_columns_by_rows(const general_band& band, float alpha,
                                                    const float* x, float* y, Start start) {
  constexpr int tile_rows = 4 * eight_lanes;
  const index steps = band.kl + band.ku + eight_lanes;
  // Rows r .. r+tile_rows-1 have all their columns inside the matrix when
  // r >= kl and r+tile_rows-1 <= last_inner.
  const index last_inner = std::min(band.m - 1, band.n - 1 - band.ku);
  // The first zero x element not before the current tile's first column;
  // it only moves forward.
  index zero = -1;
  index r = 0;
  while (r < band.m) {
    if (r >= band.kl && r + tile_rows - 1 <= last_inner) {
      if (skips_zero_columns && zero < r - band.kl) {
        zero = first_zero(x, r - band.kl, band.n);
      }
      if (skips_zero_columns && zero <= r + tile_rows - 1 + band.ku) {
        add_row_blocks<4, true, scaled>(band, alpha, x, start, y, r, eight_lanes, 0, steps);
      } else {
        add_row_blocks<4, false, scaled>(band, alpha, x, start, y, r, eight_lanes, 0, steps);
      }
      r += tile_rows;
    } else {
      // Steps whose column r-kl+k lies inside the matrix.
      const index k_begin = std::max<index>(0, band.kl - r);
      const index k_end = std::min(steps, band.n + band.kl - r);
      const int rows = static_cast<int>(std::min<index>(eight_lanes, band.m - r));
      add_row_blocks<1, skips_zero_columns, scaled>(band, alpha, x, start, y, r, rows, k_begin,
                                                    std::max(k_begin, k_end));
      r += eight_lanes;
    }
  }
}

// temp2 of columns r .. r+rows-1 (rows <= lanes, the further lanes zero) of
// an upper symmetric band of order n with k off-diagonals (diagonal in array
// row k): column c's dot product with x over its off-diagonal rows c-k .. c-1
// in ascending order, clipped to the matrix; the eight columns at once where
// the whole band of each lies inside it, their chains stored and loaded as
// whole vectors.
KESTRUN_EIGHT_LANES inline f32x8 upper_band_dots(index k, const float* a, index lda, const float* x,
                                                 index r, int rows) {
  float temp2[eight_lanes];
  store8(temp2, zero8());
  if (rows == eight_lanes && r >= k) {
    const float* column[eight_lanes];
    for (int c = 0; c < eight_lanes; ++c) {
      column[c] = a + (r + c) * lda;
    }
    shifted_dots_detail::add_dots<1>(column, k, x + r - k, temp2);
  } else {
    for (int t = 0; t < rows; ++t) {
      const index c = r + t;
      const float* column = a + c * lda + k - c;
      float sum = 0.0f;
      for (index i = std::max<index>(0, c - k); i < c; ++i) {
        sum = sum + column[i] * x[i];
      }
      temp2[t] = sum;
    }
  }
  return load8(temp2);
}

// a(i, i) of rows r .. r+rows-1 (rows <= lanes, the further lanes zero) of a
// band whose diagonal lies in array row k, gathered one by one; with
// skip_zero, not for rows whose x(i) is zero (their lanes zero too): the
// triangular product reads nothing of a column it skips.
template <bool skip_zero>
KESTRUN_EIGHT_LANES inline f32x8 diagonal_lanes(const float* a, index lda, index k, index r,
                                                int rows, const float* x) {
  const float* diagonal = a + r * lda + k;
  const auto lane = [=](int t) {
    return t < rows && !(skip_zero && is_zero(x[r + t])) ? diagonal[t * lda] : 0.0f;
  };
  return lanes_of(lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7));
}

}  // namespace band_rows_detail

// y := y + alpha*A*x for an m-by-n band matrix (kl sub-, ku super-diagonals)
// with unit increments, by the wide vectors above.
inline void add_general_band_columns_by_rows(int m, int n, int kl, int ku, float alpha,
                                             const float* a, int lda, const float* x, float* y) {
  band_rows_detail::add_columns_by_rows<true, true>(
      {a, m, n, kl, ku, lda}, alpha, x, y,
      [y](index r, int, mask8 inside) KESTRUN_EIGHT_LANES { return masked_load8(y + r, inside); });
}

// x := A*x in place for an upper triangular band matrix of order n with k
// off-diagonals (diagonal in array row k) and unit increment: row i becomes
// x(i)*a(i, i) (x(i) unchanged when it is zero or the diagonal is a unit one),
// then takes x(j)*a(i, j) for j = i+1 .. i+k with x(j) != 0 in ascending j,
// from the original x(j): the values of the column form, columns 1 to n.
inline void upper_band_product_by_rows(int n, int k, const float* a, int lda, float* x,
                                       bool unit_diagonal) {
  // The band without its diagonal (kl = -1): rows j-k .. j-1 of column j.
  const general_band strict{a, n, n, -1, k, lda};
  band_rows_detail::add_columns_by_rows<false, true>(
      strict, 1.0f, x, x, [=](index r, int rows, mask8 inside) KESTRUN_EIGHT_LANES {
        const f32x8 xs = masked_load8(x + r, inside);
        if (unit_diagonal) {
          return xs;
        }
        const f32x8 products =
            mul8(xs, band_rows_detail::diagonal_lanes<true>(a, lda, k, r, rows, x));
        // Where x(i) is zero the lane keeps it, its sign with it.
        return blend(products, xs, zero_lanes(xs));
      });
}

// y := y + alpha*A*x for an upper symmetric band matrix of order n with k
// off-diagonals (diagonal in array row k), unit increments, after the beta
// pass, giving every element the column loop's value: row i first becomes
// y(i) + temp1(i)*a(i, i) + alpha*temp2(i), left to right, then takes
// temp1(j)*a(i, j) for j = i+1 .. i+k in ascending j (the column loop adds
// column j's terms to the rows above it after the earlier columns), where
// temp1(i) = alpha*x(i) and temp2(i) is column i's dot product with x over
// its off-diagonal rows, ascending.
inline void symmetric_upper_band_by_rows(int n, int k, float alpha, const float* a, int lda,
                                         const float* x, float* y) {
  const general_band strict{a, n, n, -1, k, lda};
  band_rows_detail::add_columns_by_rows<true, false>(
      strict, alpha, x, y, [=](index r, int rows, mask8 inside) KESTRUN_EIGHT_LANES {
        const f32x8 alphas = broadcast8(alpha);
        const f32x8 temp1 = mul8(alphas, masked_load8(x + r, inside));
        const f32x8 diagonal_terms =
            mul8(temp1, band_rows_detail::diagonal_lanes<false>(a, lda, k, r, rows, x));
        return add8(add8(masked_load8(y + r, inside), diagonal_terms),
                    mul8(alphas, band_rows_detail::upper_band_dots(k, a, lda, x, r, rows)));
      });
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BAND_ROWS_WIDE_HPP
