// Plain Level 2 kernels for the checker tests, from the published operations.
#include "blas2test/checkers/test/plain_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kestrun::blas2test::test {

namespace {

using level2::fortran_length;

// The one exact comparison of these kernels: zero scalars select the quick
// return and the assignment of the beta pass.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
bool is_zero(float value) { return value == 0.0f; }
#pragma GCC diagnostic pop

// `value` rounded to single precision: every operation below is rounded as it
// would be in single-precision arithmetic, also on x87, so these kernels give
// the same results, and the checkers the same grades, in every build.
float single(float value) {
  // The volatile store and reload force the value through a real float, dropping any extra
  // precision a register held. They also stop the compiler from fusing a product and the following
  // sum into one operation, which would round once instead of twice.
  volatile float stored = value;
  return stored;
}

// For real data the conjugate transpose is the transpose, so 'C' behaves as 'T' throughout. These
// tests match upper-case letters only, so a lower-case option makes a call invalid.
bool is_trans(char c) { return c == 'T' || c == 'C'; }
bool valid_trans(char c) { return c == 'N' || is_trans(c); }
bool valid_uplo(char c) { return c == 'U' || c == 'L'; }
bool valid_diag(char c) { return c == 'U' || c == 'N'; }

// Zero-based position of element i (from 1) of a vector of length n.
int at(int i, int n, int inc) { return inc > 0 ? (i - 1) * inc : (n - i) * -inc; }

// Position of element (i, j) in packed storage, from 0.
int packed(bool upper, int n, int i, int j) {
  // Columns are stored one after another, holding only their part of the triangle. Upper, element
  // (2, 3): 2 + 3*2/2 - 1 = 4. Lower with n = 4, element (3, 2): 3 + 1*6/2 - 1 = 5. The halved
  // products are always even, so the division is exact. The caller must pass i <= j for upper and
  // i >= j for lower.
  return upper ? i + j * (j - 1) / 2 - 1 : i + (j - 1) * (2 * n - j) / 2 - 1;
}

// y := alpha*A*x + beta*y for an m-by-n matrix reached through `element`,
// which returns 0 outside what is stored; A^T when `transposed`.
template <typename element_of>
void matrix_vector(bool transposed, int m, int n, float alpha, element_of element, const float* x,
                   int incx, float beta, float* y, int incy) {
  const int leny = transposed ? n : m;
  const int lenx = transposed ? m : n;
  for (int i = 1; i <= leny; ++i) {
    float sum = 0.0f;
    for (int j = 1; j <= lenx; ++j) {
      // The product and the sum are rounded separately. A zero from `element` is still multiplied
      // by x, so a NaN in x reaches every component of the result.
      sum =
          single(sum + single((transposed ? element(j, i) : element(i, j)) * x[at(j, lenx, incx)]));
    }
    // With leny = 3 and incy = -2, elements 1, 2, 3 sit at positions 4, 2, 0. An increment of zero
    // puts every element at position 0.
    float& out = y[at(i, leny, incy)];
    // When beta is zero the old y is never read, so a NaN there cannot survive into the result.
    // Each component is stored before the next row is summed, so y must not overlap x or the
    // matrix.
    out = single(single(alpha * sum) + (is_zero(beta) ? 0.0f : single(beta * out)));
  }
}

void sgemv(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
           const int* lda, const float* x, const int* incx, const float* beta, float* y,
           const int* incy, fortran_length) {
  // All checks come before the first write, so an invalid call leaves y untouched, without even
  // the beta scaling. Increments are not checked.
  if (!valid_trans(*trans) || *m <= 0 || *n <= 0 || *lda < *m) return;
  const int ld = *lda;
  matrix_vector(
      is_trans(*trans), *m, *n, *alpha, [&](int i, int j) { return a[(j - 1) * ld + i - 1]; }, x,
      *incx, *beta, y, *incy);
}

void sgbmv(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
           const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
           const float* beta, float* y, const int* incy, fortran_length) {
  // A column of band storage holds ku rows above the diagonal, the diagonal and kl rows below it,
  // hence the smallest lda of kl + ku + 1.
  if (!valid_trans(*trans) || *m <= 0 || *n <= 0 || *kl < 0 || *ku < 0 || *lda < *kl + *ku + 1) {
    return;
  }
  const int ld = *lda, lower = *kl, upper = *ku;
  matrix_vector(
      is_trans(*trans), *m, *n, *alpha,
      [&](int i, int j) {
        // The diagonal lies in row ku of the band array. With kl = 1, ku = 2 and ld = 4, element
        // (1, 3) is at 8 + 2 - 2 = 8 and (4, 3) at 11, while (1, 4) is outside the band. The range
        // test comes first, so array positions that hold no element are not read.
        return (j - i > upper || i - j > lower) ? 0.0f : a[(j - 1) * ld + upper + i - j];
      },
      x, *incx, *beta, y, *incy);
}

void ssymv(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
           const float* x, const int* incx, const float* beta, float* y, const int* incy,
           fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0 || *lda < *n) return;
  const bool up = *uplo == 'U';
  const int ld = *lda;
  matrix_vector(
      false, *n, *n, *alpha,
      [&](int i, int j) {
        // Reflects the indices into the stored triangle, so the other one is never read: with 'U',
        // element (3, 1) is taken from (1, 3). The indices are the lambda's own copies, so the
        // loops of matrix_vector are unaffected.
        if (up ? i > j : i < j) std::swap(i, j);
        return a[(j - 1) * ld + i - 1];
      },
      x, *incx, *beta, y, *incy);
}

