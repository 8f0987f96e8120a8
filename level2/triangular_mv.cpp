// Triangular matrix-vector products x := op(A)·x in place: strmv (full
// storage), stbmv (band storage) and stpmv (packed storage).
//
// The three kernels share one set of loops over a triangle description
// (level2/internal/triangle_storage.hpp) with the solves
// (level2/internal/triangle_paths.hpp). Column orders, per form:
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
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/triangular_entries.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// stbmv's own paths with unit increment: the transposed forms by dot chains,
// the "N" forms by the column window, the upper band's "N" form by rows.
void band_product_paths(path_plan plan, triangular_options options, int n, int k, const float* a,
                        int lda, float* x) {
  const bool unit = options.unit_diagonal;
  switch (plan.path) {
    case kernel_path::band_dots:
      band_transposed_wide<false>(options.upper, n, k, a, lda, x, unit);
      return;
    case kernel_path::band_window:
      band_plain_form_by_window<triangular_operation::product>(options.upper, n, k, a, lda,
                                                               plan.window_vectors, x, unit);
      return;
    default:
      upper_band_product_by_rows(n, k, a, lda, x, unit);
      return;
  }
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_strmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  full_triangular_entry<triangular_operation::product>(uplo, trans, diag, n, a, lda, x, incx,
                                                       uplo_len, trans_len, diag_len);
}

void kestrun_stbmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const int* k, const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  band_triangular_entry<triangular_operation::product, band_product_paths>(
      uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

void kestrun_stpmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* ap, float* x, const int* incx, kestrun_fortran_length uplo_len,
                    kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  packed_triangular_entry<triangular_operation::product>(uplo, trans, diag, n, ap, x, incx,
                                                         uplo_len, trans_len, diag_len);
}

}  // extern "C"
