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
#include "level2/internal/column_chains.hpp"
#include "level2/internal/plain_form_blocks.hpp"
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/triangular_options.hpp"
#include "level2/level2.h"

namespace kestrun::level2::internal {
namespace {

// Any increment. Every use of an element of x reads the array, so that a
// zero increment (all elements in one place) sees each stored update.
template <class Triangle>
void solve_any_increment(const Triangle& t, const float* a, strided_vector<float> x,
                         triangular_options options) {
  const index n = t.order();
  const bool unit = options.unit_diagonal;
  const auto eliminate_column = [&](index j, chain_order order) {
    if (is_zero(x[j])) {
      return;
    }
    const float* column = a + t.column_offset(j);
    const row_range rows = t.off_diagonal(j);
    if (!unit) {
      x[j] = x[j] / column[j];
    }
    if (order == chain_order::ascending) {
      for (index i = rows.first; i < rows.end; ++i) {
        x[i] = x[i] - x[j] * column[i];
      }
    } else {
      for (index i = rows.end - 1; i >= rows.first; --i) {
        x[i] = x[i] - x[j] * column[i];
      }
    }
  };
  const auto substitute_column = [&](index j, chain_order order) {
    const float* column = a + t.column_offset(j);
    const row_range rows = t.off_diagonal(j);
    if (order == chain_order::ascending) {
      for (index i = rows.first; i < rows.end; ++i) {
        x[j] = x[j] - column[i] * x[i];
      }
    } else {
      for (index i = rows.end - 1; i >= rows.first; --i) {
        x[j] = x[j] - column[i] * x[i];
      }
    }
    if (!unit) {
      x[j] = x[j] / column[j];
    }
  };
  if (!options.transposed && options.upper) {
    for (index j = n - 1; j >= 0; --j) {
      eliminate_column(j, chain_order::descending);
    }
  } else if (!options.transposed) {
    for (index j = 0; j < n; ++j) {
      eliminate_column(j, chain_order::ascending);
    }
  } else if (options.upper) {
    for (index j = 0; j < n; ++j) {
      substitute_column(j, chain_order::ascending);
    }
  } else {
    for (index j = n - 1; j >= 0; --j) {
      substitute_column(j, chain_order::descending);
    }
  }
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

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || *n <= 0 || *lda < *n) {
    return;
  }
  triangular_solve(full_triangle(options->upper, *n, *lda), a, x, *incx, *options);
}

void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  // LDA >= K+1, written so that K = INT_MAX cannot overflow.
  if (!options || *n <= 0 || *k < 0 || *lda <= *k) {
    return;
  }
  if (*incx == 1 && options->upper && options->transposed &&
      upper_band_transposed_solve_wide(*n, *k, a, *lda, x, options->unit_diagonal)) {
    return;
  }
  triangular_solve(band_triangle(options->upper, *n, *k, *lda), a, x, *incx, *options);
}

void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || *n <= 0) {
    return;
  }
  triangular_solve(packed_triangle(options->upper, *n), ap, x, *incx, *options);
}

}  // extern "C"
