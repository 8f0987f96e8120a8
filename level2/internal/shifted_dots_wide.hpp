// Dot products of eight band columns at once with 256-bit vectors, for
// processors with AVX2 (the vector layer's f32x8).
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
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

namespace shifted_dots_detail {

// The dot products of groups*lanes columns, one chain vector per group of
// eight, so that the groups' additions overlap. descending: the band rows go
// from length-1 down to 0 instead. subtract: the chains subtract their terms.
template <int groups, bool descending = false, bool subtract = false>
KESTRUN_EIGHT_LANES inline void add_dots(const float* const* column, index length, const float* x,
                                         float* sum) {
  f32x8 chains[groups];
  for (int g = 0; g < groups; ++g) {
    chains[g] = load8(sum + g * eight_lanes);
  }
  const auto add_term = [](f32x8& chain, f32x8 term) KESTRUN_EIGHT_LANES {
    chain = subtract ? sub8(chain, term) : add8(chain, term);
  };
  // Band row b of every group, its eight elements gathered one by one.
  const auto add_row = [&](index b) KESTRUN_EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * eight_lanes;
      const f32x8 row = lanes_of(own[0][b], own[1][b], own[2][b], own[3][b], own[4][b], own[5][b],
                                 own[6][b], own[7][b]);
      add_term(chains[g], mul8(row, load8(x + g * eight_lanes + b)));
    }
  };
  // Band rows b .. b+3, in the chains' order.
  const auto add_rows = [&](index b) KESTRUN_EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * eight_lanes;
      // rows[c] holds band rows b..b+3 of column c (low half) and column
      // c+4; turned, rows[k] holds band row b+k of the eight columns.
      f32x8 rows[4];
      for (int c = 0; c < 4; ++c) {
        rows[c] = load_halves(own[c] + b, own[c + 4] + b);
      }
      transpose_halves(rows);
      for (int step = 0; step < 4; ++step) {
        const int k = descending ? 3 - step : step;
        add_term(chains[g], mul8(rows[k], load8(x + g * eight_lanes + b + k)));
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
    store8(sum + g * eight_lanes, chains[g]);
  }
}

// y(c) := y(c) + alpha*temp for columns c .. c+groups*lanes-1 (from 0) of an
// m-by-n band matrix, all of whose kl+ku+1 band rows lie inside the matrix.
template <int groups>
KESTRUN_EIGHT_LANES inline void add_band_dots(const float* a, index lda, index ku, index length,
                                              float alpha, const float* x, float* y, index c) {
  const float* column[groups * eight_lanes];
  for (int t = 0; t < groups * eight_lanes; ++t) {
    column[t] = a + (c + t) * lda;
  }
  float temp[groups * eight_lanes] = {};
  add_dots<groups>(column, length, x + c - ku, temp);
  for (int g = 0; g < groups; ++g) {
    const f32x8 sums = mul8(broadcast8(alpha), load8(temp + g * eight_lanes));
    store8(y + c + g * eight_lanes, add8(load8(y + c + g * eight_lanes), sums));
  }
}

KESTRUN_EIGHT_LANES inline void general_band_dots(index m, index n, index kl, index ku, float alpha,
                                                  const float* a, index lda, const float* x,
                                                  float* y) {
  // Column c holds all its band rows c-ku .. c+kl when ku <= c <= m-1-kl.
  const index last_whole = std::min(n - 1, m - 1 - kl);
  index c = 0;
  while (c < n) {
    if (c >= ku && c + 2 * eight_lanes - 1 <= last_whole) {
      add_band_dots<2>(a, lda, ku, kl + ku + 1, alpha, x, y, c);
      c += 2 * eight_lanes;
    } else if (c >= ku && c + eight_lanes - 1 <= last_whole) {
      add_band_dots<1>(a, lda, ku, kl + ku + 1, alpha, x, y, c);
      c += eight_lanes;
    } else {
      const float* column = a + c * lda + ku - c;
      float temp = 0.0f;
      for (index r = std::max<index>(0, c - ku); r < std::min(m, c + kl + 1); ++r) {
        temp = temp + column[r] * x[r];
      }
      y[c] = y[c] + alpha * temp;
      ++c;
    }
  }
}

