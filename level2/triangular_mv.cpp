// Triangular matrix-vector products x := op(A)·x in place: strmv (full
// storage), stbmv (band storage) and stpmv (packed storage).
//
// The three kernels share one set of loops over a triangle description
// (level2/internal/triangle_storage.hpp). Column orders, per form:
//   "N","U": columns 1 to n, x(j) added into the rows above, then scaled;
//   "N","L": columns n down to 1, the same below the diagonal;
//   "T","U": columns n down to 1, x(j) scaled, then the rows above added in,
//            nearest the diagonal first;
//   "T","L": columns 1 to n, the same with the rows below.
// In the "N" forms a zero x(j) skips its column, diagonal included. Every
// partial result is stored in single precision before the next term.
#include "level2/internal/arguments.hpp"
#include "level2/internal/band_columns_wide.hpp"
#include "level2/internal/band_rows_wide.hpp"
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
void product_any_increment(const Triangle& t, const float* a, strided_vector<float> x,
                           triangular_options options) {
  const bool unit = options.unit_diagonal;
  const auto add_column = [&](index j, chain_order order) {
    if (is_zero(x[j])) {
      return;
    }
    const float* column = a + t.column_offset(j);
    visit_rows(t.off_diagonal(j), order, [&](index i) { x[i] = x[i] + x[j] * column[i]; });
    if (!unit) {
      x[j] = x[j] * column[j];
    }
  };
  const auto dot_column = [&](index j, chain_order order) {
    const float* column = a + t.column_offset(j);
    if (!unit) {
      x[j] = x[j] * column[j];
    }
    visit_rows(t.off_diagonal(j), order, [&](index i) { x[j] = x[j] + column[i] * x[i]; });
  };
  // Columns and rows go the same way: "N","U" and "T","L" ascending, the
  // others descending.
  const chain_order order =
      options.upper != options.transposed ? chain_order::ascending : chain_order::descending;
  visit_rows({0, t.order()}, order, [&](index j) {
    if (options.transposed) {
      dot_column(j, order);
    } else {
      add_column(j, order);
    }
  });
}

// Transposed forms with unit increment. Column j reads only elements of x
// that no earlier column has changed, so chain_width columns run side by
// side, each with its own accumulator, and are stored at the end of their
// block. The columns go in the chains' row order: descending for "U" (rows
// j-1 down), ascending for "L" (rows j+1 up).
template <chain_order order, class Triangle>
void transposed_product_unit_stride(const Triangle& t, const float* a, float* x, bool unit) {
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
      if (!unit) {
        acc[c] = acc[c] * column[c][j];
      }
    }
    const float* from_column[chain_width];
    const float* from_x[chain_width];
    if (equal_lengths(rows)) {
      // A band: the chains go down their columns side by side, each from
      // its own first row.
      for (int c = 0; c < chain_width; ++c) {
        from_column[c] = column[c] + rows[c].first;
        from_x[c] = x + rows[c].first;
      }
      bulk_chains<chain_sign::add, order, chain_x::per_column>(
          from_column, from_x, {0, rows[0].end - rows[0].first}, acc);
    } else {
      const row_range common = common_rows<order>(rows);
      for (int c = 0; c < chain_width; ++c) {
        acc[c] = scalar_chain<chain_sign::add, order>(acc[c], column[c], x,
                                                      rows_before<order>(rows[c], common));
        from_x[c] = x;
      }
      bulk_chains<chain_sign::add, order, chain_x::shared>(column, from_x, common, acc);
      for (int c = 0; c < chain_width; ++c) {
        acc[c] = scalar_chain<chain_sign::add, order>(acc[c], column[c], x,
                                                      rows_after<order>(rows[c], common));
      }
    }
    for (int c = 0; c < chain_width; ++c) {
      x[column_at(done + c)] = acc[c];
    }
  }
  for (; done < n; ++done) {
    const index j = column_at(done);
    const float* column = a + t.column_offset(j);
    float acc = x[j];
    if (!unit) {
      acc = acc * column[j];
    }
    x[j] = scalar_chain<chain_sign::add, order>(acc, column, x, t.off_diagonal(j));
  }
}

template <class Triangle>
void triangular_product(const Triangle& t, const float* a, float* x, int incx,
                        triangular_options options) {
  if (incx != 1) {
    product_any_increment(t, a, strided_vector<float>(x, static_cast<int>(t.order()), incx),
                          options);
  } else if (!options.transposed) {
    plain_form_unit_stride<triangular_operation::product>(t, a, x, options.upper,
                                                          options.unit_diagonal);
  } else if (options.upper) {
    transposed_product_unit_stride<chain_order::descending>(t, a, x, options.unit_diagonal);
  } else {
    transposed_product_unit_stride<chain_order::ascending>(t, a, x, options.unit_diagonal);
  }
}

// stbmv with valid arguments: the wide paths first (the transposed forms, the
// upper band's "N" form by rows, the lower band's by columns).
bool band_product_wide(triangular_options options, int n, int k, const float* a, int lda,
                       float* x) {
  const bool unit = options.unit_diagonal;
  if (options.transposed) {
    return band_transposed_wide<false>(options.upper, n, k, a, lda, x, unit);
  }
  if (options.upper) {
    return upper_band_product_by_rows(n, k, a, lda, x, unit);
  }
  return lower_band_product_by_columns(n, k, a, lda, x, unit);
}

void band_triangular_product(triangular_options options, int n, int k, const float* a, int lda,
                             float* x, int incx) {
  if (incx == 1 && band_product_wide(options, n, k, a, lda, x)) {
    return;
  }
  triangular_product(band_triangle(options.upper, n, k, lda), a, x, incx, options);
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void strmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  full_triangular_entry<triangular_product<full_triangle>>(uplo, trans, diag, n, a, lda, x, incx,
                                                           uplo_len, trans_len, diag_len);
}

void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  band_triangular_entry<band_triangular_product>(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len,
                                                 trans_len, diag_len);
}

void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  packed_triangular_entry<triangular_product<packed_triangle>>(uplo, trans, diag, n, ap, x, incx,
                                                               uplo_len, trans_len, diag_len);
}

}  // extern "C"
