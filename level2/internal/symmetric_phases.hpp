// A symmetric matrix-vector product split among threads in two phases, each
// element of y receiving the terms of the one-column loops in their order.
//
// In the one-column loops over the upper triangle, y(i) (after the beta pass)
// first takes, at column i, its diagonal term and then alpha times the dot
// product of column i's off-diagonal rows with x (the dot phase), and after
// that the term alpha*x(j)*a(i, j) of every later column j in ascending order
// (the column-term phase). Over the lower triangle the order is the other way
// round: the column terms of every earlier column j < i first, then, at
// column i, the diagonal term and the dot product, added one after the other.
// Neither phase reads what the other stores for another element, so each is
// cut into slices of y that the threads compute independently: the dot phase
// by columns, each slice the dot products of its own columns, the
// column-term phase by rows, each slice its rows of every column in column
// order. Each phase reads the stored triangle once: a split call reads it
// twice.
//
// Rows and columns count from 0. The triangle is given by column(c), a
// pointer p with p[r] = element (r, c), and off_rows(c), the off-diagonal
// rows of column c ([first, c) upper, [c + 1, end) lower, first and end
// non-decreasing in c). x and y are contiguous here (the kernel passes copies
// for other increments).
#ifndef KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_PHASES_HPP
#define KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_PHASES_HPP

#include <algorithm>
#include <cstdint>

#include "level2/internal/column_chains.hpp"
#include "level2/internal/column_sweep.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/worker_pool.hpp"

