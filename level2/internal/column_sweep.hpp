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

template <int K, bool update, bool dot>
inline void row_step(const column_block<K>& block, int c, index r, const float* scale, float* y,
                     const float* x, float* sum) {
  const float element = block.column[c][r];
  if constexpr (update) {
    y[r] = y[r] + scale[c] * element;
  }
  if constexpr (dot) {
    sum[c] = sum[c] + element * x[r];
  }
}

template <int K, bool update, bool dot>
void sweep(const column_block<K>& block, const float* scale, float* y, const float* x, float* sum) {
  static_assert(K % 4 == 0, "columns go through vector registers four at a time");
  const index common_first = block.first[K - 1];
  const index common_last = block.last[0];

  for (int c = 0; c < K; ++c) {
    for (index r = block.first[c]; r < common_first; ++r) {
      row_step<K, update, dot>(block, c, r, scale, y, x, sum);
    }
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
        load4(rows[c], block.column[4 * g + c] + r);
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
    for (int c = 0; c < K; ++c) {
      row_step<K, update, dot>(block, c, r, scale, y, x, sum);
    }
  }

  for (int c = 0; c < K; ++c) {
    for (index r_tail = common_last + 1; r_tail <= block.last[c]; ++r_tail) {
      row_step<K, update, dot>(block, c, r_tail, scale, y, x, sum);
    }
  }
}

}  // namespace sweep_detail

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
