// Several columns at once, for the triangular products and solves with unit
// increment: dot-product chains (the transposed forms) and column updates
// (the "N" forms).
//
// A chain adds (or subtracts) the products a(i, c)·x(i) of one column c into
// an accumulator one term at a time, each partial sum rounded to single
// precision, in ascending or descending row order. One chain is a sequence of
// dependent additions; eight chains run side by side here so that their
// additions overlap, and every chain still adds exactly its own terms in its
// own order, so each result is bit for bit that of the one-term-at-a-time loop.
//
// A column update adds (or subtracts) m(c)·a(i, c) into every y(i) of a row
// range. Several columns go over the rows together, y(i) receiving their terms
// one at a time in column order, each sum rounded to single precision, so
// again every stored value is that of the column-after-column loop; the
// columns' elements stream from memory side by side.
#ifndef KESTRUN_LEVEL2_INTERNAL_COLUMN_CHAINS_HPP
#define KESTRUN_LEVEL2_INTERNAL_COLUMN_CHAINS_HPP

#include <algorithm>
#include <utility>

#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

// The two kinds of triangular kernel that the loops of several columns serve.
enum class triangular_operation { product, solve };

enum class chain_sign { add, subtract };

// Whether the chains of bulk_chains read one x (shared: every x[c] is x[0],
// which is then loaded once per row) or each its own.
enum class chain_x { shared, per_column };

// Number of columns that bulk_chains runs side by side.
inline constexpr int chain_width = 8;

// One term of a chain or of a column update, the product taken in the order
// given: acc + p·q or acc - p·q (a chain passes a·x, an update m·a).
template <chain_sign sign>
inline float chain_term(float acc, float p, float q) {
  if constexpr (sign == chain_sign::add) {
    return acc + p * q;
  } else {
    return acc - p * q;
  }
}

// The terms of rows [rows.first, rows.end) of one column, in the given order.
// `column` points at row 0 of the column; x is indexed directly.
template <chain_sign sign, chain_order order>
inline float scalar_chain(float acc, const float* column, const float* x, row_range rows) {
  visit_rows(rows, order, [&](index i) { acc = chain_term<sign>(acc, column[i], x[i]); });
  return acc;
}

namespace chains_detail {

template <chain_sign sign>
inline void lane_term(f32x4& acc, const f32x4& product) {
  if constexpr (sign == chain_sign::add) {
    acc = acc + product;
  } else {
    acc = acc - product;
  }
}

}  // namespace chains_detail

// The rows that every one of chain_width chains visits, for bulk_chains.
// When the chains share no row, an empty range placed at the far end of the
// rows that come first in the given order: rows_before and rows_after then
// still split each chain's rows into what precedes and what follows it.
template <chain_order order>
row_range common_rows(const row_range (&rows)[chain_width]) {
  row_range common = rows[0];
  for (const row_range& r : rows) {
    common.first = std::max(common.first, r.first);
    common.end = std::min(common.end, r.end);
  }
  if (common.first > common.end) {
    if constexpr (order == chain_order::ascending) {
      common.first = common.end;
    } else {
      common.end = common.first;
    }
  }
  return common;
}

// The rows of a chain that come before the common rows in the given order.
template <chain_order order>
row_range rows_before(row_range own, row_range common) {
  if constexpr (order == chain_order::ascending) {
    return {own.first, std::min(common.first, own.end)};
  } else {
    return {std::max(own.first, common.end), own.end};
  }
}

// The rows of a chain that come after the common rows in the given order.
template <chain_order order>
row_range rows_after(row_range own, row_range common) {
  if constexpr (order == chain_order::ascending) {
    return {std::max(own.first, common.end), own.end};
  } else {
    return {own.first, std::min(common.first, own.end)};
  }
}

// True when every chain has the same number of rows, at least one: in band
// storage, a block of columns away from the band's ends.
inline bool equal_lengths(const row_range (&rows)[chain_width]) {
  const index length = rows[0].end - rows[0].first;
  for (const row_range& r : rows) {
    if (r.end - r.first != length) {
      return false;
    }
  }
  return length > 0;
}

