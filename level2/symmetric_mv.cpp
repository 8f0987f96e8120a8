// Symmetric matrix-vector products: ssymv (full storage), ssbmv (band storage)
// and sspmv (packed storage).
//
// The three kernels share two loops, one per triangle, over an accessor that
// yields a pointer p to column j with p[r] = element (r+1, j) of the stored
// triangle, and the range of the column's off-diagonal rows.
#include <algorithm>

#include "level2/internal/band_rows_wide.hpp"
#include "level2/internal/beta_pass.hpp"
#include "level2/internal/column_sweep.hpp"
#include "level2/internal/storage.hpp"
#include "level2/level2.h"

namespace kestrun::level2::internal {
namespace {

// Columns swept together by the unit-increment loops.
constexpr int columns_per_sweep = 8;

bool is_valid_uplo(const char* uplo, fortran_length uplo_len) {
  return option_is(uplo, uplo_len, "U") || option_is(uplo, uplo_len, "L");
}

// Upper triangle, columns left to right. first_row(j) is the first
// off-diagonal row (from 0) of column j; the last is j-2 (row j-1).
template <typename Column, typename FirstRow>
void upper_general(int n, float alpha, const float* x, int incx, float* y, int incy, Column column,
                   FirstRow first_row) {
  const index kx = vector_start(n, incx);
  const index ky = vector_start(n, incy);
  index jx = kx;
  index jy = ky;
  for (index j = 1; j <= n; ++j) {
    const float temp1 = alpha * x[jx];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    const index first = first_row(j);
    index ix = kx + first * incx;
    index iy = ky + first * incy;
    for (index r = first; r <= j - 2; ++r) {
      y[iy] = y[iy] + temp1 * a_j[r];
      temp2 = temp2 + a_j[r] * x[ix];
      ix += incx;
      iy += incy;
    }
    y[jy] = y[jy] + temp1 * a_j[j - 1] + alpha * temp2;
    jx += incx;
    jy += incy;
  }
}

// Interior sweeps of a band with k >= columns_per_sweep off-diagonals, where
// every column of the sweep holds all k of them. The dot products need no y
// and go first, by band rows (add_shifted_column_dots); the y updates follow
// in the order of the one-column loops, the rows that not all the sweep's
// columns reach taken row by row.

// Upper band, columns j .. j+width-1 with j-1-k >= 0 (rows from 0).
template <int width, typename Column>
void upper_band_sweep(index j, int k, float alpha, const float* x, float* y, Column column) {
  column_block<width> block;
  const float* starts[width];
  float temp1[width];
  float temp2[width] = {};
  for (int c = 0; c < width; ++c) {
    const index jc = j + c;
    block.column[c] = column(jc);
    block.first[c] = jc - 1 - k;
    block.last[c] = j - 2;
    starts[c] = block.column[c] + block.first[c];
    temp1[c] = alpha * x[jc - 1];
  }
  add_shifted_column_dots<width>(starts, k, x + block.first[0], temp2);
  add_scaled_columns(block, temp1, y);
  // The sweep's own triangle: row j-1+t first takes column j+t's diagonal
  // term, then the terms of the later columns.
  for (int t = 0; t < width; ++t) {
    const index r = j - 1 + t;
    float y_r = y[r] + temp1[t] * block.column[t][r] + alpha * temp2[t];
    for (int c = t + 1; c < width; ++c) {
      y_r = y_r + temp1[c] * block.column[c][r];
    }
    y[r] = y_r;
  }
}

// Lower band, columns j .. j+width-1 with j+width-1+k <= n (rows from 0).
template <int width, typename Column>
void lower_band_sweep(index j, int k, float alpha, const float* x, float* y, Column column) {
  column_block<width> block;
  const float* starts[width];
  float temp1[width];
  float temp2[width] = {};
  const index below = j + width - 1;  // first row below the sweep's triangle
  for (int c = 0; c < width; ++c) {
    const index jc = j + c;
    block.column[c] = column(jc);
    block.first[c] = below;
    block.last[c] = jc - 1 + k;
    starts[c] = block.column[c] + jc;
    temp1[c] = alpha * x[jc - 1];
  }
  add_shifted_column_dots<width>(starts, k, x + j, temp2);
  // The sweep's own triangle: row j-1+t takes the terms of the earlier
  // columns, then column j+t's diagonal term.
  for (int t = 0; t < width; ++t) {
    const index r = j - 1 + t;
    float y_r = y[r];
    for (int c = 0; c < t; ++c) {
      y_r = y_r + temp1[c] * block.column[c][r];
    }
    y[r] = y_r + temp1[t] * block.column[t][r];
  }
  add_scaled_columns(block, temp1, y);
  for (int c = 0; c < width; ++c) {
    y[j + c - 1] = y[j + c - 1] + alpha * temp2[c];
  }
}

// Upper triangle with unit increments: columns go in sweeps of
// columns_per_sweep over the rows above the sweep's first column; the
// triangle that the sweep's columns share with their diagonals follows column
// by column, in the order of the one-column loop.
// band_k is the band's number of off-diagonals, or -1 for a full triangle.
template <typename Column, typename FirstRow>
void upper_unit(int n, float alpha, const float* x, float* y, Column column, FirstRow first_row,
                int band_k) {
  constexpr int width = columns_per_sweep;
  index j = 1;
  for (; j + width - 1 <= n; j += width) {
    if (band_k >= width && j - 1 - band_k >= 0) {
      upper_band_sweep<width>(j, band_k, alpha, x, y, column);
      continue;
    }
    column_block<width> block;
    float temp1[width];
    float temp2[width] = {};
    for (int c = 0; c < width; ++c) {
      block.column[c] = column(j + c);
      block.first[c] = first_row(j + c);
      block.last[c] = j - 2;
      temp1[c] = alpha * x[j + c - 1];
    }
    if (has_common_rows(block)) {
      add_scaled_columns_and_dots(block, temp1, y, x, temp2);
    } else {
      for (int c = 0; c < width; ++c) {
        for (index r = block.first[c]; r <= j - 2; ++r) {
          y[r] = y[r] + temp1[c] * block.column[c][r];
          temp2[c] = temp2[c] + block.column[c][r] * x[r];
        }
      }
    }
    for (int c = 0; c < width; ++c) {
      const index jc = j + c;
      const float* a_j = block.column[c];
      const float t1 = temp1[c];
      float t2 = temp2[c];
      for (index r = std::max(block.first[c], j - 1); r <= jc - 2; ++r) {
        y[r] = y[r] + t1 * a_j[r];
        t2 = t2 + a_j[r] * x[r];
      }
      y[jc - 1] = y[jc - 1] + t1 * a_j[jc - 1] + alpha * t2;
    }
  }
  for (; j <= n; ++j) {
    const float temp1 = alpha * x[j - 1];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    for (index r = first_row(j); r <= j - 2; ++r) {
      y[r] = y[r] + temp1 * a_j[r];
      temp2 = temp2 + a_j[r] * x[r];
    }
    y[j - 1] = y[j - 1] + temp1 * a_j[j - 1] + alpha * temp2;
  }
}

// Lower triangle, columns left to right. last_row(j) is the last
// off-diagonal row (from 0) of column j; the first is j (row j+1).
template <typename Column, typename LastRow>
void lower_general(int n, float alpha, const float* x, int incx, float* y, int incy, Column column,
                   LastRow last_row) {
  index jx = vector_start(n, incx);
  index jy = vector_start(n, incy);
  for (index j = 1; j <= n; ++j) {
    const float temp1 = alpha * x[jx];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    y[jy] = y[jy] + temp1 * a_j[j - 1];
    index ix = jx;
    index iy = jy;
    for (index r = j; r <= last_row(j); ++r) {
      ix += incx;
      iy += incy;
      y[iy] = y[iy] + temp1 * a_j[r];
      temp2 = temp2 + a_j[r] * x[ix];
    }
    y[jy] = y[jy] + alpha * temp2;
    jx += incx;
    jy += incy;
  }
}

// Lower triangle with unit increments: per sweep, the diagonals and the
// triangle shared by the sweep's columns go first, column by column; then the
// rows below the sweep go through all its columns at once; the closing term
// alpha*temp2 of each diagonal comes last (no later term of the sweep touches
// those elements).
// band_k is the band's number of off-diagonals, or -1 for a full triangle.
template <typename Column, typename LastRow>
void lower_unit(int n, float alpha, const float* x, float* y, Column column, LastRow last_row,
                int band_k) {
  constexpr int width = columns_per_sweep;
  index j = 1;
  for (; j + width - 1 <= n; j += width) {
    if (band_k >= width && j + width - 1 + band_k <= n) {
      lower_band_sweep<width>(j, band_k, alpha, x, y, column);
      continue;
    }
    column_block<width> block;
    float temp1[width];
    float temp2[width] = {};
    const index below = j + width - 1;  // first row (from 0) below the sweep's triangle
    for (int c = 0; c < width; ++c) {
      const index jc = j + c;
      const float* a_j = column(jc);
      block.column[c] = a_j;
      block.first[c] = below;
      block.last[c] = last_row(jc);
      const float t1 = alpha * x[jc - 1];
      float t2 = 0.0f;
      temp1[c] = t1;
      y[jc - 1] = y[jc - 1] + t1 * a_j[jc - 1];
      for (index r = jc; r <= std::min(block.last[c], below - 1); ++r) {
        y[r] = y[r] + t1 * a_j[r];
        t2 = t2 + a_j[r] * x[r];
      }
      temp2[c] = t2;
    }
    if (has_common_rows(block)) {
      add_scaled_columns_and_dots(block, temp1, y, x, temp2);
    } else {
      for (int c = 0; c < width; ++c) {
        for (index r = below; r <= block.last[c]; ++r) {
          y[r] = y[r] + temp1[c] * block.column[c][r];
          temp2[c] = temp2[c] + block.column[c][r] * x[r];
        }
      }
    }
    for (int c = 0; c < width; ++c) {
      y[j + c - 1] = y[j + c - 1] + alpha * temp2[c];
    }
  }
  for (; j <= n; ++j) {
    const float temp1 = alpha * x[j - 1];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    y[j - 1] = y[j - 1] + temp1 * a_j[j - 1];
    for (index r = j; r <= last_row(j); ++r) {
      y[r] = y[r] + temp1 * a_j[r];
      temp2 = temp2 + a_j[r] * x[r];
    }
    y[j - 1] = y[j - 1] + alpha * temp2;
  }
}

// No wide-vector path: the loops below serve.
constexpr auto no_wide_path = [](float, const float*, float*) { return false; };

// Steps common to the three kernels after their validity test: the quick
// return, the beta pass, and the loop of the named triangle. With unit
// increments the upper triangle goes first to wide_upper(alpha, x, y), which
// returns false when it has done nothing.
template <typename Column, typename FirstRow, typename LastRow, typename WideUpper>
void symmetric_product(const char* uplo, fortran_length uplo_len, int n, float alpha,
                       const float* x, int incx, float beta, float* y, int incy, Column column,
                       FirstRow upper_first_row, LastRow lower_last_row, int band_k,
                       WideUpper wide_upper) {
  if (is_zero(alpha) && is_one(beta)) {
    return;
  }
  scale_by_beta(beta, y, vector_start(n, incy), n, incy);
  if (is_zero(alpha)) {
    return;
  }
  const bool unit = incx == 1 && incy == 1;
  if (option_is(uplo, uplo_len, "U")) {
    if (unit) {
      if (!wide_upper(alpha, x, y)) {
        upper_unit(n, alpha, x, y, column, upper_first_row, band_k);
      }
    } else {
      upper_general(n, alpha, x, incx, y, incy, column, upper_first_row);
    }
  } else {
    if (unit) {
      lower_unit(n, alpha, x, y, column, lower_last_row, band_k);
    } else {
      lower_general(n, alpha, x, incx, y, incy, column, lower_last_row);
    }
  }
}

}  // namespace

// y := alpha*A*x + beta*y, A symmetric of order n, one triangle in full storage.
void symmetric_matrix_vector(const char* uplo, fortran_length uplo_len, int n, float alpha,
                             const float* a, int lda, const float* x, int incx, float beta,
                             float* y, int incy) {
  if (!is_valid_uplo(uplo, uplo_len) || n <= 0 || lda < n) {
    return;
  }
  symmetric_product(
      uplo, uplo_len, n, alpha, x, incx, beta, y, incy,
      [a, lda](index j) { return a + full_position(1, j, lda); }, [](index) { return index{0}; },
      [n](index) { return index{n} - 1; }, -1, no_wide_path);
}

// y := alpha*A*x + beta*y, A symmetric band of order n with k off-diagonals.
void symmetric_band_matrix_vector(const char* uplo, fortran_length uplo_len, int n, int k,
                                  float alpha, const float* a, int lda, const float* x, int incx,
                                  float beta, float* y, int incy) {
  if (!is_valid_uplo(uplo, uplo_len) || n <= 0 || k < 0 || k >= n || lda < k + 1) {
    return;
  }
  if (option_is(uplo, uplo_len, "U")) {
    symmetric_product(
        uplo, uplo_len, n, alpha, x, incx, beta, y, incy,
        [a, lda, k](index j) { return a + upper_band_position(1, j, k, lda); },
        [k](index j) { return std::max<index>(0, j - 1 - k); }, [](index) { return index{0}; }, k,
        [=](float alpha_, const float* x_, float* y_) {
          return symmetric_upper_band_by_rows(n, k, alpha_, a, lda, x_, y_);
        });
  } else {
    symmetric_product(
        uplo, uplo_len, n, alpha, x, incx, beta, y, incy,
        [a, lda](index j) { return a + lower_band_position(1, j, lda); },
        [](index) { return index{0}; }, [n, k](index j) { return std::min<index>(n, j + k) - 1; },
        k, no_wide_path);
  }
}

// y := alpha*A*x + beta*y, A symmetric of order n, packed.
void symmetric_packed_matrix_vector(const char* uplo, fortran_length uplo_len, int n, float alpha,
                                    const float* ap, const float* x, int incx, float beta, float* y,
                                    int incy) {
  if (!is_valid_uplo(uplo, uplo_len) || n <= 0) {
    return;
  }
  if (option_is(uplo, uplo_len, "U")) {
    symmetric_product(
        uplo, uplo_len, n, alpha, x, incx, beta, y, incy,
        [ap](index j) { return ap + upper_packed_position(1, j); }, [](index) { return index{0}; },
        [](index) { return index{0}; }, -1, no_wide_path);
  } else {
    symmetric_product(
        uplo, uplo_len, n, alpha, x, incx, beta, y, incy,
        [ap, n](index j) { return ap + lower_packed_position(1, j, n); },
        [](index) { return index{0}; }, [n](index) { return index{n} - 1; }, -1, no_wide_path);
  }
}

}  // namespace kestrun::level2::internal

extern "C" {

void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len) {
  kestrun::level2::internal::symmetric_matrix_vector(uplo, uplo_len, *n, *alpha, a, *lda, x, *incx,
                                                     *beta, y, *incy);
}

void ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length uplo_len) {
  kestrun::level2::internal::symmetric_band_matrix_vector(uplo, uplo_len, *n, *k, *alpha, a, *lda,
                                                          x, *incx, *beta, y, *incy);
}

void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x,
            const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len) {
  kestrun::level2::internal::symmetric_packed_matrix_vector(uplo, uplo_len, *n, *alpha, ap, x,
                                                            *incx, *beta, y, *incy);
}
}
