// Several matrix columns swept at once, giving every element the same value,
// bit for bit, as one column after the other would.
//
// A column step of the matrix-vector kernels is one or both of
//   y[r] := y[r] + scale[c]*column[c][r]     (stored after every term)
//   sum[c] := sum[c] + column[c][r]*x[r]     (a chain in ascending r)
// over the rows r of the column's range. Done for K columns at once, each y
// element still receives its terms in column order and each sum its terms in
// row order, so the stored results are those of the one-column loops; the
// independent chains of K columns hide the latency of the additions, and the
// common rows go four at a time through vector registers (IEEE operations
// lane by lane, so the same roundings).
#ifndef KESTRUN_LEVEL2_INTERNAL_COLUMN_SWEEP_HPP
#define KESTRUN_LEVEL2_INTERNAL_COLUMN_SWEEP_HPP

#include <cstring>

#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// K columns of a matrix: column[c][r] is the element in row r (from 0) of the
// c-th column; rows first[c] to last[c] take part. Requirements: first and
// last non-decreasing in c, and first[K-1] <= last[0] (the rows common to all
// K columns are not empty). Rows outside a column's range are never read.
template <int K>
struct column_block {
  const float* column[K];
  index first[K];
  index last[K];
};

// True when block satisfies the requirements of sweep_columns.
template <int K>
bool has_common_rows(const column_block<K>& block) {
  return block.first[K - 1] <= block.last[0];
}

namespace sweep_detail {

using vector4 = float __attribute__((vector_size(16)));
using lanes4 = int __attribute__((vector_size(16)));

// Loads and stores through references: vectors passed by value would change
// the calling convention in builds without SSE.
inline void load4(vector4& v, const float* from) { std::memcpy(&v, from, sizeof v); }

inline void store4(float* to, const vector4& v) { std::memcpy(to, &v, sizeof v); }

// p[c] holds rows r..r+3 of column c; after the call p[k] holds row r+k of
// columns 0..3.
inline void transpose4(vector4 p[4]) {
  const vector4 t0 = __builtin_shuffle(p[0], p[1], lanes4{0, 4, 1, 5});
  const vector4 t1 = __builtin_shuffle(p[0], p[1], lanes4{2, 6, 3, 7});
  const vector4 t2 = __builtin_shuffle(p[2], p[3], lanes4{0, 4, 1, 5});
  const vector4 t3 = __builtin_shuffle(p[2], p[3], lanes4{2, 6, 3, 7});
  p[0] = __builtin_shuffle(t0, t2, lanes4{0, 1, 4, 5});
  p[1] = __builtin_shuffle(t0, t2, lanes4{2, 3, 6, 7});
  p[2] = __builtin_shuffle(t1, t3, lanes4{0, 1, 4, 5});
  p[3] = __builtin_shuffle(t1, t3, lanes4{2, 3, 6, 7});
}

// Row r of columns c_begin..c_end-1: y[r] gets their terms in column order
// (held in a register between terms: the same single-precision value that a
// store would keep), and each column's sum its term.
template <bool update, bool dot>
inline void row_steps(const float* const* column, int c_begin, int c_end, index r,
                      const float* scale, float* y, const float* x, float* sum) {
  float y_r = 0.0f;
  float x_r = 0.0f;
  if constexpr (update) {
    y_r = y[r];
  }
  if constexpr (dot) {
    x_r = x[r];
  }
  for (int c = c_begin; c < c_end; ++c) {
    const float element = column[c][r];
    if constexpr (update) {
      y_r = y_r + scale[c] * element;
    }
    if constexpr (dot) {
      sum[c] = sum[c] + element * x_r;
    }
  }
  if constexpr (update) {
    y[r] = y_r;
  }
}

template <int K, bool update, bool dot>
void sweep(const column_block<K>& block, const float* scale_in, float* y, const float* x,
           float* sum_in) {
  static_assert(K % 4 == 0, "columns go through vector registers four at a time");
  // Local copies: the compiler then knows that the stores into y leave them
  // alone and keeps them in registers.
  const float* column[K];
  float scale[K] = {};
  float sum[K] = {};
  for (int c = 0; c < K; ++c) {
    column[c] = block.column[c];
    if constexpr (update) {
      scale[c] = scale_in[c];
    }
    if constexpr (dot) {
      sum[c] = sum_in[c];
    }
  }
  const index common_first = block.first[K - 1];
  const index common_last = block.last[0];

  // Rows above the common ones, row by row: the columns that already started.
  int started = 0;
  for (index r = block.first[0]; r < common_first; ++r) {
    while (started < K && block.first[started] <= r) {
      ++started;
    }
    row_steps<update, dot>(column, 0, started, r, scale, y, x, sum);
  }

  constexpr int groups = K / 4;
  vector4 chains[groups];
  if constexpr (dot) {
    for (int g = 0; g < groups; ++g) {
      load4(chains[g], sum + 4 * g);
    }
  }
  index r = common_first;
  for (; r + 3 <= common_last; r += 4) {
    vector4 y_rows{};
    vector4 x_rows{};
    if constexpr (update) {
      load4(y_rows, y + r);
    }
    if constexpr (dot) {
      load4(x_rows, x + r);
    }
    for (int g = 0; g < groups; ++g) {
      vector4 rows[4];
      for (int c = 0; c < 4; ++c) {
        load4(rows[c], column[4 * g + c] + r);
      }
      if constexpr (update) {
        for (int c = 0; c < 4; ++c) {
          y_rows = y_rows + scale[4 * g + c] * rows[c];
        }
      }
      if constexpr (dot) {
        for (int c = 0; c < 4; ++c) {
          rows[c] = rows[c] * x_rows;
        }
        transpose4(rows);
        for (int k = 0; k < 4; ++k) {
          chains[g] = chains[g] + rows[k];
        }
      }
    }
    if constexpr (update) {
      store4(y + r, y_rows);
    }
  }
  if constexpr (dot) {
    for (int g = 0; g < groups; ++g) {
      store4(sum + 4 * g, chains[g]);
    }
  }
  for (; r <= common_last; ++r) {
    row_steps<update, dot>(column, 0, K, r, scale, y, x, sum);
  }

  // Rows below the common ones: the columns that have not ended.
  int ended = 0;
  for (r = common_last + 1; r <= block.last[K - 1]; ++r) {
    while (ended < K && block.last[ended] < r) {
      ++ended;
    }
    row_steps<update, dot>(column, ended, K, r, scale, y, x, sum);
  }
  if constexpr (dot) {
    for (int c = 0; c < K; ++c) {
      sum_in[c] = sum[c];
    }
  }
}

}  // namespace sweep_detail

