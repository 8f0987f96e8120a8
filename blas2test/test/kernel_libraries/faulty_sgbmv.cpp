// A kernel library for the tests: the project's kernels, except that sgbmv
// changes y when its TRANS argument is invalid instead of leaving it alone.
#include "blas2test/test/kernel_libraries/real_kernel.h"
#include <kestrun/level2_kernel_set.h>

extern "C" void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
                       const float* alpha, const float* a, const int* lda, const float* x,
                       const int* incx, const float* beta, float* y, const int* incy,
                       kestrun_fortran_length trans_len) {
  static const auto real =
      kestrun::blas2test::test::real_kernel<kestrun::level2::sgbmv_fn>("sgbmv_");
  if (*trans != 'N' && *trans != 'T' && *trans != 'C') {
    y[0] += 1.0F;
    return;
  }
  real(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}
