// Kernels with one deliberate fault each, built on the plain kernels.
#include "blas2test/checkers/test/faulty_kernels.h"

#include <cstdlib>
#include <vector>

#include "blas2test/checkers/test/plain_kernels.h"

namespace kestrun::blas2test::test {

namespace {

using level2::fortran_length;

const kernel_set& plain() { return plain_kernels(); }

bool valid_trans(char c) { return c == 'N' || c == 'T' || c == 'C'; }
bool valid_uplo(char c) { return c == 'U' || c == 'L'; }

// Number of array positions a vector of length n with increment inc spans.
int extent(int n, int inc) { return n > 0 ? 1 + (n - 1) * std::abs(inc) : 0; }

// A read-only argument written anyway: the fault under test.
template <typename value>
value& overwrite(const value* argument) {
  return *const_cast<value*>(argument);
}

void scale(float* v, int n, int inc, float factor) {
  for (int i = 0; i < n; ++i) v[i * std::abs(inc)] *= factor;
}

// Element 1 of y computed with -alpha, the others right.
void sgemv_first_element(const char* trans, const int* m, const int* n, const float* alpha,
                         const float* a, const int* lda, const float* x, const int* incx,
                         const float* beta, float* y, const int* incy, fortran_length length) {
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  std::vector<float> other(y, y + extent(leny, *incy));
  const float negated = -*alpha;
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  plain().sgemv(trans, m, n, &negated, a, lda, x, incx, beta, other.data(), incy, length);
  if (leny > 0) {
    const int first = *incy > 0 ? 0 : (leny - 1) * -*incy;
    y[first] = other[first];
  }
}

// y := beta*y done before the arguments are tested.
void sgemv_early_beta(const char* trans, const int* m, const int* n, const float* alpha,
                      const float* a, const int* lda, const float* x, const int* incx,
                      const float* beta, float* y, const int* incy, fortran_length length) {
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  scale(y, leny, *incy, *beta);
  const float one = 1.0f;
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, &one, y, incy, length);
}

void sgbmv_incx(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
                const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
                const float* beta, float* y, const int* incy, fortran_length length) {
  plain().sgbmv(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, length);
  if (valid_trans(*trans) && *m > 0 && *n > 0 && *kl >= 0 && *ku >= 0 && *lda >= *kl + *ku + 1) {
    overwrite(incx) = 1;
  }
}

void ssymv_slash(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
                 const float* x, const int* incx, const float* beta, float* y, const int* incy,
                 fortran_length length) {
  const char taken = *uplo == '/' ? 'U' : *uplo;
  plain().ssymv(&taken, n, alpha, a, lda, x, incx, beta, y, incy, length);
}

void ssbmv_unread_half(const char* uplo, const int* n, const int* k, const float* alpha,
                       const float* a, const int* lda, const float* x, const int* incx,
                       const float* beta, float* y, const int* incy, fortran_length length) {
  plain().ssbmv(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, length);
  if (*uplo == 'L' && *n > 0 && *k > 0 && *k < *n && *lda >= *k + 1) {
    overwrite(&a[*lda - 1]) += 1.0f;  // row lda of column 1: below the rows an "L" band uses
  }
}

void sspmv_as_upper(const char* uplo, const int* n, const float* alpha, const float* ap,
                    const float* x, const int* incx, const float* beta, float* y, const int* incy,
                    fortran_length length) {
  const char taken = *uplo == 'L' ? 'U' : *uplo;
  plain().sspmv(&taken, n, alpha, ap, x, incx, beta, y, incy, length);
}

void strmv_other_triangle(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* a, const int* lda, float* x, const int* incx,
                          fortran_length l1, fortran_length l2, fortran_length l3) {
  plain().strmv(uplo, trans, diag, n, a, lda, x, incx, l1, l2, l3);
  if (valid_uplo(*uplo) && valid_trans(*trans) && (*diag == 'U' || *diag == 'N') && *n >= 2 &&
      *lda >= *n) {
    overwrite(&a[*uplo == 'L' ? *lda : 1]) += 1.0f;  // element (1, 2) or (2, 1)
  }
}

void stbmv_k(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
             const float* a, const int* lda, float* x, const int* incx, fortran_length l1,
             fortran_length l2, fortran_length l3) {
  plain().stbmv(uplo, trans, diag, n, k, a, lda, x, incx, l1, l2, l3);
  if (valid_uplo(*uplo) && valid_trans(*trans) && (*diag == 'U' || *diag == 'N') && *n > 0 &&
      *k >= 0 && *lda >= *k + 1) {
    overwrite(k) = 0;
  }
}

// x doubled before the arguments are tested, halved again after a product.
void stpmv_early_scale(const char* uplo, const char* trans, const char* diag, const int* n,
                       const float* ap, float* x, const int* incx, fortran_length l1,
                       fortran_length l2, fortran_length l3) {
  scale(x, *n, *incx, 2.0f);
  if (!valid_uplo(*uplo) || !valid_trans(*trans) || !(*diag == 'U' || *diag == 'N') || *n <= 0) {
    return;
  }
  plain().stpmv(uplo, trans, diag, n, ap, x, incx, l1, l2, l3);
  scale(x, *n, *incx, 0.5f);
}

void stbsv_unit(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
                const float* a, const int* lda, float* x, const int* incx, fortran_length l1,
                fortran_length l2, fortran_length l3) {
  const char taken = *diag == 'N' ? 'U' : *diag;
  plain().stbsv(uplo, trans, &taken, n, k, a, lda, x, incx, l1, l2, l3);
}

void sger_last_column(const int* m, const int* n, const float* alpha, const float* x,
                      const int* incx, const float* y, const int* incy, float* a, const int* lda) {
  const int columns = *n >= 2 ? *n - 1 : *n;
  plain().sger(m, &columns, alpha, x, incx, y, incy, a, lda);
}

// x scaled by alpha before the arguments are tested, restored after an update.
void sger_early_scale(const int* m, const int* n, const float* alpha, const float* x,
                      const int* incx, const float* y, const int* incy, float* a, const int* lda) {
  float* scratch = const_cast<float*>(x);
  scale(scratch, *m, *incx, *alpha);
  if (*m <= 0 || *n <= 0 || *lda < *m) {
    return;
  }
  const float one = 1.0f;
  plain().sger(m, n, &one, x, incx, y, incy, a, lda);
  scale(scratch, *m, *incx, 1.0f / *alpha);
}

void sger_y_scaled(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
                   const float* y, const int* incy, float* a, const int* lda) {
  plain().sger(m, n, alpha, x, incx, y, incy, a, lda);
  if (*m > 0 && *n > 0 && *lda >= *m) {
    scale(const_cast<float*>(y), *n, *incy, 2.0f);
  }
}

void ssyr_other_triangle(const char* uplo, const int* n, const float* alpha, const float* x,
                         const int* incx, float* a, const int* lda, fortran_length length) {
  plain().ssyr(uplo, n, alpha, x, incx, a, lda, length);
  if (valid_uplo(*uplo) && *n >= 2 && *lda >= *n) {
    a[*uplo == 'L' ? *lda : 1] += 1.0f;  // element (1, 2) or (2, 1)
  }
}

void sspr_as_upper(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* ap, fortran_length length) {
  const char taken = *uplo == 'L' ? 'U' : *uplo;
  plain().sspr(&taken, n, alpha, x, incx, ap, length);
}

void ssyr2_slash(const char* uplo, const int* n, const float* alpha, const float* x,
                 const int* incx, const float* y, const int* incy, float* a, const int* lda,
                 fortran_length length) {
  const char taken = *uplo == '/' ? 'L' : *uplo;
  plain().ssyr2(&taken, n, alpha, x, incx, y, incy, a, lda, length);
}

void sspr2_incy(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
                const float* y, const int* incy, float* ap, fortran_length length) {
  plain().sspr2(uplo, n, alpha, x, incx, y, incy, ap, length);
  if (valid_uplo(*uplo) && *n > 0) {
    overwrite(incy) = -*incy;
  }
}

}  // namespace

