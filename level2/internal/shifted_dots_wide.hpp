// Dot products of eight band columns at once with 256-bit vectors, for
// processors with AVX2 (64-bit builds only).
//
// The eight columns hold the same number of elements and start one row apart
// (the interior of a band): sum[c] := sum[c] + column[c][b]*x[c+b] for
// b = 0 to length-1 in ascending order. Lane c of one vector holds column c's
// chain; four band rows of the eight columns are loaded as two 4-by-4 blocks
// side by side and turned so that each vector holds one band row, whose
// products are then added into the chains one band row after the other (the
// last rows, fewer than four, gathered element by element). Each
// chain takes its terms in its own order, lane by lane in IEEE single
// precision (no fused multiply-add), so every sum is the one-term-at-a-time
// loop's, bit for bit.
#ifndef KESTRUN_LEVEL2_INTERNAL_SHIFTED_DOTS_WIDE_HPP
#define KESTRUN_LEVEL2_INTERNAL_SHIFTED_DOTS_WIDE_HPP

#include <algorithm>

#include "level2/internal/storage.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrun::level2::internal {

#if defined(__x86_64__)

namespace shifted_dots_detail {

constexpr int lanes = 8;

// The dot products of groups*lanes columns, one chain vector per group of
// eight, so that the groups' additions overlap. descending: the band rows go
// from length-1 down to 0 instead. subtract: the chains subtract their terms.
template <int groups, bool descending = false, bool subtract = false>
__attribute__((target("avx2"))) inline void add_dots(const float* const* column, index length,
                                                     const float* x, float* sum) {
  __m256 chains[groups];
  for (int g = 0; g < groups; ++g) {
    chains[g] = _mm256_loadu_ps(sum + g * lanes);
  }
  const auto add_term = [](__m256 & chain, __m256 term) __attribute__((target("avx2"))) {
    chain = subtract ? _mm256_sub_ps(chain, term) : _mm256_add_ps(chain, term);
  };
  // Band row b of every group, its eight elements gathered one by one.
  const auto add_row = [&](index b) __attribute__((target("avx2"))) {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      const __m256 row = _mm256_setr_ps(own[0][b], own[1][b], own[2][b], own[3][b], own[4][b],
                                        own[5][b], own[6][b], own[7][b]);
      add_term(chains[g], _mm256_mul_ps(row, _mm256_loadu_ps(x + g * lanes + b)));
    }
  };
  // Band rows b .. b+3, in the chains' order.
  const auto add_rows = [&](index b) __attribute__((target("avx2"))) {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      // p[c] holds band rows b..b+3 of column c (low half) and column c+4.
      __m256 p[4];
      for (int c = 0; c < 4; ++c) {
        p[c] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(own[c] + b)),
                                    _mm_loadu_ps(own[c + 4] + b), 1);
      }
      const __m256 t0 = _mm256_unpacklo_ps(p[0], p[1]);
      const __m256 t1 = _mm256_unpackhi_ps(p[0], p[1]);
      const __m256 t2 = _mm256_unpacklo_ps(p[2], p[3]);
      const __m256 t3 = _mm256_unpackhi_ps(p[2], p[3]);
      const __m256 rows[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xee),
                              _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xee)};
      for (int step = 0; step < 4; ++step) {
        const int k = descending ? 3 - step : step;
        add_term(chains[g], _mm256_mul_ps(rows[k], _mm256_loadu_ps(x + g * lanes + b + k)));
      }
    }
  };
  if constexpr (descending) {
    index b = length;
    for (; b % 4 != 0; --b) {
      add_row(b - 1);
    }
    for (; b > 0; b -= 4) {
      add_rows(b - 4);
    }
  } else {
    index b = 0;
    for (; b + 3 < length; b += 4) {
      add_rows(b);
    }
    for (; b < length; ++b) {
      add_row(b);
    }
  }
  for (int g = 0; g < groups; ++g) {
    _mm256_storeu_ps(sum + g * lanes, chains[g]);
  }
}

