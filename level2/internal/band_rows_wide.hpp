// Band products in column form with unit increments, by rows and with
// 256-bit vectors, for processors with AVX2 (64-bit builds only): sgbmv "N",
// stbmv "U","N" and ssbmv "U".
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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrun::level2::internal {

#if defined(__x86_64__)

namespace band_rows_detail {

// An m-by-n band matrix with kl sub- and ku super-diagonals; element (r, c),
// counted from 0, at a[c*lda + ku + r - c]. kl = -1 leaves out the diagonal
// of an upper band (array row ku).
struct general_band {
  const float* a;
  index m, n, kl, ku, lda;
};

constexpr int lanes = 8;

// Steps k_begin .. k_end-1 of `blocks` row blocks (see add_row_blocks): block
// b's elements at step k start at column[b] (advanced by `step` per step),
// its x element is xs[k + b*lanes]. masked: only the lanes marked by `inside`
// take part. may_skip: some x elements may be zero. scaled: the multiplier of
// a column is alpha*x(c), otherwise x(c).
template <int blocks, bool masked, bool may_skip, bool scaled>
__attribute__((target("avx2"))) inline void add_steps(__m256 (&sums)[blocks],
                                                      const float* (&column)[blocks], index step,
                                                      const float* xs, __m256 alphas,
                                                      __m256i inside, index k_begin, index k_end) {
  for (index k = k_begin; k < k_end; ++k) {
    for (int b = 0; b < blocks; ++b) {
      const float* x_c = xs + k + b * lanes;
      const float* elements = column[b];
      column[b] += step;
      if (may_skip && is_zero(*x_c)) {
        continue;
      }
      __m256 scale = _mm256_broadcast_ss(x_c);
      if constexpr (scaled) {
        scale = _mm256_mul_ps(alphas, scale);
      }
      if constexpr (masked) {
        const __m256 terms = _mm256_mul_ps(scale, _mm256_maskload_ps(elements, inside));
        sums[b] =
            _mm256_blendv_ps(sums[b], _mm256_add_ps(sums[b], terms), _mm256_castsi256_ps(inside));
      } else {
        sums[b] = _mm256_add_ps(sums[b], _mm256_mul_ps(scale, _mm256_loadu_ps(elements)));
      }
    }
  }
}

// Lanes t < rows with k - width <= t <= k: the rows of a block in the band of
// its column at step k.
__attribute__((target("avx2"))) inline __m256i lanes_inside(index k, index width, int rows) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const int highest = static_cast<int>(std::min<index>({k, lanes, rows - 1}));
  const int lowest = static_cast<int>(std::clamp<index>(k - width, 0, lanes));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(highest)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(lowest), lane));
  return _mm256_andnot_si256(outside, _mm256_set1_epi32(-1));
}

// Rows r .. r + blocks*lanes - 1 (only the first `rows` of them when blocks
// is 1), steps k_begin .. k_end-1: at step k row block b (rows r+b*lanes ..)
// takes column r-kl+k+b*lanes, whose band holds all of the block's rows for
// lanes-1 <= k <= kl+ku. The steps must name columns inside the matrix. The
// rows start from start[0 ..] and end in y[r ..]; every x element is read
// before y is stored.
template <int blocks, bool may_skip, bool scaled>
__attribute__((target("avx2"))) inline void add_row_blocks(const general_band& band, float alpha,
                                                           const float* x, const float* start,
                                                           float* y, index r, int rows,
                                                           index k_begin, index k_end) {
  const index width = band.kl + band.ku;
  const index step = band.lda - 1;
  const __m256i rows_inside = lanes_inside(lanes - 1, lanes, rows);
  __m256 sums[blocks];
  const float* column[blocks];
  for (int b = 0; b < blocks; ++b) {
    sums[b] = _mm256_maskload_ps(start + b * lanes, rows_inside);
    column[b] = band.a + (r - band.kl + k_begin + b * lanes) * step + band.ku + r + b * lanes;
  }
  const __m256 alphas = _mm256_set1_ps(alpha);
  const float* xs = x + r - band.kl;
  const index whole_begin =
      std::min(k_end, std::max<index>(k_begin, rows == lanes ? lanes - 1 : k_end));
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
    if (rows == lanes) {
      _mm256_storeu_ps(y + r + b * lanes, sums[b]);
    } else {
      _mm256_maskstore_ps(y + r + b * lanes, rows_inside, sums[b]);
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

// start(r, rows, buffer) returns where rows r .. r+rows-1 start from: y + r,
// or buffer (room for four blocks) filled with their starting values.
template <bool scaled, typename Start>
__attribute__((target("avx2"))) inline void add_columns_by_rows(const general_band& band,
                                                                float alpha, const float* x,
                                                                float* y, Start start) {
  constexpr int tile_rows = 4 * lanes;
  const index steps = band.kl + band.ku + lanes;
  // Rows r .. r+tile_rows-1 have all their columns inside the matrix when
  // r >= kl and r+tile_rows-1 <= last_inner.
  const index last_inner = std::min(band.m - 1, band.n - 1 - band.ku);
  // The first zero x element not before the current tile's first column;
  // it only moves forward.
  index zero = -1;
  float buffer[tile_rows];
  index r = 0;
  while (r < band.m) {
    if (r >= band.kl && r + tile_rows - 1 <= last_inner) {
      if (zero < r - band.kl) {
        zero = first_zero(x, r - band.kl, band.n);
      }
      const float* from = start(r, tile_rows, buffer);
      if (zero <= r + tile_rows - 1 + band.ku) {
        add_row_blocks<4, true, scaled>(band, alpha, x, from, y, r, lanes, 0, steps);
      } else {
        add_row_blocks<4, false, scaled>(band, alpha, x, from, y, r, lanes, 0, steps);
      }
      r += tile_rows;
    } else {
      // Steps whose column r-kl+k lies inside the matrix.
      const index k_begin = std::max<index>(0, band.kl - r);
      const index k_end = std::min(steps, band.n + band.kl - r);
      const int rows = static_cast<int>(std::min<index>(lanes, band.m - r));
      const float* from = start(r, rows, buffer);
      add_row_blocks<1, true, scaled>(band, alpha, x, from, y, r, rows, k_begin,
                                      std::max(k_begin, k_end));
      r += lanes;
    }
  }
}

}  // namespace band_rows_detail

// y := y + alpha*A*x for an m-by-n band matrix (kl sub-, ku super-diagonals)
// with unit increments, by the wide vectors above. Returns false, having done
// nothing, when the processor lacks AVX2.
inline bool add_general_band_columns_by_rows(int m, int n, int kl, int ku, float alpha,
                                             const float* a, int lda, const float* x, float* y) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  band_rows_detail::add_columns_by_rows<true>({a, m, n, kl, ku, lda}, alpha, x, y,
                                              [y](index r, int, float*) { return y + r; });
  return true;
}

