// Triangular solves op(A)·z = x in place, by substitution: strsv (full
// storage), stbsv (band storage) and stpsv (packed storage).
//
// The three kernels share one set of loops over a triangle description
// (level2/internal/triangle_storage.hpp). Column orders, per form:
//   "N","U": columns n down to 1, x(j) divided, then subtracted from the rows
//            above (column form of back substitution);
//   "N","L": columns 1 to n, the same below the diagonal;
//   "T","U": columns 1 to n, rows 1 to j-1 subtracted from x(j) one term at a
//            time, then x(j) divided;
//   "T","L": columns n down to 1, rows n down to j+1, then the division.
// In the "N" forms a zero x(j) skips its column, division included. Nothing
// tests for a singular matrix: a zero divisor gives an infinity or a NaN.
#include "level2/internal/arguments.hpp"
#include "level2/internal/band_columns_wide.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/plain_form_blocks.hpp"
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/triangular_entries.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// Any increment. Every use of an element of x reads the array, so that a
// zero increment (all elements in one place) sees each stored update.
template <class Triangle>
void solve_any_increment(const Triangle& t, const float* a, strided_vector<float> x,
                         triangular_options options) {
  const bool unit = options.unit_diagonal;
  const auto eliminate_column = [&](index j, chain_order order) {
    if (is_zero(x[j])) {
      return;
    }
    const float* column = a + t.column_offset(j);
    if (!unit) {
      x[j] = x[j] / column[j];
    }
    visit_rows(t.off_diagonal(j), order, [&](index i) { x[i] = x[i] - x[j] * column[i]; });
  };
  const auto substitute_column = [&](index j, chain_order order) {
    const float* column = a + t.column_offset(j);
    visit_rows(t.off_diagonal(j), order, [&](index i) { x[j] = x[j] - column[i] * x[i]; });
    if (!unit) {
      x[j] = x[j] / column[j];
    }
  };
  // Columns and rows go the same way: "N","L" and "T","U" ascending, the
  // others descending.
  const chain_order order =
      options.upper == options.transposed ? chain_order::ascending : chain_order::descending;
  visit_rows({0, t.order()}, order, [&](index j) {
    if (options.transposed) {
      substitute_column(j, order);
    } else {
      eliminate_column(j, order);
    }
  });
}

// Transposed forms with unit increment. chain_width columns run side by side:
// first the terms of the rows solved before their block (all of them common
// to the block's columns but at the band's edge), then, column after column,
// the terms of the rows inside the block, whose values the block has just
// stored, and the division. The columns go in the chains' row order:
// ascending for "U" (rows 1 up), descending for "L" (rows n down).
template <chain_order order, class Triangle>
void transposed_solve_unit_stride(const Triangle& t, const float* a, float* x, bool unit) {
  const index n = t.order();
  const auto column_at = [&](index step) {
    return order == chain_order::ascending ? step : n - 1 - step;
  };
  index done = 0;
  for (; n - done >= chain_width; done += chain_width) {
    const float* column[chain_width];
    row_range rows[chain_width];
    float acc[chain_width];
    for (int c = 0; c < chain_width; ++c) {
      const index j = column_at(done + c);
      column[c] = a + t.column_offset(j);
      rows[c] = t.off_diagonal(j);
      acc[c] = x[j];
    }
    const float* from_column[chain_width];
    const float* from_x[chain_width];
    row_range rest[chain_width];
    const index length = rows[0].end - rows[0].first;
    if (equal_lengths(rows) && length >= chain_width) {
      // A band: the chains go down their columns side by side, each from
      // its own first row, over all rows but the chain_width-1 last in their
      // order, which are the only ones that can be the block's own columns.
      const index shared = length - (chain_width - 1);
      const row_range steps = order == chain_order::ascending ? row_range{0, shared}
                                                              : row_range{length - shared, length};
      for (int c = 0; c < chain_width; ++c) {
        from_column[c] = column[c] + rows[c].first;
        from_x[c] = x + rows[c].first;
        rest[c] = order == chain_order::ascending
                      ? row_range{rows[c].first + shared, rows[c].end}
                      : row_range{rows[c].first, rows[c].first + chain_width - 1};
      }
      bulk_chains<chain_sign::subtract, order, chain_x::per_column>(from_column, from_x, steps,
                                                                    acc);
    } else {
      // The common rows and those before them lie outside the block (see
      // common_rows): their values are final before the block starts.
      const row_range common = common_rows<order>(rows);
      for (int c = 0; c < chain_width; ++c) {
        acc[c] = scalar_chain<chain_sign::subtract, order>(acc[c], column[c], x,
                                                           rows_before<order>(rows[c], common));
        from_x[c] = x;
        rest[c] = rows_after<order>(rows[c], common);
      }
      bulk_chains<chain_sign::subtract, order, chain_x::shared>(column, from_x, common, acc);
    }
    // Then, column after column, the rows left, which may be the block's own
    // columns just stored, and the division.
    for (int c = 0; c < chain_width; ++c) {
      const index j = column_at(done + c);
      acc[c] = scalar_chain<chain_sign::subtract, order>(acc[c], column[c], x, rest[c]);
      if (!unit) {
        acc[c] = acc[c] / column[c][j];
      }
      x[j] = acc[c];
    }
  }
  for (; done < n; ++done) {
    const index j = column_at(done);
    const float* column = a + t.column_offset(j);
    float acc = scalar_chain<chain_sign::subtract, order>(x[j], column, x, t.off_diagonal(j));
    if (!unit) {
      acc = acc / column[j];
    }
    x[j] = acc;
  }
}

template <class Triangle>
void triangular_solve(const Triangle& t, const float* a, float* x, int incx,
                      triangular_options options) {
  if (incx != 1) {
    solve_any_increment(t, a, strided_vector<float>(x, static_cast<int>(t.order()), incx), options);
  } else if (!options.transposed) {
    plain_form_unit_stride<triangular_operation::solve>(t, a, x, options.upper,
                                                        options.unit_diagonal);
  } else if (options.upper) {
    transposed_solve_unit_stride<chain_order::ascending>(t, a, x, options.unit_diagonal);
  } else {
    transposed_solve_unit_stride<chain_order::descending>(t, a, x, options.unit_diagonal);
  }
}

// stbsv with valid arguments: the wide paths first (the transposed forms by
// dot chains, the "N" forms by columns).
void band_triangular_solve(triangular_options options, int n, int k, const float* a, int lda,
                           float* x, int incx) {
  const bool unit = options.unit_diagonal;
  if (incx == 1 &&
      (options.transposed ? band_transposed_wide<true>(options.upper, n, k, a, lda, x, unit)
                          : band_solve_by_columns(options.upper, n, k, a, lda, x, unit))) {
    return;
  }
  triangular_solve(band_triangle(options.upper, n, k, lda), a, x, incx, options);
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  full_triangular_entry<triangular_solve<full_triangle>>(uplo, trans, diag, n, a, lda, x, incx,
                                                         uplo_len, trans_len, diag_len);
}

void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  band_triangular_entry<band_triangular_solve>(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len,
                                               trans_len, diag_len);
}

void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  packed_triangular_entry<triangular_solve<packed_triangle>>(uplo, trans, diag, n, ap, x, incx,
                                                             uplo_len, trans_len, diag_len);
}

}  // extern "C"