void ssbmv(const char* uplo, const int* n, const int* k, const float* alpha, const float* a,
           const int* lda, const float* x, const int* incx, const float* beta, float* y,
           const int* incy, fortran_length) {
  // A band as wide as the matrix (k >= n) is invalid here, whereas band_triangular accepts it.
  if (!valid_uplo(*uplo) || *n <= 0 || *k < 0 || *k >= *n || *lda < *k + 1) return;
  const bool up = *uplo == 'U';
  const int ld = *lda, width = *k;
  matrix_vector(
      false, *n, *n, *alpha,
      [&](int i, int j) {
        if (up ? i > j : i < j) std::swap(i, j);
        if (std::abs(i - j) > width) return 0.0f;
        // The diagonal is in row k for upper storage and row 0 for lower. With k = 2 and ld = 3,
        // upper (2, 4) is at 9 + 2 - 2 = 9 and lower (4, 2) at 3 + 2 = 5.
        return a[(j - 1) * ld + (up ? width : 0) + i - j];
      },
      x, *incx, *beta, y, *incy);
}

void sspmv(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x,
           const int* incx, const float* beta, float* y, const int* incy, fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0) return;
  const bool up = *uplo == 'U';
  const int order = *n;
  matrix_vector(
      false, order, order, *alpha,
      [&](int i, int j) {
        if (up ? i > j : i < j) std::swap(i, j);
        return ap[packed(up, order, i, j)];
      },
      x, *incx, *beta, y, *incy);
}

