// The entry steps of the six triangular kernels, shared by the products and
// the solves: decode UPLO, TRANS and DIAG, test the validity condition of the
// storage form, ask the plan for the path, and carry it out: the loops and
// the four lanes of every storage form (triangle_paths), or a band kernel's
// own paths.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/triangle_paths.hpp"
#include "level2/internal/triangle_storage.hpp"

namespace kestrun::level2::internal {

// band(plan, options, n, k, a, lda, x): a band kernel's own paths (those of
// the plan's paths that triangle_paths does not run), with unit increment.
using band_own_paths = void (*)(path_plan, triangular_options, int, int, const float*, int, float*);

// strmv, strsv: order n in full storage.
template <triangular_operation operation>
void full_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !square_is_valid(*n, *lda)) {
    return;
  }
  const path_plan plan = triangular_plan({storage_form::full, operation, *options, *n, 0, *incx});
  triangle_paths<operation>(plan.path, full_triangle(options->upper, *n, *lda), a, x, *incx,
                            *options);
}

// stbmv, stbsv: order n, band of k off-diagonals.
template <triangular_operation operation, band_own_paths band>
void band_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const int* k, const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !triangular_band_is_valid(*n, *k, *lda)) {
    return;
  }
  const path_plan plan = triangular_plan({storage_form::band, operation, *options, *n, *k, *incx});
  if (plan.path == kernel_path::loops || plan.path == kernel_path::four_lanes) {
    triangle_paths<operation>(plan.path, band_triangle(options->upper, *n, *k, *lda), a, x, *incx,
                              *options);
  } else {
    band(plan, *options, *n, *k, a, *lda, x);
  }
}

// stpmv, stpsv: order n, packed.
template <triangular_operation operation>
void packed_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                             const float* ap, float* x, const int* incx, fortran_length uplo_len,
                             fortran_length trans_len, fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !packed_is_valid(*n)) {
    return;
  }
  const path_plan plan = triangular_plan({storage_form::packed, operation, *options, *n, 0, *incx});
  triangle_paths<operation>(plan.path, packed_triangle(options->upper, *n), ap, x, *incx, *options);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
