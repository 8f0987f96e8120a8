// The triangular solves split among threads: substitution by diagonal
// blocks, each block solved on the calling thread by the one-thread paths,
// and the terms that a block's columns give the rest of x (the off-chain
// updates) split among the threads.
//
// Every element of x receives exactly the sequence of roundings of the
// one-column loops (triangular_any_increment.hpp), whatever the number of
// pieces. Rows and columns count from 0; a block is columns [first, end).
//   "N" forms: x(i) takes the terms x(j)·a(i, j) of the columns before it in
//     the column order, one at a time in that order, then (at its own turn)
//     its division. Once a block is solved, its columns' multipliers x(j) are
//     final, and the rows beyond the block in the column order take the
//     block's terms, column after column: the rows are split among the
//     pieces, each row's terms staying in one piece and in column order. A
//     column whose x(j) was zero before its division is skipped, as in the
//     loops.
//   Transposed forms: x(j)'s chain takes the rows of the earlier blocks
//     first (all solved), in its row order, then its own block's rows and the
//     division. So before a block is solved, every column's chain runs over
//     the earlier blocks' rows: the block's columns are split among the
//     pieces, a chain never. The block's own solve continues the chains.
// The blocks therefore run one after the other: the time of the diagonal
// blocks alone bounds the gain.
//
// Example, "N","U", n = 10, blocks of 4 from the bottom: [6, 10), [2, 6),
// [0, 2). Block [6, 10) is solved, then rows [0, 6) take the terms of
// columns 9, 8, 7, 6; block [2, 6) is solved, then rows [0, 2) take those
// of columns 5, 4, 3, 2; then block [0, 2) is solved.
#ifndef KESTRUN_LEVEL2_INTERNAL_BLOCKED_SUBSTITUTION_HPP
#define KESTRUN_LEVEL2_INTERNAL_BLOCKED_SUBSTITUTION_HPP

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/worker_pool.hpp"

