// General matrix-vector products: sgemv (full storage) and sgbmv (band storage);
// large calls split y among threads.
#include <algorithm>

#include "level2/internal/arguments.hpp"
#include "level2/internal/band_rows_wide.hpp"
#include "level2/internal/beta_pass.hpp"
#include "level2/internal/column_sweep.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/product_window_wide.hpp"
#include "level2/internal/shifted_dots_wide.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/worker_pool.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// Rows (from 0) of column j (from 1) of an m-row band matrix: max(1, j-ku) to
// min(m, j+kl) counted from 1, empty when the first exceeds the last.
// Computed in 64 bits: j + kl may exceed the range of int.
row_range band_rows_of(index j, int m, int kl, int ku) {
  return {static_cast<index>(std::max<long long>(1, static_cast<long long>(j) - ku) - 1),
          static_cast<index>(std::min<long long>(m, static_cast<long long>(j) + kl))};
}

// Pointer p such that p[r] is band element (r+1, j).
const float* band_column(const float* a, index j, int ku, int lda) {
  return a + general_band_position(1, j, ku, lda);
}

// y := y + temp*A(:, j) over the rows (from 0), y indexed directly.
void add_scaled_column(float temp, const float* column, row_range rows, float* y) {
  for (index r = rows.first; r < rows.end; ++r) {
    y[r] = y[r] + temp * column[r];
  }
}

// Sum of column[r]*x[r] over the rows, in ascending order, from 0.
float column_dot(const float* column, row_range rows, const float* x) {
  float temp = 0.0f;
  for (index r = rows.first; r < rows.end; ++r) {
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
        block.rows[count] = rows(j);
        scale[count] = alpha * x[j - 1];
        ++count;
      }
      ++j;
    }
    if (count == width && has_common_rows(block)) {
      add_scaled_columns(block, scale, y);
    } else {
      for (int c = 0; c < count; ++c) {
        add_scaled_column(scale[c], block.column[c], block.rows[c], y);
      }
    }
  }
}

// Transposed form with unit increments: y(j) := y(j) + alpha*(A(:, j)'*x).
// With shifted_band, columns whose row ranges have one length and start one
// row apart (the interior of a band) go through add_shifted_column_dots, or
// with eight_lane_dots through one eight-lane vector
// (add_shifted_column_dots_eight).
template <bool eight_lane_dots, typename Rows, typename Column>
void dot_form_unit(int n, float alpha, const float* x, float* y, Rows rows, Column column,
                   bool shifted_band) {
  static_assert(!eight_lane_dots || columns_per_sweep == eight_lanes);
  index j = 1;
  for (; j + columns_per_sweep - 1 <= n; j += columns_per_sweep) {
    column_block<columns_per_sweep> block;
    float temp[columns_per_sweep] = {};
    for (int c = 0; c < columns_per_sweep; ++c) {
      block.column[c] = column(j + c);
      block.rows[c] = rows(j + c);
    }
    const row_range first_rows = block.rows[0];
    const row_range last_rows = block.rows[columns_per_sweep - 1];
    const index length = first_rows.end - first_rows.first;
    if (shifted_band && first_rows.first + columns_per_sweep - 1 == last_rows.first &&
        last_rows.end - last_rows.first == length && length > 0) {
      const float* starts[columns_per_sweep];
      for (int c = 0; c < columns_per_sweep; ++c) {
        starts[c] = block.column[c] + block.rows[c].first;
      }
      if constexpr (eight_lane_dots) {
        add_shifted_column_dots_eight(starts, length, x + first_rows.first, temp);
      } else {
        add_shifted_column_dots<columns_per_sweep>(starts, length, x + first_rows.first, temp);
      }
    } else if (has_common_rows(block)) {
      add_column_dots(block, x, temp);
    } else {
      for (int c = 0; c < columns_per_sweep; ++c) {
        temp[c] = column_dot(block.column[c], block.rows[c], x);
      }
    }
    for (int c = 0; c < columns_per_sweep; ++c) {
      y[j + c - 1] = y[j + c - 1] + alpha * temp[c];
    }
  }
  for (; j <= n; ++j) {
    const float temp = column_dot(column(j), rows(j), x);
    y[j - 1] = y[j - 1] + alpha * temp;
  }
}

