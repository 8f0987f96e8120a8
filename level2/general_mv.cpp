// General matrix-vector products: sgemv (full storage) and sgbmv (band storage).
#include <algorithm>

#include "level2/internal/band_rows_wide.hpp"
#include "level2/internal/beta_pass.hpp"
#include "level2/internal/column_sweep.hpp"
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/level2.h"

namespace kestrun::level2::internal {
namespace {

// Columns swept together by the unit-increment loops.
constexpr int columns_per_sweep = 8;
// Band columns are short; fewer at once leave fewer rows outside the common
// ones (the column form needs no chains to hide latency).
constexpr int band_columns_per_sweep = 4;

bool is_valid_trans(const char* trans, fortran_length trans_len) {
  return option_is(trans, trans_len, "N") || option_is(trans, trans_len, "T") ||
         option_is(trans, trans_len, "C");
}

// Rows (from 0) of column j (from 1) of an m-row band matrix: max(1, j-ku) to
// min(m, j+kl), counted from 1. Empty when first > last.
// Computed in 64 bits: j + kl may exceed the range of int.
index band_first_row(index j, int ku) {
  return static_cast<index>(std::max<long long>(1, static_cast<long long>(j) - ku) - 1);
}
index band_last_row(index j, int m, int kl) {
  return static_cast<index>(std::min<long long>(m, static_cast<long long>(j) + kl) - 1);
}

// Pointer p such that p[r] is band element (r+1, j).
const float* band_column(const float* a, index j, int ku, int lda) {
  return a + general_band_position(1, j, ku, lda);
}

// y := y + temp*A(:, j) over rows first..last (from 0), y indexed directly.
void add_scaled_column(float temp, const float* column, index first, index last, float* y) {
  for (index r = first; r <= last; ++r) {
    y[r] = y[r] + temp * column[r];
  }
}

// Sum of column[r]*x[r] over rows first..last, in ascending order, from 0.
float column_dot(const float* column, index first, index last, const float* x) {
  float temp = 0.0f;
  for (index r = first; r <= last; ++r) {
    temp = temp + column[r] * x[r];
  }
  return temp;
}

// "N" form with unit increments: y := y + (alpha*x(j))*A(:, j) for every
// column j with x(j) != 0, in column order. rows(j) gives the row range;
// column(j) the column's pointer.
template <int width, typename Rows, typename Column>
void column_form_unit(int n, float alpha, const float* x, float* y, Rows rows, Column column) {
  index j = 1;
  while (j <= n) {
    column_block<width> block;
    float scale[width];
    int count = 0;
    while (j <= n && count < width) {
      if (!is_zero(x[j - 1])) {
        block.column[count] = column(j);
        rows(j, block.first[count], block.last[count]);
        scale[count] = alpha * x[j - 1];
        ++count;
      }
      ++j;
    }
    if (count == width && has_common_rows(block)) {
      add_scaled_columns(block, scale, y);
    } else {
      for (int c = 0; c < count; ++c) {
        add_scaled_column(scale[c], block.column[c], block.first[c], block.last[c], y);
      }
    }
  }
}

// Transposed form with unit increments: y(j) := y(j) + alpha*(A(:, j)'*x).
// With shifted_band, columns whose row ranges have one length and start one
// row apart (the interior of a band) go through add_shifted_column_dots.
template <typename Rows, typename Column>
void dot_form_unit(int n, float alpha, const float* x, float* y, Rows rows, Column column,
                   bool shifted_band) {
  index j = 1;
  for (; j + columns_per_sweep - 1 <= n; j += columns_per_sweep) {
    column_block<columns_per_sweep> block;
    float temp[columns_per_sweep] = {};
    for (int c = 0; c < columns_per_sweep; ++c) {
      block.column[c] = column(j + c);
      rows(j + c, block.first[c], block.last[c]);
    }
    const index length = block.last[0] - block.first[0] + 1;
    if (shifted_band &&
        block.first[0] + columns_per_sweep - 1 == block.first[columns_per_sweep - 1] &&
        block.last[columns_per_sweep - 1] - block.first[columns_per_sweep - 1] + 1 == length &&
        length > 0) {
      const float* starts[columns_per_sweep];
      for (int c = 0; c < columns_per_sweep; ++c) {
        starts[c] = block.column[c] + block.first[c];
      }
      add_shifted_column_dots<columns_per_sweep>(starts, length, x + block.first[0], temp);
    } else if (has_common_rows(block)) {
      add_column_dots(block, x, temp);
    } else {
      for (int c = 0; c < columns_per_sweep; ++c) {
        temp[c] = column_dot(block.column[c], block.first[c], block.last[c], x);
      }
    }
    for (int c = 0; c < columns_per_sweep; ++c) {
      y[j + c - 1] = y[j + c - 1] + alpha * temp[c];
    }
  }
  for (; j <= n; ++j) {
    index first = 0;
    index last = 0;
    rows(j, first, last);
    const float temp = column_dot(column(j), first, last, x);
    y[j - 1] = y[j - 1] + alpha * temp;
  }
}

}  // namespace

// y := alpha*op(A)*x + beta*y, A m-by-n in full storage.
void general_matrix_vector(const char* trans, fortran_length trans_len, int m, int n, float alpha,
                           const float* a, int lda, const float* x, int incx, float beta, float* y,
                           int incy) {
  if (!is_valid_trans(trans, trans_len) || m <= 0 || n <= 0 || lda < m) {
    return;
  }
  if (is_zero(alpha) && is_one(beta)) {
    return;
  }
  const bool no_transpose = option_is(trans, trans_len, "N");
  const int lenx = no_transpose ? n : m;
  const int leny = no_transpose ? m : n;
  const index kx = vector_start(lenx, incx);
  const index ky = vector_start(leny, incy);

  scale_by_beta(beta, y, ky, leny, incy);
  if (is_zero(alpha)) {
    return;
  }

  const auto all_rows = [m](index, index& first, index& last) {
    first = 0;
    last = m - 1;
  };
  const auto column = [a, lda](index j) { return a + full_position(1, j, lda); };
  if (option_is(trans, trans_len, "N")) {
    if (incx == 1 && incy == 1) {
      column_form_unit<columns_per_sweep>(n, alpha, x, y, all_rows, column);
      return;
    }
    index jx = kx;
    for (index j = 1; j <= n; ++j) {
      if (!is_zero(x[jx])) {
        const float temp = alpha * x[jx];
        const float* a_j = column(j);
        index iy = ky;
        for (index i = 0; i < m; ++i) {
          y[iy] = y[iy] + temp * a_j[i];
          iy += incy;
        }
      }
      jx += incx;
    }
  } else {
    if (incx == 1 && incy == 1) {
      dot_form_unit(n, alpha, x, y, all_rows, column, false);
      return;
    }
    index jy = ky;
    for (index j = 1; j <= n; ++j) {
      float temp = 0.0f;
      const float* a_j = column(j);
      index ix = kx;
      for (index i = 0; i < m; ++i) {
        temp = temp + a_j[i] * x[ix];
        ix += incx;
      }
      y[jy] = y[jy] + alpha * temp;
      jy += incy;
    }
  }
}

// y := alpha*op(A)*x + beta*y, A m-by-n in band storage with kl sub- and ku
// super-diagonals.
void general_band_matrix_vector(const char* trans, fortran_length trans_len, int m, int n, int kl,
                                int ku, float alpha, const float* a, int lda, const float* x,
                                int incx, float beta, float* y, int incy) {
  if (!is_valid_trans(trans, trans_len) || m <= 0 || n <= 0 || kl < 0 || ku < 0 ||
      lda < static_cast<long long>(kl) + ku + 1) {
    return;
  }
  if (is_zero(alpha) && is_one(beta)) {
    return;
  }
  const bool no_transpose = option_is(trans, trans_len, "N");
  const int lenx = no_transpose ? n : m;
  const int leny = no_transpose ? m : n;
  index kx = vector_start(lenx, incx);
  index ky = vector_start(leny, incy);

  scale_by_beta(beta, y, ky, leny, incy);
  if (is_zero(alpha)) {
    return;
  }

  const auto band_rows = [m, kl, ku](index j, index& first, index& last) {
    first = band_first_row(j, ku);
    last = band_last_row(j, m, kl);
  };
  const auto column = [a, ku, lda](index j) { return band_column(a, j, ku, lda); };
  if (option_is(trans, trans_len, "N")) {
    if (incx == 1 && incy == 1) {
      if (!add_general_band_columns_by_rows(m, n, kl, ku, alpha, a, lda, x, y)) {
        column_form_unit<band_columns_per_sweep>(n, alpha, x, y, band_rows, column);
      }
      return;
    }
    index jx = kx;
    for (index j = 1; j <= n; ++j) {
      if (!is_zero(x[jx])) {
        const float temp = alpha * x[jx];
        const float* a_j = column(j);
        index iy = ky;
        for (index r = band_first_row(j, ku); r <= band_last_row(j, m, kl); ++r) {
          y[iy] = y[iy] + temp * a_j[r];
          iy += incy;
        }
      }
      jx += incx;
      if (j > ku) {
        ky += incy;
      }
    }
  } else {
    if (incx == 1 && incy == 1) {
      if (!add_general_band_dots_wide(m, n, kl, ku, alpha, a, lda, x, y)) {
        dot_form_unit(n, alpha, x, y, band_rows, column, true);
      }
      return;
    }
    index jy = ky;
    for (index j = 1; j <= n; ++j) {
      float temp = 0.0f;
      const float* a_j = column(j);
      index ix = kx;
      for (index r = band_first_row(j, ku); r <= band_last_row(j, m, kl); ++r) {
        temp = temp + a_j[r] * x[ix];
        ix += incx;
      }
      y[jy] = y[jy] + alpha * temp;
      jy += incy;
      if (j > ku) {
        kx += incx;
      }
    }
  }
}

}  // namespace kestrun::level2::internal

extern "C" {

void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length trans_len) {
  kestrun::level2::internal::general_matrix_vector(trans, trans_len, *m, *n, *alpha, a, *lda, x,
                                                   *incx, *beta, y, *incy);
}

void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
            const float* beta, float* y, const int* incy, kestrun_fortran_length trans_len) {
  kestrun::level2::internal::general_band_matrix_vector(trans, trans_len, *m, *n, *kl, *ku, *alpha,
                                                        a, *lda, x, *incx, *beta, y, *incy);
}
}