// Runs the chains of chain_width columns over rows [rows.first, rows.end)
// counted from column[c] and x[c]: acc[c] receives column[c][i]·x[c][i] for
// every i in the given order. With column[c] at row 0 of column c and every
// x[c] at x(1), these are the rows all chains share; with both placed at each
// column's own first row, they are the rows at the same distance from each
// column's diagonal (the columns of a band).
//
// Rows go four at a time: the products of four rows of each column are formed
// lane-wise (row per lane), turned so that a lane holds a column, and added
// into the column accumulators one row after the other.
template <chain_sign sign, chain_order order, chain_x x_of>
void bulk_chains(const float* const (&column)[chain_width], const float* const (&x)[chain_width],
                 row_range rows, float (&acc)[chain_width]) {
  // Accumulators of columns 0 to 3 and 4 to 7, built element-wise so that
  // they can stay in registers.
  f32x4 low{acc[0], acc[1], acc[2], acc[3]};
  f32x4 high{acc[4], acc[5], acc[6], acc[7]};
  row_range rest = rows;
  while (rest.end - rest.first >= 4) {
    const index i = order == chain_order::ascending ? rest.first : rest.end - 4;
    f32x4 low_rows[4];
    f32x4 high_rows[4];
    for (int c = 0; c < chain_width; ++c) {
      f32x4 a;
      f32x4 xs;
      load(a, column[c] + i);
      load(xs, x[x_of == chain_x::shared ? 0 : c] + i);
      if (c < 4) {
        low_rows[c] = a * xs;
      } else {
        high_rows[c - 4] = a * xs;
      }
    }
    transpose(low_rows);
    transpose(high_rows);
    for (int t = 0; t < 4; ++t) {
      const int r = order == chain_order::ascending ? t : 3 - t;
      chains_detail::lane_term<sign>(low, low_rows[r]);
      chains_detail::lane_term<sign>(high, high_rows[r]);
    }
    if constexpr (order == chain_order::ascending) {
      rest.first += 4;
    } else {
      rest.end -= 4;
    }
  }
  for (int l = 0; l < 4; ++l) {
    acc[l] = low[l];
    acc[4 + l] = high[l];
  }
  // The last rows, fewer than four, row by row so the chains overlap.
  const auto row_terms = [&](index i) {
    for (int c = 0; c < chain_width; ++c) {
      acc[c] = chain_term<sign>(acc[c], column[c][i], x[c][i]);
    }
  };
  visit_rows(rest, order, row_terms);
}

namespace chains_detail {

template <chain_sign sign, int count>
void bulk_updates_of(const float* const* column, const float* m, float* y, row_range rows) {
  f32x4 multiplier[count];
  for (int c = 0; c < count; ++c) {
    broadcast(multiplier[c], m[c]);
  }
  index i = rows.first;
  for (; rows.end - i >= 4; i += 4) {
    f32x4 sum;
    load(sum, y + i);
    for (int c = 0; c < count; ++c) {
      f32x4 a;
      load(a, column[c] + i);
      lane_term<sign>(sum, multiplier[c] * a);
    }
    store(y + i, sum);
  }
  for (; i < rows.end; ++i) {
    float sum = y[i];
    for (int c = 0; c < count; ++c) {
      sum = chain_term<sign>(sum, m[c], column[c][i]);
    }
    y[i] = sum;
  }
}

}  // namespace chains_detail

// Rows [rows.first, rows.end) of y receive the terms m[c]·column[c][i] of
// `count` columns (0 to chain_width), in column order: y(i) := y(i) ± m[0]·a0(i),
// stored, then ± m[1]·a1(i), stored, and so on. column[c] points at row 0 of
// column c; y is indexed directly.
template <chain_sign sign>
void bulk_updates(const float* const* column, const float* m, int count, float* y, row_range rows) {
  // The instance for 1 .. chain_width columns that `count` names; none for 0.
  [&]<int... lower>(std::integer_sequence<int, lower...>) {
    (void)((count == lower + 1 &&
            (chains_detail::bulk_updates_of<sign, lower + 1>(column, m, y, rows), true)) ||
           ...);
  }
  (std::make_integer_sequence<int, chain_width>());
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_COLUMN_CHAINS_HPP
