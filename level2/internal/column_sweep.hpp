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
// common rows go four at a time through the vector layer's f32x4 (IEEE
// operations lane by lane, so the same roundings).
#ifndef KESTRUN_LEVEL2_INTERNAL_COLUMN_SWEEP_HPP
#define KESTRUN_LEVEL2_INTERNAL_COLUMN_SWEEP_HPP

#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

// K columns of a matrix: column[c][r] is the element in row r (from 0) of the
// c-th column; the rows of rows[c] take part. Requirements: rows[c].first and
// rows[c].end non-decreasing in c, and rows[K-1].first < rows[0].end (the
// rows common to all K columns are not empty). Rows outside a column's range
// are never read.
template <int K>
struct column_block {
  const float* column[K];
  row_range rows[K];
};

// True when block satisfies the requirements of sweep_columns.
template <int K>
bool has_common_rows(const column_block<K>& block) {
  return block.rows[K - 1].first < block.rows[0].end;
}

namespace sweep_detail {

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
  const index common_first = block.rows[K - 1].first;
  const index common_end = block.rows[0].end;

  // Rows above the common ones, row by row: the columns that already started.
  int started = 0;
  for (index r = block.rows[0].first; r < common_first; ++r) {
    while (started < K && block.rows[started].first <= r) {
      ++started;
    }
    row_steps<update, dot>(column, 0, started, r, scale, y, x, sum);
  }

  constexpr int groups = K / 4;
  f32x4 chains[groups];
  if constexpr (dot) {
    for (int g = 0; g < groups; ++g) {
      load(chains[g], sum + 4 * g);
    }
  }
  index r = common_first;
  for (; r + 4 <= common_end; r += 4) {
    f32x4 y_rows{};
    f32x4 x_rows{};
    if constexpr (update) {
      load(y_rows, y + r);
    }
    if constexpr (dot) {
      load(x_rows, x + r);
    }
    for (int g = 0; g < groups; ++g) {
      f32x4 rows[4];
      for (int c = 0; c < 4; ++c) {
        load(rows[c], column[4 * g + c] + r);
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
        transpose(rows);
        for (int k = 0; k < 4; ++k) {
          chains[g] = chains[g] + rows[k];
        }
      }
    }
    if constexpr (update) {
      store(y + r, y_rows);
    }
  }
  if constexpr (dot) {
    for (int g = 0; g < groups; ++g) {
      store(sum + 4 * g, chains[g]);
    }
  }
  for (; r < common_end; ++r) {
    row_steps<update, dot>(column, 0, K, r, scale, y, x, sum);
  }

  // Rows below the common ones: the columns that have not ended.
  int ended = 0;
  for (r = common_end; r < block.rows[K - 1].end; ++r) {
    while (ended < K && block.rows[ended].end <= r) {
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
// The elements of one band row of four of the K columns go through one
// four-lane vector, so no column needs rows of its own outside the vector
// loop.
template <int K>
void add_shifted_column_dots(const float* const* column, index length, const float* x, float* sum) {
  static_assert(K % 4 == 0, "columns go through vector registers four at a time");
  constexpr int groups = K / 4;
  f32x4 chains[groups];
  for (int g = 0; g < groups; ++g) {
    load(chains[g], sum + 4 * g);
  }
  index b = 0;
  for (; b + 3 < length; b += 4) {
    for (int g = 0; g < groups; ++g) {
      f32x4 rows[4];
      for (int c = 0; c < 4; ++c) {
        load(rows[c], column[4 * g + c] + b);
      }
      transpose(rows);
      for (int k = 0; k < 4; ++k) {
        f32x4 x_lanes;
        load(x_lanes, x + 4 * g + b + k);
        chains[g] = chains[g] + rows[k] * x_lanes;
      }
    }
  }
  for (int g = 0; g < groups; ++g) {
    store(sum + 4 * g, chains[g]);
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