// x(c .. c+groups*lanes-1) of the transposed band product, columns all of
// whose k band rows lie inside the matrix: each chain starts from
// x(c)*a(c, c) (x(c) for a unit diagonal) and adds, upper band (diagonal in
// array row k), rows c-1 down to c-k, lower band (diagonal in array row 0),
// rows c+1 up to c+k.
template <int groups, bool upper>
KESTRUN_EIGHT_LANES inline void band_transposed_columns(const float* a, index lda, index k,
                                                        float* x, bool unit_diagonal, index c) {
  const index diagonal = upper ? k : 0;
  const float* column[groups * eight_lanes];
  float acc[groups * eight_lanes];
  for (int t = 0; t < groups * eight_lanes; ++t) {
    column[t] = a + (c + t) * lda;
    acc[t] = x[c + t];
    if (!unit_diagonal) {
      acc[t] = acc[t] * column[t][diagonal];
    }
    column[t] += upper ? 0 : 1;
  }
  add_dots<groups, upper>(column, k, upper ? x + c - k : x + c + 1, acc);
  for (int t = 0; t < groups * eight_lanes; ++t) {
    x[c + t] = acc[t];
  }
}

KESTRUN_EIGHT_LANES inline void upper_band_transposed_product(index n, index k, const float* a,
                                                              index lda, float* x,
                                                              bool unit_diagonal) {
  // Columns go from n-1 down: a column reads only rows above it, which no
  // later column changes. Column c holds all k band rows when c >= k.
  index j = n - 1;
  while (j >= 0) {
    if (j - (2 * eight_lanes - 1) >= k) {
      band_transposed_columns<2, true>(a, lda, k, x, unit_diagonal, j - (2 * eight_lanes - 1));
      j -= 2 * eight_lanes;
    } else if (j - (eight_lanes - 1) >= k) {
      band_transposed_columns<1, true>(a, lda, k, x, unit_diagonal, j - (eight_lanes - 1));
      j -= eight_lanes;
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

KESTRUN_EIGHT_LANES inline void upper_band_transposed_solve(index n, index k, const float* a,
                                                            index lda, float* x,
                                                            bool unit_diagonal) {
  // Columns go from 0 up. In a block of eight columns j .. j+7 with j >= k,
  // band rows 0 .. k-8 of every column lie above the block and are solved:
  // those go as above; each column's last seven rows, which may be the
  // block's own, follow column after column.
  constexpr index tail = eight_lanes - 1;
  index j = 0;
  while (j < n) {
    if (k >= eight_lanes && j >= k && j + tail < n) {
      const float* column[eight_lanes];
      float acc[eight_lanes];
      for (int t = 0; t < eight_lanes; ++t) {
        column[t] = a + (j + t) * lda;
        acc[t] = x[j + t];
      }
      add_dots<1, false, true>(column, k - tail, x + j - k, acc);
      for (int t = 0; t < eight_lanes; ++t) {
        float v = acc[t];
        for (index b = k - tail; b < k; ++b) {
          v = v - column[t][b] * x[j + t - k + b];
        }
        if (!unit_diagonal) {
          v = v / column[t][k];
        }
        x[j + t] = v;
      }
      j += eight_lanes;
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

// Rows of column j below its diagonal in a lower band of order n with k
// off-diagonals: j+1 .. min(n-1, j+k), written so that a band as wide as the
// largest int cannot overflow.
inline index lower_band_end(index n, index k, index j) { return k >= n - 1 - j ? n : j + 1 + k; }

KESTRUN_EIGHT_LANES inline void lower_band_transposed_product(index n, index k, const float* a,
                                                              index lda, float* x,
                                                              bool unit_diagonal) {
  // Columns go from 0 up: a column reads only rows below it, which no
  // earlier column changes. Column c holds all k band rows when c+k < n.
  index j = 0;
  while (j < n) {
    if (k < n - j - (2 * eight_lanes - 1)) {
      band_transposed_columns<2, false>(a, lda, k, x, unit_diagonal, j);
      j += 2 * eight_lanes;
    } else if (k < n - j - (eight_lanes - 1)) {
      band_transposed_columns<1, false>(a, lda, k, x, unit_diagonal, j);
      j += eight_lanes;
    } else {
      const float* column = a + j * lda - j;
      float acc = x[j];
      if (!unit_diagonal) {
        acc = acc * column[j];
      }
      for (index i = j + 1; i < lower_band_end(n, k, j); ++i) {
        acc = acc + column[i] * x[i];
      }
      x[j] = acc;
      ++j;
    }
  }
}

KESTRUN_EIGHT_LANES inline void lower_band_transposed_solve(index n, index k, const float* a,
                                                            index lda, float* x,
                                                            bool unit_diagonal) {
  // Columns go from n-1 down. In a block of eight columns j .. j+7 whose
  // bands lie inside the matrix, band rows k down to 8 of every column lie
  // below the block and are solved: those go as above, in descending order;
  // each column's first seven rows, which may be the block's own, follow
  // column after column, the block's last column first.
  constexpr index tail = eight_lanes - 1;
  index top = n - 1;  // the next column to solve
  while (top >= 0) {
    const index j = top - tail;
    if (k >= eight_lanes && j >= 0 && k < n - top) {
      const float* column[eight_lanes];
      float acc[eight_lanes];
      for (int t = 0; t < eight_lanes; ++t) {
        column[t] = a + (j + t) * lda + eight_lanes;
        acc[t] = x[j + t];
      }
      add_dots<1, true, true>(column, k - tail, x + j + eight_lanes, acc);
      for (int t = tail; t >= 0; --t) {
        const float* own = a + (j + t) * lda;
        float v = acc[t];
        for (index b = tail; b >= 1; --b) {
          v = v - own[b] * x[j + t + b];
        }
        if (!unit_diagonal) {
          v = v / own[0];
        }
        x[j + t] = v;
      }
      top -= eight_lanes;
    } else {
      const float* column = a + top * lda - top;
      float v = x[top];
      for (index i = lower_band_end(n, k, top) - 1; i > top; --i) {
        v = v - column[i] * x[i];
      }
      if (!unit_diagonal) {
        v = v / column[top];
      }
      x[top] = v;
      --top;
    }
  }
}

}  // namespace shifted_dots_detail

// The dot products above of eight columns, column[c] pointing at the first
// element of column c and x at the vector element of column 0's first row,
// in one eight-lane vector.
inline void add_shifted_column_dots_eight(const float* const* column, index length, const float* x,
                                          float* sum) {
  shifted_dots_detail::add_dots<1>(column, length, x, sum);
}

// The transposed form of the general band product with unit increments:
// y(c) := y(c) + alpha*(A(:, c)'*x) for every column c of an m-by-n band
// matrix with kl sub- and ku super-diagonals, each dot product a chain in
// ascending rows from 0.0. Columns whose whole band lies inside the matrix go
// sixteen (or eight) at a time as above, the others one at a time.
inline void add_general_band_dots_wide(int m, int n, int kl, int ku, float alpha, const float* a,
                                       int lda, const float* x, float* y) {
  shifted_dots_detail::general_band_dots(m, n, kl, ku, alpha, a, lda, x, y);
}

// The transposed forms of the triangular band kernels with unit increment,
// for a band of order n with k off-diagonals (upper: diagonal in array row k;
// lower: in array row 0). Each sum or difference rounded.
//   Product (solve false), x := A'*x: upper, columns n down to 1, x(j) :=
//   x(j)*a(j, j) (not for a unit diagonal), then a(i, j)*x(i) added for
//   i = j-1 down to j-k; lower, columns 1 to n, the same for i = j+1 up to
//   j+k.
//   Solve (solve true) of A'*z = x: upper, columns 1 to n, a(i, j)*x(i)
//   subtracted from x(j) for i = j-k up to j-1; lower, columns n down to 1,
//   for i = j+k down to j+1; then the division by a(j, j) (not for a unit
//   diagonal).
template <bool solve>
inline void band_transposed_wide(bool upper, int n, int k, const float* a, int lda, float* x,
                                 bool unit_diagonal) {
  using namespace shifted_dots_detail;
  const auto run = solve ? (upper ? upper_band_transposed_solve : lower_band_transposed_solve)
                         : (upper ? upper_band_transposed_product : lower_band_transposed_product);
  run(n, k, a, lda, x, unit_diagonal);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_SHIFTED_DOTS_WIDE_HPP