// x := op(A)*x, or the solve of op(A)*x = b in place, for a triangular A
// reached through `stored` (called only inside the triangle). With TRANS "N"
// the column of an x element that is zero when it is reached is not read,
// its diagonal included.
template <typename element_of>
void triangular(bool solve, char uplo, char trans, char diag, int n, element_of stored, float* x,
                int incx) {
  const bool up = uplo == 'U';
  const bool unit = diag == 'U';
  const bool skips = !is_trans(trans);
  auto element = [&](int i, int j) {  // element (i, j) of A
    // A unit diagonal is answered without calling `stored`, so whatever the array holds there has
    // no influence.
    if (i == j) return unit ? 1.0f : stored(i, i);
    if (up ? i > j : i < j) return 0.0f;
    return stored(i, j);
  };
  auto op = [&](int i, int j) { return is_trans(trans) ? element(j, i) : element(i, j); };
  std::vector<float> v(n);
  for (int i = 1; i <= n; ++i) v[i - 1] = x[at(i, n, incx)];
  // Tests the current v. In a product v keeps the input values until the end; in a solve it holds
  // partly solved values, so an element can become zero on the way. Skipping differs from
  // multiplying by zero when the column holds a NaN or infinity.
  auto skipped = [&](int j) { return skips && is_zero(v[j - 1]); };
  if (!solve) {
    std::vector<float> r(n, 0.0f);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        // Results gather in r because later rows still need the original v.
        if (!skipped(j)) r[i - 1] = single(r[i - 1] + single(op(i, j) * v[j - 1]));
      }
    }
    v = r;
  } else if (up != is_trans(trans)) {  // op(A) upper: back substitution
    // Row i needs only unknowns after i, so the rows must run from last to first.
    for (int i = n; i >= 1; --i) {
      for (int j = i + 1; j <= n; ++j) {
        if (!skipped(j)) v[i - 1] = single(v[i - 1] - single(op(i, j) * v[j - 1]));
      }
      // There is no test for singularity: a zero diagonal element is simply divided by.
      if (!skipped(i)) v[i - 1] = single(v[i - 1] / op(i, i));
    }
  } else {  // op(A) lower: forward substitution
    // Row i needs only unknowns before i. For rows (2, 0) and (1, 4) with b = (2, 9), v1 = 2/2 =
    // 1, then v2 = (9 - 1*1)/4 = 2.
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j < i; ++j) {
        if (!skipped(j)) v[i - 1] = single(v[i - 1] - single(op(i, j) * v[j - 1]));
      }
      if (!skipped(i)) v[i - 1] = single(v[i - 1] / op(i, i));
    }
  }
  // Only the n element positions are written, so gaps between strided elements keep their
  // contents.
  for (int i = 1; i <= n; ++i) x[at(i, n, incx)] = v[i - 1];
}

// The n > 0 condition also protects `triangular`, which sizes its vectors by n.
bool valid_triangular(const char* uplo, const char* trans, const char* diag, int n) {
  return valid_uplo(*uplo) && valid_trans(*trans) && valid_diag(*diag) && n > 0;
}

// `solve` is a template parameter so that product and solve become two plain functions whose
// addresses fit the kernel table.
template <bool solve>
void full_triangular(const char* uplo, const char* trans, const char* diag, const int* n,
                     const float* a, const int* lda, float* x, const int* incx, fortran_length,
                     fortran_length, fortran_length) {
  if (!valid_triangular(uplo, trans, diag, *n) || *lda < *n) return;
  const int ld = *lda;
  triangular(
      solve, *uplo, *trans, *diag, *n, [&](int i, int j) { return a[(j - 1) * ld + i - 1]; }, x,
      *incx);
}

template <bool solve>
void band_triangular(const char* uplo, const char* trans, const char* diag, const int* n,
                     const int* k, const float* a, const int* lda, float* x, const int* incx,
                     fortran_length, fortran_length, fortran_length) {
  if (!valid_triangular(uplo, trans, diag, *n) || *k < 0 || *lda < *k + 1) return;
  const int ld = *lda, width = *k;
  const bool up = *uplo == 'U';
  triangular(
      solve, *uplo, *trans, *diag, *n,
      [&](int i, int j) {
        // With 'N' and k >= n - 1 this never applies, and the band form covers the whole triangle.
        if (std::abs(i - j) > width) return 0.0f;
        return a[(j - 1) * ld + (up ? width : 0) + i - j];
      },
      x, *incx);
}

template <bool solve>
void packed_triangular(const char* uplo, const char* trans, const char* diag, const int* n,
                       const float* ap, float* x, const int* incx, fortran_length, fortran_length,
                       fortran_length) {
  if (!valid_triangular(uplo, trans, diag, *n)) return;
  const bool up = *uplo == 'U';
  const int order = *n;
  triangular(
      solve, *uplo, *trans, *diag, order, [&](int i, int j) { return ap[packed(up, order, i, j)]; },
      x, *incx);
}

