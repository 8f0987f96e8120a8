// A kernel library for the tests: the project's kernels, except for one fault
// that only the further grid of --thorough reaches, chosen by the macro the
// library is built with (one library per fault):
//  - BLAS2TEST_SKIPS_CROSSED_PAIRS: the six triangular kernels return at once
//    for UPLO "U" with TRANS "N" and for UPLO "L" with TRANS "T" or "C";
//  - BLAS2TEST_STBSV_MISSTEPS: stbsv with UPLO "U", TRANS "N" steps its vector
//    position by one instead of INCX after an element that is zero;
//  - BLAS2TEST_SGEMV_ALPHA_ZERO: sgemv returns at once when ALPHA is 0,
//    skipping the beta pass;
//  - BLAS2TEST_SGER_ALPHA_ZERO: sger zeroes A when ALPHA is 0;
//  - BLAS2TEST_SGEMV_STRIDE_M: sgemv takes M as the column stride;
//  - BLAS2TEST_SGBMV_WIDE_INVALID: sgbmv takes KL >= M or KU >= N as invalid.
// The other kernels forward to the real ones.
#include <kestrun/level2.h>

#include <algorithm>
#include <functional>

#include "blas2test/test/kernel_libraries/real_kernel.h"

using kestrun::blas2test::test::real_kernel;
namespace level2 = kestrun::level2;
using length = kestrun_fortran_length;

namespace {

// Exact comparison with zero, as the kernels make it.
[[maybe_unused]] bool is_zero(float value) { return std::equal_to<float>{}(value, 0.0F); }

[[maybe_unused]] bool crossed_pair(const char* uplo, const char* trans) {
  return (*uplo == 'U' && *trans == 'N') || (*uplo == 'L' && (*trans == 'T' || *trans == 'C'));
}

}  // namespace

extern "C" {

#if defined(BLAS2TEST_SKIPS_CROSSED_PAIRS)

void strmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, length uplo_len, length trans_len,
            length diag_len) {
  static const auto real = real_kernel<level2::strmv_fn>("strmv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
  }
}

void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx, length uplo_len,
            length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stbmv_fn>("stbmv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
  }
}

void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, length uplo_len, length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stpmv_fn>("stpmv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
  }
}

void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, length uplo_len, length trans_len,
            length diag_len) {
  static const auto real = real_kernel<level2::strsv_fn>("strsv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
  }
}

void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx, length uplo_len,
            length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stbsv_fn>("stbsv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
  }
}

void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, length uplo_len, length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stpsv_fn>("stpsv_");
  if (!crossed_pair(uplo, trans)) {
    real(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
  }
}

#elif defined(BLAS2TEST_STBSV_MISSTEPS)

// Back substitution over the upper band, column by column from the last;
// after a zero element the position moves by one place, which is right only
// for INCX = 1 (and, in its sign, for INCX = -1).
void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx, length uplo_len,
            length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stbsv_fn>("stbsv_");
  if (*uplo != 'U' || *trans != 'N' || (*diag != 'N' && *diag != 'U') || *n <= 0 || *k < 0 ||
      *lda < *k + 1 || *incx == 0) {
    real(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
    return;
  }
  const int step = *incx;
  int jx = step > 0 ? (*n - 1) * step : 0;
  for (int j = *n; j >= 1; --j) {
    if (is_zero(x[jx])) {
      jx -= step > 0 ? 1 : -1;
      continue;
    }
    const float* column = a + static_cast<long>(j - 1) * *lda;
    if (*diag == 'N') {
      x[jx] = x[jx] / column[*k];
    }
    const float temp = x[jx];
    int ix = jx;
    for (int i = j - 1; i >= std::max(1, j - *k); --i) {
      ix -= step;
      x[ix] = x[ix] - temp * column[*k + i - j];
    }
    jx -= step;
  }
}

#elif defined(BLAS2TEST_SGEMV_ALPHA_ZERO)

void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, length trans_len) {
  static const auto real = real_kernel<level2::sgemv_fn>("sgemv_");
  if (!is_zero(*alpha)) {
    real(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
  }
}

#elif defined(BLAS2TEST_SGER_ALPHA_ZERO)

void sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
           const float* y, const int* incy, float* a, const int* lda) {
  static const auto real = real_kernel<level2::sger_fn>("sger_");
  if (is_zero(*alpha) && *m > 0 && *n > 0 && *lda >= *m) {
    for (int j = 0; j < *n; ++j) {
      std::fill_n(a + static_cast<long>(j) * *lda, *m, 0.0F);
    }
    return;
  }
  real(m, n, alpha, x, incx, y, incy, a, lda);
}

#elif defined(BLAS2TEST_SGEMV_STRIDE_M)

void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, length trans_len) {
  static const auto real = real_kernel<level2::sgemv_fn>("sgemv_");
  real(trans, m, n, alpha, a, *lda >= *m && *m > 0 ? m : lda, x, incx, beta, y, incy, trans_len);
}

#elif defined(BLAS2TEST_SGBMV_WIDE_INVALID)

void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
            const float* beta, float* y, const int* incy, length trans_len) {
  static const auto real = real_kernel<level2::sgbmv_fn>("sgbmv_");
  if (*kl < *m && *ku < *n) {
    real(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, trans_len);
  }
}

#endif

}  // extern "C"