namespace kestrun::level2::internal {

namespace substitution_detail {

constexpr row_range common_part(row_range r, row_range s) {
  return {std::max(r.first, s.first), std::min(r.end, s.end)};
}

constexpr bool is_empty(row_range r) { return r.end <= r.first; }

// "N" forms: rows `rows` of x take the terms of `count` columns, in the order
// given: x(i) := x(i) - m[c]·a(i, col[c]) for every c whose off-diagonal
// rows hold i. With unit increment chain_width columns at a time (the rows
// all of them hold through bulk_updates, the others element by element).
template <class Triangle>
void plain_form_rows(const Triangle& t, const float* a, float* x, int incx, const index* col,
                     const float* m, index count, row_range rows) {
  constexpr chain_sign sign = chain_sign::subtract;
  if (incx != 1) {
    const strided_vector<float> v(x, static_cast<int>(t.order()), incx);
    for (index c = 0; c < count; ++c) {
      const float* column = a + t.column_offset(col[c]);
      const row_range own = common_part(t.off_diagonal(col[c]), rows);
      for (index i = own.first; i < own.end; ++i) {
        v[i] = chain_term<sign>(v[i], m[c], column[i]);
      }
    }
    return;
  }
  for (index done = 0; done < count; done += chain_width) {
    const float* column[chain_width];
    float multiplier[chain_width];
    row_range own[chain_width];
    int used = 0;
    for (index c = done; c < std::min(count, done + chain_width); ++c) {
      const row_range r = common_part(t.off_diagonal(col[c]), rows);
      if (!is_empty(r)) {
        column[used] = a + t.column_offset(col[c]);
        multiplier[used] = m[c];
        own[used] = r;
        ++used;
      }
    }
    if (used == 0) {
      continue;
    }
    row_range all = own[0];
    row_range common = own[0];
    for (int c = 1; c < used; ++c) {
      all = {std::min(all.first, own[c].first), std::max(all.end, own[c].end)};
      common = common_part(common, own[c]);
    }
    if (is_empty(common)) {
      common = {all.end, all.end};
    }
    const auto edge_rows = [&](row_range edge) {
      for (index i = edge.first; i < edge.end; ++i) {
        float v = x[i];
        for (int c = 0; c < used; ++c) {
          if (own[c].first <= i && i < own[c].end) {
            v = chain_term<sign>(v, multiplier[c], column[c][i]);
          }
        }
        x[i] = v;
      }
    };
    edge_rows({all.first, common.first});
    bulk_updates<sign>(column, multiplier, used, x, common);
    edge_rows({common.end, all.end});
  }
}

// Transposed forms: the chains of columns `columns` over the rows `rows`
// (those of the earlier blocks): x(j) := x(j) - a(i, j)·x(i) for the rows i
// of `rows` that column j holds, one at a time in the given order. With unit
// increment chain_width chains side by side, over the rows at the same
// distance from each chain's start (the columns of a band), the rest one
// column at a time.
template <chain_order order, class Triangle>
void transposed_form_rows(const Triangle& t, const float* a, float* x, int incx, row_range columns,
                          row_range rows) {
  constexpr chain_sign sign = chain_sign::subtract;
  constexpr bool ascending = order == chain_order::ascending;
  if (incx != 1) {
    const strided_vector<float> v(x, static_cast<int>(t.order()), incx);
    for (index j = columns.first; j < columns.end; ++j) {
      const float* column = a + t.column_offset(j);
      float acc = v[j];
      visit_rows(common_part(t.off_diagonal(j), rows), order,
                 [&](index i) { acc = chain_term<sign>(acc, column[i], v[i]); });
      v[j] = acc;
    }
    return;
  }
  index j = columns.first;
  for (; columns.end - j >= chain_width; j += chain_width) {
    const float* column[chain_width];
    row_range own[chain_width];
    float acc[chain_width];
    index length = PTRDIFF_MAX;
    for (int c = 0; c < chain_width; ++c) {
      column[c] = a + t.column_offset(j + c);
      own[c] = common_part(t.off_diagonal(j + c), rows);
      length = std::min(length, std::max<index>(0, own[c].end - own[c].first));
      acc[c] = x[j + c];
    }
    // Each chain's first `length` rows in its order, side by side.
    const float* from_column[chain_width];
    const float* from_x[chain_width];
    bool shared = true;
    for (int c = 0; c < chain_width; ++c) {
      const index start = ascending ? own[c].first : own[c].end - length;
      from_column[c] = column[c] + start;
      from_x[c] = x + start;
      shared = shared && from_x[c] == from_x[0];
    }
    if (shared) {
      bulk_chains<sign, order, chain_x::shared>(from_column, from_x, {0, length}, acc);
    } else {
      bulk_chains<sign, order, chain_x::per_column>(from_column, from_x, {0, length}, acc);
    }
    for (int c = 0; c < chain_width; ++c) {
      const row_range rest = ascending ? row_range{own[c].first + length, own[c].end}
                                       : row_range{own[c].first, own[c].end - length};
      x[j + c] = scalar_chain<sign, order>(acc[c], column[c], x, rest);
    }
  }
  for (; j < columns.end; ++j) {
    x[j] = scalar_chain<sign, order>(x[j], a + t.column_offset(j), x,
                                     common_part(t.off_diagonal(j), rows));
  }
}

// "N" forms, diagonal step included: block `block` solved again by the
// one-column loops, from its values before the solve, noting which columns
// the loops skip (x(j) zero before its division).
template <class Triangle>
void recorded_block_solve(const Triangle& t, const float* a, strided_vector<float> v,
                          row_range block, chain_order columns, triangular_options options,
                          char* active) {
  visit_rows(block, columns, [&](index j) {
    active[j - block.first] = !is_zero(v[j]);
    if (!active[j - block.first]) {
      return;
    }
    const float* column = a + t.column_offset(j);
    if (!options.unit_diagonal) {
      v[j] = v[j] / column[j];
    }
    const row_range own = common_part(t.off_diagonal(j), block);
    for (index i = own.first; i < own.end; ++i) {
      v[i] = chain_term<chain_sign::subtract>(v[i], v[j], column[i]);
    }
  });
}

// The pieces for an off-chain step of `elements` matrix elements: at most
// the call's, fewer where the step is small.
inline int step_pieces(int call_pieces_most, index elements) {
  return std::min(call_pieces_most, call_pieces(elements));
}

// body(piece) for the step's pieces; none for 0.
template <class Body>
void run_step(int pieces, Body&& body) {
  if (pieces > 1) {
    run_pieces(pieces, body);
  } else if (pieces == 1) {
    body(0);
  }
}

}  // namespace substitution_detail

// The solution z of op(A)·z = x, in place, for the triangle t stored in a,
// by diagonal blocks of `block_columns` columns and the off-chain updates in
// up to `pieces` pieces. solve_block(first, count) solves the part of
// rows and columns [first, first + count) in place by the one-thread paths;
// incx is not 0. Returns false, x untouched, when the work arrays (four
// per block column) cannot be had; the call then takes the one-thread path.
template <class Triangle, class SolveBlock>
bool blocked_substitution(const Triangle& t, const float* a, float* x, int incx,
                          triangular_options options, int pieces, index block_columns,
                          SolveBlock solve_block) {
  using namespace substitution_detail;
  const index n = t.order();
  const strided_vector<float> v(x, static_cast<int>(n), incx);
  // Columns 1 to n for "N","L" and "T","U", n down to 1 for the others.
  const bool forward = options.upper == options.transposed;
  const chain_order column_order = forward ? chain_order::ascending : chain_order::descending;
  const index blocks = (n + block_columns - 1) / block_columns;
  const auto size = static_cast<std::size_t>(block_columns);
  const std::unique_ptr<float[]> before(new (std::nothrow) float[size]);
  const std::unique_ptr<char[]> active(new (std::nothrow) char[size]);
  const std::unique_ptr<index[]> col(new (std::nothrow) index[size]);
  const std::unique_ptr<float[]> multiplier(new (std::nothrow) float[size]);
  if (!before || !active || !col || !multiplier) {
    return false;
  }
  for (index b = 0; b < blocks; ++b) {
    const row_range block =
        forward ? row_range{b * block_columns, std::min(n, (b + 1) * block_columns)}
                : row_range{std::max<index>(0, n - (b + 1) * block_columns), n - b * block_columns};
    const index count = block.end - block.first;
    if (options.transposed) {
      // The chains over the earlier blocks' rows, columns split among the pieces.
      const row_range earlier = forward ? row_range{0, block.first} : row_range{block.end, n};
      index elements = 0;
      for (index j = block.first; j < block.end; ++j) {
        const row_range r = common_part(t.off_diagonal(j), earlier);
        elements += std::max<index>(0, r.end - r.first);
      }
      const int step = elements > 0 ? step_pieces(pieces, elements) : 0;
      run_step(step, [&](int piece) {
        const row_range part = slice_of(count, step, piece);
        const row_range columns{block.first + part.first, block.first + part.end};
        if (forward) {
          transposed_form_rows<chain_order::ascending>(t, a, x, incx, columns, earlier);
        } else {
          transposed_form_rows<chain_order::descending>(t, a, x, incx, columns, earlier);
        }
      });
      solve_block(block.first, count);
      continue;
    }
    if (!options.unit_diagonal) {
      for (index j = block.first; j < block.end; ++j) {
        before[static_cast<std::size_t>(j - block.first)] = v[j];
      }
    }
    solve_block(block.first, count);
    // A column is skipped when x(j) is zero before its division; after it, a
    // zero x(j) may also be the quotient of a column that was not (an
    // underflow, or an infinite divisor). Then the loops solve the block
    // again from its values before, noting the skipped columns.
    bool known = true;
    for (index j = block.first; j < block.end; ++j) {
      const bool zero = is_zero(v[j]);
      active[static_cast<std::size_t>(j - block.first)] = !zero;
      known = known && (options.unit_diagonal || !zero);
    }
    if (!known) {
      for (index j = block.first; j < block.end; ++j) {
        v[j] = before[static_cast<std::size_t>(j - block.first)];
      }
      recorded_block_solve(t, a, v, block, column_order, options, active.get());
    }
    // The rows of x that come after the block in the column order.
    const row_range beyond = forward ? row_range{block.end, n} : row_range{0, block.first};
    index columns = 0;
    row_range touched{n, 0};  // the rows the block's columns reach
    index elements = 0;
    visit_rows(block, column_order, [&](index j) {
      const row_range r = common_part(t.off_diagonal(j), beyond);
      if (!active[static_cast<std::size_t>(j - block.first)] || is_empty(r)) {
        return;
      }
      col[columns] = j;
      multiplier[columns] = v[j];
      ++columns;
      touched = {std::min(touched.first, r.first), std::max(touched.end, r.end)};
      elements += r.end - r.first;
    });
    if (columns == 0) {
      continue;
    }
    const int step = step_pieces(pieces, elements);
    run_step(step, [&](int piece) {
      const row_range part = slice_of(touched.end - touched.first, step, piece);
      plain_form_rows(t, a, x, incx, col.get(), multiplier.get(), columns,
                      {touched.first + part.first, touched.first + part.end});
    });
  }
  return true;
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BLOCKED_SUBSTITUTION_HPP