namespace kestrun::level2::internal {

namespace phases_detail {

// The first c in [first, end) with ends_after(c), ends_after being false and
// then true along c (end if it never holds).
template <typename Predicate>
index first_where(index first, index end, Predicate ends_after) {
  while (first < end) {
    const index middle = first + (end - first) / 2;
    if (ends_after(middle)) {
      end = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

// Rows [rows.first, rows.end) of y receive alpha*x(c)*a(r, c) of every
// column c in [columns.first, columns.end), clipped to the rows of each, in
// column order: columns_per_sweep at a time where they share rows, else one
// by one.
template <typename Column, typename ColumnRows>
void add_column_terms(row_range columns, float alpha, const float* x, float* y, Column column,
                      ColumnRows rows_of) {
  constexpr int width = columns_per_sweep;
  index c = columns.first;
  while (c < columns.end) {
    if (c + width <= columns.end) {
      column_block<width> block;
      float scale[width];
      for (int t = 0; t < width; ++t) {
        block.column[t] = column(c + t);
        block.rows[t] = rows_of(c + t);
        scale[t] = alpha * x[c + t];
      }
      if (has_common_rows(block)) {
        add_scaled_columns(block, scale, y);
        c += width;
        continue;
      }
    }
    const float* a_c = column(c);
    const float scale = alpha * x[c];
    bulk_updates<chain_sign::add>(&a_c, &scale, 1, y, rows_of(c));
    ++c;
  }
}

// temp2[t] := the dot product of the off-diagonal rows of column c + t with x,
// in ascending row order from 0, for t in [0, chain_width).
template <typename Column, typename OffRows>
void chain_width_dots(index c, const float* x, Column column, OffRows off_rows,
                      float (&temp2)[chain_width]) {
  const float* columns[chain_width];
  const float* xs[chain_width];
  row_range rows[chain_width];
  for (int t = 0; t < chain_width; ++t) {
    columns[t] = column(c + t);
    rows[t] = off_rows(c + t);
    xs[t] = x;
    temp2[t] = 0.0f;
  }
  if (equal_lengths(rows)) {
    // Band columns away from the band's ends: the rows at the same distance
    // from each column's first row go together.
    for (int t = 0; t < chain_width; ++t) {
      columns[t] += rows[t].first;
      xs[t] = x + rows[t].first;
    }
    bulk_chains<chain_sign::add, chain_order::ascending, chain_x::per_column>(
        columns, xs, {0, rows[0].end - rows[0].first}, temp2);
    return;
  }
  constexpr auto ascending = chain_order::ascending;
  const row_range common = common_rows<ascending>(rows);
  for (int t = 0; t < chain_width; ++t) {
    temp2[t] = scalar_chain<chain_sign::add, ascending>(temp2[t], columns[t], x,
                                                        rows_before<ascending>(rows[t], common));
  }
  bulk_chains<chain_sign::add, ascending, chain_x::shared>(columns, xs, common, temp2);
  for (int t = 0; t < chain_width; ++t) {
    temp2[t] = scalar_chain<chain_sign::add, ascending>(temp2[t], columns[t], x,
                                                        rows_after<ascending>(rows[t], common));
  }
}

// The dot phase for columns [columns.first, columns.end): y(c) receives its
// diagonal term alpha*x(c)*a(c, c) and alpha times its column's dot product,
// as the one-column loop of the triangle adds them.
template <typename Column, typename OffRows>
void add_diagonals_and_dots(bool upper, row_range columns, float alpha, const float* x, float* y,
                            Column column, OffRows off_rows) {
  const auto finish = [&](index c, float temp2) {
    const float temp1 = alpha * x[c];
    const float diagonal = column(c)[c];
    if (upper) {
      y[c] = y[c] + temp1 * diagonal + alpha * temp2;
    } else {
      y[c] = y[c] + temp1 * diagonal;
      y[c] = y[c] + alpha * temp2;
    }
  };
  index c = columns.first;
  for (; c + chain_width <= columns.end; c += chain_width) {
    float temp2[chain_width];
    chain_width_dots(c, x, column, off_rows, temp2);
    for (int t = 0; t < chain_width; ++t) {
      finish(c + t, temp2[t]);
    }
  }
  for (; c < columns.end; ++c) {
    const float temp2 =
        scalar_chain<chain_sign::add, chain_order::ascending>(0.0f, column(c), x, off_rows(c));
    finish(c, temp2);
  }
}

// Floats in a cache line: the column-term slices start on one, so that no
// two threads store into the same line of y again and again.
inline constexpr index y_line_floats = 16;

}  // namespace phases_detail

// How the phases cut the call: `pieces` slices of y, balanced by the
// elements each phase reads (a band's columns and rows hold about equal
// numbers, a full or packed triangle's grow or shrink).
struct symmetric_split {
  bool upper;
  bool banded;
  index n;
  int pieces;
};

// The dot phase's slice of columns for piece p.
inline row_range dot_slice(const symmetric_split& s, int p) {
  return s.banded ? slice_of(s.n, s.pieces, p) : triangle_slice_of(s.upper, s.n, s.pieces, p);
}

// The column-term phase's slice of rows for piece p, its inner ends moved to
// the start of a cache line of y: row r of an upper triangle takes the terms
// of the n - 1 - r later columns, like the columns of a lower triangle.
inline row_range row_slice(const symmetric_split& s, int p, const float* y) {
  const auto boundary = [&](int q) -> index {
    if (q == 0 || q == s.pieces) {
      return q == 0 ? 0 : s.n;
    }
    const index raw = s.banded ? slice_of(s.n, s.pieces, q).first
                               : triangle_slice_of(!s.upper, s.n, s.pieces, q).first;
    const auto line = phases_detail::y_line_floats;
    const auto shift =
        static_cast<index>((reinterpret_cast<std::uintptr_t>(y) / sizeof(float)) % line);
    return std::clamp<index>((raw + shift + line / 2) / line * line - shift, 0, s.n);
  };
  return {boundary(p), boundary(p + 1)};
}

// y := y + alpha*A*x after the beta pass, A the symmetric matrix whose
// triangle column and off_rows describe, in s.pieces pieces on the threads:
// the bits of the one-column loops for any number of pieces.
template <typename Column, typename OffRows>
void split_symmetric_product(const symmetric_split& s, float alpha, const float* x, float* y,
                             Column column, OffRows off_rows) {
  using namespace phases_detail;
  const index n = s.n;
  auto dots = [&](int p) {
    add_diagonals_and_dots(s.upper, dot_slice(s, p), alpha, x, y, column, off_rows);
  };
  auto column_terms = [&](int p) {
    const row_range rows = row_slice(s, p, y);
    if (rows.first >= rows.end) {
      return;
    }
    // The columns whose off-diagonal rows meet the slice, and those rows.
    row_range columns;
    if (s.upper) {
      columns.first = rows.first + 1;
      columns.end =
          first_where(columns.first, n, [&](index c) { return off_rows(c).first >= rows.end; });
    } else {
      columns.end = rows.end - 1;
      columns.first =
          first_where(0, columns.end, [&](index c) { return off_rows(c).end > rows.first; });
    }
    add_column_terms(columns, alpha, x, y, column, [&](index c) {
      const row_range own = off_rows(c);
      return row_range{std::max(own.first, rows.first), std::min(own.end, rows.end)};
    });
  };
  if (s.upper) {
    run_pieces(s.pieces, dots);
    run_pieces(s.pieces, column_terms);
  } else {
    run_pieces(s.pieces, column_terms);
    run_pieces(s.pieces, dots);
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_PHASES_HPP