// x := A*x in place for an upper triangular band matrix of order n with k
// off-diagonals (diagonal in array row k) and unit increment: row i becomes
// x(i)*a(i, i) (x(i) unchanged when it is zero or the diagonal is a unit one),
// then takes x(j)*a(i, j) for j = i+1 .. i+k with x(j) != 0 in ascending j,
// from the original x(j): the values of the column form, columns 1 to n.
// Returns false, having done nothing, when the processor lacks AVX2.
inline bool upper_band_product_by_rows(int n, int k, const float* a, int lda, float* x,
                                       bool unit_diagonal) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  // The band without its diagonal: rows j-k .. j-1 of column j.
  const band_rows_detail::general_band strict{a, n, n, -1, k, lda};
  band_rows_detail::add_columns_by_rows<false>(
      strict, 1.0f, x, x, [=](index r, int rows, float* buffer) {
        for (int t = 0; t < rows; ++t) {
          float v = x[r + t];
          if (!unit_diagonal && !is_zero(v)) {
            v = v * a[(r + t) * static_cast<index>(lda) + k];
          }
          buffer[t] = v;
        }
        return static_cast<const float*>(buffer);
      });
  return true;
}

// y := y + alpha*A*x for a symmetric band matrix of order n, upper band with
// k off-diagonals (diagonal in array row k) stored, unit increments, after
// the beta pass. Row i first becomes y(i) + (alpha*x(i))*a(i, i) +
// alpha*temp2(i), left to right, temp2(i) being column i's dot product with
// x over rows i-k .. i-1 in ascending order; then it takes
// (alpha*x(j))*a(i, j) for j = i+1 .. i+k in ascending j: the values of the
// column loop, which adds column j's terms to the rows above it after the
// earlier columns. Returns false, having done nothing, when the processor
// lacks AVX2.
inline bool symmetric_upper_band_by_rows(int n, int k, float alpha, const float* a, int lda,
                                         const float* x, float* y) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  const index ld = lda;
  const band_rows_detail::general_band strict{a, n, n, -1, k, lda};
  band_rows_detail::add_columns_by_rows<true>(
      strict, alpha, x, y, [=](index r, int rows, float* buffer) __attribute__((target("avx2"))) {
        // temp2 of columns r .. r+rows-1: eight at a time where the whole
        // band of each lies inside the matrix.
        constexpr int lanes = band_rows_detail::lanes;
        int t = 0;
        for (; t + lanes <= rows && r + t >= k; t += lanes) {
          const float* column[lanes];
          for (int c = 0; c < lanes; ++c) {
            column[c] = a + (r + t + c) * ld;
            buffer[t + c] = 0.0f;
          }
          shifted_dots_detail::add_dots<1>(column, k, x + r + t - k, buffer + t);
        }
        for (; t < rows; ++t) {
          const index i = r + t;
          const float* column = a + i * ld + k - i;
          float temp2 = 0.0f;
          for (index row = std::max<index>(0, i - k); row < i; ++row) {
            temp2 = temp2 + column[row] * x[row];
          }
          buffer[t] = temp2;
        }
        for (t = 0; t < rows; ++t) {
          const index i = r + t;
          const float temp1 = alpha * x[i];
          buffer[t] = y[i] + temp1 * a[i * ld + k] + alpha * buffer[t];
        }
        return static_cast<const float*>(buffer);
      });
  return true;
}

#else

// 32-bit builds keep the four-lane sweeps and the column form.
inline bool add_general_band_columns_by_rows(int, int, int, int, float, const float*, int,
                                             const float*, float*) {
  return false;
}
inline bool upper_band_product_by_rows(int, int, const float*, int, float*, bool) { return false; }
inline bool symmetric_upper_band_by_rows(int, int, float, const float*, int, const float*, float*) {
  return false;
}

#endif

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BAND_ROWS_WIDE_HPP
