// Plain renderings of the triangular kernels' loops (strmv, stbmv, stpmv,
// strsv, stbsv, stpsv), for tests only: one statement per step, positions
// counted from 1 and walked with kx, jx, ix and kk exactly as the kernels'
// contract describes them, no fast path. The library's kernels must store
// bit for bit what these store.
//
// Each function has the signature of the kernel it renders, so that a test
// can call either through the same pointer type.
#ifndef KESTRUN_LEVEL2_TEST_PLAIN_TRIANGULAR_LOOPS_HPP
#define KESTRUN_LEVEL2_TEST_PLAIN_TRIANGULAR_LOOPS_HPP

#include <algorithm>
#include <cstddef>

#include "level2/internal/lsame.hpp"
#include <kestrun/level2.h>
#include "level2/test/plain_conventions.hpp"

namespace kestrun::level2::test::plain {

namespace triangular_detail {

using kestrun::level2::fortran_length;
using kestrun::level2::internal::lsame;
using pos = position;

// "C" is accepted next to "T". The functions below test trans just for "N", so both take the
// transposed branch, which is the same thing for real numbers.
inline bool options_valid(const char* uplo, fortran_length ul, const char* trans, fortran_length tl,
                          const char* diag, fortran_length dl) {
  return (lsame(uplo, ul, "U") || lsame(uplo, ul, "L")) &&
         (lsame(trans, tl, "N") || lsame(trans, tl, "T") || lsame(trans, tl, "C")) &&
         (lsame(diag, dl, "U") || lsame(diag, dl, "N"));
}

}  // namespace triangular_detail

// strmv, full storage.
inline void plain_strmv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const float* a, const int* lda_, float* x, const int* incx_,
                        fortran_length ul, fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  // Copied into pos so that products such as (j - 1) * lda are not computed in int.
  const pos n = *n_, lda = *lda_, incx = *incx_;
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0 || lda < n) return;
  const auto A = [&](pos i, pos j) -> float { return a[(j - 1) * lda + i - 1]; };
  const auto X = [&](pos k) -> float& { return x[k - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  // Position of x(1). With n 4 and incx -2 it is 7, and x(4) then lies at position 1.
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      pos jx = kx;
      // x is overwritten in place, so the column order matters. Column j writes only to x(1) up to
      // x(j), hence x(j) still has its input value when its turn comes.
      for (pos j = 1; j <= n; ++j) {
        // A zero x(j) skips the whole column including the diagonal, so NaN or infinity in that
        // column has no effect and a negative zero keeps its sign.
        if (nonzero(X(jx))) {
          pos ix = kx;
          for (pos i = 1; i <= j - 1; ++i) {
            X(ix) = X(ix) + X(jx) * A(i, j);
            ix += incx;
          }
          // Must come after the inner loop, which needs the value of x(j) from before the
          // multiplication.
          if (nounit) X(jx) = X(jx) * A(j, j);
        }
        jx += incx;
      }
    } else {
      kx += (n - 1) * incx;
      pos jx = kx;
      // The mirror case: column j changes x(j) and the elements below it, so the columns go from
      // last to first to meet unchanged inputs.
      for (pos j = n; j >= 1; --j) {
        if (nonzero(X(jx))) {
          pos ix = kx;
          for (pos i = n; i >= j + 1; --i) {
            X(ix) = X(ix) + X(jx) * A(i, j);
            ix -= incx;
          }
          if (nounit) X(jx) = X(jx) * A(j, j);
        }
        jx -= incx;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      // In the transposed form x(j) collects a dot product with x(1) to x(j - 1). Starting from
      // the last column keeps those elements at their input values until they are used.
      pos jx = kx + (n - 1) * incx;
      for (pos j = n; j >= 1; --j) {
        pos ix = jx;
        // Diagonal first, then the other terms going away from it, each added straight to x(j).
        // Floating-point addition is not associative, so another order could store different bits.
        if (nounit) X(jx) = X(jx) * A(j, j);
        for (pos i = j - 1; i >= 1; --i) {
          ix -= incx;
          X(jx) = X(jx) + A(i, j) * X(ix);
        }
        jx -= incx;
      }
    } else {
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        pos ix = jx;
        if (nounit) X(jx) = X(jx) * A(j, j);
        for (pos i = j + 1; i <= n; ++i) {
          ix += incx;
          X(jx) = X(jx) + A(i, j) * X(ix);
        }
        jx += incx;
      }
    }
  }
}

