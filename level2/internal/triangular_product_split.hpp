// The triangular products x := op(A)·x cut into slices of x for the threads,
// each slice stored bit for bit as the one-thread loops store it.
//
// In the products every element of x takes its terms from the ORIGINAL
// values of x only (the loops read each x(j) before anything changes it):
//   "N","U": x(i) = x(i)·a(i, i), then + x(j)·a(i, j) for j = i+1 to n in
//            ascending order, the columns whose x(j) is zero left out (a zero
//            x(i) also leaves out its own diagonal);
//   "N","L": the same with j = i-1 down to 1;
//   "T","U": x(j) = x(j)·a(j, j), then + a(i, j)·x(i) for i = j-1 down to 1;
//   "T","L": the same with i = j+1 up to n.
// A piece owns the elements [first, end) of x. It first runs the one-thread
// product on the diagonal block, rows and columns [first, end), which is a
// triangle of its own (triangle_part, triangle_storage.hpp) and gives each
// element its first terms; then it adds the terms of the rows or columns
// outside the block in the same order as the loops, reading a copy of the
// original x made before the pieces start (the other pieces overwrite their
// own elements): of all of it for full and packed storage, of the k
// elements on either side of each slice boundary for a band of k
// off-diagonals.
//   "N" forms: the columns outside the block (after it for "U", before it,
//   descending, for "L"), column after column, chain_width columns with the
//   same rows at a time (bulk_updates);
//   "T" forms: each chain continued over the rows outside the block (above
//   it, descending, for "U"; below it, ascending, for "L"), chain_width
//   chains with the same rows side by side (bulk_chains).
// Non-unit increments take the same steps one element at a time.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_PRODUCT_SPLIT_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_PRODUCT_SPLIT_HPP

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "level2/internal/column_chains.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/vector_layer.hpp"
#include "level2/internal/worker_pool.hpp"