// y(c) := y(c) + alpha*temp for columns c .. c+groups*lanes-1 (from 0) of an
// m-by-n band matrix, all of whose kl+ku+1 band rows lie inside the matrix.
template <int groups>
__attribute__((target("avx2"))) inline void add_band_dots(const float* a, index lda, index ku,
                                                          index length, float alpha, const float* x,
                                                          float* y, index c) {
  const float* column[groups * lanes];
  for (int t = 0; t < groups * lanes; ++t) {
    column[t] = a + (c + t) * lda;
  }
  float temp[groups * lanes] = {};
  add_dots<groups>(column, length, x + c - ku, temp);
  for (int g = 0; g < groups; ++g) {
    const __m256 sums = _mm256_mul_ps(_mm256_set1_ps(alpha), _mm256_loadu_ps(temp + g * lanes));
    _mm256_storeu_ps(y + c + g * lanes, _mm256_add_ps(_mm256_loadu_ps(y + c + g * lanes), sums));
  }
}

__attribute__((target("avx2"))) inline void general_band_dots(index m, index n, index kl, index ku,
                                                              float alpha, const float* a,
                                                              index lda, const float* x, float* y) {
  // Column c holds all its band rows c-ku .. c+kl when ku <= c <= m-1-kl.
  const index last_whole = std::min(n - 1, m - 1 - kl);
  index c = 0;
  while (c < n) {
    if (c >= ku && c + 2 * lanes - 1 <= last_whole) {
      add_band_dots<2>(a, lda, ku, kl + ku + 1, alpha, x, y, c);
      c += 2 * lanes;
    } else if (c >= ku && c + lanes - 1 <= last_whole) {
      add_band_dots<1>(a, lda, ku, kl + ku + 1, alpha, x, y, c);
      c += lanes;
    } else {
      const float* column = a + c * lda + ku - c;
      float temp = 0.0f;
      for (index r = std::max<index>(0, c - ku); r <= std::min(m - 1, c + kl); ++r) {
        temp = temp + column[r] * x[r];
      }
      y[c] = y[c] + alpha * temp;
      ++c;
    }
  }
}

// x(c .. c+groups*lanes-1) of the transposed upper band product, columns
// all of whose k band rows lie inside the matrix: each chain starts from
// x(c)*a(c, c) (x(c) for a unit diagonal) and adds rows c-1 down to c-k.
template <int groups>
__attribute__((target("avx2"))) inline void upper_band_transposed_columns(const float* a, index lda,
                                                                          index k, float* x,
                                                                          bool unit_diagonal,
                                                                          index c) {
  const float* column[groups * lanes];
  float acc[groups * lanes];
  for (int t = 0; t < groups * lanes; ++t) {
    column[t] = a + (c + t) * lda;
    acc[t] = x[c + t];
    if (!unit_diagonal) {
      acc[t] = acc[t] * column[t][k];
    }
  }
  add_dots<groups, true>(column, k, x + c - k, acc);
  for (int t = 0; t < groups * lanes; ++t) {
    x[c + t] = acc[t];
  }
}

__attribute__((target("avx2"))) inline void upper_band_transposed_product(index n, index k,
                                                                          const float* a, index lda,
                                                                          float* x,
                                                                          bool unit_diagonal) {
  // Columns go from n-1 down: a column reads only rows above it, which no
  // later column changes. Column c holds all k band rows when c >= k.
  index j = n - 1;
  while (j >= 0) {
    if (j - (2 * lanes - 1) >= k) {
      upper_band_transposed_columns<2>(a, lda, k, x, unit_diagonal, j - (2 * lanes - 1));
      j -= 2 * lanes;
    } else if (j - (lanes - 1) >= k) {
      upper_band_transposed_columns<1>(a, lda, k, x, unit_diagonal, j - (lanes - 1));
      j -= lanes;
    } else {
      const float* column = a + j * lda + k - j;
      float acc = x[j];
      if (!unit_diagonal) {
        acc = acc * column[j];
      }
      for (index i = j - 1; i >= std::max<index>(0, j - k); --i) {
        acc = acc + column[i] * x[i];
      }
      x[j] = acc;
      --j;
    }
  }
}

