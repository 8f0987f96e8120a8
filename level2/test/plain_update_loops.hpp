// Plain renderings of the update kernels' loops (sger, ssyr, sspr, ssyr2,
// sspr2), for tests only: one statement per step, positions counted from 1
// and walked with kx, ky, jx, jy, ix, iy and kk exactly as the kernels'
// contract describes them, no fast path. The library's kernels must store
// bit for bit what these store.
//
// Each function has the signature of the kernel it renders, so that a test
// can call either through the same pointer type.
#ifndef KESTRUN_LEVEL2_TEST_PLAIN_UPDATE_LOOPS_HPP
#define KESTRUN_LEVEL2_TEST_PLAIN_UPDATE_LOOPS_HPP

#include <cstddef>

#include "level2/internal/lsame.hpp"
#include <kestrun/level2.h>
#include "level2/test/plain_conventions.hpp"

namespace kestrun::level2::test::plain {

namespace update_detail {

using kestrun::level2::fortran_length;
using kestrun::level2::internal::lsame;
using pos = position;

// The symmetric updates test this before they read alpha or an array. Once it has passed, "not U"
// can only mean lower, and the else branch and the upper flags below rely on that.
inline bool uplo_valid(const char* uplo, fortran_length ul) {
  return lsame(uplo, ul, "U") || lsame(uplo, ul, "L");
}

}  // namespace update_detail

// sger.
inline void plain_sger(const int* m_, const int* n_, const float* alpha_, const float* x,
                       const int* incx_, const float* y, const int* incy_, float* a,
                       const int* lda_) {
  using namespace update_detail;
  const pos m = *m_, n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
  // The lda test also keeps the columns apart: with lda = 3 and m = 4, A(4, 1) and A(1, 2) would
  // both be a[3].
  if (m <= 0 || n <= 0 || lda < m) return;
  const float alpha = *alpha_;
  // Returning here leaves a as it was even if x or y holds NaN, whereas adding 0·NaN would spread
  // it.
  if (!nonzero(alpha)) return;
  const auto A = [&](pos i, pos j) -> float& { return a[(j - 1) * lda + i - 1]; };
  const pos kx = start(*m_, *incx_);
  pos jy = start(*n_, *incy_);
  for (pos j = 1; j <= n; ++j) {
    if (nonzero(y[jy - 1])) {
      // Rounding alpha·y(j) once, before the row loop, is part of the result: alpha·(x(i)·y(j))
      // can differ in the last bit.
      const float temp = alpha * y[jy - 1];
      pos ix = kx;
      for (pos i = 1; i <= m; ++i) {
        A(i, j) = A(i, j) + x[ix - 1] * temp;
        ix += incx;
      }
    }
    // Stands outside the zero test, so that a skipped column still uses up its y(j).
    jy += incy;
  }
}

// ssyr.
inline void plain_ssyr(const char* uplo, const int* n_, const float* alpha_, const float* x,
                       const int* incx_, float* a, const int* lda_, fortran_length ul) {
  using namespace update_detail;
  const pos n = *n_, lda = *lda_, incx = *incx_;
  if (!uplo_valid(uplo, ul) || n <= 0 || lda < n) return;
  const float alpha = *alpha_;
  if (!nonzero(alpha)) return;
  const auto A = [&](pos i, pos j) -> float& { return a[(j - 1) * lda + i - 1]; };
  const pos kx = start(*n_, *incx_);
  pos jx = kx;
  for (pos j = 1; j <= n; ++j) {
    if (nonzero(x[jx - 1])) {
      const float temp = alpha * x[jx - 1];
      if (lsame(uplo, ul, "U")) {
        // Column j of the upper triangle holds rows 1 to j, so x is walked from its first element
        // again.
        pos ix = kx;
        for (pos i = 1; i <= j; ++i) {
          A(i, j) = A(i, j) + x[ix - 1] * temp;
          ix += incx;
        }
      } else {
        // A lower column starts on the diagonal, so the walk starts at x(j), where jx already
        // stands.
        pos ix = jx;
        for (pos i = j; i <= n; ++i) {
          A(i, j) = A(i, j) + x[ix - 1] * temp;
          ix += incx;
        }
      }
    }
    jx += incx;
  }
}

// sspr.
inline void plain_sspr(const char* uplo, const int* n_, const float* alpha_, const float* x,
                       const int* incx_, float* ap, fortran_length ul) {
  using namespace update_detail;
  const pos n = *n_, incx = *incx_;
  if (!uplo_valid(uplo, ul) || n <= 0) return;
  const float alpha = *alpha_;
  if (!nonzero(alpha)) return;
  const pos kx = start(*n_, *incx_);
  pos jx = kx;
  // kk is the position in ap of column j's first stored element. For n = 3 it takes the values 1,
  // 2, 4 for the upper triangle and 1, 4, 6 for the lower.
  pos kk = 1;
  for (pos j = 1; j <= n; ++j) {
    const bool upper = lsame(uplo, ul, "U");
    const pos length = upper ? j : n - j + 1;
    if (nonzero(x[jx - 1])) {
      const float temp = alpha * x[jx - 1];
      pos ix = upper ? kx : jx;
      for (pos p = kk; p <= kk + length - 1; ++p) {
        ap[p - 1] = ap[p - 1] + x[ix - 1] * temp;
        ix += incx;
      }
    }
    jx += incx;
    // Must advance for a skipped column too, or the next column would be stored in this one's
    // place.
    kk += length;
  }
}

// ssyr2.
inline void plain_ssyr2(const char* uplo, const int* n_, const float* alpha_, const float* x,
                        const int* incx_, const float* y, const int* incy_, float* a,
                        const int* lda_, fortran_length ul) {
  using namespace update_detail;
  const pos n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
  if (!uplo_valid(uplo, ul) || n <= 0 || lda < n) return;
  const float alpha = *alpha_;
  if (!nonzero(alpha)) return;
  const auto A = [&](pos i, pos j) -> float& { return a[(j - 1) * lda + i - 1]; };
  const pos kx = start(*n_, *incx_);
  const pos ky = start(*n_, *incy_);
  pos jx = kx;
  pos jy = ky;
  for (pos j = 1; j <= n; ++j) {
    // One zero is not enough to skip the column: with x(j) = 0 and y(j) = 1 both products are
    // still added, so a NaN in y(i) reaches a(i, j) through y(i)·0.
    if (nonzero(x[jx - 1]) || nonzero(y[jy - 1])) {
      // The factors are crossed: temp1 carries y(j) and multiplies x(i), temp2 carries x(j) and
      // multiplies y(i).
      const float temp1 = alpha * y[jy - 1];
      const float temp2 = alpha * x[jx - 1];
      const bool upper = lsame(uplo, ul, "U");
      pos ix = upper ? kx : jx;
      pos iy = upper ? ky : jy;
      for (pos i = upper ? 1 : j; i <= (upper ? j : n); ++i) {
        // Evaluated from left to right, so the x term joins a(i, j) before the y term. Adding the
        // two products to each other first could round differently.
        A(i, j) = A(i, j) + x[ix - 1] * temp1 + y[iy - 1] * temp2;
        ix += incx;
        iy += incy;
      }
    }
    jx += incx;
    jy += incy;
  }
}

// sspr2.
inline void plain_sspr2(const char* uplo, const int* n_, const float* alpha_, const float* x,
                        const int* incx_, const float* y, const int* incy_, float* ap,
                        fortran_length ul) {
  using namespace update_detail;
  const pos n = *n_, incx = *incx_, incy = *incy_;
  if (!uplo_valid(uplo, ul) || n <= 0) return;
  const float alpha = *alpha_;
  if (!nonzero(alpha)) return;
  const pos kx = start(*n_, *incx_);
  const pos ky = start(*n_, *incy_);
  pos jx = kx;
  pos jy = ky;
  pos kk = 1;
  for (pos j = 1; j <= n; ++j) {
    const bool upper = lsame(uplo, ul, "U");
    const pos length = upper ? j : n - j + 1;
    if (nonzero(x[jx - 1]) || nonzero(y[jy - 1])) {
      const float temp1 = alpha * y[jy - 1];
      const float temp2 = alpha * x[jx - 1];
      pos ix = upper ? kx : jx;
      pos iy = upper ? ky : jy;
      // One loop serves both triangles because a packed column is contiguous: for upper and j = 3,
      // kk = 4 and length = 3 give p = 4, 5, 6, which are rows 1 to 3.
      for (pos p = kk; p <= kk + length - 1; ++p) {
        ap[p - 1] = ap[p - 1] + x[ix - 1] * temp1 + y[iy - 1] * temp2;
        ix += incx;
        iy += incy;
      }
    }
    jx += incx;
    jy += incy;
    kk += length;
  }
}

}  // namespace kestrun::level2::test::plain

#endif  // KESTRUN_LEVEL2_TEST_PLAIN_UPDATE_LOOPS_HPP
