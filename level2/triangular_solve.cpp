// Triangular solves op(A)·z = x in place, by substitution: strsv (full
// storage), stbsv (band storage) and stpsv (packed storage).
//
// The three kernels share one set of loops over a triangle description
// (level2/internal/triangle_storage.hpp) with the products
// (level2/internal/triangle_paths.hpp). Column orders, per form:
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
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/triangular_entries.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// stbsv's own paths with unit increment: the transposed forms by dot chains,
// the "N" forms by the column window.
void band_solve_paths(path_plan plan, triangular_options options, int n, int k, const float* a,
                      int lda, float* x) {
  const bool unit = options.unit_diagonal;
  if (plan.path == kernel_path::band_dots) {
    band_transposed_wide<true>(options.upper, n, k, a, lda, x, unit);
  } else {
    band_plain_form_by_window<triangular_operation::solve>(options.upper, n, k, a, lda,
                                                           plan.window_vectors, x, unit);
  }
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_strsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  full_triangular_entry<triangular_operation::solve>(uplo, trans, diag, n, a, lda, x, incx,
                                                     uplo_len, trans_len, diag_len);
}

void kestrun_stbsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const int* k, const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  band_triangular_entry<triangular_operation::solve, band_solve_paths>(
      uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

void kestrun_stpsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* ap, float* x, const int* incx, kestrun_fortran_length uplo_len,
                    kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  using namespace kestrun::level2::internal;
  packed_triangular_entry<triangular_operation::solve>(uplo, trans, diag, n, ap, x, incx, uplo_len,
                                                       trans_len, diag_len);
}

}  // extern "C"