__attribute__((target("avx2"))) inline void upper_band_transposed_solve(index n, index k,
                                                                        const float* a, index lda,
                                                                        float* x,
                                                                        bool unit_diagonal) {
  // Columns go from 0 up. In a block of eight columns j .. j+7 with j >= k,
  // band rows 0 .. k-8 of every column lie above the block and are solved:
  // those go as above; each column's last seven rows, which may be the
  // block's own, follow column after column.
  constexpr index tail = lanes - 1;
  index j = 0;
  while (j < n) {
    if (k >= lanes && j >= k && j + tail < n) {
      const float* column[lanes];
      float acc[lanes];
      for (int t = 0; t < lanes; ++t) {
        column[t] = a + (j + t) * lda;
        acc[t] = x[j + t];
      }
      add_dots<1, false, true>(column, k - tail, x + j - k, acc);
      for (int t = 0; t < lanes; ++t) {
        float v = acc[t];
        for (index b = k - tail; b < k; ++b) {
          v = v - column[t][b] * x[j + t - k + b];
        }
        if (!unit_diagonal) {
          v = v / column[t][k];
        }
        x[j + t] = v;
      }
      j += lanes;
    } else {
      const float* column = a + j * lda + k - j;
      float v = x[j];
      for (index i = std::max<index>(0, j - k); i < j; ++i) {
        v = v - column[i] * x[i];
      }
      if (!unit_diagonal) {
        v = v / column[j];
      }
      x[j] = v;
      ++j;
    }
  }
}

}  // namespace shifted_dots_detail

// The dot products above, column[c] pointing at the first element of column c
// and x at the vector element of column 0's first row. Returns false, having
// done nothing, when the processor lacks AVX2.
inline bool add_shifted_column_dots_wide(const float* const* column, index length, const float* x,
                                         float* sum) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  shifted_dots_detail::add_dots<1>(column, length, x, sum);
  return true;
}

// The transposed form of the general band product with unit increments:
// y(c) := y(c) + alpha*(A(:, c)'*x) for every column c of an m-by-n band
// matrix with kl sub- and ku super-diagonals, each dot product a chain in
// ascending rows from 0.0. Columns whose whole band lies inside the matrix go
// sixteen (or eight) at a time as above, the others one at a time. Returns
// false, having done nothing, when the processor lacks AVX2.
inline bool add_general_band_dots_wide(int m, int n, int kl, int ku, float alpha, const float* a,
                                       int lda, const float* x, float* y) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  shifted_dots_detail::general_band_dots(m, n, kl, ku, alpha, a, lda, x, y);
  return true;
}

// x := A'*x in place for an upper triangular band matrix of order n with k
// off-diagonals (diagonal in array row k) and unit increment, columns n down
// to 1: x(j) := x(j)*a(j, j) (not for a unit diagonal), then a(i, j)*x(i)
// added for i = j-1 down to j-k, each sum rounded. Returns false, having done
// nothing, when the processor lacks AVX2.
inline bool upper_band_transposed_product_wide(int n, int k, const float* a, int lda, float* x,
                                               bool unit_diagonal) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  shifted_dots_detail::upper_band_transposed_product(n, k, a, lda, x, unit_diagonal);
  return true;
}

// Solves A'*z = x in place for an upper triangular band matrix of order n
// with k off-diagonals (diagonal in array row k) and unit increment, columns
// 1 to n: a(i, j)*x(i) subtracted from x(j) for i = j-k up to j-1, each
// difference rounded, then the division by a(j, j) (not for a unit
// diagonal). Returns false, having done nothing, when the processor lacks
// AVX2.
inline bool upper_band_transposed_solve_wide(int n, int k, const float* a, int lda, float* x,
                                             bool unit_diagonal) {
  if (!__builtin_cpu_supports("avx2")) {
    return false;
  }
  shifted_dots_detail::upper_band_transposed_solve(n, k, a, lda, x, unit_diagonal);
  return true;
}

#else

// 32-bit builds keep the four-lane versions.
inline bool add_shifted_column_dots_wide(const float* const*, index, const float*, float*) {
  return false;
}
inline bool add_general_band_dots_wide(int, int, int, int, float, const float*, int, const float*,
                                       float*) {
  return false;
}
inline bool upper_band_transposed_product_wide(int, int, const float*, int, float*, bool) {
  return false;
}
inline bool upper_band_transposed_solve_wide(int, int, const float*, int, float*, bool) {
  return false;
}

#endif

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_SHIFTED_DOTS_WIDE_HPP