// Steps common to sgemv and sgbmv after their validity test: the quick
// return, the beta pass, and the plan's path. rows(j) and column(j) describe
// column j (from 1); after column j > ku the first row of the next column is
// one further down, and ky ("N") or kx ("T") follow it (never for full
// storage, ku = n). Every path but the loops has unit increments and runs
// through unit_columns(plan) ("N") or unit_dots(plan) ("T").
template <typename Rows, typename Column, typename UnitColumns, typename UnitDots>
void general_product(const general_call& call, index ku, float alpha, const float* x, float beta,
                     float* y, Rows rows, Column column, UnitColumns unit_columns,
                     UnitDots unit_dots) {
  const bool transposed = call.transposed;
  const int m = static_cast<int>(call.m);
  const int n = static_cast<int>(call.n);
  const int incx = call.incx;
  const int incy = call.incy;
  if (is_zero(alpha) && is_one(beta)) {
    return;
  }
  const int lenx = transposed ? m : n;
  const int leny = transposed ? n : m;
  index kx = vector_start(lenx, incx);
  index ky = vector_start(leny, incy);

  scale_by_beta(beta, y, ky, leny, incy);
  if (is_zero(alpha)) {
    return;
  }
  const path_plan plan = general_plan(call);
  if (plan.path != kernel_path::loops) {
    if (transposed) {
      unit_dots(plan);
    } else {
      unit_columns(plan);
    }
    return;
  }
  if (!transposed) {
    index jx = kx;
    for (index j = 1; j <= n; ++j) {
      if (!is_zero(x[jx])) {
        const float temp = alpha * x[jx];
        const float* a_j = column(j);
        index iy = ky;
        const row_range column_rows = rows(j);
        for (index r = column_rows.first; r < column_rows.end; ++r) {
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
    index jy = ky;
    for (index j = 1; j <= n; ++j) {
      float temp = 0.0f;
      const float* a_j = column(j);
      index ix = kx;
      const row_range column_rows = rows(j);
      for (index r = column_rows.first; r < column_rows.end; ++r) {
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

// y := alpha*op(A)*x + beta*y, A m-by-n in full storage, valid arguments.
void general_matrix_vector(bool transposed, int m, int n, float alpha, const float* a, int lda,
                           const float* x, int incx, float beta, float* y, int incy) {
  const auto all_rows = [m](index) { return row_range{0, m}; };
  const auto column = [a, lda](index j) { return a + full_position(1, j, lda); };
  general_product(
      {storage_form::full, transposed, m, n, 0, 0, incx, incy}, n, alpha, x, beta, y, all_rows,
      column,
      [&](path_plan) { column_form_unit<columns_per_sweep>(n, alpha, x, y, all_rows, column); },
      [&](path_plan) { dot_form_unit<false>(n, alpha, x, y, all_rows, column, false); });
}

// y := alpha*op(A)*x + beta*y, A m-by-n in band storage with kl sub- and ku
// super-diagonals, valid arguments.
void general_band_matrix_vector(bool transposed, int m, int n, int kl, int ku, float alpha,
                                const float* a, int lda, const float* x, int incx, float beta,
                                float* y, int incy) {
  const auto band_rows = [m, kl, ku](index j) { return band_rows_of(j, m, kl, ku); };
  const auto column = [a, ku, lda](index j) { return band_column(a, j, ku, lda); };
  general_product(
      {storage_form::band, transposed, m, n, kl, ku, incx, incy}, ku, alpha, x, beta, y, band_rows,
      column,
      [&](path_plan plan) {
        // Columns first .. end-1 (from 0) by the one-column sweeps.
        const auto plain_columns = [&](index first, index end) {
          column_form_unit<band_columns_per_sweep>(
              static_cast<int>(end - first), alpha, x + first, y,
              [&](index j) { return band_rows(first + j); },
              [&](index j) { return column(first + j); });
        };
        if (plan.path == kernel_path::band_window) {
          add_general_band_columns_by_window({a, m, n, kl, ku, lda}, plan.window_vectors, alpha, x,
                                             y, plain_columns);
        } else if (plan.path == kernel_path::band_rows) {
          add_general_band_columns_by_rows(m, n, kl, ku, alpha, a, lda, x, y);
        } else {
          plain_columns(0, n);
        }
      },
      [&](path_plan plan) {
        if (plan.path == kernel_path::band_dots) {
          add_general_band_dots_wide(m, n, kl, ku, alpha, a, lda, x, y);
        } else if (plan.path == kernel_path::band_dot_sweeps) {
          dot_form_unit<true>(n, alpha, x, y, band_rows, column, true);
        } else {
          dot_form_unit<false>(n, alpha, x, y, band_rows, column, true);
        }
      });
}

// Piece `piece` of `pieces` slices of the `sliced` elements of y shared out
// (general_sliced_outputs), the last one extended to all `outputs`: whole
// cache lines of line_floats elements where every piece gets one at least,
// so that with unit increment no two threads store into one line.
row_range output_slice(index sliced, index outputs, int pieces, int piece) {
  row_range slice = slice_of(sliced, pieces, piece);
  if (sliced >= line_floats * pieces) {
    const row_range lines = slice_of((sliced + line_floats - 1) / line_floats, pieces, piece);
    slice = {lines.first * line_floats, std::min(sliced, lines.end * line_floats)};
  }
  if (piece == pieces - 1) {
    slice.end = outputs;
  }
  return slice;
}

// sgemv, split among threads when the plan cuts it into pieces: rows of y
// ("N": rows of A, every column) or elements of y ("T": columns of A, all
// rows), each slice a product of its own with the beta pass and every path.
void general_matrix_vector_pieces(bool transposed, int m, int n, float alpha, const float* a,
                                  int lda, const float* x, int incx, float beta, float* y,
                                  int incy) {
  const general_call call{storage_form::full, transposed, m, n, 0, 0, incx, incy};
  const int pieces = is_zero(alpha) ? 1 : general_pieces(call);
  if (pieces == 1) {
    general_matrix_vector(transposed, m, n, alpha, a, lda, x, incx, beta, y, incy);
    return;
  }
  const index outputs = transposed ? n : m;
  run_pieces(pieces, [&](int piece) {
    const row_range slice = output_slice(outputs, outputs, pieces, piece);
    const auto count = static_cast<int>(slice.end - slice.first);
    float* const y_part = y + vector_part(outputs, incy, slice.first, count);
    if (transposed) {
      general_matrix_vector(true, m, count, alpha, a + slice.first * lda, lda, x, incx, beta,
                            y_part, incy);
    } else {
      general_matrix_vector(false, count, n, alpha, a + slice.first, lda, x, incx, beta, y_part,
                            incy);
    }
  });
}

// sgbmv, split likewise. The rows [r0, r1) of y ("N") meet the columns from
// c0 = r0 - min(r0, kl) to min(n, r1 + ku); from column c0 on, those rows
// and columns are a band matrix of their own, with kl - (r0 - c0) sub- and
// ku + (r0 - c0) super-diagonals in the same array. The columns [c0, c1)
// ("T") meet the rows from r0 = c0 - min(c0, ku) to min(m, c1 + kl), a band
// with kl + (c0 - r0) sub- and ku - (c0 - r0) super-diagonals. Every slice
// begins among the elements of y that meet the band (general_sliced_outputs),
// so neither part is empty; the last slice also takes those that meet none.
// Sums in 64 bits: kl and ku may be as large as the largest int.
void general_band_matrix_vector_pieces(bool transposed, int m, int n, int kl, int ku, float alpha,
                                       const float* a, int lda, const float* x, int incx,
                                       float beta, float* y, int incy) {
  const general_call call{storage_form::band, transposed, m, n, kl, ku, incx, incy};
  const int pieces = is_zero(alpha) ? 1 : general_pieces(call);
  if (pieces == 1) {
    general_band_matrix_vector(transposed, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy);
    return;
  }
  const index outputs = transposed ? n : m;
  const index inputs = transposed ? m : n;
  const index sliced = general_sliced_outputs(call);
  // "N": the band reaches kl rows below a column's diagonal and ku above;
  // "T" sees the same band with rows and columns exchanged.
  const long long before = transposed ? ku : kl;
  const long long after = transposed ? kl : ku;
  run_pieces(pieces, [&](int piece) {
    const row_range slice = output_slice(sliced, outputs, pieces, piece);
    const index shift = static_cast<index>(std::min<long long>(slice.first, before));
    const index first_input = slice.first - shift;
    const index input_end =
        static_cast<index>(std::min<long long>(inputs, static_cast<long long>(slice.end) + after));
    const auto count = static_cast<int>(slice.end - slice.first);
    const auto input_count = static_cast<int>(input_end - first_input);
    const float* const x_part = x + vector_part(inputs, incx, first_input, input_count);
    float* const y_part = y + vector_part(outputs, incy, slice.first, count);
    const auto narrower = static_cast<int>(before - shift);
    const auto wider = static_cast<int>(after + shift);
    if (transposed) {
      general_band_matrix_vector(true, input_count, count, wider, narrower, alpha,
                                 a + slice.first * lda, lda, x_part, incx, beta, y_part, incy);
    } else {
      general_band_matrix_vector(false, count, input_count, narrower, wider, alpha,
                                 a + first_input * lda, lda, x_part, incx, beta, y_part, incy);
    }
  });
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_sgemv_(const char* trans, const int* m, const int* n, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy,
                    kestrun_fortran_length trans_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> transposed = read_transposed(trans, trans_len);
  if (!transposed || !general_is_valid(*m, *n, *lda)) {
    return;
  }
  general_matrix_vector_pieces(*transposed, *m, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

void kestrun_sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
                    const float* alpha, const float* a, const int* lda, const float* x,
                    const int* incx, const float* beta, float* y, const int* incy,
                    kestrun_fortran_length trans_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> transposed = read_transposed(trans, trans_len);
  if (!transposed || !general_band_is_valid(*m, *n, *kl, *ku, *lda)) {
    return;
  }
  general_band_matrix_vector_pieces(*transposed, *m, *n, *kl, *ku, *alpha, a, *lda, x, *incx, *beta,
                                    y, *incy);
}

}  // extern "C"