namespace kestrun::level2::internal {

namespace product_split_detail {

// The rows of `rows` that lie in `slice`.
inline row_range inside(row_range rows, row_range slice) {
  return {std::max(rows.first, slice.first), std::min(rows.end, slice.end)};
}

inline bool is_empty(row_range rows) { return rows.first >= rows.end; }

inline bool same_rows(row_range p, row_range q) { return p.first == q.first && p.end == q.end; }

// visit(j, rows) for the columns outside `slice` whose rows reach into it, in
// the loops' column order, rows being the column's off-diagonal rows inside
// the slice: upper, the columns from slice.end on ascending; lower, those
// before slice.first descending. In every storage form the rows of an upper
// column start no earlier than those of the column before it, and the rows
// of a lower column end no later than those of the column after it, so the
// first column that misses the slice ends the walk.
template <class Triangle, class Visit>
void visit_outside_columns(const Triangle& t, bool upper, row_range slice, Visit visit) {
  if (upper) {
    for (index j = slice.end; j < t.order(); ++j) {
      const row_range rows = inside(t.off_diagonal(j), slice);
      if (is_empty(rows)) {
        return;
      }
      visit(j, rows);
    }
  } else {
    for (index j = slice.first - 1; j >= 0; --j) {
      const row_range rows = inside(t.off_diagonal(j), slice);
      if (is_empty(rows)) {
        return;
      }
      visit(j, rows);
    }
  }
}

// Column j's off-diagonal rows outside `slice` (j inside it): those above
// the slice for an upper triangle, those below it for a lower one.
template <class Triangle>
row_range outside_rows(const Triangle& t, bool upper, row_range slice, index j) {
  const row_range rows = t.off_diagonal(j);
  return upper ? row_range{rows.first, std::min(rows.end, slice.first)}
               : row_range{std::max(rows.first, slice.end), rows.end};
}

// "N" forms, unit increment: rows `slice` of x receive the terms of the
// columns outside it, from `original`. x and original are indexed by the
// whole call's element numbers.
template <class Triangle>
void add_outside_columns(const Triangle& t, bool upper, const float* a, const float* original,
                         float* x, row_range slice) {
  const float* column[chain_width];
  float multiplier[chain_width];
  int count = 0;
  row_range rows{};
  const auto flush = [&] {
    bulk_updates<chain_sign::add>(column, multiplier, count, x, rows);
    count = 0;
  };
  visit_outside_columns(t, upper, slice, [&](index j, row_range own) {
    if (is_zero(original[j])) {
      return;
    }
    if (count == chain_width || (count > 0 && !same_rows(own, rows))) {
      flush();
    }
    // The rows of a later column, ahead of the processor's own prefetching,
    // which starts anew at each of these short columns.
    const index ahead = upper ? j + split_prefetch_columns : j - split_prefetch_columns;
    if (ahead >= 0 && ahead < t.order()) {
      const row_range later = inside(t.off_diagonal(ahead), slice);
      const float* from = a + t.column_offset(ahead);
      for (index i = later.first; i < later.end; i += line_floats) {
        prefetch(from + i);
      }
    }
    column[count] = a + t.column_offset(j);
    multiplier[count] = original[j];
    rows = own;
    ++count;
  });
  flush();
}

// "T" forms, unit increment: the chains of the elements `slice` of x, each
// holding its diagonal block's terms, continued over the rows outside the
// slice, from `original`.
template <class Triangle>
void continue_chains(const Triangle& t, bool upper, const float* a, const float* original, float* x,
                     row_range slice) {
  const auto run = [&]<chain_order order>() {
    const float* column[chain_width];
    const float* from_x[chain_width];
    float acc[chain_width];
    index col[chain_width];
    int count = 0;
    row_range rows{};
    const auto flush = [&] {
      if (count == chain_width) {
        bulk_chains<chain_sign::add, order, chain_x::shared>(column, from_x, rows, acc);
      } else {
        for (int c = 0; c < count; ++c) {
          acc[c] = scalar_chain<chain_sign::add, order>(acc[c], column[c], original, rows);
        }
      }
      for (int c = 0; c < count; ++c) {
        x[col[c]] = acc[c];
      }
      count = 0;
    };
    for (index j = slice.first; j < slice.end; ++j) {
      const row_range own = outside_rows(t, upper, slice, j);
      if (is_empty(own)) {
        continue;
      }
      if (count == chain_width || (count > 0 && !same_rows(own, rows))) {
        flush();
      }
      column[count] = a + t.column_offset(j);
      from_x[count] = original;
      acc[count] = x[j];
      col[count] = j;
      rows = own;
      ++count;
    }
    flush();
  };
  if (upper) {
    run.template operator()<chain_order::descending>();
  } else {
    run.template operator()<chain_order::ascending>();
  }
}

// The same two steps for any non-zero increment, one term at a time.
template <class Triangle>
void add_outside_terms_strided(const Triangle& t, triangular_options options, const float* a,
                               const float* original, strided_vector<float> x, row_range slice) {
  const bool upper = options.upper;
  if (!options.transposed) {
    visit_outside_columns(t, upper, slice, [&](index j, row_range rows) {
      if (is_zero(original[j])) {
        return;
      }
      const float* column = a + t.column_offset(j);
      for (index i = rows.first; i < rows.end; ++i) {
        x[i] = chain_term<chain_sign::add>(x[i], original[j], column[i]);
      }
    });
    return;
  }
  const chain_order order = upper ? chain_order::descending : chain_order::ascending;
  for (index j = slice.first; j < slice.end; ++j) {
    const float* column = a + t.column_offset(j);
    float acc = x[j];
    visit_rows(outside_rows(t, upper, slice, j), order,
               [&](index i) { acc = chain_term<chain_sign::add>(acc, column[i], original[i]); });
    x[j] = acc;
  }
}

}  // namespace product_split_detail

// x := op(A)·x for the triangle t stored in a, the call c (valid, with a
// non-zero increment) cut into `pieces` slices of x (triangular_product_slice)
// run on the threads. block(plan, part, first, x_part) runs the one-thread
// product on the diagonal block `part` (a triangle_part of t) of rows and
// columns from `first` on, with the plan of a call of the part's order, x_part
// being the block's elements as a vector of their own with c's increment.
// Returns false, with nothing done, when the memory for the copy of x cannot
// be had; the caller then runs the call on its own thread.
template <class Triangle, class Block>
bool split_triangular_product(int pieces, const triangular_call& c, const Triangle& t,
                              const float* a, float* x, Block block) {
  using namespace product_split_detail;
  const index n = c.n;
  const std::unique_ptr<float[]> original(new (std::nothrow) float[n]);
  const std::unique_ptr<path_plan[]> plans(new (std::nothrow) path_plan[pieces]);
  if (!original || !plans) {
    return false;
  }
  // The first element of x at the start of a cache line.
  const auto address = reinterpret_cast<std::uintptr_t>(x);
  const index line_bytes = line_floats * index{sizeof(float)};
  const index line_start =
      (line_bytes - static_cast<index>(address % line_bytes)) % line_bytes / index{sizeof(float)};
  const auto slice_of_piece = [&](int p) {
    return triangular_product_slice(c, pieces, p, line_start);
  };
  // The plans here, on the calling thread, which a test's forced path reaches.
  for (int p = 0; p < pieces; ++p) {
    const row_range slice = slice_of_piece(p);
    triangular_call part = c;
    part.n = slice.end - slice.first;
    plans[p] = part.n > 0 ? triangular_plan(part) : path_plan{};
  }
  // The original elements that pieces read outside their own slices: those
  // within k rows of a slice's first row for a band, every one otherwise.
  const strided_vector<float> elements(x, static_cast<int>(n), c.incx);
  const index reach = c.form == storage_form::band ? std::min(c.k, n) : n;
  index copied = 0;
  for (int p = 1; p < pieces; ++p) {
    const index boundary = slice_of_piece(p).first;
    const index end = std::min(n, boundary + reach);
    for (index i = std::max(copied, boundary - reach); i < end; ++i) {
      original[i] = elements[i];
    }
    copied = std::max(copied, end);
  }
  run_pieces(pieces, [&](int p) {
    const row_range slice = slice_of_piece(p);
    const index count = slice.end - slice.first;
    if (count == 0) {
      return;
    }
    block(plans[p], triangle_part<Triangle>(t, slice.first, count), slice.first,
          x + vector_part(n, c.incx, slice.first, count));
    if (c.incx != 1) {
      add_outside_terms_strided(t, c.options, a, original.get(), elements, slice);
    } else if (c.options.transposed) {
      continue_chains(t, c.options.upper, a, original.get(), x, slice);
    } else {
      add_outside_columns(t, c.options.upper, a, original.get(), x, slice);
    }
  });
  return true;
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_PRODUCT_SPLIT_HPP