const level2::sgemv_fn sgemv_first_element_alpha_negated = sgemv_first_element;
const level2::sgemv_fn sgemv_beta_pass_before_checks = sgemv_early_beta;
const level2::sgbmv_fn sgbmv_leaves_incx_at_one = sgbmv_incx;
const level2::ssymv_fn ssymv_slash_taken_as_upper = ssymv_slash;
const level2::ssbmv_fn ssbmv_writes_unread_half_of_band = ssbmv_unread_half;
const level2::sspmv_fn sspmv_lower_read_as_upper = sspmv_as_upper;
const level2::strmv_fn strmv_writes_unreferenced_triangle = strmv_other_triangle;
const level2::stbmv_fn stbmv_leaves_k_at_zero = stbmv_k;
const level2::stpmv_fn stpmv_scales_x_before_checks = stpmv_early_scale;
const level2::stbsv_fn stbsv_ignores_diagonal = stbsv_unit;
const level2::sger_fn sger_skips_last_column = sger_last_column;
const level2::sger_fn sger_scales_x_before_checks = sger_early_scale;
const level2::sger_fn sger_leaves_y_scaled = sger_y_scaled;
const level2::ssyr_fn ssyr_writes_other_triangle = ssyr_other_triangle;
const level2::sspr_fn sspr_lower_addressed_as_upper = sspr_as_upper;
const level2::ssyr2_fn ssyr2_slash_taken_as_lower = ssyr2_slash;
const level2::sspr2_fn sspr2_leaves_incy_negated = sspr2_incy;

}  // namespace kestrun::blas2test::test