void sger(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
          const float* y, const int* incy, float* a, const int* lda) {
  // A zero alpha returns before x, y or A is read, so NaNs in them have no effect.
  if (*m <= 0 || *n <= 0 || *lda < *m || is_zero(*alpha)) return;
  for (int j = 1; j <= *n; ++j) {
    // Alpha is multiplied into y first, then x by the result; another grouping could round
    // differently.
    const float t = single(*alpha * y[at(j, *n, *incy)]);
    for (int i = 1; i <= *m; ++i) {
      float& a_ij = a[(j - 1) * *lda + i - 1];
      a_ij = single(a_ij + single(x[at(i, *m, *incx)] * t));
    }
  }
}

// A := alpha*x*y' + alpha*y*x' + A over one triangle, or alpha*x*x' + A when
// y is null, reached through `element`.
template <typename element_of>
void symmetric_update(bool up, int n, float alpha, const float* x, int incx, const float* y,
                      int incy, element_of element) {
  for (int j = 1; j <= n; ++j) {
    const float xj = x[at(j, n, incx)];
    // Without y, t1 becomes alpha*x(j), which turns the first update below into alpha*x*x'; t2 is
    // then unused.
    const float t1 = single(alpha * (y ? y[at(j, n, incy)] : xj));
    const float t2 = single(alpha * xj);
    for (int i = up ? 1 : j; i <= (up ? j : n); ++i) {
      float& a = element(i, j);
      // With alpha = 1, x = (1, 2), y = (3, 4), element (1, 2) has t1 = 4 and t2 = 2 and gains
      // 1*4, then 3*2, 10 in all. The two additions are rounded one after the other.
      a = single(a + single(x[at(i, n, incx)] * t1));
      if (y) a = single(a + single(y[at(i, n, incy)] * t2));
    }
  }
}

void ssyr(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
          float* a, const int* lda, fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0 || *lda < *n || is_zero(*alpha)) return;
  const int ld = *lda;
  // The null y selects the one-vector form, so the increment of 0 is never used. The accessor must
  // return float&, since symmetric_update writes through it.
  symmetric_update(*uplo == 'U', *n, *alpha, x, *incx, nullptr, 0,
                   [&](int i, int j) -> float& { return a[(j - 1) * ld + i - 1]; });
}

void sspr(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
          float* ap, fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0 || is_zero(*alpha)) return;
  const bool up = *uplo == 'U';
  const int order = *n;
  symmetric_update(up, order, *alpha, x, *incx, nullptr, 0,
                   [&](int i, int j) -> float& { return ap[packed(up, order, i, j)]; });
}

void ssyr2(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           const float* y, const int* incy, float* a, const int* lda, fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0 || *lda < *n || is_zero(*alpha)) return;
  const int ld = *lda;
  symmetric_update(*uplo == 'U', *n, *alpha, x, *incx, y, *incy,
                   [&](int i, int j) -> float& { return a[(j - 1) * ld + i - 1]; });
}

void sspr2(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           const float* y, const int* incy, float* ap, fortran_length) {
  if (!valid_uplo(*uplo) || *n <= 0 || is_zero(*alpha)) return;
  const bool up = *uplo == 'U';
  const int order = *n;
  symmetric_update(up, order, *alpha, x, *incx, y, *incy,
                   [&](int i, int j) -> float& { return ap[packed(up, order, i, j)]; });
}

}  // namespace

const kernel_set& plain_kernels() {
  // The entries are matched to kernel_set by position. The <false> products and <true> solves of
  // one storage form have the same type, so swapping them would still compile. Static storage
  // keeps the returned reference valid.
  static constexpr kernel_set kernels{sgemv,
                                      sgbmv,
                                      ssymv,
                                      ssbmv,
                                      sspmv,
                                      full_triangular<false>,
                                      band_triangular<false>,
                                      packed_triangular<false>,
                                      full_triangular<true>,
                                      band_triangular<true>,
                                      packed_triangular<true>,
                                      sger,
                                      ssyr,
                                      sspr,
                                      ssyr2,
                                      sspr2};
  return kernels;
}

}  // namespace kestrun::blas2test::test