// stbmv, band storage.
inline void plain_stbmv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const int* k_, const float* a, const int* lda_, float* x, const int* incx_,
                        fortran_length ul, fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  const pos n = *n_, k = *k_, lda = *lda_, incx = *incx_;
  // Unlike plain_ssbmv this accepts k >= n; the row limits in the loops then cut the band to the
  // matrix.
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0 || k < 0 || lda <= k) return;
  const auto A = [&](pos i, pos j) -> float { return a[(j - 1) * lda + i - 1]; };
  const auto X = [&](pos p) -> float& { return x[p - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  const pos kplus1 = k + 1;
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        if (nonzero(X(jx))) {
          pos ix = kx;
          const pos l = kplus1 - j;
          for (pos i = std::max<pos>(1, j - k); i <= j - 1; ++i) {
            X(ix) = X(ix) + X(jx) * A(l + i, j);
            ix += incx;
          }
          if (nounit) X(jx) = X(jx) * A(kplus1, j);
        }
        jx += incx;
        // Moves the first row once the band has left the top edge, whether or not the column was
        // skipped. For k 2 that happens first after column 3, as column 4 begins at row 2.
        if (j > k) kx += incx;
      }
    } else {
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        if (nonzero(X(jx))) {
          pos ix = kx;
          const pos l = 1 - j;
          // Rows are taken from the bottom of the band upwards, starting at the position kx, which
          // belongs to row min(n, j + k).
          for (pos i = std::min(n, j + k); i >= j + 1; --i) {
            X(ix) = X(ix) + X(jx) * A(l + i, j);
            ix -= incx;
          }
          if (nounit) X(jx) = X(jx) * A(1, j);
        }
        jx -= incx;
        // With n 5 and k 2, columns 5, 4 and 3 all end at row 5. The shift after column 3 makes
        // column 2 start from row 4.
        if (n - j >= k) kx -= incx;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        // kx is moved before use and so points at x(j - 1). In column 1 it lies one step outside
        // x, but the inner loop is empty there and nothing is read.
        kx -= incx;
        pos ix = kx;
        const pos l = kplus1 - j;
        if (nounit) X(jx) = X(jx) * A(kplus1, j);
        for (pos i = j - 1; i >= std::max<pos>(1, j - k); --i) {
          X(jx) = X(jx) + A(l + i, j) * X(ix);
          ix -= incx;
        }
        jx -= incx;
      }
    } else {
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        // The same scheme upwards: kx points at x(j + 1), and for the last column, where it has
        // left the vector, no element is used.
        kx += incx;
        pos ix = kx;
        const pos l = 1 - j;
        if (nounit) X(jx) = X(jx) * A(1, j);
        for (pos i = j + 1; i <= std::min(n, j + k); ++i) {
          X(jx) = X(jx) + A(l + i, j) * X(ix);
          ix += incx;
        }
        jx += incx;
      }
    }
  }
}

// stpmv, packed storage.
inline void plain_stpmv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const float* ap, float* x, const int* incx_, fortran_length ul,
                        fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  const pos n = *n_, incx = *incx_;
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0) return;
  const auto AP = [&](pos p) -> float { return ap[p - 1]; };
  const auto X = [&](pos p) -> float& { return x[p - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      pos kk = 1;
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        if (nonzero(X(jx))) {
          pos ix = kx;
          // kk marks the first element of column j, and the loop stops just before the diagonal at
          // kk + j - 1.
          for (pos p = kk; p <= kk + j - 2; ++p) {
            X(ix) = X(ix) + X(jx) * AP(p);
            ix += incx;
          }
          if (nounit) X(jx) = X(jx) * AP(kk + j - 1);
        }
        jx += incx;
        kk += j;
      }
    } else {
      // Total number of stored elements, which is also the position of the last one: 10 for n 4.
      pos kk = (n + 1) * n / 2;
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        if (nonzero(X(jx))) {
          pos ix = kx;
          // Here kk marks the last element of column j. For n 4 and column 2, kk is 7, the loop
          // reads 7 and 6, and the diagonal is at kk - n + j, which is 5.
          for (pos p = kk; p >= kk - (n - (j + 1)); --p) {
            X(ix) = X(ix) + X(jx) * AP(p);
            ix -= incx;
          }
          if (nounit) X(jx) = X(jx) * AP(kk - n + j);
        }
        jx -= incx;
        kk -= n - j + 1;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      pos kk = (n + 1) * n / 2;
      pos jx = kx + (n - 1) * incx;
      for (pos j = n; j >= 1; --j) {
        pos ix = jx;
        if (nounit) X(jx) = X(jx) * AP(kk);
        // In upper storage the last element of a column is its diagonal, so kk points at it and
        // the loop runs back to the top. For column 4 it is 10, followed by 9, 8, 7.
        for (pos p = kk - 1; p >= kk - j + 1; --p) {
          ix -= incx;
          X(jx) = X(jx) + AP(p) * X(ix);
        }
        jx -= incx;
        kk -= j;
      }
    } else {
      pos kk = 1;
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        pos ix = jx;
        if (nounit) X(jx) = X(jx) * AP(kk);
        for (pos p = kk + 1; p <= kk + n - j; ++p) {
          ix += incx;
          X(jx) = X(jx) + AP(p) * X(ix);
        }
        jx += incx;
        // Steps over the n - j + 1 elements of lower column j to the diagonal of the next one.
        kk += n - j + 1;
      }
    }
  }
}