// Dot products of K band columns that hold the same number of elements and
// start one row apart: sum[c] := sum[c] + column[c][b]*x[c+b] for b = 0 to
// length-1 in ascending order, column[c] pointing at the first element of
// column c and x at the vector element of the first column's first row.
// The elements of one band row of the K columns go through one vector, so
// no column needs rows of its own outside the vector loop; eight columns go
// through one 256-bit vector where the processor has AVX2.
template <int K>
void add_shifted_column_dots(const float* const* column, index length, const float* x, float* sum) {
  using sweep_detail::vector4;
  static_assert(K % 4 == 0, "columns go through vector registers four at a time");
  if constexpr (K == 8) {
    if (add_shifted_column_dots_wide(column, length, x, sum)) {
      return;
    }
  }
  constexpr int groups = K / 4;
  vector4 chains[groups];
  for (int g = 0; g < groups; ++g) {
    sweep_detail::load4(chains[g], sum + 4 * g);
  }
  index b = 0;
  for (; b + 3 < length; b += 4) {
    for (int g = 0; g < groups; ++g) {
      vector4 rows[4];
      for (int c = 0; c < 4; ++c) {
        sweep_detail::load4(rows[c], column[4 * g + c] + b);
      }
      sweep_detail::transpose4(rows);
      for (int k = 0; k < 4; ++k) {
        vector4 x_lanes;
        sweep_detail::load4(x_lanes, x + 4 * g + b + k);
        chains[g] = chains[g] + rows[k] * x_lanes;
      }
    }
  }
  for (int g = 0; g < groups; ++g) {
    sweep_detail::store4(sum + 4 * g, chains[g]);
  }
  for (; b < length; ++b) {
    for (int c = 0; c < K; ++c) {
      sum[c] = sum[c] + column[c][b] * x[c + b];
    }
  }
}

// y[r] := y[r] + scale[c]*column[c][r] over every column's rows, each element
// receiving its terms in column order. y must not overlap the columns.
template <int K>
void add_scaled_columns(const column_block<K>& block, const float* scale, float* y) {
  sweep_detail::sweep<K, true, false>(block, scale, y, nullptr, nullptr);
}

// sum[c] := sum[c] + column[c][r]*x[r] over column c's rows in ascending order.
template <int K>
void add_column_dots(const column_block<K>& block, const float* x, float* sum) {
  sweep_detail::sweep<K, false, true>(block, nullptr, nullptr, x, sum);
}

// Both of the above in one sweep over the columns (the symmetric kernels).
template <int K>
void add_scaled_columns_and_dots(const column_block<K>& block, const float* scale, float* y,
                                 const float* x, float* sum) {
  sweep_detail::sweep<K, true, true>(block, scale, y, x, sum);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_COLUMN_SWEEP_HPP
