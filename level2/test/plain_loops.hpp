// Plain renderings of the kernels' loops, written as directly as possible from
// their description (positions counted from 1, one loop per case, no fast
// paths), for bit-for-bit comparison with the library's kernels. Each has the
// signature of the kernel it renders, so it fits a kernel_set.
//
// To add a kernel: define plain_<name> here with the kernel's signature and
// set it in plain_kernel_set() below.
#ifndef KESTRUN_LEVEL2_TEST_PLAIN_LOOPS_HPP
#define KESTRUN_LEVEL2_TEST_PLAIN_LOOPS_HPP

#include <algorithm>
#include <cstddef>

#include "level2/internal/lsame.hpp"
#include "level2/internal/storage.hpp"
#include <kestrun/level2.h>
#include <kestrun/level2_kernel_set.h>
#include "level2/test/plain_conventions.hpp"
#include "level2/test/plain_triangular_loops.hpp"
#include "level2/test/plain_update_loops.hpp"

namespace kestrun::level2::test::plain {

using kestrun::level2::fortran_length;
using kestrun::level2::internal::is_one;
using kestrun::level2::internal::is_zero;

inline bool same(const char* option, fortran_length length, const char* literal) {
  return kestrun::level2::internal::lsame(option, length, literal);
}

// The beta pass over leny elements of y from position ky (from 1).
inline void beta_pass(float beta, float* y, position ky, int leny, int incy) {
  // With beta one y is not even rewritten, so its bits stay as they were, including those of a
  // NaN.
  if (is_one(beta)) {
    return;
  }
  position iy = ky;
  for (int i = 1; i <= leny; ++i) {
    // Zero is stored and not computed: 0 * NaN would be NaN and 0 * -3 would be -0. This way the
    // old contents of y have no influence at all.
    if (is_zero(beta)) {
      y[iy - 1] = 0.0f;
    } else {
      y[iy - 1] = beta * y[iy - 1];
    }
    iy += incy;
  }
}

// Without transposition the result is built column by column, adding a multiple of each column of
// a to y. Otherwise each element of y receives one dot product of a column with x.
inline void plain_sgemv(const char* trans, const int* m_, const int* n_, const float* alpha_,
                        const float* a, const int* lda_, const float* x, const int* incx_,
                        const float* beta_, float* y, const int* incy_, fortran_length trans_len) {
  const int m = *m_, n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
  const float alpha = *alpha_, beta = *beta_;
  const bool valid_trans =
      same(trans, trans_len, "N") || same(trans, trans_len, "T") || same(trans, trans_len, "C");
  // Invalid arguments end the call before anything is stored, and no error is reported.
  if (!valid_trans || m <= 0 || n <= 0 || lda < m) return;
  if (is_zero(alpha) && is_one(beta)) return;
  // Columns lie lda elements apart. With lda 6, A(2, 3) is a[2 * 6 + 1], or a[13]. The index is
  // computed in position, which is wider than int on 64-bit platforms.
  const auto A = [&](position i, position j) { return a[(j - 1) * lda + i - 1]; };
  const int lenx = same(trans, trans_len, "N") ? n : m;
  const int leny = same(trans, trans_len, "N") ? m : n;
  // For a negative increment the walk begins at the far end: length 3 with increment -2 starts at
  // 5 and visits 5, 3, 1.
  const position kx = start(lenx, incx), ky = start(leny, incy);
  beta_pass(beta, y, ky, leny, incy);
  // From here on a and x are needed; with alpha zero they are never read, so a NaN in them cannot
  // reach y.
  if (is_zero(alpha)) return;
  if (same(trans, trans_len, "N")) {
    position jx = kx;
    for (int j = 1; j <= n; ++j) {
      // The skip can be seen in the results: a zero x times an infinity or NaN in the column would
      // give NaN, while skipping leaves y alone. A faster kernel has to make the same decision per
      // column.
      if (!is_zero(x[jx - 1])) {
        const float temp = alpha * x[jx - 1];
        position iy = ky;
        for (int i = 1; i <= m; ++i) {
          y[iy - 1] = y[iy - 1] + temp * A(i, j);
          iy += incy;
        }
      }
      jx += incx;
    }
  } else {
    position jy = ky;
    for (int j = 1; j <= n; ++j) {
      // The transposed form has no test for zero, so a NaN or infinity in a does reach y here even
      // where x is zero. The sum starts at +0 and is multiplied by alpha once, at the end.
      float temp = 0.0f;
      position ix = kx;
      for (int i = 1; i <= m; ++i) {
        temp = temp + A(i, j) * x[ix - 1];
        ix += incx;
      }
      y[jy - 1] = y[jy - 1] + alpha * temp;
      jy += incy;
    }
  }
}

// Same two forms as plain_sgemv, restricted to the rows of each column that lie both inside the
// band and inside the matrix.
inline void plain_sgbmv(const char* trans, const int* m_, const int* n_, const int* kl_,
                        const int* ku_, const float* alpha_, const float* a, const int* lda_,
                        const float* x, const int* incx_, const float* beta_, float* y,
                        const int* incy_, fortran_length trans_len) {
  const int m = *m_, n = *n_, kl = *kl_, ku = *ku_, lda = *lda_, incx = *incx_, incy = *incy_;
  const float alpha = *alpha_, beta = *beta_;
  const bool valid_trans =
      same(trans, trans_len, "N") || same(trans, trans_len, "T") || same(trans, trans_len, "C");
  // The sum is formed in long long because kl + ku + 1 can exceed the range of int.
  if (!valid_trans || m <= 0 || n <= 0 || kl < 0 || ku < 0 ||
      lda < static_cast<long long>(kl) + ku + 1)
    return;
  if (is_zero(alpha) && is_one(beta)) return;
  const auto A = [&](position row, position j) { return a[(j - 1) * lda + row - 1]; };
  const int lenx = same(trans, trans_len, "N") ? n : m;
  const int leny = same(trans, trans_len, "N") ? m : n;
  position kx = start(lenx, incx), ky = start(leny, incy);
  beta_pass(beta, y, ky, leny, incy);
  if (is_zero(alpha)) return;
  const position kup1 = static_cast<position>(ku) + 1;
  if (same(trans, trans_len, "N")) {
    position jx = kx;
    for (position j = 1; j <= n; ++j) {
      if (!is_zero(x[jx - 1])) {
        const float temp = alpha * x[jx - 1];
        position iy = ky;
        // Turns matrix row i into stored row k + i. With ku 2 and column 4, k is -1, so rows 2, 3
        // and 4 are found in stored rows 1, 2 and 3, the diagonal last of these.
        const position k = kup1 - j;
        for (position i = std::max<position>(1, j - ku); i <= std::min<position>(m, j + kl); ++i) {
          y[iy - 1] = y[iy - 1] + temp * A(k + i, j);
          iy += incy;
        }
      }
      jx += incx;
      // The first row of a column stays 1 until the band has left the top edge. With ku 2, columns
      // 1 to 3 start at row 1 and column 4 at row 2, so the first shift follows column 3.
      if (j > ku) ky += incy;
    }
  } else {
    position jy = ky;
    for (position j = 1; j <= n; ++j) {
      float temp = 0.0f;
      position ix = kx;
      const position k = kup1 - j;
      for (position i = std::max<position>(1, j - ku); i <= std::min<position>(m, j + kl); ++i) {
        temp = temp + A(k + i, j) * x[ix - 1];
        ix += incx;
      }
      y[jy - 1] = y[jy - 1] + alpha * temp;
      jy += incy;
      // Here the dot product runs along x, so it is the start in x that follows the top of the
      // band.
      if (j > ku) kx += incx;
    }
  }
}

// One triangle is stored, so each off-diagonal element serves twice in the same pass: times temp1
// it goes to y(i), and times x(i) it goes into temp2 for y(j). x is not tested for zero.
inline void plain_ssymv(const char* uplo, const int* n_, const float* alpha_, const float* a,
                        const int* lda_, const float* x, const int* incx_, const float* beta_,
                        float* y, const int* incy_, fortran_length uplo_len) {
  const int n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
  const float alpha = *alpha_, beta = *beta_;
  if (!(same(uplo, uplo_len, "U") || same(uplo, uplo_len, "L")) || n <= 0 || lda < n) return;
  if (is_zero(alpha) && is_one(beta)) return;
  const auto A = [&](position i, position j) { return a[(j - 1) * lda + i - 1]; };
  const position kx = start(n, incx), ky = start(n, incy);
  beta_pass(beta, y, ky, n, incy);
  if (is_zero(alpha)) return;
  position jx = kx, jy = ky;
  if (same(uplo, uplo_len, "U")) {
    for (int j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      position ix = kx, iy = ky;
      for (int i = 1; i <= j - 1; ++i) {
        y[iy - 1] = y[iy - 1] + temp1 * A(i, j);
        temp2 = temp2 + A(i, j) * x[ix - 1];
        ix += incx;
        iy += incy;
      }
      // Evaluated from left to right: the diagonal term is added first, then alpha * temp2. Adding
      // the two terms together first could round differently.
      y[jy - 1] = y[jy - 1] + temp1 * A(j, j) + alpha * temp2;
      jx += incx;
      jy += incy;
    }
  } else {
    for (int j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      // The diagonal term goes in before the column is walked and temp2 after it. The inner loop
      // touches only rows below j, so y(j) is unchanged in between.
      y[jy - 1] = y[jy - 1] + temp1 * A(j, j);
      // Both positions start on the diagonal and move before use, so the first element handled is
      // row j + 1.
      position ix = jx, iy = jy;
      for (int i = j + 1; i <= n; ++i) {
        ix += incx;
        iy += incy;
        y[iy - 1] = y[iy - 1] + temp1 * A(i, j);
        temp2 = temp2 + A(i, j) * x[ix - 1];
      }
      y[jy - 1] = y[jy - 1] + alpha * temp2;
      jx += incx;
      jy += incy;
    }
  }
}

inline void plain_ssbmv(const char* uplo, const int* n_, const int* k_, const float* alpha_,
                        const float* a, const int* lda_, const float* x, const int* incx_,
                        const float* beta_, float* y, const int* incy_, fortran_length uplo_len) {
  const int n = *n_, k = *k_, lda = *lda_, incx = *incx_, incy = *incy_;
  const float alpha = *alpha_, beta = *beta_;
  // A band as wide as the matrix or wider (k >= n) is refused, and y then stays unscaled too.
  if (!(same(uplo, uplo_len, "U") || same(uplo, uplo_len, "L")) || n <= 0 || k < 0 || k >= n ||
      lda < k + 1)
    return;
  if (is_zero(alpha) && is_one(beta)) return;
  const auto A = [&](position row, position j) { return a[(j - 1) * lda + row - 1]; };
  position kx = start(n, incx), ky = start(n, incy);
  beta_pass(beta, y, ky, n, incy);
  if (is_zero(alpha)) return;
  position jx = kx, jy = ky;
  if (same(uplo, uplo_len, "U")) {
    const position kplus1 = k + 1;
    for (position j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      position ix = kx, iy = ky;
      // Row offset for upper storage, with the diagonal in stored row k + 1. For k 2 and column 5,
      // l is -2, so rows 3 and 4 are read from stored rows 1 and 2.
      const position l = kplus1 - j;
      for (position i = std::max<position>(1, j - k); i <= j - 1; ++i) {
        y[iy - 1] = y[iy - 1] + temp1 * A(l + i, j);
        temp2 = temp2 + A(l + i, j) * x[ix - 1];
        ix += incx;
        iy += incy;
      }
      y[jy - 1] = y[jy - 1] + temp1 * A(kplus1, j) + alpha * temp2;
      jx += incx;
      jy += incy;
      // Both starts move together, because x and y are walked over the same rows.
      if (j > k) {
        kx += incx;
        ky += incy;
      }
    }
  } else {
    for (position j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      y[jy - 1] = y[jy - 1] + temp1 * A(1, j);
      // In lower storage the diagonal is in stored row 1, so for column 5 the offset is -4 and row
      // 6 is read from stored row 2.
      const position l = 1 - j;
      position ix = jx, iy = jy;
      for (position i = j + 1; i <= std::min<position>(n, j + k); ++i) {
        ix += incx;
        iy += incy;
        y[iy - 1] = y[iy - 1] + temp1 * A(l + i, j);
        temp2 = temp2 + A(l + i, j) * x[ix - 1];
      }
      y[jy - 1] = y[jy - 1] + alpha * temp2;
      jx += incx;
      jy += incy;
    }
  }
}

inline void plain_sspmv(const char* uplo, const int* n_, const float* alpha_, const float* ap,
                        const float* x, const int* incx_, const float* beta_, float* y,
                        const int* incy_, fortran_length uplo_len) {
  const int n = *n_, incx = *incx_, incy = *incy_;
  const float alpha = *alpha_, beta = *beta_;
  if (!(same(uplo, uplo_len, "U") || same(uplo, uplo_len, "L")) || n <= 0) return;
  if (is_zero(alpha) && is_one(beta)) return;
  const auto AP = [&](position p) { return ap[p - 1]; };
  const position kx = start(n, incx), ky = start(n, incy);
  beta_pass(beta, y, ky, n, incy);
  if (is_zero(alpha)) return;
  // kk is the position in ap of the first stored element of column j, kept up to date by the step
  // at the end of each column.
  position kk = 1, jx = kx, jy = ky;
  if (same(uplo, uplo_len, "U")) {
    for (position j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      position ix = kx, iy = ky;
      // Covers the elements above the diagonal, which itself is at kk + j - 1. For column 1 the
      // upper bound is 0 and nothing runs.
      for (position k = kk; k <= kk + j - 2; ++k) {
        y[iy - 1] = y[iy - 1] + temp1 * AP(k);
        temp2 = temp2 + AP(k) * x[ix - 1];
        ix += incx;
        iy += incy;
      }
      y[jy - 1] = y[jy - 1] + temp1 * AP(kk + j - 1) + alpha * temp2;
      jx += incx;
      jy += incy;
      // Upper column j holds j elements, so kk takes the values 1, 2, 4, 7.
      kk += j;
    }
  } else {
    for (position j = 1; j <= n; ++j) {
      const float temp1 = alpha * x[jx - 1];
      float temp2 = 0.0f;
      y[jy - 1] = y[jy - 1] + temp1 * AP(kk);
      position ix = jx, iy = jy;
      for (position k = kk + 1; k <= kk + n - j; ++k) {
        ix += incx;
        iy += incy;
        y[iy - 1] = y[iy - 1] + temp1 * AP(k);
        temp2 = temp2 + AP(k) * x[ix - 1];
      }
      y[jy - 1] = y[jy - 1] + alpha * temp2;
      jx += incx;
      jy += incy;
      // Lower column j holds n - j + 1 elements with the diagonal first. For n 4, kk takes the
      // values 1, 5, 8, 10.
      kk += n - j + 1;
    }
  }
}

// The plain renderings as a kernel set; kernels without one stay null.
inline kernel_set plain_kernel_set() {
  kernel_set set;
  // Each assignment also checks at build time that the plain function fits the signature of the
  // member it is stored in.
  set.sgemv = plain_sgemv;
  set.sgbmv = plain_sgbmv;
  set.ssymv = plain_ssymv;
  set.ssbmv = plain_ssbmv;
  set.sspmv = plain_sspmv;
  set.strmv = plain_strmv;
  set.stbmv = plain_stbmv;
  set.stpmv = plain_stpmv;
  set.strsv = plain_strsv;
  set.stbsv = plain_stbsv;
  set.stpsv = plain_stpsv;
  set.sger = plain_sger;
  set.ssyr = plain_ssyr;
  set.sspr = plain_sspr;
  set.ssyr2 = plain_ssyr2;
  set.sspr2 = plain_sspr2;
  return set;
}

}  // namespace kestrun::level2::test::plain

#endif  // KESTRUN_LEVEL2_TEST_PLAIN_LOOPS_HPP