// strsv, full storage.
inline void plain_strsv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const float* a, const int* lda_, float* x, const int* incx_,
                        fortran_length ul, fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  const pos n = *n_, lda = *lda_, incx = *incx_;
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0 || lda < n) return;
  const auto A = [&](pos i, pos j) -> float { return a[(j - 1) * lda + i - 1]; };
  const auto X = [&](pos p) -> float& { return x[p - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      pos jx = kx + (n - 1) * incx;
      // Back substitution by columns: once x(j) is final, its multiple of column j is taken out of
      // the elements above, which are solved later.
      for (pos j = n; j >= 1; --j) {
        // A zero x(j) skips the division as well as the updates, so a zero or NaN on the diagonal
        // does not disturb it.
        if (nonzero(X(jx))) {
          // The division comes before the updates, the reverse of plain_strmv, because the updates
          // need the solved value of x(j).
          if (nounit) X(jx) = X(jx) / A(j, j);
          pos ix = jx;
          for (pos i = j - 1; i >= 1; --i) {
            ix -= incx;
            X(ix) = X(ix) - X(jx) * A(i, j);
          }
        }
        jx -= incx;
      }
    } else {
      pos jx = kx;
      // Forward substitution: a lower matrix fixes x(1) first, and each solved element is removed
      // from those below it.
      for (pos j = 1; j <= n; ++j) {
        if (nonzero(X(jx))) {
          if (nounit) X(jx) = X(jx) / A(j, j);
          pos ix = jx;
          for (pos i = j + 1; i <= n; ++i) {
            ix += incx;
            X(ix) = X(ix) - X(jx) * A(i, j);
          }
        }
        jx += incx;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      pos jx = kx;
      // With the transpose an upper matrix acts as a lower one, so the solve runs forwards. x(j)
      // gathers the terms of the elements already solved and is divided last; there is no test for
      // zero in this form.
      for (pos j = 1; j <= n; ++j) {
        pos ix = kx;
        for (pos i = 1; i <= j - 1; ++i) {
          X(jx) = X(jx) - A(i, j) * X(ix);
          ix += incx;
        }
        if (nounit) X(jx) = X(jx) / A(j, j);
        jx += incx;
      }
    } else {
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        pos ix = kx;
        // The terms are subtracted from x(j) one at a time, from row n up to j + 1. Summing them
        // first, or starting next to the diagonal, could round differently.
        for (pos i = n; i >= j + 1; --i) {
          X(jx) = X(jx) - A(i, j) * X(ix);
          ix -= incx;
        }
        if (nounit) X(jx) = X(jx) / A(j, j);
        jx -= incx;
      }
    }
  }
}

// stbsv, band storage.
inline void plain_stbsv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const int* k_, const float* a, const int* lda_, float* x, const int* incx_,
                        fortran_length ul, fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  const pos n = *n_, k = *k_, lda = *lda_, incx = *incx_;
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0 || k < 0 || lda <= k) return;
  const auto A = [&](pos i, pos j) -> float { return a[(j - 1) * lda + i - 1]; };
  const auto X = [&](pos p) -> float& { return x[p - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  const pos kplus1 = k + 1;
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        // Stands outside the test for zero on purpose: kx has to follow the column even when that
        // column is skipped, or later columns would update the wrong elements.
        kx -= incx;
        if (nonzero(X(jx))) {
          pos ix = kx;
          const pos l = kplus1 - j;
          if (nounit) X(jx) = X(jx) / A(kplus1, j);
          // At most k rows above the diagonal are updated. For k 2 and column 5 these are rows 4
          // and 3, read from stored rows 2 and 1.
          for (pos i = j - 1; i >= std::max<pos>(1, j - k); --i) {
            X(ix) = X(ix) - X(jx) * A(l + i, j);
            ix -= incx;
          }
        }
        jx -= incx;
      }
    } else {
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        // Moved for skipped columns too, so that kx points at x(j + 1) in each column.
        kx += incx;
        if (nonzero(X(jx))) {
          pos ix = kx;
          const pos l = 1 - j;
          if (nounit) X(jx) = X(jx) / A(1, j);
          for (pos i = j + 1; i <= std::min(n, j + k); ++i) {
            X(ix) = X(ix) - X(jx) * A(l + i, j);
            ix += incx;
          }
        }
        jx += incx;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        pos ix = kx;
        const pos l = kplus1 - j;
        for (pos i = std::max<pos>(1, j - k); i <= j - 1; ++i) {
          X(jx) = X(jx) - A(l + i, j) * X(ix);
          ix += incx;
        }
        if (nounit) X(jx) = X(jx) / A(kplus1, j);
        jx += incx;
        // Drops the oldest solved element from the dot product once the band no longer reaches row
        // 1.
        if (j > k) kx += incx;
      }
    } else {
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        pos ix = kx;
        const pos l = 1 - j;
        for (pos i = std::min(n, j + k); i >= j + 1; --i) {
          X(jx) = X(jx) - A(l + i, j) * X(ix);
          ix -= incx;
        }
        if (nounit) X(jx) = X(jx) / A(1, j);
        jx -= incx;
        // The shift begins when the band has left the bottom edge. For n 5 and k 2 the first one
        // follows column 3, and column 2 starts at row 4.
        if (n - j >= k) kx -= incx;
      }
    }
  }
}

