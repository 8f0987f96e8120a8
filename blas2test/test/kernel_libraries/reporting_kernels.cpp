// A kernel library for the tests: the project's kernels, except that sgemv
// and ssyr report an invalid option through xerbla_ (argument 1) and return,
// as many Level 2 libraries do.
#include "blas2test/test/kernel_libraries/real_kernel.h"
#include <kestrun/level2_kernel_set.h>

extern "C" void xerbla_(const char* routine, const int* position,
                        kestrun_fortran_length routine_length);

namespace {
const int option_position = 1;
}  // namespace

extern "C" void sgemv_(const char* trans, const int* m, const int* n, const float* alpha,
                       const float* a, const int* lda, const float* x, const int* incx,
                       const float* beta, float* y, const int* incy,
                       kestrun_fortran_length trans_len) {
  static const auto real =
      kestrun::blas2test::test::real_kernel<kestrun::level2::sgemv_fn>("sgemv_");
  if (*trans != 'N' && *trans != 'T' && *trans != 'C') {
    xerbla_("SGEMV ", &option_position, 6);
    return;
  }
  real(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}

extern "C" void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x,
                      const int* incx, float* a, const int* lda, kestrun_fortran_length uplo_len) {
  static const auto real = kestrun::blas2test::test::real_kernel<kestrun::level2::ssyr_fn>("ssyr_");
  if (*uplo != 'U' && *uplo != 'L') {
    xerbla_("SSYR  ", &option_position, 6);
    return;
  }
  real(uplo, n, alpha, x, incx, a, lda, uplo_len);
}
