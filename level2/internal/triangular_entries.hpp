// The entry steps of the six triangular kernels, shared by the products and
// the solves: decode UPLO, TRANS and DIAG, test the validity condition of the
// storage form, and hand the typed values to the kernel's routine `run`.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/triangle_storage.hpp"

namespace kestrun::level2::internal {

// run(triangle, a, x, incx, options) of a triangle description.
template <class Triangle>
using triangular_routine = void (*)(const Triangle&, const float*, float*, int, triangular_options);

// run(options, n, k, a, lda, x, incx) of a band (which picks its own paths).
using band_triangular_routine = void (*)(triangular_options, int, int, const float*, int, float*,
                                         int);

// strmv, strsv: order n in full storage.
template <triangular_routine<full_triangle> run>
void full_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !square_is_valid(*n, *lda)) {
    return;
  }
  run(full_triangle(options->upper, *n, *lda), a, x, *incx, *options);
}

// stbmv, stbsv: order n, band of k off-diagonals.
template <band_triangular_routine run>
void band_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const int* k, const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !triangular_band_is_valid(*n, *k, *lda)) {
    return;
  }
  run(*options, *n, *k, a, *lda, x, *incx);
}

// stpmv, stpsv: order n, packed.
template <triangular_routine<packed_triangle> run>
void packed_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                             const float* ap, float* x, const int* incx, fortran_length uplo_len,
                             fortran_length trans_len, fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !packed_is_valid(*n)) {
    return;
  }
  run(packed_triangle(options->upper, *n), ap, x, *incx, *options);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
