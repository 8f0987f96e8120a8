// Symmetric matrix-vector products: ssymv (full storage), ssbmv (band storage)
// and sspmv (packed storage).
//
// The three kernels share two loops, one per triangle, over an accessor that
// yields a pointer p to column j with p[r] = element (r+1, j) of the stored
// triangle, and the range of the column's off-diagonal rows.
#include <algorithm>
#include <memory>
#include <new>

#include "level2/internal/arguments.hpp"
#include "level2/internal/band_rows_wide.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/product_window_wide.hpp"
#include "level2/internal/beta_pass.hpp"
#include "level2/internal/column_sweep.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/symmetric_band_tiles.hpp"
#include "level2/internal/symmetric_phases.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// Upper triangle, columns from_column to to_column left to right. The
// off-diagonal rows (from 0) of column j are [first_row(j), j-1).
template <typename Column, typename FirstRow>
void upper_general(int n, float alpha, const float* x, int incx, float* y, int incy, Column column,
                   FirstRow first_row, index from_column, index to_column) {
  const index kx = vector_start(n, incx);
  const index ky = vector_start(n, incy);
  index jx = kx + (from_column - 1) * incx;
  index jy = ky + (from_column - 1) * incy;
  for (index j = from_column; j <= to_column; ++j) {
    const float temp1 = alpha * x[jx];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    const index first = first_row(j);
    index ix = kx + first * incx;
    index iy = ky + first * incy;
    for (index r = first; r < j - 1; ++r) {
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

// Lower triangle, columns from_column to n left to right. The off-diagonal
// rows (from 0) of column j are [j, rows_end(j)).
template <typename Column, typename RowsEnd>
void lower_general(int n, float alpha, const float* x, int incx, float* y, int incy, Column column,
                   RowsEnd rows_end, index from_column) {
  index jx = vector_start(n, incx) + (from_column - 1) * incx;
  index jy = vector_start(n, incy) + (from_column - 1) * incy;
  for (index j = from_column; j <= n; ++j) {
    const float temp1 = alpha * x[jx];
    float temp2 = 0.0f;
    const float* a_j = column(j);
    y[jy] = y[jy] + temp1 * a_j[j - 1];
    index ix = jx;
    index iy = jy;
    for (index r = j; r < rows_end(j); ++r) {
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

// Columns j .. j+width-1 (from 1) of a sweep: each column's pointer, the
// rows of its y update (rows(jc)), temp1 = alpha*x(jc), and temp2, its dot
// product, from 0.
template <int width>
struct sweep_columns {
  column_block<width> block;
  float temp1[width];
  float temp2[width] = {};

  template <typename Column, typename Rows>
  sweep_columns(index j, float alpha, const float* x, Column column, Rows rows) {
    for (int c = 0; c < width; ++c) {
      const index jc = j + c;
      block.column[c] = column(jc);
      block.rows[c] = rows(jc);
      temp1[c] = alpha * x[jc - 1];
    }
  }
};

// y(r) := y(r) + temp1(c)*a(r, c) and temp2(c) := temp2(c) + a(r, c)*x(r)
// over the rows of every column of the sweep: all columns at once where they
// share rows, otherwise column after column.
template <int width>
void add_sweep_terms(sweep_columns<width>& sweep, const float* x, float* y) {
  const column_block<width>& block = sweep.block;
  if (has_common_rows(block)) {
    add_scaled_columns_and_dots(block, sweep.temp1, y, x, sweep.temp2);
    return;
  }
  for (int c = 0; c < width; ++c) {
    for (index r = block.rows[c].first; r < block.rows[c].end; ++r) {
      y[r] = y[r] + sweep.temp1[c] * block.column[c][r];
      sweep.temp2[c] = sweep.temp2[c] + block.column[c][r] * x[r];
    }
  }
}

// Interior sweeps of a band with k >= columns_per_sweep off-diagonals, where
// every column of the sweep holds all k of them: the sweep's columns, temp2
// their dot products with x over the k band rows from row dots_from(jc) of
// column jc. The dot products need no y and go first, by band rows
// (add_shifted_column_dots, or with eight_lane_dots in one eight-lane
// vector, add_shifted_column_dots_eight); the y updates (upper_band_sweep,
// lower_band_sweep) follow in the order of the one-column loops, the rows
// that not all the sweep's columns reach taken row by row.
template <int width, bool eight_lane_dots, typename Column, typename Rows, typename DotsFrom>
sweep_columns<width> band_sweep(index j, int k, float alpha, const float* x, Column column,
                                Rows rows, DotsFrom dots_from) {
  static_assert(!eight_lane_dots || width == eight_lanes);
  sweep_columns<width> sweep(j, alpha, x, column, rows);
  const float* starts[width];
  for (int c = 0; c < width; ++c) {
    starts[c] = sweep.block.column[c] + dots_from(j + c);
  }
  if constexpr (eight_lane_dots) {
    add_shifted_column_dots_eight(starts, k, x + dots_from(j), sweep.temp2);
  } else {
    add_shifted_column_dots<width>(starts, k, x + dots_from(j), sweep.temp2);
  }
  return sweep;
}

// Upper band, columns j .. j+width-1 with j-1-k >= 0 (rows from 0).
template <int width, bool eight_lane_dots, typename Column>
void upper_band_sweep(index j, int k, float alpha, const float* x, float* y, Column column) {
  const auto [block, temp1, temp2] = band_sweep<width, eight_lane_dots>(
      j, k, alpha, x, column,
      [&](index jc) {
        return row_range{jc - 1 - k, j - 1};
      },
      [k](index jc) { return jc - 1 - k; });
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
template <int width, bool eight_lane_dots, typename Column>
void lower_band_sweep(index j, int k, float alpha, const float* x, float* y, Column column) {
  const index below = j + width - 1;  // first row below the sweep's triangle
  const auto [block, temp1, temp2] = band_sweep<width, eight_lane_dots>(
      j, k, alpha, x, column,
      [&](index jc) {
        return row_range{below, jc + k};
      },
      [](index jc) { return jc; });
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

// Upper triangle with unit increments, columns j .. j+columns_per_sweep-1:
// the rows above the sweep's first column go through all its columns at
// once; the triangle that the sweep's columns share with their diagonals
// follows column by column, in the order of the one-column loop.
// band_k is the band's number of off-diagonals, or -1 for a full triangle.
template <bool eight_lane_dots, typename Column, typename FirstRow>
void upper_sweep(index j, int band_k, float alpha, const float* x, float* y, Column column,
                 FirstRow first_row) {
  constexpr int width = columns_per_sweep;
  if (band_k >= width && j - 1 - band_k >= 0) {
    upper_band_sweep<width, eight_lane_dots>(j, band_k, alpha, x, y, column);
    return;
  }
  sweep_columns<width> sweep(j, alpha, x, column, [&](index jc) {
    return row_range{first_row(jc), j - 1};
  });
  add_sweep_terms(sweep, x, y);
  const column_block<width>& block = sweep.block;
  for (int c = 0; c < width; ++c) {
    const index jc = j + c;
    const float* a_j = block.column[c];
    const float t1 = sweep.temp1[c];
    float t2 = sweep.temp2[c];
    for (index r = std::max(block.rows[c].first, j - 1); r < jc - 1; ++r) {
      y[r] = y[r] + t1 * a_j[r];
      t2 = t2 + a_j[r] * x[r];
    }
    y[jc - 1] = y[jc - 1] + t1 * a_j[jc - 1] + alpha * t2;
  }
}

// Lower triangle with unit increments, columns j .. j+columns_per_sweep-1:
// the diagonals and the triangle shared by the sweep's columns go first,
// column by column; then the rows below the sweep go through all its columns
// at once; the closing term alpha*temp2 of each diagonal comes last (no later
// term of the sweep touches those elements).
// band_k is the band's number of off-diagonals, or -1 for a full triangle.
template <bool eight_lane_dots, typename Column, typename RowsEnd>
void lower_sweep(index j, int n, int band_k, float alpha, const float* x, float* y, Column column,
                 RowsEnd rows_end) {
  constexpr int width = columns_per_sweep;
  const index below = j + width - 1;  // first row (from 0) below the sweep's triangle
  if (band_k >= width && below + band_k <= n) {
    lower_band_sweep<width, eight_lane_dots>(j, band_k, alpha, x, y, column);
    return;
  }
  sweep_columns<width> sweep(j, alpha, x, column, [&](index jc) {
    return row_range{below, rows_end(jc)};
  });
  const column_block<width>& block = sweep.block;
  for (int c = 0; c < width; ++c) {
    const index jc = j + c;
    const float* a_j = block.column[c];
    const float t1 = sweep.temp1[c];
    float t2 = 0.0f;
    y[jc - 1] = y[jc - 1] + t1 * a_j[jc - 1];
    for (index r = jc; r < std::min(block.rows[c].end, below); ++r) {
      y[r] = y[r] + t1 * a_j[r];
      t2 = t2 + a_j[r] * x[r];
    }
    sweep.temp2[c] = t2;
  }
  add_sweep_terms(sweep, x, y);
  for (int c = 0; c < width; ++c) {
    y[j + c - 1] = y[j + c - 1] + alpha * sweep.temp2[c];
  }
}

// sweep(j) for the sweeps of columns_per_sweep columns from column 1 while
// they lie inside the matrix; returns the number of columns they cover.
template <typename Sweep>
index full_sweeps(int n, Sweep sweep) {
  index j = 1;
  for (; j + columns_per_sweep - 1 <= n; j += columns_per_sweep) {
    sweep(j);
  }
  return j - 1;
}

// y := y + alpha*A*x after the beta pass in `pieces` pieces on the threads
// (symmetric_phases.hpp), with x and y as contiguous arrays: themselves for
// unit increments, else copies (y's copied back). False, with nothing done,
// when the copies find no memory.
template <typename Column, typename FirstRow, typename RowsEnd>
bool split_product(const symmetric_call& call, int pieces, float alpha, const float* x, float* y,
                   Column column, FirstRow upper_first_row, RowsEnd lower_rows_end) {
  const int n = static_cast<int>(call.n);
  std::unique_ptr<float[]> x_copy;
  std::unique_ptr<float[]> y_copy;
  if (call.incx != 1) {
    x_copy.reset(new (std::nothrow) float[call.n]);
  }
  if (call.incy != 1) {
    y_copy.reset(new (std::nothrow) float[call.n]);
  }
  if ((call.incx != 1 && !x_copy) || (call.incy != 1 && !y_copy)) {
    return false;
  }
  const strided_vector<const float> x_elements(x, n, call.incx);
  const strided_vector<float> y_elements(y, n, call.incy);
  for (index i = 0; i < call.n; ++i) {
    if (x_copy) {
      x_copy[i] = x_elements[i];
    }
    if (y_copy) {
      y_copy[i] = y_elements[i];
    }
  }
  const bool upper = call.upper;
  const symmetric_split split{upper, call.form == storage_form::band, call.n, pieces};
  split_symmetric_product(
      split, alpha, x_copy ? x_copy.get() : x, y_copy ? y_copy.get() : y,
      [&](index c) { return column(c + 1); },
      [&](index c) {
        return upper ? row_range{upper_first_row(c + 1), c}
                     : row_range{c + 1, lower_rows_end(c + 1)};
      });
  if (y_copy) {
    for (index i = 0; i < call.n; ++i) {
      y_elements[i] = y_copy[i];
    }
  }
  return true;
}

// No band path: the plan never names one for full or packed storage.
constexpr auto no_band_path = [](path_plan, auto) { return index{0}; };

// Steps common to the three kernels after their validity test: the quick
// return, the beta pass, and the plan's path over the named triangle. A band
// path runs through band_path(plan, leading_columns), which returns the
// number of leading columns it has done (some of them, those before its own,
// through leading_columns(first, end), the upper one-column loop over
// columns first .. end-1 from 0); the four-lane path runs the sweeps of
// columns_per_sweep columns; the one-column loop does the rest, from the
// state those columns leave (everything, for the loops).
template <typename Column, typename FirstRow, typename RowsEnd, typename BandPath>
void symmetric_product(const symmetric_call& call, float alpha, const float* x, float beta,
                       float* y, Column column, FirstRow upper_first_row, RowsEnd lower_rows_end,
                       BandPath band_path) {
  const bool upper = call.upper;
  const int n = static_cast<int>(call.n);
  const int band_k = call.form == storage_form::band ? static_cast<int>(call.k) : -1;
  const int incx = call.incx;
  const int incy = call.incy;
  if (is_zero(alpha) && is_one(beta)) {
    return;
  }
  scale_by_beta(beta, y, vector_start(n, incy), n, incy);
  if (is_zero(alpha)) {
    return;
  }
  if (const int pieces = symmetric_pieces(call);
      pieces > 1 &&
      split_product(call, pieces, alpha, x, y, column, upper_first_row, lower_rows_end)) {
    return;
  }
  const path_plan plan = symmetric_plan(call);
  // Upper columns first .. end-1 (from 0) by the one-column loop, for the
  // band paths.
  const auto leading_columns = [&](index first, index end) {
    upper_general(n, alpha, x, incx, y, incy, column, upper_first_row, first + 1, end);
  };
  // The sweeps of columns_per_sweep columns, the band's interior dots in
  // four-lane vectors or (eight_lane_dots) in one eight-lane vector.
  const auto sweeps = [&]<bool eight_lane_dots>() {
    if (upper) {
      return full_sweeps(n, [&](index j) {
        upper_sweep<eight_lane_dots>(j, band_k, alpha, x, y, column, upper_first_row);
      });
    }
    return full_sweeps(n, [&](index j) {
      lower_sweep<eight_lane_dots>(j, n, band_k, alpha, x, y, column, lower_rows_end);
    });
  };
  index done = 0;
  if (plan.path == kernel_path::four_lanes) {
    done = sweeps.template operator()<false>();
  } else if (plan.path == kernel_path::band_dot_sweeps) {
    done = sweeps.template operator()<true>();
  } else if (plan.path != kernel_path::loops) {
    done = band_path(plan, leading_columns);
  }
  if (upper) {
    upper_general(n, alpha, x, incx, y, incy, column, upper_first_row, done + 1, n);
  } else {
    lower_general(n, alpha, x, incx, y, incy, column, lower_rows_end, done + 1);
  }
}

// y := alpha*A*x + beta*y, A symmetric of order n, one triangle in full
// storage, valid arguments.
void symmetric_matrix_vector(bool upper, int n, float alpha, const float* a, int lda,
                             const float* x, int incx, float beta, float* y, int incy) {
  symmetric_product(
      {storage_form::full, upper, n, 0, incx, incy}, alpha, x, beta, y,
      [a, lda](index j) { return a + full_position(1, j, lda); }, [](index) { return index{0}; },
      [n](index) { return index{n}; }, no_band_path);
}

// y := alpha*A*x + beta*y, A symmetric band of order n with k off-diagonals,
// valid arguments.
void symmetric_band_matrix_vector(bool upper, int n, int k, float alpha, const float* a, int lda,
                                  const float* x, int incx, float beta, float* y, int incy) {
  const auto band_path = [=](path_plan plan, auto leading_columns) -> index {
    switch (plan.path) {
      case kernel_path::band_window:
        return symmetric_band_by_window(upper, n, k, plan.window_vectors, alpha, a, lda, x, y,
                                        leading_columns);
      case kernel_path::band_rows:
        symmetric_upper_band_by_rows(n, k, alpha, a, lda, x, y);
        return n;
      default:
        return symmetric_lower_band_tiles(n, k, alpha, a, lda, x, y);
    }
  };
  const symmetric_call call{storage_form::band, upper, n, k, incx, incy};
  if (upper) {
    symmetric_product(
        call, alpha, x, beta, y,
        [a, lda, k](index j) { return a + upper_band_position(1, j, k, lda); },
        [k](index j) { return std::max<index>(0, j - 1 - k); }, [](index) { return index{0}; },
        band_path);
  } else {
    symmetric_product(
        call, alpha, x, beta, y, [a, lda](index j) { return a + lower_band_position(1, j, lda); },
        [](index) { return index{0}; }, [n, k](index j) { return std::min<index>(n, j + k); },
        band_path);
  }
}

// y := alpha*A*x + beta*y, A symmetric of order n, packed, valid arguments.
void symmetric_packed_matrix_vector(bool upper, int n, float alpha, const float* ap, const float* x,
                                    int incx, float beta, float* y, int incy) {
  if (upper) {
    symmetric_product(
        {storage_form::packed, upper, n, 0, incx, incy}, alpha, x, beta, y,
        [ap](index j) { return ap + upper_packed_position(1, j); }, [](index) { return index{0}; },
        [](index) { return index{0}; }, no_band_path);
  } else {
    symmetric_product(
        {storage_form::packed, upper, n, 0, incx, incy}, alpha, x, beta, y,
        [ap, n](index j) { return ap + lower_packed_position(1, j, n); },
        [](index) { return index{0}; }, [n](index) { return index{n}; }, no_band_path);
  }
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_ssymv_(const char* uplo, const int* n, const float* alpha, const float* a,
                    const int* lda, const float* x, const int* incx, const float* beta, float* y,
                    const int* incy, kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !square_is_valid(*n, *lda)) {
    return;
  }
  symmetric_matrix_vector(*upper, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

void kestrun_ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy, kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !symmetric_band_is_valid(*n, *k, *lda)) {
    return;
  }
  symmetric_band_matrix_vector(*upper, *n, *k, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

void kestrun_sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap,
                    const float* x, const int* incx, const float* beta, float* y, const int* incy,
                    kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !packed_is_valid(*n)) {
    return;
  }
  symmetric_packed_matrix_vector(*upper, *n, *alpha, ap, x, *incx, *beta, y, *incy);
}

}  // extern "C"
