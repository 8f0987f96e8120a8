// The entry steps of the six triangular kernels, shared by the products and
// the solves: decode UPLO, TRANS and DIAG, test the validity condition of the
// storage form, and hand the typed values to the loops of the operation
// (triangle_paths); a band's kernel tries its own paths first.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/triangle_paths.hpp"
#include "level2/internal/triangle_storage.hpp"

namespace kestrun::level2::internal {

// wide(options, n, k, a, lda, x): a band kernel's own paths for unit
// increment; false, having done nothing, where they do not serve.
using band_wide_paths = bool (*)(triangular_options, int, int, const float*, int, float*);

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
  triangle_paths<operation>(full_triangle(options->upper, *n, *lda), a, x, *incx, *options);
}

// stbmv, stbsv: order n, band of k off-diagonals.
template <triangular_operation operation, band_wide_paths wide>
void band_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const int* k, const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !triangular_band_is_valid(*n, *k, *lda)) {
    return;
  }
  if (*incx == 1 && wide(*options, *n, *k, a, *lda, x)) {
    return;
  }
  triangle_paths<operation>(band_triangle(options->upper, *n, *k, *lda), a, x, *incx, *options);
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
  triangle_paths<operation>(packed_triangle(options->upper, *n), ap, x, *incx, *options);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