// stpsv, packed storage.
inline void plain_stpsv(const char* uplo, const char* trans, const char* diag, const int* n_,
                        const float* ap, float* x, const int* incx_, fortran_length ul,
                        fortran_length tl, fortran_length dl) {
  using namespace triangular_detail;
  const pos n = *n_, incx = *incx_;
  if (!options_valid(uplo, ul, trans, tl, diag, dl) || n <= 0) return;
  const auto AP = [&](pos p) -> float { return ap[p - 1]; };
  const auto X = [&](pos p) -> float& { return x[p - 1]; };
  const bool nounit = lsame(diag, dl, "N");
  pos kx = incx != 1 ? start(*n_, *incx_) : 1;
  if (lsame(trans, tl, "N")) {
    if (lsame(uplo, ul, "U")) {
      pos kk = (n + 1) * n / 2;
      pos jx = kx + (n - 1) * incx;
      for (pos j = n; j >= 1; --j) {
        if (nonzero(X(jx))) {
          // kk is the diagonal of column j here, the last of its j elements.
          if (nounit) X(jx) = X(jx) / AP(kk);
          pos ix = jx;
          for (pos p = kk - 1; p >= kk - j + 1; --p) {
            ix -= incx;
            X(ix) = X(ix) - X(jx) * AP(p);
          }
        }
        jx -= incx;
        // Done for skipped columns as well, since kk must stay on the diagonal of the column being
        // handled.
        kk -= j;
      }
    } else {
      pos kk = 1;
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        if (nonzero(X(jx))) {
          if (nounit) X(jx) = X(jx) / AP(kk);
          pos ix = jx;
          for (pos p = kk + 1; p <= kk + n - j; ++p) {
            ix += incx;
            X(ix) = X(ix) - X(jx) * AP(p);
          }
        }
        jx += incx;
        kk += n - j + 1;
      }
    }
  } else {
    if (lsame(uplo, ul, "U")) {
      pos kk = 1;
      pos jx = kx;
      for (pos j = 1; j <= n; ++j) {
        pos ix = kx;
        // Uses the elements of column j above the diagonal together with the solved x(1) to x(j -
        // 1). Column 1 has none and goes straight to the division.
        for (pos p = kk; p <= kk + j - 2; ++p) {
          X(jx) = X(jx) - AP(p) * X(ix);
          ix += incx;
        }
        if (nounit) X(jx) = X(jx) / AP(kk + j - 1);
        jx += incx;
        kk += j;
      }
    } else {
      pos kk = (n + 1) * n / 2;
      kx += (n - 1) * incx;
      pos jx = kx;
      for (pos j = n; j >= 1; --j) {
        pos ix = kx;
        // Reads column j backwards from its last element and stops just short of the diagonal. For
        // the last column the lower limit is kk + 1, so nothing is subtracted.
        for (pos p = kk; p >= kk - (n - (j + 1)); --p) {
          X(jx) = X(jx) - AP(p) * X(ix);
          ix -= incx;
        }
        if (nounit) X(jx) = X(jx) / AP(kk - n + j);
        jx -= incx;
        kk -= n - j + 1;
      }
    }
  }
}

}  // namespace kestrun::level2::test::plain

#endif  // KESTRUN_LEVEL2_TEST_PLAIN_TRIANGULAR_LOOPS_HPP
